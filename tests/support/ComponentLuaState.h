#pragma once
// A Lua state of the test's own for the component metatables.
extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "platform/object/ComponentCreator.h"

namespace TestSupport {

// A fresh state with the standard libraries, set as the component Lua state while the scope
// lives; when it goes, the earlier state is set back and the fresh one closed.
class ComponentLuaStateScope {
public:
    ComponentLuaStateScope() : m_L(luaL_newstate())
    {
        luaL_openlibs(m_L);
        m_pPrevious = Brenmor::GameServices::GetComponentLuaStateOverride();
        Brenmor::GameServices::SetComponentLuaState(m_L);
    }
    ~ComponentLuaStateScope()
    {
        Brenmor::GameServices::SetComponentLuaState(m_pPrevious);
        lua_close(m_L);
    }
    ComponentLuaStateScope(const ComponentLuaStateScope&) = delete;
    ComponentLuaStateScope& operator=(const ComponentLuaStateScope&) = delete;

    lua_State* Get() const { return m_L; }

private:
    lua_State* m_L;
    lua_State* m_pPrevious = nullptr;
};

} // namespace TestSupport
