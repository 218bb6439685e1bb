#pragma once
// The engine's own Lua table "QMUEngine", for run scripts (--script) and tools that drive
// a headless run: ask for a level, return to the menus, and run a Lua function after a
// delay of game time.
//   QMUEngine.SetNextLevel(path)
//   QMUEngine.ReturnMain()
//   QMUEngine.AddTimedEvent(seconds, function)   -- kept across level changes
//   QMUEngine.GetLevelPath()                     -- the level loaded or loading
//   QMUEngine.Quit()
namespace Brenmor::Core {
class LuaScript;
}

namespace Brenmor::Game {

void BindEngineLuaFunctions(Core::LuaScript* pLua);

} // namespace Brenmor::Game
