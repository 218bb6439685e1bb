/*
 * Holds Lua values from C++ through references in the Lua registry, so a value outlives its place
 * on the stack. A LuaState and its objects share a link whose state pointer is cleared when the
 * LuaState goes; objects left over then read as nil. Readers push the referenced value, look at it
 * and pop it, and writers do the same around a change to a table. The iterator fixes its sorted
 * key list when it is built but reads values on demand.
 */
#include "platform/lua/LuaObject.h"

#include "platform/lua/LuaCustomLoader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Brenmor::Core {

namespace {

// Registry field holding the address of the LuaState, which is how FromCState gets from a plain
// lua_State back to its wrapper.
const char* const kRegistryKey = "Brenmor.LuaState";

// Pushes a live object, reads it at the top of the stack with read(L), and pops it again.
template <typename Read>
auto ReadPushed(const LuaObject& object, Read read)
{
    // The object must be live, so callers check its type first. What read returns must stay valid
    // after the pop.
    lua_State* L = object.GetCState();
    object.Push(L);
    const auto value = read(L);
    lua_pop(L, 1);
    return value;
}

} // namespace

// ---------------------------------------------------------------------------------------
// LuaState

LuaState::LuaState(lua_State* pState, bool bOwnsState)
    : m_link(std::make_shared<LuaStateLink>()), m_bOwnsState(bOwnsState)
{
    m_link->pState = pState;
    // A light userdata is a bare pointer that Lua does not own. Wrapping the same state a second
    // time replaces the entry.
    lua_pushlightuserdata(pState, this);
    lua_setfield(pState, LUA_REGISTRYINDEX, kRegistryKey);
}

std::unique_ptr<LuaState> LuaState::Create()
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    return std::make_unique<LuaState>(L, true);
}

LuaState::~LuaState()
{
    lua_State* L = m_link->pState;
    m_link->pState = nullptr; // objects still around go dead before the state does
    if (!L)
        return;
    // A state that is not owned lives on, so the entry must go, or FromCState would hand out a
    // dangling pointer.
    lua_pushnil(L);
    lua_setfield(L, LUA_REGISTRYINDEX, kRegistryKey);
    if (m_bOwnsState)
        lua_close(L);
}

LuaState* LuaState::FromCState(lua_State* L)
{
    if (!L)
        return nullptr;
    lua_getfield(L, LUA_REGISTRYINDEX, kRegistryKey);
    // A missing entry reads as nil, for which lua_touserdata gives null, so a state without a
    // wrapper answers null.
    auto* pState = static_cast<LuaState*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return pState;
}

LuaObject LuaState::GetGlobals()
{
    // The globals are reached through a pseudo-index, which lua_pushvalue accepts like a stack
    // position.
    return Stack(LUA_GLOBALSINDEX);
}

LuaObject LuaState::GetGlobal(const char* pName)
{
    lua_State* L = GetCState();
    lua_getfield(L, LUA_GLOBALSINDEX, pName ? pName : "");
    LuaObject obj(this, -1);
    lua_pop(L, 1);
    return obj;
}

LuaObject LuaState::GetRegistry()
{
    return Stack(LUA_REGISTRYINDEX);
}

LuaObject LuaState::Stack(int iIndex)
{
    return LuaObject(this, iIndex);
}

LuaObject LuaState::CreateTable(int iArraySize, int iHashSize)
{
    lua_State* L = GetCState();
    lua_createtable(L, iArraySize, iHashSize);
    // The reference is taken before the pop; without it the new table could be collected at once.
    LuaObject obj(this, -1);
    lua_pop(L, 1);
    return obj;
}

// ---------------------------------------------------------------------------------------
// LuaObject

LuaObject::LuaObject(lua_State* L, int iIndex)
{
    // On a state without a wrapper the object stays unbound and reads as nil.
    LuaState* pState = LuaState::FromCState(L);
    if (pState)
        Bind(pState->GetLink(), L, iIndex);
}

LuaObject::LuaObject(LuaState* pState, int iIndex)
{
    if (pState)
        Bind(pState->GetLink(), pState->GetCState(), iIndex);
}

// Meant for a fresh object, since a reference already held would be overwritten without being
// released. luaL_ref pops the pushed copy, so the caller's stack keeps its height.
void LuaObject::Bind(const std::shared_ptr<LuaStateLink>& link, lua_State* L, int iIndex)
{
    if (!link || !link->pState)
        return;
    m_link = link;
    if (!L)
        L = link->pState;
    lua_pushvalue(L, iIndex); // any thread of the state: they share the registry
    m_iRef = luaL_ref(L, LUA_REGISTRYINDEX); // LUA_REFNIL for nil
}

LuaObject::LuaObject(const LuaObject& other)
{
    // A copy takes its own registry slot. Sharing the number would release the slot twice and free
    // it under the other object. Copying a dead object gives a nil one.
    if (other.IsAlive()) {
        m_link = other.m_link;
        lua_State* L = m_link->pState;
        other.Push(L);
        m_iRef = luaL_ref(L, LUA_REGISTRYINDEX);
    }
}

LuaObject::LuaObject(LuaObject&& other) noexcept
    : m_link(std::move(other.m_link)), m_iRef(other.m_iRef)
{
    // The slot now belongs to the new object, so the old one must not release it in its
    // destructor.
    other.m_iRef = LUA_REFNIL;
}

LuaObject& LuaObject::operator=(const LuaObject& other)
{
    if (this != &other) {
        // The new reference is taken before the move assignment releases the old one.
        LuaObject copy(other);
        *this = std::move(copy);
    }
    return *this;
}

LuaObject& LuaObject::operator=(LuaObject&& other) noexcept
{
    if (this != &other) {
        Reset();
        m_link = std::move(other.m_link);
        m_iRef = other.m_iRef;
        other.m_iRef = LUA_REFNIL;
    }
    return *this;
}

LuaObject::~LuaObject()
{
    Reset();
}

void LuaObject::Reset()
{
    // With the state gone there is no registry to give the slot back to, and nil never had a slot.
    if (IsAlive() && m_iRef != LUA_REFNIL && m_iRef != LUA_NOREF)
        luaL_unref(m_link->pState, LUA_REGISTRYINDEX, m_iRef);
    m_iRef = LUA_REFNIL;
    m_link.reset();
}

// L must be a thread of the object's own state, because m_iRef is a slot number in that registry.
// Given a state to push on, exactly one value is pushed, nil for a dead object, and the pop counts
// of the callers rely on that.
void LuaObject::Push(lua_State* L) const
{
    if (!L)
        L = GetCState();
    if (!L)
        return; // nowhere to push
    if (!IsAlive() || m_iRef == LUA_REFNIL || m_iRef == LUA_NOREF)
        lua_pushnil(L);
    else
        lua_rawgeti(L, LUA_REGISTRYINDEX, m_iRef);
}

int LuaObject::GetType() const
{
    if (!IsAlive() || m_iRef == LUA_REFNIL)
        return LUA_TNIL;
    return ReadPushed(*this, [](lua_State* L) { return lua_type(L, -1); });
}

const char* LuaObject::GetTypeName() const
{
    return lua_typename(GetCState(), GetType());
}

bool LuaObject::IsInteger() const
{
    if (!IsNumber())
        return false;
    const double d = GetNumber();
    // NaN fails the floor test and the infinities fail the range: 3.0 passes, while 3.5 and
    // 2147483648 do not.
    return std::floor(d) == d && d >= -2147483648.0 && d <= 2147483647.0;
}

bool LuaObject::IsCFunction() const
{
    if (!IsFunction())
        return false;
    return ReadPushed(*this, [](lua_State* L) { return lua_iscfunction(L, -1) != 0; });
}

bool LuaObject::IsUserData() const
{
    const int iType = GetType();
    return iType == LUA_TUSERDATA || iType == LUA_TLIGHTUSERDATA;
}

double LuaObject::GetNumber() const
{
    if (!IsNumber())
        return 0.0;
    return ReadPushed(*this, [](lua_State* L) { return lua_tonumber(L, -1); });
}

int LuaObject::GetInteger() const
{
    const double d = GetNumber();
    if (!(d >= -2147483648.0 && d <= 2147483647.0))
        return 0; // out of range or NaN: no undefined conversion
    // The fraction is cut off towards zero: 2.9 gives 2 and -2.9 gives -2.
    return static_cast<int>(d);
}

int64_t LuaObject::GetInteger64() const
{
    const double d = GetNumber();
    // The upper bound is exclusive because 2^63 is exact as a double but one more than int64_t can
    // hold.
    if (!(d >= -9.2233720368547758e18 && d < 9.2233720368547758e18))
        return 0;
    return static_cast<int64_t>(d);
}

const char* LuaObject::GetString() const
{
    // The pointer is good while this object holds its reference; after a reset, an assignment or
    // its destruction Lua may collect the string.
    if (!IsString())
        return "";
    // the registry reference keeps the string alive once it is popped
    return ReadPushed(*this, [](lua_State* L) { return lua_tostring(L, -1); });
}

size_t LuaObject::GetStringLength() const
{
    if (!IsString())
        return 0;
    // Length in bytes, counting zero bytes inside the string.
    return ReadPushed(*this, [](lua_State* L) { return lua_objlen(L, -1); });
}

bool LuaObject::GetBoolean() const
{
    if (!IsBoolean())
        return false;
    return ReadPushed(*this, [](lua_State* L) { return lua_toboolean(L, -1) != 0; });
}

bool LuaObject::IsTrue() const
{
    const int iType = GetType();
    // Lua's own truth rule: 0 and the empty string count as true.
    return iType != LUA_TNIL && (iType != LUA_TBOOLEAN || GetBoolean());
}

// On true the table is left on the stack for the caller to pop; on false nothing was pushed.
bool LuaObject::PushTable() const
{
    if (!IsTable())
        return false;
    Push(m_link->pState);
    return true;
}

LuaObject LuaObject::GetByName(const char* pName) const
{
    if (!pName || !PushTable())
        return LuaObject();
    lua_State* L = m_link->pState;
    // This access honours an __index metamethod, while GetByIndex reads raw.
    lua_getfield(L, -1, pName);
    LuaObject value;
    value.Bind(m_link, L, -1);
    // Removes the value and the table below it; Bind has already taken its reference.
    lua_pop(L, 2);
    return value;
}

LuaObject LuaObject::GetByIndex(int iIndex) const
{
    if (!PushTable())
        return LuaObject();
    lua_State* L = m_link->pState;
    lua_rawgeti(L, -1, iIndex);
    LuaObject value;
    value.Bind(m_link, L, -1);
    lua_pop(L, 2);
    return value;
}

LuaObject LuaObject::GetByObject(const LuaObject& key) const
{
    if (!PushTable())
        return LuaObject();
    lua_State* L = m_link->pState;
    key.Push(L);
    // A nil key finds nothing, so the lookup is skipped and both pushed values are removed.
    if (lua_isnil(L, -1)) {
        lua_pop(L, 2);
        return LuaObject();
    }
    lua_gettable(L, -2);
    LuaObject value;
    value.Bind(m_link, L, -1);
    lua_pop(L, 2);
    return value;
}

int LuaObject::GetTableCount() const
{
    if (!PushTable())
        return 0;
    lua_State* L = m_link->pState;
    int iCount = 0;
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
        ++iCount;
        // Drops the value but leaves the key, which lua_next needs to find the next pair.
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return iCount;
}

int LuaObject::GetCount() const
{
    const int iType = GetType();
    if (iType != LUA_TTABLE && iType != LUA_TSTRING)
        return 0;
    // This is Lua's length operator without metamethods, not a count of keys: for {1, 2, x = 3} it
    // gives 2 where GetTableCount gives 3. For a string it is the length in bytes.
    return ReadPushed(*this, [](lua_State* L) { return static_cast<int>(lua_objlen(L, -1)); });
}

// The shared path of the setters by name. pushValue must push exactly one value, which
// lua_setfield takes off again, so the last pop removes the table. A __newindex metamethod is
// honoured. On anything but a table, or with a null name, nothing happens.
template <typename PushValue>
void LuaObject::SetField(const char* pName, PushValue pushValue)
{
    if (!pName || !PushTable())
        return;
    lua_State* L = m_link->pState;
    pushValue(L);
    lua_setfield(L, -2, pName);
    lua_pop(L, 1);
}

// Same contract as SetField, but the write is raw and skips metamethods.
template <typename PushValue>
void LuaObject::SetIndex(int iIndex, PushValue pushValue)
{
    if (!PushTable())
        return;
    lua_State* L = m_link->pState;
    pushValue(L);
    lua_rawseti(L, -2, iIndex);
    lua_pop(L, 1);
}

void LuaObject::SetNil(const char* pName)
{
    // Assigning nil is how Lua removes a field.
    SetField(pName, [](lua_State* L) { lua_pushnil(L); });
}
void LuaObject::SetNil(int iIndex)
{
    SetIndex(iIndex, [](lua_State* L) { lua_pushnil(L); });
}
void LuaObject::SetInteger(const char* pName, int iValue)
{
    SetField(pName, [iValue](lua_State* L) { lua_pushinteger(L, iValue); });
}
void LuaObject::SetInteger(int iIndex, int iValue)
{
    SetIndex(iIndex, [iValue](lua_State* L) { lua_pushinteger(L, iValue); });
}
void LuaObject::SetNumber(const char* pName, double dValue)
{
    SetField(pName, [dValue](lua_State* L) { lua_pushnumber(L, dValue); });
}
void LuaObject::SetNumber(int iIndex, double dValue)
{
    SetIndex(iIndex, [dValue](lua_State* L) { lua_pushnumber(L, dValue); });
}
void LuaObject::SetString(const char* pName, const char* pValue)
{
    // A null value is stored as an empty string, so the field exists afterwards.
    SetField(pName, [pValue](lua_State* L) { lua_pushstring(L, pValue ? pValue : ""); });
}
void LuaObject::SetString(int iIndex, const char* pValue)
{
    SetIndex(iIndex, [pValue](lua_State* L) { lua_pushstring(L, pValue ? pValue : ""); });
}
void LuaObject::SetBoolean(const char* pName, bool bValue)
{
    SetField(pName, [bValue](lua_State* L) { lua_pushboolean(L, bValue ? 1 : 0); });
}
void LuaObject::SetBoolean(int iIndex, bool bValue)
{
    SetIndex(iIndex, [bValue](lua_State* L) { lua_pushboolean(L, bValue ? 1 : 0); });
}
void LuaObject::SetObject(const char* pName, const LuaObject& value)
{
    // Capturing by reference is enough because SetField calls the lambda before it returns. A nil
    // or dead value removes the field.
    SetField(pName, [&value](lua_State* L) { value.Push(L); });
}
void LuaObject::SetObject(int iIndex, const LuaObject& value)
{
    SetIndex(iIndex, [&value](lua_State* L) { value.Push(L); });
}

LuaObject LuaObject::CreateTable(const char* pName, int iArraySize, int iHashSize)
{
    if (!pName || !PushTable())
        return LuaObject();
    lua_State* L = m_link->pState;
    lua_createtable(L, iArraySize, iHashSize);
    LuaObject table;
    // Bound before lua_setfield takes the table off the stack, so the returned object and the
    // field refer to the same table.
    table.Bind(m_link, L, -1);
    lua_setfield(L, -2, pName);
    lua_pop(L, 1);
    return table;
}

LuaObject LuaObject::CreateTable(int iIndex, int iArraySize, int iHashSize)
{
    if (!PushTable())
        return LuaObject();
    lua_State* L = m_link->pState;
    lua_createtable(L, iArraySize, iHashSize);
    LuaObject table;
    table.Bind(m_link, L, -1);
    lua_rawseti(L, -2, iIndex);
    lua_pop(L, 1);
    return table;
}

bool LuaObject::operator==(const LuaObject& other) const
{
    const bool bNilA = GetType() == LUA_TNIL;
    const bool bNilB = other.GetType() == LUA_TNIL;
    // Dead and unbound objects read as nil, so they equal each other and a live nil.
    if (bNilA || bNilB)
        return bNilA == bNilB;
    // Slots of different registries cannot be compared, so non-nil values of two states are
    // unequal.
    if (m_link != other.m_link)
        return false;
    lua_State* L = m_link->pState;
    Push(L);
    other.Push(L);
    // Raw comparison: tables are equal when they are the same table, and __eq is not called.
    const bool bEqual = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    return bEqual;
}

// ---------------------------------------------------------------------------------------
// LuaTableIterator

namespace {

// The sort data is copied out of Lua, so comparing needs no stack work. dNumber also carries
// booleans, as 0 or 1.
struct SortedKey {
    int iType;
    double dNumber;
    std::string sText;
    LuaObject key;
};

int TypeRank(int iType)
{
    switch (iType) {
    case LUA_TNUMBER: return 0;
    case LUA_TSTRING: return 1;
    case LUA_TBOOLEAN: return 2;
    default: return 3;
    }
}

} // namespace

LuaTableIterator::LuaTableIterator(const LuaObject& table) : m_table(table)
{
    if (!table.IsTable())
        return;
    lua_State* L = table.GetCState();
    table.Push(L);
    // An absolute index, because the pushes below shift relative ones.
    const int iTable = lua_gettop(L);

    // the array part: 1, 2, 3, ... while present
    int iArrayEnd = 0;
    for (;;) {
        // The first nil ends the array part: with the keys 1, 2 and 4 it ends at 2, and 4 is
        // collected with the other keys.
        lua_rawgeti(L, iTable, iArrayEnd + 1);
        const bool bPresent = !lua_isnil(L, -1);
        lua_pop(L, 1);
        if (!bPresent)
            break;
        ++iArrayEnd;
        lua_pushinteger(L, iArrayEnd);
        m_keys.emplace_back(L, -1);
        lua_pop(L, 1);
    }

    std::vector<SortedKey> others;
    lua_pushnil(L);
    while (lua_next(L, iTable) != 0) {
        // Values are not kept; the key stays on top, both for the reads below and for the next
        // lua_next.
        lua_pop(L, 1); // the value
        const int iType = lua_type(L, -1);
        SortedKey entry{iType, 0.0, {}, LuaObject(L, -1)};
        if (iType == LUA_TNUMBER) {
            entry.dNumber = lua_tonumber(L, -1);
            // With an array part of 2, the keys 1 and 2 are skipped here, while 2.5 and 4 go on to
            // be sorted.
            if (std::floor(entry.dNumber) == entry.dNumber && entry.dNumber >= 1.0 && entry.dNumber <= iArrayEnd)
                continue; // already listed with the array part
        } else if (iType == LUA_TSTRING) {
            size_t uLength = 0;
            const char* p = lua_tolstring(L, -1, &uLength); // a string key: no conversion in place
            entry.sText.assign(p, uLength);
        } else if (iType == LUA_TBOOLEAN) {
            entry.dNumber = lua_toboolean(L, -1) ? 1.0 : 0.0;
        }
        others.push_back(std::move(entry));
    }
    // Takes the table off too, giving the stack back at the height it had on entry.
    lua_settop(L, iTable - 1);

    // Numbers come first in ascending order, then strings by bytes, then false before true. The
    // sort must be stable so that keys of the last rank stay in the order lua_next gave them.
    std::stable_sort(others.begin(), others.end(), [](const SortedKey& a, const SortedKey& b) {
        const int iRankA = TypeRank(a.iType), iRankB = TypeRank(b.iType);
        if (iRankA != iRankB)
            return iRankA < iRankB;
        if (a.iType == LUA_TSTRING)
            return a.sText < b.sText;
        if (iRankA == 3)
            return false; // keep Lua's order
        return a.dNumber < b.dNumber;
    });
    for (SortedKey& entry : others)
        m_keys.push_back(std::move(entry.key));
}

const LuaObject& LuaTableIterator::GetKey() const
{
    // Past the end this refers to a member nil, so the returned reference is still valid.
    return IsValid() ? m_keys[m_uPosition] : m_nil;
}

LuaObject LuaTableIterator::GetValue() const
{
    if (!IsValid())
        return LuaObject();
    lua_State* L = m_table.GetCState();
    if (!L)
        return LuaObject();
    m_table.Push(L);
    m_keys[m_uPosition].Push(L);
    // Read from the table now, so changes made since the iterator was built show up; a key removed
    // meanwhile is still visited and gives nil.
    lua_rawget(L, -2);
    LuaObject value(L, -1);
    lua_pop(L, 2);
    return value;
}

// ---------------------------------------------------------------------------------------
// LuaCustomLoader

bool LuaCustomLoader::LoadFrom(const LuaObject& value)
{
    lua_State* L = value.GetCState();
    if (!L)
        return false;
    value.Push(L);
    const int iIndex = lua_gettop(L);
    const bool bRead = Build(L);
    // Removed by its position instead of popped, so the pushed value itself goes even when Build
    // left something above it.
    lua_remove(L, iIndex);
    return bRead;
}

} // namespace Brenmor::Core
