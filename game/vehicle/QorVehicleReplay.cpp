#include "game/vehicle/QorVehicleReplay.h"

#include "platform/object/MemberMap.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(QorVehicleReplay, "QorVehicleReplay", GameServices::Component)

QorVehicleReplay::QorVehicleReplay(GameServices::Actor& owner, GameServices::CreationDesc& desc) : Component(owner, desc)
{
}

void QorVehicleReplay::RegisterMembers()
{
    Core::MemberTable<QorVehicleReplay> t;
    if (!t.IsNew())
        return;
    t.Field("Sampling Time", &QorVehicleReplay::m_fSamplingTime);
}
