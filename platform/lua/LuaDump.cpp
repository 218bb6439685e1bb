// Table dumper of LuaState: Lua text that loads back to the same values.
//
// Keys come in the order of LuaTableIterator (array part first, written as plain list
// items, then numbers ascending, strings byte-wise, booleans), so equal tables give
// equal text. Strings are quoted with every control byte, quote and backslash escaped.
// Functions, userdata, threads, table keys and cycles cannot be written back: the dump
// fails and says where. A table reached twice without a cycle is written twice.
#include "platform/core/Log.h"
#include "platform/files/DiskFile.h"
#include "platform/lua/LuaObject.h"
#include "platform/lua/LuaText.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace Brenmor::Core {

namespace {

using LuaText::AppendNumber;
using LuaText::AppendQuoted;
using LuaText::IsIdentifier;

// Writes a value by recursion, appending to the caller's string. m_path holds the tables being
// written at the moment, from the root down, so meeting one of them again is a cycle, while a
// table finished earlier may appear again. A failure leaves the path and the output half done, so
// one instance serves one dump.
class Dumper {
public:
    // A negative level never switches to one-line tables; 0 puts the whole value on one line.
    Dumper(int iMaxIndentLevel) : m_iMaxIndentLevel(iMaxIndentLevel) {}

    // sWhere is the readable path to the value, used in error messages; it grows with the depth,
    // as in "cfg.items[2].name".
    bool Value(const LuaObject& value, int iDepth, std::string& sOut, const std::string& sWhere)
    {
        lua_State* L = value.GetCState();
        switch (value.GetType()) {
        case LUA_TNIL: sOut += "nil"; return true;
        case LUA_TBOOLEAN: sOut += value.GetBoolean() ? "true" : "false"; return true;
        case LUA_TNUMBER: AppendNumber(sOut, value.GetNumber()); return true;
        case LUA_TSTRING: AppendQuoted(sOut, value.GetString(), value.GetStringLength()); return true;
        case LUA_TTABLE: break;
        default: return Fail(sWhere, std::string("a value of type ") + value.GetTypeName());
        }

        // The address identifies the table and can be read from the stack alone, so the table is
        // pushed for a moment. The reference held by value keeps it alive after the pop.
        value.Push(L);
        const void* pTable = lua_topointer(L, -1);
        lua_pop(L, 1);
        for (const void* p : m_path)
            if (p == pTable)
                return Fail(sWhere, "a cycle");
        m_path.push_back(pTable);

        // With a maximum of 1, the root at depth 0 is spread over lines, its entries indented by 4
        // spaces, and the tables inside it at depth 1 go on one line. Depth only grows, so
        // everything below a one-line table is on that line too.
        const bool bOneLine = m_iMaxIndentLevel >= 0 && iDepth >= m_iMaxIndentLevel;
        const std::string sIndent = bOneLine ? std::string() : std::string(4 * (iDepth + 1), ' ');
        const std::string sClose = bOneLine ? std::string() : std::string(4 * iDepth, ' ');
        LuaTableIterator it(value);
        if (!it) {
            sOut += "{}";
            // Each successful way out takes the table off the path again, or a second use of it
            // elsewhere would be reported as a cycle.
            m_path.pop_back();
            return true;
        }
        sOut += bOneLine ? "{ " : "{\n";
        // The iterator gives the array part first, so this counter follows it. For the keys 1, 2
        // and 5 the first two match and are written without a key; 5 does not match 3 and becomes
        // "[5] = ".
        int iNextArrayIndex = 1;
        for (; it; it.Next()) {
            const LuaObject& key = it.GetKey();
            std::string sKeyText;
            bool bPositional = false;
            switch (key.GetType()) {
            case LUA_TNUMBER:
                if (key.GetNumber() == iNextArrayIndex) {
                    bPositional = true;
                    ++iNextArrayIndex;
                } else {
                    sKeyText.assign(1, '[');
                    AppendNumber(sKeyText, key.GetNumber());
                    sKeyText.push_back(']');
                }
                break;
            case LUA_TSTRING: {
                // Built with the length, so a key with zero bytes inside is kept whole.
                const std::string sKey(key.GetString(), key.GetStringLength());
                if (IsIdentifier(sKey)) {
                    sKeyText = sKey;
                } else {
                    sKeyText.assign(1, '[');
                    AppendQuoted(sKeyText, sKey.data(), sKey.size());
                    sKeyText.push_back(']');
                }
                break;
            }
            case LUA_TBOOLEAN: sKeyText = key.GetBoolean() ? "[true]" : "[false]"; break;
            default: return Fail(sWhere, std::string("a key of type ") + key.GetTypeName());
            }
            if (!bPositional)
                iNextArrayIndex = -1; // once past the array part every number key is explicit
            sOut += sIndent;
            if (!bPositional)
                sOut += sKeyText + " = ";
            std::string sChildWhere = sWhere;
            if (bPositional) {
                sChildWhere += '[';
                // The counter has already moved past this item, hence the minus one: for item 2 it
                // stands at 3.
                sChildWhere += std::to_string(iNextArrayIndex - 1);
                sChildWhere += ']';
            } else {
                sChildWhere += '.';
                sChildWhere += sKeyText;
            }
            // The deepest failure has set the error text, and the levels above just pass false on.
            if (!Value(it.GetValue(), iDepth + 1, sOut, sChildWhere))
                return false;
            // Lua accepts a separator after the last item, so that one needs no special case.
            sOut += bOneLine ? ", " : ",\n";
        }
        sOut += sClose + "}";
        m_path.pop_back();
        return true;
    }

    const std::string& GetError() const { return m_sError; }

private:
    // Answers false so that callers can return its result directly.
    bool Fail(const std::string& sWhere, const std::string& sWhat)
    {
        m_sError = sWhere + " holds " + sWhat + ", which cannot be written as Lua text";
        return false;
    }

    int m_iMaxIndentLevel;
    std::vector<const void*> m_path;
    std::string m_sError;
};

} // namespace

int LuaState::DumpObjectToString(const char* pObjectName, const LuaObject& obj, std::string& sOut, int iIndentLevel,
                                 int iMaxIndentLevel)
{
    const std::string sName = pObjectName ? pObjectName : "";
    // Without a name the text is a chunk that returns the value; with one it is an assignment, the
    // name being written as given.
    std::string sText = sName.empty() ? "return " : sName + " = ";
    Dumper dumper(iMaxIndentLevel);
    // The text is built aside, so sOut is unchanged when the dump fails. The starting indent level
    // also counts towards the one-line limit.
    if (!dumper.Value(obj, iIndentLevel < 0 ? 0 : iIndentLevel, sText, sName.empty() ? "value" : sName)) {
        QMU_LOG_FN(LOG_ERROR, 0, "Brenmor::Core::LuaState::DumpObject", "%s", dumper.GetError().c_str());
        return 0x10000;
    }
    sText += "\n";
    sOut = std::move(sText);
    return 0;
}

int LuaState::DumpObject(const char* pFileName, const char* pObjectName, const LuaObject& obj, unsigned /*uFlags*/,
                         int iIndentLevel, int iMaxIndentLevel)
{
    std::string sText;
    // The dump is finished before the file is opened for writing, so a value that cannot be
    // written leaves an existing file as it was.
    const int iStatus = DumpObjectToString(pObjectName, obj, sText, iIndentLevel, iMaxIndentLevel);
    if (iStatus != 0)
        return iStatus;

    std::string sPath = pFileName ? pFileName : "";
    for (char& c : sPath)
        if (c == '\\')
            c = '/';
    if (sPath.empty())
        return 0x10000;
    if (!DiskFile::WriteWhole(sPath, sText)) {
        QMU_LOG_FN(LOG_ERROR, 0, "Brenmor::Core::LuaState::DumpObject", "Cannot write %s", sPath.c_str());
        return 0x10000;
    }
    return 0;
}

} // namespace Brenmor::Core
