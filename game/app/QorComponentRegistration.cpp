#include "game/app/QorComponentRegistration.h"

#include "game/vehicle/QorGarageSetupInfosMenu.h"
#include "runtime/racing/camera/Va2CameraModeMgr.h"
#include "runtime/racing/hud/Va2BaseHUD.h"
#include "runtime/racing/race/Va2PortalAction.h"
#include "runtime/racing/race/Va2PortalTrigger.h"
#include "runtime/racing/race/Va2Race.h"
#include "runtime/racing/race/Va2VehicleRaceStats.h"
#include "runtime/racing/showroom/Va2Showroom.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"
#include "runtime/racing/vehicle/Va2Controller.h"
#include "runtime/racing/vehicle/Va2GarageSetupInfos.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"
#include "runtime/racing/vehicle/Va2VehicleBreakables.h"
#include "runtime/racing/vehicle/Va2VehicleCarac.h"
#include "runtime/racing/vehicle/Va2VehicleSnd.h"
#include "runtime/racing/wheel/Va2PhysicWheel.h"
#include "runtime/racing/wheel/Va2SkidMarks.h"
#include "runtime/racing/world/Va2WorldPhysic.h"
#include "platform/object/ObjectFactory.h"

using Brenmor::GameServices::RegisterComponent;

void QorRegisterComponents(Brenmor::GameServices::ObjectFactory* pFactory)
{
    // The order is part of the data model: the editor lists the types in it and the
    // Lua metatables are published in it.
    RegisterComponent<Va2Vehicle>(pFactory);
    RegisterComponent<Va2VehicleCarac>(pFactory);
    RegisterComponent<Va2HumanController>(pFactory);
    RegisterComponent<Va2NetworkController>(pFactory);
    RegisterComponent<Va2VirtualController>(pFactory);
    RegisterComponent<Va2PhysicWheel>(pFactory);
    RegisterComponent<Va2SkidMarks>(pFactory);
    RegisterComponent<Va2VehicleRaceStats>(pFactory);
    RegisterComponent<Va2Race>(pFactory);
    RegisterComponent<Va2WorldPhysic>(pFactory);
    RegisterComponent<Va2PortalAction>(pFactory);
    RegisterComponent<Va2PortalTrigger>(pFactory);
    RegisterComponent<Va2CameraModeMgr>(pFactory);
    RegisterComponent<Va2VehicleBreakables>(pFactory);
    RegisterComponent<Va2VehicleSnd>(pFactory);
    RegisterComponent<Va2BaseHUD>(pFactory);
    RegisterComponent<Va2Showroom>(pFactory);
    RegisterComponent<Va2GarageSetupInfos>(pFactory);
    RegisterComponent<VA2VehicleSDK>(pFactory);
    RegisterComponent<QorGarageSetupInfosMenu>(pFactory);
}
