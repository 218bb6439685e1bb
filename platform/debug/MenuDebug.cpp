/*
 * Keeps one process-wide tree of named entries that tools and tests build, look up and change
 * without any drawing. The Add functions fill in an entry bound to a caller's variable or function
 * and hand it to AddEntry, which puts it in the directory opened last, so OpenDirectory and
 * CloseDirectory calls must pair up around them. Setters and Step check kind, read-only flag and
 * range, write straight into the bound variable, then go through Changed, which raises the restart
 * flag and runs the callback. Entries own their children but not the variables they point to, so a
 * bound variable must outlive its entry.
 */
#include "platform/debug/MenuDebug.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/core/StringEnumeration.h"

namespace Brenmor::Core {
namespace {
// Raised by Changed and lowered only by SetNeedRestart(false); Reset empties the tree but leaves
// this flag as it is.
bool s_bNeedRestart = false;
// Only stored and handed back: the tree can be built, read and changed while this is false.
bool s_bEnable = false;

MenuDebugEntry& Root()
{
    // Built on the first call, so code that runs during static initialisation can already add
    // entries.
    static MenuDebugEntry s_root(MenuDebugEntry::Kind::Directory, "");
    return s_root;
}

// The directories opened and not yet closed; the last one takes new entries.
std::vector<MenuDebugEntry*>& OpenDirectories()
{
    // These pointers own nothing; the entries belong to their parent's m_children. Whatever
    // destroys an entry has to take it off this list first, as RemoveEntry and Reset do.
    static std::vector<MenuDebugEntry*> s_open;
    return s_open;
}

std::unique_ptr<MenuDebugEntry> NewEntry(MenuDebugEntry::Kind eKind, const char* pName)
{
    // A null name becomes an empty one, because a std::string must not be built from a null
    // pointer.
    return std::make_unique<MenuDebugEntry>(eKind, pName ? pName : "");
}

MenuDebugEntry* CurrentDirectory()
{
    return OpenDirectories().empty() ? &Root() : OpenDirectories().back();
}
} // namespace

void MenuDebug::SetNeedRestart(bool bNeedRestart) { s_bNeedRestart = bNeedRestart; }
bool MenuDebug::GetNeedRestart() { return s_bNeedRestart; }
void MenuDebug::SetEnable(bool bEnable) { s_bEnable = bEnable; }
bool MenuDebug::GetEnable() { return s_bEnable; }

// ---- MenuDebugEntry

MenuDebugEntry* MenuDebugEntry::FindChild(const std::string& sName) const
{
    // Names compare exactly, case included. AddEntry keeps them unique within a directory, so the
    // first match is the only one.
    for (const auto& pChild : m_children)
        if (pChild->m_sName == sName)
            return pChild.get();
    return nullptr;
}

// The getters test the pointer and not the kind. An entry of another kind has a null pointer here,
// and so does one added with a null value; both read as the default.
float MenuDebugEntry::GetFloat() const { return m_pFloat ? *m_pFloat : 0.f; }
bool MenuDebugEntry::GetBool() const { return m_pBool && *m_pBool; }
int32_t MenuDebugEntry::GetInt() const { return m_pInt ? *m_pInt : 0; }
const char* MenuDebugEntry::GetEnumName() const { return m_pEnum ? m_pEnum->GetName() : ""; }

std::string MenuDebugEntry::GetValueText() const
{
    char acText[64] = {};
    switch (m_eKind) {
    case Kind::Float:
        // The percentage is rounded to the nearest whole number: 0.25 shows as 25% and 0.256 as
        // 26%.
        if (m_bPercent)
            std::snprintf(acText, sizeof(acText), "%d%%", static_cast<int>(std::lround(GetFloat() * 100.f)));
        else
            std::snprintf(acText, sizeof(acText), "%.3f", GetFloat());
        return acText;
    case Kind::Bool:
        return GetBool() ? "On" : "Off";
    case Kind::Int:
        std::snprintf(acText, sizeof(acText), "%d", GetInt());
        return acText;
    case Kind::StringEnum:
        return GetEnumName();
    case Kind::Directory:
    case Kind::Func:
        break;
    }
    return "";
}

// Called after the new value is stored, so the callback reads it through the entry. The restart
// flag is raised first, which lets the callback see it or lower it again.
void MenuDebugEntry::Changed()
{
    if (m_bNeedRestart)
        MenuDebug::SetNeedRestart(true);
    if (m_pfnCallback)
        m_pfnCallback(*this, m_pUserData);
}

bool MenuDebugEntry::SetFloat(float fValue)
{
    // NaN has to be refused before the clamp: it compares false with both limits, so std::clamp
    // would return it and it would be stored.
    if (m_eKind != Kind::Float || !m_pFloat || m_bReadOnly || std::isnan(fValue))
        return false;
    fValue = std::clamp(fValue, m_fMin, m_fMax);
    // Compared after clamping, so pushing past a limit is no change: with a range of 0 to 1 and a
    // value of 1, SetFloat(1.5) clamps to 1, returns false and runs no callback.
    if (fValue == *m_pFloat)
        return false;
    *m_pFloat = fValue;
    Changed();
    return true;
}

bool MenuDebugEntry::SetBool(bool bValue)
{
    if (m_eKind != Kind::Bool || !m_pBool || m_bReadOnly || *m_pBool == bValue)
        return false;
    *m_pBool = bValue;
    Changed();
    return true;
}

bool MenuDebugEntry::SetInt(int32_t iValue)
{
    if (m_eKind != Kind::Int || !m_pInt || m_bReadOnly)
        return false;
    // Integer entries share the float range fields, so the limits are cast back here. With a range
    // of 0 to 10, SetInt(15) stores 10.
    iValue = std::clamp(iValue, static_cast<int32_t>(m_fMin), static_cast<int32_t>(m_fMax));
    if (iValue == *m_pInt)
        return false;
    *m_pInt = iValue;
    Changed();
    return true;
}

bool MenuDebugEntry::SetEnumIndex(uint32_t uIndex)
{
    // The closing entry ("The end") is no choice.
    if (m_eKind != Kind::StringEnum || !m_pEnum || m_bReadOnly || !m_pEnum->CheckEnumIsValid(uIndex) ||
        m_pEnum->GetIndex() == uIndex)
        return false;
    m_pEnum->SetIndex(uIndex);
    Changed();
    return true;
}

bool MenuDebugEntry::Step(int iDirection)
{
    // Any direction that is not negative counts as a step up, 0 included.
    const int iSign = iDirection < 0 ? -1 : 1;
    switch (m_eKind) {
    case Kind::Float:
        // SetFloat does the clamping: from 0.95 with a step of 0.1 and a maximum of 1, the first
        // press gives 1 and the next returns false.
        return SetFloat(GetFloat() + static_cast<float>(iSign) * m_fStep);
    case Kind::Bool:
        return SetBool(!GetBool());
    case Kind::Int: {
        // In 64 bits, so a step past the 32-bit range clamps instead of wrapping.
        const int64_t iNext = static_cast<int64_t>(GetInt()) + iSign * static_cast<int64_t>(m_fStep);
        return SetInt(static_cast<int32_t>(std::clamp<int64_t>(iNext, static_cast<int64_t>(m_fMin),
                                                               static_cast<int64_t>(m_fMax))));
    }
    case Kind::StringEnum:
        // Stepping left stops at the first enumerator instead of wrapping round, as subtracting 1
        // from index 0 would give no valid index. On the right, the validity test in SetEnumIndex
        // stops the step.
        if (!m_pEnum || (iSign < 0 && m_pEnum->GetIndex() == 0))
            return false;
        return SetEnumIndex(m_pEnum->GetIndex() + iSign);
    case Kind::Func:
        return Activate();
    case Kind::Directory:
        break;
    }
    return false;
}

bool MenuDebugEntry::Activate()
{
    // A function entry runs its callback directly and not through Changed, so it never raises the
    // restart flag.
    if (m_eKind != Kind::Func || !m_pfnCallback)
        return false;
    m_pfnCallback(*this, m_pUserData);
    return true;
}

// ---- MenuDebug: building

MenuDebugEntry* MenuDebug::AddEntry(std::unique_ptr<MenuDebugEntry> pEntry)
{
    MenuDebugEntry* pDirectory = CurrentDirectory();
    pEntry->m_pParent = pDirectory;
    // Taken before the move, since pEntry is null afterwards while the name comparison and the
    // return value still need the entry.
    MenuDebugEntry* pAdded = pEntry.get();
    auto& children = pDirectory->m_children;
    auto it = std::find_if(children.begin(), children.end(),
                           [&](const auto& pChild) { return pChild->m_sName == pAdded->m_sName; });
    // Replacing destroys the old entry with all its children, so pointers kept from an earlier Add
    // call with this name are no longer valid.
    if (it != children.end())
        *it = std::move(pEntry); // same name: the new binding replaces the old one in place
    else
        children.push_back(std::move(pEntry));
    return pAdded;
}

MenuDebugEntry* MenuDebug::OpenDirectory(const char* pName)
{
    const std::string sName = pName ? pName : "";
    MenuDebugEntry* pDirectory = CurrentDirectory()->FindChild(sName);
    // A value or function entry of the same name cannot hold children, so a new directory takes
    // its place.
    if (!pDirectory || pDirectory->m_eKind != MenuDebugEntry::Kind::Directory)
        pDirectory = AddEntry(NewEntry(MenuDebugEntry::Kind::Directory, sName.c_str()));
    // Pushed for a reopened directory too: each OpenDirectory needs its own CloseDirectory.
    OpenDirectories().push_back(pDirectory);
    return pDirectory;
}

void MenuDebug::CloseDirectory()
{
    if (!OpenDirectories().empty())
        OpenDirectories().pop_back();
}

void MenuDebug::SetAction(MenuDebugEntry& entry, MenuDebugCallback pfnCallback, void* pUserData, bool bReadOnly,
                          bool bNeedRestart)
{
    entry.m_pfnCallback = pfnCallback;
    entry.m_pUserData = pUserData;
    entry.m_bReadOnly = bReadOnly;
    entry.m_bNeedRestart = bNeedRestart;
}

MenuDebugEntry* MenuDebug::AddFloat(const char* pName, float* pValue, float fMin, float fMax, float fStep,
                                    MenuDebugCallback pfnOnChange, void* pUserData, bool bReadOnly,
                                    bool bNeedRestart, bool bPercent)
{
    auto pEntry = NewEntry(MenuDebugEntry::Kind::Float, pName);
    pEntry->m_pFloat = pValue;
    // Limits given in the wrong order are swapped, because std::clamp requires the low one first:
    // 1 and 0 become 0 to 1. The bound value itself is not clamped until it is next set.
    pEntry->m_fMin = std::min(fMin, fMax);
    pEntry->m_fMax = std::max(fMin, fMax);
    pEntry->m_fStep = fStep;
    pEntry->m_bPercent = bPercent;
    SetAction(*pEntry, pfnOnChange, pUserData, bReadOnly, bNeedRestart);
    return AddEntry(std::move(pEntry));
}

MenuDebugEntry* MenuDebug::AddBool(const char* pName, bool* pValue, MenuDebugCallback pfnOnChange, void* pUserData,
                                   bool bReadOnly, bool bNeedRestart)
{
    auto pEntry = NewEntry(MenuDebugEntry::Kind::Bool, pName);
    pEntry->m_pBool = pValue;
    SetAction(*pEntry, pfnOnChange, pUserData, bReadOnly, bNeedRestart);
    return AddEntry(std::move(pEntry));
}

MenuDebugEntry* MenuDebug::AddInt(const char* pName, int32_t* pValue, int32_t iMin, int32_t iMax, int32_t iStep,
                                  MenuDebugCallback pfnOnChange, void* pUserData, bool bReadOnly, bool bNeedRestart)
{
    auto pEntry = NewEntry(MenuDebugEntry::Kind::Int, pName);
    pEntry->m_pInt = pValue;
    pEntry->m_fMin = static_cast<float>(std::min(iMin, iMax));
    pEntry->m_fMax = static_cast<float>(std::max(iMin, iMax));
    pEntry->m_fStep = static_cast<float>(iStep);
    SetAction(*pEntry, pfnOnChange, pUserData, bReadOnly, bNeedRestart);
    return AddEntry(std::move(pEntry));
}

MenuDebugEntry* MenuDebug::AddStringEnum(const char* pName, StringEnumeration* pValue, MenuDebugCallback pfnOnChange,
                                         void* pUserData, bool bReadOnly, bool bNeedRestart)
{
    auto pEntry = NewEntry(MenuDebugEntry::Kind::StringEnum, pName);
    pEntry->m_pEnum = pValue;
    SetAction(*pEntry, pfnOnChange, pUserData, bReadOnly, bNeedRestart);
    return AddEntry(std::move(pEntry));
}

MenuDebugEntry* MenuDebug::AddFunc(const char* pName, MenuDebugCallback pfnFunc, void* pUserData)
{
    auto pEntry = NewEntry(MenuDebugEntry::Kind::Func, pName);
    SetAction(*pEntry, pfnFunc, pUserData, false, false);
    return AddEntry(std::move(pEntry));
}

// ---- MenuDebug: reading

MenuDebugEntry& MenuDebug::GetRoot() { return Root(); }

MenuDebugEntry* MenuDebug::FindEntry(std::initializer_list<const char*> path)
{
    // An empty path yields the root. A path through a value or function entry ends in null, as
    // those have no children.
    MenuDebugEntry* pEntry = &Root();
    for (const char* pName : path) {
        pEntry = pEntry->FindChild(pName ? pName : "");
        if (!pEntry)
            return nullptr;
    }
    return pEntry;
}

bool MenuDebug::RemoveEntry(std::initializer_list<const char*> path)
{
    MenuDebugEntry* pEntry = FindEntry(path);
    if (!pEntry || pEntry == &Root())
        return false;
    // A directory still open for adding (or one below it) closes with it.
    auto& open = OpenDirectories();
    // Looks for the first open directory that is the removed entry or lies below it, by walking up
    // its parents. Each open directory is a child of the one before it, so all later ones go too.
    // With A and A/B open, removing A/B leaves A open, and removing A closes both.
    for (size_t i = 0; i < open.size(); ++i) {
        bool bUnder = false;
        for (const MenuDebugEntry* p = open[i]; p && !bUnder; p = p->GetParent())
            bUnder = p == pEntry;
        if (bUnder) {
            open.resize(i);
            break;
        }
    }
    // The erase frees the entry and everything under it, so it comes after the walk above, which
    // still reads those entries. The parent is not null, as the root was turned away earlier.
    auto& siblings = pEntry->m_pParent->m_children;
    siblings.erase(std::find_if(siblings.begin(), siblings.end(), [&](const auto& p) { return p.get() == pEntry; }));
    return true;
}

void MenuDebug::Reset()
{
    // The open list goes first, since its pointers refer to entries that the next line destroys.
    OpenDirectories().clear();
    Root().m_children.clear();
}

} // namespace Brenmor::Core
