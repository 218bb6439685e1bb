#include "game/vehicle/fx/QorVehicleSnapshot.h"

#include "platform/object/MemberMap.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(QorVehicleSnapshot, "QorVehicleSnapshot", GameServices::Component)

QorVehicleSnapshot::QorVehicleSnapshot(GameServices::Actor& owner, GameServices::CreationDesc& desc)
    : Component(owner, desc)
{
    m_iOrder = 20; // after the car's surface effects, whose inputs it replaces
}

void QorVehicleSnapshot::RegisterMembers()
{
    Core::MemberTable<QorVehicleSnapshot> t;
    if (!t.IsNew())
        return;
    t.Field("Snapshot filename", &QorVehicleSnapshot::m_sSnapshotFilename);
    t.Field("Wheel speed", &QorVehicleSnapshot::m_fWheelSpeed);
    t.Field("Particle time factor", &QorVehicleSnapshot::m_fParticleTimeFactor);
}
