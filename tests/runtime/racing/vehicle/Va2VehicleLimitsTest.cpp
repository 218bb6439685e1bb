// The car's bounds, at, just inside and just outside each: the pad vibration speeds by level,
// the respawn countdown, the wrong-way time and its alert, the distance a respawned car keeps
// its collisions off, the steering curve, the engine limiter, the speed for a turning radius,
// the tyre sound by surface, collision damage by speed and the teleport's refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/core/Log.h"
#include "platform/engine/GameContext.h"
#include "platform/engine/QMUGameEngine.h"
#include "platform/object/ObjectFactory.h"
#include "platform/physics/CollisionInfo.h"
#include "platform/physics/PhysicActor.h"
#include "platform/physics/RigidBody.h"
#include "platform/vehicle/TestCar.h"
#include "runtime/racing/race/Va2VehicleRaceStats.h"
#include "runtime/racing/vehicle/Va2CarRig.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"
#include "runtime/racing/vehicle/Va2VehicleCarac.h"
#include "runtime/racing/vehicle/Va2VehicleBreakables.h"
#include "runtime/racing/vehicle/Va2VehicleSnd.h"

using namespace Brenmor;
using Va2Test::CarRig;
namespace VT = Brenmor::Vehicle::Test;

namespace {

// Records the vibration speed the car asks for.
class VibrationEngine : public QMUGameEngine {
public:
    void AddVibration(int iPadMotor, int iVibrationSpeed, float fIntensity, unsigned uPlayer) override
    {
        m_speeds.push_back(iVibrationSpeed);
    }
    std::vector<int> m_speeds;
};

void RunFrame(float fSeconds)
{
    Game::GameContext::s_pInstance->BeginFrame(fSeconds);
}

} // namespace

TEST(Va2VehicleLimits, VibrationSpeedByLevelQuarter)
{
    VibrationEngine engine;
    CarRig rig;
    Va2Vehicle* pVehicle = CarRig::Add<Va2Vehicle>(*rig.m_pCar);
    pVehicle->SetControl(Va2ControlKind::FromIndex(Va2ControlKind::Human));
    ASSERT_NE(pVehicle->m_uPlayerIndex, Va2Vehicle::kNoPlayer);
    struct Case {
        float fLevel;
        int iSpeed;
    };
    const Case cases[] = {{0.f, 2},   {25.f, 2},  {25.01f, 3}, {50.f, 3},  {50.01f, 4},
                          {75.f, 4},  {75.01f, 5}, {100.f, 5}};
    for (const Case& c : cases) {
        engine.m_speeds.clear();
        pVehicle->AddVibration(1, c.fLevel, 0.5f);
        ASSERT_EQ(engine.m_speeds.size(), 1u) << c.fLevel;
        EXPECT_EQ(engine.m_speeds[0], c.iSpeed) << "level " << c.fLevel;
    }
    // A dead motor shakes no pad.
    engine.m_speeds.clear();
    pVehicle->m_fCurrentMotorLife = -0.01f;
    pVehicle->AddVibration(1, 50.f, 0.5f);
    EXPECT_TRUE(engine.m_speeds.empty());
    pVehicle->m_fCurrentMotorLife = 0.f;
    pVehicle->AddVibration(1, 50.f, 0.5f);
    EXPECT_EQ(engine.m_speeds.size(), 1u) << "a motor life of 0 is still alive";
}

// The countdown starts at 1.5 s, never goes below 0, and the respawn ends in the frame it
// reaches 0.
TEST(Va2VehicleLimits, RespawnCountdownEndsInTheFrameItReachesZero)
{
    struct Case {
        float fFrame; // s
        float fLeft;  // ms
        bool bEnded;
    };
    const Case cases[] = {{1.499f, 1.f, false}, {1.5f, 0.f, true}, {2.f, 0.f, true}};
    for (const Case& c : cases) {
        CarRig rig;
        Va2Vehicle* pVehicle = CarRig::Add<Va2Vehicle>(*rig.m_pCar);
        pVehicle->SetState(3, true);
        ASSERT_EQ(pVehicle->m_fRespawnCountdown, 1500.f);
        RunFrame(c.fFrame);
        pVehicle->UpdateRespawnCountdown();
        EXPECT_NEAR(pVehicle->m_fRespawnCountdown, c.fLeft, 0.05f) << c.fFrame << " s";
        EXPECT_GE(pVehicle->m_fRespawnCountdown, 0.f);
        EXPECT_EQ(pVehicle->GetState(4), c.bEnded) << c.fFrame << " s";
        EXPECT_EQ(pVehicle->GetState(3), !c.bEnded) << c.fFrame << " s";
    }
}

// Wrong-way time adds up to 10 s and no further; the alert comes at the alert time itself.
TEST(Va2VehicleLimits, WrongWayTimeStopsAtTenAndAlertsFromTheAlertTime)
{
    CarRig rig;
    Va2Vehicle* pVehicle = CarRig::Add<Va2Vehicle>(*rig.m_pCar);
    Va2VehicleRaceStats* pStats = CarRig::Add<Va2VehicleRaceStats>(*rig.m_pCar);
    pVehicle->m_pRaceStats = pStats;
    pStats->m_bWrongWay = true;
    Game::GameContext& context = *Game::GameContext::s_pInstance;
    struct Case {
        float fBefore;
        float fFrame;
        float fAfter;
    };
    const Case cases[] = {{9.f, 0.5f, 9.5f}, {9.5f, 0.5f, 10.f}, {9.9f, 0.5f, 10.f}, {10.f, 1.f, 10.f}};
    for (const Case& c : cases) {
        pVehicle->m_fWrongWayTime = c.fBefore;
        RunFrame(c.fFrame);
        ASSERT_EQ(pVehicle->OnRacingUpdate(context), 0);
        EXPECT_FLOAT_EQ(pVehicle->m_fWrongWayTime, c.fAfter) << c.fBefore << " + " << c.fFrame;
    }
    pStats->m_bWrongWay = false;
    pVehicle->OnRacingUpdate(context);
    EXPECT_EQ(pVehicle->m_fWrongWayTime, 0.f) << "the right way clears it";

    const struct {
        float fTime;
        bool bAlert;
    } alerts[] = {{1.99f, false}, {2.f, true}, {2.01f, true}};
    for (const auto& a : alerts) {
        pVehicle->m_fWrongWayTime = a.fTime;
        EXPECT_EQ(pVehicle->IsWrongWayAlert(), a.bAlert) << a.fTime << " s against 2 s";
    }
}

// A respawned car gets its collisions back once every other car is farther than twice its
// respawn radius on at least one axis.
TEST(Va2VehicleLimits, RespawnedCarTakesItsCollisionsBackBeyondTwiceTheRadius)
{
    CarRig rig;
    GameServices::ObjectFactory* pFactory = GameServices::ObjectFactory::GetInstance();
    GameServices::Actor* pRespawned = pFactory->CreateActor(StringId("RespawnedCar"), 0, rig.m_pCar);
    Va2Vehicle* pVehicle = CarRig::Add<Va2Vehicle>(*pRespawned);
    auto* pBody = CarRig::Add<GameServices::RigidBody>(*pRespawned);
    pVehicle->m_pRigidBody = pBody;
    GameServices::Actor* pOther = pFactory->CreateActor(StringId("OtherCar"), 0, rig.m_pCar);
    CarRig::Add<Va2Vehicle>(*pOther);
    struct Case {
        float fRadius;
        Math::Vector3 offset;
        bool bRestored;
    };
    const Case cases[] = {
        {5.f, {10.f, 0.f, 0.f}, false},   // at 2 x radius: still in the way
        {5.f, {10.01f, 0.f, 0.f}, true},  // just beyond on x
        {5.f, {0.f, -10.01f, 0.f}, true}, // just beyond on y
        {5.f, {0.f, 0.f, 10.01f}, true},  // just beyond on z
        {5.f, {9.9f, 9.9f, 9.9f}, false}, // inside on every axis
        {0.f, {0.f, 0.f, 0.f}, false},    // radius 0: the very same place
        {0.f, {0.001f, 0.f, 0.f}, true},
    };
    for (const Case& c : cases) {
        Math::Matrix34 place;
        place.translation = {100.f, 100.f, 10.f};
        pRespawned->SetLocalTransform(place);
        place.translation = place.translation + c.offset;
        pOther->SetLocalTransform(place);
        pVehicle->m_fRadiusSphereRespawn = c.fRadius;
        pVehicle->m_iSavedCollisionGroup = 2;
        pBody->SetCollisionGroup(0);
        pVehicle->RestoreCollisionAfterRespawn();
        EXPECT_EQ(pBody->GetCollisionGroup(), c.bRestored ? 2 : 0)
            << "radius " << c.fRadius << " offset " << c.offset.x << " " << c.offset.y << " " << c.offset.z;
    }
    pFactory->DestroyActor(pOther);
    pFactory->DestroyActor(pRespawned);
}

// The steering curve maps the steering amount (by its size, the sign kept) through the
// "Pad steering ref" inputs onto the "Steering ref" outputs; the wheels' angle is that times
// the maximum angle atan(wheelbase / turning radius).
TEST(Va2VehicleLimits, SteeringCurveInterpolatesBetweenItsPointsAndExtrapolatesOutside)
{
    VT::TestStage stage;
    VT::TestCar car(stage, Math::Vector3(0.f, 0.f, VT::kRideHeight));
    CarRig rig;
    rig.m_pVehicleSDK->m_pVehicle = car.vehicle;
    Va2Vehicle* pVehicle = CarRig::Add<Va2Vehicle>(*rig.m_pCar);
    pVehicle->m_pVehicleSDK = rig.m_pVehicleSDK;
    Va2VehicleCarac* pCarac = CarRig::Add<Va2VehicleCarac>(*rig.m_pCar);
    pCarac->SetSpeedRef({0.f, 200.f});
    pCarac->SetTurningRadius({5.f, 5.f});
    pCarac->SetTimeToMaxSteering(0.f); // the wheels reach the target at once
    pCarac->SetTimeToResetSteering(0.f);
    pVehicle->m_pCarac = pCarac;
    const float fMaxAngle = std::atan(2.f * VT::kHalfBase / 5.f);
    RunFrame(0.01f);

    struct Case {
        std::vector<float> inputs;
        std::vector<float> outputs;
        float fSteering;
        float fShaped;
    };
    const std::vector<float> kIn = {0.2f, 0.6f, 1.f}, kOut = {0.1f, 0.5f, 1.f};
    const Case cases[] = {
        {{}, {}, 0.7f, 0.7f},          // no curve: the raw amount
        {kIn, kOut, 0.2f, 0.1f},       // at the first point
        {kIn, kOut, 0.4f, 0.3f},       // between the first two
        {kIn, kOut, 0.6f, 0.5f},       // at the middle point
        {kIn, kOut, 0.8f, 0.75f},      // between the last two
        {kIn, kOut, 1.f, 1.f},         // at the last point
        {kIn, kOut, 0.1f, 0.f},        // below the first: the first segment carried on
        {kIn, kOut, -0.4f, -0.3f},     // the sign is kept
        {kIn, kOut, 3.f, 1.f},         // the amount is at most 1
        {{0.2f, 0.6f}, {0.1f, 0.5f}, 0.8f, 0.7f}, // beyond the last: the last segment carried on
        {{0.5f}, {0.8f}, 0.2f, 0.8f},  // one point gives its output
    };
    for (const Case& c : cases) {
        pVehicle->m_afPadSteeringRef = c.inputs;
        pVehicle->m_afSteeringRef = c.outputs;
        pVehicle->SetSteeringInput(c.fSteering, false);
        pVehicle->UpdateSteeringAngle();
        EXPECT_NEAR(pVehicle->m_fSteeringAngle, c.fShaped * fMaxAngle, 1e-4f) << "steering " << c.fSteering;
    }
    rig.m_pVehicleSDK->m_pVehicle = nullptr; // the test car owns the drive
}

// The engine counts as on its limiter only above 1.01 times its maximum speed: the force
// feedback then shakes at full gain.
TEST(Va2VehicleLimits, EngineLimiterStartsAboveOnePointZeroOneTimesTheMaximumSpeed)
{
    VT::TestStage stage;
    VT::TestCar car(stage, Math::Vector3(0.f, 0.f, VT::kRideHeight));
    CarRig rig;
    rig.m_pVehicleSDK->m_pVehicle = car.vehicle;
    const float fMaxOmega = car.vehicle->mDriveSimData.getEngineData().mMaxOmega;
    ASSERT_GT(fMaxOmega, 0.f);
    struct Case {
        float fRatio;
        bool bLimiter;
    };
    const Case cases[] = {{1.f, false}, {1.0099f, false}, {1.0102f, true}, {1.2f, true}};
    for (const Case& c : cases) {
        car.vehicle->mDriveDynData.mEnginespeed = fMaxOmega * c.fRatio;
        EXPECT_EQ(rig.m_pVehicleSDK->IsEngineAtLimiter(), c.bLimiter) << c.fRatio;
    }
    rig.m_pVehicleSDK->m_pVehicle = nullptr;
}

// The speed that holds a radius: below the first radius the first speed, at or beyond the
// last radius the last speed, between them the speeds interpolated.
TEST(Va2VehicleLimits, SpeedForRadiusStopsAtBothEndsOfTheTable)
{
    CarRig rig;
    Va2VehicleCarac* pCarac = CarRig::Add<Va2VehicleCarac>(*rig.m_pCar);
    pCarac->SetSpeedRef({0.f, 50.f, 100.f});
    pCarac->SetTurningRadius({10.f, 30.f, 80.f});
    struct Case {
        float fRadius;
        float fKmh;
    };
    const Case cases[] = {{9.f, 0.f},  {10.f, 0.f},   {20.f, 25.f},  {30.f, 50.f},
                          {55.f, 75.f}, {80.f, 100.f}, {200.f, 100.f}};
    for (const Case& c : cases)
        EXPECT_NEAR(pCarac->GetSpeedForRadius(c.fRadius) * 3.6f, c.fKmh, 1e-3f) << c.fRadius << " m";
}

// The tyre sound of the ground under the car: asphalt, gravel, mud, wet gravel, snow, grass
// in that order of precedence when a surface carries several marks; unmarked ground sounds
// as asphalt.
TEST(Va2VehicleLimits, TyreSoundSurfacePrecedence)
{
    CarRig rig;
    Va2VehicleSnd* pSnd = CarRig::Add<Va2VehicleSnd>(*rig.m_pCar);
    using S = Va2VehicleSnd;
    struct Case {
        uint32_t uFlags;
        int32_t iEvent;
    };
    const Case cases[] = {
        {0u, S::SLOT_TIRES_ASPHALT},
        {0x400000u, S::SLOT_TIRES_ASPHALT},
        {0x800000u, S::SLOT_TIRES_GRAVEL},
        {0x80000u, S::SLOT_TIRES_MUD},
        {0x200000u, S::SLOT_TIRES_GRAVEL_WET},
        {0x1000000u, S::SLOT_TIRES_SNOW},
        {0x1000u, S::SLOT_TIRES_GRASS},
        {0x400000u | 0x800000u, S::SLOT_TIRES_ASPHALT},
        {0x800000u | 0x80000u, S::SLOT_TIRES_GRAVEL},
        {0x80000u | 0x200000u, S::SLOT_TIRES_MUD},
        {0x200000u | 0x1000000u, S::SLOT_TIRES_GRAVEL_WET},
        {0x1000000u | 0x1000u, S::SLOT_TIRES_SNOW},
        {0x1000u | 0x2u, S::SLOT_TIRES_GRASS},
        {0x2u, S::SLOT_TIRES_ASPHALT},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pSnd->GetSurfaceEvent(c.uFlags), c.iEvent) << std::hex << c.uFlags;
}

namespace {

// Breakables that only note the damage each contact deals.
class DamageProbe : public Va2VehicleBreakables {
public:
    using Va2VehicleBreakables::Va2VehicleBreakables;
    void ApplyDamage(CollisionLocation::Value location, float fAmount, bool bChassisOnly) override
    {
        m_hits.push_back({location, fAmount});
    }
    std::vector<std::pair<int, float>> m_hits;
};

} // namespace

// A contact deals damage by the car's speed band (km/h, each band's upper bound included):
// up to 5 nothing, 30, 110, 210, 310, then 410; on a side the closing speed decides too.
TEST(Va2VehicleLimits, CollisionDamageBySpeedBandAndClosingSpeed)
{
    VT::TestStage stage;
    VT::TestCar car(stage, Math::Vector3(0.f, 0.f, VT::kRideHeight));
    CarRig rig;
    DamageProbe* pProbe = CarRig::Add<DamageProbe>(*rig.m_pCar);
    pProbe->m_fFrontRearDepth = 1.2f;
    pProbe->m_fSideWidth = 0.34f;
    const Math::Matrix34 world = rig.m_pCar->GetWorldTransform();
    GameServices::ContactPoint contact;
    GameServices::CollisionInfo info;
    info.pOtherPhysicActor = car.vehicle->getRigidDynamicActor();
    info.pContacts = &contact;
    info.uContactCount = 1;
    info.iKind = GameServices::CollisionInfo::kImpact;
    auto Hit = [&](const Math::Vector3& local, float fKmh, const Math::Vector3& other) {
        contact.position = world.TransformPoint(local);
        info.vOtherVelocity = other;
        pProbe->m_fSpeedKmh = fKmh;
        pProbe->m_hits.clear();
        pProbe->OnCollisionGameplay(info);
        return pProbe->m_hits;
    };

    const struct {
        float fKmh;
        float fDamage; // 0: no damage call
    } speeds[] = {{5.f, 0.f},      {5.01f, 30.f},  {30.f, 30.f},   {30.01f, 110.f}, {60.f, 110.f}, {60.01f, 210.f},
                  {90.f, 210.f},   {90.01f, 310.f}, {120.f, 310.f}, {120.01f, 410.f}, {900.f, 410.f}};
    for (const auto& s : speeds) {
        const auto hits = Hit({0.f, -1.9f, 0.f}, s.fKmh, {});
        if (s.fDamage == 0.f) {
            EXPECT_TRUE(hits.empty()) << s.fKmh << " km/h";
            continue;
        }
        ASSERT_EQ(hits.size(), 1u) << s.fKmh << " km/h";
        EXPECT_EQ(hits[0].first, CollisionLocation::Front);
        EXPECT_FLOAT_EQ(hits[0].second, s.fDamage) << s.fKmh << " km/h";
    }

    // A side contact at 100 km/h (310) against a body closing at |r| m/s, this car at rest:
    // up to 10 m/s (e = 100) a graze of 30, up to e = 300 half, beyond it the whole.
    const struct {
        float fClosing; // m/s
        float fDamage;
    } sides[] = {{0.f, 30.f}, {10.f, 30.f}, {10.01f, 155.f}, {17.32f, 155.f}, {17.33f, 310.f}};
    for (const auto& s : sides) {
        const auto hits = Hit({0.5f, 0.f, 0.f}, 100.f, {s.fClosing, 0.f, 0.f});
        ASSERT_EQ(hits.size(), 1u) << s.fClosing << " m/s";
        EXPECT_EQ(hits[0].first, CollisionLocation::Left);
        EXPECT_FLOAT_EQ(hits[0].second, s.fDamage) << s.fClosing << " m/s";
    }
    // Head-on and from behind the closing speed does not matter.
    EXPECT_FLOAT_EQ(Hit({0.f, 1.9f, 0.f}, 100.f, {1.f, 0.f, 0.f}).at(0).second, 310.f);
}

// A teleport to a position or an orientation that is not a number, or to an orientation of no
// length, moves nothing and says what was wrong; a valid one puts the car there, the
// orientation normalised in place.
TEST(Va2VehicleLimits, TeleportRefusesInputThatIsNotANumber)
{
    VT::TestStage stage;
    VT::TestCar car(stage, Math::Vector3(0.f, 0.f, VT::kRideHeight));
    CarRig rig;
    rig.m_pVehicleSDK->m_pVehicle = car.vehicle;
    Physics::PhysicActor* pChassis = car.vehicle->getRigidDynamicActor();
    const float fNaN = std::nanf("");
    struct Case {
        const char* pWhat;
        Math::Vector3 position;
        Math::Quaternion orientation;
        const char* pLine; // null: accepted
    };
    const Case cases[] = {
        {"position", {fNaN, 0.f, 5.f}, Math::Quaternion(), "position is not finished"},
        {"infinite position", {0.f, INFINITY, 5.f}, Math::Quaternion(), "position is not finished"},
        {"orientation", {10.f, 0.f, 5.f}, Math::Quaternion(fNaN, 0.f, 0.f, 1.f), "orientation is not finished"},
        {"an orientation of no length", {10.f, 0.f, 5.f}, Math::Quaternion(0.f, 0.f, 0.f, 0.f),
         "orientation has a magnitude issue"},
        {"a valid place", {10.f, 20.f, 5.f}, Math::Quaternion(0.f, 0.f, 0.f, 2.f), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pWhat);
        const Math::Vector3 before = pChassis->GetGlobalPosition();
        Core::LogCapture log;
        Math::Quaternion q = c.orientation;
        rig.m_pVehicleSDK->Teleport(q, c.position);
        if (c.pLine) {
            EXPECT_TRUE(log.Contains("VA2VehicleSDK::Teleport : invalid teleport input", Core::LOG_ERROR));
            EXPECT_TRUE(log.Contains(std::string("VA2VehicleSDK::Teleport : ") + c.pLine, Core::LOG_ERROR));
            EXPECT_EQ(pChassis->GetGlobalPosition(), before);
        } else {
            EXPECT_EQ(log.Count(Core::LOG_ERROR), 0u);
            EXPECT_EQ(pChassis->GetGlobalPosition(), c.position);
            EXPECT_NEAR(q.w, 1.f, 1e-6f) << "the orientation is normalised in place";
        }
    }
    rig.m_pVehicleSDK->m_pVehicle = nullptr;
}
