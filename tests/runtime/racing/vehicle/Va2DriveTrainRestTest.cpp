// A rally car's drive built from its components, standing and pulling away on the flat
// tarmac of the test stage: with the pedals released a car at rest stays where it is and its
// engine idles; full throttle still pulls it away at once, and rolling in gear the engine
// still brakes it. The analog inputs go straight to the drive, so no driving aid opens the
// clutch for the car: the drive train has to do it itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "runtime/racing/vehicle/Va2BuiltCar.h"

using namespace Brenmor;

namespace {

constexpr float kStep = 0.01f;     // s, one physics step
constexpr float kIdle = 95.f;      // rad/s, about 900 rev/min
constexpr float kKmh = 1.f / 3.6f; // m/s per km/h
constexpr float kFinal = 4.6f;
constexpr float kThirdGear = 1.55f;
constexpr float kEngagedDrag = 0.15f; // N m s / rad, the engine's friction off the throttle in gear

// A 1200 kg four-wheel-drive rally car of 350 N m with a light flywheel: five gears, the
// automatic gearbox shifting near the limiter.
void BuildRallyCar(Va2Test::BuiltCar& car)
{
    VA2VehicleSDK& sdk = *car.m_pSDK;
    sdk.SetEnginePeakTorque(350.f);
    sdk.SetEngineMaxOmega(785.f);
    sdk.SetEngineIdleOmega(kIdle);
    sdk.SetEngineMOI(0.15f);
    sdk.SetEngineDampingFullThrottle(0.02f);
    sdk.SetEngineDampingZeroThrottleClutchEngaged(kEngagedDrag);
    sdk.SetGearboxRatios({3.2f, 2.1f, kThirdGear, 1.2f, 1.f});
    sdk.SetGearboxFinalRatio(kFinal);
    sdk.SetGearboxSwitchTime(0.15f);
    sdk.SetAutoGearboxUpRatio(0.93f);
    sdk.SetAutoGearboxDownRatio(0.55f);
    sdk.SetAutoGearboxLatencyTime(0.5f);
    for (int i = 0; i < 4; ++i) {
        car.m_apWheels[i]->SetMaxBrakeTorque(i < 2 ? 2400.f : 1600.f);
        car.m_apWheels[i]->SetLongitudinalStiffness(5000.f);
    }
    ASSERT_EQ(car.Start(), 0);
    car.Run(100, 0.f); // settled on its springs, in neutral
}

// What a stretch of steps did: the farthest the chassis went and the lowest engine speed.
struct Watch {
    float fDrift = 0.f;         // m from where the stretch began
    float fLowestEngine = 1e9f; // rad/s
};

Watch Stand(Va2Test::BuiltCar& car, int iSteps, float fBrake = 0.f)
{
    Watch w;
    const Math::Vector3 start = car.Chassis()->GetGlobalPosition();
    for (int i = 0; i < iSteps; ++i) {
        car.Step(0.f, fBrake);
        w.fLowestEngine = std::min(w.fLowestEngine, car.Vehicle()->mDriveDynData.getEngineRotationSpeed());
        w.fDrift = std::max(w.fDrift, (car.Chassis()->GetGlobalPosition() - start).Length());
    }
    return w;
}

} // namespace

// Standing in first gear with both pedals released for a minute, with the automatic gearbox
// and with the manual one, the car does not creep away and its engine keeps its idle.
TEST(Va2DriveTrainRest, PedalsReleasedInFirstGearTheCarStaysAndTheEngineIdles)
{
    struct Case {
        const char* pName;
        bool bAutomatic;
    } const cases[] = {{"automatic gearbox", true}, {"manual gearbox", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pName);
        Va2Test::BuiltCar car;
        BuildRallyCar(car);
        Vehicle::PxVehicleDriveDynData& d = car.Vehicle()->mDriveDynData;
        d.setUseAutoGears(c.bAutomatic);
        d.forceGearChange(Vehicle::eFIRST);
        const Watch w = Stand(car, 6000);
        EXPECT_LT(w.fDrift, 0.1f) << "60 s with the pedals released";
        EXPECT_GE(w.fLowestEngine, kIdle - 1e-3f);
        EXPECT_EQ(d.getCurrentGear(), Vehicle::eFIRST) << "still in gear";
    }
}

// Full throttle from rest pulls the car away at once and to 50 km/h in about the 1.6 s a
// four-wheel-drive car takes at the tyres' grip (0.9 g); braked to a stop, held there a third
// of a second (the car still rocks on its tyres) and released, it stands still for 30 s, its
// engine at idle all the while, braking and standing.
TEST(Va2DriveTrainRest, FromRestToFiftyAndBrakedToAStopTheReleasedCarStays)
{
    Va2Test::BuiltCar car;
    BuildRallyCar(car);
    Vehicle::PxVehicleDriveDynData& d = car.Vehicle()->mDriveDynData;
    float fLowestEngine = 1e9f;
    int iSteps = 0;
    float fAfterHalfSecond = 0.f;
    while (car.ForwardSpeed() < 50.f * kKmh && iSteps < 1000) {
        car.Step(1.f);
        ++iSteps;
        fLowestEngine = std::min(fLowestEngine, d.getEngineRotationSpeed());
        if (iSteps == 50)
            fAfterHalfSecond = car.ForwardSpeed();
    }
    EXPECT_GT(fAfterHalfSecond, 1.f) << "moving after half a second";
    EXPECT_LT(iSteps * kStep, 2.5f) << "0 to 50 km/h";
    EXPECT_GE(fLowestEngine, kIdle - 1e-3f);

    int iBraking = 0;
    while (car.Chassis()->GetLinearVelocity().Length() > 0.05f && iBraking < 1000) {
        car.Step(0.f, 1.f);
        ++iBraking;
    }
    ASSERT_LT(iBraking, 1000) << "stopped";
    const Watch braked = Stand(car, 30, 1.f);
    EXPECT_GE(braked.fLowestEngine, kIdle - 1e-3f) << "the locked wheels do not stall the engine";
    EXPECT_GE(d.getCurrentGear(), Vehicle::eFIRST) << "the gearbox stays in gear";
    const Watch released = Stand(car, 3000);
    EXPECT_LT(released.fDrift, 0.1f) << "30 s after the brake was released";
    EXPECT_GE(released.fLowestEngine, kIdle - 1e-3f);
}

// Rolling at 50 km/h in third gear off the throttle, the engine's friction holds the car
// back through the closed clutch: the car slows faster than in neutral by what that
// friction at the engine's speed makes at the wheels.
TEST(Va2DriveTrainRest, RollingInGearAtSpeedTheEngineStillBrakes)
{
    const float fSpeed = 50.f * kKmh;
    const float fRatio = kThirdGear * kFinal;
    const float fEngine = fSpeed / Va2Test::BuiltCar::kWheelRadius * fRatio;
    auto slowing = [&](uint32_t uGear) {
        Va2Test::BuiltCar car;
        BuildRallyCar(car);
        Vehicle::PxVehicleDriveDynData& d = car.Vehicle()->mDriveDynData;
        d.setUseAutoGears(false);
        d.forceGearChange(uGear);
        car.Launch(fSpeed);
        d.setEngineRotationSpeed(fEngine);
        car.Run(100, 0.f);
        return (fSpeed - car.ForwardSpeed()) / (100 * kStep); // m/s^2
    };
    const float fNeutral = slowing(Vehicle::eNEUTRAL);
    const float fThird = slowing(Vehicle::eTHIRD);
    // about 0.7 m/s^2
    const float fEngineBraking =
        kEngagedDrag * fEngine * fRatio / Va2Test::BuiltCar::kWheelRadius / Va2Test::BuiltCar::kMass;
    EXPECT_NEAR(fThird - fNeutral, fEngineBraking, 0.25f * fEngineBraking);
}

// An engine that fell to its idle while the clutch was out (a shift made off the throttle, a
// hard stop of the wheels) is taken up again by the road as soon as the car rolls on in gear:
// the clutch closes and the engine turns with the wheels and brakes the car, instead of the car
// freewheeling with its engine idling.
TEST(Va2DriveTrainRest, AnEngineLeftAtIdleInGearIsTurnedAgainByTheRoad)
{
    const float fSpeed = 50.f * kKmh;
    const float fRatio = kThirdGear * kFinal;
    Va2Test::BuiltCar car;
    BuildRallyCar(car);
    Vehicle::PxVehicleDriveDynData& d = car.Vehicle()->mDriveDynData;
    d.setUseAutoGears(false);
    d.forceGearChange(Vehicle::eTHIRD);
    car.Launch(fSpeed);
    d.setEngineRotationSpeed(kIdle);
    car.Run(30, 0.f);
    const float fRoad = car.ForwardSpeed() / Va2Test::BuiltCar::kWheelRadius * fRatio; // rad/s, about 430
    EXPECT_GT(d.getEngineRotationSpeed(), 0.9f * fRoad) << "the engine still idles at " << d.getEngineRotationSpeed();
}

// A failed engine stays stopped between the frames that stop it: full throttle in first gear
// leaves the car standing where it is.
TEST(Va2DriveTrainRest, AStoppedEngineDrivesNothingUnderFullThrottle)
{
    Va2Test::BuiltCar car;
    BuildRallyCar(car);
    Vehicle::PxVehicleDriveDynData& d = car.Vehicle()->mDriveDynData;
    d.setUseAutoGears(false);
    d.forceGearChange(Vehicle::eFIRST);
    car.m_pSDK->m_bEngineStop = true;
    car.Step(0.f);
    const Math::Vector3 start = car.Chassis()->GetGlobalPosition();
    car.Run(200, 1.f);
    EXPECT_LT((car.Chassis()->GetGlobalPosition() - start).Length(), 0.01f);
    car.m_pSDK->m_bEngineStop = false;
    car.Run(100, 1.f);
    EXPECT_GT(car.ForwardSpeed(), 1.f) << "mended, it pulls away";
}

// A reset stops the car; a sound gearbox is put in neutral at rest, a broken one (hold gear)
// keeps the gear it is stuck in and its inputs, only the engine, turbo and wheels stop.
TEST(Va2DriveTrainRest, AResetKeepsABrokenGearboxInItsGear)
{
    for (const bool bHoldGear : {false, true}) {
        SCOPED_TRACE(bHoldGear ? "gearbox broken" : "gearbox sound");
        Va2Test::BuiltCar car;
        BuildRallyCar(car);
        car.Run(200, 1.f); // pulling away in a forward gear
        Vehicle::PxVehicleDrive4W& drive = *car.m_pSDK->m_pVehicle;
        const uint32_t uThird = Vehicle::eFIRST + 2;
        drive.mDriveDynData.setCurrentGear(uThird);
        drive.mDriveDynData.setTargetGear(uThird);
        drive.mDriveDynData.setAnalogInput(0, 1.f);
        drive.mDriveDynData.mTurboSpeed = 50000.f;
        car.m_pSDK->m_bHoldGear = bHoldGear;
        car.m_pSDK->ResetDynamics();
        EXPECT_EQ(drive.mDriveDynData.getCurrentGear(), bHoldGear ? uThird : Vehicle::eNEUTRAL);
        EXPECT_EQ(drive.mDriveDynData.getTargetGear(), bHoldGear ? uThird : Vehicle::eNEUTRAL);
        EXPECT_EQ(drive.mDriveDynData.getAnalogInput(0), bHoldGear ? 1.f : 0.f) << "rest state only when sound";
        EXPECT_EQ(drive.mDriveDynData.getEngineRotationSpeed(), 0.f);
        EXPECT_EQ(drive.mDriveDynData.mTurboSpeed, 0.f);
        for (uint32_t i = 0; i < 4; ++i)
            EXPECT_EQ(drive.mWheelsDynData.getWheelRotationSpeed(i), 0.f);
        EXPECT_EQ(car.Chassis()->GetLinearVelocity().LengthSquared(), 0.f);
        EXPECT_EQ(car.Chassis()->GetAngularVelocity().LengthSquared(), 0.f);
    }
}

// A car whose drive is not built yet (placed before it starts) is still stopped.
TEST(Va2DriveTrainRest, AResetStopsTheBodyBeforeTheDriveIsBuilt)
{
    Va2Test::BuiltCar car;
    GameServices::CreationDesc desc;
    car.m_pBody->PostObjectInit(desc);
    car.m_pSDK->PostObjectInit(desc);
    car.m_pBody->Start(QorTest::EditModeScope::Context());
    Physics::PhysicActor* pBody = car.m_pBody->GetPhysicActor();
    ASSERT_NE(pBody, nullptr);
    ASSERT_EQ(car.m_pSDK->m_pVehicle, nullptr);
    pBody->SetLinearVelocity({0.f, -20.f, 0.f});
    pBody->SetAngularVelocity({0.f, 0.f, 1.f});
    car.m_pSDK->ResetDynamics();
    EXPECT_EQ(pBody->GetLinearVelocity().LengthSquared(), 0.f);
    EXPECT_EQ(pBody->GetAngularVelocity().LengthSquared(), 0.f);
    car.m_pBody->Stop(QorTest::EditModeScope::Context());
}
