-- Records the braking lesson's demonstration (a developer's tool, not a game feature): opens the
-- rally school from the home menu as a player does, takes the first lesson (full throttle down
-- its course) so that the braking lesson opens, then drives the braking lesson cleanly and
-- records that attempt into the lesson's replay file (QorRallySchool.RecordAttempt):
--   data/levels/all_rallyschool/record_demonstrations.sh
-- which runs this script on a fresh profile. The lesson file names the recording as the
-- lesson's "Replay" (make_rally_school.py). Times are seconds of the lesson's clock.
local HERE = (debug.getinfo(1, "S").source:match("^@(.*[/\\])") or "")
dofile(HERE .. "../../scripts/menu_walk.lua")
MenuWalk.LOOK = 45
local tell, isTop = MenuWalk.Tell, MenuWalk.IsTop

RecordDemonstrations = type(RecordDemonstrations) == "table" and RecordDemonstrations or {}
local REPLAY = RecordDemonstrations.Replay or "DATA:/LEVELS/ALL_RALLYSCHOOL/REPLAYS/L02_Lesson_Braking1.rpl"
-- the braking lesson: full throttle over the 120 m run-up, then the brake across the braking
-- zone (120 to 170 m) down to a walking pace, then a little throttle through the slow gate at 180 m
local BRAKE_AT = RecordDemonstrations.BrakeAt or 5.85      -- s: the brake goes on
local BRAKE_UNTIL = RecordDemonstrations.BrakeUntil or 8.5 -- s: the brake comes off
local CREEP = RecordDemonstrations.Creep or 0.0            -- s of throttle after the brake

local FRAME = 1.0 / 60.0
local READY, RUNNING, RESULTS = 3, 4, 5 -- the school's flow
local ACCELERATE, BRAKE = 100, 101      -- the driving inputs
local BRAKING_LESSON = "L02_Lesson_Braking1"

local function flow() return QorRallySchool ~= nil and QorRallySchool.FlowState() or nil end

-- Holds the pedals by the lesson's clock until the results come, then calls done.
local function drive(plan, done)
    local phase = 0
    local function tick()
        local state = flow()
        if state == RESULTS then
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
                QorMenu.Hold(ACCELERATE, want == 1 or want == 3)
                QorMenu.Hold(BRAKE, want == 2)
                tell("  %.2f s: %s", t, ({"throttle", "brake", "throttle", "coasting"})[want] or "nothing")
            end
        end
        QMUEngine.AddTimedEvent(FRAME, tick, true)
    end
    tick()
end

local function brakingPlan(t)
    if t < BRAKE_AT then return 1 end
    if t < BRAKE_UNTIL then return 2 end
    if t < BRAKE_UNTIL + CREEP then return 3 end
    return 4
end

local lessonsMenu
local steps = {
    {
        ready = function() return QorMenu.Prompt() == "RallySchoolFirstTuto" end,
        act = function()
            tell("rally school: prompt %s: understood", QorMenu.Prompt())
            return {"Validate"}
        end,
    },
    {
        ready = function() return isTop("QorNavigationMenu") end,
        act = function()
            lessonsMenu = QorMenu.Top()
            tell("rally school: lessons menu (%s): %s", lessonsMenu, MenuWalk.List(QorMenu.Lines()))
            return {"Validate"} -- the first category
        end,
    },
    {
        ready = function() return QorMenu.Submenu() ~= nil end,
        act = function()
            tell("rally school: first category: %s", MenuWalk.List(QorMenu.Submenu()))
            return {"Validate"} -- its first lesson
        end,
    },
    {
        ready = function() return flow() == READY end,
        act = function()
            local index, name = QorRallySchool.CurrentLesson()
            tell("rally school: lesson %s on its start line; full throttle to open the next lesson", tostring(name))
            drive(function() return 1 end, function() end)
            return {}
        end,
    },
    {
        ready = function() return flow() == RESULTS end,
        act = function()
            tell("rally school: first lesson done in %.2f s; lesson mask %d", QorRallySchool.Clock(),
                QorRallySchool.LessonMask())
            return {"Validate"} -- back to the lessons menu
        end,
    },
    {
        ready = function() return isTop("QorNavigationMenu") end,
        act = function()
            local lines = MenuWalk.List(QorMenu.Lines())
            tell("rally school: lessons menu again: %s (inputs to %s)", lines, tostring(QorMenu.Handler()))
            if not string.find(lines, "[Car control]", 1, true) then
                return {"Right"}, "again" -- on to the second category
            end
            return {"Validate"}
        end,
    },
    {
        ready = function() return QorMenu.Submenu() ~= nil end,
        act = function()
            tell("rally school: second category: %s", MenuWalk.List(QorMenu.Submenu()))
            if not QorRallySchool.RecordAttempt(REPLAY) then
                tell("record demonstrations: the school refused to record %s", REPLAY)
                QMUEngine.Quit()
                return true
            end
            return {"Validate"} -- the braking lesson
        end,
    },
    {
        -- a demonstration recorded before: the lesson asks whether to watch it; not now
        ready = function() return QorMenu.Prompt() == "LessonStart" or flow() == READY end,
        act = function()
            if QorMenu.Prompt() == "LessonStart" then
                tell("rally school: prompt LessonStart: no, straight to the attempt")
                return {"Cancel"}, "again"
            end
            local index, name = QorRallySchool.CurrentLesson()
            if name ~= BRAKING_LESSON then
                tell("record demonstrations: lesson %s came up instead of %s", tostring(name), BRAKING_LESSON)
                QMUEngine.Quit()
                return true
            end
            tell("rally school: lesson %s on its start line; recording to %s", name, REPLAY)
            drive(brakingPlan, function()
                tell("rally school: lesson %s done in %.2f s; lesson mask %d", name, QorRallySchool.Clock(),
                    QorRallySchool.LessonMask())
                QMUEngine.AddTimedEvent(1.0, function() QMUEngine.Quit() end, true)
            end)
            return true
        end,
    },
}

QMUEngine.AddTimedEvent(1.0, function()
    tell("record demonstrations: opening the rally school")
    QORGameEngine.SoloRallySchool()
    MenuWalk.Run(steps, "record demonstrations")
end)
