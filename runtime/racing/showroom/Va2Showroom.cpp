#include "runtime/racing/showroom/Va2Showroom.h"

#include <new>

#include "platform/object/MemberMap.h"
#include "platform/object/ValueText.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(Va2Showroom, "Va2Showroom", GameServices::Component)

Va2Showroom::Va2Showroom(GameServices::Actor& owner, GameServices::CreationDesc& desc)
    : Component(owner, desc), m_pOrbitMode(new (std::nothrow) Va2ShowroomOrbitCamMode())
{
}

Va2Showroom::~Va2Showroom() = default;

// Without an orbit mode the getters answer the mode's construction values and the setters
// change nothing.
const Va2ShowroomOrbitCamMode& Va2Showroom::ModeForReading() const
{
    static const Va2ShowroomOrbitCamMode s_defaults;
    return m_pOrbitMode ? *m_pOrbitMode : s_defaults;
}

Math::Vector3 Va2Showroom::GetPivot() const
{
    return ModeForReading().m_vPivot;
}
void Va2Showroom::SetPivot(const Math::Vector3& v)
{
    if (m_pOrbitMode)
        m_pOrbitMode->m_vPivot = v;
}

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
void Va2Showroom::SetInitialPosition(const Math::Vector3& v)
{
    if (m_pOrbitMode)
        m_pOrbitMode->SetSphericalPosition(v);
}

float Va2Showroom::GetRotationSpeed() const
{
    return ModeForReading().m_fRotationSpeed;
}
void Va2Showroom::SetRotationSpeed(const float& f)
{
    if (m_pOrbitMode)
        m_pOrbitMode->m_fRotationSpeed = f;
}

float Va2Showroom::GetMaxVerticalAngle() const
{
    return ModeForReading().m_fMaxVerticalAngle;
}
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
    if (m_pOrbitMode)
        m_pOrbitMode->m_fZoomSensitivity = Core::ClampPropertyValue(f, 0.01f, 10.f);
}

float Va2Showroom::GetRotationSensitivity() const
{
    return ModeForReading().m_fRotationSensitivity;
}
void Va2Showroom::SetRotationSensitivity(const float& f)
{
    if (m_pOrbitMode)
        m_pOrbitMode->m_fRotationSensitivity = Core::ClampPropertyValue(f, 0.f, 1.f);
}

void Va2Showroom::RegisterMembers()
{
    Core::MemberTable<Va2Showroom> t;
    if (!t.IsNew())
        return;
    using S = Va2Showroom;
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
