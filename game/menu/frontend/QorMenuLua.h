#pragma once
// The Lua table "QorMenu": what a script needs to go through the game's screens as a player
// would (press menu inputs) and to read what they show. Headless runs log the screens with
// it; tests use it to drive the in-race menus.
//
//   QorMenu.Top()        -> the name of the menu on top of the GUI's menu stack ("StageInfo",
//       "Pause", "PauseOptions", "EndStage", "Replay", ...), nil when no menu is open
//   QorMenu.Press(input) -> presses a menu input once, on the next frame: "Up", "Down",
//       "Left", "Right", "Validate", "Cancel", "Secondary", "Pause", or an input event
//       number; false (logged) for an unknown name
//   QorMenu.Hold(input, on) -> holds an input down (on = true) or lets it go
//   QorMenu.Type(text)   -> types the text (UTF-8) on the next frame: its characters go to
//       the handler the inputs go to (a name editor), "\b" erasing one
//   QorMenu.Lines()      -> the item lines of the top menu when it is a list menu, the
//       selected one between "> " and " <"; an empty table otherwise
//   QorMenu.Submenu()    -> the lines the top menu's active submenu shows (the selected one
//       between "> " and " <"), nil when the top menu has no active submenu
//   QorMenu.Text(path)   -> the text of the label at a dotted path under the GUI's root
//       ("Hud.Time.TXT_Chrono"), nil when there is no such label
//   QorMenu.Label(path)  -> the animation label the scene at the path plays last, nil when
//       there is no such scene
//   QorMenu.OpenGameplayMenu() -> opens the front end's gameplay menu (driving style and
//       difficulty); false (logged) when no front end is loaded
namespace Brenmor::Core {
class LuaScript;
}

namespace QorMenuLua {
// Registers the table; a missing script state is a no-op.
void Bind(Brenmor::Core::LuaScript* pLua);
// The input event of a menu input name, 0 when unknown.
unsigned ParseInput(const char* pName);
} // namespace QorMenuLua
