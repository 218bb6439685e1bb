#include "game/vehicle/QorVehicleSnd.h"

#include "platform/object/MemberMap.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(QorVehicleSnd, "QorVehicleSnd", Va2VehicleSnd)

QorVehicleSnd::QorVehicleSnd(GameServices::Actor& owner, GameServices::CreationDesc& desc) : Va2VehicleSnd(owner, desc)
{
}

void QorVehicleSnd::RegisterMembers()
{
    Core::MemberTable<QorVehicleSnd> t;
    if (!t.IsNew())
        return;
    t.Field("Bank Name", &QorVehicleSnd::m_sBankName);
}
