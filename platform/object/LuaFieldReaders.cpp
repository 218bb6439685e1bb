/*
 * Reads single typed values for configuration code by choosing which Lua table to look in and
 * leaving the type check to LuaScript's field readers.
 */
#include "platform/object/LuaFieldReaders.h"

#include "platform/lua/LuaScript.h"

using Brenmor::Core::LuaScript;

bool LuaScriptTryGetFloat(LuaScript* pScript, const char* pName, float& fValue)
{
    lua_State* L = pScript->GetState();
    // An open table is expected on top of the stack, so anything pushed above it would be read
    // instead.
    const int iTable = pScript->GetOpenTableCount() != 0 ? lua_gettop(L) : LUA_GLOBALSINDEX;
    return LuaScript::ReadFloatField(L, iTable, pName, fValue);
}

bool LuaScriptTryGetBool(LuaScript* pScript, const char* pName, bool& bValue)
{
    lua_State* L = pScript->GetState();
    const int iTable = pScript->GetOpenTableCount() != 0 ? lua_gettop(L) : LUA_GLOBALSINDEX;
    return LuaScript::ReadBoolField(L, iTable, pName, bValue);
}

bool LuaTryGetFloatField(const char* pName, int iTable, lua_State* L, float& fValue)
{
    return LuaScript::ReadFloatField(L, iTable, pName, fValue);
}
