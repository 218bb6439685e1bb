#include "platform/lua/LuaSandbox.h"

#include "platform/core/Log.h"
#include "platform/files/FileSystemController.h"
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

using Clock = std::chrono::steady_clock;

constexpr int kMaxHookStep = 1024; // most instructions between two budget checks
// The checks come every kWorkPerCheck / (bytes the chunk holds) instructions (at most
// kMaxHookStep, at least 1): one instruction's work (comparing two strings, joining
// them, the length of a table) is bounded by the data it works on, at worst some
// nanoseconds per byte, so the work between two checks stays near a tenth of a second.
constexpr size_t kWorkPerCheck = size_t(16) << 20;
constexpr double kBytesPerInstruction = 64;    // string bytes built or scanned, per instruction charged
constexpr double kInstructionsPerElement = 4;  // per table element moved or compared
constexpr int kMaxCopyDepth = LuaSandbox::kMaxTableDepth; // nesting of tables copied out of the sandbox

// The chunk running in the sandbox: main thread only, like the Lua host; one at a time
// (a chunk cannot reach anything that would start another).
struct SandboxRun {
    lua_State* L = nullptr;
    LuaScript* pScript = nullptr;
    int64_t iInstructionsLeft = 0;
    Clock::time_point deadline;
    size_t uMemoryBudget = 0;
    size_t uBaseMemory = 0;     // bytes the state held when the chunk started
    size_t uStepLowersAt = 0;   // chunk bytes above which the hook step must come down
    int iHookStep = kMaxHookStep;
    lua_Alloc pAllocate = nullptr; // the state's own allocator, which the sandbox's wraps
    void* pAllocateUser = nullptr;
};
SandboxRun s_run;

// The library functions the sandbox's own versions call once their work is charged.
struct Originals {
    lua_CFunction pFormat = nullptr;
    lua_CFunction pInsert = nullptr;
    lua_CFunction pRemove = nullptr;
    lua_CFunction pSort = nullptr;
};
Originals s_originals;

size_t ChunkBytes()
{
    const size_t uUsed = s_run.pScript->GetMemoryUsed();
    return uUsed > s_run.uBaseMemory ? uUsed - s_run.uBaseMemory : 0;
}

void BudgetHook(lua_State* L, lua_Debug* pDebug);

// Sets the hook step for the bytes the chunk holds: lowered at once (also from the
// allocator, mid-instruction), raised only by the hook itself, so the step shrinks at
// most ten times between two checks and the hook keeps firing.
void AdjustHookStep(lua_State* L, bool bMayRaise)
{
    const size_t uBytes = ChunkBytes();
    int iStep = kMaxHookStep;
    while (iStep > 1 && uBytes > kWorkPerCheck / static_cast<size_t>(iStep))
        iStep /= 2;
    if (iStep < s_run.iHookStep || (bMayRaise && iStep != s_run.iHookStep)) {
        s_run.iHookStep = iStep;
        lua_sethook(L, BudgetHook, LUA_MASKCOUNT, iStep);
    }
    s_run.uStepLowersAt = s_run.iHookStep > 1 ? kWorkPerCheck / static_cast<size_t>(s_run.iHookStep) : SIZE_MAX;
}

const char* ExhaustedBudget()
{
    if (s_run.iInstructionsLeft <= 0)
        return "instruction budget exhausted";
    if (Clock::now() >= s_run.deadline)
        return "time budget exhausted";
    return nullptr;
}

void BudgetHook(lua_State* L, lua_Debug* pDebug)
{
    s_run.iInstructionsLeft -= s_run.iHookStep;
    const char* pExhausted = ExhaustedBudget();
    if (!pExhausted) {
        AdjustHookStep(L, true);
        return;
    }
    if (pDebug && lua_getinfo(L, "Sl", pDebug) && pDebug->currentline > 0)
        luaL_error(L, "%s:%d: %s", pDebug->short_src, pDebug->currentline, pExhausted);
    luaL_error(L, "%s", pExhausted);
}

// The state's allocator while a chunk runs: growth may call for more frequent checks.
void* SandboxAllocate(void* /*pUser*/, void* pBlock, size_t uOldSize, size_t uNewSize)
{
    void* pNew = s_run.pAllocate(s_run.pAllocateUser, pBlock, uOldSize, uNewSize);
    if (pNew && uNewSize > uOldSize && ChunkBytes() > s_run.uStepLowersAt)
        AdjustHookStep(s_run.L, false);
    return pNew;
}

// Charges work a library function is about to do and checks the clock; the error names
// the chunk's line that called it.
void Charge(lua_State* L, double fInstructions)
{
    const double fLeft = static_cast<double>(s_run.iInstructionsLeft) - std::ceil(fInstructions);
    s_run.iInstructionsLeft = fLeft > 0 ? static_cast<int64_t>(fLeft) : 0;
    if (const char* pExhausted = ExhaustedBudget())
        luaL_error(L, "%s", pExhausted);
}

void ChargeBytes(lua_State* L, double fBytes) { Charge(L, 1 + fBytes / kBytesPerInstruction); }

void CheckResultSize(lua_State* L, double fBytes, const char* pFunction)
{
    if (fBytes > static_cast<double>(s_run.uMemoryBudget))
        luaL_error(L, "'%s' result is larger than the memory budget", pFunction);
}

// An integer argument as Lua 5.1's luaL_checkint reads it (truncated), refused outside
// the int range where the library's conversion is undefined.
int CheckInt(lua_State* L, int iArg)
{
    const lua_Number fValue = luaL_checknumber(L, iArg);
    luaL_argcheck(L, fValue > -2147483649.0 && fValue < 2147483648.0, iArg, "number out of range");
    return static_cast<int>(fValue);
}

int OptInt(lua_State* L, int iArg, int iDefault) { return lua_isnoneornil(L, iArg) ? iDefault : CheckInt(L, iArg); }

// A string position as string.sub and string.byte read it: truncated, negative counts
// from the end, below the start gives 0 (in doubles, so any number is defined).
double RelativePosition(lua_Number fPosition, size_t uLength)
{
    double f = std::trunc(fPosition);
    if (std::isnan(f))
        f = 0;
    if (f < 0)
        f += static_cast<double>(uLength) + 1;
    return f >= 0 ? f : 0;
}

// Pushes a new string of uLength bytes written by fill(pOut).
template <typename Fill>
void PushBuilt(lua_State* L, size_t uLength, Fill fill)
{
    if (uLength <= LUAL_BUFFERSIZE) {
        char buffer[LUAL_BUFFERSIZE];
        fill(buffer);
        lua_pushlstring(L, buffer, uLength);
        return;
    }
    char* pScratch = static_cast<char*>(lua_newuserdata(L, uLength));
    fill(pScratch);
    lua_pushlstring(L, pScratch, uLength);
    lua_remove(L, -2);
}

int SandboxRep(lua_State* L)
{
    size_t uLength = 0;
    const char* pText = luaL_checklstring(L, 1, &uLength);
    const double fCount = std::trunc(luaL_checknumber(L, 2));
    if (!(fCount >= 1)) {
        lua_pushliteral(L, "");
        return 1;
    }
    // no result may pass the memory budget, nor the count (an empty string repeated a
    // billion times costs a billion steps and no memory)
    if (fCount > static_cast<double>(s_run.uMemoryBudget))
        return luaL_error(L, uLength == 0 ? "'rep' count is larger than the memory budget"
                                          : "'rep' result is larger than the memory budget");
    const size_t uCount = static_cast<size_t>(fCount);
    if (uLength != 0 && uLength > s_run.uMemoryBudget / uCount)
        return luaL_error(L, "'rep' result is larger than the memory budget");
    const size_t uTotal = uLength * uCount;
    ChargeBytes(L, static_cast<double>(uTotal));
    PushBuilt(L, uTotal, [&](char* pOut) {
        if (uTotal == 0)
            return;
        std::memcpy(pOut, pText, uLength);
        for (size_t uDone = uLength; uDone < uTotal;) {
            const size_t uCopy = uDone < uTotal - uDone ? uDone : uTotal - uDone;
            std::memcpy(pOut + uDone, pOut, uCopy);
            uDone += uCopy;
        }
    });
    return 1;
}

int ToUpper(int c) { return std::toupper(c); }
int ToLower(int c) { return std::tolower(c); }

// string.upper and string.lower (per byte, in the C library's locale, as Lua 5.1's).
template <int (*Convert)(int)>
int SandboxConvertCase(lua_State* L)
{
    size_t uLength = 0;
    const char* pText = luaL_checklstring(L, 1, &uLength);
    ChargeBytes(L, static_cast<double>(uLength));
    PushBuilt(L, uLength, [&](char* pOut) {
        for (size_t i = 0; i < uLength; ++i)
            pOut[i] = static_cast<char>(Convert(static_cast<unsigned char>(pText[i])));
    });
    return 1;
}

int SandboxReverse(lua_State* L)
{
    size_t uLength = 0;
    const char* pText = luaL_checklstring(L, 1, &uLength);
    ChargeBytes(L, static_cast<double>(uLength));
    PushBuilt(L, uLength, [&](char* pOut) {
        for (size_t i = 0; i < uLength; ++i)
            pOut[i] = pText[uLength - 1 - i];
    });
    return 1;
}

int SandboxSub(lua_State* L)
{
    size_t uLength = 0;
    const char* pText = luaL_checklstring(L, 1, &uLength);
    double fStart = RelativePosition(luaL_checknumber(L, 2), uLength);
    double fEnd = RelativePosition(luaL_optnumber(L, 3, -1), uLength);
    if (fStart < 1)
        fStart = 1;
    if (fEnd > static_cast<double>(uLength))
        fEnd = static_cast<double>(uLength);
    if (fStart > fEnd) {
        lua_pushliteral(L, "");
        return 1;
    }
    const size_t uStart = static_cast<size_t>(fStart);
    const size_t uCount = static_cast<size_t>(fEnd) - uStart + 1;
    ChargeBytes(L, static_cast<double>(uCount));
    lua_pushlstring(L, pText + uStart - 1, uCount);
    return 1;
}

int SandboxByte(lua_State* L)
{
    size_t uLength = 0;
    const char* pText = luaL_checklstring(L, 1, &uLength);
    double fStart = RelativePosition(luaL_optnumber(L, 2, 1), uLength);
    double fEnd = lua_isnoneornil(L, 3) ? fStart : RelativePosition(luaL_checknumber(L, 3), uLength);
    if (fStart < 1)
        fStart = 1;
    if (fEnd > static_cast<double>(uLength))
        fEnd = static_cast<double>(uLength);
    if (fStart > fEnd)
        return 0;
    const double fCount = fEnd - fStart + 1;
    if (fCount >= INT_MAX)
        return luaL_error(L, "string slice too long");
    const int iCount = static_cast<int>(fCount);
    luaL_checkstack(L, iCount, "string slice too long");
    ChargeBytes(L, fCount);
    const size_t uStart = static_cast<size_t>(fStart) - 1;
    for (int i = 0; i < iCount; ++i)
        lua_pushinteger(L, static_cast<unsigned char>(pText[uStart + static_cast<size_t>(i)]));
    return iCount;
}

int SandboxChar(lua_State* L)
{
    const int iCount = lua_gettop(L);
    ChargeBytes(L, iCount);
    for (int i = 1; i <= iCount; ++i) {
        const double fCode = std::trunc(luaL_checknumber(L, i));
        luaL_argcheck(L, fCode >= 0 && fCode <= 255, i, "invalid value");
    }
    PushBuilt(L, static_cast<size_t>(iCount), [&](char* pOut) {
        for (int i = 1; i <= iCount; ++i)
            pOut[i - 1] = static_cast<char>(static_cast<unsigned char>(lua_tonumber(L, i)));
    });
    return 1;
}

// Bytes string.format("%q") writes for the string at iArg (Lua 5.1's escapes).
double QuotedLength(lua_State* L, int iArg)
{
    if (lua_type(L, iArg) != LUA_TSTRING)
        return 2 + LUAI_MAXNUMBER2STR;
    size_t uLength = 0;
    const char* p = lua_tolstring(L, iArg, &uLength);
    double fBytes = 2;
    for (size_t i = 0; i < uLength; ++i)
        fBytes += (p[i] == '"' || p[i] == '\\' || p[i] == '\n' || p[i] == '\r') ? 2 : p[i] == '\0' ? 4 : 1;
    return fBytes;
}

// Charges the most that string.format can write (Lua 5.1's format items: %s copies its
// string, %q escapes it, any other item is at most MAX_ITEM bytes), then formats.
int SandboxFormat(lua_State* L)
{
    size_t uLength = 0;
    const char* pFormat = luaL_checklstring(L, 1, &uLength);
    const char* const pEnd = pFormat + uLength;
    constexpr double kMaxItem = 512; // lstrlib.c MAX_ITEM
    double fBytes = 0;
    int iArg = 1;
    for (const char* p = pFormat; p < pEnd;) {
        if (*p++ != '%') {
            fBytes += 1;
            continue;
        }
        if (p < pEnd && *p == '%') {
            ++p;
            fBytes += 1;
            continue;
        }
        ++iArg;
        while (p < pEnd && *p != '\0' && std::strchr("-+ #0123456789.", *p))
            ++p;
        const char cItem = p < pEnd ? *p++ : '\0';
        if (cItem == 's' && lua_type(L, iArg) == LUA_TSTRING)
            fBytes += static_cast<double>(lua_objlen(L, iArg)) + 99;
        else if (cItem == 'q')
            fBytes += QuotedLength(L, iArg);
        else
            fBytes += kMaxItem;
    }
    CheckResultSize(L, fBytes, "format");
    ChargeBytes(L, fBytes + static_cast<double>(uLength));
    return s_originals.pFormat(L);
}

// Lua 5.1's table.concat, with the result measured (and charged) before it is built.
int SandboxConcat(lua_State* L)
{
    size_t uSeparator = 0;
    const char* pSeparator = luaL_optlstring(L, 2, "", &uSeparator);
    luaL_checktype(L, 1, LUA_TTABLE);
    const int iFirst = OptInt(L, 3, 1);
    const int iLast = lua_isnoneornil(L, 4) ? static_cast<int>(lua_objlen(L, 1)) : CheckInt(L, 4);
    if (iFirst > iLast) {
        lua_pushliteral(L, "");
        return 1;
    }
    // every entry must be a string or a number; the walk ends at the first that is not
    double fBytes = 0;
    for (int64_t i = iFirst; i <= iLast; ++i) {
        lua_rawgeti(L, 1, static_cast<int>(i));
        const int iType = lua_type(L, -1);
        if (iType != LUA_TSTRING && iType != LUA_TNUMBER)
            return luaL_error(L, "invalid value (%s) at index %d in table for 'concat'", luaL_typename(L, -1),
                              static_cast<int>(i));
        fBytes += iType == LUA_TSTRING ? static_cast<double>(lua_objlen(L, -1)) : LUAI_MAXNUMBER2STR;
        lua_pop(L, 1);
    }
    const double fCount = static_cast<double>(iLast) - iFirst + 1;
    fBytes += (fCount - 1) * static_cast<double>(uSeparator);
    CheckResultSize(L, fBytes, "concat");
    ChargeBytes(L, fBytes + fCount * kBytesPerInstruction);
    luaL_Buffer buffer;
    luaL_buffinit(L, &buffer);
    for (int64_t i = iFirst; i <= iLast; ++i) {
        lua_rawgeti(L, 1, static_cast<int>(i));
        luaL_addvalue(&buffer);
        if (i != iLast) {
            for (size_t uDone = 0; uDone < uSeparator;) {
                char* pOut = luaL_prepbuffer(&buffer);
                const size_t uCopy = uSeparator - uDone < LUAL_BUFFERSIZE ? uSeparator - uDone : LUAL_BUFFERSIZE;
                std::memcpy(pOut, pSeparator + uDone, uCopy);
                luaL_addsize(&buffer, uCopy);
                uDone += uCopy;
            }
        }
    }
    luaL_pushresult(&buffer);
    return 1;
}

// table.insert(t, pos, v) moves every element from pos to the end up by one.
int SandboxInsert(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    if (lua_gettop(L) == 3) {
        const double fEnd = static_cast<double>(lua_objlen(L, 1)) + 1;
        const double fPosition = CheckInt(L, 2);
        if (fPosition < fEnd)
            Charge(L, (fEnd - fPosition) * kInstructionsPerElement);
    }
    return s_originals.pInsert(L);
}

// table.remove(t, pos) moves every element after pos down by one.
int SandboxRemove(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    const int iEnd = static_cast<int>(lua_objlen(L, 1));
    const int iPosition = OptInt(L, 2, iEnd);
    if (1 <= iPosition && iPosition < iEnd)
        Charge(L, static_cast<double>(iEnd - iPosition) * kInstructionsPerElement);
    return s_originals.pRemove(L);
}

// table.sort compares about n log2 n times (a comparison function's own instructions
// count as well).
int SandboxSort(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    const double fCount = static_cast<double>(lua_objlen(L, 1));
    if (fCount > 1)
        Charge(L, fCount * std::ceil(std::log2(fCount)) * kInstructionsPerElement);
    return s_originals.pSort(L);
}

// Lua 5.1's unpack without its int overflow: at most a C stack's worth of results.
int SandboxUnpack(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    const int iFirst = OptInt(L, 2, 1);
    const int iLast = lua_isnoneornil(L, 3) ? static_cast<int>(lua_objlen(L, 1)) : CheckInt(L, 3);
    if (iFirst > iLast)
        return 0;
    const int64_t iCount = static_cast<int64_t>(iLast) - iFirst + 1;
    if (iCount >= LUAI_MAXCSTACK || !lua_checkstack(L, static_cast<int>(iCount)))
        return luaL_error(L, "too many results to unpack");
    Charge(L, static_cast<double>(iCount) / kBytesPerInstruction);
    for (int64_t i = iFirst; i <= iLast; ++i)
        lua_rawgeti(L, 1, static_cast<int>(i));
    return static_cast<int>(iCount);
}

// Chunk names carry Lua's '@' (file) or '=' (literal) mark; messages show the name only.
const char* DisplayName(const char* pChunkName)
{
    return (pChunkName[0] == '@' || pChunkName[0] == '=') ? pChunkName + 1 : pChunkName;
}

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
    const int iType = lua_type(L, iIndex);
    if (iType == LUA_TNIL || IsDataKey(iType)) {
        lua_pushvalue(L, iIndex);
        return true;
    }
    if (iType != LUA_TTABLE) {
        lua_pushnil(L);
        return true;
    }
    if (iDepth > kMaxCopyDepth || !lua_checkstack(L, 8))
        return false;
    lua_pushvalue(L, iIndex);
    lua_rawget(L, iMemo);
    if (!lua_isnil(L, -1))
        return true;
    lua_pop(L, 1);

    lua_newtable(L);
    const int iCopy = lua_gettop(L);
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
    if (!lua_istable(L, -1))
        return 0;
    const int iSource = lua_gettop(L);
    lua_newtable(L);
    const int iMemo = lua_gettop(L);
    if (!PushDataCopy(L, iSource, iMemo, 0))
        return luaL_error(L, "table too deeply nested");
    lua_pushvalue(L, 2);
    lua_pushvalue(L, -2);
    lua_rawset(L, 1);
    return 1;
}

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
        lua_newtable(L);
        if (lua_istable(L, iSource))
            CopyFields(L, iSource, iSource + 1, library.pNames);
        lua_setfield(L, iBase, library.pName);
        lua_pop(L, 1);
    }

    // the functions that can do much work in one call are the sandbox's own, charged
    struct Own {
        const char* pLibrary; // nullptr: the base
        const char* pName;
        lua_CFunction pFunction;
        lua_CFunction* pOriginal; // the library's function it calls, or nullptr
    };
    const Own own[] = {
        {"string", "rep", SandboxRep, nullptr},
        {"string", "upper", SandboxConvertCase<ToUpper>, nullptr},
        {"string", "lower", SandboxConvertCase<ToLower>, nullptr},
        {"string", "reverse", SandboxReverse, nullptr},
        {"string", "sub", SandboxSub, nullptr},
        {"string", "byte", SandboxByte, nullptr},
        {"string", "char", SandboxChar, nullptr},
        {"string", "format", SandboxFormat, &s_originals.pFormat},
        {"table", "concat", SandboxConcat, nullptr},
        {"table", "insert", SandboxInsert, &s_originals.pInsert},
        {"table", "remove", SandboxRemove, &s_originals.pRemove},
        {"table", "sort", SandboxSort, &s_originals.pSort},
        {nullptr, "unpack", SandboxUnpack, nullptr},
    };
    for (const Own& entry : own) {
        if (entry.pLibrary)
            lua_getfield(L, iBase, entry.pLibrary);
        else
            lua_pushvalue(L, iBase);
        const int iTable = lua_gettop(L);
        lua_getfield(L, iTable, entry.pName);
        // offered only in place of the library's C function (a host that replaced it
        // with Lua code must not hand that to the chunk)
        const lua_CFunction pLibrary = lua_tocfunction(L, -1);
        lua_pop(L, 1);
        if (entry.pOriginal)
            *entry.pOriginal = pLibrary;
        if (pLibrary)
            lua_pushcfunction(L, entry.pFunction);
        else
            lua_pushnil(L);
        lua_setfield(L, iTable, entry.pName);
        lua_pop(L, 1);
    }
}

enum class Output { Result, Namespace, Globals };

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
            if (lua_type(L, iValue - 1) == LUA_TSTRING) {
                const char* pKey = lua_tostring(L, iValue - 1);
                for (const std::string& sRoot : *pCopy->pRoots)
                    bWanted = bWanted || sRoot == pKey;
            }
        }
        if (bWanted) {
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
    lua_newtable(L);
    for (const std::string& sName : visible) {
        lua_pushboolean(L, 1);
        lua_setfield(L, -2, sName.c_str());
    }
    lua_pushcclosure(L, SandboxIndex, 2);
    lua_setfield(L, iBase - 1, "__index");
    lua_setmetatable(L, iEnvironment);
    lua_pushvalue(L, iEnvironment);
    lua_setfenv(L, iFunction);

    // strings' methods see the sandbox's string table while the chunk runs
    lua_pushstring(L, "");
    lua_getmetatable(L, -1);
    const int iStringMeta = lua_gettop(L);
    lua_getfield(L, iStringMeta, "__index");
    const int iSavedIndex = lua_gettop(L);
    lua_getfield(L, iEnvironment, "string"); // through __index: the base's copy
    lua_setfield(L, iStringMeta, "__index");

    const size_t uSavedLimit = pScript->GetMemoryLimit();
    const size_t uUsed = pScript->GetMemoryUsed();
    const size_t uLimit = uUsed + limits.uMemoryBudget;
    pScript->SetMemoryLimit(uSavedLimit != 0 && uSavedLimit < uLimit ? uSavedLimit : uLimit);
    s_run.L = L;
    s_run.pScript = pScript;
    s_run.iInstructionsLeft = limits.uInstructionBudget;
    s_run.uMemoryBudget = limits.uMemoryBudget;
    s_run.uBaseMemory = uUsed;
    const double fSeconds = limits.fTimeBudgetSeconds > 0 ? std::min(limits.fTimeBudgetSeconds, 86400.0) : 0.0;
    s_run.deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(fSeconds));
    // the sandbox's allocator (around the state's own) makes the budget checks more frequent as the chunk grows
    s_run.pAllocate = lua_getallocf(L, &s_run.pAllocateUser);
    lua_setallocf(L, SandboxAllocate, nullptr);
    s_run.iHookStep = kMaxHookStep;
    lua_sethook(L, BudgetHook, LUA_MASKCOUNT, kMaxHookStep);
    AdjustHookStep(L, false);

    lua_pushvalue(L, iFunction);
    const int iResult = lua_pcall(L, 0, 0, 0);

    lua_sethook(L, nullptr, 0, 0);
    lua_setallocf(L, s_run.pAllocate, s_run.pAllocateUser);
    s_run = SandboxRun();
    pScript->SetMemoryLimit(uSavedLimit);
    lua_pushvalue(L, iSavedIndex);
    lua_setfield(L, iStringMeta, "__index");

    if (iResult != 0) {
        const char* pMessage = lua_tostring(L, -1);
        QMU_LOG_FN(LOG_ERROR, 0, "Brenmor::Core::LuaSandbox", "Lua error in %s: %s", DisplayName(pName),
                   pMessage ? pMessage : "(error object is not a string)");
        lua_settop(L, iTop);
        return LuaSandbox::kFailure;
    }

    lua_pushvalue(L, iEnvironment);
    copy.iEnvironmentRef = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_settop(L, iTop);
    const int iCopyResult = lua_cpcall(L, CopyOutProtected, &copy);
    luaL_unref(L, LUA_REGISTRYINDEX, copy.iEnvironmentRef);
    if (iCopyResult != 0) {
        QMU_LOG_FN(LOG_ERROR, 0, "Brenmor::Core::LuaSandbox", "Lua error in %s: %s", DisplayName(pName), lua_tostring(L, -1));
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

int LuaSandbox::Run(const char* pData, size_t uLength, const char* pChunkName, LuaObject& result,
                    const std::vector<std::string>& visibleGlobals, const LuaSandboxLimits& limits)
{
    CopyOut copy{Output::Result, LUA_NOREF, nullptr, nullptr};
    const int iStatus = RunSandboxed(pData, uLength, pChunkName, visibleGlobals, limits, copy);
    if (iStatus != kOk)
        return iStatus;
    lua_State* L = LuaScript::GetInstance()->GetState();
    lua_rawgeti(L, LUA_REGISTRYINDEX, copy.iResultRef);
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
    if (!pNamespace || !*pNamespace)
        return kFailure;
    CopyOut copy{Output::Namespace, LUA_NOREF, pNamespace, nullptr};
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

int LuaSandbox::RunOverGlobals(const char* pData, size_t uLength, const char* pChunkName,
                               const std::vector<std::string>& roots, const LuaSandboxLimits& limits)
{
    CopyOut copy{Output::Globals, LUA_NOREF, nullptr, &roots};
    return RunSandboxed(pData, uLength, pChunkName, roots, limits, copy);
}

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
