// The tyres' aligning moment belongs to the steering: a car whose tyres report a large
// aligning moment on every wheel still runs straight, as its tyre forces alone decide.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/platform/vehicle/TestCar.h"

using namespace Brenmor;
using namespace Brenmor::Vehicle;
using namespace Brenmor::Vehicle::Test;

namespace {

float g_fExtraMoment = 0.f; // N m added to every tyre's aligning moment

void DefaultTyreWithMoment(const void* data, float friction, float lon, float lat, float camber, float omega,
                           float radius, float recipRadius, float restLoad, float normLoad, float load, float g,
                           float recipG, float& torque, float& fLon, float& fLat, float& mz)
{
    PxVehicleDefaultTireForce(data, friction, lon, lat, camber, omega, radius, recipRadius, restLoad, normLoad, load,
                              g, recipG, torque, fLon, fLat, mz);
    mz += g_fExtraMoment;
}

// Heading (rad) and yaw rate (rad/s) of a car rolling straight for two seconds.
struct Course {
    float fHeading;
    float fYawRate;
};

Course RollStraight(float fMoment)
{
    TestStage stage;
    TestCar car(stage, {0.f, 0.f, kRideHeight});
    g_fExtraMoment = 0.f;
    car.vehicle->mWheelsSimData.setTireForceShaderFunction(&DefaultTyreWithMoment);
    for (uint32_t i = 0; i < kWheelCount; ++i)
        car.vehicle->mWheelsSimData.setTireForceShaderData(i, &car.vehicle->mWheelsSimData.getTireData(i));
    StepCar(stage, car, 100);
    const float fSpeed = 15.f;
    car.chassis->SetLinearVelocity({0.f, -fSpeed, 0.f});
    for (uint32_t i = 0; i < kWheelCount; ++i)
        car.vehicle->mWheelsDynData.setWheelRotationSpeed(i, fSpeed / kWheelRadius);
    car.SetInputs(0.f, 0.f, 0.f, 0.f);
    g_fExtraMoment = fMoment;
    StepCar(stage, car, 200);
    g_fExtraMoment = 0.f;
    const Math::Vector3 fwd = car.chassis->GetGlobalPose().yAxis * -1.f;
    return {std::atan2(-fwd.x, fwd.y * -1.f), car.chassis->GetAngularVelocity().z};
}

} // namespace

TEST(VehicleAligningMomentTest, TyreAligningMomentDoesNotYawTheCar)
{
    const Course plain = RollStraight(0.f);
    EXPECT_NEAR(plain.fHeading, 0.f, 1e-3f);
    for (float fMoment : {400.f, -400.f}) {
        SCOPED_TRACE(fMoment);
        const Course c = RollStraight(fMoment);
        // 4 x 400 N m on the chassis would turn it by several degrees in two seconds
        EXPECT_NEAR(c.fHeading, plain.fHeading, 2e-3f);
        EXPECT_NEAR(c.fYawRate, plain.fYawRate, 2e-3f);
    }
}
