-- The developer debug menu from the home menu (sample data, not a game feature): how a script
-- opens the debug menu and drives it with the menu inputs, as docs/debug-menu.md describes.
--   1. on the home menu the script allows the debug menu (Engine.AllowMenuDebug, what a
--      developer's UserSettings.cfg sets) and calls QorMainMenu.DEBUG_OpenQMU();
--   2. the debug menu's top directory: Down to "QOR/", Validate opens it;
--   3. "QOR": the wet-tarmac grip modifier one step down (Left) and back up (Right);
--   4. Down to "PaceNotes/", Validate; "Show Pacenotes text" toggled on and off (Validate);
--   5. Cancel, Cancel, Cancel: up to the top and out, back on the home menu; the run quits.
-- Every line of the menu a step shows is told on the terminal.
local HERE = (debug.getinfo(1, "S").source:match("^@(.*[/\\])") or "")
dofile(HERE .. "menu_walk.lua")
local tell, isTop = MenuWalk.Tell, MenuWalk.IsTop

local function lines() return QorMenu.Lines() or {} end
local function shown() return table.concat(lines(), " | ") end

local moveTo, concat = MenuWalk.DebugMovesTo, MenuWalk.Concat

local function atDebug(path)
    return function() return isTop("Debug") and QorMenu.DebugPath() == path end
end

local steps = {
    {
        ready = function() return isTop("MainMenu3d") end,
        act = function()
            tell("screen home: %s", MenuWalk.Text("Menu3dTitleText"))
            Engine.AllowMenuDebug = true
            QorMainMenu.DEBUG_OpenQMU()
            tell("QorMainMenu.DEBUG_OpenQMU(): the debug menu")
        end,
    },
    {
        ready = atDebug(""),
        act = function()
            tell("debug menu: %s", shown())
            return concat(moveTo("QOR"), {"Validate"})
        end,
    },
    {
        ready = atDebug("QOR"),
        act = function()
            tell("debug menu, QOR: %s", shown())
            return concat(moveTo("WetTarmac Grip Modifier"), {"Left"})
        end,
    },
    {
        ready = function() return atDebug("QOR")() and string.find(shown(), "WetTarmac Grip Modifier: 0.945", 1, true) end,
        act = function()
            tell("  WetTarmac Grip Modifier: 0.950 -> 0.945 (Left), back with Right")
            return concat({"Right"}, moveTo("PaceNotes"), {"Validate"})
        end,
    },
    {
        ready = atDebug("QOR/PaceNotes"),
        act = function()
            tell("debug menu, QOR/PaceNotes: %s", shown())
            return concat(moveTo("Show Pacenotes text"), {"Validate"})
        end,
    },
    {
        ready = function() return atDebug("QOR/PaceNotes")() and string.find(shown(), "Show Pacenotes text: On", 1, true) end,
        act = function()
            tell("  Show Pacenotes text: On (Validate), and Off again")
            return {"Validate", "Cancel", "Cancel", "Cancel"}
        end,
    },
    {
        ready = function() return isTop("MainMenu3d") end,
        act = function()
            tell("back on the home menu: %s", MenuWalk.Text("Menu3dTitleText"))
            QMUEngine.Quit()
            return true
        end,
    },
}

MenuWalk.Run(steps, "debug menu")
