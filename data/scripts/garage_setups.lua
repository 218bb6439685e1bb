-- The garage's saved setups (sample data, not a game feature), from the quick race menu's
-- "Car setup" and its presets' "Advanced settings": the setup is saved into a new slot
-- ("Save the setup", the new line), the slot is named (Secondary, the name typed, Validate),
-- the front suspension's springs are made one step harder, then "Load a setup" loads the named
-- slot and the front suspension page shows its springs as saved; at last the slot is deleted
-- from the load list (Y, the prompt answered yes) and the garage is left with "Keep these
-- settings". The script tells each list and page as it opens.
--   tools/run-game.sh --user /tmp/qor_setups --script data/scripts/garage_setups.lua
local HERE = (debug.getinfo(1, "S").source:match("^@(.*[/\\])") or "")
dofile(HERE .. "menu_walk.lua")
local tell, isTop = MenuWalk.Tell, MenuWalk.IsTop
local function items() return MenuWalk.List(QorMenu.Lines()) end
local function subItems() return MenuWalk.List(QorMenu.Submenu()) end
local QUICK_RACE = "Quick stage"
local GARAGE = "Advanced settings"
local NAME = "Gravel sprint"
local DELETE = 9 -- the lists' delete button (the legend's Y)

local function moveTo(name) return MenuWalk.MovesTo(QorMenu.Lines(), name, "Left", "Right") end
local concat = MenuWalk.Concat
local function inGarage() return isTop(GARAGE) and QorMenu.Submenu() == nil end
local function inList() return isTop(GARAGE) and QorMenu.Submenu() ~= nil end

local steps = {
    {
        ready = function() return isTop("MainMenu3d") end,
        act = function() QorMainMenu.OpenQuickRace() end,
    },
    {
        ready = function() return isTop(QUICK_RACE) and QorMenu.Submenu() == nil end,
        act = function() return concat(moveTo("Car setup"), {"Validate"}) end,
    },
    {
        ready = function() return isTop(QUICK_RACE) and QorMenu.Submenu() ~= nil end,
        act = function()
            return {"Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Validate"}
        end,
    },
    -- save into a new slot
    {
        ready = inGarage,
        act = function()
            tell("screen garage: %s", items())
            return concat(moveTo("Save the setup"), {"Validate"})
        end,
    },
    {
        ready = inList,
        act = function()
            tell("  save list: %s; the new line", subItems())
            return {"Validate"}
        end,
    },
    -- name it: the slot's line, Secondary, the name typed over the one it has, Validate
    {
        ready = inList,
        act = function()
            tell("  save list after the save: %s; rename the first slot", subItems())
            return {"Up", "Up", "Up", "Up", "Secondary"}
        end,
    },
    {
        ready = function() return QorMenu.Handler() == "QMUFreeEditableLabel" end,
        act = function()
            local erase = string.rep("\b", 32)
            QorMenu.Type(erase .. NAME)
            tell("  naming: \"%s\" typed; Validate", NAME)
            return {"Validate"}
        end,
    },
    {
        ready = function() return inList() and QorMenu.Handler() ~= "QMUFreeEditableLabel" end,
        act = function()
            tell("  save list after the naming: %s; Back", subItems())
            return {"Cancel"}
        end,
    },
    -- the front suspension one step harder: the setup now differs from the saved one
    {
        ready = inGarage,
        act = function() return concat(moveTo("Front suspension"), {"Validate"}) end,
    },
    {
        ready = inList,
        act = function()
            tell("  front suspension as saved: %s; springs one step harder", subItems())
            return {"Right", "Validate"}
        end,
    },
    {
        ready = inGarage,
        act = function() return concat(moveTo("Front suspension"), {"Validate"}) end,
    },
    {
        ready = inList,
        act = function()
            tell("  front suspension changed: %s; Back", subItems())
            return {"Cancel"}
        end,
    },
    -- load the named slot
    {
        ready = inGarage,
        act = function() return concat(moveTo("Load a setup"), {"Validate"}) end,
    },
    {
        ready = inList,
        act = function()
            tell("  load list: %s; load the first", subItems())
            return {"Validate"}
        end,
    },
    {
        ready = inGarage,
        act = function() return concat(moveTo("Front suspension"), {"Validate"}) end,
    },
    {
        ready = inList,
        act = function()
            tell("  front suspension loaded: %s; Back", subItems())
            return {"Cancel"}
        end,
    },
    -- delete it from the load list
    {
        ready = inGarage,
        act = function() return concat(moveTo("Load a setup"), {"Validate"}) end,
    },
    {
        ready = inList,
        act = function()
            tell("  load list: %s; delete the first", subItems())
            return {DELETE}
        end,
    },
    {
        ready = function() return QorMenu.Prompt() ~= nil end,
        act = function()
            tell("  prompt %s: yes", QorMenu.Prompt())
            return {"Validate"}
        end,
    },
    {
        ready = function() return isTop(GARAGE) and not QorMenu.Prompt() end,
        act = function()
            if QorMenu.Submenu() ~= nil then
                tell("  load list after the delete: %s; Back", subItems())
                return {"Cancel"}, "again"
            end
            tell("  garage: %s; Keep these settings", items())
            return concat(moveTo("Keep these settings"), {"Validate"})
        end,
    },
    {
        ready = function() return isTop(QUICK_RACE) end,
        act = function()
            tell("back on the quick race menu: %s", items())
            QMUEngine.Quit()
            return true
        end,
    },
}

MenuWalk.Run(steps, "garage setups")
