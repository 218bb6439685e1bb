/*
 * Holds one wheel's radius, mass, torque, tyre and suspension numbers and keeps them in step with
 * the setting manager, the property table and the other wheel of the same axle. PostObjectInit
 * declares the settings from the wheel's current values, Start listens to them and reads them all
 * once, and from then on UpdateSettingValue copies changes into the wheel. Grip curve values go
 * the other way too: UpdateSettingValue puts the points in order and raises a dirty flag, and the
 * next Manage writes them back. The setters store first and then mirror to the axle partners,
 * which ends when the values are equal. ApplySuspensionHit, SetPosition and SetVisualRotation
 * carry the ground contact and the pose.
 */
#include "runtime/racing/wheel/Va2PhysicWheel.h"

#include <bit>
#include <cmath>
#include <cstdio>

#include "platform/engine/GameContext.h"

#include "platform/core/Log.h"
#include "platform/core/ValueTracker.h"
#include "platform/object/Actor.h"
#include "platform/object/MemberMap.h"
#include "platform/object/ValueText.h"
#include "platform/physics/PhysicsFactory.h"
#include "runtime/racing/settings/Va2SettingMgr.h"
#include "runtime/racing/settings/Va2SettingPush.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"
#include "runtime/racing/vehicle/Va2VehicleValueRanges.h"
#include "runtime/racing/world/Va2WorldPhysic.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(Va2PhysicWheel, "Va2PhysicWheel", GameServices::Component)

namespace {

float NotNegative(float f)
{
    return Core::ClampNotNegative(f); // NaN fails the comparison and gives 0 as well
}

} // namespace

Va2PhysicWheel::Va2PhysicWheel(GameServices::Actor& owner, GameServices::CreationDesc& desc) : Component(owner, desc) {}

Va2PhysicWheel::~Va2PhysicWheel()
{
    // The manager can already be gone when a wheel is destroyed, hence the test. While it lives it
    // must not keep a listener pointer to a dead wheel.
    if (Va2SettingMgr* pMgr = Va2SettingMgr::GetInstance())
        pMgr->RemoveListener(this);
    // the tracker reads the step results: a wheel that goes without Stop takes its group along
    Core::ValueTracker::DestroyGroup(m_uTrackerGroup);
}

namespace {

// Float settings of the wheel, in declaration order, with their step and range.
struct WheelSetting {
    // Must hold exactly one %s, which WheelPath fills with the wheel's setting prefix.
    const char* pFormat;
    float fStep, fMin, fMax;
};
const WheelSetting kPositionSettings[] = {{"%s.Wheel Position.x", 0.05f, -5.f, 5.f},
                                          {"%s.Wheel Position.y", 0.05f, -5.f, 5.f},
                                          {"%s.Wheel Position.z", 0.05f, -5.f, 5.f}};
// The order matters: entry k belongs to mFrictionVsSlipGraph[k / 2][k % 2], so entry 3 is [1][1],
// P2 y. P1 x has step 0 and the range 0 to 0, which pins it to 0.
const WheelSetting kGripSettings[6] = {{"%s.Wheel Grip Curve.P1 x", 0.f, 0.f, 0.f},
                                       {"%s.Wheel Grip Curve.P1 y", 0.1f, 0.f, 2.5f},
                                       {"%s.Wheel Grip Curve.P2 x", 0.1f, 0.1f, 2.4f},
                                       {"%s.Wheel Grip Curve.P2 y", 0.1f, 0.f, 2.5f},
                                       {"%s.Wheel Grip Curve.P3 x", 0.1f, 0.2f, 2.5f},
                                       {"%s.Wheel Grip Curve.P3 y", 0.1f, 0.f, 2.5f}};

// A path longer than 255 characters is cut by snprintf, so two very long names could end in the
// same path.
std::string WheelPath(const std::string& sPrefix, const char* pFormat)
{
    char acPath[256];
    std::snprintf(acPath, sizeof(acPath), pFormat, sPrefix.c_str());
    return acPath;
}

bool Changed(float a, float b)
{
    return std::fabs(a - b) > 0.001f;
}

} // namespace

// The path is built from the names of the car and the wheel actor: a wheel "FL" under a car "Kart"
// gives "Kart.Va2PhysicWheel.FL". Without an owner, a parent or either name the result is empty,
// and the callers take that as "no settings for this wheel". Renaming either actor after the
// settings are declared makes later lookups use another path.
std::string Va2PhysicWheel::GetSettingPrefix() const
{
    const GameServices::Actor* pOwner = GetOwner();
    const GameServices::Actor* pCar = pOwner ? pOwner->GetParent() : nullptr;
    if (!pCar || pOwner->GetName().IsEmpty() || pCar->GetName().IsEmpty())
        return {};
    char acPrefix[256];
    std::snprintf(acPrefix, sizeof(acPrefix), "%s.Va2PhysicWheel.%s", pCar->GetName().c_str(),
                  pOwner->GetName().c_str());
    return acPrefix;
}

// Runs before Start: it declares the settings that Start listens to and works out the side and
// axle that mirroring and the visual pose depend on. A non-zero status from the base class ends it
// before any of that.
int Va2PhysicWheel::PostObjectInit(GameServices::CreationDesc& desc)
{
    if (int iStatus = Component::PostObjectInit(desc))
        return iStatus;
    Va2SettingMgr* pMgr = Va2SettingMgr::GetInstance();
    const std::string sPrefix = GetSettingPrefix();
    // The flag keeps a second init from declaring the settings again. With no manager or no prefix
    // it stays false, and Start, Manage and UpdateSettingValue then leave the settings alone.
    if (!m_bSettingsDeclared && pMgr && !sPrefix.empty()) {
        // The values handed to AddSetting are the ones the wheel holds now, so the first read in
        // UpdateSettingValue finds no difference unless the manager has other values for these
        // paths.
        const Math::Vector3 local = GetOwner()->GetLocalTransform().translation;
        const float afPos[3] = {local.x, local.y, local.z};
        for (int i = 0; i < 3; ++i)
            pMgr->AddSetting(WheelPath(sPrefix, kPositionSettings[i].pFormat), 0, afPos[i], 0.05f, -5.f, 5.f);
        pMgr->AddSetting(WheelPath(sPrefix, "%s.Wheel Radius"), 0, m_wheelData.mRadius, 0.05f, 0.05f, 2.f);
        pMgr->AddSetting(WheelPath(sPrefix, "%s.Wheel Mass"), 0, m_wheelData.mMass, 0.5f, 0.5f, 200.f);
        pMgr->AddSetting(WheelPath(sPrefix, "%s.Wheel Max Steer Angle"), 0, m_wheelData.mMaxSteer, 0.09817477f,
                         -1.5707964f, 1.5707964f);
        pMgr->AddSetting(WheelPath(sPrefix, "%s.Wheel Max Brake Torque"), 0, m_wheelData.mMaxBrakeTorque, 10.f, 0.f,
                         10000.f);
        pMgr->AddSetting(WheelPath(sPrefix, "%s.Wheel Max Handbrake Torque"), 0, m_wheelData.mMaxHandBrakeTorque, 10.f,
                         0.f, 10000.f);
        m_gripCurveSetting.Init("Wheel Grip Curve", sPrefix);
        m_gripCurveSetting.SetDisplay(0.5f, 1.f, 1.f, -1.f, -1.f, 2.5f, 2.5f);
        m_gripCurveSetting.SetRanges(-1.f, 2.5f, 0.1f, -1.f, 2.5f, 0.1f);
        m_gripCurveSetting.DeclareSettings();
        // i / 2 is the point and i % 2 the coordinate: i = 4 gives [2][0], P3 x.
        for (int i = 0; i < 6; ++i)
            pMgr->AddSetting(WheelPath(sPrefix, kGripSettings[i].pFormat), 0,
                             m_tireData.mFrictionVsSlipGraph[i / 2][i % 2], kGripSettings[i].fStep,
                             kGripSettings[i].fMin, kGripSettings[i].fMax);
        pMgr->AddSetting(WheelPath(sPrefix, "%s.Suspension Spring Strength"), 0, m_suspension.mSpringStrength, 100.f,
                         0.f, 100000.f);
        pMgr->AddSetting(WheelPath(sPrefix, "%s.Suspension compression Damping"), 0,
                         m_suspension.mSpringDamperRateCompression, 100.f, 0.f, 100000.f);
        pMgr->AddSetting(WheelPath(sPrefix, "%s.Suspension extension Damping"), 0, m_suspension.mExtensionDamperRate,
                         100.f, 0.f, 100000.f);
        pMgr->AddSetting(WheelPath(sPrefix, "%s.Suspension MaxDroop"), 0, m_suspension.mMaxDroop, 0.1f, 0.f, 2.f);
        pMgr->AddSetting(WheelPath(sPrefix, "%s.Suspension MaxCompression"), 0, m_suspension.mMaxCompression, 0.1f,
                         0.1f, 2.f);
        m_bSettingsDeclared = true;
    }
    RegisterCallback(GameServices::CALLBACK_MANAGE);
    const Math::Vector3 local = GetOwner()->GetLocalTransform().translation;
    m_vRestPosition = local;
    // Both tests look at the wheel's local position at init and are not made again when the wheel
    // moves. A wheel at exactly x = 0 counts as right, one at exactly y = 0 as front.
    m_iRightSide = local.x > 0.f ? 0 : 1; // the right side lies towards local -X
    m_iRearAxle = local.y > 0.f ? 1 : 0;  // forward is local -Y
    return 0;
}

// Two properties differ only by a trailing space: "Wheel Type " is the typed name and "Wheel Type"
// the number. Only the name is acted on here; dropping the space from the StringId would make the
// test match the number instead.
void Va2PhysicWheel::OnPropertyModified(const StringId& name)
{
    Component::OnPropertyModified(name);
    // The typed tyre name becomes the tyre type through the level's world physics; without
    // one "Wheel Type" stays as it is.
    static const StringId s_wheelTypeName("Wheel Type ");
    if (name == s_wheelTypeName && Va2WorldPhysic::s_pInstance)
        SetTireType(Va2WorldPhysic::s_pInstance->FindTyreType(m_sWheelTypeName.c_str()));
}

// Looks the vehicle up through the parent actor at each call and keeps no pointer, so a caller
// must be ready for null.
VA2VehicleSDK* Va2PhysicWheel::FindVehicleSDK() const
{
    const GameServices::Actor* pOwner = GetOwner();
    return pOwner ? GetComponent<VA2VehicleSDK>(pOwner->GetParent()) : nullptr;
}

namespace {

// These strings must match the declared ones letter for letter, since the ID is looked up from the
// finished path.
const char* const kListenedSettings[] = {
    "%s.Wheel Position.x", "%s.Wheel Position.y", "%s.Wheel Position.z", "%s.Wheel Radius", "%s.Wheel Mass",
    "%s.Wheel Max Steer Angle", "%s.Wheel Max Brake Torque", "%s.Wheel Max Handbrake Torque",
    "%s.Wheel Grip Curve.P1 x", "%s.Wheel Grip Curve.P1 y", "%s.Wheel Grip Curve.P2 x", "%s.Wheel Grip Curve.P2 y",
    "%s.Wheel Grip Curve.P3 x", "%s.Wheel Grip Curve.P3 y", "%s.Suspension Spring Strength",
    "%s.Suspension compression Damping", "%s.Suspension extension Damping", "%s.Suspension MaxDroop"};

} // namespace

// Nothing is set up when the context skips components, so the listeners, nodes and tracker group
// exist only after a full Start.
int Va2PhysicWheel::Start(Game::GameContext& context)
{
    if (context.IsComponentSkip())
        return 0;
    Va2SettingMgr* pMgr = Va2SettingMgr::GetInstance();
    const std::string sPrefix = GetSettingPrefix();
    if (m_bSettingsDeclared && pMgr && !sPrefix.empty()) {
        for (const char* pFormat : kListenedSettings)
            pMgr->AddListener(pMgr->GetID(WheelPath(sPrefix, pFormat)), this);
        m_gripCurveSetting.AddListeners();
        // Listeners report later changes only, so this one call brings the wheel up to the values
        // the manager already holds. UpdateSettingValue reads every row whatever the ID.
        UpdateSettingValue(Va2SettingMgr::GetRereadAllId());
    }
    FindWheelNodes();
    // "Wheel Type" is registered as a plain field, so writing it changes m_iWheelType without
    // passing through SetTireType. This copy brings the tyre data in line before the wheel is
    // used.
    m_tireData.mType = static_cast<uint32_t>(m_iWheelType);
    Core::ValueTracker::DestroyGroup(m_uTrackerGroup); // a second Start replaces the group
    m_uTrackerGroup = Core::ValueTracker::CreateGroup(GetOwner()->GetName().c_str(), 2);
    if (m_uTrackerGroup != 0) {
        // The lambdas read m_stepResults itself at each sample and not a copy. The group must
        // therefore be destroyed before the wheel is, which Stop and the destructor both see to.
        const WheelQueryResult& r = m_stepResults;
        Core::ValueTracker::AddVariable(m_uTrackerGroup, "SuspJounce", [&r] { return r.suspJounce; });
        Core::ValueTracker::AddVariable(m_uTrackerGroup, "SuspJounceSpeed", [&r] { return r.suspJounceSpeed; });
        Core::ValueTracker::AddVariable(m_uTrackerGroup, "SuspForce", [&r] { return r.suspSpringForce; });
        Core::ValueTracker::AddVariable(m_uTrackerGroup, "Longitudinal Slip", [&r] { return r.longitudinalSlip; });
        Core::ValueTracker::AddVariable(m_uTrackerGroup, "Lateral Slip", [&r] { return r.lateralSlip; });
    }
    return 0;
}

// Undoes what Start registered. The grip curve setting is a listener of its own and has to be
// taken out separately from the wheel.
int Va2PhysicWheel::Stop(Game::GameContext&)
{
    if (Va2SettingMgr* pMgr = Va2SettingMgr::GetInstance()) {
        pMgr->RemoveListener(this);
        pMgr->RemoveListener(&m_gripCurveSetting);
    }
    Core::ValueTracker::DestroyGroup(m_uTrackerGroup);
    // With the id back at 0, a later Start or the destructor does not name a group that has
    // already been destroyed.
    m_uTrackerGroup = 0;
    return 0;
}

// Either node may be missing. SetVisualRotation then turns the whole actor, so both pointers are
// set anew at each call, to null if need be.
void Va2PhysicWheel::FindWheelNodes()
{
    static const StringId s_wheel("Wheel");
    static const StringId s_brake("Brake");
    Graphics::GraphNode* pNode = GetOwner() ? GetOwner()->GetNode() : nullptr;
    m_pWheelNode = pNode ? pNode->FindChildNode(s_wheel) : nullptr;
    m_pBrakeNode = pNode ? pNode->FindChildNode(s_brake) : nullptr;
    if (m_pBrakeNode) {
        Math::Matrix34 m = GetOwner()->GetLocalTransform();
        // Only the actor's rotation goes to the brake node. Leaving the translation in would move
        // the brake by the wheel's offset a second time, as the node hangs under the actor's own
        // node.
        m.translation = Math::Vector3();
        m_pBrakeNode->SetLocalMatrix(m);
    }
}

int Va2PhysicWheel::Manage(Game::GameContext&)
{
    Va2SettingMgr* pMgr = Va2SettingMgr::GetInstance();
    // the prefix is formatted only when there is something to write back: Manage runs every frame
    const std::string sPrefix = m_bGripCurveDirty && m_bSettingsDeclared && pMgr ? GetSettingPrefix() : std::string();
    // A prefix that is not empty also means that pMgr is set and the settings are declared,
    // because the line above builds it only then.
    if (!sPrefix.empty()) {
        // Cleared before the writes: UpdateSettingValue returns at once while the flag is up, so a
        // notification raised by SetFloat would otherwise be dropped.
        m_bGripCurveDirty = false;
        for (int i = 0; i < 6; ++i)
            pMgr->SetFloat(pMgr->GetID(WheelPath(sPrefix, kGripSettings[i].pFormat)),
                           m_tireData.mFrictionVsSlipGraph[i / 2][i % 2]);
    }
    // The points are rebuilt at each draw, so the drawn curve shows the values the wheel holds
    // now, including ones mirrored from its partner.
    if (m_gripCurveSetting.IsDrawCurve()) {
        m_gripCurveSetting.ClearPoints();
        for (int i = 0; i < 3; ++i)
            m_gripCurveSetting.AddPoint(m_tireData.mFrictionVsSlipGraph[i][0], m_tireData.mFrictionVsSlipGraph[i][1]);
        m_gripCurveSetting.Draw();
    }
    return 0;
}

// Reads all the wheel's settings, not just the one that changed; uSettingId only goes on to
// NotifyNeedRestart. Each value is compared with the one held, so unchanged settings cause no
// setter call and no restart notice.
void Va2PhysicWheel::UpdateSettingValue(uint32_t uSettingId)
{
    Va2SettingMgr* pMgr = Va2SettingMgr::GetInstance();
    const std::string sPrefix = GetSettingPrefix();
    // While corrected grip points wait for Manage to write them back, the manager still holds the
    // uncorrected ones. Reading now would bring those in again.
    if (m_bGripCurveDirty || !m_bSettingsDeclared || !pMgr || sPrefix.empty())
        return;
    auto read = [&](const char* pFormat) { return pMgr->GetFloat(pMgr->GetID(WheelPath(sPrefix, pFormat))); };
    bool bReport = false;

    GameServices::Actor* pOwner = GetOwner();
    Math::Matrix34 local = pOwner->GetLocalTransform();
    const Math::Vector3 position(read("%s.Wheel Position.x"), read("%s.Wheel Position.y"),
                                 read("%s.Wheel Position.z"));
    if (position.x != local.translation.x || position.y != local.translation.y ||
        position.z != local.translation.z) {
        local.translation = position;
        pOwner->SetLocalTransform(local);
        bReport = true;
    }
    // Pairs a setting with its getter and setter, so one loop can serve all the plain floats. The
    // setters are used and not the members, which brings in their clamping, the inertia update and
    // the mirroring.
    struct FloatRow {
        const char* pFormat;
        float (Va2PhysicWheel::*getter)() const;
        void (Va2PhysicWheel::*setter)(const float&);
    };
    static const FloatRow s_rows[] = {
        {"%s.Wheel Radius", &Va2PhysicWheel::GetWheelRadius, &Va2PhysicWheel::SetWheelRadius},
        {"%s.Wheel Mass", &Va2PhysicWheel::GetWheelMass, &Va2PhysicWheel::SetWheelMass},
        {"%s.Wheel Max Steer Angle", &Va2PhysicWheel::GetMaxSteer, &Va2PhysicWheel::SetMaxSteer},
        {"%s.Wheel Max Brake Torque", &Va2PhysicWheel::GetMaxBrakeTorque, &Va2PhysicWheel::SetMaxBrakeTorque},
        {"%s.Wheel Max Handbrake Torque", &Va2PhysicWheel::GetMaxHandBrakeTorque,
         &Va2PhysicWheel::SetMaxHandBrakeTorque},
    };
    static const FloatRow s_suspensionRows[] = {
        {"%s.Suspension Spring Strength", &Va2PhysicWheel::GetSpringStrength, &Va2PhysicWheel::SetSpringStrength},
        {"%s.Suspension compression Damping", &Va2PhysicWheel::GetCompressionDamping,
         &Va2PhysicWheel::SetCompressionDamping},
        {"%s.Suspension extension Damping", &Va2PhysicWheel::GetExtensionDamping,
         &Va2PhysicWheel::SetExtensionDamping},
        {"%s.Suspension MaxDroop", &Va2PhysicWheel::GetMaxDroop, &Va2PhysicWheel::SetMaxDroop},
    };
    auto applyRows = [&](const FloatRow* pRows, size_t uCount) {
        for (size_t i = 0; i < uCount; ++i) {
            const float f = read(pRows[i].pFormat);
            // The comparison is exact, and it is made against the stored value, which the setter
            // may have clamped.
            if (f != (this->*pRows[i].getter)()) {
                (this->*pRows[i].setter)(f);
                bReport = true;
            }
        }
    };
    applyRows(s_rows, std::size(s_rows));

    // Grip curve: O old points, N new ones, kept in order (P1 x at 0, y rising to P2,
    // P2 x before P3 x, P3 y not above P2 y).
    float O[3][2], N[3][2];
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 2; ++c) {
            O[i][c] = m_tireData.mFrictionVsSlipGraph[i][c];
            // N holds the raw settings here: i = 1 and c = 1 read entry 3, P2 y. From here on the
            // rules edit N only; the wheel's own curve stays as it was until every rule has run.
            N[i][c] = read(kGripSettings[i * 2 + c].pFormat);
        }
    bool bDirty = false;
    // The curve has to start at x = 0, so an edit of this coordinate is undone and marked for
    // writing back.
    if (Changed(N[0][0], O[0][0]) && N[0][0] != 0.f) {
        N[0][0] = 0.f;
        bDirty = true;
    }
    // An edit to zero or below is lifted to 0.1, so that the curve does not start without grip.
    if (Changed(N[0][1], O[0][1]) && N[0][1] <= 0.f) {
        N[0][1] = 0.1f;
        bDirty = true;
    }
    if (Changed(N[1][0], O[1][0]) && N[1][0] <= 0.f) {
        N[1][0] = 0.1f;
        bDirty = true;
    }
    // The point just edited wins and its neighbour follows. With P1 y at 1.0 and P2 y lowered from
    // 1.2 to 0.8, P1 y comes down to 0.8. Only when P1 y is below 0.1 is the edit of P2 y taken
    // back instead.
    if (!Changed(N[0][1], O[0][1]) && Changed(N[1][1], O[1][1])) {
        if (N[1][1] < N[0][1]) {
            if (N[0][1] >= 0.1f)
                N[0][1] = N[1][1];
            else
                N[1][1] = O[1][1];
            bDirty = true;
        }
    } else if (Changed(N[0][1], O[0][1]) && N[0][1] > N[1][1]) {
        // P1 y was raised above P2 y, so P2 y follows if it has room: P1 y from 1.0 to 1.5 with P2
        // y at 1.2 gives 1.5 for both. With P2 y above about 2.4 the edit of P1 y is taken back.
        if (N[1][1] + 0.1f <= 2.5f)
            N[1][1] = N[0][1];
        else
            N[0][1] = O[0][1];
        bDirty = true;
    }
    // The x values keep a gap of 0.1 when one pushes the other, as two points at the same x would
    // make a vertical step. With P2 x at 0.5 and P3 x pulled from 1.0 to 0.4, P2 x becomes 0.3.
    if (!Changed(N[1][0], O[1][0]) && Changed(N[2][0], O[2][0]) && N[2][0] <= N[1][0]) {
        if (N[1][0] >= 0.1f)
            N[1][0] = N[2][0] - 0.1f;
        else
            N[2][0] = O[2][0];
        bDirty = true;
    } else if (Changed(N[1][0], O[1][0]) && N[2][0] <= N[1][0]) {
        // The same push to the right: P2 x moved to 1.2 with P3 x at 1.0 gives P3 x = 1.3.
        if (N[2][0] + 0.1f <= 2.5f)
            N[2][0] = N[1][0] + 0.1f;
        else
            N[1][0] = O[1][0];
        bDirty = true;
    }
    // Must come after the P1 y and P2 y rules, because it compares with the P2 y they settled on.
    // P2 y lowered from 1.2 to 0.8 with P3 y at 1.0 takes P3 y down to 0.8.
    if (!Changed(N[2][1], O[2][1]) && Changed(N[1][1], O[1][1]) && N[2][1] > N[1][1]) {
        if (N[2][1] >= 0.1f)
            N[2][1] = N[1][1];
        else
            N[1][1] = O[1][1];
        bDirty = true;
    } else if (Changed(N[2][1], O[2][1]) && N[2][1] > N[1][1]) {
        // Raising P3 y lifts P2 y with it: P3 y from 1.0 to 1.5 over a P2 y of 1.2 gives 1.5 for
        // both. P2 y only rises here, so P1 y stays at or below it.
        if (N[1][1] + 0.1f <= 2.5f)
            N[1][1] = N[2][1];
        else
            N[2][1] = O[2][1];
        bDirty = true;
    }
    // Any real edit asks for a write-back, even one that needed no correction. k starts at 1
    // because P1 x has its own rule above.
    for (int k = 1; k < 6; ++k)
        if (Changed(N[k / 2][k % 2], O[k / 2][k % 2]))
            bDirty = true;
    bool bCurveChanged = false;
    // Exact on purpose of the copy below: a change under 0.001 is still stored in the wheel, but
    // does not by itself raise the dirty flag.
    for (int k = 0; k < 6; ++k)
        if (N[k / 2][k % 2] != O[k / 2][k % 2])
            bCurveChanged = true;
    if (bCurveChanged) {
        for (int k = 0; k < 6; ++k) {
            m_tireData.mFrictionVsSlipGraph[k / 2][k % 2] = N[k / 2][k % 2];
            // Sharing reads the stored value, so the store has to come first.
            ShareGripCurvePoint(k / 2, k % 2);
        }
        bReport = true;
    }
    // Set only now, after the whole curve is stored, since Manage writes back from the stored
    // curve.
    m_bGripCurveDirty = bDirty;
    applyRows(s_suspensionRows, std::size(s_suspensionRows));
    // One notice covers all the changes of this pass, and it goes out after the last value is in
    // place.
    if (bReport)
        pMgr->NotifyNeedRestart(uSettingId);
}

// Without a valid hit the wheel keeps the contact of the last one, so a reader of these members
// has to check the hit itself to know whether they are current.
void Va2PhysicWheel::ApplySuspensionHit()
{
    if (!m_raycastHit.valid)
        return;
    m_vContactNormal = m_raycastHit.normal;
    m_vContactPoint = m_raycastHit.position;
    m_fContactHeight = m_vContactPoint.z;
    m_fHitDistance = m_raycastHit.distance;
    // the ground material's flags; the shape's query flag word only where the material has none
    m_uSurfaceMask =
        Physics::PxSceneWrapper::ProcessRaycastHitMaterialMask(m_raycastHit, m_raycastHit.queryFilterData.word1);
}

void Va2PhysicWheel::SetPosition(const Math::Vector3& position)
{
    Math::Matrix34 local = GetOwner()->GetLocalTransform();
    local.translation = Math::Vector3(position.x, position.y, position.z + m_fVisualRadiusOffset);
    GetOwner()->SetLocalTransform(local);
}

namespace {

// Rotation of Euler angles (x about the axle, then z the steer), as the wheel uses them:
// the steer's turn times the axle's.
Math::Quaternion AxleTurn(float fAngle)
{
    return Math::Quaternion::FromAngleAxis(fAngle, Math::Vector3(1.f, 0.f, 0.f));
}

// The turn of that angle about that axis, made again only when the angle is not the one
// the kept turn was made for.
const Math::Quaternion& TurnFor(Va2PhysicWheel::KeptTurn& kept, float fAngle, const Math::Vector3& axis)
{
    // Comparing bits makes the test exact: 0 and -0 count as different angles, and a NaN equals
    // itself. The axis is not part of the test, so a KeptTurn must be used with one axis
    // throughout, as m_steerTurn is with z and m_brakeTurn with x.
    const uint32_t uBits = std::bit_cast<uint32_t>(fAngle);
    // bKept covers the first call, when the angle could match the initial bits although no turn
    // has been made yet.
    if (!kept.bKept || kept.uAngleBits != uBits) {
        kept.q = Math::Quaternion::FromAngleAxis(fAngle, axis);
        kept.uAngleBits = uBits;
        kept.bKept = true;
    }
    return kept.q;
}

} // namespace

void Va2PhysicWheel::SetVisualRotation(const Math::Vector3& e)
{
    // A single NaN or infinity would spoil the whole matrix, so the wheel keeps its last pose
    // instead.
    if (!std::isfinite(e.x) || !std::isfinite(e.y) || !std::isfinite(e.z))
        return;
    constexpr float kPi = 3.14159265f;
    // A right wheel is turned half round z, which reverses its axle, so its roll is negated to
    // spin the same way as the left one. The input (0.5, 0, 0.1) stays as it is on the left and
    // becomes (-0.5, 0, 3.2416) on the right. e.y is not used.
    const Math::Vector3 w = IsRightSide() ? Math::Vector3(-e.x, 0.f, e.z + kPi) : Math::Vector3(e.x, 0.f, e.z);
    const Math::Quaternion& steer = TurnFor(m_steerTurn, w.z, Math::Vector3(0.f, 0.f, 1.f));
    Math::Matrix34 local = GetOwner()->GetLocalTransform();
    if (!m_pWheelNode || !m_pBrakeNode) {
        // The roll is applied first, about the wheel's own axle, and the steer after it. Swapped,
        // a steered wheel would roll about the car's axis and wobble.
        local = Math::Matrix34::FromQuaternion(steer * AxleTurn(w.x), local.translation);
        GetOwner()->SetLocalTransform(local);
        return;
    }
    // The brake only follows the steering; the right-front and left-rear ones sit a quarter
    // turn round the axle.
    const bool bFlipBrake = IsRightSide() != IsRearAxle();
    // The angle is one of two fixed values, so the turn is made once and then reused. It has its
    // own KeptTurn, which leaves the steer reference taken above valid.
    const Math::Quaternion& brake = TurnFor(m_brakeTurn, bFlipBrake ? kPi / 2.f : 0.f, Math::Vector3(1.f, 0.f, 0.f));
    const Math::Quaternion actor = Math::QuaternionRotationMatrix(local);
    m_pWheelNode->SetLocalMatrix(Math::Matrix34::FromQuaternion(actor * (steer * AxleTurn(w.x))));
    m_pBrakeNode->SetLocalMatrix(Math::Matrix34::FromQuaternion(actor * (steer * brake)));
}

// Does nothing unless Va2SettingPush::IsComponentSkip() is true, so mirroring takes place only in
// that state. It then visits the car's other wheels with the same m_iRearAxle, which
// PostObjectInit has set.
template <typename Visit>
void Va2PhysicWheel::ForEachAxlePartner(Visit&& visit)
{
    if (!Va2SettingPush::IsComponentSkip())
        return;
    VA2VehicleSDK* pVehicle = FindVehicleSDK();
    if (!pVehicle)
        return;
    for (Va2PhysicWheel* pWheel : pVehicle->m_apWheels)
        if (pWheel && pWheel != this && pWheel->m_iRearAxle == m_iRearAxle)
            visit(*pWheel);
}

// Call it after the new value is stored, as it sends what the getter returns, clamping included.
// The partner's setter mirrors back in turn; the comparison ends that, because this wheel already
// holds the value.
void Va2PhysicWheel::MirrorFloat(void (Va2PhysicWheel::*setter)(const float&), float (Va2PhysicWheel::*getter)() const)
{
    const float fValue = (this->*getter)();
    ForEachAxlePartner([&](Va2PhysicWheel& wheel) {
        if ((wheel.*getter)() != fValue)
            (wheel.*setter)(fValue);
    });
}

// Inertia of a solid cylinder about its axle, half of m r squared: 20 kg at a radius of 0.3 gives
// 0.5 * 20 * 0.09 = 0.9. It must be renewed whenever the mass or the radius changes.
void Va2PhysicWheel::RecomputeInertia()
{
    m_wheelData.mMOI = 0.5f * m_wheelData.mMass * m_wheelData.mRadius * m_wheelData.mRadius;
}

void Va2PhysicWheel::SetWheelRadius(const float& f)
{
    m_wheelData.mRadius = NotNegative(f);
    m_wheelData.mWidth = m_wheelData.mRadius; // the block's second copy of the radius
    RecomputeInertia();
    MirrorFloat(&Va2PhysicWheel::SetWheelRadius, &Va2PhysicWheel::GetWheelRadius);
}

// May be negative. It shows at the next SetPosition, not at once.
void Va2PhysicWheel::SetVisualRadiusOffset(const float& f)
{
    m_fVisualRadiusOffset = f;
    MirrorFloat(&Va2PhysicWheel::SetVisualRadiusOffset, &Va2PhysicWheel::GetVisualRadiusOffset);
}

void Va2PhysicWheel::SetWheelMass(const float& f)
{
    m_wheelData.mMass = NotNegative(f);
    RecomputeInertia();
    MirrorFloat(&Va2PhysicWheel::SetWheelMass, &Va2PhysicWheel::GetWheelMass);
}

void Va2PhysicWheel::SetMaxSteer(const float& f)
{
    m_wheelData.mMaxSteer = Core::ClampPropertyValue(f, -kMaxSteerLimit, kMaxSteerLimit);
    MirrorFloat(&Va2PhysicWheel::SetMaxSteer, &Va2PhysicWheel::GetMaxSteer);
}

void Va2PhysicWheel::SetMaxHandBrakeTorque(const float& f)
{
    m_wheelData.mMaxHandBrakeTorque = NotNegative(f);
    MirrorFloat(&Va2PhysicWheel::SetMaxHandBrakeTorque, &Va2PhysicWheel::GetMaxHandBrakeTorque);
}

void Va2PhysicWheel::SetMaxBrakeTorque(const float& f)
{
    m_wheelData.mMaxBrakeTorque = NotNegative(f);
    MirrorFloat(&Va2PhysicWheel::SetMaxBrakeTorque, &Va2PhysicWheel::GetMaxBrakeTorque);
}

void Va2PhysicWheel::SetLatStiffX(const float& f)
{
    m_tireData.mLatStiffX = NotNegative(f);
    MirrorFloat(&Va2PhysicWheel::SetLatStiffX, &Va2PhysicWheel::GetLatStiffX);
}

void Va2PhysicWheel::SetLatStiffY(const float& f)
{
    m_tireData.mLatStiffY = NotNegative(f);
    MirrorFloat(&Va2PhysicWheel::SetLatStiffY, &Va2PhysicWheel::GetLatStiffY);
}

void Va2PhysicWheel::SetLongitudinalStiffness(const float& f)
{
    m_tireData.mLongitudinalStiffnessPerUnitGravity = NotNegative(f);
    MirrorFloat(&Va2PhysicWheel::SetLongitudinalStiffness, &Va2PhysicWheel::GetLongitudinalStiffness);
}

void Va2PhysicWheel::SetCamberStiffness(const float& f)
{
    m_tireData.mCamberStiffnessPerUnitGravity = NotNegative(f);
    MirrorFloat(&Va2PhysicWheel::SetCamberStiffness, &Va2PhysicWheel::GetCamberStiffness);
}

void Va2PhysicWheel::SetSpringStrength(const float& f)
{
    m_suspension.mSpringStrength = NotNegative(f);
    MirrorFloat(&Va2PhysicWheel::SetSpringStrength, &Va2PhysicWheel::GetSpringStrength);
}

void Va2PhysicWheel::SetCompressionDamping(const float& f)
{
    m_suspension.mSpringDamperRateCompression = f;
    MirrorFloat(&Va2PhysicWheel::SetCompressionDamping, &Va2PhysicWheel::GetCompressionDamping);
}

void Va2PhysicWheel::SetHugeCompressionDamping(const float& f)
{
    m_suspension.mHugeCompressionDamperRate = f;
    MirrorFloat(&Va2PhysicWheel::SetHugeCompressionDamping, &Va2PhysicWheel::GetHugeCompressionDamping);
}

void Va2PhysicWheel::SetExtensionDamping(const float& f)
{
    m_suspension.mExtensionDamperRate = f;
    MirrorFloat(&Va2PhysicWheel::SetExtensionDamping, &Va2PhysicWheel::GetExtensionDamping);
}

void Va2PhysicWheel::SetMaxDroop(const float& f)
{
    m_suspension.mMaxDroop = NotNegative(f);
    MirrorFloat(&Va2PhysicWheel::SetMaxDroop, &Va2PhysicWheel::GetMaxDroop);
}

// An index outside 0 to 2 gives a default vector and no error.
Math::Vector2 Va2PhysicWheel::GetGripCurvePoint(int iPoint) const
{
    if (iPoint < 0 || iPoint > 2)
        return {};
    return {m_tireData.mFrictionVsSlipGraph[iPoint][0], m_tireData.mFrictionVsSlipGraph[iPoint][1]};
}

// Clamps each coordinate by itself, so (1.4, 3.0) is stored as (1.0, 2.5). The order between the
// points is not looked at here, and an index outside 0 to 2 is ignored.
void Va2PhysicWheel::SetGripCurvePoint(int iPoint, const Math::Vector2& v)
{
    if (iPoint < 0 || iPoint > 2)
        return;
    m_tireData.mFrictionVsSlipGraph[iPoint][0] = Core::ClampPropertyValue(v.x, 0.f, 1.f);
    ShareGripCurvePoint(iPoint, 0);
    m_tireData.mFrictionVsSlipGraph[iPoint][1] = Core::ClampPropertyValue(v.y, 0.f, 2.5f);
    ShareGripCurvePoint(iPoint, 1);
}

void Va2PhysicWheel::ShareGripCurvePoint(int iPoint, int iCoordinate)
{
    if (iPoint < 0 || iPoint > 2 || iCoordinate < 0 || iCoordinate > 1)
        return;
    const float fValue = m_tireData.mFrictionVsSlipGraph[iPoint][iCoordinate];
    ForEachAxlePartner([&](Va2PhysicWheel& wheel) {
        float& fOther = wheel.m_tireData.mFrictionVsSlipGraph[iPoint][iCoordinate];
        if (fOther != fValue) {
            // Writes the partner's array directly and lets the partner share on. The value is
            // stored before that call, so when the sharing comes back round it finds equal values
            // and stops.
            fOther = fValue;
            wheel.ShareGripCurvePoint(iPoint, iCoordinate);
        }
    });
}

void Va2PhysicWheel::SetTireType(int32_t iTireType)
{
    if (!Va2WorldPhysic::s_pInstance) {
        QMU_LOG_FN(Core::LOG_ERROR, Va2SettingMgr::kLogChannel, "Va2PhysicWheel::SetTireType",
                   "Va2WorldPhysic instance should exist in the level to define tire types");
        return;
    }
    // The type is held twice, for the tyre data and for the property, and both are set before
    // sharing. The partner's own call then finds this wheel already equal and goes no further.
    m_tireData.mType = static_cast<uint32_t>(iTireType);
    m_iWheelType = iTireType;
    ForEachAxlePartner([&](Va2PhysicWheel& wheel) {
        if (wheel.m_iWheelType != iTireType)
            wheel.SetTireType(iTireType);
    });
}

void Va2PhysicWheel::RegisterMembers()
{
    Core::MemberTable<Va2PhysicWheel> t;
    // The table is filled once for the type; later calls find it in place and leave it.
    if (!t.IsNew())
        return;
    using W = Va2PhysicWheel;
    constexpr double kNoMax = Core::MemberTable<W>::kNoUpperBound;
    // A plain field is written without a setter, so OnPropertyModified has to turn this name into
    // a type. The accessor rows below go through the setters, which clamp and mirror.
    t.Field("Wheel Type ", &W::m_sWheelTypeName, 0x02);
    t.Field("Wheel Type", &W::m_iWheelType, 0x08);
    t.Accessor("Wheel Radius", &W::GetWheelRadius, &W::SetWheelRadius).DeclareClamp(0, kNoMax);
    t.Accessor("Wheel Visual Radius Offset", &W::GetVisualRadiusOffset, &W::SetVisualRadiusOffset);
    t.Accessor("Wheel Mass", &W::GetWheelMass, &W::SetWheelMass).DeclareClamp(0, kNoMax);
    t.Accessor("Wheel Max Steer angle", &W::GetMaxSteer, &W::SetMaxSteer).DeclareClamp(-1.57, 1.57);
    t.Accessor("Wheel Max Handbrake Torque", &W::GetMaxHandBrakeTorque, &W::SetMaxHandBrakeTorque)
        .DeclareClamp(0, kNoMax);
    t.Accessor("Wheel Max Brake Torque", &W::GetMaxBrakeTorque, &W::SetMaxBrakeTorque).DeclareClamp(0, kNoMax);
    // The first argument picks the coordinate: 0 is x with 0 to 1, 1 is y with 0 to 2.5. These are
    // the limits SetGripCurvePoint clamps to, so the two places must change together.
    t.Accessor("Wheel Grip Curve P1", &W::GetGripCurveP1, &W::SetGripCurveP1)
        .DeclareClamp(0, 0, 1)
        .DeclareClamp(1, 0, 2.5);
    t.Accessor("Wheel Grip Curve P2", &W::GetGripCurveP2, &W::SetGripCurveP2)
        .DeclareClamp(0, 0, 1)
        .DeclareClamp(1, 0, 2.5);
    t.Accessor("Wheel Grip Curve P3", &W::GetGripCurveP3, &W::SetGripCurveP3)
        .DeclareClamp(0, 0, 1)
        .DeclareClamp(1, 0, 2.5);
    t.Accessor("LatStiffX", &W::GetLatStiffX, &W::SetLatStiffX).DeclareClamp(0, kNoMax);
    t.Accessor("LatStiffY", &W::GetLatStiffY, &W::SetLatStiffY).DeclareClamp(0, kNoMax);
    t.Accessor("LongitudinalStiffnessPerUnitGravity", &W::GetLongitudinalStiffness, &W::SetLongitudinalStiffness)
        .DeclareClamp(0, kNoMax);
    t.Accessor("CamberStiffnessPerUnitGravity", &W::GetCamberStiffness, &W::SetCamberStiffness).DeclareClamp(0, kNoMax);
    t.Accessor("Suspension Spring Strength", &W::GetSpringStrength, &W::SetSpringStrength).DeclareClamp(0, kNoMax);
    t.Accessor("Suspension compression Damping", &W::GetCompressionDamping, &W::SetCompressionDamping);
    t.Accessor("Suspension huge compression Damping", &W::GetHugeCompressionDamping, &W::SetHugeCompressionDamping);
    t.Accessor("Suspension extension Damping", &W::GetExtensionDamping, &W::SetExtensionDamping);
    t.Accessor("Suspension MaxDroop", &W::GetMaxDroop, &W::SetMaxDroop).DeclareClamp(0, kNoMax);
    Va2ApplyVehicleValueRanges("Va2PhysicWheel", t.GetMap());
}
