// The game car's recovery rules on a built car: when each rule puts the car back on the
// road (and not a frame before), the grace without chassis collisions or breakable damage,
// where the car goes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "components/ComponentTestFixture.h"
#include "game/race/QorRace.h"
#include "game/race/QorVehicleRaceStats.h"
#include "game/vehicle/QorVehicle.h"
#include "platform/input/InputManager.h"
#include "platform/engine/QMUGameEngine.h"
#include "platform/math/CatmullSpline.h"
#include "platform/online/NetworkManager.h"
#include "runtime/racing/vehicle/Va2BuiltCar.h"
#include "runtime/racing/vehicle/Va2VehicleBreakables.h"

namespace {

using Brenmor::Input::InputManager;
using Brenmor::Math::Vector3;

// Every simulated step lasts this long, so the loop counts below read as hundredths of a second:
// 110 iterations are 1.1 s.
constexpr float kFrame = 0.01f; // s

// A race whose state and checkpoint restarts the test sets.
class TestRace : public QorRace {
public:
    using QorRace::QorRace;
    // Writes the state field directly, so a test can jump between states without running a race up
    // to them.
    void SetState(int iState) { m_iState = iState; }
    bool CanRestartFromCheckpoint() const override { return m_bAllowRestart; }
    // Counts the call instead of restarting, so the tests see how often the car asked and the car
    // itself stays where it was.
    void RestartFromCheckpoint() override { ++m_iRestarts; }
    bool m_bAllowRestart = true;
    int m_iRestarts = 0;
};

// Public: the table of timed rules below reaches into it.
class QorVehicleRecoveryTest : public ::testing::Test {
public:
    // Builds a started human-driven car and a race already in its racing state, which is what most
    // rules need before they act. The checks are EXPECT because ASSERT returns from its function
    // and cannot be used in a constructor.
    QorVehicleRecoveryTest() : m_car("RecoveryCar"), m_raceActor("Race")
    {
        m_pStats = m_car.AddToCar<QorVehicleRaceStats>();
        m_pVehicle = m_car.AddToCar<QorVehicle>();
        EXPECT_EQ(0, m_car.Start());
        Brenmor::GameServices::CreationDesc desc;
        EXPECT_EQ(0, m_pVehicle->PostObjectInit(desc));
        EXPECT_EQ(0, m_pVehicle->Start(QorTest::EditModeScope::Context()));
        // Hold actions work for a human-driven car; the test that switches this to AI sees them
        // stop.
        m_pVehicle->m_control.SetValue(Va2ControlKind::Human);
        m_pRace = QorTest::AddComponent<TestRace>(*m_raceActor);
        m_pRace->Start(QorTest::EditModeScope::Context());
        m_pRace->SetState(Va2Race::STATE_RACING);
        // a straight line under the car, along its forward axis (-Y)
        m_line.AddCp({0.f, 200.f, 0.f});
        // The order of the control points gives the line its direction: y falls from 200 to -400,
        // so a car put back on the line must face -Y.
        m_line.AddCp({0.f, 0.f, 0.f});
        m_line.AddCp({0.f, -200.f, 0.f});
        m_line.AddCp({0.f, -400.f, 0.f});
        m_line.Rebuild();
    }
    // Runs while the car and race actors are still alive, so both components can be stopped before
    // their owners go. The input manager is shared between tests and is reset so that a held
    // button does not carry over.
    ~QorVehicleRecoveryTest() override
    {
        m_pRace->Stop(QorTest::EditModeScope::Context());
        m_pVehicle->Stop(QorTest::EditModeScope::Context());
        InputManager::ResetInstance();
    }

    // Sets a button to full scale or to zero, and runs the input update so that the next
    // UpdateHoldActions sees it. The button then stays as set until the next call, so a test can
    // step many frames after one Hold. The table below uses event 109 for respawn and 119 for
    // restart.
    static void Hold(uint32_t uEvent, bool bHeld)
    {
        InputManager::GetInstance()->InjectEvent(uEvent, bHeld ? Brenmor::Input::kEventScale : 0);
        InputManager::GetInstance()->Update();
    }
    void PlaceCar(const Brenmor::Math::Matrix34& pose) { m_car.m_pCar->Teleport(pose); }
    // The count keeps growing through a test, so tests with several cases compare it before and
    // after a step.
    int Respawns() const { return m_pStats->m_iRespawnCount; }

    Va2Test::BuiltCar m_car;
    QorTest::ActorScope m_raceActor;
    QorVehicleRaceStats* m_pStats = nullptr;
    QorVehicle* m_pVehicle = nullptr;
    TestRace* m_pRace = nullptr;
    Brenmor::GameServices::CatmullSpline m_line;
};

// Each rule with its condition held frame after frame: what it does must happen in the
// first frame past its time, never before.
struct TimedRule {
    const char* pName;
    float fTime; // s the condition must last
    std::function<void(QorVehicleRecoveryTest&)> setUp;
    // The elapsed time includes the frame being run, so the first call gets 0.01 s and not 0.
    std::function<void(QorVehicleRecoveryTest&, float fElapsed)> frame; // one frame of the rule
    // Must give 0 until the rule acts and 1 once it has acted a single time; the test compares
    // with exactly these values.
    std::function<int(QorVehicleRecoveryTest&)> outcome;               // counts what the rule did
};

// The parameter is an index into kTimedRules rather than a rule, so this class can stand before
// the table and the table can point at UpsideDown.
class QorVehicleRecoveryTimed : public QorVehicleRecoveryTest, public ::testing::WithParamInterface<int> {
public:
    // Static, so that its address fits the table's setUp and the plain fixture's tests can call it
    // too.
    static void UpsideDown(QorVehicleRecoveryTest& t)
    {
        Brenmor::Math::Matrix34 pose;
        // X and Z are flipped and Y is kept, which is half a turn about the car's long axis. Two
        // flipped axes leave the determinant at 1, so the pose is still a rotation and not a
        // mirror image.
        pose.yAxis = {0.f, 1.f, 0.f};
        pose.xAxis = {-1.f, 0.f, 0.f};
        pose.zAxis = {0.f, 0.f, -1.f}; // on its roof
        pose.translation = {0.f, 0.f, 1.5f};
        t.PlaceCar(pose);
    }
};

// Test names carry the index of the row, so a rule inserted in the middle renumbers those after
// it.
const TimedRule kTimedRules[] = {
    {"respawn button", 1.f, [](QorVehicleRecoveryTest&) { QorVehicleRecoveryTest::Hold(109, true); },
     [](QorVehicleRecoveryTest& t, float) { t.m_pVehicle->UpdateHoldActions(kFrame); },
     [](QorVehicleRecoveryTest& t) { return t.m_pVehicle->m_bRespawnRequest ? 1 : 0; }},
    {"restart button", 1.f, [](QorVehicleRecoveryTest&) { QorVehicleRecoveryTest::Hold(119, true); },
     [](QorVehicleRecoveryTest& t, float) { t.m_pVehicle->UpdateHoldActions(kFrame); },
     [](QorVehicleRecoveryTest& t) { return t.m_pRace->m_iRestarts; }},
    {"stuck, forward then reverse", 1.5f,
     [](QorVehicleRecoveryTest& t) { t.m_car.Vehicle()->mDriveDynData.setAnalogInput(0, 1.f); },
     [](QorVehicleRecoveryTest& t, float fElapsed) {
         // Set again in each frame, so the condition holds whatever the check does with the flag.
         t.m_pVehicle->m_bContact = true;
         // The first half second counts as trying forward and the rest as trying in reverse. Both
         // are needed, as a car that tries one direction only is not put back. The 1.5 s cover the
         // two together: the time spent forward is not lost at the change.
         t.m_pVehicle->m_pVehicleSDK->m_driveInputs.m_bReverseEngaged = fElapsed > 0.5f;
         t.m_pVehicle->CheckStuck(kFrame);
     },
     [](QorVehicleRecoveryTest& t) { return t.Respawns(); }},
    {"upside down", 2.f, &QorVehicleRecoveryTimed::UpsideDown,
     [](QorVehicleRecoveryTest& t, float) {
         t.m_pVehicle->m_bContact = true;
         // A wheel on the ground would keep the car where it is, so this must be false for the
         // rule's time to run.
         t.m_pVehicle->m_bWheelsGroundedLastFrame = false;
         t.m_pVehicle->CheckUpsideDown(kFrame);
     },
     [](QorVehicleRecoveryTest& t) { return t.Respawns(); }},
    {"driving the wrong way", 3.f, [](QorVehicleRecoveryTest& t) { t.m_pRace->m_fReverseTimeBeforeRespawn = 3.f; },
     [](QorVehicleRecoveryTest& t, float fElapsed) {
         // The test supplies the wrong-way time itself, so this row checks the comparison with the
         // race's limit and not how the time is gathered. The limit set above has to equal the
         // row's own 3 s.
         t.m_pVehicle->m_fWrongWayTime = fElapsed;
         t.m_pVehicle->CheckWrongWayAndDistance();
     },
     [](QorVehicleRecoveryTest& t) { return t.Respawns(); }},
};

// Runs the rule up to just short of its time and demands that nothing happened, then gives it
// three more frames to act exactly once.
TEST_P(QorVehicleRecoveryTimed, ActsInTheFirstFramePastItsTimeAndNotBefore)
{
    const TimedRule& rule = kTimedRules[GetParam()];
    SCOPED_TRACE(rule.pName);
    rule.setUp(*this);
    // One frame is held back because a timer summed from 0.01 s steps can land on either side of
    // the limit. For the 1 s rules this gives 100 - 1 = 99 frames that must do nothing.
    const int iBefore = static_cast<int>(std::floor(rule.fTime / kFrame)) - 1; // frames surely within the time
    int iFrame = 0;
    for (; iFrame < iBefore; ++iFrame) {
        rule.frame(*this, (iFrame + 1) * kFrame);
        ASSERT_EQ(0, rule.outcome(*this)) << "acted after " << (iFrame + 1) * kFrame << " s";
    }
    // Stops at the first frame in which the rule acts. For a 1 s rule these are at most frames
    // 100, 101 and 102, which leaves room for rounding in the timer.
    for (; iFrame < iBefore + 3 && rule.outcome(*this) == 0; ++iFrame)
        rule.frame(*this, (iFrame + 1) * kFrame);
    EXPECT_EQ(1, rule.outcome(*this)) << "not acted once by " << iFrame * kFrame << " s";
}

// Range leaves out its end value, so the indices run from 0 to the last row, and a new row is
// picked up without a change here.
INSTANTIATE_TEST_SUITE_P(Rules, QorVehicleRecoveryTimed,
                         ::testing::Range(0, static_cast<int>(std::size(kTimedRules))));

TEST_F(QorVehicleRecoveryTest, RespawnButtonCountsOnlyAfterARelease)
{
    Hold(109, true);
    // 90 frames are 0.9 s, just short of the 1 s the button needs.
    for (int i = 0; i < 90; ++i)
        m_pVehicle->UpdateHoldActions(kFrame);
    Hold(109, false);
    // The release takes effect when an update sees the button up; that update puts the timer back
    // to 0, so the next press starts from nothing.
    m_pVehicle->UpdateHoldActions(kFrame);
    EXPECT_FALSE(m_pVehicle->m_bRespawnRequest) << "0.9 s and a release do nothing";
    EXPECT_EQ(0.f, m_pVehicle->m_fHoldTimer);

    Hold(109, true);
    // 110 frames are 1.1 s, enough to pass the limit with some to spare.
    for (int i = 0; i < 110; ++i)
        m_pVehicle->UpdateHoldActions(kFrame);
    ASSERT_TRUE(m_pVehicle->m_bRespawnRequest);
    m_pVehicle->Respawn();
    EXPECT_FALSE(m_pVehicle->m_bRespawnRequest);
    // Held for twice the needed time without effect: Respawn leaves the hold timer at -1, and the
    // button has to be seen up before holding it counts again.
    for (int i = 0; i < 200; ++i)
        m_pVehicle->UpdateHoldActions(kFrame);
    EXPECT_FALSE(m_pVehicle->m_bRespawnRequest) << "still held since the respawn";
    Hold(109, false);
    m_pVehicle->UpdateHoldActions(kFrame);
    Hold(109, true);
    for (int i = 0; i < 110; ++i)
        m_pVehicle->UpdateHoldActions(kFrame);
    EXPECT_TRUE(m_pVehicle->m_bRespawnRequest) << "pressed again after the release";
}

TEST_F(QorVehicleRecoveryTest, RestartHoldsRestartOncePerPressAndOnlyWhereTheRaceAllowsIt)
{
    m_pRace->m_bAllowRestart = false;
    Hold(119, true);
    // Held for 1.5 s, so the refusal of the race and not a short press explains the count of 0.
    for (int i = 0; i < 150; ++i)
        m_pVehicle->UpdateHoldActions(kFrame);
    EXPECT_EQ(0, m_pRace->m_iRestarts);

    m_pRace->m_bAllowRestart = true;
    // The button is still down from the refused attempt, so it is let go first and the loop starts
    // with a fresh press.
    Hold(119, false);
    m_pVehicle->UpdateHoldActions(kFrame);
    for (int iPress = 1; iPress <= 3; ++iPress) {
        Hold(119, true);
        for (int i = 0; i < 300; ++i) // held 3 s: still one restart
            m_pVehicle->UpdateHoldActions(kFrame);
        EXPECT_EQ(iPress, m_pRace->m_iRestarts);
        EXPECT_EQ(iPress, m_pStats->m_iRestartCount);
        // A restart from a checkpoint forgets the last pace note distance, as a respawn does.
        EXPECT_EQ(-1.f, m_pVehicle->m_paceNotesBox.m_fLastDistance);
        Hold(119, false);
        m_pVehicle->UpdateHoldActions(kFrame);
    }
}

TEST_F(QorVehicleRecoveryTest, NoHoldActionOutsideRacingOrForACarThePlayerDoesNotDrive)
{
    m_pRace->SetState(Va2Race::STATE_COUNTDOWN);
    Hold(109, true);
    for (int i = 0; i < 150; ++i)
        m_pVehicle->UpdateHoldActions(kFrame);
    EXPECT_FALSE(m_pVehicle->m_bRespawnRequest);
    m_pRace->SetState(Va2Race::STATE_RACING);
    m_pVehicle->m_control.SetValue(Va2ControlKind::AI);
    // A request is planted by hand, so the check below proves that a pending one is cleared for an
    // AI car, and not merely that no new one arises. The button is still held and the race is back
    // in its racing state, which leaves the control kind as the cause.
    m_pVehicle->m_bRespawnRequest = true;
    for (int i = 0; i < 150; ++i)
        m_pVehicle->UpdateHoldActions(kFrame);
    EXPECT_FALSE(m_pVehicle->m_bRespawnRequest);
}

TEST_F(QorVehicleRecoveryTest, StuckTryingOnlyForwardNeverRespawns)
{
    m_car.Vehicle()->mDriveDynData.setAnalogInput(0, 1.f);
    // 500 frames are 5 s, more than three times the 1.5 s after which a car tried in both
    // directions is put back.
    for (int i = 0; i < 500; ++i) {
        m_pVehicle->m_bContact = true;
        m_pVehicle->CheckStuck(kFrame);
    }
    EXPECT_EQ(0, Respawns());
    // The value 1 stands for forward alone; the missing second direction is what keeps the car
    // from being put back.
    EXPECT_EQ(1u, m_pVehicle->m_uStuckDirections);
}

// Only a car that barely moves (below 0.15 m/s) while the player presses a pedal counts as
// stuck; at that speed or above it is driving, and what it counted so far is forgotten.
TEST_F(QorVehicleRecoveryTest, StuckCountsOnlyBelowAWalkingPaceOfTheChassis)
{
    struct Case {
        float fSpeed; // m/s
        bool bStuck;
    };
    const Case kCases[] = {{0.f, true}, {0.149f, true}, {0.15f, false}, {0.151f, false}, {2.f, false}};
    m_car.Vehicle()->mDriveDynData.setAnalogInput(0, 1.f);
    for (const Case& c : kCases) {
        // Direction and timer start out non-zero, so forgetting them is visible. A stuck car goes
        // on from 0.5 s to 0.51 s, a driving one drops to 0.
        m_pVehicle->m_uStuckDirections = 1; // counted as stuck forward the frame before
        m_pVehicle->m_fStuckTimer = 0.5f;
        m_car.Chassis()->SetLinearVelocity({0.f, -c.fSpeed, 0.f});
        m_pVehicle->m_bContact = true;
        m_pVehicle->CheckStuck(kFrame);
        EXPECT_EQ(m_pVehicle->m_uStuckDirections != 0, c.bStuck) << c.fSpeed << " m/s";
        EXPECT_FLOAT_EQ(m_pVehicle->m_fStuckTimer, c.bStuck ? 0.5f + kFrame : 0.f) << c.fSpeed << " m/s";
    }
}

TEST_F(QorVehicleRecoveryTest, OnItsRoofWithAWheelOnTheGroundItStays)
{
    QorVehicleRecoveryTimed::UpsideDown(*this);
    // 400 frames are 4 s, twice the rule's time. The timer must still be 0 at the end, so the
    // grounded wheel keeps it from running at all.
    for (int i = 0; i < 400; ++i) {
        m_pVehicle->m_bContact = true;
        m_pVehicle->m_bWheelsGroundedLastFrame = true;
        m_pVehicle->CheckUpsideDown(kFrame);
    }
    EXPECT_EQ(0, Respawns());
    EXPECT_EQ(0.f, m_pVehicle->m_fUpsideDownTimer);
}

TEST_F(QorVehicleRecoveryTest, DrivingTheWrongWayDuringTheCountdownNeverRespawns)
{
    m_pRace->SetState(Va2Race::STATE_COUNTDOWN);
    m_pRace->m_fReverseTimeBeforeRespawn = 1.f;
    // Ten times the limit of 1 s, so the countdown alone holds the rule back.
    m_pVehicle->m_fWrongWayTime = 10.f;
    m_pVehicle->CheckWrongWayAndDistance();
    EXPECT_EQ(0, Respawns());
}

// "Spline Square Distance Respawn" 20: a player car (margin -5) respawns past 15 m, an AI
// car (margin 0) past 20 m.
TEST_F(QorVehicleRecoveryTest, TooFarFromTheRacingLineRespawnsPastTheCarsAllowance)
{
    struct Case {
        float fMargin;   // m
        float fOffset;   // m sideways from the line
        bool bRespawns;
    };
    // The limit is the race's 20 m plus the margin, 20 - 5 = 15 m or 20 + 0 = 20 m, and each is
    // tried 0.1 m to either side.
    const Case cases[] = {{-5.f, 14.9f, false}, {-5.f, 15.1f, true}, {0.f, 19.9f, false}, {0.f, 20.1f, true}};
    // Despite its name the setting is compared as plain metres: at 14.9 m the car stays, although
    // 14.9 squared is about 222.
    m_pRace->m_fSplineSquareDistanceRespawn = 20.f;
    // Keeps the wrong-way rule, which the same call checks, out of these cases.
    m_pRace->m_fReverseTimeBeforeRespawn = 100.f;
    m_pVehicle->m_pRacingLine = &m_line;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "margin " << c.fMargin << ", offset " << c.fOffset);
        Brenmor::Math::Matrix34 pose;
        // At y = -50 the car is beside the inside of the straight line, so the sideways offset is
        // its whole distance. It is placed anew for each case because a respawn moves it onto the
        // line.
        pose.translation = {c.fOffset, -50.f, 0.f};
        PlaceCar(pose);
        m_pVehicle->m_fDistanceRespawnMargin = c.fMargin;
        const int iBefore = Respawns();
        m_pVehicle->CheckWrongWayAndDistance();
        EXPECT_EQ(c.bRespawns ? 1 : 0, Respawns() - iBefore);
    }
    m_pRace->m_bDistanceRespawnEnable = false;
    Brenmor::Math::Matrix34 pose;
    // The margin is still 0 from the last case, so 60 m is three times the allowance and only the
    // switch can keep the car there.
    pose.translation = {60.f, -50.f, 0.f};
    PlaceCar(pose);
    const int iBefore = Respawns();
    m_pVehicle->CheckWrongWayAndDistance();
    EXPECT_EQ(iBefore, Respawns()) << "the race switched the rule off";
}

TEST_F(QorVehicleRecoveryTest, RespawnPutsTheCarOnItsLineFacingAlongItWithOneSecondWithoutChassisCollisions)
{
    m_pVehicle->m_pRacingLine = &m_line;
    Brenmor::Math::Matrix34 pose;
    pose.translation = {12.f, -80.f, 3.f};
    PlaceCar(pose);
    // A value other than -1, so the reset by Respawn shows.
    m_pVehicle->m_paceNotesBox.m_fLastDistance = 150.f;
    m_pVehicle->Respawn();
    const Vector3 p = m_car.m_pCar->GetPos();
    EXPECT_NEAR(0.f, p.x, 0.05f);
    EXPECT_NEAR(-80.f, p.y, 0.05f);
    const Vector3 forward = m_car.m_pCar->GetWorldTransform().TransformVector({0.f, -1.f, 0.f});
    EXPECT_NEAR(-1.f, forward.y, 1e-3f) << "facing down the line";
    EXPECT_EQ(-1.f, m_pVehicle->m_paceNotesBox.m_fLastDistance);
    // The negative timer is what makes a button still held wait for its release.
    EXPECT_EQ(-1.f, m_pVehicle->m_fHoldTimer);
    EXPECT_EQ(1, Respawns());

    ASSERT_TRUE(m_car.m_pBody->GetDisableCollision());
    // 98 frames are 0.98 s, two short of the second. The three that follow reach 1.01 s, so
    // rounding in the timer cannot upset either check.
    for (int i = 0; i < 98; ++i)
        m_pVehicle->UpdateCollisionGrace(kFrame);
    EXPECT_TRUE(m_car.m_pBody->GetDisableCollision()) << "still within the second";
    for (int i = 0; i < 3; ++i)
        m_pVehicle->UpdateCollisionGrace(kFrame);
    EXPECT_FALSE(m_car.m_pBody->GetDisableCollision());
}

TEST_F(QorVehicleRecoveryTest, TheGraceLastsWhileAnotherCarIsStillWhereTheCarWasPutBack)
{
    // another car driving through the place (the sample car's respawn sphere: 3 m, so 6 m
    // clear on one axis at least), and a replay's ghost car that never counts
    m_pVehicle->m_fRadiusSphereRespawn = 3.f;
    QorTest::ActorScope other("PassingCar");
    QorTest::AddComponent<QorVehicle>(*other);
    QorTest::ActorScope ghost("GhostCar");
    QorTest::AddComponent<QorVehicle>(*ghost)->m_bGhost = true;
    m_pVehicle->m_pRacingLine = &m_line;
    PlaceCar(Brenmor::Math::Matrix34());
    m_pVehicle->Respawn();
    // Taken after the respawn, as the other cars are placed relative to where the car was put, not
    // to where it came from.
    const Vector3 at = m_car.m_pCar->GetPos();
    const auto Put = [&](Brenmor::GameServices::Actor& actor, const Vector3& p) {
        Brenmor::Math::Matrix34 pose;
        pose.translation = p;
        actor.SetLocalTransform(pose);
    };
    // The ghost stays on this spot to the end of the test, so the collisions could not come back
    // if it counted.
    Put(*ghost, at);
    Put(*other, at + Vector3(0.f, 1.f, 0.f)); // inside the respawned car
    for (int i = 0; i < 150; ++i)
        m_pVehicle->UpdateCollisionGrace(kFrame);
    EXPECT_TRUE(m_car.m_pBody->GetDisableCollision()) << "still inside each other after 1.5 s";
    // Two spheres of 3 m need 6 m between their centres: 5 m still overlaps, the 6.5 m further
    // down is clear.
    Put(*other, at + Vector3(0.f, -5.f, 0.f));
    for (int i = 0; i < 20; ++i)
        m_pVehicle->UpdateCollisionGrace(kFrame);
    EXPECT_TRUE(m_car.m_pBody->GetDisableCollision()) << "5 m away: still too near";
    Put(*other, at + Vector3(0.f, -6.5f, 0.f));
    // The second has long passed, so just the other car held the grace open; 0.11 s is allowed for
    // the end to be noticed.
    for (int i = 0; i < 11; ++i)
        m_pVehicle->UpdateCollisionGrace(kFrame);
    EXPECT_FALSE(m_car.m_pBody->GetDisableCollision()) << "the other car has gone by; the ghost is no obstacle";
}

// A network game that the test says is running.
class RunningSession : public Brenmor::Game::NetworkManager {
public:
    bool IsSessionActive() const override { return true; }
};

// A car put back on the road may touch something at once: its parts take no damage until the
// grace ends, and then again only where a network race is under way.
TEST_F(QorVehicleRecoveryTest, TheBreakablePartsTakeNoDamageDuringTheGraceAndAgainAfterIt)
{
    auto* pBreakables = m_car.AddToCar<Va2VehicleBreakables>();
    // Tells whether the parts accept damage now. The list is emptied first, as a hit left from an
    // earlier call would pass for a new one.
    const auto Hit = [&] {
        pBreakables->m_frameHits.clear();
        pBreakables->ApplyDamage(CollisionLocation::Front, 100.f, false);
        return !pBreakables->m_frameHits.empty();
    };
    struct Case {
        const char* pName;
        bool bSession;
        int iStateAtGraceEnd;
        bool bDamageAfter;
    };
    const Case cases[] = {
        {"alone, racing", false, Va2Race::STATE_RACING, true},
        {"alone, on the start line", false, Va2Race::STATE_PRESTART, true},
        {"network, racing", true, Va2Race::STATE_RACING, true},
        {"network, finished", true, Va2Race::STATE_FINISHED, true},
        {"network, counting down", true, Va2Race::STATE_COUNTDOWN, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pName);
        // Lives for one case: the engine goes at the end of the loop body, so no session reaches
        // the next case. The cases alone run with no engine made here.
        std::unique_ptr<QMUGameEngine> pEngine;
        if (c.bSession) {
            pEngine = std::make_unique<QMUGameEngine>();
            pEngine->SetNetworkManager(std::make_unique<RunningSession>());
        }
        m_pRace->SetState(Va2Race::STATE_RACING);
        // Set by hand because a case can end with damage still off, and the next one must start
        // with it on.
        pBreakables->m_bActivateBreakable = true;
        ASSERT_TRUE(Hit()) << "a car on the road takes damage";
        m_pVehicle->Respawn();
        EXPECT_FALSE(Hit()) << "just put back";
        for (int i = 0; i < 95; ++i)
            m_pVehicle->UpdateCollisionGrace(kFrame);
        EXPECT_FALSE(Hit()) << "still within the second";
        // The state has to change before the grace runs out, since damage is given back or
        // withheld at that moment. 95 frames and the next 10 make 1.05 s, so the end falls in the
        // second loop.
        m_pRace->SetState(c.iStateAtGraceEnd);
        for (int i = 0; i < 10; ++i)
            m_pVehicle->UpdateCollisionGrace(kFrame);
        ASSERT_FALSE(m_car.m_pBody->GetDisableCollision());
        m_pRace->SetState(Va2Race::STATE_RACING); // the parts themselves take damage while racing only
        EXPECT_EQ(c.bDamageAfter, Hit()) << "after the grace";
    }
}

TEST_F(QorVehicleRecoveryTest, WithoutALineTheCarIsPutUprightWhereItIs)
{
    QorVehicleRecoveryTimed::UpsideDown(*this);
    m_pVehicle->Respawn();
    // The up axis must point within about 8 degrees of straight up, as the cosine of 8 degrees is
    // 0.99.
    EXPECT_GT(m_car.m_pCar->GetWorldTransform().zAxis.z, 0.99f);
    EXPECT_NEAR(0.f, m_car.m_pCar->GetPos().x, 0.05f);
    EXPECT_NEAR(0.f, m_car.m_pCar->GetPos().y, 0.05f);
}

} // namespace
