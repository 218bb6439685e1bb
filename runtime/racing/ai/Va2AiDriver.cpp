#include "runtime/racing/ai/Va2AiDriver.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Clock.h"
#include "platform/engine/GameContext.h"
#include "platform/math/CatmullSpline.h"
#include "platform/math/Matrix34.h"
#include "platform/object/Actor.h"
#include "runtime/racing/ai/Va2AISettings.h"
#include "runtime/racing/ai/Va2AiPid.h"
#include "runtime/racing/paths/Va2FastPath.h"
#include "runtime/racing/paths/Va2Geometry.h"
#include "runtime/racing/race/Va2RaceManager.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"
#include "runtime/racing/vehicle/Va2Controller.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"

using namespace Brenmor;
using Math::Vector3;

namespace {

constexpr float kDegToRad = 0.01745f; // as the angle settings are read
constexpr float kRailCloseIn = 5.f;   // m off the line within which rail mode keeps the offset

float FrameTime()
{
    const Game::GameContext* pContext = Game::GameContext::s_pInstance;
    return pContext ? pContext->GetTime() : 0.f;
}

bool IsControl(const Va2Vehicle& vehicle, int iKind) { return vehicle.GetControl().GetIntValue() == iKind; }

// Chassis speed of the first car of the race (the pace rail mode keeps up with).
float LeadChassisSpeed()
{
    const Va2RaceManager* pManager = Va2RaceManager::s_pSingletonInstance;
    if (!pManager || pManager->m_aVehicles.empty() || !pManager->m_aVehicles.front())
        return 0.f;
    return pManager->m_aVehicles.front()->GetChassisSpeed();
}

} // namespace

Va2AiDriver::Va2AiDriver(Va2AISettings* pSettings, bool bDefaultSettings)
    : m_pSettings(pSettings), m_bDefaultSettings(bDefaultSettings)
{
}

Va2AiDriver::~Va2AiDriver()
{
    Release();
    SetController(nullptr);
}

Va2Vehicle* Va2AiDriver::GetVehicle() const { return m_pController ? m_pController->GetVehicle() : nullptr; }

uint32_t Va2AiDriver::NowMs()
{
    const Core::Clock* pClock = Core::GetClock();
    return pClock ? static_cast<uint32_t>(static_cast<int64_t>(pClock->GetCurrentClockPrecise() * 1000.0)) : 0u;
}

void Va2AiDriver::SetController(Va2VirtualController* pController)
{
    if (Va2Vehicle* pOld = GetVehicle(); pOld && pOld->m_pVehicleSDK)
        pOld->m_pVehicleSDK->RemoveCollisionListener(this);
    m_pController = pController;
    if (Va2Vehicle* pNew = GetVehicle(); pNew && pNew->m_pVehicleSDK)
        pNew->m_pVehicleSDK->AddCollisionListener(this);
}

void Va2AiDriver::Init()
{
    m_pPid = std::make_unique<Va2AiPid>(m_pSettings);
    m_pListenedVehicle = GetVehicle();
    if (m_pListenedVehicle) {
        m_pListenedVehicle->AddListener(VA2_VEHICLE_EVENT_STATE_CHANGED, this);
        m_pListenedVehicle->AddListener(VA2_VEHICLE_EVENT_CONTROL_CHANGED, this);
        m_pListenedVehicle->AddListener(VA2_VEHICLE_EVENT_TELEPORTED, this);
    }
}

void Va2AiDriver::Release()
{
    m_pPid.reset();
    if (m_pListenedVehicle) {
        m_pListenedVehicle->RemoveListener(VA2_VEHICLE_EVENT_STATE_CHANGED, this);
        m_pListenedVehicle->RemoveListener(VA2_VEHICLE_EVENT_CONTROL_CHANGED, this);
        m_pListenedVehicle->RemoveListener(VA2_VEHICLE_EVENT_TELEPORTED, this);
        m_pListenedVehicle = nullptr;
    }
}

void Va2AiDriver::OnVehicleEvent(const Va2VehicleEvent& event, void* pData)
{
    // Teleports (rail mode makes one every frame) and control changes leave the driver as
    // it is; a state change of its own car starts its sequence again.
    if (event.iKind != VA2_VEHICLE_EVENT_STATE_CHANGED || !pData)
        return;
    const auto* pPayload = static_cast<const Va2VehicleStateEvent::Payload*>(pData);
    if (!pPayload->pVehicle || pPayload->pVehicle != GetVehicle())
        return;
    m_projection.SetInvalid();
    m_fRailSpeed = 0.f;
    m_bRailRestart = false;
    m_iMode = MODE_STOPPED;
    m_iPreviousMode = MODE_STOPPED;
    m_fJamTime = 0.f;
    m_fAntiJamTimer = 0.f;
}

void Va2AiDriver::Reset()
{
    m_fRailSpeed = 0.f;
    m_bRailRestart = false;
    m_fJamTime = 0.f;
    m_iMode = MODE_STOPPED;
    m_fWrongWayTime = 0.f;
    m_iPreviousMode = MODE_STOPPED;
    m_fAntiJamTimer = 0.f;
    for (uint32_t& uTime : m_auCollisionTimes)
        uTime = 0;
    m_iCollisionIndex = 0;
}

void Va2AiDriver::OnCollision()
{
    m_auCollisionTimes[m_iCollisionIndex] = NowMs();
    m_iCollisionIndex = (m_iCollisionIndex + 1) % kCollisionRing;
    m_fAntiReverseTimer = 0.f;
}

float Va2AiDriver::GetSteering() const { return m_pController ? m_pController->GetSteering() : 0.f; }

float Va2AiDriver::GetAcceleration() const { return m_pController ? m_pController->GetThrottleBrake() : 0.f; }

float Va2AiDriver::GetForecastTime() const
{
    if (!m_pSettings)
        return 0.f;
    const Va2AISettings& s = *m_pSettings;
    if (!s.m_bUseSpeedForecastTime)
        return s.m_fForecastTime;
    const Va2Vehicle* pVehicle = GetVehicle();
    const float fTop = pVehicle ? pVehicle->GetTopSpeedKmh() : 0.f;
    const float fRatio = fTop > 0.f ? pVehicle->GetForwardSpeedKmh() / fTop : 0.f;
    const float fSpan = s.m_fForecastTimeMax - s.m_fForecastTimeMin;
    return s.m_bForecastFarthest ? s.m_fForecastTimeMin + fRatio * fSpan : s.m_fForecastTimeMin + (1.f - fRatio) * fSpan;
}

float Va2AiDriver::GetForecastDistance() const
{
    const Va2Vehicle* pVehicle = GetVehicle();
    const float fMin = m_pSettings ? m_pSettings->m_fMinForecastDist : 0.f;
    float fLook = GetForecastTime() * (pVehicle ? pVehicle->GetAbsForwardSpeed() : 0.f);
    if (fLook > 1000.f)
        fLook = fMin;
    if (fLook < fMin)
        fLook = fMin;
    return m_projection.m_fDistanceAlong + fLook;
}

void Va2AiDriver::PlaceAim(const GameServices::CatmullSpline& spline, float fDistance)
{
    // the point data GetPosDirAtDistance also interpolates is read by nobody here
    if (m_aim.pSpline != &spline || m_aim.uBuildId != spline.GetBuildId())
        m_aim.iSegment = -1;
    const GameServices::SplinePosition position = spline.DistanceToPosition(fDistance, m_aim.iSegment);
    int iSegment = position.iSegment < 0 ? 0 : position.iSegment;
    float t = position.fT;
    if (const int iSegments = spline.GetSegmentCount(); iSegments > 0) {
        iSegment = std::clamp(iSegment, 0, iSegments - 1);
        t = std::clamp(t, 0.f, 1.f);
    }
    m_vAimPoint = spline.GetPointOnSegment(iSegment, t);
    m_vAimDirection = spline.GetTangentOnSegment(iSegment, t);
    m_aim.pSpline = &spline;
    m_aim.uBuildId = spline.GetBuildId();
    m_aim.fDistance = fDistance;
    m_aim.iSegment = iSegment;
    m_aim.direction = m_vAimDirection;
}

float Va2AiDriver::CosOf(SettingCos& cache, float fDegrees)
{
    // (a NaN setting is never the one known: its cosine, NaN too, is taken every time)
    if (!cache.bKnown || cache.fDegrees != fDegrees) {
        cache.fDegrees = fDegrees;
        cache.fCos = std::cos(fDegrees * kDegToRad);
        cache.bKnown = true;
    }
    return cache.fCos;
}

void Va2AiDriver::ClearRecovery()
{
    m_fJamTime = 0.f;
    m_fAntiJamTimer = 0.f;
}

bool Va2AiDriver::HasRunOutOfLine() const
{
    // the curve driven along decides: the AI path set marks every line closed for its polygon
    // distance, while a stage's curve stays open (its end lies past the finish)
    const GameServices::CatmullSpline* pSpline = m_pPath ? m_pPath->GetSpline() : nullptr;
    if (!pSpline || pSpline->IsClosed() || !m_projection.IsValid())
        return false;
    const float fLength = m_pPath->GetLength();
    return fLength > 0.f && m_projection.m_fDistanceAlong >= fLength - kLineEndMargin;
}

void Va2AiDriver::UpdateTimers()
{
    Va2Vehicle* pVehicle = GetVehicle();
    if (!pVehicle || !m_pSettings || IsControl(*pVehicle, Va2ControlKind::Network))
        return;
    const Va2AISettings& s = *m_pSettings;
    const float dt = FrameTime();
    const GameServices::Actor* pActor = pVehicle->GetOwner();

    // Held at a stand (on the grid, or past the finish at the end of its line): the car is
    // where it should be. Counting on would have it sent back to the road every big-jam
    // period for standing still, for as long as the stage stays loaded.
    const bool bHeld = m_iMode == MODE_STOPPED || HasRunOutOfLine();
    if (bHeld) {
        m_fJamTime = 0.f;
        m_fAntiJamTimer = 0.f;
        m_fBigJamTime = 0.f;
        m_fBigJamClock = 0.f;
        m_fWrongWayTime = 0.f;
        m_fAntiReverseTimer = 0.f;
        if (pActor)
            m_vBigJamPosition = pActor->GetWorldTransform().translation;
    } else if (!pVehicle->GetState(0)) {
        if (m_iPreviousMode == MODE_RAIL && m_iMode != MODE_RAIL)
            m_fRailSpeed = 0.f;
        if (m_iMode == MODE_RAIL && m_pPath) {
            UpdateRail(dt);
        } else if (pActor) {
            const Math::Matrix34 world = pActor->GetWorldTransform();
            const Vector3 position = world.translation;
            // Big jam: hardly any progress over a whole window.
            m_fBigJamClock += dt;
            if (m_fBigJamClock > s.m_fBigJamCheck) {
                const float fReach = s.m_fBigJamSpeed * s.m_fBigJamCheck;
                if (Math::VectorDistanceSquare(position, m_vBigJamPosition) < fReach * fReach &&
                    pVehicle->GetTopSpeed() > s.m_fBigJamSpeed && IsControl(*pVehicle, Va2ControlKind::AI))
                    m_fBigJamTime += s.m_fBigJamCheck;
                else
                    m_fBigJamTime = 0.f;
                m_fBigJamClock = 0.f;
                m_vBigJamPosition = position;
            }
            // Jam: pressed against something while slow, in race mode only.
            if (m_iMode == MODE_RACE) {
                const uint32_t uNow = NowMs();
                const uint32_t uWindow = static_cast<uint32_t>(s.m_fCollisionCheck * 1000.f);
                bool bJammed = true;
                for (uint32_t uTime : m_auCollisionTimes)
                    if (uTime + uWindow < uNow)
                        bJammed = false;
                if (m_fJamTime < 0.f)
                    m_fJamTime += dt;
                else if (bJammed && pVehicle->GetChassisSpeed() < s.m_fJamSpeed && pVehicle->GetTopSpeed() > s.m_fJamSpeed)
                    m_fJamTime += dt;
                else
                    m_fJamTime = 0.f;
            }
            // Wrong way: the nose turned away from the line's direction at the aim point. The aim
            // point lies on the line, placed there this frame with that direction: no search of
            // the whole line is needed to find it again.
            if (m_projection.IsValid() && m_pPath) {
                const Vector3 forward = -world.yAxis;
                const float d = m_vAimDirection.Dot(forward);
                if (d < CosOf(m_reverseCos, s.m_fReverseDot))
                    m_fWrongWayTime += dt;
                else
                    m_fWrongWayTime = 0.f;
                if (d > CosOf(m_stopReverseCos, s.m_fStopAntiReverseDot))
                    m_fAntiReverseTimer = 0.f;
            }
        }
    }

    // Triggers.
    if (!bHeld && m_fBigJamTime >= s.m_fAntiBigJamStart) {
        pVehicle->RequestReset();
        m_fBigJamTime = -s.m_fAntiBigJamReload;
    }
    if (!bHeld && m_fJamTime > s.m_fAntiJamStart) {
        m_fAntiJamTimer = s.m_fAntiJamDelay;
        m_fJamTime = -s.m_fAntiJamReload;
    }
    if (!bHeld && m_fWrongWayTime >= s.m_fAntiReverseStart) {
        m_fAntiReverseTimer = s.m_fAntiReverseDelay;
        m_fWrongWayTime = -s.m_fAntiReverseReload;
    }
    // Count-downs.
    if (m_fAntiJamTimer > 0.f)
        m_fAntiJamTimer -= dt;
    if (m_fAntiReverseTimer > 0.f)
        m_fAntiReverseTimer -= dt;
    if (m_iMode == MODE_START && m_fStartTimer > 0.f)
        m_fStartTimer -= dt;
    if (m_fForcedPedalTime > 0.f)
        m_fForcedPedalTime -= dt;
}

void Va2AiDriver::UpdateRail(float dt)
{
    Va2Vehicle* pVehicle = GetVehicle();
    GameServices::Actor* pActor = pVehicle ? pVehicle->GetOwner() : nullptr;
    if (!pActor)
        return;
    if (m_iPreviousMode != MODE_RAIL || !m_projection.IsValid()) {
        m_bRailRestart = true;
        m_fRailSpeed = pVehicle->GetChassisSpeed();
    }
    const Vector3 position = pActor->GetWorldTransform().translation;
    m_pPath->Project(position, m_projection, pVehicle->GetLineTracker());
    const Vector3 p0 = m_projection.m_vNearestPoint;
    // The rail never slows: it keeps up with the race's first car at a third of its speed per second.
    const float v = std::max(LeadChassisSpeed(), m_fRailSpeed);
    if (v > m_fRailSpeed)
        m_fRailSpeed = std::min(m_fRailSpeed + dt * v / 3.f, v);
    if (!m_projection.IsValid())
        return;
    const Vector3 p1 = m_pPath->MoveOnPath(m_projection, dt * m_fRailSpeed * (1.f + pVehicle->GetTotalHandicap()));
    Vector3 target = p1;
    if (m_bRailRestart) {
        // Entering off the line: keep the sideways offset within 5 m, close in slowly beyond.
        target = position + (p1 - p0);
        Vector3 toLine = p1 - target;
        const float fGap = FastNormalize(toLine);
        const float fStep = fGap > kRailCloseIn ? dt / 3.f : 0.f;
        if (fGap < fStep) {
            m_bRailRestart = false;
            target = p1;
        } else {
            target += toLine * fStep;
        }
    }
    const Vector3 d = m_projection.m_vDirection;
    const Vector3 z{0.f, 0.f, 1.f};
    Vector3 side = z.Cross(d);
    if (const float fLength = side.Length(); fLength > 0.f)
        side = side / fLength;
    Math::Matrix34 pose;
    pose.xAxis = side;
    pose.yAxis = -d;
    pose.zAxis = d.Cross(side);
    pVehicle->Teleport(target, pose.ToQuaternion());
}
