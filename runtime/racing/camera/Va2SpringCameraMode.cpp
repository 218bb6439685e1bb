/*
 * Drives a chase camera with three damped springs for pitch, yaw and distance. Entering the mode
 * puts the springs at rest on the set-up's targets. After a physics step the look-at point moves
 * with the car while the eye is still at its old place; the springs are fed with that measured gap
 * and the eye is placed again from their new values. The per-frame update touches neither the
 * springs nor the eye here, just the up vector and the fields of view. Eye placement reads the
 * look-at point, so that has to be set first.
 */
#include "runtime/racing/camera/Va2SpringCameraMode.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/GameContext.h"
#include "platform/object/Actor.h"
#include "platform/physics/PhysicActor.h"
#include "platform/physics/PhysicsManager.h"
#include "platform/physics/RigidBody.h"
#include "runtime/racing/camera/Va2CameraModeMgr.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"

using namespace Brenmor;

namespace {

constexpr float kUpEase = 0.00999999f;     // share of the way to the up target per ms of frame
constexpr float kUpEaseCap = 100.0001f;    // a long frame jumps (almost) all the way
constexpr float kDegToRad = 0.017453293f;
constexpr float kMinWallDistance = 1.f;    // m: a wall never pushes the camera closer
constexpr float kFlatHeading = 0.0001f;    // below this the flattened heading means nothing

// The spring constants of the set-up (targets and constants), the motion left alone.
void CopyConstants(Va2SpringCamera::Spring& spring, const Va2SpringCamera::Spring& setUp)
{
    // Velocity and value stay out because this runs after physics steps: taking the set-up's
    // velocity as well would wipe out the swing built up so far.
    spring.m_fTargetValue = setUp.m_fTargetValue;
    spring.m_fElasticity = setUp.m_fElasticity;
    spring.m_fMaxExtent = setUp.m_fMaxExtent;
    spring.m_fSponginess = setUp.m_fSponginess;
}

const Physics::PhysicActor* ChassisActor(const Va2Vehicle* pVehicle)
{
    // Callers get null for a missing vehicle as well as for one without a rigid body, and pick
    // their own fallback.
    return pVehicle && pVehicle->m_pRigidBody ? pVehicle->m_pRigidBody->GetPhysicActor(0) : nullptr;
}

} // namespace

Va2SpringCameraMode::Va2SpringCameraMode(const char* pName, Va2CameraModeMgr* pManager, Va2SpringCamera* pSpringCamera)
    : Va2CameraMode(pName, pManager), m_pSpringCamera(pSpringCamera)
{
    m_fNear = 0.1f;
    m_fFar = 10000.f;
}

void Va2SpringCameraMode::Enter(QMUCamera* pCamera)
{
    Va2CameraMode::Enter(pCamera);
    // Resting springs make the view open at its settled place instead of swinging in from wherever
    // the eye was.
    ResetSprings(false);
    if (m_pSpringCamera)
        m_fFovDegrees = m_pSpringCamera->GetFocalNormal();
}

void Va2SpringCameraMode::Update(QMUCamera* pCamera, float fSeconds)
{
    Va2CameraMode::Update(pCamera, fSeconds);
    if (m_pManager && m_pManager->GetTargetVehicle()) {
        const Game::GameContext* pContext = Game::GameContext::s_pInstance;
        // The passed frame time counts only when there is no game context.
        const float fDt = pContext ? pContext->GetTime() : fSeconds;
        // With 0.016 s the tested product is 0.16, so k is 16 and the up vector covers 0.16 of the
        // gap. With 0.2 s the product is 2, k becomes the cap and the share is about 1, which
        // keeps a long frame from overshooting.
        const float k = fDt * kUpEase * 1000.f > 1.f ? kUpEaseCap : 1000.f * fDt;
        m_up = m_up + (GetUp() - m_up) * (kUpEase * k);
    }
    m_fFov = m_fFovDegrees * kDegToRad;
    m_fFrontFov = m_fSecondFovDegrees * kDegToRad;
}

void Va2SpringCameraMode::OnAfterPhysicsStep()
{
    // Set before the early return, so it holds even when no car is followed.
    m_bLookAtValid = true;
    const Va2Vehicle* pTarget = m_pManager ? m_pManager->GetTargetVehicle() : nullptr;
    if (!pTarget)
        return;

    if (m_pSpringCamera) {
        // Something between the car and the camera pulls the camera in front of it.
        bool bBlocked = false;
        float fHitDistance = 0.f;
        // An eye lying on the look-at point gives no direction to cast along; the step then counts
        // as unblocked.
        if (!(m_eye == m_lookAt)) {
            const Physics::PhysicsManager* pPhysics = Physics::PhysicsManager::s_pSingletonInstance;
            const Physics::PhysicsScene* pScene = pPhysics ? pPhysics->GetScene() : nullptr;
            // The full length of the set-up is probed, not the shortened m_distance target.
            // Otherwise a ray cut to 2 m could no longer tell whether the space behind it is free
            // again.
            const float fLength = m_pSpringCamera->GetDistanceSpring().m_fTargetValue;
            if (pScene && fLength > 0.f) {
                Physics::QueryFilter filter;
                // Clears the bit of the car's own collision group so that the ray passes through
                // the followed car: group 3 gives ~8. The & 31 keeps the shift inside the 32-bit
                // word.
                if (pTarget->m_pRigidBody)
                    filter.word0 = ~(1u << (static_cast<uint32_t>(pTarget->m_pRigidBody->GetCollisionGroup()) & 31u));
                Physics::RaycastHit hit;
                bBlocked = pScene->Raycast(m_lookAt, (m_eye - m_lookAt).Normalized(), fLength, hit, filter);
                fHitDistance = hit.distance;
            }
        }
        if (bBlocked) {
            // A hit at 3.2 m sets the target to 3.2, one at 0.4 m sets it to 1. The other
            // constants keep their values from before.
            m_distance.m_fTargetValue = std::max(fHitDistance, kMinWallDistance);
        } else {
            // Copying again on each unblocked step brings the full distance back once a wall is
            // gone, and also picks up set-up values edited meanwhile.
            CopyConstants(m_pitch, m_pSpringCamera->GetPitchSpring());
            CopyConstants(m_yaw, m_pSpringCamera->GetYawSpring());
            CopyConstants(m_distance, m_pSpringCamera->GetDistanceSpring());
        }
    }

    const Physics::PhysicsManager* pPhysics = Physics::PhysicsManager::s_pSingletonInstance;
    StepSprings(pPhysics ? pPhysics->GetStepSeconds() : Physics::PhysicsManager::kStepSeconds, false);
}

void Va2SpringCameraMode::ResetSprings(bool bKeepState)
{
    // Saved first because the assignments below replace whole springs, motion included.
    const Spring pitch = m_pitch, yaw = m_yaw, distance = m_distance;
    if (m_pSpringCamera) {
        m_pitch = m_pSpringCamera->GetPitchSpring();
        m_yaw = m_pSpringCamera->GetYawSpring();
        m_distance = m_pSpringCamera->GetDistanceSpring();
    }
    Spring* const apSprings[] = {&m_pitch, &m_yaw, &m_distance};
    const Spring* const apSaved[] = {&pitch, &yaw, &distance};
    for (int i = 0; i < 3; ++i) {
        if (bKeepState) {
            // new constants and targets, the same motion
            apSprings[i]->m_fVelocity = apSaved[i]->m_fVelocity;
            apSprings[i]->m_fValue = apSaved[i]->m_fValue;
        } else {
            apSprings[i]->m_fValue = apSprings[i]->m_fTargetValue;
            apSprings[i]->m_fVelocity = 0.f;
        }
    }
    // The order matters: PlaceEye measures back from m_lookAt.
    m_lookAt = ComputeLookAtTarget();
    PlaceEye();
    m_up = GetUp();
}

Math::Vector3 Va2SpringCameraMode::GetTargetPosition() const
{
    const Va2Vehicle* pTarget = m_pManager ? m_pManager->GetTargetVehicle() : nullptr;
    if (!pTarget)
        return {0.f, 0.f, 0.f};
    if (const Physics::PhysicActor* pChassis = ChassisActor(pTarget))
        return pChassis->GetGlobalPosition();
    // a car without a live body (not started, or a bare test car) is where its actor is
    return pTarget->GetOwner() ? pTarget->GetOwner()->GetPos() : Math::Vector3();
}

Math::Quaternion Va2SpringCameraMode::GetTargetOrientation() const
{
    const Va2Vehicle* pTarget = m_pManager ? m_pManager->GetTargetVehicle() : nullptr;
    const Physics::PhysicActor* pChassis = ChassisActor(pTarget);
    return pChassis ? pChassis->GetGlobalOrientation() : Math::Quaternion();
}

Math::Vector3 Va2SpringCameraMode::GetHeading() const
{
    if (!m_pManager || !m_pManager->GetTargetVehicle())
        return {0.f, 0.f, 0.f};
    const Math::Vector3 forward = GetTargetOrientation().Rotate({0.f, -1.f, 0.f});
    const Math::Vector3 up = GetUp();
    // Removes the part along up: forward (0, -0.8, 0.6) with up (0, 0, 1) leaves (0, -0.8, 0),
    // which normalises to (0, -1, 0).
    const Math::Vector3 flat = forward - up * forward.Dot(up);
    if (std::fabs(flat.x) <= kFlatHeading && std::fabs(flat.y) <= kFlatHeading && std::fabs(flat.z) <= kFlatHeading)
        return forward; // a car standing on its nose or tail keeps its own axis
    return flat.Normalized();
}

void Va2SpringCameraMode::SpringStep(Spring& spring, float fDt, float fMeasured)
{
    // The previous m_fValue is not read; the measured place replaces it. Target 5, measured 6,
    // elasticity 10, sponginess 2, no velocity and 0.1 s give acceleration -10, value 5.95 and
    // velocity -1. With a max extent of 0.5 the value is then held at 5.5 while the velocity stays
    // -1.
    const float fDifference = spring.m_fTargetValue - fMeasured;
    const float fAcceleration = fDifference * spring.m_fElasticity - spring.m_fSponginess * spring.m_fVelocity;
    const double dt = fDt;
    spring.m_fValue = static_cast<float>(static_cast<double>(fMeasured) + static_cast<double>(spring.m_fVelocity) * dt +
                                         0.5 * static_cast<double>(fAcceleration) * dt * dt);
    spring.m_fVelocity = static_cast<float>(static_cast<double>(spring.m_fVelocity) + static_cast<double>(fAcceleration) * dt);
    // the clamp holds the place only: the spring keeps its swing
    if (spring.m_fValue > spring.m_fTargetValue + spring.m_fMaxExtent)
        spring.m_fValue = spring.m_fTargetValue + spring.m_fMaxExtent;
    else if (spring.m_fValue < spring.m_fTargetValue - spring.m_fMaxExtent)
        spring.m_fValue = spring.m_fTargetValue - spring.m_fMaxExtent;
}

Math::Vector3 Va2SpringCameraMode::ComputeLookAtTarget() const
{
    if (!m_pManager || !m_pManager->GetTargetVehicle())
        return {0.f, 0.f, 0.f};
    const Math::Vector3 offset = m_pSpringCamera ? m_pSpringCamera->GetTargetOffset() : Math::Vector3();
    // Turning the offset with the chassis keeps the look-at on the same point of the car when it
    // yaws, pitches or rolls.
    return GetTargetPosition() + GetTargetOrientation().Rotate(offset);
}

void Va2SpringCameraMode::StepSprings(float fDt, bool bAbsoluteYaw)
{
    const Math::Vector3 target = ComputeLookAtTarget();
    m_lookAt = target;
    const Math::Vector3 up = GetUp();
    const Math::Vector3 heading = GetHeading();
    const Math::Vector3 side = up.Cross(heading);

    // Where the camera is now, seen from the car: yaw and pitch of its line of sight.
    Math::Vector3 sight = target - m_eye;
    // Taken before normalising, which would lose the distance.
    const float fLength = sight.Length();
    sight = sight.Normalized();
    const float s = sight.Dot(side);
    const float h = sight.Dot(heading);
    const float u = sight.Dot(up);
    Math::Vector3 flat = side * s + heading * h;
    if (flat.LengthSquared() > 0.f)
        flat = flat.Normalized();
    const float p = flat.Dot(sight);
    // Stays 0 when the sight is square to the heading, where s / h cannot be formed. For s = -0.5
    // and h = -0.5 the plain form gives +0.785 rad and the absolute form -0.785.
    float fYaw = 0.f;
    if (h != 0.f)
        fYaw = bAbsoluteYaw ? std::copysign(std::atan(std::fabs(s / h)), s) : std::atan(s / h);
    // An eye above the car looks down, so u is negative and the pitch positive: u = -0.5 with p =
    // 0.866 gives about 0.524 rad.
    const float fPitch = p != 0.f ? -std::atan(u / p) : 0.f;

    SpringStep(m_pitch, fDt, fPitch);
    SpringStep(m_yaw, fDt, fYaw);
    SpringStep(m_distance, fDt, fLength);
    PlaceEye();
}

void Va2SpringCameraMode::PlaceEye()
{
    const Math::Vector3 up = GetUp();
    const Math::Vector3 heading = GetHeading();
    const Math::Vector3 side = up.Cross(heading);
    // These must stay the axes StepSprings measures against, or the angles read back next step
    // would not match the ones placed here.
    const Math::Quaternion turn =
        Math::QuaternionRotationAngleAxis(m_yaw.m_fValue, up) * Math::QuaternionRotationAngleAxis(m_pitch.m_fValue, side);
    const Math::Vector3 sight = turn.Rotate(heading);
    // Look-at (0, 0, 1), heading (0, -1, 0), both angles 0 and a distance of 6 put the eye at (0,
    // 6, 1), behind the car.
    m_eye = m_lookAt - sight * m_distance.m_fValue;
}
