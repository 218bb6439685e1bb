// Guards of the vehicle layer against data and states that would otherwise divide by
// zero or overflow: a tyre with no load, gearing beyond what a float can couple.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/platform/vehicle/TestCar.h"

using namespace Brenmor;
using namespace Brenmor::Vehicle;
using namespace Brenmor::Vehicle::Test;

namespace {

float g_fSmallestLoad = 0.f;
float g_fSmallestNormalisedLoad = 0.f;
int g_iCalls = 0;

// A tyre model that divides by its load, as the game's own does.
void LoadDividingTyre(const void* data, float friction, float lon, float lat, float camber, float omega, float radius,
                      float recipRadius, float restLoad, float normLoad, float load, float g, float recipG,
                      float& torque, float& fLon, float& fLat, float& mz)
{
    ++g_iCalls;
    g_fSmallestLoad = std::min(g_fSmallestLoad, load);
    g_fSmallestNormalisedLoad = std::min(g_fSmallestNormalisedLoad, normLoad);
    PxVehicleDefaultTireForce(data, friction, lon, lat, camber, omega, radius, recipRadius, restLoad, normLoad, load, g,
                              recipG, torque, fLon, fLat, mz);
}

bool DriveTrainFinite(const TestCar& car)
{
    bool ok = std::isfinite(car.vehicle->mDriveDynData.mEnginespeed) && car.chassis->GetLinearVelocity().IsValid() &&
              car.chassis->GetAngularVelocity().IsValid();
    for (uint32_t i = 0; i < kWheelCount; ++i)
        ok = ok && std::isfinite(car.vehicle->mWheelsDynData.mWheelSpeeds[i]) &&
             std::isfinite(car.vehicle->mWheelsDynData.mLongDeflection[i]);
    return ok;
}

} // namespace

TEST(VehicleGuardTest, TyreModelIsNotCalledForAnUnloadedTyre)
{
    TestStage stage;
    TestCar car(stage, {0.f, 0.f, kRideHeight});
    car.vehicle->mWheelsSimData.setTireForceShaderFunction(&LoadDividingTyre);
    StepCar(stage, car, 100);
    // Thrown upwards with the wheels still within droop of the ground: the extension
    // dampers outpull the springs, so the wheels touch but carry nothing.
    g_fSmallestLoad = g_fSmallestNormalisedLoad = 1e30f;
    g_iCalls = 0;
    car.chassis->SetLinearVelocity({0.f, 0.f, 2.f});
    StepCar(stage, car, 3);
    for (const PxWheelQueryResult& w : car.wheels)
        EXPECT_FALSE(w.isInAir) << "still in reach of the ground";
    EXPECT_GT(g_fSmallestLoad, 0.f);
    EXPECT_GT(g_fSmallestNormalisedLoad, 0.f);
    // and it keeps being called for loaded tyres
    StepCar(stage, car, 200);
    EXPECT_GT(g_iCalls, 0);
}

TEST(VehicleGuardTest, GearingBeyondFloatRangeKeepsTheDriveTrainFinite)
{
    struct Case {
        float gearRatio;
        float finalRatio;
    };
    for (const Case& c : {Case{1e30f, 4.f}, Case{1e20f, 1e20f}, Case{-1e30f, 4.f}}) {
        TestStage stage;
        TestCar car(stage, {0.f, 0.f, kRideHeight});
        PxVehicleGearsData gears = car.vehicle->mDriveSimData.getGearsData();
        gears.mRatios[eFIRST] = c.gearRatio;
        gears.mFinalRatio = c.finalRatio;
        car.vehicle->mDriveSimData.setGearsData(gears);
        car.vehicle->mDriveDynData.setUseAutoGears(false);
        car.vehicle->mDriveDynData.forceGearChange(eFIRST);
        car.SetInputs(1.f, 0.f, 0.f, 0.f);
        for (int i = 0; i < 200; ++i) {
            StepCar(stage, car);
            ASSERT_TRUE(DriveTrainFinite(car)) << c.gearRatio << " x " << c.finalRatio << " step " << i;
        }
    }
}

TEST(VehicleGuardTest, NonFiniteChassisAndTurboValuesDoNotStopTheCar)
{
    // A NaN read from a car file must not reach the velocities: the update would then
    // throw the car's motion away every step.
    struct Case {
        const char* name;
        void (*spoil)(PxVehicleChassisData&, PxVehicleTurboData&);
    };
    const Case cases[] = {
        {"roll stabilisation", [](PxVehicleChassisData& c, PxVehicleTurboData&) { c.mStabilisationByAxes[0] = NAN; }},
        {"tyre torque ratio", [](PxVehicleChassisData& c, PxVehicleTurboData&) { c.mTireTorqueRatios[1] = NAN; }},
        {"downforce", [](PxVehicleChassisData& c, PxVehicleTurboData&) {
             c.mFrontDownforceCoefficient = 1.f;
             c.mRearDownforceCoefficient = INFINITY;
         }},
        {"axle distance", [](PxVehicleChassisData& c, PxVehicleTurboData&) {
             c.mFrontDownforceCoefficient = 1.f;
             c.mFrontAxleDistance = NAN;
         }},
        {"extra gravity", [](PxVehicleChassisData& c, PxVehicleTurboData&) { c.mExtraGravityOnGround = INFINITY; }},
        {"turbo", [](PxVehicleChassisData&, PxVehicleTurboData& t) {
             t.mMaxEngineTorqueAdded = 100.f;
             t.mMaxRPM = NAN;
         }},
    };
    for (const Case& c : cases) {
        TestStage stage;
        TestCar car(stage, {0.f, 0.f, kRideHeight});
        PxVehicleChassisData chassis = car.vehicle->getChassisData();
        PxVehicleTurboData turbo = car.vehicle->getTurboData();
        c.spoil(chassis, turbo);
        car.vehicle->setChassisData(chassis);
        car.vehicle->setTurboData(turbo);
        car.SetInputs(1.f, 0.f, 0.f, 0.f);
        StepCar(stage, car, 300);
        EXPECT_TRUE(DriveTrainFinite(car)) << c.name;
        EXPECT_TRUE(std::isfinite(car.vehicle->mDriveDynData.mTurboSpeed)) << c.name;
        EXPECT_GT(car.vehicle->computeForwardSpeed(), 5.f) << c.name;
    }
}

TEST(VehicleGuardTest, ADestroyedChassisIsNeverTouchedAgain)
{
    // A level unload may stop the rigid body (destroying the chassis actor) before the
    // component that owns the vehicle frees it.
    TestStage stage;
    TestCar car(stage, {0.f, 0.f, kRideHeight});
    TestCar other(stage, {5.f, 0.f, kRideHeight});
    StepCars(stage, {&car, &other}, kStep);
    stage.scene.DestroyActor(car.chassis);
    EXPECT_EQ(car.vehicle->getRigidDynamicActor(), nullptr);
    EXPECT_EQ(car.vehicle->computeForwardSpeed(), 0.f);
    car.vehicle->setToRestState();
    PxRaycastQueryResult results[8];
    PxVehicleDrive4W* vehicles[2] = {car.vehicle, other.vehicle};
    PxVehicleSuspensionRaycasts(stage.batch, 2, vehicles, 8, results);
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(results[i].hasBlock) << "the dead car's slots";
        EXPECT_TRUE(results[4 + i].hasBlock) << "the live car still finds the ground";
    }
    stage.scene.Simulate(kStep);
    PxVehicleUpdates(kStep, stage.scene.GetGravity(), *stage.pairs, 2, vehicles, nullptr);
    EXPECT_TRUE(DriveTrainFinite(other));
    // freeing it (TestCar's destructor) must not reach the destroyed actor either
}

TEST(VehicleWheelPoseTest, LocalPoseTurnsTheWayTheWheelRolls)
{
    // Rolling forward (-Y), the top of a wheel moves forward about its centre; steering
    // right turns the wheel's forward (-Y) axis towards the car's right (-X).
    TestStage stage;
    TestCar car(stage, {0.f, 0.f, kRideHeight});
    StepCar(stage, car, 50);
    const float speed = 5.f;
    car.chassis->SetLinearVelocity({0.f, -speed, 0.f});
    for (uint32_t i = 0; i < kWheelCount; ++i) {
        car.vehicle->mWheelsDynData.setWheelRotationSpeed(i, speed / kWheelRadius);
        car.vehicle->mWheelsDynData.setWheelRotationAngle(i, 0.f);
    }
    car.SetInputs(0.f, 0.f, 0.f, 0.5f, 1.f);
    StepCar(stage, car);
    for (uint32_t i = 0; i < kWheelCount; ++i) {
        const float angle = car.vehicle->mWheelsDynData.getWheelRotationAngle(i);
        ASSERT_GT(angle, 0.05f) << i;
        const Math::Matrix34& pose = car.wheels[i].localPose;
        // heading from the axle (x axis), which the spin leaves alone
        const Math::Vector3 heading(pose.xAxis.y, -pose.xAxis.x, 0.f);
        if (i < 2)
            EXPECT_LT(heading.x, -0.1f) << "front wheel " << i << " steered right";
        else
            EXPECT_NEAR(heading.x, 0.f, 1e-5f) << i;
        // the wheel's top has turned towards its heading by the rotation angle
        EXPECT_NEAR(pose.zAxis.Dot(heading), std::sin(angle), 1e-4f) << i;
    }
}
