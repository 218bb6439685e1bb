// The race component's flow: the start positions it finds on the grid, reset to the grid, the countdown with its beeps, the race
// clock counted in physics steps, the ranking and the end of the race.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "components/ComponentTestFixture.h"
#include "platform/audio/AudioDriver.h"
#include "platform/audio/BankSound.h"
#include "platform/core/Log.h"
#include "platform/core/Clock.h"
#include "platform/engine/GameEngine.h"
#include "platform/engine/QMUGameEngine.h"
#include "platform/math/Quaternion.h"
#include "platform/online/NetworkManager.h"
#include "runtime/racing/ai/Va2AiDriver.h"
#include "runtime/racing/ai/Va2AiMgr.h"
#include "runtime/racing/hud/Va2BaseHUD.h"
#include "runtime/racing/paths/Va2MultiPath.h"
#include "runtime/racing/race/Va2PortalAction.h"
#include "runtime/racing/race/Va2Race.h"
#include "runtime/racing/race/Va2RaceManager.h"
#include "runtime/racing/race/Va2RacePath.h"
#include "runtime/racing/race/Va2StartPos.h"
#include "runtime/racing/race/Va2VehicleRaceStats.h"
#include "runtime/racing/vehicle/Va2Controller.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"
#include "support/BareRace.h"

using namespace Brenmor;
using Math::Vector3;

namespace {

// The one game context the tests work on: the frame time and flags set here are what the race
// reads when this same object is passed to Manage or AfterPhysicsStep.
Game::GameContext& Context() { return QorTest::EditModeScope::Context(); }

// The race manager of the test: a list of cars and counters of the race events.
class TestRaceManager : public TestSupport::BareRaceManager {
public:
    // Adds one callback for each of the four race events to the manager's lists. The callbacks
    // call back into this object, so the counters tell how often the race announced each event.
    TestRaceManager()
    {
        m_resetCallbacks.push_back(std::make_unique<MemberCallback<TestRaceManager>>(this, &TestRaceManager::OnReset));
        m_countdownCallbacks.push_back(
            std::make_unique<MemberCallback<TestRaceManager>>(this, &TestRaceManager::OnCountdown));
        m_racingCallbacks.push_back(
            std::make_unique<MemberCallback<TestRaceManager>>(this, &TestRaceManager::OnRacing));
        m_raceEndCallbacks.push_back(std::make_unique<MemberCallback<TestRaceManager>>(this, &TestRaceManager::OnEnd));
    }
    // The count follows the list, so pushing a vehicle into m_aVehicles is all it takes to enter a
    // car in the race.
    int GetVehicleCount() override { return static_cast<int>(m_aVehicles.size()); }
    void OnReset() { ++m_iResets; }
    void OnCountdown() { ++m_iCountdowns; }
    void OnRacing() { ++m_iRacings; }
    void OnEnd() { ++m_iEnds; }
    int m_iResets = 0, m_iCountdowns = 0, m_iRacings = 0, m_iEnds = 0;
};

// A race that records its countdown sounds and lets the test set its state.
class SoundRace : public Va2Race {
public:
    using Va2Race::Va2Race;
    // Notes the index instead of playing anything, so these tests can check the order of sounds
    // without an audio driver. Index 0 is the beep and 1 the start signal.
    void PlayCountdownSound(int iIndex) override { m_sounds.push_back(iIndex); }
    // Writes the state directly and raises no race event, so the manager's counters stay as they
    // are.
    void ForceState(int iState) { m_iState = iState; }
    // Hands over the path directly, so a test can have a multi-path without going through Start
    // and a race path.
    void SetMultiPath(Va2MultiPath* pMultiPath) { m_pMultiPath = pMultiPath; }
    std::vector<int> m_sounds;
};

using Car = TestSupport::RaceCar;

// Fixture with a race, its manager and three cars on bare actors. Tests drive the race by hand:
// Reset, StartCountdown and the countdown flag move it through its states, while RunFrames
// supplies the physics steps and frames that its clock and timers live on.
class Va2RaceFlowTest : public ::testing::Test {
protected:
    Va2RaceFlowTest() : m_raceActor("Race"), m_hudActor("Hud")
    {
        m_pRace = QorTest::AddComponent<SoundRace>(*m_raceActor);
        for (int i = 0; i < 3; ++i) {
            m_cars.push_back(std::make_unique<Car>("Car" + std::to_string(i)));
            // The order of this list is the order in which the race registers the cars, which the
            // tests use as the car number.
            m_manager.m_aVehicles.push_back(m_cars.back()->pVehicle);
            // Car i also gets player index i, the slot under which GetVehicleBySlot later finds
            // it.
            m_cars.back()->pVehicle->m_uPlayerIndex = static_cast<uint8_t>(i);
        }
        m_manager.m_pRace = m_pRace;
        Core::SetClock(0.0); // on a whole step: the race time is the steps' alone
    }
    // The editor test changes this flag on the shared context; it is cleared here so that no later
    // test starts as if the editor were present.
    ~Va2RaceFlowTest() override { Context().SetFlag(Game::GC_FLAG_EDITOR_PRESENT, false); }

    // Runs frames of dt seconds, each after one physics step per 10 ms.
    void RunFrames(int iFrames, float fDt)
    {
        // Once is enough, since the frame time stays the same for all the frames run here.
        Context().BeginFrame(fDt);
        for (int i = 0; i < iFrames; ++i) {
            // The half rounds to the nearest whole step: 0.02 s gives 2 steps and 0.1 s gives 10,
            // while 0.125 s gives 13. Tests that check exact race times therefore use frames of
            // 0.02 s.
            for (int s = 0; s < static_cast<int>(fDt * 100.f + 0.5f); ++s)
                m_pRace->AfterPhysicsStep(Context());
            // Manage comes after the steps of its frame, so a race time it works out already
            // includes them.
            m_pRace->Manage(Context());
        }
    }
    // Takes the race from its reset to the racing state through the real countdown. Tests set up
    // controls and network indices before calling it when the start has to see them.
    void StartTheRace()
    {
        // Without a HUD the countdown does not advance, and the assertion at the end would fail.
        Va2BaseHUD* pHud = QorTest::AddComponent<Va2BaseHUD>(*m_hudActor);
        (void)pHud;
        m_pRace->Reset();
        m_pRace->StartCountdown();
        m_pRace->SetCountdownRunning(true);
        // 24 frames of 0.125 s are exactly the 3 s of the countdown, so the last of these frames
        // starts the race.
        RunFrames(24, 0.125f);
        // A fatal assertion returns from the function it stands in, which is why this helper
        // returns nothing.
        ASSERT_EQ(m_pRace->GetState(), Va2Race::STATE_RACING);
    }

    // The order of these members matters. The scope and the manager are built before the race that
    // uses them, and destruction runs backwards: the cars go first, then the actors with their
    // components, then the manager and last the scope.
    QorTest::EditModeScope m_scope;
    TestRaceManager m_manager;
    QorTest::ActorScope m_raceActor;
    QorTest::ActorScope m_hudActor;
    // Borrowed from the race actor, which holds the component.
    SoundRace* m_pRace = nullptr;
    std::vector<std::unique_ptr<Car>> m_cars;
};

} // namespace

TEST_F(Va2RaceFlowTest, ResetPutsEachCarOnItsOwnStartPositionHeldWithFreshStatistics)
{
    // The position with Id 2 is made the first child on purpose: if the race kept child order, car
    // 0 would end up at x = 50 instead of 10.
    QorTest::ActorScope grid("Grid");
    QorTest::ActorScope pos2("Pos2", grid.Get());
    QorTest::ActorScope pos1("Pos1", grid.Get());
    QorTest::AddComponent<Va2StartPos>(*pos2)->m_iId = 2;
    QorTest::AddComponent<Va2StartPos>(*pos1)->m_iId = 1;
    pos2.Get()->SetPos(Vector3(50.f, 0.f, 0.f));
    pos1.Get()->SetPos(Vector3(10.f, 20.f, 1.f));
    // Fills the position list directly, so the test needs neither a race path nor Start.
    m_pRace->CollectStartPositions(*grid);
    m_pRace->m_iNbLaps = 2;
    m_pRace->m_iNbCheckPoints = 5;
    // Leftovers of an earlier run, which the reset has to wipe for the checks below to hold.
    for (auto& pCar : m_cars) {
        pCar->pStats->m_bFinished = true;
        pCar->pStats->m_iRunningTime = 9000;
    }

    EXPECT_TRUE(m_pRace->Reset());
    EXPECT_EQ(m_pRace->GetState(), Va2Race::STATE_PRESTART);
    // The pre-start delay when no editor setting shortens it.
    EXPECT_FLOAT_EQ(m_pRace->GetTimer(), 7.5f);
    EXPECT_EQ(m_pRace->GetVehicleCount(), 3);
    EXPECT_EQ(m_pRace->GetRaceTime(), 0);
    EXPECT_EQ(m_manager.m_iResets, 1);
    for (int i = 0; i < 3; ++i) {
        const Car& car = *m_cars[i];
        EXPECT_EQ(m_pRace->GetRegisteredStats(i), car.pStats) << i;
        EXPECT_EQ(m_pRace->GetRankedStats(i), car.pStats) << i;
        EXPECT_FALSE(car.pStats->IsFinished()) << "statistics reset";
        EXPECT_EQ(car.pStats->m_iCheckPointCount, 5);
        // The validated count starts full, equal to the number of checkpoints, and not at zero.
        EXPECT_EQ(car.pStats->m_iNbCheckPointValidated, 5);
        EXPECT_EQ(car.pStats->m_iLapCount, 2);
        // State 0 is the hold on a car: the reset sets it and the end of the countdown clears it.
        EXPECT_TRUE(car.pVehicle->GetState(0)) << "held for the start";
        EXPECT_EQ(m_pRace->GetVehicleBySlot(i), car.pVehicle);
    }
    // the lowest Id is the first position; the cars beyond the grid take its last position
    // (two cars on one position would start inside each other)
    const Vector3 kPositions[3] = {{10.f, 20.f, 1.f}, {50.f, 0.f, 0.f}, {50.f, 0.f, 0.f}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(m_cars[i]->pVehicle->m_vRespawnPosition.x, kPositions[i].x) << i;
        EXPECT_FLOAT_EQ(m_cars[i]->pVehicle->m_vRespawnPosition.y, kPositions[i].y) << i;
    }
}

TEST_F(Va2RaceFlowTest, WithoutAStartPositionTheCarsKeepTheirPlaces)
{
    // No positions were collected, so the reset has nowhere to put the car. It must leave this
    // position alone and still hold the car.
    m_cars[0]->pVehicle->m_vRespawnPosition = Vector3(3.f, 4.f, 5.f);
    m_pRace->Reset();
    EXPECT_FLOAT_EQ(m_cars[0]->pVehicle->m_vRespawnPosition.x, 3.f);
    EXPECT_TRUE(m_cars[0]->pVehicle->GetState(0));
}

TEST_F(Va2RaceFlowTest, TheEditorsAISetUpShortensThePreStartOnlyInTheEditor)
{
    struct Case {
        bool bEditor;
        float fExpected;
    };
    // The editor case runs first, so the second pass also shows that a delay shortened to 0.1 s
    // returns to 7.5 s.
    for (const Case& c : {Case{true, 0.1f}, Case{false, 7.5f}}) {
        Context().SetFlag(Game::GC_FLAG_EDITOR_PRESENT, c.bEditor);
        // All three are set again on each pass, because PostObjectInit drops at least the last two
        // when the editor is absent.
        m_pRace->m_bEditorConfigIA = true;
        m_pRace->m_bEditorPlayAlone = true;
        m_pRace->m_bEditorNoReverse = true;
        GameServices::CreationDesc desc;
        // The editor flag is looked at here, so it has to be set before this call and not merely
        // before the reset.
        ASSERT_EQ(0, m_pRace->PostObjectInit(desc));
        EXPECT_EQ(m_pRace->m_bEditorPlayAlone, c.bEditor);
        EXPECT_EQ(m_pRace->m_bEditorNoReverse, c.bEditor);
        m_pRace->Reset();
        EXPECT_FLOAT_EQ(m_pRace->GetPreStartDelay(), c.fExpected) << "editor " << c.bEditor;
    }
}

TEST_F(Va2RaceFlowTest, TheCountdownBeepsAtThreeTwoAndOneThenStartsTheRace)
{
    QorTest::AddComponent<Va2BaseHUD>(*m_hudActor);
    m_pRace->Reset();
    m_pRace->StartCountdown();
    EXPECT_EQ(m_pRace->GetState(), Va2Race::STATE_COUNTDOWN);
    EXPECT_EQ(m_manager.m_iCountdowns, 1);
    // The first beep belongs to StartCountdown itself, with the full 3 s still left; the frames
    // add the other sounds.
    EXPECT_EQ(m_pRace->m_sounds, std::vector<int>{0});

    // Frames of 1/8 s land exactly on the whole seconds.
    RunFrames(8, 0.125f);
    EXPECT_EQ(m_pRace->m_sounds, std::vector<int>{0}) << "the HUD has not started its countdown";
    m_pRace->SetCountdownRunning(true);

    // 7 frames take 0.875 s off the 3 s. As 0.125 is a power of two, the subtractions are exact
    // and the beep falls on the eighth frame and not one beside it.
    RunFrames(7, 0.125f); // 2.125 s left
    EXPECT_EQ(m_pRace->m_sounds, std::vector<int>{0});
    RunFrames(1, 0.125f); // 2.0 s left
    EXPECT_EQ(m_pRace->m_sounds, (std::vector<int>{0, 0}));
    RunFrames(7, 0.125f); // 1.125 s left
    EXPECT_EQ(m_pRace->m_sounds, (std::vector<int>{0, 0}));
    RunFrames(1, 0.125f); // 1.0 s left
    EXPECT_EQ(m_pRace->m_sounds, (std::vector<int>{0, 0, 0}));
    // 0.125 s are left: the cars must still be held and the race not yet started.
    RunFrames(7, 0.125f);
    EXPECT_EQ(m_pRace->GetState(), Va2Race::STATE_COUNTDOWN);
    EXPECT_TRUE(m_cars[0]->pVehicle->GetState(0));
    // Reaching zero does everything in a single frame: sound 1 instead of another beep, the racing
    // state, the racing event and the release of the cars.
    RunFrames(1, 0.125f); // 0 s left
    EXPECT_EQ(m_pRace->m_sounds, (std::vector<int>{0, 0, 0, 1}));
    EXPECT_EQ(m_pRace->GetState(), Va2Race::STATE_RACING);
    EXPECT_EQ(m_manager.m_iRacings, 1);
    for (const auto& pCar : m_cars) {
        EXPECT_FALSE(pCar->pVehicle->GetState(0)) << "let go at the start";
        EXPECT_EQ(pCar->pStats->m_iRunningTime, 0);
    }
    // Two more seconds of racing, long enough for a timer that kept running to cross further whole
    // seconds.
    RunFrames(16, 0.125f);
    EXPECT_EQ(m_pRace->m_sounds.size(), 4u) << "no sound once racing";
}

// The beeps themselves: the first two sounds of the race actor's bank sounds, played through
// the audio driver.
TEST_F(Va2RaceFlowTest, TheCountdownPlaysTheRaceActorsBeepAndStartSignal)
{
    const std::string kBeep = "FX/Common/Race/CountdownBeep";
    const std::string kStart = "FX/Common/Race/StartSignal";
    struct Case {
        const char* pWhat;
        bool bBankSound;
        std::vector<std::string> sounds;
        std::vector<std::string> expected; // events started, in order
        bool bLoggedError;
    };
    // In each row the beep is due three times and the start signal once. What the race actor lacks
    // is left out of the expected events, and a sound that no bank holds also leaves an error in
    // the log.
    const Case kCases[] = {
        {"beep and start signal", true, {kBeep, kStart}, {kBeep, kBeep, kBeep, kStart}, false},
        {"no bank sound on the race actor", false, {}, {}, false},
        {"only the beep", true, {kBeep}, {kBeep, kBeep, kBeep}, false},
        {"a sound no loaded bank holds", true, {"FX/Common/Race/Missing", kStart}, {kStart}, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pWhat);
        // A new driver for each case, so its list of started events holds nothing from the case
        // before.
        Audio::AudioDriver::ResetInstance(true);
        Audio::AudioDriver* pAudio = Audio::AudioDriver::GetInstance();
        ASSERT_NE(pAudio, nullptr);
        // Only the two events declared below are known, which is what makes the sound in the last
        // case a missing one.
        pAudio->SetUnknownEventsExist(false);
        pAudio->DeclareEvent(kBeep, 250);
        pAudio->DeclareEvent(kStart, 800);

        // The actor lives for one pass of the loop, so the bank sound of one case cannot be found
        // by the next.
        QorTest::ActorScope raceActor("BeepRace");
        if (c.bBankSound)
            QorTest::AddComponent<GameServices::BankSound>(*raceActor)->m_vSounds = c.sounds;
        // A plain race and not the recording SoundRace, so that the real PlayCountdownSound runs.
        auto* pRace = QorTest::AddComponent<Va2Race>(*raceActor);
        GameServices::CreationDesc desc;
        // Looks up the countdown sounds, so the bank sound must already be on the actor.
        ASSERT_EQ(pRace->PostObjectInit(desc), 0);
        // A sound the list is too short for has index -1. With only the beep, sound 0 is found and
        // sound 1 is -1.
        EXPECT_EQ(pRace->GetCountdownSound(0), c.sounds.size() > 0 ? 0 : -1);
        EXPECT_EQ(pRace->GetCountdownSound(1), c.sounds.size() > 1 ? 1 : -1);

        QorTest::ActorScope hud("BeepHud");
        QorTest::AddComponent<Va2BaseHUD>(*hud);
        // Started only after the set-up, so the errors counted are those of the reset and the
        // countdown.
        Core::LogCapture capture;
        pRace->Reset();
        pRace->StartCountdown();
        pRace->SetCountdownRunning(true);
        // The countdown runs on frame time in Manage, so no physics steps are needed: 24 frames of
        // 0.125 s make up the 3 s.
        Context().BeginFrame(0.125f);
        for (int i = 0; i < 24; ++i)
            pRace->Manage(Context());
        EXPECT_EQ(pRace->GetState(), Va2Race::STATE_RACING);
        EXPECT_EQ(pAudio->GetStartedEvents(), c.expected);
        EXPECT_EQ(capture.Count(Core::LOG_ERROR) > 0, c.bLoggedError);
        if (!c.expected.empty() && c.expected.back() == kStart) {
            EXPECT_EQ(pAudio->FindInstances(kStart).size(), 1u) << "the start signal is still heard";
        }
        // A beep is stopped by the sound that follows it. When the start signal comes last no beep
        // is left; when a beep was the last event nothing followed it, so one instance remains.
        const size_t uLastBeep = !c.expected.empty() && c.expected.back() == kBeep ? 1u : 0u;
        EXPECT_EQ(pAudio->FindInstances(kBeep).size(), uLastBeep) << "each beep gives way to the next sound";
        pRace->Stop(Context());
    }
    // Leaves a new driver behind, without the events declared here, for the tests that come after.
    Audio::AudioDriver::ResetInstance(true);
}

// A race put back to its start puts the AI drivers back to their start sequence too.
TEST_F(Va2RaceFlowTest, AResetSendsTheAiDriversBackToTheirStart)
{
    QorTest::ActorScope aiActor("ResetAi");
    Va2AiMgr* pAi = QorTest::AddComponent<Va2AiMgr>(*aiActor);
    auto* pController = QorTest::AddComponent<Va2VirtualController>(*m_cars[1]->actor);
    // The controller gets its vehicle before the AI manager takes it over and makes a driver for
    // it.
    pController->SetVehicle(m_cars[1]->pVehicle);
    pAi->AddVirtualController(*pController);
    ASSERT_EQ(pAi->GetDriverCount(), 1);
    // The same driver is looked at before and after the reset, so the reset has to clear its
    // fields in place.
    Va2AiDriver& driver = *pAi->GetDriver(0);
    // Mid-stage: racing, working its way out of a jam, its last knocks remembered.
    driver.m_iMode = Va2AiDriver::MODE_ANTI_JAM;
    driver.m_iPreviousMode = Va2AiDriver::MODE_RACE;
    // From here on the values are all non-zero, so each check for zero below proves that its own
    // field was cleared.
    driver.m_fJamTime = 1.2f;
    driver.m_fAntiJamTimer = 0.7f;
    driver.m_fWrongWayTime = 2.f;
    driver.m_fRailSpeed = 14.f;
    driver.m_auCollisionTimes[0] = 5000;
    driver.m_iCollisionIndex = 1;

    m_pRace->Reset();
    // The previous mode must be reset as well; otherwise the driver would still remember that it
    // had been racing.
    EXPECT_EQ(driver.m_iMode, Va2AiDriver::MODE_STOPPED);
    EXPECT_EQ(driver.m_iPreviousMode, Va2AiDriver::MODE_STOPPED);
    EXPECT_EQ(driver.m_fJamTime, 0.f);
    EXPECT_EQ(driver.m_fAntiJamTimer, 0.f);
    EXPECT_EQ(driver.m_fWrongWayTime, 0.f);
    EXPECT_EQ(driver.m_fRailSpeed, 0.f);
    EXPECT_EQ(driver.m_auCollisionTimes[0], 0u);
    EXPECT_EQ(driver.m_iCollisionIndex, 0);
}

TEST_F(Va2RaceFlowTest, WithoutAHudTheCountdownWaits)
{
    // The same calls as in StartTheRace, with no HUD component made first.
    m_pRace->Reset();
    m_pRace->StartCountdown();
    m_pRace->SetCountdownRunning(true);
    // 4 s of frames, more than the 3 s countdown would need if it were running.
    RunFrames(40, 0.1f);
    EXPECT_EQ(m_pRace->GetState(), Va2Race::STATE_COUNTDOWN);
}

TEST_F(Va2RaceFlowTest, TheRaceClockCountsPhysicsStepsOnlyWhileRacing)
{
    m_pRace->Reset();
    // One second of steps, well inside the 7.5 s pre-start delay, so the state cannot change by
    // itself.
    RunFrames(10, 0.1f);
    EXPECT_EQ(m_pRace->GetRaceTime(), 0) << "pre-start";
    StartTheRace();
    // Still zero: in the frame that ends the countdown the steps run before Manage changes the
    // state, so they do not count.
    EXPECT_EQ(m_pRace->GetRaceTime(), 0);
    // 25 frames of 2 steps each are 50 steps of 10 ms, which gives 500.
    RunFrames(25, 0.02f);
    EXPECT_EQ(m_pRace->GetRaceTime(), 500);
    for (const auto& pCar : m_cars)
        EXPECT_EQ(pCar->pStats->m_iRunningTime, 0) << "without a multi-path the statistics are not advanced";

    // Between steps the clock's part of the current 10 ms is added: 2062.5 ms gives 2.
    Core::SetClock(2.0625);
    // Two more steps bring the clock to 520. The part of 2062.5 ms beyond a whole step is 2.5, cut
    // to 2, hence 522.
    RunFrames(1, 0.02f);
    EXPECT_EQ(m_pRace->GetRaceTime(), 522);
    // The clock is still at 2.0625 s, yet the 2 ms go away again: they depend on the frame having
    // a length and are not added up in the stored time.
    Context().BeginFrame(0.f); // a frame with no time adds nothing
    m_pRace->Manage(Context());
    EXPECT_EQ(m_pRace->GetRaceTime(), 520);
    // The clock is global, so it goes back to a whole step for the tests that follow.
    Core::SetClock(0.0);
}

TEST_F(Va2RaceFlowTest, StatisticsThatKeepNoCarAreRankedWithTheCarOfTheirActor)
{
    StartTheRace();
    const float distances[] = {300.f, 100.f, 200.f};
    for (int i = 0; i < 3; ++i) {
        m_cars[i]->pStats->m_fDistanceLeftInLap = distances[i];
        m_cars[i]->pStats->m_pVehicle = nullptr; // as statistics that never started
    }
    // The order is car 1 with 100 left, car 2 with 200 and car 0 with 300. The neighbours must be
    // filled in although none of the statistics knows its vehicle.
    m_pRace->UpdateRanking();
    EXPECT_EQ(m_cars[1]->pStats->m_pCarAhead, m_cars[0]->pVehicle);
    EXPECT_EQ(m_cars[1]->pStats->m_pCarBehind, m_cars[2]->pVehicle);
    EXPECT_EQ(m_cars[2]->pStats->m_pCarBehind, m_cars[0]->pVehicle);
}

TEST_F(Va2RaceFlowTest, CarsAreRankedByTheirDistanceLeftWithNeighboursAllRound)
{
    StartTheRace();
    const float distances[] = {300.f, 100.f, 200.f};
    for (int i = 0; i < 3; ++i)
        m_cars[i]->pStats->m_fDistanceLeftInLap = distances[i];
    // Called directly, so the distances set above are ranked as they stand, without a frame
    // running in between.
    m_pRace->UpdateRanking();
    // Indexed by car, with ranks from 0: car 1 has the least distance left and leads, car 2
    // follows and car 0 is last.
    const int expectedRank[] = {2, 0, 1};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(m_cars[i]->pStats->m_iRank, expectedRank[i]) << i;
    EXPECT_EQ(m_pRace->GetRankedStats(0), m_cars[1]->pStats);
    EXPECT_EQ(m_cars[1]->pStats->m_pCarAhead, m_cars[0]->pVehicle) << "the leader's car ahead is the last";
    EXPECT_EQ(m_cars[1]->pStats->m_pCarBehind, m_cars[2]->pVehicle);
    EXPECT_EQ(m_cars[0]->pStats->m_pCarBehind, m_cars[1]->pVehicle) << "the last car's car behind is the leader";
    EXPECT_EQ(m_pRace->GetState(), Va2Race::STATE_RACING);
}

TEST_F(Va2RaceFlowTest, TheRaceOrderComparesEngineOutFinishedAndDistance)
{
    struct Side {
        bool bEngineDead;
        bool bFinished;
        int iRunningTime;
        int iRank;
        float fDistanceLeft;
    };
    struct Case {
        const char* pWhat;
        Side a, b;
        int iSign; // of compare(a, b)
    };
    const Side racing100{false, false, 5000, 0, 100.f};
    const Side racing200{false, false, 5000, 1, 200.f};
    // The car with rank 1 has the shorter time, so these two sides show that finished cars are
    // ordered by the rank they hold and not by their time.
    const Side finished1{false, true, 60000, 1, 0.f};
    const Side finished0{false, true, 61000, 0, 0.f};
    // Only 10 left and rank 0: everything but the engine speaks for this side, so the engine alone
    // puts it behind.
    const Side deadAhead{true, false, 5000, 0, 10.f};
    // A finish with a running time of 0 counts as being out of the race, so this side comes after
    // cars that are still racing.
    const Side finishedNoTime{false, true, 0, 0, 0.f};
    const Case cases[] = {
        {"less distance left first", racing100, racing200, -1},
        {"more distance left later", racing200, racing100, 1},
        {"equal distances tie", racing100, racing100, 0},
        {"a dead engine behind a running one", deadAhead, racing200, 1},
        {"a running engine before a dead one", racing200, deadAhead, -1},
        {"finished before racing", finished1, racing100, -1},
        {"finished cars keep their ranks", finished1, finished0, 1},
        {"finished cars keep their ranks, other way", finished0, finished1, -1},
        {"finished without a time is out", finishedNoTime, racing200, 1},
        {"a dead engine ranks behind even a car that is out", deadAhead, finishedNoTime, 1},
    };
    Va2VehicleRaceStats* pA = m_cars[0]->pStats;
    Va2VehicleRaceStats* pB = m_cars[1]->pStats;
    // Puts a side's values onto a real car, because the comparison takes the engine from the
    // vehicle and the rest from the statistics. A motor life of -1 means a dead engine, 100 a
    // running one.
    auto apply = [](Car& car, const Side& s) {
        car.pVehicle->m_fCurrentMotorLife = s.bEngineDead ? -1.f : 100.f;
        car.pStats->m_bFinished = s.bFinished;
        car.pStats->m_iRunningTime = s.iRunningTime;
        car.pStats->m_iRank = s.iRank;
        car.pStats->m_fDistanceLeftInLap = s.fDistanceLeft;
    };
    for (const Case& c : cases) {
        apply(*m_cars[0], c.a);
        apply(*m_cars[1], c.b);
        // Compared directly and not through UpdateRanking, which would overwrite the ranks the
        // cases have set.
        const int iResult = m_pRace->CompareRaceStats(pA, pB);
        // Reduces the result to -1, 0 or 1, since only the sign is promised and not the size.
        EXPECT_EQ((iResult > 0) - (iResult < 0), c.iSign) << c.pWhat;
    }
}

TEST_F(Va2RaceFlowTest, AnAiOpponentsFinishDoesNotEndThePlayersRace)
{
    // the first car is the player's (here driven by its AI), the others AI opponents
    for (auto& pCar : m_cars)
        pCar->pVehicle->SetControl(Va2ControlKind::FromIndex(Va2ControlKind::AI));
    StartTheRace();
    // An opponent comes in first. It may be ranked as finished, but the race has to go on for the
    // player in car 0.
    m_cars[1]->pStats->m_bFinished = true;
    m_cars[1]->pStats->m_iRunningTime = 60000;
    m_pRace->UpdateRanking();
    EXPECT_EQ(m_pRace->GetState(), Va2Race::STATE_RACING);
    EXPECT_EQ(m_manager.m_iEnds, 0);
    m_cars[0]->pStats->m_bFinished = true;
    m_cars[0]->pStats->m_iRunningTime = 62000;
    m_pRace->UpdateRanking();
    // Car 0 has the same AI control as the others, so the kind of control cannot be what makes its
    // finish count.
    EXPECT_EQ(m_pRace->GetState(), Va2Race::STATE_FINISHED) << "the player's car, even AI-driven, ends it";
    EXPECT_EQ(m_manager.m_iEnds, 1);
}

TEST_F(Va2RaceFlowTest, ALocalCarThatFinishedEndsTheRaceAtTheNextRanking)
{
    // Car 2 is chosen so that the finishing local car is neither the first registered nor the one
    // with player index 0.
    m_cars[2]->pVehicle->SetControl(Va2ControlKind::FromIndex(Va2ControlKind::Human));
    StartTheRace();
    m_cars[2]->pStats->m_bFinished = true;
    m_cars[2]->pStats->m_iRunningTime = 61000;
    m_pRace->UpdateRanking();
    EXPECT_EQ(m_pRace->GetState(), Va2Race::STATE_FINISHED);
    EXPECT_EQ(m_manager.m_iEnds, 1);
    // The final ranking is done before the race closes: a finished car with a time goes ahead of
    // those still racing.
    EXPECT_EQ(m_cars[2]->pStats->m_iRank, 0);
    m_pRace->UpdateRanking();
    EXPECT_EQ(m_manager.m_iEnds, 1) << "a finished race is not ranked again";
}

TEST_F(Va2RaceFlowTest, AReverseStartLineCrossingDoesNotReRank)
{
    StartTheRace();
    const float distances[] = {100.f, 200.f, 300.f};
    for (int i = 0; i < 3; ++i)
        m_cars[i]->pStats->m_fDistanceLeftInLap = distances[i];
    // Gives ranks 0, 1 and 2 in car order, the state that the crossings below either keep or
    // replace.
    m_pRace->UpdateRanking();
    ASSERT_EQ(m_cars[0]->pStats->m_iRank, 0);
    // Car 2 overtook everyone since the last ranking.
    m_cars[2]->pStats->m_fDistanceLeftInLap = 50.f;
    // The second argument marks a crossing in reverse. Car 2 keeps rank 2 although it now has the
    // least distance left.
    m_pRace->OnStartLineCrossed(m_cars[1]->pStats, true, m_pRace->GetRaceTime());
    EXPECT_EQ(m_cars[2]->pStats->m_iRank, 2) << "reverse: no ranking";
    m_pRace->OnCheckPointCrossed(m_cars[1]->pStats, 0, m_pRace->GetRaceTime());
    EXPECT_EQ(m_cars[2]->pStats->m_iRank, 2) << "a checkpoint does not rank";
    // The same car crosses forward and the whole field is ranked, so car 2 with 50 left moves from
    // rank 2 to 0.
    m_pRace->OnStartLineCrossed(m_cars[1]->pStats, false, m_pRace->GetRaceTime());
    EXPECT_EQ(m_cars[2]->pStats->m_iRank, 0) << "forward: ranked";
}

TEST_F(Va2RaceFlowTest, StartNeedsARacePathWithAGridAndStandsOnlyThatGrid)
{
    GameServices::CreationDesc desc;
    ASSERT_EQ(0, m_pRace->PostObjectInit(desc));
    // A result other than 0 means the start failed. Even so the race has become the current one
    // and stands in its pre-start state.
    EXPECT_EQ(m_pRace->Start(Context()), 0x10000) << "no race path";
    EXPECT_EQ(Va2Race::GetCurrent(), m_pRace);
    EXPECT_EQ(m_pRace->GetState(), Va2Race::STATE_PRESTART);

    QorTest::ActorScope pathActor("RacePath");
    Va2RacePath* pPath = QorTest::AddComponent<Va2RacePath>(*pathActor);
    // The race finds its path by entity name, so the actor's name and this one must agree.
    m_pRace->m_path.SetEntityName(StringId("RacePath"));
    // The path is found now, but it names no start actors yet, so the start still fails.
    EXPECT_EQ(m_pRace->Start(Context()), 0x10000) << "no grid";

    QorTest::ActorScope grid("Grid");
    QorTest::ActorScope otherGrid("OtherGrid");
    QorTest::AddComponent<Va2StartRace>(*grid);
    QorTest::AddComponent<Va2StartRace>(*otherGrid);
    // Bit 0x10 marks an actor as switched off. It is set on the race's own grid and left unset on
    // the other, so Start has to change both.
    grid.Get()->AddFlags(0x10);
    QorTest::ActorScope pos("Pos", grid.Get());
    QorTest::AddComponent<Va2StartPos>(*pos);
    pPath->m_startActors.SetEntityName(StringId("Grid"));
    QorTest::ActorScope start("StartLine");
    QorTest::ActorScope finish("EndLine");
    QorTest::AddComponent<Va2PortalAction>(*start)->m_type = Va2PortalType::FromIndex(Va2PortalType::StartLine);
    QorTest::AddComponent<Va2PortalAction>(*finish)->m_type = Va2PortalType::FromIndex(Va2PortalType::EndLine);
    // The portals run from the start line to the end line, the order the race path needs to be
    // usable.
    pPath->m_checkPoints.SetNames({StringId("StartLine"), StringId("EndLine")});
    m_pRace->m_iNbCheckPoints = 7;

    EXPECT_EQ(m_pRace->Start(Context()), 0);
    EXPECT_EQ(m_pRace->GetStartPositionCount(), 1);
    // Two portals give a count of 1, which takes the place of the 7 set above.
    EXPECT_EQ(m_pRace->GetNbCheckPoints(), 1) << "the race path's count replaces the level's";
    EXPECT_FALSE(grid.Get()->GetFlags() & 0x10u) << "the race's grid stands";
    EXPECT_TRUE(otherGrid.Get()->GetFlags() & 0x10u) << "another grid is switched off";

    // A broken race path leaves the count as it was.
    pPath->m_checkPoints.SetNames({StringId("EndLine"), StringId("StartLine")});
    m_pRace->m_iNbCheckPoints = 7;
    // The reset reads the path again. With the end line first the path is refused, so the 7 set
    // just before stays.
    m_pRace->Reset();
    EXPECT_EQ(m_pRace->GetNbCheckPoints(), 7);
    m_pRace->Stop(Context());
    EXPECT_EQ(Va2Race::GetCurrent(), nullptr);
}

TEST(Va2StartPositions, TheRaceOrdersTheGridByIdKeepingTheFirstSixteen)
{
    QorTest::EditModeScope scope;
    struct Case {
        const char* pWhat;
        std::vector<int> ids;           // of the grid's children, in child order
        std::vector<int> expectedChild; // child index of each start position, in race order
    };
    // Two rows deserve care. Three equal Ids give the child order 2, 0, 1, which is not simply the
    // reverse. With seventeen children the list is cut before it is sorted: child 16 is left out
    // for coming last, although its Id 1 is the lowest, and child 15 with Id 2 leads.
    const Case cases[] = {
        {"already in order", {1, 2, 3}, {0, 1, 2}},
        {"reversed", {3, 2, 1}, {2, 1, 0}},
        {"shuffled", {2, 3, 1}, {2, 0, 1}},
        {"equal Ids: the later one first", {1, 1, 2}, {1, 0, 2}},
        {"three equal Ids", {5, 5, 5}, {2, 0, 1}},
        {"seventeen: the last is left out",
         {17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1},
         {15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}},
        {"none", {}, {}},
    };
    QorTest::ActorScope raceActor("Race");
    // One race serves all the cases, so each collection must replace the list before it; the last
    // case expects none after one that left sixteen.
    Va2Race* pRace = QorTest::AddComponent<Va2Race>(*raceActor);
    for (const Case& c : cases) {
        QorTest::ActorScope grid("Grid");
        std::vector<std::unique_ptr<QorTest::ActorScope>> children;
        std::vector<Va2StartPos*> positions;
        for (size_t i = 0; i < c.ids.size(); ++i) {
            // The scopes are kept until the positions have been compared, because letting one go
            // takes its start position with it.
            children.push_back(std::make_unique<QorTest::ActorScope>(("Pos" + std::to_string(i)).c_str(), grid.Get()));
            positions.push_back(QorTest::AddComponent<Va2StartPos>(**children.back()));
            positions.back()->m_iId = c.ids[i];
        }
        // A child without a start position is passed over.
        QorTest::ActorScope marker("Marker", grid.Get());
        pRace->CollectStartPositions(*grid);
        ASSERT_EQ(pRace->GetStartPositionCount(), static_cast<int>(c.expectedChild.size())) << c.pWhat;
        // Compares the components themselves and not their Ids, as equal Ids could not tell which
        // child was taken.
        for (size_t i = 0; i < c.expectedChild.size(); ++i)
            EXPECT_EQ(pRace->GetStartPosition(static_cast<int>(i)), positions[c.expectedChild[i]])
                << c.pWhat << " at " << i;
        // The children go while the grid they hang on still exists.
        children.clear();
    }
}

namespace {

// A session whose local player is racing or watching, in a state the test sets.
class RaceSession : public Game::NetworkManager {
public:
    bool IsSessionActive() const override { return true; }
    int GetLocalSlotIndex() const override { return 0; }
    // There are three slots. Any other index gives null, which the race takes as a car whose
    // driver is no longer in the session.
    const Slot* GetSlot(int iIndex) const override { return iIndex >= 0 && iIndex < 3 ? &m_aSlots[iIndex] : nullptr; }
    void Network_RacingStart() override { ++m_iRacingStarts; }
    int GetNetworkState() const override { return m_iState; }
    Slot m_aSlots[3];
    int m_iRacingStarts = 0;
    // The tests also use 14, the state in which the session has finished the race.
    int m_iState = 13; // racing
};

} // namespace

TEST_F(Va2RaceFlowTest, InANetworkGameTheStartIsToldToTheSession)
{
    QMUGameEngine engine;
    auto pOwned = std::make_unique<RaceSession>();
    RaceSession* pSession = pOwned.get();
    // The engine owns the session from here on. pSession is only borrowed, to read the counter
    // while the engine lives.
    engine.SetNetworkManager(std::move(pOwned));
    // The cars take indices 0 to 2, matching the session's three slots, so all of them count as
    // present.
    for (int i = 0; i < 3; ++i)
        m_cars[i]->pVehicle->m_iNetworkIndex = i;
    StartTheRace();
    EXPECT_EQ(pSession->m_iRacingStarts, 1);
    // Another second of racing: the start is told once, when the state changes, and not again with
    // each frame.
    RunFrames(8, 0.125f);
    EXPECT_EQ(pSession->m_iRacingStarts, 1);
}

TEST_F(Va2RaceFlowTest, ASpectatorsRaceEndsWhenTheSessionHasItsResultsOrNoCarRaces)
{
    QMUGameEngine engine;
    auto pOwned = std::make_unique<RaceSession>();
    RaceSession* pSession = pOwned.get();
    engine.SetNetworkManager(std::move(pOwned));
    // Slot 0 is the local one, so this makes the local player a watcher although a car holds the
    // same index.
    pSession->m_aSlots[0].bSpectator = true;
    for (int i = 0; i < 3; ++i)
        m_cars[i]->pVehicle->m_iNetworkIndex = i;
    StartTheRace();

    // A finished car does not end a watched race, not even the one in the watcher's slot.
    m_cars[0]->pStats->m_bFinished = true;
    m_cars[0]->pStats->m_iRunningTime = 60000;
    // In a game without a session this finish would end the race, as car 0 is the player's. For a
    // watcher it must not.
    m_pRace->UpdateRanking();
    EXPECT_EQ(m_pRace->GetState(), Va2Race::STATE_RACING);

    // Nothing about the cars changes between the two rankings, so the session's state alone ends
    // the race.
    pSession->m_iState = 14;
    m_pRace->UpdateRanking();
    EXPECT_EQ(m_pRace->GetState(), Va2Race::STATE_FINISHED) << "the session finished the race";
    EXPECT_EQ(m_manager.m_iEnds, 1);
}

TEST_F(Va2RaceFlowTest, ASpectatorsRaceEndsWhenNoCarIsLeftRacing)
{
    QMUGameEngine engine;
    auto pOwned = std::make_unique<RaceSession>();
    // Set before the session is moved into the engine, since pOwned is empty afterwards.
    pOwned->m_aSlots[0].bSpectator = true;
    engine.SetNetworkManager(std::move(pOwned));
    for (int i = 0; i < 3; ++i)
        m_cars[i]->pVehicle->m_iNetworkIndex = i;
    StartTheRace();
    // First with all three slots filled, to show that watching does not end the race by itself.
    m_pRace->UpdateRanking();
    ASSERT_EQ(m_pRace->GetState(), Va2Race::STATE_RACING);
    // The cars' drivers left: their slots are empty.
    for (int i = 0; i < 3; ++i)
        m_cars[i]->pVehicle->m_iNetworkIndex = 7;
    // GetSlot(7) is null, so none of the cars counts as racing any more and the ranking closes the
    // race.
    m_pRace->UpdateRanking();
    EXPECT_EQ(m_pRace->GetState(), Va2Race::STATE_FINISHED);
}

TEST_F(Va2RaceFlowTest, OnTheMultiPathEveryRacingCarsTimeFollowsTheRaceClock)
{
    QorTest::ActorScope route("Multipath");
    Va2MultiPath* pMultiPath = QorTest::AddComponent<Va2MultiPath>(*route);
    // Having a multi-path is what makes the race advance the statistics; without one the running
    // times stay at 0.
    m_pRace->SetMultiPath(pMultiPath);
    // Car 1 is a local player's car, so that its finish further down ends the race.
    m_cars[1]->pVehicle->SetControl(Va2ControlKind::FromIndex(Va2ControlKind::Human));
    StartTheRace();
    // A lap begun at 200 ms: at a race time of 500 the elapsed time is 500 - 200 = 300, while the
    // other cars still measure from 0.
    m_cars[2]->pStats->m_iLapStart = 200;
    RunFrames(25, 0.02f);
    EXPECT_EQ(m_pRace->GetRaceTime(), 500);
    EXPECT_EQ(m_cars[0]->pStats->m_iRunningTime, 500);
    EXPECT_EQ(m_cars[0]->pStats->m_iElapsed, 500);
    EXPECT_EQ(m_cars[2]->pStats->m_iElapsed, 300) << "elapsed since the lap start";

    m_cars[1]->pStats->m_bFinished = true;
    m_cars[1]->pStats->m_iRunningTime = 480;
    // No explicit ranking is needed here: this one frame takes car 0 on to 520, leaves the
    // finished car at 480 and ends the race.
    RunFrames(1, 0.02f);
    EXPECT_EQ(m_cars[0]->pStats->m_iRunningTime, 520);
    EXPECT_EQ(m_cars[1]->pStats->m_iRunningTime, 480) << "a finished car's time stays";
    EXPECT_EQ(m_pRace->GetState(), Va2Race::STATE_FINISHED);
}

TEST_F(Va2RaceFlowTest, TheMusicStartsHeldAndPlaysFromTheFirstFrameThatIsNotPaused)
{
    Audio::AudioDriver::ResetInstance(true);
    Audio::IAudioDriver* pAudio = Audio::GetAudioDriver();
    ASSERT_NE(pAudio, nullptr);
    m_pRace->PlayMusic();
    // Channel 0 means that no music plays, so a real channel has to differ from it.
    EXPECT_EQ(m_pRace->GetMusicChannel(), 0u) << "a race without music plays none";

    m_pRace->m_music.m_sPath = "DATA:/MUSIC/STAGE1.OGG";
    m_pRace->PlayMusic();
    const uint32_t uChannel = m_pRace->GetMusicChannel();
    ASSERT_NE(uChannel, 0u);
    // PlayMusic opens the stream but holds it; Manage lets it go in the first frame without the
    // pause flag.
    EXPECT_TRUE(pAudio->IsStreamPaused(uChannel));

    Context().SetFlag(Game::GC_FLAG_PAUSED, true);
    RunFrames(1, 0.125f);
    EXPECT_TRUE(pAudio->IsStreamPaused(uChannel)) << "still held while the game is paused";
    Context().SetFlag(Game::GC_FLAG_PAUSED, false);
    RunFrames(1, 0.125f);
    EXPECT_TRUE(pAudio->IsStreamPlaying(uChannel));
    EXPECT_FALSE(pAudio->IsStreamPaused(uChannel));

    m_pRace->PlayMusic();
    // The old channel has to stop here, because the race keeps only one channel and will know just
    // the new one.
    EXPECT_FALSE(pAudio->IsStreamPlaying(uChannel)) << "playing again stops the music that played";
    const uint32_t uSecond = m_pRace->GetMusicChannel();
    // The second stream starts held like the first, so it needs a frame before it can be heard.
    RunFrames(1, 0.125f);
    EXPECT_TRUE(pAudio->IsStreamPlaying(uSecond));
    m_pRace->Stop(Context());
    EXPECT_FALSE(pAudio->IsStreamPlaying(uSecond)) << "the music stops with the race";
    Audio::AudioDriver::ResetInstance(true);
}

TEST_F(Va2RaceFlowTest, AResetGivesAPlayersCarBackToThePlayer)
{
    // The AI drove the player's car over the line at the end of the last run.
    Va2Vehicle* pVehicle = m_cars[0]->pVehicle;
    pVehicle->SetControl(Va2ControlKind::FromIndex(Va2ControlKind::Human));
    auto* pHuman = QorTest::AddComponent<Va2HumanController>(*m_cars[0]->actor);
    auto* pVirtual = QorTest::AddComponent<Va2VirtualController>(*m_cars[0]->actor);
    pHuman->SetVehicle(pVehicle);
    pVirtual->SetVehicle(pVehicle);
    // Links the player's controller to the AI controller on the same car, so the reset can find
    // the one that must let go.
    pHuman->m_pAIController = pVirtual;
    pHuman->SetControlEnabled(false);
    pVirtual->SetControlEnabled(true);
    // State 1 tells that the AI drives the car; enabling the virtual controller set it. Checked
    // first, so that the reset has something to undo.
    ASSERT_TRUE(pVehicle->GetState(1));
    // A second player's car, with no AI driver of its own.
    Va2Vehicle* pSecond = m_cars[2]->pVehicle;
    pSecond->SetControl(Va2ControlKind::FromIndex(Va2ControlKind::Human));
    QorTest::AddComponent<Va2HumanController>(*m_cars[2]->actor)->SetVehicle(pSecond);
    // Set by hand, as this car has no virtual controller to do it. The reset must clear it even
    // with no AI controller to switch off.
    pSecond->m_abState[1] = true;

    m_pRace->Reset();
    EXPECT_FALSE(pSecond->GetState(1));
    EXPECT_TRUE(pHuman->IsControlEnabled()) << "the player drives again";
    EXPECT_FALSE(pVirtual->IsControlEnabled()) << "the AI lets go";
    EXPECT_FALSE(pVehicle->GetState(1)) << "no AI driving on a player's car";
    EXPECT_TRUE(m_cars[1]->pVehicle->GetState(1)) << "an AI car keeps its driver";
}

namespace {

// The race order as the race first decided it, pair by pair from the cars themselves: the
// reference the ranking is held to.
int ReferenceRaceOrder(const Va2Race& race, const Va2VehicleRaceStats* pA, const Va2VehicleRaceStats* pB,
                       bool bNetwork)
{
    // Takes the vehicle from the actor and not from the statistics' own pointer, so the reference
    // does not depend on a field the race maintains.
    const auto vehicleOf = [](const Va2VehicleRaceStats* p) {
        return GameServices::GetComponent<Va2Vehicle>(p->GetOwner());
    };
    const Va2Vehicle* pVa = vehicleOf(pA);
    const Va2Vehicle* pVb = vehicleOf(pB);
    // Statistics without a vehicle count as having a running engine. The engine is compared first
    // and outweighs everything below.
    const bool bAliveA = !pVa || pVa->IsMotorAlive();
    const bool bAliveB = !pVb || pVb->IsMotorAlive();
    if (bAliveA != bAliveB)
        return bAliveA ? -1 : 1;
    const Game::GameEngine* pEngine = Game::GameEngine::s_pInstance;
    const Game::NetworkManager* pNetwork = pEngine ? pEngine->GetNetworkManager() : nullptr;
    // A finished car is out when it has no time. An unfinished one can be out only in a network
    // game, when its index has no slot in the session.
    auto isOut = [&](const Va2VehicleRaceStats* p) {
        if (p->IsFinished())
            return p->m_iRunningTime <= 0;
        return bNetwork && !(pNetwork && pNetwork->GetSlot(vehicleOf(p)->m_iNetworkIndex) != nullptr);
    };
    const bool bOutA = isOut(pA);
    const bool bOutB = isOut(pB);
    if (bOutA != bOutB)
        return bOutA ? 1 : -1;
    if (pA->IsFinished() != pB->IsFinished())
        return pA->IsFinished() ? -1 : 1;
    // Both are finished with a time here, so they keep the order of the ranks they held before
    // this ranking.
    if (pA->IsFinished())
        return pA->m_iRank - pB->m_iRank;
    const float fA = race.GetRemainingDistance(*pA);
    const float fB = race.GetRemainingDistance(*pB);
    // A distance that is not a number fails both comparisons and gives 0, a tie, which the stable
    // sort settles by the order of registration.
    if (fA < fB)
        return -1;
    return fA > fB ? 1 : 0;
}

} // namespace

// Eight cars over a long race of overtakes, dead heats, dead engines, finishes, cars out of the
// session and distances that are not numbers: after every ranking the order, ranks and
// neighbours are those of sorting the registered cars stably by the race order.
TEST_F(Va2RaceFlowTest, TheRankingIsTheStableSortOfTheRegisteredCarsFrameAfterFrame)
{
    for (const bool bSessionGame : {false, true}) {
        SCOPED_TRACE(bSessionGame ? "session" : "alone");
        // A new engine for each pass; in the first pass it has no network manager, so the slots
        // play no part.
        QMUGameEngine engine;
        if (bSessionGame)
            engine.SetNetworkManager(std::make_unique<RaceSession>());
        // Adds five cars to the fixture's three. The second pass finds all eight already there and
        // adds none.
        while (m_cars.size() < 8) {
            m_cars.push_back(std::make_unique<Car>("Car" + std::to_string(m_cars.size())));
            m_manager.m_aVehicles.push_back(m_cars.back()->pVehicle);
            m_cars.back()->pVehicle->m_uPlayerIndex = static_cast<uint8_t>(m_cars.size() - 1);
        }
        for (size_t i = 0; i < m_cars.size(); ++i) {
            m_cars[i]->pVehicle->SetControl(Va2ControlKind::FromIndex(Va2ControlKind::AI));
            // The indices run from 1 to 8, but the session has slots 0 to 2. In the session pass
            // cars 0 and 1 therefore have a slot at the start, and the others rank as out of it.
            m_cars[i]->pVehicle->m_iNetworkIndex = static_cast<int>(i) + 1; // slot 0, the local one, has no car
            m_cars[i]->pVehicle->m_fCurrentMotorLife = 100.f;
        }
        StartTheRace();
        ASSERT_EQ(m_pRace->GetVehicleCount(), 8);

        // A fixed seed gives the same race on each run, so a failing frame can be reached again.
        uint32_t uSeed = 12345u;
        // A small generator whose unsigned arithmetic wraps by definition. The low 8 bits are
        // dropped because they repeat soonest in a generator of this kind; the result lies from 0
        // to uRange - 1.
        const auto next = [&uSeed](uint32_t uRange) {
            uSeed = uSeed * 1664525u + 1013904223u;
            return (uSeed >> 8) % uRange;
        };
        float afSpeed[8];
        for (int i = 0; i < 8; ++i) {
            m_cars[i]->pStats->m_fDistanceLeftInLap = 5000.f - 10.f * static_cast<float>(i); // grid order
            // Speeds from 25 to 29.95, close enough together that the gaps of 10 on the grid
            // change slowly.
            afSpeed[i] = 25.f + static_cast<float>(next(100)) * 0.05f;
        }
        int iKept = 0, iChanged = 0;
        std::vector<Va2VehicleRaceStats*> before(8);
        for (int iFrame = 0; iFrame < 3000; ++iFrame) {
            for (int i = 0; i < 8; ++i) {
                Va2VehicleRaceStats& stats = *m_cars[i]->pStats;
                if (stats.IsFinished())
                    continue;
                if (next(200) == 0)
                    afSpeed[i] = 20.f + static_cast<float>(next(200)) * 0.1f; // a new pace: overtakes
                // A distance that is not a number lasts for one ranking: a later case sets it, and
                // the next frame replaces it here if the car is still racing.
                if (std::isnan(stats.m_fDistanceLeftInLap))
                    stats.m_fDistanceLeftInLap = 2000.f;
                // One frame is a sixtieth of a second, so a speed of 30 takes off 0.5.
                stats.m_fDistanceLeftInLap -= afSpeed[i] / 60.f;
            }
            const int iCar = static_cast<int>(next(8));
            const int iOther = static_cast<int>(next(8));
            Va2VehicleRaceStats& stats = *m_cars[iCar]->pStats;
            // Eight of the sixty outcomes do something. In the other frames the cars just drive
            // on, which leaves many rankings with an unchanged order.
            switch (next(60)) {
            case 0: // a dead heat
                stats.m_fDistanceLeftInLap = m_cars[iOther]->pStats->m_fDistanceLeftInLap;
                break;
            case 1:
                m_cars[iCar]->pVehicle->m_fCurrentMotorLife = -1.f;
                break;
            case 2:
                m_cars[iCar]->pVehicle->m_fCurrentMotorLife = 100.f;
                break;
            case 3: // a finish, with a time or out without one; the ranks of finished cars tie too
                if (!stats.IsFinished()) {
                    stats.m_bFinished = true;
                    // About one finish in four has no time and puts the car out. The other times
                    // grow with the frame, so a later finish has a longer one.
                    stats.m_iRunningTime = next(4) == 0 ? 0 : 60000 + iFrame;
                    // Sometimes takes over another car's rank, so that two finished cars can tie
                    // and the order of registration has to decide.
                    if (next(3) == 0)
                        stats.m_iRank = m_cars[iOther]->pStats->m_iRank;
                }
                break;
            case 4: // back into the race
                stats.m_bFinished = false;
                stats.m_iRunningTime = iFrame;
                break;
            case 5:
                stats.m_fDistanceLeftInLap = std::numeric_limits<float>::quiet_NaN();
                break;
            case 6:
                m_cars[iCar]->pVehicle->m_iNetworkIndex = 7; // left the session
                break;
            case 7:
                m_cars[iCar]->pVehicle->m_iNetworkIndex = 1 + iCar;
                break;
            default:
                break;
            }
            // The reference: the registered cars, stably sorted.
            std::vector<Va2VehicleRaceStats*> expected;
            // The reference must be built before UpdateRanking, because the race order reads
            // m_iRank and the ranking rewrites it. The cars go in as registered, the order in
            // which ties are to stay.
            for (int i = 0; i < Va2Race::kMaxVehicles; ++i)
                if (Va2VehicleRaceStats* p = m_pRace->GetRegisteredStats(i))
                    expected.push_back(p);
            std::stable_sort(expected.begin(), expected.end(),
                             [&](const Va2VehicleRaceStats* a, const Va2VehicleRaceStats* b) {
                                 return ReferenceRaceOrder(*m_pRace, a, b, bSessionGame) < 0;
                             });
            // The old order is kept to tell afterwards whether this ranking changed anything.
            for (int i = 0; i < 8; ++i)
                before[i] = m_pRace->GetRankedStats(i);
            m_pRace->UpdateRanking();
            // A finished race is not ranked again, so without this all the later frames would
            // compare against an old order.
            m_pRace->ForceState(Va2Race::STATE_RACING); // a finish may have ended it
            std::vector<Va2VehicleRaceStats*> ranked;
            for (int i = 0; i < 8; ++i)
                ranked.push_back(m_pRace->GetRankedStats(i));
            // Stops at the first difference, since each frame builds on the ranks of the one
            // before and would only repeat the failure.
            ASSERT_EQ(ranked, expected) << "frame " << iFrame;
            (ranked == before ? iKept : iChanged)++;
            // Adding 8 before the remainder closes the ring: position -1 becomes 7, the last car,
            // and position 8 becomes 0, the leader.
            const auto vehicleAt = [&expected](int i) {
                return GameServices::GetComponent<Va2Vehicle>(expected[(i + 8) % 8]->GetOwner());
            };
            for (int i = 0; i < 8; ++i) {
                EXPECT_EQ(expected[i]->m_iRank, i);
                EXPECT_EQ(expected[i]->m_pCarAhead, vehicleAt(i - 1));
                EXPECT_EQ(expected[i]->m_pCarBehind, vehicleAt(i + 1));
            }
            // A position past the last ranked car gives null and not a leftover entry.
            EXPECT_EQ(m_pRace->GetRankedStats(8), nullptr);
        }
        // both ways through the ranking were taken, many times
        EXPECT_GT(iKept, 1000);
        // Makes sure that the run held enough real changes of order; a ranking that seldom changed
        // would prove little.
        EXPECT_GT(iChanged, 100);
        // Clears the finishes and dead engines this pass left behind, so the second pass starts
        // from running cars.
        for (auto& pCar : m_cars) {
            pCar->pStats->Reset();
            pCar->pVehicle->m_fCurrentMotorLife = 100.f;
        }
    }
}
