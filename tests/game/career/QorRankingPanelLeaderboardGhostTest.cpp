// The stage-result page after a ghost race: against a ghost chosen for a quick race, the
// player's row and the ghost's in time order on the local page; after a ghost race launched
// from the leaderboard menu, the ghost's row alone as the board showed it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/career/QorCareerData.h"
#include "game/career/QorRankingPanel.h"
#include "game/enums/QorGameEnums.h"
#include "game/leaderboard/QorGhostData.h"
#include "game/leaderboard/QorLeaderBoardHandler.h"
#include "game/locale/QorLocalisationIds.h"
#include "game/race/QorRacePlayer.h"
#include "platform/gui/FlashRenderer.h"
#include "platform/gui/HudWidgets.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/locale/LocaleManager.h"
#include "platform/profile/ProfileWin32.h"
#include "tests/game/career/QorCareerManagerTestFixture.h"

namespace {

using Brenmor::Graphics::FlashRenderer;
using Brenmor::Graphics::HudTextLabel;

// Sets up a finished quick race with one player and a downloaded ghost in a different car, without
// running a stage. Each test sets the race manager's flags, makes a panel with MakePanel, feeds it
// times through ShowResult and reads back both the page data and the text of the Flash cells.
class QorRankingPanelLeaderboardGhostTest : public CareerTest::Fixture {
protected:
    void SetUp() override
    {
        CareerTest::Fixture::SetUp();
        m_pRaceManager->m_GameMode = QorGameMode::MODE_QUICKRACE;
        // The locale and GUI singletons are reset before use, so no state from an earlier test
        // reaches the panel.
        Brenmor::Core::LocaleManager::ResetInstance();
        Brenmor::Core::LocaleManager* pLocale = Brenmor::Core::LocaleManager::GetInstance();
        pLocale->SetStringIds(QorGetLocalisationIds());
        // The English text is loaded because the tests compare labels with English words such as
        // "Stage times".
        ASSERT_EQ(pLocale->LoadText("DATA:/LOCALISATION/LOCALISATION_%LOCALE%.PLOC", "EN"), 0);
        QMUGuiManager::ResetInstance();
        QMUGuiManager::GetInstance();
        // The handler has to exist before Boards() is used below, since that dereferences its
        // instance pointer.
        ASSERT_EQ(QorLeaderBoardHandler::Create(), 0);
        // the player drives his team's car; the ghost another car of the list
        m_iTeam = FirstTeamOf(QorChampionships::QOR);
        QorRacePlayer player;
        player.m_sName = "Tester";
        player.m_iTeamIndex = m_iTeam;
        player.m_pCar = Team(m_iTeam).m_pCar;
        m_pRaceManager->m_aRacePlayers = {player};
        m_pRaceManager->m_iCurrentPlayer = 0;
        // Picks a list index that differs from the player's: 1 when his car is at 0, otherwise 0.
        // The car model checks can then tell the two rows apart.
        m_iGhostCar = m_pRaceManager->GetCarIndex(Team(m_iTeam).m_pCar) == 0 ? 1 : 0;
        QorGhostHeader header;
        header.iCarIndex = m_iGhostCar;
        // The ghost is a header alone, with no recorded run behind it; the car index is the only
        // field set here.
        std::vector<uint8_t> blob(QorGhostHeader::kSize);
        header.Write(blob.data());
        ASSERT_EQ(Boards().GetDownloadedGhost().SetData(blob.data(), blob.size()), 0);
        Boards().m_sDownloadedGhostPlayerName = u"Ghosty";
    }
    void TearDown() override
    {
        // The panel goes first, while the board handler, GUI manager and locale it was created
        // under still exist; the rest is undone in reverse order of SetUp.
        m_pPanel.reset();
        QorLeaderBoardHandler::Destroy();
        QMUGuiManager::ResetInstance();
        Brenmor::Core::LocaleManager::ResetInstance();
        CareerTest::Fixture::TearDown();
    }

    static QorLeaderBoardHandler& Boards() { return *QorLeaderBoardHandler::s_pInstance; }
    static std::string Text(Brenmor::Graphics::HudNode& node, const char* pPath)
    {
        auto* pLabel = dynamic_cast<HudTextLabel*>(node.GetChild(pPath));
        EXPECT_NE(pLabel, nullptr) << pPath;
        return pLabel ? pLabel->GetTextUtf8() : "<none>";
    }
    static std::string U8(const std::u16string& sText) { return Brenmor::Core::WideToUtf8(sText); }
    // Replaces the fixture's panel, so a reference returned by an earlier call is no longer valid.
    // The context is set before Create, which therefore already runs with it.
    QorRankingPanel& MakePanel(int iContext)
    {
        m_pPanel = std::make_unique<QorRankingPanel>();
        m_pPanel->m_iContext = iContext;
        EXPECT_EQ(m_pPanel->Create(), 0);
        return *m_pPanel;
    }
    // The end of the stage as the end-of-stage menu hands it over: the player's time and,
    // against a ghost, the ghost's (a row without a team).
    void ShowResult(QorRankingPanel& panel, int iPlayerTime, int iGhostTime)
    {
        m_aEntries[0].m_uSlot = static_cast<uint8_t>(m_iTeam);
        m_aEntries[0].m_uTime = static_cast<uint32_t>(iPlayerTime);
        // The ghost's entry carries the player's slot too, so the slot can't tell the rows apart;
        // the null team in the table does.
        m_aEntries[1].m_uSlot = static_cast<uint8_t>(m_iTeam);
        m_aEntries[1].m_uTime = static_cast<uint32_t>(iGhostTime);
        QorStageResultTable table;
        // The table is keyed by time in milliseconds. The player is inserted first even when he is
        // slower, so the expected order must come from the key and not from insertion.
        table.emplace(iPlayerTime, std::make_pair(&Team(m_iTeam), &m_aEntries[0]));
        // A ghost time of 0 means no ghost row is handed over.
        if (iGhostTime > 0)
            table.emplace(iGhostTime, std::make_pair(nullptr, &m_aEntries[1]));
        panel.SetStageResult(m_iTeam, table, 0, 0);
    }

    std::unique_ptr<QorRankingPanel> m_pPanel;
    // Members and not locals of ShowResult, because the result table holds pointers to them and
    // the panel is read after that call has returned.
    QorCareerSpecialResult m_aEntries[2];
    int m_iTeam = 0;
    int m_iGhostCar = 0;
};

// Exactly two rows in time order, the local page's title and the quick race's filter text;
// up and down select the other row, which stays selected through later refreshes.
TEST_F(QorRankingPanelLeaderboardGhostTest, AQuickRaceAgainstAGhostShowsBothRowsInTimeOrder)
{
    m_pRaceManager->m_bPlayAgainstGhost = true;
    struct Row {
        const char* pName;
        const char* pTime;
        const char* pGap;
        bool bLocal;
    };
    // The gap is the slower time minus the faster one and stands only on the second row: 100000 -
    // 90000 = 10000 ms gives +00'10"000, and 90500 - 80000 = 10500 ms gives +00'10"500.
    struct Case {
        int iPlayerTime, iGhostTime;
        Row first, second;
    } const cases[] = {
        {100000, 90000, {"Ghosty", "01'30\"000", "", false}, {"Tester", "01'40\"000", "+00'10\"000", true}},
        {80000, 90500, {"Tester", "01'20\"000", "", true}, {"Ghosty", "01'30\"500", "+00'10\"500", false}},
    };
    const int iPlayerCar = m_pRaceManager->GetCarIndex(Team(m_iTeam).m_pCar);
    for (const Case& c : cases) {
        QorRankingPanel& panel = MakePanel(QorRankingPanel::kContextDefault);
        ShowResult(panel, c.iPlayerTime, c.iGhostTime);
        const QorLeaderboardPageData& page = panel.GetPage();
        ASSERT_EQ(page.iRowCount, 2) << c.iPlayerTime;
        EXPECT_EQ(page.iTotalEntries, 2);
        EXPECT_EQ(page.iRetrieveMode, 1);
        EXPECT_TRUE(page.bScoresAreTimes);
        EXPECT_EQ(Text(*panel.GetScene(), "TXT_Filters"), "Quick match");
        EXPECT_EQ(Text(*panel.GetScene(), "TXT_Ranking_Titre"), "Stage times");
        EXPECT_EQ(Text(*panel.GetScene(), "TXT_Btn_L_2"), "");
        EXPECT_EQ(Text(*panel.GetScene(), "TXT_Btn_R_2"), "");
        for (const auto& [iRow, row] : {std::pair{0, c.first}, std::pair{1, c.second}}) {
            const size_t u = static_cast<size_t>(iRow);
            EXPECT_EQ(U8(page.asName[u]), row.pName) << iRow;
            EXPECT_EQ(U8(page.asRank[u]), std::to_string(iRow + 1));
            EXPECT_EQ(page.abLocal[u], row.bLocal) << iRow;
            // The ghost's model is expected from the downloaded header, as its row has no team to
            // take a car from.
            EXPECT_EQ(page.aiCarModel[u], row.bLocal ? iPlayerCar : m_iGhostCar) << iRow;
            FlashRenderer* pCell = panel.GetRowCell(iRow);
            ASSERT_NE(pCell, nullptr) << iRow;
            EXPECT_EQ(Text(*pCell, "TXT_Player"), row.pName) << iRow;
            EXPECT_EQ(Text(*pCell, "TXT_Time"), row.pTime) << iRow;
            EXPECT_EQ(Text(*pCell, "TXT_TimeGap"), row.pGap) << iRow;
        }
        EXPECT_EQ(page.iSelectedRow, 0);
        EXPECT_EQ(panel.GetRowCell(0)->GetCurrentLabel(), "leaderboard_selected");
        // With two rows the toggle swaps between 0 and 1; the second call below goes back to 0.
        // The row with a gap uses its own selected label.
        panel.ToggleSelectedRow();
        EXPECT_EQ(panel.GetPage().iSelectedRow, 1);
        EXPECT_EQ(panel.GetRowCell(1)->GetCurrentLabel(), "leaderboard_gap_selected");
        panel.Refresh();
        EXPECT_EQ(panel.GetPage().iSelectedRow, 1) << "the choice outlives a refresh";
        panel.ToggleSelectedRow();
        EXPECT_EQ(panel.GetPage().iSelectedRow, 0);
    }
}

// After a ghost race launched from the leaderboard menu: the ghost's row as the board gave it,
// its score a time, or points in the weekly challenge unless its scores are times.
TEST_F(QorRankingPanelLeaderboardGhostTest, AGhostRaceFromTheBoardsShowsTheGhostsRow)
{
    m_pRaceManager->m_bFromLeaderboard = true;
    // The board is entered and left before the panel exists. The first case still expects this
    // table and type 3, so both have to outlast the exit.
    Boards().EnterLeaderBoard(QorLeaderboardTable::eTableFinland, 3);
    Boards().ExitLeaderBoard();
    // The flag counts only in the weekly context: the first case has 0 and still shows a time,
    // 227416 ms as 03'47"416, while weekly 1234 with 0 stays plain points and weekly 61000 with 1
    // reads 01'01"000.
    struct Case {
        int iContext;
        uint8_t uScoresAreTimes;
        int iScore;
        int eTable, iType;
        const char* pScore;
    } const cases[] = {
        {QorRankingPanel::kContextDefault, 0, 227416, QorLeaderboardTable::eTableFinland, 3, "03'47\"416"},
        {QorRankingPanel::kContextWeekly, 0, 1234, QorLeaderboardTable::eWeeklyChallenge05, 0, "1234"},
        {QorRankingPanel::kContextWeekly, 1, 61000, QorLeaderboardTable::eWeeklyChallenge05, 0, "01'01\"000"},
    };
    for (const Case& c : cases) {
        Boards().m_iDownloadedGhostScore = c.iScore;
        QorRankingPanel& panel = MakePanel(c.iContext);
        // The weekly table is passed in every case, yet the default context must keep the board
        // entered above, so the context decides which table the page names.
        panel.SetTitleAndSelection(0, 0, QorLeaderboardTable::eWeeklyChallenge05, u"Weekly", c.uScoresAreTimes);
        // The player's 70000 ms is handed over but must not appear: the single row comes from the
        // downloaded ghost's name and score.
        ShowResult(panel, 70000, 0);
        const QorLeaderboardPageData& page = panel.GetPage();
        ASSERT_EQ(page.iRowCount, 1) << c.pScore;
        EXPECT_EQ(page.iTotalEntries, 1);
        EXPECT_EQ(page.eTable, c.eTable) << c.pScore;
        EXPECT_EQ(page.iTableType, c.iType) << c.pScore;
        EXPECT_EQ(U8(page.asName[0]), "Ghosty");
        EXPECT_EQ(U8(page.asScore[0]), c.pScore);
        // The score must also be stored as the best one for the page's own table and type.
        EXPECT_EQ(page.aiBestScore[static_cast<size_t>(QorLeaderboardPageData::BestScoreIndex(c.eTable, c.iType))],
                  c.iScore);
        FlashRenderer* pCell = panel.GetRowCell(0);
        ASSERT_NE(pCell, nullptr);
        EXPECT_EQ(Text(*pCell, "TXT_Time"), c.pScore);
        EXPECT_EQ(Text(*pCell, "TXT_Position"), "1");
        EXPECT_TRUE(panel.GetRowCell(1)->IsStopped()) << "one row only";
    }
}

// The profile button: the prompt when the player is offline, else his own card on his row and
// the ghost player's card on the ghost's row.
TEST_F(QorRankingPanelLeaderboardGhostTest, TheProfileButtonOpensTheSelectedRowsCard)
{
    m_pRaceManager->m_bPlayAgainstGhost = true;
    Boards().m_uDownloadedGhostPlayerId = 7002;
    auto pOwned = std::make_unique<Brenmor::Game::ProfileWin32>();
    // The engine takes ownership below; this plain pointer stays to switch the online state and
    // read the shown cards, and is usable only until the profile is replaced at the end.
    Brenmor::Game::ProfileWin32* pProfile = pOwned.get();
    pProfile->SignInUser(0, u"Tester");
    // The ids 7001 for the player and 7002 for the ghost differ, so the card shown tells whose row
    // was used.
    pProfile->SetOnlineIdentity(7001, u"tester", "ticket");
    m_engine.SetProfile(std::move(pOwned));
    Brenmor::Game::MessageBoxManager* pBoxes = Brenmor::Game::MessageBoxManager::GetInstance();
    struct Case {
        bool bOnline;
        int iSelectedRow; // 0 the player (faster), 1 the ghost
        bool bPrompt;
        uint64_t uCard; // 0: none shown
    } const cases[] = {{false, 0, true, 0}, {true, 0, false, 7001}, {true, 1, false, 7002}};
    for (const Case& c : cases) {
        pProfile->SetUserOnline(0, c.bOnline);
        QorRankingPanel& panel = MakePanel(QorRankingPanel::kContextDefault);
        // The player's 80000 ms beats the ghost's 90000, which puts him on row 0, selected at
        // first; one toggle reaches the ghost.
        ShowResult(panel, 80000, 90000);
        if (c.iSelectedRow == 1)
            panel.ToggleSelectedRow();
        // The list of shown cards grows across the cases, so each case compares with the count
        // taken just before the call.
        const size_t uCards = pProfile->GetShownGamerCards().size();
        panel.ShowSelectedPlayerProfile();
        EXPECT_EQ(pBoxes->IsMessagePoped(Brenmor::StringId("XboxLiveNotConnected")), c.bPrompt) << c.iSelectedRow;
        if (c.uCard == 0) {
            EXPECT_EQ(pProfile->GetShownGamerCards().size(), uCards);
        } else {
            ASSERT_EQ(pProfile->GetShownGamerCards().size(), uCards + 1);
            EXPECT_EQ(pProfile->GetShownGamerCards().back(), c.uCard) << c.iSelectedRow;
        }
        // Closes the offline case's prompt; left open, it would still be found by the next case,
        // which expects none.
        pBoxes->HideMessageBox();
    }
    // Puts a game profile back in the engine in place of the Windows one, after the last use of
    // pProfile.
    m_engine.SetProfile(std::make_unique<QorProfile>());
}

} // namespace
