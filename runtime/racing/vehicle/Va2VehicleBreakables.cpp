#include "runtime/racing/vehicle/Va2VehicleBreakables.h"

#include "platform/object/MemberMap.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(Va2VehicleBreakables, "Va2VehicleBreakables", GameServices::Component)

void Va2VehicleBreakables::RegisterMembers()
{
    Core::MemberTable<Va2VehicleBreakables> t;
    if (!t.IsNew())
        return;
    t.Field("Breakables File", &Va2VehicleBreakables::m_sBreakablesFile);
    t.Field("Breakables Setup File", &Va2VehicleBreakables::m_sSetupFile);
    t.Field("BreakablesFX File", &Va2VehicleBreakables::m_sFxFile);
    t.Field("PlateHit Collision Factor (Mini = 1.0f)", &Va2VehicleBreakables::m_fPlateHitFactor);
}
