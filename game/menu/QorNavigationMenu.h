#pragma once
// The declaration side of the game's list menus: a menu is declared in a Lua table (its
// title, items, camera and callbacks) and reads it with Create. Menus that read more keys
// override SetScriptLua, call this version first, and name their keys in
// GetDeclarationKeys so that the declaration check knows them.
//
// Declaration table, every key optional; a key of the wrong Lua type counts as missing and
// leaves the default:
//   Loca = <int>, Items = { {item}, ... }, WantedCamera = "<camera>",
//   CancelCallback = "<lua code>", StartCallback = "<lua code>"
// A key the menu does not know (a typing mistake) is reported as a warning with the
// declaration file and line; it changes nothing.
#include "game/menu/QorLuaMemberFunction.h"
#include "game/menu/QorNavigationMenuItem.h"
#include "platform/gui/HudNode.h"
#include "platform/gui/QMUMenuBase.h"

#include <string>
#include <vector>

class QorNavigationMenu : public QMUMenuBase, public QorLuaBoundObject {
public:
    QorNavigationMenu() = default;

    // The GUI resources every navigation menu shares, one set for the whole program: made
    // with the game managers, released with them. A second Init logs an error and returns
    // 0x10000; otherwise 0 or the status of the step that failed.
    static int InitFlashResources();
    // Unlinks and drops the shared resources. Returns 0.
    static int ReleaseFlashResources();
    // The navigation node "NavigationMenu" and the information node "NavigationInfo", both
    // under the GUI manager's menu root node while they exist.
    static Brenmor::Graphics::HudNode* GetNavigationFlash() { return s_pNavigationFlash.Get(); }
    static Brenmor::Graphics::HudNode* GetNavigationInfo() { return s_pNavigationInfo.Get(); }

    // Runs the Lua file when one is given (its failing status is returned at once and
    // nothing is read), then, when a table name is given, opens that table, reads it with
    // SetScriptLua and closes it. Returns 0 or the file's status.
    virtual int Create(const char* pTableName, const char* pLuaFile);
    // Reads the script host's open table, in this order: "Loca", "Items", "WantedCamera",
    // "CancelCallback", "StartCallback".
    virtual bool SetScriptLua();
    // The keys SetScriptLua reads; derived menus add theirs.
    virtual void GetDeclarationKeys(std::vector<std::string>& keys) const;

    int GetItemCount() const { return static_cast<int>(m_aItems.size()); }
    QorNavigationMenuItem* GetItem(int iIndex)
    {
        return iIndex >= 0 && iIndex < GetItemCount() ? &m_aItems[static_cast<size_t>(iIndex)] : nullptr;
    }

    // The list behaviour the in-race menus use. Open shows the title and item lines on the
    // shared navigation scene, then opens the menu base; the selection moves with Up and
    // Down (over items without a callback too), Validate runs the selected item's action,
    // Cancel runs the close callback (none: back to the menu below).
    void Open() override;
    void Close() override;
    void MoveUp() override;
    void MoveDown() override;
    void Validate() override;
    void Cancel() override;
    // Moves the selection (clamped to the items), refreshes the item lines, then
    // OnSelectionChanged.
    void ChangeSelection(int iIndex);
    virtual void OnSelectionChanged() {}
    // Writes the legend text into "TXT_Navigation" of the shared navigation scene.
    void RefreshButtonLegend();
    int GetSelectedIndex() const { return m_iSelected; }
    // The item lines as shown (tests and the run log read them).
    const std::vector<std::u16string>& GetItemLines() const { return m_aItemLines; }

    int m_iSelected = 0;
    std::u16string m_sLegend;
    int m_iTitle = -1; // localisation id; -1 unset
    std::vector<QorNavigationMenuItem> m_aItems;
    Brenmor::CallbackPtr m_pCancelCallback; // none: Cancel returns to the previous menu
    Brenmor::CallbackPtr m_pStartCallback;

protected:
    void RefreshItemLines();
    std::vector<std::u16string> m_aItemLines;

private:
    static inline Brenmor::StrongPtr<Brenmor::Graphics::HudNode> s_pNavigationFlash;
    static inline Brenmor::StrongPtr<Brenmor::Graphics::HudNode> s_pNavigationInfo;

    // Warns about keys of the open declaration table (and of its item tables) that no
    // reader knows, with the file and the line where the key first appears.
    void ReportUnknownKeys(const char* pTableName, const char* pLuaFile) const;
};
