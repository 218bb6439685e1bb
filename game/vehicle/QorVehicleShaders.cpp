#include "game/vehicle/QorVehicleShaders.h"

#include "platform/object/MemberMap.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(QorVehicleShaders, "QorVehicleShaders", GameServices::Component)

QorVehicleShaders::QorVehicleShaders(GameServices::Actor& owner, GameServices::CreationDesc& desc)
    : Component(owner, desc)
{
}

void QorVehicleShaders::RegisterMembers()
{
    Core::MemberTable<QorVehicleShaders> t; // an empty table of its own
}
