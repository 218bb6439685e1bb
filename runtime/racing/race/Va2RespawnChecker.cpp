#include "runtime/racing/race/Va2RespawnChecker.h"

#include "platform/object/MemberMap.h"
#include "runtime/racing/settings/Va2SettingPush.h"
#include "runtime/racing/settings/Va2TunableProperty.h"

using namespace Brenmor;
using Va2TunableProperty::kNoMaximum;

QMU_IMPLEMENT_TYPE(Va2RespawnChecker, "Va2RespawnChecker", GameServices::Component)

namespace {

// Declaration order of the settings: the heights and delay first, then the switches.
const Va2TunableProperty::SettingRange kRanges[] = {
    {"Hyperspace height", 0.1f, 0.f, kNoMaximum},
    {"Sea level", 0.1f, 0.f, kNoMaximum},
    {"Roll on the wall delay", 0.1f, 0.f, kNoMaximum},
    {"Respawn when touching deadly surface", 1.f, 0.f, 1.f},
    {"Respawn when under sea level", 1.f, 0.f, 1.f},
    {"Respawn when upside down", 1.f, 0.f, 1.f},
    {"Respawn when rolling on walls", 1.f, 0.f, 1.f},
    {"Respawn when in hyperspace", 1.f, 0.f, 1.f},
};

} // namespace

Va2RespawnChecker::Va2RespawnChecker(GameServices::Actor& owner, GameServices::CreationDesc& desc)
    : Component(owner, desc)
{
}

Va2RespawnChecker::~Va2RespawnChecker() = default;

void Va2RespawnChecker::RegisterMembers()
{
    Core::MemberTable<Va2RespawnChecker> t;
    if (!t.IsNew())
        return;
    using Va2TunableProperty::AddPushed;
    using C = Va2RespawnChecker;
    const auto after = &C::AfterStore;
    AddPushed(t, "Respawn when touching deadly surface", &C::m_bDeadlySurfaceOn, "%s.KODOn", after);
    AddPushed(t, "Respawn when under sea level", &C::m_bUnderSeaLevelOn, "%s.SUBOn", after);
    AddPushed(t, "Sea level", &C::m_fSeaLevel, "%s.SeaLevel", after);
    AddPushed(t, "Respawn when upside down", &C::m_bUpsideDownOn, "%s.UPDOn", after);
    AddPushed(t, "Respawn when rolling on walls", &C::m_bRollOnWallsOn, "%s.ROWOn", after);
    AddPushed(t, "Roll on the wall delay", &C::m_fRollOnWallDelay, "%s.ROWDelay", after);
    AddPushed(t, "Respawn when in hyperspace", &C::m_bHyperspaceOn, "%s.HYPOn", after);
    AddPushed(t, "Hyperspace height", &C::m_fHyperspaceHeight, "%s.HYPHeight", after);
}

void Va2RespawnChecker::BuildPrefix(Va2SettingPrefix& prefix) const
{
    prefix.Build("%s.Va2RespawnChecker", GetOwner());
}

int Va2RespawnChecker::PostObjectInit(GameServices::CreationDesc& desc)
{
    const int iResult = Component::PostObjectInit(desc);
    if (iResult != 0)
        return iResult;
    for (Va2Vehicle*& pVehicle : m_apVehicles)
        pVehicle = nullptr;
    Va2SettingPrefix prefix;
    BuildPrefix(prefix);
    Va2TunableProperty::DeclareAll(*this, kRanges, prefix.Get());
    m_bSettingsDeclared = true;
    return 0;
}

void Va2RespawnChecker::UpdateSettingValue(uint32_t uSettingId)
{
    Va2SettingPrefix prefix;
    BuildPrefix(prefix);
    Va2TunableProperty::ReadBack(*this, GetStaticTypeInfo(), prefix.Get(), m_bReadingSettings);
}

void Va2RespawnChecker::AfterStore(const StringId& name)
{
    if (!Va2TunableProperty::ShouldPush(m_bSettingsDeclared, m_bReadingSettings))
        return;
    Va2SettingPrefix prefix;
    BuildPrefix(prefix);
    Va2TunableProperty::Push(*this, name, prefix.Get());
}
