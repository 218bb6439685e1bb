-- The steering wheel's calibration from the controls screen (sample data, not a game
-- feature), with the scripted wheel and pedals of data/scripts/wheel_calibration.input: the
-- controls screen's "Wheel calibration"; its first prompt waits until a device moves (the
-- wheel turned left, 40 s in), then each step's prompt is answered yes once the screen's
-- gauge of that axis shows it at its end: the wheel full left, full right, the accelerator,
-- the brake and the clutch pressed. The last prompt keeps the calibration: the axes found are
-- written to the user's device file and the profile drives with the wheel from then on.
--   tools/run-game.sh --user /tmp/qor_wheel --input data/scripts/wheel_calibration.input \
--       --script data/scripts/wheel_calibration.lua --frames 7000
local HERE = (debug.getinfo(1, "S").source:match("^@(.*[/\\])") or "")
dofile(HERE .. "menu_walk.lua")
local tell, isTop = MenuWalk.Tell, MenuWalk.IsTop
local FRAME = 1.0 / 60.0
local GIVE_UP = 60 * 60 -- frames a step may wait for its axis

-- the calibration panel's gauges, as the screen shows them ("Steering: -100%")
local function gauges()
    local shown = {}
    for _, text in ipairs(QorMenu.ShownTexts()) do
        if string.find(text, "^[A-Z][a-z]+: %-?%d+%%$") or string.find(text, "^[A-Z][a-z]+: skipped$") or
            string.find(text, "^Device: ") then
            shown[#shown + 1] = text
        end
    end
    return table.concat(shown, ", ")
end
local function gauge(name)
    for _, text in ipairs(QorMenu.ShownTexts()) do
        local value = string.match(text, "^" .. name .. ": (%-?%d+)%%$")
        if value then return tonumber(value) end
    end
end

-- each step's prompt, the gauge it waits for and the value that gauge shows at the axis' end
local STEPS = {
    SteeringDetectionLeft = {"Steering", -100, "the wheel full left"},
    SteeringDetectionRight = {"Steering", 100, "the wheel full right"},
    AcceleratorDetection = {"Accelerator", 100, "the accelerator pressed"},
    BrakeDetection = {"Brake", 100, "the brake pressed"},
    ClutchDetection = {"Clutch", 100, "the clutch pressed"},
}

local waited, answered = 0, {}
local function calibrate()
    waited = waited + 1
    local prompt = QorMenu.Prompt()
    local step = prompt and STEPS[prompt]
    if prompt == "StartAxisDetection" and not answered.start then
        answered.start = true
        tell("calibration: prompt %s: the device to calibrate is moved", prompt)
    elseif step and not answered[prompt] then
        local value = gauge(step[1])
        if value and math.abs(value - step[2]) <= 1 then
            answered[prompt] = true
            tell("  prompt %s: %s (%s); yes", prompt, step[3], gauges())
            QorMenu.Press("Validate")
            waited = 0
        end
    elseif prompt == "AxisDetectionFinished" then
        tell("  prompt %s: %s; yes, the calibration is kept", prompt, gauges())
        QorMenu.Press("Validate")
        QMUEngine.AddTimedEvent(1.0, function()
            tell("calibration done: screen %s: %s", tostring(QorMenu.Top()), MenuWalk.List(QorMenu.Lines()))
            QMUEngine.Quit()
        end, true)
        return
    end
    if waited > GIVE_UP then
        QMUEngine.GiveUp(string.format("calibration: no step for %d s (prompt %s, %s)", GIVE_UP / 60,
            tostring(prompt), gauges()))
        return
    end
    QMUEngine.AddTimedEvent(FRAME, calibrate, true)
end

local steps = {
    {
        ready = function() return isTop("MainMenu3d") end,
        act = function() QorMainMenu.OpenInputMenu() end,
    },
    {
        ready = function() return isTop("QorNavigationMenu") and QorMenu.Submenu() == nil end,
        act = function()
            tell("screen controls: %s", MenuWalk.List(QorMenu.Lines()))
            return MenuWalk.Concat(MenuWalk.MovesTo(QorMenu.Lines(), "Wheel calibration", "Left", "Right"), {"Validate"})
        end,
    },
    {
        ready = function() return QorMenu.Prompt() == "StartAxisDetection" end,
        act = function()
            QMUEngine.AddTimedEvent(FRAME, calibrate, true)
            return true
        end,
    },
}

MenuWalk.Run(steps, "wheel calibration")
