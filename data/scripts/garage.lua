-- The garage from the quick race menu (sample data, not a game feature): "Car setup", the
-- presets' "Advanced settings" line, then in the garage every settings page opened and left,
-- the front suspension's first setting one step harder (Right, Validate keeps the page), and
-- "Keep these settings": the garage closes with the setup kept. The script tells the setup
-- levels the front suspension page shows when it opens, so a second run on the same user
-- folder shows the kept setting (tests/app/front_end_walk_test.sh does).
local HERE = (debug.getinfo(1, "S").source:match("^@(.*[/\\])") or "")
dofile(HERE .. "menu_walk.lua")
local tell, isTop = MenuWalk.Tell, MenuWalk.IsTop
local function items() return MenuWalk.List(QorMenu.Lines()) end
local function subItems() return MenuWalk.List(QorMenu.Submenu()) end
local QUICK_RACE = "Quick stage"
local GARAGE = "Advanced settings"

local function moveTo(name) return MenuWalk.MovesTo(QorMenu.Lines(), name, "Left", "Right") end
local function subMoveTo(name) return MenuWalk.MovesTo(QorMenu.Submenu(), name, "Up", "Down") end
local concat = MenuWalk.Concat

local PAGES = {"Tyres", "Rear suspension", "Transmission", "Brakes"}
local steps = {
    {
        ready = function() return isTop("MainMenu3d") end,
        act = function() QorMainMenu.OpenQuickRace() end,
    },
    {
        ready = function() return isTop(QUICK_RACE) and QorMenu.Submenu() == nil end,
        act = function()
            tell("screen quick race: %s", items())
            return concat(moveTo("Car setup"), {"Validate"})
        end,
    },
    {
        ready = function() return isTop(QUICK_RACE) and QorMenu.Submenu() ~= nil end,
        act = function()
            -- the presets' lines are pictures: the advanced settings are the last line
            tell("  car setup presets: Down to the last line, \"%s\"", GARAGE)
            return {"Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Validate"}
        end,
    },
}
for _, page in ipairs(PAGES) do
    steps[#steps + 1] = {
        ready = function() return isTop(GARAGE) and QorMenu.Submenu() == nil end,
        act = function()
            if page == PAGES[1] then tell("screen garage: %s", items()) end
            return concat(moveTo(page), {"Validate"})
        end,
    }
    steps[#steps + 1] = {
        ready = function() return isTop(GARAGE) and QorMenu.Submenu() ~= nil end,
        act = function()
            tell("  %s: %s; Back", page, subItems())
            return {"Cancel"}
        end,
    }
end
steps[#steps + 1] = {
    ready = function() return isTop(GARAGE) and QorMenu.Submenu() == nil end,
    act = function() return concat(moveTo("Front suspension"), {"Validate"}) end,
}
steps[#steps + 1] = {
    ready = function() return isTop(GARAGE) and QorMenu.Submenu() ~= nil end,
    act = function()
        tell("  front suspension as it opens: %s", subItems())
        return {"Right", "Validate"}
    end,
}
steps[#steps + 1] = {
    ready = function() return isTop(GARAGE) and QorMenu.Submenu() == nil end,
    act = function()
        tell("  Keep these settings")
        return concat(moveTo("Keep these settings"), {"Validate"})
    end,
}
steps[#steps + 1] = {
    ready = function() return isTop(QUICK_RACE) end,
    act = function()
        tell("back on the quick race menu: %s", items())
        QMUEngine.Quit()
        return true
    end,
}

MenuWalk.Run(steps, "garage")
