// The stage card's menu built for each game mode over the sample data: which items it offers
// and what each action does, the text of the card for the sample stage, and where the card's
// panel sits in front of the camera.
#include <gtest/gtest.h>

#include "game/career/QorCareerManager.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "game/enums/QorGameEnums.h"
#include "game/locale/QorLocalisationIds.h"
#include "game/menu/race/QorRallyCard.h"
#include "game/menu/race/QorStageInfoMenu.h"
#include "platform/engine/QMUGameEngine.h"
#include "platform/files/FileSystemController.h"
#include "platform/gui/FlashRenderer.h"
#include "platform/gui/HudWidgets.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/input/InputManager.h"
#include "platform/locale/LocaleManager.h"
#include "platform/online/NetworkManager.h"
#include "support/MenuServices.h"

using namespace Brenmor;

namespace {

// Fixture for tests that build the stage card's menu without running a game. Each test gets menu
// services made afresh on the sample data and sets the game mode on the race manager before
// calling Create, since the items follow from that mode. The file controller's data root is shared
// by the whole process, so it is saved first and put back last, which keeps one test's root from
// reaching the next.
class StageInfoMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Read before the services are made, so that the root kept is the one from outside the
        // test.
        m_sDataRoot = Core::FileSystemController::GetInstance()->GetDataRoot();
        m_pRaces = TestSupport::MakeMenuServicesOnSampleData();
    }
    void TearDown() override
    {
        // The services go first and the old data root comes back after them, the reverse of SetUp.
        TestSupport::ReleaseMenuServices(m_pRaces);
        Core::FileSystemController::GetInstance()->SetDataRoot(m_sDataRoot);
    }

    static std::string Key(int iId)
    {
        const char* pName = Core::LocaleManager::GetInstance()->GetLocaIdName(iId);
        return pName ? pName : "<none>";
    }

    StrongPtr<QorRaceManager> m_pRaces;
    std::string m_sDataRoot;
};

// One row of the table below: a game mode and the menu expected for it.
struct ModeCase {
    int eMode;
    std::vector<std::string> items; // title keys in order
    bool bLaunchActs;               // the launch item has an action
    // Index of the event entry within items, 1 for the weekly challenge; -1 where the mode has
    // none.
    int iEventItem;
    // When set, the give-up item is the last but one, just before the return to the main menu.
    const char* pGiveUpPrompt;      // nullptr: no give-up item
};

TEST_F(StageInfoMenuTest, ItemsAndGiveUpPromptFollowTheGameMode)
{
    const ModeCase cases[] = {
        {QorGameMode::MODE_QUICKRACE,
         {"MENU_SOLOQUICKSTAGE_LAUNCH", "MENU_PAUSE_OPTIONS", "MENU_PAUSE_EXITMAIN"},
         true, -1, nullptr},
        {QorGameMode::MODE_CAREER,
         {"MENU_SOLOQUICKSTAGE_LAUNCH", "MENU_PAUSE_OPTIONS", "GUI_GIVE_UP", "MENU_PAUSE_EXITMAIN"},
         true, -1, "GuiCareerGiveUp"},
        {QorGameMode::MODE_SEASON,
         {"MENU_SOLOQUICKSTAGE_LAUNCH", "MENU_PAUSE_OPTIONS", "GUI_GIVE_UP", "MENU_PAUSE_EXITMAIN"},
         true, -1, "GuiSeasonGiveUp"},
        {QorGameMode::MODE_WEEKLY_CHALLENGE,
         {"MENU_SOLOQUICKSTAGE_LAUNCH", "WEEKLY_CHALLENGE_INFO", "MENU_PAUSE_OPTIONS", "MENU_PAUSE_EXITMAIN"},
         true, 1, nullptr},
        // online the network start drives the countdown
        {QorGameMode::MODE_ONLINE,
         {"MENU_SOLOQUICKSTAGE_LAUNCH", "MENU_PAUSE_OPTIONS", "MENU_PAUSE_EXITMAIN"},
         false, -1, nullptr},
    };
    // A new menu is built in each round, because the mode has to be in place before Create.
    // SCOPED_TRACE adds the mode's number to a failure message, as all rows share the same checks.
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.eMode);
        m_pRaces->m_GameMode = c.eMode;
        QorStageInfoMenu menu;
        ASSERT_EQ(menu.Create(), 0);
        std::vector<std::string> items;
        for (int i = 0; i < menu.GetItemCount(); ++i)
            items.push_back(Key(menu.GetItem(i)->m_iTitle));
        EXPECT_EQ(items, c.items);
        // Just the presence of a callback is checked here; the launch is not invoked.
        EXPECT_EQ(static_cast<bool>(menu.GetItem(0)->m_pCallback), c.bLaunchActs);
        EXPECT_EQ(menu.GetEventItem(), c.iEventItem);
        // the last item returns to the main menu after a prompt, as Cancel does
        InvokeCallback(menu.GetItem(menu.GetItemCount() - 1)->m_pCallback);
        // Asserted rather than expected, as the next check reads the box's id through this
        // pointer.
        ASSERT_NE(Game::MessageBoxManager::GetInstance()->GetTopMessageBox(), nullptr);
        EXPECT_EQ(std::string(Game::MessageBoxManager::GetInstance()->GetTopMessageBox()->GetId().c_str()),
                  "PromptReturnMain");
        // Hidden before the next check. A box left on top would let the give-up check below read
        // "PromptReturnMain", or let the next mode's check pass on an old box.
        Game::MessageBoxManager::GetInstance()->HideMessageBox();
        if (c.pGiveUpPrompt) {
            // With four items, index 4 - 2 = 2 is GUI_GIVE_UP in both the career and the season
            // rows.
            InvokeCallback(menu.GetItem(menu.GetItemCount() - 2)->m_pCallback);
            ASSERT_NE(Game::MessageBoxManager::GetInstance()->GetTopMessageBox(), nullptr);
            EXPECT_EQ(std::string(Game::MessageBoxManager::GetInstance()->GetTopMessageBox()->GetId().c_str()),
                      c.pGiveUpPrompt);
            Game::MessageBoxManager::GetInstance()->HideMessageBox();
        }
    }
}

// Returning to the main menu from the start line of a network race leaves the session: the
// other players' race does not wait on a player who went. Outside a session the engine
// simply loads the main level.
TEST_F(StageInfoMenuTest, ReturningToTheMainMenuOnlineLeavesTheSession)
{
    // A network manager whose session the test switches on and off, and which counts the requests
    // to quit instead of acting on them.
    class Session : public Game::NetworkManager {
    public:
        bool IsSessionActive() const override { return m_bActive; }
        void CBNetwork_QuitReturnMain() override { ++m_iQuits; }
        bool m_bActive = true;
        int m_iQuits = 0;
    };
    // Counts the returns to the main menu instead of loading a level.
    class Engine : public QMUGameEngine {
    public:
        int ReturnMain() override
        {
            ++m_iReturns;
            return 0;
        }
        int m_iReturns = 0;
    };
    Engine engine;
    auto pSession = std::make_unique<Session>();
    // Kept before ownership moves to the engine, as the test still switches the session and reads
    // its count through this pointer.
    Session* pSessionView = pSession.get();
    engine.SetNetworkManager(std::move(pSession));
    m_pRaces->m_GameMode = QorGameMode::MODE_ONLINE;
    QorStageInfoMenu menu;
    ASSERT_EQ(menu.Create(), 0);
    Game::MessageBoxManager* pBoxes = Game::MessageBoxManager::GetInstance();
    // Both rounds use the one menu, created while the session was active. The second round
    // therefore shows that the session is asked about when the item is used, not when the menu is
    // created. The mode stays online in both, so the mode alone does not decide either.
    for (bool bSession : {true, false}) {
        SCOPED_TRACE(bSession ? "in a session" : "alone");
        pSessionView->m_bActive = bSession;
        // The counts start again in each round, so that 1 and 0 in the first must become 0 and 1
        // in the second.
        pSessionView->m_iQuits = 0;
        engine.m_iReturns = 0;
        InvokeCallback(menu.GetItem(menu.GetItemCount() - 1)->m_pCallback);
        ASSERT_NE(pBoxes->GetTopMessageBox(), nullptr);
        ASSERT_EQ(pBoxes->AnswerTopMessageBox(true), 0);
        EXPECT_EQ(pSessionView->m_iQuits, bSession ? 1 : 0);
        EXPECT_EQ(engine.m_iReturns, bSession ? 0 : 1);
    }
}

// A season run as a career gives up as a career does.
TEST_F(StageInfoMenuTest, ASeasonRunAsACareerAsksTheCareersGiveUp)
{
    m_pRaces->m_GameMode = QorGameMode::MODE_SEASON;
    // The menu is not handed this manager but finds it by itself, so the strong pointer has to
    // keep it alive through both rounds.
    Brenmor::StrongPtr<QorCareerManager> pCareer(new QorCareerManager());
    // Naming std::pair in the first element fixes the list's type, which lets the second be
    // written with plain braces.
    for (const auto& [bAsCareer, pPrompt] : {std::pair{false, "GuiSeasonGiveUp"}, {true, "GuiCareerGiveUp"}}) {
        SCOPED_TRACE(bAsCareer);
        pCareer->m_bSeasonAsCareer = bAsCareer;
        QorStageInfoMenu menu;
        ASSERT_EQ(menu.Create(), 0);
        // A season offers four items, so this is index 2, the give-up item, whichever prompt it
        // then asks.
        InvokeCallback(menu.GetItem(menu.GetItemCount() - 2)->m_pCallback);
        ASSERT_NE(Game::MessageBoxManager::GetInstance()->GetTopMessageBox(), nullptr);
        EXPECT_EQ(std::string(Game::MessageBoxManager::GetInstance()->GetTopMessageBox()->GetId().c_str()), pPrompt);
        Game::MessageBoxManager::GetInstance()->HideMessageBox();
    }
}

// The menu is not opened here: changing the selection is enough to swap the card and the panel,
// and to rewrite the legend.
TEST_F(StageInfoMenuTest, EventItemSwapsTheCardForTheEventPanel)
{
    m_pRaces->m_GameMode = QorGameMode::MODE_WEEKLY_CHALLENGE;
    QorStageInfoMenu menu;
    ASSERT_EQ(menu.Create(), 0);
    Graphics::HudNode* pHudRoot = QMUGuiManager::GetInstance()->GetHudRootNode();
    menu.ChangeSelection(menu.GetEventItem());
    EXPECT_FALSE(menu.GetInfoScene()->IsVisible());
    EXPECT_EQ(menu.GetEventPanel()->GetParent(), pHudRoot);
    // The event entry offers nothing to validate, so the legend keeps just Cancel; it gains
    // Validate again on the launch item.
    EXPECT_EQ(menu.m_sLegend, u"%%Cancel%% GUI_BACK");
    menu.ChangeSelection(0);
    EXPECT_TRUE(menu.GetInfoScene()->IsVisible());
    // The panel is taken off the HUD root, not merely hidden, when the selection leaves its item.
    EXPECT_EQ(menu.GetEventPanel()->GetParent(), nullptr);
    EXPECT_EQ(menu.m_sLegend, u"%%Cancel%% GUI_BACK %%Validate%% GUI_SELECT");
}

// Follows the chain from the HUD's item list to the menu's 3D list to the card, then checks that
// closing takes both links apart again.
TEST_F(StageInfoMenuTest, OpeningPlacesTheCardInFrontOfTheCameraOnTheHudsThreeDList)
{
    m_pRaces->m_GameMode = QorGameMode::MODE_QUICKRACE;
    QorStageInfoMenu menu;
    ASSERT_EQ(menu.Create(), 0);
    QMUGuiManager::GetInstance()->OpenMenu(&menu);
    const auto& lists = QMUGuiManager::GetInstance()->GetHudItemList(0)->Get3DLists();
    // Asserted, since lists[0] on an empty list would be undefined.
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0].Get(), menu.Get3DList());
    EXPECT_EQ(menu.GetInfoScene()->GetParent(), menu.Get3DList());
    EXPECT_FLOAT_EQ(menu.Get3DList()->GetValue(), 89.99998f);
    EXPECT_EQ(menu.GetInfoScene()->GetCurrentLabel(), "idle");
    QMUGuiManager::GetInstance()->CloseCurrentMenu();
    EXPECT_TRUE(QMUGuiManager::GetInstance()->GetHudItemList(0)->Get3DLists().empty());
    EXPECT_EQ(menu.GetInfoScene()->GetParent(), nullptr);
}

TEST_F(StageInfoMenuTest, DismissStopsTheInputsAndTheEventPanelButLeavesTheCard)
{
    // This mode is needed because it has the event item, and so a panel for Dismiss to take down.
    m_pRaces->m_GameMode = QorGameMode::MODE_WEEKLY_CHALLENGE;
    QorStageInfoMenu menu;
    ASSERT_EQ(menu.Create(), 0);
    QMUGuiManager::GetInstance()->OpenMenu(&menu);
    menu.ChangeSelection(menu.GetEventItem());
    // These two asserts set the starting point. Without them the checks after Dismiss would also
    // pass for a panel that was not shown and a menu that took no inputs.
    ASSERT_NE(menu.GetEventPanel()->GetParent(), nullptr);
    ASSERT_EQ(Input::InputHandler::GetCurrentHandler(), &menu);
    menu.Dismiss();
    EXPECT_FALSE(Input::InputHandler::IsHandlerExistInList(&menu));
    EXPECT_EQ(menu.GetEventPanel()->GetParent(), nullptr);
    EXPECT_EQ(menu.GetInfoScene()->GetParent(), menu.Get3DList()) << "the card stays until the menu closes";
    // Dismiss is not a close: the menu stays on top of the stack although it no longer handles
    // inputs.
    EXPECT_EQ(QMUGuiManager::GetInstance()->GetTopMenu(), &menu);
}

TEST_F(StageInfoMenuTest, PanelSitsAtItsPlaceInTheCamerasFrameAtTwiceTheSize)
{
    // A camera turned a quarter turn about Z and moved: the panel's centre is the camera's
    // image of the local offset, and its axes are twice unit length.
    Math::Matrix34 camera = Math::Matrix34::FromQuaternion(
        Math::Quaternion(0.f, 0.f, std::sin(0.7853982f), std::cos(0.7853982f)), Math::Vector3(10.f, 20.f, 30.f));
    // The quaternion above holds half the angle, so 0.7853982 (pi/4) makes a quarter turn. Undoing
    // that turn on the offsets below gives the local offset (-1.786011, -0.635193, -5.32151), to
    // which the camera's position is then added.
    const Math::Matrix34 panel = QorStageInfoMenu::ComputePanelMatrix(camera);
    // (x, y, z) turned a quarter about Z is (-y, x, z)
    EXPECT_NEAR(panel.translation.x, 10.f + 0.635193f, 1e-4f);
    EXPECT_NEAR(panel.translation.y, 20.f - 1.786011f, 1e-4f);
    EXPECT_NEAR(panel.translation.z, 30.f - 5.32151f, 1e-4f);
    // Each axis is measured on its own, so a scale applied to just one or two of them would fail;
    // the direction of the axes is not checked here.
    for (const Math::Vector3& axis : {panel.xAxis, panel.yAxis, panel.zAxis})
        EXPECT_NEAR(std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z), 2.f, 1e-4f);
}

} // namespace
