#include "runtime/racing/ai/Va2ForeCaster.h"

#include "platform/object/Actor.h"
#include "platform/object/MemberMap.h"
#include "runtime/racing/settings/Va2TunableProperty.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(Va2ForeCaster, "Va2ForeCaster", GameServices::Component)

namespace {

const Va2TunableProperty::SettingRange kRanges[] = {
    {"Display forecast", 1.f, 0.f, 1.f},
    {"Forecast time", 0.05f, 0.1f, 2.f},
    {"Borders range", 0.1f, 0.1f, 20.f},
    {"Borders weight", 0.1f, 0.1f, 20.f},
    {"Attractive range", 0.1f, 0.1f, 20.f},
    {"Attractive weight", 0.1f, 0.1f, 20.f},
    {"Obstacle range", 0.1f, 0.1f, 20.f},
    {"Obstacle weight", 0.1f, 0.1f, 20.f},
    {"Vehicle range", 0.1f, 0.1f, 20.f},
    {"Vehicle weight", 0.1f, 0.1f, 20.f},
    {"Forecast capsule length", 0.1f, 0.1f, 20.f},
    {"Forecast capsule width", 0.1f, 0.1f, 20.f},
};

} // namespace

Va2ForeCaster::Va2ForeCaster(GameServices::Actor& owner, GameServices::CreationDesc& desc) : Component(owner, desc) {}

// The entity and driver records arrive with the forecasting work; nothing is owned yet.
Va2ForeCaster::~Va2ForeCaster() = default;

void Va2ForeCaster::RegisterMembers()
{
    Core::MemberTable<Va2ForeCaster> t;
    if (!t.IsNew())
        return;
    using Va2TunableProperty::AddPushed;
    using C = Va2ForeCaster;
    const auto after = &C::AfterStore;
    AddPushed(t, "Display forecast", &C::m_bDebugDrawForecast, "%s.DebugDrawForecast", after);
    AddPushed(t, "Forecast time", &C::m_fForecastTime, "%s.ForecastTime", after);
    AddPushed(t, "Borders range", &C::m_fBordersRange, "%s.BordersRange", after);
    AddPushed(t, "Borders weight", &C::m_fBordersWeight, "%s.BordersWeight", after);
    AddPushed(t, "Attractive range", &C::m_fAttractiveRange, "%s.AttractiveRange", after);
    AddPushed(t, "Attractive weight", &C::m_fAttractiveWeight, "%s.AttractiveWeight", after);
    AddPushed(t, "Obstacle range", &C::m_fObstacleRange, "%s.ObstacleRange", after);
    AddPushed(t, "Obstacle weight", &C::m_fObstacleWeight, "%s.ObstacleWeight", after);
    AddPushed(t, "Vehicle range", &C::m_fVehicleRange, "%s.VehicleRange", after);
    AddPushed(t, "Vehicle weight", &C::m_fVehicleWeight, "%s.VehicleWeight", after);
    AddPushed(t, "Forecast capsule length", &C::m_fCapsLength, "%s.CapsLength", after);
    AddPushed(t, "Forecast capsule width", &C::m_fCapsRadius, "%s.CapsRadius", after);
}

int Va2ForeCaster::PostObjectInit(GameServices::CreationDesc& desc)
{
    const int iResult = Component::PostObjectInit(desc);
    if (iResult != 0)
        return iResult;
    if (Va2TunableProperty::DeclareForActor(*this, m_prefix, "%s.Va2ForeCaster", GetOwner(), kRanges))
        m_bSettingsDeclared = true;
    return 0;
}

void Va2ForeCaster::UpdateSettingValue(uint32_t uSettingId)
{
    Va2TunableProperty::ReadBack(*this, GetStaticTypeInfo(), m_prefix.Get(), m_bReadingSettings);
}

void Va2ForeCaster::AfterStore(const StringId& name)
{
    if (Va2TunableProperty::ShouldPush(m_bSettingsDeclared, m_bReadingSettings))
        Va2TunableProperty::Push(*this, name, m_prefix.Get());
}
