/*
 * Turns placed actors into views on an engine camera. Each component writes a matrix and field of
 * view into a camera mode, and the camera copies them out in its own Update. The fixed camera
 * rewrites its driven mode on every Manage, the menu camera writes once per Enter, and the
 * animation is pulled along by its mode's Update, which calls back into Advance and Sample. Stop
 * takes the component's own mode off the camera, since the camera keeps plain pointers to modes it
 * does not own.
 */
#include "platform/camera/CameraComponents.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/object/Actor.h"
#include "platform/object/ComponentCreator.h"
#include "platform/object/MemberMap.h"
#include "platform/object/ObjectFactory.h"

using Brenmor::GameServices::Actor;
using Brenmor::GameServices::CreationDesc;
using Brenmor::Math::Matrix34;
using Brenmor::Math::Quaternion;
using Brenmor::Math::Vector3;

QMU_IMPLEMENT_TYPE(QMUCameraFixed, "QMUCameraFixed", Brenmor::GameServices::Component)
QMU_IMPLEMENT_TYPE(QMUMenuCamera, "QMUMenuCamera", Brenmor::GameServices::Component)
QMU_IMPLEMENT_TYPE(QMUCamAnim, "QMUCamAnim", Brenmor::GameServices::Component)

namespace {

constexpr float kDegToRad = 0.017453292f;

// The clamp keeps the angle strictly between 0 and 180 degrees: 60 gives about 1.047 rad, while
// 200 is treated as 179.
float FovRadians(float fDegrees) { return std::clamp(fDegrees, 1.f, 179.f) * kDegToRad; }

// AddMode refuses a name another mode already uses, so the kind prefix lets one actor carry
// several of these components.
std::string ModeName(const char* pKind, const Actor& owner)
{
    return std::string(pKind) + ":" + owner.GetName().c_str();
}

// Searches the list afresh on each call, so an actor that has left it comes back as null.
Actor* FindActorByUID(unsigned long uUID)
{
    for (Actor* pActor : Actor::GetActorList()) {
        if (pActor->GetUID() == uUID)
            return pActor;
    }
    return nullptr;
}

// Adds the mode to the main camera (once) and enters it.
void EnterOnMainCamera(QMUCameraMode& mode)
{
    // Camera 0 is made on demand, so it is not null here. If AddMode refuses the mode, EnterMode
    // refuses it too and the stack stays as it was.
    QMUCamera* pCamera = QMUCamera::GetInstance(0);
    if (mode.GetCamera() != pCamera)
        pCamera->AddMode(&mode);
    pCamera->EnterMode(&mode);
}

// Can be called repeatedly: a mode never added has no camera, and ExitMode turns away one that is
// not entered.
void ExitFromCamera(QMUCameraMode& mode)
{
    if (QMUCamera* pCamera = mode.GetCamera())
        pCamera->ExitMode(&mode);
}

} // namespace

// Example: eye (0,-10,0), target at the origin and the default up give z = (0,-1,0), x = (1,0,0)
// and y = (0,0,1).
Matrix34 MakeCameraLookAt(const Vector3& eye, const Vector3& target, const Vector3& up)
{
    Matrix34 m;
    Vector3 z = (eye - target).Normalized();
    if (z.LengthSquared() == 0.f)
        z = Vector3(0.f, 1.f, 0.f); // eye on the target: keep a valid frame
    Vector3 x = up.Cross(z).Normalized();
    // Looking straight down gives z = (0,0,1), parallel to the default up, so the cross product
    // vanishes. World X is at right angles to that z and keeps the frame valid.
    if (x.LengthSquared() == 0.f)
        x = Vector3(1.f, 0.f, 0.f); // looking straight along the up vector
    m.zAxis = z;
    m.xAxis = x;
    // z and x are unit vectors at right angles, so y needs no normalizing; this order makes the
    // frame right-handed.
    m.yAxis = z.Cross(x);
    m.translation = eye;
    return m;
}

// --- fixed camera -------------------------------------------------------------------------------

QMUCameraFixed::QMUCameraFixed(Actor& owner, CreationDesc& desc)
    : Component(owner, desc), m_mode(ModeName("Fixed", owner).c_str())
{
}

void QMUCameraFixed::RegisterMembers()
{
    Brenmor::Core::MemberTable<QMUCameraFixed> t;
    if (!t.IsNew())
        return;
    t.Field("Fov", &QMUCameraFixed::m_fFovDegrees);
    t.Field("Target", &QMUCameraFixed::m_sTargetName);
}

int QMUCameraFixed::PostObjectInit(CreationDesc& desc)
{
    if (int iStatus = Component::PostObjectInit(desc))
        return iStatus;
    RegisterCallback(Brenmor::GameServices::CALLBACK_MANAGE);
    return 0;
}

int QMUCameraFixed::Start(Brenmor::Game::GameContext& context)
{
    // A target set before Start wins over the name. Otherwise the first actor with that name is
    // taken, and no match leaves the camera on its own axes.
    if (!m_sTargetName.empty() && !m_bHasTarget) {
        for (Actor* pActor : Actor::GetActorList()) {
            if (m_sTargetName == pActor->GetName().c_str()) {
                SetTarget(pActor);
                break;
            }
        }
    }
    return 0;
}

int QMUCameraFixed::Manage(Brenmor::Game::GameContext& context)
{
    PlaceDrivenMode();
    return 0;
}

int QMUCameraFixed::Stop(Brenmor::Game::GameContext& context)
{
    // RemoveMode also exits the mode when it is entered. A borrowed mode stays where it is, but
    // forgetting the pointer ends all writes to it.
    if (QMUCamera* pCamera = m_mode.GetCamera())
        pCamera->RemoveMode(&m_mode);
    m_pDriven = nullptr;
    return 0;
}

Actor* QMUCameraFixed::GetTarget() const { return m_bHasTarget ? FindActorByUID(m_uTargetUID) : nullptr; }

// Keeps the UID instead of the pointer, so once the target leaves the actor list the camera falls
// back to its own axes.
void QMUCameraFixed::SetTarget(Actor* pTarget)
{
    m_bHasTarget = pTarget != nullptr;
    m_uTargetUID = pTarget ? pTarget->GetUID() : 0;
}

Matrix34 QMUCameraFixed::ComputeMatrix() const
{
    // With a target only the owner's position matters; its rotation is used only without one.
    const Matrix34 own = GetOwner() ? GetOwner()->GetWorldTransform() : Matrix34();
    if (const Actor* pTarget = GetTarget())
        return MakeCameraLookAt(own.translation, pTarget->GetPos());
    return own;
}

float QMUCameraFixed::GetFovRadians() const { return FovRadians(m_fFovDegrees); }

void QMUCameraFixed::OnEnter(QMUCamera* pCamera, QMUCameraMode* pMode)
{
    // The pose is written before the mode is entered, so the next camera Update already has it to
    // copy. A borrowed mode is only filled in here; entering it is left to the caller.
    m_pDriven = pMode ? pMode : &m_mode;
    PlaceDrivenMode();
    if (!pMode && pCamera) {
        if (m_mode.GetCamera() != pCamera)
            pCamera->AddMode(&m_mode);
        pCamera->EnterMode(&m_mode);
    }
}

void QMUCameraFixed::OnExit(QMUCamera* pCamera, QMUCameraMode* pMode)
{
    if (!pMode)
        ExitFromCamera(m_mode);
    // Only the mode being driven is let go: if A was entered and then B, a late exit for A leaves
    // B driven.
    if (m_pDriven == (pMode ? pMode : &m_mode))
        m_pDriven = nullptr;
}

void QMUCameraFixed::PlaceDrivenMode()
{
    if (!m_pDriven)
        return;
    // The mode's near and far distances are left as they are.
    m_pDriven->m_matrix = ComputeMatrix();
    m_pDriven->m_fFov = GetFovRadians();
}

// --- menu camera -----------------------------------------------------------------------------------

QMUMenuCamera::QMUMenuCamera(Actor& owner, CreationDesc& desc)
    : Component(owner, desc), m_mode(ModeName("Menu", owner).c_str())
{
}

void QMUMenuCamera::RegisterMembers()
{
    Brenmor::Core::MemberTable<QMUMenuCamera> t;
    if (!t.IsNew())
        return;
    t.Field("Fov", &QMUMenuCamera::m_fFovDegrees);
}

int QMUMenuCamera::Stop(Brenmor::Game::GameContext& context)
{
    // Exit comes first to reset m_iCurrent, which RemoveMode would not do.
    Exit();
    if (QMUCamera* pCamera = m_mode.GetCamera())
        pCamera->RemoveMode(&m_mode);
    return 0;
}

int QMUMenuCamera::GetCount() const { return GetOwner() ? static_cast<int>(GetOwner()->GetChildren().size()) : 0; }

Actor* QMUMenuCamera::GetCamera(int iIndex) const
{
    // Without an owner the count is 0, so no index passes and the null owner is not dereferenced.
    return (iIndex >= 0 && iIndex < GetCount()) ? GetOwner()->GetChildren()[iIndex] : nullptr;
}

int QMUMenuCamera::Enter(int iIndex)
{
    // A bad index returns before anything changes, so the view already shown stays.
    const Actor* pPlaced = GetCamera(iIndex);
    if (!pPlaced)
        return 0x10000;
    m_iCurrent = iIndex;
    // The pose is copied once, so later movement of the placed actor is not followed. When the
    // mode is already on top, this write alone switches the view, as EnterMode then returns early.
    m_mode.m_matrix = pPlaced->GetWorldTransform();
    m_mode.m_fFov = FovRadians(m_fFovDegrees);
    EnterOnMainCamera(m_mode);
    return 0;
}

void QMUMenuCamera::Exit()
{
    ExitFromCamera(m_mode);
    m_iCurrent = -1;
}

// --- camera animation -------------------------------------------------------------------------------

class QMUCamAnim::AnimMode : public QMUCameraMode {
public:
    AnimMode(const char* pName, QMUCamAnim& anim) : QMUCameraMode(pName), m_anim(anim) {}
    // Time moves on before sampling, so the pose matches GetTime. The camera updates only its top
    // mode, so an animation covered by another mode pauses.
    void Update(QMUCamera*, float fSeconds) override
    {
        m_anim.Advance(fSeconds);
        m_matrix = m_anim.Sample(m_anim.GetTime());
    }

private:
    QMUCamAnim& m_anim;
};

QMUCamAnim::QMUCamAnim(Actor& owner, CreationDesc& desc)
    : Component(owner, desc), m_pMode(std::make_unique<AnimMode>(ModeName("Anim", owner).c_str(), *this))
{
}

void QMUCamAnim::RegisterMembers()
{
    Brenmor::Core::MemberTable<QMUCamAnim> t;
    if (!t.IsNew())
        return;
    t.Field("Duration", &QMUCamAnim::m_fDuration);
    t.Field("Loop", &QMUCamAnim::m_bLoop);
    t.Field("Fov", &QMUCamAnim::m_fFovDegrees);
}

int QMUCamAnim::Stop(Brenmor::Game::GameContext& context)
{
    StopAnim();
    if (QMUCamera* pCamera = m_pMode->GetCamera())
        pCamera->RemoveMode(m_pMode.get());
    return 0;
}

void QMUCamAnim::Play()
{
    // Playing again restarts from zero, even in mid-flight. The field of view is read only here,
    // while the pose is sampled anew each Update.
    m_fTime = 0.f;
    m_bPlaying = true;
    m_pMode->m_matrix = Sample(0.f);
    m_pMode->m_fFov = FovRadians(m_fFovDegrees);
    EnterOnMainCamera(*m_pMode);
}

void QMUCamAnim::StopAnim()
{
    // m_fTime is kept, so GetTime still tells where the animation stopped until the next Play.
    m_bPlaying = false;
    ExitFromCamera(*m_pMode);
}

void QMUCamAnim::Advance(float fSeconds)
{
    if (!m_bPlaying)
        return;
    // The floor avoids dividing by a zero duration; Sample uses the same one so both agree on
    // where the end is.
    const float fDuration = std::max(m_fDuration, 1e-3f);
    m_fTime += fSeconds;
    if (m_fTime >= fDuration) {
        if (m_bLoop) {
            // Keeps the overshoot: with a duration of 10, a time of 10.2 becomes 0.2. Sample does
            // not blend the last key into the first, so the loop cuts between them.
            m_fTime = std::fmod(m_fTime, fDuration);
        } else {
            m_fTime = fDuration;
            m_bPlaying = false; // holds the last key until stopped
        }
    }
}

Matrix34 QMUCamAnim::Sample(float fTime) const
{
    const std::vector<Actor*> aKeys = GetOwner() ? GetOwner()->GetChildren() : std::vector<Actor*>();
    if (aKeys.empty())
        return GetOwner() ? GetOwner()->GetWorldTransform() : Matrix34();
    // One key has no segment to blend, and size() - 2 below would wrap around.
    if (aKeys.size() == 1)
        return aKeys.front()->GetWorldTransform();
    const float fDuration = std::max(m_fDuration, 1e-3f);
    // Example: 4 keys over 10 s at 5 s give fSpan 1.5, so uKey is 1 and f is 0.5, halfway from the
    // second key to the third. At 10 s fSpan is 3; capping uKey at 2 gives f = 1, exactly the last
    // key, and keeps uKey + 1 in range.
    const float fSpan = std::clamp(fTime / fDuration, 0.f, 1.f) * static_cast<float>(aKeys.size() - 1);
    const size_t uKey = std::min(static_cast<size_t>(fSpan), aKeys.size() - 2);
    const float f = fSpan - static_cast<float>(uKey);
    const Matrix34 a = aKeys[uKey]->GetWorldTransform();
    const Matrix34 b = aKeys[uKey + 1]->GetWorldTransform();
    Quaternion qa = a.ToQuaternion();
    Quaternion qb = b.ToQuaternion();
    // A quaternion and its negation are the same rotation, so the flip changes the path but
    // neither key's pose.
    if (qa.x * qb.x + qa.y * qb.y + qa.z * qb.z + qa.w * qb.w < 0.f)
        qb = Quaternion(-qb.x, -qb.y, -qb.z, -qb.w); // the short way round
    // A straight blend of two unit quaternions comes out shorter than 1 between the keys, so it
    // must be normalized before it is a rotation again.
    const Quaternion q = Quaternion(qa.x + (qb.x - qa.x) * f, qa.y + (qb.y - qa.y) * f, qa.z + (qb.z - qa.z) * f,
                                    qa.w + (qb.w - qa.w) * f)
                             .Normalized();
    return Matrix34::FromQuaternion(q, a.translation + (b.translation - a.translation) * f);
}

// --- registration --------------------------------------------------------------------------------------

void RegisterCameraComponents(Brenmor::GameServices::ObjectFactory* pFactory)
{
    if (!pFactory)
        return;
    Brenmor::GameServices::RegisterComponent<QMUCameraFixed>(pFactory);
    Brenmor::GameServices::RegisterComponent<QMUMenuCamera>(pFactory);
    Brenmor::GameServices::RegisterComponent<QMUCamAnim>(pFactory);
}
