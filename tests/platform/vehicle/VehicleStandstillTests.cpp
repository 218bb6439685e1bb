// The vehicle layer's car standing and rolling slowly on the flat tarmac of the test stage:
// the engine's idle, the clutch that opens by itself as the engine falls to its idle, a
// stopped engine, and the tyres' rolling resistance that brings a car to rest.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/platform/vehicle/TestCar.h"

using namespace Brenmor;
using namespace Brenmor::Vehicle;
using namespace Brenmor::Vehicle::Test;

namespace {

float EngineSpeed(const TestCar& car) { return car.vehicle->mDriveDynData.getEngineRotationSpeed(); }
float IdleSpeed(const TestCar& car) { return car.vehicle->mDriveSimData.getEngineData().mIdleOmega; }

} // namespace

// In gear with the clutch pedal up, a minute with the pedals released or with the brake held
// neither moves the car nor drags the engine under its idle: the clutch opens at idle. The
// idling engine makes just the torque its own friction takes at that speed.
TEST(VehicleIdleTest, StandingInGearTheCarStaysAndTheEngineIdles)
{
    struct Case {
        const char* pName;
        uint32_t uGear;
        float fBrake;
    } const cases[] = {
        {"first gear, pedals released", eFIRST, 0.f},
        {"reverse, pedals released", eREVERSE, 0.f},
        {"first gear, brake held", eFIRST, 1.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pName);
        TestStage stage;
        TestCar car(stage, {0.f, 0.f, kRideHeight + 0.05f});
        StepCar(stage, car, 200);
        PxVehicleDriveDynData& d = car.vehicle->mDriveDynData;
        d.setUseAutoGears(false);
        d.forceGearChange(c.uGear);
        car.SetInputs(0.f, c.fBrake, 0.f, 0.f);
        const Math::Vector3 start = car.Position();
        float fLowest = 1e9f, fDrift = 0.f;
        for (int i = 0; i < 6000; ++i) {
            StepCar(stage, car);
            fLowest = std::min(fLowest, EngineSpeed(car));
            fDrift = std::max(fDrift, (car.Position() - start).Length());
        }
        EXPECT_LT(fDrift, 0.1f);
        EXPECT_GE(fLowest, IdleSpeed(car) - 1e-3f);
        EXPECT_NEAR(EngineSpeed(car), IdleSpeed(car), 0.5f) << "idling";
        EXPECT_EQ(d.mClutchTorque, 0.f) << "the clutch is open";
        const PxVehicleEngineData& e = car.vehicle->mDriveSimData.getEngineData();
        EXPECT_NEAR(d.mEngineTorque, e.mDampingRateZeroThrottleClutchDisengaged * e.mIdleOmega, 0.01f);
    }
}

// A running engine reset to rest is back at its idle after one update; a stopped one stays
// at rest and makes no torque, full throttle in gear leaving the car where it is.
TEST(VehicleIdleTest, AStoppedEngineStaysStoppedARunningOneStartsAtIdle)
{
    TestStage stage;
    TestCar car(stage, {0.f, 0.f, kRideHeight + 0.05f});
    StepCar(stage, car, 200);
    PxVehicleDriveDynData& d = car.vehicle->mDriveDynData;
    d.setUseAutoGears(false);
    d.setEngineRotationSpeed(0.f);
    StepCar(stage, car, 1);
    EXPECT_NEAR(EngineSpeed(car), IdleSpeed(car), 1e-3f) << "running";

    d.setEngineRunning(false);
    d.setEngineRotationSpeed(0.f);
    d.forceGearChange(eFIRST);
    car.SetInputs(1.f, 0.f, 0.f, 0.f);
    const Math::Vector3 start = car.Position();
    StepCar(stage, car, 200);
    EXPECT_EQ(EngineSpeed(car), 0.f);
    EXPECT_EQ(d.mEngineTorque, 0.f);
    EXPECT_LT((car.Position() - start).Length(), 0.01f) << "nothing drives the car";

    d.setEngineRunning(true);
    StepCar(stage, car, 100);
    EXPECT_GT(car.vehicle->computeForwardSpeed(), 1.f) << "started again, it pulls away";
}

// Rolling in neutral at walking pace the car stops by its tyres' rolling resistance, 1 to
// 1.5 % of the weight on tarmac: from 1 m/s in v^2 / (2 Crr g), 3.4 to 5.1 m.
TEST(VehicleRollingResistanceTest, CoastingInNeutralFromWalkingPaceStopsWithinAFewMetres)
{
    TestStage stage;
    TestCar car(stage, {0.f, 0.f, kRideHeight + 0.05f});
    StepCar(stage, car, 200);
    const Math::Vector3 fwd = car.chassis->GetGlobalPose().yAxis * -1.f;
    car.chassis->SetLinearVelocity(fwd * 1.f);
    for (uint32_t i = 0; i < kWheelCount; ++i)
        car.vehicle->mWheelsDynData.setWheelRotationSpeed(i, 1.f / kWheelRadius);
    const Math::Vector3 start = car.Position();
    int iSteps = 0;
    while (car.chassis->GetLinearVelocity().Length() > 0.005f && iSteps < 2000) {
        StepCar(stage, car);
        ++iSteps;
    }
    EXPECT_LT(iSteps, 2000) << "at rest";
    const float fDistance = (car.Position() - start).Length();
    EXPECT_GT(fDistance, 3.f);
    EXPECT_LT(fDistance, 5.5f);
    StepCar(stage, car, 1000);
    EXPECT_LT((car.Position() - start).Length(), fDistance + 0.01f) << "and stays there";
}
