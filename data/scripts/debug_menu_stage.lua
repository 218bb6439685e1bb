-- The developer debug menu during a stage (sample data, not a game feature): the quick stage
-- driven by the car's AI driver, run once, and while it races the script opens the debug
-- menu (docs/debug-menu.md) and changes the entries that reach the race and the car:
--   1. 3 s into the race, the Debug input opens the menu over the running stage;
--   2. "QOR": the wet-tarmac grip modifier one step down (the race cars' tyre grips take it);
--   3. "QOR/Reverse": reverse respawn switched on and off (the race takes it), then
--      "Teleport to endline" puts the car on its next checkpoint (the first), which the race
--      counts as passed;
--   4. "QOR/PaceNotes": the pace-note level one step up (the race manager's level);
--   5. "QOR/Camera/EndRace": the end camera's slow motion one step down;
--   6. Cancel up to the top and out: the stage goes on to its finish and the run quits.
-- Run it with a user folder whose settings allow the debug menu, or as it is (it allows it):
--   tools/run-game.sh --script data/scripts/debug_menu_stage.lua
local here = (debug and debug.getinfo(1, "S").source:match("^@(.*[/\\])")) or "data/scripts/"
Engine.AllowMenuDebug = true
QuickStage = {DriveOnly = true, AiDrive = true, Runs = 1}
dofile(here .. "quick_stage.lua")
dofile(here .. "menu_walk.lua")
local tell = MenuWalk.Tell

local function lines() return QorMenu.Lines() or {} end
local function shown() return table.concat(lines(), " | ") end

local moveTo, concat = MenuWalk.DebugMovesTo, MenuWalk.Concat

local function atDebug(path)
    return function() return MenuWalk.IsTop("Debug") and QorMenu.DebugPath() == path end
end

local function has(path, text)
    return function() return atDebug(path)() and string.find(shown(), text, 1, true) ~= nil end
end

local RACING = 3
local steps = {
    {
        ready = atDebug(""),
        act = function() return concat(moveTo("QOR"), {"Validate"}) end,
    },
    {
        ready = atDebug("QOR"),
        act = function() return concat(moveTo("WetTarmac Grip Modifier"), {"Left"}) end,
    },
    {
        ready = has("QOR", "WetTarmac Grip Modifier: 0.945"),
        act = function()
            tell("  QOR: WetTarmac Grip Modifier 0.950 -> 0.945, on the race cars' tyres")
            return concat(moveTo("Reverse"), {"Validate"})
        end,
    },
    {
        ready = atDebug("QOR/Reverse"),
        act = function() return concat(moveTo("Toggle reverse respawn"), {"Validate"}) end,
    },
    {
        ready = has("QOR/Reverse", "Toggle reverse respawn: On"),
        act = function()
            tell("  QOR/Reverse: reverse respawn on, then off; Teleport to endline")
            return concat({"Validate"}, moveTo("Teleport to endline"), {"Validate"})
        end,
    },
    {
        ready = has("QOR/Reverse", "Toggle reverse respawn: Off"),
        act = function()
            tell("  the car is on its next checkpoint: passed at %.3f s", (QorRace.CheckpointTime(1) or 0) / 1000)
            return {"Cancel"}
        end,
    },
    {
        ready = atDebug("QOR"),
        act = function() return concat(moveTo("PaceNotes"), {"Validate"}) end,
    },
    {
        ready = atDebug("QOR/PaceNotes"),
        act = function() return concat(moveTo("PaceNotes Level"), {"Right"}) end,
    },
    {
        ready = function() return atDebug("QOR/PaceNotes")() and not string.find(shown(), "PaceNotes Level: Simple", 1, true) end,
        act = function()
            tell("  QOR/PaceNotes: %s", string.match(shown(), "PaceNotes Level: [^|]*") or "?")
            return {"Cancel"}
        end,
    },
    {
        ready = atDebug("QOR"),
        act = function() return concat(moveTo("Camera"), {"Validate"}) end,
    },
    {
        ready = atDebug("QOR/Camera"),
        act = function() return concat(moveTo("EndRace"), {"Validate"}) end,
    },
    {
        ready = atDebug("QOR/Camera/EndRace"),
        act = function() return concat(moveTo("Slow Motion Factor"), {"Left"}) end,
    },
    {
        ready = function() return atDebug("QOR/Camera/EndRace")() end,
        act = function()
            tell("  QOR/Camera/EndRace: %s", string.match(shown(), "Slow Motion Factor: [^|]*") or "?")
            return {"Cancel", "Cancel", "Cancel", "Cancel"}
        end,
    },
    {
        ready = function() return not MenuWalk.IsTop("Debug") end,
        act = function()
            tell("debug menu: closed, the stage goes on")
            return true
        end,
    },
}

-- The walk starts once the car has raced for 3 s.
local function waitForTheStage()
    if QorRace.State() == RACING and (QorRace.Time() or 0) >= 3000 then
        tell("debug menu: opened at %.3f s of the race", QorRace.Time() / 1000)
        QorMenu.Press("Debug")
        MenuWalk.Run(steps, "debug menu on the stage")
        return
    end
    QMUEngine.AddTimedEvent(1.0 / 60.0, waitForTheStage, true)
end
QMUEngine.AddTimedEvent(1.0 / 60.0, waitForTheStage, true)
