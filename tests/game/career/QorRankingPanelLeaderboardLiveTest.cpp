// The standings panel's leaderboard mode against a real platform service in-process: pages
// of a board of 25 players turned by ten ranks and by one, an empty board's message for each
// filter, the loading prompt's buttons and its cancel, and where a failed read leaves the
// panel (the leaderboard menu's stays on its board, the career's goes back to its times).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "game/career/QorRankingPanel.h"
#include "game/leaderboard/QorLeaderBoardHandler.h"
#include "game/leaderboard/QorLeaderboardPageData.h"
#include "game/locale/QorLocalisationIds.h"
#include "platform/core/Log.h"
#include "platform/core/WString.h"
#include "platform/gui/FlashRenderer.h"
#include "platform/gui/HudWidgets.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/locale/LocaleManager.h"
#include "support/LeaderboardLive.h"
#include "tests/game/career/QorCareerManagerTestFixture.h"
#include "tests/game/career/QorCareerRecordFill.h"

namespace {

using Brenmor::Graphics::FlashRenderer;
using Brenmor::Graphics::HudTextLabel;

constexpr int kFinland = QorLeaderboardTable::eTableFinland;

class QorRankingPanelLeaderboardLiveTest : public CareerTest::Fixture {
protected:
    void SetUp() override
    {
        CareerTest::Fixture::SetUp();
        Brenmor::Core::LocaleManager::ResetInstance();
        Brenmor::Core::LocaleManager* pLocale = Brenmor::Core::LocaleManager::GetInstance();
        pLocale->SetStringIds(QorGetLocalisationIds());
        ASSERT_EQ(pLocale->LoadText("DATA:/LOCALISATION/LOCALISATION_%LOCALE%.PLOC", "EN"), 0);
        QMUGuiManager::ResetInstance();
        QMUGuiManager::GetInstance();
        ASSERT_TRUE(m_live.Start()) << m_live.GetError();
    }
    void TearDown() override
    {
        m_pPanel.reset();
        m_live.Stop();
        QMUGuiManager::ResetInstance();
        Brenmor::Core::LocaleManager::ResetInstance();
        CareerTest::Fixture::TearDown();
    }

    QorRankingPanel& MakePanel(int iContext)
    {
        m_pPanel = std::make_unique<QorRankingPanel>();
        m_pPanel->m_iContext = iContext;
        EXPECT_EQ(m_pPanel->Create(), 0);
        return *m_pPanel;
    }
    QorRankingPanel& OpenOnBoard(int eTable, int iType)
    {
        QorRankingPanel& panel = MakePanel(QorRankingPanel::kContextLeaderboard);
        panel.SelectLeaderboardTable(eTable, iType);
        panel.Open();
        return panel;
    }
    static std::string Text(Brenmor::Graphics::HudNode& node, const char* pPath)
    {
        auto* pLabel = dynamic_cast<HudTextLabel*>(node.GetChild(pPath));
        EXPECT_NE(pLabel, nullptr) << pPath;
        return pLabel ? pLabel->GetTextUtf8() : "<none>";
    }
    // Frames of the game with the panel followed, until its page is drawn with the handler's
    // read done.
    bool PumpUntilDrawn(QorRankingPanel& panel)
    {
        return m_live.PumpUntil([&] {
            panel.Manage();
            const int iState = m_live.Handler().GetRetrieveState();
            return (iState == 3 || iState == 2) && !m_live.Handler().IsRetrieveNeeded() &&
                   !panel.IsRedrawPagePending();
        });
    }
    // Players "p01".."p<n>" on a board, rank r driven in 60 s + r s.
    void PostPlayers(int eTable, int iType, int iCount)
    {
        for (int r = 1; r <= iCount; ++r) {
            char acName[16]; // "p" and any int
            std::snprintf(acName, sizeof(acName), "p%02d", r);
            ASSERT_TRUE(m_live.PostScore(acName, eTable, iType, 60000 + r * 1000, 3, true)) << acName;
        }
    }

    TestSupport::LeaderboardLive m_live;
    std::unique_ptr<QorRankingPanel> m_pPanel;
};

// 25 players: the pages turn by ten ranks (the last one holds five), a move up off a page's
// first row lands on the previous page's tenth row with its animation, and each page drawn is
// logged.
TEST_F(QorRankingPanelLeaderboardLiveTest, PagesTurnByTenRanksAndByOne)
{
    PostPlayers(kFinland, 0, 25);
    QorRankingPanel& panel = OpenOnBoard(kFinland, 0);
    ASSERT_TRUE(PumpUntilDrawn(panel));
    struct Step {
        const char* pName;
        void (QorRankingPanel::*pMove)();
        int iFirstRank, iRows, iSelectedRow;
        const char* pLog;
    } const steps[] = {
        {"page down", &QorRankingPanel::PageDown, 11, 10, 0,
         "leaderboard RALLY_FI_SS1, global: 25 entries, rows 11-20, selected 11"},
        {"page down", &QorRankingPanel::PageDown, 21, 5, 0,
         "leaderboard RALLY_FI_SS1, global: 25 entries, rows 21-25, selected 21"},
        {"page up", &QorRankingPanel::PageUp, 11, 10, 0,
         "leaderboard RALLY_FI_SS1, global: 25 entries, rows 11-20, selected 11"},
        {"row up", &QorRankingPanel::SelectPreviousLeaderboardRow, 1, 10, 9,
         "leaderboard RALLY_FI_SS1, global: 25 entries, rows 1-10, selected 10"},
        {"row down", &QorRankingPanel::SelectNextLeaderboardRow, 11, 10, 0,
         "leaderboard RALLY_FI_SS1, global: 25 entries, rows 11-20, selected 11"},
    };
    const QorLeaderboardPageData& page = panel.GetPage();
    ASSERT_EQ(page.iRowCount, 10);
    EXPECT_EQ(page.aiRank[0], 1);
    EXPECT_EQ(page.iSelectedRow, 0);
    for (const Step& step : steps) {
        Brenmor::Core::LogCapture log;
        (panel.*step.pMove)();
        ASSERT_TRUE(PumpUntilDrawn(panel)) << step.pName;
        ASSERT_EQ(page.iRowCount, step.iRows) << step.pName << " to " << step.iFirstRank;
        EXPECT_EQ(page.aiRank[0], step.iFirstRank) << step.pName;
        EXPECT_EQ(page.iSelectedRow, step.iSelectedRow) << step.pName;
        EXPECT_EQ(page.iTotalEntries, 25);
        EXPECT_TRUE(log.Contains(step.pLog, Brenmor::Core::LOG_INFO)) << step.pLog;
        FlashRenderer* pCell = panel.GetRowCell(0);
        ASSERT_NE(pCell, nullptr);
        char acName[8], acTime[16];
        std::snprintf(acName, sizeof(acName), "p%02d", step.iFirstRank);
        std::snprintf(acTime, sizeof(acTime), "01'%02d\"000", step.iFirstRank); // 60 s + rank s
        EXPECT_EQ(Text(*pCell, "TXT_Player"), acName) << step.pName;
        EXPECT_EQ(Text(*pCell, "TXT_Time"), acTime) << step.pName;
        EXPECT_EQ(Text(*panel.GetScene(), "TXT_Entries"), "25");
        if (step.pMove == &QorRankingPanel::SelectPreviousLeaderboardRow) {
            EXPECT_EQ(panel.GetScene()->GetCurrentLabel(), "change_up_lead");
        }
        if (step.pMove == &QorRankingPanel::SelectNextLeaderboardRow) {
            EXPECT_EQ(panel.GetScene()->GetCurrentLabel(), "change_down_lead");
        }
    }
}

// A board nobody drove: each filter's message on both tabs, and no row.
TEST_F(QorRankingPanelLeaderboardLiveTest, AnEmptyBoardShowsEachFiltersMessage)
{
    QorRankingPanel& panel = OpenOnBoard(kFinland, 3);
    struct Case {
        int iMode;
        const char* pMessage;
    } const cases[] = {
        {2, "Nobody has a time on this board yet."},
        {0, "None of your friends has a time on this board yet."},
        {1, "You have no time on this board yet."},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(PumpUntilDrawn(panel)) << c.iMode;
        EXPECT_EQ(m_live.Handler().GetRetrieveMode(), c.iMode);
        EXPECT_EQ(panel.GetPage().iRowCount, 0);
        for (const char* pTab : {"Tab1", "Tab2"}) {
            auto* pClip = dynamic_cast<FlashRenderer*>(panel.GetScene()->GetDirectChild(pTab));
            ASSERT_NE(pClip, nullptr) << pTab;
            EXPECT_EQ(pClip->GetCurrentLabel(), "vide") << pTab;
            EXPECT_EQ(Text(*pClip, "TXT_Message"), c.pMessage) << pTab;
        }
        EXPECT_EQ(panel.GetRowCell(0), nullptr) << c.iMode;
        panel.NextLeaderboardFilter(); // global -> friends -> around the player
    }
}

// While a read waits, the loading prompt takes the filter and rally buttons (they change the
// board being read), and its own button stops the read.
TEST_F(QorRankingPanelLeaderboardLiveTest, TheLoadingPromptsButtonsWork)
{
    PostPlayers(kFinland, 0, 3);
    QorRankingPanel& panel = OpenOnBoard(kFinland, 0);
    Brenmor::Game::MessageBoxManager* pBoxes = Brenmor::Game::MessageBoxManager::GetInstance();
    m_live.PumpHandlerOnly(2, 1.f / 60.f); // the read is issued and stays unanswered
    ASSERT_EQ(m_live.Handler().GetRetrieveState(), 1);
    QMUMessageBoxContainer* pPrompt = pBoxes->GetMessageBox(1);
    ASSERT_TRUE(pPrompt->IsShown());
    EXPECT_EQ(std::string(pPrompt->GetId().c_str()), "LoadingInProgressCancel");
    panel.Manage();
    for (uint32_t uInput : {QorRankingPanel::kInputNextRally, QorRankingPanel::kInputPreviousRally,
                            QorRankingPanel::kInputNextSpecial, QorRankingPanel::kInputPreviousSpecial})
        EXPECT_NE(pPrompt->FindBinding(uInput), nullptr) << uInput;

    pPrompt->MoveRight(); // global -> friends
    EXPECT_EQ(m_live.Handler().GetRetrieveMode(), 0);
    const int iRally = panel.GetRally();
    Brenmor::CallbackPtr pNextRally = pPrompt->FindBinding(QorRankingPanel::kInputNextRally)->pCallback;
    Brenmor::InvokeCallback(pNextRally);
    EXPECT_EQ(panel.GetRally(), (iRally + 1) % static_cast<int>(m_pRaceManager->GetRallyCount()));
    EXPECT_EQ(m_live.Handler().GetTable(),
              m_pRaceManager->GetRallyDataByIndex(panel.GetRally())->m_eLeaderboardTable);
    EXPECT_EQ(m_live.Handler().GetTableType(), 0) << "the new rally's first special";

    // the next read, and the prompt's button on it
    ASSERT_TRUE(m_live.PumpUntil([&] { return m_live.Handler().GetRetrieveState() == 1; }));
    m_live.PumpHandlerOnly(1, 1.f / 60.f);
    panel.Manage();
    ASSERT_TRUE(pPrompt->IsShown());
    EXPECT_FALSE(m_live.Service().IsCancelRequested());
    pPrompt->Validate();
    EXPECT_TRUE(m_live.Service().IsCancelRequested()) << "the prompt's button stops the read";
}

// The weekly results: the loading prompt's button (the results' continue pressed while the
// board loads) stops the read without an error prompt; the board stays on screen without
// claiming nobody has a time, and the next filter reads it again, the player's row in it.
TEST_F(QorRankingPanelLeaderboardLiveTest, TheWeeklyResultsBoardStoppedIsReadAgainByAFilter)
{
    const int kWeekly = QorLeaderboardTable::eWeeklyChallenge01;
    for (const char* pName : {"p01", "p02"})
        ASSERT_TRUE(m_live.PostScore(pName, kWeekly, 0, pName[2] == '1' ? 90000 : 91000, 3, true)) << pName;
    QorRankingPanel& panel = MakePanel(QorRankingPanel::kContextWeekly);
    panel.SetTitleAndSelection(0, 0, kWeekly, u"Finnish sprint", 1);
    panel.Open();
    Brenmor::Game::MessageBoxManager* pBoxes = Brenmor::Game::MessageBoxManager::GetInstance();
    m_live.PumpHandlerOnly(2, 1.f / 60.f); // the read is issued and stays unanswered
    ASSERT_EQ(m_live.Handler().GetRetrieveState(), 1);
    panel.Manage();
    QMUMessageBoxContainer* pPrompt = pBoxes->GetMessageBox(1);
    ASSERT_TRUE(pPrompt->IsShown());
    ASSERT_EQ(std::string(pPrompt->GetId().c_str()), "LoadingInProgressCancel");
    pPrompt->Validate();
    ASSERT_TRUE(m_live.PumpUntil([&] {
        panel.Manage();
        return m_live.Handler().GetRetrieveState() != 1;
    }));
    m_live.Pump(10);
    panel.Manage();
    EXPECT_FALSE(pBoxes->IsMessagePoped(Brenmor::StringId("UserAccess"))) << "a stopped read is no connection fault";
    EXPECT_FALSE(pBoxes->IsAMessageBoxPoped());
    EXPECT_TRUE(panel.IsShowingLeaderboard()) << "the weekly results stay on their board";
    QorLeaderboardPageData page;
    m_live.Handler().FillPageData(page);
    EXPECT_EQ(page.iEmptyTextId, QorLeaderboardPageData::kTextEmpty);

    panel.NextLeaderboardFilter(); // global -> friends
    panel.PreviousLeaderboardFilter(); // and back: the board is read again
    EXPECT_TRUE(m_live.Handler().IsEntered());
    ASSERT_TRUE(PumpUntilDrawn(panel));
    EXPECT_EQ(m_live.Handler().GetRetrieveState(), 3);
    EXPECT_EQ(m_live.Handler().GetTable(), kWeekly);
    m_live.Handler().FillPageData(page);
    ASSERT_EQ(page.iRowCount, 2);
    EXPECT_EQ(Brenmor::Core::WideToUtf8(page.asName[0]), "p01");
}

// A read that fails: once its error prompt is closed the career's panel is back on its times,
// the leaderboard menu's panel stays on its board.
TEST_F(QorRankingPanelLeaderboardLiveTest, AFailedReadLeavesOnlyTheCareersBoard)
{
    CareerTest::FillValidRecord(Career(), FirstTeamOf(QorChampionships::QOR), QorCareerData::HeadQuarters, 2, 3);
    struct Case {
        int iContext;
        bool bStays;
    } const cases[] = {{QorRankingPanel::kContextLeaderboard, true}, {QorRankingPanel::kContextCareer, false}};
    m_live.Server().Stop(); // every read fails from now on
    Brenmor::Game::MessageBoxManager* pBoxes = Brenmor::Game::MessageBoxManager::GetInstance();
    for (const Case& c : cases) {
        QorRankingPanel& panel = c.iContext == QorRankingPanel::kContextLeaderboard ? OpenOnBoard(kFinland, 0)
                                                                                     : MakePanel(c.iContext);
        if (c.iContext == QorRankingPanel::kContextCareer) {
            panel.Open();
            panel.ToggleLeaderboardMode();
        }
        ASSERT_TRUE(panel.IsShowingLeaderboard());
        ASSERT_TRUE(m_live.PumpUntil([&] {
            panel.Manage();
            return pBoxes->IsMessagePoped(Brenmor::StringId("UserAccess"));
        })) << c.iContext;
        pBoxes->GetMessageBox(0)->Validate(); // the error prompt closed: the handler leaves the board
        EXPECT_FALSE(m_live.Handler().IsEntered());
        panel.Manage();
        EXPECT_EQ(panel.IsShowingLeaderboard(), c.bStays) << c.iContext;
        if (!c.bStays) {
            EXPECT_EQ(Text(*panel.GetScene(), "TXT_Ranking_Titre"), "Stage times") << "the local times again";
        }
        pBoxes->HideMessageBox();
    }
}

} // namespace
