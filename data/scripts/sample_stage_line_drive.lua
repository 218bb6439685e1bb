-- The sample stage driven to the finish along its racing line (sample data, not a game
-- feature): run with the stage loaded and no input file, e.g.
--   qor --level DATA:/LEVELS/FI_STAGE01/FI_STAGE01.PLM --script data/scripts/sample_stage_line_drive.lua --frames 18000
-- Every frame the script reads where the player's car is against the route (QorDriveLine),
-- steers at a point of the line ahead, and sets the throttle or the brake for the fastest
-- speed at which it can still slow down for every bend it sees coming. Once a second it
-- logs "line drive: <s> s, <m> m, lateral <m>, <km/h> km/h"; at the finish line it logs the
-- stage time and stops the car.
local FRAME = 1.0 / 60.0      -- s, a headless frame
local GO = 2.0                -- s of game time before the car pulls away (the level is ready by then)
local G = 9.81                -- m/s^2
-- the stage's marks (its centre-line file), as world points
local START = {0, 30, 11.06}
local FINISH = {-341.213, 2159.506, 0.506}
-- grip of the road by distance along the route (m): tarmac, gravel, snow; and the most
-- throttle the driven wheels take there without spinning the car
local SURFACES = {{0, 1.0, 1.0}, {1480, 0.7, 0.9}, {2960, 0.35, 0.45}}
-- stretches driven slowly whatever the bends: the crest (the car flies from 80 km/h) and the ford
local LIMITS = {{1600, 1740, 65 / 3.6}, {2290, 2370, 40 / 3.6}}
local USE_OF_GRIP = 0.7       -- share of the grip the bends are taken with
local BRAKING = 0.5           -- share of the grip the brakes use, as g
local LOOK = 160              -- m ahead the bends are looked for
local STEER_GAIN = 2.2        -- full lock per rad of aim

local startAt, finishAt
local startFrame, lastSecond, finished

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
        local at = d + a
        local v = cornerSpeed(at, turn, 12)
        -- still slowing down in time from here: v^2 + 2 b a
        local reach = math.sqrt(v * v + 2 * grip(d) * BRAKING * G * math.max(0, a - 4))
        target = math.min(target, reach)
    end
    return target
end

local function step()
    local d, lateral, heading, speed = QorDriveLine.Read()
    if d and not finished then
        startAt = startAt or QorDriveLine.DistanceAt(START[1], START[2], START[3])
        finishAt = finishAt or QorDriveLine.DistanceAt(FINISH[1], FINISH[2], FINISH[3])
        local frame = QorDriveLine.Frame()
        if not startFrame and d >= startAt then startFrame = frame end
        if d >= finishAt then
            finished = true
            print(string.format("line drive: finish line at %.2f s of stage time, %.1f km/h",
                (frame - (startFrame or frame)) * FRAME, speed * 3.6))
        else
            local ahead = clamp(5 + 0.45 * speed, 7, 28)
            local aim = QorDriveLine.Aim(ahead) or 0
            local steer = clamp(STEER_GAIN * aim, -1, 1)
            local target = targetSpeed(d)
            local throttle, brake = 0, 0
            if speed < target - 1 then
                throttle = clamp((target - speed) / 4, 0.3, surface(d)[3])
            elseif speed > target + 1 and speed > 3 then
                brake = clamp((speed - target) / 6, 0.2, 1)
            end
            QorDriveLine.Drive(throttle, brake, steer)
        end
        local second = math.floor(frame * FRAME)
        if second ~= lastSecond then
            lastSecond = second
            print(string.format("line drive: %d s, %.1f m, lateral %.2f, %.1f km/h", second, d, lateral, speed * 3.6))
        end
    elseif finished then
        -- past the finish: brake down, then hold the handbrake-free stop (a brake held at a standstill selects reverse)
        local _, _, _, speed = QorDriveLine.Read()
        if speed and speed > 2 then QorDriveLine.Drive(0, 1, 0) else QorDriveLine.Drive(0, 0, 0) end
    end
    QMUEngine.AddTimedEvent(FRAME, step)
end

QorDriving.AutomaticGearbox()
QMUEngine.AddTimedEvent(GO, step)
