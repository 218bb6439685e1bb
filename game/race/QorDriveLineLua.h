#pragma once
// The Lua table "QorDriveLine": where the player's car is against the stage's racing line,
// for scripted drives (sample data and tests, not a game feature). The readings are
// read-only; the inputs go through the driving events the input files use (100
// accelerate, 101 brake, 102/103 steer left/right), so the car's input filter still
// shapes them.
//
//   QorDriveLine.Read()        -> distance, lateral, heading, speed; nil without a car or a route
//       distance m along the route's first section, lateral m from the line (+ left),
//       heading rad from the line's direction to the car's nose (+ left), speed m/s forward
//   QorDriveLine.Aim(ahead)    -> rad from the car's nose to the line's point `ahead` m further
//       along (+ left, -pi..pi); nil without a car or a route; ahead is clamped to 0..200 m
//   QorDriveLine.Turn(d0, d1)  -> rad the line turns from d0 to d1 m along the route (+ left);
//       nil without a route; both are clamped to the route, and d1 to at most 200 m past d0
//   QorDriveLine.SpeedAhead(d, plan) -> m/s, the fastest speed at d m from which the car still
//       slows down in time for every bend and slow stretch within plan.Look m (see
//       game/race/QorLineLookAhead.h); without a route every look is a straight. plan holds
//       numbers Look (m, 0..1000), Step (m, > 0; 1000 looks at most), Span (m), TopSpeed (m/s),
//       MinBend (rad), UseOfGrip, Braking (shares of the grip), G (m/s^2), Reaction (m), and
//       the lists Surfaces {{from m, grip}, ...} (1 to 16, later ones win from their start)
//       and Limits {{from m, to m, m/s}, ...} (at most 16); anything else is an error
//   QorDriveLine.LookAhead(plan) -> a function f with f(d) == QorDriveLine.SpeedAhead(d, plan):
//       the plan is read and checked once, here (later changes to the table do not count), so a
//       drive that asks every few frames with the same plan does not read it each time
//   QorDriveLine.Length()      -> m, the route's first section; 0 without a route
//   QorDriveLine.DistanceAt(x, y, z) -> m along the route of the point nearest x, y, z; nil without a route
//   QorDriveLine.Frame()       -> the game's frame index (a headless frame is 1/60 s)
//   QorDriveLine.Drive(throttle, brake, steer)  fractions: throttle and brake 0..1, steer
//       -1 (full right)..1 (full left); values out of range are clamped, a non-number is an error
namespace Brenmor::Core {
class LuaScript;
}

namespace QorDriveLineLua {
// Registers the table; a missing script state is a no-op.
void Bind(Brenmor::Core::LuaScript* pLua);
} // namespace QorDriveLineLua
