#pragma once
// What bounds a chunk in the Lua sandbox while it runs: its instruction budget (a count
// hook whose step shrinks as the chunk holds more memory, and an allocator around the
// state's own that charges every byte allocated and notices growth mid-instruction), its
// memory budget, the CPU-time backstop, and the sandbox's own versions of the library
// functions that can do much work in one call (string.rep, upper, lower, reverse, format,
// sub, byte, char, table.concat, insert, remove, sort, maxn, unpack, tonumber): they
// refuse results beyond the memory budget and charge their work to the instruction budget
// before doing it.
#include <lua.hpp>

#include "platform/lua/LuaSandbox.h"

namespace Brenmor::Core {

class LuaScript;

struct SandboxBudget {
    // Starts the budgets for one chunk on L (main thread; one chunk at a time).
    static void Begin(lua_State* L, LuaScript* pScript, const LuaSandboxLimits& limits);
    // Ends them: the hook and the state's allocator are back as they were.
    static void End(lua_State* L);
    // Replaces, in the sandbox's base table at iBase (and its string and table copies),
    // the library functions that can run long by the charged versions.
    static void OfferChargedFunctions(lua_State* L, int iBase);
};

} // namespace Brenmor::Core
