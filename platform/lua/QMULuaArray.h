#pragma once
// A Lua settings text held as a tree: branches by name, leaves holding a Lua value as
// source text ("1920", "true", "'Anisotropic'"). Used to rewrite a user's settings file:
// parse it, set some keys, write it back.
//
// Build runs the text in the configuration sandbox (nothing outside sees it) and takes
// the globals it set. LineDump writes one assignment per leaf under its full path, each
// branch created first only when missing ("Engine = Engine or {}"), so running the text
// changes exactly those keys and keeps every other key of the live tables. Dump writes
// the branch as one table constructor.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace Brenmor::Core {
class LuaObject;
}

class QMULuaArray {
public:
    QMULuaArray() = default;
    QMULuaArray(const QMULuaArray& other);
    QMULuaArray& operator=(const QMULuaArray& other);
    QMULuaArray(QMULuaArray&&) = default;
    QMULuaArray& operator=(QMULuaArray&&) = default;

    // Replaces the tree by what the text sets. False, with the error logged and the tree
    // unchanged, when the text does not run (syntax error, forbidden call, budget). A
    // table that contains itself, or tables nested deeper than the sandbox copies, cannot
    // be written back as settings: that entry is logged and left out, the rest is kept.
    bool Build(const char* pText, size_t uLength, const char* pChunkName = "=settings");
    bool Build(const std::string& sText, const char* pChunkName = "=settings")
    {
        return Build(sText.data(), sText.size(), pChunkName);
    }
    void Clear() { m_entries.clear(); }
    bool IsEmpty() const { return m_entries.empty(); }
    size_t GetCount() const { return m_entries.size(); }

    // Dotted paths name string keys: "Engine.Device.PC".
    const QMULuaArray* GetBranch(const char* pPath) const;
    QMULuaArray* GetBranch(const char* pPath);
    // The branch at the path, made (replacing a leaf in the way) when missing.
    QMULuaArray& GetOrCreateBranch(const char* pPath);
    // Stores a leaf: sValueText is Lua source for the value. Missing branches are made.
    void SetValue(const char* pPath, const std::string& sValueText);
    // The source text of a leaf, or null.
    const std::string* GetValue(const char* pPath) const;

    std::string LineDump(const char* pName) const;
    std::string Dump(const char* pName) const;

private:
    struct Entry {
        std::string sKey;      // string key, or the number's text for a number key
        bool bNumberKey = false;
        std::string sValue;    // leaf: Lua source of the value
        std::unique_ptr<QMULuaArray> pBranch; // branch: the sub-tree
    };

    // Fills the tree from a plain table. sWhere is the table's dotted path for messages;
    // path holds the tables being walked, outermost first. False (logged) when the table
    // is one of them or lies too deep: the caller leaves its entry out.
    bool FromTable(const Brenmor::Core::LuaObject& table, const std::string& sWhere,
                   std::vector<const void*>& path, const char* pChunkName);
    Entry& Insert(const std::string& sKey);
    Entry* Find(const std::string& sKey);
    const Entry* Find(const std::string& sKey) const;
    static std::string KeySuffix(const Entry& entry); // ".Name", "[\"a b\"]", "[3]"
    void AppendLines(const std::string& sPrefix, std::string& sOut) const;
    void AppendConstructor(int iDepth, std::string& sOut) const;

    std::vector<Entry> m_entries;
};
