/*
 * Samples the local player's four driving inputs for replays and handles the in-car keys before
 * handing over to the racing library's controller. RecordFrame turns raw event values into
 * half-precision fractions on a track; ReplayFrame samples that track into m_afReplayedInputs,
 * which GetCurrentInputs returns for as long as the element is replaying. Start has to find the
 * car first, because the ghost flag decides whether the replay element is registered, and Stop
 * follows the same flag. Manage then decides each frame which keys count, from the camera target,
 * the race state and the kind of control.
 */
#include "game/vehicle/QorHumanController.h"

#include "game/camera/QorGameCameraViews.h"
#include "game/enums/QorMenuEnums.h"
#include "game/race/QorRaceManager.h"
#include "game/vehicle/QorVehicle.h"
#include "platform/debug/MenuDebug.h"
#include "platform/engine/GameContext.h"
#include "platform/input/InputHandler.h"
#include "platform/input/InputManager.h"
#include "platform/object/Actor.h"
#include "platform/object/MemberMap.h"
#include "runtime/racing/camera/Va2CameraModeMgr.h"
#include "runtime/racing/race/Va2Race.h"
#include "runtime/racing/race/Va2VehicleRaceStats.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(QorHumanController, "QorHumanController", Va2HumanController)

// ---- Record ---------------------------------------------------------------------------------

QorHumanControllerReplayable QorHumanControllerReplayable::FromEvents(const int32_t (&aiValues)[COUNT])
{
    // Scaling by 1/32768 maps the event range to -1..1: a value of 16384 becomes 0.5 and -32768
    // becomes -1. Both are exact in binary16, while most values between lose their low bits.
    QorHumanControllerReplayable r;
    for (int i = 0; i < COUNT; ++i)
        r.m_ahValues[i] = Math::FloatToHalf(static_cast<float>(aiValues[i]) * kEventScale);
    return r;
}

std::array<float, QorHumanControllerReplayable::COUNT> QorHumanControllerReplayable::ToFloats() const
{
    return {Get(0), Get(1), Get(2), Get(3)};
}

QorHumanControllerReplayable QorHumanControllerReplayable::operator+(const QorHumanControllerReplayable& o) const
{
    QorHumanControllerReplayable r;
    for (int i = 0; i < COUNT; ++i)
        r.m_ahValues[i] = Math::FloatToHalf(Get(i) + o.Get(i));
    return r;
}

QorHumanControllerReplayable QorHumanControllerReplayable::operator-(const QorHumanControllerReplayable& o) const
{
    // Two opposite steering samples, 1 and -1, differ by 2, so a difference may leave the -1..1
    // range of a sample; binary16 holds it without trouble.
    QorHumanControllerReplayable r;
    for (int i = 0; i < COUNT; ++i)
        r.m_ahValues[i] = Math::FloatToHalf(Get(i) - o.Get(i));
    return r;
}

QorHumanControllerReplayable QorHumanControllerReplayable::operator*(float f) const
{
    QorHumanControllerReplayable r;
    for (int i = 0; i < COUNT; ++i)
        r.m_ahValues[i] = Math::FloatToHalf(Get(i) * f);
    return r;
}

int QorHumanControllerReplayable::Read(Core::VirtualFile& file)
{
    // The words go through a local array so that m_ahValues is touched only after the read
    // succeeded. The size handed over is sizeof, 8 for the four words, as in Write.
    uint16_t aWords[COUNT] = {};
    if (int iStatus = file.Read16(aWords, sizeof(aWords)))
        return iStatus; // a cut record changes nothing
    for (int i = 0; i < COUNT; ++i)
        m_ahValues[i] = aWords[i];
    return 0;
}

int QorHumanControllerReplayable::Write(Core::VirtualFile& file) const
{
    const uint16_t aWords[COUNT] = {m_ahValues[0], m_ahValues[1], m_ahValues[2], m_ahValues[3]};
    return file.Write16(aWords, sizeof(aWords));
}

// ---- Replay element -------------------------------------------------------------------------

int QorHumanControllerReplayElement::Start()
{
    const GameServices::Actor* pActor = m_controller.GetOwner();
    // The actor's UID is registered with the type name, or 0 when there is no actor. The track is
    // created only once registration has succeeded, and before the base class starts.
    const int iStatus = Register("QorHumanController",
                                 pActor ? static_cast<int32_t>(pActor->GetUID()) : 0, false);
    if (iStatus != 0)
        return iStatus;
    SetTrackCount(1);
    return QorReplayableElement::Start();
}

bool QorHumanControllerReplayElement::IsSkipped() const
{
    const GameServices::Actor* pActor = m_controller.GetOwner();
    return !pActor || (pActor->GetFlags() & kActorFlagNotReplayed) != 0;
}

void QorHumanControllerReplayElement::RecordFrame(float fTimeMs)
{
    // The empty check protects the index 0 below: tracks exist only after Start has set their
    // count, which a ghost car's controller never asks for.
    if (IsSkipped() || m_Tracks.empty())
        return;
    const Input::InputManager* pInput = Input::InputManager::GetInstance();
    const int iDevice = m_controller.GetInputDevice();
    int32_t aiValues[QorHumanControllerReplayable::COUNT] = {};
    // The loop follows kEvents, so the position in the record is the Input enum's value;
    // reordering one without the other would swap inputs in replays.
    for (int i = 0; i < QorHumanControllerReplayable::COUNT; ++i)
        aiValues[i] = pInput->GetEventState(QorHumanControllerReplayable::kEvents[i], iDevice, -1, -1);
    m_Tracks[0].AddPoint(QorHumanControllerReplayable::FromEvents(aiValues), fTimeMs);
}

void QorHumanControllerReplayElement::ReplayFrame(float fTimeMs, float fLengthMs)
{
    if (IsSkipped() || m_Tracks.empty())
        return;
    QorHumanControllerReplayable r;
    // The length goes first here, the reverse of this method's own parameters; both are floats, so
    // the compiler would not notice a swap.
    m_Tracks[0].Sample(fLengthMs, fTimeMs, &r);
    for (int i = 0; i < QorHumanControllerReplayable::COUNT; ++i)
        m_controller.m_afReplayedInputs[i] = r.Get(i);
}

// ---- Controller -----------------------------------------------------------------------------

QorHumanController::QorHumanController(GameServices::Actor& owner, GameServices::CreationDesc& desc)
    : Va2HumanController(owner, desc)
{
}

int QorHumanController::GetInputDevice() const
{
    // Without a vehicle the answer is kNoPlayer, the same value a car without a player carries, so
    // callers need no null check of their own.
    return m_pVehicle ? m_pVehicle->m_uPlayerIndex : Va2Vehicle::kNoPlayer;
}

int QorHumanController::Start(Game::GameContext& context)
{
    if (int iStatus = Va2HumanController::Start(context))
        return iStatus;
    m_pCar = GameServices::GetComponent<QorVehicle>(GetOwner());
    if (!m_pCar)
        return 0x10000;
    // the ghost car's inputs are never recorded: a replay holds one block of them
    if (!m_pCar->m_bGhost) {
        if (int iStatus = m_replayElement.Start())
            return iStatus;
    }
    m_pCameraViews = GameServices::GetComponent<QorGameCameraViews>(GetOwner());
    // Runs for the ghost car too, so each successful start begins with empty tracks.
    m_replayElement.ClearTracks();
    return 0;
}

int QorHumanController::Stop(Game::GameContext& context)
{
    // the racing library's stop leaves the car's listener hub, except while editing
    Va2HumanController::Stop(context);
    // Leaves out only the ghost car, whose element Start did not register; when no car was found
    // the call still goes through.
    if (!m_pCar || !m_pCar->m_bGhost)
        m_replayElement.Stop();
    return 0;
}

std::array<float, QorHumanControllerReplayable::COUNT> QorHumanController::GetCurrentInputs() const
{
    // Replayed and live values share the same unit, fractions of full travel, so a caller need not
    // know which it got.
    if (m_replayElement.IsReplaying())
        return {m_afReplayedInputs[0], m_afReplayedInputs[1], m_afReplayedInputs[2], m_afReplayedInputs[3]};
    std::array<float, QorHumanControllerReplayable::COUNT> afInputs{};
    const Input::InputManager* pInput = Input::InputManager::GetInstance();
    for (int i = 0; i < QorHumanControllerReplayable::COUNT; ++i)
        afInputs[static_cast<size_t>(i)] =
            static_cast<float>(pInput->GetEventState(QorHumanControllerReplayable::kEvents[i], GetInputDevice(), -1, -1)) *
            QorHumanControllerReplayable::kEventScale;
    return afInputs;
}

void QorHumanController::HandleCameraViewKey()
{
    Va2CameraModeMgr* pCameras = Va2CameraModeMgr::s_pInstance;
    if (!pCameras || !m_pCameraViews || !m_pCar)
        return;
    // The press counter below rises only past this gate, so a press at another input priority is
    // neither counted nor acted on.
    if (Input::InputHandler::GetCurrentPriority() != 3 ||
        Input::InputManager::GetInstance()->GetEventState(kEventCameraView, 0, -1, -1) == 0)
        return;
    ++m_iCameraViewRequests;
    // With three set-ups this is 2: set-ups 0 and 1 step on to the next one, and a press on set-up
    // 2 goes to the car's views. An empty list gives -1, which no index from 0 up is below.
    const int iLastSetUp = static_cast<int>(pCameras->GetSpringCameras().size()) - 1;
    // without a chase mode its set-ups cannot step: the button goes to the car's views
    const bool bChase = pCameras->GetMode(Va2CameraModeMgr::MODE_CHASE) != nullptr;
    if (bChase && m_pCameraViews->GetCurrentViewId() == QorGameCameraViewId::eGameCameraUndef &&
        pCameras->GetViewCameraIndex() < iLastSetUp) {
        NextViewCamera();
        return;
    }
    const int iView = m_pCameraViews->SelectNextView();
    m_pCar->SetCameraView(iView);
    // back on the chase camera (or a car without views): its next set-up shows
    if (iView == QorGameCameraViewId::Follow || iView == QorGameCameraViewId::eGameCameraUndef)
        NextViewCamera();
}

void QorHumanController::NextViewCamera()
{
    if (Va2CameraModeMgr* pCameras = Va2CameraModeMgr::s_pInstance)
        pCameras->NextViewCamera();
}

int QorHumanController::Manage(Game::GameContext& context)
{
    if (context.IsComponentSkip() || context.IsPaused() || Core::MenuDebug::GetEnable())
        return 0;
    // Only AI control is turned away here. Any other kind that is not Human still reaches the keys
    // below, but not the racing library's Manage at the end.
    if (!m_pVehicle || m_pVehicle->GetControl().GetIntValue() == Va2ControlKind::AI)
        return 0;
    Va2CameraModeMgr* pCameras = Va2CameraModeMgr::s_pInstance;
    // the keys belong to the car the cameras follow; a level without cameras has no keys
    if (pCameras && pCameras->GetTargetVehicle() == m_pVehicle) {
        const Va2Race* pRace = Va2Race::GetCurrent();
        // Without a race the state is -1, which cannot match the replay state; the driving branch
        // then lets the keys through by its own test for a missing race.
        const int iState = pRace ? pRace->GetState() : -1;
        const auto* pStats = GameServices::GetComponent<Va2VehicleRaceStats>(GetOwner());
        const bool bFinished = pStats && pStats->IsFinished();
        // In a replay the camera key works even when control is disabled or the car has finished,
        // but car interaction cannot be switched.
        if (iState == kRaceStateReplay) {
            HandleCameraViewKey();
        } else if (IsControlEnabled() && !bFinished &&
                   (!pRace || iState == Va2Race::STATE_COUNTDOWN || iState == Va2Race::STATE_RACING)) {
            HandleCameraViewKey();
            QorRaceManager* pRaceManager = QorRaceManager::s_pSingletonInstance;
            if (pRaceManager && Input::InputManager::GetInstance()->GetEventState(kEventCarInteraction, 4, -1, -1) != 0)
                pRaceManager->m_bCarInteraction = !pRaceManager->m_bCarInteraction;
        }
    }
    // Being the camera's target does not matter here: a human car with a player slot is driven
    // whether or not its keys were handled above.
    if (m_pVehicle->GetControl().GetIntValue() == Va2ControlKind::Human &&
        m_pVehicle->m_uPlayerIndex != Va2Vehicle::kNoPlayer)
        return Va2HumanController::Manage(context);
    return 0;
}

void QorHumanController::RegisterMembers()
{
    Core::MemberTable<QorHumanController> t;
    if (!t.IsNew())
        return;
    t.Field("Is a Controller Menu", &QorHumanController::m_bIsAControllerMenu);
}
