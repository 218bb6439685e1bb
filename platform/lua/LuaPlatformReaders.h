#pragma once
// Readers of configuration keys that a platform may override: the key is read from the
// innermost open table of the Lua host (or the globals), then from that table's
// sub-table named after the engine's virtual platform ("PC"), which wins when it has the
// key. Like the host's readers they leave the target unchanged when neither has it (or
// holds another type), and answer whether a value was read.
#include <string>

#include "platform/core/VirtualPlatform.h"
#include "platform/lua/LuaScript.h"

namespace Brenmor::Core {

template <typename T>
bool ReadPlatformValue(LuaScript& lua, bool (LuaScript::*reader)(const char*, T&) const, const char* pKey, T& value)
{
    bool bRead = (lua.*reader)(pKey, value);
    if (lua.OpenTable(GetVirtualPlatformName())) {
        bRead = (lua.*reader)(pKey, value) || bRead;
        lua.CloseTable();
    }
    return bRead;
}

inline bool ReadPlatformInt(LuaScript& lua, const char* pKey, int& iValue)
{
    return ReadPlatformValue(lua, &LuaScript::ReadInt, pKey, iValue);
}
inline bool ReadPlatformBool(LuaScript& lua, const char* pKey, bool& bValue)
{
    return ReadPlatformValue(lua, &LuaScript::ReadBool, pKey, bValue);
}
inline bool ReadPlatformFloat(LuaScript& lua, const char* pKey, float& fValue)
{
    return ReadPlatformValue(lua, &LuaScript::ReadFloat, pKey, fValue);
}
inline bool ReadPlatformString(LuaScript& lua, const char* pKey, std::string& sValue)
{
    return ReadPlatformValue(lua, &LuaScript::ReadString, pKey, sValue);
}

} // namespace Brenmor::Core
