#pragma once
// The Lua table "QorRace": what a script needs to run a stage the way the front-end does
// (pick the rally's special and load it), to press the stage-information panel's start
// and to read the race's progress. Headless runs and tests drive whole stages with it.
//
//   QorRace.LoadStage(level, special[, event[, timeOfDay[, weather]]]) -> true when the
//       rally whose level file is `level` (a virtual path, any letter case) exists and its
//       special `special` (0-based) is loaded next as a quick race (with `event`, a weekly
//       event file: as that weekly challenge); false (logged) otherwise. `timeOfDay` (a
//       QorTimeofDay value or name, "Dawn" when nil) and `weather` (a QorWeather value or
//       name, "Clear" when nil) are the stage's hour and weather; an unknown one is refused
//       (false, logged) and nothing is loaded
//   QorRace.State()  -> the race's state (0 none, 1 pre-start, 2 countdown, 3 racing,
//       4 finished, 5 replay); nil without a race
//   QorRace.Start()  -> true when the race was on its start line (pre-start) and now
//       counts down, as the stage-information panel's start does; false otherwise
//   QorRace.Time()   -> ms of the player's stage time (penalties included once finished);
//       nil without a race or before the start
//   QorRace.Checkpoints() -> how many checkpoints the player has validated; nil without a race
//   QorRace.Replay() -> true when the finished race now plays its run back (state 5)
//   QorRace.ReplayEnded() -> true unless a replay is playing and has not reached its end
//       (the game clock stands still at a replay's end, so timed events wait until the
//       replay is left)
//   QorRace.ExitReplay() -> true when the race left its replay (back to state 4)
//   QorRace.SaveReplay(path) -> true when the finished run was written as a bin replay
//       file (a virtual path, e.g. "COMMON:/Replay/run.BIN")
//   QorRace.UseGhostFile(path) -> developer ghost without the online boards: from the
//       next stage loaded on, a ghost car runs the car track of that bin replay file
//       beside the player; nil or "" switches it off
//   QorRace.AiCars(n) -> true when taken: from the next stage loaded on, n AI cars (0 to 7)
//       start with the player's car, each on the next start position of the grid
//   QorRace.AiDrive(on) -> true when the player's car has an AI controller: its AI driver
//       drives it (on) or the player has it back (off), as at the finish
namespace Brenmor::Core {
class LuaScript;
}

namespace QorRaceLua {
// Registers the table; a missing script state is a no-op.
void Bind(Brenmor::Core::LuaScript* pLua);
} // namespace QorRaceLua
