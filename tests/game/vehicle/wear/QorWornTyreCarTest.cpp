// A worn tyre on a built car standing on the test stage's tarmac: the wheel's wear modifier
// (as the wear-and-tear manager drives it from the tyre part of that wheel) lowers the grip of
// that wheel alone, and the car, braking hard from 15 m/s, sheds less speed. Every wheel is
// tried, the right-hand ones as well as the left.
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
#include "game/world/QorWorldPhysic.h"
#include "platform/files/FileSystemController.h"
#include "platform/lua/LuaScript.h"
#include "platform/physics/PhysicalMaterial.h"
#include "runtime/racing/vehicle/Va2BuiltCar.h"

using namespace Brenmor;

namespace {

constexpr int kNoWornWheel = -1;

struct Braking {
    float afFriction[4] = {}; // friction under each tyre, after the wear
    float fSpeed = 0.f;       // m/s left after 0.5 s of full braking from 15 m/s
};

// The car with tarmac tyres on every wheel; the stage's tyre wear rate is 0.08 and tarmac
// tyres lose 50 % of their grip on tarmac at that rate; the worn wheel's modifier gets the
// whole rate.
Braking BrakeWithOneWornTyre(const std::string& sDir, int iWornWheel)
{
    Braking run;
    Core::LuaScript::ResetInstance();
    Va2Test::BuiltCar car("WornTyreCar");
    QorTest::ActorScope worldActor("World");
    QorWorldPhysic* pWorld = QorTest::AddComponent<QorWorldPhysic>(*worldActor);
    pWorld->m_apMaterials[QorSurfaceTypes::TARMAC] = Physics::GetPhysicalMaterialManager()->Find("Tarmac");
    for (int i = 0; i < 4; ++i)
        car.AddToWheel<QorTyreGrip>(i);
    EXPECT_EQ(car.Start(), 0);
    QorWearAndTearMonitor* pMonitor = car.AddToCar<QorWearAndTearMonitor>();
    pMonitor->m_strDrivingWATFile = "WORNTYRE:/rules.lua";
    GameServices::CreationDesc desc;
    EXPECT_EQ(pMonitor->PostObjectInit(desc), 0);
    QorWearAndTearManager* pManager = car.AddToCar<QorWearAndTearManager>();
    EXPECT_TRUE(pManager->m_EndRaceTyresWearFactory.MorphLoadFromFile("WORNTYRE:/tyres.lua", "EndRaceTyresWears", false));
    pManager->m_pMonitor = pMonitor;
    car.Run(100, 0.f); // settled on its wheels
    if (iWornWheel != kNoWornWheel) {
        QorWatWheelModifiers wheel;
        wheel.Init(car.m_pSDK, iWornWheel, 0.f, 1.f, 1.f, 1.f,
                   static_cast<int>(car.m_apWheels[iWornWheel]->GetTireData().mType), pManager);
        wheel.Accumulate(QorWatWheelModifiers::kTireWearLevel, 0.08f);
        wheel.ApplyChanges();
    }
    car.Launch(15.f);
    car.Step(0.f);
    for (int i = 0; i < 4; ++i)
        run.afFriction[i] = car.m_apWheels[i]->m_stepResults.tireFriction;
    car.Run(50, 0.f, 1.f);
    run.fSpeed = car.ForwardSpeed();
    return run;
}

} // namespace

TEST(QorWornTyreCar, AWornTyreGripsLessOnItsOwnWheelAndTheCarStopsLater)
{
    const std::string sDir = ::testing::TempDir() + "worn_tyre_car";
    std::filesystem::create_directories(sDir);
    Core::FileSystemController::GetInstance()->Mount("WORNTYRE", sDir);
    std::ofstream(sDir + "/rules.lua") << "DrivingWAT = { A = { Context = 10, RepairTypes = { 4 }, Damages = { 0.08 } } }";
    std::ofstream(sDir + "/tyres.lua")
        << "EndRaceTyresWears = { T = { TyreType = 0, Modifiers = { { SurfaceType = 0, Factor = 50 } } } }";

    const Braking fresh = BrakeWithOneWornTyre(sDir, kNoWornWheel);
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(fresh.afFriction[i], 1.f) << "new tyre " << i;
    ASSERT_GT(fresh.fSpeed, 1.f) << "still rolling: the stop is measured by the speed left";
    const char* const apWheel[] = {"front left", "front right", "rear left", "rear right"};
    for (int iWorn = 0; iWorn < 4; ++iWorn) {
        SCOPED_TRACE(apWheel[iWorn]);
        const Braking worn = BrakeWithOneWornTyre(sDir, iWorn);
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(worn.afFriction[i], i == iWorn ? 0.5f : 1.f) << "tyre " << i;
        EXPECT_GT(worn.fSpeed, fresh.fSpeed + 0.1f) << "one tyre with half its grip brakes less";
    }
    Core::FileSystemController::GetInstance()->Unmount("WORNTYRE");
    Core::LuaScript::ResetInstance();
}
