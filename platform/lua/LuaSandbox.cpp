/*
 * Runs Lua text in an environment table of its own and hands back only data: booleans, numbers,
 * strings and tables of them. The public entry points fill a CopyOut saying where the results go
 * and pass it to RunSandboxed, which loads the text, builds the environment, swaps the strings'
 * method table and the memory limit for the length of one protected call, and puts both back. A
 * global the chunk reads is looked up in a table of copied library functions, then among the names
 * the caller made visible. CopyOutProtected then runs in a second protected call and stages a copy
 * of the environment before delivering it.
 */
#include "platform/lua/LuaSandbox.h"

#include "platform/core/Log.h"
#include "platform/files/FileSystemController.h"
#include "platform/lua/LuaSandboxBudget.h"
#include "platform/lua/LuaScript.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace Brenmor::Core {

namespace {

constexpr int kMaxCopyDepth = LuaSandbox::kMaxTableDepth; // nesting of tables copied out of the sandbox

// Chunk names carry Lua's '@' (file) or '=' (literal) mark; messages show the name only.
const char* DisplayName(const char* pChunkName)
{
    return (pChunkName[0] == '@' || pChunkName[0] == '=') ? pChunkName + 1 : pChunkName;
}

// Serves both for keys and for plain values, which are copied the same way; a table used as a key
// is not data, so its entry is dropped.
bool IsDataKey(int iType)
{
    return iType == LUA_TBOOLEAN || iType == LUA_TNUMBER || iType == LUA_TSTRING;
}

// Pushes a copy of the value at iIndex holding only data: booleans, numbers, strings and
// tables of them (functions and other values become nil, entries with such keys are
// dropped). iMemo is a table from source tables to their copies, so shared tables and
// cycles are copied once. False, with the stack back where it was, when the nesting is
// too deep.
bool PushDataCopy(lua_State* L, int iIndex, int iMemo, int iDepth)
{
    // iIndex and iMemo must be absolute stack indices, because values are pushed before they are
    // used again. On true exactly one value has been added to the stack.
    const int iType = lua_type(L, iIndex);
    if (iType == LUA_TNIL || IsDataKey(iType)) {
        lua_pushvalue(L, iIndex);
        return true;
    }
    if (iType != LUA_TTABLE) {
        lua_pushnil(L);
        return true;
    }
    // The outermost table has depth 0, so a table at depth kMaxCopyDepth is still copied and one
    // below it fails. Plain values return before this test and pass at any depth.
    if (iDepth > kMaxCopyDepth || !lua_checkstack(L, 8))
        return false;
    lua_pushvalue(L, iIndex);
    lua_rawget(L, iMemo);
    if (!lua_isnil(L, -1))
        return true;
    lua_pop(L, 1);

    lua_newtable(L);
    const int iCopy = lua_gettop(L);
    // The copy enters the memo before it is filled. With t.self = t, the inner visit finds this
    // entry and the copy's self field points to the copy; entered later, the recursion would run
    // on to the depth limit.
    lua_pushvalue(L, iIndex);
    lua_pushvalue(L, iCopy);
    lua_rawset(L, iMemo);
    lua_pushnil(L);
    while (lua_next(L, iIndex) != 0) {
        const int iValue = lua_gettop(L);
        if (IsDataKey(lua_type(L, iValue - 1))) {
            if (!PushDataCopy(L, iValue, iMemo, iDepth + 1)) {
                lua_settop(L, iCopy - 1);
                return false;
            }
            if (!lua_isnil(L, -1)) {
                // lua_rawset wants the key below the value, so a second key is pushed and moved
                // under the copied value. The original key stays in its slot for the walk.
                lua_pushvalue(L, iValue - 1);
                lua_insert(L, -2);
                lua_rawset(L, iCopy);
            } else {
                lua_pop(L, 1);
            }
        }
        lua_settop(L, iValue - 1); // keep the key for lua_next
    }
    return true;
}

// __index of the sandbox environment: the safe base first, then data copies of the
// visible globals (stored in the environment on first use).
int SandboxIndex(lua_State* L)
{
    // Argument 1 is the environment and 2 the missing key. Upvalue 1 is the library base and
    // upvalue 2 the set of visible names, in the order RunSandboxed pushes them.
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(1));
    if (!lua_isnil(L, -1))
        return 1;
    lua_pop(L, 1);
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(2));
    const bool bVisible = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    if (!bVisible)
        return 0;
    lua_pushvalue(L, 2);
    lua_rawget(L, LUA_GLOBALSINDEX);
    // Only tables are shown to the chunk: a visible name whose global is a number or a string
    // reads as nil.
    if (!lua_istable(L, -1))
        return 0;
    const int iSource = lua_gettop(L);
    lua_newtable(L);
    const int iMemo = lua_gettop(L);
    if (!PushDataCopy(L, iSource, iMemo, 0))
        return luaL_error(L, "table too deeply nested");
    // Stored raw, the copy is found directly next time, so the chunk's changes to it last. It also
    // becomes part of the environment, so a global that was merely read is among the values
    // CopyOutProtected finds.
    lua_pushvalue(L, 2);
    lua_pushvalue(L, -2);
    lua_rawset(L, 1);
    return 1;
}

// A name missing in the source is stored as nil, which leaves no entry.
void CopyFields(lua_State* L, int iFrom, int iTo, const char* const* pNames)
{
    for (const char* const* p = pNames; *p; ++p) {
        lua_getfield(L, iFrom, *p);
        lua_setfield(L, iTo, *p);
    }
}

// Pushes the safe base table.
void PushSafeBase(lua_State* L)
{
    // A host function must be named in these lists to be copied; string's find, match, gmatch and
    // gsub are not, nor are load, require or setmetatable.
    static const char* const kBase[] = {"assert", "error", "ipairs", "next", "pairs", "rawequal", "rawget",
                                        "rawset", "select", "tonumber", "tostring", "type", "unpack", nullptr};
    static const char* const kMath[] = {"abs", "acos", "asin", "atan", "atan2", "ceil", "cos", "cosh", "deg",
                                        "exp", "floor", "fmod", "frexp", "huge", "ldexp", "log", "log10", "max",
                                        "min", "modf", "pi", "pow", "rad", "sin", "sinh", "sqrt", "tan", "tanh",
                                        nullptr};
    static const char* const kString[] = {"byte", "char", "format", "len", "lower", "rep", "reverse", "sub",
                                          "upper", nullptr};
    static const char* const kTable[] = {"concat", "getn", "insert", "maxn", "remove", "sort", nullptr};

    lua_newtable(L);
    const int iBase = lua_gettop(L);
    CopyFields(L, LUA_GLOBALSINDEX, iBase, kBase);
    struct Library {
        const char* pName;
        const char* const* pNames;
    };
    const Library libraries[] = {{"math", kMath}, {"string", kString}, {"table", kTable}};
    for (const Library& library : libraries) {
        lua_getfield(L, LUA_GLOBALSINDEX, library.pName);
        const int iSource = lua_gettop(L);
        // Each library gets a fresh table, so a chunk assigning to math.pi changes this run's
        // table and not the host's. If the host has no such library, the table stays empty.
        lua_newtable(L);
        if (lua_istable(L, iSource))
            CopyFields(L, iSource, iSource + 1, library.pNames);
        lua_setfield(L, iBase, library.pName);
        lua_pop(L, 1);
    }

    // Comes after the copying, since the loops above would overwrite an entry of the same name set
    // here.
    SandboxBudget::OfferChargedFunctions(L, iBase);
}

// Result hands back a new table, Namespace writes the fields into one global table, and Globals
// merges the named roots into the global tables.
enum class Output { Result, Namespace, Globals };

// Reaches CopyOutProtected as a raw pointer, so it must outlive the protected call, as must the
// name and roots it borrows. iResultRef is set for Output::Result alone; the caller then owns that
// registry reference and must release it.
struct CopyOut {
    Output eOutput;
    int iEnvironmentRef;
    const char* pNamespace;
    const std::vector<std::string>* pRoots;
    int iResultRef = LUA_NOREF;
};

// Merges the table at iFrom into the table at iTo: nested tables key by key, other values
// replace. iSeen marks source tables already merged (a cycle is stored as a reference).
void MergeTable(lua_State* L, int iFrom, int iTo, int iSeen)
{
    // Raises a Lua error when the stack cannot grow; the lua_cpcall in RunSandboxed catches it.
    luaL_checkstack(L, 8, "table too deeply nested");
    lua_pushvalue(L, iFrom);
    lua_pushboolean(L, 1);
    lua_rawset(L, iSeen);
    lua_pushnil(L);
    while (lua_next(L, iFrom) != 0) {
        const int iValue = lua_gettop(L);
        const int iKey = iValue - 1;
        bool bMerged = false;
        if (lua_istable(L, iValue)) {
            lua_pushvalue(L, iValue);
            lua_rawget(L, iSeen);
            const bool bSeen = lua_toboolean(L, -1) != 0;
            lua_pop(L, 1);
            lua_pushvalue(L, iKey);
            lua_rawget(L, iTo);
            // Merging {a={y=3}} into {a={x=1,y=2}} enters a and gives {a={x=1,y=3}}. Keys are
            // added or replaced but not removed, so a field the chunk set to nil keeps its old
            // global value.
            if (!bSeen && lua_istable(L, -1)) {
                MergeTable(L, iValue, lua_gettop(L), iSeen);
                bMerged = true;
            }
            lua_pop(L, 1);
        }
        if (!bMerged) {
            lua_pushvalue(L, iKey);
            lua_pushvalue(L, iValue);
            lua_rawset(L, iTo);
        }
        lua_settop(L, iKey);
    }
}

// Runs in a protected call: copies the environment's results out.
int CopyOutProtected(lua_State* L)
{
    auto* pCopy = static_cast<CopyOut*>(lua_touserdata(L, 1));
    // Clearing the stack makes the fixed slots 1, 2 and 3 below correct. The structure lives in
    // the C++ caller, so the pointer stays good.
    lua_settop(L, 0);
    lua_rawgeti(L, LUA_REGISTRYINDEX, pCopy->iEnvironmentRef);
    const int iEnvironment = 1;
    lua_newtable(L);
    const int iMemo = 2;

    // one data copy of everything first, so nothing is stored unless all of it copies
    lua_newtable(L);
    const int iStaged = 3;
    lua_pushnil(L);
    while (lua_next(L, iEnvironment) != 0) {
        const int iValue = lua_gettop(L);
        bool bWanted = IsDataKey(lua_type(L, iValue - 1));
        if (bWanted && pCopy->eOutput == Output::Globals) {
            bWanted = false;
            // The type is tested first because lua_tostring turns a number key into a string in
            // place, which would confuse lua_next.
            if (lua_type(L, iValue - 1) == LUA_TSTRING) {
                const char* pKey = lua_tostring(L, iValue - 1);
                // With roots {"Audio"}, the chunk's Audio is kept and a helper global such as tmp
                // is dropped.
                for (const std::string& sRoot : *pCopy->pRoots)
                    bWanted = bWanted || sRoot == pKey;
            }
        }
        if (bWanted) {
            // One memo serves the whole walk, so two globals naming the same table still share one
            // table in the copy.
            if (!PushDataCopy(L, iValue, iMemo, 0))
                return luaL_error(L, "a table is nested too deeply to copy out");
            if (!lua_isnil(L, -1)) {
                lua_pushvalue(L, iValue - 1);
                lua_insert(L, -2);
                lua_rawset(L, iStaged);
            } else {
                lua_pop(L, 1);
            }
        }
        lua_settop(L, iValue - 1);
    }

    switch (pCopy->eOutput) {
    case Output::Result:
        lua_pushvalue(L, iStaged);
        pCopy->iResultRef = luaL_ref(L, LUA_REGISTRYINDEX);
        break;
    case Output::Namespace: {
        lua_getfield(L, LUA_GLOBALSINDEX, pCopy->pNamespace);
        // An existing table is kept and its top-level fields are replaced, not merged:
        // {a=1,b={x=1}} with a chunk setting b={y=2} becomes {a=1,b={y=2}}. Any other value under
        // the name gives way to a new table.
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            lua_newtable(L);
            lua_pushvalue(L, -1);
            lua_setfield(L, LUA_GLOBALSINDEX, pCopy->pNamespace);
        }
        const int iTarget = lua_gettop(L);
        lua_pushnil(L);
        while (lua_next(L, iStaged) != 0) {
            lua_pushvalue(L, -2);
            lua_insert(L, -2);
            lua_rawset(L, iTarget);
        }
        break;
    }
    case Output::Globals: {
        lua_newtable(L);
        const int iSeen = lua_gettop(L);
        lua_pushnil(L);
        while (lua_next(L, iStaged) != 0) {
            const int iValue = lua_gettop(L);
            lua_pushvalue(L, iValue - 1);
            lua_rawget(L, LUA_GLOBALSINDEX);
            // Two tables are merged; in other cases the staged value replaces the global.
            if (lua_istable(L, iValue) && lua_istable(L, -1)) {
                MergeTable(L, iValue, lua_gettop(L), iSeen);
            } else {
                lua_pushvalue(L, iValue - 1);
                lua_pushvalue(L, iValue);
                lua_rawset(L, LUA_GLOBALSINDEX);
            }
            lua_settop(L, iValue - 1);
        }
        break;
    }
    }
    return 0;
}

// Answers kOk or kFailure, logging the reason for a failure, and leaves the stack at the height it
// found.
int RunSandboxed(const char* pData, size_t uLength, const char* pChunkName, const std::vector<std::string>& visible,
                 const LuaSandboxLimits& limits, CopyOut& copy)
{
    LuaScript* pScript = LuaScript::GetInstance();
    lua_State* L = pScript->GetState();
    const int iTop = lua_gettop(L);
    const char* pName = pChunkName ? pChunkName : "=configuration";

    if (LuaScript::IsPrecompiled(pData, uLength)) {
        // unverified bytecode could escape the sandbox: user files are run as text only
        QMU_LOG_FN(LOG_ERROR, 0, "Brenmor::Core::LuaSandbox", "Refused %s: it holds precompiled Lua, only Lua text is accepted",
                   DisplayName(pName));
        return LuaSandbox::kFailure;
    }
    if (luaL_loadbuffer(L, pData ? pData : "", pData ? uLength : 0, pName) != 0) {
        QMU_LOG_FN(LOG_ERROR, 0, "Brenmor::Core::LuaSandbox", "Lua syntax error in %s: %s", DisplayName(pName),
                   lua_tostring(L, -1));
        lua_settop(L, iTop);
        return LuaSandbox::kFailure;
    }
    const int iFunction = lua_gettop(L);

    // environment with its __index over the safe base and the visible globals
    lua_newtable(L);
    const int iEnvironment = lua_gettop(L);
    lua_newtable(L); // metatable
    PushSafeBase(L);
    const int iBase = lua_gettop(L);
    // This set becomes the second upvalue. lua_pushcclosure takes it and the base off the stack,
    // leaving the metatable at iBase - 1.
    lua_newtable(L);
    for (const std::string& sName : visible) {
        lua_pushboolean(L, 1);
        lua_setfield(L, -2, sName.c_str());
    }
    lua_pushcclosure(L, SandboxIndex, 2);
    lua_setfield(L, iBase - 1, "__index");
    lua_setmetatable(L, iEnvironment);
    lua_pushvalue(L, iEnvironment);
    // Functions the chunk defines inherit this environment, so they see the same globals as its
    // main body.
    lua_setfenv(L, iFunction);

    // strings' methods see the sandbox's string table while the chunk runs
    lua_pushstring(L, "");
    // All strings of a Lua state share one metatable, so this swap reaches the host's strings too
    // and has to be undone after the call. The old __index stays on the stack, which keeps it from
    // being collected.
    lua_getmetatable(L, -1);
    const int iStringMeta = lua_gettop(L);
    lua_getfield(L, iStringMeta, "__index");
    const int iSavedIndex = lua_gettop(L);
    lua_getfield(L, iEnvironment, "string"); // through __index: the base's copy
    lua_setfield(L, iStringMeta, "__index");

    const size_t uSavedLimit = pScript->GetMemoryLimit();
    const size_t uUsed = pScript->GetMemoryUsed();
    const size_t uLimit = uUsed + limits.uMemoryBudget;
    // The tighter limit wins. With 10 MB in use and a budget of 4 MB the run's limit is 14 MB; a
    // host limit of 12 MB stays in force, while one of 20 MB, or 0, gives way to 14 MB.
    pScript->SetMemoryLimit(uSavedLimit != 0 && uSavedLimit < uLimit ? uSavedLimit : uLimit);
    SandboxBudget::Begin(L, pScript, limits);

    lua_pushvalue(L, iFunction);
    // The chunk's return values are discarded; its results are the globals it leaves in the
    // environment. Errors come back as a code, so the restoring steps below run in either case,
    // and no return may be put before them.
    const int iResult = lua_pcall(L, 0, 0, 0);

    SandboxBudget::End(L);
    pScript->SetMemoryLimit(uSavedLimit);
    // lua_setfield takes this value off again, so after a failed call the error message is back on
    // top for the log.
    lua_pushvalue(L, iSavedIndex);
    lua_setfield(L, iStringMeta, "__index");

    if (iResult != 0) {
        QMU_LOG_FN(LOG_ERROR, 0, "Brenmor::Core::LuaSandbox", "Lua error in %s: %s", DisplayName(pName),
                   LuaScript::ErrorText(L, -1).c_str());
        lua_settop(L, iTop);
        return LuaSandbox::kFailure;
    }

    lua_pushvalue(L, iEnvironment);
    // A function run by lua_cpcall starts with a stack of its own, so the environment is passed
    // through the registry.
    copy.iEnvironmentRef = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_settop(L, iTop);
    const int iCopyResult = lua_cpcall(L, CopyOutProtected, &copy);
    // Released before the result is tested, so that both outcomes free the reference.
    luaL_unref(L, LUA_REGISTRYINDEX, copy.iEnvironmentRef);
    if (iCopyResult != 0) {
        QMU_LOG_FN(LOG_ERROR, 0, "Brenmor::Core::LuaSandbox", "Lua error in %s: %s", DisplayName(pName),
                   LuaScript::ErrorText(L, -1).c_str());
        lua_settop(L, iTop);
        return LuaSandbox::kFailure;
    }
    lua_settop(L, iTop);
    return LuaSandbox::kOk;
}

int ReadFile(const VirtualPath& path, std::string& sContent)
{
    if (FileSystemController::GetInstance()->ReadWholeFile(path, sContent) != 0) {
        QMU_LOG_FN(LOG_ERROR, 0, "Brenmor::Core::LuaSandbox", "Cannot read configuration file %s",
                   path.GetOriginal().c_str());
        return LuaSandbox::kFailure;
    }
    return LuaSandbox::kOk;
}

} // namespace

// On failure result is left untouched.
int LuaSandbox::Run(const char* pData, size_t uLength, const char* pChunkName, LuaObject& result,
                    const std::vector<std::string>& visibleGlobals, const LuaSandboxLimits& limits)
{
    CopyOut copy{Output::Result, LUA_NOREF, nullptr, nullptr};
    const int iStatus = RunSandboxed(pData, uLength, pChunkName, visibleGlobals, limits, copy);
    if (iStatus != kOk)
        return iStatus;
    lua_State* L = LuaScript::GetInstance()->GetState();
    lua_rawgeti(L, LUA_REGISTRYINDEX, copy.iResultRef);
    // The LuaObject takes its own registry reference, so the value stays alive when the temporary
    // one is released below.
    result = LuaObject(L, -1);
    lua_pop(L, 1);
    luaL_unref(L, LUA_REGISTRYINDEX, copy.iResultRef);
    return kOk;
}

int LuaSandbox::RunFile(const VirtualPath& path, LuaObject& result, const std::vector<std::string>& visibleGlobals,
                        const LuaSandboxLimits& limits)
{
    std::string sContent;
    if (ReadFile(path, sContent) != kOk)
        return kFailure;
    const std::string sChunk = "@" + path.ToString();
    return Run(sContent.data(), sContent.size(), sChunk.c_str(), result, visibleGlobals, limits);
}

int LuaSandbox::RunIntoNamespace(const char* pData, size_t uLength, const char* pChunkName, const char* pNamespace,
                                 const LuaSandboxLimits& limits)
{
    // A null or empty name is refused before anything runs, and without a log entry.
    if (!pNamespace || !*pNamespace)
        return kFailure;
    CopyOut copy{Output::Namespace, LUA_NOREF, pNamespace, nullptr};
    // No globals are made visible, so the chunk cannot read what the namespace table already
    // holds.
    return RunSandboxed(pData, uLength, pChunkName, {}, limits, copy);
}

int LuaSandbox::RunFileIntoNamespace(const VirtualPath& path, const char* pNamespace, const LuaSandboxLimits& limits)
{
    std::string sContent;
    if (ReadFile(path, sContent) != kOk)
        return kFailure;
    const std::string sChunk = "@" + path.ToString();
    return RunIntoNamespace(sContent.data(), sContent.size(), sChunk.c_str(), pNamespace, limits);
}

// The roots serve twice: as the names the chunk may read and as the filter for what is written
// back. With Audio.volume at 5, the line Audio.volume = Audio.volume * 2 copies Audio on first
// use, sets 10 in the copy, and the merge then writes 10 into the global table.
int LuaSandbox::RunOverGlobals(const char* pData, size_t uLength, const char* pChunkName,
                               const std::vector<std::string>& roots, const LuaSandboxLimits& limits)
{
    CopyOut copy{Output::Globals, LUA_NOREF, nullptr, &roots};
    return RunSandboxed(pData, uLength, pChunkName, roots, limits, copy);
}

// The file is read whole before anything runs, so an unreadable one leaves the globals as they
// were.
int LuaSandbox::RunFileOverGlobals(const VirtualPath& path, const std::vector<std::string>& roots,
                                   const LuaSandboxLimits& limits)
{
    std::string sContent;
    if (ReadFile(path, sContent) != kOk)
        return kFailure;
    const std::string sChunk = "@" + path.ToString();
    return RunOverGlobals(sContent.data(), sContent.size(), sChunk.c_str(), roots, limits);
}

} // namespace Brenmor::Core
