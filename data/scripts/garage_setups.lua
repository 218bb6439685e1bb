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
local NAME = "Ærø Ñoël" -- a name of accented letters, kept whole
local DELETE = 9 -- the lists' delete button (the legend's Y)

local function moveTo(name) return MenuWalk.MovesTo(QorMenu.Lines(), name, "Left", "Right") end
local concat = MenuWalk.Concat
local function inGarage() return isTop(GARAGE) and QorMenu.Submenu() == nil end
local function inList() return isTop(GARAGE) and QorMenu.Submenu() ~= nil end

-- On the garage's page: the line named opened.
local function open(name)
    return {ready = inGarage, act = function() return concat(moveTo(name), {"Validate"}) end}
end
-- In a list the garage opened: the list told (fmt's "%s"), then the inputs given.
local function inListTell(fmt, inputs)
    return {ready = inList, act = function()
        tell(fmt, subItems())
        return concat(inputs)
    end}
end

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
    inListTell("  save list: %s; the new line", {"Validate"}),
    -- name it: the slot's line, Secondary, the name typed over the one it has, Validate
    inListTell("  save list after the save: %s; rename the first slot", {"Up", "Up", "Up", "Up", "Secondary"}),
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
    open("Front suspension"),
    inListTell("  front suspension as saved: %s; springs one step harder", {"Right", "Validate"}),
    open("Front suspension"),
    inListTell("  front suspension changed: %s; Back", {"Cancel"}),
    -- load the named slot
    open("Load a setup"),
    inListTell("  load list: %s; load the first", {"Validate"}),
    open("Front suspension"),
    inListTell("  front suspension loaded: %s; Back", {"Cancel"}),
    -- delete it from the load list
    open("Load a setup"),
    inListTell("  load list: %s; delete the first", {DELETE}),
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
