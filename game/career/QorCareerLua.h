#pragma once
// The Lua table "QorCareer": what a script (a headless run, a test) reads of the active career
// or season record to tell where the career stands. Reading only: nothing here changes the
// record.
//
//   QorCareer.State()   -> the record's state name ("MotorHome", "Special", ...); nil
//       without a career manager or record
//   QorCareer.Where()   -> rally index, special index (0-based, as the record keeps them)
//   QorCareer.Car()     -> a table of the car the career carries between specials:
//       Health (what the breakable parts have left, 0..1), Damage (the body's damage
//       ratio), Dirt (0..1), Parts (the eight part damages 0..1, Engine first, Bodywork last)
//   QorCareer.Standings() -> the player's place in the drivers' standings of the player's
//       championship (1-based; nil when not in them) and the season's points
//   QorCareer.SpecialResult(rally, special) -> the player's time and penalty (ms) and
//       whether the player retired from it ("retired"), did not start it ("not started")
//       or finished it ("finished")
namespace Brenmor::Core {
class LuaScript;
}

namespace QorCareerLua {
// Registers the table; a missing script state is a no-op.
void Bind(Brenmor::Core::LuaScript* pLua);
} // namespace QorCareerLua
