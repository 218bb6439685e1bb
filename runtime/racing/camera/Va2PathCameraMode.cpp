/*
 * Moves a camera along a racing line with two cursors that advance by the same step, one giving
 * the position and the other the point looked at. SetPath builds the line and places the cursors,
 * so it comes before Enter, which seeds the smoothers and runs one step at once.
 * OnBeforePhysicsStep first advances the smoothers towards the targets left by the step before,
 * then moves the cursors and leaves new targets for the next one. Update eases the shown up vector
 * towards the smoothed one and refreshes the field of view.
 */
#include "runtime/racing/camera/Va2PathCameraMode.h"

#include <algorithm>

#include "platform/engine/GameContext.h"
#include "platform/physics/PhysicsManager.h"
#include "runtime/racing/paths/Va2Geometry.h"

using Brenmor::Math::Matrix34;
using Brenmor::Math::Quaternion;
using Brenmor::Math::Vector3;

namespace {

constexpr float kStartDistance = 20.f;    // m along the line where the drive begins
constexpr float kLookAhead = 10.f;        // m the look-ahead cursor leads the position
constexpr float kSmoothTime = 0.8f;       // s, pose and up smoothing once driving
constexpr float kRayLift = 3.f;           // m above the camera where the ground ray starts
constexpr float kRayLength = 30.f;        // m
// The largest finite float, compared for exact equality with a hit's distance, so it must not be
// rounded or shortened.
constexpr float kNoHitDistance = 3.4028235e38f;
constexpr float kDegToRad = 0.017453293f;

const Vector3 kWorldUp{0.f, 0.f, 1.f};

// Zero without a game context, which makes both blend fractions zero, so the smoothers stand
// still.
float FrameTime()
{
    const Brenmor::Game::GameContext* pContext = Brenmor::Game::GameContext::s_pInstance;
    return pContext ? pContext->GetTime() : 0.f;
}

// Falls back to the fixed step length without a physics manager, so the cursors still advance.
float StepSeconds()
{
    const Brenmor::Physics::PhysicsManager* pPhysics = Brenmor::Physics::PhysicsManager::s_pSingletonInstance;
    return pPhysics ? pPhysics->GetStepSeconds() : Brenmor::Physics::PhysicsManager::kStepSeconds;
}

Matrix34 PoseMatrix(const Quaternion& orientation, const Vector3& position)
{
    return Matrix34::FromQuaternion(orientation, position);
}

} // namespace

Va2PathCameraMode::Va2PathCameraMode(const char* pName, Va2CameraModeMgr* pManager) : Va2CameraMode(pName, pManager)
{
}

Va2PathCameraMode::~Va2PathCameraMode() = default;

// Calling it again replaces the line and rewinds both cursors but leaves the smoothers alone, so
// the smoothed pose blends over from where it was.
void Va2PathCameraMode::SetPath(const Brenmor::GameServices::Actor& pathActor, float fSpeed)
{
    m_pPath = std::make_unique<Va2FastPath>(pathActor);
    m_fSpeed = fSpeed;
    m_positionCursor = Va2PathProjection();
    m_positionCursor.m_fDistanceAlong = kStartDistance;
    m_positionCursor.m_iSegment = 0;
    m_positionCursor.m_fT = 0.f;
    m_lookAheadCursor = m_positionCursor;
    m_pPath->MoveOnPath(m_lookAheadCursor, kLookAhead);
}

void Va2PathCameraMode::Enter(QMUCamera* pCamera)
{
    Va2CameraMode::Enter(pCamera);
    // A move of 0 m reads the position at the cursor without advancing it.
    if (m_pPath)
        m_position = m_pPath->MoveOnPath(m_positionCursor, 0.f);
    m_upVector = kWorldUp;
    SetSmootherTarget(PoseMatrix(m_orientation, m_position));
    // Keeps the current duration; the step run just below then sets it to kSmoothTime.
    RetargetUp(kWorldUp, m_upSmoother.fDuration);
    OnBeforePhysicsStep();
    // Reset after that first step, so a wrap during it is not counted. The first wrap of the drive
    // then brings the count to 0.
    m_iLapCounter = -1;
}

void Va2PathCameraMode::SetSmootherTarget(const Matrix34& target)
{
    m_matrixSmoother.target = target;
    if (!m_matrixSmoother.bInitialised) {
        m_matrixSmoother.current = target;
        m_matrixSmoother.previous = target;
        m_matrixSmoother.bInitialised = true;
    }
}

// The first call also sets the current value, so nothing blends in from the default up vector.
// Later calls start again from wherever the blend stands.
void Va2PathCameraMode::RetargetUp(const Vector3& target, float fDuration)
{
    if (!m_upSmoother.bInitialised) {
        m_upSmoother.current = target;
        m_upSmoother.bInitialised = true;
    }
    m_upSmoother.start = m_upSmoother.current;
    m_upSmoother.target = target;
    m_upSmoother.fElapsed = 0.f;
    m_upSmoother.fDuration = fDuration;
}

void Va2PathCameraMode::StepMatrixSmoother(float dt)
{
    MatrixSmoother& s = m_matrixSmoother;
    s.previous = s.current;
    const float fDuration = s.fDuration;
    // Works out as dt / duration, clamped to 0..1: 0.016 s of 0.8 s closes 2% of the remaining
    // gap. A frame longer than the duration, or a duration of zero, lands on the target.
    const float t = fDuration > 0.f ? 1.f - std::min(1.f, std::max(fDuration - dt, 0.f) / fDuration) : 1.f;
    Quaternion rotation;
    QuaternionSlerp(rotation, s.previous.ToQuaternion(), s.target.ToQuaternion(), t);
    // Scales travel with the rotation so that a scaled target is reached as well.
    const Vector3 prevScale{s.previous.xAxis.Length(), s.previous.yAxis.Length(), s.previous.zAxis.Length()};
    const Vector3 targetScale{s.target.xAxis.Length(), s.target.yAxis.Length(), s.target.zAxis.Length()};
    const Vector3 scale = prevScale + (targetScale - prevScale) * t;
    const Vector3 translation = s.previous.translation + (s.target.translation - s.previous.translation) * t;
    Matrix34 current = Matrix34::FromQuaternion(rotation, translation);
    // FromQuaternion gives unit axes, so the blended scale has to be put back on each one.
    current.xAxis = current.xAxis * scale.x;
    current.yAxis = current.yAxis * scale.y;
    current.zAxis = current.zAxis * scale.z;
    s.current = current;
}

void Va2PathCameraMode::StepUpSmoother(float dt)
{
    UpSmoother& s = m_upSmoother;
    if (s.bInitialised && s.fDuration != 0.f && s.fDuration > s.fElapsed) {
        s.fElapsed += dt;
        // The fraction is elapsed / duration, applied to the gap still left. The drive retargets
        // on each step, which resets the elapsed time, so here it stays near dt / duration.
        const float b = 1.f - std::clamp((s.fDuration - s.fElapsed) / s.fDuration, 0.f, 1.f);
        s.current = s.current + (s.target - s.current) * b;
        if (s.fElapsed >= s.fDuration)
            s.current = s.target;
        s.bActive = true;
    } else {
        s.bActive = false;
    }
}

void Va2PathCameraMode::OnBeforePhysicsStep()
{
    const float dt = FrameTime();
    StepMatrixSmoother(dt);
    StepUpSmoother(dt);

    // The smoothed pose places the ground ray; with a path, position and orientation are then
    // replaced by the cursors' values.
    m_orientation = m_matrixSmoother.current.ToQuaternion();
    m_position = m_matrixSmoother.current.translation;
    m_upVector = m_upSmoother.current.Normalized();

    // The ground under the camera tilts its up vector, so the drive leans with the road.
    Vector3 upCandidate = m_upVector;
    if (const auto* pPhysics = Brenmor::Physics::PhysicsManager::s_pSingletonInstance) {
        if (const Brenmor::Physics::PhysicsScene* pScene = pPhysics->GetScene()) {
            Brenmor::Physics::RaycastHit hit;
            // The ray starts 3 m above the camera and is 30 m long, so it reaches 27 m below it.
            // On a miss the smoothed up vector stays the candidate.
            if (pScene->Raycast(m_position + m_upVector * kRayLift, -m_upVector, kRayLength, hit))
                upCandidate = hit.distance == kNoHitDistance ? kWorldUp : hit.normal;
        }
    }

    if (m_pPath) {
        const float fStep = m_fSpeed * StepSeconds();
        const float fBefore = m_positionCursor.m_fDistanceAlong;
        m_position = m_pPath->MoveOnPath(m_positionCursor, fStep);
        if (m_positionCursor.m_fDistanceAlong < fBefore)
            ++m_iLapCounter; // the loop wrapped past its start
        const Vector3 lookAhead = m_pPath->MoveOnPath(m_lookAheadCursor, fStep);
        const Vector3 forward = (lookAhead - m_position).Normalized();
        // Y is built to point backwards, which is why GetForward turns -Y. With up (0,0,1) and
        // forward (1,0,0), X becomes (0,1,0) and Y becomes (-1,0,0).
        Matrix34 frame;
        frame.xAxis = upCandidate.Cross(forward);
        frame.yAxis = upCandidate.Cross(frame.xAxis);
        frame.zAxis = upCandidate;
        m_orientation = Brenmor::Math::QuaternionRotationMatrix(frame);
        // The look-at shows the drive: from the position towards the point ahead.
        m_eye = m_position;
        m_lookAt = lookAhead;
    }

    SetSmootherTarget(PoseMatrix(m_orientation, m_position));
    m_matrixSmoother.fDuration = kSmoothTime;
    RetargetUp(upCandidate, kSmoothTime);
}

void Va2PathCameraMode::Update(QMUCamera* pCamera, float fSeconds)
{
    Va2CameraMode::Update(pCamera, fSeconds);
    const float dt = FrameTime();
    // The resulting fraction is about 10 * dt, capped near 1 once a frame lasts over 0.1 s: 0.016
    // s moves the up vector 16% of the way.
    const float k = dt * 0.00999999f * 1000.f > 1.f ? 100.0001f : 1000.f * dt;
    m_up = m_up + (m_upSmoother.current - m_up) * (0.00999999f * k);
    m_fFov = m_fFovDegrees * kDegToRad;
}

Vector3 Va2PathCameraMode::GetForward() const { return m_orientation.Rotate({0.f, -1.f, 0.f}); }
