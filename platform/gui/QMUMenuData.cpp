/*
 * Walks the debug-menu tree on menu inputs, holding its place as directory names rather than
 * pointers, so entries may vanish between two inputs. The debug input passes through OnFrameInputs
 * and ToggleFromInput to Pop, which resets the place and gives the one screen to the GUI manager.
 * Validate and Cancel then move through m_path and m_selections, which grow and shrink together:
 * one saved line for each directory opened. Entry lookups and the path text go through
 * CurrentDirectory, which first cuts off names that no longer resolve.
 */
#include "platform/gui/QMUMenuData.h"

#include <lua.hpp>

#include <cstring>

#include "platform/core/Log.h"
#include "platform/debug/MenuDebug.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/input/InputManager.h"
#include "platform/input/InputTypes.h"
#include "platform/lua/LuaScript.h"

using Brenmor::Core::MenuDebug;
using Brenmor::Core::MenuDebugEntry;

namespace {

constexpr const char* kScreenName = "Debug";

// Words for the log only: a Bool and the other kinds that hold a value share one word.
const char* KindText(MenuDebugEntry::Kind eKind)
{
    switch (eKind) {
    case MenuDebugEntry::Kind::Directory:
        return "directory";
    case MenuDebugEntry::Kind::Func:
        return "function";
    default:
        return "value";
    }
}

} // namespace

QMUMenuData::QMUMenuData()
{
    SetName(kScreenName);
    SetDepthLevel(4);
}

QMUMenuData& QMUMenuData::GetDebugScreen()
{
    // Kept for the whole process and never destroyed: the GUI manager and the handler stack
    // may go first at exit.
    static QMUMenuData* s_pScreen = new QMUMenuData();
    return *s_pScreen;
}

bool QMUMenuData::IsAllowed()
{
    lua_State* L = Brenmor::Core::LuaScript::GetInstance()->GetState();
    if (!L)
        return false;
    lua_getglobal(L, "Engine");
    bool bAllowed = false;
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "AllowMenuDebug");
        // In Lua every value but nil and false counts as true, so without the type check
        // AllowMenuDebug = 0 would allow the menu.
        bAllowed = lua_isboolean(L, -1) && lua_toboolean(L, -1);
        lua_pop(L, 1);
    }
    // lua_getglobal pushes a value even when Engine is not set (nil), so this pop is needed on
    // both paths to leave the Lua stack as it was found.
    lua_pop(L, 1);
    return bAllowed;
}

bool QMUMenuData::Pop(const char* pMenuName, int iDepthLevel)
{
    const char* const pFunction = "QMUMenuData::Pop";
    if (!pMenuName || std::strcmp(pMenuName, "Main") != 0) {
        QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, pFunction, "no engine menu \"%s\"", pMenuName ? pMenuName : "");
        return false;
    }
    if (!IsAllowed()) {
        QMU_LOG_FN(Brenmor::Core::LOG_WARNING, 0, pFunction,
                   "the debug menu is not allowed (Engine.AllowMenuDebug is not true)");
        return false;
    }
    QMUMenuData& screen = GetDebugScreen();
    QMUGuiManager* pGui = QMUGuiManager::GetInstance();
    if (pGui->IsMenuInStack(&screen)) {
        QMU_LOG_FN(Brenmor::Core::LOG_INFO, 0, pFunction, "the debug menu is open already");
        return false;
    }
    // The screen object outlives each visit and still holds the last place, so the reset comes
    // before OpenMenu. A reopening that does not pass through here, after a menu above it was
    // popped, keeps the place.
    screen.m_path.clear();
    screen.m_selections.clear();
    screen.m_iSelected = 0;
    screen.SetDepthLevel(iDepthLevel);
    pGui->OpenMenu(&screen);
    return true;
}

bool QMUMenuData::ToggleFromInput()
{
    QMUMenuData& screen = GetDebugScreen();
    QMUGuiManager* pGui = QMUGuiManager::GetInstance();
    if (pGui->GetTopMenu() == &screen) {
        pGui->PopBack();
        return true;
    }
    // Both cases are tested here first because Pop would write a log line for them.
    if (pGui->IsMenuInStack(&screen) || !IsAllowed())
        return false; // a debug input of a player whose configuration has no debug menu does nothing
    return Pop("Main", 4);
}

void QMUMenuData::OnFrameInputs(const Brenmor::Input::InputManager& input)
{
    if (input.IsEventPressed(Brenmor::Input::INPUT_MENU_DEBUG))
        ToggleFromInput();
}

void QMUMenuData::Open()
{
    // While the debug menu takes the inputs, the cars' controllers stand aside.
    MenuDebug::SetEnable(true);
    // Clamps the kept line again: the directory may have lost entries while another menu covered
    // this one.
    Select(m_iSelected);
    QMU_LOG(Brenmor::Core::LOG_INFO, 0, "debug menu: open at \"%s\"", GetPathText().c_str());
    QMUMenuBase::Open();
}

void QMUMenuData::Close()
{
    MenuDebug::SetEnable(false);
    QMU_LOG(Brenmor::Core::LOG_INFO, 0, "debug menu: closed");
    QMUMenuBase::Close();
}

// Follows the names down from the root and stops at the first one that is missing or no longer a
// directory. With the path A, B, C and B gone, it stops at depth 1: the path becomes A, one saved
// line remains and the selection returns to 0.
MenuDebugEntry& QMUMenuData::CurrentDirectory()
{
    MenuDebugEntry* pDirectory = &MenuDebug::GetRoot();
    size_t uDepth = 0;
    for (; uDepth < m_path.size(); ++uDepth) {
        MenuDebugEntry* pChild = pDirectory->FindChild(m_path[uDepth]);
        if (!pChild || pChild->GetKind() != MenuDebugEntry::Kind::Directory)
            break;
        pDirectory = pChild;
    }
    if (uDepth < m_path.size()) {
        // the directory went away under the screen: show the deepest one still there
        m_path.resize(uDepth);
        m_selections.resize(uDepth);
        m_iSelected = 0;
    }
    return *pDirectory;
}

// The const form can also shorten the path and reset the selection, so GetLines and GetPathText
// may change the screen's state.
const MenuDebugEntry& QMUMenuData::CurrentDirectory() const
{
    return const_cast<QMUMenuData*>(this)->CurrentDirectory();
}

MenuDebugEntry* QMUMenuData::SelectedEntry()
{
    // This call comes before the range test because it may reset m_iSelected. The test then gives
    // null for an empty directory or a line past its end.
    const auto& children = CurrentDirectory().GetChildren();
    return m_iSelected >= 0 && m_iSelected < static_cast<int>(children.size()) ? children[m_iSelected].get() : nullptr;
}

// Clamps instead of wrapping: with three entries, -1 gives 0 and 3 gives 2. An empty directory
// gives 0, which SelectedEntry answers with null.
void QMUMenuData::Select(int iIndex)
{
    const int iCount = static_cast<int>(CurrentDirectory().GetChildren().size());
    m_iSelected = iCount == 0 ? 0 : (iIndex < 0 ? 0 : (iIndex >= iCount ? iCount - 1 : iIndex));
}

// Reads the value at the time of the call, so after a Step the log shows the new one.
void QMUMenuData::Tell(const char* pWhat, const MenuDebugEntry& entry) const
{
    const std::string sValue = entry.GetValueText();
    QMU_LOG(Brenmor::Core::LOG_INFO, 0, "debug menu: %s %s \"%s\"%s%s", pWhat, KindText(entry.GetKind()),
            entry.GetName().c_str(), sValue.empty() ? "" : " = ", sValue.c_str());
}

void QMUMenuData::MoveUp()
{
    // At either end of the list the selection stays where it is and the sound still plays.
    Select(m_iSelected - 1);
    QMUGuiManager::GetInstance()->PlaySound();
}

void QMUMenuData::MoveDown()
{
    Select(m_iSelected + 1);
    QMUGuiManager::GetInstance()->PlaySound();
}

void QMUMenuData::MoveLeft()
{
    if (MenuDebugEntry* pEntry = SelectedEntry(); pEntry && pEntry->Step(-1))
        Tell("changed", *pEntry);
}

void QMUMenuData::MoveRight()
{
    if (MenuDebugEntry* pEntry = SelectedEntry(); pEntry && pEntry->Step(+1))
        Tell("changed", *pEntry);
}

void QMUMenuData::Validate()
{
    MenuDebugEntry* pEntry = SelectedEntry();
    if (!pEntry)
        return;
    switch (pEntry->GetKind()) {
    case MenuDebugEntry::Kind::Directory:
        m_path.push_back(pEntry->GetName());
        m_selections.push_back(m_iSelected);
        m_iSelected = 0;
        QMU_LOG(Brenmor::Core::LOG_INFO, 0, "debug menu: open \"%s\"", GetPathText().c_str());
        break;
    case MenuDebugEntry::Kind::Func:
        // Logged before the call, so the entry is not read again after its function has run.
        Tell("run", *pEntry);
        pEntry->Activate();
        break;
    case MenuDebugEntry::Kind::Bool:
        if (pEntry->Step(+1))
            Tell("changed", *pEntry);
        break;
    default:
        break; // values change with Left and Right
    }
}

void QMUMenuData::Cancel()
{
    CurrentDirectory(); // drops names that went away
    // Tested after the trimming: with A/B shown and B gone, the path is already down to A, and
    // Cancel goes on up to the top.
    if (m_path.empty()) {
        QMUGuiManager::GetInstance()->PopBack();
        return;
    }
    m_path.pop_back();
    const int iBack = m_selections.empty() ? 0 : m_selections.back();
    if (!m_selections.empty())
        m_selections.pop_back();
    // Must follow the pop, since Select clamps against the directory now shown; the saved line may
    // lie past its end if entries were removed meanwhile.
    Select(iBack);
    QMU_LOG(Brenmor::Core::LOG_INFO, 0, "debug menu: back to \"%s\"", GetPathText().c_str());
}

std::vector<std::string> QMUMenuData::GetLines() const
{
    std::vector<std::string> lines;
    // Fetched before the loop because it may reset m_iSelected, which decides where the marker
    // goes.
    const auto& children = CurrentDirectory().GetChildren();
    for (size_t i = 0; i < children.size(); ++i) {
        const MenuDebugEntry& entry = *children[i];
        std::string sLine = static_cast<int>(i) == m_iSelected ? "> " : "  ";
        sLine += entry.GetName();
        if (entry.GetKind() == MenuDebugEntry::Kind::Directory)
            sLine += "/";
        else if (entry.GetKind() == MenuDebugEntry::Kind::Func)
            sLine += "()";
        else
            sLine += ": " + entry.GetValueText();
        lines.push_back(std::move(sLine));
    }
    return lines;
}

std::string QMUMenuData::GetPathText() const
{
    // Called only for its trimming, so that the text names no directory that has gone.
    CurrentDirectory();
    std::string sPath;
    for (const std::string& sName : m_path)
        sPath += (sPath.empty() ? "" : "/") + sName;
    return sPath;
}
