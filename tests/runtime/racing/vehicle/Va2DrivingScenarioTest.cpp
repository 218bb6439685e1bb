// A car of the racing library on the test stage, driven through its components: the
// drive-input stage (automatic forward and reverse, pedal mapping, AI and network
// control), the controllers, force feedback read back from the input layer, and teleport,
// reset and respawn putting the car at rest at the target.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/engine/GameContext.h"
#include "platform/input/InputManager.h"
#include "platform/physics/PhysicActor.h"
#include "platform/vehicle/TestCar.h"
#include "runtime/racing/vehicle/Va2CarRig.h"
#include "runtime/racing/vehicle/Va2Controller.h"
#include "runtime/racing/vehicle/Va2ForceFeedback.h"
#include "runtime/racing/vehicle/Va2InputFilter.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"
#include "runtime/racing/vehicle/Va2VehicleCarac.h"

using namespace Brenmor;
namespace VT = Brenmor::Vehicle::Test;

namespace {

class RecordingListener : public Va2VehicleListener {
public:
    void OnVehicleEvent(const Va2VehicleEvent& event, void*) override { m_kinds.push_back(event.iKind); }
    std::vector<int32_t> m_kinds;
};

// The rig's car with a vehicle, both controllers and a built drive on the test stage.
class DrivingScenario : public ::testing::Test {
protected:
    void SetUp() override
    {
        Input::InputManager::ResetInstance();
        m_pStage = std::make_unique<VT::TestStage>();
        m_pCar = std::make_unique<VT::TestCar>(*m_pStage, Math::Vector3(0.f, 0.f, VT::kRideHeight + 0.05f));
        m_rig = std::make_unique<Va2Test::CarRig>();
        m_pSDK = m_rig->m_pVehicleSDK;
        m_pSDK->m_pVehicle = m_pCar->vehicle;
        m_pVehicle = Va2Test::CarRig::Add<Va2Vehicle>(*m_rig->m_pCar);
        m_pVehicle->m_pVehicleSDK = m_pSDK;
        m_pHuman = Va2Test::CarRig::Add<Va2HumanController>(*m_rig->m_pCar);
        m_pAI = Va2Test::CarRig::Add<Va2VirtualController>(*m_rig->m_pCar);
        m_pHuman->SetVehicle(m_pVehicle);
        m_pAI->SetVehicle(m_pVehicle);
        m_pSDK->m_pInputFilter = &m_filter;
        m_filter.SetVehicle(m_pSDK);
        SetControl(Va2ControlKind::Human);
    }
    void TearDown() override
    {
        m_pSDK->m_pVehicle = nullptr; // the test car owns the drive
        m_rig.reset();
        m_pCar.reset();
        m_pStage.reset();
        Input::InputManager::ResetInstance();
    }

    void SetControl(int iKind) { m_pVehicle->SetControl(Va2ControlKind::FromIndex(iKind)); }
    static void Press(uint32_t uEvent, float fValue)
    {
        Input::InputManager* pInput = Input::InputManager::GetInstance();
        pInput->InjectEvent(uEvent, static_cast<int32_t>(fValue * 32768.f), 0);
        pInput->Update();
    }
    float Analog(uint32_t i) const { return m_pCar->vehicle->mDriveDynData.getAnalogInput(i); }
    Vehicle::PxVehicleDriveDynData& Dyn() { return m_pCar->vehicle->mDriveDynData; }
    void StepInputs(int iSteps)
    {
        for (int i = 0; i < iSteps; ++i)
            m_pSDK->m_driveInputs.Update(VT::kStep);
    }

    std::unique_ptr<VT::TestStage> m_pStage;
    std::unique_ptr<VT::TestCar> m_pCar;
    std::unique_ptr<Va2Test::CarRig> m_rig;
    VA2VehicleSDK* m_pSDK = nullptr;
    Va2Vehicle* m_pVehicle = nullptr;
    Va2HumanController* m_pHuman = nullptr;
    Va2VirtualController* m_pAI = nullptr;
    Va2NeutralInputFilter m_filter; // raw values: the pedals reach the stage unchanged
};

} // namespace

// Standing in first gear with the brake held, reverse comes after more than 0.2 s of
// holding; reversing with the accelerator held, neutral comes after 0.2 s.
TEST_F(DrivingScenario, HoldingTheBrakeAtStandstillSelectsReverseAndTheAcceleratorLeavesIt)
{
    // Steps of 10 ms until the drive's target gear becomes the wanted one (the first step
    // only starts the hold).
    auto stepsUntil = [&](uint32_t uGear) {
        int iSteps = 0;
        while (Dyn().getTargetGear() != uGear && iSteps < 100) {
            StepInputs(1);
            ++iSteps;
        }
        return iSteps;
    };
    Dyn().forceGearChange(Vehicle::eFIRST);
    Press(Va2InputFilter::EVENT_BRAKE, 1.f);
    const int iToReverse = stepsUntil(Vehicle::eREVERSE);
    EXPECT_GE(iToReverse, 21) << "more than 0.2 s of holding";
    EXPECT_LE(iToReverse, 23);
    EXPECT_EQ(Analog(Va2VehicleDriveInputs::kToggleInput), 1.f) << "hard brake, no throttle";

    Dyn().forceGearChange(Vehicle::eREVERSE);
    Press(Va2InputFilter::EVENT_BRAKE, 0.f);
    Press(Va2InputFilter::EVENT_ACCELERATE, 1.f);
    const int iToNeutral = stepsUntil(Vehicle::eNEUTRAL);
    EXPECT_GE(iToNeutral, 21);
    EXPECT_LE(iToNeutral, 23);
}

// The hold is not cancelled when the pedal is let go: the time counted so far is kept.
TEST_F(DrivingScenario, ReleasedBrakeKeepsTheHoldTimeCounted)
{
    Dyn().forceGearChange(Vehicle::eFIRST);
    Press(Va2InputFilter::EVENT_BRAKE, 1.f);
    StepInputs(11); // hold started, 0.1 s counted
    Press(Va2InputFilter::EVENT_BRAKE, 0.f);
    StepInputs(50);
    EXPECT_EQ(Dyn().getTargetGear(), Vehicle::eFIRST);
    Press(Va2InputFilter::EVENT_BRAKE, 1.f);
    StepInputs(9);
    EXPECT_EQ(Dyn().getTargetGear(), Vehicle::eFIRST);
    StepInputs(3);
    EXPECT_EQ(Dyn().getTargetGear(), Vehicle::eREVERSE);
}

TEST_F(DrivingScenario, PedalsReachTheDriveByDirectionAndBrakeForce)
{
    struct Case {
        bool bReverse;
        bool bFullForce;
        float fAccel, fBrake;
        float fInput0, fInput1; // drive accelerator and brake
    };
    const Case cases[] = {
        {false, true, 0.6f, 0.f, 0.6f, 0.f},
        {false, false, 0.f, 1.f, 0.f, 0.25f},  // weak brakes: a quarter
        {true, true, 0.6f, 0.3f, 0.3f, 0.6f},  // reverse: pedals swap
        {true, false, 0.8f, 0.f, 0.f, 0.2f},
    };
    for (const Case& c : cases) {
        Dyn().forceGearChange(c.bReverse ? Vehicle::eREVERSE : Vehicle::eFIRST);
        m_pSDK->m_driveInputs.m_bFullForceBrakes = c.bFullForce;
        Press(Va2InputFilter::EVENT_ACCELERATE, c.fAccel);
        Press(Va2InputFilter::EVENT_BRAKE, c.fBrake);
        StepInputs(1);
        EXPECT_NEAR(Analog(Vehicle::eANALOG_INPUT_ACCEL), c.fInput0, 1e-4f) << c.bReverse << c.bFullForce;
        EXPECT_NEAR(Analog(Vehicle::eANALOG_INPUT_BRAKE), c.fInput1, 1e-4f) << c.bReverse << c.bFullForce;
    }
}

// The pedals that reach the drive also become the car's longitudinal drive input (what the
// skid marks read as braking): 1 only for a full accelerator with no brake, -1 as soon as the
// brake outweighs the accelerator, else 0. The pedals a switched-off controller holds count
// as none, the braking filter's brake counts; an AI or network car keeps the value its own
// controller wrote.
TEST_F(DrivingScenario, ThePedalsReachingTheDriveAreTheCarsDriveInput)
{
    struct Case {
        const char* pWhat;
        int iControl;
        bool bEnabled;
        bool bBrakingFilter;
        float fAccel, fBrake;
        float fDriveInput;
    };
    constexpr float kUntouched = 0.5f; // a value the stage never writes
    const Case cases[] = {
        {"full accelerator", Va2ControlKind::Human, true, false, 1.f, 0.f, 1.f},
        {"part accelerator", Va2ControlKind::Human, true, false, 0.6f, 0.f, 0.f},
        {"full accelerator, a touch of brake", Va2ControlKind::Human, true, false, 1.f, 0.2f, 0.f},
        {"both pedals full", Va2ControlKind::Human, true, false, 1.f, 1.f, 0.f},
        {"brake past the accelerator", Va2ControlKind::Human, true, false, 0.3f, 0.5f, -1.f},
        {"a light brake alone", Va2ControlKind::Human, true, false, 0.f, 0.1f, -1.f},
        {"no pedal", Va2ControlKind::Human, true, false, 0.f, 0.f, 0.f},
        {"controller off, accelerator held", Va2ControlKind::Human, false, false, 1.f, 0.f, 0.f},
        {"controller off, brake held", Va2ControlKind::Human, false, false, 0.f, 1.f, 0.f},
        {"controller off, the braking filter brakes", Va2ControlKind::Human, false, true, 1.f, 0.f, -1.f},
        {"the AI drives", Va2ControlKind::AI, true, false, 0.f, 1.f, kUntouched},
        {"the network drives", Va2ControlKind::Network, true, false, 0.f, 1.f, kUntouched},
    };
    Va2BrakingInputFilter braking;
    braking.SetVehicle(m_pSDK);
    m_pAI->m_fThrottleBrake = 0.f;
    Dyn().forceGearChange(Vehicle::eFIRST);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pWhat);
        SetControl(c.iControl);
        m_pHuman->SetControlEnabled(c.bEnabled);
        m_pSDK->m_pInputFilter = c.bBrakingFilter ? static_cast<Va2InputFilter*>(&braking) : &m_filter;
        Press(Va2InputFilter::EVENT_ACCELERATE, c.fAccel);
        Press(Va2InputFilter::EVENT_BRAKE, c.fBrake);
        m_pVehicle->m_fThrottleBrakeInput = kUntouched;
        StepInputs(1);
        EXPECT_EQ(m_pVehicle->m_fThrottleBrakeInput, c.fDriveInput);
    }
    m_pSDK->m_pInputFilter = &m_filter;
}

// The race switches the player's controller off for its intro and after the finish: the
// pedals, handbrake and steering held then reach the drive as zero, and reach it again once
// the controller is switched back on. An AI-driven car is not affected by the switch.
TEST_F(DrivingScenario, ADisabledPlayersControllerPassesNoInputToTheDrive)
{
    struct Case {
        int iControl;
        bool bEnabled;
        bool bReachesDrive;
    };
    const Case cases[] = {
        {Va2ControlKind::Human, true, true},
        {Va2ControlKind::Human, false, false},
        {Va2ControlKind::Human, true, true}, // on again: the player drives again
        {Va2ControlKind::AI, false, true},   // the AI's values, whatever the player's switch
    };
    Dyn().forceGearChange(Vehicle::eFIRST);
    Press(Va2InputFilter::EVENT_ACCELERATE, 0.7f);
    Press(Va2InputFilter::EVENT_HANDBRAKE, 0.4f);
    Press(Va2InputFilter::EVENT_STEER_AXIS, 0.5f);
    m_pAI->m_fThrottleBrake = 1.f;
    m_pAI->m_fSteering = -0.5f;
    for (const Case& c : cases) {
        SetControl(c.iControl);
        m_pHuman->SetControlEnabled(c.bEnabled);
        StepInputs(1);
        const bool bAI = c.iControl == Va2ControlKind::AI;
        const float fAccel = bAI ? 1.f : 0.7f;
        const float fHandbrake = bAI ? 0.f : 0.4f;
        EXPECT_NEAR(Analog(Vehicle::eANALOG_INPUT_ACCEL), c.bReachesDrive ? fAccel : 0.f, 1e-4f)
            << c.iControl << c.bEnabled;
        EXPECT_NEAR(Analog(Vehicle::eANALOG_INPUT_HANDBRAKE), c.bReachesDrive ? fHandbrake : 0.f, 1e-4f)
            << c.iControl << c.bEnabled;
        EXPECT_NEAR(Analog(Vehicle::eANALOG_INPUT_STEER_RIGHT), c.bReachesDrive ? -0.5f : 0.f, 1e-4f)
            << c.iControl << c.bEnabled;
    }
}

// Between race phases the car is held or braked by the braking filter: that reaches the drive
// while the player's controller is off, but the player's own pedal, which the filter passes
// once the car is at rest, does not.
TEST_F(DrivingScenario, TheBrakingFilterHoldsTheCarWhileThePlayersControllerIsOff)
{
    Va2BrakingInputFilter braking;
    braking.SetVehicle(m_pSDK);
    braking.m_bAcceleratorAllowed = true;
    m_pSDK->m_pInputFilter = &braking;
    Dyn().forceGearChange(Vehicle::eFIRST);
    Press(Va2InputFilter::EVENT_ACCELERATE, 0.7f);
    struct Case {
        bool bEnabled;
        bool bStopped; // the filter has brought the car to rest
        float fAccel, fBrake, fHandbrake;
    };
    const Case cases[] = {
        {false, false, 0.f, 1.f, 1.f}, // braking, and at rest already: the handbrake too
        {false, true, 0.f, 0.f, 1.f},  // held: the player's pedal stays out
        {true, true, 0.7f, 0.f, 1.f},  // the player's controller on: the pedal passes
    };
    for (const Case& c : cases) {
        m_pHuman->SetControlEnabled(c.bEnabled);
        braking.m_bStopped = c.bStopped;
        StepInputs(1);
        EXPECT_NEAR(Analog(Vehicle::eANALOG_INPUT_ACCEL), c.fAccel, 1e-4f) << c.bEnabled << c.bStopped;
        EXPECT_NEAR(Analog(Vehicle::eANALOG_INPUT_BRAKE), c.fBrake, 1e-4f) << c.bEnabled << c.bStopped;
        EXPECT_NEAR(Analog(Vehicle::eANALOG_INPUT_HANDBRAKE), c.fHandbrake, 1e-4f) << c.bEnabled << c.bStopped;
    }
    m_pSDK->m_pInputFilter = &m_filter;
}

// The AI writes through the same stage: full steering is kept just inside full lock, and
// only a full throttle request drives.
TEST_F(DrivingScenario, AiControllerDrivesThroughTheSameStage)
{
    SetControl(Va2ControlKind::AI);
    struct Case {
        float fSteering, fThrottle;
        float fSteerRight, fAccel, fBrake;
    };
    const Case cases[] = {
        {1.f, 1.f, 0.9999f, 1.f, 0.f},
        {-1.f, 0.5f, -0.99999f, 0.f, 0.f},
        {0.25f, -0.2f, 0.25f, 0.f, 1.f},
    };
    for (const Case& c : cases) {
        m_pAI->m_fSteering = c.fSteering;
        m_pAI->m_fThrottleBrake = c.fThrottle;
        StepInputs(1);
        EXPECT_NEAR(Analog(Vehicle::eANALOG_INPUT_STEER_RIGHT), c.fSteerRight, 1e-6f) << c.fSteering;
        EXPECT_FLOAT_EQ(Analog(Vehicle::eANALOG_INPUT_ACCEL), c.fAccel) << c.fThrottle;
        EXPECT_FLOAT_EQ(Analog(Vehicle::eANALOG_INPUT_BRAKE), c.fBrake) << c.fThrottle;
    }
    // With the car's characteristics known (a radius of 200 m it can turn at rest), the AI's
    // steering still reaches the wheels as it is: the AI has sized it against that radius.
    Va2VehicleCarac* pCarac = Va2Test::CarRig::Add<Va2VehicleCarac>(*m_rig->m_pCar);
    ASSERT_EQ(pCarac->SetPropertyFromText(Brenmor::StringId("SpeedRef"), "20 100"), 0);
    ASSERT_EQ(pCarac->SetPropertyFromText(Brenmor::StringId("TurningRadius"), "200 400"), 0);
    m_pVehicle->m_pCarac = pCarac;
    for (const float fSteering : {-0.5f, 0.25f}) {
        m_pAI->m_fSteering = fSteering;
        m_pAI->m_fThrottleBrake = 1.f;
        StepInputs(1);
        EXPECT_NEAR(Analog(Vehicle::eANALOG_INPUT_STEER_RIGHT), fSteering, 1e-6f) << "with characteristics";
    }
    m_pVehicle->m_pCarac = nullptr;
    // A network car is driven by what is received, never by this stage.
    SetControl(Va2ControlKind::Network);
    m_pAI->m_fSteering = -1.f;
    StepInputs(1);
    EXPECT_NEAR(Analog(Vehicle::eANALOG_INPUT_STEER_RIGHT), 0.25f, 1e-6f);
}

TEST_F(DrivingScenario, SteeringPullLeansTheWheelToOneSide)
{
    m_pSDK->m_driveInputs.m_fPullStrength = 1.f;
    m_pSDK->m_driveInputs.m_bPullPositive = true;
    StepInputs(1);
    // s = 0 pulled toward positive: 0.33 x 0.05; the drive gets its negation.
    EXPECT_NEAR(Analog(Vehicle::eANALOG_INPUT_STEER_RIGHT), -0.33f * 0.05f, 1e-6f);
}

TEST_F(DrivingScenario, ControllersHandOverAndShapeThePedals)
{
    // The finish hands a player's car to the AI, not an AI car.
    Va2VehicleEvent finished;
    finished.iKind = VA2_VEHICLE_EVENT_RACE_FINISHED;
    m_pHuman->m_pAIController = m_pAI;
    m_pHuman->OnVehicleEvent(finished, m_pVehicle);
    EXPECT_FALSE(m_pHuman->IsControlEnabled());
    EXPECT_TRUE(m_pAI->IsControlEnabled());
    EXPECT_TRUE(m_pVehicle->GetState(1));
    m_pHuman->SetAIDriving(false);
    SetControl(Va2ControlKind::AI);
    m_pHuman->OnVehicleEvent(finished, m_pVehicle);
    EXPECT_TRUE(m_pHuman->IsControlEnabled());

    // Both pedals: "Ridge_Racer" brakes fully, "None" keeps only the brake.
    m_pVehicle->m_uPlayerIndex = 0;
    Press(Va2InputFilter::EVENT_ACCELERATE, 0.9f);
    Press(Va2InputFilter::EVENT_BRAKE, 0.6f);
    m_pVehicle->SetDriftStyleEnum(Core::GenericStringEnum(Va2DriftStyle::FromIndex(Va2DriftStyle::Ridge_Racer)));
    EXPECT_FLOAT_EQ(m_pHuman->GetThrottleBrakeFromInputs(), -1.f);
    m_pVehicle->SetDriftStyleEnum(Core::GenericStringEnum(Va2DriftStyle::FromIndex(Va2DriftStyle::None)));
    EXPECT_LT(m_pHuman->GetThrottleBrakeFromInputs(), 0.f);
    m_pVehicle->SetDriftStyleEnum(Core::GenericStringEnum(Va2DriftStyle::FromIndex(Va2DriftStyle::Handbrake)));
    EXPECT_GT(m_pHuman->GetThrottleBrakeFromInputs(), 0.f);

    // The AI controller writes the car's inputs while it drives.
    Game::GameContext& context = *Game::GameContext::s_pInstance;
    m_pAI->SetControlEnabled(true);
    for (float fThrottle : {1.2f, 0.7f, -0.1f}) {
        m_pAI->m_fThrottleBrake = fThrottle;
        m_pAI->m_fSteering = 3.f;
        m_pAI->Manage(context);
        EXPECT_FLOAT_EQ(m_pVehicle->m_fThrottleBrakeInput, fThrottle >= 1.f ? 1.f : fThrottle < 0.f ? -1.f : 0.f);
        EXPECT_FLOAT_EQ(m_pVehicle->m_fSteeringInput, 1.f);
    }
    m_pVehicle->m_fCurrentMotorLife = -1.f;
    m_pAI->Manage(context);
    EXPECT_FLOAT_EQ(m_pVehicle->m_fThrottleBrakeInput, 0.f);
    EXPECT_TRUE(m_pVehicle->m_bSteeringIsReturn);
}

TEST_F(DrivingScenario, ForceFeedbackEffectsAreReadableFromTheInputLayer)
{
    Input::InputDriver& driver = Input::InputManager::GetInstance()->GetDriver();
    const int iSlot = driver.AddController(Input::DEVICE_FAMILY_STEERING_WHEEL, "wheel");
    ASSERT_GE(iSlot, 0);
    Input::ForceFeedbackRecord* pRecord = driver.EnableForceFeedback(iSlot);
    Va2ForceFeedback ffb;
    InitForceFeedback(ffb);
    ASSERT_EQ(ffb.m_pDevice, pRecord);
    EXPECT_TRUE(pRecord->bRunning);
    ffb.m_pVehicleSDK = m_pSDK;
    ffb.m_bEnabled = true;
    const float fMaxOmega = m_pCar->vehicle->mDriveSimData.getEngineData().mMaxOmega;

    // Airborne over the limiter: only the engine effect, at full gain.
    for (Va2PhysicWheel* pWheel : m_rig->m_apWheels)
        pWheel->m_stepResults.isInAir = true;
    pRecord->afEffects = {0.5f, 0.5f, 0.5f, 0.5f, 0.f};
    Dyn().mEnginespeed = fMaxOmega * 1.02f;
    UpdateForceFeedback(ffb);
    EXPECT_EQ(pRecord->afEffects[0], 0.f);
    EXPECT_EQ(pRecord->afEffects[1], 0.f);
    EXPECT_EQ(pRecord->afEffects[2], 0.f);
    EXPECT_EQ(pRecord->afEffects[3], 0.f);
    EXPECT_FLOAT_EQ(pRecord->afEffects[4], 1.f);
    EXPECT_FLOAT_EQ(pRecord->fEngineSpeedRatio, 1.f);

    // On the ground at rest, each wheel carrying a quarter of the car: a full damper, no bump.
    const float fQuarter = VT::kCarMass * 9.8f / 4.f;
    for (Va2PhysicWheel* pWheel : m_rig->m_apWheels) {
        pWheel->m_stepResults.isInAir = false;
        pWheel->m_stepResults.suspSpringForce = fQuarter;
    }
    Dyn().mEnginespeed = 0.f;
    UpdateForceFeedback(ffb);
    EXPECT_NEAR(pRecord->afEffects[2], 1.f, 1e-4f);
    EXPECT_EQ(pRecord->afEffects[3], 0.f);
    EXPECT_EQ(pRecord->afEffects[0], 0.f);
    EXPECT_EQ(pRecord->afEffects[1], 0.f) << "no speed, no spring";

    // A bump under the front right: the constant force closes 20 % of its gap per frame.
    m_rig->m_apWheels[1]->m_stepResults.suspSpringForce = fQuarter * std::sqrt(1.5f);
    const float N = fQuarter * fQuarter * 4.f * 0.25f * 4.f; // (m g)^2 / 4
    const float fBump = (1.5f - 1.f) * fQuarter * fQuarter / N;
    const float fTarget = -0.7f * fBump;
    float fExpected = 0.f;
    for (int i = 0; i < 3; ++i) {
        UpdateForceFeedback(ffb);
        fExpected += 0.2f * (fTarget - fExpected);
        EXPECT_NEAR(pRecord->afEffects[0], fExpected, 1e-5f) << "frame " << i;
    }
    EXPECT_NEAR(pRecord->afEffects[3], fBump, 1e-5f);
}

// Moved at speed, teleported and reset: the car stands still at the target, in neutral.
TEST_F(DrivingScenario, TeleportAndResetPutTheCarAtRestAtTheTarget)
{
    m_pCar->SetInputs(1.f, 0.f, 0.f, 0.2f);
    VT::StepCar(*m_pStage, *m_pCar, 150);
    Physics::PhysicActor* pChassis = m_pCar->chassis;
    ASSERT_GT(pChassis->GetLinearVelocity().Length(), 3.f) << "the car was moving";

    RecordingListener listener;
    m_pVehicle->AddListener(VA2_VEHICLE_EVENT_TELEPORTED, &listener);
    m_pVehicle->AddListener(VA2_VEHICLE_EVENT_RESET, &listener);
    const Math::Vector3 target(3.f, -12.f, VT::kRideHeight);
    const Math::Quaternion heading = Math::Quaternion::FromAngleAxis(0.5f, Math::Vector3(0.f, 0.f, 1.f));
    m_pVehicle->Teleport(target, heading);
    m_pVehicle->Reset();
    EXPECT_EQ(listener.m_kinds, (std::vector<int32_t>{VA2_VEHICLE_EVENT_TELEPORTED, VA2_VEHICLE_EVENT_RESET}));
    EXPECT_NEAR((pChassis->GetGlobalPosition() - target).Length(), 0.f, 1e-4f);
    EXPECT_NEAR(std::fabs(pChassis->GetGlobalOrientation().Dot(heading)), 1.f, 1e-4f);
    EXPECT_EQ(pChassis->GetLinearVelocity().Length(), 0.f);
    EXPECT_EQ(pChassis->GetAngularVelocity().Length(), 0.f);
    EXPECT_EQ(Dyn().getEngineRotationSpeed(), 0.f);
    EXPECT_EQ(Dyn().getCurrentGear(), Vehicle::eNEUTRAL);
    EXPECT_TRUE(m_pVehicle->GetState(4));

    // A bad target is refused and moves nothing.
    Math::Quaternion bad(0.f, 0.f, 0.f, 0.f);
    const Math::Vector3 before = pChassis->GetGlobalPosition();
    m_pSDK->Teleport(bad, Math::Vector3(NAN, 0.f, 0.f));
    EXPECT_EQ((pChassis->GetGlobalPosition() - before).Length(), 0.f);
}

// A respawn counts 1.5 s down, then places the car at the respawn point, above the ground
// by the wheel's height, at rest, with the driving state back.
TEST_F(DrivingScenario, RespawnPlacesTheCarAtRestAfterTheCountdown)
{
    m_pCar->SetInputs(1.f, 0.f, 0.f, 0.f);
    VT::StepCar(*m_pStage, *m_pCar, 100);
    Game::GameContext* pContext = Game::GameContext::s_pInstance;
    ASSERT_NE(pContext, nullptr);
    m_pVehicle->m_vRespawnPosition = Math::Vector3(-4.f, 6.f, 0.f);
    m_pVehicle->SetState(3, true);
    EXPECT_FLOAT_EQ(m_pVehicle->m_fRespawnCountdown, 1500.f);
    pContext->BeginFrame(0.5f);
    for (int i = 0; i < 2; ++i) {
        m_pVehicle->UpdateRespawnCountdown();
        EXPECT_TRUE(m_pVehicle->GetState(3)) << "still counting after " << (i + 1) * 0.5f << " s";
    }
    pContext->BeginFrame(0.7f); // overshoots: the countdown stops at 0, never below
    m_pVehicle->UpdateRespawnCountdown();
    EXPECT_EQ(m_pVehicle->m_fRespawnCountdown, 0.f);
    EXPECT_FALSE(m_pVehicle->GetState(3));
    EXPECT_TRUE(m_pVehicle->GetState(4));
    const Va2PhysicWheel& wheel = *m_rig->m_apWheels[0];
    const float fHeight = std::fabs(wheel.m_vRestPosition.z) + wheel.GetWheelRadius();
    EXPECT_NEAR((m_pCar->chassis->GetGlobalPosition() - Math::Vector3(-4.f, 6.f, fHeight)).Length(), 0.f, 1e-4f);
    EXPECT_EQ(m_pCar->chassis->GetLinearVelocity().Length(), 0.f);
}
