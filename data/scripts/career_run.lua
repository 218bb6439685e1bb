-- A career from the front end (sample data, not a game feature): a player's way from the home
-- menu to the career's first specials, every step a menu input (QorMenu.Press):
--   1. the home menu's Solo page, its Career tile (over a career under way the overwrite
--      prompt is answered yes);
--   2. the career's welcome prompt, then the driver creation screen: the drawn driver is kept,
--      down to the confirm button, validate; the welcome of the new driver is answered;
--   3. the rally school: the first lesson is taken and driven (full throttle down its course),
--      its score proposes a driving style (accepted), the first contract is chosen among the
--      offers and signed, and the headquarters send the player to the first rally;
--   4. before each new day of a rally the service park: its first item starts the special;
--      data/scripts/quick_stage.lua drives each special (QuickStage.Career), tells its results
--      and walks the results' pages to the next special.
-- QuickStage.Specials (default 6: both rallies of the sample calendar, three specials each) is
-- the number of specials driven before the script quits;
-- the career is saved where it stands, and a later run resumes it from the Solo page's career
-- tile... after its overwrite prompt, which this script answers yes (a new career).
local HERE = (debug.getinfo(1, "S").source:match("^@(.*[/\\])") or "")
dofile(HERE .. "menu_walk.lua")
MenuWalk.LOOK = 45
local tell, text, isTop = MenuWalk.Tell, MenuWalk.Text, MenuWalk.IsTop

local homeTitle, hqTop
local READY, RESULTS = 3, 5   -- the school's flow: the car waits for the throttle; the results
local ACCELERATE = 100        -- the driving input of the throttle

-- the headquarters: to the next rally, the recommended lessons left for later
local headQuarters = {
    {
        ready = function() return isTop("QorNavigationMenu") end,
        act = function()
            hqTop = QorMenu.Top()
            tell("screen headquarters (%s): %s", hqTop, MenuWalk.List(QorMenu.Lines()))
            return {"Validate"}
        end,
    },
    {
        ready = function() return QorMenu.Prompt() == "PromptRallySchool" or QorMenu.Prompt() == nil end,
        act = function()
            if QorMenu.Prompt() == "PromptRallySchool" then
                tell("prompt %s: no, straight to the rally", QorMenu.Prompt())
                return {"Cancel"}, "done"
            end
            return {}, "done"
        end,
    },
}

-- the service park before a new day: the menu's first item starts the next special, and its
-- prompt (about the repairs not done, or the plain start) is answered yes
local motorHome = {
    {
        ready = function() return QorMotorHome ~= nil and isTop("QorNavigationMenu") end,
        act = function()
            tell("screen service park (%s): %s", QorMenu.Top(), MenuWalk.List(QorMenu.Lines()))
            return {"Validate"}
        end,
    },
    {
        ready = function()
            local prompt = QorMenu.Prompt()
            return prompt == "CareerLaunchSpecialConf" or prompt == "ConfirmNoRepair"
        end,
        act = function()
            tell("prompt %s: yes, to the next special", QorMenu.Prompt())
            return {"Validate"}, "done"
        end,
    },
}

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
        act = function()
            return {"Right"} -- the Career tile, beside Quick stage
        end,
    },
    {
        ready = function() return isTop("MainMenu3d") end,
        act = function()
            tell("screen home, page %s: \"%s\" selected", text("Menu3dTitleText"), text("Selection.Case.TXT_Titre"))
            return {"Validate"}
        end,
    },
    {
        -- over a career under way: the overwrite prompt; a new career: the welcome prompt
        ready = function() return QorMenu.Prompt() ~= nil end,
        act = function()
            local prompt = QorMenu.Prompt()
            tell("prompt %s: yes", prompt)
            if prompt == "ConfirmCareerOverwrite" then return {"Validate"}, "again" end
            return {"Validate"}
        end,
    },
    {
        ready = function() return isTop("QorNavigationMenu") end,
        act = function()
            tell("screen driver creation (%s): %s %s", QorMenu.Top(), text("TXT_Prenom"), text("TXT_Nom"))
            return {"Down", "Down", "Down", "Down", "Validate"}
        end,
    },
    {
        ready = function() return QorMenu.Prompt() ~= nil end,
        act = function()
            tell("prompt %s: continue", QorMenu.Prompt())
            return {"Validate"}
        end,
    },
    -- the rally school: the first lesson is offered, taken and driven flat out down its course
    MenuWalk.Answer("FirstCareerRallySchool", "rally school: prompt %s: yes, the first lesson"),
    {
        ready = function() return QorRallySchool ~= nil and QorRallySchool.FlowState() == READY end,
        act = function()
            tell("rally school: lesson %d of %d on its start line; full throttle", QorRallySchool.CurrentLesson() + 1,
                QorRallySchool.LessonCount())
            QorMenu.Hold(ACCELERATE, true)
            return {}
        end,
    },
    {
        ready = function() return QorRallySchool ~= nil and QorRallySchool.FlowState() == RESULTS end,
        act = function()
            QorMenu.Hold(ACCELERATE, false)
            local passed = QorRallySchool.LessonMask() % 2 == 1
            tell("rally school: lesson %s in %.2f s; lesson mask %d, lessons open up to lesson %d",
                passed and "passed" or "failed", QorRallySchool.Clock(), QorRallySchool.LessonMask(),
                QorRallySchool.UnlockedIndex() + 1)
            return {"Validate"} -- on to the driving style
        end,
    },
    MenuWalk.Answer("ConfirmDifficulty", "prompt %s: yes, the proposed driving style"),
    MenuWalk.Answer("FirstContract", "prompt %s: to the contracts"),
    {
        ready = function() return isTop("QorNavigationMenu") and QorMenu.Top() ~= hqTop end,
        act = function()
            tell("screen %s: offers %s", QorMenu.Top(), MenuWalk.List(QorMenu.Lines()))
            return {"Validate"}
        end,
    },
    {
        ready = function() return QorMenu.Prompt() ~= nil end,
        act = function()
            local prompt = QorMenu.Prompt()
            tell("prompt %s: yes", prompt)
            if prompt == "ConfirmContract" then return {"Validate"}, "again" end
            return {"Validate"}
        end,
    },
}

for _, step in ipairs(headQuarters) do steps[#steps + 1] = step end

MenuWalk.Run(steps, "career run", function()
    QuickStage = type(QuickStage) == "table" and QuickStage or {}
    QuickStage.AtHeadQuarters = function() MenuWalk.Run(headQuarters, "headquarters") end
    QuickStage.AtMotorHome = function() MenuWalk.Run(motorHome, "service park") end
    QuickStage.Career = true
    QuickStage.Specials = QuickStage.Specials or 6 -- the sample calendar's two rallies
    dofile(HERE .. "quick_stage.lua") -- the career's specials from here
end)
