// Guards of the vehicle layer against data and states that would otherwise divide by
// zero: a tyre with no load.
#include <gtest/gtest.h>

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
