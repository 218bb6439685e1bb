/*
 * Runs the showroom component: it owns an orbit camera mode, puts it on camera 0 and offers the
 * mode's values as properties. PostObjectInit adds and enters the mode, Start looks up the
 * day-time component, and Manage uses that to set the clock from buttons. The property getters and
 * setters registered in RegisterMembers forward to the mode, converting or clamping where needed.
 * The mode may be null if its allocation failed, so each use of it is guarded.
 */
#include "runtime/racing/showroom/Va2Showroom.h"

#include <new>

#include "platform/camera/QMUCamera.h"
#include "platform/input/InputManager.h"
#include "platform/object/Actor.h"
#include "platform/object/MemberMap.h"
#include "platform/object/ObjectFactory.h"
#include "platform/object/ValueText.h"
#include "platform/world/DayTime.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(Va2Showroom, "Va2Showroom", GameServices::Component)

Va2Showroom::Va2Showroom(GameServices::Actor& owner, GameServices::CreationDesc& desc)
    : Component(owner, desc), m_pOrbitMode(new (std::nothrow) Va2ShowroomOrbitCamMode())
{
}

Va2Showroom::~Va2Showroom()
{
    // This body runs before the unique_ptr member deletes the mode, so the camera is not left with
    // a pointer to a deleted object. GetCamera() is tested because PostObjectInit may have left
    // the mode unattached.
    if (m_pOrbitMode && m_pOrbitMode->GetCamera())
        m_pOrbitMode->GetCamera()->RemoveMode(StringId(Va2ShowroomOrbitCamMode::kModeName));
}

int Va2Showroom::PostObjectInit(GameServices::CreationDesc& desc)
{
    // A nonzero status from the base ends the set-up here, before the callback is registered or
    // the camera touched.
    if (int iStatus = Component::PostObjectInit(desc))
        return iStatus;
    RegisterCallback(GameServices::CALLBACK_MANAGE);
    QMUCamera* pCamera = QMUCamera::GetInstance(0);
    // The GetCamera() test keeps a repeated call from adding the mode twice, and the mode is
    // entered only if AddMode returned 0. The camera gets a raw pointer while m_pOrbitMode stays
    // the owner. If a condition fails, the function still returns 0 and the showroom runs without
    // its camera view.
    if (pCamera && m_pOrbitMode && !m_pOrbitMode->GetCamera() && pCamera->AddMode(m_pOrbitMode.get()) == 0) {
        pCamera->EnterMode(m_pOrbitMode.get());
        m_bModeEntered = true;
    }
    return 0;
}

int Va2Showroom::Start(Game::GameContext& context)
{
    // Cleared first because the loop below runs only while the pointer is null; a value left from
    // an earlier start would stop the search at once. If nothing is found it stays null and Manage
    // does nothing.
    m_pDayTime = nullptr;
    GameServices::ObjectFactory* pFactory = GameServices::ObjectFactory::GetInstance();
    for (size_t i = 0; pFactory && i < pFactory->GetActorCount() && !m_pDayTime; ++i)
        m_pDayTime = GameServices::GetComponent<GameServices::DayTime>(pFactory->GetActorAt(i));
    return 0;
}

int Va2Showroom::Manage(Game::GameContext& context)
{
    Input::InputManager* pInput = Input::InputManager::GetInstance();
    if (!m_pDayTime || !pInput || pInput->GetEventState(Va2ShowroomOrbitCamMode::kEventTimeModifier, -1) == 0)
        return 0;
    struct Hour {
        uint32_t uEvent;
        int iHours;
    };
    static constexpr Hour kHours[] = {{kEventNight, 23}, {kEventMorning, 6}, {kEventNoon, 12}, {kEventEvening, 18}};
    // Table order decides when several buttons are held: night and noon together give 23:00. The
    // state is tested, not the press, so the clock is set again on each call while the button
    // stays down.
    for (const Hour& hour : kHours) {
        if (pInput->GetEventState(hour.uEvent, -1) != 0) {
            m_pDayTime->SetClock(hour.iHours, 0);
            break;
        }
    }
    return 0;
}

// Without an orbit mode the getters answer the mode's construction values and the setters
// change nothing.
const Va2ShowroomOrbitCamMode& Va2Showroom::ModeForReading() const
{
    // Static so that the returned reference outlives the call. It is built on the first call, even
    // when an orbit mode exists.
    static const Va2ShowroomOrbitCamMode s_defaults;
    return m_pOrbitMode ? *m_pOrbitMode : s_defaults;
}

Math::Vector3 Va2Showroom::GetPivot() const
{
    return ModeForReading().m_vPivot;
}
// Only stores the point; the view follows at the mode's next UpdateMatrix.
void Va2Showroom::SetPivot(const Math::Vector3& v)
{
    if (m_pOrbitMode)
        m_pOrbitMode->m_vPivot = v;
}

// The mode keeps the angle in radians and the property shows degrees: 0.7853982 reads as 45.
float Va2Showroom::GetFovDegrees() const
{
    return ModeForReading().m_fFov * kRadiansToDegrees;
}
void Va2Showroom::SetFovDegrees(const float& f)
{
    if (m_pOrbitMode)
        m_pOrbitMode->m_fFov = f * kDegreesToRadians;
}

Math::Vector3 Va2Showroom::GetInitialPosition() const
{
    return ModeForReading().GetSphericalPosition();
}
// The vector holds radius, azimuth and elevation in x, y and z. The mode limits radius and
// elevation, so a radius of 50 under a maximum of 20 is stored as 20.
void Va2Showroom::SetInitialPosition(const Math::Vector3& v)
{
    if (m_pOrbitMode)
        m_pOrbitMode->SetSphericalPosition(v);
}

float Va2Showroom::GetRotationSpeed() const
{
    return ModeForReading().m_fRotationSpeed;
}
// Degrees per second, without a clamp; a negative value turns the other way.
void Va2Showroom::SetRotationSpeed(const float& f)
{
    if (m_pOrbitMode)
        m_pOrbitMode->m_fRotationSpeed = f;
}

float Va2Showroom::GetMaxVerticalAngle() const
{
    return ModeForReading().m_fMaxVerticalAngle;
}
// The mode limits the value against the current minimum, so the getter may return something other
// than what was set.
void Va2Showroom::SetMaxVerticalAngle(const float& f)
{
    if (m_pOrbitMode)
        m_pOrbitMode->SetMaxVerticalAngle(f);
}

float Va2Showroom::GetMinVerticalAngle() const
{
    return ModeForReading().m_fMinVerticalAngle;
}
void Va2Showroom::SetMinVerticalAngle(const float& f)
{
    if (m_pOrbitMode)
        m_pOrbitMode->SetMinVerticalAngle(f);
}

float Va2Showroom::GetMaxRadius() const
{
    return ModeForReading().m_fMaxRadius;
}
void Va2Showroom::SetMaxRadius(const float& f)
{
    if (m_pOrbitMode)
        m_pOrbitMode->SetMaxRadius(f);
}

float Va2Showroom::GetMinRadius() const
{
    return ModeForReading().m_fMinRadius;
}
void Va2Showroom::SetMinRadius(const float& f)
{
    if (m_pOrbitMode)
        m_pOrbitMode->SetMinRadius(f);
}

bool Va2Showroom::GetHorizontalInversion() const
{
    return ModeForReading().m_bHorizontalInversion;
}
void Va2Showroom::SetHorizontalInversion(const bool& b)
{
    if (m_pOrbitMode)
        m_pOrbitMode->m_bHorizontalInversion = b;
}

bool Va2Showroom::GetVerticalInversion() const
{
    return ModeForReading().m_bVerticalInversion;
}
void Va2Showroom::SetVerticalInversion(const bool& b)
{
    if (m_pOrbitMode)
        m_pOrbitMode->m_bVerticalInversion = b;
}

float Va2Showroom::GetZoomSensitivity() const
{
    return ModeForReading().m_fZoomSensitivity;
}
void Va2Showroom::SetZoomSensitivity(const float& f)
{
    // The bounds repeat those of DeclareClamp in RegisterMembers and must be changed together. The
    // lower bound is above zero, so this property cannot switch zooming off.
    if (m_pOrbitMode)
        m_pOrbitMode->m_fZoomSensitivity = Core::ClampPropertyValue(f, 0.01f, 10.f);
}

float Va2Showroom::GetRotationSensitivity() const
{
    return ModeForReading().m_fRotationSensitivity;
}
void Va2Showroom::SetRotationSensitivity(const float& f)
{
    // Zero is allowed here and stops the player's turning and tilting, while the automatic
    // rotation goes on.
    if (m_pOrbitMode)
        m_pOrbitMode->m_fRotationSensitivity = Core::ClampPropertyValue(f, 0.f, 1.f);
}

void Va2Showroom::RegisterMembers()
{
    Core::MemberTable<Va2Showroom> t;
    // The rows are added only while the table is new, so a repeated call does not add them twice.
    if (!t.IsNew())
        return;
    using S = Va2Showroom;
    // These rows use accessors because the values live in the separate mode object, not at an
    // offset inside the component.
    t.Accessor("Pivot Position (in World coord)", &S::GetPivot, &S::SetPivot);
    t.Accessor("Camera FOV (in degrees)", &S::GetFovDegrees, &S::SetFovDegrees);
    t.Accessor("Initial Cam Position (in spherical coord)", &S::GetInitialPosition, &S::SetInitialPosition);
    t.Accessor("Auto-Rotating Cam - Rotation Speed", &S::GetRotationSpeed, &S::SetRotationSpeed);
    t.Accessor("Interactive Cam - Max Vertical Angle", &S::GetMaxVerticalAngle, &S::SetMaxVerticalAngle);
    t.Accessor("Interactive Cam - Min Vertical Angle", &S::GetMinVerticalAngle, &S::SetMinVerticalAngle);
    t.Accessor("Interactive Cam - Max Radius", &S::GetMaxRadius, &S::SetMaxRadius);
    t.Accessor("Interactive Cam - Min Radius", &S::GetMinRadius, &S::SetMinRadius);
    t.Accessor("Interactive Cam - H Axis Inversion", &S::GetHorizontalInversion, &S::SetHorizontalInversion);
    t.Accessor("Interactive Cam - V Axis Inversion", &S::GetVerticalInversion, &S::SetVerticalInversion);
    t.Accessor("Interactive Cam - Zoom Sensitivity", &S::GetZoomSensitivity, &S::SetZoomSensitivity)
        .DeclareClamp(0.01, 10);
    t.Accessor("Interactive Cam - Rotation Sensitivity", &S::GetRotationSensitivity, &S::SetRotationSensitivity)
        .DeclareClamp(0, 1);
}
