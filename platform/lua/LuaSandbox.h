#pragma once
// Runner for Lua files a user can edit (settings, device configurations): outside input.
//
// The chunk runs in an environment of its own that offers only data helpers (assert,
// error, ipairs, next, pairs, rawequal, rawget, rawset, select, tonumber, tostring, type,
// unpack, and copies of math without random, string without pattern matching or dump,
// table). There is no os, io, loadfile, dofile, require, load, loadstring, debug,
// package, setfenv, getfenv, collectgarbage, pcall, getmetatable or setmetatable, and
// strings' methods are limited to the same string functions while it runs.
//
// The chunk's work is bounded by counts, so that a file is accepted or refused the same
// on any machine however busy: an instruction budget counts the Lua instructions (the
// count hook) and the work charged to it, and a memory budget stops runaway growth.
// Charged work: every byte the chunk allocates (one instruction per 64 bytes: joining
// strings, growing tables), and the offered functions that can do much work in one call
// (string rep, upper, lower, reverse, format, sub, byte and char; table concat, insert,
// remove, sort and maxn; unpack, select, tostring, tonumber), which are the sandbox's own:
// before doing the work they refuse a string result larger than the memory budget
// (string.rep also a count above it, even for an empty string) and charge the work they do
// (eight instructions a call, four per value moved or table element walked, one per 64
// bytes copied, one per 16 bytes string.rep makes, one per 2 bytes handled one at a time,
// 64 per number written as text, twelve per comparison table.sort makes; docs/lua.md).
// One cost no count sees: the interpreter's own work within a single instruction
// (comparing two strings of megabytes, reading a number from a long string in arithmetic).
// Against that alone a budget of the thread's CPU time stands behind the counts, far above
// what the instruction budget allows an ordinary file, so it only ever stops such a chunk. The budget checks come
// more often as the chunk holds more memory (every 1024 instructions while it holds
// little, every instruction from 16 MiB).
//
// The chunk must be Lua text: a precompiled chunk is refused before anything runs, since
// Lua 5.1 does not verify bytecode and a crafted one can reach past every limit here.
//
// Nothing outside the sandbox changes unless the chunk succeeds: then its results are
// copied out as data (booleans, numbers, strings and tables of them; functions are
// dropped). A syntax or runtime error, or an exhausted budget, is logged with the chunk
// name and line and changes nothing.
#include "platform/lua/LuaObject.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Brenmor::Core {

class VirtualPath;

struct LuaSandboxLimits {
    uint32_t uInstructionBudget = 20000000; // Lua VM instructions and charged work, checked in steps of up to 1024
    size_t uMemoryBudget = 32u << 20;       // bytes the chunk may add to the state
    // Seconds of the thread's CPU time the chunk may use: the backstop for work no count
    // sees (see above), not a wall clock; a budget that is not positive stops the chunk
    // at its first check.
    double fCpuTimeBudgetSeconds = 3.0;
};

class LuaSandbox {
public:
    static constexpr int kOk = 0;
    static constexpr int kFailure = 0x10000;
    // Deepest nesting of tables copied out of the sandbox; deeper data is refused.
    static constexpr int kMaxTableDepth = 64;

    // Runs the text; on success `result` is a plain table of the globals the chunk set.
    // Globals named in visibleGlobals that hold tables can be read (and changed) by the
    // chunk as data copies, so "Engine.Device.Width = 800" works without touching Engine.
    static int Run(const char* pData, size_t uLength, const char* pChunkName, LuaObject& result,
                   const std::vector<std::string>& visibleGlobals = {}, const LuaSandboxLimits& limits = {});
    static int RunFile(const VirtualPath& path, LuaObject& result,
                       const std::vector<std::string>& visibleGlobals = {}, const LuaSandboxLimits& limits = {});

    // On success stores every global the chunk set in the global table pNamespace
    // (created when missing, added to when present).
    static int RunIntoNamespace(const char* pData, size_t uLength, const char* pChunkName, const char* pNamespace,
                                const LuaSandboxLimits& limits = {});
    static int RunFileIntoNamespace(const VirtualPath& path, const char* pNamespace,
                                    const LuaSandboxLimits& limits = {});

    // On success merges what the chunk left under the names in roots into the globals of
    // those names: tables key by key (nested tables merge too), other values replace.
    // Whatever the chunk set under other names is dropped.
    static int RunOverGlobals(const char* pData, size_t uLength, const char* pChunkName,
                              const std::vector<std::string>& roots, const LuaSandboxLimits& limits = {});
    static int RunFileOverGlobals(const VirtualPath& path, const std::vector<std::string>& roots,
                                  const LuaSandboxLimits& limits = {});
};

} // namespace Brenmor::Core
