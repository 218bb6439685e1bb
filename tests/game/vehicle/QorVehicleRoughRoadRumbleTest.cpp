// The pad rumble of rough ground on a built car: each wheel on off-road or deep-snow ground
// shakes both motors a little more, but only above 15 km/h, only for a car with a pad and
// only while a camera shows the race.
#include <gtest/gtest.h>

#include "components/ComponentTestFixture.h"
#include "game/race/QorRace.h"
#include "game/vehicle/QorVehicle.h"
#include "platform/object/ObjectFactory.h"
#include "platform/vehicle/VehicleDrive4W.h"
#include "runtime/racing/camera/Va2CameraMode.h"
#include "runtime/racing/camera/Va2CameraModeMgr.h"
#include "runtime/racing/race/Va2VehicleRaceStats.h"
#include "runtime/racing/vehicle/Va2BuiltCar.h"
#include "runtime/racing/wheel/Va2PhysicWheel.h"

namespace {

using namespace Brenmor;

// Puts a camera mode straight into the manager's inherited members, so a test can switch between a
// shown mode and none without running any camera logic.
class ShowingCameras : public Va2CameraModeMgr {
public:
    using Va2CameraModeMgr::Va2CameraModeMgr;
    void Show(Va2CameraMode* pMode)
    {
        m_apModes[MODE_CHASE] = pMode;
        // A null mode also sets the index to -1, so no slot counts as current.
        m_iCurrentMode = pMode ? MODE_CHASE : -1;
    }
};

// Starts with the rumble's conditions met, a pad index of 0 and a shown camera mode, so each test
// takes away just the one it examines.
class RoughRoadRumbleTest : public ::testing::Test {
protected:
    RoughRoadRumbleTest() : m_car("RumbleCar")
    {
        m_car.AddToCar<Va2VehicleRaceStats>();
        m_pVehicle = m_car.AddToCar<QorVehicle>();
        EXPECT_EQ(0, m_car.Start());
        GameServices::CreationDesc desc;
        EXPECT_EQ(0, m_pVehicle->PostObjectInit(desc));
        EXPECT_EQ(0, m_pVehicle->Start(QorTest::EditModeScope::Context()));
        m_pVehicle->m_uPlayerIndex = 0;
        m_pCameraActor = GameServices::ObjectFactory::GetInstance()->CreateActor(StringId("Cameras"));
        m_pCameras = new ShowingCameras(*m_pCameraActor, desc);
        m_pCameraActor->AddComponent(m_pCameras);
        m_pCameras->Show(&m_mode);
    }
    ~RoughRoadRumbleTest() override
    {
        // The mode is a member of the fixture, not of the manager, so the manager drops its
        // pointer before its actor is destroyed.
        m_pCameras->Show(nullptr);
        GameServices::ObjectFactory::GetInstance()->DestroyActor(m_pCameraActor);
        m_pVehicle->Stop(QorTest::EditModeScope::Context());
    }

    // Wheels 0..n-1 on rough ground (the off-road bit, or deep snow for the last), the others
    // on tarmac; all on the ground.
    void PutWheelsOnRoughGround(int iRough)
    {
        for (int i = 0; i < 4; ++i) {
            Va2PhysicWheel* pWheel = m_pVehicle->m_pVehicleSDK->m_apWheels[i];
            pWheel->m_stepResults.isInAir = false;
            // With iRough at 2, wheels 0 and 1 get 0x1000 and wheels 2 and 3 get 0x400000. Wheel 3
            // gets the deep-snow bit only when iRough is 4, so the four-wheel cases cover both
            // kinds of rough ground.
            pWheel->m_uSurfaceMask = i < iRough ? (i == 3 ? 0x2000000u : 0x1000u) : 0x400000u;
        }
    }
    void Rumble()
    {
        // Both motors are cleared first, so the values read afterwards come from this one call and
        // not from an earlier case.
        m_pVehicle->m_afRumbleThisFrame[0] = m_pVehicle->m_afRumbleThisFrame[1] = 0.f;
        m_pVehicle->UpdateRoughRoadRumble();
    }

    // Declared before the car, so edit mode is set up before the car is built and ends after it is
    // destroyed.
    QorTest::EditModeScope m_edit;
    Va2Test::BuiltCar m_car;
    QorVehicle* m_pVehicle = nullptr;
    GameServices::Actor* m_pCameraActor = nullptr;
    ShowingCameras* m_pCameras = nullptr;
    Va2CameraMode m_mode{"Chase", nullptr};
};

} // namespace

TEST_F(RoughRoadRumbleTest, EachWheelOnRoughGroundShakesBothMotorsAbove15Kmh)
{
    struct Case {
        const char* pWhat;
        float fKmh;
        int iRough;
        float fMotor2, fMotor1;
    };
    // Each rough wheel adds 0.1375 to motor 2 and 0.125 to motor 1, so four give 0.55 and 0.5 and
    // two give 0.275 and 0.25. The amount does not grow with speed: 15.1 km/h gives the same as
    // 60.
    const Case kCases[] = {
        {"four wheels at 60 km/h", 60.f, 4, 0.55f, 0.5f},
        {"two wheels", 60.f, 2, 0.275f, 0.25f},
        {"one wheel", 60.f, 1, 0.1375f, 0.125f},
        {"no wheel on rough ground", 60.f, 0, 0.f, 0.f},
        {"just above 15 km/h", 15.1f, 4, 0.55f, 0.5f},
        {"just below 15 km/h", 14.9f, 4, 0.f, 0.f},
        {"backwards counts by its size", -60.f, 4, 0.55f, 0.5f},
    };
    for (const Case& c : kCases) {
        // Launch gets metres per second, so 60 km/h becomes about 16.67.
        m_car.Launch(c.fKmh / 3.6f);
        PutWheelsOnRoughGround(c.iRough);
        Rumble();
        // Index 1 of the array holds motor 2 and index 0 holds motor 1.
        EXPECT_NEAR(m_pVehicle->m_afRumbleThisFrame[1], c.fMotor2, 1e-5f) << c.pWhat;
        EXPECT_NEAR(m_pVehicle->m_afRumbleThisFrame[0], c.fMotor1, 1e-5f) << c.pWhat;
    }
}

TEST_F(RoughRoadRumbleTest, AWheelInTheAirACarWithoutPadOrNoCameraShakesNothing)
{
    m_car.Launch(60.f / 3.6f);
    PutWheelsOnRoughGround(4);
    // The wheel keeps its rough surface bit, so only the air flag takes it out of the sum: 3 x
    // 0.1375 = 0.4125.
    m_pVehicle->m_pVehicleSDK->m_apWheels[0]->m_stepResults.isInAir = true;
    Rumble();
    EXPECT_NEAR(m_pVehicle->m_afRumbleThisFrame[1], 0.4125f, 1e-5f) << "three wheels left on the ground";

    // Brings wheel 0 back to the ground, so the zero below can only come from the player index
    // 255.
    PutWheelsOnRoughGround(4);
    m_pVehicle->m_uPlayerIndex = 255;
    Rumble();
    EXPECT_EQ(m_pVehicle->m_afRumbleThisFrame[1], 0.f) << "no pad";

    // The pad is given back before the camera goes, so the missing camera mode alone explains the
    // last zero.
    m_pVehicle->m_uPlayerIndex = 0;
    m_pCameras->Show(nullptr);
    Rumble();
    EXPECT_EQ(m_pVehicle->m_afRumbleThisFrame[1], 0.f) << "no camera mode";
}

namespace {

// Lets the test set the race state directly instead of playing the race up to it.
class RacingRace : public QorRace {
public:
    using QorRace::QorRace;
    void SetState(int iState) { m_iState = iState; }
};

} // namespace

// The local driver's pad: wheel spin shakes it on firm ground or below 15 km/h, a slide only
// above 15 km/h.
TEST_F(RoughRoadRumbleTest, WheelSpinShakesThePadBelow15KmhOnRoughGroundAndSlidingAbove)
{
    QorTest::ActorScope raceActor("Race");
    RacingRace* pRace = QorTest::AddComponent<RacingRace>(*raceActor);
    pRace->Start(QorTest::EditModeScope::Context());
    // Set after Start, so that it replaces whatever state Start leaves behind.
    pRace->SetState(Va2Race::STATE_RACING);
    m_pVehicle->m_control.SetValue(Va2ControlKind::Human);
    struct Case {
        const char* pWhat;
        float fKmh;
        uint32_t uGround;
        float fLongSlip, fLatSlip; // of each wheel
        float fMotor2, fMotor1;
    };
    // No case has both slips at once, so each effect is measured alone. With g and h at 0.5, spin
    // gives 0.25 and 0.15, and a slide gives 0.23 and 0.075.
    const Case kCases[] = {
        // spin: g = |4 x 0.5 x 0.25| = 0.5, motors 0.5 g and 0.3 g
        {"spinning on rough ground just below 15 km/h", 14.9f, 0x1000u, 0.5f, 0.f, 0.25f, 0.15f},
        {"spinning on rough ground just above 15 km/h", 15.1f, 0x1000u, 0.5f, 0.f, 0.f, 0.f},
        {"spinning on tarmac at any speed", 60.f, 0x400000u, 0.5f, 0.f, 0.25f, 0.15f},
        // slide: h = 0.5, motors 0.46 h and 0.15 h
        {"sliding just above 15 km/h", 15.1f, 0x1000u, 0.f, 0.5f, 0.23f, 0.075f},
        {"sliding just below 15 km/h", 14.9f, 0x1000u, 0.f, 0.5f, 0.f, 0.f},
    };
    for (const Case& c : kCases) {
        m_car.Launch(c.fKmh / 3.6f);
        // The ground is set here through the car's single contact mask, not through the wheels'
        // own surface masks as in PutWheelsOnRoughGround.
        m_pVehicle->m_pVehicleSDK->m_groundContact.uMaterialMask = c.uGround;
        // All four wheels get the same slip, which is where the factor 4 in the spin sum comes
        // from.
        for (Vehicle::PxWheelQueryResult& wheel : m_pVehicle->m_pVehicleSDK->m_wheelQueryResults) {
            wheel.longitudinalSlip = c.fLongSlip;
            wheel.lateralSlip = c.fLatSlip;
        }
        m_car.Vehicle()->mDriveDynData.setEngineRotationSpeed(0.f); // no engine rumble
        m_pVehicle->m_afRumbleThisFrame[0] = m_pVehicle->m_afRumbleThisFrame[1] = 0.f;
        m_pVehicle->UpdateDrivingRumble();
        EXPECT_NEAR(m_pVehicle->m_afRumbleThisFrame[1], c.fMotor2, 1e-5f) << c.pWhat;
        EXPECT_NEAR(m_pVehicle->m_afRumbleThisFrame[0], c.fMotor1, 1e-5f) << c.pWhat;
    }
    pRace->Stop(QorTest::EditModeScope::Context());
}
