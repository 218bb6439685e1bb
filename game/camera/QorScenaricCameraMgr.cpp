/*
 * Directs the replay by switching between trackside cameras placed in the level and views mounted
 * on the car, and holds a tool for measuring view offsets. Start collects the trackside cameras
 * and SetActive resets the director; Manage then runs it while the choice is automatic.
 * RunDirector picks a trackside camera by the car's distance along the racing line, NextTvView
 * fills the time between with a shuffled mounted view, and both pass through ApplyView, as does
 * CycleCamera for manual choices. m_iTvKey tells the two states apart: -1 during a trackside shot,
 * otherwise the mounted view on show.
 */
#include "game/camera/QorScenaricCameraMgr.h"

#include "game/camera/QorGameCameraViews.h"
#include "game/vehicle/QorVehicle.h"
#include "platform/core/Log.h"
#include "platform/engine/GameContext.h"
#include "platform/math/CatmullSpline.h"
#include "platform/object/Actor.h"
#include "platform/object/MemberMap.h"
#include "platform/object/ValueTypes.h"
#include "runtime/racing/camera/Va2CameraModeMgr.h"
#include "runtime/racing/camera/Va2ScenaricCamera.h"
#include "runtime/racing/camera/Va2ScenaricFollowCameraMode.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"

#include <algorithm>
#include <cmath>
#include <utility>

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(QorScenaricCameraMgr, "QorScenaricCameraMgr", Brenmor::GameServices::Component)
QMU_IMPLEMENT_TYPE(QorCameraTargetOffsetTool, "QorCameraTargetOffsetTool", Brenmor::GameServices::Component)

QorScenaricCameraMgr* QorScenaricCameraMgr::s_pSingletonInstance = nullptr;

namespace {

constexpr float kDegreesToRadians = 0.017453293f;
constexpr int kChoiceCount = 6; // automatic, Bumper, Bonnet, Cockpit, chase, chase

QorVehicle* AsGameCar(Va2Vehicle* pVehicle) { return dynamic_cast<QorVehicle*>(pVehicle); }

} // namespace

QorScenaricCameraMgr::QorScenaricCameraMgr(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc)
    : Component(owner, desc), m_random(Math::GetEngineRandom().GetState())
{
    using V = QorGameCameraViewId;
    // Key 0 is left out because choice 0 means automatic, where ApplyView reads m_tvViews instead.
    m_choiceViews = {{1, V::Bumper}, {2, V::Bonnet}, {3, V::Cockpit}, {4, V::Follow}, {5, V::Follow}};
    m_tvViews = {{0, V::EquipName},    {1, V::FrontRightTire}, {2, V::ReverseBumperLeft},
                 {3, V::GoProCockpit2}, {4, V::ReverseBumper},  {5, V::LeftWindow},
                 {6, V::Helicopter},    {7, V::ReverseBonnet},  {8, V::Top}};
    s_pSingletonInstance = this;
}

QorScenaricCameraMgr::~QorScenaricCameraMgr()
{
    // A newer instance may have taken the pointer over, and it must stay registered.
    if (s_pSingletonInstance == this)
        s_pSingletonInstance = nullptr;
}

void QorScenaricCameraMgr::RegisterMembers()
{
    Brenmor::Core::MemberTable<QorScenaricCameraMgr> t;
    if (!t.IsNew())
        return;
    t.Field("MinTimeRandom", &QorScenaricCameraMgr::MinTimeRandom);
    t.Field("MaxTimeRandom", &QorScenaricCameraMgr::MaxTimeRandom);
}

int QorScenaricCameraMgr::PostObjectInit(Brenmor::GameServices::CreationDesc& desc)
{
    if (const int iResult = Component::PostObjectInit(desc))
        return iResult;
    RegisterCallback(GameServices::CALLBACK_MANAGE);
    // the Top view is never drawn: the order holds the TV keys 0 to 7 only
    m_tvOrder = {0, 1, 2, 3, 4, 5, 6, 7};
    return 0;
}

int QorScenaricCameraMgr::Start(Brenmor::Game::GameContext& context)
{
    // Only direct children are searched. Their order matters: RunDirector tests the cameras in
    // this order and takes the first one in range.
    m_cameras.clear();
    if (GameServices::Actor* pOwner = GetOwner())
        for (GameServices::Actor* pChild : pOwner->GetChildren())
            if (auto* pCamera = GameServices::GetComponent<Va2ScenaricCamera>(pChild))
                m_cameras.push_back(pCamera);
    m_pFollowMode = context.IsComponentSkip() ? nullptr : FollowMode();
    return 0;
}

int QorScenaricCameraMgr::Stop(Brenmor::Game::GameContext&)
{
    m_cameras.clear();
    m_pFollowMode = nullptr;
    return 0;
}

// Fetches the mode again on each call instead of relying on the stored pointer. The result is null
// in edit mode or without a manager, so callers must test it.
Va2ScenaricFollowCameraMode* QorScenaricCameraMgr::FollowMode()
{
    const Game::GameContext* pContext = Game::GameContext::s_pInstance;
    const Va2CameraModeMgr* pCameras = Va2CameraModeMgr::s_pInstance;
    // the manager's scenaric slot holds the "ScenaricFollow" mode it made for it, or nothing
    m_pFollowMode = pCameras && !(pContext && pContext->IsComponentSkip())
                        ? static_cast<Va2ScenaricFollowCameraMode*>(pCameras->GetMode(Va2CameraModeMgr::MODE_SCENARIC_FOLLOW))
                        : nullptr;
    return m_pFollowMode;
}

void QorScenaricCameraMgr::SetActive(bool bActive)
{
    m_bActive = bActive;
    m_bAutomatic = bActive;
    m_iChoice = 0;
    Va2CameraModeMgr* pCameras = Va2CameraModeMgr::s_pInstance;
    Va2Vehicle* pTarget = pCameras ? pCameras->GetTargetVehicle() : nullptr;
    if (!pTarget)
        return;
    if (bActive) {
        const QorGameCameraViews* pViews = GameServices::GetComponent<QorGameCameraViews>(pTarget->GetOwner());
        // A handle is kept in place of a pointer, and CarViews looks it up at each use; 0 stands
        // for a car without views.
        m_uCarViewsHandle = pViews ? pViews->GetHandleId() : 0u;
        ShuffleTvOrder();
        // NextTvView increments first, so -1 makes it open with place 0 of the fresh order.
        m_iTvPosition = -1;
        m_bStarted = false;
        return;
    }
    // back to the player's chase camera: a car has no Follow entry, so no view stays current
    if (QorGameCameraViews* pViews = CarViews())
        pViews->SelectViewById(QorGameCameraViewId::Follow);
    if (QorVehicle* pCar = AsGameCar(pTarget))
        pCar->SetCameraView(QorGameCameraViewId::Follow);
}

int QorScenaricCameraMgr::Manage(Brenmor::Game::GameContext& context)
{
    if (context.IsComponentSkip() || !m_bActive || !m_bAutomatic)
        return 0;
    const float fSeconds = context.GetTime();
    RunDirector(fSeconds);
    // The hold clock runs only while a mounted view is on; a trackside shot lasts until the car
    // leaves its range.
    if (m_iTvKey >= 0) {
        m_fElapsed += fSeconds;
        if (m_fElapsed > m_fHoldTime)
            NextTvView();
    }
    return 0;
}

void QorScenaricCameraMgr::RunDirector(float fSeconds)
{
    Va2CameraModeMgr* pCameras = Va2CameraModeMgr::s_pInstance;
    Va2Vehicle* pTarget = pCameras ? pCameras->GetTargetVehicle() : nullptr;
    const QorVehicle* pCar = AsGameCar(pTarget);
    const GameServices::CatmullSpline* pLine = pCar ? pCar->m_pRacingLine : nullptr;
    if (!pLine || pLine->GetSegmentCount() == 0 || !pTarget->GetOwner())
        return;
    const Math::Vector3 carPos = pTarget->GetOwner()->GetPos();
    const float fAlong = pTarget->GetLineTracker().Project(*pLine, carPos).fDistance;
    Va2ScenaricFollowCameraMode* pFollow = FollowMode();
    const Va2ScenaricCamera* pCurrent = pFollow ? pFollow->GetScenaricCamera() : nullptr;

    for (Va2ScenaricCamera* pCamera : m_cameras) {
        if (!pCamera || !pCamera->m_bIsEnabled)
            continue;
        const float fRange = pCamera->m_fTriggerRange;
        // The range reaches both ways along the line and includes its ends: a camera at 500 m with
        // a range of 30 covers 470 to 530.
        const float fLo = pCamera->GetDistanceAlong() - fRange;
        const float fHi = pCamera->GetDistanceAlong() + fRange;
        if (fLo <= fAlong && fAlong <= fHi) {
            const bool bNew = pCamera != pCurrent;
            const float fDistance =
                pCamera->GetOwner() ? Math::VectorDistance(carPos, pCamera->GetOwner()->GetPos()) : 0.f;
            // Drawn once per shot, so the zoom style does not flip while the camera is on.
            if (bNew)
                m_iZoomStyle = static_cast<int>(m_random.NextUInt32() % 2u);
            if (m_iZoomStyle == 1) {
                // a fixed picture size: the car fills about the same part of the frame
                const float fFov = fDistance > 0.f ? 7.f / fDistance * 90.f : 90.f;
                // At 14 m this gives 45 degrees; from 7 m inward it stays at 90 and from 42 m
                // outward at 15.
                m_fScenaricFov = std::clamp(fFov, 15.f, 90.f);
            } else {
                // zoomed in (15 degrees) while the car is a range away, opening to 90 as it comes within 2 m
                const float fDen = fRange - 2.f;
                // With a range of 30 the value is 0 at 30 m, 0.5 at 16 m and 1 at 2 m, so 15, 52.5
                // and 90 degrees. A range of exactly 2 would divide by zero and becomes a plain
                // inside-or-outside test.
                const float fGrow =
                    fDen != 0.f ? std::clamp((fRange - fDistance) / fDen, 0.f, 1.f) : (fRange - fDistance > 0.f ? 1.f : 0.f);
                const float fWanted = 75.f * fGrow + 15.f;
                // A new shot jumps to its angle because the old value belongs to another camera.
                // After that a step of 0.02 s closes 6 % of the gap, and the clamp stops steps
                // longer than a third of a second from overshooting.
                if (bNew)
                    m_fScenaricFov = fWanted;
                else
                    m_fScenaricFov += (fWanted - m_fScenaricFov) * std::clamp(3.f * fSeconds, 0.f, 1.f);
            }
            if (pFollow)
                pFollow->m_fFov = m_fScenaricFov * kDegreesToRadians;
            if (bNew) {
                pCameras->SetCurrentMode(Va2CameraModeMgr::MODE_SCENARIC_FOLLOW);
                if (pFollow) {
                    pFollow->SetScenaricCamera(pCamera);
                    pFollow->m_fFov = m_fScenaricFov * kDegreesToRadians; // whatever entering reset
                }
                m_iChoice = 0;
                // No mounted view has key -1: the hold clock stops, and ApplyView passes on
                // eGameCameraUndef.
                m_iTvKey = -1;
                ApplyView();
                m_bStarted = true;
            }
            break;
        }
        // Reached only when the shot's own camera is out of range. The search ends here, so a
        // camera later in the list can take over at the next step at the earliest.
        if (pCamera == pCurrent) {
            // the car has left the shot: a TV view at once, unless the chase camera already shows
            if (pCameras->GetCurrentModeIndex() != Va2CameraModeMgr::MODE_CHASE) {
                NextTvView();
                m_fElapsed = 0.f;
            }
            break;
        }
    }
    if (!m_bStarted) {
        m_bStarted = true;
        NextTvView();
    }
}

void QorScenaricCameraMgr::NextTvView()
{
    if (m_tvOrder.empty())
        return;
    ++m_iTvPosition;
    // A round shows the whole order before it is reshuffled; the last view of one round may come
    // first in the next.
    if (m_iTvPosition < 0 || m_iTvPosition >= static_cast<int>(m_tvOrder.size())) {
        ShuffleTvOrder();
        m_iTvPosition = 0;
    }
    m_iTvKey = m_tvOrder[static_cast<size_t>(m_iTvPosition)];
    // The 32-bit draw is scaled to at least 0 and below 1: with bounds of 4 and 8 s, a draw of
    // 2147483648 gives 0.5 and a hold of 6 s.
    const double dUnit = static_cast<double>(Math::gen_rand32()) * (1.0 / 4294967296.0);
    m_fHoldTime = MinTimeRandom + (MaxTimeRandom - MinTimeRandom) * static_cast<float>(dUnit);
    ApplyView();
    if (Va2CameraModeMgr* pCameras = Va2CameraModeMgr::s_pInstance)
        pCameras->SetCurrentMode(Va2CameraModeMgr::MODE_CHASE);
    // Forgetting the trackside camera makes the next one in range count as new, even if it is the
    // same.
    if (Va2ScenaricFollowCameraMode* pFollow = FollowMode())
        pFollow->SetScenaricCamera(nullptr);
    m_fElapsed = 0.f;
}

void QorScenaricCameraMgr::ApplyView()
{
    Va2CameraModeMgr* pCameras = Va2CameraModeMgr::s_pInstance;
    Va2Vehicle* pTarget = pCameras ? pCameras->GetTargetVehicle() : nullptr;
    QorGameCameraViews* pViews = CarViews();
    if (!pTarget || !pViews)
        return;
    int iView = QorGameCameraViewId::eGameCameraUndef;
    if (m_bAutomatic) {
        if (const auto it = m_tvViews.find(m_iTvKey); it != m_tvViews.end())
            iView = it->second;
    } else {
        if (const auto it = m_choiceViews.find(m_iChoice); it != m_choiceViews.end())
            iView = it->second;
        // Choices 4 and 5 both land here, and each asks the manager for its next view camera.
        if (iView == QorGameCameraViewId::Follow)
            pCameras->NextViewCamera();
    }
    pViews->SelectViewById(iView);
    if (QorVehicle* pCar = AsGameCar(pTarget))
        pCar->SetCameraView(iView);
}

void QorScenaricCameraMgr::CycleCamera()
{
    m_iChoice = (m_iChoice + 1) % kChoiceCount;
    if (m_iChoice < 0)
        m_iChoice = 0;
    // Manage does nothing while this is false, and m_iTvKey and m_fElapsed are left alone, so
    // returning to 0 resumes a mounted view with the hold time it had left.
    m_bAutomatic = m_iChoice == 0;
    if (m_iChoice != 0) {
        if (Va2CameraModeMgr* pCameras = Va2CameraModeMgr::s_pInstance)
            pCameras->SetCurrentMode(Va2CameraModeMgr::MODE_CHASE);
        if (Va2ScenaricFollowCameraMode* pFollow = FollowMode())
            pFollow->SetScenaricCamera(nullptr);
    }
    ApplyView();
}

QorGameCameraViews* QorScenaricCameraMgr::CarViews() const
{
    return m_uCarViewsHandle ? dynamic_cast<QorGameCameraViews*>(Component::FindByHandleId(m_uCarViewsHandle)) : nullptr;
}

void QorScenaricCameraMgr::ShuffleTvOrder()
{
    // Fisher-Yates from the back: of eight entries, place 7 swaps with one of 0 to 7, then place 6
    // with one of 0 to 6. A list of one or none is left alone.
    for (size_t i = m_tvOrder.size(); i > 1; --i) {
        const int j = m_random.IntInRange(0, static_cast<int>(i) - 1);
        std::swap(m_tvOrder[i - 1], m_tvOrder[static_cast<size_t>(j)]);
    }
}

QorCameraTargetOffsetTool::QorCameraTargetOffsetTool(Brenmor::GameServices::Actor& owner,
                                                     Brenmor::GameServices::CreationDesc& desc)
    : Component(owner, desc)
{
}

QorCameraTargetOffsetTool::~QorCameraTargetOffsetTool() = default;

void QorCameraTargetOffsetTool::RegisterMembers()
{
    Brenmor::Core::MemberTable<QorCameraTargetOffsetTool> t;
    if (!t.IsNew())
        return;
    t.Field("PositionOffset", &QorCameraTargetOffsetTool::m_positionOffset);
    t.Field("TargetOffset", &QorCameraTargetOffsetTool::m_targetOffset);
    t.Field("Vehicle", &QorCameraTargetOffsetTool::m_vehicle);
}

int QorCameraTargetOffsetTool::PostObjectInit(Brenmor::GameServices::CreationDesc& desc)
{
    if (const int iResult = Component::PostObjectInit(desc))
        return iResult;
    RegisterCallback(GameServices::CALLBACK_MANAGE);
    return 0;
}

int QorCameraTargetOffsetTool::Manage(Brenmor::Game::GameContext&)
{
    const GameServices::Actor* pVehicle = m_vehicle.GetEntity();
    const GameServices::Actor* pTool = GetOwner();
    if (!pVehicle || !pTool)
        return 0;
    const Math::Matrix34 toolWorld = pTool->GetWorldTransform();
    const Math::Matrix34 carWorld = pVehicle->GetWorldTransform();
    const Math::Quaternion carRotation = carWorld.ToQuaternion();
    // For a unit quaternion the conjugate is the inverse, so this turns world directions into the
    // car's frame. With car and tool unrotated, the car at (10, 0, 0) and the tool at (10, 1, -2),
    // the position offset is (0, 1, -2) and the target offset (0, 1, -3).
    const Math::Quaternion toCar = carRotation.Conjugate();
    const Math::Vector3 toolPos = toolWorld.translation;
    // the tool looks along its own -Z, as a camera does
    const Math::Vector3 lookPoint = toolPos + toolWorld.ToQuaternion().Rotate({0.f, 0.f, -1.f});
    m_positionOffset = toCar.Rotate(toolPos - carWorld.translation);
    // the point the tool aims at, in the car's frame: a mounted camera looks at its target
    // offset as a point of the car (the tool's look minus the car's forward axis is no point
    // the camera could use)
    m_targetOffset = toCar.Rotate(lookPoint - carWorld.translation);
    // the developer copies the offsets into the car's views file: each pair that moved by a
    // millimetre or more is logged
    auto moved = [](const Math::Vector3& a, const Math::Vector3& b) {
        return std::fabs(a.x - b.x) >= 0.001f || std::fabs(a.y - b.y) >= 0.001f || std::fabs(a.z - b.z) >= 0.001f;
    };
    // The comparison is with the last logged values, not the last frame's, so a slow drift is
    // still caught: 0.0004 a frame logs on the third frame.
    if (moved(m_positionOffset, m_loggedPositionOffset) || moved(m_targetOffset, m_loggedTargetOffset)) {
        QMU_LOG(Core::LOG_INFO, 0, "%s: PositionOffset %.3f %.3f %.3f, TargetOffset %.3f %.3f %.3f for %s",
                pTool->GetName().c_str(), m_positionOffset.x, m_positionOffset.y, m_positionOffset.z,
                m_targetOffset.x, m_targetOffset.y, m_targetOffset.z, pVehicle->GetName().c_str());
        m_loggedPositionOffset = m_positionOffset;
        m_loggedTargetOffset = m_targetOffset;
    }
    return 0;
}
