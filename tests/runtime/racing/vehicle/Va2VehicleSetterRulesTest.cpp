// Setter rules of the car components beyond plain clamps: derived values, values stored
// negated, list clamps, live pushes, the garage sliders applied to the car in edit mode,
// the control change and the listener hub of the vehicle.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/Log.h"
#include "platform/object/MemberMap.h"
#include "platform/vehicle/VehicleDrive4W.h"
#include "runtime/racing/vehicle/Va2CarRig.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"
#include "runtime/racing/vehicle/Va2GarageSetupInfos.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"
#include "runtime/racing/vehicle/Va2VehicleCarac.h"

using namespace Brenmor;
using QorTest::ReadText;
using QorTest::WriteText;
using Va2Test::CarRig;

namespace {

class CaracProbe : public Va2VehicleCarac {
public:
    using Va2VehicleCarac::Va2VehicleCarac;
    void SetBrakingDeceleration(float f) { m_fBrakingDeceleration = f; }
};

class RecordingListener : public Va2VehicleListener {
public:
    void OnVehicleEvent(const Va2VehicleEvent& event, void* pData) override { m_kinds.push_back(event.iKind); }
    std::vector<int32_t> m_kinds;
};

} // namespace

TEST(Va2VehicleCaracSetters, BrakingTimeRescalesTheBrakingDeceleration)
{
    CarRig rig;
    CaracProbe* pCarac = CarRig::Add<CaracProbe>(*rig.m_pCar);
    WriteText(*pCarac, "Braking time from top speed", "2");
    pCarac->SetBrakingDeceleration(10.f);
    WriteText(*pCarac, "Braking time from top speed", "4");
    EXPECT_FLOAT_EQ(pCarac->GetBrakingDeceleration(), 5.f);
    EXPECT_FLOAT_EQ(pCarac->GetBrakingTime(), 4.f);
}

// A braking time of 0, or one too short for the rate to fit a float, keeps the braking
// deceleration it had rather than making it infinite; a short time multiplies the rate.
TEST(Va2VehicleCaracSetters, BrakingTimeAtAndNearZeroKeepsAFiniteDeceleration)
{
    struct Case {
        const char* pTime;
        float fExpected; // m/s per s, from 10 m/s per s at 2 s (rate x time = 20)
    };
    const Case cases[] = {
        {"0", 10.f},         // no time: the rate it had
        {"1e-45", 10.f},     // just above 0: 20 / 1.4e-45 is beyond any float
        {"0.001", 20000.f},  // a short time: a large but real rate
        {"4", 5.f},          // a normal time
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pTime);
        CarRig rig;
        CaracProbe* pCarac = CarRig::Add<CaracProbe>(*rig.m_pCar);
        WriteText(*pCarac, "Braking time from top speed", "2");
        pCarac->SetBrakingDeceleration(10.f);
        WriteText(*pCarac, "Braking time from top speed", c.pTime);
        EXPECT_TRUE(std::isfinite(pCarac->GetBrakingDeceleration()));
        EXPECT_NEAR(pCarac->GetBrakingDeceleration(), c.fExpected, c.fExpected * 1e-5f);
    }
}

// Through the property table (a car file, Lua, the editor) a value outside what a car can
// have is refused and the property keeps its value (the defaults here); inside, the setter's
// own rule applies: a rear downforce below 0 stores 0, a front one (lift) is kept.
TEST(VA2VehicleSDKSetters, TableEdgeCases)
{
    struct Case {
        const char* pName;
        const char* pWritten;
        const char* pExpected;
    };
    const Case cases[] = {
        {"Gearbox reverse ratio", "3.5", "3.5"},
        {"Gearbox reverse ratio", "-2", "4"},
        {"Gearbox ratios", "3.2 -1 1.4", "4 2 1.5 1.1 1"},
        {"Gearbox ratios", "3.2 1.4", "3.2 1.4"},
        {"Engine Peak torque", "0", "500"},
        {"EngineDampingRateFullThrottle", "0", "0.15"},
        {"EngineDampingRateFullThrottle", "5", "0.15"},
        {"EngineDampingRateFullThrottle", "3", "3"},
        {"Auto Gearbox Max slip allowed up/down Pct", "150", "20"},
        {"Front Aero Downforce(kg) at saturation speed", "-50", "-50"},
        {"Rear Aero Downforce(kg) at saturation speed", "-50", "0"},
        {"Chassis inertia tensor", "-1 2 3", "1.51 0.39 1.55"},
        {"Differential type", "OPEN_REARWD", "OPEN_REARWD"},
        {"Engine torque curve P2", "1.5 -0.5", "0.33 1"},
        {"Engine torque curve P2", "0.5 0.9", "0.5 0.9"},
    };
    for (const Case& c : cases) {
        CarRig rig;
        Core::LogCapture quiet;
        rig.m_pVehicleSDK->SetPropertyFromText(StringId(c.pName), c.pWritten);
        EXPECT_EQ(ReadText(*rig.m_pVehicleSDK, c.pName), c.pExpected) << c.pName << " = " << c.pWritten;
    }
}

// Code calling a setter is not held to a car's range: the setter's clamp still applies.
TEST(VA2VehicleSDKSetters, CodeCallingASetterGetsItsClamp)
{
    CarRig rig;
    VA2VehicleSDK& sdk = *rig.m_pVehicleSDK;
    sdk.SetGearboxReverseRatio(-2.f);
    EXPECT_EQ(sdk.GetGearboxReverseRatio(), 0.f);
    sdk.SetEnginePeakTorque(0.f);
    EXPECT_EQ(sdk.GetEnginePeakTorque(), 1.1920929e-7f);
    sdk.SetEngineDampingFullThrottle(5.f);
    EXPECT_EQ(sdk.GetEngineDampingFullThrottle(), 3.f);
    sdk.SetInertiaTensor({-1.f, 2.f, 3.f});
    EXPECT_EQ(sdk.GetInertiaTensor(), Math::Vector3(0.f, 2.f, 3.f));
}

TEST(VA2VehicleSDKSetters, ReverseAndForwardGearsLandInTheGearTable)
{
    CarRig rig;
    VA2VehicleSDK& sdk = *rig.m_pVehicleSDK;
    WriteText(sdk, "Gearbox reverse ratio", "3.5");
    WriteText(sdk, "Gearbox ratios", "3.2 2.1");
    EXPECT_FLOAT_EQ(sdk.m_gears.mRatios[0], -3.5f);
    EXPECT_EQ(sdk.m_gears.mNbRatios, 4u);
    EXPECT_FLOAT_EQ(sdk.m_gears.mRatios[3], 2.1f);
    EXPECT_FLOAT_EQ(sdk.GetTopGearRatio(), 2.1f);
    EXPECT_EQ(sdk.m_diff.mType, 0u);
    WriteText(sdk, "Differential type", "OPEN_4WD");
    EXPECT_EQ(sdk.m_diff.mType, 3u);
}

TEST(VA2VehicleSDKSetters, BiasesCarryAMinimumOfOne)
{
    VA2VehicleSDK::RegisterMembers();
    for (const char* pName : {"Differential CentreBias", "Differential FrontBias", "Differential RearBias"}) {
        const Core::MemberTraitsInterface* pMember =
            Core::TypeInfoTraits<VA2VehicleSDK>::GetTypeInfo()->GetMemberMap()->Find(StringId(pName));
        ASSERT_NE(pMember, nullptr);
        EXPECT_EQ(pMember->GetFlags(), 0x40u) << pName;
        std::string minimum;
        EXPECT_TRUE(pMember->GetMinimumAsText(minimum));
        EXPECT_EQ(minimum, "1");
    }
    // The minimum is only reported: the setter stores 0.5.
    CarRig rig;
    WriteText(*rig.m_pVehicleSDK, "Differential FrontBias", "0.5");
    EXPECT_EQ(ReadText(*rig.m_pVehicleSDK, "Differential FrontBias"), "0.5");
}

// Once the drive exists, the switch time, the peak torque and the two downforces reach its
// records at once (downforce coefficient = kg x 9.8 / s^2 with the drive's saturation speed);
// before that they are only stored.
TEST(VA2VehicleSDKSetters, LiveDriveTakesGearsEngineAndDownforceAtOnce)
{
    CarRig rig;
    VA2VehicleSDK& sdk = *rig.m_pVehicleSDK;
    WriteText(sdk, "Front Aero Downforce(kg) at saturation speed", "100");
    EXPECT_EQ(sdk.m_chassis.mFrontDownforceCoefficient, 0.f) << "no drive yet: stored only";

    Vehicle::PxVehicleDrive4W* pDrive = Vehicle::PxVehicleDrive4W::allocate(4);
    ASSERT_NE(pDrive, nullptr);
    sdk.m_pVehicle = pDrive;
    WriteText(sdk, "Gearbox switch time", "0.8");
    EXPECT_FLOAT_EQ(pDrive->mDriveSimData.getGearsData().mSwitchTime, 0.8f);
    WriteText(sdk, "Engine Peak torque", "650");
    EXPECT_FLOAT_EQ(pDrive->mDriveSimData.getEngineData().mPeakTorque, 650.f);
    const float s = sdk.m_chassis.mAeroSaturationSpeed;
    WriteText(sdk, "Front Aero Downforce(kg) at saturation speed", "120");
    EXPECT_FLOAT_EQ(pDrive->getChassisData().mFrontDownforceCoefficient, 120.f * 9.8f / (s * s));
    WriteText(sdk, "Rear Aero Downforce(kg) at saturation speed", "80");
    EXPECT_FLOAT_EQ(pDrive->getChassisData().mRearDownforceCoefficient, 80.f * 9.8f / (s * s));
    WriteText(sdk, "Rear Aero Downforce(kg) at saturation speed", "-50");
    EXPECT_EQ(pDrive->getChassisData().mRearDownforceCoefficient, 0.f);
    // A zero saturation speed gives no downforce rather than an infinite coefficient.
    sdk.m_chassis.mAeroSaturationSpeed = 0.f;
    WriteText(sdk, "Front Aero Downforce(kg) at saturation speed", "120");
    EXPECT_EQ(sdk.m_chassis.mFrontDownforceCoefficient, 0.f);
    sdk.m_pVehicle = nullptr;
    pDrive->free();
}

// Brake bias 0.6 over four wheels at 1000 N m: T = 2000, front 1200, rear 800 in edit mode;
// outside edit mode only the slider changes.
TEST(Va2GarageSetupInfosSetters, BrakeBiasSplitsTheLeftWheelsTotal)
{
    for (bool bSkip : {false, true}) {
        SCOPED_TRACE(bSkip ? "edit mode" : "game");
        CarRig rig;
        Va2GarageSetupInfos* pGarage = CarRig::Add<Va2GarageSetupInfos>(*rig.m_pCar);
        GameServices::CreationDesc desc;
        ASSERT_EQ(pGarage->PostObjectInit(desc), 0);
        for (int i = 0; i < 4; ++i) {
            pGarage->m_pWheels[i] = rig.m_apWheels[i];
            rig.m_apWheels[i]->SetMaxBrakeTorque(1000.f);
        }
        CarRig::SetComponentSkip(bSkip);
        WriteText(*pGarage, "Brake bias", "0.6 0 1 0.5");
        EXPECT_EQ(ReadText(*pGarage, "Brake bias"), "0.6 0 1 0.5");
        const float afExpected[4] = {bSkip ? 1200.f : 1000.f, bSkip ? 1200.f : 1000.f, bSkip ? 800.f : 1000.f,
                                     bSkip ? 800.f : 1000.f};
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(rig.m_apWheels[i]->GetMaxBrakeTorque(), afExpected[i]) << "wheel " << i;
    }
}

TEST(Va2GarageSetupInfosSetters, SlidersReachTheirAxleAndTheDriveInEditMode)
{
    CarRig rig;
    Va2GarageSetupInfos* pGarage = CarRig::Add<Va2GarageSetupInfos>(*rig.m_pCar);
    GameServices::CreationDesc desc;
    pGarage->PostObjectInit(desc);
    for (int i = 0; i < 4; ++i)
        pGarage->m_pWheels[i] = rig.m_apWheels[i];
    CarRig::SetComponentSkip(true);
    WriteText(*pGarage, "Front Spring", "-5 0 0 0");
    WriteText(*pGarage, "Rear Compression", "3000 0 0 0");
    WriteText(*pGarage, "Handbrake torque", "900 0 0 0");
    WriteText(*pGarage, "Front Height", "0.42 0 0 0");
    WriteText(*pGarage, "Front differential", "0.6 0 0 0");
    WriteText(*pGarage, "Rear Antiroll", "-7 0 0 0");
    EXPECT_EQ(rig.m_apWheels[0]->GetSpringStrength(), 0.f);
    EXPECT_EQ(rig.m_apWheels[1]->GetSpringStrength(), 0.f);
    EXPECT_EQ(rig.m_apWheels[2]->GetSpringStrength(), 35000.f);
    EXPECT_EQ(rig.m_apWheels[3]->GetCompressionDamping(), 3000.f);
    EXPECT_EQ(rig.m_apWheels[0]->GetCompressionDamping(), 4500.f);
    EXPECT_EQ(rig.m_apWheels[2]->GetMaxHandBrakeTorque(), 900.f);
    EXPECT_EQ(rig.m_apWheels[0]->GetMaxHandBrakeTorque(), 0.f);
    EXPECT_FLOAT_EQ(rig.m_apWheelActors[1]->GetPos().z, 0.42f);
    EXPECT_FLOAT_EQ(rig.m_apWheelActors[2]->GetPos().z, 0.3f);
    EXPECT_FLOAT_EQ(rig.m_pVehicleSDK->m_diff.mFrontBias, 0.6f);
    EXPECT_EQ(rig.m_pVehicleSDK->m_fRearAntiRollStrength, 0.f);

    // The final ratio and the top speed are inverse to each other for the same car.
    const float fRatio = pGarage->ComputeFinalRatio(180.f);
    EXPECT_NEAR(pGarage->ComputeMaxSpeedKph(fRatio), 180.f, 1e-3f);
    WriteText(*pGarage, "Max Speed KPH", "180 0 0 0");
    EXPECT_FLOAT_EQ(rig.m_pVehicleSDK->m_gears.mFinalRatio, fRatio);
}

TEST(Va2VehicleControl, ChangesOnlyWhenTheKindChanges)
{
    CarRig rig;
    Va2Vehicle* pVehicle = CarRig::Add<Va2Vehicle>(*rig.m_pCar);
    RecordingListener listener;
    pVehicle->AddListener(VA2_VEHICLE_EVENT_CONTROL_CHANGED, &listener);
    WriteText(*pVehicle, "Control", "AI");
    EXPECT_TRUE(listener.m_kinds.empty());
    EXPECT_TRUE(pVehicle->GetState(1));
    WriteText(*pVehicle, "Control", "Human");
    EXPECT_EQ(listener.m_kinds, std::vector<int32_t>{VA2_VEHICLE_EVENT_CONTROL_CHANGED});
    EXPECT_FALSE(pVehicle->GetState(1));
    EXPECT_EQ(ReadText(*pVehicle, "Control"), "Human");
    WriteText(*pVehicle, "Drift Style", "Ridge_Racer");
    EXPECT_EQ(pVehicle->GetDriftStyle().GetIntValue(), Va2DriftStyle::Ridge_Racer);
    pVehicle->RemoveListener(VA2_VEHICLE_EVENT_CONTROL_CHANGED, &listener);
}

TEST(Va2VehicleListeners, SixteenSlotsPerKindAndFirstSlotRemoval)
{
    CarRig rig;
    Va2Vehicle* pVehicle = CarRig::Add<Va2Vehicle>(*rig.m_pCar);
    RecordingListener listeners[17];
    for (RecordingListener& l : listeners)
        pVehicle->AddListener(VA2_VEHICLE_EVENT_RESET, &l);
    Va2VehicleEvent event;
    event.iKind = VA2_VEHICLE_EVENT_RESET;
    pVehicle->NotifyListeners(event, pVehicle);
    EXPECT_EQ(listeners[15].m_kinds.size(), 1u);
    EXPECT_TRUE(listeners[16].m_kinds.empty()) << "a 17th listener is dropped";

    RecordingListener twice;
    pVehicle->RemoveListener(VA2_VEHICLE_EVENT_RESET, &listeners[0]);
    pVehicle->RemoveListener(VA2_VEHICLE_EVENT_RESET, &listeners[1]);
    pVehicle->AddListener(VA2_VEHICLE_EVENT_RESET, &twice);
    pVehicle->AddListener(VA2_VEHICLE_EVENT_RESET, &twice);
    pVehicle->RemoveListener(VA2_VEHICLE_EVENT_RESET, &twice);
    pVehicle->NotifyListeners(event, pVehicle);
    EXPECT_EQ(twice.m_kinds.size(), 1u) << "the second registration stays";
}

TEST(Va2GarageSetupInfos, ReadsTheLeftWheelsAndTheDrive)
{
    CarRig rig;
    Va2GarageSetupInfos* pGarage = CarRig::Add<Va2GarageSetupInfos>(*rig.m_pCar);
    GameServices::CreationDesc desc;
    pGarage->PostObjectInit(desc);
    rig.m_apWheels[0]->SetSpringStrength(30000.f);
    rig.m_apWheels[1]->SetSpringStrength(99999.f); // right wheels are not read
    rig.m_apWheels[0]->SetMaxBrakeTorque(1500.f);
    rig.m_apWheels[2]->SetMaxBrakeTorque(1000.f);
    rig.m_apWheels[2]->SetMaxHandBrakeTorque(2500.f);
    rig.m_pVehicleSDK->SetRearBias(1.7f);
    pGarage->ReadFromVehicle();
    EXPECT_TRUE(pGarage->m_bInitialised);
    EXPECT_EQ(pGarage->m_pWheels[3], rig.m_apWheels[3]);
    EXPECT_EQ(pGarage->m_frontSpring.m_fValue, 30000.f);
    EXPECT_EQ(pGarage->m_frontSpring.m_fReference, 30000.f);
    EXPECT_EQ(pGarage->m_handbrakeTorque.m_fValue, 2500.f);
    EXPECT_FLOAT_EQ(pGarage->m_rearHeight.m_fValue, 0.3f);
    EXPECT_FLOAT_EQ(pGarage->m_rearDifferential.m_fValue, 1.7f);
    EXPECT_FLOAT_EQ(pGarage->m_brakeBias.m_fValue, 0.6f);
    // Top speed from the default drive: 600 rad/s / (1 x 4) x 0.35 m x 3.6.
    EXPECT_NEAR(pGarage->m_maxSpeedKph.m_fValue, 600.f / 4.f * 0.35f * 3.6f, 1e-3f);

    // Brake bias 0.6 with front-left 1500 and rear-left 1000: each front 1500, each rear 1000.
    CarRig::SetComponentSkip(true);
    WriteText(*pGarage, "Brake bias", "0.6 0 1 0.6");
    EXPECT_FLOAT_EQ(rig.m_apWheels[1]->GetMaxBrakeTorque(), 1500.f);
    EXPECT_FLOAT_EQ(rig.m_apWheels[3]->GetMaxBrakeTorque(), 1000.f);
}
