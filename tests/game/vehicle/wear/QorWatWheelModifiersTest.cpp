// What worn parts change on one wheel of a built car: its dampers and spring switch to the worn
// values once their sum reaches 1 (a switch, not a blend), only the frames where a sum changed
// touch the car, and a reset puts the wheel's own values back.
#include <gtest/gtest.h>

#include "components/ComponentTestFixture.h"
#include "game/vehicle/wear/QorWatWheelModifiers.h"
#include "platform/vehicle/VehicleDrive4W.h"
#include "runtime/racing/vehicle/Va2BuiltCar.h"

using namespace Brenmor;

namespace {

using W = QorWatWheelModifiers;

// The built suspension of a wheel: spring (N/m), compression and extension damping (N s/m).
struct Suspension {
    float fSpring, fCompression, fExtension;
};
Suspension Built(const Va2Test::BuiltCar& car, int iWheel)
{
    const Vehicle::PxVehicleSuspensionData& s = car.Vehicle()->mWheelsSimData.getSuspensionData(iWheel);
    return {s.mSpringStrength, s.mSpringDamperRateCompression, s.mExtensionDamperRate};
}

} // namespace

// Frames of wear on the front-right wheel (built with a 35000 N/m spring and 4500 N s/m
// dampers; worn values 20000 N/m and 1500 N s/m): parts on the wheel add their shares, a sum
// of 1 switches to the worn value, a sum below 1 back to the built one; amounts of 0 or less
// and types that are no wheel modifiers are ignored; the other wheels are untouched.
TEST(QorWatWheelModifiers, DampersAndSpringSwitchAtASumOfOne)
{
    struct Frame {
        float afDamping[2]; // two parts' amounts
        float fSpring;
        float fIgnored;     // given to the car's peak torque type and as a negative damping
        Suspension expected;
    } const frames[] = {
        {{0.f, 0.f}, 0.f, 1.f, {35000.f, 4500.f, 4500.f}},
        {{0.5f, 0.49f}, 0.99f, 1.f, {35000.f, 4500.f, 4500.f}},
        {{0.5f, 0.5f}, 1.f, 1.f, {20000.f, 1500.f, 1500.f}},
        {{1.5f, 0.f}, 0.2f, 1.f, {35000.f, 1500.f, 1500.f}},
        {{0.9f, 0.f}, 1.2f, 1.f, {20000.f, 4500.f, 4500.f}},
    };
    Va2Test::BuiltCar car("WheelWearCar");
    ASSERT_EQ(car.Start(), 0);
    W wheel;
    wheel.Init(car.m_pSDK, 1, 0.f, 1500.f, 1500.f, 20000.f, 1, nullptr);
    int iFrame = 0;
    for (const Frame& f : frames) {
        SCOPED_TRACE(iFrame++);
        for (float fAmount : f.afDamping)
            wheel.Accumulate(W::kSuspensionDamping, fAmount);
        wheel.Accumulate(W::kSuspensionStrength, f.fSpring);
        wheel.Accumulate(3, f.fIgnored);
        wheel.Accumulate(W::kSuspensionDamping, -f.fIgnored);
        wheel.ApplyChanges();
        const Suspension s = Built(car, 1);
        EXPECT_EQ(s.fSpring, f.expected.fSpring);
        EXPECT_EQ(s.fCompression, f.expected.fCompression);
        EXPECT_EQ(s.fExtension, f.expected.fExtension);
        for (int iOther : {0, 2, 3}) {
            const Suspension other = Built(car, iOther);
            EXPECT_EQ(other.fSpring, 35000.f) << iOther;
            EXPECT_EQ(other.fCompression, 4500.f) << iOther;
        }
    }
}

// A frame whose sums equal the ones applied last calls no setter; the reset of every wheel
// modifier puts the built values back; a state without a drive train changes nothing.
TEST(QorWatWheelModifiers, OnlyAChangedSumTouchesTheWheelAndAResetPutsItBack)
{
    Va2Test::BuiltCar car("WheelWearCar");
    ASSERT_EQ(car.Start(), 0);
    W wheel;
    wheel.Init(car.m_pSDK, 2, 0.f, 1500.f, 1000.f, 20000.f, 1, nullptr);
    wheel.Accumulate(W::kSuspensionStrength, 1.f);
    wheel.Accumulate(W::kSuspensionDamping, 1.f);
    wheel.ApplyChanges();
    ASSERT_EQ(Built(car, 2).fSpring, 20000.f);
    ASSERT_EQ(Built(car, 2).fExtension, 1000.f);
    car.m_pSDK->SetSpringStrength(2, 30000.f); // a change the wear did not make
    wheel.Accumulate(W::kSuspensionStrength, 1.f);
    wheel.Accumulate(W::kSuspensionDamping, 1.f);
    wheel.ApplyChanges();
    EXPECT_EQ(Built(car, 2).fSpring, 30000.f) << "same sum: not applied again";

    wheel.Apply(W::kAll, true);
    EXPECT_EQ(Built(car, 2).fSpring, 35000.f);
    EXPECT_EQ(Built(car, 2).fCompression, 4500.f);
    EXPECT_EQ(Built(car, 2).fExtension, 4500.f);
    EXPECT_EQ(wheel.m_fSpringApplied, 0.f);
    EXPECT_EQ(wheel.m_fCompressionApplied, 0.f);

    W unbound;
    unbound.Init(nullptr, 2, 0.f, 1.f, 1.f, 1.f, 1, nullptr);
    unbound.Accumulate(W::kSuspensionStrength, 1.f);
    unbound.ApplyChanges();
    unbound.Apply(W::kAll, true);
    EXPECT_EQ(Built(car, 2).fSpring, 35000.f);
}
