#pragma once
// Base of records that read themselves from a Lua table (menu items, factory elements,
// repair entries, lessons). Its operations, in slot order: destructor, GetTypeInfo and
// SizeOf (from Intrusive), Build (read from Lua), SetScriptLua.
#include "platform/core/Intrusive.h"

#include <lua.hpp>

namespace Brenmor::Core {

class LuaObject;

class LuaCustomLoader : public Intrusive {
public:
    size_t SizeOf() const override { return sizeof(LuaCustomLoader); }

    // Reads the record from the Lua value on top of the stack (which may be any type);
    // true when it read. Must leave the stack as it found it.
    virtual bool Build(lua_State* pState) = 0;
    // Reading from the script host's open table; records that do not support it log
    // "<name>::SetScriptLua not implemented" and answer false.
    virtual bool SetScriptLua() { return false; }

    // Pushes the value, runs Build and removes the value again; answers Build's result.
    // False without calling Build when the object belongs to no live state.
    bool LoadFrom(const LuaObject& value);
};

} // namespace Brenmor::Core
