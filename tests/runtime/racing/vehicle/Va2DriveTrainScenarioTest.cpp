// The car's drive built from its components and driven on the test stage: live settings
// reaching the running drive, the garage setup read back from the built vehicle's records,
// braking and drive torque in part, and the friction table of the world's surfaces.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/physics/PhysicalMaterial.h"
#include "runtime/racing/settings/Va2SettingMgr.h"
#include "runtime/racing/vehicle/Va2BuiltCar.h"
#include "runtime/racing/wheel/Va2TyreGrip.h"
#include "runtime/racing/world/Va2WorldPhysic.h"

using namespace Brenmor;

namespace {

float SettingOf(const char* pName)
{
    Va2SettingMgr* pMgr = Va2SettingMgr::GetInstance();
    return pMgr->GetFloat(Va2SettingMgr::ComputeId(std::string("Car.Va2VehicleSDK.") + pName));
}

void SetSetting(const char* pName, float f)
{
    Va2SettingMgr* pMgr = Va2SettingMgr::GetInstance();
    pMgr->SetFloat(Va2SettingMgr::ComputeId(std::string("Car.Va2VehicleSDK.") + pName), f);
}

} // namespace

TEST(Va2DriveTrainBuild, BuiltCarSettlesOnItsSpringsAndKnowsItsTopSpeed)
{
    Va2Test::BuiltCar car;
    ASSERT_EQ(car.Start(), 0);
    ASSERT_NE(car.Vehicle(), nullptr);
    car.Run(200, 0.f);
    // Every wheel on the ground, the chassis at rest.
    for (const Va2PhysicWheel* pWheel : car.m_apWheels)
        EXPECT_FALSE(pWheel->m_stepResults.isInAir);
    EXPECT_LT(car.Chassis()->GetLinearVelocity().Length(), 0.05f);
    // 600 rad/s over top gear 1 x final 4, on 0.35 m wheels.
    EXPECT_NEAR(car.m_pSDK->GetTopSpeed(), 600.f / 4.f * 0.35f, 1e-3f);
}

TEST(Va2DriveTrainBuild, CarWithoutBodyIsRefusedAtPostInitialisation)
{
    QorTest::EditModeScope edit;
    QorTest::SettingTreeScope settings;
    QorTest::ActorScope actor("Lone");
    VA2VehicleSDK* pSDK = QorTest::AddComponent<VA2VehicleSDK>(*actor);
    GameServices::CreationDesc desc;
    EXPECT_EQ(pSDK->PostObjectInit(desc), 0x10000);
    EXPECT_EQ(pSDK->Start(QorTest::EditModeScope::Context()), 0);
    EXPECT_EQ(pSDK->m_pVehicle, nullptr) << "nothing to build on";
    pSDK->Stop(QorTest::EditModeScope::Context());
}

// A setting changed in the tree while the car drives reaches the running drive: the values
// the step reads at once, the engine and gearbox blocks through their push.
TEST(Va2DriveTrainLiveSettings, SettingsChangedMidDriveReachTheRunningDrive)
{
    struct Case {
        const char* pSetting;
        float fValue;
        float (*read)(const VA2VehicleSDK&);
        float fExpected;
    } const cases[] = {
        {"Engine Peak torque", 900.f,
         [](const VA2VehicleSDK& s) { return s.m_pVehicle->mDriveSimData.getEngineData().mPeakTorque; }, 900.f},
        {"Gearbox switch time", 1.2f,
         [](const VA2VehicleSDK& s) { return s.m_pVehicle->mDriveSimData.getGearsData().mSwitchTime; }, 1.2f},
        {"Torque factor", 3.f, [](const VA2VehicleSDK& s) { return s.m_fTorqueFactor; }, 3.f},
        {"ABS Rear Bias", 0.3f, [](const VA2VehicleSDK& s) { return s.m_fAbsRearBias; }, 0.3f},
        {"ABS Front Bias", 4.f, [](const VA2VehicleSDK& s) { return s.m_fAbsFrontBias; }, 1.f}, // clamped 0..1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pSetting);
        Va2Test::BuiltCar car;
        ASSERT_EQ(car.Start(), 0);
        car.Run(50, 1.f);
        SetSetting(c.pSetting, c.fValue);
        EXPECT_FLOAT_EQ(c.read(*car.m_pSDK), c.fExpected);
    }
}

// Raising the peak torque half way through a launch makes the car faster than its twin that
// keeps the stock engine; a re-read of unchanged settings changes nothing.
TEST(Va2DriveTrainLiveSettings, MorePeakTorqueMidDriveAcceleratesTheCarHarder)
{
    auto speedAfterLaunch = [](bool bTune) {
        Va2Test::BuiltCar car;
        car.m_pSDK->SetEnginePeakTorque(200.f);
        EXPECT_EQ(car.Start(), 0);
        car.Run(100, 0.f);
        car.Run(100, 1.f);
        if (bTune)
            SetSetting("Engine Peak torque", 600.f);
        car.Run(100, 1.f);
        return car.ForwardSpeed();
    };
    const float fStock = speedAfterLaunch(false);
    const float fTuned = speedAfterLaunch(true);
    EXPECT_GT(fStock, 1.f) << "the stock car moves";
    EXPECT_GT(fTuned, fStock * 1.3f);
}

// Gears must fall from first to top: a ratio not below the one before becomes that one minus
// 0.1, and the frame after writes the kept value (at least 0.1 per gear left) back.
TEST(Va2DriveTrainLiveSettings, GearRatiosAreKeptFallingAndWrittenBack)
{
    Va2Test::BuiltCar car;
    ASSERT_EQ(car.Start(), 0);
    const float afTuned[5] = {3.f, 2.5f, 2.f, 0.15f, 0.2f};
    Va2SettingMgr* pMgr = Va2SettingMgr::GetInstance();
    for (int i = 0; i < 5; ++i) {
        char acName[64];
        std::snprintf(acName, sizeof(acName), "Car.Va2VehicleSDK.Gearbox ratios.v[%d]", i);
        pMgr->SetFloat(Va2SettingMgr::ComputeId(acName), afTuned[i]);
    }
    const std::vector<float> ratios = car.m_pSDK->GetGearboxRatios();
    ASSERT_EQ(ratios.size(), 5u);
    EXPECT_NEAR(ratios[4], 0.05f, 1e-5f);
    EXPECT_TRUE(car.m_pSDK->m_bRatioSettingsDirty);
    car.Step(0.f);
    EXPECT_NEAR(SettingOf("Gearbox ratios.v[4]"), 0.1f, 1e-5f);
    EXPECT_NEAR(car.m_pSDK->GetGearboxRatios()[4], 0.1f, 1e-5f);
    EXPECT_FALSE(car.m_pSDK->m_bRatioSettingsDirty);
}

TEST(Va2DriveTrainLiveSettings, UntunedTorqueCurveEndPointFollowsTheMiddlePoint)
{
    Va2Test::BuiltCar car;
    ASSERT_EQ(car.Start(), 0);
    const Math::Vector2 p3 = car.m_pSDK->GetTorqueCurveP3();
    EXPECT_FLOAT_EQ(p3.x, 0.33f);
    EXPECT_FLOAT_EQ(p3.y, 1.f);
}

// A garage setup applied to the car rebuilds its vehicle with the setup's ride height,
// springs, dampers, anti-roll, differentials, brakes and gearing, read back from the
// vehicle's own records.
TEST(Va2DriveTrainGarage, AppliedSetupIsWhatTheRebuiltVehicleHolds)
{
    Va2Test::BuiltCar car;
    Va2GarageSetupInfos* pGarage = car.AddToCar<Va2GarageSetupInfos>();
    ASSERT_EQ(car.Start(), 0);
    pGarage->ReadFromVehicle();
    ASSERT_TRUE(pGarage->m_bInitialised);
    EXPECT_FLOAT_EQ(pGarage->m_frontHeight.m_fValue, -0.35f) << "in the car's frame";
    EXPECT_NEAR(pGarage->m_maxSpeedKph.m_fValue, 600.f / 4.f * 0.35f * 3.6f, 1e-2f);

    pGarage->m_frontHeight.m_fValue = -0.30f;
    pGarage->m_rearHeight.m_fValue = -0.40f;
    pGarage->m_frontSpring.m_fValue = 50000.f;
    pGarage->m_rearSpring.m_fValue = 20000.f;
    pGarage->m_frontCompression.m_fValue = 3000.f;
    pGarage->m_rearExtension.m_fValue = 6000.f;
    pGarage->m_frontAntiroll.m_fValue = 8000.f;
    pGarage->m_rearDifferential.m_fValue = 0.6f; // below 1: the drive takes 1
    pGarage->m_frontDifferential.m_fValue = 2.5f;
    pGarage->m_maxSpeedKph.m_fValue = 180.f;
    pGarage->m_brakeBias.m_fValue = 0.7f;
    pGarage->m_handbrakeTorque.m_fValue = 2500.f;
    ASSERT_TRUE(car.m_pSDK->RecreatePhysXVehicle(pGarage));

    const Vehicle::PxVehicleWheelsSimData& w = car.Vehicle()->mWheelsSimData;
    const float fCmZ = -0.1f;
    EXPECT_NEAR(w.getWheelCentreOffset(0).z, -0.30f - fCmZ, 1e-5f);
    EXPECT_NEAR(w.getWheelCentreOffset(3).z, -0.40f - fCmZ, 1e-5f);
    // travel up to the chassis pivot: 0.1 - height + radius
    EXPECT_NEAR(w.getSuspensionData(1).mMaxCompression, 0.1f + 0.30f + 0.35f, 1e-5f);
    EXPECT_FLOAT_EQ(w.getSuspensionData(1).mSpringStrength, 50000.f);
    EXPECT_FLOAT_EQ(w.getSuspensionData(2).mSpringStrength, 20000.f);
    EXPECT_FLOAT_EQ(w.getSuspensionData(0).mSpringDamperRateCompression, 3000.f);
    EXPECT_FLOAT_EQ(w.getSuspensionData(3).mExtensionDamperRate, 6000.f);
    EXPECT_FLOAT_EQ(w.getSuspensionData(1).mAntiRollStiffness, 8000.f);
    const Vehicle::PxVehicleDifferential4WData& diff = car.Vehicle()->mDriveSimData.getDiffData();
    EXPECT_FLOAT_EQ(diff.mFrontBias, 2.5f);
    EXPECT_FLOAT_EQ(diff.mRearBias, 1.f);
    // 180 km/h at 600 rad/s in top gear 1 on 0.35 m wheels: 600 x 0.35 / 50.
    EXPECT_NEAR(car.Vehicle()->mDriveSimData.getGearsData().mFinalRatio, 4.2f, 1e-4f);
    EXPECT_NEAR(car.m_pSDK->GetTopSpeed(), 50.f, 1e-3f);
    // 1500 + 1500 of the left wheels split 70 / 30.
    EXPECT_NEAR(w.getWheelData(1).mMaxBrakeTorque, 2100.f, 1e-2f);
    EXPECT_NEAR(w.getWheelData(2).mMaxBrakeTorque, 900.f, 1e-2f);
    EXPECT_FLOAT_EQ(w.getWheelData(3).mMaxHandBrakeTorque, 2500.f);
    EXPECT_FLOAT_EQ(car.m_pSDK->GetGearboxFinalRatio(), 4.f) << "the property keeps the car's own ratio";
}

// Lower wheels in the car's frame lift the chassis: the settled chassis stands higher by
// about the height change. In edit mode the setup is not applied at all.
TEST(Va2DriveTrainGarage, RideHeightMovesTheSettledChassisAndEditModeIgnoresTheSetup)
{
    struct Case {
        float fHeight;
        bool bEditMode;
        float fRise; // expected rise of the settled chassis, m
    } const cases[] = {{-0.35f, false, 0.f}, {-0.45f, false, 0.1f}, {-0.45f, true, 0.f}};
    float fBase = 0.f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fHeight);
        Va2Test::BuiltCar car;
        Va2GarageSetupInfos* pGarage = car.AddToCar<Va2GarageSetupInfos>();
        ASSERT_EQ(car.Start(), 0);
        pGarage->ReadFromVehicle();
        pGarage->m_frontHeight.m_fValue = c.fHeight;
        pGarage->m_rearHeight.m_fValue = c.fHeight;
        QorTest::EditModeScope::Set(c.bEditMode);
        car.m_pSDK->RecreatePhysXVehicle(pGarage);
        QorTest::EditModeScope::Set(false);
        car.Run(300, 0.f);
        const float fZ = car.Chassis()->GetGlobalPosition().z;
        if (&c == &cases[0])
            fBase = fZ;
        EXPECT_NEAR(fZ - fBase, c.fRise, 0.01f);
    }
}

// Braking in part: the deceleration grows with the pedal, about in proportion while the
// tyres hold, and a full pedal is limited by the tyres' grip.
TEST(Va2DriveTrainBrakes, PartialBrakeDeceleratesInProportionUntilTheTyresSlide)
{
    auto deceleration = [](float fBrake) {
        Va2Test::BuiltCar car;
        EXPECT_EQ(car.Start(), 0);
        car.Run(100, 0.f);
        car.Launch(20.f);
        car.Run(5, 0.f, fBrake);
        const float v0 = car.ForwardSpeed();
        car.Run(50, 0.f, fBrake);
        return (v0 - car.ForwardSpeed()) / 0.5f;
    };
    const float fQuarter = deceleration(0.25f);
    const float fHalf = deceleration(0.5f);
    const float fFull = deceleration(1.f);
    // 0.25 x 1500 N m on four 0.35 m wheels stops 1200 kg at about 3.6 m/s^2.
    EXPECT_NEAR(fQuarter, 3.6f, 0.8f);
    EXPECT_NEAR(fHalf / fQuarter, 2.f, 0.3f);
    EXPECT_GT(fFull, fHalf);
    // A full pedal asks 14.3 m/s^2; the tyres give g times their grip factor, which the
    // rear's aero term raises to at most 1 + 1.55 x (20 / 52.5)^2 at the launch speed.
    EXPECT_LT(fFull, 9.81f * 1.225f) << "no more than the grip of the tyres";
}

// With ABS on, a released pedal gives each wheel its whole brake torque back, so braking
// again starts from the full torque.
TEST(Va2DriveTrainBrakes, AbsReleasedBrakeRestoresTheBaseTorque)
{
    Va2Test::BuiltCar car;
    ASSERT_EQ(car.Start(), 0);
    car.m_pSDK->m_driveInputs.m_iAbs = 1;
    car.Run(100, 0.f);
    car.Launch(25.f);
    car.Run(60, 0.f, 1.f);
    float fLowest = 1e9f;
    for (int i = 0; i < 4; ++i)
        fLowest = std::fmin(fLowest, car.Vehicle()->mWheelsSimData.getWheelData(i).mMaxBrakeTorque);
    EXPECT_LT(fLowest, 1500.f) << "ABS eased a wheel that was locking";
    car.Step(0.f, 0.f);
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(car.Vehicle()->mWheelsSimData.getWheelData(i).mMaxBrakeTorque, 1500.f);
        EXPECT_FLOAT_EQ(car.m_pSDK->m_afBrakeForce[i], 0.f);
    }
}

// Drive torque in part: half throttle accelerates the car, less than full throttle does.
TEST(Va2DriveTrainBrakes, PartialThrottleGivesPartOfTheAcceleration)
{
    auto speed = [](float fAccel) {
        Va2Test::BuiltCar car;
        EXPECT_EQ(car.Start(), 0);
        car.Run(100, 0.f);
        car.Run(150, fAccel);
        return car.ForwardSpeed();
    };
    const float fHalf = speed(0.5f);
    const float fFull = speed(1.f);
    EXPECT_GT(fHalf, 0.5f);
    EXPECT_GT(fFull, fHalf * 1.3f);
}

namespace {

// Two surfaces (tarmac 1.0, gravel 0.6) and two tyre types.
class TwoSurfaceWorld : public Va2WorldPhysic {
public:
    using Va2WorldPhysic::Va2WorldPhysic;
    int GetSurfaceCount() const override { return 2; }
    const Physics::PhysicalMaterial* GetSurfaceMaterial(int i) const override
    {
        return Physics::GetPhysicalMaterialManager()->Find(i == 0 ? "Tarmac" : "Gravel");
    }
    float GetSurfaceFriction(int i) const override { return m_afFriction[i]; }
    float GetSurfaceRollingDamping(int i) const override { return m_afDrag[i]; }
    int GetTyreTypeCount() const override { return 2; }
    float m_afFriction[2] = {1.f, 0.6f};
    float m_afDrag[2] = {0.f, 0.f};
};

// A grip whose factor is factor[tyre type][surface].
class TableGrip : public Va2TyreGrip {
public:
    using Va2TyreGrip::Va2TyreGrip;
    float GetGripFactor(int32_t t, int32_t s) override { return m_afFactor[t][s]; }
    float m_afFactor[2][2] = {{1.f, 1.f}, {1.f, 1.f}};
};

} // namespace

// The table holds a block of the world's tyre types for each wheel, in wheel order; an entry
// is the surface's friction times that wheel's own grip, the right-hand wheels' as well; each
// built wheel's tyre points into its own block (a type the world lacks into the block's
// first); a refill takes the grips as they are now.
TEST(Va2DriveTrainFriction, TableBySurfaceAndWheelFollowsEachWheelsGripOnRefill)
{
    Va2Test::BuiltCar car;
    QorTest::ActorScope worldActor("World");
    TwoSurfaceWorld* pWorld = QorTest::AddComponent<TwoSurfaceWorld>(*worldActor);
    TableGrip* apGrip[4];
    for (int i = 0; i < 4; ++i)
        apGrip[i] = car.AddToWheel<TableGrip>(i);
    apGrip[0]->m_afFactor[1][1] = 1.5f;  // front-left gravel tyre on gravel
    apGrip[2]->m_afFactor[0][0] = 0.5f;  // rear-left tarmac tyre on tarmac
    apGrip[3]->m_afFactor[0][0] = 0.1f;  // rear-right tarmac tyre on tarmac
    car.m_apWheels[2]->SetTireType(7);   // the rear axle on a tyre type the world lacks
    ASSERT_EQ(car.Start(), 0);
    const Vehicle::PxVehicleDrivableSurfaceToTireFrictionPairs& t = *car.m_pSDK->m_pFrictionPairs;
    ASSERT_EQ(t.getNbTireTypes(), 8u) << "two tyre types for each of four wheels";
    ASSERT_EQ(t.getNbSurfaceTypes(), 2u);
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(car.Vehicle()->mWheelsSimData.getTireData(i).mType, 2 * i) << "wheel " << i;
    struct Entry {
        int iSurface, iTyre;
        float fExpected;
    } const built[] = {{0, 0, 1.f},   {1, 0, 0.6f}, {1, 1, 0.9f}, {0, 2, 1.f}, {1, 3, 0.6f},
                       {0, 4, 0.5f},  {1, 4, 0.6f}, {0, 6, 0.1f}, {1, 7, 0.6f}};
    for (const Entry& e : built)
        EXPECT_FLOAT_EQ(t.getTypePairFriction(e.iSurface, e.iTyre), e.fExpected) << e.iSurface << "/" << e.iTyre;
    // Rear-left tyres of type 1 use table type 5.
    apGrip[2]->m_afFactor[1][1] = 0.25f; // wear on the rear-left gravel tyre on gravel
    pWorld->m_afFriction[0] = 0.8f;      // a wet road
    EXPECT_FLOAT_EQ(t.getTypePairFriction(1, 5), 0.6f) << "nothing changes before the refill";
    car.m_pSDK->UpdateTireFrictionPairs();
    EXPECT_FLOAT_EQ(t.getTypePairFriction(1, 5), 0.15f);
    EXPECT_FLOAT_EQ(t.getTypePairFriction(1, 7), 0.6f) << "the rear-right tyre keeps its grip";
    EXPECT_FLOAT_EQ(t.getTypePairFriction(0, 0), 0.8f);
    EXPECT_FLOAT_EQ(t.getTypePairFriction(0, 4), 0.4f);
    EXPECT_FLOAT_EQ(t.getTypePairFriction(0, 6), 0.08f);
    // A car out of play keeps its table.
    car.m_pCar->AddFlags(0x20);
    pWorld->m_afFriction[0] = 0.5f;
    car.m_pSDK->UpdateTireFrictionPairs();
    EXPECT_FLOAT_EQ(t.getTypePairFriction(0, 0), 0.8f);
}

TEST(Va2DriveTrainFriction, WithoutWorldPhysicsOneNeutralSurfaceAndATyreTypeForEachWheel)
{
    Va2Test::BuiltCar car;
    ASSERT_EQ(Va2WorldPhysic::s_pInstance, nullptr);
    ASSERT_EQ(car.Start(), 0);
    const Vehicle::PxVehicleDrivableSurfaceToTireFrictionPairs& t = *car.m_pSDK->m_pFrictionPairs;
    EXPECT_EQ(t.getNbTireTypes(), 4u);
    EXPECT_EQ(t.getNbSurfaceTypes(), 1u);
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(t.getTypePairFriction(0, i), 1.f);
        EXPECT_EQ(car.Vehicle()->mWheelsSimData.getTireData(i).mType, i);
    }
}

// Worn rear tyres on the ground the car stands on: braking with the rear wheels alone
// (the handbrake) stops the car later once the table is refilled with the wear.
TEST(Va2DriveTrainFriction, WornTyresStopLaterOnceTheTableIsRefilled)
{
    auto stopping = [](float fRearGrip) {
        Va2Test::BuiltCar car;
        QorTest::ActorScope worldActor("World");
        QorTest::AddComponent<TwoSurfaceWorld>(*worldActor);
        TableGrip* apGrip[4];
        for (int i = 0; i < 4; ++i)
            apGrip[i] = car.AddToWheel<TableGrip>(i);
        EXPECT_EQ(car.Start(), 0);
        car.Run(100, 0.f);
        for (int i : {2, 3})
            for (float& f : apGrip[i]->m_afFactor[0])
                f = fRearGrip;
        car.m_pSDK->UpdateTireFrictionPairs();
        car.Launch(15.f);
        car.Run(50, 0.f, 0.f, 1.f);
        return car.ForwardSpeed();
    };
    const float fNew = stopping(1.f);
    const float fWorn = stopping(0.3f);
    EXPECT_GT(fWorn, fNew + 1.f);
}

// Aquaplaning takes friction away with the fourth power of the speed, down to a fifth at
// the full aquaplaning speed; a dry road leaves the tyres whole.
TEST(Va2DriveTrainStep, AquaplaningFrictionFactorFollowsTheSpeed)
{
    struct Case {
        bool bAquaplaning;
        float fSpeed;    // m/s, the full aquaplaning speed is 20
        float fExpected; // friction factor of every tyre
    } const cases[] = {{true, 20.f, 0.2f}, {true, 10.f, 1.f - 0.0625f}, {false, 20.f, 1.f}, {true, 0.f, 1.f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fSpeed);
        Va2Test::BuiltCar car;
        car.m_pSDK->SetFullAquaplaningSpeedKmh(72.f);
        ASSERT_EQ(car.Start(), 0);
        car.Run(100, 0.f);
        car.m_pSDK->m_bAquaplaning = c.bAquaplaning;
        car.Launch(c.fSpeed);
        car.Step(0.f);
        for (const VA2VehicleSDK::TyreForceRecord& rec : car.m_pSDK->m_tyreForces)
            EXPECT_NEAR(rec.fFrictionFactor, c.fExpected, 0.02f);
    }
}

// Surface drag comes from the surface under three or four wheels; wheels split two and two
// drag with the mean of their surfaces; a wheel on no known surface means no drag.
TEST(Va2DriveTrainStep, SurfaceDragByTheWheelsSurfaces)
{
    struct Case {
        int aiSurface[4];
        float fExpected;
    } const cases[] = {{{1, 1, 1, 0}, 3.f}, {{0, 0, 0, 0}, 1.f}, {{0, 1, 0, 1}, 2.f}, {{1, 1, 1, -1}, 0.f}};
    Va2Test::BuiltCar car;
    QorTest::ActorScope worldActor("World");
    TwoSurfaceWorld* pWorld = QorTest::AddComponent<TwoSurfaceWorld>(*worldActor);
    pWorld->m_afDrag[0] = 1.f;
    pWorld->m_afDrag[1] = 3.f;
    ASSERT_EQ(car.Start(), 0);
    for (const Case& c : cases) {
        for (int i = 0; i < 4; ++i)
            car.m_pSDK->m_wheelQueryResults[i].tireSurfaceType = c.aiSurface[i];
        car.m_pSDK->UpdateSurfaceDrag();
        EXPECT_FLOAT_EQ(car.m_pSDK->m_fSurfaceDragCoefficient, c.fExpected);
    }
}

// The handbrake locks the wheels that carry a handbrake torque (a rally car's rear) and
// leaves the others turning; while it is pulled the whole drive goes to the front, and the
// car's own front/rear split comes back when it is let go.
TEST(Va2DriveTrainBrakes, TheHandbrakeLocksItsAxleAndSendsTheDriveToTheFrontUntilReleased)
{
    struct Case {
        const char* pWhat;
        float fFrontHandbrake, fRearHandbrake; // N m on each wheel of the axle
    };
    const Case kCases[] = {
        {"handbrake on the rear wheels", 0.f, 4000.f},
        {"handbrake on the front wheels", 4000.f, 0.f},
    };
    constexpr float kBaseSplit = 0.4f; // of the drive to the front
    constexpr float kSpeed = 15.f;     // m/s
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pWhat);
        Va2Test::BuiltCar car;
        for (int i = 0; i < 4; ++i)
            car.m_apWheels[i]->SetMaxHandBrakeTorque(i < 2 ? c.fFrontHandbrake : c.fRearHandbrake);
        car.m_pSDK->SetFrontRearSplit(kBaseSplit);
        ASSERT_EQ(car.Start(), 0);
        car.Run(100, 0.f);
        car.Launch(kSpeed);
        car.Step(0.f);
        EXPECT_FLOAT_EQ(car.Vehicle()->mDriveSimData.getDiffData().mFrontRearSplit, kBaseSplit);

        car.Run(20, 0.f, 0.f, 1.f); // 0.2 s of full handbrake
        EXPECT_FLOAT_EQ(car.Vehicle()->mDriveSimData.getDiffData().mFrontRearSplit, 1.f);
        const float fRolling = car.ForwardSpeed() / Va2Test::BuiltCar::kWheelRadius; // rad/s of a free wheel
        ASSERT_GT(fRolling, 20.f) << "the car still runs on";
        for (int i = 0; i < 4; ++i) {
            const bool bHeld = (i < 2 ? c.fFrontHandbrake : c.fRearHandbrake) > 0.f;
            const float fSpin = std::fabs(car.Vehicle()->mWheelsDynData.getWheelRotationSpeed(i));
            // the other axle, tied to the engine at idle through the drive, slows but turns on
            if (bHeld)
                EXPECT_LT(fSpin, 0.02f * fRolling) << "wheel " << i << " is locked";
            else
                EXPECT_GT(fSpin, 0.1f * fRolling) << "wheel " << i << " still turns";
        }

        car.Step(0.f);
        EXPECT_FLOAT_EQ(car.Vehicle()->mDriveSimData.getDiffData().mFrontRearSplit, kBaseSplit) << "released";
    }
}
