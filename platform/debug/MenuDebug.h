#pragma once
// The engine's developer debug menu: a tree of directories and entries, each entry bound
// to a value the game owns (a float, a bool, an integer, a string enumeration) or to a
// function. Changing a value through the menu clamps it to the entry's range, stores it
// in the bound variable and runs the entry's on-change callback. Headless, nothing is
// drawn: tools and tests walk the tree, find an entry by its path and change it. It also
// keeps whether a restart was asked for after a tuning change that only takes effect on
// restart.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace Brenmor::Core {

class StringEnumeration;
class MenuDebugEntry;

// Runs after the entry's value changed (or, for a function entry, when it is activated).
using MenuDebugCallback = void (*)(MenuDebugEntry& entry, void* pUserData);

class MenuDebugEntry {
public:
    enum class Kind { Directory, Float, Bool, Int, StringEnum, Func };

    MenuDebugEntry(Kind eKind, std::string sName) : m_eKind(eKind), m_sName(std::move(sName)) {}
    MenuDebugEntry(const MenuDebugEntry&) = delete;
    MenuDebugEntry& operator=(const MenuDebugEntry&) = delete;

    Kind GetKind() const { return m_eKind; }
    const std::string& GetName() const { return m_sName; }
    MenuDebugEntry* GetParent() const { return m_pParent; }
    const std::vector<std::unique_ptr<MenuDebugEntry>>& GetChildren() const { return m_children; }
    MenuDebugEntry* FindChild(const std::string& sName) const;

    // Bound values (null for other kinds).
    float* GetFloatPointer() const { return m_pFloat; }
    bool* GetBoolPointer() const { return m_pBool; }
    int32_t* GetIntPointer() const { return m_pInt; }
    StringEnumeration* GetEnumPointer() const { return m_pEnum; }

    // Current values; 0 / false / "" when the entry is of another kind.
    float GetFloat() const;
    bool GetBool() const;
    int32_t GetInt() const;
    const char* GetEnumName() const;
    // The value as the menu shows it ("On", "0.950", "25%", an enumerator's name).
    std::string GetValueText() const;

    // Range and step of a float or integer entry (integers are held exactly in floats).
    float GetMin() const { return m_fMin; }
    float GetMax() const { return m_fMax; }
    float GetStep() const { return m_fStep; }
    // Flags given when the entry was added.
    bool IsReadOnly() const { return m_bReadOnly; }
    bool NeedsRestart() const { return m_bNeedRestart; }
    // Float entries: the value is shown as a percentage of 1 (vibration levels).
    bool IsShownAsPercent() const { return m_bPercent; }
    MenuDebugCallback GetCallback() const { return m_pfnCallback; }
    void* GetUserData() const { return m_pUserData; }

    // Changes the value as the menu does: clamped to the range (floats and integers), an
    // enumeration only to one of its enumerators. The callback runs when the stored
    // value changed. False when nothing changed (same value, read-only, wrong kind, NaN).
    bool SetFloat(float fValue);
    bool SetBool(bool bValue);
    bool SetInt(int32_t iValue);
    bool SetEnumIndex(uint32_t uIndex);
    // One press left (-1) or right (+1): a step down or up, a bool toggled, the previous
    // or next enumerator; a function entry runs on either.
    bool Step(int iDirection);
    // Runs a function entry; false for other kinds.
    bool Activate();

private:
    friend class MenuDebug;

    void Changed();

    Kind m_eKind;
    std::string m_sName;
    MenuDebugEntry* m_pParent = nullptr;
    std::vector<std::unique_ptr<MenuDebugEntry>> m_children; // directories only, in adding order

    float* m_pFloat = nullptr;
    bool* m_pBool = nullptr;
    int32_t* m_pInt = nullptr;
    StringEnumeration* m_pEnum = nullptr;
    float m_fMin = 0.f;
    float m_fMax = 0.f;
    float m_fStep = 0.f;
    MenuDebugCallback m_pfnCallback = nullptr;
    void* m_pUserData = nullptr;
    bool m_bReadOnly = false;
    bool m_bNeedRestart = false; // a change asks for a restart (SetNeedRestart)
    bool m_bPercent = false;
};

class MenuDebug {
public:
    static void SetNeedRestart(bool bNeedRestart);
    static bool GetNeedRestart();
    // Whether the developer debug menu is enabled (shown and taking input).
    static void SetEnable(bool bEnable);
    static bool GetEnable();

    // ---- Building the tree ----
    // Entries are added to the directory opened last (the root when none is open). Opening
    // a directory that exists reopens it; adding an entry whose name exists in the
    // directory replaces that entry, so adding the same entries twice binds them anew.
    static MenuDebugEntry* OpenDirectory(const char* pName);
    // Closes the directory opened last; nothing at the root.
    static void CloseDirectory();
    static MenuDebugEntry* AddFloat(const char* pName, float* pValue, float fMin, float fMax, float fStep,
                                    MenuDebugCallback pfnOnChange = nullptr, void* pUserData = nullptr,
                                    bool bReadOnly = false, bool bNeedRestart = false, bool bPercent = false);
    static MenuDebugEntry* AddBool(const char* pName, bool* pValue, MenuDebugCallback pfnOnChange = nullptr,
                                   void* pUserData = nullptr, bool bReadOnly = false, bool bNeedRestart = false);
    static MenuDebugEntry* AddInt(const char* pName, int32_t* pValue, int32_t iMin, int32_t iMax, int32_t iStep,
                                  MenuDebugCallback pfnOnChange = nullptr, void* pUserData = nullptr,
                                  bool bReadOnly = false, bool bNeedRestart = false);
    static MenuDebugEntry* AddStringEnum(const char* pName, StringEnumeration* pValue,
                                         MenuDebugCallback pfnOnChange = nullptr, void* pUserData = nullptr,
                                         bool bReadOnly = false, bool bNeedRestart = false);
    static MenuDebugEntry* AddFunc(const char* pName, MenuDebugCallback pfnFunc, void* pUserData = nullptr);

    // ---- Reading the tree ----
    static MenuDebugEntry& GetRoot();
    // The entry at a path of names from the root ({"QOR", "FX", "Take snapshot"}); names
    // may hold any character, '/' included. Null when a name is missing.
    static MenuDebugEntry* FindEntry(std::initializer_list<const char*> path);
    // Removes the entry (with everything under it) at the path; false when missing.
    static bool RemoveEntry(std::initializer_list<const char*> path);
    // Empties the tree and closes every directory (shut-down, tests).
    static void Reset();

private:
    static MenuDebugEntry* AddEntry(std::unique_ptr<MenuDebugEntry> pEntry);
    static void SetAction(MenuDebugEntry& entry, MenuDebugCallback pfnCallback, void* pUserData, bool bReadOnly,
                          bool bNeedRestart);
};

} // namespace Brenmor::Core
