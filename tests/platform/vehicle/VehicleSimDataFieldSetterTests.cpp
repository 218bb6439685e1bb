// The single-field setters the car's step uses every physics step (the ABS's brake torque,
// the handbrake's drive split) keep a value exactly as the whole-record setters would, and
// leave the rest of the record alone.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "platform/vehicle/VehicleSimData.h"

using namespace Brenmor::Vehicle;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

struct FieldCase {
    float fIn;
    float fExpected;
};

PxVehicleWheelData BuiltWheel()
{
    PxVehicleWheelData w;
    w.mRadius = 0.32f;
    w.mMOI = 1.1f;
    w.mMaxBrakeTorque = 2500.f;
    w.mMaxHandBrakeTorque = 4000.f;
    w.mMaxSteer = 0.6f;
    return w;
}

} // namespace

TEST(VehicleSimDataFieldSetterTest, BrakeTorqueIsKeptNonNegativeAndAloneAsTheWholeRecordWouldBe)
{
    // a brake never drives its wheel: negative or non-finite torques become none
    const FieldCase cases[] = {{1800.f, 1800.f}, {0.f, 0.f}, {25.f, 25.f}, {-5.f, 0.f}, {kNaN, 0.f}, {kInf, 0.f}};
    for (const FieldCase& c : cases) {
        PxVehicleWheelsSimData single, whole;
        for (uint32_t i = 0; i < kWheelCount; ++i) {
            single.setWheelData(i, BuiltWheel());
            whole.setWheelData(i, BuiltWheel());
        }
        single.setWheelMaxBrakeTorque(2, c.fIn);
        PxVehicleWheelData w = whole.getWheelData(2);
        w.mMaxBrakeTorque = c.fIn;
        whole.setWheelData(2, w);

        EXPECT_EQ(single.getWheelData(2).mMaxBrakeTorque, c.fExpected) << c.fIn;
        for (uint32_t i = 0; i < kWheelCount; ++i)
            EXPECT_EQ(std::memcmp(&single.getWheelData(i), &whole.getWheelData(i), sizeof(PxVehicleWheelData)), 0)
                << "wheel " << i << ", torque " << c.fIn;
        EXPECT_EQ(single.getWheelData(1).mMaxBrakeTorque, 2500.f);
    }
}

TEST(VehicleSimDataFieldSetterTest, FrontRearSplitIsKeptWithinZeroToOneAndAloneAsTheWholeRecordWouldBe)
{
    // a share of the drive: 0..1, an unreadable value gives the even split
    const FieldCase cases[] = {{0.3f, 0.3f}, {1.f, 1.f}, {0.f, 0.f}, {1.5f, 1.f}, {-1.f, 0.f}, {kNaN, 0.5f}, {kInf, 0.5f}};
    for (const FieldCase& c : cases) {
        PxVehicleDifferential4WData d;
        d.mType = eDIFF_TYPE_LS_4WD;
        d.mFrontRearSplit = 0.4f;
        d.mFrontLeftRightSplit = 0.45f;
        d.mCentreBias = 1.6f;
        PxVehicleDriveSimData4W single, whole;
        single.setDiffData(d);
        whole.setDiffData(d);
        single.setDiffFrontRearSplit(c.fIn);
        d.mFrontRearSplit = c.fIn;
        whole.setDiffData(d);

        EXPECT_EQ(single.getDiffData().mFrontRearSplit, c.fExpected) << c.fIn;
        EXPECT_EQ(std::memcmp(&single.getDiffData(), &whole.getDiffData(), sizeof(PxVehicleDifferential4WData)), 0)
            << c.fIn;
        EXPECT_EQ(single.getDiffData().mCentreBias, 1.6f);
    }
}
