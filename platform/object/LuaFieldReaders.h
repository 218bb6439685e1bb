#pragma once
// Single-value readers over the engine's Lua host, used by configuration code: read from the
// innermost open table when one is open, otherwise from the globals. A missing field or a
// field of another Lua type (a number written as a string included) answers false and
// leaves the target and the Lua stack as they were.
struct lua_State;

namespace Brenmor::Core {
class LuaScript;
}

bool LuaScriptTryGetFloat(Brenmor::Core::LuaScript* pScript, const char* pName, float& fValue);
bool LuaScriptTryGetBool(Brenmor::Core::LuaScript* pScript, const char* pName, bool& bValue);
// The same for a number field of the table at a stack index.
bool LuaTryGetFloatField(const char* pName, int iTable, lua_State* L, float& fValue);
