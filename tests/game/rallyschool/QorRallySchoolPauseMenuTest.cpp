// The pause menu of a lesson over the sample data: its six items and what it shows of the
// lesson, which depends on where the school's flow stands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/ComponentTestFixture.h"
#include "game/locale/QorLocalisationIds.h"
#include "game/menu/race/QorPauseOptionsMenu.h"
#include "game/rallyschool/QorRallySchool.h"
#include "game/rallyschool/QorRallySchoolHud.h"
#include "game/rallyschool/QorRallySchoolPauseMenu.h"
#include "platform/gui/FlashRenderer.h"
#include "platform/gui/HudWidgets.h"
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

class RallySchoolPauseMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestSupport::ResetOnSampleData();
        m_pSchool = AddComponent<QorRallySchool>(*m_schoolActor);
    }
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

TEST_F(RallySchoolPauseMenuTest, SixItemsWithTheirTexts)
{
    QorRallySchoolPauseMenu menu(*m_pSchool, m_hud);
    ASSERT_EQ(menu.Create(nullptr, nullptr), 0);
    EXPECT_EQ(Key(menu.m_iTitle), "MENU_PAUSE_TITLE");
    struct Item {
        const char* pLoca;
        const char* pInfo;
    };
    const Item expected[] = {
        {"MENU_PAUSE_CONTINUE", "MENU_PAUSE_RALLYSCHOOL_CONTINUE_TIPS"},
        {"MENU_PAUSE_RALLYSCHOOL_RESTART_LESSON", "MENU_PAUSE_RALLYSCHOOL_RESTART_LESSON_TIPS"},
        {"MENU_PAUSE_OPTIONS", "MENU_PAUSE_OPTIONS_TIPS"},
        {"MENU_PAUSE_RALLYSCHOOL_SKIP_LESSON", "MENU_PAUSE_RALLYSCHOOL_SKIP_LESSON_TIPS"},
        {"MENU_PAUSE_RALLYSCHOOL_SEE_REPLAY", "MENU_PAUSE_RALLYSCHOOL_SEE_REPLAY_TIPS"},
        {"MENU_PAUSE_EXITMAIN", "MENU_PAUSE_RALLYSCHOOL_EXITMAIN_TIPS"},
    };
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

TEST_F(RallySchoolPauseMenuTest, OpenedFromTheLessonsMenuItLeavesTheLessonPanelsAlone)
{
    QorRallySchoolPauseMenu menu(*m_pSchool, m_hud);
    ASSERT_EQ(menu.Create(nullptr, nullptr), 0);
    Graphics::FlashRenderer* pScene = menu.GetPauseScene();
    Graphics::HudNode* pResults = pScene->GetDirectChild("Results");
    ASSERT_NE(pResults, nullptr);
    ASSERT_NE(pScene->GetSymbol("Info_Tut"), nullptr);
    StrongPtr<Graphics::HudDummy> pKept(new Graphics::HudDummy());
    pKept->SetName("Kept");
    pResults->AddNode(pKept.Get());

    m_pSchool->SetFlowState(QorRallySchool::kMenu);
    QMUGuiManager::GetInstance()->OpenMenu(&menu);
    EXPECT_TRUE(menu.IsOpen());
    EXPECT_EQ(menu.GetSelectedIndex(), 0);
    ASSERT_EQ(pResults->GetChildren().size(), 1u);
    EXPECT_EQ(pResults->GetChildren()[0]->GetName(), "Kept");
    EXPECT_EQ(pScene->GetChild("Info_Tut.Tuto_Desc"), nullptr) << "no lesson description was built";
    EXPECT_EQ(pScene->GetParent(), QMUGuiManager::GetInstance()->GetRootNode());

    QMUGuiManager::GetInstance()->CloseCurrentMenu();
    EXPECT_EQ(pScene->GetParent(), nullptr);
}
