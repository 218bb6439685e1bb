/*
 * Hosts a Lua state behind a byte-counting allocator, runs text chunks in it and moves typed
 * values between Lua tables and C++. DoFile and DoString end in DoBuffer, which compiles through
 * LoadText and leaves the function on the stack for RunLoadedChunk. The pending namespace links a
 * declaration to a later chunk. Table access rests on m_openTables, a list of absolute stack
 * indexes, so code sharing this Lua stack must keep it balanced while a table is open. The
 * instance readers forward to the static field readers, which fetch through PushField.
 */
#include "platform/lua/LuaScript.h"

#include "platform/core/Log.h"
#include "platform/files/FileSystemController.h"
#include "platform/lua/LuaCustomLoader.h"
#include "platform/lua/LuaObject.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Brenmor::Core {

// Allocator bookkeeping: the state's bytes in use and an optional ceiling.
struct LuaScript::Allocation {
    // Changed only in LuaAllocate, by the difference between a block's old and new size.
    size_t uUsed = 0;
    size_t uLimit = 0; // 0: no limit
};

namespace {

// Holds the one owner that GetInstance fills and ResetInstance empties; the reference lets both
// work on the same pointer.
std::unique_ptr<LuaScript>& InstanceSlot()
{
    static std::unique_ptr<LuaScript> s_pInstance;
    return s_pInstance;
}

// Follows Lua's allocator contract: a new size of zero frees, and other sizes allocate or resize.
// pUser is the Allocation the constructor passed to lua_newstate.
void* LuaAllocate(void* pUser, void* pBlock, size_t uOldSize, size_t uNewSize)
{
    auto* pAllocation = static_cast<LuaScript::Allocation*>(pUser);
    if (uNewSize == 0) {
        std::free(pBlock);
        pAllocation->uUsed -= uOldSize;
        return nullptr;
    }
    // Only growth is checked, because Lua 5.1 takes it for granted that shrinking a block
    // succeeds. With 900 bytes used and a limit of 1000, growing a block from 100 to 250 would
    // give 900 - 100 + 250 = 1050 and is refused; the old block stays valid and counted.
    if (uNewSize > uOldSize && pAllocation->uLimit != 0 &&
        pAllocation->uUsed - uOldSize + uNewSize > pAllocation->uLimit)
        return nullptr; // Lua turns this into a "not enough memory" error
    void* pNew = std::realloc(pBlock, uNewSize);
    // The count moves only after realloc succeeds, since a failed realloc leaves the old block in
    // place.
    if (pNew)
        pAllocation->uUsed = pAllocation->uUsed - uOldSize + uNewSize;
    return pNew;
}

// An error outside any protected call cannot be recovered from; say why before Lua exits.
int LuaPanic(lua_State* L)
{
    QMU_LOG_FN(LOG_ERROR, 0, "Brenmor::Core::LuaScript", "Unprotected Lua error: %s",
               LuaScript::ErrorText(L, -1).c_str());
    return 0;
}

// The host pointer comes from upvalue 1, bound in the constructor. luaL_checkstring raises a Lua
// error for a missing or unsuitable argument, so DeclareNamespace gets a non-null name from here.
int LuaDeclareNamespace(lua_State* L)
{
    auto* pScript = static_cast<LuaScript*>(lua_touserdata(L, lua_upvalueindex(1)));
    const char* pName = luaL_checkstring(L, 1);
    pScript->DeclareNamespace(pName);
    return 0;
}

// Callback that runs a text of Lua code in the current host when invoked.
class LuaStringCallback : public CallbackBase {
public:
    explicit LuaStringCallback(std::string sCode) : m_sCode(std::move(sCode)) {}
    size_t SizeOf() const override { return sizeof(LuaStringCallback); }
    // The host is looked up at each call instead of being stored, so a callback that outlives
    // ResetInstance runs in the new state.
    int Invoke() override { return LuaScript::GetInstance()->DoString(m_sCode.c_str(), "=callback"); }

private:
    std::string m_sCode;
};

// Pushes t[key] for the table at iTable; answers the pushed value's type, or pushes
// nothing and answers LUA_TNONE when iTable is not a table.
int PushField(lua_State* L, int iTable, const char* pKey)
{
    // A stack index above the top has type LUA_TNONE, so it ends here too. A missing key is
    // another case: nil is pushed and LUA_TNIL answered, and the caller has to pop it.
    if (!pKey || lua_type(L, iTable) != LUA_TTABLE)
        return LUA_TNONE;
    lua_getfield(L, iTable, pKey);
    return lua_type(L, -1);
}

// Turns a relative index into one that later pushes don't shift: with 5 values on the stack, -1
// becomes 5 + (-1) + 1 = 5. Pseudo-indexes such as LUA_GLOBALSINDEX lie at or below
// LUA_REGISTRYINDEX and pass unchanged.
int AbsIndex(lua_State* L, int iIndex)
{
    return (iIndex > 0 || iIndex <= LUA_REGISTRYINDEX) ? iIndex : lua_gettop(L) + iIndex + 1;
}

} // namespace

LuaScript* LuaScript::GetInstance()
{
    auto& slot = InstanceSlot();
    if (!slot)
        slot.reset(new LuaScript());
    return slot.get();
}

void LuaScript::ResetInstance()
{
    InstanceSlot().reset();
}

LuaScript::LuaScript() : m_pAllocation(new Allocation())
{
    // The Allocation must exist before this call, because Lua allocates through it at once, and
    // must live until lua_close has freed the last block.
    m_pState = lua_newstate(LuaAllocate, m_pAllocation.get());
    lua_atpanic(m_pState, LuaPanic);
    luaL_openlibs(m_pState);
    m_pLuaState.reset(new LuaState(m_pState));

    // The host travels as a light userdata upvalue, so the C function needs no global lookup and
    // Lua never collects the pointer.
    lua_pushlightuserdata(m_pState, this);
    lua_pushcclosure(m_pState, LuaDeclareNamespace, 1);
    lua_setfield(m_pState, LUA_GLOBALSINDEX, "declareNamespace");
}

LuaScript::~LuaScript()
{
    m_pLuaState.reset(); // every LuaObject of this state goes dead first
    if (m_pState)
        lua_close(m_pState);
}

size_t LuaScript::GetMemoryUsed() const { return m_pAllocation->uUsed; }
// Lowering the limit below the current use frees nothing; it only makes further growth fail until
// use has dropped.
void LuaScript::SetMemoryLimit(size_t uLimit) { m_pAllocation->uLimit = uLimit; }
size_t LuaScript::GetMemoryLimit() const { return m_pAllocation->uLimit; }

// Expects the error value on top of the stack and leaves it there; the callers cut the stack back
// afterwards.
void LuaScript::LogError(const char* pWhat, const char* pChunkName)
{
    const char* pName = pChunkName ? pChunkName : "(string)";
    if (pName[0] == '@' || pName[0] == '=')
        ++pName; // Lua's file / literal mark
    QMU_LOG_FN(LOG_ERROR, 0, "Brenmor::Core::LuaScript", "Lua %s in %s: %s", pWhat, pName,
               ErrorText(m_pState, -1).c_str());
}

std::string LuaScript::ErrorText(lua_State* L, int iIndex)
{
    const int iType = lua_type(L, iIndex);
    // Only real strings go to lua_tolstring, which would convert a number in place on the stack.
    // The explicit length keeps embedded zero bytes.
    if (iType == LUA_TSTRING) {
        size_t uLength = 0;
        const char* pText = lua_tolstring(L, iIndex, &uLength);
        return std::string(pText, uLength);
    }
    char acValue[64];
    switch (iType) {
    case LUA_TNONE:
    case LUA_TNIL: return "the error is nil, not a message";
    case LUA_TNUMBER: std::snprintf(acValue, sizeof(acValue), LUA_NUMBER_FMT, lua_tonumber(L, iIndex)); break;
    case LUA_TBOOLEAN: std::snprintf(acValue, sizeof(acValue), "%s", lua_toboolean(L, iIndex) ? "true" : "false"); break;
    default: // what tostring shows of it, its metamethods left alone
        std::snprintf(acValue, sizeof(acValue), "%s: %p", lua_typename(L, iType), lua_topointer(L, iIndex));
        break;
    }
    // For error(42) this gives "the error is a number, not a message: 42".
    return std::string("the error is a ") + lua_typename(L, iType) + ", not a message: " + acValue;
}

void LuaScript::DeclareNamespace(const char* pName)
{
    // Stored before the table is looked up; an empty name stops here, having cleared any earlier
    // declaration.
    m_sPendingNamespace = pName ? pName : "";
    if (m_sPendingNamespace.empty())
        return;
    lua_State* L = m_pState;
    lua_getfield(L, LUA_GLOBALSINDEX, pName);
    const bool bIsTable = lua_istable(L, -1);
    lua_pop(L, 1);
    // A global of this name that is not a table is replaced by a new table, while an existing
    // table keeps its contents.
    if (!bIsTable) {
        lua_newtable(L);
        lua_setfield(L, LUA_GLOBALSINDEX, pName);
    }
}

// Expects the compiled function on top of the stack and removes it on success and failure alike.
// An explicit namespace wins and leaves a pending declaration untouched for a later chunk.
int LuaScript::RunLoadedChunk(const char* pChunkName, const char* pNamespace)
{
    lua_State* L = m_pState;
    std::string sNamespace;
    if (pNamespace && *pNamespace) {
        sNamespace = pNamespace;
    } else if (!m_sPendingNamespace.empty()) {
        sNamespace = m_sPendingNamespace;
        // Cleared before the chunk runs, so a declareNamespace call made by the chunk itself
        // survives for the next one.
        m_sPendingNamespace.clear(); // a declaration serves one chunk
    }

    const int iFunction = lua_gettop(L);
    int iEnvironment = 0;
    if (!sNamespace.empty()) {
        // environment: own table whose missing names fall back to the globals
        lua_newtable(L);
        // This second table is the metatable: its __index is the globals table, so reads of
        // unknown names reach the globals while new assignments stay in the environment.
        lua_newtable(L);
        lua_pushvalue(L, LUA_GLOBALSINDEX);
        lua_setfield(L, -2, "__index");
        lua_setmetatable(L, -2);
        iEnvironment = lua_gettop(L);
        lua_pushvalue(L, iEnvironment);
        lua_setfenv(L, iFunction);
    }

    // lua_pcall consumes the function it calls, so a copy is run and the original keeps iFunction
    // as a fixed base for cutting the stack back.
    lua_pushvalue(L, iFunction);
    if (lua_pcall(L, 0, 0, 0) != 0) {
        LogError("error", pChunkName);
        // Dropping everything from the function upwards also drops the environment, so names the
        // chunk assigned there are not copied out.
        lua_settop(L, iFunction - 1);
        return kFailure;
    }

    if (iEnvironment) {
        // Looked up only after the run, because the chunk may have created or replaced this global
        // through _G.
        lua_getfield(L, LUA_GLOBALSINDEX, sNamespace.c_str());
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            lua_newtable(L);
            lua_pushvalue(L, -1);
            lua_setfield(L, LUA_GLOBALSINDEX, sNamespace.c_str());
        }
        const int iTarget = lua_gettop(L);
        // lua_next starts from a nil key and needs the previous key on top at each further step.
        lua_pushnil(L);
        while (lua_next(L, iEnvironment) != 0) {
            // lua_next leaves key, value. Copying the key and moving it below the value gives key,
            // key, value; lua_rawset then takes the upper two and leaves one key for the next
            // step. The raw store bypasses any metamethods of the target table.
            lua_pushvalue(L, -2);
            lua_insert(L, -2);
            lua_rawset(L, iTarget);
        }
    }
    lua_settop(L, iFunction - 1);
    return kOk;
}

bool LuaScript::IsPrecompiled(const char* pData, size_t uLength)
{
    return pData && uLength > 0 && pData[0] == LUA_SIGNATURE[0];
}

// A refused binary chunk looks like a syntax error to the caller: a message on the stack and a
// non-zero result. Null data loads as an empty chunk.
int LuaScript::LoadText(lua_State* L, const char* pData, size_t uLength, const char* pChunkName)
{
    if (IsPrecompiled(pData, uLength)) {
        lua_pushstring(L, "precompiled Lua refused; only Lua text is loaded");
        return LUA_ERRSYNTAX;
    }
    return luaL_loadbuffer(L, pData ? pData : "", pData ? uLength : 0, pChunkName);
}

int LuaScript::DoBuffer(const char* pData, size_t uLength, const char* pChunkName, const char* pNamespace)
{
    lua_State* L = m_pState;
    const int iTop = lua_gettop(L);
    // Without a chunk name the text itself serves as the name, so pData must then be
    // zero-terminated.
    if (LoadText(L, pData, uLength, pChunkName ? pChunkName : pData) != 0) {
        LogError("syntax error", pChunkName);
        lua_settop(L, iTop);
        // A chunk that fails to compile still uses up the declaration meant for it; otherwise the
        // next, unrelated chunk would land in that namespace.
        if (pNamespace == nullptr || *pNamespace == '\0')
            m_sPendingNamespace.clear();
        return kFailure;
    }
    return RunLoadedChunk(pChunkName, pNamespace);
}

int LuaScript::DoString(const char* pText, const char* pChunkName, const char* pNamespace)
{
    // Null text counts as an empty chunk, which runs and succeeds.
    return DoBuffer(pText, pText ? std::strlen(pText) : 0, pChunkName, pNamespace);
}

int LuaScript::DoFile(const char* pPath, const char* pNamespace)
{
    return DoFile(VirtualPath(pPath), pNamespace);
}

int LuaScript::DoFile(const VirtualPath& path, const char* pNamespace)
{
    std::string sContent;
    if (FileSystemController::GetInstance()->ReadWholeFile(path, sContent) != 0) {
        QMU_LOG_FN(LOG_ERROR, 0, "Brenmor::Core::LuaScript::DoFile", "Cannot read Lua file %s",
                   path.GetOriginal().c_str());
        return kFailure;
    }
    // The leading '@' tells Lua that the name is a file name, and LogError strips it again.
    const std::string sChunkName = "@" + path.ToString();
    return DoBuffer(sContent.data(), sContent.size(), sChunkName.c_str(), pNamespace);
}

int LuaScript::GetCurrentTableIndex() const
{
    return m_openTables.empty() ? LUA_GLOBALSINDEX : m_openTables.back();
}

bool LuaScript::IsCurrentTableUsable() const
{
    // a caller that reset the stack under an open table must not make us index garbage
    if (lua_type(m_pState, GetCurrentTableIndex()) == LUA_TTABLE)
        return true;
    QMU_LOG_FN(LOG_ERROR, 0, "Brenmor::Core::LuaScript", "The open Lua table is no longer on the stack");
    return false;
}

bool LuaScript::OpenTable(const char* pName)
{
    lua_State* L = m_pState;
    if (!pName || !IsCurrentTableUsable())
        return false;
    // The index is absolute or a pseudo-index, so values pushed above the open table don't affect
    // the lookup.
    lua_getfield(L, GetCurrentTableIndex(), pName);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    // The table stays on the stack as long as it is open, and its slot number is what CloseTable
    // later cuts back to.
    m_openTables.push_back(lua_gettop(L));
    return true;
}

bool LuaScript::CreateTable(const char* pName, bool bOpen)
{
    lua_State* L = m_pState;
    if (!pName || !IsCurrentTableUsable())
        return false;
    const int iParent = GetCurrentTableIndex();
    lua_newtable(L);
    // lua_setfield pops the value it stores, so a copy goes to the parent and the original remains
    // to be opened or popped.
    lua_pushvalue(L, -1);
    lua_setfield(L, iParent, pName);
    if (bOpen)
        m_openTables.push_back(lua_gettop(L));
    else
        lua_pop(L, 1);
    return true;
}

void LuaScript::CloseTable()
{
    if (m_openTables.empty()) {
        QMU_LOG_FN(LOG_WARNING, 0, "Brenmor::Core::LuaScript::CloseTable", "No Lua table is open");
        return;
    }
    const int iIndex = m_openTables.back();
    m_openTables.pop_back();
    // lua_settop would fill up with nils if the stack were already shorter. With iIndex 3 and 5
    // values, the stack is cut to 2; with 1 value it is left alone.
    if (lua_gettop(m_pState) >= iIndex)
        lua_settop(m_pState, iIndex - 1);
}

void LuaScript::DeleteVar(const char* pName, bool bGlobal)
{
    if (!pName || (!bGlobal && !IsCurrentTableUsable()))
        return;
    // Assigning nil is how Lua removes a key. The global case skips the open-table check because
    // it doesn't use that table.
    lua_pushnil(m_pState);
    lua_setfield(m_pState, bGlobal ? LUA_GLOBALSINDEX : GetCurrentTableIndex(), pName);
}

bool LuaScript::IsIntegerValue(lua_State* L, int iIndex)
{
    if (lua_type(L, iIndex) != LUA_TNUMBER)
        return false;
    const double d = lua_tonumber(L, iIndex);
    // NaN fails the floor comparison and the infinities fail the range test, so callers may cast
    // to int: 3.0 passes, 3.5 and 2147483648 do not.
    return std::floor(d) == d && d >= -2147483648.0 && d <= 2147483647.0;
}

// Each component is looked up on its own, first by position and then by name, so a mixed table
// such as {1, y = 2, z = 3} also gives (1, 2, 3). The target is written only once all three are
// numbers.
bool LuaScript::ToVector3(lua_State* L, int iIndex, Math::Vector3& value)
{
    // The index has to be absolute, since each component is pushed while the table is still being
    // read.
    iIndex = AbsIndex(L, iIndex);
    if (lua_type(L, iIndex) != LUA_TTABLE)
        return false;
    float f[3];
    static const char* const kNames[3] = {"x", "y", "z"};
    for (int i = 0; i < 3; ++i) {
        lua_rawgeti(L, iIndex, i + 1);
        if (lua_type(L, -1) != LUA_TNUMBER) {
            lua_pop(L, 1);
            lua_getfield(L, iIndex, kNames[i]);
        }
        if (lua_type(L, -1) != LUA_TNUMBER) {
            lua_pop(L, 1);
            return false;
        }
        f[i] = static_cast<float>(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
    value = Math::Vector3(f[0], f[1], f[2]);
    return true;
}

// The other typed field readers share this pattern: LUA_TNONE means nothing was pushed, so they
// return at once; otherwise exactly one value is popped, whether or not its type fits.
bool LuaScript::ReadIntField(lua_State* L, int iTable, const char* pKey, int& iValue)
{
    iTable = AbsIndex(L, iTable);
    if (PushField(L, iTable, pKey) == LUA_TNONE)
        return false;
    const bool bOk = IsIntegerValue(L, -1);
    if (bOk)
        iValue = static_cast<int>(lua_tonumber(L, -1));
    lua_pop(L, 1);
    return bOk;
}

bool LuaScript::ReadUIntField(lua_State* L, int iTable, const char* pKey, unsigned int& uValue)
{
    iTable = AbsIndex(L, iTable);
    if (PushField(L, iTable, pKey) == LUA_TNONE)
        return false;
    bool bOk = false;
    if (lua_type(L, -1) == LUA_TNUMBER) {
        const double d = lua_tonumber(L, -1);
        // IsIntegerValue would refuse the upper half of the unsigned range, so the test is made
        // here: 4000000000 passes, -1 and 1.5 do not.
        bOk = std::floor(d) == d && d >= 0.0 && d <= 4294967295.0;
        if (bOk)
            uValue = static_cast<unsigned int>(d);
    }
    lua_pop(L, 1);
    return bOk;
}

bool LuaScript::ReadNumberField(lua_State* L, int iTable, const char* pKey, double& dValue)
{
    iTable = AbsIndex(L, iTable);
    if (PushField(L, iTable, pKey) == LUA_TNONE)
        return false;
    const bool bOk = lua_type(L, -1) == LUA_TNUMBER;
    if (bOk)
        dValue = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return bOk;
}

bool LuaScript::ReadFloatField(lua_State* L, int iTable, const char* pKey, float& fValue)
{
    double d = 0.0;
    if (!ReadNumberField(L, iTable, pKey, d))
        return false;
    fValue = static_cast<float>(d);
    return true;
}

bool LuaScript::ReadBoolField(lua_State* L, int iTable, const char* pKey, bool& bValue)
{
    iTable = AbsIndex(L, iTable);
    if (PushField(L, iTable, pKey) == LUA_TNONE)
        return false;
    // Lua truthiness does not count here: the number 1 or the string "true" is refused.
    const bool bOk = lua_type(L, -1) == LUA_TBOOLEAN;
    if (bOk)
        bValue = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return bOk;
}

bool LuaScript::ReadStringField(lua_State* L, int iTable, const char* pKey, std::string& sValue)
{
    iTable = AbsIndex(L, iTable);
    if (PushField(L, iTable, pKey) == LUA_TNONE)
        return false;
    const bool bOk = lua_type(L, -1) == LUA_TSTRING;
    if (bOk) {
        size_t uLength = 0;
        const char* p = lua_tolstring(L, -1, &uLength);
        // Copied before the pop, because Lua may collect the string once it is off the stack.
        sValue.assign(p, uLength);
    }
    lua_pop(L, 1);
    return bOk;
}

bool LuaScript::ReadVector3Field(lua_State* L, int iTable, const char* pKey, Math::Vector3& value)
{
    iTable = AbsIndex(L, iTable);
    if (PushField(L, iTable, pKey) == LUA_TNONE)
        return false;
    // ToVector3 leaves the stack balanced on success and failure, so the single pop below is
    // enough.
    const bool bOk = ToVector3(L, -1, value);
    lua_pop(L, 1);
    return bOk;
}

// The instance readers skip IsCurrentTableUsable: if the open table has gone from the stack,
// PushField finds no table and they answer false without logging.
bool LuaScript::ReadInt(const char* pKey, int& iValue) const
{
    return ReadIntField(m_pState, GetCurrentTableIndex(), pKey, iValue);
}
bool LuaScript::ReadUInt(const char* pKey, unsigned int& uValue) const
{
    return ReadUIntField(m_pState, GetCurrentTableIndex(), pKey, uValue);
}
bool LuaScript::ReadFloat(const char* pKey, float& fValue) const
{
    return ReadFloatField(m_pState, GetCurrentTableIndex(), pKey, fValue);
}
bool LuaScript::ReadNumber(const char* pKey, double& dValue) const
{
    return ReadNumberField(m_pState, GetCurrentTableIndex(), pKey, dValue);
}
bool LuaScript::ReadBool(const char* pKey, bool& bValue) const
{
    return ReadBoolField(m_pState, GetCurrentTableIndex(), pKey, bValue);
}
bool LuaScript::ReadString(const char* pKey, std::string& sValue) const
{
    return ReadStringField(m_pState, GetCurrentTableIndex(), pKey, sValue);
}
bool LuaScript::ReadVector3(const char* pKey, Math::Vector3& value) const
{
    return ReadVector3Field(m_pState, GetCurrentTableIndex(), pKey, value);
}

bool LuaScript::ReadStringId(const char* pKey, StringId& value) const
{
    std::string s;
    if (!ReadString(pKey, s))
        return false;
    value = StringId(s);
    return true;
}

bool LuaScript::ReadWString(const char* pKey, WString& sValue) const
{
    std::string s;
    if (!ReadString(pKey, s))
        return false;
    sValue = Utf8ToWide(s);
    return true;
}

bool LuaScript::ReadCallback(const char* pKey, CallbackPtr& callback) const
{
    std::string s;
    if (!ReadString(pKey, s))
        return false;
    // The text is not compiled here, so a syntax error in it shows only when the callback is
    // invoked.
    callback = new LuaStringCallback(std::move(s));
    return true;
}

bool LuaScript::ReadCustomLoader(const char* pKey, LuaCustomLoader& record) const
{
    lua_State* L = m_pState;
    const int iTop = lua_gettop(L);
    if (PushField(L, GetCurrentTableIndex(), pKey) == LUA_TNONE)
        return false;
    // Build finds the value on top of the stack, even when it is nil or not a table, and decides
    // itself whether to accept it.
    const bool bOk = record.Build(L);
    // Restores the saved height instead of popping one value, so anything Build left above it goes
    // too.
    lua_settop(L, iTop);
    return bOk;
}

// Unlike the readers, the writers check the open table first and log when it is gone. The check
// comes before the push, so an early return leaves the stack unchanged.
void LuaScript::WriteInt(const char* pKey, int iValue)
{
    if (!pKey || !IsCurrentTableUsable())
        return;
    lua_pushinteger(m_pState, iValue);
    lua_setfield(m_pState, GetCurrentTableIndex(), pKey);
}
void LuaScript::WriteNumber(const char* pKey, double dValue)
{
    if (!pKey || !IsCurrentTableUsable())
        return;
    lua_pushnumber(m_pState, dValue);
    lua_setfield(m_pState, GetCurrentTableIndex(), pKey);
}
void LuaScript::WriteBool(const char* pKey, bool bValue)
{
    if (!pKey || !IsCurrentTableUsable())
        return;
    lua_pushboolean(m_pState, bValue ? 1 : 0);
    lua_setfield(m_pState, GetCurrentTableIndex(), pKey);
}
void LuaScript::WriteString(const char* pKey, const char* pValue)
{
    if (!pKey || !IsCurrentTableUsable())
        return;
    // A null value is stored as an empty string, so the key exists afterwards; DeleteVar is the
    // way to remove it.
    lua_pushstring(m_pState, pValue ? pValue : "");
    lua_setfield(m_pState, GetCurrentTableIndex(), pKey);
}

} // namespace Brenmor::Core
