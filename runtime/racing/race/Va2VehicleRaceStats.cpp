#include "runtime/racing/race/Va2VehicleRaceStats.h"

#include "platform/object/MemberMap.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(Va2VehicleRaceStats, "Va2VehicleRaceStats", GameServices::Component)

Va2VehicleRaceStats::Va2VehicleRaceStats(GameServices::Actor& owner, GameServices::CreationDesc& desc)
    : Component(owner, desc)
{
    m_viLapTimes.reserve(kMaxLaps);
}

Va2VehicleRaceStats::~Va2VehicleRaceStats() = default;

void Va2VehicleRaceStats::RegisterMembers()
{
    Core::MemberTable<Va2VehicleRaceStats> t;
}
