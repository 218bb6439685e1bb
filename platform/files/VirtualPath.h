#pragma once
// A path inside the game's data tree: a mount name ("DATA", "COMMON", "TUNING",
// "ARCHETYPES", ...) and a path relative to that mount. Comparison ignores case.
//
// Accepted spellings: "DATA:/Levels/X.PLM", "Data:/levels/x.plm", "DATA:\Levels\X.PLM",
// and relative paths such as "Levels\INTROMOVIE.PLM", which live under DATA.
// "." components are dropped and ".." climbs one folder; a path that climbs above its
// mount root, an absolute host path ("/etc/x", "C:/x", "\x") or an empty mount name is
// invalid: the error is logged once when the path is built and every file operation
// on it fails.
#include <string>
#include <vector>

namespace Brenmor::Core {

class VirtualPath {
public:
    VirtualPath() = default;
    VirtualPath(const char* pText);
    VirtualPath(const std::string& sText) : VirtualPath(sText.c_str()) {}

    bool IsValid() const { return m_bValid; }
    bool IsEmpty() const { return m_sText.empty(); }
    // Upper-case mount name without ":/", e.g. "DATA".
    const std::string& GetMount() const { return m_sMount; }
    // The path below the mount with '/' separators, as spelled: "Levels/INTROMOVIE.PLM".
    const std::string& GetDriveRelative() const { return m_sRelative; }
    const std::vector<std::string>& GetComponents() const { return m_components; }
    // Last component ("INTROMOVIE.PLM"); empty for a mount root.
    std::string GetName() const;
    // Text after the last '.' of the name, without the dot; empty when there is none.
    std::string GetExtension() const;
    // The folder holding this path; the mount root is its own parent.
    VirtualPath GetParent() const;
    // This path with one more component (may itself hold '/' or '\').
    VirtualPath Append(const std::string& sChild) const;
    // Canonical text "DATA:/Levels/INTROMOVIE.PLM" (the mount root is "DATA:/").
    const std::string& ToString() const { return m_sText; }
    const char* c_str() const { return m_sText.c_str(); }
    // The text the path was built from, for messages.
    const std::string& GetOriginal() const { return m_sOriginal; }

    // Case-insensitive (ASCII) comparison of mount and components.
    bool operator==(const VirtualPath& other) const;
    bool operator!=(const VirtualPath& other) const { return !(*this == other); }

    // Upper-cases ASCII letters; mount names and comparisons use it.
    static std::string ToUpperAscii(const std::string& sText);
    // Upper case with forward slashes: the key under which two spellings of one path meet
    // ("data:/gui\\a.fls" and "DATA:/GUI/A.FLS").
    static std::string ToLookupKey(const std::string& sText);
    static bool EqualsNoCase(const std::string& a, const std::string& b);
    // The file name of a path text without its folders and its extension
    // ("DATA:/Levels/MAIN/MAIN.PLM" gives "MAIN"); text only, nothing is checked.
    static std::string GetFileStem(const std::string& sPath);

private:
    void Rebuild();

    std::string m_sOriginal;
    std::string m_sMount;
    std::vector<std::string> m_components;
    std::string m_sRelative;
    std::string m_sText;
    bool m_bValid = false;
};

} // namespace Brenmor::Core
