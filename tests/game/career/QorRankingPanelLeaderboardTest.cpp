// The standings panel's leaderboard mode with the game's leaderboard handler (no server
// behind it: these cases need only what the handler is asked for): the board a selection
// enters, the leaderboard menu's panel that never leaves its boards, the filters' steps, a
// page drawn with rows or with its message, its log lines, and the ghost races' result pages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/career/QorRankingPanel.h"
#include "game/leaderboard/QorLeaderBoardHandler.h"
#include "game/locale/QorLocalisationIds.h"
#include "game/race/QorRacePlayer.h"
#include "platform/core/Log.h"
#include "platform/core/WString.h"
#include "platform/gui/FlashRenderer.h"
#include "platform/gui/HudWidgets.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/locale/LocaleManager.h"
#include "tests/game/career/QorCareerManagerTestFixture.h"
#include "tests/game/career/QorCareerRecordFill.h"

namespace {

using Brenmor::Graphics::FlashRenderer;
using Brenmor::Graphics::HudTextLabel;

constexpr int kFinland = QorLeaderboardTable::eTableFinland;

class QorRankingPanelLeaderboardTest : public CareerTest::Fixture {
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
        ASSERT_EQ(QorLeaderBoardHandler::Create(), 0);
    }
    void TearDown() override
    {
        m_pPanel.reset();
        QorLeaderBoardHandler::Destroy();
        QMUGuiManager::ResetInstance();
        Brenmor::Core::LocaleManager::ResetInstance();
        CareerTest::Fixture::TearDown();
    }

    static QorLeaderBoardHandler& Boards() { return *QorLeaderBoardHandler::s_pInstance; }
    QorRankingPanel& MakePanel(int iContext)
    {
        m_pPanel = std::make_unique<QorRankingPanel>();
        m_pPanel->m_iContext = iContext;
        EXPECT_EQ(m_pPanel->Create(), 0);
        return *m_pPanel;
    }
    FlashRenderer& Scene() { return *m_pPanel->GetScene(); }
    static std::string Text(Brenmor::Graphics::HudNode& node, const char* pPath)
    {
        auto* pLabel = dynamic_cast<HudTextLabel*>(node.GetChild(pPath));
        EXPECT_NE(pLabel, nullptr) << pPath;
        return pLabel ? pLabel->GetTextUtf8() : "<none>";
    }
    static std::string Look(FlashRenderer* pClip) { return pClip ? pClip->GetCurrentLabel() : "<none>"; }
    FlashRenderer* Tab(const char* pName) { return dynamic_cast<FlashRenderer*>(Scene().GetDirectChild(pName)); }
    // Presses a bound input as the engine does (the binding may be replaced while it runs).
    static void Press(QorRankingPanel& panel, uint32_t uInput)
    {
        const Brenmor::Input::InputBinding* pBinding = panel.FindBinding(uInput);
        ASSERT_NE(pBinding, nullptr) << uInput;
        Brenmor::CallbackPtr pCallback = pBinding->pCallback;
        Brenmor::InvokeCallback(pCallback);
    }
    int RallyIndexOf(int eTable) const
    {
        const RallyData* pRally = m_pRaceManager->GetRallyDataByLeaderboardTable(eTable);
        EXPECT_NE(pRally, nullptr) << eTable;
        return pRally ? m_pRaceManager->GetRallyFactory().IndexOfElement(pRally) : 0;
    }
    // A page as the handler leaves it: three rows of the global board of Finland's first
    // special, rank 1 the best time, the second row selected.
    void FillThreeRows(QorLeaderboardPageData& page)
    {
        page.eTable = kFinland;
        page.iTableType = 0;
        page.iRetrieveMode = 2;
        page.iTotalEntries = 3;
        page.iRowCount = 3;
        page.iSelectedRow = 1;
        page.bScoresAreTimes = true;
        const char16_t* const names[] = {u"alice", u"bob", u"carol"};
        const char16_t* const times[] = {u"03'47\"416", u"03'48\"416", u"03'50\"000"};
        const int scores[] = {227416, 228416, 230000};
        for (size_t i = 0; i < 3; ++i) {
            page.asName[i] = names[i];
            page.asScore[i] = times[i];
            page.aiScore[i] = scores[i];
            page.aiRank[i] = static_cast<int32_t>(i + 1);
            page.asRank[i] = std::u16string(1, static_cast<char16_t>(u'1' + i));
            page.aiCarModel[i] = 0;
        }
        page.aiBestScore[static_cast<size_t>(QorLeaderboardPageData::BestScoreIndex(kFinland, 0))] = 227416;
    }

    std::unique_ptr<QorRankingPanel> m_pPanel;
};

// Entering the mode on a special of the career's rally reads that special's board; on the
// rally's total the overall board (type 6), the panel then counting it as special m + 1.
TEST_F(QorRankingPanelLeaderboardTest, EnteringReadsTheSpecialsBoardOrTheRallysOverallOne)
{
    const int iRally = 2;
    CareerTest::FillValidRecord(Career(), FirstTeamOf(QorChampionships::QOR), QorCareerData::HeadQuarters, iRally, 3);
    const RallyData& rally = Rally(iRally);
    const int iLength = static_cast<int>(rally.m_aPlaylist.size());
    const int iSpecials = static_cast<int>(rally.m_aSpecials.size());
    ASSERT_GE(iLength, 2);
    struct Case {
        int iPosition;     // playlist position shown before
        int iType;         // board type read
        int iBoardSpecial; // the panel's special in leaderboard mode
    } const cases[] = {
        {0, rally.m_aPlaylist[0].m_iSpecialId, rally.m_aPlaylist[0].m_iSpecialId},
        {1, rally.m_aPlaylist[1].m_iSpecialId, rally.m_aPlaylist[1].m_iSpecialId},
        {iLength, QorLeaderBoardHandler::kRallyTotalBoard, iSpecials + 1},
    };
    QorRankingPanel& panel = MakePanel(QorRankingPanel::kContextCareer);
    for (const Case& c : cases) {
        panel.Open();
        panel.ShowSpecialTimes(iRally, c.iPosition);
        panel.ToggleLeaderboardMode();
        ASSERT_TRUE(panel.IsShowingLeaderboard()) << c.iPosition;
        EXPECT_TRUE(Boards().IsEntered()) << c.iPosition;
        EXPECT_EQ(Boards().GetTable(), rally.m_eLeaderboardTable) << c.iPosition;
        EXPECT_EQ(Boards().GetTableType(), c.iType) << c.iPosition;
        EXPECT_EQ(panel.GetSpecial(), c.iBoardSpecial) << c.iPosition;
        EXPECT_EQ(Text(Scene(), "TXT_Ranking_Titre"), "Online times");

        panel.SetLeaderboardMode(false); // back on the career's rally total
        EXPECT_FALSE(panel.IsShowingLeaderboard());
        EXPECT_FALSE(Boards().IsEntered()) << "the handler left the board";
        EXPECT_EQ(panel.GetSpecial(), iLength);
    }
}

// The leaderboard menu's panel opens on the board its menu chose and input 9 never takes it
// off; the career's panel goes back to its local times with the same input.
TEST_F(QorRankingPanelLeaderboardTest, OnlyTheLeaderboardMenusPanelStaysOnItsBoard)
{
    struct Case {
        int iContext;
        bool bStays;
    } const cases[] = {{QorRankingPanel::kContextLeaderboard, true}, {QorRankingPanel::kContextCareer, false}};
    CareerTest::FillValidRecord(Career(), FirstTeamOf(QorChampionships::QOR), QorCareerData::HeadQuarters, 2, 3);
    for (const Case& c : cases) {
        QorRankingPanel& panel = MakePanel(c.iContext);
        if (c.iContext == QorRankingPanel::kContextLeaderboard) {
            panel.SelectLeaderboardTable(kFinland, 2);
            panel.Open();
            EXPECT_EQ(Boards().GetTable(), kFinland);
            EXPECT_EQ(Boards().GetTableType(), 2);
            EXPECT_EQ(panel.GetRally(), RallyIndexOf(kFinland));
            EXPECT_EQ(panel.GetPresetTable(), QorLeaderboardTable::eTableUndef) << "used once";
            EXPECT_EQ(panel.GetPresetType(), 7);
        } else {
            panel.Open();
            panel.ToggleLeaderboardMode();
        }
        ASSERT_TRUE(panel.IsShowingLeaderboard()) << c.iContext;
        const Brenmor::Input::InputBinding* pBinding = panel.FindBinding(QorRankingPanel::kInputLeaderboard);
        ASSERT_NE(pBinding, nullptr);
        EXPECT_EQ(Brenmor::Core::WideToUtf8(pBinding->sLegend), "Local times");
        Press(panel, QorRankingPanel::kInputLeaderboard);
        EXPECT_EQ(panel.IsShowingLeaderboard(), c.bStays) << c.iContext;
        EXPECT_EQ(Boards().IsEntered(), c.bStays) << c.iContext;
        Boards().ExitLeaderBoard();
    }
}

// Forward 0 -> 1 -> 2 -> 0 and 3 -> 2, backward 0 -> 2 -> 1 -> 0 and 3 -> 0; the filter's
// name shows at once.
TEST_F(QorRankingPanelLeaderboardTest, FiltersStepForwardAndBack)
{
    struct Case {
        int iFrom, iNext, iPrevious;
        const char* pNextText;
    } const cases[] = {
        {0, 1, 2, "My rank"}, {1, 2, 0, "Top ranks"}, {2, 0, 1, "Friends"}, {3, 2, 0, "Top ranks"},
    };
    QorRankingPanel& panel = MakePanel(QorRankingPanel::kContextLeaderboard);
    panel.SelectLeaderboardTable(kFinland, 0);
    panel.Open();
    for (const Case& c : cases) {
        Boards().SetRetrieveMode(c.iFrom);
        panel.NextLeaderboardFilter();
        EXPECT_EQ(Boards().GetRetrieveMode(), c.iNext) << c.iFrom;
        EXPECT_EQ(Text(Scene(), "TXT_Filters"), c.pNextText) << c.iFrom;
        Boards().SetRetrieveMode(c.iFrom);
        panel.PreviousLeaderboardFilter();
        EXPECT_EQ(Boards().GetRetrieveMode(), c.iPrevious) << c.iFrom;
    }
}

// A page without rows shows its message on both tabs and no row; a page with rows fills its
// rows, marks the selected one and the gaps to the best time, and stops the cells left empty.
TEST_F(QorRankingPanelLeaderboardTest, APageShowsItsRowsOrItsMessage)
{
    QorRankingPanel& panel = MakePanel(QorRankingPanel::kContextLeaderboard);
    panel.SelectLeaderboardTable(kFinland, 0);
    panel.Open();
    struct Case {
        int iMode;
        int iTextId;
        const char* pMessage;
    } const cases[] = {
        {0, QorLeaderboardPageData::kTextNoFriends, "None of your friends has a time on this board yet."},
        {1, QorLeaderboardPageData::kTextNoSave, "You have no time on this board yet."},
        {2, QorLeaderboardPageData::kTextNoScore, "Nobody has a time on this board yet."},
    };
    for (const Case& c : cases) {
        panel.ClearLeaderboardRows();
        panel.GetPage().iRetrieveMode = c.iMode;
        panel.GetPage().iEmptyTextId = c.iTextId;
        panel.DrawLeaderboardPage();
        for (const char* pTab : {"Tab1", "Tab2"}) {
            ASSERT_NE(Tab(pTab), nullptr);
            EXPECT_EQ(Look(Tab(pTab)), "vide") << pTab;
            EXPECT_EQ(Text(*Tab(pTab), "TXT_Message"), c.pMessage) << pTab;
        }
        EXPECT_EQ(panel.GetRowCell(0), nullptr) << "no cell without rows";
        EXPECT_EQ(Text(Scene(), "TXT_Entries"), "0");
    }

    FillThreeRows(panel.GetPage());
    panel.DrawLeaderboardPage();
    for (const char* pTab : {"Tab1", "Tab2"})
        EXPECT_EQ(Look(Tab(pTab)), "idle") << pTab;
    EXPECT_EQ(Text(Scene(), "TXT_Entries"), "3");
    EXPECT_EQ(Text(Scene(), "TXT_Filters"), "Top ranks");
    struct Row {
        const char* pLook;
        const char* pName;
        const char* pTime;
        const char* pGap;
    } const rows[] = {
        {"leaderboard", "alice", "03'47\"416", ""},
        {"leaderboard_gap_selected", "bob", "03'48\"416", "+00'01\"000"},
        {"leaderboard_gap", "carol", "03'50\"000", "+00'02\"584"},
    };
    for (int i = 0; i < 3; ++i) {
        FlashRenderer* pCell = panel.GetRowCell(i);
        ASSERT_NE(pCell, nullptr) << i;
        EXPECT_EQ(Look(pCell), rows[i].pLook) << i;
        EXPECT_EQ(Text(*pCell, "TXT_Player"), rows[i].pName) << i;
        EXPECT_EQ(Text(*pCell, "TXT_Time"), rows[i].pTime) << i;
        EXPECT_EQ(Text(*pCell, "TXT_TimeGap"), rows[i].pGap) << i;
        EXPECT_EQ(Text(*pCell, "TXT_Position"), std::to_string(i + 1)) << i;
    }
    for (int i = 3; i < QorRankingPanel::kRowCount; ++i) {
        ASSERT_NE(panel.GetRowCell(i), nullptr) << "ten cells in all";
        EXPECT_TRUE(panel.GetRowCell(i)->IsStopped()) << i;
    }
    EXPECT_EQ(panel.GetRowCell(QorRankingPanel::kRowCount), nullptr);
}

// Every page drawn once loaded logs its board, filter, ranks and rows for the runs to follow.
TEST_F(QorRankingPanelLeaderboardTest, ADrawnPageIsLogged)
{
    QorRankingPanel& panel = MakePanel(QorRankingPanel::kContextLeaderboard);
    panel.SelectLeaderboardTable(kFinland, 0);
    panel.Open();
    Boards().ExitLeaderBoard(); // nothing left to read: the page is final
    Brenmor::Core::LogCapture log;
    FillThreeRows(panel.GetPage());
    panel.DrawLeaderboardPage();
    EXPECT_TRUE(log.Contains("leaderboard RALLY_FI_SS1, global: 3 entries, rows 1-3, selected 2", Brenmor::Core::LOG_INFO));
    EXPECT_TRUE(log.Contains("  1. alice 03'47\"416", Brenmor::Core::LOG_INFO));
    EXPECT_TRUE(log.Contains("  3. carol 03'50\"000", Brenmor::Core::LOG_INFO));

    log.Clear();
    panel.ClearLeaderboardRows();
    panel.GetPage().eTable = kFinland;
    panel.GetPage().iTableType = QorLeaderBoardHandler::kRallyTotalBoard;
    panel.GetPage().iRetrieveMode = 0;
    panel.GetPage().iEmptyTextId = QorLeaderboardPageData::kTextNoFriends;
    panel.DrawLeaderboardPage();
    EXPECT_TRUE(log.Contains(
        "leaderboard RALLY_FI_OVERALL, friends: 0 entries, no rows (LEADERBOARD_INFO_NO_FRIENDS_PC)", Brenmor::Core::LOG_INFO));
}

} // namespace
