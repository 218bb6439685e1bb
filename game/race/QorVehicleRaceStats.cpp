#include "game/race/QorVehicleRaceStats.h"

#include "platform/object/MemberMap.h"

QMU_IMPLEMENT_TYPE(QorVehicleRaceStats, "QorVehicleRaceStats", Va2VehicleRaceStats)

QorVehicleRaceStats::QorVehicleRaceStats(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc)
    : Va2VehicleRaceStats(owner, desc)
{
}

QorVehicleRaceStats::~QorVehicleRaceStats() = default;

void QorVehicleRaceStats::RegisterMembers()
{
    Brenmor::Core::MemberTable<QorVehicleRaceStats> t; // no rows
}
