/*
 * Fills an object factory with the component types of the racing runtime and of the game, so that
 * level data can name them and the factory can build them. It is one flat run of template calls on
 * the factory the caller passes in, with no branch and no state kept here. The types come in two
 * blocks, runtime ones first and then game ones, with a single game type ahead of both. Platform
 * components such as Spline are not in the list and have to be registered elsewhere, as the spline
 * fuzz target does for itself. The includes are sorted by path and have no bearing on the
 * registration order.
 */
#include "game/app/QorComponentRegistration.h"

#include "game/camera/QorCameraModeMgr.h"
#include "game/camera/QorGameCameraViews.h"
#include "game/camera/QorScenaricCameraMgr.h"
#include "game/career/QorMotorHome.h"
#include "game/copilot/QorCopilotDrivingReaction.h"
#include "game/copilot/QorCopilotTrigger.h"
#include "game/copilot/QorPaceNotesBuilder.h"
#include "game/hud/QorHUD.h"
#include "game/menu/frontend/QorMain.h"
#include "game/race/QorRace.h"
#include "game/race/QorStopCarTrigger.h"
#include "game/race/QorVehicleRaceStats.h"
#include "game/rallyschool/QorRallySchool.h"
#include "game/rallyschool/QorReplayPath.h"
#include "game/rallyschool/QorSchoolAction.h"
#include "game/rallyschool/QorSchoolLesson.h"
#include "game/rallyschool/QorSchoolTrigger.h"
#include "game/sound/QorRallySound.h"
#include "game/vehicle/QorDebugVehicleLoader.h"
#include "game/vehicle/QorGarageSetupInfosMenu.h"
#include "game/vehicle/QorHumanController.h"
#include "game/vehicle/QorPhysicWheel.h"
#include "game/vehicle/QorRespawnTriggerAction.h"
#include "game/vehicle/QorTyreGrip.h"
#include "game/vehicle/QorVehicle.h"
#include "game/vehicle/QorVehicleBreakables.h"
#include "game/vehicle/QorVehicleReplay.h"
#include "game/vehicle/QorVehicleShaders.h"
#include "game/vehicle/QorVehicleSnd.h"
#include "game/vehicle/anim/QorCopilotAnim.h"
#include "game/vehicle/anim/QorPilotAnim.h"
#include "game/vehicle/fx/QorFXLakeTrigger.h"
#include "game/vehicle/fx/QorSkidMarks.h"
#include "game/vehicle/fx/QorVehicleMuzzle.h"
#include "game/vehicle/fx/QorVehicleSnapshot.h"
#include "game/vehicle/fx/QorVehicleSurfaceFx.h"
#include "game/vehicle/lights/QorVehicleOpticsController.h"
#include "game/vehicle/wear/QorWearAndTearManager.h"
#include "game/vehicle/wear/QorWearAndTearMonitor.h"
#include "game/world/QorSurfaceLevel.h"
#include "game/world/QorTunnel.h"
#include "game/world/QorWorldPhysic.h"
#include "runtime/racing/ai/Va2AISettings.h"
#include "runtime/racing/ai/Va2AiMgr.h"
#include "runtime/racing/ai/Va2CatchUp.h"
#include "runtime/racing/ai/Va2ForeCaster.h"
#include "runtime/racing/ai/Va2Learner.h"
#include "runtime/racing/camera/Va2CameraModeMgr.h"
#include "runtime/racing/camera/Va2ScenaricCamera.h"
#include "runtime/racing/camera/Va2SpringCamera.h"
#include "runtime/racing/camera/Va2ViewCamera.h"
#include "runtime/racing/hud/Va2BaseHUD.h"
#include "runtime/racing/paths/Va2BorderGenerator.h"
#include "runtime/racing/paths/Va2FastPathComp.h"
#include "runtime/racing/paths/Va2MultiPath.h"
#include "runtime/racing/paths/Va2PathRecorder.h"
#include "runtime/racing/race/Va2LevelCubeMap.h"
#include "runtime/racing/race/Va2PortalAction.h"
#include "runtime/racing/race/Va2PortalTrigger.h"
#include "runtime/racing/race/Va2Race.h"
#include "runtime/racing/race/Va2RacePath.h"
#include "runtime/racing/race/Va2RespawnChecker.h"
#include "runtime/racing/race/Va2RigidbodyElement.h"
#include "runtime/racing/race/Va2StartPos.h"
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

// Has to run before actors are created from descriptions that name these types. The factory is the
// only function argument, so a type cannot be deduced and each call spells it out; that is why the
// list cannot be shortened to a loop over names. The pointer goes to each call unchecked, so the
// caller must pass a live factory. Each type appears once. Counting the calls from 0, QorMain is
// 0, the runtime block is 1 to 40 and the game block is 41 to 87.
void QorRegisterComponents(Brenmor::GameServices::ObjectFactory* pFactory)
{
    // The order is part of the data model: the editor lists the types in it and the
    // Lua metatables are published in it. The AI's obstacle and attractor markers are found
    // on actors by the AI code but are not types a level can name.
    RegisterComponent<QorMain>(pFactory);
    RegisterComponent<Va2Vehicle>(pFactory);
    RegisterComponent<Va2VehicleCarac>(pFactory);
    // The three controller types have no include of their own name. Va2Controller.h is the one to
    // look in, so do not drop it because no Va2Controller is registered here.
    RegisterComponent<Va2HumanController>(pFactory);
    RegisterComponent<Va2NetworkController>(pFactory);
    RegisterComponent<Va2VirtualController>(pFactory);
    // A call covers just the type it names. Va2FastValuePathComp therefore needs its own line next
    // to Va2FastPathComp, as Va2MultiPathSection does next to Va2MultiPath, although neither has
    // an include of its own name.
    RegisterComponent<Va2FastPathComp>(pFactory);
    RegisterComponent<Va2FastValuePathComp>(pFactory);
    RegisterComponent<Va2MultiPath>(pFactory);
    RegisterComponent<Va2MultiPathSection>(pFactory);
    RegisterComponent<Va2PhysicWheel>(pFactory);
    RegisterComponent<Va2SkidMarks>(pFactory);
    RegisterComponent<Va2VehicleRaceStats>(pFactory);
    RegisterComponent<Va2Race>(pFactory);
    RegisterComponent<Va2WorldPhysic>(pFactory);
    RegisterComponent<Va2PortalAction>(pFactory);
    RegisterComponent<Va2PortalTrigger>(pFactory);
    RegisterComponent<Va2AiMgr>(pFactory);
    RegisterComponent<Va2RespawnChecker>(pFactory);
    RegisterComponent<Va2ViewCamera>(pFactory);
    RegisterComponent<Va2SpringCamera>(pFactory);
    RegisterComponent<Va2ScenaricCamera>(pFactory);
    RegisterComponent<Va2CameraModeMgr>(pFactory);
    RegisterComponent<Va2VehicleBreakables>(pFactory);
    RegisterComponent<Va2BorderGenerator>(pFactory);
    RegisterComponent<Va2AISettings>(pFactory);
    RegisterComponent<Va2CatchUp>(pFactory);
    RegisterComponent<Va2ForeCaster>(pFactory);
    RegisterComponent<Va2PathRecorder>(pFactory);
    RegisterComponent<Va2Learner>(pFactory);
    RegisterComponent<Va2VehicleSnd>(pFactory);
    RegisterComponent<Va2StartPos>(pFactory);
    // Neither Va2StartRace nor Va2ActorPath matches an include by name; both arrive through other
    // runtime headers. Pruning includes by comparing names with this list would break the build.
    RegisterComponent<Va2StartRace>(pFactory);
    RegisterComponent<Va2ActorPath>(pFactory);
    RegisterComponent<Va2RacePath>(pFactory);
    RegisterComponent<Va2RigidbodyElement>(pFactory);
    RegisterComponent<Va2LevelCubeMap>(pFactory);
    RegisterComponent<Va2BaseHUD>(pFactory);
    RegisterComponent<Va2Showroom>(pFactory);
    RegisterComponent<Va2GarageSetupInfos>(pFactory);
    // Last of the runtime block, at position 40. A runtime type added after this line moves all 47
    // game types one place down, in the editor's list and in the Lua publishing order alike.
    RegisterComponent<VA2VehicleSDK>(pFactory);
    // From here on the types are the game's own. Many share a name stem with a runtime type, but
    // they are separate entries and do not replace the earlier ones: Va2Race stays at position 13
    // while QorRace takes 43. Removing the runtime line as a duplicate would take that type away
    // from levels, the editor and Lua.
    RegisterComponent<QorVehicle>(pFactory);
    RegisterComponent<QorPhysicWheel>(pFactory);
    RegisterComponent<QorRace>(pFactory);
    RegisterComponent<QorWorldPhysic>(pFactory);
    RegisterComponent<QorVehicleRaceStats>(pFactory);
    RegisterComponent<QorHumanController>(pFactory);
    RegisterComponent<QorVehicleBreakables>(pFactory);
    RegisterComponent<QorVehicleSnd>(pFactory);
    RegisterComponent<QorVehicleShaders>(pFactory);
    RegisterComponent<QorVehicleSnapshot>(pFactory);
    RegisterComponent<QorTyreGrip>(pFactory);
    RegisterComponent<QorRallySound>(pFactory);
    RegisterComponent<QorSkidMarks>(pFactory);
    RegisterComponent<QorGarageSetupInfosMenu>(pFactory);
    // The plain, Showroom and Garage controllers are three distinct types, and registering the
    // first does not make the other two known.
    RegisterComponent<QorVehicleOpticsController>(pFactory);
    RegisterComponent<QorVehicleOpticsControllerShowroom>(pFactory);
    RegisterComponent<QorVehicleOpticsControllerGarage>(pFactory);
    RegisterComponent<QorCameraModeMgr>(pFactory);
    RegisterComponent<QorGameCameraViews>(pFactory);
    RegisterComponent<QorHUD>(pFactory);
    RegisterComponent<QorVehicleSurfaceFx>(pFactory);
    // The trigger and its action are registered separately, since each is a type that a level can
    // name by itself. The lake trigger and its action further down follow the same pattern.
    RegisterComponent<QorCopilotTrigger>(pFactory);
    RegisterComponent<QorCopilotTriggerAction>(pFactory);
    RegisterComponent<QorSurfaceLevel>(pFactory);
    RegisterComponent<QorDebugVehicleLoader>(pFactory);
    RegisterComponent<QorVehicleMuzzle>(pFactory);
    RegisterComponent<QorWearAndTearMonitor>(pFactory);
    RegisterComponent<QorWearAndTearManager>(pFactory);
    RegisterComponent<QorRallySchool>(pFactory);
    RegisterComponent<QorSchoolLesson>(pFactory);
    RegisterComponent<QorSchoolAction>(pFactory);
    RegisterComponent<QorSchoolTrigger>(pFactory);
    RegisterComponent<QorReplayPath>(pFactory);
    RegisterComponent<QorMotorHome>(pFactory);
    RegisterComponent<QorVehicleReplay>(pFactory);
    RegisterComponent<QorCopilotDrivingReaction>(pFactory);
    RegisterComponent<QorStopCarTrigger>(pFactory);
    RegisterComponent<QorPilotAnim>(pFactory);
    RegisterComponent<QorCopilotAnim>(pFactory);
    RegisterComponent<QorRespawnTriggerAction>(pFactory);
    RegisterComponent<QorPaceNotesBuilder>(pFactory);
    RegisterComponent<QorFXLakeTrigger>(pFactory);
    RegisterComponent<QorFXLakeTriggerAction>(pFactory);
    RegisterComponent<QorTunnel>(pFactory);
    RegisterComponent<QorTunnelPortal>(pFactory);
    RegisterComponent<QorScenaricCameraMgr>(pFactory);
    // Position 87, the end of the list. Appending after this line leaves the positions of all
    // existing types unchanged, whereas inserting higher up shifts everything below: a new line
    // right after QorRace, at 43, would move QorWorldPhysic from 44 to 45 and this type to 88.
    RegisterComponent<QorCameraTargetOffsetTool>(pFactory);
}
