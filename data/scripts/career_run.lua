-- A career from the front end (sample data, not a game feature): a player's way from the home
-- menu to the career's first specials, every step a menu input (QorMenu.Press):
--   1. the home menu's Solo page, its Career tile (over a career under way the overwrite
--      prompt is answered yes);
--   2. the career's welcome prompt, then the driver creation screen: the drawn driver is kept,
--      down to the confirm button, validate; the welcome of the new driver is answered;
--   3. the rally school: the first lesson is taken and driven (full throttle down its course,
--      paused once: the school's pause menu is read and resumed), its score proposes a driving
--      style (accepted), the first contract is chosen among the
--      offers and signed, and the headquarters send the player to the first rally;
--   4. data/scripts/quick_stage.lua drives each special (QuickStage.Career; the bends taken
--      with 65 % of the grip, around tenth among the rivals), tells its results, what the career
--      record keeps of it and the drivers' standings (place, points), and walks the results'
--      pages to the next special; the rallies of the calendar whose level is not installed
--      are told as run by the rivals alone;
--   5. before each new day of a rally the service park: the repairs the car needs (the
--      mechanics' automatic choice, confirmed), a look at the standings, the start of the
--      special; the next special of the same day follows at once, the car recovering on the
--      road (told), and on its start line the developer debug menu shows the career's entries
--      as the record has them (QuickStage.DebugMenu = false leaves it out);
--   6. after the season's last rally, its final standings on the results' pages, the
--      headquarters' contract offers: the first is signed and the run ends there.
-- QuickStage.Repairs = false reads the repair screen at each service park but has nothing
-- repaired (the car carries its wear from rally to rally and its start prompt asks about it).
-- QuickStage.Specials (default: the whole season) is the number of specials driven before the
-- script quits; QuickStage.GiveUpRun = n gives the n-th special up from the pause menu (the
-- player retires from the rest of that day too); QuickStage.RestartRun = n restarts the n-th
-- special once from its results (the car goes back as it stood on the start line);
-- the career is saved where it stands, and a later run resumes it from the Solo page's career
-- tile... after its overwrite prompt, which this script answers yes (a new career).
local HERE = (debug.getinfo(1, "S").source:match("^@(.*[/\\])") or "")
dofile(HERE .. "menu_walk.lua")
MenuWalk.LOOK = 45
local tell, text, isTop = MenuWalk.Tell, MenuWalk.Text, MenuWalk.IsTop

local homeTitle, hqTop
local READY, RUNNING, RESULTS = 3, 4, 5 -- the school's flow: the car waits for the throttle; it runs; the results
local pausedLessonAt
local ACCELERATE = 100        -- the driving input of the throttle

-- the headquarters: to the next rally, the recommended lessons left for later; after the
-- season's last rally they open on the contract offers: the first is signed and the run ends
-- in the new season's headquarters
local seasonOver = false
local headQuarters = {
    {
        ready = function() return isTop("QorNavigationMenu") end,
        act = function()
            hqTop = QorMenu.Top()
            if string.find(hqTop, "Contracts", 1, true) then
                seasonOver = true
                tell("season over: screen %s: offers %s", hqTop, MenuWalk.List(QorMenu.Lines()))
            else
                tell("screen headquarters (%s): %s", hqTop, MenuWalk.List(QorMenu.Lines()))
            end
            return {"Validate"}
        end,
    },
    {
        ready = function() return QorMenu.Prompt() ~= nil or not seasonOver or isTop("QorNavigationMenu") end,
        act = function()
            local prompt = QorMenu.Prompt()
            if prompt == "PromptRallySchool" then
                tell("prompt %s: no, straight to the rally", prompt)
                return {"Cancel"}, "done"
            elseif prompt then
                tell("prompt %s: yes", prompt) -- the new contract's confirmations
                return {"Validate"}, "again"
            elseif seasonOver and string.find(QorMenu.Top() or "", "Contracts", 1, true) then
                tell("season over: offers %s; the first is taken", MenuWalk.List(QorMenu.Lines()))
                return {"Validate"}, "again"
            elseif seasonOver then
                tell("career: a new season with a new contract, screen headquarters (%s): %s", QorMenu.Top(),
                    MenuWalk.List(QorMenu.Lines()))
                tell("career: the season driven and a new contract signed; the career is saved where it stands")
                QMUEngine.Quit()
                return true
            end
            return {}, "done"
        end,
    },
}

-- the service park before a new day: the repairs (the mechanics' automatic choice within the
-- free 45 minutes, confirmed), a look at the standings, then the first item starts the next
-- special and its prompt (about repairs not done, or the plain start) is answered yes
local REPAIR_ITEM, RANKING_ITEM = 1, 4 -- the service park menu's items, from its first
local function parkMenu() return QorMotorHome ~= nil and isTop("QorNavigationMenu") and QorMenu.Submenu() == nil end
local function presses(input, n)
    local list = {}
    for i = 1, n do list[i] = input end
    return list
end
local function plus(a, b)
    for _, v in ipairs(b) do a[#a + 1] = v end
    return a
end
-- the developer debug menu on the start line (the car held there) of the first special that
-- follows another the same day: the career's entries (directory "QOR": "Career", "Team",
-- "Damage") read as the active record has them, the last special's wear unrepaired, then
-- closed; the stage is launched once it is
local debugRead
local function debugLines() return QorMenu.Lines() or {} end
local function debugMoveTo(name)
    local selected, wanted
    for i, line in ipairs(debugLines()) do
        if string.sub(line, 1, 2) == "> " then selected = i end
        local entry = string.sub(line, 3)
        if entry == name .. "/" then wanted = i end
    end
    if not selected or not wanted then return {"Cancel", "Cancel", "Cancel"} end -- not there: out
    local inputs = {}
    for _ = 1, math.abs(wanted - selected) do inputs[#inputs + 1] = wanted > selected and "Down" or "Up" end
    inputs[#inputs + 1] = "Validate"
    return inputs
end
local function atDebug(path) return function() return isTop("Debug") and QorMenu.DebugPath() == path end end
local function tellDebug()
    local shown = {}
    for _, line in ipairs(debugLines()) do shown[#shown + 1] = string.sub(line, 3) end
    tell("  debug menu %s: %s", QorMenu.DebugPath(), table.concat(shown, ", "))
end
local debugWalk = {
    {
        ready = function() return isTop("StageInfo") end,
        act = function()
            tell("start line: the developer debug menu, the career's entries")
            Engine.AllowMenuDebug = true
            return {"Debug"}
        end,
    },
    {ready = atDebug(""), act = function() return debugMoveTo("QOR") end},
    {ready = atDebug("QOR"), act = function() return debugMoveTo("Career") end},
    {ready = atDebug("QOR/Career"), act = function() tellDebug() return {"Cancel"} end},
    {ready = atDebug("QOR"), act = function() return debugMoveTo("Team") end},
    {ready = atDebug("QOR/Team"), act = function() tellDebug() return {"Cancel"} end},
    {ready = atDebug("QOR"), act = function() return debugMoveTo("Damage") end},
    {ready = atDebug("QOR/Damage"), act = function() tellDebug() return {"Cancel", "Cancel", "Cancel"}, "done" end},
}

local motorHome = {
    {
        ready = parkMenu,
        act = function()
            tell("screen service park (%s): %s", QorMenu.Top(), MenuWalk.List(QorMenu.Lines()))
            return plus(presses("Right", REPAIR_ITEM), {"Validate"})
        end,
    },
    {
        -- the repair screen, or the answer that the car needs none
        ready = function()
            local prompt = QorMenu.Prompt()
            return prompt == "RepairNotNeeded" or prompt == "RepairDone" or (prompt == nil and QorMenu.Submenu() ~= nil) or
                (prompt ~= nil and string.find(prompt, "^RepairTuto") ~= nil)
        end,
        act = function()
            local prompt = QorMenu.Prompt()
            if prompt and string.find(prompt, "^RepairTuto") then
                tell("service park: the repair screen's first opening explains it: %s, next", prompt)
                return {"Validate"}, "again"
            elseif prompt then
                tell("service park: prompt %s", prompt)
                return {"Validate"}
            end
            tell("service park: repairs of %s", MenuWalk.List(QorMenu.Submenu()))
            if QuickStage.Repairs == false then
                -- nothing chosen: the screen closes and the car goes out as it came in
                tell("service park: no repair, the car goes out as it came in")
                return {"Validate"}
            end
            return {"Secondary", "Validate"} -- the mechanics' choice, confirmed
        end,
    },
    {
        ready = function()
            local prompt = QorMenu.Prompt()
            return prompt == "PromptRepair" or prompt == "YesNo" or parkMenu()
        end,
        act = function()
            local prompt = QorMenu.Prompt()
            if prompt then
                tell("service park: the mechanics' choice, %s, penalty %s; prompt %s: yes",
                    text("TotalTimeText"), text("Penalites.TXT_Penalite_Temps"), prompt)
                return {"Validate"}
            end
            return {}
        end,
    },
    {
        ready = parkMenu,
        act = function() return plus(presses("Right", RANKING_ITEM - REPAIR_ITEM), {"Validate"}) end,
    },
    {
        ready = function() return QorMenu.Prompt() == nil and QorMenu.Submenu() ~= nil end,
        act = function()
            tell("service park: standings, %s %s", text("TXT_Rally_Name"), text("TXT_Ranking_Titre"))
            return {"Cancel"}
        end,
    },
    {
        ready = parkMenu,
        act = function() return plus(presses("Left", RANKING_ITEM), {"Validate"}) end,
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
    -- over a career under way: the overwrite prompt; a new career: the welcome prompt
    MenuWalk.AnswerNext("ConfirmCareerOverwrite"),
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
    -- two seconds into the attempt the school's pause menu is opened, read and left with its
    -- first item (the lesson resumes)
    {
        ready = function()
            return QorRallySchool ~= nil and QorRallySchool.FlowState() == RUNNING and (QorRallySchool.Clock() or 0) > 2
        end,
        act = function()
            pausedLessonAt = QorRallySchool.Clock()
            return {"Pause"}
        end,
    },
    {
        ready = function() return isTop("Pause") end,
        act = function()
            tell("rally school: paused at %.2f s: screen %s: %s; resume", pausedLessonAt, QorMenu.Top(),
                MenuWalk.List(QorMenu.Lines()))
            return {"Validate"}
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
    MenuWalk.AnswerNext("ConfirmContract"),
}

for _, step in ipairs(headQuarters) do steps[#steps + 1] = step end

-- what the career keeps after each special (QorCareer): the player's result, the standings,
-- and the car it carries to the next special
local carAtResults, lastRally, lastSpecial
local toldRallies = 0 -- the calendar's rallies told so far
local function percent(x) return math.floor(100 * x + 0.5) end
local function atCareerResults()
    local rally, special = QorCareer.Where()
    -- the calendar's rallies before this one that the player could not drive (their level is
    -- not installed) were run by the rivals alone
    for r = toldRallies, rally - 1 do
        local _, _, how = QorCareer.SpecialResult(r, 0)
        if how == "not started" then tell("career: rally %d run by the rivals alone, the player not started", r + 1) end
    end
    toldRallies = math.max(toldRallies, rally + 1)
    local _, _, how = QorCareer.SpecialResult(rally, special)
    local place, points = QorCareer.Standings()
    carAtResults, lastRally, lastSpecial = QorCareer.Car(), rally, special
    tell("  career: rally %d, special %d %s; the drivers' standings: %s, %d point%s", rally + 1, special + 1, how,
        place and ("place " .. place) or "not placed", points, points == 1 and "" or "s")
end
local function atNextSpecial(run, by)
    if by == "road" and not debugRead and QuickStage.DebugMenu ~= false then
        debugRead = true
        MenuWalk.Run(debugWalk, "debug menu")
    end
    local rally, special = QorCareer.Where()
    -- specials passed without being driven: the rest of a day after a retirement
    for s = (lastRally == rally and lastSpecial or special) + 1, special - 1 do
        local time, penalty, how = QorCareer.SpecialResult(rally, s)
        tell("  career: rally %d, special %d %s too (the retirement lasts the day): %.3f s + %d s penalty", rally + 1,
            s + 1, how, time / 1000, math.floor(penalty / 1000))
    end
    if by == "restart" and carAtResults then
        local car = QorCareer.Car()
        tell("career: the special restarted: the car as it stood on the start line (brakes worn %d%% at the finish " ..
            "-> %d%%, tyres %d%% -> %d%%, body %d%% -> %d%%)", percent(carAtResults.Parts[4]), percent(car.Parts[4]),
            percent(carAtResults.Parts[5]), percent(car.Parts[5]), percent(carAtResults.Damage), percent(car.Damage))
        return
    end
    if by ~= "road" or not carAtResults then return end
    local car = QorCareer.Car()
    tell("career: run %d is the same day's next special: no service park, the car recovers on the road " ..
        "(breakable parts %d%% -> %d%%, dirt %d%% -> %d%%)", run, percent(carAtResults.Health), percent(car.Health),
        percent(carAtResults.Dirt), percent(car.Dirt))
end

MenuWalk.Run(steps, "career run", function()
    QuickStage = type(QuickStage) == "table" and QuickStage or {}
    QuickStage.AtHeadQuarters = function() MenuWalk.Run(headQuarters, "headquarters") end
    QuickStage.AtMotorHome = function() MenuWalk.Run(motorHome, "service park") end
    -- QuickStage.AfterCareerResults(run): called after the results are told (data/scripts/career_wear.lua)
    QuickStage.AtCareerResults = QuickStage.AtCareerResults or function(run)
        atCareerResults(run)
        if type(QuickStage.AfterCareerResults) == "function" then QuickStage.AfterCareerResults(run) end
    end
    QuickStage.AtNextSpecial = QuickStage.AtNextSpecial or atNextSpecial
    QuickStage.Career = true
    -- the career's driver takes the bends with 70 % of the grip (3:24 on the sample stage):
    -- among the rivals, not behind them all, so that specials and rallies score points
    QuickStage.UseOfGrip = QuickStage.UseOfGrip or 0.65
    QuickStage.Braking = QuickStage.Braking or 0.65
    -- the sample calendar's two rallies are seven specials; an eighth never comes: the season's
    -- end at the headquarters ends the run (fewer stop the run after that many)
    QuickStage.Specials = QuickStage.Specials or 8
    dofile(HERE .. "quick_stage.lua") -- the career's specials from here
end)
