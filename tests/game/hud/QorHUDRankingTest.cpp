// The HUD's ranking board over the HUD root scene and the sample game data: the order of
// the rows, what each cell shows, the eight cells, the cell looks and the online selection.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/enums/QorGameEnums.h"
#include "game/enums/QorNationality.h"
#include "game/hud/QorHUDRanking.h"
#include "game/race/QorRaceManager.h"
#include "platform/engine/QMUGameEngine.h"
#include "platform/files/FileSystemController.h"
#include "platform/gui/GuiResources.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/locale/LocaleManager.h"
#include "platform/lua/LuaScript.h"
#include "platform/object/ObjectFactory.h"
#include "support/MakeRaceManager.h"
#include "support/SlotSession.h"

using Brenmor::Graphics::FlashRenderer;
using Brenmor::Graphics::HudNode;
using Brenmor::Graphics::HudTextLabel;

namespace {

constexpr const char* kHudScene = "DATA:/GUI_QOR5/FLASH/HUD/HUD.FLS";

QorRacePlayer MakePlayer(int iKey, int iTime, bool bResult)
{
    QorRacePlayer player;
    player.m_sName = "Driver" + std::to_string(iKey);
    player.m_iKey = iKey;
    player.m_iFinalTime = iTime;
    player.m_bHasResult = bResult;
    return player;
}

class QorHUDRankingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestSupport::ResetOnSampleData();
        Brenmor::Core::LocaleManager::ResetInstance();
        QMUGuiManager::ResetInstance();
        m_pRaceManager = TestSupport::MakeRaceManager();
        m_pRaceManager->m_aRacePlayers.clear();
        m_pRaceManager->m_iCurrentPlayer = 0;
        m_pBoard = new FlashRenderer();
        ASSERT_EQ(m_pBoard->CreateFromFile(kHudScene, "Hud"), 0);
        m_pRanking = std::make_unique<QorHUDRanking>();
        ASSERT_EQ(m_pRanking->Init(m_pBoard.Get()), 0);
    }
    void TearDown() override
    {
        QMUGuiManager::GetInstance()->CloseAllMenus();
        m_pRanking.reset();
        m_pBoard = nullptr;
        m_pRaceManager.Reset();
        QMUGuiManager::ResetInstance();
        Brenmor::Core::LocaleManager::ResetInstance();
        Brenmor::Graphics::ResetResourceManagers();
        Brenmor::GameServices::ObjectFactory::ResetInstance();
        Brenmor::Core::FileSystemController::ResetInstance();
        Brenmor::Core::LuaScript::ResetInstance();
    }

    // The players in the race manager, the local player (index 0) first.
    void SetPlayers(const std::vector<QorRacePlayer>& players) { m_pRaceManager->m_aRacePlayers = players; }
    HudNode* Container() const { return m_pBoard->GetDirectChild("Cell_Ranking"); }
    std::string Text(int iCell, const char* pPath) const
    {
        const FlashRenderer* pCell = m_pRanking->GetCell(iCell);
        const HudNode* pLine = pCell ? pCell->GetDirectChild("line") : nullptr;
        const auto* pLabel = pLine ? dynamic_cast<const HudTextLabel*>(pLine->GetChild(pPath)) : nullptr;
        return pLabel ? pLabel->GetTextUtf8() : "<missing " + std::string(pPath) + ">";
    }
    std::string Look(int iCell) const { return m_pRanking->GetCell(iCell)->GetCurrentLabel(); }

    Brenmor::StrongPtr<QorRaceManager> m_pRaceManager;
    Brenmor::Graphics::FlashRendererPtr m_pBoard;
    std::unique_ptr<QorHUDRanking> m_pRanking;
};

} // namespace

// Finished players by time; players without a time after them, those still without any
// result before those with one (did not finish), each group by key.
TEST(QorHUDRankingOrder, CompareEntries)
{
    const struct {
        const char* pCase;
        QorRacePlayer a, b;
        bool bExpected;
    } cases[] = {
        {"faster first", MakePlayer(3, 80000, true), MakePlayer(1, 90000, true), true},
        {"slower second", MakePlayer(1, 90000, true), MakePlayer(3, 80000, true), false},
        {"a time before none", MakePlayer(5, 99000, true), MakePlayer(0, 0, false), true},
        {"none after a time", MakePlayer(0, 0, false), MakePlayer(5, 99000, true), false},
        {"a tie puts neither first", MakePlayer(1, 80000, true), MakePlayer(2, 80000, true), false},
        {"a tie, the other way", MakePlayer(2, 80000, true), MakePlayer(1, 80000, true), false},
        {"still running before DNF", MakePlayer(4, 0, false), MakePlayer(1, 0, true), true},
        {"DNF after still running", MakePlayer(1, 0, true), MakePlayer(4, 0, false), false},
        {"two running: smaller key", MakePlayer(1, 0, false), MakePlayer(2, 0, false), true},
        {"two running: larger key", MakePlayer(2, 0, false), MakePlayer(1, 0, false), false},
        {"two DNF: smaller key", MakePlayer(1, 0, true), MakePlayer(2, 0, true), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pCase);
        EXPECT_EQ(QorHUDRanking::CompareEntries(c.a, c.b), c.bExpected);
    }
}

// The sixteen looks of a cell, each one a label of the cell scene.
TEST_F(QorHUDRankingTest, SixteenCellLooks)
{
    const struct {
        bool bSelected, bDnf, bPlayer, bEnd;
        const char* pLabel;
    } cases[] = {
        {false, false, false, false, "idle"},
        {false, false, false, true, "idle_end"},
        {false, false, true, false, "idle_player"},
        {false, false, true, true, "idle_player_end"},
        {false, true, false, false, "dnf"},
        {false, true, false, true, "dnf_end"},
        {false, true, true, false, "dnf_player"},
        {false, true, true, true, "dnf_player_end"},
        {true, false, false, false, "selection_idle"},
        {true, false, false, true, "selection_idle_end"},
        {true, false, true, false, "selection_idle_player"},
        {true, false, true, true, "selection_idle_player_end"},
        {true, true, false, false, "selection_dnf"},
        {true, true, false, true, "selection_dnf_end"},
        {true, true, true, false, "selection_dnf_player"},
        {true, true, true, true, "selection_dnf_player_end"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pLabel);
        EXPECT_EQ(QorHUDRanking::GetCellAnimation(c.bSelected, c.bDnf, c.bPlayer, c.bEnd), c.pLabel);
        EXPECT_TRUE(m_pRanking->GetCell(0)->HasLabel(c.pLabel));
    }
}

// Rows by time, the local player's texts, the gap to the first, a DNF row; a later refresh
// plays the "_end" looks.
TEST_F(QorHUDRankingTest, OpenFillsTheCells)
{
    const int iTeam = m_pRaceManager->GetTeamFactory().IndexOfName("Team_QOR_03"); // Citroen, FR driver
    ASSERT_GE(iTeam, 0);
    QorRacePlayer local = MakePlayer(0, 65432, true);
    local.m_iTeamIndex = iTeam;
    local.m_pCar = m_pRaceManager->GetTeamDataByIndex(static_cast<uint32_t>(iTeam))->m_pCar;
    SetPlayers({local, MakePlayer(1, 60000, true), MakePlayer(2, 0, true), MakePlayer(3, 0, false)});

    QMUGuiManager::GetInstance()->OpenMenu(m_pRanking.get());
    EXPECT_TRUE(m_pRanking->IsOpen());
    EXPECT_EQ(m_pBoard->GetCurrentLabel(), "ranking");
    const auto* pHeader = dynamic_cast<const HudTextLabel*>(m_pBoard->GetChild("Header.TXT_Filter_Name"));
    ASSERT_NE(pHeader, nullptr);
    EXPECT_EQ(pHeader->GetTextUtf8(), "MENU_AFTERRACE_STAGECOMPLETE") << "the key of a text the table lacks";

    ASSERT_EQ(m_pRanking->GetRows().size(), 4u);
    EXPECT_EQ(Container()->GetChildren().size(), 4u);
    EXPECT_EQ(m_pRanking->GetCell(4)->GetParent(), nullptr);

    // the winner: no gap
    EXPECT_EQ(Text(0, "TXT_Name"), "Driver1");
    EXPECT_EQ(Text(0, "TXT_Position"), "1");
    EXPECT_EQ(Text(0, "TXT_Time"), "01'00\"000");
    EXPECT_EQ(Text(0, "TXT_Diff"), "");
    EXPECT_EQ(Text(0, "TXT_Plus"), "");
    EXPECT_EQ(Text(0, "TXT_DNF"), "");
    EXPECT_EQ(Text(0, "HS_Players.TXT_Players"), "STD_PLAYER_2_SHORT");
    EXPECT_EQ(m_pRanking->GetCell(0)->GetSymbol("HS_Players")->GetCurrentLabel(), "J2");
    EXPECT_EQ(Look(0), "idle");

    // the local player second: the player's texts, the gap
    EXPECT_EQ(Text(1, "TXT_Player_Name"), "Driver0");
    EXPECT_EQ(Text(1, "TXT_Player_Position"), "2");
    EXPECT_EQ(Text(1, "TXT_Player_Time"), "01'05\"432");
    EXPECT_EQ(Text(1, "TXT_Player_Diff"), "00'05\"432");
    EXPECT_EQ(Text(1, "TXT_Plus"), "+");
    EXPECT_EQ(Text(1, "TXT_Name"), "") << "the other row's texts stay empty";
    EXPECT_EQ(Look(1), "idle_player");
    const HudNode* pLine = m_pRanking->GetCell(1)->GetDirectChild("line");
    const auto* pFlag = dynamic_cast<const Brenmor::Graphics::HudPanel*>(pLine->GetChild("Pilote_Drapeau")->GetChildren().at(0).Get());
    ASSERT_NE(pFlag, nullptr);
    EXPECT_EQ(pFlag->GetSkinName(), "FR");
    const auto* pMaker = dynamic_cast<const Brenmor::Graphics::HudPanel*>(pLine->GetChild("Constructeur")->GetChildren().at(0).Get());
    ASSERT_NE(pMaker, nullptr);
    EXPECT_EQ(pMaker->GetSkinName(), "LOGO_CITROEN");

    // not driven yet: the name, no place and no time
    EXPECT_EQ(Text(2, "TXT_Name"), "Driver3");
    EXPECT_EQ(Text(2, "TXT_Position"), "");
    EXPECT_EQ(Text(2, "TXT_DNF"), "");
    EXPECT_EQ(Text(2, "TXT_Diff"), "");
    EXPECT_EQ(Text(2, "TXT_Time"), "");
    EXPECT_EQ(Look(2), "idle");

    // a result without a time did not finish
    EXPECT_EQ(Text(3, "TXT_DNF"), "INFO_POS_DNF");
    EXPECT_EQ(Text(3, "TXT_Position"), "");
    EXPECT_EQ(Text(3, "TXT_Diff"), "");
    EXPECT_EQ(Text(3, "TXT_Plus"), "");
    EXPECT_EQ(Text(3, "TXT_Time"), "00'00\"000");
    EXPECT_EQ(Look(3), "dnf");

    m_pRanking->Refresh(false);
    EXPECT_EQ(Look(0), "idle_end");
    EXPECT_EQ(Look(1), "idle_player_end");
    EXPECT_EQ(Look(3), "dnf_end");
    EXPECT_EQ(Container()->GetChildren().size(), 4u) << "a refresh replaces the cells";

    QMUGuiManager::GetInstance()->CloseCurrentMenu();
    EXPECT_FALSE(m_pRanking->IsOpen());
    EXPECT_TRUE(Container()->GetChildren().empty());
    EXPECT_TRUE(m_pBoard->IsStopped());
}

// The hot seat's table between turns: eight players, the first three have driven (one of
// them retired), the five others have not. Only those who drove have a place; the others
// are listed by name with neither place nor time.
TEST_F(QorHUDRankingTest, HotSeatPlayersStillToDriveHaveNoPlaceAndNoTime)
{
    m_pRaceManager->SetGameMode(QorGameMode::MODE_HOTSEAT);
    std::vector<QorRacePlayer> players = {MakePlayer(0, 65000, true), MakePlayer(1, 0, true), MakePlayer(2, 61000, true)};
    for (int i = 3; i < 8; ++i)
        players.push_back(MakePlayer(i, 0, false));
    SetPlayers(players);
    m_pRaceManager->m_iCurrentPlayer = 2;
    m_pRanking->Open();
    ASSERT_TRUE(m_pRanking->IsOpen());
    ASSERT_EQ(Container()->GetChildren().size(), 8u);
    struct Row {
        const char* pName;
        bool bPlayer; // the current player's row uses the player's texts
        const char* pPosition;
        const char* pTime;
        const char* pDnf;
    };
    const Row rows[] = {
        {"Driver2", true, "1", "01'01\"000", ""}, {"Driver0", false, "2", "01'05\"000", ""},
        {"Driver3", false, "", "", ""},          {"Driver4", false, "", "", ""},
        {"Driver5", false, "", "", ""},          {"Driver6", false, "", "", ""},
        {"Driver7", false, "", "", ""},          {"Driver1", false, "", "00'00\"000", "INFO_POS_DNF"},
    };
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const Row& row = rows[i];
        const std::string sPrefix = row.bPlayer ? "TXT_Player_" : "TXT_";
        EXPECT_EQ(Text(i, (sPrefix + "Name").c_str()), row.pName);
        EXPECT_EQ(Text(i, (sPrefix + "Position").c_str()), row.pPosition);
        EXPECT_EQ(Text(i, (sPrefix + "Time").c_str()), row.pTime);
        EXPECT_EQ(Text(i, "TXT_DNF"), row.pDnf);
        if (i >= 2) {
            EXPECT_EQ(Text(i, (sPrefix + "Diff").c_str()), "") << "no gap without a time";
        }
    }
}

TEST_F(QorHUDRankingTest, NothingOpensBeforeTheLocalPlayerHasAResult)
{
    SetPlayers({MakePlayer(0, 0, false), MakePlayer(1, 60000, true)});
    m_pRanking->Open();
    EXPECT_FALSE(m_pRanking->IsOpen());
    EXPECT_NE(m_pBoard->GetCurrentLabel(), "ranking");
    EXPECT_TRUE(Container()->GetChildren().empty());
}

TEST_F(QorHUDRankingTest, NinePlayersFillEightCells)
{
    std::vector<QorRacePlayer> players;
    for (int i = 0; i < 9; ++i)
        players.push_back(MakePlayer(i, 60000 + 1000 * i, true));
    SetPlayers(players);
    m_pRanking->Open();
    EXPECT_EQ(m_pRanking->GetRows().size(), 9u);
    EXPECT_EQ(Container()->GetChildren().size(), 8u);
    EXPECT_EQ(Text(7, "TXT_Name"), "Driver7");
    EXPECT_EQ(Text(7, "TXT_Position"), "8");
}

// The first row never shows a gap; when the first row has a time but no result yet (its
// result has not come in), a finished row behind it shows its own time as the gap.
TEST_F(QorHUDRankingTest, GapBehindAFirstRowWithoutResult)
{
    SetPlayers({MakePlayer(0, 70000, true), MakePlayer(1, 50000, false)});
    m_pRanking->Open();
    ASSERT_EQ(m_pRanking->GetRows().front().m_iKey, 1);
    EXPECT_EQ(Text(0, "TXT_Diff"), "");
    EXPECT_EQ(Text(0, "TXT_Time"), "") << "no result, no time";
    EXPECT_EQ(Text(0, "TXT_Position"), "") << "no result, no place";
    EXPECT_EQ(Text(1, "TXT_Player_Diff"), "01'10\"000");
    EXPECT_EQ(Text(1, "TXT_Plus"), "+");
}

// Online the board refreshes every frame; the selection moves with the inputs and follows
// the selected player when the order changes.
TEST_F(QorHUDRankingTest, OnlineSelectionFollowsThePlayer)
{
    m_pRaceManager->m_GameMode = QorGameMode::MODE_ONLINE;
    SetPlayers({MakePlayer(0, 70000, true), MakePlayer(1, 60000, true), MakePlayer(2, 80000, true)});
    QMUGuiManager::GetInstance()->OpenMenu(m_pRanking.get());
    ASSERT_TRUE(m_pRanking->IsOpen());
    EXPECT_EQ(m_pRanking->GetSelectedKey(), 1);
    EXPECT_EQ(m_pRanking->GetSelectedRow(), 0);
    EXPECT_EQ(Look(0), "selection_idle");
    EXPECT_EQ(m_pRanking->GetBindings().size(), 3u);
    ASSERT_NE(m_pRanking->GetLegend(), nullptr);
    EXPECT_EQ(m_pRanking->GetLegend()->GetParent(), QMUGuiManager::GetInstance()->GetMenuRootNode());

    m_pRanking->SelectPrevious();
    EXPECT_EQ(m_pRanking->GetSelectedRow(), 0) << "nothing above the first row";
    m_pRanking->SelectNext();
    EXPECT_EQ(m_pRanking->GetSelectedKey(), 0);
    m_pRanking->SelectNext();
    m_pRanking->SelectNext();
    EXPECT_EQ(m_pRanking->GetSelectedRow(), 2) << "nothing below the last row";
    m_pRanking->SelectPrevious();
    EXPECT_EQ(m_pRanking->GetSelectedKey(), 0);

    // player 0 takes the lead: the selection goes with him
    m_pRaceManager->m_aRacePlayers[0].m_iFinalTime = 50000;
    QMUGuiManager::GetInstance()->Update(0.f);
    EXPECT_EQ(m_pRanking->GetSelectedRow(), 0);
    EXPECT_EQ(m_pRanking->GetSelectedKey(), 0);
    EXPECT_EQ(Look(0), "selection_idle_end");
    EXPECT_EQ(Look(1), "idle_end");

    EXPECT_EQ(m_pRanking->ShowSelectedGamerCard(), 0x10000) << "no one is online without a profile";
    QMUGuiManager::GetInstance()->CloseCurrentMenu();
    EXPECT_EQ(m_pRanking->GetLegend(), nullptr);
}

// Online a player who left the session before his finish will not finish any more: his row
// reads "did not finish"; one still in the session and driving does not.
TEST_F(QorHUDRankingTest, OnlineAPlayerWhoLeftDidNotFinish)
{
    QMUGameEngine engine;
    auto pSession = std::make_unique<TestSupport::SlotSession>();
    pSession->m_slots = {{0, {}}, {1, {}}}; // player 2 has left
    engine.SetNetworkManager(std::move(pSession));
    m_pRaceManager->m_GameMode = QorGameMode::MODE_ONLINE;
    SetPlayers({MakePlayer(0, 70000, true), MakePlayer(1, 0, false), MakePlayer(2, 0, false)});
    QMUGuiManager::GetInstance()->OpenMenu(m_pRanking.get());
    ASSERT_TRUE(m_pRanking->IsOpen());
    int iChecked = 0;
    for (int i = 0; i < 3; ++i) {
        const std::string sName = Text(i, "TXT_Name");
        if (sName != "Driver1" && sName != "Driver2")
            continue;
        ++iChecked;
        EXPECT_EQ(Text(i, "TXT_DNF").empty(), sName == "Driver1") << sName;
    }
    EXPECT_EQ(iChecked, 2);
    QMUGuiManager::GetInstance()->CloseCurrentMenu();
}

// Online the race manager orders the rows: of players without a time, neither still running
// (no car here) nor nearer the finish, none goes first, where the board's own order would put
// a player still without a result before one who did not finish.
TEST_F(QorHUDRankingTest, OnlineRowsFollowTheRaceManagersOrder)
{
    SetPlayers({MakePlayer(0, 0, true), MakePlayer(1, 0, false), MakePlayer(2, 60000, true)});
    const struct {
        int eMode;
        int aiKeys[3];
    } cases[] = {
        {QorGameMode::MODE_QUICKRACE, {2, 1, 0}},
        {QorGameMode::MODE_ONLINE, {2, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.eMode);
        m_pRaceManager->m_GameMode = c.eMode;
        m_pRanking->Refresh(true);
        ASSERT_EQ(m_pRanking->GetRows().size(), 3u);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(m_pRanking->GetRows()[static_cast<size_t>(i)].m_iKey, c.aiKeys[i]) << i;
    }
}
