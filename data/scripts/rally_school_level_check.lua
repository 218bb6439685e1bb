-- Loads the rally school's level as the home menu's rally school entry does, lets it run for a
-- few seconds of game time and quits (sample data, not a game feature):
--   tools/run-game.sh --script data/scripts/rally_school_level_check.lua --frames 3000
-- The log tells whether the level came up (its load begins some frames after the call; the
-- level is ready a few frames later), which menu and prompt it shows, and every warning
-- the level's data raised while it loaded. Times are seconds of game time (1/60 s a frame).
local LEVEL = "DATA:/LEVELS/ALL_RALLYSCHOOL/ALL_RALLYSCHOOL.PLM"
local FRAME = 1.0 / 60.0
local GIVE_UP = 1800          -- frames the level may take to come
local LOOK = 4.0              -- s the level runs before the script quits

local function tell(fmt, ...)
    local line = string.format(fmt, ...)
    if QMUEngine.Tell then QMUEngine.Tell(line) else print(line) end
end

local function loaded() return string.upper(QMUEngine.GetLevelPath() or "") == LEVEL end

local function await(frames)
    if loaded() then
        tell("rally school: %s loaded after %d frames; looking for %.0f s", LEVEL, frames, LOOK)
        QMUEngine.AddTimedEvent(LOOK, function()
            tell("rally school: still on %s; menu on top: %s, prompt: %s", QMUEngine.GetLevelPath() or "none",
                tostring(QorMenu.Top()), tostring(QorMenu.Prompt and QorMenu.Prompt()))
            QMUEngine.Quit()
        end)
    elseif frames > GIVE_UP then
        tell("rally school: %s did not load (level now: %s)", LEVEL, QMUEngine.GetLevelPath() or "none")
        QMUEngine.GiveUp("rally school: the level did not load")
    else
        QMUEngine.AddTimedEvent(FRAME, function() await(frames + 1) end, true)
    end
end

-- once the menus are up, as the player picks the rally school from the home menu
QMUEngine.AddTimedEvent(1.0, function()
    QORGameEngine.SoloRallySchool()
    await(0)
end)
