#pragma once
// Our small object binding over the Lua C API.
//
// LuaState wraps one lua_State (the script host's, or one it owns) and hands out
// LuaObjects. A LuaObject holds one Lua value through a registry reference (taken with
// luaL_ref, released when the object is destroyed or reset). When its state is closed
// first, the object goes dead: it reads as nil and releases nothing.
//
// LuaTableIterator walks a table's pairs in a fixed order: the array entries 1, 2, 3, ...
// in index order, then the other keys: numbers ascending, then strings byte-wise, then
// booleans (false before true); keys of other types come last in Lua's own order. The
// keys are taken when the iterator is built; the values are read as it goes.
#include <lua.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Brenmor::Core {

class LuaObject;

// Shared between a LuaState and its objects; cleared when the state closes.
struct LuaStateLink {
    lua_State* pState = nullptr;
};

class LuaState {
public:
    // Wraps a state. With bOwnsState the state is closed with this object.
    explicit LuaState(lua_State* pState, bool bOwnsState = false);
    // A new state with the standard libraries, owned by this object.
    static std::unique_ptr<LuaState> Create();
    ~LuaState();
    LuaState(const LuaState&) = delete;
    LuaState& operator=(const LuaState&) = delete;

    // The LuaState that wraps L (or L's main state), or null.
    static LuaState* FromCState(lua_State* L);

    lua_State* GetCState() const { return m_link->pState; }
    const std::shared_ptr<LuaStateLink>& GetLink() const { return m_link; }

    LuaObject GetGlobals();
    LuaObject GetGlobal(const char* pName);
    LuaObject GetRegistry();
    // The value at a stack index.
    LuaObject Stack(int iIndex);
    // A new table not stored anywhere yet.
    LuaObject CreateTable(int iArraySize = 0, int iHashSize = 0);

    // Writes Lua text that assigns obj to the global pObjectName into a host file (a '\'
    // in the name is taken as a folder separator). The file is replaced whole: written
    // beside the target and renamed over it, so a failed dump leaves the old file.
    // uFlags is accepted for callers; iIndentLevel is the starting depth and
    // iMaxIndentLevel the depth from which tables are written on one line (-1: never).
    // 0, or 0x10000 after logging (a cycle, a function or userdata in the table, a file
    // that cannot be written).
    int DumpObject(const char* pFileName, const char* pObjectName, const LuaObject& obj, unsigned uFlags = 1,
                   int iIndentLevel = 0, int iMaxIndentLevel = -1);
    // The same text into a string.
    static int DumpObjectToString(const char* pObjectName, const LuaObject& obj, std::string& sOut,
                                  int iIndentLevel = 0, int iMaxIndentLevel = -1);

private:
    std::shared_ptr<LuaStateLink> m_link;
    bool m_bOwnsState;
};

class LuaObject {
public:
    LuaObject() = default; // nil, bound to no state
    // The value at a stack index of L (L's state must be wrapped by a LuaState).
    LuaObject(lua_State* L, int iIndex);
    LuaObject(LuaState* pState, int iIndex);
    LuaObject(const LuaObject& other);
    LuaObject(LuaObject&& other) noexcept;
    LuaObject& operator=(const LuaObject& other);
    LuaObject& operator=(LuaObject&& other) noexcept;
    ~LuaObject();

    // Releases the value; the object reads as nil afterwards.
    void Reset();

    // False for a default-built object and once its state is closed.
    bool IsAlive() const { return m_link && m_link->pState; }
    lua_State* GetCState() const { return IsAlive() ? m_link->pState : nullptr; }
    LuaState* GetState() const { return IsAlive() ? LuaState::FromCState(m_link->pState) : nullptr; }

    // Lua type code (LUA_TNIL for a dead or empty object).
    int GetType() const;
    const char* GetTypeName() const;
    bool IsNil() const { return GetType() == LUA_TNIL; }
    bool IsTable() const { return GetType() == LUA_TTABLE; }
    bool IsNumber() const { return GetType() == LUA_TNUMBER; }
    // A number without fractional part in the 32-bit signed range.
    bool IsInteger() const;
    // Strictly a Lua string: a number is not a string here.
    bool IsString() const { return GetType() == LUA_TSTRING; }
    bool IsBoolean() const { return GetType() == LUA_TBOOLEAN; }
    bool IsFunction() const { return GetType() == LUA_TFUNCTION; }
    bool IsCFunction() const;
    bool IsUserData() const;

    // Conversions; a value of another type gives 0 / 0.0 / "" / false.
    int GetInteger() const;
    int64_t GetInteger64() const;
    double GetNumber() const;
    float GetFloat() const { return static_cast<float>(GetNumber()); }
    // Valid while this object holds the string.
    const char* GetString() const;
    size_t GetStringLength() const;
    bool GetBoolean() const;
    // Lua truth: everything but nil and false.
    bool IsTrue() const;

    // Table access; a non-table gives nil objects and ignores writes.
    LuaObject GetByName(const char* pName) const;
    LuaObject GetByIndex(int iIndex) const;
    LuaObject GetByObject(const LuaObject& key) const;
    LuaObject operator[](const char* pName) const { return GetByName(pName); }
    LuaObject operator[](int iIndex) const { return GetByIndex(iIndex); }
    // Number of key/value pairs (every key, not only the array part).
    int GetTableCount() const;
    // The length operator (#t) of a table or string.
    int GetCount() const;

    void SetNil(const char* pName);
    void SetNil(int iIndex);
    void SetInteger(const char* pName, int iValue);
    void SetInteger(int iIndex, int iValue);
    void SetNumber(const char* pName, double dValue);
    void SetNumber(int iIndex, double dValue);
    void SetString(const char* pName, const char* pValue);
    void SetString(int iIndex, const char* pValue);
    void SetBoolean(const char* pName, bool bValue);
    void SetBoolean(int iIndex, bool bValue);
    void SetObject(const char* pName, const LuaObject& value);
    void SetObject(int iIndex, const LuaObject& value);
    // Stores a new empty table under the key and answers it.
    LuaObject CreateTable(const char* pName, int iArraySize = 0, int iHashSize = 0);
    LuaObject CreateTable(int iIndex, int iArraySize = 0, int iHashSize = 0);

    // Pushes the value (nil when dead) on L, or on the object's own state.
    void Push(lua_State* L = nullptr) const;
    // Raw equality of the two values (both dead or nil count as equal).
    bool operator==(const LuaObject& other) const;

private:
    void Bind(const std::shared_ptr<LuaStateLink>& link, lua_State* L, int iIndex);
    // Pushes the table and answers true, or pushes nothing for a non-table.
    bool PushTable() const;
    template <typename PushValue>
    void SetField(const char* pName, PushValue pushValue);
    template <typename PushValue>
    void SetIndex(int iIndex, PushValue pushValue);

    std::shared_ptr<LuaStateLink> m_link;
    int m_iRef = LUA_REFNIL;
};

class LuaTableIterator {
public:
    // Iterates a table; a non-table or dead object gives an empty walk.
    explicit LuaTableIterator(const LuaObject& table);

    bool IsValid() const { return m_uPosition < m_keys.size(); }
    explicit operator bool() const { return IsValid(); }
    void Next() { ++m_uPosition; }
    LuaTableIterator& operator++()
    {
        Next();
        return *this;
    }
    void Reset() { m_uPosition = 0; }
    size_t GetCount() const { return m_keys.size(); }

    const LuaObject& GetKey() const;
    // The value now stored under the current key.
    LuaObject GetValue() const;

private:
    LuaObject m_table;
    std::vector<LuaObject> m_keys;
    size_t m_uPosition = 0;
    LuaObject m_nil;
};

} // namespace Brenmor::Core
