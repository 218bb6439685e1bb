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
#include "game/common/QorMemberCallback.h"
#include "game/menu/framework/QorLuaMemberFunction.h"
#include "game/menu/framework/QorNavigationMenuItem.h"
#include "platform/gui/FlashRenderer.h"
#include "platform/gui/HudNode.h"
#include "platform/gui/QMUMenuBase.h"

#include <memory>
#include <string>
#include <vector>

class QorNavigationSubmenu;

class QorNavigationMenu : public QMUMenuBase, public QorLuaBoundObject {
public:
    // Title cells of the strip ("Titre0" to "Titre5") and the items shown in full (cells 1 to 4).
    static constexpr int kTitleCellCount = 6;
    static constexpr int kFullCellCount = 4;

    QorNavigationMenu();
    ~QorNavigationMenu() override;

    // The GUI resources every navigation menu shares, one set for the whole program: made
    // with the game managers, released with them. A second Init logs an error and returns
    // 0x10000; otherwise 0 or the status of the step that failed.
    static int InitFlashResources();
    // Unlinks and drops the shared resources. Returns 0.
    static int ReleaseFlashResources();

    // Reads the declaration file when one is given, as data in the Lua sandbox (bounded in
    // work and memory; no library that reaches outside), and keeps the table named
    // pTableName from it as a data copy in the script host under that name. A file that
    // does not run, or whose table is missing or not a table of item tables, is refused
    // with an error naming the file: the menu keeps what it had (no items when new) and
    // the game goes on.
    // When a table name is given, that table is then read with SetScriptLua, and every
    // item action is checked (CheckActions) when action tables were set; an action that
    // was never checked does nothing when picked. Returns 0.
    virtual int Create(const char* pTableName, const char* pLuaFile);
    // The published tables (and, when not empty, the function names) item actions may call.
    void SetActionTables(std::vector<std::string> tables, std::vector<std::string> functions = {});
    // Checks every item, cancel and start action of the menu against the action tables:
    // a refused action is logged with the file and line and removed (the item does
    // nothing). Returns how many were refused.
    int CheckActions(const char* pTableName, const char* pLuaFile);
    // Whether the last Create refused its declaration file.
    bool IsDeclarationRefused() const { return m_bDeclarationRefused; }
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

    // The horizontal strip: six title cells ("Titre0" to "Titre5") show the items from
    // first - 1 to first + 4, so cells 1 to 4 show four items in full and cells 0 and 5 their
    // neighbours. Left and right move the selection without wrapping around; up and down are
    // the input handler's. A binding the menu made itself on a list input takes the place of
    // the list behaviour.
    void Open() override;
    void Close() override;
    void MoveLeft() override;
    void MoveRight() override;
    void Validate() override;
    void Cancel() override;
    Brenmor::StringId GetWantedCamera() const override;

    // Moves the selection (clamped, no wrap-around), scrolls the window, redraws the items
    // and, when the selection changed, calls OnSelectionChanged and plays the moves.
    void ChangeSelection(int iIndex);
    // Redraws the title cells, the selection dots and the information line with index
    // (clamped) as the selection. 0, or the status of a dot that could not be made.
    int RefreshItems(int iIndex);
    // Writes the legend (the active submenu's while there is one) into "TXT_Navigation". Over
    // an item that Validate would not act on (greyed out), the legend's Validate entry is left
    // out; it comes back with the selection on an active item.
    void RefreshButtonLegend();
    // The legend as last written (what "TXT_Navigation" shows).
    const std::u16string& GetShownLegend() const { return m_sShownLegend; }
    // Whether Validate acts on the selection: a Validate binding the menu made itself, else
    // the selected item's action. Menus whose own Validate acts otherwise say so.
    virtual bool OffersValidate() const;
    // The legend without its "%%Validate%% <text>" entry.
    static std::u16string WithoutValidate(const std::u16string& sLegend);

    // A submenu opens out of the selected title: PlayOpenAnimation plays the title's opening
    // and ends in the submenu's Open; the submenu's Close ends in PlayCloseAnimation, which
    // invokes the callback at once and forgets the submenu when the title's animation ends.
    virtual void PlayOpenAnimation(QorNavigationSubmenu* pSubmenu);
    virtual void PlayCloseAnimation(Brenmor::CallbackPtr pCallback);
    virtual const std::u16string& GetButtonLegendText() const;
    virtual void SetActiveSubmenu(QorNavigationSubmenu* pSubmenu);
    // What belongs to the selected item (an option page, a preview); nothing in the base.
    virtual void OnSelectionChanged() {}
    // The declared cancel callback, else back to the previous menu.
    virtual void OnCancel();

    QorNavigationSubmenu* GetActiveSubmenu() const { return m_pActiveSubmenu; }
    // A submenu going away while its owner lives: the owner no longer shows or closes it.
    void ForgetSubmenu(const QorNavigationSubmenu* pSubmenu)
    {
        if (m_pActiveSubmenu == pSubmenu)
            m_pActiveSubmenu = nullptr;
    }
    // Expires with the menu: what a submenu checks before telling it anything.
    std::weak_ptr<const int> GetMenuLife() const { return m_pMenuLife; }
    int GetSelectedIndex() const { return m_iSelected; }
    int GetFirstVisibleIndex() const { return m_iFirstVisible; }
    // What the strip shows, item by item (the selected one between "> " and " <"); tests,
    // scripts (QorMenu.Lines) and the run log read them.
    const std::vector<std::u16string>& GetItemLines() const { return m_aItemLines; }

    // The shared GUI resources (null before InitFlashResources and after the release).
    static Brenmor::Graphics::HudNode* GetNavigationFlash() { return s_pNavigationFlash.Get(); }
    static Brenmor::Graphics::HudNode* GetNavigationInfo() { return s_pNavigationInfo.Get(); }
    static Brenmor::Graphics::FlashRenderer* GetOptionsInfoFlash() { return s_pOptionsInfoFlash.Get(); }
    static Brenmor::Graphics::HudNode* GetMenuNode() { return s_pMenuNode.Get(); }
    static Brenmor::Graphics::HudNode* GetListNode() { return s_pListNode.Get(); }
    static Brenmor::Graphics::HudNode* GetSelectionNode() { return s_pSelectionNode.Get(); }
    static Brenmor::Graphics::FlashRenderer* GetHorizontalFlash() { return s_pHorizontalFlash.Get(); }
    static Brenmor::Graphics::HudStack* GetSelectionDotStack() { return s_pSelectionDotStack.Get(); }
    static const std::vector<Brenmor::Graphics::FlashRendererPtr>& GetSelectionDots() { return s_SelectionDots; }

    int m_iSelected = 0;
    int m_iFirstVisible = 0;
    // "%%Cancel%% <back>   %%Validate%% <validate>" at construction.
    std::u16string m_sLegend;
    int m_iTitle = -1; // localisation id; -1 unset
    std::vector<QorNavigationMenuItem> m_aItems;
    Brenmor::CallbackPtr m_pCancelCallback; // none: Cancel returns to the previous menu
    Brenmor::CallbackPtr m_pStartCallback;  // read from the declaration and kept
    QorNavigationSubmenu* m_pActiveSubmenu = nullptr; // not owned
    QorLifeToken m_pMenuLife = QorMakeLifeToken();

protected:
    std::vector<std::u16string> m_aItemLines;

private:
    static inline Brenmor::StrongPtr<Brenmor::Graphics::FlashRenderer> s_pOptionsInfoFlash;
    static inline Brenmor::StrongPtr<Brenmor::Graphics::HudNode> s_pNavigationFlash;
    static inline Brenmor::StrongPtr<Brenmor::Graphics::HudNode> s_pMenuNode;
    static inline Brenmor::StrongPtr<Brenmor::Graphics::HudNode> s_pListNode;
    static inline Brenmor::StrongPtr<Brenmor::Graphics::HudNode> s_pSelectionNode;
    static inline Brenmor::StrongPtr<Brenmor::Graphics::FlashRenderer> s_pHorizontalFlash;
    static inline Brenmor::StrongPtr<Brenmor::Graphics::HudNode> s_pNavigationInfo;
    static inline Brenmor::Graphics::FlashRenderer::Desc* s_pSelectionDotDesc = nullptr; // owned
    static inline Brenmor::StrongPtr<Brenmor::Graphics::HudStack> s_pSelectionDotStack;
    static inline std::vector<Brenmor::Graphics::FlashRendererPtr> s_SelectionDots;

    // The first item shown in full for a selection, as the strip opens on it.
    int ComputeFirstVisible(int iSelection) const;
    // The item's title with arrows towards its neighbours ("\u25C4 title \u25BA").
    std::u16string GetArrowedTitle(int iIndex) const;
    void RefreshItemLines();
    // End of the title's closing animation: the strip rests on the selected cell and the
    // submenu is forgotten.
    void OnCloseAnimationEnded(int32_t iCell);
    // The pending end of the closing animation on the shared strip; disarmed when the menu
    // goes first, since the shared scene outlives every menu.
    Brenmor::CallbackPtr m_pCloseAnimationEnd;

    // Warns about keys of the open declaration table (and of its item tables) that no
    // reader knows, with the file and the line where the key first appears.
    void ReportUnknownKeys(const char* pTableName, const char* pLuaFile) const;
    // Runs the declaration file in the sandbox and stores its table; false when refused.
    bool ReadDeclaration(const char* pTableName, const char* pLuaFile);

    std::u16string m_sShownLegend;
    std::vector<std::string> m_asActionTables;
    std::vector<std::string> m_asActionFunctions;
    bool m_bDeclarationRefused = false;
};
