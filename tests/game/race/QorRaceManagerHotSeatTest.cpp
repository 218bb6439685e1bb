// The hot-seat hand-over of the race manager: after a player's results the stage loads again
// for the next player in the list, who drives with his own car and gets his own time, while
// the times of those before him stay; after the last player there is no further turn. The
// count of finished turns and the ghost's colour go on through a hand-over's load and start
// again with a load that is none.
#include <gtest/gtest.h>

#include <string>

#include "game/enums/QorEnumerations.h"
#include "game/race/QorRaceManager.h"
#include "platform/engine/GameEngine.h"
#include "support/MakeRaceManager.h"

namespace {

constexpr const char* kStageLevel = "DATA:/LEVELS/FI_STAGE01/FI_STAGE01.PLM";

// An engine whose stage level is loaded, without loading anything.
class StageEngine : public Brenmor::Game::GameEngine {
public:
    explicit StageEngine(const std::string& sLevel) { m_sLevelPath = sLevel; }
    void ForgetRequest() { m_sNextLevelPath.clear(); }
};

class RaceManagerHotSeatTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestSupport::ResetOnSampleData();
        m_pRaces = TestSupport::MakeRaceManager();
        ASSERT_TRUE(m_pRaces);
        m_pRaces->m_aRacePlayers.clear();
        // three seats with three different teams
        for (int iKey : {0, 2, 5}) {
            const TeamData* pTeam = m_pRaces->GetTeamDataByIndex(static_cast<uint32_t>(iKey));
            ASSERT_NE(pTeam, nullptr);
            m_pRaces->SetRacePlayer(iKey, pTeam->m_pCar, iKey, u"P", false);
        }
        m_pRaces->SetGameMode(QorGameMode::MODE_HOTSEAT);
        m_pRaces->m_iCurrentPlayer = 0;
    }
    void TearDown() override { m_pRaces.Reset(); }

    // The current player finishes in iTime ms.
    void Finish(int iTime)
    {
        QorRacePlayer* pPlayer = m_pRaces->GetCurrentRacePlayer();
        ASSERT_NE(pPlayer, nullptr);
        pPlayer->m_iFinalTime = iTime;
        pPlayer->m_aiCheckpointTimes[0] = iTime / 2;
        pPlayer->m_bHasResult = true;
    }

    Brenmor::StrongPtr<QorRaceManager> m_pRaces;
};

TEST_F(RaceManagerHotSeatTest, EachPlayerInTurnDrivesTheStageAgainAndKeepsHisOwnTime)
{
    StageEngine engine(kStageLevel);
    const int aiTimes[] = {181000, 175500, 190250}; // ms
    for (int iTurn = 0; iTurn < 3; ++iTurn) {
        SCOPED_TRACE(iTurn);
        ASSERT_EQ(m_pRaces->m_iCurrentPlayer, static_cast<unsigned>(iTurn));
        const QorRacePlayer* pDriver = m_pRaces->GetCurrentRacePlayer();
        ASSERT_NE(pDriver, nullptr);
        // his own car: the team of his seat
        EXPECT_EQ(pDriver->m_pCar, m_pRaces->GetTeamDataByIndex(static_cast<uint32_t>(pDriver->m_iKey))->m_pCar);
        EXPECT_FALSE(pDriver->m_bHasResult);
        Finish(aiTimes[iTurn]);

        engine.ForgetRequest();
        const bool bNext = m_pRaces->StartNextHotSeatTurn();
        if (iTurn == 2) {
            EXPECT_FALSE(bNext) << "no turn after the last player";
            EXPECT_EQ(engine.GetNextLevelPath(), "");
            EXPECT_EQ(m_pRaces->m_iCurrentPlayer, 2u);
            break;
        }
        ASSERT_TRUE(bNext);
        EXPECT_EQ(engine.GetNextLevelPath(), kStageLevel) << "the stage loads again";
        // the level's load keeps the player whose turn it is
        ASSERT_EQ(m_pRaces->OnLevelLoaded(nullptr), 0);
        EXPECT_EQ(m_pRaces->m_iCurrentPlayer, static_cast<unsigned>(iTurn + 1));
    }
    for (int i = 0; i < 3; ++i) {
        const QorRacePlayer* pPlayer = m_pRaces->GetRacePlayerByIndex(i);
        EXPECT_TRUE(pPlayer->m_bHasResult) << i;
        EXPECT_EQ(pPlayer->m_iFinalTime, aiTimes[i]) << i;
        EXPECT_EQ(pPlayer->m_aiCheckpointTimes[0], aiTimes[i] / 2) << i;
    }
}

TEST_F(RaceManagerHotSeatTest, NoHandOverOutsideTheHotSeatOrWithoutALevel)
{
    struct Case {
        int eMode;
        bool bLevel;
        size_t uPlayers;
    };
    const Case cases[] = {
        {QorGameMode::MODE_QUICKRACE, true, 3},
        {QorGameMode::MODE_HOTSEAT, false, 3},
        {QorGameMode::MODE_HOTSEAT, true, 1},
        {QorGameMode::MODE_HOTSEAT, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.eMode << " " << c.bLevel << " " << c.uPlayers);
        StageEngine engine(c.bLevel ? kStageLevel : "");
        m_pRaces->m_GameMode = c.eMode;
        m_pRaces->m_aRacePlayers.resize(std::min(c.uPlayers, m_pRaces->m_aRacePlayers.size()));
        m_pRaces->m_iCurrentPlayer = 0;
        EXPECT_FALSE(m_pRaces->StartNextHotSeatTurn());
        EXPECT_EQ(m_pRaces->m_iCurrentPlayer, 0u);
        EXPECT_FALSE(m_pRaces->m_bHotSeatTurnPending);
    }
}

TEST_F(RaceManagerHotSeatTest, ALoadThatIsNoHandOverStartsFromTheFirstPlayer)
{
    m_pRaces->m_iCurrentPlayer = 2;
    ASSERT_EQ(m_pRaces->OnLevelLoaded(nullptr), 0);
    EXPECT_EQ(m_pRaces->m_iCurrentPlayer, 0u);
}

TEST_F(RaceManagerHotSeatTest, TheFinishedTurnsAndTheGhostColourGoOnThroughAHandOverOnly)
{
    struct Case {
        bool bHandOver; // the load follows StartNextHotSeatTurn
        int eMode;      // the game mode at the load
        unsigned uPlayer;
        int iFinished;
        int iGhost;
    };
    const Case cases[] = {
        {true, QorGameMode::MODE_HOTSEAT, 1, 1, 0},
        {false, QorGameMode::MODE_HOTSEAT, 0, 0, 1},  // a new hot-seat race
        {false, QorGameMode::MODE_QUICKRACE, 0, 0, 1}, // another mode's stage
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bHandOver << " " << c.eMode);
        StageEngine engine(kStageLevel);
        m_pRaces->SetGameMode(QorGameMode::MODE_HOTSEAT);
        m_pRaces->m_iCurrentPlayer = 0;
        m_pRaces->m_iHotSeatFinishedTurns = 1; // the first player finished
        m_pRaces->m_bHotSeatTurnCounted = true;
        m_pRaces->m_iGhostPlayerIndex = 0;     // and beat the ghost
        if (c.bHandOver) {
            ASSERT_TRUE(m_pRaces->StartNextHotSeatTurn());
        }
        m_pRaces->m_GameMode = c.eMode;
        ASSERT_EQ(m_pRaces->OnLevelLoaded(nullptr), 0);
        EXPECT_EQ(m_pRaces->m_iCurrentPlayer, c.uPlayer);
        EXPECT_EQ(m_pRaces->m_iHotSeatFinishedTurns, c.iFinished);
        EXPECT_EQ(m_pRaces->m_iGhostPlayerIndex, c.iGhost);
        EXPECT_FALSE(m_pRaces->m_bHotSeatTurnCounted) << "the new turn is not counted yet";
    }
}

} // namespace
