// A tyre model that takes the four wheels of a sub-step in one call drives the car exactly as
// the same model called wheel by wheel: the same wheels are asked (on the ground, loaded),
// with the same values, and a fault in one wheel's lane is dropped like a per-wheel fault.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "tests/platform/vehicle/TestCar.h"

using namespace Brenmor;
using namespace Brenmor::Vehicle;
using namespace Brenmor::Vehicle::Test;

namespace {

const void* g_apTyreData[kWheelCount] = {}; // the wheel-by-wheel car's tyre records
int g_aiPerWheelCalls[kWheelCount] = {};
int g_iOtherCarPerWheelCalls = 0;
int g_aiBatchWheelCalls[kWheelCount] = {};
int g_iBatchCalls = 0;
bool g_bPoisonWheel2 = false;

void PerWheelTyre(const void* data, float friction, float lon, float lat, float camber, float omega, float radius,
                  float recipRadius, float restLoad, float normLoad, float load, float g, float recipG, float& torque,
                  float& fLon, float& fLat, float& mz)
{
    // the wheel is told apart by its tyre record, one per wheel
    bool bKnown = false;
    for (uint32_t i = 0; i < kWheelCount; ++i) {
        g_aiPerWheelCalls[i] += data == g_apTyreData[i];
        bKnown = bKnown || data == g_apTyreData[i];
    }
    g_iOtherCarPerWheelCalls += !bKnown;
    PxVehicleDefaultTireForce(data, friction, lon, lat, camber, omega, radius, recipRadius, restLoad, normLoad, load, g,
                              recipG, torque, fLon, fLat, mz);
}

void BatchTyre(PxVehicleTireForceBatch& b)
{
    ++g_iBatchCalls;
    for (uint32_t i = 0; i < kWheelCount; ++i) {
        if (!(b.mask >> i & 1u))
            continue;
        ++g_aiBatchWheelCalls[i];
        PxVehicleDefaultTireForce(b.shaderData[i], b.tireFriction[i], b.longSlip[i], b.latSlip[i], b.camber[i],
                                  b.wheelOmega[i], b.wheelRadius[i], b.recipWheelRadius[i], b.restTireLoad[i],
                                  b.normalisedTireLoad[i], b.tireLoad[i], b.gravity, b.recipGravity, b.wheelTorque[i],
                                  b.tireLongForceMag[i], b.tireLatForceMag[i], b.tireAlignMoment[i]);
        if (g_bPoisonWheel2 && i == 2)
            b.tireLongForceMag[i] = std::numeric_limits<float>::quiet_NaN();
    }
}

void ResetCounts()
{
    for (uint32_t i = 0; i < kWheelCount; ++i)
        g_aiPerWheelCalls[i] = g_aiBatchWheelCalls[i] = 0;
    g_iBatchCalls = g_iOtherCarPerWheelCalls = 0;
}

} // namespace

TEST(VehicleTyreBatchTest, FourWheelModelDrivesTheCarBitForBitAsTheWheelByWheelModel)
{
    TestStage stageA, stageB;
    TestCar perWheel(stageA, {0.f, 0.f, kRideHeight});
    TestCar batch(stageB, {0.f, 0.f, kRideHeight});
    for (uint32_t i = 0; i < kWheelCount; ++i)
        g_apTyreData[i] = &perWheel.vehicle->mWheelsSimData.getTireData(i);
    perWheel.vehicle->mWheelsSimData.setTireForceShaderFunction(&PerWheelTyre);
    // the per-wheel function stays set: the four-wheel one takes precedence
    batch.vehicle->mWheelsSimData.setTireForceShaderFunction(&PerWheelTyre);
    batch.vehicle->mWheelsSimData.setTireForceBatchShaderFunction(&BatchTyre);
    ResetCounts();

    // away on full throttle into a left turn, thrown up so the wheels leave the ground, then
    // braking hard with the handbrake on
    const int iLandingStep = 150;
    for (int iStep = 0; iStep < 400; ++iStep) {
        for (TestCar* pCar : {&perWheel, &batch}) {
            if (iStep < 250)
                pCar->SetInputs(1.f, 0.f, 0.f, iStep < 120 ? 0.f : -0.6f);
            else
                pCar->SetInputs(0.f, 1.f, 1.f, 0.3f);
            if (iStep == iLandingStep - 40)
                pCar->chassis->SetLinearVelocity(pCar->chassis->GetLinearVelocity() + Math::Vector3(0.f, 0.f, 4.f));
        }
        StepCar(stageA, perWheel);
        StepCar(stageB, batch);
    }

    const Math::Vector3 pa = perWheel.Position(), pb = batch.Position();
    const Math::Vector3 va = perWheel.chassis->GetLinearVelocity(), vb = batch.chassis->GetLinearVelocity();
    EXPECT_GT(std::hypot(pa.x, pa.y), 10.f) << "the car drove";
    EXPECT_EQ(pa.x, pb.x);
    EXPECT_EQ(pa.y, pb.y);
    EXPECT_EQ(pa.z, pb.z);
    EXPECT_EQ(va.x, vb.x);
    EXPECT_EQ(va.y, vb.y);
    EXPECT_EQ(va.z, vb.z);
    for (uint32_t i = 0; i < kWheelCount; ++i) {
        EXPECT_EQ(perWheel.vehicle->mWheelsDynData.mWheelSpeeds[i], batch.vehicle->mWheelsDynData.mWheelSpeeds[i]) << i;
        EXPECT_EQ(perWheel.wheels[i].lateralSlip, batch.wheels[i].lateralSlip) << i;
        // the same wheels were asked as often, and the wheels in the air were left out
        EXPECT_EQ(g_aiPerWheelCalls[i], g_aiBatchWheelCalls[i]) << i;
        EXPECT_GT(g_aiBatchWheelCalls[i], 0) << i;
        EXPECT_LT(g_aiBatchWheelCalls[i], 400 * 10) << i;
    }
    EXPECT_EQ(g_iOtherCarPerWheelCalls, 0) << "the four-wheel car never asked wheel by wheel";
    // one call a sub-step at most (10 sub-steps a step)
    EXPECT_LE(g_iBatchCalls, 400 * 10);
    EXPECT_GE(g_iBatchCalls, g_aiBatchWheelCalls[0]);
}

TEST(VehicleTyreBatchTest, AFaultInOneWheelsLaneLeavesTheOtherWheelsDriving)
{
    TestStage stage;
    TestCar car(stage, {0.f, 0.f, kRideHeight});
    car.vehicle->mWheelsSimData.setTireForceBatchShaderFunction(&BatchTyre);
    g_bPoisonWheel2 = true;
    car.SetInputs(1.f, 0.f, 0.f, 0.f);
    StepCar(stage, car, 300);
    g_bPoisonWheel2 = false;
    // three tyres still push the car forward (-Y); a poisoned chassis would be stopped dead
    EXPECT_LT(car.chassis->GetLinearVelocity().y, -3.f);
    EXPECT_TRUE(car.chassis->GetLinearVelocity().IsValid());
}

namespace {

// The angle each wheel's tyre model was given in the last call, and which wheels it asked.
float g_afLastModelAngle[kWheelCount] = {};
uint32_t g_uLastModelMask = 0;

void RecordingBatchTyre(PxVehicleTireForceBatch& b)
{
    g_uLastModelMask = b.mask;
    for (uint32_t i = 0; i < kWheelCount; ++i) {
        if (!(b.mask >> i & 1u))
            continue;
        g_afLastModelAngle[i] = b.latSlip[i];
        PxVehicleDefaultTireForce(b.shaderData[i], b.tireFriction[i], b.longSlip[i], b.latSlip[i], b.camber[i],
                                  b.wheelOmega[i], b.wheelRadius[i], b.recipWheelRadius[i], b.restTireLoad[i],
                                  b.normalisedTireLoad[i], b.tireLoad[i], b.gravity, b.recipGravity, b.wheelTorque[i],
                                  b.tireLongForceMag[i], b.tireLatForceMag[i], b.tireAlignMoment[i]);
        // a model may use its inputs as scratch: what the car reports must not follow
        b.latSlip[i] = 123.f;
    }
}

} // namespace

// The slip angle a wheel reports is the atan of its last sub-step's slip tangent, the very
// angle that sub-step's tyre model was given: reusing that angle must give the same bits,
// even when the model wrote over its inputs; a wheel in the air reports no slip.
TEST(VehicleTyreBatchTest, ReportedSlipAngleIsTheLastSubStepsModelAngle)
{
    TestStage stage;
    TestCar car(stage, {0.f, 0.f, kRideHeight});
    car.vehicle->mWheelsSimData.setTireForceBatchShaderFunction(&RecordingBatchTyre);
    int iCompared = 0, iInAir = 0;
    for (int iStep = 0; iStep < 400; ++iStep) {
        if (iStep < 250)
            car.SetInputs(1.f, 0.f, 0.f, iStep < 120 ? 0.f : -0.6f);
        else
            car.SetInputs(0.f, 1.f, 1.f, 0.3f);
        if (iStep == 110)
            car.chassis->SetLinearVelocity(car.chassis->GetLinearVelocity() + Math::Vector3(0.f, 0.f, 4.f));
        g_uLastModelMask = 0;
        StepCar(stage, car);
        for (uint32_t i = 0; i < kWheelCount; ++i) {
            const PxWheelQueryResult& r = car.wheels[i];
            if (r.isInAir) {
                ++iInAir;
                EXPECT_EQ(r.lateralSlip, 0.f) << "step " << iStep << ", wheel " << i;
            } else if (g_uLastModelMask >> i & 1u) {
                ++iCompared;
                ASSERT_EQ(std::bit_cast<uint32_t>(r.lateralSlip), std::bit_cast<uint32_t>(g_afLastModelAngle[i]))
                    << "step " << iStep << ", wheel " << i;
            }
        }
    }
    EXPECT_GT(iCompared, 1000);
    EXPECT_GT(iInAir, 0);
}
