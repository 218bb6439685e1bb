/*
 * Drives the chase camera behind the target car and picks between it and the car-mounted views.
 * Springs advance after a physics step, while the frame update turns their eye and look-at points
 * into a matrix, adding lift, speed shake, acceleration pull, look-around and a collision sweep to
 * copies of them. Each chase frame leaves its eye and target behind as the start of the next
 * frame's collision blending. The view also leaves a blur request, which the blur update uses up
 * at the end of the frame. Enter registers the impact and race-end callbacks and Exit takes them
 * back, so the two calls have to come in pairs.
 */
#include "game/camera/QorSpringCameraMode.h"

#include <algorithm>
#include <cmath>

#include "game/camera/QorGameCameraViews.h"
#include "game/profile/QorProfile.h"
#include "game/race/QorDrivingInputHandler.h"
#include "game/race/QorReplayManager.h"
#include "game/vehicle/QorHumanController.h"
#include "game/vehicle/QorVehicle.h"
#include "platform/camera/QMUCamera.h"
#include "platform/core/Log.h"
#include "platform/engine/GameContext.h"
#include "platform/engine/QMUGameEngine.h"
#include "platform/input/QMUInputManager.h"
#include "platform/object/Actor.h"
#include "platform/physics/PhysicActor.h"
#include "platform/physics/PhysicsManager.h"
#include "platform/physics/PhysicsScene.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/PostProcessManager.h"
#include "platform/render/Renderer.h"
#include "runtime/racing/camera/Va2CameraModeMgr.h"
#include "runtime/racing/race/Va2Race.h"
#include "runtime/racing/race/Va2RaceManager.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"

using namespace Brenmor;
using Math::Vector3;

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kDegToRad = 0.017453293f;
constexpr float kRadToDeg = 57.29578f;
constexpr uint32_t kActorFlagsOffStage = 0x10 | 0x20; // inactive or hidden actors
constexpr float kNoShapeHalfLength = 10000.f;         // m: without a shape the near plane decides

using RaceEndCallback = Va2RaceManager::MemberCallback<QorSpringCameraMode>;

// Rows are picked by the BLUR_ values, so they must stay in the order of that enum.
const QorSpringCameraMode::BlurSettings kBlurSettings[QorSpringCameraMode::BLUR_COUNT] = {
    {0.1f, 0.6f, 2.0f, 1.0f, 0.4f, 1.0f}, // chase
    {0.1f, 0.3f, 2.0f, 1.0f, 0.2f, 1.0f}, // bumper
};

// Race state of the race manager's race; -1 without one.
int CurrentRaceState()
{
    const Va2RaceManager* pManager = Va2RaceManager::s_pSingletonInstance;
    return pManager && pManager->m_pRace ? pManager->m_pRace->GetState() : -1;
}

Vector3 RotateAbout(const Vector3& v, const Vector3& axis, float fAngle)
{
    return Math::Quaternion::FromAngleAxis(fAngle, axis).Rotate(v);
}

// Compares axis by axis, so a difference may reach the tolerance on x, y and z at once; a NaN
// component makes the test fail.
bool WithinEach(const Vector3& a, const Vector3& b, float fTolerance)
{
    return std::fabs(a.x - b.x) <= fTolerance && std::fabs(a.y - b.y) <= fTolerance &&
           std::fabs(a.z - b.z) <= fTolerance;
}

// The car's own body when no shape of it is in a group the sweep looks for: the sweep would
// test each of its shapes (it starts inside the car) only to drop every hit, so it passes the
// body by at once. Null when one of its shapes can be hit.
const Physics::PhysicActor* BodyNoSweepCanHit(const GameServices::RigidBody* pBody, uint32_t uGroups)
{
    const Physics::PhysicActor* pActor = pBody ? pBody->GetPhysicActor() : nullptr;
    if (!pActor)
        return nullptr;
    // The low five bits of word0 name a shape's group. A shape in group 3 is hit when bit 3 of
    // uGroups is set, and one such shape is enough to keep the body in the sweep.
    for (uint32_t u = 0; u < pActor->GetShapeCount(); ++u)
        if ((uGroups >> (pActor->GetShape(u)->queryFilter.word0 & 31u)) & 1u)
            return nullptr;
    return pActor;
}

// A hash from lattice index to pseudo-random bits. The arithmetic is unsigned, so overflow wraps
// by definition, and the final mask leaves a value from 0 to 2^31 - 1.
uint32_t NoiseValueBits(uint32_t k)
{
    const uint32_t j = k ^ (k << 13);
    return (j * (j * j * 19379u + 819233u) - 881360749u) & 0x7fffffffu;
}

// Maps the 31 bits to about -1..1: 0 gives -1, 2^30 gives 0, and the largest value gives about 1.
float NoiseValue(uint32_t k)
{
    return static_cast<float>(NoiseValueBits(k)) * 9.3132257e-10f - 1.f; // x 2^-30
}

// The phase advance truncated and wrapped to 32 bits; a frame time out of any range (a
// stalled clock) wraps like the counter instead of overflowing the conversion.
uint32_t PhaseSteps(float fSteps)
{
    // Converting NaN or infinity to an integer is undefined, so such a frame leaves the phase
    // where it was.
    if (!std::isfinite(fSteps))
        return 0u;
    // The remainder lies strictly between -2^32 and 2^32, and a negative one is moved up by 2^32.
    // So -3 becomes 4294967293, which steps a 32-bit counter back by 3 when added.
    double d = std::fmod(std::trunc(static_cast<double>(fSteps)), 4294967296.0);
    if (d < 0.0)
        d += 4294967296.0;
    return static_cast<uint32_t>(d);
}

} // namespace

QorSpringCameraMode::QorSpringCameraMode(const char* pName, Va2CameraModeMgr* pManager, Va2SpringCamera* pSpringCamera)
    : Va2SpringCameraMode(pName, pManager, pSpringCamera)
{
    m_fNear = 1.f;
    m_fFar = 5657.f;
    m_bFlag0 = 1;
}

QorSpringCameraMode::~QorSpringCameraMode()
{
    // Covers a mode destroyed while still entered, whose car would otherwise call a dead object.
    // After Exit the pointer is already null and this does nothing.
    ForgetImpactCar();
    // the blur belongs to this view; it must not stay on over the next camera
    if (Graphics::PostProcessManager* pPost = PostProcesses()) {
        const int iIndex = pPost->GetPostProcessIndex(kBlurPostProcess);
        if (iIndex >= 0)
            pPost->DisablePostProcess(iIndex, 0);
    }
}

const QorSpringCameraMode::BlurSettings& QorSpringCameraMode::GetBlurSettings(int iIndex)
{
    // Static, so the reference returned for an index out of range stays valid after the call.
    static const BlurSettings kNone;
    return iIndex >= 0 && iIndex < BLUR_COUNT ? kBlurSettings[iIndex] : kNone;
}

Graphics::PostProcessManager* QorSpringCameraMode::PostProcesses()
{
    Graphics::RenderLoop* pLoop = Graphics::Renderer::GetInstance()->GetCurrentRenderLoop();
    return pLoop ? pLoop->GetPostProcessManager() : nullptr;
}

QorGameCameraViews* QorSpringCameraMode::GetViews() const
{
    // The controller is cached by Enter and Update and cleared by Exit. Without one there are no
    // views, and Update then falls back to the chase view.
    return m_pHumanController ? m_pHumanController->m_pCameraViews : nullptr;
}

bool QorSpringCameraMode::IsCockpitView() const
{
    // With no target, Update returns before it refreshes the cached controller, so the controller
    // is not consulted here either.
    if (!m_pManager || !m_pManager->GetTargetVehicle())
        return false;
    const QorGameCameraViews* pViews = GetViews();
    return pViews && pViews->GetCurrentViewId() == QorGameCameraViewId::Cockpit;
}

// ---------------------------------------------------------------------------------------
// Enter, exit, reset

void QorSpringCameraMode::Enter(QMUCamera* pCamera)
{
    Va2SpringCameraMode::Enter(pCamera);
    // These values build up from frame to frame; zeroing them keeps the last car's lift, drop and
    // pull out of the new view.
    m_fHeightOffset = 0.f;
    m_fSpeedDrop = 0.f;
    m_fPull = 0.f;
    m_fPreviousSpeed = 0.f;
    m_prevEye = m_eye;
    m_prevTarget = m_lookAt;
    m_iCurrentView = QorGameCameraViewId::eGameCameraUndef;
    m_carViewMatrix = Math::Matrix34();
    m_pEngineCamera = pCamera;

    if (Va2Vehicle* pTarget = m_pManager ? m_pManager->GetTargetVehicle() : nullptr) {
        m_pHumanController = GameServices::GetComponent<QorHumanController>(pTarget->GetOwner());
        // Impact callbacks are used on a QorVehicle only; another kind of target is followed
        // without shakes from hits. Forgetting the previous car first keeps a repeated Enter from
        // leaving a registration behind.
        if (auto* pCar = dynamic_cast<QorVehicle*>(pTarget)) {
            ForgetImpactCar();
            pCar->AddImpactCallback(this, &QorSpringCameraMode::OnImpact);
            m_pImpactCar = pCar;
        }
        // Uses the field of view, aspect ratio and near plane that hold at this moment.
        ComputeCollisionSizes(*pTarget);
    }
    // The list owns the callback object, while the object points back at this mode; Exit finds it
    // by that target and erases it.
    if (Va2RaceManager* pRaces = Va2RaceManager::s_pSingletonInstance; pRaces && pRaces->m_pRace)
        pRaces->m_raceEndCallbacks.push_back(std::make_unique<RaceEndCallback>(this, &QorSpringCameraMode::OnRaceEnd));
    if (const QorProfile* pProfile = QorProfile::Get()) {
        const auto& distances = pProfile->GetRecord().m_Options.m_aiCameraDistance;
        // Option steps 0 to 4 become 0 to 1, so step 3 gives 0.75, and stored values outside the
        // range are clamped. This has to come before ResetSprings, which reads the third-person
        // value for the spring's distance.
        m_fFirstPersonAdjustment = std::clamp(static_cast<float>(distances[0]), 0.f, 4.f) * 0.25f;
        m_fThirdPersonAdjustment = std::clamp(static_cast<float>(distances[1]), 0.f, 4.f) * 0.25f;
    }
    ResetSprings(false);
}

void QorSpringCameraMode::ComputeCollisionSizes(const Va2Vehicle& vehicle)
{
    const Physics::PhysicActor* pChassis = vehicle.m_pRigidBody ? vehicle.m_pRigidBody->GetPhysicActor(0) : nullptr;
    const Physics::ShapeDesc* pShape = pChassis ? pChassis->GetShape(0) : nullptr;
    const Vector3 size = pShape ? pShape->dimensions : Vector3();
    const float fHalfLength = pShape ? size.x * 0.5f : kNoShapeHalfLength;
    // how far the corners of the near plane reach: the sphere must keep them out of walls
    const float fFovDeg = m_fFovDegrees;
    // Widens the vertical angle by the aspect ratio: 60 degrees at 16:9 gives about 91.5 degrees
    // across.
    const float fHorizontalDeg = 2.f * std::atan(std::tan(fFovDeg * kDegToRad * 0.5f) * m_fAspectRatio) * kRadToDeg;
    const float fWidestDeg = std::max(fHorizontalDeg, fFovDeg);
    const float fNearReach = m_fNear / std::cos(fWidestDeg * kDegToRad * 0.5f);
    // With a near plane at 1 m and 91.5 degrees the corners reach about 1.43 m. A shape 4.5 m long
    // has a half length of 2.25 m, so the reach decides and the radius is about 1.07 m. For a very
    // short shape the half length decides instead.
    m_fSweepRadius = 0.75f * std::min(fHalfLength, fNearReach);
    // Half the largest dimension plus the sphere: 2.25 + 1.07, about 3.3 m, in the same example.
    // Without a shape only the radius remains.
    m_fTooCloseDistance = std::max({size.x, size.y, size.z}) * 0.5f + m_fSweepRadius;
}

void QorSpringCameraMode::Exit(QMUCamera* pCamera)
{
    ForgetImpactCar();
    if (Va2RaceManager* pRaces = Va2RaceManager::s_pSingletonInstance) {
        auto& list = pRaces->m_raceEndCallbacks;
        // The list holds base pointers, so the entry is recognised by its type and target. There
        // is none when Enter found no race.
        const auto it = std::find_if(list.begin(), list.end(), [this](const std::unique_ptr<Va2RaceManager::Callback>& p) {
            const auto* pMember = dynamic_cast<const RaceEndCallback*>(p.get());
            return pMember && pMember->GetTarget() == this;
        });
        if (it != list.end())
            list.erase(it);
    }
    QMUCamera::ClearAllShakes();
    m_pEngineCamera = nullptr;
    m_pHumanController = nullptr;
    Va2SpringCameraMode::Exit(pCamera);
}

void QorSpringCameraMode::ForgetImpactCar()
{
    // the car may have gone with its level before the mode is left: only a live car is told
    const std::vector<Va2Vehicle*>& cars = Va2Vehicle::GetVehicleList();
    // The stored pointer is looked up by address before any call is made through it, so a car
    // missing from the list is just dropped.
    if (m_pImpactCar && std::find(cars.begin(), cars.end(), static_cast<Va2Vehicle*>(m_pImpactCar)) != cars.end())
        m_pImpactCar->RemoveImpactCallback(this, &QorSpringCameraMode::OnImpact);
    m_pImpactCar = nullptr;
}

float QorSpringCameraMode::AdjustedDistanceTarget() const
{
    const float fSetUp = m_pSpringCamera ? m_pSpringCamera->GetDistanceSpring().m_fTargetValue : 0.f;
    // The profile's distance moves the set-up value by up to 0.4 either way: adjustment 0 gives
    // -0.4, 0.5 leaves it unchanged and 1 gives +0.4.
    return fSetUp - 0.4f + m_fThirdPersonAdjustment * 0.8f;
}

void QorSpringCameraMode::ResetSprings(bool bKeepState)
{
    Va2SpringCameraMode::ResetSprings(bKeepState);
    // Set after the base call, so that the distance with the profile's adjustment is the one that
    // stays.
    m_distance.m_fTargetValue = AdjustedDistanceTarget();
    // A full reset puts the camera at its distance at once; with bKeepState only the target moves
    // and the spring travels there.
    if (!bKeepState)
        m_distance.m_fValue = m_distance.m_fTargetValue;
    m_lookAt = ComputeLookAtTarget();
    PlaceEye();
    m_up = GetUp();
}

// ---------------------------------------------------------------------------------------
// Per step and per frame

void QorSpringCameraMode::OnAfterPhysicsStep()
{
    m_bLookAtValid = true;
    Va2Vehicle* pTarget = m_pManager ? m_pManager->GetTargetVehicle() : nullptr;
    if (!pTarget)
        return;
    const Physics::PhysicsManager* pPhysics = Physics::PhysicsManager::s_pSingletonInstance;
    // Springs advance by the physics step, not the frame time, so their motion does not depend on
    // the frame rate.
    const float fDt = pPhysics ? pPhysics->GetStepSeconds() : Physics::PhysicsManager::kStepSeconds;
    const QorReplayManager* pReplay = QorReplayManager::s_pSingletonInstance;
    // While a replay plays, the car view matrix is not computed from the physics pose here.
    if (!pReplay || pReplay->GetState() != QorReplayManager::STATE_REPLAY) {
        const Physics::PhysicActor* pChassis = pTarget->m_pRigidBody ? pTarget->m_pRigidBody->GetPhysicActor(0) : nullptr;
        if (pChassis)
            ComputeCarViewMatrix(pTarget, fDt, pChassis->GetGlobalPose());
    }
    // The set-up is copied on each step, so a change to the spring camera's settings takes effect
    // while driving. The current spring values are not touched, so the motion goes on without a
    // jump.
    if (m_pSpringCamera) {
        Spring* const apSprings[] = {&m_pitch, &m_yaw, &m_distance};
        const Spring* const apSetUp[] = {&m_pSpringCamera->GetPitchSpring(), &m_pSpringCamera->GetYawSpring(),
                                         &m_pSpringCamera->GetDistanceSpring()};
        for (int i = 0; i < 3; ++i) {
            apSprings[i]->m_fTargetValue = apSetUp[i]->m_fTargetValue;
            apSprings[i]->m_fElasticity = apSetUp[i]->m_fElasticity;
            apSprings[i]->m_fMaxExtent = apSetUp[i]->m_fMaxExtent;
            apSprings[i]->m_fSponginess = apSetUp[i]->m_fSponginess;
        }
        // Must follow the loop, which has just written the unadjusted distance into this target.
        m_distance.m_fTargetValue = AdjustedDistanceTarget();
    }
    StepSprings(fDt, true);
}

void QorSpringCameraMode::Update(QMUCamera* pCamera, float fSeconds)
{
    Va2SpringCameraMode::Update(pCamera, fSeconds);
    Va2Vehicle* pTarget = m_pManager ? m_pManager->GetTargetVehicle() : nullptr;
    if (!pTarget)
        return;
    // Looked up again each frame, since the target may have changed since Enter.
    m_pHumanController = GameServices::GetComponent<QorHumanController>(pTarget->GetOwner());
    const Game::GameContext* pContext = Game::GameContext::s_pInstance;
    const float fDt = pContext ? pContext->GetTime() : fSeconds;

    const int iState = CurrentRaceState();
    // The view is built when there is no race at all or its state is 2 to 5; in other states the
    // matrix is not rebuilt here.
    if ((iState < 0 || (iState >= 2 && iState <= 5)) && m_pSpringCamera) {
        const QorGameCameraViews* pViews = GetViews();
        if (const QorGameCameraViews::View* pEntry = pViews ? pViews->GetCurrentEntry() : nullptr)
            UpdateCarView(pTarget, *pEntry, fDt);
        else
            UpdateRunChaseCam(pTarget, fDt);
        // Converted after the view has run, because the view chooses the angle in degrees for this
        // frame.
        m_fFov = m_fFovDegrees * kDegToRad;
        m_fFrontFov = m_fSecondFovDegrees * kDegToRad;
        // The eye as actually shown, after collision; the next frame's ChaseCollision blends from
        // it.
        m_prevEye = m_matrix.translation;
    }
    // Runs in the other race states too: no view has then asked for blur, so the effect is
    // switched off.
    UpdateRadialBlur(pTarget);
}

// ---------------------------------------------------------------------------------------
// Chase view

float QorSpringCameraMode::CameraNoise(int32_t iPhase)
{
    // The phase is 16.16 fixed point: the high half picks a lattice point and the low half the
    // place between it and the next. Phase 0x18000 lies halfway between points 1 and 2 and returns
    // the mean of their values. The cosine weight flattens the curve at the points, so the sway
    // has no kinks.
    const uint32_t uPhase = static_cast<uint32_t>(iPhase);
    const float f = static_cast<float>(uPhase & 0xffffu) / 65536.f;
    const float w = (1.f - std::cos(f * kPi)) * 0.5f;
    const uint32_t i = static_cast<uint32_t>(iPhase >> 16); // keeps the sign
    return NoiseValue(i) * (1.f - w) + NoiseValue(i + 1u) * w;
}

Vector3 QorSpringCameraMode::EaseOut(const Vector3& from, const Vector3& to, float fTime, float fDuration)
{
    // Written as a negated test so that a NaN duration also ends here, before the division.
    if (!(fDuration > 0.f))
        return to;
    const float c = std::clamp(fTime, 0.f, fDuration);
    const float e = c / fDuration - 1.f;
    // A cubic that starts fast and settles gently: at half the duration e is -0.5 and 0.875 of the
    // way is done.
    return from + (to - from) * (e * e * e + 1.f);
}

void QorSpringCameraMode::UpdateRunChaseCam(Va2Vehicle* pVehicle, float fDt)
{
    if (!m_pSpringCamera || !pVehicle || !pVehicle->m_pVehicleSDK || !pVehicle->m_pVehicleSDK->m_pVehicle ||
        !pVehicle->m_pVehicleSDK->m_pWheelsSimData)
        return;
    m_bFrontPassEnabled = false;
    m_fNear = 1.f;
    m_listenerOffset = Vector3();

    // Work on copies: the offsets below are added afresh each frame, and written into the spring
    // state they would pile up.
    Vector3 eye = m_eye;
    Vector3 target = m_lookAt;
    const GameServices::Actor* pActor = pVehicle->GetOwner();
    const Math::Matrix34 world = pActor ? pActor->GetWorldTransform() : Math::Matrix34();
    const float fTopSpeed = pVehicle->GetTopSpeed();
    // Forward speed as a share of top speed. It is negative in reverse, which turns the drop below
    // into a rise; a car without a top speed counts as standing.
    const float r = fTopSpeed > 0.f ? pVehicle->m_pVehicleSDK->GetForwardSpeed() / fTopSpeed : 0.f;

    // Height: a car in the air or tilted nose-up lifts the camera to keep it in view.
    const bool bOffStage = pActor && (pActor->GetFlags() & kActorFlagsOffStage) != 0;
    // The height aimed for: 1 m in the air or off stage, otherwise six times the slope of the
    // car's y axis. Nose-up by 10 degrees gives about 1.04 m, and nose-down lowers the camera. The
    // offset eases towards it, so take-off and landing do not jolt the view.
    const float f = bOffStage || !pVehicle->IsAnyWheelOnGround() ? 1.f : 6.f * world.yAxis.z;
    m_fHeightOffset += (f - m_fHeightOffset) * fDt * 2.f;
    eye.z += m_fHeightOffset;

    if (!m_pSpringCamera->m_bDisableSpeedMovement) {
        // Sinks towards half a metre lower at top speed, which brings the road closer.
        m_fSpeedDrop += (-0.5f * r - m_fSpeedDrop) * 2.f * fDt;
        eye.z += m_fSpeedDrop;
    }

    if (!m_pSpringCamera->m_bDisableTargetMovement) {
        // speed shake: a slow sway, and a fast buzz past half the shake speed
        const float t = 0.6f * r;
        // At top speed t is 0.6, so the slow sway reaches 0.054 m and the fast buzz 0.016 m. The
        // buzz begins when t passes 0.5, at about 83% of top speed.
        const float fSlowAmplitude = 0.15f * t * t;
        const float fFastAmplitude = 0.08f * std::max(0.f, 2.f * (t - 0.5f));
        // One lattice point is 65536 steps, so the sway passes about 1.5 points a second and the
        // buzz about 9. The sum is made unsigned because a signed phase must not overflow.
        m_iSlowNoisePhase = static_cast<int32_t>(static_cast<uint32_t>(m_iSlowNoisePhase) + PhaseSteps(fDt * 100000.f));
        m_iFastNoisePhase = static_cast<int32_t>(static_cast<uint32_t>(m_iFastNoisePhase) + PhaseSteps(fDt * 600000.f));
        const float k = CameraNoise(m_iFastNoisePhase) * fFastAmplitude + CameraNoise(m_iSlowNoisePhase) * fSlowAmplitude;
        eye.z += k;
        // The target moves almost as far as the eye, so the picture bobs up and down instead of
        // tilting.
        target.z += 0.9f * k;
    }

    if (!m_pSpringCamera->m_bDisableAccelMovement && fDt > 0.f) {
        const float s = pVehicle->GetAbsForwardSpeed();
        // A speed change of 10 per second counts as full acceleration: a gain of 0.1 in 1/60 s
        // gives 0.6. The clamp also tames the first frame after Enter, when the previous speed is
        // still 0.
        const float a = std::clamp((s - m_fPreviousSpeed) / fDt / 10.f, -1.f, 1.f);
        m_fPreviousSpeed = s;
        const float fChange = (m_fPullLimit * a - m_fPull) * fDt;
        // Speeding up and slowing down have gains of their own, so the camera can fall back and
        // close in at different rates.
        m_fPull += fChange * (a > 0.f ? m_fPullGainForward : m_fPullGainBackward);
        const Vector3 toTarget = target - eye;
        // Positive pull moves the eye away from the target and negative pull towards it. The
        // length test skips the pull when the camera is already close, where it could carry the
        // eye past the target.
        if (toTarget.Length() > m_fPullLimit)
            eye = eye - toTarget.Normalized() * m_fPull;
    }

    // Look-around comes before collision, so that the sweep tests the direction the camera will
    // really have.
    ChaseLookAround(pVehicle, eye, target, fDt);
    ChaseCollision(pVehicle, eye, target, fDt);

    const Math::Matrix34 matrix = MakeLookAtMatrix(eye, target, m_up);
    // An invalid result is logged and dropped, leaving the last good matrix on screen.
    if (matrix.IsValid())
        m_matrix = matrix;
    else
        QMU_LOG_FN(Core::LOG_ERROR, 0, "QorSpringCameraMode::UpdateRunChaseCam", "Invalid Spring camera matrix");

    // Stored only after ChaseCollision has read the previous value; together with m_prevEye it
    // gives the last frame's offset.
    m_prevTarget = target;
    m_pActiveBlur = &kBlurSettings[BLUR_CHASE];
    m_fFovDegrees = m_pSpringCamera->GetFocalNormal();
    // "Display camera target": no 3D debug drawing runs headless; the target stays in m_prevTarget.
}

void QorSpringCameraMode::ReadLookInput(float fDeadZone, float& fX, float& fY)
{
    fX = fY = 0.f;
    const QMUInputManager* pInput = QMUInputManager::GetInstance();
    if (!pInput)
        return;
    // The stick has priority; the look events count only while it rests inside the dead zone. They
    // are tested in turn, so they give one direction at a time and no diagonals.
    pInput->GetPadInputFromEvents(&fX, &fY, kRightStickX, kRightStickY, fDeadZone);
    if (fX != 0.f || fY != 0.f)
        return;
    if (pInput->GetEventState(kLookLeftEvent, 0) != 0)
        fX = -1.f;
    else if (pInput->GetEventState(kLookRightEvent, 0) != 0)
        fX = 1.f;
    else if (pInput->GetEventState(kLookBackEvent, 0) != 0)
        fY = 1.f;
}

void QorSpringCameraMode::ChaseLookAround(Va2Vehicle* pVehicle, Vector3& eye, const Vector3& target, float fDt)
{
    float x = 0.f, y = 0.f;
    ReadLookInput(0.5f, x, y);

    // turn about the car's up as far as it stands, never about a tilted axis
    const GameServices::Actor* pActor = pVehicle ? pVehicle->GetOwner() : nullptr;
    const Vector3 carY = pActor ? pActor->GetWorldTransform().yAxis : Vector3(0.f, 1.f, 0.f);
    const Vector3 worldUp(0.f, 0.f, 1.f);
    // Taking out the part of world up along the car's y axis leaves an axis square to it, which
    // follows pitch but not roll. A car pointing straight up or down leaves nothing, hence the
    // fallback to world up.
    Vector3 axis = worldUp - carY * worldUp.Dot(carY);
    axis = axis.LengthSquared() > 0.f ? axis.Normalized() : worldUp;

    if (x != 0.f || y != 0.f) {
        m_bLookReturning = false;
        m_bLookReleased = false;
        const Vector3 offset = eye - target;
        const float fLength = std::sqrt(x * x + y * y);
        const float nx = x / fLength, ny = y / fLength;
        // The stick's direction as an angle from straight ahead: y of -1 gives 0, right gives +90
        // degrees, left -90 and back 180.
        float u = std::acos(std::clamp(-ny, -1.f, 1.f));
        if (nx < 0.f)
            u = -u;
        m_fLookInputAngle = u;
        // With the view at 170 degrees and the stick at -170, the way back through 0 would be 340
        // degrees. Taking a turn off makes the view -190, only 20 degrees from the goal.
        if ((u < 0.f) != (m_fLookAngle < 0.f)) {
            // the same direction one turn away may be the shorter way
            const float fPlus = m_fLookAngle + 2.f * kPi;
            const float fMinus = m_fLookAngle - 2.f * kPi;
            if (std::fabs(fPlus - u) < std::fabs(m_fLookAngle - u))
                m_fLookAngle = fPlus;
            else if (std::fabs(fMinus - u) < std::fabs(m_fLookAngle - u))
                m_fLookAngle = fMinus;
        }
        m_fLookAngle += m_fLookRate * fDt * (u - m_fLookAngle);
        // The whole angle is applied to this frame's unturned offset, so the turn does not add up
        // over frames.
        const Vector3 turned = RotateAbout(offset, axis, m_fLookAngle);
        eye = target + turned;
        m_lookOffset = turned;
        m_fLookAngleApplied = m_fLookAngle;
        return;
    }

    // Runs once, on the first frame after the stick is let go: an angle of 190 degrees becomes
    // -170 before the return starts.
    if (!m_bLookReleased) {
        m_bLookReturning = true;
        m_bLookReleased = true;
        // the equivalent angle within half a turn: the way back is the shorter one
        if (kPi - std::fabs(m_fLookAngleApplied) < 0.f)
            m_fLookAngleApplied += m_fLookAngleApplied > 0.f ? -2.f * kPi : 2.f * kPi;
    }
    if (m_bLookReturning) {
        const Vector3 offset = eye - target;
        m_fLookAngleApplied += m_fLookRate * fDt * (0.f - m_fLookAngleApplied);
        const Vector3 turned = RotateAbout(offset, axis, m_fLookAngleApplied);
        eye = target + turned;
        m_lookOffset = turned;
        // The return ends when the remaining turn shifts the eye by no more than a millimetre on
        // each axis.
        if (WithinEach(turned, offset, 0.001f)) {
            m_bLookReturning = false;
            m_lookOffset = Vector3();
        }
    }
    // Keeps both angles equal, so the next push starts from the view as shown; the blur strength
    // also reads this one.
    m_fLookAngle = m_fLookAngleApplied;
}

void QorSpringCameraMode::ChaseCollision(Va2Vehicle* pVehicle, Vector3& eye, const Vector3& target, float fDt)
{
    const Physics::PhysicsManager* pPhysics = Physics::PhysicsManager::s_pSingletonInstance;
    const Physics::PhysicsScene* pScene = pPhysics ? pPhysics->GetScene() : nullptr;
    Vector3 dir = eye - target;
    const float fLength = dir.Length();
    // With the eye on the target there is no direction to sweep along.
    if (!pScene || !(fLength > 0.f) || !(m_fSweepRadius > 0.f))
        return;
    dir = dir.Normalized();

    Physics::ShapeDesc sphere;
    sphere.type = Physics::ShapeType::Sphere;
    sphere.dimensions = {m_fSweepRadius, m_fSweepRadius, m_fSweepRadius};
    Math::Matrix34 pose;
    // The sphere travels from the target out to the eye, so the first hit is the obstacle nearest
    // the car.
    pose.translation = target;
    Physics::QueryFilter filter;
    uint32_t uExcluded = kSweepIgnoredGroupBit;
    // Leaves out the car's whole collision group, and with it other bodies that share the group.
    if (pVehicle && pVehicle->m_pRigidBody)
        uExcluded |= 1u << (static_cast<uint32_t>(pVehicle->m_pRigidBody->GetCollisionGroup()) & 31u);
    filter.word0 = ~uExcluded;
    filter.pIgnore = BodyNoSweepCanHit(pVehicle ? pVehicle->m_pRigidBody : nullptr, filter.word0);

    Physics::SweepHit hit;
    if (pScene->Sweep(sphere, pose, dir, fLength, hit, filter)) {
        if (!hit.actor)
            return;
        Vector3 place = hit.position;
        if (hit.distance < m_fTooCloseDistance) {
            // too close to the car: rise over the obstacle, more the closer it is
            const float fPitchDeg = m_pitch.m_fTargetValue * kRadToDeg;
            // Each metre inside the limit adds 35 degrees. With a limit of 3 m, a hit at 1 m and a
            // pitch of 10 degrees, the path rises by 70 to reach 80. At 0.5 m the sum would be
            // 97.5, so it stops at 89 and the rise is 79, short of straight overhead.
            const float fClose = m_fTooCloseDistance - std::clamp(hit.distance, 0.1f, m_fTooCloseDistance);
            const float fAngleDeg = std::clamp(fClose * 35.f + fPitchDeg, 0.f, 89.f) - fPitchDeg;
            const Vector3 axis = dir.Cross(GetUp());
            if (axis.LengthSquared() > 0.f)
                dir = RotateAbout(dir, axis, fAngleDeg * kDegToRad).Normalized();
            Physics::SweepHit second;
            // The raised path may be blocked too, so it is swept again; if it is free, the eye
            // goes out to the full length.
            place = pScene->Sweep(sphere, pose, dir, fLength, second, filter) ? second.position : target + dir * fLength;
        }
        const float t = std::clamp(m_fCollisionRate * fDt, 0.f, 1.f);
        // Blends offsets from the target rather than world positions, so the car's own travel does
        // not make the camera lag. Holding t to 1 stops a long frame from overshooting.
        const Vector3 previousOffset = m_prevEye - m_prevTarget;
        eye = target + previousOffset + ((place - target) - previousOffset) * t;
        m_bColliding = true;
        m_bRecovering = false;
        m_fRecoveryTime = 0.f;
        return;
    }
    // The first frame without a hit starts a recovery of one second; a new hit cancels it and
    // resets its clock.
    if (m_bColliding) {
        m_bColliding = false;
        m_bRecovering = true;
    }
    if (m_bRecovering) {
        m_fRecoveryTime += fDt;
        // Starts from the last frame's offset, not from where the recovery began, so the eye
        // closes in faster than the curve alone would take it.
        eye = target + EaseOut(m_prevEye - m_prevTarget, eye - target, m_fRecoveryTime, 1.f);
        if (m_fRecoveryTime >= 1.f) {
            m_bRecovering = false;
            m_fRecoveryTime = 0.f;
        }
    }
}

// ---------------------------------------------------------------------------------------
// Callbacks and blur

void QorSpringCameraMode::OnImpact(float fStrength)
{
    const int iState = CurrentRaceState();
    if (iState == 4 || iState == 5)
        return; // finished or replayed: the hits are not the player's any more
    // A strength that is not finite counts as 0, and 40 is full scale. Strength 20 gives c 0.5,
    // amplitude 1.5 and duration 0.75 s; weak hits still last 0.3 s.
    const float x = std::clamp(std::isfinite(fStrength) ? fStrength : 0.f, 0.f, 40.f);
    const float c = x / 40.f;
    const float fAmplitude = 3.f * c;
    const float fDuration = std::clamp(1.5f * c, 0.3f, 1.5f);
    // The cockpit gets the full shake, but neither the colour shift nor the pad vibration.
    if (IsCockpitView()) {
        if (m_pEngineCamera)
            m_pEngineCamera->AddSmoothShake(fAmplitude, fDuration, true, true);
        return;
    }
    // Outside the cockpit the picture reacts from strength 8 upwards, with a weaker and shorter
    // shake than in the cockpit.
    if (c >= 0.2f && m_pEngineCamera) {
        m_pEngineCamera->AddSmoothShake(0.4f * fAmplitude, 0.3f * fDuration, true, true);
        m_pEngineCamera->AddRGBShift(fAmplitude, fDuration);
    }
    const QorDrivingInputHandler* pInput = QorDrivingInputHandler::s_pInstance;
    QMUGameEngine* pEngine = QMUGameEngine::GetInstance();
    // Not bound to the threshold above, so lighter hits can be felt without being seen. The
    // vibration reaches its maximum at a strength of about 8.9.
    if (pInput && pInput->IsPadFilterActive() && m_pEngineCamera && pEngine)
        pEngine->AddVibration(1, m_pEngineCamera, std::clamp(1.5f * fAmplitude, 0.f, 1.f), 0.5f * fDuration);
}

void QorSpringCameraMode::OnRaceEnd()
{
    // Stops the shakes still running at the finish; OnImpact starts no new ones in states 4 and 5.
    QMUCamera::ClearAllShakes();
}

void QorSpringCameraMode::UpdateRadialBlur(Va2Vehicle* pVehicle)
{
    Graphics::PostProcessManager* pPost = PostProcesses();
    const int iIndex = pPost ? pPost->GetPostProcessIndex(kBlurPostProcess) : -1;
    if (iIndex < 0)
        return;
    // The request holds for one frame: a view sets it, and it is cleared at the end of this
    // method.
    const bool bActive = m_pActiveBlur != nullptr;
    // The effect is switched only when its state differs from the one wanted.
    if (pPost->IsPostProcessEnabled(iIndex, 0) != bActive) {
        if (!bActive) {
            pPost->DisablePostProcess(iIndex, 0);
            return;
        }
        pPost->EnablePostProcess(iIndex, 0);
    }
    if (!bActive)
        return;
    const BlurSettings& s = *m_pActiveBlur;
    const float fKmh = pVehicle ? pVehicle->GetForwardSpeedKmh() : 0.f;
    // Reversing gives a negative speed, which counts as 0 here.
    const float v = std::clamp(fKmh, 0.f, 120.f);
    const float w = std::clamp(fKmh, 0.f, 200.f);
    if (Graphics::PostProcessMaterial* pMask = pPost->GetPostProcessMaterial(iIndex, kBlurMaskMaterial)) {
        // strongest looking ahead or back, none looking sideways
        pMask->SetFloat("RadialBlurLerp", std::fabs(kHalfPi - std::fabs(m_fLookAngle)) / kHalfPi * v / 120.f);
        // Moves from the standing value to the 200 km/h value in proportion to speed, so 100 km/h
        // lies halfway between them.
        pMask->SetFloat("RadialMaskEnd", s.fRadialMaskEndStill + (s.fRadialMaskEnd200 - s.fRadialMaskEndStill) * w / 200.f);
        pMask->SetFloat("HeightMaskStart", s.fHeightMaskStart);
        pMask->SetFloat("HeightMaskEnd", s.fHeightMaskEnd);
        pMask->SetFloat("RadialMaskStart", s.fRadialMaskStart);
    }
    if (Graphics::PostProcessMaterial* pBlur = pPost->GetPostProcessMaterial(iIndex, kBlurMaterial))
        pBlur->SetFloat("RadialBlurWidth", s.fBlurWidth);
    // A view that does not ask again by the next call gets its blur switched off.
    m_pActiveBlur = nullptr;
}
