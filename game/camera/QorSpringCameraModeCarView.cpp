// The car-mounted views of the game's chase mode: bumper, bonnet, cockpit and the replay
// positions. The camera hangs on the car's physics pose by two offsets, its rotation and
// position are smoothed, it bobs with the suspension, the cockpit view blends its offsets
// by the player's first-person distance and lets the player turn the driver's head, and
// the field of view widens with speed.
#include <algorithm>
#include <cmath>

#include "game/camera/QorGameCameraViews.h"
#include "game/camera/QorSpringCameraMode.h"
#include "game/race/QorReplayManager.h"
#include "platform/object/Actor.h"
#include "platform/physics/PhysicActor.h"
#include "platform/physics/PhysicsManager.h"
#include "platform/physics/RigidBody.h"
#include "platform/vehicle/VehicleData.h"
#include "runtime/racing/camera/Va2CameraModeMgr.h"
#include "runtime/racing/paths/Va2Geometry.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"

using namespace Brenmor;
using Math::Quaternion;
using Math::Vector3;

namespace {

constexpr float kDegToRad = 0.017453293f;
// Measured against the average compression of the two front wheels: above this length the camera
// sinks, below it the camera rises.
constexpr float kRestJounce = 0.085f;      // m: suspension compression the bob is measured from
// Multiplied by the step length to give the weight passed to the rotation slerp, so this value and
// the physics step have to be tuned together.
constexpr float kRotationSmoothing = 70.f; // 1/s
constexpr float kHeightRate = 75.f;        // 1/s
constexpr float kBonnetHeightRate = 85.f;  // 1/s
constexpr float kPlaneRate = 85.f;         // 1/s

// False as well when no replay manager exists, so the caller then uses the driving amplitude of
// the bob.
bool IsReplayPlaying()
{
    const QorReplayManager* pReplay = QorReplayManager::s_pSingletonInstance;
    return pReplay && pReplay->GetState() == QorReplayManager::STATE_REPLAY;
}

// These two views follow the car's height a little faster and have their lag along the car's
// length removed.
bool IsBonnet(int iView)
{
    return iView == QorGameCameraViewId::Bonnet || iView == QorGameCameraViewId::ReverseBonnet;
}

// Views mounted on the body itself bob less than those on a bumper.
bool IsBodyMounted(int iView)
{
    // A view missing from this list takes the middle bob amplitude of 0.35, both in a race and in
    // a replay, so a new view needs a decision here.
    switch (iView) {
    case QorGameCameraViewId::Bonnet:
    case QorGameCameraViewId::GoProCockpit2:
    case QorGameCameraViewId::ReverseBonnet:
    case QorGameCameraViewId::ReverseBumper:
    case QorGameCameraViewId::Cockpit:
    case QorGameCameraViewId::Top:
        return true;
    default:
        return false;
    }
}

// Compares component by component, not by angle: q and -q describe the same rotation but do not
// count as equal here.
bool QuaternionsWithin(const Quaternion& a, const Quaternion& b, float fTolerance)
{
    return std::fabs(a.x - b.x) <= fTolerance && std::fabs(a.y - b.y) <= fTolerance &&
           std::fabs(a.z - b.z) <= fTolerance && std::fabs(a.w - b.w) <= fTolerance;
}

// Actor 0 of the rigid body stands for the car's body. The result is null without a vehicle or a
// rigid body, and UpdateCarView then falls back on the owner's transform.
const Physics::PhysicActor* Chassis(const Va2Vehicle* pVehicle)
{
    return pVehicle && pVehicle->m_pRigidBody ? pVehicle->m_pRigidBody->GetPhysicActor(0) : nullptr;
}

} // namespace

// The smoothed view ends up in m_carViewMatrix, from which UpdateCarView starts each frame. The
// smoothing state lives in m_smoothedViewRotation and m_prevEye, which the head look does not
// touch, so turning the head does not feed back into it.
void QorSpringCameraMode::ComputeCarViewMatrix(Va2Vehicle* pVehicle, float fDt, const Math::Matrix34& pose)
{
    const QorGameCameraViews* pViews = GetViews();
    const QorGameCameraViews::View* pEntry = pViews ? pViews->GetCurrentEntry() : nullptr;
    if (!pEntry)
        return;
    const int iView = pEntry->view.GetIntValue();
    Vector3 position = pEntry->positionOffset;
    Vector3 target = pEntry->targetOffset;
    m_fNear = pEntry->fNearClip;
    m_fFrontNear = pEntry->fFrontNearClip;
    m_fFrontFar = pEntry->fFrontFarClip;
    m_bFrontPassEnabled = pEntry->bEnableFrontPass;

    // The remaining views set neither the listener offset nor the blur here and keep what was
    // there before.
    if (iView == QorGameCameraViewId::Bumper) {
        m_listenerOffset = {0.f, 0.5f, 0.f};
        m_pActiveBlur = &GetBlurSettings(BLUR_BUMPER);
    } else if (iView == QorGameCameraViewId::Cockpit) {
        // the player's seat distance: nearest, middle and farthest set-ups, blended
        const float g = m_fFirstPersonAdjustment;
        // Two linear pieces that meet at the middle set-up: 0.25 gives t = 0.5, halfway from
        // nearest to middle, and 0.75 gives t = 0.5, halfway from middle to farthest.
        if (g < 0.5f) {
            const float t = 2.f * g;
            position = pEntry->positionOffsetMin + (pEntry->positionOffsetMedium - pEntry->positionOffsetMin) * t;
            target = pEntry->targetOffsetMin + (pEntry->targetOffsetMedium - pEntry->targetOffsetMin) * t;
        } else {
            const float t = 2.f * (g - 0.5f);
            position = pEntry->positionOffsetMedium + (pEntry->positionOffsetMax - pEntry->positionOffsetMedium) * t;
            target = pEntry->targetOffsetMedium + (pEntry->targetOffsetMax - pEntry->targetOffsetMedium) * t;
        }
    }

    // The offsets are in the car's own space. Taking the pose's up axis for the look-at makes the
    // view roll and pitch with the car.
    const Vector3 eye = pose.TransformPoint(position);
    const Vector3 lookAt = pose.TransformPoint(target);
    const Math::Matrix34 view = MakeLookAtMatrix(eye, lookAt, pose.zAxis);
    if (!view.IsValid())
        return; // a non-finite offset or pose: the last view stays, the smoothing unharmed
    m_matrix = view;
    const Quaternion q = m_matrix.ToQuaternion();
    const Vector3 place = m_matrix.translation;

    // Without this jump the camera would glide across from the place of the previous view.
    if (pViews->GetCurrentViewId() != m_iCurrentView) {
        // a new view starts where it belongs, then smooths from there
        m_iCurrentView = pViews->GetCurrentViewId();
        m_smoothedViewRotation = q;
        m_prevEye = place;
    }
    Math::Quaternion smoothed;
    QuaternionSlerp(smoothed, q, m_smoothedViewRotation, kRotationSmoothing * fDt);
    m_smoothedViewRotation = smoothed;

    // bob with the front suspension
    float fJounce = 0.f;
    // Without the vehicle SDK the compression counts as zero, which gives a constant lift: 0.085 m
    // times the amplitude, about 0.013 m at 0.15.
    if (pVehicle && pVehicle->m_pVehicleSDK)
        fJounce = 0.5f * (pVehicle->m_pVehicleSDK->m_wheelQueryResults[0].suspJounce +
                          pVehicle->m_pVehicleSDK->m_wheelQueryResults[1].suspJounce);
    const Vector3 bob = pose.zAxis * (kRestJounce - fJounce);
    const float fAmplitude = IsBodyMounted(iView) ? (IsReplayPlaying() ? 0.6f : 0.15f) : 0.35f;
    // Only the vertical part of the bob is used, so it fades as the car tips onto its side.
    // Example: a compression of 0.065 m on level ground at amplitude 0.15 lifts the camera by 0.02
    // * 0.15 = 0.003 m.
    const float fHeight = place.z + bob.z * fAmplitude;

    Vector3& smoothedPlace = m_prevEye;
    const float fHeightRate = IsBonnet(iView) ? kBonnetHeightRate : kHeightRate;
    // Each step closes the fraction rate * fDt of the gap, 0.75 for a rate of 75 and a step of
    // 0.01 s. The product has to stay below 1 for the camera to approach without overshooting, so
    // fDt is the short physics step and not the frame time.
    smoothedPlace.z += (fHeight - smoothedPlace.z) * fHeightRate * fDt;
    smoothedPlace.x += (place.x - smoothedPlace.x) * kPlaneRate * fDt;
    smoothedPlace.y += (place.y - smoothedPlace.y) * kPlaneRate * fDt;
    if (IsBonnet(iView)) {
        // a bonnet camera is part of the body: no lag along the car's length
        const Vector3 length = pose.yAxis;
        const Vector3 lag = Vector3(place.x, place.y, fHeight) - smoothedPlace;
        // Adds back only the part of the lag that lies along the car's length; the sideways and
        // vertical smoothing stays.
        smoothedPlace = smoothedPlace + length * length.Dot(lag);
    }

    m_matrix = Math::Matrix34::FromQuaternion(m_smoothedViewRotation, smoothedPlace);
    m_prevTarget = lookAt;
    m_prevEye = m_matrix.translation;
    m_carViewMatrix = m_matrix;
}

void QorSpringCameraMode::UpdateCarView(Va2Vehicle* pVehicle, const QorGameCameraViews::View& entry, float fDt)
{
    const int iView = entry.view.GetIntValue();
    // Needed only on a change of view, when the stored matrix still belongs to the old one and the
    // picture would show it for a frame.
    if (m_iCurrentView != iView) {
        const Physics::PhysicsManager* pPhysics = Physics::PhysicsManager::s_pSingletonInstance;
        const float fStep = pPhysics ? pPhysics->GetStepSeconds() : Physics::PhysicsManager::kStepSeconds;
        const Physics::PhysicActor* pChassis = Chassis(pVehicle);
        const GameServices::Actor* pActor = pVehicle ? pVehicle->GetOwner() : nullptr;
        // The pose comes from the physics body if there is one, else from the owner's world
        // transform, else from a default matrix.
        const Math::Matrix34 pose =
            pChassis ? pChassis->GetGlobalPose() : (pActor ? pActor->GetWorldTransform() : Math::Matrix34());
        ComputeCarViewMatrix(pVehicle, fStep, pose);
    }
    // Works on a copy: the head turn must not be written into m_carViewMatrix, or it would add up
    // from frame to frame.
    m_matrix = m_carViewMatrix;
    CockpitHeadLook(iView, m_matrix, fDt);
    const float fTopKmh = pVehicle ? pVehicle->GetTopSpeedKmh() : 0.f;
    const float fKmh = pVehicle ? pVehicle->GetForwardSpeedKmh() : 0.f;
    // The angle runs from the entry's minimum at standstill to its maximum at this car's own top
    // speed, so a slower car reaches the full width earlier.
    m_fFovDegrees = RemapRange(0.f, entry.fFovMin, fTopKmh, entry.fFovMax, fKmh, true);
    m_fSecondFovDegrees = RemapRange(0.f, entry.fFrontFovMin, fTopKmh, entry.fFrontFovMax, fKmh, true);
}

void QorSpringCameraMode::CockpitHeadLook(int iView, Math::Matrix34& matrix, float fDt)
{
    if (iView != QorGameCameraViewId::Cockpit) {
        // Leaving the cockpit drops any head turn, so the next cockpit view starts looking
        // straight ahead.
        m_headLook = m_headResult = Quaternion();
        m_fHeadPitch = m_fHeadYaw = 0.f;
        m_bHeadIdle = true;
        m_bHeadReturning = false;
        return;
    }
    const Quaternion r = matrix.ToQuaternion();
    float x = 0.f, y = 0.f;
    ReadLookInput(m_fStickDeadZone, x, y);

    if (x != 0.f || y != 0.f) {
        m_bHeadIdle = m_bHeadReturning = false;
        const float sx = x < 0.f ? -1.f : 1.f;
        const float sy = y < 0.f ? -1.f : 1.f;
        const float fSpan = 1.f - m_fStickDeadZone;
        // Clamping to the dead zone makes a resting axis aim at zero, while the rest of the range
        // is stretched to 0..1. With a dead zone of 0.01, a deflection of 0.505 gives 0.495 / 0.99
        // = 0.5, or 12.5 degrees of a 25 degree yaw limit.
        const float ax = std::clamp(std::fabs(x), m_fStickDeadZone, 1.f);
        const float ay = std::clamp(std::fabs(y), m_fStickDeadZone, 1.f);
        const float k = 5.f * fDt;
        const float fTargetYaw = -(ax - m_fStickDeadZone) / fSpan * m_fHeadMaxYaw * kDegToRad * sx;
        m_fHeadYaw += (fTargetYaw - m_fHeadYaw) * k;
        const float fTargetPitch = -(ay - m_fStickDeadZone) / fSpan * m_fHeadMaxPitch * kDegToRad * sy;
        m_fHeadPitch += (fTargetPitch - m_fHeadPitch) * k;
        Vector3 carUp(0.f, 0.f, 1.f), carSide(1.f, 0.f, 0.f);
        // The head turns about the car's own axes so that the look stays right on a slope; the
        // world axes serve when there is no target car.
        if (const GameServices::Actor* pActor =
                m_pManager && m_pManager->GetTargetVehicle() ? m_pManager->GetTargetVehicle()->GetOwner() : nullptr) {
            const Math::Matrix34 world = pActor->GetWorldTransform();
            carUp = world.zAxis;
            carSide = world.xAxis;
        }
        m_headLook = Quaternion::FromAngleAxis(m_fHeadYaw, carUp) * Quaternion::FromAngleAxis(m_fHeadPitch, carSide);
        matrix.SetRotation(m_headLook * r);
        return;
    }

    // Runs once, on the first frame without input, and starts the return. After that the idle flag
    // keeps it from starting again.
    if (!m_bHeadIdle) {
        m_bHeadIdle = true;
        m_bHeadReturning = true;
    }
    if (!m_bHeadReturning)
        return;
    // The remaining head turn is applied to this frame's view rotation, so the head returns to
    // where the car points now and not to where it pointed on release.
    m_headResult = m_headLook * r;
    Quaternion back;
    QuaternionSlerp(back, r, m_headResult, m_fHeadReturnRate * fDt);
    m_headResult = back;
    m_headLook = m_headResult * r.Conjugate();
    // The slerp only comes ever closer, so the return is ended by snapping to the plain view
    // within this tolerance.
    if (QuaternionsWithin(m_headResult, r, 0.0001f)) {
        m_bHeadReturning = false;
        m_headLook = Quaternion();
        m_fHeadPitch = m_fHeadYaw = 0.f;
        m_headResult = r;
    }
    // the head's angles as the look rotation now holds them
    const Quaternion& h = m_headLook;
    // The angles are read back so that input arriving during the return continues from the head's
    // present position. The clamp keeps rounding just past 1 from making asin return NaN.
    const float fSinPitch = 2.f * (h.w * h.x + h.y * h.z);
    m_fHeadPitch = std::asin(std::clamp(fSinPitch, -1.f, 1.f));
    // Near 90 degrees of pitch both terms of the usual yaw formula go to zero, so the yaw is taken
    // from other terms.
    if (std::fabs(fSinPitch) >= 0.99999f)
        m_fHeadYaw = std::atan2(2.f * (h.w * h.z + h.x * h.y), 1.f - 2.f * (h.y * h.y + h.z * h.z));
    else
        m_fHeadYaw = std::atan2(-2.f * (h.x * h.y - h.w * h.z), 1.f - 2.f * (h.x * h.x + h.z * h.z));
    matrix.SetRotation(m_headResult);
}
