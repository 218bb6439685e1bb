#include "game/vehicle/QorVehicleBreakables.h"

#include "platform/object/MemberMap.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(QorVehicleBreakables, "QorVehicleBreakables", Va2VehicleBreakables)

QorVehicleBreakables::QorVehicleBreakables(GameServices::Actor& owner, GameServices::CreationDesc& desc)
    : Va2VehicleBreakables(owner, desc)
{
}

void QorVehicleBreakables::RegisterMembers()
{
    Core::MemberTable<QorVehicleBreakables> t; // an empty table of its own
}
