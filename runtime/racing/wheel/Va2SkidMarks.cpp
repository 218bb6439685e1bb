#include "runtime/racing/wheel/Va2SkidMarks.h"

#include <algorithm>
#include <cstdio>

#include "platform/object/Actor.h"
#include "platform/object/MemberMap.h"
#include "runtime/racing/settings/Va2SettingMgr.h"
#include "runtime/racing/settings/Va2SettingPush.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"
#include "runtime/racing/wheel/Va2PhysicWheel.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(Va2SkidMarks, "Va2SkidMarks", GameServices::Component)

int Va2SkidMarks::s_iInstanceCount = 0;

Va2SkidMarks::Va2SkidMarks(GameServices::Actor& owner, GameServices::CreationDesc& desc) : Component(owner, desc)
{
    ++s_iInstanceCount;
}

Va2SkidMarks::~Va2SkidMarks()
{
    if (m_pListenedVehicle)
        static_cast<Va2Vehicle*>(m_pListenedVehicle.Get())->RemoveListener(VA2_VEHICLE_EVENT_TELEPORTED, this);
    if (Va2SettingMgr* pMgr = Va2SettingMgr::GetInstance())
        pMgr->RemoveListener(this);
    --s_iInstanceCount;
}

int Va2SkidMarks::PostObjectInit(GameServices::CreationDesc& desc)
{
    if (int iStatus = Component::PostObjectInit(desc))
        return iStatus;
    RegisterCallback(GameServices::CALLBACK_MANAGE);
    GameServices::Actor* pOwner = GetOwner();
    m_pWheel = GetComponent<Va2PhysicWheel>(pOwner);
    if (!m_pWheel || !pOwner->GetParent())
        return 0x10000;
    m_pVehicle = GetComponent<Va2Vehicle>(pOwner->GetParent());
    if (!m_pVehicle)
        return 0x10000;
    if (m_pListenedVehicle.Get() != m_pVehicle) {
        m_pVehicle->AddListener(VA2_VEHICLE_EVENT_TELEPORTED, this);
        m_pListenedVehicle = m_pVehicle;
    }
    Va2SettingMgr* pMgr = Va2SettingMgr::GetInstance();
    if (!pOwner->HasFlags(kActorFlagNoSettings) && pMgr) {
        const std::string sPrefix = BuildSettingPrefix();
        using Va2SettingPush::MakePath;
        pMgr->AddSetting(MakePath(sPrefix, "%s.Width"), 0, m_fQuadWidth, 0.01f, 0.f, 1.f);
        pMgr->AddSetting(MakePath(sPrefix, "%s.Length"), 0, m_fQuadLength, 0.1f, 0.f, 100.f);
        pMgr->AddSetting(MakePath(sPrefix, "%s.Offset.x"), 0, m_vOffset.x, 0.01f, -2147483648.f, 2147483648.f);
        pMgr->AddSetting(MakePath(sPrefix, "%s.Offset.y"), 0, m_vOffset.y, 0.01f, -2147483648.f, 2147483648.f);
        pMgr->AddSetting(MakePath(sPrefix, "%s.Offset.z"), 0, m_vOffset.z, 0.01f, -2147483648.f, 2147483648.f);
        m_bSettingsDeclared = true;
    }
    return 0;
}

void Va2SkidMarks::OnVehicleEvent(const Va2VehicleEvent& event, void* pData)
{
    if (event.iKind == VA2_VEHICLE_EVENT_TELEPORTED)
        m_bStripActive = false;
}

std::string Va2SkidMarks::BuildSettingPrefix() const
{
    const GameServices::Actor* pOwner = GetOwner();
    const GameServices::Actor* pParent = pOwner ? pOwner->GetParent() : nullptr;
    char acPrefix[256];
    std::snprintf(acPrefix, sizeof(acPrefix), "%s.%s.Va2SkidMarks", pParent ? pParent->GetName().c_str() : "",
                  pOwner ? pOwner->GetName().c_str() : "");
    return acPrefix;
}

bool Va2SkidMarks::ShouldPush() const
{
    return Va2SettingPush::IsLive(m_bSettingsDeclared);
}

void Va2SkidMarks::SetOffset(const Math::Vector3& v)
{
    m_vOffset = v;
    if (ShouldPush()) {
        const std::string sPrefix = BuildSettingPrefix();
        Va2SettingPush::PushFloat(Va2SettingPush::MakePath(sPrefix, "%s.Offset.x"), v.x);
        Va2SettingPush::PushFloat(Va2SettingPush::MakePath(sPrefix, "%s.Offset.y"), v.y);
        Va2SettingPush::PushFloat(Va2SettingPush::MakePath(sPrefix, "%s.Offset.z"), v.z);
    }
}

void Va2SkidMarks::SetQuadWidth(const float& f)
{
    m_fQuadWidth = f;
    if (ShouldPush())
        Va2SettingPush::PushFloat(Va2SettingPush::MakePath(BuildSettingPrefix(), "%s.Width"), f);
}

void Va2SkidMarks::SetQuadLength(const float& f)
{
    m_fQuadLength = f;
    if (ShouldPush())
        Va2SettingPush::PushFloat(Va2SettingPush::MakePath(BuildSettingPrefix(), "%s.Length"), f);
}

void Va2SkidMarks::SetPoolSize(const int& i)
{
    m_iPoolSize = std::max(i, 1); // the ring needs at least one quad
}

void Va2SkidMarks::RegisterMembers()
{
    Core::MemberTable<Va2SkidMarks> t;
    if (!t.IsNew())
        return;
    // The offset pushes its coordinates to "%s.Offset.x", ".y" and ".z".
    t.Accessor("Offset", &Va2SkidMarks::GetOffset, &Va2SkidMarks::SetOffset).DeclareSettingKey("%s.Offset");
    t.Accessor("Quads width", &Va2SkidMarks::GetQuadWidth, &Va2SkidMarks::SetQuadWidth).DeclareSettingKey("%s.Width");
    t.Accessor("Quads length", &Va2SkidMarks::GetQuadLength, &Va2SkidMarks::SetQuadLength)
        .DeclareSettingKey("%s.Length");
    t.Accessor("Pool size", &Va2SkidMarks::GetPoolSize, &Va2SkidMarks::SetPoolSize).DeclareClamp(1, 2147483647.0);
    t.Field("FadeOut Time", &Va2SkidMarks::m_fFadeOutTime);
    t.Field("Global Alpha Factor", &Va2SkidMarks::m_fGlobalAlphaFactor);
}
