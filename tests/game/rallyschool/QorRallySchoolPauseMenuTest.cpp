// The pause menu of a lesson over the sample data: its six items and what it shows of the
// lesson, which depends on where the school's flow stands.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "components/ComponentTestFixture.h"
#include "game/locale/QorLocalisationIds.h"
#include "game/menu/framework/QorNavigationMenu.h"
#include "game/menu/race/QorPauseOptionsMenu.h"
#include "game/rallyschool/QorRallySchool.h"
#include "game/rallyschool/QorRallySchoolHud.h"
#include "game/rallyschool/QorRallySchoolPauseMenu.h"
#include "platform/gui/FlashRenderer.h"
#include "platform/gui/HudWidgets.h"
#include "platform/engine/GameContext.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/input/InputTypes.h"
#include "support/MakeRaceManager.h"

using namespace Brenmor;
using QorTest::ActorScope;
using QorTest::AddComponent;

namespace {

std::string Key(int iId)
{
    const char* pName = QorGetLocalisationIdName(iId);
    return pName ? pName : "<none>";
}

// Gives each test a school component on its own actor over the sample data, plus a HUD that is
// only constructed, not created. The tests set the flow state by hand, so no lesson has to be
// started to reach a given screen.
class RallySchoolPauseMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestSupport::ResetOnSampleData();
        m_pSchool = AddComponent<QorRallySchool>(*m_schoolActor);
    }
    // Runs before the fixture's members are destroyed, so the school and its actor still exist
    // while the GUI manager goes. The manager is reset first, then the resource caches, and the
    // file system last.
    void TearDown() override
    {
        QMUGuiManager::ResetInstance();
        Graphics::ResetResourceManagers();
        Core::FileSystemController::ResetInstance();
    }

    ActorScope m_schoolActor{"RallySchool"};
    QorRallySchool* m_pSchool = nullptr;
    QorRallySchoolHud m_hud;
};

} // namespace

// Checks the menu as Create leaves it, without opening it: nothing here depends on the flow state.
TEST_F(RallySchoolPauseMenuTest, SixItemsWithTheirTexts)
{
    QorRallySchoolPauseMenu menu(*m_pSchool, m_hud);
    ASSERT_EQ(menu.Create(nullptr, nullptr), 0);
    EXPECT_EQ(Key(menu.m_iTitle), "MENU_PAUSE_TITLE");
    struct Item {
        const char* pLoca;
        const char* pInfo;
    };
    // The order matters: entry i is compared with menu item i, so moving an item in the menu means
    // moving its row here.
    const Item expected[] = {
        {"MENU_PAUSE_CONTINUE", "MENU_PAUSE_RALLYSCHOOL_CONTINUE_TIPS"},
        {"MENU_PAUSE_RALLYSCHOOL_RESTART_LESSON", "MENU_PAUSE_RALLYSCHOOL_RESTART_LESSON_TIPS"},
        {"MENU_PAUSE_OPTIONS", "MENU_PAUSE_OPTIONS_TIPS"},
        {"MENU_PAUSE_RALLYSCHOOL_SKIP_LESSON", "MENU_PAUSE_RALLYSCHOOL_SKIP_LESSON_TIPS"},
        {"MENU_PAUSE_RALLYSCHOOL_SEE_REPLAY", "MENU_PAUSE_RALLYSCHOOL_SEE_REPLAY_TIPS"},
        {"MENU_PAUSE_EXITMAIN", "MENU_PAUSE_RALLYSCHOOL_EXITMAIN_TIPS"},
    };
    // Fatal, because the loop below dereferences GetItem(i) for six items.
    ASSERT_EQ(menu.GetItemCount(), 6);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Key(menu.GetItem(i)->m_iTitle), expected[i].pLoca);
        EXPECT_EQ(Key(menu.GetItem(i)->m_iInformation), expected[i].pInfo);
        EXPECT_TRUE(menu.GetItem(i)->m_pCallback);
    }
    EXPECT_TRUE(menu.FindBinding(Input::INPUT_MENU_PAUSE)) << "the pause button resumes";
    ASSERT_NE(menu.GetPauseScene(), nullptr);
    EXPECT_EQ(menu.GetPauseScene()->GetCurrentLabel(), "rallyschool");
    EXPECT_NE(menu.GetOptionsMenu(), nullptr);
}

// Opening the menu in state kMenu must neither empty the results panel nor add to it, and must not
// build a lesson description.
TEST_F(RallySchoolPauseMenuTest, OpenedFromTheLessonsMenuItLeavesTheLessonPanelsAlone)
{
    QorRallySchoolPauseMenu menu(*m_pSchool, m_hud);
    ASSERT_EQ(menu.Create(nullptr, nullptr), 0);
    Graphics::FlashRenderer* pScene = menu.GetPauseScene();
    Graphics::HudNode* pResults = pScene->GetDirectChild("Results");
    ASSERT_NE(pResults, nullptr);
    ASSERT_NE(pScene->GetSymbol("Info_Tut"), nullptr);
    // A marker placed in the results panel before the menu opens. If opening cleared the panel the
    // marker would be gone, and if it filled the panel there would be more than one child, so the
    // count and the name together catch both.
    StrongPtr<Graphics::HudDummy> pKept(new Graphics::HudDummy());
    pKept->SetName("Kept");
    pResults->AddNode(pKept.Get());

    // Set before OpenMenu, since what the menu shows is decided by the flow state at opening.
    m_pSchool->SetFlowState(QorRallySchool::kMenu);
    QMUGuiManager::GetInstance()->OpenMenu(&menu);
    EXPECT_TRUE(menu.IsOpen());
    EXPECT_EQ(menu.GetSelectedIndex(), 0);
    ASSERT_EQ(pResults->GetChildren().size(), 1u);
    EXPECT_EQ(pResults->GetChildren()[0]->GetName(), "Kept");
    EXPECT_EQ(pScene->GetChild("Info_Tut.Tuto_Desc"), nullptr) << "no lesson description was built";
    // The scene hangs under the GUI root only while the menu is open; the check after closing
    // expects it to have no parent again.
    EXPECT_EQ(pScene->GetParent(), QMUGuiManager::GetInstance()->GetRootNode());

    QMUGuiManager::GetInstance()->CloseCurrentMenu();
    EXPECT_EQ(pScene->GetParent(), nullptr);
}

// The pause button opens the lesson's pause menu over a lesson only: over the headquarters or
// the lessons menu its lesson items would restart or skip a lesson that is not there.
TEST_F(RallySchoolPauseMenuTest, ThePauseButtonOpensItOverALessonOnly)
{
    // The flash resources are loaded before the school is initialised. An ASSERT returns from the
    // test at once, so their release is left to a local destructor rather than to a last line that
    // might not be reached.
    ASSERT_EQ(QorNavigationMenu::InitFlashResources(), 0);
    struct Release {
        ~Release() { QorNavigationMenu::ReleaseFlashResources(); }
    } release; // whatever fails below, the next test finds none
    // This test uses a second school of its own, held by pointer so that it can be destroyed
    // midway. Being declared after release, it also goes before the flash resources when an ASSERT
    // leaves the test early.
    auto pActor = std::make_unique<ActorScope>("RallySchoolLevel");
    QorRallySchool* pSchool = AddComponent<QorRallySchool>(**pActor);
    GameServices::CreationDesc desc;
    // The pause menu is expected in the GUI manager once PostObjectInit has run; without it every
    // OpenInGameMenu below would be meaningless.
    ASSERT_EQ(pSchool->PostObjectInit(desc), 0);
    QMUGuiManager* pGui = QMUGuiManager::GetInstance();
    ASSERT_NE(pGui->GetPauseMenu(), nullptr);
    Game::GameContext context;
    struct Case {
        int iFlowState;
        bool bOpens;
    };
    // The rows form a sequence, not a set: kMenu comes back after kResults, so the button must
    // shut again after having opened. The table then wraps round to kDeciding, and ten rounds of
    // seven rows show that no block or menu is left over.
    const Case cases[] = {
        {QorRallySchool::kDeciding, false}, {QorRallySchool::kMenu, false},   {QorRallySchool::kDemonstration, true},
        {QorRallySchool::kReady, true},     {QorRallySchool::kRunning, true}, {QorRallySchool::kResults, true},
        {QorRallySchool::kMenu, false},
    };
    for (int iTime = 1; iTime <= 10; ++iTime)
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "time " << iTime << ", flow state " << c.iFlowState);
            pSchool->SetFlowState(c.iFlowState);
            // Manage carries the flow state over to the GUI manager's block on the pause menu, so
            // it has to run between setting the state and pressing the button.
            pSchool->Manage(context);
            pSchool->SetFlowState(c.iFlowState); // a career run decides on its own in state 0
            EXPECT_EQ(pGui->OpenInGameMenu(), c.bOpens);
            EXPECT_EQ(pGui->IsInGameMenuInStack(), c.bOpens);
            // Empties the stack for the next row; a pause menu left open here would make
            // IsInGameMenuInStack true in a state that must keep it shut.
            pGui->CloseAllMenus();
        }
    // the level goes: the pause of the next one is not kept shut by the school
    pSchool->SetFlowState(QorRallySchool::kMenu);
    pSchool->Manage(context);
    // Without this the last check would prove nothing: the block must be on before the level goes.
    ASSERT_TRUE(pGui->IsInGameMenuBlocked());
    // Destroys the actor and its school while the GUI manager lives on, which is what happens
    // between two levels.
    pActor.reset();
    EXPECT_FALSE(pGui->IsInGameMenuBlocked());
}
