#include "platform/lua/LuaSandboxBudget.h"

#include "platform/core/BuildSlowdown.h"
#include "platform/lua/LuaScript.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>

namespace Brenmor::Core {

namespace {

using Clock = std::chrono::steady_clock;

// CPU time of the calling thread, in seconds (the chunk runs on it alone).
double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

constexpr int kMaxHookStep = 1024; // most instructions between two budget checks
// The checks come every kWorkPerCheck / (bytes the chunk holds) instructions (at most
// kMaxHookStep, at least 1): one instruction's work (comparing two strings, joining
// them, the length of a table) is bounded by the data it works on, at worst some
// nanoseconds per byte, so the work between two checks stays near a tenth of a second.
constexpr size_t kWorkPerCheck = size_t(16) << 20;
constexpr double kBytesPerInstruction = 64;    // string bytes built or scanned, per instruction charged
constexpr double kInstructionsPerElement = 4;  // per value moved (table element, result, argument) or compared
// Writing a number as text (tostring, table.concat, string.format's number items) works a
// digit at a time and in wide arithmetic for large exponents: charged as this many
// instructions per number, on top of the bytes it makes.
constexpr double kInstructionsPerNumberText = 64;
// A call of one of the sandbox's functions, before any work: the call itself, checking its
// arguments, making its result (a new string is hashed and interned).
constexpr double kInstructionsPerCall = 8;
// The bytes of a new string that string.rep makes: allocated, written, hashed and later
// collected, which costs this many times a plain copy's.
constexpr double kNewBytesFactor = 4;
// Work done a byte at a time (reading a number, escaping a string) costs this many times
// a copy's, so such bytes are charged that many times over.
constexpr double kSlowBytesFactor = 32;
// The thread's CPU clock is a system call: it is read when this much wall time has passed
// since the last reading (the steady clock is cheap), so a hook at every instruction does
// not spend the chunk's time reading it.
constexpr auto kCpuClockInterval = std::chrono::milliseconds(5);

// The chunk running in the sandbox: main thread only, like the Lua host; one at a time
// (a chunk cannot reach anything that would start another).
struct SandboxRun {
    lua_State* L = nullptr;
    LuaScript* pScript = nullptr;
    int64_t iInstructionsLeft = 0;
    double fCpuDeadline = 0;          // thread CPU seconds at which the backstop stops the chunk
    Clock::time_point nextCpuReading; // when the CPU clock is read next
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
    lua_CFunction pSelect = nullptr;
    lua_CFunction pToString = nullptr;
    lua_CFunction pInsert = nullptr;
    lua_CFunction pRemove = nullptr;
    lua_CFunction pSort = nullptr;
    lua_CFunction pToNumber = nullptr;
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
    // the backstop for the interpreter's own work on long strings, which no count sees
    if (const Clock::time_point now = Clock::now(); now >= s_run.nextCpuReading) {
        s_run.nextCpuReading = now + kCpuClockInterval;
        if (ThreadCpuSeconds() >= s_run.fCpuDeadline)
            return "CPU time budget exhausted";
    }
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

// The state's allocator while a chunk runs: every byte allocated is work charged to the
// instruction budget (joining strings, growing tables; the hook notices an exhausted
// budget at its next check), and growth may call for more frequent checks.
void* SandboxAllocate(void* /*pUser*/, void* pBlock, size_t uOldSize, size_t uNewSize)
{
    void* pNew = s_run.pAllocate(s_run.pAllocateUser, pBlock, uOldSize, uNewSize);
    if (pNew && uNewSize > uOldSize) {
        s_run.iInstructionsLeft -= static_cast<int64_t>((uNewSize - uOldSize) / kBytesPerInstruction);
        if (ChunkBytes() > s_run.uStepLowersAt)
            AdjustHookStep(s_run.L, false);
    }
    return pNew;
}

// Charges work a library function is about to do and checks the budgets; the error names
// the chunk's line that called it.
void Charge(lua_State* L, double fInstructions)
{
    const double fLeft = static_cast<double>(s_run.iInstructionsLeft) - std::ceil(fInstructions);
    s_run.iInstructionsLeft = fLeft > 0 ? static_cast<int64_t>(fLeft) : 0;
    const char* pExhausted = ExhaustedBudget();
    if (!pExhausted)
        return;
    // at the chunk's line, also from a function the library calls (table.sort's comparison)
    lua_Debug where;
    for (int iLevel = 1; lua_getstack(L, iLevel, &where); ++iLevel) {
        if (lua_getinfo(L, "Sl", &where) && where.currentline > 0) {
            lua_pushfstring(L, "%s:%d: %s", where.short_src, where.currentline, pExhausted);
            lua_error(L);
        }
    }
    luaL_error(L, "%s", pExhausted);
}

void ChargeBytes(lua_State* L, double fBytes) { Charge(L, kInstructionsPerCall + fBytes / kBytesPerInstruction); }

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
    ChargeBytes(L, static_cast<double>(uTotal) * kNewBytesFactor);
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
    ChargeBytes(L, static_cast<double>(uLength) * kSlowBytesFactor); // a library call per byte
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
    // a byte at a time, not a block copy: on a slow build it outran the count until the CPU
    // budget stopped it
    ChargeBytes(L, static_cast<double>(uLength) * kSlowBytesFactor);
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
    Charge(L, kInstructionsPerCall + fCount * kInstructionsPerElement); // a value pushed per byte
    const size_t uStart = static_cast<size_t>(fStart) - 1;
    for (int i = 0; i < iCount; ++i)
        lua_pushinteger(L, static_cast<unsigned char>(pText[uStart + static_cast<size_t>(i)]));
    return iCount;
}

int SandboxChar(lua_State* L)
{
    const int iCount = lua_gettop(L);
    // every argument is a value read and checked, then a byte made
    Charge(L, kInstructionsPerCall + iCount * kInstructionsPerElement + iCount / kBytesPerInstruction);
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

// Bytes a number item of string.format writes, as work: the width, or the number's digits
// (those before the point in %f, up to 309 for the largest numbers) with its precision. A
// floating-point item of a number far from 1 (1e300, 1e-300) is worked out in wide integers
// whose length grows with the exponent, for each digit: its decimal exponent E adds E * E / 8.
double NumberItemBytes(lua_State* L, int iArg, char cItem, double fWidth, double fPrecision)
{
    double fDigits = 24; // an integer item, a sign, a prefix
    if (std::strchr("eEfgG", cItem)) {
        const double fValue = lua_type(L, iArg) == LUA_TNUMBER ? std::fabs(lua_tonumber(L, iArg)) : 0;
        const double fExponent = std::isfinite(fValue) && fValue > 0 ? std::fabs(std::floor(std::log10(fValue))) : 0;
        const double fWhole = cItem == 'f' && std::isfinite(fValue) && fValue >= 1 ? fExponent + 1 : 1;
        fDigits = fWhole + (fPrecision < 0 ? 6 : fPrecision) + 8 + fExponent * fExponent / 8;
    }
    return std::max(fWidth, fDigits);
}

// Charges what string.format writes (Lua 5.1's format items: %s copies its string, %q
// escapes it a byte at a time, a number item writes its digits one at a time, at most
// MAX_ITEM bytes), refuses a result past the memory budget, then formats.
int SandboxFormat(lua_State* L)
{
    size_t uLength = 0;
    const char* pFormat = luaL_checklstring(L, 1, &uLength);
    const char* const pEnd = pFormat + uLength;
    constexpr double kMaxItem = 512; // lstrlib.c MAX_ITEM
    double fBytes = 0;
    double fQuoted = 0;      // bytes %q writes, one at a time
    double fNumberBytes = 0; // bytes the number items write, one at a time
    double fNumbers = 0;     // number items
    int iArg = 1;
    auto readNumber = [&](const char*& p) {
        double f = 0;
        while (p < pEnd && *p >= '0' && *p <= '9')
            f = std::min(f * 10 + (*p++ - '0'), 1e6);
        return f;
    };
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
        while (p < pEnd && *p != '\0' && std::strchr("-+ #0", *p))
            ++p;
        const double fWidth = readNumber(p);
        double fPrecision = -1;
        if (p < pEnd && *p == '.') {
            ++p;
            fPrecision = readNumber(p);
        }
        const char cItem = p < pEnd ? *p++ : '\0';
        if (cItem == 's' && lua_type(L, iArg) == LUA_TSTRING) {
            fBytes += static_cast<double>(lua_objlen(L, iArg)) + 99;
        } else if (cItem == 'q') {
            fQuoted += QuotedLength(L, iArg);
        } else {
            fBytes += kMaxItem;
            fNumberBytes += NumberItemBytes(L, iArg, cItem, fWidth, fPrecision);
            fNumbers += 1;
        }
    }
    CheckResultSize(L, fBytes + fQuoted, "format");
    Charge(L, fNumbers * kInstructionsPerNumberText);
    ChargeBytes(L, fBytes + (fQuoted + fNumberBytes) * kSlowBytesFactor + static_cast<double>(uLength));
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
    double iNumbers = 0; // written as text
    for (int64_t i = iFirst; i <= iLast; ++i) {
        lua_rawgeti(L, 1, static_cast<int>(i));
        const int iType = lua_type(L, -1);
        if (iType != LUA_TSTRING && iType != LUA_TNUMBER)
            return luaL_error(L, "invalid value (%s) at index %d in table for 'concat'", luaL_typename(L, -1),
                              static_cast<int>(i));
        if (iType == LUA_TSTRING) {
            fBytes += static_cast<double>(lua_objlen(L, -1));
        } else {
            fBytes += LUAI_MAXNUMBER2STR;
            ++iNumbers;
        }
        lua_pop(L, 1);
    }
    const double fCount = static_cast<double>(iLast) - iFirst + 1;
    fBytes += (fCount - 1) * static_cast<double>(uSeparator);
    CheckResultSize(L, fBytes, "concat");
    ChargeBytes(L, fBytes + (fCount * kInstructionsPerElement + iNumbers * kInstructionsPerNumberText) * kBytesPerInstruction);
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

// The comparison table.sort makes, charged one by one: its count depends on the order of the
// elements (Lua 5.1's quicksort compares about n log2 n times, but n squared times on an
// order made against it), and a comparison function of C (math.max, rawequal) runs no
// instruction the count sees. Strings compare a byte at a time. Upvalue 1: the chunk's
// comparison function, or nil for "<".
int ChargedComparison(lua_State* L)
{
    double fCharge = kInstructionsPerCall + kInstructionsPerElement;
    if (lua_type(L, 1) == LUA_TSTRING && lua_type(L, 2) == LUA_TSTRING)
        fCharge += std::min(lua_objlen(L, 1), lua_objlen(L, 2)) * kSlowBytesFactor / kBytesPerInstruction;
    Charge(L, fCharge);
    if (lua_isnil(L, lua_upvalueindex(1))) {
        lua_pushboolean(L, lua_lessthan(L, 1, 2));
        return 1;
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushvalue(L, 1);
    lua_pushvalue(L, 2);
    lua_call(L, 2, 1);
    return 1;
}

int SandboxSort(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    if (!lua_isnoneornil(L, 2))
        luaL_checktype(L, 2, LUA_TFUNCTION);
    lua_settop(L, 2);
    lua_pushcclosure(L, ChargedComparison, 1);
    return s_originals.pSort(L);
}

// select(n, ...) gives back every value from the n-th on.
int SandboxSelect(lua_State* L)
{
    if (lua_isnumber(L, 1)) {
        const double fFirst = lua_tonumber(L, 1);
        const double fCount = static_cast<double>(lua_gettop(L)) - (fFirst < 0 ? lua_gettop(L) + fFirst : fFirst);
        Charge(L, kInstructionsPerCall + (fCount > 0 ? fCount * kInstructionsPerElement : 0));
    }
    return s_originals.pSelect(L);
}

// tostring writes a number a digit at a time.
int SandboxToString(lua_State* L)
{
    if (lua_type(L, 1) == LUA_TNUMBER)
        Charge(L, kInstructionsPerCall + kInstructionsPerNumberText);
    return s_originals.pToString(L);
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
    Charge(L, kInstructionsPerCall + static_cast<double>(iCount) * kInstructionsPerElement);
    for (int64_t i = iFirst; i <= iLast; ++i)
        lua_rawgeti(L, 1, static_cast<int>(i));
    return static_cast<int>(iCount);
}

// tonumber reads every byte of a string (a long run of digits is all one number).
int SandboxToNumber(lua_State* L)
{
    if (lua_type(L, 1) == LUA_TSTRING)
        ChargeBytes(L, static_cast<double>(lua_objlen(L, 1)) * kSlowBytesFactor);
    return s_originals.pToNumber(L);
}

// Lua 5.1's table.maxn (the largest positive numeric key), charged per entry it walks.
int SandboxMaxn(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_Number fMax = 0;
    int iWalked = 0;
    lua_pushnil(L);
    while (lua_next(L, 1)) {
        lua_pop(L, 1);
        if (lua_type(L, -1) == LUA_TNUMBER && lua_tonumber(L, -1) > fMax)
            fMax = lua_tonumber(L, -1);
        if (++iWalked == 256) {
            Charge(L, iWalked * kInstructionsPerElement);
            iWalked = 0;
        }
    }
    Charge(L, iWalked * kInstructionsPerElement);
    lua_pushnumber(L, fMax);
    return 1;
}

} // namespace

void SandboxBudget::Begin(lua_State* L, LuaScript* pScript, const LuaSandboxLimits& limits)
{
    const size_t uUsed = pScript->GetMemoryUsed();
    s_run.L = L;
    s_run.pScript = pScript;
    s_run.iInstructionsLeft = limits.uInstructionBudget;
    s_run.uMemoryBudget = limits.uMemoryBudget;
    s_run.uBaseMemory = uUsed;
    const double fSeconds =
        limits.fCpuTimeBudgetSeconds > 0 ? std::min(limits.fCpuTimeBudgetSeconds * kBuildSlowdown, 86400.0) : 0.0;
    s_run.fCpuDeadline = ThreadCpuSeconds() + fSeconds;
    s_run.nextCpuReading = Clock::now(); // the first check reads it
    // the sandbox's allocator (around the state's own) makes the budget checks more frequent as the chunk grows
    s_run.pAllocate = lua_getallocf(L, &s_run.pAllocateUser);
    lua_setallocf(L, SandboxAllocate, nullptr);
    s_run.iHookStep = kMaxHookStep;
    lua_sethook(L, BudgetHook, LUA_MASKCOUNT, kMaxHookStep);
    AdjustHookStep(L, false);
}

void SandboxBudget::End(lua_State* L)
{
    lua_sethook(L, nullptr, 0, 0);
    lua_setallocf(L, s_run.pAllocate, s_run.pAllocateUser);
    s_run = SandboxRun();
}

void SandboxBudget::OfferChargedFunctions(lua_State* L, int iBase)
{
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
        {"table", "maxn", SandboxMaxn, nullptr},
        {nullptr, "unpack", SandboxUnpack, nullptr},
        {nullptr, "tonumber", SandboxToNumber, &s_originals.pToNumber},
        {nullptr, "select", SandboxSelect, &s_originals.pSelect},
        {nullptr, "tostring", SandboxToString, &s_originals.pToString},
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

} // namespace Brenmor::Core
