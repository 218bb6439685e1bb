/*
 * Turns Lua settings text into an ordered tree of entries and writes that tree back as Lua source.
 * Build runs the text in the sandbox and FromTable walks the resulting table recursively, turning
 * each kept value into source text at once, so the writers only join strings. Path lookups and
 * edits go through SplitPath, Find and Insert. An entry counts as a branch exactly when its
 * pBranch is set, and the readers, editors and both writers rely on that test.
 */
#include "platform/lua/QMULuaArray.h"

#include "platform/core/Log.h"
#include "platform/lua/LuaObject.h"
#include "platform/lua/LuaSandbox.h"
#include "platform/lua/LuaText.h"

#include <algorithm>

using namespace Brenmor::Core;

namespace {

// The result has at least one part, because the text after the last dot is pushed even when empty;
// callers can therefore take back() without a check. "Engine.Device.PC" gives three parts and
// "a..b" gives "a", an empty part and "b". A dot cannot be escaped, so a string key containing one
// is out of reach of paths.
std::vector<std::string> SplitPath(const char* pPath)
{
    std::vector<std::string> parts;
    std::string sPart;
    for (const char* p = pPath ? pPath : ""; *p; ++p) {
        if (*p == '.') {
            parts.push_back(sPart);
            sPart.clear();
        } else {
            sPart += *p;
        }
    }
    parts.push_back(sPart);
    return parts;
}

} // namespace

QMULuaArray::QMULuaArray(const QMULuaArray& other)
{
    *this = other;
}

// Branches are owned through unique_ptr, so each is cloned through the copy constructor, which
// comes back here for its sub-tree. The copy is completed before m_entries is replaced, which
// keeps assignment from one of this tree's own branches working.
QMULuaArray& QMULuaArray::operator=(const QMULuaArray& other)
{
    if (this == &other)
        return *this;
    std::vector<Entry> entries;
    for (const Entry& source : other.m_entries) {
        Entry entry;
        entry.sKey = source.sKey;
        entry.bNumberKey = source.bNumberKey;
        entry.sValue = source.sValue;
        if (source.pBranch)
            entry.pBranch = std::make_unique<QMULuaArray>(*source.pBranch);
        entries.push_back(std::move(entry));
    }
    m_entries = std::move(entries);
    return *this;
}

bool QMULuaArray::Build(const char* pText, size_t uLength, const char* pChunkName)
{
    LuaObject result;
    if (LuaSandbox::Run(pText, uLength, pChunkName, result) != LuaSandbox::kOk)
        return false;
    QMULuaArray parsed;
    std::vector<const void*> path;
    // The root call starts with an empty path, so neither the cycle nor the depth test can refuse
    // it. The fallback name is needed because FromTable reads pChunkName[0].
    parsed.FromTable(result, std::string(), path, pChunkName ? pChunkName : "=settings");
    *this = std::move(parsed);
    return true;
}

bool QMULuaArray::FromTable(const LuaObject& table, const std::string& sWhere, std::vector<const void*>& path,
                            const char* pChunkName)
{
    // Only the offending entry is left out, never the whole file: the player's other
    // settings still save, and a self-reference or a runaway nesting holds no setting.
    lua_State* L = table.GetCState();
    if (!L)
        return false;
    // The table is pushed only to obtain its address as an identity, then popped to leave the Lua
    // stack as it was.
    table.Push(L);
    const void* pTable = lua_topointer(L, -1);
    lua_pop(L, 1);
    const char* pFile = (pChunkName[0] == '@' || pChunkName[0] == '=') ? pChunkName + 1 : pChunkName;
    // Only tables still being walked are compared. A table reachable under two separate keys is no
    // cycle and is written out twice.
    if (std::find(path.begin(), path.end(), pTable) != path.end()) {
        QMU_LOG_FN(LOG_ERROR, 0, "QMULuaArray::Build", "%s: %s contains itself; left out of the settings", pFile,
                   sWhere.c_str());
        return false;
    }
    // With a limit of 2, a.b is kept (path holds the root and a, size 2) and a.b.c is refused at
    // size 3.
    if (path.size() > static_cast<size_t>(LuaSandbox::kMaxTableDepth)) { // path holds the root too
        QMU_LOG_FN(LOG_ERROR, 0, "QMULuaArray::Build", "%s: %s is nested deeper than %d tables; left out of the settings",
                   pFile, sWhere.c_str(), LuaSandbox::kMaxTableDepth);
        return false;
    }
    path.push_back(pTable);
    for (LuaTableIterator it(table); it; it.Next()) {
        const LuaObject& key = it.GetKey();
        Entry entry;
        if (key.IsString()) {
            entry.sKey.assign(key.GetString(), key.GetStringLength());
        } else if (key.IsNumber()) {
            entry.bNumberKey = true;
            LuaText::AppendNumber(entry.sKey, key.GetNumber());
        } else {
            continue; // boolean keys have no place in a settings path
        }
        const LuaObject value = it.GetValue();
        switch (value.GetType()) {
        case LUA_TTABLE: {
            entry.pBranch = std::make_unique<QMULuaArray>();
            const std::string sChild = sWhere.empty() ? entry.sKey : sWhere + KeySuffix(entry);
            // The entry is not in m_entries yet, so moving on to the next key drops it with
            // whatever its branch had gathered.
            if (!entry.pBranch->FromTable(value, sChild, path, pChunkName))
                continue;
            break;
        }
        case LUA_TNUMBER: LuaText::AppendNumber(entry.sValue, value.GetNumber()); break;
        case LUA_TSTRING: LuaText::AppendQuoted(entry.sValue, value.GetString(), value.GetStringLength()); break;
        case LUA_TBOOLEAN: entry.sValue = value.GetBoolean() ? "true" : "false"; break;
        default: continue;
        }
        m_entries.push_back(std::move(entry));
    }
    // Balances the push above; both refusals return before that push, so the caller's path stays
    // right either way.
    path.pop_back();
    return true;
}

// Does not look for an equal key, so callers try Find first. The returned reference holds only
// until m_entries next changes.
QMULuaArray::Entry& QMULuaArray::Insert(const std::string& sKey)
{
    // number keys first, then string keys byte-wise: the order the parser lists them in
    auto it = m_entries.begin();
    // With [1], "Audio" and "Video" present, "Engine" passes the first two and lands before
    // "Video".
    while (it != m_entries.end() && (it->bNumberKey || it->sKey < sKey))
        ++it;
    return *m_entries.insert(it, Entry{sKey, false, {}, nullptr});
}

// Number keys are skipped: the path part "3" means the string key "3", not [3].
QMULuaArray::Entry* QMULuaArray::Find(const std::string& sKey)
{
    for (Entry& entry : m_entries)
        if (!entry.bNumberKey && entry.sKey == sKey)
            return &entry;
    return nullptr;
}

const QMULuaArray::Entry* QMULuaArray::Find(const std::string& sKey) const
{
    return const_cast<QMULuaArray*>(this)->Find(sKey);
}

const QMULuaArray* QMULuaArray::GetBranch(const char* pPath) const
{
    return const_cast<QMULuaArray*>(this)->GetBranch(pPath);
}

QMULuaArray* QMULuaArray::GetBranch(const char* pPath)
{
    QMULuaArray* pNode = this;
    for (const std::string& sPart : SplitPath(pPath)) {
        Entry* pEntry = pNode->Find(sPart);
        if (!pEntry || !pEntry->pBranch)
            return nullptr;
        pNode = pEntry->pBranch.get();
    }
    return pNode;
}

QMULuaArray& QMULuaArray::GetOrCreateBranch(const char* pPath)
{
    QMULuaArray* pNode = this;
    for (const std::string& sPart : SplitPath(pPath)) {
        Entry* pEntry = pNode->Find(sPart);
        if (!pEntry)
            pEntry = &pNode->Insert(sPart);
        if (!pEntry->pBranch) {
            // The old leaf text goes, so an entry never carries both a value and a branch here.
            pEntry->sValue.clear();
            pEntry->pBranch = std::make_unique<QMULuaArray>();
        }
        pNode = pEntry->pBranch.get();
    }
    return *pNode;
}

// The text is stored unchecked and later written verbatim, so a string value must arrive with its
// Lua quotes.
void QMULuaArray::SetValue(const char* pPath, const std::string& sValueText)
{
    std::vector<std::string> parts = SplitPath(pPath);
    const std::string sLeaf = parts.back();
    parts.pop_back();
    QMULuaArray* pNode = this;
    // Each part is free of dots, so every call goes down exactly one level. A path of one part
    // skips the loop and sets the leaf on this node.
    for (const std::string& sPart : parts)
        pNode = &pNode->GetOrCreateBranch(sPart.c_str());
    Entry* pEntry = pNode->Find(sLeaf);
    if (!pEntry)
        pEntry = &pNode->Insert(sLeaf);
    // A branch at this key is discarded with its whole sub-tree; left in place, it would hide the
    // new value from GetValue and the writers.
    pEntry->pBranch.reset();
    pEntry->sValue = sValueText;
}

// The pointer leads into the tree, so it must not be kept across changes to it. A branch at the
// path gives null, as a missing key does.
const std::string* QMULuaArray::GetValue(const char* pPath) const
{
    std::vector<std::string> parts = SplitPath(pPath);
    const std::string sLeaf = parts.back();
    parts.pop_back();
    const QMULuaArray* pNode = this;
    for (const std::string& sPart : parts) {
        const Entry* pEntry = pNode->Find(sPart);
        if (!pEntry || !pEntry->pBranch)
            return nullptr;
        pNode = pEntry->pBranch.get();
    }
    const Entry* pEntry = pNode->Find(sLeaf);
    return pEntry && !pEntry->pBranch ? &pEntry->sValue : nullptr;
}

// A reserved word such as "end" takes the bracket form ["end"], since .end would not parse.
std::string QMULuaArray::KeySuffix(const Entry& entry)
{
    if (entry.bNumberKey)
        return "[" + entry.sKey + "]";
    if (LuaText::IsIdentifier(entry.sKey))
        return "." + entry.sKey;
    std::string s = "[";
    LuaText::AppendQuoted(s, entry.sKey);
    s += "]";
    return s;
}

void QMULuaArray::AppendLines(const std::string& sPrefix, std::string& sOut) const
{
    for (const Entry& entry : m_entries) {
        const std::string sPath = sPrefix + KeySuffix(entry);
        if (entry.pBranch) {
            // The branch line must come before its children: assigning S.Engine.Width while
            // S.Engine is nil is a Lua error.
            sOut += sPath + " = " + sPath + " or {}\n";
            entry.pBranch->AppendLines(sPath, sOut);
        } else {
            sOut += sPath + " = " + entry.sValue + "\n";
        }
    }
}

std::string QMULuaArray::LineDump(const char* pName) const
{
    const std::string sName = pName ? pName : "";
    std::string sOut = sName + " = " + sName + " or {}\n";
    AppendLines(sName, sOut);
    return sOut;
}

// The opening brace continues the caller's line, so only entries and the closing brace are
// indented: at depth 1, entries by 8 spaces and the brace by 4.
void QMULuaArray::AppendConstructor(int iDepth, std::string& sOut) const
{
    if (m_entries.empty()) {
        sOut += "{}";
        return;
    }
    const std::string sIndent(4 * (iDepth + 1), ' ');
    sOut += "{\n";
    for (const Entry& entry : m_entries) {
        sOut += sIndent;
        // KeySuffix does not fit here, because a constructor takes a plain name without the
        // leading dot.
        if (entry.bNumberKey) {
            sOut += "[" + entry.sKey + "] = ";
        } else if (LuaText::IsIdentifier(entry.sKey)) {
            sOut += entry.sKey + " = ";
        } else {
            sOut += "[";
            LuaText::AppendQuoted(sOut, entry.sKey);
            sOut += "] = ";
        }
        if (entry.pBranch)
            entry.pBranch->AppendConstructor(iDepth + 1, sOut);
        else
            sOut += entry.sValue;
        // Lua accepts a comma after the last field, so the last entry needs no special case.
        sOut += ",\n";
    }
    sOut += std::string(4 * iDepth, ' ') + "}";
}

// Running this text assigns a new table, so keys absent from the tree are lost, unlike with
// LineDump.
std::string QMULuaArray::Dump(const char* pName) const
{
    std::string sOut = std::string(pName ? pName : "") + " = ";
    AppendConstructor(0, sOut);
    sOut += "\n";
    return sOut;
}
