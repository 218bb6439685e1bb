// A hot-seat race of three players on a small course (start line, one checkpoint, end line),
// each turn on a stage loaded again for its player: a new race component and a new car, as
// the level's reload makes them, while the race manager stays. The "every player finished"
// achievement comes once when all three finish, never when one of them gives up; a turn
// counts once however often its results are shown, and a restart takes its finish out again.
// A player who beats the ghost hands it his colour for the turns after his.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "components/ComponentTestFixture.h"
#include "game/enums/QorGameEnums.h"
#include "game/leaderboard/QorLeaderBoardHandler.h"
#include "game/race/QorRace.h"
#include "game/race/QorRaceManager.h"
#include "game/race/QorReplayManager.h"
#include "game/race/QorVehicleRaceStats.h"
#include "game/vehicle/QorVehicle.h"
#include "platform/core/Clock.h"
#include "platform/engine/GameEngine.h"
#include "platform/files/FileSystemController.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/lua/LuaScript.h"
#include "platform/object/ObjectFactory.h"
#include "runtime/racing/hud/Va2BaseHUD.h"
#include "runtime/racing/race/Va2PortalAction.h"
#include "runtime/racing/race/Va2RacePath.h"
#include "runtime/racing/race/Va2StartPos.h"
#include "runtime/racing/vehicle/Va2Controller.h"
#include "support/CourseRace.h"
#include "support/MakeRaceManager.h"
#include "support/ReplayManager.h"

using namespace Brenmor;
using Math::Vector3;

namespace {

Game::GameContext& Context() { return QorTest::EditModeScope::Context(); }

constexpr int kSampleRally = 5; // FI_STAGE01 among the rallies, in name order
constexpr int kEveryHotSeatPlayerFinished = 37;
constexpr const char* kStageLevel = "DATA:/LEVELS/FI_STAGE01/FI_STAGE01.PLM";
constexpr const char* kMainLevel = "DATA:/LEVELS/MENU/MENU.PLM";

// The stage level is loaded; the achievements unlocked are noted.
class TurnEngine : public Game::GameEngine {
public:
    TurnEngine()
    {
        m_sLevelPath = kStageLevel;
        SetMainLevelPath(kMainLevel);
    }
    void UnlockAchievement(int, int iAchievementId) override { m_aiUnlocked.push_back(iAchievementId); }
    int CountUnlocked(int iId) const { return static_cast<int>(std::count(m_aiUnlocked.begin(), m_aiUnlocked.end(), iId)); }
    void ForgetRequest() { m_sNextLevelPath.clear(); }

    std::vector<int> m_aiUnlocked;
};

class HotSeatTurnsTest : public ::testing::Test {
protected:
    HotSeatTurnsTest() : m_hudActor("Hud"), m_pathActor("RacePath"), m_grid("Grid"), m_gridPos("GridPos", m_grid.Get())
    {
        Core::LuaScript::ResetInstance();
        Core::FileSystemController::GetInstance()->SetDataRoot(std::string(QOR_SOURCE_DIR) + "/data");
        m_pManager = TestSupport::MakeRaceManager();
        Va2RaceManager::s_pSingletonInstance = m_pManager.Get();
        m_pManager->m_aRacePlayers.clear();
        for (int iKey : {0, 2, 5}) {
            const TeamData* pTeam = m_pManager->GetTeamDataByIndex(static_cast<uint32_t>(iKey));
            m_pManager->SetRacePlayer(iKey, pTeam ? pTeam->m_pCar : nullptr, iKey, u"P", false);
        }
        m_pManager->SetGameMode(QorGameMode::MODE_HOTSEAT);
        m_pManager->SetRaceSelection(kSampleRally, 0, 0, 0);
        m_pReplay = TestSupport::CreateReplayManager();
        // the stage was loaded through the race selection
        GameServices::ObjectFactory::GetInstance()->SetSelectiveLoadMask(1u);

        m_pPath = QorTest::AddComponent<Va2RacePath>(*m_pathActor);
        QorTest::AddComponent<Va2StartRace>(*m_grid);
        QorTest::AddComponent<Va2StartPos>(*m_gridPos)->m_iId = 1;
        m_pPath->m_startActors.SetEntityName(StringId("Grid"));
        TestSupport::AddCoursePortal(m_portals, "Start", Va2PortalType::StartLine, Vector3(0.f, -5.f, 0.f));
        TestSupport::AddCoursePortal(m_portals, "Cp0", Va2PortalType::CheckPoint, Vector3(0.f, -100.f, 0.f));
        TestSupport::AddCoursePortal(m_portals, "End", Va2PortalType::EndLine, Vector3(0.f, -200.f, 0.f));
        m_pPath->m_checkPoints.SetNames({StringId("Start"), StringId("Cp0"), StringId("End")});
        QorTest::AddComponent<Va2BaseHUD>(*m_hudActor);
    }
    ~HotSeatTurnsTest() override
    {
        UnloadStage();
        QMUGuiManager::ResetInstance();
        GameServices::ObjectFactory::GetInstance()->SetSelectiveLoadMask(0);
        m_pReplay = nullptr;
        QorReplayManager::s_pSingletonInstance = nullptr;
        m_pManager.Reset();
        QorRaceManager::s_pSingletonInstance = nullptr;
        Va2RaceManager::s_pSingletonInstance = nullptr;
    }

    // The stage's level goes: its race and the player's car with it.
    void UnloadStage()
    {
        if (m_pRace) {
            QMUGuiManager::ResetInstance(); // no menu of this race stays on the stack
            m_pRace->Stop(Context());
            m_pManager->OnBeginLevelUnload(nullptr);
        }
        m_pRace = nullptr;
        m_pStats = nullptr;
        m_carActor.reset();
        m_raceActor.reset();
    }

    // The stage level loads (again): a new race and a new car; the race manager then sees
    // the level loaded.
    void LoadStage()
    {
        UnloadStage();
        m_raceActor = std::make_unique<QorTest::ActorScope>("Race");
        m_carActor = std::make_unique<QorTest::ActorScope>("Player");
        m_pRace = QorTest::AddComponent<QorRace>(**m_raceActor);
        m_pRace->m_path.SetEntityName(StringId("RacePath"));
        GameServices::CreationDesc desc;
        ASSERT_EQ(m_pRace->PostObjectInit(desc), 0);
        QorVehicle* pVehicle = QorTest::AddComponent<QorVehicle>(**m_carActor);
        m_pStats = QorTest::AddComponent<QorVehicleRaceStats>(**m_carActor);
        m_pStats->m_pVehicle = pVehicle;
        pVehicle->m_pRaceStats = m_pStats;
        pVehicle->m_control = Va2ControlKind::FromIndex(Va2ControlKind::Human);
        pVehicle->m_uPlayerIndex = 0;
        ASSERT_EQ(m_pManager->OnLevelLoaded(nullptr), 0);
        ASSERT_EQ(m_pManager->GetCurrentRace(), m_pRace);
        m_pManager->m_aVehicles.push_back(pVehicle);
        Core::SetClock(0.0);
        m_pRace->Start(Context());
        m_pRace->Manage(Context());
    }

    void RunFrames(int iFrames, float fDt) { TestSupport::RunCourseFrames(*m_pRace, *m_pReplay, iFrames, fDt); }

    // The turn's player drives over the course (3 s of race time and the penalty), or gives
    // up in the middle of it; either way the race ends and shows its results.
    void DriveTurn(bool bFinishes, int iPenaltyMs = 0)
    {
        TestSupport::CountDownToRacing(*m_pRace, *m_pReplay);
        RunFrames(10, 0.1f);
        m_pRace->OnStartLineCrossed(m_pStats, false, m_pRace->GetRaceTime());
        RunFrames(10, 0.1f);
        if (!bFinishes) {
            m_pStats->m_bAbandoned = true; // as the pause menu marks it before its prompt
            m_pRace->EndRace();
        } else {
            m_pRace->OnCheckPointCrossed(m_pStats, 0, m_pRace->GetRaceTime());
            RunFrames(10, 0.1f);
            if (iPenaltyMs > 0)
                m_pStats->SetPenaltyTime(iPenaltyMs, false);
            m_pRace->OnEndLineCrossed(m_pStats, 1, m_pRace->GetRaceTime());
            ASSERT_TRUE(m_pStats->IsFinished());
        }
        ASSERT_EQ(m_pRace->GetState(), Va2Race::STATE_FINISHED);
    }

    // The new hot-seat race from its first player, as the hot-seat menu's launch loads it.
    void StartHotSeatRace()
    {
        m_pManager->m_iCurrentPlayer = 0;
        LoadStage();
    }

    // The results' continue; unless it was the last player, the stage loads again for the next.
    void Continue()
    {
        m_engine.ForgetRequest();
        m_pRace->HotSeatContinue();
        if (m_engine.GetNextLevelPath() == kStageLevel)
            LoadStage();
    }

    TurnEngine m_engine;
    QorTest::EditModeScope m_scope;
    StrongPtr<QorRaceManager> m_pManager;
    StrongPtr<QorReplayManager> m_pReplay;
    QorTest::ActorScope m_hudActor, m_pathActor, m_grid, m_gridPos;
    std::vector<std::unique_ptr<QorTest::ActorScope>> m_portals;
    std::unique_ptr<QorTest::ActorScope> m_raceActor, m_carActor;
    Va2RacePath* m_pPath = nullptr;
    QorRace* m_pRace = nullptr;
    QorVehicleRaceStats* m_pStats = nullptr;
};

// The leaderboard handler for one test.
struct BoardsScope {
    BoardsScope() { EXPECT_EQ(QorLeaderBoardHandler::Create(), 0); }
    ~BoardsScope() { QorLeaderBoardHandler::Destroy(); }
};

} // namespace

TEST_F(HotSeatTurnsTest, TheAchievementComesOnceWhenEveryPlayerFinishedAndNeverAfterAGiveUp)
{
    const struct {
        bool abFinishes[3];
        int iUnlocked;
    } cases[] = {
        {{true, true, true}, 1},
        {{true, false, true}, 0},
        {{false, true, true}, 0},
        {{true, true, false}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.abFinishes[0] << c.abFinishes[1] << c.abFinishes[2]);
        m_engine.m_aiUnlocked.clear();
        StartHotSeatRace();
        int iFinished = 0;
        for (int iTurn = 0; iTurn < 3; ++iTurn) {
            SCOPED_TRACE(iTurn);
            ASSERT_EQ(m_pManager->m_iCurrentPlayer, static_cast<unsigned>(iTurn));
            DriveTurn(c.abFinishes[iTurn]);
            iFinished += c.abFinishes[iTurn] ? 1 : 0;
            EXPECT_EQ(m_pManager->m_iHotSeatFinishedTurns, iFinished) << "kept across the stage's reloads";
            if (iTurn < 2) {
                EXPECT_EQ(m_engine.CountUnlocked(kEveryHotSeatPlayerFinished), 0);
                Continue();
            }
        }
        EXPECT_EQ(m_engine.CountUnlocked(kEveryHotSeatPlayerFinished), c.iUnlocked);
        // the last results again, after their replay: no second count, no second unlock
        m_pRace->ShowResults();
        EXPECT_EQ(m_pManager->m_iHotSeatFinishedTurns, iFinished);
        EXPECT_EQ(m_engine.CountUnlocked(kEveryHotSeatPlayerFinished), c.iUnlocked);
        m_engine.ForgetRequest();
        m_pRace->HotSeatContinue();
        EXPECT_EQ(m_engine.GetNextLevelPath(), kMainLevel);
    }
}

TEST_F(HotSeatTurnsTest, ARestartedTurnCountsOnlyItsLastFinish)
{
    StartHotSeatRace();
    DriveTurn(true);
    EXPECT_EQ(m_pManager->m_iHotSeatFinishedTurns, 1);
    m_pRace->ShowResults(); // back from the replay
    EXPECT_EQ(m_pManager->m_iHotSeatFinishedTurns, 1);
    m_pRace->Generic_Restart();
    EXPECT_EQ(m_pManager->m_iHotSeatFinishedTurns, 0);
}

TEST_F(HotSeatTurnsTest, APlayerWhoBeatsTheGhostGivesItHisColourForTheNextTurns)
{
    BoardsScope boards;
    // penalties (ms) of the first two turns; the first player always sets the ghost (there is
    // none yet); the second takes it over only when faster
    const struct {
        int aiPenalty[2];
        int aiGhostAfter[2];
    } cases[] = {
        {{20000, 0}, {0, 1}},
        {{0, 40000}, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.aiPenalty[0] << " " << c.aiPenalty[1]);
        QorLeaderBoardHandler::s_pInstance->ClearDownloadedGhost();
        StartHotSeatRace();
        EXPECT_EQ(m_pManager->m_iGhostPlayerIndex, 1);
        for (int iTurn = 0; iTurn < 2; ++iTurn) {
            SCOPED_TRACE(iTurn);
            DriveTurn(true, c.aiPenalty[iTurn]);
            Continue();
            ASSERT_EQ(m_pManager->m_iCurrentPlayer, static_cast<unsigned>(iTurn + 1));
            EXPECT_EQ(m_pManager->m_iGhostPlayerIndex, c.aiGhostAfter[iTurn]) << "kept by the next turn's load";
        }
        DriveTurn(true);
        m_engine.ForgetRequest();
        m_pRace->HotSeatContinue();
        ASSERT_EQ(m_engine.GetNextLevelPath(), kMainLevel);
    }
    // a new race from its first player: the ghost's colour and the count start again
    StartHotSeatRace();
    EXPECT_EQ(m_pManager->m_iGhostPlayerIndex, 1);
    EXPECT_EQ(m_pManager->m_iHotSeatFinishedTurns, 0);
}
