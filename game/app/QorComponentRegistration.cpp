#include "game/app/QorComponentRegistration.h"

#include "runtime/racing/camera/Va2CameraModeMgr.h"
#include "runtime/racing/hud/Va2BaseHUD.h"
#include "runtime/racing/race/Va2PortalAction.h"
#include "runtime/racing/race/Va2PortalTrigger.h"
#include "runtime/racing/race/Va2Race.h"
#include "runtime/racing/race/Va2VehicleRaceStats.h"
#include "runtime/racing/world/Va2WorldPhysic.h"
#include "platform/object/ObjectFactory.h"

using Brenmor::GameServices::RegisterComponent;

void QorRegisterComponents(Brenmor::GameServices::ObjectFactory* pFactory)
{
    // The order is part of the data model: the editor lists the types in it and the
    // Lua metatables are published in it.
    RegisterComponent<Va2VehicleRaceStats>(pFactory);
    RegisterComponent<Va2Race>(pFactory);
    RegisterComponent<Va2WorldPhysic>(pFactory);
    RegisterComponent<Va2PortalAction>(pFactory);
    RegisterComponent<Va2PortalTrigger>(pFactory);
    RegisterComponent<Va2CameraModeMgr>(pFactory);
    RegisterComponent<Va2BaseHUD>(pFactory);
}
