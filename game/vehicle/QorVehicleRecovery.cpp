// The game car's recovery rules: when and how a car that left the road, got stuck, ended on
// its roof or drives the wrong way is put back on the road, and the water it drives into.
#include <cmath>

#include "game/app/QorGameEngine.h"
#include "game/hud/QorHUD.h"
#include "game/race/QorRace.h"
#include "game/race/QorRaceManager.h"
#include "game/race/QorVehicleRaceStats.h"
#include "game/vehicle/QorVehicle.h"
#include "platform/gui/QMUFadeToColor.h"
#include "platform/input/InputManager.h"
#include "platform/math/CatmullSpline.h"
#include "platform/engine/GameEngine.h"
#include "platform/online/NetworkManager.h"
#include "platform/object/Actor.h"
#include "platform/physics/RigidBody.h"
#include "runtime/racing/camera/Va2CameraModeMgr.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"
#include "runtime/racing/vehicle/Va2VehicleBreakables.h"
#include "runtime/racing/wheel/Va2PhysicWheel.h"

using namespace Brenmor;

namespace {

constexpr uint32_t kRespawnEvent = 109;
constexpr uint32_t kRestartEvent = 119;
constexpr float kHoldTime = 1.f;          // s a recovery button is held before it acts
constexpr float kHoldLocked = -1.f;       // hold timer after a respawn: wait for the release
constexpr float kCollisionGraceTime = 1.f; // s without chassis collisions after a respawn
constexpr float kCollisionGraceRecheck = 0.1f; // s more while another car is still near
constexpr float kUpsideDownTime = 2.f;    // s
constexpr float kStuckTime = 1.5f;        // s
constexpr float kStuckSpeed = 0.15f;      // m/s
constexpr uint32_t kStuckForward = 1u;
constexpr uint32_t kStuckReverse = 2u;
constexpr int kAchievementRespawnHold = 31;
constexpr int kAchievementRestart = 32;
constexpr float kWheelWaterClearance = 0.1f; // m above the tyre's lowest point that must be under water

bool IsButtonHeld(uint32_t uEvent)
{
    const Input::InputManager* pInput = Input::InputManager::GetInstance();
    return pInput && pInput->GetEventState(uEvent, Input::kAnyPlayer) != 0;
}

void UnlockAchievement(int iId)
{
    if (Game::GameEngine::s_pInstance)
        Game::GameEngine::s_pInstance->UnlockAchievement(0, iId);
}

// Orientation of a car whose forward axis (its local -Y) points along the direction, upright.
Math::Quaternion HeadingAlong(const Math::Vector3& direction)
{
    if (direction.x == 0.f && direction.y == 0.f)
        return Math::Quaternion();
    return Math::Quaternion::FromAngleAxis(std::atan2(direction.x, -direction.y), {0.f, 0.f, 1.f});
}

bool IsNetworkSessionActive()
{
    const Game::NetworkManager* pNetwork =
        Game::GameEngine::s_pInstance ? Game::GameEngine::s_pInstance->GetNetworkManager() : nullptr;
    return pNetwork && pNetwork->IsSessionActive();
}

// The breakable parts' damage switch of the car (off from a respawn until its grace ends).
void SetBreakableDamage(const GameServices::Actor* pCar, bool bEnabled)
{
    if (auto* pBreakables = GameServices::GetComponent<Va2VehicleBreakables>(pCar))
        pBreakables->m_bActivateBreakable = bEnabled;
}

} // namespace

QorRace* QorVehicle::GetRecoveryRace()
{
    if (const QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance)
        return pRaces->GetCurrentRace();
    return dynamic_cast<QorRace*>(Va2Race::GetCurrent());
}

void QorVehicle::RequestReset()
{
    if (GetState(0) || GetState(3))
        return;
    Respawn();
}

void QorVehicle::Respawn()
{
    // The player watching this car sees the jump as a fade through black.
    const Va2CameraModeMgr* pCameras = Va2CameraModeMgr::s_pInstance;
    if (pCameras && pCameras->GetTargetVehicle() && pCameras->GetTargetVehicle()->m_uPlayerIndex == m_uPlayerIndex) {
        float fFade = 0.f, fBlack = 0.f;
        if (const auto* pEngine = dynamic_cast<const QorGameEngine*>(Game::GameEngine::s_pInstance)) {
            fFade = pEngine->m_fFadeRespawn;
            fBlack = pEngine->m_fBlackFadeRespawn;
        }
        QMUFadeToColor::Activate(QMUFadeToColor::FADE_FROM_COLOR, fFade, fBlack, Math::Color(0.f, 0.f, 0.f), 0,
                                 true);
    }
    // Back on the racing line where the car is along it; without a line, upright where it is.
    if (const GameServices::Actor* pOwner = GetOwner()) {
        const Math::Vector3 position = pOwner->GetPos();
        if (m_pRacingLine && m_pRacingLine->GetSegmentCount() > 0) {
            Math::Vector3 point, direction;
            m_pRacingLine->GetPosDirAtDistance(GetLineTracker().Project(*m_pRacingLine, position).fDistance, point,
                                               direction);
            m_vRespawnPosition = point;
            m_qRespawnOrientation = HeadingAlong(direction);
        } else {
            m_vRespawnPosition = position;
            m_qRespawnOrientation = HeadingAlong(pOwner->GetWorldTransform().TransformVector({0.f, -1.f, 0.f}));
        }
    }
    RespawnNow();
    if (m_pRigidBody)
        m_pRigidBody->SetDisableCollision(true);
    // the car is put back where it may touch something at once: no part breaks for that
    SetBreakableDamage(GetOwner(), false);
    m_bRespawnRequest = false;
    m_fCollisionGraceTimer = kCollisionGraceTime;
    m_fHoldTimer = kHoldLocked; // both buttons must be let go before they count again
    m_paceNotesBox.Restart();
    // the notes of triggers now ahead are called again, for the car whose notes the HUD shows:
    // another car put back on the road leaves them (and its gear label) alone
    const QorHUD* pHud = QorHUD::GetInstance();
    const QorVehicleRaceStats* pFollowed = pHud ? pHud->GetFollowedStats() : nullptr;
    if (pFollowed && pFollowed->GetVehicle() == this)
        QorHUD::DropUnreachedPaceNotes();
    if (auto* pStats = dynamic_cast<QorVehicleRaceStats*>(m_pRaceStats))
        ++pStats->m_iRespawnCount;
}

void QorVehicle::UpdateHoldActions(float fFrameTime)
{
    if (m_control.GetIntValue() != Va2ControlKind::Human) {
        m_bRespawnRequest = false;
        m_iHoldAction = 0;
        m_fHoldTimer = 0.f;
        return;
    }
    QorRace* pRace = GetRecoveryRace();
    const bool bRacing = pRace && pRace->GetState() == Va2Race::STATE_RACING;

    // Respawn: held 1 s raises the request, which the race or a respawn volume acts on.
    if (bRacing && IsButtonHeld(kRespawnEvent) && (m_iHoldAction == 0 || m_iHoldAction == 1)) {
        if (m_fHoldTimer != kHoldLocked) {
            m_iHoldAction = 1;
            m_fHoldTimer += fFrameTime;
            m_bRespawnRequest = m_fHoldTimer > kHoldTime;
            if (m_bRespawnRequest)
                UnlockAchievement(kAchievementRespawnHold);
        }
    } else if (m_iHoldAction == 0 || m_iHoldAction == 1) {
        m_iHoldAction = 0;
        m_fHoldTimer = 0.f;
    }

    // Restart from the last checkpoint: held 1 s, once per press.
    if (!IsButtonHeld(kRestartEvent)) {
        if (m_iHoldAction == 2 || m_iHoldAction == 0) {
            m_iHoldAction = 0;
            m_fHoldTimer = 0.f;
        }
        return;
    }
    if (!bRacing || !pRace->CanRestartFromCheckpoint() || m_fHoldTimer == kHoldLocked ||
        (m_iHoldAction != 0 && m_iHoldAction != 2))
        return;
    m_iHoldAction = 2;
    m_fHoldTimer += fFrameTime;
    if (m_fHoldTimer <= kHoldTime)
        return;
    m_fHoldTimer = kHoldLocked;
    pRace->RestartFromCheckpoint();
    QorHUD::PlaySnapshotUsed();
    m_paceNotesBox.Restart(); // the box may follow the car back
    UnlockAchievement(kAchievementRestart);
    if (auto* pStats = dynamic_cast<QorVehicleRaceStats*>(m_pRaceStats))
        ++pStats->m_iRestartCount;
}

void QorVehicle::UpdateCollisionGrace(float fFrameTime)
{
    if (m_fCollisionGraceTimer <= 0.f)
        return;
    m_fCollisionGraceTimer -= fFrameTime;
    if (m_fCollisionGraceTimer > 0.f || !m_pRigidBody)
        return;
    // A car put back where another car is passing would turn solid inside it and both would
    // be thrown apart: the grace lasts until the other car has gone by.
    if (!IsClearOfOtherCars()) {
        m_fCollisionGraceTimer = kCollisionGraceRecheck;
        return;
    }
    m_pRigidBody->SetDisableCollision(false);
    // a network race keeps the parts whole until it is under way
    const QorRace* pRace = GetRecoveryRace();
    if (!IsNetworkSessionActive() || (pRace && pRace->GetState() >= Va2Race::STATE_RACING))
        SetBreakableDamage(GetOwner(), true);
}

void QorVehicle::CheckWrongWayAndDistance()
{
    const QorRace* pRace = GetRecoveryRace();
    if (!pRace || pRace->GetState() != Va2Race::STATE_RACING || m_bGhost ||
        m_control.GetIntValue() == Va2ControlKind::Network)
        return;
    if (pRace->m_bReverseRespawnEnable && m_fWrongWayTime > pRace->m_fReverseTimeBeforeRespawn) {
        Respawn();
        if (m_pVehicleSDK)
            m_pVehicleSDK->ResetDynamics();
    }
    if (!m_pRacingLine || m_pRacingLine->GetSegmentCount() == 0 || !GetOwner())
        return;
    const Math::Vector3 position = GetOwner()->GetPos();
    // the line's point at the car's own distance along it: that distance lies in (or next to)
    // the segment the car was projected on
    const GameServices::SplinePosition onLine = GetLineTracker().Project(*m_pRacingLine, position);
    int iSegmentHint = onLine.iSegment;
    const Math::Vector3 point = m_pRacingLine->GetPointAtDistance(onLine.fDistance, iSegmentHint);
    const float fAllowed = pRace->m_fSplineSquareDistanceRespawn + m_fDistanceRespawnMargin;
    if (pRace->m_bDistanceRespawnEnable && (position - point).LengthSquared() > fAllowed * fAllowed) {
        Respawn();
        if (m_pVehicleSDK)
            m_pVehicleSDK->ResetDynamics();
    }
}

void QorVehicle::CheckUpsideDown(float fFrameTime)
{
    const bool bOnItsRoof = GetOwner() && GetOwner()->GetWorldTransform().zAxis.z < 0.f;
    if (!bOnItsRoof || !m_bContact || m_bWheelsGroundedLastFrame) {
        m_fUpsideDownTimer = 0.f;
        return;
    }
    m_fUpsideDownTimer += fFrameTime;
    if (m_fUpsideDownTimer > kUpsideDownTime) {
        Respawn();
        m_fUpsideDownTimer = 0.f;
    }
}

void QorVehicle::CheckStuck(float fFrameTime)
{
    const bool bPedal = IsAcceleratorPressed() || IsBrakePressed();
    if (!m_bContact || !bPedal || GetLinearVelocity().Length() >= kStuckSpeed) {
        m_uStuckDirections = 0;
        m_fStuckTimer = 0.f;
        return;
    }
    const bool bReverse = m_pVehicleSDK && m_pVehicleSDK->m_driveInputs.m_bReverseEngaged;
    m_uStuckDirections |= bReverse ? kStuckReverse : kStuckForward;
    m_fStuckTimer += fFrameTime;
    if (m_uStuckDirections == (kStuckForward | kStuckReverse) && m_fStuckTimer > kStuckTime) {
        Respawn();
        m_fStuckTimer = 0.f;
    }
}

void QorVehicle::EnterWater(const Math::Vector4& color, const Math::Vector4& plane)
{
    Va2PhysicWheel* apWheels[4] = {};
    GetWheelComponents(apWheels);
    for (int i = 0; i < 2; ++i) { // the front wheels
        if (!apWheels[i] || !apWheels[i]->GetOwner())
            return;
        Math::Vector3 p = apWheels[i]->GetOwner()->GetPos();
        p.z -= apWheels[i]->GetWheelRadius() - kWheelWaterClearance;
        if (plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w > 0.f)
            return;
    }
    m_vWaterColor = color;
    m_bInWater = true;
}
