// The game's race on a small course (start line, two checkpoints, end line): the race states
// with the recording they start and stop, the checkpoint splits and the stage time against
// the frames run, a skipped checkpoint that puts the car back, the respawn of a car that asks
// for it, the restart from the last checkpoint by difficulty and the replay after the finish.
#include <gtest/gtest.h>

#include "platform/files/FileSystemController.h"

#include <memory>
#include <tuple>
#include <string>
#include <vector>

#include "components/ComponentTestFixture.h"
#include "game/app/QorDebugSettings.h"
#include "game/enums/QorGameEnums.h"
#include "game/leaderboard/QorLeaderBoardHandler.h"
#include "game/profile/QorProfile.h"
#include "game/race/QorRace.h"
#include "game/race/QorRaceManager.h"
#include "game/race/QorReplayManager.h"
#include "game/race/QorVehicleRaceStats.h"
#include "game/replay/QorReplayableInterface.h"
#include "game/vehicle/QorVehicle.h"
#include "game/vehicle/fx/QorVehicleMuzzle.h"
#include "platform/input/InputManager.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/MeshComponent.h"
#include "platform/render/SceneGraph.h"
#include "platform/vehicle/TestCar.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"
#include "runtime/racing/vehicle/Va2InputFilter.h"
#include "runtime/racing/vehicle/Va2VehicleBreakables.h"
#include "platform/core/Clock.h"
#include "platform/core/Compression.h"
#include "platform/core/Log.h"
#include "platform/debug/MenuDebug.h"
#include "platform/engine/GameEngine.h"
#include "platform/online/NetworkManager.h"
#include "platform/gui/QMUFadeToColor.h"
#include "runtime/racing/hud/Va2BaseHUD.h"
#include "runtime/racing/race/Va2PortalAction.h"
#include "runtime/racing/race/Va2RacePath.h"
#include "runtime/racing/race/Va2StartPos.h"
#include "runtime/racing/vehicle/Va2Controller.h"
#include "support/CourseRace.h"
#include "support/ReplayManager.h"

using namespace Brenmor;
using Math::Vector3;

namespace {

// The context comes from a static function of the edit mode scope, so the fixture hands the same
// one to Start, Manage and Stop without keeping a copy.
Game::GameContext& Context() { return QorTest::EditModeScope::Context(); }

// Portal positions along the course, metres.
const Vector3 kStartPos(0.f, -5.f, 0.f);
const Vector3 kCp0Pos(0.f, -100.f, 0.f);
const Vector3 kCp1Pos(0.f, -200.f, 0.f);
const Vector3 kEndPos(0.f, -300.f, 0.f);
// The course runs towards negative y, and the grid lies 25 m before the start line (20 against
// -5). A car put back on its grid place and a car put back on the start line therefore end at
// different positions, which the respawn tests rely on.
const Vector3 kGridPos(0.f, 20.f, 0.f);

// A recorded element that only counts the replay manager's calls.
class CountingElement : public QorReplayableInterface {
public:
    // The overrides with an empty body or a plain 0 ask for no tracks and no storage, so
    // registering this element adds nothing to a recording. What it offers a test is the counters
    // raised by the OnStart and OnStop callbacks below.
    int Register(const std::string&, int32_t, bool) override { return 0; }
    void SetTrackCount(int) override {}
    int CutAt(float) override { return 0; }
    void ClearTracks() override {}
    int Start() override { return 0; }
    int Stop() override { return 0; }
    void RecordFrame(float) override {}
    void RecordPhysicsStep(float) override {}
    void ReplayFrame(float, float) override {}
    void ReplayPhysicsStep(float, float) override {}
    void OnStartRecord() override { ++m_iStartRecords; }
    void OnStopRecord() override { ++m_iStopRecords; }
    void OnStartReplay() override { ++m_iStartReplays; }
    void OnStopReplay() override {}
    int Serialize(StrongPtr<Core::VirtualFile>&, bool) override { return 0; }
    int SkipSerialized(StrongPtr<Core::VirtualFile>&) override { return 0; }
    std::string GetName() const override { return "Counting"; }
    void ReleaseStorage() override {}
    void ReserveStorage(Memory::LinearAllocator*, int) override {}
    void ReserveStorageForDuration(Memory::LinearAllocator*, float, float) override {}
    int GetStorageSize(float, float) override { return 0; }
    int GetUsedStorage() override { return 0; }
    int GetPriority() override { return 0; }
    int m_iStartRecords = 0, m_iStopRecords = 0, m_iStartReplays = 0;
};

// One car of the race: an actor with a vehicle and its race stats, and a controller for the human
// one. pController stays null for an AI car, so the tests may use it on m_cars[0] but not on the
// rival.
struct Car {
    Car(const std::string& sName, bool bHuman) : actor(sName.c_str())
    {
        pVehicle = QorTest::AddComponent<QorVehicle>(*actor);
        pStats = QorTest::AddComponent<QorVehicleRaceStats>(*actor);
        // Vehicle and stats have to point at each other. The race is handed the stats at a
        // crossing but moves the vehicle, and the tests read the outcome from both sides.
        pStats->m_pVehicle = pVehicle;
        pVehicle->m_pRaceStats = pStats;
        pVehicle->m_control = Va2ControlKind::FromIndex(bHuman ? Va2ControlKind::Human : Va2ControlKind::AI);
        if (bHuman)
            pController = QorTest::AddComponent<Va2HumanController>(*actor);
    }
    // The actor carries the components; the three pointers after it only refer to them, and
    // nothing in Car deletes them. They must not be used once the actor is gone.
    QorTest::ActorScope actor;
    QorVehicle* pVehicle = nullptr;
    QorVehicleRaceStats* pStats = nullptr;
    Va2HumanController* pController = nullptr;
};

// The constructor builds the whole course and leaves the race on its start line after one managed
// frame, so each test begins in STATE_PRESTART with the player at index 0 and an AI rival at index
// 1.
class QorRaceFlowTest : public ::testing::Test {
protected:
    QorRaceFlowTest()
        : m_raceActor("Race"), m_hudActor("Hud"), m_pathActor("RacePath"), m_grid("Grid"), m_gridPos("GridPos", m_grid.Get())
    {
        // Both singleton pointers are set to the one manager the fixture owns, so code that asks
        // through either class sees the same vehicles, game mode and players.
        QorRaceManager::s_pSingletonInstance = &m_manager;
        Va2RaceManager::s_pSingletonInstance = &m_manager;
        m_pReplay = TestSupport::CreateReplayManager();

        m_pPath = QorTest::AddComponent<Va2RacePath>(*m_pathActor);
        QorTest::AddComponent<Va2StartRace>(*m_grid);
        // The start position sits on a child actor of Grid, and the path knows the grid by the
        // name of that parent. The tests that collect start positions again pass the parent for
        // the same reason.
        QorTest::AddComponent<Va2StartPos>(*m_gridPos)->m_iId = 1;
        m_gridPos.Get()->SetPos(kGridPos);
        m_pPath->m_startActors.SetEntityName(StringId("Grid"));
        AddPortal("Start", Va2PortalType::StartLine, kStartPos);
        AddPortal("Cp0", Va2PortalType::CheckPoint, kCp0Pos);
        AddPortal("Cp1", Va2PortalType::CheckPoint, kCp1Pos);
        AddPortal("End", Va2PortalType::EndLine, kEndPos);
        // The order of the names sets the portal indices that the crossings use. The start line
        // has none of its own, then Cp0 is 0, Cp1 is 1 and End is 2, so a new checkpoint shifts
        // the end line and the 2 written in Cross must follow.
        m_pPath->m_checkPoints.SetNames({StringId("Start"), StringId("Cp0"), StringId("Cp1"), StringId("End")});

        m_pRace = QorTest::AddComponent<QorRace>(*m_raceActor);
        m_pRace->m_path.SetEntityName(StringId("RacePath"));
        m_cars.push_back(std::make_unique<Car>("Player", true));
        m_cars.push_back(std::make_unique<Car>("Rival", false));
        // The player index equals the position in m_aVehicles: 0 for the human car, 1 for the
        // rival.
        for (size_t i = 0; i < m_cars.size(); ++i) {
            m_manager.m_aVehicles.push_back(m_cars[i]->pVehicle);
            m_cars[i]->pVehicle->m_uPlayerIndex = static_cast<uint8_t>(i);
        }
        QorTest::AddComponent<Va2BaseHUD>(*m_hudActor);
        Core::SetClock(0.0); // on a whole step: the race time is the steps' alone
        // Path, portals, grid, cars and HUD all exist by now. The race knows its path by name, as
        // the path knows its portals and grid, so the actors have to be there before Start.
        m_pRace->Start(Context());
        m_pRace->Manage(Context()); // the pre-start frame
    }
    ~QorRaceFlowTest() override
    {
        // The race is stopped in the destructor body, while its cars, path and managers still
        // exist; the members are destroyed only after this body ends.
        m_pRace->Stop(Context());
        m_pReplay = nullptr;
        QorReplayManager::s_pSingletonInstance = nullptr;
        QorRaceManager::s_pSingletonInstance = nullptr;
    }

    // Portals are kept in the order they are added, so m_portals[0] is the start line. One test
    // uses that actor as a grid that holds no start positions.
    void AddPortal(const char* pName, int iType, const Vector3& pos)
    {
        TestSupport::AddCoursePortal(m_portals, pName, iType, pos);
    }
    // Race and replay manager are stepped together, which keeps the recording as long as the race.
    // The clock moves by iFrames times fDt: 15 frames of 0.1 s are 1500 ms of race time.
    void RunFrames(int iFrames, float fDt) { TestSupport::RunCourseFrames(*m_pRace, *m_pReplay, iFrames, fDt); }
    // It can be called on the start line or with the countdown already under way, and it leaves
    // the race in STATE_RACING. After a finished run, call Reset and run one frame first.
    void StartRacing() { TestSupport::CountDownToRacing(*m_pRace, *m_pReplay); }
    // Three seconds of racing to the finish, kept as the downloaded ghost; then the stage back
    // on its start line (which empties the replay manager's own recording).
    void DownloadARun(QorLeaderBoardHandler& boards)
    {
        StartRacing();
        // Four portals with 8 frames of 0.1 s before each make 3.2 s of racing, well above the
        // 2000 ms that the watching test asks of the ghost. The ASSERT macros return from this
        // helper alone, so a test goes on after a failure in here.
        for (int iPortal : {-1, 0, 1, 2}) {
            RunFrames(8, 0.1f);
            Cross(iPortal);
        }
        RunFrames(1, 0.1f);
        ASSERT_EQ(m_pRace->GetState(), Va2Race::STATE_FINISHED);
        QorGhostHeader header;
        header.fStageTimeMs = m_pReplay->GetRecordedLength();
        // The ghost has to be built before Reset, because the reset empties the recording it is
        // copied from. Its stage time is the recorded length, which later lets a test recognise
        // the ghost by its length.
        ASSERT_EQ(boards.GetDownloadedGhost().BuildFromReplay(*m_pReplay, header), 0);
        m_pRace->Reset();
        RunFrames(1, 0.1f);
        ASSERT_EQ(m_pRace->GetState(), Va2Race::STATE_PRESTART);
        ASSERT_FALSE(m_pRace->CanShowReplay()) << "only the ghost can give a replay now";
    }
    QorVehicleRaceStats& Player() { return *m_cars[0]->pStats; }
    // Reports a crossing of the player's car straight to the race, without moving the car: -1 is
    // the start line, 2 the end line, anything else a checkpoint. The time is read from the race
    // clock at the call, so two crossings with no frame between them carry the same time.
    void Cross(int iPortal)
    {
        const int t = m_pRace->GetRaceTime();
        if (iPortal < 0)
            m_pRace->OnStartLineCrossed(&Player(), false, t);
        else if (iPortal == 2)
            m_pRace->OnEndLineCrossed(&Player(), iPortal, t);
        else
            m_pRace->OnCheckPointCrossed(&Player(), iPortal, t);
    }

    // Members are destroyed in reverse order: the cars first, then the portals, the other actors,
    // the replay manager and the race manager, and the edit mode scope last. Keep new members that
    // need the scope or a manager below them.
    QorTest::EditModeScope m_scope;
    QorRaceManager m_manager;
    StrongPtr<QorReplayManager> m_pReplay;
    // The order within this line matters too: m_gridPos is built as a child of m_grid, so m_grid
    // has to be declared before it.
    QorTest::ActorScope m_raceActor, m_hudActor, m_pathActor, m_grid, m_gridPos;
    std::vector<std::unique_ptr<QorTest::ActorScope>> m_portals;
    Va2RacePath* m_pPath = nullptr;
    QorRace* m_pRace = nullptr;
    std::vector<std::unique_ptr<Car>> m_cars;
};

// The leaderboard handler for one test.
struct BoardsScope {
    // A constructor cannot hold an ASSERT macro, so a failed creation is recorded and the test
    // still runs on. Declare the scope as a local before anything that uses the boards, so that it
    // is destroyed after them.
    BoardsScope() { EXPECT_EQ(QorLeaderBoardHandler::Create(), 0); }
    ~BoardsScope() { QorLeaderBoardHandler::Destroy(); }
    QorLeaderBoardHandler& Get() { return *QorLeaderBoardHandler::s_pInstance; }
};

} // namespace

// Race state, player control and replay state have to change together: no control and an idle
// recorder on the start line, control and recording while racing, then neither once finished.
TEST_F(QorRaceFlowTest, CountdownThenRacingRecordsAndTheFinishStopsTheRecording)
{
    ASSERT_EQ(m_pRace->GetState(), Va2Race::STATE_PRESTART);
    EXPECT_EQ(m_pRace->GetNbCheckPoints(), 3) << "the portals after the start line, the end line counted";
    EXPECT_FALSE(m_cars[0]->pController->IsControlEnabled()) << "no driving before the countdown";
    EXPECT_EQ(m_pReplay->GetState(), QorReplayManager::STATE_IDLE);

    StartRacing();
    EXPECT_EQ(m_pRace->GetTries(), 1);
    EXPECT_TRUE(m_cars[0]->pController->IsControlEnabled());
    EXPECT_EQ(m_pReplay->GetState(), QorReplayManager::STATE_RECORD) << "racing starts the recording";
    for (int iPortal : {-1, 0, 1, 2}) {
        RunFrames(10, 0.1f);
        Cross(iPortal);
    }
    EXPECT_TRUE(Player().IsFinished());
    // A car can also end its race by giving up, so being finished is not enough: the abandoned
    // flag has to stay clear for a real finish.
    EXPECT_FALSE(Player().m_bAbandoned);
    RunFrames(1, 0.1f);
    EXPECT_EQ(m_pRace->GetState(), Va2Race::STATE_FINISHED);
    EXPECT_EQ(m_pReplay->GetState(), QorReplayManager::STATE_IDLE) << "the finish stops the recording";
    EXPECT_FALSE(m_cars[0]->pController->IsControlEnabled());
}

// The platform shows the player racing from the green light: the racing presence is set as the
// race starts, not before (the stage card and countdown keep the menus' presence).
TEST_F(QorRaceFlowTest, ThePlayerIsShownRacingFromTheStart)
{
    // The engine owns the profile and is a local of the test, so QorProfile::Get has something to
    // return only as long as this object lives.
    Game::GameEngine engine;
    engine.SetProfile(std::make_unique<QorProfile>());
    QorProfile* pProfile = QorProfile::Get();
    ASSERT_NE(pProfile, nullptr);
    m_manager.m_GameMode = QorGameMode::MODE_QUICKRACE;
    // Starting from a known 0 makes the later 1 proof that the race start set it.
    pProfile->SetPlayerRichPresence(0, 0);
    // The countdown is begun by hand and given a single frame, which stops the race between the
    // start line and the green light; StartRacing then takes it the rest of the way.
    m_pRace->StartCountdown();
    RunFrames(1, 0.1f);
    ASSERT_EQ(m_pRace->GetState(), Va2Race::STATE_COUNTDOWN);
    EXPECT_EQ(pProfile->GetPlayerRichPresence(0), 0) << "not racing during the countdown";
    StartRacing();
    ASSERT_EQ(m_pRace->GetState(), Va2Race::STATE_RACING);
    EXPECT_EQ(pProfile->GetPlayerRichPresence(0), 1);
}

TEST_F(QorRaceFlowTest, SplitsAndStageTimeAreTheFramesRunAndEachIsLogged)
{
    // The capture is opened before the race starts, so the lines of every crossing fall inside it.
    Core::LogCapture log;
    StartRacing();
    // The start line is crossed before any racing frame has run, so the frames counted below are
    // the whole stage time.
    Cross(-1);
    // 15 frames of 0.1 s to the first checkpoint, 22 more to the second, 8 more to the end
    RunFrames(15, 0.1f);
    Cross(0);
    RunFrames(22, 0.1f);
    Cross(1);
    RunFrames(8, 0.1f);
    Cross(2);
    // Splits run from the start and not from the checkpoint before: 15 frames give 1500 ms, 15 +
    // 22 = 37 frames give 3700 and not 2200, and 37 + 8 = 45 frames give the stage time of 4500.
    EXPECT_EQ(Player().m_aiCheckPointSplits[0], 1500);
    EXPECT_EQ(Player().m_aiCheckPointSplits[1], 3700);
    EXPECT_EQ(Player().GetTotalTime(), 4500);
    // The readable lines number the checkpoints from 1, while the CrossCheckPoint lines use the
    // portal index from 0, so "checkpoint 1" and "CrossCheckPoint( 0" are the same crossing.
    EXPECT_TRUE(log.Contains("checkpoint 1: 0:01.500"));
    EXPECT_TRUE(log.Contains("checkpoint 2: 0:03.700"));
    EXPECT_TRUE(log.Contains("stage time: 0:04.500"));
    // one line per crossing, no tab-indented follow-up lines
    EXPECT_TRUE(log.Contains("CrossCheckPoint( 0,1500 ): m_iNbCheckPointValidated 0, ghost 0, OK"));
    // The count in these lines is the one before the crossing is taken into account: 0 at the
    // first checkpoint, and 2 at the end line once both checkpoints are validated.
    EXPECT_TRUE(log.Contains("CrossEndLine( 2, 4500 ): m_iNbCheckPointValidated 2, ghost 0, OK"));
    EXPECT_FALSE(log.Contains("\t"));
}

TEST_F(QorRaceFlowTest, StageTimeFormatCarriesMinutes)
{
    // Minutes are not padded, seconds take two digits and milliseconds three: 61005 is 1 min, 1 s
    // and 5 ms, and 754321 is 12 min (720000), 34 s and 321 ms. A negative time is shown as zero.
    const struct {
        int iMs;
        const char* pText;
    } cases[] = {{0, "0:00.000"}, {61005, "1:01.005"}, {754321, "12:34.321"}, {-20, "0:00.000"}};
    for (const auto& c : cases)
        EXPECT_EQ(QorVehicleRaceStats::FormatRaceTime(c.iMs), c.pText) << c.iMs;
}

TEST_F(QorRaceFlowTest, ASkippedCheckpointPutsTheCarBackOnTheLastOneItValidated)
{
    Core::LogCapture log;
    StartRacing();
    Cross(-1);
    RunFrames(5, 0.1f);
    Cross(0);
    RunFrames(5, 0.1f);
    // straight to the end line, the second checkpoint missed
    Cross(2);
    EXPECT_FALSE(Player().IsFinished()) << "the end line finishes only a car with every checkpoint";
    // The number of validated checkpoints is also the index of the portal expected next. With 1
    // validated the race waits for portal 1, so portal 2 is refused, the count stays, and the car
    // goes back to portal 1 - 1 = 0, which is Cp0.
    EXPECT_EQ(Player().m_iNbCheckPointValidated, 1);
    EXPECT_EQ(m_cars[0]->pVehicle->m_vRespawnPosition, kCp0Pos);
    EXPECT_TRUE(log.Contains("m_iNbCheckPointValidated 1, ghost 0, respawn to the last checkpoint, a checkpoint have been skipped !"));
}

TEST_F(QorRaceFlowTest, ACheckpointPassedOutOfOrderRespawnsAtTheStartLineBeforeTheFirst)
{
    StartRacing();
    Cross(-1);
    RunFrames(5, 0.1f);
    Cross(1); // the first checkpoint missed
    EXPECT_EQ(Player().m_iNbCheckPointValidated, 0) << "the checkpoint ahead stays unvalidated";
    // With nothing validated there is no checkpoint to go back to, so the start line portal at y =
    // -5 is used, not the grid place at y = 20.
    EXPECT_EQ(m_cars[0]->pVehicle->m_vRespawnPosition, kStartPos);
}

// A car that reaches the end line without ever crossing the start line (put on the stage
// past it, or its start crossing lost) has validated nothing: it goes back to the start line,
// never onto the finish gate, where it would stand in the way of the cars finishing and be
// sent back onto the gate at every crossing.
TEST_F(QorRaceFlowTest, ACarAtTheEndLineWithoutHavingStartedGoesBackToTheStartLine)
{
    // Cross(-1) is left out on purpose: the car never has a start crossing in this test.
    StartRacing();
    RunFrames(5, 0.1f);
    Cross(2);
    EXPECT_FALSE(Player().IsFinished());
    EXPECT_EQ(m_cars[0]->pVehicle->m_vRespawnPosition, kStartPos);
}

TEST_F(QorRaceFlowTest, ARespawnRequestIsHandledWhileRacingWhenEitherRespawnPropertyIsOn)
{
    // The cases spell out one rule: a request is served when the race is running and at least one
    // of the two properties is on. The last case has both properties on but no race, and must
    // fail.
    const struct {
        bool bReverse, bDistance, bRacing;
        bool bExpected;
    } cases[] = {
        {true, true, true, true},
        {false, true, true, true},
        {true, false, true, true},
        {false, false, true, false},
        {true, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bReverse << c.bDistance << c.bRacing);
        // The reset brings the race back from the racing state of the case before, so a case with
        // bRacing false is really tested on the start line.
        m_pRace->Reset();
        RunFrames(1, 0.1f);
        if (c.bRacing)
            StartRacing();
        m_pRace->m_bReverseRespawnEnable = c.bReverse;
        m_pRace->m_bDistanceRespawnEnable = c.bDistance;
        QorVehicle& car = *m_cars[0]->pVehicle;
        // The request is a flag that the next frame consumes. A served request raises the respawn
        // count by one and clears the flag; one that is not served leaves both as they were.
        car.m_bRespawnRequest = true;
        const int iBefore = Player().m_iRespawnCount;
        RunFrames(1, 0.1f);
        EXPECT_EQ(Player().m_iRespawnCount - iBefore, c.bExpected ? 1 : 0);
        EXPECT_EQ(car.m_bRespawnRequest, !c.bExpected);
        // An unserved request is still set here and would otherwise be carried out in the next
        // case, as soon as its race runs.
        car.m_bRespawnRequest = false;
    }
}

TEST_F(QorRaceFlowTest, ARespawnRequestBeforeTheStartLineNeedsAStartPosition)
{
    StartRacing();
    m_pRace->m_bReverseRespawnEnable = true;
    // The start line portal has no start position under it, so the race is left with none. The
    // request must then wait and not be dropped: it is still set after one frame, and is served on
    // the first frame after the real grid is collected again.
    m_pRace->CollectStartPositions(*m_portals[0]->Get()); // a grid without start positions
    m_cars[0]->pVehicle->m_bRespawnRequest = true;
    RunFrames(1, 0.1f);
    EXPECT_TRUE(m_cars[0]->pVehicle->m_bRespawnRequest);
    m_pRace->CollectStartPositions(*m_grid.Get());
    RunFrames(1, 0.1f);
    EXPECT_FALSE(m_cars[0]->pVehicle->m_bRespawnRequest);
}

TEST_F(QorRaceFlowTest, RestartsFromTheLastCheckpointFollowTheDifficulty)
{
    Game::GameEngine engine;
    engine.SetProfile(std::make_unique<QorProfile>());
    // Two things limit the restarts: the difficulty of the profile and the game mode. The weekly
    // challenge and online modes allow none even on EASY, where a quick race has no limit, which
    // is reported as -1.
    const struct {
        int eParLevel;
        int iMode;
        int iAllowed;   // restarts granted one after the other (10: no limit met)
        int iRemaining; // offered before the first
    } cases[] = {
        {QorParLevel::EASY, QorGameMode::MODE_QUICKRACE, 10, -1},
        {QorParLevel::MEDIUM, QorGameMode::MODE_QUICKRACE, 5, 5},
        {QorParLevel::HARD, QorGameMode::MODE_CAREER, 1, 1},
        {QorParLevel::EXPERT, QorGameMode::MODE_QUICKRACE, 0, 0},
        {QorParLevel::EASY, QorGameMode::MODE_WEEKLY_CHALLENGE, 0, 0},
        {QorParLevel::EASY, QorGameMode::MODE_ONLINE, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "par " << c.eParLevel << " mode " << c.iMode);
        // Level and mode are written before the reset, so the new run is set up with them. The
        // reset also gives back the restarts used in the case before.
        QorProfile::Get()->GetRecord().m_uParLevel = static_cast<uint8_t>(c.eParLevel);
        m_manager.m_GameMode = c.iMode;
        m_pRace->Reset();
        RunFrames(1, 0.1f);
        StartRacing();
        EXPECT_EQ(m_pRace->GetRemainingRestarts(), c.iRemaining);
        int iAllowed = 0;
        // The bound of 10 ends the loop for the unlimited level, where CanRestartFromCheckpoint
        // goes on saying yes. No portal has been crossed, so a restart is granted before the first
        // checkpoint as well.
        while (iAllowed < 10 && m_pRace->CanRestartFromCheckpoint()) {
            m_pRace->RestartFromCheckpoint();
            ++iAllowed;
        }
        EXPECT_EQ(iAllowed, c.iAllowed);
    }
    m_manager.m_GameMode = QorGameMode::MODE_NONE;
}

TEST_F(QorRaceFlowTest, NoRestartFromACheckpointOnceFinished)
{
    StartRacing();
    ASSERT_TRUE(m_pRace->CanRestartFromCheckpoint());
    // No frame is run between the crossings and the question, so the refusal has to follow from
    // the end line crossing itself and not from a later update.
    for (int iPortal : {-1, 0, 1, 2})
        Cross(iPortal);
    ASSERT_TRUE(Player().IsFinished());
    EXPECT_FALSE(m_pRace->CanRestartFromCheckpoint());
}

TEST_F(QorRaceFlowTest, ARestartTakesTheClockPenaltyAndCarBackToTheLastCheckpoint)
{
    StartRacing();
    Cross(-1);
    RunFrames(12, 0.1f);
    Cross(0); // 1.2 s
    RunFrames(7, 0.1f);
    Player().SetPenaltyTime(10000, false);
    // The car is moved well off the course and given a penalty, so the restart has something to
    // undo. The clock stands at 1.9 s here (12 + 7 frames); the restart takes it back to the 1.2 s
    // of Cp0, and one more frame makes the 1300 ms expected below.
    m_cars[0]->actor.Get()->SetPos(Vector3(40.f, -150.f, 0.f));
    m_pRace->RestartFromCheckpoint();
    EXPECT_EQ(m_pRace->GetCheckpointRestartsUsed(), 1);
    EXPECT_EQ(Player().m_iPenalty, 0) << "the penalty of the checkpoint";
    EXPECT_EQ(m_cars[0]->pVehicle->m_vRespawnPosition, kCp0Pos);
    EXPECT_EQ(Player().m_iNbCheckPointValidated, 1);
    RunFrames(1, 0.1f);
    EXPECT_EQ(m_pRace->GetRaceTime(), 1300) << "the clock runs on from the checkpoint";
    m_cars[0]->pVehicle->m_paceNotesBox.m_fLastDistance = 900.f; // the box far down the stage
    // A reset of the stage, unlike a restart from a checkpoint, also gives back the restarts that
    // were used.
    m_pRace->Reset();
    EXPECT_EQ(m_pRace->GetCheckpointRestartsUsed(), 0);
    EXPECT_EQ(m_cars[0]->pVehicle->m_paceNotesBox.m_fLastDistance, -1.f)
        << "a restarted stage calls its pace notes again: the box follows the car back to the start";
}

TEST_F(QorRaceFlowTest, TheReplayAfterTheFinishAndBack)
{
    StartRacing();
    for (int iPortal : {-1, 0, 1, 2}) {
        RunFrames(10, 0.1f);
        Cross(iPortal);
    }
    RunFrames(1, 0.1f);
    ASSERT_EQ(m_pRace->GetState(), Va2Race::STATE_FINISHED);
    ASSERT_TRUE(m_pRace->CanShowReplay());
    m_cars[0]->pController->SetControlEnabled(true); // as a results menu may leave it
    m_cars[0]->pVehicle->m_fDamageRatio = 0.6f;       // the knocks of the stage
    EXPECT_EQ(m_pRace->Generic_Replay(), 0);
    EXPECT_EQ(m_cars[0]->pVehicle->m_fDamageRatio, 0.f) << "the replay starts with the car whole";
    EXPECT_EQ(m_pRace->GetState(), QorRace::STATE_REPLAY);
    EXPECT_TRUE(m_pReplay->IsReplaying());
    EXPECT_TRUE(m_pRace->IsInReplay());
    EXPECT_FALSE(m_cars[0]->pController->IsControlEnabled()) << "the player does not drive the replay";
    // Control is switched on again during the replay to show that the race takes it away while
    // managing its frames, and not just once at the start of the replay.
    m_cars[0]->pController->SetControlEnabled(true);
    RunFrames(2, 0.1f);
    EXPECT_FALSE(m_cars[0]->pController->IsControlEnabled()) << "nor while it plays";
    // Leaving the replay returns to the finished state and not to the start line, so the stage
    // result still stands.
    m_pRace->Generic_ExitReplay();
    EXPECT_EQ(m_pRace->GetState(), Va2Race::STATE_FINISHED);
    EXPECT_FALSE(m_pReplay->IsReplaying());
    EXPECT_FALSE(m_pRace->IsInReplay());
}

TEST_F(QorRaceFlowTest, NoReplayWithoutARecording)
{
    Core::LogCapture log;
    EXPECT_FALSE(m_pRace->CanShowReplay());
    // A refused replay returns 0x10000, where a started one returns 0, and it leaves the race
    // state as it was.
    EXPECT_EQ(m_pRace->Generic_Replay(), 0x10000);
    EXPECT_EQ(m_pRace->GetState(), Va2Race::STATE_PRESTART);
    EXPECT_TRUE(log.Contains("QorRace::Generic_Replay : No replay available"));
}

TEST_F(QorRaceFlowTest, RacingStartsTheGhostOnlyWhenOneIsLoaded)
{
    // A ghost length of 0 means that no ghost is loaded; any length above it makes the race start
    // the ghost's replay together with the recording.
    const struct {
        float fGhostLengthMs;
        int iExpectedStarts;
    } cases[] = {{0.f, 0}, {42000.f, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fGhostLengthMs);
        CountingElement ghost;
        m_pReplay->RegisterElement(&ghost, true);
        m_pReplay->SetGhostLength(c.fGhostLengthMs);
        m_pRace->Reset();
        RunFrames(1, 0.1f);
        StartRacing();
        EXPECT_EQ(ghost.m_iStartReplays, c.iExpectedStarts);
        // The element is a local of the loop body and the manager holds its address, so it has to
        // be unregistered before it goes out of scope. The recording begun by StartRacing is
        // stopped first, while the element is still registered.
        m_pReplay->StopRecord();
        m_pReplay->UnregisterElement(&ghost);
    }
}

TEST_F(QorRaceFlowTest, TheGhostCarFinishesWithCheckpointsMissingAndIsNeverPutBack)
{
    QorVehicle& ghost = *m_cars[1]->pVehicle;
    QorVehicleRaceStats& stats = *m_cars[1]->pStats;
    ghost.m_bGhost = true;
    StartRacing();
    // For the player, a checkpoint out of order or an early end line changes the respawn position.
    // The value is kept here so the test can show that neither crossing touches it for a ghost.
    const Vector3 before = ghost.m_vRespawnPosition;
    m_pRace->OnStartLineCrossed(&stats, false, m_pRace->GetRaceTime());
    RunFrames(3, 0.1f);
    m_pRace->OnCheckPointCrossed(&stats, 1, m_pRace->GetRaceTime()); // the first one missed
    EXPECT_EQ(ghost.m_vRespawnPosition, before);
    m_pRace->OnEndLineCrossed(&stats, 2, m_pRace->GetRaceTime());
    EXPECT_TRUE(stats.IsFinished());
    EXPECT_EQ(ghost.m_vRespawnPosition, before);
}

TEST_F(QorRaceFlowTest, TheRaceWaitsFiveSecondsDrivenTheWrongWayBeforeARespawn)
{
    // the race builds its menus from the game's data at initialisation
    Core::FileSystemController* pFiles = Core::FileSystemController::GetInstance();
    const std::string sDataRoot = pFiles->GetDataRoot();
    pFiles->SetDataRoot(std::string(QOR_SOURCE_DIR) + "/data");
    // A race of its own is used, so that a stored value can be in place before PostObjectInit
    // runs. The 0.5 s set below must lose against the fixed 5 s.
    QorTest::ActorScope actor("LoadedRace");
    QorRace* pRace = QorTest::AddComponent<QorRace>(*actor);
    pRace->m_fReverseTimeBeforeRespawn = 0.5f; // what a level may store
    GameServices::CreationDesc desc;
    const int iStatus = pRace->PostObjectInit(desc);
    // The data root is shared by the whole process, so it is put back before the status is
    // asserted; a failed ASSERT leaves the test at once and would skip a later restore.
    pFiles->SetDataRoot(sDataRoot);
    ASSERT_EQ(iStatus, 0);
    EXPECT_FLOAT_EQ(pRace->m_fReverseTimeBeforeRespawn, 5.f);
}

TEST_F(QorRaceFlowTest, TheDebugJumpPassesThePortalsOneByOneToTheEndLine)
{
    Core::MenuDebugEntry entry(Core::MenuDebugEntry::Kind::Func, "Teleport to endline");
    StartRacing();
    Cross(-1);
    // Each jump passes the next portal as a real crossing would: it validates one checkpoint and
    // puts the car there. The third jump reaches the end line and finishes the race, with no frame
    // run in between.
    const struct {
        int iValidated;
        Vector3 pos;
    } steps[] = {{1, kCp0Pos}, {2, kCp1Pos}};
    for (const auto& step : steps) {
        QorDebugSettings::JumpToCheckpoint(entry, nullptr);
        EXPECT_EQ(Player().m_iNbCheckPointValidated, step.iValidated);
        EXPECT_EQ(m_cars[0]->pVehicle->m_vRespawnPosition, step.pos);
    }
    QorDebugSettings::JumpToCheckpoint(entry, nullptr);
    EXPECT_EQ(m_cars[0]->pVehicle->m_vRespawnPosition, kEndPos);
    EXPECT_TRUE(Player().IsFinished());
    EXPECT_FALSE(Player().m_bAbandoned);
    ASSERT_EQ(m_pRace->GetState(), Va2Race::STATE_FINISHED);
    // This place matches no portal, so any jump carried out after the finish would show as a
    // changed position.
    const Vector3 parked(30.f, -320.f, 0.f);
    m_cars[0]->pVehicle->m_vRespawnPosition = parked;
    QorDebugSettings::JumpToCheckpoint(entry, nullptr);
    EXPECT_EQ(m_cars[0]->pVehicle->m_vRespawnPosition, parked) << "only a race that runs";
}

TEST_F(QorRaceFlowTest, ARestartBeforeTheFirstCheckpointGoesBackToTheStartOfThisRace)
{
    StartRacing();
    Cross(-1);
    RunFrames(12, 0.1f);
    Cross(0); // remembered at 1.2 s of the first run
    m_pRace->Reset();
    RunFrames(1, 0.1f);
    StartRacing();
    Cross(-1);
    RunFrames(5, 0.1f);
    // The second run has no checkpoint yet, so the clock goes back to 0 and one frame makes 100
    // ms. Had the 1.2 s of the first run been kept, the clock would read 1300 here.
    m_pRace->RestartFromCheckpoint();
    RunFrames(1, 0.1f);
    EXPECT_EQ(m_pRace->GetRaceTime(), 100) << "from the start of this run, not the last run's checkpoint";
    EXPECT_EQ(m_cars[0]->pVehicle->m_vRespawnPosition, m_pRace->GetStartPose().translation);
}

TEST_F(QorRaceFlowTest, AResetClearsTheWrongWayTimers)
{
    // Both cars get 3 s, part of the way to the 5 s that lead to a respawn. The reset must clear
    // the rival's timer as well, and to -1, not to 0.
    for (auto& pCar : m_cars)
        pCar->pVehicle->m_fWrongWayTime = 3.f;
    m_pRace->Reset();
    for (auto& pCar : m_cars)
        EXPECT_FLOAT_EQ(pCar->pVehicle->m_fWrongWayTime, -1.f);
}

TEST_F(QorRaceFlowTest, EachRunOnTheStartLineFadesInFromBlack)
{
    StartRacing(); // a run, then the stage restarted
    // The fade state is static, so it still holds what earlier runs did. Clearing it here makes
    // the activation count belong to the coming run alone, and clearing it at the end leaves
    // nothing behind for other tests.
    QMUFadeToColor::Reset();
    m_pRace->Reset();
    RunFrames(1, 0.1f);
    EXPECT_EQ(QMUFadeToColor::GetActivationCount(), 1);
    EXPECT_EQ(QMUFadeToColor::GetKind(), QMUFadeToColor::FADE_FROM_COLOR);
    EXPECT_EQ(QMUFadeToColor::GetColor().r, 0.f);
    StartRacing();
    EXPECT_EQ(QMUFadeToColor::GetActivationCount(), 1) << "the countdown and the race do not fade again";
    QMUFadeToColor::Reset();
}

TEST_F(QorRaceFlowTest, AllPlayersFinishedOnceTheRaceIsOverAndThePlayerHasAResult)
{
    m_manager.m_aRacePlayers.resize(1);
    m_manager.m_iCurrentPlayer = 0;
    StartRacing();
    m_manager.m_aRacePlayers[0].m_bHasResult = true;
    EXPECT_FALSE(m_manager.AreAllPlayersFinished()) << "a result while the race runs is not the end";
    for (int iPortal : {-1, 0, 1, 2})
        Cross(iPortal);
    RunFrames(1, 0.1f);
    ASSERT_EQ(m_pRace->GetState(), Va2Race::STATE_FINISHED);
    // With the race over, the current player needs a result and an entry in the list. Index 1 in a
    // list of one player must give false, without reading past its end.
    const struct {
        bool bHasResult;
        unsigned uCurrentPlayer;
        bool bExpected;
    } cases[] = {{true, 0, true}, {false, 0, false}, {true, 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bHasResult << " " << c.uCurrentPlayer);
        m_manager.m_aRacePlayers[0].m_bHasResult = c.bHasResult;
        m_manager.m_iCurrentPlayer = c.uCurrentPlayer;
        EXPECT_EQ(m_manager.AreAllPlayersFinished(), c.bExpected);
    }
    m_manager.m_iCurrentPlayer = 0;
    EXPECT_TRUE(m_manager.IsLocalPlayerNotSpectator()) << "no network session: the player races";
}

TEST_F(QorRaceFlowTest, ALeaderboardResetForgetsTheTableAndWhatItWasAskedTo)
{
    using Reset = QorRaceManager::LeaderboardReset;
    // Both kinds of reset bring table and board to the same values but differ in the flags:
    // GhostRace drops the two ghost flags and keeps m_bFromLeaderboard, LeaderboardLaunch does the
    // opposite. All three flags start as true, so a cleared one can be told from a kept one.
    const struct {
        Reset eWhat;
        bool bAgainstGhost, bGhostSpawned, bFromLeaderboard;
    } cases[] = {{Reset::GhostRace, false, false, true}, {Reset::LeaderboardLaunch, true, true, false}};
    for (const auto& c : cases) {
        m_manager.m_iLeaderboardTable = 12;
        m_manager.m_iLeaderboardBoard = 2;
        m_manager.m_bPlayAgainstGhost = m_manager.m_bGhostSpawned = m_manager.m_bFromLeaderboard = true;
        m_manager.ResetLeaderboardSelection(c.eWhat);
        EXPECT_EQ(m_manager.m_iLeaderboardTable, 75);
        EXPECT_EQ(m_manager.m_iLeaderboardBoard, 7);
        EXPECT_EQ(m_manager.m_bPlayAgainstGhost, c.bAgainstGhost);
        EXPECT_EQ(m_manager.m_bGhostSpawned, c.bGhostSpawned);
        EXPECT_EQ(m_manager.m_bFromLeaderboard, c.bFromLeaderboard);
    }
}

// Watching a downloaded ghost: the race plays it as its replay the first frame the mode is
// on, and once only: back from that replay it is not started again.
TEST_F(QorRaceFlowTest, TheWatchReplayModePlaysTheDownloadedGhostOnce)
{
    BoardsScope boards;
    DownloadARun(boards.Get());
    const float fGhostMs = static_cast<float>(boards.Get().GetDownloadedGhost().GetGhostTime());
    ASSERT_GT(fGhostMs, 2000.f);
    RunFrames(2, 0.1f);
    EXPECT_EQ(m_pRace->GetState(), Va2Race::STATE_PRESTART) << "not without the mode";

    // The reset in DownloadARun emptied the manager's own recording, so the replay that starts now
    // can only come from the downloaded ghost.
    m_manager.m_bWeeklyEventGhost = true;
    RunFrames(1, 0.1f);
    EXPECT_EQ(m_pRace->GetState(), QorRace::STATE_REPLAY);
    EXPECT_TRUE(m_pReplay->IsReplaying());
    EXPECT_TRUE(m_pRace->IsInReplay());
    EXPECT_FLOAT_EQ(m_pReplay->GetRecordedLength(), fGhostMs) << "the ghost's run is the replay";
    EXPECT_TRUE(m_manager.m_bWatchReplayStarted);

    m_pRace->Generic_ExitReplay();
    // The mode is still on during these frames; m_bWatchReplayStarted is what keeps the ghost from
    // starting again. The race now rests in the finished state, although this run was never
    // driven.
    RunFrames(3, 0.1f);
    EXPECT_EQ(m_pRace->GetState(), Va2Race::STATE_FINISHED) << "watched once";
    EXPECT_FALSE(m_pReplay->IsReplaying());
    m_manager.m_bWeeklyEventGhost = false;
}

// A downloaded ghost that cannot be watched is reported once, as one error; the race stays on
// its start line and does not try again on the next frames.
TEST_F(QorRaceFlowTest, ADamagedDownloadedGhostIsReportedOnceAndLeavesTheRaceAsItWas)
{
    BoardsScope boards;
    DownloadARun(boards.Get());
    const QorGhostData& good = boards.Get().GetDownloadedGhost();
    ASSERT_TRUE(good.IsCurrentFormat());
    // The bytes are copied because good refers to the very object that SetData overwrites in each
    // case; the damaged versions have to be cut from an intact original.
    const std::vector<uint8_t> blob(good.GetData(), good.GetData() + good.GetSize());
    const size_t uHeader = QorGhostHeader::kSize;
    // Puts the intact header in front of another stream, so the ghost is still taken as present
    // and the damage shows only when the stream is loaded.
    auto withStream = [&](const std::vector<uint8_t>& stream) {
        std::vector<uint8_t> bytes(blob.begin(), blob.begin() + uHeader);
        bytes.insert(bytes.end(), stream.begin(), stream.end());
        return bytes;
    };
    std::vector<uint8_t> notAReplay;
    // These bytes are properly compressed, so they unpack without error and are refused only
    // because the result is not a recording. The other cases damage the compressed stream itself.
    const std::vector<uint8_t> text(300, 0x5A);
    ASSERT_EQ(Core::Compress(text.data(), text.size(), notAReplay), 0);
    std::vector<uint8_t> flipped = blob;
    // One bit is flipped in the middle of the stream, so the size and the header stay as they
    // were.
    flipped[uHeader + (blob.size() - uHeader) / 2] ^= 0x40;
    const struct {
        const char* pWhat;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"truncated", std::vector<uint8_t>(blob.begin(), blob.begin() + uHeader + (blob.size() - uHeader) / 2)},
        {"one byte changed", flipped},
        {"garbage", withStream(std::vector<uint8_t>(64, 0xA5))},
        {"header only", withStream({})},
        {"not a recording", withStream(notAReplay)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pWhat);
        // Both flags are cleared before the new bytes go in. With m_bWatchReplayStarted left over
        // from the case before, the race would not try this ghost at all and no error would be
        // logged.
        m_manager.m_bWeeklyEventGhost = false;
        m_manager.m_bWatchReplayStarted = false;
        ASSERT_EQ(boards.Get().GetDownloadedGhost().SetData(c.bytes.data(), c.bytes.size()), 0);
        ASSERT_TRUE(boards.Get().HasGhostData()) << "the header is sound: only loading finds the damage";
        Core::LogCapture log;
        m_manager.m_bWeeklyEventGhost = true;
        RunFrames(1, 0.1f);
        EXPECT_EQ(log.Count(Core::LOG_ERROR), 1u);
        EXPECT_EQ(m_pRace->GetState(), Va2Race::STATE_PRESTART);
        EXPECT_FALSE(m_pRace->IsInReplay());
        EXPECT_FALSE(m_pReplay->IsReplaying());
        EXPECT_FALSE(m_pRace->CanShowReplay()) << "no part of the damaged ghost stays to be watched";
        log.Clear();
        // The mode stays on for five more frames. A second attempt would log its error again, so a
        // count of 0 shows that the failed ghost was given up.
        RunFrames(5, 0.1f);
        EXPECT_EQ(log.Count(Core::LOG_ERROR), 0u) << "not tried again";
        EXPECT_EQ(m_pRace->GetState(), Va2Race::STATE_PRESTART);
    }
    m_manager.m_bWeeklyEventGhost = false;
}

// The start line of each run: the player's car arrives damaged, a part broken, its handbrake
// off and an exhaust flame showing; on the line it is repaired and held with the handbrake
// fully on, the flame out; the countdown puts the handbrake on and the flame out again (the
// player has driven up to it); once racing, the player's own handbrake reaches the drive and
// the car drives off.
TEST_F(QorRaceFlowTest, TheStartLineRepairsAndHoldsTheCarAndTheRaceLetsThePlayerDriveOff)
{
    namespace VT = Vehicle::Test;
    Input::InputManager::ResetInstance();
    // Input values are integers with 32768 as full travel: 0.4 becomes 13107, which reads back as
    // about 0.39999, within the 1e-4 allowed below. The event takes effect through the Update that
    // follows it.
    auto press = [](uint32_t uEvent, float fValue) {
        Input::InputManager* pInput = Input::InputManager::GetInstance();
        pInput->InjectEvent(uEvent, static_cast<int32_t>(fValue * 32768.f), 0);
        pInput->Update();
    };
    // the player's car: a drive on the test stage fed by the player's pedals, the breakable
    // parts of the test car, an exhaust flame on a child actor
    Car& player = *m_cars[0];
    VT::TestStage stage;
    VT::TestCar drive(stage, Vector3(0.f, 0.f, VT::kRideHeight + 0.05f));
    Va2NeutralInputFilter pedals;
    auto* pSDK = QorTest::AddComponent<VA2VehicleSDK>(*player.actor);
    // Locals are destroyed in reverse order, so this one goes before the pedals, the drive and the
    // stage. The components belong to the fixture's car and live longer, and would otherwise be
    // left pointing at destroyed objects.
    struct Detach { // the test's drive goes before the car's components do
        VA2VehicleSDK* pSDK;
        QorVehicle* pVehicle;
        ~Detach() { pSDK->m_pVehicle = nullptr; pSDK->m_pInputFilter = nullptr; pVehicle->m_pVehicleSDK = nullptr; }
    } detach{pSDK, player.pVehicle};
    pSDK->m_pVehicle = drive.vehicle;
    pSDK->m_pInputFilter = &pedals;
    pedals.SetVehicle(pSDK);
    player.pVehicle->m_pVehicleSDK = pSDK;
    player.pController->SetVehicle(player.pVehicle);
    QorTest::AddComponent<GameServices::Mesh>(*player.actor);
    QorTest::AddComponent<GameServices::RigidBody>(*player.actor);
    auto* pBreakables = QorTest::AddComponent<Va2VehicleBreakables>(*player.actor);
    pBreakables->m_sBreakablesFile = "DATA:/parts_good.lua";
    Core::FileSystemController* pFiles = Core::FileSystemController::GetInstance();
    const std::string sDataRoot = pFiles->GetDataRoot();
    pFiles->SetDataRoot(std::string(QOR_SOURCE_DIR) + "/tests/fixtures/vehicle/breakables");
    GameServices::CreationDesc desc;
    const int iInit = pBreakables->PostObjectInit(desc);
    // The root is restored before the check on the next line, since a failed ASSERT would leave
    // the test with the changed root in place.
    pFiles->SetDataRoot(sDataRoot);
    ASSERT_EQ(iInit, 0);
    // The reference points into the breakables component, which stays on the car for the whole
    // test. The state index counts the wear: 0 clean, 1 dented, 2 broken.
    BreakableData& door = *pBreakables->FindPart("Door_Left"); // clean, dented, broken
    // The test owns the flame node and the muzzle gets a plain pointer to it. The exhaust actor is
    // declared after the node, so it is destroyed first.
    StrongPtr<Graphics::GraphNode> pFlameNode(new Graphics::GraphNode(StringId("Flame")));
    QorTest::ActorScope exhaust("Exhaust", player.actor.Get());
    auto* pMuzzle = QorTest::AddComponent<QorVehicleMuzzle>(*exhaust);
    pMuzzle->m_pFlameNode = pFlameNode.Get();
    Vehicle::PxVehicleDriveDynData& dyn = drive.vehicle->mDriveDynData;
    // Reads the value held by the drive itself, so it shows what would act on the wheels,
    // whichever side wrote it last.
    auto handbrake = [&] { return dyn.getAnalogInput(Vehicle::eANALOG_INPUT_HANDBRAKE); };
    // the car as a run may leave it: damaged, the door broken, handbrake off, a flame showing
    auto roughUp = [&] {
        player.pVehicle->m_fDamageRatio = 0.6f;
        // The door is first set to its clean state, so two steps always end at state 2, also on
        // the second call after the car has been repaired.
        door.pCurrentState = &door.states[0];
        pBreakables->AdvancePart(door);
        pBreakables->AdvancePart(door);
        ASSERT_EQ(door.StateIndex(door.pCurrentState), 2);
        dyn.setAnalogInput(Vehicle::eANALOG_INPUT_HANDBRAKE, 0.f);
        pFlameNode->SetVisible(true);
        pMuzzle->m_bFlashing = true;
        // Hiding the flame is not enough for the race: a flash still pending would light it again
        // on a later frame, so the count has to go to 0 as well.
        pMuzzle->m_iPendingFlashes = 2; // a burst still to come
    };

    StartRacing(); // a first run, then the stage from its start line again
    roughUp();
    m_pRace->Reset();
    RunFrames(1, 0.1f);
    ASSERT_EQ(m_pRace->GetState(), Va2Race::STATE_PRESTART);
    EXPECT_EQ(player.pVehicle->m_fDamageRatio, 0.f);
    EXPECT_EQ(door.StateIndex(door.pCurrentState), 0) << "the broken door is back as new";
    EXPECT_EQ(door.pCurrentState->fLife, door.pCurrentState->fMaxLife);
    EXPECT_EQ(handbrake(), 1.f);
    EXPECT_FALSE(pMuzzle->IsFlameVisible());
    EXPECT_EQ(pMuzzle->m_iPendingFlashes, 0) << "no flash pending to light up on the line";

    // The car is roughed up a second time, so the handbrake and flame checks in the countdown
    // cannot pass on what the start line frame has done.
    roughUp();
    m_pRace->StartCountdown();
    m_pRace->SetCountdownRunning(true);
    RunFrames(1, 0.125f);
    ASSERT_EQ(m_pRace->GetState(), Va2Race::STATE_COUNTDOWN);
    EXPECT_EQ(handbrake(), 1.f) << "the car waits for the start held";
    EXPECT_FALSE(pMuzzle->IsFlameVisible());
    EXPECT_EQ(pMuzzle->m_iPendingFlashes, 0);

    // With the frame above this makes 24 frames of 0.125 s, exactly 3 s of countdown. The step is
    // a power of two, so the sum carries no rounding error that could move the start by a frame.
    RunFrames(23, 0.125f);
    ASSERT_EQ(m_pRace->GetState(), Va2Race::STATE_RACING);
    ASSERT_TRUE(player.pController->IsControlEnabled());
    // The first 0 shows that the full handbrake of the start is gone, 0.4 that the player's value
    // gets through, and the last 0 that it can be released again.
    const struct {
        float fPlayersHandbrake; // 0..1
    } cases[] = {{0.f}, {0.4f}, {0.f}};
    for (const auto& c : cases) {
        press(Va2InputFilter::EVENT_HANDBRAKE, c.fPlayersHandbrake);
        pSDK->m_driveInputs.Update(VT::kStep); // the drive's inputs of the next physics step
        EXPECT_NEAR(handbrake(), c.fPlayersHandbrake, 1e-4f) << "the player's handbrake, not the start's";
    }
    // full throttle in first for a second: the car drives off the line
    dyn.setUseAutoGears(true);
    dyn.forceGearChange(Vehicle::eFIRST);
    press(Va2InputFilter::EVENT_ACCELERATE, 1.f);
    for (int i = 0; i < 100; ++i) {
        // The inputs have to be brought up to date before each physics step. The throttle was
        // pressed once and stays as it is, so all 100 steps are driven with it.
        pSDK->m_driveInputs.Update(VT::kStep);
        VT::StepCar(stage, drive);
    }
    EXPECT_GT(drive.vehicle->computeForwardSpeed(), 3.f) << "m/s after 1 s: not held back by the handbrake";
    Input::InputManager::ResetInstance();
}

namespace {

// A network session of a few slots, this machine in slot 0.
class FlowSession : public Game::NetworkManager {
public:
    bool IsSessionActive() const override { return true; }
    int GetLocalSlotIndex() const override { return 0; }
    // An index outside the list gives null, and this is how a player who left appears: once
    // m_slots is cut to one entry, slot 1 no longer exists. Resizing the list may move it, so do
    // not keep a returned pointer across a resize.
    const Slot* GetSlot(int iIndex) const override
    {
        return iIndex >= 0 && iIndex < static_cast<int>(m_slots.size()) ? &m_slots[iIndex] : nullptr;
    }
    void Network_RacingFinished(bool bNoResult) override { m_vFinishedCalls.push_back(bNoResult); }
    std::vector<Slot> m_slots;
    std::vector<bool> m_vFinishedCalls; // the no-result flag of each call
};

} // namespace

// A network race of two cars: the local one in slot 0 crosses the finish after the rival
// finished, while it still races, or after its player left the session. The results come
// once every car still in the session has its result.
class QorRaceFlowNetworkTest : public QorRaceFlowTest,
                               public ::testing::WithParamInterface<std::tuple<bool, bool, bool>> {};

TEST_P(QorRaceFlowNetworkTest, ResultsComeOnceEveryCarStillInTheSessionHasOne)
{
    const auto [bRivalInSession, bRivalResult, bExpected] = GetParam();
    Game::GameEngine engine;
    auto pSession = std::make_unique<FlowSession>();
    // Ownership moves to the engine two lines down; this plain pointer is kept to change the slots
    // later and is valid until the engine's manager is replaced.
    FlowSession* pSlots = pSession.get();
    pSlots->m_slots.resize(2);
    engine.SetNetworkManager(std::move(pSession));
    m_manager.m_aRacePlayers.resize(2);
    for (int i = 0; i < 2; ++i) {
        // A car and its player entry are matched through the network slot, so both get the same
        // number: 0 for the local car, 1 for the rival.
        m_cars[static_cast<size_t>(i)]->pVehicle->m_iNetworkIndex = i;
        m_manager.m_aRacePlayers[static_cast<size_t>(i)].m_iNetworkSlot = i;
    }
    m_manager.m_iCurrentPlayer = 0;
    StartRacing();
    m_manager.m_aRacePlayers[1].m_bHasResult = bRivalResult;
    m_manager.m_aRacePlayers[1].m_iFinalTime = bRivalResult ? 1000 : 0;
    // The rival leaves after the race has begun. Its entry in m_aRacePlayers stays without a
    // result, and only its session slot goes, so the results must not wait for that entry.
    if (!bRivalInSession)
        pSlots->m_slots.resize(1);
    for (int iPortal : {-1, 0, 1, 2}) {
        RunFrames(2, 0.1f);
        Cross(iPortal);
    }
    RunFrames(1, 0.1f);
    ASSERT_EQ(m_pRace->GetState(), Va2Race::STATE_FINISHED);
    EXPECT_TRUE(m_manager.m_aRacePlayers[0].m_bHasResult) << "the local car's result is stored";
    EXPECT_EQ(m_manager.AreAllPlayersFinished(), bExpected);
    EXPECT_EQ(m_pRace->AreNetworkResultsShown(), bExpected);
    engine.SetNetworkManager(nullptr);
}

// (rival in the session, rival's result, results shown)
INSTANTIATE_TEST_SUITE_P(Finishes, QorRaceFlowNetworkTest,
                         ::testing::Values(std::make_tuple(true, false, false), // the rival still racing
                                           std::make_tuple(true, true, true),   // the rival finished first
                                           std::make_tuple(false, false, true)  // the rival left mid-race
                                           ));

// The session is told the local race is over once, with the no-result flag set when the local
// car has no time of its own (never started, or finished without a time): only a real finish
// starts the other players' end-of-race countdown.
TEST_F(QorRaceFlowTest, TheSessionHearsWhetherTheLocalRaceEndedWithATime)
{
    struct Case {
        const char* pWhat;
        int iRunningTime; // ms
        bool bNoResult;
    };
    const Case cases[] = {
        {"finished with a time", 12345, false},
        {"the shortest time", 1, false},
        {"finished without a time", 0, true},
        {"never started", -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pWhat);
        // Engine and session are new for each case, so the list of calls starts empty and the
        // single call expected below belongs to this case.
        Game::GameEngine engine;
        auto pSession = std::make_unique<FlowSession>();
        FlowSession* pCalls = pSession.get();
        pCalls->m_slots.resize(2);
        engine.SetNetworkManager(std::move(pSession));
        m_pRace->Reset();
        RunFrames(1, 0.1f);
        StartRacing();
        // The finish is written into the stats and EndRace is called directly, so the running time
        // is exactly that of the case. The limit lies between 0 and 1: 1 ms is a time, while 0 and
        // -1 count as no result.
        Player().m_bFinished = true;
        Player().m_iRunningTime = c.iRunningTime;
        m_pRace->EndRace();
        // The size is asserted before the first element is read, because an empty list has no
        // element 0; it also catches a session that is told twice.
        ASSERT_EQ(pCalls->m_vFinishedCalls.size(), 1u);
        EXPECT_EQ(pCalls->m_vFinishedCalls[0], c.bNoResult);
        engine.SetNetworkManager(nullptr);
    }
}
