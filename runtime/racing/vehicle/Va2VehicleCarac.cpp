/*
 * Keeps a car's handling times and its speed-to-radius table in step with the settings tree, and
 * answers lookups on them. PostObjectInit declares a setting per value, Start subscribes to them
 * and forces one full read, and UpdateSettingValue copies the tree into the members and derives
 * both decelerations. Start and UpdateSettingValue do nothing unless m_bSettingsDeclared was set
 * by PostObjectInit. The setters work the other way: they store the value first, then push it to
 * the tree when ShouldPush allows. Reference speeds are stored in km/h, while the lookups take and
 * return m/s, hence the divisions by 3.6.
 */
#include "runtime/racing/vehicle/Va2VehicleCarac.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/core/Log.h"
#include "platform/engine/GameContext.h"

#include "platform/object/Actor.h"
#include "platform/object/MemberMap.h"
#include "runtime/racing/settings/Va2SettingMgr.h"
#include "runtime/racing/settings/Va2SettingPush.h"
#include "runtime/racing/vehicle/Va2VehicleValueRanges.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(Va2VehicleCarac, "Va2VehicleCarac", GameServices::Component)

Va2VehicleCarac::~Va2VehicleCarac()
{
    // Covers destruction without a prior Stop, so the manager is not left holding a pointer to a
    // dead listener.
    if (Va2SettingMgr* pMgr = Va2SettingMgr::GetInstance())
        pMgr->RemoveListener(this);
}

int Va2VehicleCarac::PostObjectInit(GameServices::CreationDesc& desc)
{
    if (int iStatus = Component::PostObjectInit(desc))
        return iStatus;
    GameServices::Actor* pOwner = GetOwner();
    Va2SettingMgr* pMgr = Va2SettingMgr::GetInstance();
    // Leaving here still counts as success: the component keeps its property values, but
    // m_bSettingsDeclared stays false.
    if (!pOwner || pOwner->HasFlags(kActorFlagNoSettings) || !pMgr)
        return 0;
    char acPrefix[131];
    std::snprintf(acPrefix, sizeof(acPrefix), "%s.Va2VehicleCarac", pOwner->GetName().c_str());
    m_sSettingPrefix = acPrefix;
    using Va2SettingPush::MakePath;
    // Start, UpdateSettingValue, the setters and the keys in RegisterMembers repeat these path
    // formats, so a renamed setting must change in all of them.
    pMgr->AddSetting(MakePath(m_sSettingPrefix, "%s.BrakingTime"), 0, m_fBrakingTime, 0.1f, 0.1f, 1000.f);
    pMgr->AddSetting(MakePath(m_sSettingPrefix, "%s.DecelerationTime"), 0, m_fDecelerationTime, 0.1f, 0.1f, 1000.f);
    pMgr->AddSetting(MakePath(m_sSettingPrefix, "%s.TimeToMaxSteering"), 0, m_fTimeToMaxSteering, 0.01f, 0.f, 1.f);
    pMgr->AddSetting(MakePath(m_sSettingPrefix, "%s.TimeToResetSteering"), 0, m_fTimeToResetSteering, 0.01f, 0.f, 1.f);
    // One setting per entry the table holds at this moment, numbered from 0.
    for (size_t i = 0; i < m_afSpeedRef.size(); ++i)
        pMgr->AddSetting(MakePath(m_sSettingPrefix, "%s.SpeedRef.%d", int(i)), 0, m_afSpeedRef[i], 1.f, 0.f, 1000.f);
    for (size_t i = 0; i < m_afTurningRadius.size(); ++i)
        pMgr->AddSetting(MakePath(m_sSettingPrefix, "%s.TurningRadius.%d", int(i)), 0, m_afTurningRadius[i], 0.5f, 0.1f,
                         1000.f);
    m_bSettingsDeclared = true;
    return 0;
}

int Va2VehicleCarac::Start(Game::GameContext&)
{
    Va2SettingMgr* pMgr = Va2SettingMgr::GetInstance();
    if (!pMgr || !m_bSettingsDeclared)
        return 0;
    using Va2SettingPush::MakePath;
    for (const char* pKey : {"%s.BrakingTime", "%s.DecelerationTime", "%s.TimeToMaxSteering", "%s.TimeToResetSteering"})
        pMgr->AddListener(pMgr->GetID(MakePath(m_sSettingPrefix, pKey)), this);
    for (size_t i = 0; i < m_afSpeedRef.size(); ++i)
        pMgr->AddListener(pMgr->GetID(MakePath(m_sSettingPrefix, "%s.SpeedRef.%d", int(i))), this);
    for (size_t i = 0; i < m_afTurningRadius.size(); ++i)
        pMgr->AddListener(pMgr->GetID(MakePath(m_sSettingPrefix, "%s.TurningRadius.%d", int(i))), this);
    // Subscribing alone reads nothing; this call fills the members and computes the decelerations
    // before the first change arrives.
    UpdateSettingValue(Va2SettingMgr::GetRereadAllId());
    return 0;
}

int Va2VehicleCarac::Stop(Game::GameContext&)
{
    // m_bSettingsDeclared stays set, so a later Start can subscribe again without declaring anew.
    if (Va2SettingMgr* pMgr = Va2SettingMgr::GetInstance())
        pMgr->RemoveListener(this);
    return 0;
}

// The id is ignored: any change re-reads everything, because the decelerations depend on the last
// reference speed as well as on their own times.
void Va2VehicleCarac::UpdateSettingValue(uint32_t)
{
    Va2SettingMgr* pMgr = Va2SettingMgr::GetInstance();
    if (!pMgr || !m_bSettingsDeclared)
        return;
    using Va2SettingPush::MakePath;
    auto read = [&](const std::string& sPath) { return pMgr->GetFloat(pMgr->GetID(sPath)); };
    m_fBrakingTime = read(MakePath(m_sSettingPrefix, "%s.BrakingTime"));
    m_fDecelerationTime = read(MakePath(m_sSettingPrefix, "%s.DecelerationTime"));
    m_fTimeToMaxSteering = read(MakePath(m_sSettingPrefix, "%s.TimeToMaxSteering"));
    m_fTimeToResetSteering = read(MakePath(m_sSettingPrefix, "%s.TimeToResetSteering"));
    const size_t n = m_afSpeedRef.size();
    // The last reference speed serves as top speed. It is read from the tree because m_afSpeedRef
    // is refreshed only further down. For example, 180 km/h is 50 m/s, and a braking time of 5 s
    // then gives 10 m/s per s.
    const float fTopSpeed = n ? read(MakePath(m_sSettingPrefix, "%s.SpeedRef.%d", int(n - 1))) / 3.6f : 0.f;
    // a zero time gives no deceleration rather than an infinite one
    auto rate = [fTopSpeed](float fTime) {
        const float fRate = fTime > 0.f ? fTopSpeed / fTime : 0.f;
        // A tiny positive time passes the test above but can still overflow the division.
        return std::isfinite(fRate) ? fRate : 0.f;
    };
    m_fBrakingDeceleration = rate(m_fBrakingTime);
    m_fDeceleration = rate(m_fDecelerationTime);
    for (size_t i = 0; i < n; ++i) {
        m_afSpeedRef[i] = read(MakePath(m_sSettingPrefix, "%s.SpeedRef.%d", int(i)));
        if (i + 1 < n) {
            const std::string sNext = MakePath(m_sSettingPrefix, "%s.SpeedRef.%d", int(i + 1));
            // Equal neighbours are accepted; only a drop is corrected. With 100, 80, 90 the second
            // speed becomes 100.01, and the renewed update then raises the third to 100.02.
            if (read(sNext) < m_afSpeedRef[i]) {
                QMU_LOG_FN(Core::LOG_WARNING, Va2SettingMgr::kLogChannel, "Va2VehicleCarac::UpdateSettingValue",
                           "speed values must be crescent");
                // the correction notifies this listener again, which completes the update
                pMgr->SetFloat(pMgr->GetID(sNext), m_afSpeedRef[i] + 0.01f);
                // Stops here because the values read so far predate the correction; the turning
                // radii are left to the renewed update too.
                return;
            }
        }
    }
    for (size_t i = 0; i < m_afTurningRadius.size(); ++i)
        m_afTurningRadius[i] = read(MakePath(m_sSettingPrefix, "%s.TurningRadius.%d", int(i)));
}

void Va2VehicleCarac::GetSteeringInfo(float fSpeed, SteeringInfo& out) const
{
    // A car rolling backwards is treated as standing still.
    out.fSpeed = std::max(fSpeed, 0.f);
    out.fTurningRadius = GetTurningRadiusAtSpeed(out.fSpeed);
    out.fTimeToMaxSteering = m_fTimeToMaxSteering;
    out.fBrakingDeceleration = m_fBrakingDeceleration;
    out.fDeceleration = m_fDeceleration;
    out.fTimeToResetSteering = m_fTimeToResetSteering;
}

float Va2VehicleCarac::GetTurningRadiusAtSpeed(float v) const
{
    // If the tables differ in length, entries without a partner are ignored.
    const size_t n = std::min(m_afSpeedRef.size(), m_afTurningRadius.size());
    if (n == 0)
        return 0.f;
    if (n == 1)
        return m_afTurningRadius[0];
    size_t i = 0;
    // Stops at the first reference speed above v, so a speed exactly on a reference belongs to the
    // segment that starts there.
    while (i < n && !(v < m_afSpeedRef[i] / 3.6f))
        ++i;
    size_t k = i == 0 ? 0 : i - 1;
    // Past the last reference there is no upper neighbour, so the last segment is extended. With
    // 36 and 72 km/h and radii 10 and 30 m, 25 m/s gives 10 + 1.5 * 20 = 40 m.
    if (k + 1 >= n)
        k = n - 2;
    const float s0 = m_afSpeedRef[k] / 3.6f, s1 = m_afSpeedRef[k + 1] / 3.6f;
    // Avoids dividing by zero on duplicate speeds. This can only happen on an extended end
    // segment, since between two references the upper one is above v and the lower one is not.
    if (s1 == s0)
        return m_afTurningRadius[k];
    return m_afTurningRadius[k] + (v - s0) / (s1 - s0) * (m_afTurningRadius[k + 1] - m_afTurningRadius[k]);
}

float Va2VehicleCarac::GetSpeedForRadius(float fRadius) const
{
    const size_t n = std::min(m_afSpeedRef.size(), m_afTurningRadius.size());
    if (n == 0)
        return 0.f;
    size_t i = 0;
    // Finds the first radius larger than the one asked for, which inverts the table properly only
    // if radii grow with speed; nothing here sorts them.
    while (i < n && !(m_afTurningRadius[i] > fRadius))
        ++i;
    // Unlike GetTurningRadiusAtSpeed, this lookup holds the end speeds instead of extrapolating.
    if (i == 0)
        return m_afSpeedRef[0] / 3.6f;
    if (i >= n)
        return m_afSpeedRef[n - 1] / 3.6f;
    const float r0 = m_afTurningRadius[i - 1], r1 = m_afTurningRadius[i];
    const float s0 = m_afSpeedRef[i - 1] / 3.6f, s1 = m_afSpeedRef[i] / 3.6f;
    // With 36 and 72 km/h and radii 10 and 30 m, a radius of 20 m gives 10 + 0.5 * 10 = 15 m/s.
    return r1 == r0 ? s0 : s0 + (fRadius - r0) / (r1 - r0) * (s1 - s0);
}

bool Va2VehicleCarac::ShouldPush() const
{
    return Va2SettingPush::IsLive(m_bSettingsDeclared);
}

void Va2VehicleCarac::SetBrakingTime(const float& f)
{
    // Keep rate x time: the braking deceleration follows the new time at once.
    const float fOld = m_fBrakingTime;
    // The old time must be saved before this line. A rate of 10 at 5 s becomes 10 * 5 / 4 = 12.5
    // when the time is set to 4 s.
    m_fBrakingTime = f;
    // a time of 0, or one so short the rate would not fit a float, keeps the rate it had
    if (f != 0.f)
        if (const float fRate = m_fBrakingDeceleration * fOld / f; std::isfinite(fRate))
            m_fBrakingDeceleration = fRate;
    if (ShouldPush())
        Va2SettingPush::PushFloat(Va2SettingPush::MakePath(m_sSettingPrefix, "%s.BrakingTime"), f);
}

void Va2VehicleCarac::SetDecelerationTime(const float& f)
{
    m_fDecelerationTime = f;
    if (ShouldPush())
        Va2SettingPush::PushFloat(Va2SettingPush::MakePath(m_sSettingPrefix, "%s.DecelerationTime"), f);
}

void Va2VehicleCarac::SetTimeToMaxSteering(const float& f)
{
    m_fTimeToMaxSteering = f;
    if (ShouldPush())
        Va2SettingPush::PushFloat(Va2SettingPush::MakePath(m_sSettingPrefix, "%s.TimeToMaxSteering"), f);
}

void Va2VehicleCarac::SetTimeToResetSteering(const float& f)
{
    m_fTimeToResetSteering = f;
    if (ShouldPush())
        Va2SettingPush::PushFloat(Va2SettingPush::MakePath(m_sSettingPrefix, "%s.TimeToResetSteering"), f);
}

void Va2VehicleCarac::SetSpeedRef(const std::vector<float>& v)
{
    // Stored as given; the ascending order is checked in UpdateSettingValue.
    m_afSpeedRef = v;
    if (ShouldPush()) {
        for (size_t i = 0; i < v.size(); ++i)
            Va2SettingPush::PushFloat(Va2SettingPush::MakePath(m_sSettingPrefix, "%s.SpeedRef.%d", int(i)), v[i]);
    }
}

void Va2VehicleCarac::SetTurningRadius(const std::vector<float>& v)
{
    m_afTurningRadius = v;
    if (ShouldPush()) {
        for (size_t i = 0; i < v.size(); ++i)
            Va2SettingPush::PushFloat(Va2SettingPush::MakePath(m_sSettingPrefix, "%s.TurningRadius.%d", int(i)), v[i]);
    }
}

void Va2VehicleCarac::RegisterMembers()
{
    Core::MemberTable<Va2VehicleCarac> t;
    // The table is filled once; later calls find it already built and leave.
    if (!t.IsNew())
        return;
    t.Accessor("Braking time from top speed", &Va2VehicleCarac::GetBrakingTime, &Va2VehicleCarac::SetBrakingTime)
        .DeclareSettingKey("%s.BrakingTime");
    t.Accessor("Deceleration time from top speed", &Va2VehicleCarac::GetDecelerationTime,
               &Va2VehicleCarac::SetDecelerationTime)
        .DeclareSettingKey("%s.DecelerationTime");
    t.Accessor("TimeToMaxSteering", &Va2VehicleCarac::GetTimeToMaxSteering, &Va2VehicleCarac::SetTimeToMaxSteering)
        .DeclareSettingKey("%s.TimeToMaxSteering");
    t.Accessor("TimeToResetSteering", &Va2VehicleCarac::GetTimeToResetSteering,
               &Va2VehicleCarac::SetTimeToResetSteering)
        .DeclareSettingKey("%s.TimeToResetSteering");
    t.Accessor("SpeedRef", &Va2VehicleCarac::GetSpeedRef, &Va2VehicleCarac::SetSpeedRef)
        .DeclareSettingKey("%s.SpeedRef.%d");
    t.Accessor("TurningRadius", &Va2VehicleCarac::GetTurningRadius, &Va2VehicleCarac::SetTurningRadius)
        .DeclareSettingKey("%s.TurningRadius.%d");
    // Comes last because it works on the map that the accessors above have filled.
    Va2ApplyVehicleValueRanges("Va2VehicleCarac", t.GetMap());
}
