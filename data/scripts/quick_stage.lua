-- The quick stage (sample data, not a game feature), raced by the run of tools/run-game.sh
-- (data/scripts/front_end_quick_race.lua launches it from the menus); run on its own, from the
-- menus the race manager loads the sample rally's special FI_STAGE01 as a quick race and
-- spawns the player's car on the start grid (when the stage is already loaded, e.g. with
--   qor --level DATA:/LEVELS/FI_STAGE01/FI_STAGE01.PLM --script data/scripts/quick_stage.lua
-- the script races it as it is). The script goes through the stage's screens as a player
-- would, pressing menu inputs (QorMenu) and logging what each screen shows:
--   1. the stage-information menu on the start line: its launch item starts the stage;
--   2. the HUD counts down, then shows the chrono and, at each checkpoint, the split;
--   3. a minute into the stage the pause input opens the pause menu; the race clock stands
--      still while it is open; its resume item goes on;
--   4. the car is driven along the racing line to the finish: every frame the script reads
--      where the car is against the route (QorDriveLine), steers at a point of the line
--      ahead, and sets the throttle or the brake for the fastest speed at which it can still
--      slow down for every bend it sees coming;
--   5. the end-of-stage menu shows the result; its replay input plays the run back in the
--      replay menu: pause, play, faster, slower, slow motion, then back to the results;
--   6. the results' restart input runs the stage a second time; after that run the
--      results' continue input returns to the menus and the script quits.
-- The race logs each checkpoint's split and the stage time; once a second the script logs
-- "line drive: <s> s, <m> m, lateral <m>, <km/h> km/h".
-- The cameras (QorCamera) are logged as they change: the intro camera on the start line, the
-- chase camera from the countdown on, the slow-motion end camera after the finish and the
-- replay director's trackside and car views; every 10 s of the first run the chase camera's
-- place behind the car, and from 20 s on the camera button is pressed five times to step
-- through the chase set-ups and the car's mounted views back to the first chase set-up.
-- A script that sets the global QuickStage = {DriveOnly = true} before running this one
-- gets the drive alone: the stage starts as the stage-information menu's launch does, the
-- car is driven to the finish and brought to a stop, and the script quits there
-- (benchmarks and tests of the drive).
-- QuickStage.AiDrive = true hands the car to its AI driver from the countdown on instead of
-- the script's line drive (the script still logs the drive once a second), and
-- QuickStage.AiCars = n starts n AI cars (0 to 7) with it.
-- QuickStage.WeeklyEvent = "<event file>" runs the stage as that weekly challenge (e.g.
-- "DATA:/EVENTS/weekly_points_sample.json", a points challenge); the drive log adds the score
-- and, as they come and go, the HUD's bonus and malus panels. QuickStage.WatchScore = true
-- does the same for a points challenge the menus launched.
-- QuickStage.FromMenus = true races a stage the menus are launching (the run of
-- data/scripts/front_end_quick_race.lua): the script waits for the stage's level instead of
-- selecting it, and after the results' continue it waits for the quick race menu.
-- QuickStage.Runs = 1 drives the stage once: no replay, no restart, the results' continue
-- right after the first run. QuickStage.AfterStage = function() ... end (with FromMenus):
-- called once the stage's level is left after the results' continue, instead of waiting
-- for the quick race menu; the caller's script goes on from there.
-- QuickStage.BoardOnResults = true (the weekly challenge's results, which show its board):
-- the results stand a moment before their continue, so that the board's read has begun
-- (its prompt is then waited out) and is not stopped by that continue.
-- QuickStage.TimeOfDay ("Dawn", "Noon" or "Evening"; Dawn when unset) and QuickStage.Weather
-- ("Clear", "Cloudy" or "StrongPrecipitations"; Clear when unset) choose the stage's hour and
-- weather: the evening is dark (the car's head lamps light), strong precipitations wet the
-- road (less grip on tarmac, the tyres hiss). The sample rally runs its evening stages dry.
-- Under each stage card's line the terminal tells the weather its icon shows ("weather: rain").
local LEVEL = "DATA:/LEVELS/FI_STAGE01/FI_STAGE01.PLM"
local FRAME = 1.0 / 60.0      -- s, a headless frame
local PRESTART, COUNTDOWN, RACING, FINISHED = 1, 2, 3, 4
local G = 9.81                -- m/s^2
-- grip of the road by distance along the route (m): tarmac, gravel, snow; and the most
-- throttle the driven wheels take there without spinning the car
local SURFACES = {{0, 1.0, 0.8}, {1480, 0.6, 0.5}, {2960, 0.45, 0.35}}
-- stretches driven slowly whatever the bends: the crest (the car flies from 80 km/h) and the ford;
-- QuickStage.CrestSpeed (km/h) takes the crest at that speed instead (a jump from 80 km/h on)
local CREST_SPEED = type(QuickStage) == "table" and QuickStage.CrestSpeed or 65
local LIMITS = {{1600, 1740, CREST_SPEED / 3.6}, {2290, 2370, 40 / 3.6}}
-- share of the grip the bends are taken with, and the brakes use as g: QuickStage.UseOfGrip
-- and QuickStage.Braking drive harder (the career run's driver uses more of it)
local USE_OF_GRIP = type(QuickStage) == "table" and QuickStage.UseOfGrip or 0.5
local BRAKING = type(QuickStage) == "table" and QuickStage.Braking or 0.5
local LOOK = 160              -- m ahead the bends are looked for
local STEER_GAIN = 2.2        -- full lock per rad of aim
local AT_REST = 2 / 3.6       -- m/s: the car has stopped past the finish


-- The drive runs every frame: what it calls every frame is taken once, here (the bindings exist
-- before any script runs; a caller that wraps one of them does so before running this script).
local Read, Aim, Frame, Drive = QorDriveLine.Read, QorDriveLine.Aim, QorDriveLine.Frame, QorDriveLine.Drive
local RaceState, RaceTime, RaceCheckpoints = QorRace.State, QorRace.Time, QorRace.Checkpoints
local floor = math.floor

-- math.max(lo, math.min(hi, v)) without the two calls, to the bit (a NaN gives hi as they do):
-- math.min keeps its first argument unless the next is below it, math.max unless it is above
local function clamp(v, lo, hi)
    if not (v < hi) then v = hi end
    if v > lo then return v end
    return lo
end

local function surface(d)
    local found = SURFACES[1]
    for i = 1, #SURFACES do
        local s = SURFACES[i]
        if d >= s[1] then found = s end
    end
    return found
end

-- the look at the bends ahead (QorDriveLine.SpeedAhead): every 5 m up to LOOK m ahead, the
-- bend over the next 12 m is taken at the speed USE_OF_GRIP of the grip allows (60 m/s on a
-- straight: a turn of 1e-3 rad or less), and the car brakes at BRAKING g of the grip where it
-- is, 4 m after it decides to
local PLAN = {Look = LOOK, Step = 5, Span = 12, TopSpeed = 60.0, MinBend = 1e-3, UseOfGrip = USE_OF_GRIP,
    Braking = BRAKING, G = G, Reaction = 4, Surfaces = SURFACES, Limits = LIMITS}

-- the fastest speed (m/s) at d m along the route from which the car still slows down in time
-- for every bend and limit it sees coming
-- (QorDriveLine.LookAhead reads the plan once: it answers what QorDriveLine.SpeedAhead(d, PLAN) does)
local targetSpeed = QorDriveLine.LookAhead(PLAN)

local PLAN_EVERY = 6          -- frames between two looks at the bends ahead (0.1 s)
local planFrame, planTarget
local braking = false

local function drive(d, speed)
    local ahead = clamp(5 + 0.45 * speed, 7, 28)
    local steer = clamp(STEER_GAIN * (Aim(ahead) or 0), -1, 1)
    local frame = Frame()
    if not planFrame or frame - planFrame >= PLAN_EVERY then
        planFrame, planTarget = frame, targetSpeed(d)
    end
    local target = planTarget
    local throttle, brake = 0, 0
    -- a brake press, once started, lasts until the car is down to the speed: the engine
    -- slows the car little, and a driver brakes firmly rather than dabbing the pedal
    braking = speed > 3 and (speed > target + 2.5 or (braking and speed > target))
    if braking then
        brake = clamp((speed - target) / 6, 0.2, 1)
    elseif speed < target - 1 then
        -- pulling away the throttle is fed in, so the wheels do not spin up
        throttle = math.min(clamp((target - speed) / 4, 0.3, surface(d)[3]), 0.35 + speed / 15)
    end
    Drive(throttle, brake, steer)
end


local DRIVE_ONLY = type(QuickStage) == "table" and QuickStage.DriveOnly
-- QuickStage.StayOnStage (with DriveOnly): the car stops past the finish and the game stays on
-- the stage with its cars instead of quitting (the soak benchmark's long run)
local STAY_ON_STAGE = type(QuickStage) == "table" and QuickStage.StayOnStage
local stayingSaid = false
local FROM_MENUS = type(QuickStage) == "table" and QuickStage.FromMenus
-- a career drives the specials its calendar launches, one run each, and walks the results'
-- pages; QuickStage.Specials (default 2) specials, then the script quits
local CAREER = type(QuickStage) == "table" and QuickStage.Career
local CAREER_SPECIALS = type(QuickStage) == "table" and QuickStage.Specials or 2
-- QuickStage.AtHeadQuarters (career): called once each time the career comes back to its
-- headquarters between two rallies, to walk them to the next rally
local atHeadQuarters = false
-- QuickStage.AtMotorHome (career): called once each time the career reaches its service park
-- (the level whose Lua table QorMotorHome is published) before a new day of a rally, to walk
-- it to the next special
local atMotorHome = false
local function visitMotorHome()
    if not (CAREER and QorMotorHome ~= nil and type(QuickStage.AtMotorHome) == "function") then
        return false
    end
    if not atMotorHome then
        atMotorHome = true
        QuickStage.AtMotorHome()
    end
    return true
end
local careerPage
-- back in the menus the quick race menu is the list menu on top (list menus' names begin so)
local QUICK_RACE_MENU = "QorNavigationMenu"
local WEEKLY_EVENT = type(QuickStage) == "table" and QuickStage.WeeklyEvent or nil
-- the score and the bonus and malus panels told: a weekly event's file, or (WatchScore) a
-- points challenge the menus launched
local WATCH_SCORE = WEEKLY_EVENT or (type(QuickStage) == "table" and QuickStage.WatchScore)
local AI_DRIVE = type(QuickStage) == "table" and QuickStage.AiDrive
local AI_CARS = type(QuickStage) == "table" and QuickStage.AiCars or 0
local TIME_OF_DAY = type(QuickStage) == "table" and QuickStage.TimeOfDay or nil
local WEATHER = type(QuickStage) == "table" and QuickStage.Weather or nil
local RUNS = type(QuickStage) == "table" and QuickStage.Runs or 2
local AFTER_STAGE = type(QuickStage) == "table" and QuickStage.AfterStage or nil
local PAUSE_AT = 60000        -- ms of stage time at which the first run is paused
-- QuickStage.GiveUpRun = n (career): the n-th run is given up from the pause menu at GIVE_UP_AT
local GIVE_UP_RUN = type(QuickStage) == "table" and QuickStage.GiveUpRun or nil
local GIVE_UP_AT = 20000      -- ms of stage time
local givenUp
local RESTART_RUN = type(QuickStage) == "table" and QuickStage.RestartRun or nil
local restarted
local REPLAY_INPUT = 9        -- the results' replay input
-- The results wait for the platform as a player does: the time's upload, then (a weekly
-- challenge's results show its board) the board's read, whose prompt's button would stop it.
local PLATFORM_WAIT = {UploadLeaderboard = true, LoadingInProgressCancel = true}
local BOARD_ON_RESULTS = type(QuickStage) == "table" and QuickStage.BoardOnResults or false
local FASTER, SLOWER, SLOW_FORWARD = 43, 44, 6 -- the replay menu's speed inputs

local run, phase, wait = 1, "start", 0
-- frames the results have stood on top (a board's read starts the frame after they open)
local resultsShown = 0
local menuFrames -- frames the quick race menu has been on top after the stage
local cardSeen   -- the frame the stage card came up
local CARD_LOOK = 150 -- frames the card is read: the stage fades in from black meanwhile
local lastCheckpoint, lastSecond, pausedAt, replaySteps
local replayScript = {
    {"Validate", "pause"}, {"Validate", "play"}, {FASTER, "faster"}, {FASTER, "faster"},
    {SLOWER, "slower"}, {SLOWER, "slower"}, {"slow", "slow motion"}, {"Cancel", "leave"},
}

-- the stage card's weather icons, told in words
local CARD_WEATHER = {soleil = "clear", lune = "clear night", nuage = "cloudy", pluie = "rain",
    neige = "snow"}

local CAMERA_INPUT = 105      -- the camera button
local CAMERA_PRESSES = {20, 26, 32, 38, 44} -- s of stage time of the first run
local lastCameraMode

-- logs the camera each time another mode drives it
local function watchCamera()
    local mode = QorCamera.Mode()
    if mode ~= lastCameraMode then
        lastCameraMode = mode
        local x, y, z = QorCamera.Position()
        print(string.format("camera: %s (slot %s, view %s), %.1f m from the car, fov %.0f, time factor %.2f",
            mode or "none", tostring(QorCamera.Slot()), QorCamera.View() or "none", QorCamera.TargetDistance() or -1,
            QorCamera.Fov(), QorCamera.TimeFactor()))
    end
end

local function cameraLine(second)
    local fx, fy, fz = QorCamera.Forward()
    print(string.format("camera: %s at %d s, set-up %d, view %s, %.1f m from the car, fov %.0f, looking %.2f down",
        QorCamera.Mode() or "none", second, QorCamera.ChaseSetup() or -1, QorCamera.View() or "none",
        QorCamera.TargetDistance() or -1, QorCamera.Fov(), -fz))
end

local function lines() return table.concat(QorMenu.Lines(), " | ") end
local function text(path) return QorMenu.Text(path) or "?" end

-- What the player follows on the terminal (the log keeps it too, with every other step).
local function tell(fmt, ...)
    local line = string.format(fmt, ...)
    if QMUEngine.Tell then QMUEngine.Tell(line) else print(line) end
end

local function clock(ms)
    return string.format("%d:%06.3f", math.floor(ms / 60000), (ms % 60000) / 1000)
end

-- A time as the results panel writes it: 02'05"432.
local function panelClock(ms)
    return string.format("%02d'%02d\"%03d", math.floor(ms / 60000), math.floor(ms / 1000) % 60, ms % 1000)
end

-- The results panel's title.
local function panelTitle()
    return QorMenu.Text("TXT_Ranking_Titre") or ""
end

-- A part of the results' row i (0 the top one): each row sits in the previous row's "cell_next".
local function rowPart(i, part)
    return "Cell" .. string.rep(".cell_next", i) .. "." .. part
end

-- The results' rows around the player's (the screen opens on the player's page).
local function tellResults()
    local mine = panelClock(QorRace.Time() or 0)
    local rows, player = {}, nil
    for i = 0, 9 do
        local position = QorMenu.Text(rowPart(i, "TXT_Position"))
        if not position or position == "" then break end
        local time = text(rowPart(i, "TXT_Time"))
        rows[#rows + 1] = {position, text(rowPart(i, "TXT_Player")), time, text(rowPart(i, "TXT_TimeGap"))}
        if time == mine and not player then player = #rows end
    end
    tell("results, %s:", panelTitle())
    local first = math.max(1, (player or 1) - 2)
    for i = first, math.min(#rows, first + 4) do
        local r = rows[i]
        tell("  %3s. %-18s %s %s%s", r[1], r[2], r[3], r[4], i == player and "   <- you" or "")
    end
    -- the button legend under the results (each button told by its name on the terminal)
    local buttons = {}
    for _, s in ipairs(QorMenu.ShownTexts() or {}) do
        if s:find("%%", 1, true) then buttons[#buttons + 1] = s end
    end
    tell("  buttons: %s", table.concat(buttons, "  "))
end

local function showScreen(name, extra)
    print(string.format("screen %s (run %d): %s%s", name, run, lines(), extra or ""))
end

local aiDriving = false

-- the weekly challenge's bonus and malus panels on the HUD: each attached panel sits in the
-- one before it, the first in the score panel; told as they come and go
local PANELS = "Hud.HUD_Pts"
local panelPoints, panelOrder = {}, {}
local function watchPanels()
    local shown, path = {}, PANELS .. ".Element_MalusBonus"
    while QorMenu.Text(path .. ".TXT_MalusBonus_Titre") do
        local title = (QorMenu.Text(path .. ".TXT_MalusBonus_Titre"):gsub("%s*:%s*$", ""))
        shown[title] = QorMenu.Text(path .. ".TXT_MalusBonus_Points") or "?"
        path = path .. ".Element_MalusBonus"
    end
    for title, points in pairs(shown) do
        if not panelPoints[title] then
            panelOrder[#panelOrder + 1] = title
            tell("  HUD: %s panel", title)
        end
        panelPoints[title] = points
    end
    for i = #panelOrder, 1, -1 do
        local title = panelOrder[i]
        if not shown[title] then
            tell("  HUD: %s %s points, score %s", title, panelPoints[title], text(PANELS .. ".TXT_Points"))
            panelPoints[title] = nil
            table.remove(panelOrder, i)
        end
    end
end

local RESPAWN_INPUT = 109     -- the driving input of the respawn button (held 1 s)
local RESPAWN_HOLD = 75       -- frames it is held
local STUCK_TIME = 5000       -- ms of stage time
local stuck

local function racing(d, lateral, speed)
    if not AI_DRIVE then
        drive(d, speed)
    elseif not aiDriving then
        -- from the start on: the race gives the player the controls back as it starts
        aiDriving = QorRace.AiDrive(true)
        if aiDriving then print("quick stage: the AI drives the car") end
    end
    if WATCH_SCORE then watchPanels() end
    local time = RaceTime() or 0
    -- a car stuck off the road (STUCK_TIME of stage time below walking pace) is put back on it
    -- as a player would: the respawn button held, a second and a little more
    if CAREER and not AI_DRIVE then
        if stuck and stuck.holding then
            stuck.holding = stuck.holding - 1
            if stuck.holding == 0 then QorMenu.Hold(RESPAWN_INPUT, false); stuck = nil end
        elseif speed and math.abs(speed) < 1 and time > STUCK_TIME then
            stuck = stuck or {since = time}
            if time - stuck.since >= STUCK_TIME then
                tell("  stuck at %d m: the respawn button puts the car back on the road", floor(d))
                QorMenu.Hold(RESPAWN_INPUT, true)
                stuck.holding = RESPAWN_HOLD
            end
        else
            stuck = nil
        end
    end
    local checkpoints = RaceCheckpoints() or 0
    if checkpoints ~= lastCheckpoint then
        lastCheckpoint = checkpoints
        if checkpoints > 0 then
            print(string.format("HUD: checkpoint %d, chrono %s (race checkpoint %d ms), split %s%s", checkpoints,
                text("Hud.TXT_Chrono"), QorRace.CheckpointTime(checkpoints) or -1, text("Hud.TXT_PlusMinus"),
                text("Hud.TXT_TCCheckIn")))
            tell("  checkpoint %2d  %s  split %s", checkpoints, clock(QorRace.CheckpointTime(checkpoints) or 0),
                text("Hud.TXT_PlusMinus") .. text("Hud.TXT_TCCheckIn"))
        end
    end
    local second = floor(time / 1000)
    if second ~= lastSecond then
        lastSecond = second
        print(string.format("line drive: %d s, %.1f m, lateral %.2f, %.1f km/h", second, d, lateral, speed * 3.6))
        if WATCH_SCORE then print(string.format("weekly score: %d", math.floor(QorRace.WeeklyScore() or 0))) end
        print(string.format("HUD: chrono %s (race clock %d ms), speed %s km/h, gear %s", text("Hud.TXT_Chrono"), time,
            text("Hud.STGT.TXT_Speed"), text("Hud.STGT.TXT_Gear")))
        if run == 1 and not DRIVE_ONLY and not CAREER then
            for _, at in ipairs(CAMERA_PRESSES) do
                if second == at then QorMenu.Press(CAMERA_INPUT) end
                if second == at + 1 then cameraLine(second) end
            end
            if second % 10 == 0 then cameraLine(second) end
        end
    end
    if run == 1 and not pausedAt and time >= PAUSE_AT and not DRIVE_ONLY and not CAREER then
        pausedAt = {}
        QorMenu.Press("Pause")
        phase, wait = "pause", 0
    end
    if CAREER and run == GIVE_UP_RUN and not givenUp and time >= GIVE_UP_AT then
        givenUp = {}
        QorMenu.Press("Pause")
        phase, wait = "give up", 0
    end
end

local function press(input)
    if input == "slow" then
        QorMenu.Hold(SLOW_FORWARD, true)
    else
        QorMenu.Hold(SLOW_FORWARD, false)
        QorMenu.Press(input)
    end
end

local promptAnswered -- the frame a prompt over the card was answered on

local function step()
    local state = RaceState()
    -- (the race's phase reads no menu)
    local top = phase ~= "racing" and QorMenu.Top() or nil
    local d, lateral, _, speed = Read()
    wait = wait + 1
    resultsShown = top == "EndStage" and resultsShown + 1 or 0
    if not DRIVE_ONLY then watchCamera() end
    if phase == "start" then
        local prompt = QorMenu.Prompt()
        if prompt and not DRIVE_ONLY then
            -- a prompt over the card (the career's contract news) is read and acknowledged first
            if wait % 30 == 0 then
                tell("prompt %s: ok", prompt)
                QorMenu.Press("Validate")
                promptAnswered = wait -- the card's own press waits for this one's release
            end
        elseif state == PRESTART and DRIVE_ONLY then
            if QorRace.Start() then
                print("quick stage: the car is on the start line; countdown")
                tell("run %d: on the start line, countdown", run)
                phase = "countdown"
            end
        elseif state == PRESTART and top == "StageInfo" and CAREER and not cardSeen then
            cardSeen = wait -- a career's card is read while the stage fades in, then launched
        elseif state == PRESTART and top == "StageInfo" and (not CAREER or wait - cardSeen >= CARD_LOOK)
            and (not promptAnswered or wait - promptAnswered >= 10) then
            promptAnswered = nil
            cardSeen = nil
            showScreen("StageInfo", string.format(" [card: %s %s, %s]", text("TXT_SS"), text("TXT_SSName"),
                text("TXT_Longueur")))
            local card = string.format("%s %s, %s", text("TXT_SS"), text("TXT_SSName"), text("TXT_Longueur"))
            tell("run %d: %s: start the stage", run, (card:gsub("^%s+", ""):gsub("%s+", " ")))
            -- the weather as the card's icon shows it (the hour and weather the stage was loaded with)
            local icon = QorMenu.Label("Temps.Meteo")
            if icon and CARD_WEATHER[icon] then tell("  weather: %s", CARD_WEATHER[icon]) end
            QorMenu.Press("Validate")
            phase = "countdown"
        elseif state == PRESTART and wait > 600 and top ~= "Debug" then -- (the debug menu may be read first)
            print("quick stage: no stage-information menu; starting the stage from the script")
            QorRace.Start()
            phase = "countdown"
        end
    elseif phase == "countdown" then
        if state == COUNTDOWN and (top ~= "StageInfo" or DRIVE_ONLY) then
            print(string.format("HUD: countdown plays \"%s\", chrono %s", QorMenu.Label("Countdown") or "?",
                text("Hud.TXT_Chrono")))
            tell("  3, 2, 1, go")
            phase = "racing"
            -- before the start line every checkpoint counts as passed (a lap is counted at the line)
            lastCheckpoint, lastSecond = QorRace.Checkpoints(), nil
        end
    elseif phase == "racing" then
        if state == RACING and d then
            racing(d, lateral, speed)
        elseif state == FINISHED then
            if aiDriving then aiDriving = not QorRace.AiDrive(false) end
            print(string.format("quick stage: run %d finished after %d checkpoints in %.3f s of stage time", run,
                QorRace.Checkpoints() or 0, (QorRace.Time() or 0) / 1000))
            tell("  finish: stage time %s", clock(QorRace.Time() or 0))
            phase, wait = "results", 0
        end
    elseif phase == "career restart" then
        -- the career asks before a restart; then the special's start line again
        local prompt = QorMenu.Prompt()
        if prompt and wait % 30 == 0 then
            tell("  prompt %s: yes", prompt)
            QorMenu.Press("Validate")
        elseif state == PRESTART and top == "StageInfo" then
            if type(QuickStage.AtNextSpecial) == "function" then QuickStage.AtNextSpecial(run, "restart") end
            lastCameraMode = nil
            phase, wait = "start", 0
        elseif wait > 1800 then
            print("quick stage: the restarted special did not come")
            QMUEngine.GiveUp("quick stage: the restarted special did not come")
            return
        end
    elseif phase == "give up" then
        -- the pause menu's give-up item, one input every ten frames, then its prompt answered yes
        local prompt = QorMenu.Prompt()
        if top == "Pause" and not givenUp.item and wait > 30 then
            local lines = QorMenu.Lines() or {}
            for i, line in ipairs(lines) do
                if string.find(line, "Give up", 1, true) then givenUp.item = i end
            end
            givenUp.item = givenUp.item or #lines
            givenUp.moves = givenUp.item - 1
            tell("  paused at %s: %s; give up", text("Pause.Time.TXT_Time"), (table.concat(lines, " | "):gsub("%s+", " ")))
        elseif top == "Pause" and givenUp.moves and givenUp.moves > 0 and wait % 10 == 0 then
            QorMenu.Press("Right") -- the menu's items follow one another as a strip
            givenUp.moves = givenUp.moves - 1
        elseif top == "Pause" and givenUp.moves == 0 and not prompt and wait % 10 == 0 then
            QorMenu.Press("Validate")
            givenUp.moves = -1
        elseif prompt and wait % 10 == 0 then
            tell("  prompt %s: yes, the special is given up", prompt)
            QorMenu.Press("Validate")
            phase, wait = "results", 0
        elseif wait > 600 then
            print(string.format("quick stage: the pause menu's give-up did not come (top %s, prompt %s)", tostring(top), tostring(prompt)))
            phase = "racing"
        end
    elseif phase == "pause" then
        if top == "Pause" and not pausedAt.shown then
            pausedAt.shown, pausedAt.time, pausedAt.wait = true, QorRace.Time() or 0, wait
            showScreen("Pause", string.format(" [stage time %s]", text("Pause.Time.TXT_Time")))
            tell("  paused at %s, then resumed", text("Pause.Time.TXT_Time"))
        elseif top == "Pause" and wait == pausedAt.wait + 2 then
            -- the frame that opened the menu may still have run; from the next one the game stands still
            pausedAt.time = QorRace.Time() or 0
        elseif top == "Pause" and wait == pausedAt.wait + 32 then
            print(string.format("pause: the race clock stood at %.3f s for 30 frames (%.3f s when the menu was up)",
                (QorRace.Time() or 0) / 1000, pausedAt.time / 1000))
            QorMenu.Press("Validate") -- resume is the first item
        elseif top ~= "Pause" and pausedAt.shown then
            print("pause: resumed")
            phase = "racing"
        elseif wait > 300 then
            print("quick stage: the pause menu did not open")
            phase = "racing"
        end
    elseif phase == "results" then
        if DRIVE_ONLY then
            -- past the finish: brake down, then let go (a brake held at a standstill selects reverse)
            if speed and math.abs(speed) > AT_REST then
                QorDriveLine.Drive(0, 1, 0)
            else
                QorDriveLine.Drive(0, 0, 0)
                if stayingSaid then return end
                print(string.format("quick stage: finished after %d checkpoints in %.3f s of stage time",
                    QorRace.Checkpoints() or 0, (QorRace.Time() or 0) / 1000))
                if STAY_ON_STAGE then
                    stayingSaid = true
                    print("quick stage: staying on the stage")
                    return
                end
                QMUEngine.Quit()
                return
            end
        elseif top == "EndStage" and wait > 30 and (resultsShown > 30 or not BOARD_ON_RESULTS)
            and not PLATFORM_WAIT[QorMenu.Prompt() or ""] then
            -- (the prompts of the upload and of the board's read take the inputs while they stand)
            showScreen("EndStage", string.format(" [%s: %s %s %s %s]", text("TXT_Ranking_Titre"),
                text(rowPart(0, "TXT_Position")), text(rowPart(0, "TXT_Player")), text(rowPart(0, "TXT_Time")),
                text(rowPart(0, "TXT_TimeGap"))))
            tellResults()
            if CAREER and run == RESTART_RUN and not restarted then
                -- QuickStage.RestartRun = n (career): the n-th special is restarted from its results
                restarted = true
                if type(QuickStage.AtCareerResults) == "function" then QuickStage.AtCareerResults(run) end
                tell("restart the special")
                QorMenu.Press("Secondary")
                phase, wait = "career restart", 0
            elseif CAREER then
                -- QuickStage.AtCareerResults(run) (career): the special's results are on screen
                if type(QuickStage.AtCareerResults) == "function" then QuickStage.AtCareerResults(run) end
                QorMenu.Press("Validate")
                phase, wait, careerPage = "career pages", 0, 1
            elseif run == 1 and RUNS > 1 then
                QorMenu.Press(REPLAY_INPUT)
                phase, wait, replaySteps = "replay", 0, 0
            elseif run < RUNS then
                tell("restart the stage")
                run = run + 1
                QorMenu.Press("Secondary")
                phase, wait = "start", 0
            else
                QorMenu.Press("Validate")
                phase, wait = "leaving", 0
            end
        elseif state == FINISHED and speed and math.abs(speed) > AT_REST then
            QorDriveLine.Drive(0, 1, 0)
        elseif PLATFORM_WAIT[QorMenu.Prompt() or ""] then
            -- the time, the ghost and the board go at the platform's pace: the results wait for them
            wait = math.min(wait, 31)
        elseif wait > 1200 then
            print("quick stage: the results did not open")
            QMUEngine.GiveUp("quick stage: the results did not open")
            return
        end
    elseif phase == "replay" then
        if top == "Replay" and wait % 90 == 0 then
            replaySteps = replaySteps + 1
            local entry = replayScript[replaySteps]
            print(string.format("screen Replay: %s at %s", entry[2], text("TXT_TempsClair")))
            press(entry[1])
            if replaySteps == #replayScript then
                tell("replay: watched to %s (pause, play, faster, slower, slow motion), back to the results",
                    text("TXT_TempsClair"))
                phase, wait = "restart", 0
            end
        elseif top ~= "Replay" and wait > 300 then
            print("quick stage: the replay menu did not open")
            phase, wait = "restart", 0
        end
    elseif phase == "restart" then
        if top == "EndStage" and wait > 30 then
            showScreen("EndStage", " (after the replay)")
            tell("restart the stage")
            run = run + 1
            QorMenu.Press("Secondary")
            phase, wait = "start", 0
        end
    elseif phase == "career pages" then
        -- the results' pages after a career special: rally times, podium, standings; each is
        -- told, then continued, until the menu closes and the career goes on
        if top == "EndStage" and wait == 45 then
            careerPage = careerPage + 1
            -- (a standings row names its driver in TXT_Name and shows the points as its time)
            local name = text(rowPart(0, "TXT_Player"))
            if name == "" then name = text(rowPart(0, "TXT_Name")) end
            tell("  page %d: %s: %s", careerPage, panelTitle(), table.concat({text(rowPart(0, "TXT_Position")),
                name, text(rowPart(0, "TXT_Time"))}, " "))
            QorMenu.Press("Validate")
            wait = 0
        elseif top ~= "EndStage" and wait > 30 then
            if run >= CAREER_SPECIALS then
                tell("career: %d specials driven; the career is saved where it stands", run)
                QMUEngine.Quit()
                return
            end
            phase, wait = "next special", 0
        elseif wait > 600 then
            print("quick stage: the results' pages did not close")
            QMUEngine.GiveUp("quick stage: the results' pages did not close")
            return
        end
    elseif phase == "next special" then
        if state == PRESTART and top == "StageInfo" then
            -- QuickStage.AtNextSpecial(run, by) (career): the next special's start line, reached
            -- by "service park", "headquarters" or "road" (the next special of the same day)
            if type(QuickStage.AtNextSpecial) == "function" then
                QuickStage.AtNextSpecial(run + 1, atMotorHome and "service park" or atHeadQuarters and "headquarters" or "road")
            end
            atHeadQuarters = false
            atMotorHome = false
            run = run + 1
            lastCameraMode = nil
            phase, wait = "start", 0
        elseif visitMotorHome() then
            wait = 0 -- the service park is walked to the next special
        elseif CAREER and QorRallySchool ~= nil and type(QuickStage.AtHeadQuarters) == "function" then
            -- between two rallies the career passes through its headquarters: the caller walks them
            if not atHeadQuarters then
                atHeadQuarters = true
                QuickStage.AtHeadQuarters()
            end
            wait = 0
        elseif state == nil and wait > 60 and string.upper(QMUEngine.GetLevelPath() or "") ~= LEVEL then
            tell("career: back in the menus (%s)", tostring(top))
            -- QuickStage.AtBackInMenus() (career, season): the front end is back
            if type(QuickStage.AtBackInMenus) == "function" then QuickStage.AtBackInMenus() end
            QMUEngine.Quit()
            return
        elseif wait > 3600 then
            print("quick stage: no next special came")
            QMUEngine.GiveUp("quick stage: no next special came")
            return
        end
    elseif phase == "leaving" and FROM_MENUS and AFTER_STAGE then
        if state == nil and string.upper(QMUEngine.GetLevelPath() or "") ~= LEVEL then
            AFTER_STAGE()
            return
        elseif wait > 1800 then
            print("quick stage: the stage's level was not left")
            QMUEngine.GiveUp("quick stage: the stage's level was not left")
            return
        end
    elseif phase == "leaving" and FROM_MENUS then
        -- the menu is looked at for a second, while the front end's car preview comes up
        local atMenu = top and string.find(top, QUICK_RACE_MENU, 1, true) == 1 and state == nil
        menuFrames = atMenu and (menuFrames or 0) + 1 or 0
        if menuFrames >= 60 then
            print(string.format("screen %s: %s", top, lines()))
            local items = {}
            for _, line in ipairs(QorMenu.Lines()) do
                items[#items + 1] = (line:gsub("[<>]", ""):gsub("^%s+", ""):gsub("%s+$", ""))
            end
            tell("continue: back to the quick race menu (%s)", table.concat(items, ", "))
            QMUEngine.Quit()
            return
        elseif wait > 1800 then
            print(string.format("quick stage: the quick race menu did not open (top menu %s)", tostring(top)))
            QMUEngine.GiveUp("quick stage: the quick race menu did not open")
            return
        end
    elseif phase == "leaving" then
        if state == nil or string.upper(QMUEngine.GetLevelPath()) ~= LEVEL then
            print("quick stage: back in the menus; done")
            tell("continue: back to the main menu")
            QMUEngine.Quit()
            return
        end
    end
    QMUEngine.AddTimedEvent(FRAME, step, true)
end

QorDriving.AutomaticGearbox()
if AI_CARS > 0 then QorRace.AiCars(AI_CARS) end
-- launched from the menus: the race starts once the stage's level is the one loaded
local function awaitStage(frames)
    if string.upper(QMUEngine.GetLevelPath() or "") == LEVEL then
        atMotorHome = false
        QMUEngine.AddTimedEvent(FRAME, step, true)
    elseif visitMotorHome() then
        -- a career's first special comes after its service park: the wait starts again there
        QMUEngine.AddTimedEvent(FRAME, function() awaitStage(0) end, true)
    elseif frames > 1800 then
        print("quick stage: the menus did not load the sample stage")
        QMUEngine.GiveUp("quick stage: the menus did not load the sample stage")
    else
        QMUEngine.AddTimedEvent(FRAME, function() awaitStage(frames + 1) end, true)
    end
end

if FROM_MENUS or CAREER then
    awaitStage(0)
    return
end

QMUEngine.AddTimedEvent(1.0, function()
    if string.upper(QMUEngine.GetLevelPath()) ~= LEVEL and
        not QorRace.LoadStage(LEVEL, 0, WEEKLY_EVENT, TIME_OF_DAY, WEATHER) then
        print("quick stage: the sample stage cannot be selected")
        QMUEngine.GiveUp("quick stage: the sample stage cannot be selected")
        return
    end
    QMUEngine.AddTimedEvent(FRAME, step, true)
end)
