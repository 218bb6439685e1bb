-- A HUD option changed from the pause menu during a race (sample data, not a game feature):
-- the sample stage is loaded and started, the car handed to its AI driver; ten seconds in,
-- the pause menu's Options, then Display settings and its HUD page: the speedometer's and the
-- stage clock's lines are switched off and validated; back out to the pause menu and Resume.
-- The script tells the speedometer and the clock on the screen before and after, then quits at
-- the finish. The options are the profile's: the next stage starts without them until they
-- are switched back on.
--   tools/run-game.sh --user /tmp/qor_hud --script data/scripts/hud_option_in_race.lua --frames 20000
local HERE = (debug.getinfo(1, "S").source:match("^@(.*[/\\])") or "")
dofile(HERE .. "menu_walk.lua")
local tell, isTop = MenuWalk.Tell, MenuWalk.IsTop
local LEVEL = "DATA:/LEVELS/FI_STAGE01/FI_STAGE01.PLM"
local FRAME = 1.0 / 60.0
local PRESTART, RACING, FINISHED = 1, 3, 4
local PAUSE_AT = 10000 -- ms of stage time
local function items() return MenuWalk.List(QorMenu.Lines()) end
local function subItems() return MenuWalk.List(QorMenu.Submenu()) end
-- (a menu's items follow one another as a strip; a submenu's lines as a column)
local function moveTo(name) return MenuWalk.MovesTo(QorMenu.Lines(), name, "Left", "Right") end
local concat = MenuWalk.Concat

-- a HUD text as the screen shows it: its text when it is drawn, "hidden" when not
local function shownOrHidden(path, unit)
    local text = MenuWalk.Text(path)
    for _, shown in ipairs(QorMenu.ShownTexts()) do
        if shown == text and text ~= "" then return "shows " .. text .. unit end
    end
    return "hidden"
end
-- the speedometer and the stage clock
local function speedometer()
    return shownOrHidden("Hud.STGT.TXT_Speed", " km/h") .. ", the clock " .. shownOrHidden("Hud.TXT_Chrono", "")
end

local function lineWith(lines, word)
    for i, line in ipairs(lines or {}) do
        if string.find(string.lower(line), word, 1, true) then return i, line end
    end
end

local finish
local pauseWalk = {
    {
        ready = function() return QorMenu.Top() == "Pause" and not QorMenu.Prompt() end,
        act = function()
            tell("paused at %s: %s", MenuWalk.Text("Pause.Time.TXT_Time"), items())
            return concat(moveTo("Options"), {"Validate"})
        end,
    },
    {
        ready = function() return QorMenu.Top() and QorMenu.Top() ~= "Pause" and lineWith(QorMenu.Lines(), "display") end,
        act = function()
            tell("  options: %s", items())
            local _, line = lineWith(QorMenu.Lines(), "display")
            return concat(moveTo(MenuWalk.OneLine(line)), {"Validate"})
        end,
    },
    {
        ready = function() return QorMenu.Top() and QorMenu.Submenu() == nil and lineWith(QorMenu.Lines(), "hud") end,
        act = function()
            tell("  display settings: %s", items())
            local _, line = lineWith(QorMenu.Lines(), "hud")
            return concat(moveTo(MenuWalk.OneLine(line)), {"Validate"})
        end,
    },
    {
        ready = function() return QorMenu.Submenu() ~= nil end,
        act = function()
            -- the page opens on its first line, the speedometer's (drawn in the highlight, not
            -- among the other lines); the next is the stage clock's
            tell("  HUD page: %s; the speedometer's and the clock's lines switched, validated", subItems())
            return {"Right", "Down", "Right", "Validate"}
        end,
    },
    {
        ready = function() return QorMenu.Top() ~= nil end,
        act = function()
            if QorMenu.Submenu() ~= nil then
                tell("  HUD page after: %s", subItems())
                return {"Cancel"}, "again"
            end
            tell("  back from %s: %s", QorMenu.Top(), items())
            return {"Cancel"}, "again"
        end,
    },
}
-- (the walk's last step backs out screen by screen until the pause menu is on top again)
pauseWalk[#pauseWalk].ready = function() return QorMenu.Top() ~= nil and not QorMenu.Prompt() end
local backOut = pauseWalk[#pauseWalk].act
pauseWalk[#pauseWalk].act = function()
    if QorMenu.Top() == "Pause" then
        tell("  pause menu again: %s; resume", items())
        return concat(moveTo("Resume"), {"Validate"}), "done"
    end
    return backOut()
end

local paused, resumed, resumedTold
local function race()
    local state = QorRace.State()
    local time = QorRace.Time() or 0
    if state == RACING and not paused and time >= PAUSE_AT then
        paused = true
        tell("race at %.1f s: the speedometer %s; pause", time / 1000, speedometer())
        QorMenu.Press("Pause")
        MenuWalk.Run(pauseWalk, "pause menu", function() resumed = true end)
    elseif state == RACING and resumed and not resumedTold and not QorMenu.Top() then
        resumedTold = true
        tell("race resumed at %.1f s: the speedometer %s", time / 1000, speedometer())
    elseif state == FINISHED then
        tell("finish: stage time %.3f s; the speedometer %s", time / 1000, speedometer())
        QMUEngine.Quit()
        return
    end
    QMUEngine.AddTimedEvent(FRAME, race, true)
end

local function start(frames)
    local state = QorRace.State()
    if string.upper(QMUEngine.GetLevelPath() or "") == LEVEL and state == PRESTART and frames > 120 then
        QorRace.Start()
    elseif state == RACING then
        QorRace.AiDrive(true)
        tell("race started, the AI driver drives: the speedometer %s", speedometer())
        QMUEngine.AddTimedEvent(FRAME, race, true)
        return
    end
    QMUEngine.AddTimedEvent(FRAME, function() start(frames + 1) end, true)
end

QorDriving.AutomaticGearbox()
QMUEngine.AddTimedEvent(1.0, function()
    if not QorRace.LoadStage(LEVEL, 0) then
        QMUEngine.GiveUp("hud option: the sample stage cannot be selected")
        return
    end
    start(0)
end)
