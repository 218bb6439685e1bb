#pragma once
// The two small submenus of the lobby: the player list (the panel's lines take the up and
// down inputs while it is open) and the ready state (while the local player is ready it
// holds the inputs, so that back is the way out of being ready). Each is built on a clip of
// the lobby scene, shown while the submenu is open. Opening pushes it as the current input
// handler; closing pops it and lets its clip slide away quickly, then hands the callback to
// the owner menu's close animation. Validate does nothing; back runs the cancel callback
// directly (the owner decides whether and how the submenu closes).
#include "game/menu/framework/QorNavigationSubmenu.h"

class QorLobbySubmenu : public QorNavigationSubmenu {
public:
    // Play speed of the clip while it slides away on close (ten times the normal speed).
    static constexpr float kCloseSpeed = 10.f;

    // Keeps the owner and the clip; the submenu has no cells. 0, or 0x10000 without a clip.
    int Create(QorNavigationMenu* pOwner, Brenmor::Graphics::HudNode* pRoot) override;
    // Pushes the submenu as the current input handler and shows its clip.
    void Open() override;
    // Pops it, unlinks its node, smooth-stops its clip on "idle" at the close speed, and then
    // runs the owner's PlayCloseAnimation with the callback.
    void Close(Brenmor::CallbackPtr pCallback) override;
    void Validate() override {}
    // The cancel callback, with the back sound; the submenu stays as it is.
    void Cancel() override;
    void MoveUp() override {}
    void MoveDown() override {}
    void FillItem(Brenmor::Graphics::HudNode*, int, bool) override {}
    int GetItemCount() const override { return 0; }

private:
    // End of the clip's slide: normal speed again, then the owner's close animation.
    void FinishLobbyClose(Brenmor::CallbackPtr pCallback);
};
