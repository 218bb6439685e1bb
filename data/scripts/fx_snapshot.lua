-- An effect snapshot taken on the sample stage (sample data, not a game feature): the car is
-- driven as data/scripts/quick_stage.lua drives it (DriveOnly), and 20 s into the drive the
-- developer's debug input opens the debug menu over the running stage (the run allows it,
-- as a developer's UserSettings.cfg does); the script goes to "QOR", then "FX", validates
-- "Take snapshot" and leaves the menu with Back. The game writes the car's surface-effect
-- inputs of that moment to COMMON:/FXSnapshots/Snapshot_<n>.BIN (docs/fx-snapshot.md), n the
-- first number without a file; the drive goes on to the finish and the run quits.
local HERE = (debug.getinfo(1, "S").source:match("^@(.*[/\\])") or "")
Engine.AllowMenuDebug = true

local FRAME = 1.0 / 60.0
local GAP = 15 -- frames between two inputs

local function tell(fmt, ...) QMUEngine.Tell(string.format(fmt, ...)) end

-- The inputs that move the debug menu's selection onto the line named.
local function moveTo(name)
    local selected, wanted
    for i, line in ipairs(QorMenu.Lines() or {}) do
        if string.sub(line, 1, 2) == "> " then selected = i end
        local entry = string.sub(line, 3)
        if entry == name .. "/" or string.sub(entry, 1, #name + 2) == name .. ": " then wanted = i end
    end
    local inputs = {}
    if selected and wanted then
        for _ = 1, math.abs(wanted - selected) do inputs[#inputs + 1] = wanted > selected and "Down" or "Up" end
    end
    return inputs
end

-- The walk through the debug menu: each step waits for its directory, then presses.
local plan = {
    {path = "", target = "QOR"},
    {path = "QOR", target = "FX"},
    {path = "QOR/FX", target = "Take snapshot", leave = true},
}
local stepIndex, queue, wait = 1, {}, 0

local function run()
    if #queue > 0 then
        wait = wait + 1
        if wait >= GAP then
            QorMenu.Press(table.remove(queue, 1))
            wait = 0
        end
        QMUEngine.AddTimedEvent(FRAME, run, true)
        return
    end
    local step = plan[stepIndex]
    if not step then
        tell("debug menu closed, the drive goes on")
        return
    end
    if QorMenu.DebugPath() == step.path then
        tell("debug menu %s: %s", step.path == "" and "(top)" or step.path, table.concat(QorMenu.Lines(), " |"))
        queue = moveTo(step.target)
        queue[#queue + 1] = "Validate"
        if step.leave then
            tell("  Take snapshot: the car's effect inputs go to COMMON:/FXSnapshots/")
            for _ = 1, 3 do queue[#queue + 1] = "Cancel" end
        end
        stepIndex = stepIndex + 1
    end
    QMUEngine.AddTimedEvent(FRAME, run, true)
end

-- 20 s of game time after the script starts the stage is well into the drive.
local function open()
    tell("debug input: the debug menu over the stage")
    QorMenu.Press("Debug")
    QMUEngine.AddTimedEvent(FRAME, run, true)
end
QMUEngine.AddTimedEvent(30.0, open)

QuickStage = {DriveOnly = true}
dofile(HERE .. "quick_stage.lua")
