-- A quick season from the front end (sample data, not a game feature), every step a menu input
-- (QorMenu.Press), played to its podium:
--   1. the home menu's Solo page, its Quick rally tile; the first visit's welcome is answered;
--   2. the team selection: the team shown is kept; the season grid: every rally of the team's
--      championship is ticked (the grid's tick-all input) and the season confirmed;
--   3. data/scripts/quick_stage.lua drives each special the season launches (a season has no
--      school, contract or service park: each special starts with a repaired car), tells its
--      results and the standings and walks the results' pages to the next special;
--   4. the chosen rallies whose level is not installed are run by the rivals alone (their
--      points count, the player not started); after the last rally the season's podium: the
--      final standings are told and the front end comes back.
-- QuickStage.Specials (default: the whole season) is the number of specials driven before the
-- script quits.
local HERE = (debug.getinfo(1, "S").source:match("^@(.*[/\\])") or "")
dofile(HERE .. "menu_walk.lua")
MenuWalk.LOOK = 45
local tell, text, isTop = MenuWalk.Tell, MenuWalk.Text, MenuWalk.IsTop

local TICK_ALL = 9 -- the season grid's tick-all input
local homeTitle

local steps = {
    {
        ready = function() return isTop("MainMenu3d") end,
        act = function()
            homeTitle = text("Menu3dTitleText")
            tell("screen home: %s, \"%s\" selected", homeTitle, text("Selection.Case.TXT_Titre"))
            return {"Validate"}
        end,
    },
    {
        ready = function() return isTop("MainMenu3d") and text("Menu3dTitleText") ~= homeTitle end,
        act = function() return {"Right", "Right", "Right"} end, -- the new Quick rally tile, after Quick stage, Career and Continue quick rally
    },
    {
        ready = function() return isTop("MainMenu3d") end,
        act = function()
            tell("screen home, page %s: \"%s\" selected", text("Menu3dTitleText"), text("Selection.Case.TXT_Titre"))
            return {"Validate"}
        end,
    },
    MenuWalk.Answer("QuickRallyFirstWelcome", "prompt %s: ok"),
    {
        ready = function() return isTop("Quick rally") and QorMenu.Submenu() ~= nil and #QorMenu.Submenu() > 0 end,
        act = function()
            tell("screen %s, team selection: %s", QorMenu.Top(), MenuWalk.List(QorMenu.Submenu()))
            return {"Validate"}
        end,
    },
    {
        ready = function() return isTop("Quick rally") and (QorMenu.Submenu() == nil or #QorMenu.Submenu() == 0) end,
        act = function()
            tell("screen %s, season grid: every rally of the championship ticked, then confirmed", QorMenu.Top())
            return {TICK_ALL, "Validate"}
        end,
    },
    {
        ready = function() return QorMenu.Prompt() == "SeasonConf" end,
        act = function()
            tell("prompt %s: yes, the season starts", QorMenu.Prompt())
            return {"Validate"}, "done"
        end,
    },
}

-- what the season keeps after each special (QorCareer)
local toldRallies = 0
local function atSeasonResults()
    local rally, special = QorCareer.Where()
    for r = toldRallies, rally - 1 do
        local _, _, how = QorCareer.SpecialResult(r, 0)
        if how == "not started" then tell("season: rally %d run by the rivals alone, the player not started", r + 1) end
    end
    toldRallies = math.max(toldRallies, rally + 1)
    local _, _, how = QorCareer.SpecialResult(rally, special)
    local place, points = QorCareer.Standings()
    tell("  season: rally %d, special %d %s; the drivers' standings: %s, %d point%s", rally + 1, special + 1, how,
        place and ("place " .. place) or "not placed", points, points == 1 and "" or "s")
end

MenuWalk.Run(steps, "season run", function()
    QuickStage = type(QuickStage) == "table" and QuickStage or {}
    QuickStage.Career = true -- the season's specials follow one another as a career's do
    QuickStage.UseOfGrip = QuickStage.UseOfGrip or 0.65
    QuickStage.Braking = QuickStage.Braking or 0.65
    QuickStage.AtCareerResults = QuickStage.AtCareerResults or atSeasonResults
    QuickStage.AtBackInMenus = QuickStage.AtBackInMenus or function()
        local place, points = QorCareer.Standings()
        tell("season over: state %s, the final drivers' standings: %s, %d point%s", tostring(QorCareer.State()),
            place and ("place " .. place) or "not placed", points, points == 1 and "" or "s")
    end
    -- the sample season's drivable rallies are seven specials: an eighth never comes
    QuickStage.Specials = QuickStage.Specials or 8
    dofile(HERE .. "quick_stage.lua")
end)
