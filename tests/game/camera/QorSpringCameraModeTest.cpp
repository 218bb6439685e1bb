// The game's chase camera: its noise, the height it keeps over the car, the look-around,
// the scenery sweep, the impact shakes and vibration, and a drive on the test stage where
// the camera follows the car from behind.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "components/ComponentTestFixture.h"
#include "support/GameChaseWorld.h"
#include "game/camera/QorCameraModeMgr.h"
#include "game/camera/QorSpringCameraMode.h"
#include "game/race/QorDrivingInputHandler.h"
#include "game/race/QorReplayManager.h"
#include "game/vehicle/QorVehicle.h"
#include "game/vehicle/QorVehicleSnd.h"
#include "game/vehicle/fx/QorVehicleFxPool.h"
#include "platform/audio/AudioDriver.h"
#include "platform/camera/QMUCamera.h"
#include "platform/core/Log.h"
#include "platform/engine/QMUGameEngine.h"
#include "platform/input/InputManager.h"
#include "platform/physics/PhysicsFactory.h"
#include "platform/physics/PhysicsManager.h"
#include "platform/physics/PhysicsScene.h"
#include "platform/render/ParticleEffects.h"
#include "runtime/racing/camera/Va2SpringCamera.h"
#include "runtime/racing/race/Va2Race.h"
#include "support/BareRace.h"
#include "runtime/racing/race/Va2VehicleRaceStats.h"
#include "runtime/racing/vehicle/Va2BuiltCar.h"

namespace {

using Brenmor::Math::Matrix34;
using Brenmor::Math::Quaternion;
using Brenmor::Math::Vector3;
using Brenmor::Physics::PhysicsManager;

constexpr float kDegToRad = 3.14159265f / 180.f;

float AngleBetween(const Vector3& a, const Vector3& b)
{
    const float fCos = a.Dot(b) / (a.Length() * b.Length());
    return std::acos(std::fmax(-1.f, std::fmin(1.f, fCos)));
}

// ---------------------------------------------------------------------------------------
// Noise

TEST(QorSpringCameraModeNoise, MatchesTheHandComputedLatticeAndBlend)
{
    // Values worked out by hand from the lattice formula: v(0) = 1266122899 / 2^30 - 1,
    // v(1) = 1542163559 / 2^30 - 1, v(-1) = 332526783 / 2^30 - 1; halfway between two
    // lattice points the cosine blend weighs both by 0.5.
    struct Case {
        int32_t iPhase;
        double dExpected;
    };
    const double v0 = 1266122899.0 / 1073741824.0 - 1.0;
    const double v1 = 1542163559.0 / 1073741824.0 - 1.0;
    const double vMinus1 = 332526783.0 / 1073741824.0 - 1.0;
    const Case cases[] = {
        {0, v0},
        {0x10000, v1},
        {0x8000, 0.5 * (v0 + v1)},
        {-0x10000, vMinus1},
        {-0x8000, 0.5 * (vMinus1 + v0)},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(QorSpringCameraMode::CameraNoise(c.iPhase), c.dExpected, 2e-6) << c.iPhase;
}

TEST(QorSpringCameraModeNoise, StaysWithinOneAcrossTheWholePhaseRangeAndWraps)
{
    float fMin = 2.f, fMax = -2.f;
    // a phase walk as the shake makes it, across the wrap of the signed counter
    int32_t iPhase = 0x7ff00000;
    for (int i = 0; i < 200000; ++i) {
        const float f = QorSpringCameraMode::CameraNoise(iPhase);
        fMin = std::fmin(fMin, f);
        fMax = std::fmax(fMax, f);
        iPhase = static_cast<int32_t>(static_cast<uint32_t>(iPhase) + 6007u);
    }
    EXPECT_GE(fMin, -1.f);
    EXPECT_LE(fMax, 1.f);
    EXPECT_LT(fMin, -0.5f) << "the noise uses its range";
    EXPECT_GT(fMax, 0.5f);
    EXPECT_NEAR(QorSpringCameraMode::CameraNoise(INT32_MIN), QorSpringCameraMode::CameraNoise(INT32_MIN), 0.f);
}

TEST(QorSpringCameraModeEaseOut, CubicFromStartToEnd)
{
    const Vector3 a(0.f, 0.f, 0.f), b(8.f, -4.f, 2.f);
    struct Case {
        float fTime;
        float fShare; // 1 + (t/d - 1)^3
    };
    const Case cases[] = {{-1.f, 0.f}, {0.f, 0.f}, {0.5f, 0.875f}, {1.f, 1.f}, {3.f, 1.f}};
    for (const Case& c : cases) {
        const Vector3 r = QorSpringCameraMode::EaseOut(a, b, c.fTime, 1.f);
        EXPECT_NEAR(r.x, 8.f * c.fShare, 1e-5f) << c.fTime;
        EXPECT_NEAR(r.y, -4.f * c.fShare, 1e-5f) << c.fTime;
    }
}

// ---------------------------------------------------------------------------------------
// A car on the test stage, a camera manager following it, one spring set-up.

class ChaseFixture : public ::testing::Test {
protected:
    ChaseFixture()
    {
        m_world.SetUpSprings(10.f, 6.f, 70.f);

        m_pManager = QorTest::AddComponent<QorCameraModeMgr>(*m_cameras);
        m_pManager->SetTarget(m_pVehicle);
        m_pMode = std::make_unique<QorSpringCameraMode>("TestChase", m_pManager, m_pSetUp);
    }
    ~ChaseFixture() override
    {
        m_pMode.reset();
    }

    static Brenmor::Game::GameContext& Context() { return QorTest::EditModeScope::Context(); }

    TestSupport::GameChaseWorld m_world{"ChaseCar"};
    Va2Test::BuiltCar& m_car = m_world.car;
    QorTest::ActorScope& m_cameras = m_world.cameras;
    QorVehicle* m_pVehicle = m_world.pVehicle;
    Va2SpringCamera* m_pSetUp = m_world.pSetUp;
    QorCameraModeMgr* m_pManager = nullptr;
    std::unique_ptr<QorSpringCameraMode> m_pMode;
};

TEST_F(ChaseFixture, HeightOffsetSettlesOnTheCarsStance)
{
    // Only the height rule moves the eye here: the speed, shake and pull are switched off.
    m_pSetUp->m_bDisableSpeedMovement = true;
    m_pSetUp->m_bDisableTargetMovement = true;
    m_pSetUp->m_bDisableAccelMovement = true;
    struct Case {
        const char* pName;
        bool bAirborne;
        float fForwardRise; // vertical component of the car's second axis
        float fExpected;    // m
    };
    const Case cases[] = {
        {"level on the ground", false, 0.f, 0.f},
        {"no wheel on the ground", true, 0.f, 1.f},
        {"tilted on the ground", false, 0.1f, 0.6f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pName);
        for (Va2PhysicWheel* pWheel : m_car.m_apWheels)
            pWheel->m_stepResults.isInAir = c.bAirborne;
        Matrix34 pose;
        pose.yAxis = Vector3(0.f, std::sqrt(1.f - c.fForwardRise * c.fForwardRise), c.fForwardRise);
        pose.zAxis = pose.xAxis.Cross(pose.yAxis);
        pose.translation = {0.f, 0.f, 0.75f};
        m_car.m_pCar->SetLocalTransform(pose);
        m_pMode->m_fHeightOffset = 0.3f; // start away from every answer
        m_pMode->m_eye = {0.f, 6.f, 2.f};
        m_pMode->m_lookAt = {0.f, 0.f, 1.f};
        for (int i = 0; i < 400; ++i)
            m_pMode->UpdateRunChaseCam(m_pVehicle, 1.f / 60.f);
        EXPECT_NEAR(m_pMode->m_fHeightOffset, c.fExpected, 1e-3f);
        // the eye is lifted by it
        EXPECT_NEAR(m_pMode->m_matrix.translation.z, 2.f + c.fExpected, 1e-3f);
    }
}

TEST_F(ChaseFixture, ThirdPersonDistanceMovesTheDistanceTargetByUpToFortyCentimetres)
{
    struct Case {
        float fAdjustment; // the player's third-person distance, 0..1
        float fTarget;     // m, the set-up's 6 m moved
    };
    const Case cases[] = {{0.f, 5.6f}, {0.25f, 5.8f}, {0.5f, 6.f}, {1.f, 6.4f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fAdjustment);
        m_pMode->m_fThirdPersonAdjustment = c.fAdjustment;
        m_pMode->ResetSprings(false);
        EXPECT_NEAR(m_pMode->GetDistanceSpring().m_fTargetValue, c.fTarget, 1e-5f);
        EXPECT_NEAR(m_pMode->GetDistanceSpring().m_fValue, c.fTarget, 1e-5f) << "at rest on it";
        EXPECT_NEAR((m_pMode->m_eye - m_pMode->m_lookAt).Length(), c.fTarget, 1e-4f);
        // keeping the state: the new target, the same place
        m_pMode->m_fThirdPersonAdjustment = 1.f - c.fAdjustment;
        m_pMode->ResetSprings(true);
        EXPECT_NEAR(m_pMode->GetDistanceSpring().m_fTargetValue, 12.f - c.fTarget, 1e-5f);
        EXPECT_NEAR(m_pMode->GetDistanceSpring().m_fValue, c.fTarget, 1e-5f);
        // every physics step keeps the moved target
        m_pMode->OnAfterPhysicsStep();
        EXPECT_NEAR(m_pMode->GetDistanceSpring().m_fTargetValue, 12.f - c.fTarget, 1e-5f);
    }
}

TEST_F(ChaseFixture, SpeedShakeAdvancesItsWrappingPhasesAndLiftsEyeAndTarget)
{
    m_pSetUp->m_bDisableSpeedMovement = true;
    m_pSetUp->m_bDisableAccelMovement = true;
    const float fTop = m_pVehicle->GetTopSpeed();
    ASSERT_GT(fTop, 10.f);
    m_car.Launch(1.5f * fTop);
    for (Va2PhysicWheel* pWheel : m_car.m_apWheels)
        pWheel->m_stepResults.isInAir = false; // level on the ground: no height lift
    const float r = m_car.m_pSDK->GetForwardSpeed() / fTop;
    ASSERT_NEAR(r, 1.5f, 0.05f);
    const float t = 0.6f * r;
    const float fSlowAmplitude = 0.15f * t * t;
    const float fFastAmplitude = 0.08f * std::fmax(0.f, 2.f * (t - 0.5f));

    const float dt = 0.015625f; // 1/64 s: 1562.5 slow and 9375 fast phase steps
    m_pMode->m_iSlowNoisePhase = 0x7fff0000;
    m_pMode->m_iFastNoisePhase = 0x7ffffff0; // about to wrap
    m_pMode->m_eye = {0.f, 6.f, 2.f};
    m_pMode->m_lookAt = {0.f, 0.f, 1.f};
    m_pMode->UpdateRunChaseCam(m_pVehicle, dt);
    EXPECT_EQ(m_pMode->m_iSlowNoisePhase, 0x7fff0000 + 1562);
    EXPECT_EQ(m_pMode->m_iFastNoisePhase, static_cast<int32_t>(0x7ffffff0u + 9375u)) << "wrapped to negative";
    const float k = QorSpringCameraMode::CameraNoise(m_pMode->m_iFastNoisePhase) * fFastAmplitude +
                    QorSpringCameraMode::CameraNoise(m_pMode->m_iSlowNoisePhase) * fSlowAmplitude;
    EXPECT_NEAR(m_pMode->m_matrix.translation.z, 2.f + k, 1e-4f);
    EXPECT_NEAR(m_pMode->m_prevTarget.z, 1.f + 0.9f * k, 1e-4f);

    // a frame of 10000 s (a stalled clock) wraps the phases like the counters: 1e9 and
    // 6e9 - 2^32 steps
    m_pMode->m_iSlowNoisePhase = 0;
    m_pMode->m_iFastNoisePhase = 0;
    m_pMode->UpdateRunChaseCam(m_pVehicle, 10000.f);
    EXPECT_EQ(m_pMode->m_iSlowNoisePhase, 1000000000);
    EXPECT_EQ(m_pMode->m_iFastNoisePhase, 1705032704);
}

TEST_F(ChaseFixture, AcceleratingPullsTheEyeBackAndBrakingBringsItIn)
{
    m_pSetUp->m_bDisableSpeedMovement = true;
    m_pSetUp->m_bDisableTargetMovement = true;
    for (Va2PhysicWheel* pWheel : m_car.m_apWheels)
        pWheel->m_stepResults.isInAir = false;
    const float dt = 0.1f;
    struct Case {
        const char* pName;
        float fPreviousSpeed; // m/s
        float fSpeed;         // m/s
        float fPullBefore;    // m
        float fPullAfter;     // m: (1.5 a - pull) dt, x1 forward, x1.5 backward
    };
    const Case cases[] = {
        {"flat out", 0.f, 20.f, 0.f, 0.15f},                            // a = 1
        {"hard braking", 20.f, 0.f, 0.15f, 0.15f - 1.65f * 0.1f * 1.5f}, // a = -1
        {"gentle", 10.f, 10.5f, 0.f, 1.5f * 0.5f * 0.1f},               // a = 0.5
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pName);
        m_car.Launch(c.fSpeed);
        m_pMode->m_fPreviousSpeed = c.fPreviousSpeed;
        m_pMode->m_fPull = c.fPullBefore;
        m_pMode->m_fHeightOffset = 0.f;
        m_pMode->m_eye = {0.f, 6.f, 1.f};
        m_pMode->m_lookAt = {0.f, 0.f, 1.f};
        m_pMode->UpdateRunChaseCam(m_pVehicle, dt);
        ASSERT_NEAR(m_pVehicle->GetAbsForwardSpeed(), c.fSpeed, 0.05f);
        EXPECT_NEAR(m_pMode->m_fPull, c.fPullAfter, 2e-3f);
        EXPECT_NEAR(m_pMode->m_fPreviousSpeed, c.fSpeed, 0.05f);
        // the eye moves along the line to the target by the pull: away when positive
        EXPECT_NEAR(m_pMode->m_matrix.translation.y, 6.f + m_pMode->m_fPull, 1e-4f);
    }
}

TEST_F(ChaseFixture, SpeedLowersTheCameraSmoothly)
{
    m_pSetUp->m_bDisableTargetMovement = true;
    m_pSetUp->m_bDisableAccelMovement = true;
    for (Va2PhysicWheel* pWheel : m_car.m_apWheels)
        pWheel->m_stepResults.isInAir = false;
    const float fTop = m_pVehicle->GetTopSpeed();
    m_car.Launch(0.8f * fTop);
    const float r = m_car.m_pSDK->GetForwardSpeed() / fTop;
    ASSERT_NEAR(r, 0.8f, 0.02f);
    m_pMode->m_eye = {0.f, 6.f, 2.f};
    m_pMode->m_lookAt = {0.f, 0.f, 1.f};
    const float dt = 0.05f;
    float fDrop = 0.f;
    for (int i = 0; i < 5; ++i) {
        m_pMode->UpdateRunChaseCam(m_pVehicle, dt);
        fDrop += (-0.5f * r - fDrop) * 2.f * dt;
        EXPECT_NEAR(m_pMode->m_fSpeedDrop, fDrop, 1e-5f) << "frame " << i;
        EXPECT_NEAR(m_pMode->m_matrix.translation.z, 2.f + fDrop, 1e-4f) << "frame " << i;
    }
}

TEST_F(ChaseFixture, AnInvalidChaseMatrixIsLoggedAndThePreviousOneKept)
{
    m_pSetUp->m_bDisableSpeedMovement = true;
    m_pSetUp->m_bDisableTargetMovement = true;
    m_pSetUp->m_bDisableAccelMovement = true;
    m_pMode->m_eye = {0.f, 6.f, 2.f};
    m_pMode->m_lookAt = {0.f, 0.f, 1.f};
    m_pMode->UpdateRunChaseCam(m_pVehicle, 0.02f);
    const Matrix34 good = m_pMode->m_matrix;
    ASSERT_TRUE(good.IsValid());
    Brenmor::Core::LogCapture log;
    m_pMode->m_eye = {std::nanf(""), 6.f, 2.f}; // a spring state gone bad
    m_pMode->UpdateRunChaseCam(m_pVehicle, 0.02f);
    EXPECT_EQ(m_pMode->m_matrix, good);
    EXPECT_TRUE(log.Contains("Invalid Spring camera matrix", Brenmor::Core::LOG_ERROR));
    EXPECT_EQ(log.Count(Brenmor::Core::LOG_ERROR), 1u);
}

TEST_F(ChaseFixture, ReleasedLookReturnsTheShorterWay)
{
    // The look was left at an angle; without input the camera turns back to behind the car
    // through the smaller of the two ways round, never through the other side.
    struct Case {
        float fLeftAt;     // rad
        float fSign;       // sign the angle keeps on its way back
        float fFirstAngle; // after the first frame
    };
    const float dt = 0.02f;
    const Case cases[] = {
        {3.f, 1.f, 3.f * (1.f - 5.f * dt)},
        {-3.f, -1.f, -3.f * (1.f - 5.f * dt)},
        // past half a turn: the same direction is 2 pi - 3.5 the other way round
        {3.5f, -1.f, (3.5f - 2.f * 3.1415927f) * (1.f - 5.f * dt)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fLeftAt);
        m_pMode->m_fLookAngle = m_pMode->m_fLookAngleApplied = c.fLeftAt;
        m_pMode->m_bLookReleased = false;
        m_pMode->m_bLookReturning = false;
        const Vector3 target(0.f, 0.f, 1.f);
        Vector3 eye(0.f, 6.f, 3.f);
        m_pMode->ChaseLookAround(nullptr, eye, target, dt);
        EXPECT_NEAR(m_pMode->m_fLookAngleApplied, c.fFirstAngle, 1e-4f);
        const Vector3 turned = Quaternion::FromAngleAxis(c.fFirstAngle, {0.f, 0.f, 1.f}).Rotate({0.f, 6.f, 2.f});
        EXPECT_NEAR(eye.x, turned.x, 1e-4f);
        EXPECT_NEAR(eye.y, turned.y, 1e-4f);
        EXPECT_NEAR(eye.z, target.z + turned.z, 1e-4f) << "the turn keeps the eye's height over the car";
        float fPrevious = std::fabs(m_pMode->m_fLookAngleApplied);
        int iFrames = 1;
        while (m_pMode->m_bLookReturning && iFrames < 2000) {
            Vector3 e(0.f, 6.f, 3.f);
            m_pMode->ChaseLookAround(nullptr, e, target, dt);
            EXPECT_GE(m_pMode->m_fLookAngleApplied * c.fSign, 0.f) << "frame " << iFrames;
            EXPECT_LE(std::fabs(m_pMode->m_fLookAngleApplied), fPrevious);
            fPrevious = std::fabs(m_pMode->m_fLookAngleApplied);
            ++iFrames;
        }
        EXPECT_FALSE(m_pMode->m_bLookReturning);
        EXPECT_EQ(m_pMode->m_lookOffset, Vector3());
    }
}

TEST_F(ChaseFixture, LookInputTurnsTheEyeTowardTheStickAngle)
{
    Brenmor::Input::InputManager* pInput = Brenmor::Input::InputManager::GetInstance();
    const float dt = 0.02f;
    struct Case {
        const char* pName;
        uint32_t uEvent;
        int32_t iValue;
        float fStart;    // look angle before the frame (rad)
        float fExpected; // after it
    };
    const float kPi = 3.1415927f;
    const Case cases[] = {
        {"stick right", QorSpringCameraMode::kRightStickX, Brenmor::Input::kEventScale, 0.f, 5.f * dt * kPi / 2.f},
        {"look-left key", QorSpringCameraMode::kLookLeftEvent, Brenmor::Input::kEventScale, 0.f, -5.f * dt * kPi / 2.f},
        // looking back over the right shoulder, then back over the left: one turn away is nearer
        {"stick back-left from back-right", 0, 0, 3.f, 0.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pName);
        pInput->ClearInjectedEvents();
        float fExpected = c.fExpected;
        if (c.uEvent != 0) {
            pInput->InjectEvent(c.uEvent, c.iValue);
        } else {
            pInput->InjectEvent(QorSpringCameraMode::kRightStickX, -Brenmor::Input::kEventScale / 10);
            pInput->InjectEvent(QorSpringCameraMode::kRightStickY, Brenmor::Input::kEventScale);
            const float u = -std::acos(-1.f / std::sqrt(1.01f)); // back, a little to the left
            fExpected = (c.fStart - 2.f * kPi) + 5.f * dt * (u - (c.fStart - 2.f * kPi));
        }
        m_pMode->m_fLookAngle = c.fStart;
        const Vector3 target(0.f, 0.f, 1.f);
        Vector3 eye(0.f, 6.f, 3.f);
        m_pMode->ChaseLookAround(nullptr, eye, target, dt);
        EXPECT_NEAR(m_pMode->m_fLookAngle, fExpected, 1e-4f);
        const Vector3 turned = Quaternion::FromAngleAxis(fExpected, {0.f, 0.f, 1.f}).Rotate({0.f, 6.f, 2.f});
        EXPECT_NEAR((eye - target - turned).Length(), 0.f, 1e-4f);
        EXPECT_FALSE(m_pMode->m_bLookReleased);
    }
}

TEST_F(ChaseFixture, SweepHitTooCloseRaisesTheCameraByTheStatedAngle)
{
    // A low wall across the line from the car to the camera; the sphere sweep finds it.
    Brenmor::Physics::PhysicsScene* pScene = PhysicsManager::GetInstance()->GetScene();
    const Vector3 target(0.f, 30.f, 3.f); // above the stage, clear of the car
    const float fPitchDeg = 10.f;
    m_pMode->ResetSprings(false); // takes the set-up's 10 degree pitch target
    m_pMode->m_fSweepRadius = 0.2f;
    m_pMode->m_fTooCloseDistance = 3.f;
    struct Case {
        float fWallNear; // m from the target along the line
        bool bTurns;
    };
    const Case cases[] = {{1.8f, true}, {1.0f, true}, {4.f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fWallNear);
        Brenmor::Physics::ShapeDesc box;
        box.type = Brenmor::Physics::ShapeType::Box;
        box.dimensions = {6.f, 0.4f, 1.2f}; // across, thick, high: top 0.3 m above the line
        Brenmor::Physics::ActorDesc desc;
        desc.scene = pScene;
        desc.name = "Wall";
        desc.globalPose.translation = target + Vector3(0.f, c.fWallNear + 0.2f, -0.3f);
        desc.shapes.push_back(box);
        Brenmor::Physics::PhysicActor* pWall = Brenmor::Physics::PhysicsFactory::CreateActor(desc);
        ASSERT_NE(pWall, nullptr);

        // where the sweep meets the wall, as the scene reports it
        Brenmor::Physics::ShapeDesc sphere;
        sphere.type = Brenmor::Physics::ShapeType::Sphere;
        sphere.dimensions = {0.2f, 0.2f, 0.2f};
        Matrix34 from;
        from.translation = target;
        Brenmor::Physics::SweepHit hit;
        ASSERT_TRUE(pScene->Sweep(sphere, from, {0.f, 1.f, 0.f}, 6.f, hit));
        const float m = hit.distance;

        m_pMode->m_prevEye = target + Vector3(0.f, 6.f, 0.f);
        m_pMode->m_prevTarget = target;
        Vector3 eye = target + Vector3(0.f, 6.f, 0.f);
        m_pMode->ChaseCollision(nullptr, eye, target, 0.1f); // 10/s x 0.1 s: no smoothing left
        EXPECT_TRUE(m_pMode->m_bColliding);
        const float fExpectedDeg =
            c.bTurns ? std::fmin(std::fmax((3.f - std::fmax(m, 0.1f)) * 35.f + fPitchDeg, 0.f), 89.f) - fPitchDeg : 0.f;
        EXPECT_NEAR(AngleBetween(eye - target, {0.f, 1.f, 0.f}) / kDegToRad, fExpectedDeg, 0.05f);
        if (c.bTurns) {
            EXPECT_GT(eye.z, target.z) << "over the wall";
            EXPECT_NEAR((eye - target).Length(), 6.f, 1e-3f) << "the turned line is free";
        } else {
            EXPECT_NEAR((eye - target).Length(), (hit.position - target).Length(), 1e-3f);
        }
        pScene->DestroyActor(pWall);
    }
}

TEST_F(ChaseFixture, AfterTheSweepStopsHittingTheCameraEasesBackOverOneSecond)
{
    Brenmor::Physics::PhysicsScene* pScene = PhysicsManager::GetInstance()->GetScene();
    const Vector3 target(0.f, 30.f, 3.f);
    m_pMode->ResetSprings(false);
    m_pMode->m_fSweepRadius = 0.2f;
    m_pMode->m_fTooCloseDistance = 1.f;
    Brenmor::Physics::ShapeDesc box;
    box.type = Brenmor::Physics::ShapeType::Box;
    box.dimensions = {6.f, 0.4f, 6.f};
    Brenmor::Physics::ActorDesc desc;
    desc.scene = pScene;
    desc.name = "Wall";
    desc.globalPose.translation = target + Vector3(0.f, 3.f, 0.f);
    desc.shapes.push_back(box);
    Brenmor::Physics::PhysicActor* pWall = Brenmor::Physics::PhysicsFactory::CreateActor(desc);
    ASSERT_NE(pWall, nullptr);
    const Vector3 free(0.f, 6.f, 0.f);
    m_pMode->m_prevEye = target + free;
    m_pMode->m_prevTarget = target;
    Vector3 eye = target + free;
    m_pMode->ChaseCollision(nullptr, eye, target, 0.1f);
    ASSERT_TRUE(m_pMode->m_bColliding);
    const Vector3 blocked = eye - target; // in front of the wall
    EXPECT_LT(blocked.Length(), 3.f);
    pScene->DestroyActor(pWall);

    // as the frame leaves it: the last eye where the wall held it
    m_pMode->m_prevEye = eye;
    struct Step {
        float fDt;
        float fShare; // of the way from the held place to the free one: 1 + (t - 1)^3
        bool bRecovering;
    };
    const Step steps[] = {{0.5f, 0.875f, true}, {0.25f, 1.f - 0.25f * 0.25f * 0.25f, true}, {0.25f, 1.f, false}};
    for (const Step& st : steps) {
        Vector3 e = target + free;
        m_pMode->ChaseCollision(nullptr, e, target, st.fDt);
        EXPECT_FALSE(m_pMode->m_bColliding);
        const Vector3 expected = blocked + (free - blocked) * st.fShare;
        EXPECT_NEAR((e - target - expected).Length(), 0.f, 1e-4f) << st.fShare;
        EXPECT_EQ(m_pMode->m_bRecovering, st.bRecovering);
    }
}

// ---------------------------------------------------------------------------------------
// Impacts

class VibrationRecorder : public QMUGameEngine {
public:
    struct Vibration {
        int iMotor;
        QMUCamera* pCamera;
        float fIntensity;
        float fDuration;
    };
    void AddVibration(int iPadMotor, QMUCamera* pCamera, float fIntensity, float fDuration) override
    {
        m_vibrations.push_back({iPadMotor, pCamera, fIntensity, fDuration});
    }
    std::vector<Vibration> m_vibrations;
};

TEST_F(ChaseFixture, ImpactShakesTheCameraAndThePadByItsStrength)
{
    VibrationRecorder engine;
    QorDrivingInputHandler::Create();
    ASSERT_NE(QorDrivingInputHandler::s_pInstance, nullptr);
    QorDrivingInputHandler& handler = *QorDrivingInputHandler::s_pInstance;
    handler.SetActiveFilter(&handler.GetPadFilter());
    QMUCamera* pCamera = QMUCamera::GetInstance(0);
    m_pMode->m_pEngineCamera = pCamera;

    struct Case {
        float fStrength;
        size_t uShakes;   // smooth shake and RGB shift
        float fShake;     // amplitude of the smooth shake
        float fShakeTime; // s
        float fRGB;
        float fRGBTime;   // s
        float fVibration;
        float fVibrationTime; // s
    };
    const Case cases[] = {
        {20.f, 2, 0.6f, 0.225f, 1.5f, 0.75f, 1.0f, 0.375f},
        {5.f, 0, 0.f, 0.f, 0.f, 0.f, 0.5625f, 0.15f},
        // a fifth of the strongest hit shakes; just under it only the pad feels it
        {8.f, 2, 0.24f, 0.09f, 0.6f, 0.3f, 0.9f, 0.15f},
        {7.9f, 0, 0.f, 0.f, 0.f, 0.f, 0.88875f, 0.15f},
        // past 40 a hit shakes as one of 40
        {40.f, 2, 1.2f, 0.45f, 3.f, 1.5f, 1.f, 0.75f},
        {60.f, 2, 1.2f, 0.45f, 3.f, 1.5f, 1.f, 0.75f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fStrength);
        pCamera->ClearShakes();
        engine.m_vibrations.clear();
        m_pMode->OnImpact(c.fStrength);
        ASSERT_EQ(pCamera->GetShakeCount(), c.uShakes);
        if (c.uShakes) {
            EXPECT_NEAR(pCamera->GetShakeAmplitude(), c.fShake, 1e-5f);
            EXPECT_NEAR(pCamera->GetRGBShiftAmplitude(), c.fRGB, 1e-5f);
            // both decay linearly to nothing over their duration: halfway, half is left
            pCamera->Update(c.fShakeTime * 0.5f);
            EXPECT_NEAR(pCamera->GetShakeAmplitude(), c.fShake * 0.5f, 1e-4f);
            pCamera->Update(c.fRGBTime * 0.5f - c.fShakeTime * 0.5f);
            EXPECT_NEAR(pCamera->GetRGBShiftAmplitude(), c.fRGB * 0.5f, 1e-4f);
        }
        ASSERT_EQ(engine.m_vibrations.size(), 1u);
        EXPECT_EQ(engine.m_vibrations[0].iMotor, 1);
        EXPECT_EQ(engine.m_vibrations[0].pCamera, pCamera);
        EXPECT_NEAR(engine.m_vibrations[0].fIntensity, c.fVibration, 1e-5f);
        EXPECT_NEAR(engine.m_vibrations[0].fDuration, c.fVibrationTime, 1e-5f);
    }

    // With the keyboard there is nothing to vibrate.
    handler.SetActiveFilter(&handler.GetKeyboardFilter());
    engine.m_vibrations.clear();
    m_pMode->OnImpact(20.f);
    EXPECT_TRUE(engine.m_vibrations.empty());

    handler.Destroy();
    delete QorDrivingInputHandler::s_pInstance;
    QorDrivingInputHandler::s_pInstance = nullptr;
}

TEST_F(ChaseFixture, CarImpactReachesTheEnteredModeOnly)
{
    QMUCamera* pCamera = QMUCamera::GetInstance(0);
    ASSERT_EQ(0, pCamera->AddMode(m_pMode.get()));
    ASSERT_EQ(0, pCamera->EnterMode(m_pMode.get()));
    EXPECT_EQ(m_pVehicle->GetImpactCallbackCount(), 1u);
    m_pVehicle->InvokeImpactCallbacks(20.f);
    EXPECT_EQ(pCamera->GetShakeCount(), 2u);
    pCamera->ExitMode(m_pMode.get());
    EXPECT_EQ(m_pVehicle->GetImpactCallbackCount(), 0u);
    EXPECT_EQ(pCamera->GetShakeCount(), 0u) << "leaving the chase view stops its shakes";
    m_pVehicle->InvokeImpactCallbacks(20.f);
    EXPECT_EQ(pCamera->GetShakeCount(), 0u);
}

TEST_F(ChaseFixture, LeavingTakesTheCallbackOffTheCarItWasGivenToEvenAfterATargetChange)
{
    QorTest::ActorScope other("OtherCar");
    Va2Vehicle* pOther = QorTest::AddComponent<Va2Vehicle>(*other);
    QMUCamera* pCamera = QMUCamera::GetInstance(0);
    ASSERT_EQ(0, pCamera->AddMode(m_pMode.get()));
    ASSERT_EQ(0, pCamera->EnterMode(m_pMode.get()));
    ASSERT_EQ(m_pVehicle->GetImpactCallbackCount(), 1u);
    m_pManager->SetTarget(pOther); // the cameras follow another car while this mode is entered
    pCamera->ExitMode(m_pMode.get());
    EXPECT_EQ(m_pVehicle->GetImpactCallbackCount(), 0u) << "no callback left pointing at a mode that may go";
    m_pManager->SetTarget(nullptr);
}

class StateRace : public Va2Race {
public:
    using Va2Race::Va2Race;
    void ForceState(int iState) { m_iState = iState; }
};

TEST_F(ChaseFixture, RaceEndClearsTheShakesAndAFinishedRaceShakesNoMore)
{
    TestSupport::BareRaceManager races;
    QorTest::ActorScope level("Level");
    auto* pRace = QorTest::AddComponent<StateRace>(*level);
    races.m_pRace = pRace;
    pRace->ForceState(Va2Race::STATE_RACING);
    QMUCamera* pCamera = QMUCamera::GetInstance(0);
    ASSERT_EQ(0, pCamera->AddMode(m_pMode.get()));
    ASSERT_EQ(0, pCamera->EnterMode(m_pMode.get()));
    EXPECT_EQ(races.m_raceEndCallbacks.size(), 1u);

    m_pMode->OnImpact(20.f);
    EXPECT_EQ(pCamera->GetShakeCount(), 2u);
    Va2RaceManager::InvokeAll(races.m_raceEndCallbacks);
    EXPECT_EQ(pCamera->GetShakeCount(), 0u) << "the finish stops every shake";

    struct Case {
        int iState;
        size_t uShakes;
    };
    const Case cases[] = {{Va2Race::STATE_FINISHED, 0}, {5, 0}, {Va2Race::STATE_COUNTDOWN, 2}};
    for (const Case& c : cases) {
        pRace->ForceState(c.iState);
        pCamera->ClearShakes();
        m_pMode->OnImpact(20.f);
        EXPECT_EQ(pCamera->GetShakeCount(), c.uShakes) << "race state " << c.iState;
    }

    pCamera->ExitMode(m_pMode.get());
    EXPECT_TRUE(races.m_raceEndCallbacks.empty());
    races.m_pRace = nullptr;
}

TEST_F(ChaseFixture, FollowsTheCarFromTheCountdownToTheReplayOrWithoutARace)
{
    // Before the countdown the start's own cameras show the grid and after the replay nothing
    // drives: the game's chase view (its speed sway with it) runs from the countdown to the
    // replay, or with no race at all, and the plain spring camera is left in the other states.
    TestSupport::BareRaceManager races;
    QorTest::ActorScope level("Level");
    auto* pRace = QorTest::AddComponent<StateRace>(*level);
    QMUCamera* pCamera = QMUCamera::GetInstance(0);
    ASSERT_EQ(0, pCamera->AddMode(m_pMode.get()));
    ASSERT_EQ(0, pCamera->EnterMode(m_pMode.get()));
    struct Case {
        int iState; // -1: no race at all
        bool bFollows;
    };
    const Case cases[] = {{Va2Race::STATE_NONE, false},    {Va2Race::STATE_PRESTART, false},
                          {Va2Race::STATE_COUNTDOWN, true}, {Va2Race::STATE_RACING, true},
                          {5, true},                        {6, false},
                          {-1, true}};
    const float fFrame = 1.f / 50.f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.iState);
        races.m_pRace = c.iState < 0 ? nullptr : pRace;
        pRace->ForceState(c.iState);
        const int32_t iPhaseBefore = m_pMode->m_iSlowNoisePhase; // the chase view's sway runs with it
        for (int iFrame = 0; iFrame < 10; ++iFrame) {
            for (int iStep = 0; iStep < 2; ++iStep) {
                m_car.Step(1.f, 0.f);
                m_pMode->OnAfterPhysicsStep();
            }
            Context().BeginFrame(fFrame);
            QMUCamera::UpdateAll(fFrame);
        }
        EXPECT_EQ(m_pMode->m_iSlowNoisePhase != iPhaseBefore, c.bFollows);
    }
    pCamera->ExitMode(m_pMode.get());
    races.m_pRace = nullptr;
}

// ---------------------------------------------------------------------------------------
// Scenario: the chase camera follows a car driving on the test stage.

TEST_F(ChaseFixture, FollowsADrivingCarFromBehindWithinItsSprings)
{
    QMUCamera* pCamera = QMUCamera::GetInstance(0);
    ASSERT_EQ(0, pCamera->AddMode(m_pMode.get()));
    ASSERT_EQ(0, pCamera->EnterMode(m_pMode.get()));
    const float fFrame = 1.f / 50.f; // two physics steps a frame
    int iBehind = 0, iFrames = 0;
    float fTravelled = 0.f;
    const Vector3 start = m_car.Chassis()->GetGlobalPosition();
    for (int iFrame = 0; iFrame < 300; ++iFrame) {
        for (int iStep = 0; iStep < 2; ++iStep) {
            m_car.Step(iFrame < 200 ? 1.f : 0.f, iFrame < 200 ? 0.f : 0.5f);
            m_pMode->OnAfterPhysicsStep();
        }
        Context().BeginFrame(fFrame);
        QMUCamera::UpdateAll(fFrame);
        if (iFrame < 20)
            continue; // the springs settle behind the car first
        const Matrix34 car = m_car.Chassis()->GetGlobalPose();
        const Vector3 forward = car.yAxis * -1.f;
        const Vector3 eye = m_pMode->m_matrix.translation;
        const Vector3 toEye = eye - car.translation;
        ++iFrames;
        if (toEye.Dot(forward) < -3.f)
            ++iBehind;
        // the measured distance stays within the set-up's distance limits
        const float fDistance = (m_pMode->m_lookAt - m_pMode->m_eye).Length();
        EXPECT_LE(fDistance, 6.f + 2.f + 0.4f + 1e-3f) << "frame " << iFrame;
        EXPECT_GE(fDistance, 6.f - 2.f - 0.4f - 1e-3f) << "frame " << iFrame;
        EXPECT_GT(eye.z, car.translation.z) << "frame " << iFrame;
        EXPECT_TRUE(m_pMode->m_matrix.IsValid());
        // the camera looks at the car: the car is in front of the lens (-Z)
        EXPECT_GT((car.translation - eye).Dot(m_pMode->m_matrix.zAxis * -1.f), 0.f) << "frame " << iFrame;
    }
    fTravelled = (m_car.Chassis()->GetGlobalPosition() - start).Length();
    EXPECT_GT(fTravelled, 20.f) << "the car really drove";
    EXPECT_EQ(iBehind, iFrames) << "the eye stays behind the car";
    pCamera->ExitMode(m_pMode.get());
}

} // namespace
