/*
 * Supplies a car's throttle and steering from the local player, the AI driver or a remote machine.
 * The network and virtual controllers push stored values into the Va2Vehicle from Manage, while
 * the human one computes its values when asked and uses Manage only to start a race. Which one
 * acts depends on the car's control kind, tested through IsControl, and on m_bControlEnabled,
 * which SetAIDriving sets to opposite values on the human and virtual controllers.
 */
#include "runtime/racing/vehicle/Va2Controller.h"

#include "platform/debug/MenuDebug.h"
#include "platform/engine/GameContext.h"
#include "platform/engine/GameEngine.h"
#include "platform/input/QMUInputManager.h"
#include "platform/object/Actor.h"
#include "platform/object/MemberMap.h"
#include "platform/online/NetworkManager.h"
#include "runtime/racing/race/Va2Race.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(Va2Controller, "Va2Controller", GameServices::Component)
QMU_IMPLEMENT_TYPE(Va2HumanController, "Va2HumanController", Va2Controller)
QMU_IMPLEMENT_TYPE(Va2NetworkController, "Va2NetworkController", Va2Controller)
QMU_IMPLEMENT_TYPE(Va2VirtualController, "Va2VirtualController", Va2Controller)

namespace {


// A missing car matches no kind, so callers can pass a null pointer.
bool IsControl(const Va2Vehicle* pVehicle, int iKind)
{
    return pVehicle && pVehicle->GetControl().GetIntValue() == iKind;
}

// Player input events of the driving controls (values scaled so that 32768 is full).
enum DriveEvent : uint32_t {
    EVENT_START = 38,
    EVENT_ACCELERATE = 100,
    EVENT_BRAKE = 101,
    EVENT_STEER_LEFT = 102,
    EVENT_STEER_RIGHT = 103,
    EVENT_STEER_AXIS = 104,
};
constexpr float kPadDeadZone = 0.25f;

} // namespace

int Va2Controller::PostObjectInit(GameServices::CreationDesc& desc)
{
    if (int iStatus = Component::PostObjectInit(desc))
        return iStatus;
    RegisterCallback(GameServices::CALLBACK_MANAGE);
    m_pVehicle = GameServices::GetComponent<Va2Vehicle>(GetOwner());
    return m_pVehicle ? 0 : 0x10000;
}

// Human

int Va2HumanController::Start(Game::GameContext& context)
{
    if (context.IsComponentSkip())
        return 0;
    m_pAIController = GameServices::GetComponent<Va2VirtualController>(GetOwner());
    // m_bControlEnabled starts out true, so on a car that is not of the AI kind this call is what
    // turns the virtual controller off.
    if (m_pAIController)
        m_pAIController->SetControlEnabled(IsControl(m_pVehicle, Va2ControlKind::AI));
    m_pVehicleSDK = GameServices::GetComponent<VA2VehicleSDK>(GetOwner());
    if (m_pVehicle) {
        m_pVehicle->AddListener(VA2_VEHICLE_EVENT_RACE_RESET, this);
        m_pVehicle->AddListener(VA2_VEHICLE_EVENT_RACE_FINISHED, this);
    }
    return 0;
}

// Takes back the two registrations made in Start. The car was given a pointer to this object, and
// one left behind could be called after the object is gone.
int Va2HumanController::Stop(Game::GameContext& context)
{
    if (context.IsComponentSkip())
        return 0;
    if (m_pVehicle) {
        m_pVehicle->RemoveListener(VA2_VEHICLE_EVENT_RACE_RESET, this);
        m_pVehicle->RemoveListener(VA2_VEHICLE_EVENT_RACE_FINISHED, this);
    }
    return 0;
}

int Va2HumanController::Manage(Game::GameContext& context)
{
    if (context.IsComponentSkip() || Core::MenuDebug::GetEnable())
        return 0;
    if (!IsControl(m_pVehicle, Va2ControlKind::Human) || m_pVehicle->m_uPlayerIndex == Va2Vehicle::kNoPlayer ||
        !m_bStartInputAllowed)
        return 0;
    Va2Race* pRace = Va2Race::GetCurrent();
    if (!pRace || pRace->GetState() != Va2Race::STATE_PRESTART)
        return 0;
    if (Input::InputManager::GetInstance()->GetEventState(EVENT_START, m_pVehicle->m_uPlayerIndex, -1, -1) == 0)
        return 0;
    // The race starts from one machine's clock in a session, never from a player's key.
    const Game::NetworkManager* pNetwork =
        Game::GameEngine::s_pInstance ? Game::GameEngine::s_pInstance->GetNetworkManager() : nullptr;
    if (pNetwork && pNetwork->IsSessionActive())
        return 0;
    pRace->StartCountdown();
    return 0;
}

// Clears the AI's stored values and sets its flag from the control kind again, which on a Human
// car ends the AI's part in a takeover made by SetAIDriving(true).
void Va2HumanController::ResetInputs()
{
    if (!m_pAIController)
        return;
    m_pAIController->ResetInputs();
    m_pAIController->SetControlEnabled(IsControl(m_pVehicle, Va2ControlKind::AI));
}

// The virtual controller has its own m_pVehicle, so it must follow the change or the two would act
// on different cars.
void Va2HumanController::SetVehicle(Va2Vehicle* pVehicle)
{
    m_pVehicle = pVehicle;
    if (m_pAIController)
        m_pAIController->SetVehicle(pVehicle);
}

void Va2HumanController::SetAIDriving(bool bAI)
{
    SetControlEnabled(!bAI);
    if (m_pAIController)
        m_pAIController->SetControlEnabled(bAI);
}

// The control kind is not changed here. Va2VirtualController::Manage turns away only the Network
// kind, so the AI's values can drive a car that is still Human.
void Va2HumanController::OnVehicleEvent(const Va2VehicleEvent& event, void*)
{
    if (event.iKind == VA2_VEHICLE_EVENT_RACE_FINISHED && IsControl(m_pVehicle, Va2ControlKind::Human))
        SetAIDriving(true);
}

float Va2HumanController::GetThrottleBrakeFromInputs()
{
    if (!m_pVehicle)
        return 0.f;
    const Input::InputManager* pInput = Input::InputManager::GetInstance();
    const int iPlayer = m_pVehicle->m_uPlayerIndex;
    float a = static_cast<float>(pInput->GetEventState(EVENT_ACCELERATE, iPlayer, -1, -1));
    float b = static_cast<float>(pInput->GetEventState(EVENT_BRAKE, iPlayer, -1, -1));
    const float x = static_cast<float>(pInput->GetEventState(EVENT_STEER_AXIS, iPlayer, -1, -1));
    // Settles what both pedals together mean. Ridge_Racer returns -1 at once, past the dead zone;
    // Brake drops the brake while the car moves, so the throttle wins; None drops the throttle, so
    // the brake wins. Other styles keep the difference: 32768 against 16384 leaves 16384.
    switch (m_pVehicle->GetDriftStyle().GetIntValue()) {
    case Va2DriftStyle::Ridge_Racer:
        if (a > 0.f && b > 0.f)
            return -1.f;
        break;
    case Va2DriftStyle::Brake:
        if (m_pVehicle->GetAbsForwardSpeed() > 0.f && a > 0.f)
            b = 0.f;
        break;
    case Va2DriftStyle::None:
        if (a > 0.f && b > 0.f)
            a = 0.f;
        break;
    default:
        break;
    }
    float fOutY = 0.f;
    QMUInputManager::GetPadInput(nullptr, &fOutY, x, a - b, kPadDeadZone);
    return fOutY;
}

float Va2HumanController::GetSteeringFromInputs()
{
    if (!m_pVehicle)
        return 0.f;
    const Input::InputManager* pInput = Input::InputManager::GetInstance();
    const int iPlayer = m_pVehicle->m_uPlayerIndex;
    float fValue = static_cast<float>(pInput->GetEventState(EVENT_STEER_AXIS, iPlayer, -1, -1));
    // The keys count only while the axis reads exactly 0, and both held equally cancel out. Right
    // is positive at this point; GetSteering flips the sign of the result.
    if (fValue == 0.f)
        fValue = static_cast<float>(pInput->GetEventState(EVENT_STEER_RIGHT, iPlayer, -1, -1) -
                                    pInput->GetEventState(EVENT_STEER_LEFT, iPlayer, -1, -1));
    float fOutX = 0.f;
    QMUInputManager::GetPadInput(&fOutX, nullptr, fValue, 0.f, kPadDeadZone);
    return fOutX;
}

// Network

int Va2NetworkController::Manage(Game::GameContext& context)
{
    if (context.IsComponentSkip() || !m_pVehicle)
        return 0;
    // When this test fails, the car's inputs are left as they were, not zeroed.
    if (IsControl(m_pVehicle, Va2ControlKind::Network) && m_bControlEnabled) {
        m_pVehicle->m_fThrottleBrakeInput = m_fReceivedThrottleBrake;
        m_pVehicle->SetSteeringInput(m_fReceivedSteering, false);
    }
    return 0;
}

// Virtual (AI)

int Va2VirtualController::Manage(Game::GameContext& context)
{
    if (context.IsComponentSkip() || !m_pVehicle || !m_pVehicle->GetState(1) ||
        IsControl(m_pVehicle, Va2ControlKind::Network) || !m_bControlEnabled)
        return 0;
    if (m_pVehicle->IsMotorAlive()) {
        m_pVehicle->SetSteeringInput(m_fSteering, false);
        // Reduces the AI's throttle to three steps: 1 or more is full throttle, below 0 is full
        // brake, the rest is 0. So 0.6 coasts and -0.1 brakes fully.
        m_pVehicle->m_fThrottleBrakeInput = m_fThrottleBrake >= 1.f ? 1.f : (m_fThrottleBrake < 0.f ? -1.f : 0.f);
    } else {
        // With the motor dead the inputs are zeroed, so the last throttle and steering do not
        // persist on the car.
        m_pVehicle->m_fThrottleBrakeInput = 0.f;
        m_pVehicle->SetSteeringInput(0.f, true);
    }
    m_pVehicle->m_fScratchValue = 0.f;
    return 0;
}

void Va2VirtualController::SetControlEnabled(bool bEnabled)
{
    m_bControlEnabled = bEnabled;
    if (!m_pVehicle)
        return;
    // The state is written before the event goes out, so a listener reading it finds the new
    // value. The event is sent on each call, even when the flag has not changed.
    m_pVehicle->m_abState[1] = bEnabled;
    Va2VehicleEvent event;
    event.iKind = VA2_VEHICLE_EVENT_CONTROL_CHANGED;
    m_pVehicle->NotifyListeners(event, m_pVehicle);
}

// Each controller type has a property table of its own, empty.
void Va2Controller::RegisterMembers()
{
    Core::MemberTable<Va2Controller> t;
}

void Va2HumanController::RegisterMembers()
{
    Core::MemberTable<Va2HumanController> t;
}

void Va2NetworkController::RegisterMembers()
{
    Core::MemberTable<Va2NetworkController> t;
}

void Va2VirtualController::RegisterMembers()
{
    Core::MemberTable<Va2VirtualController> t;
}
