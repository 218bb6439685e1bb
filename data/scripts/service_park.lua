-- The quick stage by the game's Lua entry QORGameEngine.SoloQuickStage (sample data, not a
-- game feature): from the home menu the entry loads the quick stage's service park, the level
-- DATA:/LEVELS/SERVICE PARK/SERVICE PARK.PLM (made by data/levels/service park/
-- make_service_park.py), whose front end opens the quick race menu; the script moves to its
-- launch item and starts the stage, and data/scripts/quick_stage.lua drives it once
-- (QuickStage.Runs = 1, unless the caller set QuickStage), then the results' continue brings
-- the player back to the quick race menu and the script quits. Run it with
--   tools/run-game.sh --script data/scripts/service_park.lua
local HERE = (debug.getinfo(1, "S").source:match("^@(.*[/\\])") or "")
dofile(HERE .. "menu_walk.lua")
-- the quick race menu: the list menu on top (list menus' names begin so)
local QUICK_RACE_MENU = "QorNavigationMenu"
local SERVICE_PARK = "DATA:/LEVELS/SERVICE PARK/SERVICE PARK.PLM"
local tell, text, isTop, oneLine = MenuWalk.Tell, MenuWalk.Text, MenuWalk.IsTop, MenuWalk.OneLine
local function items() return MenuWalk.List(QorMenu.Lines()) end

local steps = {
    {
        ready = function() return isTop("MainMenu3d") end,
        act = function()
            tell("home menu: the quick stage's service park (QORGameEngine.SoloQuickStage)")
            QORGameEngine.SoloQuickStage()
        end,
    },
    {
        ready = function()
            return QMUEngine.GetLevelPath() == SERVICE_PARK and isTop(QUICK_RACE_MENU) and not QorMenu.Submenu()
        end,
        act = function()
            tell("level %s: screen quick race: %s", QMUEngine.GetLevelPath(), items())
            tell("  stage: %s, %s; crew: %s, %s", text("TXT_Rallye"), text("TXT_Speciale"),
                text("Pilotage.TXT_Pilote"), text("Pilotage.TXT_Copilote"))
            return {"Right", "Right", "Right"} -- to the launch item
        end,
    },
    {
        ready = function() return isTop(QUICK_RACE_MENU) and string.find(QorMenu.Lines()[4] or "", "^>") end,
        act = function()
            tell("  %s: launch", oneLine(QorMenu.Lines()[4]))
            QorMenu.Press("Validate")
            QuickStage = type(QuickStage) == "table" and QuickStage or {Runs = 1}
            QuickStage.FromMenus = true
            dofile(HERE .. "quick_stage.lua")
            return true -- the stage's script goes on from here
        end,
    },
}

QorDriving.AutomaticGearbox()
MenuWalk.Run(steps, "service park")
