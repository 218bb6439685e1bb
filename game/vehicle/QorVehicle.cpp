#include "game/vehicle/QorVehicle.h"

#include "platform/object/MemberMap.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(QorVehicle, "QorVehicle", Va2Vehicle)

QorVehicle::QorVehicle(GameServices::Actor& owner, GameServices::CreationDesc& desc) : Va2Vehicle(owner, desc)
{
    m_uWheelsGroundedCountLastFrame = m_pVehicleSDK ? 4 : 0;
}

void QorVehicle::RegisterMembers()
{
    Core::MemberTable<QorVehicle> t; // an empty table of its own: the rows are Va2Vehicle's
}
