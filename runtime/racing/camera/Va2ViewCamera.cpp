/*
 * Keeps the offset, distance, yaw and pitch of one fixed view in step with its settings and with
 * the view mode that shows it. A setter stores its value, pushes it to the setting when allowed
 * and copies all four values to the mode; a changed setting comes back through UpdateSettingValue
 * and ends in the same copy. The prefix and the declarations from PostObjectInit have to exist
 * before Start can listen.
 */
#include "runtime/racing/camera/Va2ViewCamera.h"

#include "platform/object/Actor.h"
#include "platform/object/MemberMap.h"
#include "runtime/racing/camera/Va2CameraMode.h"
#include "runtime/racing/settings/Va2TunableProperty.h"

using namespace Brenmor;
using Va2TunableProperty::kNoMaximum;

QMU_IMPLEMENT_TYPE(Va2ViewCamera, "Va2ViewCamera", GameServices::Component)

Va2ViewCamera::Va2ViewCamera(GameServices::Actor& owner, GameServices::CreationDesc& desc) : Component(owner, desc) {}

// A set-up dropped without its stop must not stay behind as a listener.
Va2ViewCamera::~Va2ViewCamera()
{
    Va2TunableProperty::StopListening(this);
}

void Va2ViewCamera::RegisterMembers()
{
    Core::MemberTable<Va2ViewCamera> t;
    if (!t.IsNew())
        return;
    using C = Va2ViewCamera;
    t.Accessor("Offset", &C::GetOffset, &C::SetOffset).DeclareSettingKey("%s.Offset");
    t.Accessor("Distance", &C::GetDistance, &C::SetDistance).DeclareSettingKey("%s.Distance");
    t.Accessor("Yaw", &C::GetYaw, &C::SetYaw).DeclareSettingKey("%s.Yaw");
    t.Accessor("Pitch", &C::GetPitch, &C::SetPitch).DeclareSettingKey("%s.Pitch");
}

int Va2ViewCamera::PostObjectInit(GameServices::CreationDesc& desc)
{
    const int iResult = Component::PostObjectInit(desc);
    if (iResult != 0)
        return iResult;
    GameServices::Actor* pActor = GetOwner();
    // The prefix is built from the parent's name too, so nothing is declared without one.
    if (!pActor || !pActor->GetParent())
        return 0x10000;
    m_prefix.BuildWithParent("%s.OtherCam.%s", pActor);
    Va2TunableProperty::Declare(*this, "Offset", m_prefix.Get(), 0.1f, 0.f, kNoMaximum);
    Va2TunableProperty::Declare(*this, "Distance", m_prefix.Get(), 0.1f, 1.f, 100.f);
    Va2TunableProperty::Declare(*this, "Yaw", m_prefix.Get(), 0.1f, -180.f, 180.f);
    Va2TunableProperty::Declare(*this, "Pitch", m_prefix.Get(), 0.1f, -180.f, 180.f);
    // Set last, after all declarations; Start and AfterSet both depend on it.
    m_bSettingsDeclared = true;
    return 0;
}

int Va2ViewCamera::Start(Game::GameContext& context)
{
    const int iResult = Component::Start(context);
    if (iResult != 0)
        return iResult;
    if (m_bSettingsDeclared)
        Va2TunableProperty::StartListening(this, *this, GetStaticTypeInfo(), m_prefix.Get());
    return 0;
}

int Va2ViewCamera::Stop(Game::GameContext& context)
{
    const int iResult = Component::Stop(context);
    // Runs even when the base stop failed, whose result is still returned.
    Va2TunableProperty::StopListening(this);
    return iResult;
}

void Va2ViewCamera::UpdateSettingValue(uint32_t uSettingId)
{
    // The id is not looked at: whichever setting changed, the whole set is read again.
    Va2TunableProperty::ReadBack(*this, GetStaticTypeInfo(), m_prefix.Get(), m_bReadingSettings);
    CopyToMode();
}

void Va2ViewCamera::SetOffset(const Math::Vector3& offset)
{
    m_offset = offset;
    AfterSet("Offset");
}

void Va2ViewCamera::SetDistance(const float& fDistance)
{
    m_fDistance = fDistance;
    AfterSet("Distance");
}

void Va2ViewCamera::SetYaw(const float& fYaw)
{
    m_fYaw = fYaw;
    AfterSet("Yaw");
}

void Va2ViewCamera::SetPitch(const float& fPitch)
{
    m_fPitch = fPitch;
    AfterSet("Pitch");
}

void Va2ViewCamera::AfterSet(const char* pPropertyName)
{
    // Push receives the object and a property name, not the value, so setters must store the new
    // value before calling AfterSet.
    if (Va2TunableProperty::ShouldPush(m_bSettingsDeclared, m_bReadingSettings))
        Va2TunableProperty::Push(*this, StringId(pPropertyName), m_prefix.Get());
    CopyToMode();
}

void Va2ViewCamera::CopyToMode()
{
    // The mode is null until the manager attaches one. SetMode copies nothing itself, so values
    // set earlier reach the mode with the next copy.
    if (m_pMode)
        m_pMode->SetView(m_offset, m_fDistance, m_fYaw, m_fPitch);
}
