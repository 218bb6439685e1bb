// What worn parts change on one wheel of a built car: its dampers and spring switch to the worn
// values once their sum reaches 1 (a switch, not a blend), its tyre loses grip by the tyre wear
// factors, only the frames where a sum changed touch the car, and a reset puts the wheel's own
// values back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "components/ComponentTestFixture.h"
#include "game/enums/QorVehicleEnums.h"
#include "game/vehicle/QorTyreGrip.h"
#include "game/vehicle/wear/QorWatWheelModifiers.h"
#include "game/vehicle/wear/QorWearAndTearManager.h"
#include "game/vehicle/wear/QorWearAndTearMonitor.h"
#include "platform/files/FileSystemController.h"
#include "platform/lua/LuaScript.h"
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

// The tyre wear of the front-left wheel (gravel tyres), from its sum and the stage's tyre wear
// rate (the driving wear rules' end-of-stage damage for the tyres): the sum over the rate is
// the share of the tyre factors (percent of grip) taken on each surface; the wear is held to
// 0..1 and written only into the gravel tyres' row. Without a positive rate there is no scale
// and the tyre stays new; without a manager the grip is left as it is.
TEST(QorWatWheelModifiers, TyreWearLowersTheGripOfItsOwnTyreTypeByTheStageRate)
{
    const std::string sDir = ::testing::TempDir() + "wheel_tyre_wear";
    std::filesystem::create_directories(sDir);
    Core::FileSystemController::GetInstance()->Mount("WHEELWEAR", sDir);
    std::ofstream(sDir + "/tyres.lua")
        << "EndRaceTyresWears = { G = { TyreType = 1, Modifiers = { { SurfaceType = 1, Factor = 20 }, "
           "{ SurfaceType = 0, Factor = 50 }, { SurfaceType = 4, Factor = 300 }, { SurfaceType = 5, Factor = -10 } } } }";
    struct Case {
        const char* pWhat;
        const char* pRules; // the driving wear rules; null: no monitor
        bool bManager;
        float fSum;
        float fGravel, fTarmac, fGrass, fSand, fMud; // wear of the gravel tyres on each surface
    } const cases[] = {
        {"half the stage's wear", "A = { Context = 10, RepairTypes = { 4 }, Damages = { 0.1 } }", true, 0.05f,
         0.1f, 0.25f, 1.f, 0.f, 0.f},
        {"the stage's wear", "A = { Context = 10, RepairTypes = { 4 }, Damages = { 0.1 } }", true, 0.1f, 0.2f, 0.5f,
         1.f, 0.f, 0.f},
        {"a rate of 0", "A = { Context = 10, RepairTypes = { 4 }, Damages = { 0 } }", true, 0.1f, 0.f, 0.f, 0.f,
         0.f, 0.f},
        {"no end-of-stage rule for the tyres", "A = { Context = 10, RepairTypes = { 3 }, Damages = { 0.1 } }", true,
         0.1f, 0.f, 0.f, 0.f, 0.f, 0.f},
        {"no monitor", nullptr, true, 0.1f, 0.f, 0.f, 0.f, 0.f, 0.f},
        {"no manager", "A = { Context = 10, RepairTypes = { 4 }, Damages = { 0.1 } }", false, 0.1f, 0.7f, 0.7f, 0.7f,
         0.7f, 0.7f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pWhat);
        Core::LuaScript::ResetInstance();
        Va2Test::BuiltCar car("TyreWearCar");
        QorTyreGrip* pGrip = car.AddToWheel<QorTyreGrip>(0);
        ASSERT_EQ(car.Start(), 0);
        QorWearAndTearManager* pManager = car.AddToCar<QorWearAndTearManager>();
        ASSERT_TRUE(pManager->m_EndRaceTyresWearFactory.MorphLoadFromFile("WHEELWEAR:/tyres.lua",
                                                                          "EndRaceTyresWears", false));
        if (c.pRules) {
            std::ofstream(sDir + "/rules.lua") << "DrivingWAT = { " << c.pRules << " }";
            QorWearAndTearMonitor* pMonitor = car.AddToCar<QorWearAndTearMonitor>();
            pMonitor->m_strDrivingWATFile = "WHEELWEAR:/rules.lua";
            GameServices::CreationDesc desc;
            ASSERT_EQ(pMonitor->PostObjectInit(desc), 0);
            pManager->m_pMonitor = pMonitor;
        }
        for (int iSurface = 0; iSurface < QorTyreGrip::kSurfaces; ++iSurface)
            pGrip->SetWear(QorTyreType::TYPE_GRAVEL, iSurface, 0.7f); // what a manager would overwrite
        W wheel;
        wheel.Init(car.m_pSDK, 0, 0.f, 1.f, 1.f, 1.f, QorTyreType::TYPE_GRAVEL, c.bManager ? pManager : nullptr);
        wheel.Accumulate(W::kTireWearLevel, c.fSum);
        wheel.ApplyChanges();
        EXPECT_FLOAT_EQ(pGrip->GetWear(QorTyreType::TYPE_GRAVEL, QorSurfaceTypes::GRAVEL), c.fGravel);
        EXPECT_FLOAT_EQ(pGrip->GetWear(QorTyreType::TYPE_GRAVEL, QorSurfaceTypes::TARMAC), c.fTarmac);
        EXPECT_FLOAT_EQ(pGrip->GetWear(QorTyreType::TYPE_GRAVEL, QorSurfaceTypes::GRASS), c.fGrass) << "held to 1";
        EXPECT_FLOAT_EQ(pGrip->GetWear(QorTyreType::TYPE_GRAVEL, QorSurfaceTypes::SAND), c.fSand) << "held to 0";
        EXPECT_FLOAT_EQ(pGrip->GetWear(QorTyreType::TYPE_GRAVEL, QorSurfaceTypes::MUD), c.fMud) << "no factor";
        EXPECT_FLOAT_EQ(pGrip->GetWear(QorTyreType::TYPE_TARMAC, QorSurfaceTypes::TARMAC), 0.f) << "another tyre type";
        if (c.bManager) {
            // the end of the stage mends the tyre
            wheel.Apply(W::kAll, true);
            EXPECT_FLOAT_EQ(pGrip->GetWear(QorTyreType::TYPE_GRAVEL, QorSurfaceTypes::TARMAC), 0.f);
        }
    }
    Core::FileSystemController::GetInstance()->Unmount("WHEELWEAR");
    Core::LuaScript::ResetInstance();
}
