-- A quick race from the front end (sample data, not a game feature), the run of
-- tools/run-game.sh: the player's way from the press-start screen to the sample stage, told on
-- the terminal screen by screen, every step a menu input (QorMenu.Press) as a player gives it:
--   1. the press-start screen (opened over the home menu the game starts on): any key;
--   2. the home menu's first tile, Solo, is selected: validate opens the Solo page;
--   3. the Solo page's first tile, Quick stage, is selected: validate opens the quick race menu;
--   4. the quick race menu shows the stage, the team and the car it will launch: right, right,
--      right to its launch item, validate loads the stage;
--   5. data/scripts/quick_stage.lua races the stage as a player would (its own header tells
--      how), and after the results' continue the script waits for the quick race menu the
--      game comes back to, and quits.
-- Each screen gets a second of frames before the next input, as a player looks before
-- pressing (data/scripts/menu_walk.lua walks the screens).
local HERE = (debug.getinfo(1, "S").source:match("^@(.*[/\\])") or "")
dofile(HERE .. "menu_walk.lua")
-- the quick race menu: the list menu the Solo page's tile opens (list menus' names begin so)
local QUICK_RACE_MENU = "QorNavigationMenu"
local tell, text, isTop, oneLine = MenuWalk.Tell, MenuWalk.Text, MenuWalk.IsTop, MenuWalk.OneLine
local function items() return MenuWalk.List(QorMenu.Lines()) end
local function subItems() return MenuWalk.List(QorMenu.Submenu()) end

local homeTitle -- the home page's title, to see the next page come

-- The steps: each waits for its screen, tells it, then gives the player's inputs.
local steps = {
    {
        ready = function() return isTop("MainMenu3d") end,
        act = function()
            -- the game starts on the home menu for a signed-in player; the run goes back to the
            -- title screen a player meets first
            print(string.format("screen MainMenu3d: %s, %s selected", text("Menu3dTitleText"),
                text("Selection.Case.TXT_Titre")))
            QorMainMenu.OpenPressStart()
        end,
    },
    {
        ready = function() return isTop("PressStart") end,
        act = function()
            tell("screen press start: \"%s\"", text("PressStart.TXT_PressStart"))
            QorMenu.Press("Validate")
        end,
    },
    {
        ready = function() return isTop("MainMenu3d") and text("Menu3dTitleText") ~= "" end,
        act = function()
            homeTitle = text("Menu3dTitleText")
            tell("screen home: %s, \"%s\" selected (%s)", homeTitle, text("Selection.Case.TXT_Titre"),
                text("Menu3dInfoText"))
            QorMenu.Press("Validate")
        end,
    },
    {
        ready = function() return isTop("MainMenu3d") and text("Menu3dTitleText") ~= homeTitle end,
        act = function()
            tell("screen home, page %s: \"%s\" selected (%s)", text("Menu3dTitleText"),
                text("Selection.Case.TXT_Titre"), text("Menu3dInfoText"))
            QorMenu.Press("Validate")
        end,
    },
    {
        ready = function() return isTop(QUICK_RACE_MENU) and not QorMenu.Submenu() end,
        act = function()
            tell("screen quick race: %s", items())
            tell("  stage: %s, %s; crew: %s, %s", text("TXT_Rallye"), text("TXT_Speciale"),
                text("Pilotage.TXT_Pilote"), text("Pilotage.TXT_Copilote"))
            return {"Validate"} -- the stage item opens the stage selection
        end,
    },
    {
        ready = function() return isTop(QUICK_RACE_MENU) and QorMenu.Submenu() end,
        act = function()
            tell("  stage selection: %s", subItems())
            return {"Validate"} -- keeps the rally, special, hour and weather shown
        end,
    },
    {
        ready = function() return isTop(QUICK_RACE_MENU) and not QorMenu.Submenu() end,
        act = function()
            tell("  stage chosen: %s, %s", text("TXT_Rallye"), text("TXT_Speciale"))
            return {"Right", "Validate"} -- the team item opens the team selection
        end,
    },
    {
        ready = function() return isTop(QUICK_RACE_MENU) and QorMenu.Submenu() end,
        act = function()
            tell("  team selection: %s", subItems())
            return {"Validate"}
        end,
    },
    {
        ready = function() return isTop(QUICK_RACE_MENU) and not QorMenu.Submenu() end,
        act = function()
            tell("  team chosen: %s, %s", text("Pilotage.TXT_Pilote"), text("Pilotage.TXT_Copilote"))
            return {"Right", "Right"}
        end,
    },
    {
        ready = function() return isTop(QUICK_RACE_MENU) and string.find(QorMenu.Lines()[4] or "", "^>") end,
        act = function()
            tell("  %s: launch", oneLine(QorMenu.Lines()[4]))
            QorMenu.Press("Validate")
            QuickStage = type(QuickStage) == "table" and QuickStage or {}
            QuickStage.FromMenus = true
            dofile(HERE .. "quick_stage.lua")
            return true -- the stage's script goes on from here
        end,
    },
}

QorDriving.AutomaticGearbox()
MenuWalk.Run(steps, "front end")
