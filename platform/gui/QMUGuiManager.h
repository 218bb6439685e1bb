#pragma once
// The engine's GUI: the menu stack, transitions, the HUD root nodes and the per-frame
// animation update that runs due end callbacks.
#include "platform/core/Callback.h"
#include "platform/core/StringId.h"
#include "platform/gui/HudWidgets.h"

#include <vector>

class QMUMenuBase;

class QMUGuiManager {
public:
    static QMUGuiManager* GetInstance();
    // The instance when one exists (no creation).
    static QMUGuiManager* GetExistingInstance();
    // Drops the instance (menus are not owned; they are only forgotten). Tests.
    static void ResetInstance();

    // Scale of the whole GUI on screen (1 = the 1920 x 1080 virtual screen).
    static float s_fGuiScaleFactor;
    // The wanted camera of menus that want none.
    static const Brenmor::StringId s_sNoCamera;

    // Closes the current top menu (it stays on the stack), pushes the menu and opens it.
    void OpenMenu(QMUMenuBase* pMenu);
    // Closes the top menu, takes it off the stack and opens the one below again.
    void PopBack();
    // Closes the top menu and takes it off the stack; the one below stays closed.
    void CloseCurrentMenu();
    // Closes and forgets every menu, top first.
    void CloseAllMenus();
    // Takes a menu off the stack without calling it (a menu being deleted).
    void ForgetMenu(QMUMenuBase* pMenu);

    QMUMenuBase* GetTopMenu() const { return m_menus.empty() ? nullptr : m_menus.back(); }
    size_t GetMenuCount() const { return m_menus.size(); }
    bool IsMenuInStack(const QMUMenuBase* pMenu) const;

    // A menu reports that its own opening or closing animation has ended.
    void MenuOpened(QMUMenuBase* pMenu);
    void MenuClosed(QMUMenuBase* pMenu);
    enum class MenuState { Unknown, Opening, Opened, Closing, Closed };
    MenuState GetMenuState(const QMUMenuBase* pMenu) const;

    // A level change or a scene change is under way (nestable).
    void StartTransition() { ++m_iTransitionDepth; }
    void EndTransition()
    {
        if (m_iTransitionDepth > 0)
            --m_iTransitionDepth;
    }
    bool IsInTransition() const { return m_iTransitionDepth > 0; }

    // Keeps the in-game (pause) menu from opening, e.g. during a countdown or in the front end.
    void SetBlockInGameMenu(bool bBlock) { m_bBlockInGameMenu = bBlock; }
    bool IsInGameMenuBlocked() const { return m_bBlockInGameMenu; }
    // The in-game (pause) menu: the menu the pause input opens over a running level. Set by
    // the level's race (not owned); a menu deleted while it fills the slot empties it.
    void SetPauseMenu(QMUMenuBase* pMenu) { m_pPauseMenu = pMenu; }
    QMUMenuBase* GetPauseMenu() const { return m_pPauseMenu; }
    // Opens the pause menu when there is one, the in-game menu is not blocked, no menu is on
    // the stack, no prompt is shown and no transition runs. True when it opened.
    bool OpenInGameMenu();
    // The pause menu is on the stack (open, or under a menu it opened).
    bool IsInGameMenuInStack() const { return m_pPauseMenu && IsMenuInStack(m_pPauseMenu); }

    // Roots: everything hangs under the GUI root; menus under the menu root, the race HUD
    // under the HUD root, overlays (voice chat, loading) under the overlay root.
    Brenmor::Graphics::HudItemList* GetRootNode() const { return m_pRoot.Get(); }
    Brenmor::Graphics::HudNode* GetMenuRootNode() const { return m_pMenuRoot.Get(); }
    Brenmor::Graphics::HudNode* GetHudRootNode() const { return m_pHudRoot.Get(); }
    Brenmor::Graphics::HudNode* GetOverlayRootNode() const { return m_pOverlayRoot.Get(); }
    // Drawing lists by number: -1 is the GUI root itself (drawn over everything: the save
    // icon, the voice-chat microphone); 0 to kHudItemListCount - 1 are lists under the HUD
    // root, made when first asked for (list 0 carries the 3D lists). Null for other numbers.
    static constexpr int kHudItemListCount = 4;
    Brenmor::Graphics::HudItemList* GetHudItemList(int iList);
    void ShowHud(bool bShow) { m_pHudRoot->SetVisible(bShow); }
    bool IsHudShown() const { return m_pHudRoot->IsVisible(); }

    // Plays an interface sound as a 2D event; the move sound by default. Returns the
    // audio instance, 0 when none started.
    static constexpr const char* kMoveSound = "GUI/SecondaryMove";
    uint32_t PlaySound(const char* pEventPath = kMoveSound);

    // Once per frame from the frame loop: the top menu's Manage, then the animations
    // advance by dt seconds, then the end callbacks that became due run in order.
    void Update(float fDeltaSeconds);

private:
    QMUGuiManager();

    struct MenuEntry {
        const QMUMenuBase* pMenu;
        MenuState eState;
    };
    void SetState(const QMUMenuBase* pMenu, MenuState eState);

    std::vector<QMUMenuBase*> m_menus; // not owned; back = top
    std::vector<MenuEntry> m_states;
    int m_iTransitionDepth = 0;
    bool m_bBlockInGameMenu = false;
    QMUMenuBase* m_pPauseMenu = nullptr; // not owned
    Brenmor::StrongPtr<Brenmor::Graphics::HudItemList> m_pRoot;
    Brenmor::Graphics::HudNodePtr m_pMenuRoot;
    Brenmor::Graphics::HudNodePtr m_pHudRoot;
    Brenmor::Graphics::HudNodePtr m_pOverlayRoot;
    std::vector<Brenmor::CallbackPtr> m_due;
    Brenmor::StrongPtr<Brenmor::Graphics::HudItemList> m_apItemLists[kHudItemListCount];
};
