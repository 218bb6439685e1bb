// The drive's per-step pieces on the test stage: the broken-gearbox hold and engine stop,
// the steering yaw torque, ground contact and ground scrape, the tyre-force function's
// factors, the telemetry groups, the tuning graphs and the chassis body's settings.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>

#include "platform/core/ValueTracker.h"
#include "platform/render/RenderUtils.h"
#include "runtime/racing/settings/Va2SettingMgr.h"
#include "runtime/racing/vehicle/Va2BuiltCar.h"
#include "runtime/racing/vehicle/Va2Controller.h"
#include "runtime/racing/vehicle/Va2InputFilter.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"
#include "runtime/racing/wheel/Va2PhysicWheel.h"

using namespace Brenmor;

namespace {

// A device filter whose accelerator and raw steering the test sets.
class ScriptedFilter : public Va2InputFilter {
public:
    float GetAccelerator() override { return m_fAccel; }
    float GetRawSteering() override { return m_fSteer; }
    const char* GetName() const override { return "Scripted"; }
    float m_fAccel = 0.f;
    float m_fSteer = 0.f;
};

constexpr float kTopSpeed = 600.f / 4.f * 0.35f; // m/s: 600 rad/s, top gear 1, final 4, 0.35 m wheels
constexpr float kYawInertia = 1.55f * 1200.f;      // kg m^2: the default tensor's z times the mass

} // namespace

// A broken gearbox sits in neutral with the engine stopped off the throttle and in third
// gear as soon as the throttle is pressed; an engine stop stops engine and turbo whatever
// the throttle; without a filter, or in the editor, nothing is forced.
TEST(Va2DriveTrainHold, BrokenGearboxAndEngineStop)
{
    struct Case {
        const char* pName;
        bool bHold, bStop, bFilter, bEditMode;
        float fAccel;
        uint32_t uExpectedGear; // after one frame from first gear
        bool bEngineStopped;
    } const cases[] = {
        {"hold, throttle released", true, false, true, false, 0.f, Vehicle::eNEUTRAL, true},
        {"hold, throttle pressed", true, false, true, false, 1.f, Vehicle::eTHIRD, false},
        {"hold without a filter", true, false, false, false, 0.f, Vehicle::eFIRST, false},
        {"hold in the editor", true, false, true, true, 0.f, Vehicle::eFIRST, false},
        {"engine stop under throttle", false, true, true, false, 1.f, Vehicle::eFIRST, true},
        {"neither", false, false, true, false, 0.f, Vehicle::eFIRST, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pName);
        ScriptedFilter filter; // outlives the car that points at it
        Va2Test::BuiltCar car;
        car.m_pSDK->SetTurboMaxEngineTorqueAdded(100.f);
        ASSERT_EQ(car.Start(), 0);
        if (c.bFilter)
            car.m_pSDK->m_pInputFilter = &filter;
        car.Run(100, 0.f);
        car.Run(50, 1.f); // engine and turbo running
        Vehicle::PxVehicleDriveDynData& d = car.Vehicle()->mDriveDynData;
        d.forceGearChange(Vehicle::eFIRST);
        d.setUseAutoGears(false);
        ASSERT_GT(d.getEngineRotationSpeed(), 10.f);
        ASSERT_GT(d.mTurboSpeed, 0.f);
        car.m_pSDK->m_bHoldGear = c.bHold;
        car.m_pSDK->m_bEngineStop = c.bStop;
        filter.m_fAccel = c.fAccel;
        QorTest::EditModeScope::Set(c.bEditMode);
        car.m_pSDK->Manage(QorTest::EditModeScope::Context());
        QorTest::EditModeScope::Set(false);
        EXPECT_EQ(d.getCurrentGear(), c.uExpectedGear);
        if (c.bEngineStopped) {
            EXPECT_EQ(d.getEngineRotationSpeed(), 0.f);
            EXPECT_EQ(d.mTurboSpeed, 0.f);
        } else {
            EXPECT_GT(d.getEngineRotationSpeed(), 10.f);
        }
    }
}

// Pressing the throttle of a car held in neutral puts it in third gear at once, and
// releasing it goes back to neutral.
TEST(Va2DriveTrainHold, ThrottleTogglesTheBrokenGearboxBetweenNeutralAndThird)
{
    ScriptedFilter filter; // outlives the car that points at it
    Va2Test::BuiltCar car;
    ASSERT_EQ(car.Start(), 0);
    car.m_pSDK->m_pInputFilter = &filter;
    car.Run(100, 0.f);
    car.m_pSDK->m_bHoldGear = true;
    car.Step(0.f);
    EXPECT_EQ(car.Vehicle()->mDriveDynData.getCurrentGear(), Vehicle::eNEUTRAL);
    filter.m_fAccel = 1.f;
    car.Step(1.f);
    EXPECT_EQ(car.Vehicle()->mDriveDynData.getCurrentGear(), Vehicle::eTHIRD);
    car.Run(50, 1.f);
    EXPECT_EQ(car.Vehicle()->mDriveDynData.getCurrentGear(), Vehicle::eTHIRD) << "the automatic box cannot leave it";
    filter.m_fAccel = 0.f;
    car.Step(0.f);
    EXPECT_EQ(car.Vehicle()->mDriveDynData.getCurrentGear(), Vehicle::eNEUTRAL);
    EXPECT_EQ(car.Vehicle()->mDriveDynData.getEngineRotationSpeed(), 0.f);
}

// A car handed to its AI driver keeps the player's filter, whose pedal then rests: with a
// broken gearbox the AI's own throttle puts it in third gear and lifting it goes back to
// neutral, as the player's pedal does.
TEST(Va2DriveTrainHold, TheAiDriversThrottleTogglesTheBrokenGearbox)
{
    ScriptedFilter filter; // the player's, never pressed
    Va2Test::BuiltCar car;
    auto* pVehicle = car.AddToCar<Va2Vehicle>();
    pVehicle->m_pVehicleSDK = car.m_pSDK;
    auto* pHuman = car.AddToCar<Va2HumanController>();
    auto* pAI = car.AddToCar<Va2VirtualController>();
    pHuman->SetVehicle(pVehicle);
    pAI->SetVehicle(pVehicle);
    pVehicle->SetControl(Va2ControlKind::FromIndex(Va2ControlKind::AI));
    ASSERT_EQ(car.Start(), 0);
    car.m_pSDK->m_pInputFilter = &filter;
    pAI->m_fThrottleBrake = 1.f;
    car.Run(100, 1.f);
    ASSERT_GT(car.Vehicle()->mDriveDynData.getEngineRotationSpeed(), 10.f) << "the AI drives off";
    car.m_pSDK->m_bHoldGear = true;
    car.Step(1.f);
    EXPECT_EQ(car.Vehicle()->mDriveDynData.getCurrentGear(), Vehicle::eTHIRD) << "on the AI's throttle";
    car.Run(50, 1.f);
    EXPECT_EQ(car.Vehicle()->mDriveDynData.getCurrentGear(), Vehicle::eTHIRD);
    EXPECT_GT(car.Vehicle()->mDriveDynData.getEngineRotationSpeed(), 10.f) << "the engine runs";
    pAI->m_fThrottleBrake = 0.f;
    car.Step(0.f);
    EXPECT_EQ(car.Vehicle()->mDriveDynData.getCurrentGear(), Vehicle::eNEUTRAL) << "off the AI's throttle";
    EXPECT_EQ(car.Vehicle()->mDriveDynData.getEngineRotationSpeed(), 0.f);
}

// The steering yaw torque: the raw steering times the filter's speed curve at the speed
// ratio times "Torque factor", about the vertical, negated in reverse, faded out below
// 0.1 m/s and given only while a suspension ray touches the ground. Measured as the yaw
// rate the car gains over its twin without the torque, one step after it was applied.
TEST(Va2DriveTrainSteeringTorque, YawTorqueFollowsSteerSpeedCurveAndFactor)
{
    const float kFactor = 20000.f; // N m at full steer and curve value 1
    struct Case {
        const char* pName;
        float fSpeed;   // m/s forward, negative backward
        float fSteer;   // raw steering
        bool bReverse;  // reverse gear engaged
        bool bFilter;
        float fHeight;  // chassis height at the launch, m
        float fExpectedCurve; // curve value expected, 0 for no torque
        float fSign;    // expected sign of the yaw-rate change
    } const cases[] = {
        // the test curve is 1 - r, r = |speed| / top speed
        {"right at 5 m/s", 5.f, 1.f, false, true, 0.f, 1.f - 5.f / kTopSpeed, -1.f},
        {"left at 5 m/s", 5.f, -1.f, false, true, 0.f, 1.f - 5.f / kTopSpeed, 1.f},
        {"half right at 30 m/s", 30.f, 0.5f, false, true, 0.f, 0.5f * (1.f - 30.f / kTopSpeed), -1.f},
        {"right in reverse", -5.f, 1.f, true, true, 0.f, 1.f - 5.f / kTopSpeed, 1.f},
        {"standing still", 0.f, 1.f, false, true, 0.f, 0.f, 0.f},
        {"no filter", 5.f, 1.f, false, false, 0.f, 0.f, 0.f},
        {"all wheels in the air", 5.f, 1.f, false, true, 5.f, 0.f, 0.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pName);
        auto yawRate = [&c](float fFactor) {
            ScriptedFilter filter; // outlives the car that points at it
            Va2Test::BuiltCar car;
            const Va2InputFilter::Curve falling = {{0.f, 1.f}, {0.25f, 0.75f}, {0.5f, 0.5f}, {0.75f, 0.25f}, {1.f, 0.f}};
            for (int i = 0; i < Va2InputFilter::kCurvePoints; ++i)
                filter.m_speedCurve[i] = falling[i];
            car.m_pSDK->SetTorqueFactor(fFactor);
            EXPECT_EQ(car.Start(), 0);
            if (c.bFilter)
                car.m_pSDK->m_pInputFilter = &filter;
            car.Run(100, 0.f);
            if (c.bReverse)
                car.Vehicle()->mDriveDynData.forceGearChange(Vehicle::eREVERSE);
            if (c.fHeight > 0.f) {
                Math::Matrix34 pose = car.Chassis()->GetGlobalPose();
                pose.translation.z += c.fHeight;
                car.Chassis()->SetGlobalPose(pose);
                car.Step(0.f);
            }
            car.Launch(c.fSpeed);
            filter.m_fSteer = c.fSteer;
            car.Step(0.f); // the torque is applied after this step's vehicle update
            filter.m_fSteer = 0.f;
            car.Step(0.f); // and acts in the next physics step
            return car.Chassis()->GetAngularVelocity().z;
        };
        const float fChange = yawRate(kFactor) - yawRate(0.f);
        const float fExpected = c.fSign * c.fExpectedCurve * kFactor * 0.01f / kYawInertia;
        if (c.fSign == 0.f)
            EXPECT_NEAR(fChange, 0.f, 1e-3f);
        else
            EXPECT_NEAR(fChange, fExpected, std::fabs(fExpected) * 0.25f);
    }
}

// Ground contact: with all four rays on the ground, the means of the hits and the largest
// material mask; with a wheel off the ground only the position changes, to the chassis's.
TEST(Va2DriveTrainGroundContact, MeansOfFourHitsAndTheChassisInTheAir)
{
    struct Case {
        const char* pName;
        float fX;        // car position across the stage: tarmac below x 50, gravel above
        uint32_t uMask;  // expected material mask
    } const cases[] = {{"on tarmac", 0.f, 0x400000u}, {"left wheels on gravel", 50.f, 0x800000u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pName);
        Va2Test::BuiltCar car;
        Math::Matrix34 pose;
        pose.translation = {c.fX, 0.f, 0.75f};
        car.m_pCar->SetLocalTransform(pose);
        ASSERT_EQ(car.Start(), 0);
        car.Run(150, 0.f);
        const VA2VehicleSDK::GroundContact& g = car.m_pSDK->m_groundContact;
        EXPECT_EQ(g.uMaterialMask, c.uMask);
        // the four wheels sit symmetric about the car's origin, on flat ground at z 0
        const Math::Vector3 chassis = car.Chassis()->GetGlobalPosition();
        EXPECT_NEAR(g.vMeanPosition.x, chassis.x, 0.01f);
        EXPECT_NEAR(g.vMeanPosition.y, chassis.y, 0.01f);
        EXPECT_NEAR(g.vMeanPosition.z, 0.f, 1e-3f);
        EXPECT_NEAR(g.fMeanHeight, 0.f, 1e-3f);
        EXPECT_NEAR(g.vMeanNormal.z, 1.f, 1e-4f);
        // each ray runs from the wheel centre at full compression (0.1 pivot offset + 0.35
        // wheel depth + 0.35 radius above the wheel's rest) down to the ground
        const float fWheelCentreZ = chassis.z - 0.35f;
        EXPECT_NEAR(g.fMeanDistance, fWheelCentreZ + 0.8f, 0.03f);

        // Lifted clear of the ground: the position follows the chassis, the rest is kept.
        const VA2VehicleSDK::GroundContact before = g;
        Math::Matrix34 lifted = car.Chassis()->GetGlobalPose();
        lifted.translation.z += 5.f;
        car.Chassis()->SetGlobalPose(lifted);
        car.Step(0.f);
        EXPECT_NEAR(g.vMeanPosition.z, car.Chassis()->GetGlobalPosition().z, 1e-4f);
        EXPECT_EQ(g.uMaterialMask, before.uMaterialMask);
        EXPECT_EQ(g.fMeanHeight, before.fMeanHeight);
        EXPECT_EQ(g.fMeanDistance, before.fMeanDistance);
        EXPECT_EQ(g.vMeanNormal.z, before.vMeanNormal.z);
    }
}

// After each step every wheel holds its own ray's hit, field by field; once its ray finds
// nothing (the car lifted clear of the ground) it holds no hit at all, not the last one.
TEST(Va2DriveTrainWheelHits, EachWheelHoldsItsRaysHitOrNone)
{
    Va2Test::BuiltCar car;
    Math::Matrix34 pose;
    pose.translation = {50.f, 0.f, 0.75f}; // left wheels on gravel, right ones on tarmac
    car.m_pCar->SetLocalTransform(pose);
    ASSERT_EQ(car.Start(), 0);
    car.Run(150, 0.f);
    for (int i = 0; i < VA2VehicleSDK::kWheelCount; ++i) {
        SCOPED_TRACE(i);
        const Va2PhysicWheel* pWheel = car.m_pSDK->m_apWheels[i];
        ASSERT_NE(pWheel, nullptr);
        const Vehicle::PxRaycastQueryResult& ray = car.m_pSDK->m_raycastResults[i];
        ASSERT_TRUE(ray.hasBlock);
        const Vehicle::PxRaycastHit& hit = pWheel->m_raycastHit;
        EXPECT_TRUE(hit.valid);
        EXPECT_EQ(hit.actor, ray.block.actor);
        EXPECT_EQ(hit.material, ray.block.material);
        EXPECT_EQ(hit.faceIndex, ray.block.faceIndex);
        EXPECT_EQ(hit.distance, ray.block.distance);
        EXPECT_EQ(hit.position.x, ray.block.position.x);
        EXPECT_EQ(hit.position.z, ray.block.position.z);
        EXPECT_EQ(hit.normal.z, ray.block.normal.z);
        EXPECT_EQ(hit.queryFilterData.word1, ray.block.queryFilterData.word1);
    }
    Math::Matrix34 lifted = car.Chassis()->GetGlobalPose();
    lifted.translation.z += 5.f;
    car.Chassis()->SetGlobalPose(lifted);
    car.Step(0.f);
    const Vehicle::PxRaycastHit none;
    for (int i = 0; i < VA2VehicleSDK::kWheelCount; ++i) {
        SCOPED_TRACE(i);
        ASSERT_FALSE(car.m_pSDK->m_raycastResults[i].hasBlock);
        const Vehicle::PxRaycastHit& hit = car.m_pSDK->m_apWheels[i]->m_raycastHit;
        EXPECT_FALSE(hit.valid);
        EXPECT_EQ(hit.actor, none.actor);
        EXPECT_EQ(hit.material, none.material);
        EXPECT_EQ(hit.distance, none.distance);
    }
}

// Ground scrape: the suspensions' over-compression since the last frame, summed, and its
// point: the wheels' positions weighted by their share, at the pivot height. A frame
// without any keeps the last point; each frame starts the sums again.
TEST(Va2DriveTrainGroundScrape, AmountAndPointOfTheOverCompressedWheels)
{
    struct Case {
        float afOver[4]; // m, per wheel
        float fAmount;
        float fX, fY;    // expected point in the car's frame
    } const cases[] = {
        {{0.02f, 0.f, 0.f, 0.f}, 0.02f, 0.8f, -1.3f},     // front left wheel
        {{0.01f, 0.01f, 0.f, 0.f}, 0.02f, 0.f, -1.3f},    // front axle
        {{0.01f, 0.f, 0.f, 0.03f}, 0.04f, -0.4f, 0.65f},  // a quarter front left, three rear right
        {{0.f, 0.f, 0.f, 0.f}, 0.f, -0.4f, 0.65f},        // none: the last point stays
    };
    Va2Test::BuiltCar car;
    car.m_pSDK->SetPivotToChassisOffset(0.2f);
    ASSERT_EQ(car.Start(), 0);
    car.Run(100, 0.f);
    Vehicle::PxVehicleWheelsDynData& wd = car.Vehicle()->mWheelsDynData;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fAmount);
        for (int i = 0; i < 4; ++i)
            wd.mSuspOverCompression[i] = c.afOver[i];
        car.m_pSDK->Manage(QorTest::EditModeScope::Context());
        EXPECT_NEAR(car.m_pSDK->m_fGroundScrapeAmount, c.fAmount, 1e-6f);
        EXPECT_NEAR(car.m_pSDK->m_vGroundScrapePoint.x, c.fX, 1e-5f);
        EXPECT_NEAR(car.m_pSDK->m_vGroundScrapePoint.y, c.fY, 1e-5f);
        EXPECT_FLOAT_EQ(car.m_pSDK->m_vGroundScrapePoint.z, 0.2f);
        for (float f : wd.mSuspOverCompression)
            EXPECT_EQ(f, 0.f);
    }
}

// A car dropped from height scrapes when it lands; one set down on its wheels never does.
// The pivot offset leaves the suspensions 0.15 m of travel, less than the landing needs.
TEST(Va2DriveTrainGroundScrape, HardLandingScrapesAndASoftOneDoesNot)
{
    auto scrapeOfLanding = [](float fHeight) {
        Va2Test::BuiltCar car("Car", fHeight);
        car.m_pSDK->SetPivotToChassisOffset(-0.55f);
        EXPECT_EQ(car.Start(), 0);
        float fSum = 0.f;
        for (int i = 0; i < 300; ++i) {
            car.Step(0.f);
            fSum += car.m_pSDK->m_fGroundScrapeAmount;
        }
        return fSum;
    };
    EXPECT_EQ(scrapeOfLanding(0.75f), 0.f);
    EXPECT_GT(scrapeOfLanding(3.f), 0.f);
}

// The tyre-force function with the wheel's record: the lateral factor scales the lateral
// force, the longitudinal factor (raised by the extra grip while braking) the longitudinal
// one, and the friction factor, the friction multiplier and the table's friction the grip
// the tyre can reach; below that grip the force follows the brush model's saturation.
TEST(Va2DriveTrainTyreForces, FactorsAndSaturationOfTheTyreForce)
{
    constexpr float kLoad = 4000.f;           // N, at rest load
    constexpr float kLongStiffness = 9810.f;  // N per unit slip: 1000 kg x 9.81
    // slip at which the brush model's demand reaches k times the grip
    auto slipAt = [](float k, float fGrip) { return k * fGrip / kLongStiffness; };
    // share of the grip reached at k times the grip demanded (reaches 1 at k = 3)
    auto saturation = [](float k) { return k - k * k / 3.f + k * k * k / 27.f; };
    struct Case {
        const char* pName;
        float fLongSlip, fLatSlip; // rad for the lateral slip
        float t, u, f, M, fExtraBrake, fFriction;
        float fExpectedLong, fExpectedLat; // N
    } const cases[] = {
        {"sliding forward", 2.f, 0.f, 1.f, 1.f, 1.f, 1.f, 0.f, 1.f, kLoad, 0.f},
        {"longitudinal factor", 2.f, 0.f, 1.f, 1.5f, 1.f, 1.f, 0.f, 1.f, 1.5f * kLoad, 0.f},
        {"friction factor", 2.f, 0.f, 1.f, 1.f, 0.5f, 1.f, 0.f, 1.f, 0.5f * kLoad, 0.f},
        {"friction multiplier", 2.f, 0.f, 1.f, 1.f, 1.f, 0.8f, 0.f, 1.f, 0.8f * kLoad, 0.f},
        {"table friction", 2.f, 0.f, 1.f, 1.f, 1.f, 1.f, 0.f, 0.6f, 0.6f * kLoad, 0.f},
        {"extra grip braking", -2.f, 0.f, 1.f, 1.f, 1.f, 1.f, 0.5f, 1.f, -1.5f * kLoad, 0.f},
        {"no extra grip driving", 2.f, 0.f, 1.f, 1.f, 1.f, 1.f, 0.5f, 1.f, kLoad, 0.f},
        {"lateral factor leaves the longitudinal", 2.f, 0.f, 2.f, 1.f, 1.f, 1.f, 0.f, 1.f, kLoad, 0.f},
        {"sliding sideways", 0.f, 1.f, 1.f, 1.f, 1.f, 1.f, 0.f, 1.f, 0.f, -kLoad},
        {"lateral factor", 0.f, 1.f, 2.f, 1.f, 1.f, 1.f, 0.f, 1.f, 0.f, -2.f * kLoad},
        {"longitudinal factor leaves the lateral", 0.f, 1.f, 1.f, 2.f, 1.f, 1.f, 0.f, 1.f, 0.f, -kLoad},
        {"friction factor sideways", 0.f, 1.f, 1.f, 1.f, 0.25f, 1.f, 0.f, 1.f, 0.f, -0.25f * kLoad},
        {"gripping at 0.75", slipAt(0.75f, kLoad), 0.f, 1.f, 1.f, 1.f, 1.f, 0.f, 1.f, saturation(0.75f) * kLoad, 0.f},
        {"gripping at 1.5", slipAt(1.5f, kLoad), 0.f, 1.f, 1.f, 1.f, 1.f, 0.f, 1.f, saturation(1.5f) * kLoad, 0.f},
        {"full grip at 3", slipAt(3.f, kLoad), 0.f, 1.f, 1.f, 1.f, 1.f, 0.f, 1.f, kLoad, 0.f},
        {"half friction at 1.5", slipAt(1.5f, 0.5f * kLoad), 0.f, 1.f, 1.f, 0.5f, 1.f, 0.f, 1.f,
         saturation(1.5f) * 0.5f * kLoad, 0.f},
    };
    Va2Test::BuiltCar car;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pName);
        VA2VehicleSDK::TyreForceRecord rec;
        rec.pOwner = car.m_pSDK;
        rec.tire.mLatStiffX = 1.f; // full lateral stiffness at the rest load
        rec.fLateralFactor = c.t;
        rec.fLongitudinalFactor = c.u;
        rec.fFrictionFactor = c.f;
        car.m_pSDK->SetTireFrictionMultiplier(c.M);
        car.m_pSDK->SetExtraGripOnBrake(c.fExtraBrake);
        float fTorque = 0.f, fLong = 0.f, fLat = 0.f, fMoment = 0.f;
        VA2VehicleSDK::ComputeTireForces(&rec, c.fFriction, c.fLongSlip, c.fLatSlip, 0.f, 0.f, 0.35f, 1.f / 0.35f,
                                         kLoad, 1.f, kLoad, 9.81f, 1.f / 9.81f, fTorque, fLong, fLat, fMoment);
        EXPECT_NEAR(fLong, c.fExpectedLong, 1.f);
        EXPECT_NEAR(fLat, c.fExpectedLat, 1.f);
        EXPECT_NEAR(fTorque, -0.35f * c.fExpectedLong, 0.5f);
        EXPECT_NEAR(rec.fLastLateralForce, -c.fExpectedLat, 1.f);
        EXPECT_FLOAT_EQ(rec.fLastTireFriction, c.fFriction);
    }
}

// The telemetry groups of a started car read the running drive, follow a rebuilt vehicle
// and go with the stop, leaving other groups of the same names alone.
TEST(Va2DriveTrainTelemetry, GroupsReadTheDriveUntilTheStop)
{
    using Core::ValueTracker;
    const uint32_t uForeign = ValueTracker::CreateGroup("Inputs", 2);
    Va2Test::BuiltCar car;
    ASSERT_EQ(car.Start(), 0);
    uint32_t auGroup[VA2VehicleSDK::kTelemetryGroupCount] = {};
    for (int i = 0; i < VA2VehicleSDK::kTelemetryGroupCount; ++i) {
        const std::vector<uint32_t> ids = ValueTracker::FindGroups(VA2VehicleSDK::kTelemetryGroupNames[i]);
        ASSERT_FALSE(ids.empty()) << VA2VehicleSDK::kTelemetryGroupNames[i];
        auGroup[i] = ids.back();
        EXPECT_EQ(ValueTracker::FindGroup(auGroup[i])->iFrequency, 2);
    }
    ASSERT_NE(auGroup[0], uForeign);
    car.Run(100, 0.f);
    car.Launch(10.f);
    car.Step(0.6f, 0.3f, 0.f, -0.4f);
    auto read = [&auGroup](int iGroup, const char* pName) {
        float f = -12345.f;
        EXPECT_TRUE(ValueTracker::ReadValue(auGroup[iGroup], pName, f)) << pName;
        return f;
    };
    EXPECT_FLOAT_EQ(read(0, "Accel"), 0.6f);
    EXPECT_FLOAT_EQ(read(0, "Brake"), 0.3f);
    EXPECT_FLOAT_EQ(read(0, "Steer"), -0.4f);
    EXPECT_FLOAT_EQ(read(0, "Handbrake"), 0.f);
    EXPECT_FLOAT_EQ(read(5, "Brake force Front Left"), 0.3f * 1500.f);
    EXPECT_NEAR(read(3, "Speed Z"), 0.f, 0.05f) << "running straight";
    // the handbrake holds the rear wheels, which keep their last brake force
    car.Step(0.f, 0.6f, 1.f);
    EXPECT_FLOAT_EQ(read(5, "Brake force Front Left"), 0.6f * 1500.f);
    EXPECT_FLOAT_EQ(read(5, "Brake force Front Right"), 0.6f * 1500.f);
    EXPECT_FLOAT_EQ(read(5, "Brake force Rear Left"), 0.3f * 1500.f);
    EXPECT_FLOAT_EQ(read(5, "Brake force Rear Right"), 0.3f * 1500.f);
    EXPECT_NEAR(read(4, "Speed Y"), -10.f, 0.5f) << "forward is -Y in the car's frame";
    EXPECT_NEAR(read(4, "Speed X"), 0.f, 0.1f);
    EXPECT_GT(read(2, "Engine Speed(Rad/s)"), 10.f);
    EXPECT_FLOAT_EQ(read(2, "Engine Speed(Rad/s)"), car.Vehicle()->mDriveDynData.getEngineRotationSpeed());
    EXPECT_FLOAT_EQ(read(1, "TurboRPM"), 0.f) << "no turbo fitted";
    for (const char* p : {"Accel X", "Accel Y", "Accel Z"}) {
        read(3, p);
        read(4, p);
    }
    read(1, "Dump valve flow rate");
    read(2, "Engine Torque(N/M)");

    // a rebuilt vehicle starts with its engine at rest: the group reads the new one
    ASSERT_TRUE(car.m_pSDK->RecreatePhysXVehicle(nullptr));
    EXPECT_FLOAT_EQ(read(2, "Engine Speed(Rad/s)"), car.Vehicle()->mDriveDynData.getEngineRotationSpeed());
    EXPECT_FLOAT_EQ(read(0, "Accel"), 0.f);

    car.m_pSDK->Stop(QorTest::EditModeScope::Context());
    for (uint32_t u : auGroup)
        EXPECT_EQ(ValueTracker::FindGroup(u), nullptr);
    EXPECT_NE(ValueTracker::FindGroup(uForeign), nullptr);
    ValueTracker::DestroyGroup(uForeign);
}

// The tuning graphs draw, each on its own flag, the torque curve's three points and the
// forward gears' ratios by gear, then keep no points for the next frame.
TEST(Va2DriveTrainCurves, EachGraphDrawsItsPointsWhenSwitchedOn)
{
    namespace RU = Graphics::RenderUtils;
    struct Case {
        int iGears, iTorque; // "Draw Curve" of each graph
        size_t uCurveLines;  // lines in the curve colour
    } const cases[] = {{0, 0, 0u}, {1, 0, 5u}, {0, 1, 3u}, {1, 1, 8u}};
    Va2Test::BuiltCar car;
    ASSERT_EQ(car.Start(), 0);
    Va2SettingMgr* pMgr = Va2SettingMgr::GetInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.iGears << c.iTorque);
        pMgr->SetInt(Va2SettingMgr::ComputeId("Car.Va2VehicleSDK.Gearbox ratios.Curve.Draw Curve"), c.iGears);
        pMgr->SetInt(Va2SettingMgr::ComputeId("Car.Va2VehicleSDK.Engine torque curve.Curve.Draw Curve"), c.iTorque);
        RU::ClearFrame();
        car.m_pSDK->Manage(QorTest::EditModeScope::Context());
        size_t uCurve = 0;
        bool bFirstGearSegment = false, bFirstTorqueSegment = false;
        for (const RU::DrawnLine& l : RU::GetLines()) {
            if (l.colorFrom.r != 1.f || l.colorFrom.g != 0.f || l.colorFrom.b != 0.f)
                continue; // red is the curve colour
            ++uCurve;
            // gear 0 ratio 4 to gear 1 ratio 2 on axes -10..10, 0.5 wide, upper right (1, 1)
            bFirstGearSegment |= std::fabs(l.from.x - 0.75f) < 1e-5f && std::fabs(l.from.y - 0.85f) < 1e-5f &&
                                 std::fabs(l.to.x - 0.775f) < 1e-5f && std::fabs(l.to.y - 0.8f) < 1e-5f;
            // (0, 0.8) to (0.33, 1) on axes 0..1, 0.5 wide, upper right (1, 0.4)
            bFirstTorqueSegment |= std::fabs(l.from.x - 0.5f) < 1e-5f && std::fabs(l.from.y - 0.3f) < 1e-5f &&
                                   std::fabs(l.to.x - 0.665f) < 1e-5f && std::fabs(l.to.y - 0.4f) < 1e-5f;
        }
        EXPECT_EQ(uCurve, c.uCurveLines);
        EXPECT_EQ(bFirstGearSegment, c.iGears == 1);
        EXPECT_EQ(bFirstTorqueSegment, c.iTorque == 1);
        EXPECT_TRUE(car.m_pSDK->m_gearRatiosGraph.GetPoints().empty());
        EXPECT_TRUE(car.m_pSDK->m_torqueCurveGraph.GetPoints().empty());
    }
    // In the editor the frame does nothing, graphs included.
    RU::ClearFrame();
    QorTest::EditModeScope::Set(true);
    car.m_pSDK->Manage(QorTest::EditModeScope::Context());
    QorTest::EditModeScope::Set(false);
    EXPECT_TRUE(RU::GetLines().empty());
}

// The built car's chassis body asks for 15 solver passes (its own joints get them; one car
// never makes the whole scene solve more) and is never put to sleep.
TEST(Va2DriveTrainBuild, ChassisBodyGetsItsSolverPassesAndNoSleep)
{
    Va2Test::BuiltCar car;
    ASSERT_EQ(car.Start(), 0);
    EXPECT_EQ(car.Chassis()->GetSolverIterationCount(), 15u);
    EXPECT_EQ(car.Chassis()->GetSleepThreshold(), 0.f);
    car.Run(10, 0.f);
    EXPECT_EQ(Physics::PhysicsManager::GetInstance()->GetScene()->GetSolverIterationCount(),
              Physics::PhysicsScene::kDefaultSolverIterations);
}

// The four-wheel tyre model works the four tyres side by side: each wheel must get the
// per-wheel model's forces and leave the same record, bit for bit, over slips from grip to
// full slide, loads, cambers, grip factors, owners and none, and the lanes that make no force
// (no record, no slip, no friction, no load) or are not asked.
TEST(Va2DriveTrainTyreBatch, FourTyresAnswerAsTheTyreByTyreModel)
{
    Va2Test::BuiltCar car;
    uint32_t seed = 2024u;
    auto next = [&seed](float lo, float hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(seed >> 8) * (1.f / 16777216.f);
    };
    auto bits = [](float f) { return std::bit_cast<uint32_t>(f); };
    int iForces = 0, iSliding = 0, iGripping = 0;
    for (int iCase = 0; iCase < 4000; ++iCase) {
        car.m_pSDK->SetTireFrictionMultiplier(next(0.5f, 1.5f));
        car.m_pSDK->SetExtraGripOnBrake(next(0.f, 1.f) < 0.5f ? 0.f : next(0.f, 0.8f));
        VA2VehicleSDK::TyreForceRecord batchRecs[Vehicle::kWheelCount], wheelRecs[Vehicle::kWheelCount];
        Vehicle::PxVehicleTireForceBatch b;
        b.gravity = next(0.f, 1.f) < 0.9f ? 9.81f : next(1.f, 20.f);
        b.recipGravity = 1.f / b.gravity;
        b.mask = static_cast<uint32_t>(next(0.f, 1.f) < 0.8f ? 15 : next(0.f, 15.99f));
        for (uint32_t i = 0; i < Vehicle::kWheelCount; ++i) {
            VA2VehicleSDK::TyreForceRecord& r = batchRecs[i];
            const float kind = next(0.f, 1.f);
            r.pOwner = kind < 0.15f ? nullptr : car.m_pSDK;
            r.fLateralFactor = next(0.5f, 2.f);
            r.fLongitudinalFactor = next(0.5f, 2.f);
            r.fFrictionFactor = next(0.2f, 1.f);
            r.tire.mLatStiffX = next(0.f, 1.f) < 0.05f ? 0.f : next(0.5f, 3.f);
            r.tire.mLatStiffY = next(5.f, 25.f);
            r.tire.mLongitudinalStiffnessPerUnitGravity = next(200.f, 3000.f);
            r.tire.mRecipLongitudinalStiffnessPerUnitGravity = 1.f / r.tire.mLongitudinalStiffnessPerUnitGravity;
            r.tire.mCamberStiffnessPerUnitGravity = next(0.f, 10.f);
            wheelRecs[i] = r;
            b.shaderData[i] = kind < 0.05f ? nullptr : &batchRecs[i];
            const float slide = next(0.f, 1.f); // from a gripping tyre to one sliding far past its limit
            b.longSlip[i] = next(-1.f, 1.f) * (slide < 0.5f ? 0.02f : slide < 0.9f ? 0.3f : 3.f);
            b.latSlip[i] = next(-1.f, 1.f) * (slide < 0.5f ? 0.03f : slide < 0.9f ? 0.4f : 1.5f);
            b.camber[i] = next(0.f, 1.f) < 0.5f ? 0.f : next(-0.08f, 0.08f);
            if (kind > 0.95f)
                b.longSlip[i] = b.latSlip[i] = b.camber[i] = 0.f; // standing still
            b.tireFriction[i] = kind > 0.9f && kind <= 0.95f ? 0.f : next(0.3f, 1.2f);
            b.wheelRadius[i] = next(0.25f, 0.4f);
            b.recipWheelRadius[i] = 1.f / b.wheelRadius[i];
            b.restTireLoad[i] = next(2000.f, 5000.f);
            b.tireLoad[i] = b.restTireLoad[i] * next(0.f, 2.5f);
            b.normalisedTireLoad[i] = b.tireLoad[i] / b.restTireLoad[i];
            b.wheelOmega[i] = next(-100.f, 100.f);
            // what a lane not asked holds must stay there
            b.wheelTorque[i] = b.tireLongForceMag[i] = b.tireLatForceMag[i] = b.tireAlignMoment[i] = -7.f;
        }
        Vehicle::PxVehicleTireForceBatch a = b;
        VA2VehicleSDK::ComputeTireForceBatch(b);
        for (uint32_t i = 0; i < Vehicle::kWheelCount; ++i) {
            SCOPED_TRACE("case " + std::to_string(iCase) + ", wheel " + std::to_string(i));
            float torque = -7.f, fLong = -7.f, fLat = -7.f, moment = -7.f;
            if (a.mask >> i & 1u) {
                const void* pData = a.shaderData[i] ? &wheelRecs[i] : nullptr;
                VA2VehicleSDK::ComputeTireForces(pData, a.tireFriction[i], a.longSlip[i], a.latSlip[i], a.camber[i],
                                                 a.wheelOmega[i], a.wheelRadius[i], a.recipWheelRadius[i],
                                                 a.restTireLoad[i], a.normalisedTireLoad[i], a.tireLoad[i], a.gravity,
                                                 a.recipGravity, torque, fLong, fLat, moment);
            }
            ASSERT_EQ(bits(b.wheelTorque[i]), bits(torque));
            ASSERT_EQ(bits(b.tireLongForceMag[i]), bits(fLong));
            ASSERT_EQ(bits(b.tireLatForceMag[i]), bits(fLat));
            ASSERT_EQ(bits(b.tireAlignMoment[i]), bits(moment));
            ASSERT_EQ(bits(batchRecs[i].fLastLateralForce), bits(wheelRecs[i].fLastLateralForce));
            ASSERT_EQ(bits(batchRecs[i].fLastLongitudinalForce), bits(wheelRecs[i].fLastLongitudinalForce));
            ASSERT_EQ(bits(batchRecs[i].fLastAligningMoment), bits(wheelRecs[i].fLastAligningMoment));
            ASSERT_EQ(bits(batchRecs[i].fLastTireFriction), bits(wheelRecs[i].fLastTireFriction));
            if (fLong != 0.f || fLat != 0.f) {
                ++iForces;
                // near the friction limit the tyre slides; well under it, it grips
                const bool bSliding = std::hypot(fLong, fLat) > 0.7f * a.tireLoad[i] * a.tireFriction[i];
                ++(bSliding ? iSliding : iGripping);
            }
        }
    }
    // most lanes made a force, from gripping and from sliding tyres
    EXPECT_GT(iForces, 8000);
    EXPECT_GT(iSliding, 500);
    EXPECT_GT(iGripping, 500);
}
