// The vehicle layer's automatic gearbox with wheels that spin: it holds its gear while they
// spin below the limiter (a shift would only lose the drive), but shifts up against the
// limiter, which is what takes the torque off the spinning wheels.
#include <gtest/gtest.h>

#include "tests/platform/vehicle/TestCar.h"

using namespace Brenmor;
using namespace Brenmor::Vehicle;
using namespace Brenmor::Vehicle::Test;

// Full throttle on ground that grips like ice: the wheels spin up the engine to its limit in
// first gear, and the gearbox goes on up the gears instead of holding first at the limiter.
TEST(VehicleAutoBoxTest, SpinningAgainstTheLimiterTheGearboxStillShiftsUp)
{
    TestStage stage;
    stage.pairs->setTypePairFriction(0, 0, 0.1f);
    stage.pairs->setTypePairFriction(1, 0, 0.1f);
    stage.pairs->setTypePairFriction(2, 0, 0.1f);
    TestCar car(stage, {0.f, 0.f, kRideHeight + 0.05f});
    StepCar(stage, car, 100);
    PxVehicleDriveDynData& d = car.vehicle->mDriveDynData;
    d.setUseAutoGears(true);
    d.forceGearChange(eFIRST);
    car.SetInputs(1.f, 0.f, 0.f, 0.f);
    bool bLimiter = false;
    uint32_t uHighest = eFIRST;
    for (int i = 0; i < 1000; ++i) { // 10 s
        StepCar(stage, car);
        bLimiter |= d.getEngineRotationSpeed() >= car.vehicle->mDriveSimData.getEngineData().mMaxOmega;
        uHighest = std::max(uHighest, d.getCurrentGear());
    }
    EXPECT_TRUE(bLimiter) << "the spinning wheels took the engine to its limit";
    EXPECT_GE(uHighest, static_cast<uint32_t>(eTHIRD));
}
