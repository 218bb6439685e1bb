// The career's standings inside a navigation menu: while open, the ranking panel takes the
// player's inputs (views, championships, rallies, specials) and cancel closes the submenu.
#include <gtest/gtest.h>

#include "game/career/QorCareerRankingSubmenu.h"
#include "game/locale/QorLocalisationIds.h"
#include "game/menu/framework/QorNavigationMenu.h"
#include "platform/files/FileSystemController.h"
#include "platform/gui/FlashRenderer.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/input/InputHandler.h"
#include "platform/input/InputManager.h"
#include "platform/locale/LocaleManager.h"
#include "support/CountingCallback.h"
#include "support/SubmenuOwner.h"
#include "tests/game/career/QorCareerManagerTestFixture.h"
#include "tests/game/career/QorCareerRecordFill.h"

namespace {

using Brenmor::Input::GenericInputHandler;
using Brenmor::Input::InputHandler;

// The owner as a submenu sees it: opens the submenu at once and runs the close callback at
// once, counting the closes.
using TestOwner = TestSupport::SubmenuOwner;

// Drives the submenu through the input handler stack rather than through its methods: a test opens
// it by way of the owner, sends moves and bindings to whichever handler is current, then reads the
// result from the panel. SetUp supplies the scene and a career record at rally 3, special 2, which
// the opening view depends on.
class QorCareerRankingSubmenuTest : public CareerTest::Fixture {
protected:
    void SetUp() override
    {
        // The base goes first because FirstTeamOf and Career further down use the race manager and
        // the profile it sets up.
        CareerTest::Fixture::SetUp();
        Brenmor::Core::FileSystemController::GetInstance()->SetDataRoot(std::string(QOR_SOURCE_DIR) + "/data");
        Brenmor::Core::FileSystemController::GetInstance()->Mount("GUITEST:/", QorTestSourcePath("/tests/fixtures/gui"));
        Brenmor::Core::LocaleManager::ResetInstance();
        Brenmor::Core::LocaleManager::GetInstance()->SetStringIds(QorGetLocalisationIds());
        QMUGuiManager::ResetInstance();
        Brenmor::Input::InputManager::ResetInstance();
        InputHandler::ClearHandlers();
        m_pScene = new Brenmor::Graphics::FlashRenderer();
        ASSERT_EQ(m_pScene->CreateFromFile("GUITEST:/paged_submenu.fls", "RankingList"), 0);
        // The scene hangs under the root of the manager just reset, so this has to follow
        // ResetInstance; Update on that manager is what the cancel test steps.
        QMUGuiManager::GetInstance()->GetMenuRootNode()->AddNode(m_pScene.Get());
        CareerTest::FillValidRecord(Career(), FirstTeamOf(QorChampionships::QOR), QorCareerData::HeadQuarters, 3, 2);
        ASSERT_EQ(m_submenu.Create(&m_owner, m_pScene.Get()), 0);
        // Only the third callback is set, the cancel one, so m_iCancels tells a cancel from any
        // other way of closing.
        m_submenu.SetCallbacks(nullptr, nullptr, Brenmor::CallbackPtr(new TestSupport::CountingCallback(m_iCancels)),
                               nullptr);
    }
    void TearDown() override
    {
        InputHandler::ClearHandlers();
        QMUGuiManager::ResetInstance();
        Brenmor::Core::LocaleManager::ResetInstance();
        // The base teardown runs last, since it drops the profile, race manager and file system
        // that the set-up above was built on.
        CareerTest::Fixture::TearDown();
    }
    // Gives null when no handler is current or it is of another type, so the tests assert on the
    // current handler before sending it anything.
    GenericInputHandler* Current() const { return dynamic_cast<GenericInputHandler*>(InputHandler::GetCurrentHandler()); }
    void Press(uint32_t uInput)
    {
        const Brenmor::Input::InputBinding* pBinding = Current()->FindBinding(uInput);
        // A missing binding leaves Press only; the calling test goes on to its next check.
        ASSERT_NE(pBinding, nullptr) << uInput;
        Brenmor::InvokeCallback(pBinding->pCallback);
    }

    TestOwner m_owner;
    QorCareerRankingSubmenu m_submenu;
    Brenmor::Graphics::FlashRendererPtr m_pScene;
    int m_iCancels = 0;
};

TEST_F(QorCareerRankingSubmenuTest, ThePanelTakesTheInputsWhileOpen)
{
    m_owner.SetActiveSubmenu(&m_submenu);
    QorRankingPanel& panel = m_submenu.GetPanel();
    ASSERT_EQ(Current(), &panel);
    EXPECT_EQ(panel.m_iContext, QorRankingPanel::kContextCareer);
    ASSERT_EQ(panel.GetView(), QorRankingPanel::VIEW_STAGE_TIMES) << "two specials of the rally run";
    EXPECT_EQ(panel.GetRally(), 3);
    const int iTotal = static_cast<int>(Rally(3).m_aPlaylist.size());
    // One past the last special's index: with N specials the positions run from 0 to N, so the
    // next step wraps to 0 and the previous one returns to N.
    EXPECT_EQ(panel.GetSpecial(), iTotal);

    // the submenu's own moves do nothing: the panel's do
    Current()->MoveRight();
    EXPECT_EQ(panel.GetShownChampionship(), QorChampionships::QOR2);
    Current()->MoveLeft();
    EXPECT_EQ(panel.GetShownChampionship(), QorChampionships::QOR);
    Press(QorRankingPanel::kInputNextSpecial);
    EXPECT_EQ(panel.GetSpecial(), 0);
    Press(QorRankingPanel::kInputPreviousSpecial);
    EXPECT_EQ(panel.GetSpecial(), iTotal);
    Press(QorRankingPanel::kInputPreviousRally);
    EXPECT_EQ(panel.GetRally(), 2);
    Press(QorRankingPanel::kInputNextRally);
    EXPECT_EQ(panel.GetRally(), 3);
    Current()->Secondary();
    EXPECT_EQ(panel.GetView(), QorRankingPanel::VIEW_DRIVER_STANDINGS);

    // the legend shown is the panel's
    EXPECT_NE(m_submenu.GetButtonLegend().find(Brenmor::Core::LocaleManager::GetInstance()->GetString16("GUI_BACK")),
              std::u16string::npos);
    EXPECT_NE(m_submenu.GetButtonLegend().find(
                  Brenmor::Core::LocaleManager::GetInstance()->GetString16("RANKING_CHANGE_TYPE")),
              std::u16string::npos);
}

TEST_F(QorCareerRankingSubmenuTest, CancelClosesTheSubmenu)
{
    m_owner.SetActiveSubmenu(&m_submenu);
    ASSERT_EQ(Current(), &m_submenu.GetPanel());
    Current()->Cancel();
    // At most 120 steps of 1/30 s, four seconds of GUI time, ending at the first close; a submenu
    // that stays open fails the checks below instead of hanging the test.
    for (int i = 0; i < 120 && m_owner.m_iCloses == 0; ++i)
        QMUGuiManager::GetInstance()->Update(1.f / 30.f);
    EXPECT_FALSE(m_submenu.IsOpen());
    // Both the panel and the submenu must be off the handler list, or a closed screen could still
    // receive input.
    EXPECT_FALSE(InputHandler::IsHandlerExistInList(&m_submenu.GetPanel()));
    EXPECT_FALSE(InputHandler::IsHandlerExistInList(&m_submenu));
    EXPECT_EQ(m_owner.m_iCloses, 1);
    EXPECT_EQ(m_iCancels, 1) << "closed with the owner's cancel callback";
}

} // namespace
