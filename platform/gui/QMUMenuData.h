#pragma once
// The engine's developer debug menu as a screen: an engine menu on the GUI manager's stack
// that shows one directory of the debug-menu tree (MenuDebug) at a time and takes the menu
// inputs like every other screen. Up and Down pick an entry; Validate opens a directory,
// runs a function entry or toggles a switch; Left and Right step a value down or up (a
// function entry runs); Cancel goes up one directory, and at the top closes the screen.
// Headless nothing is drawn: scripts read the lines through QorMenu.Lines and the path
// through QorMenu.DebugPath, and press the inputs as a player does.
//
// The screen opens only when the configuration allows it (Engine.AllowMenuDebug, read from
// the Lua global when asked, so the start-up configuration, the user's settings file or a
// script may allow it); asked while not allowed, it logs a warning and stays closed.
#include <string>
#include <vector>

#include "platform/gui/QMUMenuBase.h"

namespace Brenmor::Core {
class MenuDebugEntry;
}
namespace Brenmor::Input {
class InputManager;
}

class QMUMenuData : public QMUMenuBase {
public:
    // The one debug screen of the program (created when first asked for).
    static QMUMenuData& GetDebugScreen();
    // Opens the named engine menu at the depth level given: "Main" is the debug menu's top
    // directory. False (logged) when the name is unknown, the debug menu is not allowed or
    // it is open already.
    static bool Pop(const char* pMenuName, int iDepthLevel);
    // Whether the configuration allows the debug menu (Lua Engine.AllowMenuDebug is true).
    static bool IsAllowed();
    // The debug-menu input (INPUT_MENU_DEBUG) of a frame: opens the screen when it is allowed
    // and closed, closes it when it is the top menu. True when it did either.
    static bool ToggleFromInput();
    // The frame loop's step after sampling the inputs: the debug-menu input, when pressed.
    static void OnFrameInputs(const Brenmor::Input::InputManager& input);

    void Open() override;
    void Close() override;
    void MoveUp() override;
    void MoveDown() override;
    void MoveLeft() override;
    void MoveRight() override;
    void Validate() override;
    void Cancel() override;

    // The lines of the directory shown: "> " before the selected one, two blanks before the
    // others; a directory ends with "/", a function with "()", a value follows ": ".
    std::vector<std::string> GetLines() const;
    // The directory shown as a path of names from the top, "/" between them ("" at the top).
    std::string GetPathText() const;
    int GetSelected() const { return m_iSelected; }

private:
    QMUMenuData();

    // The directory shown, found again from its names each time (entries may be removed
    // while the screen is up); the top when a name has gone.
    Brenmor::Core::MenuDebugEntry& CurrentDirectory();
    const Brenmor::Core::MenuDebugEntry& CurrentDirectory() const;
    Brenmor::Core::MenuDebugEntry* SelectedEntry();
    void Select(int iIndex);
    void Tell(const char* pWhat, const Brenmor::Core::MenuDebugEntry& entry) const;

    std::vector<std::string> m_path; // names of the directories opened, from the top
    std::vector<int> m_selections;   // the selected line of each directory above the shown one
    int m_iSelected = 0;
};
