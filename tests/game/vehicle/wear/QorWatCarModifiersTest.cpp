// What worn parts change on a built car: downforce and peak torque by the sums of their
// modifiers, the engine, gearbox, brakes and steering failing at their thresholds, the car
// touched only when a sum changed, everything put back at the end; and, driven on the flat
// test stage, worn brakes stopping the same car later and a worn engine pulling it slower.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "components/ComponentTestFixture.h"
#include "game/vehicle/wear/QorWatCarModifiers.h"
#include "platform/vehicle/VehicleDrive4W.h"
#include "runtime/racing/vehicle/Va2BuiltCar.h"
#include "runtime/racing/vehicle/Va2Controller.h"
#include "runtime/racing/vehicle/Va2InputFilter.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"

using namespace Brenmor;

namespace {

using M = QorWatCarModifiers;

// The pedals the test holds, as a device would give them.
class PedalFilter : public Va2NeutralInputFilter {
public:
    float GetAccelerator() override { return m_fAccel; }
    float GetBrake() override { return m_fBrake; }
    float GetHandbrake() override { return 0.f; }
    float GetSteering() override { return 0.f; }
    float GetRawSteering() override { return 0.f; }
    float m_fAccel = 0.f;
    float m_fBrake = 0.f;
};

// A built car driven through its drive-input stage by a player's pedals.
class DrivenCar {
public:
    DrivenCar()
    {
        m_pVehicle = m_car.AddToCar<Va2Vehicle>();
        m_pHuman = m_car.AddToCar<Va2HumanController>();
        m_car.m_pSDK->SetEnginePeakTorque(400.f);
        m_car.m_pSDK->SetFrontAeroDownforce(100.f);
        m_car.m_pSDK->SetRearAeroDownforce(100.f);
        EXPECT_EQ(0, m_car.Start());
        m_pVehicle->m_pVehicleSDK = m_car.m_pSDK;
        m_pHuman->SetVehicle(m_pVehicle);
        m_car.m_pSDK->m_pInputFilter = &m_filter;
        m_filter.SetVehicle(m_car.m_pSDK);
        m_car.Run(100, 0.f); // settled on its wheels
    }
    ~DrivenCar() { m_car.m_pSDK->m_pInputFilter = nullptr; }

    // Frames of 10 ms with the pedals held (the drive-input stage overwrites the raw inputs).
    void Run(int iSteps, float fAccel, float fBrake)
    {
        m_filter.m_fAccel = fAccel;
        m_filter.m_fBrake = fBrake;
        m_car.Run(iSteps, fAccel, fBrake);
    }
    float Speed() const { return m_car.ForwardSpeed(); }
    float Y() const { return m_car.Chassis()->GetGlobalPose().translation.y; }
    VA2VehicleSDK& SDK() { return *m_car.m_pSDK; }

    // m the car travels from the speed (m/s) to a stop with the brake pedal pressed full.
    float BrakingDistance(float fSpeed)
    {
        m_car.Launch(fSpeed);
        m_car.Vehicle()->mDriveDynData.forceGearChange(Vehicle::eNEUTRAL);
        const float fStart = Y();
        int iSteps = 0;
        while (Speed() > 0.2f && iSteps < 2000) {
            Run(1, 0.f, 1.f);
            ++iSteps;
        }
        return std::fabs(Y() - fStart);
    }

    Va2Test::BuiltCar m_car{"WornCar"};
    PedalFilter m_filter;
    Va2Vehicle* m_pVehicle = nullptr;
    Va2HumanController* m_pHuman = nullptr;
};

M::Values StrongValues()
{
    M::Values values;
    values.fFrontAeroDownForce = -60.f;
    values.fRearAeroDownForce = -150.f;
    values.fEnginePeakTorque = 0.4f;
    return values;
}

} // namespace

// Each sum of one frame, applied to a car with a base peak torque of 400 N m and 100 kg of
// downforce at each end.
TEST(QorWatCarModifiers, SumsSetDownforceAndPeakTorque)
{
    struct Case {
        const char* pWhat;
        int iType;
        float fValue; // the type's strength
        float fSum;
        float fFront, fRear, fTorque;
        bool bEngineStopped;
    } const cases[] = {
        {"half-worn engine", M::kEnginePeakTorque, 0.4f, 0.5f, 100.f, 100.f, 320.f, false},
        {"engine on the edge", M::kEnginePeakTorque, 0.4f, 0.99f, 100.f, 100.f, 241.6f, false},
        {"engine worn out", M::kEnginePeakTorque, 0.4f, 1.f, 100.f, 100.f, 240.f, true},
        {"engine worn out at full strength", M::kEnginePeakTorque, 1.f, 1.f, 100.f, 100.f,
         VA2VehicleSDK::kMinPeakTorque, true},
        {"front aero half gone", M::kFrontAeroDownForce, -60.f, 0.5f, 70.f, 100.f, 400.f, false},
        {"front aero past nothing", M::kFrontAeroDownForce, -150.f, 1.f, 0.f, 100.f, 400.f, false},
        {"rear aero past nothing", M::kRearAeroDownForce, -150.f, 1.f, 100.f, 0.f, 400.f, false},
        {"rear aero a quarter gone", M::kRearAeroDownForce, -100.f, 0.25f, 100.f, 75.f, 400.f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pWhat);
        DrivenCar car;
        M::Values values;
        values.fFrontAeroDownForce = c.iType == M::kFrontAeroDownForce ? c.fValue : 0.f;
        values.fRearAeroDownForce = c.iType == M::kRearAeroDownForce ? c.fValue : 0.f;
        values.fEnginePeakTorque = c.iType == M::kEnginePeakTorque ? c.fValue : 0.f;
        M modifiers;
        modifiers.Init(&car.SDK(), values);
        // two parts feeding the same type add up
        modifiers.Accumulate(c.iType, c.fSum * 0.5f);
        modifiers.Accumulate(c.iType, c.fSum * 0.5f);
        modifiers.ApplyChanges();
        EXPECT_FLOAT_EQ(car.SDK().GetFrontAeroDownforce(), c.fFront);
        EXPECT_FLOAT_EQ(car.SDK().GetRearAeroDownforce(), c.fRear);
        EXPECT_FLOAT_EQ(car.SDK().GetEnginePeakTorque(), c.fTorque);
        EXPECT_FLOAT_EQ(car.SDK().m_pVehicle->mDriveSimData.getEngineData().mPeakTorque, c.fTorque)
            << "the built drive has it too";
        EXPECT_EQ(car.SDK().m_bEngineStop, c.bEngineStopped);
        EXPECT_EQ(car.SDK().m_driveInputs.m_bDriveAccelerator, !c.bEngineStopped);
        EXPECT_EQ(car.SDK().m_driveInputs.m_bAutoReverse, !c.bEngineStopped);
    }
}

// Frames of wear on the thresholds: the brakes weaken from a sum of 1, the gearbox fails
// from 1, the steering pulls from 0.6 (harder from 0.8 and 1) to the side of the front corner
// last hit before the pull began; each comes back once the sum falls below its threshold.
TEST(QorWatCarModifiers, BrakesGearboxAndSteeringFailAtTheirThresholds)
{
    struct Frame {
        float fBrakes, fGearbox, fSteering;
        bool bSteerSide;        // the side of the last front corner hit (true: right)
        bool bFullBrakes, bGearboxBroken;
        bool bPullRight, bPullLeft;
        float fPull;
    } const frames[] = {
        {0.f, 0.f, 0.f, false, true, false, false, false, 0.f},
        {0.99f, 0.99f, 0.59f, false, true, false, false, false, 0.f},
        {1.f, 1.f, 0.6f, true, false, true, true, false, 1.f},
        {1.5f, 1.2f, 0.8f, false, false, true, true, false, 2.f}, // the side chosen is kept
        {0.5f, 0.3f, 1.f, false, true, false, true, false, 3.f},
        {0.f, 0.f, 0.59f, false, true, false, false, false, 0.f},
        {0.f, 0.f, 0.7f, false, true, false, false, true, 1.f}, // a new pull takes the new side
    };
    DrivenCar car;
    VA2VehicleSDK& sdk = car.SDK();
    M modifiers;
    modifiers.Init(&sdk, M::Values());
    int iFrame = 0;
    for (const Frame& f : frames) {
        SCOPED_TRACE(iFrame++);
        modifiers.m_bSteerSide = f.bSteerSide;
        modifiers.Accumulate(M::kBrakingAttenuation, f.fBrakes);
        modifiers.Accumulate(M::kGearboxSwitchTime, f.fGearbox);
        modifiers.Accumulate(M::kSteeringModulation, f.fSteering);
        modifiers.ApplyChanges();
        EXPECT_EQ(sdk.m_driveInputs.m_bFullForceBrakes, f.bFullBrakes);
        EXPECT_EQ(sdk.m_bHoldGear, f.bGearboxBroken);
        EXPECT_EQ(sdk.m_driveInputs.m_bManualGearbox, f.bGearboxBroken);
        EXPECT_EQ(sdk.m_pVehicle->mDriveDynData.getUseAutoGears(), !f.bGearboxBroken);
        EXPECT_EQ(sdk.m_driveInputs.m_bPullPositive, f.bPullRight);
        EXPECT_EQ(sdk.m_driveInputs.m_bPullNegative, f.bPullLeft);
        EXPECT_EQ(sdk.m_driveInputs.m_fPullStrength, f.fPull);
    }
}

// A frame whose sums equal the ones applied last leaves the drive train alone; types that
// are no car modifiers are ignored; a state without a drive train changes nothing.
TEST(QorWatCarModifiers, OnlyAChangedSumTouchesTheCar)
{
    DrivenCar car;
    VA2VehicleSDK& sdk = car.SDK();
    M modifiers;
    modifiers.Init(&sdk, StrongValues());
    modifiers.Accumulate(M::kEnginePeakTorque, 0.5f);
    modifiers.ApplyChanges();
    ASSERT_FLOAT_EQ(sdk.GetEnginePeakTorque(), 320.f);
    sdk.SetEnginePeakTorque(999.f); // a change the wear did not make
    modifiers.Accumulate(M::kEnginePeakTorque, 0.5f);
    modifiers.Accumulate(M::kAll, 1.f);
    modifiers.Accumulate(8, 1.f);
    modifiers.ApplyChanges();
    EXPECT_FLOAT_EQ(sdk.GetEnginePeakTorque(), 999.f) << "same sum: not applied again";
    modifiers.Accumulate(M::kEnginePeakTorque, 0.25f);
    modifiers.ApplyChanges();
    EXPECT_FLOAT_EQ(sdk.GetEnginePeakTorque(), 360.f);

    M unbound;
    unbound.Accumulate(M::kEnginePeakTorque, 1.f);
    unbound.Accumulate(M::kBrakingAttenuation, 1.f);
    unbound.ApplyChanges();
    unbound.Apply(M::kAll, true);
    EXPECT_FLOAT_EQ(sdk.GetEnginePeakTorque(), 360.f);
    EXPECT_TRUE(sdk.m_driveInputs.m_bFullForceBrakes);
}

// At the end of the stage every type but the electronics is put back: base downforce and
// torque, the saved drive-input flags, full brakes, no pull, a working gearbox and engine.
TEST(QorWatCarModifiers, ResettingAllPutsTheCarBack)
{
    DrivenCar car;
    VA2VehicleSDK& sdk = car.SDK();
    sdk.m_driveInputs.m_bManualGearbox = false;
    M modifiers;
    modifiers.Init(&sdk, StrongValues());
    for (int iType = 0; iType < M::kTypeCount; ++iType)
        modifiers.Accumulate(iType, 1.f);
    modifiers.ApplyChanges();
    ASSERT_TRUE(sdk.m_bEngineStop);
    ASSERT_TRUE(sdk.m_bHoldGear);
    modifiers.Apply(M::kAll, true);
    EXPECT_FLOAT_EQ(sdk.GetFrontAeroDownforce(), 100.f);
    EXPECT_FLOAT_EQ(sdk.GetRearAeroDownforce(), 100.f);
    EXPECT_FLOAT_EQ(sdk.GetEnginePeakTorque(), 400.f);
    EXPECT_FALSE(sdk.m_bEngineStop);
    EXPECT_FALSE(sdk.m_bHoldGear);
    EXPECT_FALSE(sdk.m_driveInputs.m_bManualGearbox);
    EXPECT_TRUE(sdk.m_pVehicle->mDriveDynData.getUseAutoGears());
    EXPECT_TRUE(sdk.m_driveInputs.m_bDriveAccelerator);
    EXPECT_TRUE(sdk.m_driveInputs.m_bAutoReverse);
    EXPECT_TRUE(sdk.m_driveInputs.m_bFullForceBrakes);
    EXPECT_FALSE(sdk.m_driveInputs.m_bPullPositive || sdk.m_driveInputs.m_bPullNegative);
    EXPECT_EQ(sdk.m_driveInputs.m_fPullStrength, 0.f);
    for (int iType = 0; iType < M::kTypeCount; ++iType)
        EXPECT_EQ(modifiers.m_afAppliedSums[iType], 0.f) << iType;
}

// The same car from 20 m/s with the brake pedal pressed full: new brakes, then brakes worn
// out (the brakes' modifier at 1), then mended again.
TEST(QorWatCarModifiersDriven, WornBrakesLengthenTheBrakingDistance)
{
    DrivenCar car;
    M modifiers;
    modifiers.Init(&car.SDK(), M::Values());
    const float fNew = car.BrakingDistance(20.f);
    modifiers.Accumulate(M::kBrakingAttenuation, 1.f);
    modifiers.ApplyChanges();
    const float fWorn = car.BrakingDistance(20.f);
    modifiers.Accumulate(M::kBrakingAttenuation, 0.f);
    modifiers.ApplyChanges();
    const float fMended = car.BrakingDistance(20.f);
    EXPECT_GT(fNew, 10.f) << "a real stop from 72 km/h";
    EXPECT_GT(fWorn, 1.5f * fNew) << "brakes at a quarter of their strength";
    EXPECT_NEAR(fMended, fNew, 0.1f * fNew);
    std::printf("braking distance from 20 m/s: new %.1f m, worn %.1f m\n", fNew, fWorn);
}

// The same car from rest at full throttle for 3 s: a new engine, then one whose peak
// torque modifier (strength 0.4) is at 0.8: less torque from the engine, less speed.
TEST(QorWatCarModifiersDriven, AWornEngineLosesTorque)
{
    auto drive = [](float fWear, float& fTorque) {
        DrivenCar car;
        M modifiers;
        modifiers.Init(&car.SDK(), StrongValues());
        modifiers.Accumulate(M::kEnginePeakTorque, fWear);
        modifiers.ApplyChanges();
        fTorque = 0.f;
        for (int i = 0; i < 300; ++i) {
            car.Run(1, 1.f, 0.f);
            fTorque = std::max(fTorque, car.SDK().m_pVehicle->mDriveDynData.mEngineTorque);
        }
        return car.Speed();
    };
    float fNewTorque = 0.f, fWornTorque = 0.f;
    const float fNewSpeed = drive(0.f, fNewTorque);
    const float fWornSpeed = drive(0.8f, fWornTorque);
    EXPECT_GT(fNewSpeed, 10.f);
    EXPECT_LT(fWornSpeed, 0.9f * fNewSpeed);
    // 1 - 0.4 x 0.8 of the peak torque
    EXPECT_NEAR(fWornTorque / fNewTorque, 0.68f, 0.05f);
    std::printf("after 3 s at full throttle: new %.1f m/s (%.0f N m), worn %.1f m/s (%.0f N m)\n", fNewSpeed,
                fNewTorque, fWornSpeed, fWornTorque);
}
