-- The braking lesson's demonstration, as a new player meets it (sample data, not a game feature):
--   tools/run-game.sh --script data/scripts/rally_school_demonstration.lua --frames 6000
-- (on a fresh --user folder: the braking lesson opens once the first lesson is passed). The
-- home menu's rally school; the first lesson driven flat out; then the braking lesson, whose
-- demonstration is watched for a few seconds and skipped; the attempt shows its objectives
-- (the time left, the accuracy along the demonstrated line, the checklist) and is driven as
-- the demonstration drives it, to the results.
local HERE = (debug.getinfo(1, "S").source:match("^@(.*[/\\])") or "")
dofile(HERE .. "menu_walk.lua")
MenuWalk.LOOK = 45
local tell, isTop = MenuWalk.Tell, MenuWalk.IsTop

-- RallySchoolRun.Record = a replay path: the braking lesson's attempt is recorded there instead
-- of its demonstration being watched (data/levels/all_rallyschool/record_demonstrations.lua)
RallySchoolRun = type(RallySchoolRun) == "table" and RallySchoolRun or {}
local RECORD = RallySchoolRun.Record

local FRAME = 1.0 / 60.0
local MENU, DEMONSTRATION, READY, RUNNING, RESULTS = 1, 2, 3, 4, 5 -- the school's flow
local ACCELERATE, BRAKE = 100, 101                                 -- the driving inputs
local BRAKING_LESSON = "L02_Lesson_Braking1"
local WATCH = 3.0 -- s of the demonstration watched before it is skipped
-- the braking lesson driven as its demonstration: throttle, then the brake from 5.85 s to 8.5 s
local BRAKE_AT, BRAKE_UNTIL = 5.85, 8.5

local function flow() return QorRallySchool ~= nil and QorRallySchool.FlowState() or nil end

local function objectives()
    local shown = {}
    for line = 1, 4 do
        local base = "Objectives.Stack.Ojective_" .. line
        local what = QorMenu.Text(base .. ".TXT_Obj_Desc")
        if not what or what == "" then break end
        local value = QorMenu.Text(base .. ".Count.TXT_Chrono")
        if not value or value == "" then
            local percent = QorMenu.Text(base .. ".Count.TXT_Prct_Current")
            value = (percent and percent ~= "") and (percent .. " %")
                or ((QorMenu.Text(base .. ".Count.TXT_Count_Current") or "?") .. "/" ..
                    (QorMenu.Text(base .. ".Count.TXT_Count_Obj") or "?"))
        end
        shown[#shown + 1] = string.format("%s: %s", MenuWalk.OneLine(what), value)
    end
    return #shown > 0 and table.concat(shown, "; ") or "none"
end

-- Holds the pedals by the lesson's clock (plan(t): 1 throttle, 2 brake, other nothing) until the
-- results come, then calls done.
local function drive(plan, done)
    local phase, told = 0, false
    local function tick()
        local state = flow()
        if state == RESULTS or state == nil then
            QorMenu.Hold(ACCELERATE, false)
            QorMenu.Hold(BRAKE, false)
            done()
            return
        end
        if state == RUNNING or state == READY then
            local t = QorRallySchool.Clock() or 0
            local want = plan(t)
            if want ~= phase then
                phase = want
                QorMenu.Hold(ACCELERATE, want == 1)
                QorMenu.Hold(BRAKE, want == 2)
            end
            if plan ~= nil and not told and t > 3.0 and state == RUNNING then
                told = true
                tell("rally school: %.1f s into the attempt, objectives: %s", t, objectives())
            end
        end
        QMUEngine.AddTimedEvent(FRAME, tick, true)
    end
    tick()
end

local steps = {
    MenuWalk.Answer("RallySchoolFirstTuto", "rally school: prompt %s: understood"),
    {
        ready = function() return isTop("QorNavigationMenu") end,
        act = function()
            tell("rally school: lessons menu: %s", MenuWalk.List(QorMenu.Lines()))
            return {"Validate"}
        end,
    },
    {
        ready = function() return QorMenu.Submenu() ~= nil end,
        act = function()
            tell("rally school: first category: %s", MenuWalk.List(QorMenu.Submenu()))
            return {"Validate"}
        end,
    },
    {
        ready = function() return flow() == READY end,
        act = function()
            local _, name = QorRallySchool.CurrentLesson()
            tell("rally school: lesson %s, full throttle", tostring(name))
            drive(function() return 1 end, function() end)
            return {}
        end,
    },
    {
        ready = function() return flow() == RESULTS end,
        act = function()
            tell("rally school: first lesson done in %.2f s; lesson mask %d", QorRallySchool.Clock(),
                QorRallySchool.LessonMask())
            return {"Validate"}
        end,
    },
    {
        ready = function() return isTop("QorNavigationMenu") end,
        act = function()
            local lines = MenuWalk.List(QorMenu.Lines())
            if not string.find(lines, "[Car control]", 1, true) then return {"Right"}, "again" end
            tell("rally school: lessons menu: %s", lines)
            return {"Validate"}
        end,
    },
    {
        ready = function() return QorMenu.Submenu() ~= nil end,
        act = function()
            tell("rally school: second category: %s", MenuWalk.List(QorMenu.Submenu()))
            if RECORD and not QorRallySchool.RecordAttempt(RECORD) then
                tell("rally school: the school refused to record %s", RECORD)
                QMUEngine.GiveUp("rally school: the school refused to record the attempt")
                return true
            end
            return {"Validate"}
        end,
    },
    RECORD and {
        -- a demonstration recorded before: the lesson asks whether to watch it; not now
        ready = function() return QorMenu.Prompt() == "LessonStart" or flow() == READY end,
        act = function()
            if QorMenu.Prompt() == "LessonStart" then
                tell("rally school: prompt LessonStart: no, straight to the attempt")
                return {"Cancel"}, "again"
            end
            tell("rally school: the attempt is recorded to %s", RECORD)
            return {}
        end,
    } or {
        ready = function() return QorMenu.Prompt() ~= nil or flow() == READY end,
        act = function()
            if QorMenu.Prompt() ~= "LessonStart" then
                tell("rally school: no demonstration offered (prompt %s, flow %s)", tostring(QorMenu.Prompt()),
                    tostring(flow()))
                QMUEngine.GiveUp("rally school: no demonstration offered")
                return true
            end
            tell("rally school: prompt LessonStart: yes, show the demonstration")
            return {"Validate"}
        end,
    },
    not RECORD and {
        ready = function() return flow() == DEMONSTRATION end,
        act = function()
            local _, name = QorRallySchool.CurrentLesson()
            tell("rally school: demonstration of %s playing (flow state %d); watching %.0f s", tostring(name),
                flow(), WATCH)
            QMUEngine.AddTimedEvent(WATCH, function()
                tell("rally school: demonstration still playing (flow state %s); skipped", tostring(flow()))
                QorMenu.Press("Validate")
            end)
            return {}
        end,
    },
    {
        ready = function() return flow() == READY end,
        act = function()
            local _, name = QorRallySchool.CurrentLesson()
            if name ~= BRAKING_LESSON then
                tell("rally school: lesson %s came up instead of %s", tostring(name), BRAKING_LESSON)
                QMUEngine.GiveUp("rally school: another lesson came up")
                return true
            end
            tell("rally school: lesson %s on its start line (flow state %d); objectives: %s", name, flow(),
                objectives())
            drive(function(t)
                if t < BRAKE_AT then return 1 end
                if t < BRAKE_UNTIL then return 2 end
                return 0
            end, function()
                tell("rally school: lesson %s done in %.2f s, %s; lesson mask %d", name, QorRallySchool.Clock() or -1,
                    (QorRallySchool.LessonMask() or 0) % 4 == 3 and "passed" or "not passed",
                    QorRallySchool.LessonMask() or -1)
                tell("rally school: results' objectives: %s", objectives())
                QMUEngine.AddTimedEvent(1.0, function() QMUEngine.Quit() end, true)
            end)
            return true
        end,
    },
}

-- the home menu's Solo page, its Rally school tile (second row, third tile)
local homeTitle
local walk = {
    {
        ready = function() return isTop("MainMenu3d") end,
        act = function()
            homeTitle = MenuWalk.Text("Menu3dTitleText")
            return {"Validate"}
        end,
    },
    {
        ready = function() return isTop("MainMenu3d") and MenuWalk.Text("Menu3dTitleText") ~= homeTitle end,
        act = function() return {"Down", "Right", "Right"} end,
    },
    {
        ready = function() return isTop("MainMenu3d") end,
        act = function()
            tell("screen home, page %s: \"%s\" selected", MenuWalk.Text("Menu3dTitleText"),
                MenuWalk.Text("Selection.Case.TXT_Titre"))
            return {"Validate"}
        end,
    },
}
for _, step in ipairs(steps) do
    if step then walk[#walk + 1] = step end
end

MenuWalk.Run(walk, "rally school demonstration")
