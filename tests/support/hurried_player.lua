-- A hurried player on the front end (tests/app/hurried_player_test.sh runs it): menu
-- inputs on consecutive frames, with checks after each step. Set before this file runs:
--   HurriedPlayer = {Mode = "screens"}  every ordered pair of menu inputs, on consecutive
--       frames, on each screen the home menu's tiles open (from the screen itself and from
--       inside the item it opens), then Right, Right, Right, Validate and Validate, Cancel;
--   HurriedPlayer = {Mode = "random", Seeds = {..}, Presses = n}  for each seed, a seeded
--       random walk of n presses over the front end and into the races it starts.
-- After each step, once the presses were taken and the screen settled: no GUI transition stays
-- open (a menu animation lasts well under SETTLE_LIMIT frames), no text shown is a text id or
-- a format token; on a front-end screen Back returns (the screen, its panel, or a prompt
-- goes); in a race that runs with no menu up, Pause opens the pause menu. A fault is told
-- with "FAULT", the seed and the presses that led there; the last line is
-- "hurried player: <presses> presses, <steps> steps, <races> races, <faults> faults".
local CFG = type(HurriedPlayer) == "table" and HurriedPlayer or {}
local INPUTS = {"Up", "Down", "Left", "Right", "Validate", "Cancel", "Secondary"}
local FRAME = 1.0 / 60.0
local MAIN_LEVEL = "DATA:/LEVELS/MAIN/MAIN.PLM"
local SETTLE_LIMIT = 600   -- frames: a menu's animation is over long before; a level load too
local RACING = 3           -- the race's state while the clock runs
local RACE_FRAMES = 900    -- frames a race leg lasts before the walk leaves the race
local EXIT_PROMPT = "GuiMsgExitPrompt" -- answered no: yes ends the game
-- Raw tokens seen but told as known, not counted (text, where): none is left.
local KNOWN = {}

local tell = function(fmt, ...) QMUEngine.Tell(string.format(fmt, ...)) end
local faults, told = 0, {}
local pressed, steps, races = 0, 0, 0
local seed = 0
local trail = {} -- the presses since the walk began (or since the seed's start)

local function trailText()
    local from = math.max(1, #trail - 59)
    return string.format("%d presses, the last %d: %s", #trail, #trail - from + 1,
        table.concat(trail, " ", from))
end

local function fault(kind, fmt, ...)
    local line = string.format(fmt, ...)
    faults = faults + 1
    tell("FAULT %s: %s (seed %d, %s)", kind, line, seed, trailText())
end

-- ---- frames ----------------------------------------------------------------------------------
-- The walk is a coroutine resumed once a frame; what calls into the game's published tables
-- runs outside it (call), presses and reads run inside.
local pending
local function yield() coroutine.yield() end
local function frames(n) for _ = 1, n do yield() end end
local function call(fn)
    pending = fn
    yield()
end
local function press(input)
    QorMenu.Press(input)
    pressed = pressed + 1
    trail[#trail + 1] = input
    yield()
end

local function level() return QMUEngine.GetLevelPath() or "" end
local function inFrontEnd() return level() == MAIN_LEVEL end
local function top() return QorMenu.Top() end
local function isTop(name)
    local t = top()
    return t ~= nil and string.find(t, name, 1, true) ~= nil
end

-- Waits for the presses to be taken and the transitions to end; false (told) when one stays.
local function settle(what)
    local waited = 0
    while QorMenu.QueuedPresses() > 0 or QorMenu.Transitions() > 0 do
        waited = waited + 1
        if waited > SETTLE_LIMIT then
            fault("transition", "%d transition(s) still open and %d press(es) waiting %d frames after %s (top %s, prompt %s, level %s)",
                QorMenu.Transitions(), QorMenu.QueuedPresses(), SETTLE_LIMIT, what, tostring(top()),
                tostring(QorMenu.Prompt()), level())
            return false
        end
        yield()
    end
    frames(2)
    steps = steps + 1
    return true
end

-- A text id ("MENU_GARAGE_SAVE", "[GUI_BACK]") or a format token ("%%%%Validate%%%%", "%ls").
local function isRaw(s)
    local core = s:gsub("^%s+", ""):gsub("%s+$", ""):gsub("^%[(.*)%]$", "%1"):gsub("%s+%-?%d+$", "")
    if core:match("^[A-Z][A-Z0-9]*_[A-Z0-9_]+$") then return true end
    return s:find("%%%%", 1, true) ~= nil or s:find("%ls", 1, true) ~= nil or s:find("%s", 1, true) ~= nil or
        s:find("%d", 1, true) ~= nil
end

local function checkTexts()
    for _, s in ipairs(QorMenu.ShownTexts() or {}) do
        if isRaw(s) then
            local known
            for _, k in ipairs(KNOWN) do
                if s:find(k[1], 1, true) then known = k[2] end
            end
            local key = tostring(top()) .. "|" .. s
            if not told[key] then
                told[key] = true
                if known then
                    tell("known raw token on %s (%s): \"%s\"", tostring(top()), known, s)
                else
                    fault("raw token", "%s shows \"%s\"", tostring(top()), s)
                end
            end
        end
    end
end

-- Answers the prompt up: yes, but no to the game's exit. True when there was one.
local function answerPrompt()
    local prompt = QorMenu.Prompt()
    if not prompt then return false end
    press(prompt == EXIT_PROMPT and "Cancel" or "Validate")
    settle("the answer to " .. prompt)
    return true
end

-- Back on a front-end screen other than the home menu: the screen, its panel or a prompt goes.
local function backReturns()
    if not inFrontEnd() or QorMenu.Prompt() or top() == nil or isTop("MainMenu3d") or isTop("PressStart") then
        return
    end
    -- what takes the inputs counts too: a view or an editor over the menu is left with Back
    local before, panel, handler = top(), QorMenu.Submenu() ~= nil, QorMenu.Handler()
    local function same()
        return not QorMenu.Prompt() and inFrontEnd() and top() == before and (QorMenu.Submenu() ~= nil) == panel and
            QorMenu.Handler() == handler
    end
    press("Cancel")
    if not settle("Back on " .. before) or not same() then return end
    -- a menu may take a moment to let go (a panel's own animation): one more look
    frames(30)
    if not same() then return end
    fault("back", "Back left %s%s (inputs to %s) as it was", before, panel and " and its panel" or "", tostring(handler))
end

-- In a race with no menu up: Pause opens the pause menu. Then the race is left through it.
local function raceLeg()
    races = races + 1
    local raceLevel, waited, checked = level(), 0, false
    tell("race %d: %s", races, raceLevel)
    while level() == raceLevel and waited < RACE_FRAMES do
        waited = waited + 1
        if QorMenu.Prompt() then
            answerPrompt()
        elseif not checked and QorRace.State() == RACING and top() == nil and QorMenu.Transitions() == 0 and
            QorMenu.QueuedPresses() == 0 then
            press("Pause")
            frames(3)
            if top() == nil then
                fault("pause", "Pause opened nothing in the race on %s (%d transition(s) open)", raceLevel,
                    QorMenu.Transitions())
                return false
            end
            checked = true
            tell("  pause menu: %s", top())
            checkTexts()
            -- the last item goes back to the main menu (asked first)
            local lines = QorMenu.Lines() or {}
            for _ = 1, #lines do press("Right") end
            press("Validate")
            settle("the pause menu's last item")
        elseif top() ~= nil and not checked then
            -- the start line's menu: its first item starts the stage
            press("Validate")
            settle("a race menu's Validate")
            checkTexts()
        else
            yield()
        end
    end
    if level() == raceLevel then
        tell("  the race is left for the main menu")
        call(function() QMUEngine.ReturnMain() end)
    end
    -- back in the front end once its level is ready
    local back = 0
    while (not inFrontEnd() or top() == nil) and back < 3 * SETTLE_LIMIT do
        back = back + 1
        if QorMenu.Prompt() then answerPrompt() else yield() end
    end
    return settle("the way back from the race")
end

-- ---- the screens of the home menu's tiles ------------------------------------------------
local SCREENS = {
    {"quick race", "Solo", "OpenQuickRace"},
    {"driver profile", "Solo", "OpenDriverProfileMenu"},
    {"quick rally", "Solo", "NewQuickSeason"},
    {"hot seat", "Multijoueur", "OpenHotSeat"},
    {"controls", "Options", "OpenInputMenu"},
    {"gameplay settings", "Options", "OpenGameplayMenu"},
    {"display settings", "Options", "OpenDisplaySettingsMenu"},
    {"sound settings", "Options", "OpenSoundSettingsMenu"},
    {"credits", "Options", "OpenCreditsMenu"},
}

-- Back to the home menu: prompts answered, Back pressed on the screens in the way.
local function homeReady()
    local waited = 0
    while not (inFrontEnd() and isTop("MainMenu3d") and not QorMenu.Prompt()) do
        waited = waited + 1
        if waited > 3 * SETTLE_LIMIT then return false end
        if QorMenu.Prompt() then
            answerPrompt()
        elseif inFrontEnd() and top() ~= nil and waited % 30 == 0 then
            press("Cancel")
            if not settle("Back towards the home menu") then return false end
        else
            yield()
        end
    end
    return settle("the home menu")
end

-- Opens a screen as its tile does; its name on the stack, or nil (told) when it did not open.
local function openScreen(screen)
    if not homeReady() then
        fault("open", "no home menu to open %s from (top %s, level %s)", screen[1], tostring(top()), level())
        return nil
    end
    call(function() QorMainMenu3d.OpenPage(screen[2]) end)
    settle("the page " .. screen[2])
    call(function() QorMainMenu[screen[3]]() end)
    if not settle("opening " .. screen[1]) then return nil end
    while QorMenu.Prompt() do answerPrompt() end -- a first visit's greeting
    if top() == nil or isTop("MainMenu3d") then
        fault("open", "%s did not open (top %s)", screen[1], tostring(top()))
        return nil
    end
    return top()
end

-- Gets the player back on the screen (no panel, no prompt) with Back, a race left, or the
-- screen opened again from home. False when that failed (told).
local basePanel = false -- the screen opens with a panel of its own (the quick rally's team)
local baseHandler
local function backTo(screen, name)
    for _ = 1, 12 do
        if not inFrontEnd() then
            if not raceLeg() then return false end
        elseif QorMenu.Prompt() then
            answerPrompt()
        elseif top() == name and (QorMenu.Submenu() ~= nil) == basePanel and QorMenu.Handler() == baseHandler then
            return true
        elseif isTop("MainMenu3d") or top() == nil then
            name = openScreen(screen)
            if not name then return false end
            basePanel, baseHandler = QorMenu.Submenu() ~= nil, QorMenu.Handler()
        else
            press("Cancel")
            if not settle("Back towards " .. screen[1]) then return false end
        end
    end
    fault("back", "twelve Backs did not bring the player back to %s (top %s, panel %s, inputs to %s)", screen[1],
        tostring(top()), tostring(QorMenu.Submenu() ~= nil), tostring(QorMenu.Handler()))
    return false
end

local function hurriedScreens()
    local pairsRun = 0
    for _, screen in ipairs(SCREENS) do
        local name = openScreen(screen)
        if not name then return end
        basePanel, baseHandler = QorMenu.Submenu() ~= nil, QorMenu.Handler()
        tell("screen %s: %s%s", screen[1], name, basePanel and " (with its panel)" or "")
        local sequences = {}
        for _, a in ipairs(INPUTS) do
            for _, b in ipairs(INPUTS) do
                sequences[#sequences + 1] = {inside = false, a, b}
                sequences[#sequences + 1] = {inside = true, a, b}
            end
        end
        -- from the first item: on the quick race menu the fourth item starts the stage
        sequences[#sequences + 1] = {inside = false, first = true, launches = screen[1] == "quick race",
            "Right", "Right", "Right", "Validate"}
        sequences[#sequences + 1] = {inside = true, "Validate", "Cancel"}
        for _, seq in ipairs(sequences) do
            if not backTo(screen, name) then return end
            name = top()
            trail = {}
            if seq.first then
                for _ = 1, 6 do press("Left") end
                if not settle("Left to the first item of " .. name) then return end
            end
            if seq.inside then
                press("Validate")
                if not settle("Validate on " .. name) then return end
                if not inFrontEnd() and not raceLeg() then return end
            end
            if inFrontEnd() and not QorMenu.Prompt() then
                for _, input in ipairs(seq) do press(input) end
                if not settle(table.concat(seq, ", ") .. " on " .. screen[1]) then return end
                if seq.launches then
                    frames(60)
                    if inFrontEnd() then
                        fault("presses", "%s on %s did not start the stage (top %s: %s)", table.concat(seq, ", "), name,
                            tostring(top()), table.concat(QorMenu.Lines() or {}, " | "))
                    end
                end
                pairsRun = pairsRun + 1
                checkTexts()
                backReturns()
            end
        end
        if not backTo(screen, name) then return end
        press("Cancel")
        settle("leaving " .. screen[1])
    end
    tell("hurried screens: %d sequences", pairsRun)
end

-- ---- the seeded random walk ------------------------------------------------------------------
-- Park and Miller's generator: the same walk for a seed on every machine.
local state = 1
local function random(n)
    state = (16807 * state) % 2147483647
    return state % n + 1
end

local function randomWalk()
    for _, s in ipairs(CFG.Seeds or {1}) do
        seed, state, trail = s, s, {}
        tell("random walk, seed %d", seed)
        if not homeReady() then
            fault("open", "no home menu for the walk (top %s, level %s)", tostring(top()), level())
            return
        end
        local goal = pressed + (CFG.Presses or 1000)
        while pressed < goal do
            if not inFrontEnd() then
                if not raceLeg() then return end
            elseif QorMenu.Prompt() == EXIT_PROMPT then
                press("Cancel")
                if not settle("no to the exit prompt") then return end
            else
                -- a burst of presses on consecutive frames, each given once the game took the one before
                for _ = 1, random(6) do
                    if not inFrontEnd() or QorMenu.Prompt() == EXIT_PROMPT then break end
                    local waited = 0
                    while QorMenu.QueuedPresses() > 0 and waited < SETTLE_LIMIT do
                        waited = waited + 1
                        yield()
                    end
                    press(INPUTS[random(#INPUTS)])
                end
                if not settle("a burst of presses") then return end
                checkTexts()
                if random(5) == 1 then backReturns() end
            end
        end
    end
end

-- ---- the run ---------------------------------------------------------------------------------
local walk = coroutine.create(function()
    -- the game starts on the home menu
    local waited = 0
    while not isTop("MainMenu3d") and waited < 3 * SETTLE_LIMIT do
        waited = waited + 1
        yield()
    end
    frames(60)
    if CFG.Mode == "random" then randomWalk() else hurriedScreens() end
end)

local function step()
    if pending then
        local fn = pending
        pending = nil
        fn()
    end
    if coroutine.status(walk) ~= "dead" then
        local ok, err = coroutine.resume(walk)
        if not ok then
            fault("script", "%s", tostring(err))
        end
    end
    if coroutine.status(walk) == "dead" and not pending then
        tell("hurried player: %d presses, %d steps, %d races, %d faults", pressed, steps, races, faults)
        QMUEngine.Quit()
        return
    end
    QMUEngine.AddTimedEvent(FRAME, step, true)
end
QMUEngine.AddTimedEvent(FRAME, step, true)
