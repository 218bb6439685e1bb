#pragma once
// The first screen of the front end: the 3D logo with the prompt "FIRSTSCREEN_PC", waiting
// for the player's first input. It has no items and leaves on no input of its own: while it
// is open, the input manager's first-interactive-screen callback (set by Open) opens the 3D
// home menu on the player's first press.
#include "platform/core/Callback.h"
#include "platform/core/Intrusive.h"
#include "platform/gui/QMUMenuBase.h"

namespace Brenmor::Graphics {
class FlashRenderer;
class HudList3D;
} // namespace Brenmor::Graphics

class QorPressStartMenu : public QMUMenuBase {
public:
    static constexpr const char* kLogoScene = "DATA:/GUI_QOR5/Flash/Menus/Logo3d.fls";
    static constexpr const char* kPromptLabel = "TXT_PressStart";
    static constexpr const char* kPromptText = "FIRSTSCREEN_PC";

    QorPressStartMenu();
    ~QorPressStartMenu() override;

    // Builds the logo scene with its prompt on the menu's 3D list. 0, or the status of the
    // scene's loading or creation (the scene then stays unattached).
    int Create();
    // What the player's first input runs (the front-end owner opens the home menu with it).
    void SetLeaveCallback(Brenmor::CallbackPtr pCallback) { m_pLeaveCallback = std::move(pCallback); }

    // Only the first-interactive-screen input leaves the screen.
    void Validate() override {}
    // Shows the 3D list and arms the first-input callback; a game started from an invitation
    // (the platform up, a pending invitation room) joins that room, once.
    void Open() override;
    // Hands the room of the invitation the game was started from, if any, to the network
    // manager's join, once. The front end calls it itself when a signed-in player's first
    // menu skips this screen.
    static void JoinPendingInvitation();
    // Hides the 3D list; a first input still pending no longer leaves.
    void Close() override;
    // The screen asks for no camera.
    Brenmor::StringId GetWantedCamera() const override { return Brenmor::StringId(); }

    Brenmor::Graphics::FlashRenderer* GetLogoScene() const { return m_pLogo.Get(); }
    Brenmor::Graphics::HudList3D* GetList() const { return m_pList.Get(); }

private:
    Brenmor::StrongPtr<Brenmor::Graphics::FlashRenderer> m_pLogo;
    Brenmor::StrongPtr<Brenmor::Graphics::HudList3D> m_pList;
    Brenmor::CallbackPtr m_pLeaveCallback;
};
