/*
 * Holds the tuning of a spring-driven camera (pitch, yaw, distance, focal angles and target
 * offset) and keeps it in step with a tree of named settings. PostObjectInit builds the name
 * prefix and declares the settings, Start listens to them, and Stop or the destructor ends that.
 * Values flow both ways: setters push an edit out to the tree, and UpdateSettingValue reads the
 * tree back through the same setters, with a flag raised to mark that direction. Angles are
 * degrees in the setters and settings but radians in the fields.
 */
#include "runtime/racing/camera/Va2SpringCamera.h"

#include <cstdio>

#include "platform/object/Actor.h"
#include "platform/object/MemberMap.h"
#include "runtime/racing/settings/Va2SettingMgr.h"
#include "runtime/racing/settings/Va2TunableProperty.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(Va2SpringCamera, "Va2SpringCamera", GameServices::Component)

namespace {

// The 16 float rows with their settings, in declaration order (the three target-offset
// coordinates follow them).
const Va2TunableProperty::SettingRange kRanges[] = {
    {"Pitch Target Value", 0.1f, -90.f, 90.f},
    {"Pitch Elasticity", 1.f, 0.f, 1000.f},
    {"Pitch Sponginess", 0.5f, 0.f, 1000.f},
    {"Pitch MaxExtent", 0.1f, 0.f, 1000.f},
    {"Yaw Target Value", 0.1f, -90.f, 90.f},
    {"Yaw Elasticity", 10.f, 0.f, 5000.f},
    {"Yaw Sponginess", 0.5f, 0.f, 1000.f},
    {"Yaw MaxExtent", 0.1f, 0.f, 1000.f},
    {"Distance Target Value", 0.1f, -900.f, 900.f},
    {"Distance Elasticity", 10.f, 0.f, 1000.f},
    {"Distance Sponginess", 5.f, 0.f, 1000.f},
    {"Distance MaxExtent", 0.1f, 0.f, 1000.f},
    {"Focale normale", 0.1f, 10.f, 180.f},
    {"Focale boosted", 0.1f, 10.f, 180.f},
    {"Focale change delay", 0.01f, 0.f, 10.f},
    {"Focale restore delay", 0.01f, 0.f, 10.f},
};
// Kept apart from the float rows because the offset is one vector member with three settings. The
// order x, y, z must match the array in PostObjectInit and the indices in UpdateSettingValue.
const char* const kOffsetKeys[3] = {"%s.Offset.x", "%s.Offset.y", "%s.Offset.z"};

} // namespace

Va2SpringCamera::Va2SpringCamera(GameServices::Actor& owner, GameServices::CreationDesc& desc) : Component(owner, desc)
{
}

// A set-up dropped without its stop must not stay behind as a listener.
Va2SpringCamera::~Va2SpringCamera()
{
    Va2TunableProperty::StopListening(this);
}

// Each setting key here has to match the one its setter passes to Push, or an edit would be
// written to a different setting than the one read back.
void Va2SpringCamera::RegisterMembers()
{
    Core::MemberTable<Va2SpringCamera> t;
    // The table is filled once; later calls find it already there and leave.
    if (!t.IsNew())
        return;
    using C = Va2SpringCamera;
    t.Accessor("Pitch Target Value", &C::GetPitchTargetValue, &C::SetPitchTargetValue)
        .DeclareSettingKey("%s.Pitch.TargetValue");
    t.Accessor("Pitch Elasticity", &C::GetPitchElasticity, &C::SetPitchElasticity).DeclareSettingKey("%s.Pitch.Elasticity");
    t.Accessor("Pitch Sponginess", &C::GetPitchSponginess, &C::SetPitchSponginess).DeclareSettingKey("%s.Pitch.Sponginess");
    t.Accessor("Pitch MaxExtent", &C::GetPitchMaxExtent, &C::SetPitchMaxExtent).DeclareSettingKey("%s.Pitch.MaxExtent");
    t.Accessor("Yaw Target Value", &C::GetYawTargetValue, &C::SetYawTargetValue).DeclareSettingKey("%s.Yaw.TargetValue");
    t.Accessor("Yaw Elasticity", &C::GetYawElasticity, &C::SetYawElasticity).DeclareSettingKey("%s.Yaw.Elasticity");
    t.Accessor("Yaw Sponginess", &C::GetYawSponginess, &C::SetYawSponginess).DeclareSettingKey("%s.Yaw.Sponginess");
    t.Accessor("Yaw MaxExtent", &C::GetYawMaxExtent, &C::SetYawMaxExtent).DeclareSettingKey("%s.Yaw.MaxExtent");
    t.Accessor("Distance Target Value", &C::GetDistanceTargetValue, &C::SetDistanceTargetValue)
        .DeclareSettingKey("%s.Distance.TargetValue");
    t.Accessor("Distance Elasticity", &C::GetDistanceElasticity, &C::SetDistanceElasticity)
        .DeclareSettingKey("%s.Distance.Elasticity");
    t.Accessor("Distance Sponginess", &C::GetDistanceSponginess, &C::SetDistanceSponginess)
        .DeclareSettingKey("%s.Distance.Sponginess");
    t.Accessor("Distance MaxExtent", &C::GetDistanceMaxExtent, &C::SetDistanceMaxExtent)
        .DeclareSettingKey("%s.Distance.MaxExtent");
    t.Accessor("Focale normale", &C::GetFocalNormal, &C::SetFocalNormal).DeclareSettingKey("%s.Focale.normal");
    t.Accessor("Focale boosted", &C::GetFocalBoosted, &C::SetFocalBoosted).DeclareSettingKey("%s.Focale.boosted");
    t.Accessor("Focale change delay", &C::GetFocalChangeDelay, &C::SetFocalChangeDelay)
        .DeclareSettingKey("%s.Focale.changeDelay");
    t.Accessor("Focale restore delay", &C::GetFocalRestoreDelay, &C::SetFocalRestoreDelay)
        .DeclareSettingKey("%s.Focale.restoreDelay");
    // Has no setting key of its own: its coordinates are declared, listened to and read by hand
    // through kOffsetKeys.
    t.Accessor("Camera target offset", &C::GetTargetOffset, &C::SetTargetOffset);
    t.Field("Display camera target", &C::m_bDisplayTarget);
    t.Field("Disable camera target movement", &C::m_bDisableTargetMovement);
    t.Field("Disable camera accel movement", &C::m_bDisableAccelMovement);
    t.Field("Disable camera speed movement", &C::m_bDisableSpeedMovement);
    t.Field("CameraId", &C::m_uCameraId);
}

// Needs an actor with a parent, since the prefix is built from both. Otherwise it returns before
// any setting is declared and before m_bSettingsRegistered is set.
int Va2SpringCamera::PostObjectInit(GameServices::CreationDesc& desc)
{
    const int iResult = Component::PostObjectInit(desc);
    if (iResult != 0)
        return iResult;
    GameServices::Actor* pActor = GetOwner();
    if (!pActor || !pActor->GetParent())
        return 0x10000;
    // This prefix fills the %s of each key: with "A.SpringCam.B", the key "%s.Offset.x" becomes
    // "A.SpringCam.B.Offset.x".
    m_prefix.BuildWithParent("%s.SpringCam.%s", pActor);
    Va2TunableProperty::DeclareAll(*this, kRanges, m_prefix.Get());
    // The offset's present values become the declared defaults, each limited to -50..50.
    const float afOffset[3] = {m_targetOffset.x, m_targetOffset.y, m_targetOffset.z};
    for (int i = 0; i < 3; ++i)
        Va2SettingPush::Declare(m_prefix.Get(), kOffsetKeys[i], 0, afOffset[i], 0.1f, -50.f, 50.f);
    // Set last, once the settings exist: Start listens only when it is set, and Push hands it to
    // ShouldPush.
    m_bSettingsRegistered = true;
    return 0;
}

// Does not listen when the base start fails or the settings were never declared.
int Va2SpringCamera::Start(Game::GameContext& context)
{
    const int iResult = Component::Start(context);
    if (iResult != 0 || !m_bSettingsRegistered)
        return iResult;
    if (Va2SettingMgr* pTree = Va2SettingMgr::GetInstance()) {
        for (const char* pKey : kOffsetKeys) {
            char acPath[256];
            // The path is cut at 255 characters, so a prefix has to leave room for the key's
            // suffix.
            std::snprintf(acPath, sizeof(acPath), pKey, m_prefix.Get());
            pTree->AddListener(pTree->GetID(acPath), this);
        }
    }
    Va2TunableProperty::StartListening(this, *this, GetStaticTypeInfo(), m_prefix.Get());
    return 0;
}

// Listening ends even when the base stop reports a failure; that result is still what the caller
// gets.
int Va2SpringCamera::Stop(Game::GameContext& context)
{
    const int iResult = Component::Stop(context);
    Va2TunableProperty::StopListening(this);
    return iResult;
}

// Reads the whole set again whichever setting changed, so the id plays no part.
void Va2SpringCamera::UpdateSettingValue(uint32_t uSettingId)
{
    // The setters called by the read also call Push; this flag tells ShouldPush that the values
    // are coming from the settings.
    m_bReadingSettings = true;
    // Through the setters, so angles come in as degrees and the rates follow the delays.
    Va2TunableProperty::ReadAll(*this, GetStaticTypeInfo(), m_prefix.Get());
    m_targetOffset.x = Va2SettingPush::ReadFloat(m_prefix.Get(), kOffsetKeys[0]);
    m_targetOffset.y = Va2SettingPush::ReadFloat(m_prefix.Get(), kOffsetKeys[1]);
    m_targetOffset.z = Va2SettingPush::ReadFloat(m_prefix.Get(), kOffsetKeys[2]);
    // Computed again after the read because a delay setter may have run before both focal angles
    // had their new values.
    m_fChangeRate = FocalRate(m_fChangeDelay);
    m_fRestoreRate = FocalRate(m_fRestoreDelay);
    m_bReadingSettings = false;
}

void Va2SpringCamera::Push(const char* pKeyFormat, float fValue) const
{
    if (Va2TunableProperty::ShouldPush(m_bSettingsRegistered, m_bReadingSettings))
        Va2SettingPush::PushFloat(m_prefix.Get(), pKeyFormat, fValue);
}

// Signed speed in radians per second from the normal to the boosted angle: 60 to 80 degrees over
// 0.5 s is 0.349 / 0.5, about 0.70. It is negative when the boosted angle is the smaller. A delay
// of zero or less takes kInstantRate, which also avoids the division by zero.
float Va2SpringCamera::FocalRate(float fDelay) const
{
    return fDelay <= 0.f ? kInstantRate : (m_fBoostedFocal - m_fNormalFocal) / fDelay;
}

// Stores radians but pushes the degrees it was given: 90 is kept as about 1.571 while the setting
// receives 90.
void Va2SpringCamera::SetPitchTargetValue(const float& fDegrees)
{
    m_pitch.m_fTargetValue = fDegrees * kDegToRad;
    Push("%s.Pitch.TargetValue", fDegrees);
}

void Va2SpringCamera::SetPitchElasticity(const float& f)
{
    m_pitch.m_fElasticity = f;
    Push("%s.Pitch.Elasticity", f);
}

void Va2SpringCamera::SetPitchSponginess(const float& f)
{
    m_pitch.m_fSponginess = f;
    Push("%s.Pitch.Sponginess", f);
}

// The extent of an angular spring is an angle too, so it is converted like the target.
void Va2SpringCamera::SetPitchMaxExtent(const float& fDegrees)
{
    m_pitch.m_fMaxExtent = fDegrees * kDegToRad;
    Push("%s.Pitch.MaxExtent", fDegrees);
}

// Yaw follows the pitch pattern: target and extent are converted to radians, elasticity and
// sponginess are stored as given.
void Va2SpringCamera::SetYawTargetValue(const float& fDegrees)
{
    m_yaw.m_fTargetValue = fDegrees * kDegToRad;
    Push("%s.Yaw.TargetValue", fDegrees);
}

void Va2SpringCamera::SetYawElasticity(const float& f)
{
    m_yaw.m_fElasticity = f;
    Push("%s.Yaw.Elasticity", f);
}

void Va2SpringCamera::SetYawSponginess(const float& f)
{
    m_yaw.m_fSponginess = f;
    Push("%s.Yaw.Sponginess", f);
}

void Va2SpringCamera::SetYawMaxExtent(const float& fDegrees)
{
    m_yaw.m_fMaxExtent = fDegrees * kDegToRad;
    Push("%s.Yaw.MaxExtent", fDegrees);
}

// A length, not an angle, so it is stored and pushed unchanged; its declared range also allows
// negative values.
void Va2SpringCamera::SetDistanceTargetValue(const float& f)
{
    m_distance.m_fTargetValue = f;
    Push("%s.Distance.TargetValue", f);
}

void Va2SpringCamera::SetDistanceElasticity(const float& f)
{
    m_distance.m_fElasticity = f;
    Push("%s.Distance.Elasticity", f);
}

void Va2SpringCamera::SetDistanceSponginess(const float& f)
{
    m_distance.m_fSponginess = f;
    Push("%s.Distance.Sponginess", f);
}

// Unlike the pitch and yaw extents, this one needs no conversion.
void Va2SpringCamera::SetDistanceMaxExtent(const float& f)
{
    m_distance.m_fMaxExtent = f;
    Push("%s.Distance.MaxExtent", f);
}

// Both focal angles are held in radians, the unit FocalRate works in.
void Va2SpringCamera::SetFocalNormal(const float& fDegrees)
{
    m_fNormalFocal = fDegrees * kDegToRad;
    Push("%s.Focale.normal", fDegrees);
}

void Va2SpringCamera::SetFocalBoosted(const float& fDegrees)
{
    m_fBoostedFocal = fDegrees * kDegToRad;
    Push("%s.Focale.boosted", fDegrees);
}

// The rate is derived from the delay at once, using the focal angles held at that moment.
void Va2SpringCamera::SetFocalChangeDelay(const float& fSeconds)
{
    m_fChangeDelay = fSeconds;
    m_fChangeRate = FocalRate(fSeconds);
    Push("%s.Focale.changeDelay", fSeconds);
}

// Uses the same signed difference as the change rate, so the restore rate does not carry the
// opposite sign for the way back.
void Va2SpringCamera::SetFocalRestoreDelay(const float& fSeconds)
{
    m_fRestoreDelay = fSeconds;
    m_fRestoreRate = FocalRate(fSeconds);
    Push("%s.Focale.restoreDelay", fSeconds);
}
