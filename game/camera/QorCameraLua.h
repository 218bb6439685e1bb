#pragma once
// The Lua table "QorCamera": what the engine camera shows, for headless runs and tests that
// film a stage. Nothing is drawn; a script reads the pose and lenses the cameras computed.
//
//   QorCamera.Mode()      -> name of the engine camera's active mode ("Intro", "Chase",
//       "End", "ScenaricFollow", ...); nil when no mode drives the camera
//   QorCamera.Slot()      -> the camera-mode manager's current slot (0 intro, 1 end,
//       2 chase, 3-7 views, 8 fall, 10 trackside); nil without a manager
//   QorCamera.Position()  -> x, y, z (m, world) of the camera
//   QorCamera.Forward()   -> x, y, z of the unit direction the camera looks along
//   QorCamera.Fov()       -> the vertical field of view in degrees
//   QorCamera.View()      -> name of the followed car's mounted view ("Bonnet", "Cockpit"...),
//       "Follow" while the chase camera shows the car; nil without a followed car
//   QorCamera.ChaseSetup() -> index (0-based) of the chase set-up the chase camera uses, in the
//       order of their ids; nil without a manager
//   QorCamera.TargetDistance() -> m from the camera to the followed car; nil without one
//   QorCamera.TimeFactor() -> the game's current time factor (slow motion below 1)
namespace Brenmor::Core {
class LuaScript;
}

namespace QorCameraLua {
// Registers the table; a missing script state is a no-op.
void Bind(Brenmor::Core::LuaScript* pLua);
} // namespace QorCameraLua
