-- The quick stage (sample data, not a game feature), the run of tools/run-game.sh: from the
-- menus the race manager loads the sample rally's special FI_STAGE01 as a quick race and
-- spawns the player's car on the start grid (when the stage is already loaded, e.g. with
--   qor --level DATA:/LEVELS/FI_STAGE01/FI_STAGE01.PLM --script data/scripts/quick_stage.lua
-- the script races it as it is). Once the car waits on the start line the script starts
-- the stage as the stage-information panel does, the HUD counts down, and once racing the
-- car is driven along the racing line through every checkpoint to the finish: every frame
-- the script reads where the car is against the route (QorDriveLine), steers at a point of
-- the line ahead, and sets the throttle or the brake for the fastest speed at which it can
-- still slow down for every bend it sees coming. The race logs each checkpoint's split and
-- the stage time; once a second the script logs "line drive: <s> s, <m> m, lateral <m>,
-- <km/h> km/h"; past the finish it brakes the car to a stop, logs the result and quits.
local LEVEL = "DATA:/LEVELS/FI_STAGE01/FI_STAGE01.PLM"
local FRAME = 1.0 / 60.0      -- s, a headless frame
local PRESTART, RACING, FINISHED = 1, 3, 4
local G = 9.81                -- m/s^2
-- grip of the road by distance along the route (m): tarmac, gravel, snow; and the most
-- throttle the driven wheels take there without spinning the car
local SURFACES = {{0, 1.0, 1.0}, {1480, 0.7, 0.9}, {2960, 0.35, 0.45}}
-- stretches driven slowly whatever the bends: the crest (the car flies from 80 km/h) and the ford
local LIMITS = {{1600, 1740, 65 / 3.6}, {2290, 2370, 40 / 3.6}}
local USE_OF_GRIP = 0.7       -- share of the grip the bends are taken with
local BRAKING = 0.5           -- share of the grip the brakes use, as g
local LOOK = 160              -- m ahead the bends are looked for
local STEER_GAIN = 2.2        -- full lock per rad of aim
local AT_REST = 2 / 3.6       -- m/s: the car has stopped past the finish

local startRequested, lastSecond, reported

local function clamp(v, lo, hi) return math.max(lo, math.min(hi, v)) end

local function surface(d)
    local found = SURFACES[1]
    for _, s in ipairs(SURFACES) do if d >= s[1] then found = s end end
    return found
end

local function grip(d) return surface(d)[2] end

-- the fastest speed (m/s) at d m along the route for its bend and its limits
local function cornerSpeed(d, turn, over)
    local v = 60.0
    local bend = math.abs(turn)
    if bend > 1e-3 then v = math.sqrt(grip(d) * USE_OF_GRIP * G * over / bend) end
    for _, l in ipairs(LIMITS) do
        if d >= l[1] and d <= l[2] then v = math.min(v, l[3]) end
    end
    return v
end

local function targetSpeed(d)
    local target = 60.0
    for a = 0, LOOK, 5 do
        local turn = QorDriveLine.Turn(d + a, d + a + 12) or 0
        local v = cornerSpeed(d + a, turn, 12)
        -- still slowing down in time from here: v^2 + 2 b a
        local reach = math.sqrt(v * v + 2 * grip(d) * BRAKING * G * math.max(0, a - 4))
        target = math.min(target, reach)
    end
    return target
end

local PLAN_EVERY = 6          -- frames between two looks at the bends ahead (0.1 s)
local planFrame, planTarget

local function drive(d, speed)
    local ahead = clamp(5 + 0.45 * speed, 7, 28)
    local steer = clamp(STEER_GAIN * (QorDriveLine.Aim(ahead) or 0), -1, 1)
    local frame = QorDriveLine.Frame()
    if not planFrame or frame - planFrame >= PLAN_EVERY then
        planFrame, planTarget = frame, targetSpeed(d)
    end
    local target = planTarget
    local throttle, brake = 0, 0
    if speed < target - 1 then
        throttle = clamp((target - speed) / 4, 0.3, surface(d)[3])
    elseif speed > target + 1 and speed > 3 then
        brake = clamp((speed - target) / 6, 0.2, 1)
    end
    QorDriveLine.Drive(throttle, brake, steer)
end

local function step()
    local state = QorRace.State()
    local d, lateral, _, speed = QorDriveLine.Read()
    if state == PRESTART and not startRequested then
        startRequested = QorRace.Start()
        if startRequested then print("quick stage: the car is on the start line; countdown") end
    elseif state == RACING and d then
        drive(d, speed)
        local second = math.floor((QorRace.Time() or 0) / 1000)
        if second ~= lastSecond then
            lastSecond = second
            print(string.format("line drive: %d s, %.1f m, lateral %.2f, %.1f km/h", second, d, lateral, speed * 3.6))
        end
    elseif state == FINISHED and speed and not reported then
        -- past the finish: brake down, then let go (a brake held at a standstill selects reverse)
        if math.abs(speed) > AT_REST then
            QorDriveLine.Drive(0, 1, 0)
        else
            QorDriveLine.Drive(0, 0, 0)
            reported = true
            print(string.format("quick stage: finished after %d checkpoints in %.3f s of stage time",
                QorRace.Checkpoints() or 0, (QorRace.Time() or 0) / 1000))
            QMUEngine.Quit()
            return
        end
    end
    QMUEngine.AddTimedEvent(FRAME, step)
end

QorDriving.AutomaticGearbox()
QMUEngine.AddTimedEvent(1.0, function()
    if string.upper(QMUEngine.GetLevelPath()) ~= LEVEL and not QorRace.LoadStage(LEVEL, 0) then
        print("quick stage: the sample stage cannot be selected")
        QMUEngine.Quit()
        return
    end
    QMUEngine.AddTimedEvent(FRAME, step)
end)
