#pragma once
// The engine's Lua host: one Lua 5.1 state used on the main thread.
//
// Running code: DoString / DoBuffer / DoFile run a chunk and answer 0, or 0x10000 after
// logging the error (syntax or runtime; Lua's message carries the chunk or file name
// and the line). A chunk can run into a namespace: it then runs in an environment of
// its own whose missing names fall back to the globals, and when it succeeds every
// global it set is stored in the global table of that name (created when missing, kept
// and added to when present). Nothing is stored when it fails.
//
// declareNamespace: the host publishes the Lua function `declareNamespace(name)`. It
// creates the global table `name` when missing and makes it the namespace of the next
// chunk the host runs without an explicit namespace, so that
//   DoString("declareNamespace( \"ContentLocksManager\" );"); DoString(script);
// leaves the script's globals in ContentLocksManager.
//
// Open tables: OpenTable / CreateTable(open) push a table on the Lua stack and
// CloseTable pops it; tables open inside the innermost open table nest. Readers and
// writers use the innermost open table, or the globals when none is open.
//
// Readers (ReadInt, ReadFloat, ...) store a value and answer true only when the key holds
// a value of the expected Lua type; otherwise they answer false and leave both their
// target and the Lua stack as they were. ReadInt accepts a number only when it has no
// fractional part and fits in 32 bits; a string such as "3" is not a number here.
#include "platform/core/Callback.h"
#include "platform/core/StringId.h"
#include "platform/core/WString.h"
#include "platform/math/Vector.h"

#include <lua.hpp>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace Brenmor::Core {

class VirtualPath;
class LuaState;
class LuaCustomLoader;

class LuaScript {
public:
    static constexpr int kOk = 0;
    static constexpr int kFailure = 0x10000;

    static LuaScript* GetInstance();
    // Closes the state and starts a fresh one on the next GetInstance (tests). Every
    // LuaObject of the old state goes dead (reads as nil).
    static void ResetInstance();

    ~LuaScript();
    LuaScript(const LuaScript&) = delete;
    LuaScript& operator=(const LuaScript&) = delete;

    lua_State* GetState() const { return m_pState; }
    LuaState* GetLuaState() const { return m_pLuaState.get(); }

    // Runs Lua text. pChunkName names the chunk in error messages (Lua shows the start of
    // the text when it is null).
    int DoString(const char* pText, const char* pChunkName = nullptr, const char* pNamespace = nullptr);
    int DoBuffer(const char* pData, size_t uLength, const char* pChunkName, const char* pNamespace = nullptr);
    // Runs a file named by a virtual path; a missing file logs an error and answers 0x10000.
    int DoFile(const char* pPath, const char* pNamespace = nullptr);
    int DoFile(const VirtualPath& path, const char* pNamespace = nullptr);

    // The namespace of the next chunk run without one (see above); null or "" clears it.
    void DeclareNamespace(const char* pName);
    const std::string& GetPendingNamespace() const { return m_sPendingNamespace; }

    // Opens the table stored under pName in the innermost open table (or the globals).
    // False, and nothing opened, when there is no table under that name.
    bool OpenTable(const char* pName);
    // Stores a new empty table under pName in the innermost open table (or the globals),
    // replacing what was there, and opens it when bOpen is true. Answers true.
    bool CreateTable(const char* pName, bool bOpen = true);
    // Closes the innermost open table (anything pushed above it goes too).
    void CloseTable();
    int GetOpenTableCount() const { return static_cast<int>(m_openTables.size()); }
    // Stack index of the innermost open table, or LUA_GLOBALSINDEX when none is open.
    int GetCurrentTableIndex() const;
    // Sets pName to nil in the globals (bGlobal) or in the innermost open table.
    void DeleteVar(const char* pName, bool bGlobal = true);

    // Readers of the innermost open table (or the globals).
    bool ReadInt(const char* pKey, int& iValue) const;
    bool ReadUInt(const char* pKey, unsigned int& uValue) const;
    bool ReadFloat(const char* pKey, float& fValue) const;
    bool ReadNumber(const char* pKey, double& dValue) const;
    bool ReadBool(const char* pKey, bool& bValue) const;
    bool ReadString(const char* pKey, std::string& sValue) const;
    bool ReadStringId(const char* pKey, StringId& value) const;
    // Wide text from a UTF-8 Lua string (malformed bytes become U+FFFD).
    bool ReadWString(const char* pKey, WString& sValue) const;
    // A table {x, y, z} or {x = , y = , z = } of three numbers.
    bool ReadVector3(const char* pKey, Math::Vector3& value) const;
    // A string of Lua code; the callback runs it with DoString when invoked.
    bool ReadCallback(const char* pKey, CallbackPtr& callback) const;
    // A table read by the record's own Build; answers what Build answers.
    bool ReadCustomLoader(const char* pKey, LuaCustomLoader& record) const;

    // The same readers on any table of the stack (absolute or relative index).
    static bool ReadIntField(lua_State* L, int iTable, const char* pKey, int& iValue);
    static bool ReadUIntField(lua_State* L, int iTable, const char* pKey, unsigned int& uValue);
    static bool ReadFloatField(lua_State* L, int iTable, const char* pKey, float& fValue);
    static bool ReadNumberField(lua_State* L, int iTable, const char* pKey, double& dValue);
    static bool ReadBoolField(lua_State* L, int iTable, const char* pKey, bool& bValue);
    static bool ReadStringField(lua_State* L, int iTable, const char* pKey, std::string& sValue);
    static bool ReadVector3Field(lua_State* L, int iTable, const char* pKey, Math::Vector3& value);
    // Whether the value at iIndex is a number without fractional part in the int range.
    static bool IsIntegerValue(lua_State* L, int iIndex);
    // A table of three numbers at iIndex (array or x/y/z form) into value.
    static bool ToVector3(lua_State* L, int iIndex, Math::Vector3& value);

    // Writers into the innermost open table (or the globals).
    void WriteInt(const char* pKey, int iValue);
    void WriteNumber(const char* pKey, double dValue);
    void WriteBool(const char* pKey, bool bValue);
    void WriteString(const char* pKey, const char* pValue);

    // Bytes the state has allocated, and the most it may allocate (0: no limit). The
    // configuration sandbox lowers the limit while a user file runs.
    size_t GetMemoryUsed() const;
    void SetMemoryLimit(size_t uLimit);
    size_t GetMemoryLimit() const;

    // Loads Lua text as a function on the stack, like luaL_loadbuffer, but refuses a
    // precompiled (binary) chunk: Lua does not verify bytecode, so a crafted one could reach
    // past any sandbox. Every chunk the engine runs is text, so none is ever lost by this.
    // Non-zero, with the message pushed, on a syntax error or a binary chunk.
    static int LoadText(lua_State* L, const char* pData, size_t uLength, const char* pChunkName);
    // Whether the bytes are a precompiled chunk (Lua looks only at the first byte).
    static bool IsPrecompiled(const char* pData, size_t uLength);
    // The error value at iIndex as a line of text: a message as it is; any other value
    // (error({}), error(42), error(nil)) named with its type and value as tostring gives it
    // without metamethods ("the error is a table, not a message: table: 0x..."), so no code
    // runs to tell it. The stack is left as it was.
    static std::string ErrorText(lua_State* L, int iIndex);

    // Runs the function on top of the stack (with no arguments) in the namespace, or
    // plainly when pNamespace is null; used by DoBuffer and the sandbox. Pops it.
    int RunLoadedChunk(const char* pChunkName, const char* pNamespace);

    struct Allocation;

private:
    LuaScript();
    void LogError(const char* pWhat, const char* pChunkName);
    bool IsCurrentTableUsable() const;

    std::unique_ptr<Allocation> m_pAllocation;
    lua_State* m_pState = nullptr;
    std::unique_ptr<LuaState> m_pLuaState;
    std::vector<int> m_openTables; // stack indexes of the open tables, outermost first
    std::string m_sPendingNamespace;
};

} // namespace Brenmor::Core
