-- A hot-seat stage from the home menu (sample data, not a game feature): the hot-seat screen
-- as its tile opens it, a second player added in the players list (Secondary on a free seat,
-- then a team), then "Start the stage". The run ends once the stage has loaded, telling
-- which stage it is; run it twice on one user folder and the second run offers and races the
-- stage the first one kept (tests/app/hot_seat.sh does).
local HERE = (debug.getinfo(1, "S").source:match("^@(.*[/\\])") or "")
dofile(HERE .. "menu_walk.lua")
local tell, isTop = MenuWalk.Tell, MenuWalk.IsTop
local function items() return MenuWalk.List(QorMenu.Lines()) end
local function subItems() return MenuWalk.List(QorMenu.Submenu()) end
local HOT_SEAT = "QorNavigationMenu"

-- the inputs that move the hot-seat menu's selection onto the item whose text holds `name`
local function moveTo(name) return MenuWalk.MovesTo(QorMenu.Lines(), name, "Left", "Right") end
local concat = MenuWalk.Concat

local steps = {
    {
        ready = function() return isTop("MainMenu3d") end,
        act = function()
            tell("screen home: %s", MenuWalk.Text("Menu3dTitleText"))
            QorMainMenu.OpenHotSeat()
        end,
    },
    {
        ready = function() return isTop(HOT_SEAT) and QorMenu.Submenu() == nil end,
        act = function()
            tell("screen hot seat: %s", items())
            return concat(moveTo("Players"), {"Validate"})
        end,
    },
    {
        ready = function() return isTop(HOT_SEAT) and QorMenu.Submenu() ~= nil end,
        act = function()
            tell("  players: %s", subItems())
            return {"Down", "Secondary"} -- the second seat, its team
        end,
    },
    {
        ready = function() return isTop(HOT_SEAT) and QorMenu.Submenu() ~= nil and
            not string.find(subItems(), "Player 2", 1, true) end,
        act = function()
            tell("  team selection: %s", subItems())
            return {"Validate"}
        end,
    },
    {
        ready = function() return isTop(HOT_SEAT) and not string.find(subItems(), "Private team", 1, true) end,
        act = function()
            if QorMenu.Submenu() ~= nil then
                tell("  players: %s; back to the menu", subItems())
                return {"Cancel"}, "again"
            end
            tell("screen hot seat: %s", items())
            return concat(moveTo("Start"), {"Validate"})
        end,
    },
    {
        ready = function() return string.find(QMUEngine.GetLevelPath() or "", "STAGE", 1, true) ~= nil end,
        act = function()
            tell("hot seat: the stage %s loads", QMUEngine.GetLevelPath())
            QMUEngine.Quit()
            return true
        end,
    },
}

MenuWalk.Run(steps, "hot seat")
