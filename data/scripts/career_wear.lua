-- What a season's wear does to the career's car (sample data, not a game feature): the career
-- of data/scripts/career_run.lua, and for each special it drives one line
--   wear: run <n>, rally <r> special <s>: <m:ss.sss>, respawns <k>, gears <gear>=<samples> ...;
--     on the start line <part> <p>% ...; at the finish <part> <p>% ...
-- with the stage time, the times the car was put back on the road, the gear the HUD showed
-- once a second of stage time, and the wear of each of the eight repairable parts as the
-- service park's repair screen shows it: on the start line (after what the service park
-- mended) and at the finish (what the next repair screen will show).
-- QuickStage.Repairs = false has nothing repaired at the service parks, so the car carries its
-- wear through each rally; tests/app/career_wear_test.sh plays the season both ways.
-- Run it with
--   tools/run-game.sh --script data/scripts/career_wear.lua --frames 150000
local HERE = (debug.getinfo(1, "S").source:match("^@(.*[/\\])") or "")
local FRAME = 1.0 / 60.0
local RACING = 3
local PARTS = {"engine", "steering", "gearbox", "brakes", "tyres", "suspension", "electronics", "body"}

QuickStage = type(QuickStage) == "table" and QuickStage or {}
if QuickStage.DebugMenu == nil then QuickStage.DebugMenu = false end

local function shown()
    local car = QorCareer.Car()
    local parts = {}
    for i, name in ipairs(PARTS) do
        parts[#parts + 1] = string.format("%s %d%%", name, math.floor(100 * ((car and car.Parts[i]) or 0) + 0.5))
    end
    return table.concat(parts, ", ")
end

-- the race's clock, second by second, and the gear the HUD shows then
local racing, startLine, lastSecond, gears
local function watch()
    if QorRace.State() == RACING then
        if not racing then
            racing, startLine, lastSecond, gears = true, shown(), -1, {}
        end
        local second = math.floor((QorRace.Time() or 0) / 1000)
        if second ~= lastSecond then
            lastSecond = second
            local gear = QorMenu.Text("Hud.STGT.TXT_Gear") or "?"
            gears[gear] = (gears[gear] or 0) + 1
        end
    elseif racing and QorRace.State() ~= RACING then
        racing = false
    end
    QMUEngine.AddTimedEvent(FRAME, watch, true)
end
QMUEngine.AddTimedEvent(FRAME, watch, true)

QuickStage.AfterCareerResults = function(run)
    local rally, special = QorCareer.Where()
    local time = QorCareer.SpecialResult(rally, special) or 0
    local used = {}
    for gear, n in pairs(gears or {}) do used[#used + 1] = {gear, n} end
    table.sort(used, function(a, b) return a[1] < b[1] end)
    for i, g in ipairs(used) do used[i] = g[1] .. "=" .. g[2] end
    MenuWalk.Tell("wear: run %d, rally %d special %d: %d:%06.3f, respawns %d, gears %s; on the start line %s; " ..
        "at the finish %s", run, rally + 1, special + 1, math.floor(time / 60000), (time % 60000) / 1000,
        QorRace.Respawns() or -1, table.concat(used, " "), startLine or "?", shown())
end

dofile(HERE .. "career_run.lua")
