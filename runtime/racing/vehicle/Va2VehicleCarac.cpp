#include "runtime/racing/vehicle/Va2VehicleCarac.h"

#include <cstdio>

#include "platform/object/Actor.h"
#include "platform/object/MemberMap.h"
#include "runtime/racing/settings/Va2SettingMgr.h"
#include "runtime/racing/settings/Va2SettingPush.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(Va2VehicleCarac, "Va2VehicleCarac", GameServices::Component)

Va2VehicleCarac::~Va2VehicleCarac()
{
    if (Va2SettingMgr* pMgr = Va2SettingMgr::GetInstance())
        pMgr->RemoveListener(this);
}

int Va2VehicleCarac::PostObjectInit(GameServices::CreationDesc& desc)
{
    if (int iStatus = Component::PostObjectInit(desc))
        return iStatus;
    GameServices::Actor* pOwner = GetOwner();
    Va2SettingMgr* pMgr = Va2SettingMgr::GetInstance();
    if (!pOwner || pOwner->HasFlags(kActorFlagNoSettings) || !pMgr)
        return 0;
    char acPrefix[131];
    std::snprintf(acPrefix, sizeof(acPrefix), "%s.Va2VehicleCarac", pOwner->GetName().c_str());
    m_sSettingPrefix = acPrefix;
    using Va2SettingPush::MakePath;
    pMgr->AddSetting(MakePath(m_sSettingPrefix, "%s.BrakingTime"), 0, m_fBrakingTime, 0.1f, 0.1f, 1000.f);
    pMgr->AddSetting(MakePath(m_sSettingPrefix, "%s.DecelerationTime"), 0, m_fDecelerationTime, 0.1f, 0.1f, 1000.f);
    pMgr->AddSetting(MakePath(m_sSettingPrefix, "%s.TimeToMaxSteering"), 0, m_fTimeToMaxSteering, 0.01f, 0.f, 1.f);
    pMgr->AddSetting(MakePath(m_sSettingPrefix, "%s.TimeToResetSteering"), 0, m_fTimeToResetSteering, 0.01f, 0.f, 1.f);
    for (size_t i = 0; i < m_afSpeedRef.size(); ++i)
        pMgr->AddSetting(MakePath(m_sSettingPrefix, "%s.SpeedRef.%d", int(i)), 0, m_afSpeedRef[i], 1.f, 0.f, 1000.f);
    for (size_t i = 0; i < m_afTurningRadius.size(); ++i)
        pMgr->AddSetting(MakePath(m_sSettingPrefix, "%s.TurningRadius.%d", int(i)), 0, m_afTurningRadius[i], 0.5f, 0.1f,
                         1000.f);
    m_bSettingsDeclared = true;
    return 0;
}

bool Va2VehicleCarac::ShouldPush() const
{
    return Va2SettingPush::IsLive(m_bSettingsDeclared);
}

void Va2VehicleCarac::SetBrakingTime(const float& f)
{
    // Keep rate x time: the braking deceleration follows the new time at once.
    const float fOld = m_fBrakingTime;
    m_fBrakingTime = f;
    if (f != 0.f)
        m_fBrakingDeceleration = m_fBrakingDeceleration * fOld / f;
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
}
