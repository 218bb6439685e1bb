-- A hurried player on the front end (tests/app/hurried_player_test.sh runs it): menu
-- inputs on consecutive frames, with checks after each step. Set before this file runs:
--   HurriedPlayer = {Mode = "screens"}  every ordered pair of menu inputs, on consecutive
--       frames, on each screen the home menu's tiles open (from the screen itself and from
--       inside the item it opens), then Right, Right, Right, Validate and Validate, Cancel;
--   HurriedPlayer = {Mode = "random", Seeds = {..}, Presses = n}  for each seed, a seeded
--       random walk of n presses over the front end and into the races it starts;
--       Targets = {"controls", "online"} plays each seed's n presses around each target (the
--       walk goes back to it from the home menu now and then): the controls screen (its
--       binding lists and captures, its wheel calibration with the wheel nudged now and then;
--       a running capture is left with the keyboard's Escape or given a key), or the home
--       menu's online page (rooms, invitations, leaderboards, weekly challenge);
--       PausePresses = n walks n presses in the pause menus of each race (their options and
--       controls pages) before leaving it.
-- The game runs with a pad and a wheel connected (the test's input file).
-- After each step, once the presses were taken and the screen settled: no GUI transition stays
-- open (a menu animation lasts well under SETTLE_LIMIT frames), no text shown is a text id or
-- a format token; on a front-end screen Back returns (the screen, its panel, or a prompt
-- goes); in a race that runs with no menu up, Pause opens the pause menu; nothing owns an
-- input or lands for a screen that is gone: a capture only under its binding list, the
-- platform's overlay only over the home menu that opened it (and Back closes it), a room
-- request only while the home menu waits for it, the lobby only where a request was waited
-- for, never over a race nor kept on the stack under another screen once its room is left,
-- and no race paused with nothing on screen. A fault is told
-- with "FAULT", the seed and the presses that led there; the last line is
-- "hurried player: <presses> presses, <steps> steps, <races> races, <faults> faults".
local CFG = type(HurriedPlayer) == "table" and HurriedPlayer or {}
local INPUTS = {"Up", "Down", "Left", "Right", "Validate", "Cancel", "Secondary"}
-- The controls screen's presses lean to Validate and the moves, so its pages, lists and
-- captures are reached as well as left.
local CONTROLS_INPUTS = {"Up", "Down", "Left", "Right", "Validate", "Validate", "Validate", "Down", "Cancel", "Secondary"}
local FRAME = 1.0 / 60.0
local MAIN_LEVEL = "DATA:/LEVELS/MAIN/MAIN.PLM"
local SETTLE_LIMIT = 600   -- frames: a menu's animation is over long before; a level load too
local RACING = 3           -- the race's state while the clock runs
local RACE_FRAMES = 900    -- frames a race leg lasts before the walk leaves the race
local EXIT_PROMPT = "GuiMsgExitPrompt" -- answered no: yes ends the game
local KEYBOARD, WHEEL = 1, 32                -- device families
local ESCAPE = 1                             -- the keyboard's Escape: it ends a capture
local STEERING = 128                         -- the wheel's steering axis
local FULL = 32768
-- Keys a player may give a running capture (letters, digits): any becomes a binding.
local KEYS = {16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 30, 31, 32, 33, 34, 35, 36, 37, 38, 44, 45, 46, 47, 48, 49, 50}
local PAUSED_LIMIT = 120                      -- frames a race may stay paused with nothing shown
-- Raw tokens seen but told as known, not counted (text, where): none is left.
local KNOWN = {}

local tell = function(fmt, ...) QMUEngine.Tell(string.format(fmt, ...)) end

-- Park and Miller's generator: the same walk for a seed on every machine.
local state = 1
local function random(n)
    state = (16807 * state) % 2147483647
    return state % n + 1
end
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
local paced = 0
local function yield()
    -- rooms met with another game keep about the wall clock's pace (see the rooms' walk)
    if CFG.Pace then
        paced = paced + 1
        if paced % 3 == 0 then os.execute("sleep 0.05") end
    end
    coroutine.yield()
end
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

-- A control of a device down for a frame, then up: a key, a wheel's axis.
local function control(family, code, value)
    QorMenu.Control(family, code, value or FULL)
    pressed = pressed + 1
    trail[#trail + 1] = string.format("%s%d", family == KEYBOARD and "key" or "wheel", code)
    yield()
    QorMenu.Control(family, code, 0)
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
    -- no to the game's exit; a room request's waiting prompt is backed out of
    press((prompt == EXIT_PROMPT or prompt:find("^Network_.*_Wait$")) and "Cancel" or "Validate")
    settle("the answer to " .. prompt)
    return true
end

-- Nothing owns an input or waits to land for a screen the player no longer sees. lastTop and
-- lastOnline are what the step before ended on (nil: unknown, as after a race).
local lastTop, lastOnline
local reached = {} -- what the walk met (screens, prompts, captures, the overlay, requests), told at the end
local function note(key) reached[(inFrontEnd() and "" or "race ") .. key] = true end
local function checkOwners(what)
    local capture, underList = QorMenu.Capture()
    if top() then note("screen " .. top()) end
    if QorMenu.Prompt() then note("prompt " .. QorMenu.Prompt()) end
    if capture then note("capture " .. capture) end
    if capture and not underList then
        fault("owner", "a binding capture (%s) is under way with %s on screen, after %s", capture, tostring(top()), what)
        control(KEYBOARD, ESCAPE) -- the walk goes on
    end
    local online = QorMenu.Online()
    if online.overlay then note("overlay") end
    if online.request then note("request " .. online.state) end
    if online.lobby then note("lobby") end
    if online.overlay and not isTop("MainMenu3d") then
        fault("owner", "the platform overlay is open over %s, after %s", tostring(top()), what)
    end
    if online.request and not online.cancelled and not isTop("MainMenu3d") then
        fault("request", "a room request (%s) runs with %s on screen, after %s", online.state, tostring(top()), what)
    end
    -- the lobby comes only from a request the player still waits for (or back from its race),
    -- and only while its room lasts (a request made and answered within one burst is no fault)
    if online.lobby and lastOnline and lastOnline.cancelled then
        fault("request", "the lobby opened over %s for a request the player backed out of (%s), after %s",
            tostring(lastTop), lastOnline.state, what)
    end
    if online.lobby and online.state == "None" then
        fault("request", "the lobby is open with no room (over %s before), after %s", tostring(lastTop), what)
    end
    if online.lobbyStacked then
        fault("request", "the lobby stays on the stack under %s, after %s", tostring(top()), what)
    end
    if not inFrontEnd() and online.lobby then
        fault("request", "the lobby is open over the race on %s, after %s", level(), what)
    end
    lastOnline = online
    lastTop = top()
end

-- A running capture takes every menu press: the player ends it with Escape, or gives it a key.
local function answerCapture()
    if QorMenu.Capture() ~= "running" then return false end
    if random(3) == 1 then
        control(KEYBOARD, KEYS[random(#KEYS)])
    else
        control(KEYBOARD, ESCAPE)
    end
    settle("a key given to the capture")
    return true
end

-- Back on a front-end screen other than the home menu: the screen, its panel or a prompt goes.
local function backReturns()
    if not inFrontEnd() or top() == nil or isTop("PressStart") then
        return
    end
    if QorMenu.Online().overlay then
        -- the overlay has no window: Back closes it
        press("Cancel")
        settle("Back on the overlay")
        if QorMenu.Online().overlay then fault("back", "Back left the platform overlay open over %s", tostring(top())) end
        return
    end
    if QorMenu.Prompt() or isTop("MainMenu3d") then return end
    if QorMenu.Capture() == "running" then
        -- a running capture is left with Escape, the list staying
        control(KEYBOARD, ESCAPE)
        settle("Escape on a running capture")
        if QorMenu.Capture() then fault("back", "Escape left the capture running on %s", tostring(top())) end
        return
    end
    -- what takes the inputs counts too: a view or an editor over the menu is left with Back
    -- the texts shown count too: a panel that is no submenu (the calibration's) going is a change
    local function shown() return table.concat(QorMenu.ShownTexts() or {}, "|") end
    local before, panel, handler, texts = top(), QorMenu.Submenu() ~= nil, QorMenu.Handler(), shown()
    local function same()
        return not QorMenu.Prompt() and inFrontEnd() and top() == before and (QorMenu.Submenu() ~= nil) == panel and
            QorMenu.Handler() == handler and shown() == texts
    end
    press("Cancel")
    if not settle("Back on " .. before) or not same() then return end
    -- a menu may take a moment to let go (a panel's own animation): one more look
    frames(30)
    if not same() then return end
    fault("back", "Back left %s%s (inputs to %s) as it was", before, panel and " and its panel" or "", tostring(handler))
end

-- In a race with no menu up: Pause opens the pause menu. Then the race is left through it.
-- The controls screen, on the front end or over a paused race.
local function onControls()
    local t = top() or ""
    return t == "QorNavigationMenu Controls" or t == "PauseController"
end

-- A hurried player who knows the controls screen goes straight to one of its depths, on
-- consecutive frames: a device's binding list and a capture of one of its lines, or the
-- wheel calibration (the last item) with the wheel turned at once.
local function controlsDive()
    if random(2) == 1 then
        for _ = 1, 6 do press("Left") end
        for _ = 1, random(3) do press("Right") end -- the keyboard, the pad or the wheel
        press("Validate")
        for _ = 1, 8 do press("Down") end           -- the page's last line: its bindings
        press("Validate")
        for _ = 2, random(4) do press("Down") end
        press("Validate")                           -- a capture of that line
    else
        for _ = 1, 6 do press("Right") end
        press("Validate")
        control(WHEEL, STEERING, random(2) == 1 and 20000 or -20000)
    end
    local capture = QorMenu.Capture()
    if capture then note("capture " .. capture) end
    if not settle("a dive into the controls screen") then return false end
    -- half the time the player waits there: the capture runs, the calibration's step asks
    if random(2) == 1 then frames(40) end
    capture = QorMenu.Capture()
    if capture then note("capture " .. capture) end
    return true
end

-- Random presses in the race's pause menus (their options, the controls pages and their
-- captures and calibration): bursts as on the front end, the same checks after each; Pause
-- opens the menu again when a press resumed the race. Ends early when the race is left.
local function pauseWalk(raceLevel, n)
    local goal = pressed + n
    while pressed < goal and level() == raceLevel do
        if QorMenu.Prompt() then
            press(random(2) == 1 and "Validate" or "Cancel")
            settle("a pause prompt's answer")
        elseif top() == nil then
            if QorRace.State() ~= RACING then return end
            press("Pause")
            settle("Pause again")
        elseif onControls() and not QorMenu.Prompt() and random(3) == 1 then
            if not controlsDive() then return end
        elseif not answerCapture() then
            for _ = 1, random(6) do
                if level() ~= raceLevel or top() == nil then break end
                local waited = 0
                while QorMenu.QueuedPresses() > 0 and waited < SETTLE_LIMIT do
                    waited = waited + 1
                    yield()
                end
                if random(QorMenu.Prompt() == "StartAxisDetection" and 2 or 10) == 1 then
                    control(WHEEL, STEERING, random(2) == 1 and 20000 or -20000)
                end
                press(CONTROLS_INPUTS[random(#CONTROLS_INPUTS)])
                local capture = QorMenu.Capture()
                if capture then note("capture " .. capture) end
            end
            if not settle("a burst of presses in the pause menus") then return end
            if random(4) == 1 then frames(40) end
        end
        if level() == raceLevel then
            checkTexts()
            checkOwners("a burst in the pause menus")
        end
    end
end

local function raceLeg()
    races = races + 1
    local raceLevel, waited, checked, pausedAlone = level(), 0, false, 0
    tell("race %d: %s", races, raceLevel)
    lastTop, lastOnline = nil, nil
    while level() == raceLevel and waited < RACE_FRAMES do
        waited = waited + 1
        -- a race paused with nothing on screen (an overlay no one sees) never goes on
        local online = QorMenu.Online()
        if online.paused and top() == nil and not QorMenu.Prompt() and not online.overlay then
            pausedAlone = pausedAlone + 1
            if pausedAlone == PAUSED_LIMIT then
                fault("owner", "the race on %s stays paused with nothing on screen", raceLevel)
            end
        else
            pausedAlone = 0
        end
        if online.lobby then
            fault("request", "the lobby is open over the race on %s", raceLevel)
            break
        end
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
            local pauseName = top()
            if CFG.PausePresses then
                pauseWalk(raceLevel, CFG.PausePresses)
                if level() ~= raceLevel then break end
                -- back to the pause menu itself
                for _ = 1, 12 do
                    if QorMenu.Prompt() then
                        press("Cancel")
                    elseif answerCapture() then
                    elseif top() == nil then
                        if QorRace.State() ~= RACING then break end
                        press("Pause")
                    elseif top() == pauseName and QorMenu.Submenu() == nil then
                        break
                    else
                        press("Cancel")
                    end
                    settle("Back towards the pause menu")
                end
            end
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
        if not inFrontEnd() and level() ~= "" then
            -- a room's countdown ran out on the way: its race is played and left
            if not raceLeg() then return false end
        elseif QorMenu.Prompt() then
            answerPrompt()
        elseif QorMenu.Capture() == "running" then
            control(KEYBOARD, ESCAPE) -- a capture takes no menu press
            settle("Escape on a capture")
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
        elseif QorMenu.Capture() == "running" then
            control(KEYBOARD, ESCAPE) -- a capture takes no menu press
            settle("Escape on a capture")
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
                if not inFrontEnd() and level() ~= "" and not raceLeg() then return end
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
                checkOwners(table.concat(seq, ", ") .. " on " .. screen[1])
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

-- The places a seed's walk keeps going back to: a screen opened as its tile opens it, or a
-- page of the home menu (its tiles are the screens).
local TARGETS = {
    controls = {"controls", "Options", "OpenInputMenu"},
    online = {"online", "MultiEnLigne"},
    weekly = {"the event tiles", "Main"},
    race = {"a quick stage", "Solo", "OpenQuickRace", launch = true},
}

-- Opens a target (told when it did not open); false when it did not.
local function openTarget(target)
    if target.launch then
        -- the quick race menu's fourth item starts the stage: the race and its pause menus
        if not openScreen(target) then return false end
        for _ = 1, 6 do press("Left") end
        for _ = 1, 3 do press("Right") end
        press("Validate")
        return settle("the quick stage's launch")
    end
    if target[3] then return openScreen(target) ~= nil end
    if not homeReady() then
        fault("open", "no home menu to open %s from (top %s, level %s)", target[1], tostring(top()), level())
        return false
    end
    call(function() QorMainMenu3d.OpenPage(target[2]) end)
    return settle("the page " .. target[2])
end

local function walkPresses(n, target)
    local goal = pressed + n
    while pressed < goal do
        if not inFrontEnd() then
            if not raceLeg() then return false end
        elseif QorMenu.Prompt() == EXIT_PROMPT then
            press("Cancel")
            if not settle("no to the exit prompt") then return false end
        elseif target and isTop("MainMenu3d") and not QorMenu.Prompt() and not QorMenu.Online().overlay and
            random(3) == 1 then
            if not openTarget(target) then return false end
        elseif target == TARGETS.controls and onControls() and not QorMenu.Prompt() and random(3) == 1 then
            if not controlsDive() then return false end
            checkOwners("a dive into the controls screen")
        elseif (QorMenu.Prompt() or ""):find("^Network_.*_Wait$") and random(2) == 1 then
            -- the player waits for the room: the answer lands where the request was made
            local prompt, waited = QorMenu.Prompt(), 0
            while QorMenu.Prompt() == prompt and waited < 3 * SETTLE_LIMIT do
                waited = waited + 1
                yield()
            end
            settle("the wait for " .. prompt)
            checkOwners("the wait for " .. prompt)
        elseif not answerCapture() then
            -- a burst of presses on consecutive frames, each given once the game took the one before
            for _ = 1, random(6) do
                if not inFrontEnd() or QorMenu.Prompt() == EXIT_PROMPT then break end
                local waited = 0
                while QorMenu.QueuedPresses() > 0 and waited < SETTLE_LIMIT do
                    waited = waited + 1
                    yield()
                end
                -- now and then the wheel turns (the calibration looks for the device that moves)
                local controls = target == TARGETS.controls
                if controls and random(QorMenu.Prompt() == "StartAxisDetection" and 2 or 10) == 1 then
                    control(WHEEL, STEERING, random(2) == 1 and 20000 or -20000)
                end
                local inputs = controls and CONTROLS_INPUTS or INPUTS
                press(inputs[random(#inputs)])
                local capture = QorMenu.Capture()
                if capture then note("capture " .. capture) end
            end
            if not settle("a burst of presses") then return false end
            -- now and then the player reads the screen: a capture arms, a calibration's step asks
            if target and random(4) == 1 then frames(40) end
            checkTexts()
            checkOwners("a burst of presses")
            if random(5) == 1 then backReturns() end
        end
    end
    return true
end

local function randomWalk()
    for _, s in ipairs(CFG.Seeds or {1}) do
        for _, name in ipairs(CFG.Targets or {false}) do
            local target = name and TARGETS[name]
            seed, state, trail = s, s, {}
            tell("random walk, seed %d%s", seed, name and (", around " .. target[1]) or "")
            lastTop, lastOnline = nil, nil
            -- the last presses may have started a race (an online room's countdown ran out)
            if not inFrontEnd() and level() ~= "" and not raceLeg() then return end
            if not homeReady() then
                fault("open", "no home menu for the walk (top %s, level %s)", tostring(top()), level())
                return
            end
            if target and not openTarget(target) then return end
            if not walkPresses(CFG.Presses or 1000, target) then return end
        end
    end
end

-- ---- the career session and the rally school ---------------------------------------------------
-- Mode = "career": for each seed a new career from the driver's creation: the first lesson
-- (paused, restarted, skipped or driven), the contract, the headquarters (every item, Back on
-- them), the service park (every item, the repairs, Back on it), a special started, paused and
-- given up, its results, and on through the rally's days (a stage given up each time) to the
-- rally's end and back to the headquarters; a "main menu" answered yes now and then, the
-- career then continued from the home menu. Mode = "school": for each seed the rally school
-- from the home menu, each lesson open with its pause menu (continue, restart, skip, its
-- demonstration, the main menu) in bursts of presses on consecutive frames, the
-- demonstration skipped and restarted, a lesson that never ends left through its pause menu.
-- Presses = n is each seed's budget. Checks, besides those of every walk: a level of the
-- career (the school, the service park) never shows nothing (no menu, no prompt, no lesson);
-- a menu on top never has its inputs going to the driving handler; no menu stands over a
-- running lesson or stage unless the game is paused under it; Pause over a lesson opens its
-- pause menu; a lesson can always be left.
local SCHOOL_MENU, DEMONSTRATION, READY, RUNNING, RESULTS = 1, 2, 3, 4, 5 -- the school's flow
local ACCELERATE = 100                -- the throttle's driving input
local DRIVING_HANDLER = "QorDrivingInputHandler"
local LESSON_LOOKS = 40               -- looks at a lesson before the player has had enough of it
local CAREER_INPUTS = {"Up", "Down", "Left", "Right", "Validate", "Cancel", "Secondary", "Pause"}
-- pause-menu items of a lesson, from the first: continue, restart, options, skip, replay, main menu
local LESSON_PAUSE_ITEMS = {RESTART = 1, SKIP = 3, REPLAY = 4, MAIN = 5}

local function schoolFlow() return QorRallySchool ~= nil and QorRallySchool.FlowState() or nil end
local function lessonShown()
    local f = schoolFlow()
    return f ~= nil and f >= DEMONSTRATION and f <= RESULTS
end
local function careerState() return QorCareer ~= nil and QorCareer.State() or nil end
local function atPark() return QorMotorHome ~= nil end
local function inStage() return not inFrontEnd() and QorRallySchool == nil and not atPark() and QorRace.State() ~= nil end

-- The checks of the career's screens, after each step.
local function careerChecks(what)
    checkTexts()
    checkOwners(what)
    local t, f, paused = top(), schoolFlow(), QorMenu.Online().paused
    if t then note("career " .. (atPark() and "park " or QorRallySchool and "school " or "") .. "screen " .. t) end
    if careerState() then note("career state " .. careerState()) end
    if t and QorMenu.Handler() == DRIVING_HANDLER then
        fault("inputs", "%s is on top while the inputs go to the driving handler, after %s", t, what)
    end
    if t and f and f >= DEMONSTRATION and f <= RUNNING and not paused then
        fault("over", "%s stands over the running lesson (flow %d) with the game running, after %s", t, f, what)
    end
    if t and inStage() and QorRace.State() == RACING and not paused then
        fault("over", "%s stands over the running stage with the game running, after %s", t, what)
    end
    -- the school's menus and prompts, the service park: something is always on screen
    if (atPark() or (f and f <= SCHOOL_MENU)) and not t and not QorMenu.Prompt() then
        local where, waited = level(), 0
        while waited < SETTLE_LIMIT and level() == where and not top() and not QorMenu.Prompt() and
            (atPark() or (schoolFlow() or 9) <= SCHOOL_MENU) do
            waited = waited + 1
            yield()
        end
        if waited == SETTLE_LIMIT then
            fault("nothing", "nothing on screen %d frames on %s (no menu, no prompt, no lesson, inputs to %s), after %s",
                SETTLE_LIMIT, where, tostring(QorMenu.Handler()), what)
            return false
        end
    end
    return true
end

-- Pause over a lesson or a stage opens its pause menu (told as a fault when it does not).
local function pauseOpens(where)
    press("Pause")
    frames(3)
    if top() == nil and not QorMenu.Prompt() then
        fault("pause", "Pause opened nothing over %s", where)
        return false
    end
    note("career pause " .. tostring(top()))
    return true
end

-- A burst of 1 to 6 presses on consecutive frames, then the checks.
local function careerBurst(what, inputs)
    inputs = inputs or CAREER_INPUTS
    for _ = 1, random(6) do
        local waited = 0
        while QorMenu.QueuedPresses() > 0 and waited < SETTLE_LIMIT do
            waited = waited + 1
            yield()
        end
        press(inputs[random(#inputs)])
    end
    settle("a burst " .. what)
    return careerChecks("a burst " .. what)
end

-- The pause menu's item, chosen at once: all the way left, then right to it, Validate.
local function pauseItem(index)
    for _ = 1, 6 do press("Left") end
    for _ = 1, index do press("Right") end
    press("Validate")
    settle("the pause menu's item " .. index)
end

-- Prompts of the career, answered as a player on his way would: the main menu and a give-up
-- are declined unless the seed wants out.
local function careerPrompt()
    local prompt = QorMenu.Prompt()
    if not prompt then return false end
    note("career prompt " .. prompt)
    local yes = true
    if prompt == "PromptReturnMain" or prompt == EXIT_PROMPT then
        yes = random(8) == 1 and prompt ~= EXIT_PROMPT
    elseif prompt == "LessonStart" or prompt == "PromptRallySchool" then
        yes = random(2) == 1
    elseif prompt == "FirstCareerRallySchool" then
        yes = random(4) ~= 1 -- the first lesson, mostly taken
    end
    press(yes and "Validate" or "Cancel")
    settle("the answer to " .. prompt)
    careerChecks("the answer to " .. prompt)
    return true
end

-- A lesson, as a hurried player takes it: the demonstration skipped, restarted or watched;
-- the attempt driven flat out, paused now and then (a burst in the pause menu); the results'
-- buttons; a lesson that goes on too long left through its pause menu. Ends when no lesson is
-- shown any more; false when the player could not get out.
local seedFaults = 0 -- the faults when the seed began: a seed's walk ends at its first fault
local function lessonWalk()
    local looks = 0
    while lessonShown() or QorMenu.Prompt() == "LessonStart" do
        if faults > seedFaults then
            QorMenu.Hold(ACCELERATE, false)
            return false
        end
        looks = looks + 1
        if looks > 6 * LESSON_LOOKS then
            fault("lock", "the lesson (flow %s) keeps the player %d looks with every way out tried", tostring(schoolFlow()),
                looks)
            QorMenu.Hold(ACCELERATE, false)
            return false
        end
        local f = schoolFlow()
        if QorMenu.Prompt() then
            careerPrompt()
        elseif top() ~= nil then
            -- the pause menu or its options: a burst, now and then one of its items at once
            if random(3) == 1 then
                local items = {0, LESSON_PAUSE_ITEMS.RESTART, LESSON_PAUSE_ITEMS.SKIP, LESSON_PAUSE_ITEMS.REPLAY,
                    LESSON_PAUSE_ITEMS.MAIN}
                pauseItem(items[random(#items)])
                careerChecks("a lesson's pause item")
            else
                careerBurst("in the lesson's pause menu")
            end
        elseif f == DEMONSTRATION then
            local r = random(4)
            if r == 1 then press("Validate") elseif r == 2 then press("Secondary")
            elseif r == 3 then pauseOpens("the demonstration") else frames(30) end
            settle("the demonstration")
            careerChecks("the demonstration")
        elseif f == READY or f == RUNNING then
            QorMenu.Hold(ACCELERATE, true)
            frames(random(60))
            if looks > LESSON_LOOKS or random(4) == 1 then
                -- enough: the pause menu, then an item that leaves or starts again
                if pauseOpens(string.format("the lesson (flow %d)", f)) and top() ~= nil then
                    local items = {LESSON_PAUSE_ITEMS.RESTART, LESSON_PAUSE_ITEMS.SKIP, LESSON_PAUSE_ITEMS.REPLAY}
                    if looks > LESSON_LOOKS then
                        pauseItem(items[random(#items)])
                    else
                        careerBurst("in the lesson's pause menu")
                    end
                end
                careerChecks("the lesson's pause")
            end
        elseif f == RESULTS then
            QorMenu.Hold(ACCELERATE, false)
            careerBurst("on the lesson's results", {"Validate", "Cancel", "Secondary", "Pause"})
        else
            yield()
        end
    end
    QorMenu.Hold(ACCELERATE, false)
    return true
end

-- A root screen (the headquarters, the service park): Back asks about the main menu and,
-- answered no, the screen is there again; then each of its items in turn with a burst of
-- presses inside, and Back to the screen. name tells the screen; isRoot() says the player is on it.
local function rootWalk(name, isRoot, items)
    local rootTop, rootLevel = top(), level()
    -- Back on the root screen, several times (the tenth as the first): it asks, or goes to
    -- another screen (the lessons menu goes back to the headquarters), never to nothing
    for _ = 1, 1 + random(3) do
        press("Cancel")
        settle("Back on " .. name)
        if not QorMenu.Prompt() then
            if not careerChecks("Back on " .. name) then return false end
            if level() ~= rootLevel or top() ~= rootTop or QorMenu.Submenu() ~= nil then return true end
            fault("back", "Back on %s did nothing (inputs to %s)", name, tostring(QorMenu.Handler()))
            return false
        else
            local prompt = QorMenu.Prompt()
            note("career back on " .. name .. ": " .. prompt)
            press("Cancel") -- no: the screen stays
            settle("no to " .. prompt)
            careerChecks("no to the prompt of Back on " .. name)
        end
    end
    for _, item in ipairs(items) do
        if not isRoot() then return true end -- a burst took the player elsewhere: the director goes on
        for _ = 1, 7 do press("Left") end
        for _ = 1, item do press("Right") end
        press("Validate")
        settle(string.format("item %d of %s", item, name))
        if not careerChecks(string.format("item %d of %s", item, name)) then return false end
        if random(2) == 1 and not QorMenu.Prompt() then careerBurst(string.format("in item %d of %s", item, name)) end
        -- back to the root: prompts answered no, Back pressed
        for _ = 1, 8 do
            if not isRoot() or (top() == rootTop and QorMenu.Submenu() == nil and not QorMenu.Prompt()) then break end
            press("Cancel") -- a prompt answered no, a screen left
            settle("Back towards " .. name)
            if not careerChecks("Back towards " .. name) then return false end
        end
    end
    return true
end

local function schoolScreen() return QorRallySchool ~= nil and QorRallySchool.Screen() or nil end
local function isHeadQuarters() return schoolScreen() == "headquarters" end
local function isParkMenu() return atPark() and top() ~= nil end

-- The stage: its start line's menu, the start, Pause (a burst in the pause menu), then the
-- special given up (asked and confirmed) and its results' pages continued.
local function careerStage()
    races = races + 1
    local stage = level()
    tell("career race %d: %s", races, stage)
    local waited, gaveUp = 0, false
    while level() == stage and waited < 4 * RACE_FRAMES do
        waited = waited + 1
        local raceState = QorRace.State()
        if QorMenu.Prompt() then
            local prompt = QorMenu.Prompt()
            note("career prompt " .. prompt)
            press((prompt == "PromptReturnMain" and "Cancel") or "Validate")
            settle("the answer to " .. prompt)
        elseif raceState == RACING and top() == nil and not gaveUp then
            if pauseOpens("the stage on " .. stage) then
                tell("  pause menu: %s", tostring(top()))
                if random(2) == 1 then careerBurst("in the stage's pause menu", {"Up", "Down", "Left", "Right", "Cancel"}) end
                if top() == nil then pauseOpens("the stage on " .. stage) end
                -- give up: the item before the last
                local lines = QorMenu.Lines() or {}
                for _ = 1, #lines do press("Left") end
                for _ = 1, #lines - 2 do press("Right") end
                press("Validate")
                settle("give up")
                gaveUp = true
            end
        elseif top() ~= nil then
            press("Validate") -- the start line's menu starts; the results' pages go on
            settle("a stage menu's Validate")
        else
            yield()
        end
        careerChecks("the stage")
    end
    if level() == stage then
        fault("stage", "the stage on %s was not left in %d looks (top %s, state %s)", stage, waited, tostring(top()),
            tostring(QorRace.State()))
        return false
    end
    return true
end

-- The process's resident size in bytes (nil where /proc cannot be read).
local function residentBytes()
    local status = io.open("/proc/self/status")
    if not status then return nil end
    local bytes
    for line in status:lines() do
        local kb = line:match("^VmRSS:%s+(%d+)")
        if kb then bytes = tonumber(kb) * 1024 end
    end
    status:close()
    return bytes
end

-- IdleToldOnly = true: the growth is told, not checked (a sanitized game's resident size).
-- IdleFrames = n: the player leaves the game on a screen (the headquarters, the service park)
-- for n frames; what the game holds must not grow meanwhile. The least resident size over
-- IDLE_WINDOW frames after the screen settled and again at the end (Lua's own garbage
-- collected first) may differ by no more than IDLE_BYTES_PER_FRAME a frame.
local IDLE_WINDOW, IDLE_SETTLE, IDLE_BYTES_PER_FRAME = 300, 600, 4
local function idleOn(where)
    local n = CFG.IdleFrames or 0
    if n <= 0 or not residentBytes() then return end
    local function least()
        collectgarbage("collect")
        local low
        for _ = 1, IDLE_WINDOW do
            yield()
            local bytes = residentBytes()
            if bytes and (not low or bytes < low) then low = bytes end
        end
        return low
    end
    frames(IDLE_SETTLE)
    local before, screen = least(), top()
    frames(n)
    local after = least()
    local perFrame = (after - before) / n
    tell("idle on %s (%s): resident %d -> %d bytes over %d frames, %.2f bytes a frame", where, tostring(screen), before,
        after, n, perFrame)
    note("career idle on " .. where)
    if CFG.IdleToldOnly then
        -- a sanitized game keeps freed memory aside for a while (its quarantine): its resident
        -- size grows with every allocation made, whatever is still held
        tell("idle on %s: a sanitized game's growth is told, not checked", where)
    elseif perFrame > IDLE_BYTES_PER_FRAME then
        fault("heap", "left on %s for %d frames the game grew by %d bytes (%.2f a frame)", where, n, after - before,
            perFrame)
    end
end

local function careerSeed(budget)
    local goal = pressed + budget
    local started, hqWalked, parkWalked, stages = false, 0, 0, 0
    local idle = 0
    while pressed < goal and faults == seedFaults do
        if inFrontEnd() then
            if not homeReady() then
                fault("open", "no home menu for the career (top %s)", tostring(top()))
                return
            end
            if not started then
                started = true
                call(function() QorMainMenu.NewCareer() end)
            else
                call(function() QORGameEngine.SoloCareer() end) -- the career under way goes on
            end
            settle("the career tile")
            -- the overwrite and welcome prompts, then the driver's creation: kept, confirmed
            for _ = 1, 20 do
                if not inFrontEnd() then break end
                if QorMenu.Prompt() then
                    careerPrompt()
                elseif isTop("QorNavigationMenu") then
                    for _ = 1, 4 do press("Down") end
                    press("Validate")
                    settle("the driver's creation")
                else
                    frames(10)
                end
            end
        elseif QorMenu.Prompt() then
            careerPrompt()
        elseif lessonShown() then
            if not lessonWalk() then return end
        elseif isHeadQuarters() then
            hqWalked = hqWalked + 1
            tell("  headquarters (%d): %s", hqWalked, tostring(top()))
            if hqWalked == 1 and seed == (CFG.Seeds or {1})[1] then idleOn("the headquarters") end
            -- the lessons, calendar, standings, team and main menu items; then the next rally
            if not rootWalk("the headquarters", isHeadQuarters, hqWalked == 1 and {1, 2, 3, 4, 5} or {random(5)}) then
                return
            end
            if isHeadQuarters() and hqWalked <= 2 then
                -- a lesson from the headquarters' rally school item: its first category's first lesson
                for _ = 1, 7 do press("Left") end
                press("Right")
                press("Validate")
                press("Validate")
                press("Validate")
                settle("a lesson from the headquarters")
                careerChecks("a lesson from the headquarters")
                if lessonShown() or QorMenu.Prompt() == "LessonStart" then
                    note("career lesson from the headquarters")
                    if not lessonWalk() then return end
                end
            end
            if isHeadQuarters() then
                for _ = 1, 7 do press("Left") end
                press("Validate") -- to the next rally
                settle("the headquarters' first item")
                careerChecks("the headquarters' first item")
            end
        elseif isParkMenu() then
            parkWalked = parkWalked + 1
            tell("  service park (%d): %s", parkWalked, tostring(top()))
            if parkWalked == 1 and seed == (CFG.Seeds or {1})[1] then idleOn("the service park") end
            -- repairs (the mechanics' choice, confirmed), setup, calendar, standings, team, main menu
            if not rootWalk("the service park", isParkMenu, parkWalked == 1 and {1, 2, 3, 4, 5, 6} or {random(6)}) then
                return
            end
            if isParkMenu() and parkWalked % 2 == 1 then
                for _ = 1, 7 do press("Left") end
                press("Right")
                press("Validate") -- repairs
                settle("the repairs")
                while QorMenu.Prompt() and QorMenu.Prompt():find("^RepairTuto") do careerPrompt() end
                if QorMenu.Submenu() ~= nil and not QorMenu.Prompt() then
                    press("Secondary")
                    press("Validate")
                    settle("the mechanics' choice")
                end
                careerChecks("the repairs")
                while QorMenu.Prompt() do careerPrompt() end
                if atPark() and QorMenu.Submenu() ~= nil then press("Cancel") settle("Back from the repairs") end
                if isParkMenu() then rootWalk("the service park after the repairs", isParkMenu, {}) end
            end
            if isParkMenu() then
                for _ = 1, 7 do press("Left") end
                press("Validate") -- the next special
                settle("the service park's first item")
                if QorMenu.Prompt() then
                    note("career prompt " .. QorMenu.Prompt())
                    press("Validate")
                    settle("to the special")
                end
                careerChecks("the service park's first item")
            end
        elseif inStage() and (top() ~= nil or QorRace.State() == RACING) then
            stages = stages + 1
            if not careerStage() then return end
        elseif schoolScreen() == "lessons" then
            -- the lessons menu of the career: a burst (a lesson may start), now and then back
            careerBurst("in the lessons menu", {"Up", "Down", "Left", "Right", "Validate", "Cancel", "Cancel"})
        elseif not inFrontEnd() and top() ~= nil then
            -- another screen of the career (the contracts, a results page): taken as offered
            careerBurst("on " .. tostring(top()), {"Validate", "Validate", "Right", "Cancel"})
        else
            idle = idle + 1
            if idle % 60 == 0 then careerChecks("a wait") end
            if idle > 20 * SETTLE_LIMIT then
                fault("stuck", "the career stood still %d frames on %s (top %s, flow %s, state %s)", idle, level(),
                    tostring(top()), tostring(schoolFlow()), tostring(careerState()))
                return
            end
            yield()
        end
        if top() ~= nil or QorMenu.Prompt() then idle = 0 end
    end
    tell("career seed %d: headquarters %d, service park %d, stages %d, state %s", seed, hqWalked, parkWalked, stages,
        tostring(careerState()))
end

-- The rally school from the home menu: its lessons menu, every open lesson.
local function schoolSeed(budget)
    local goal = pressed + budget
    local idle = 0
    while pressed < goal and faults == seedFaults do
        if inFrontEnd() then
            if not homeReady() then
                fault("open", "no home menu for the rally school (top %s)", tostring(top()))
                return
            end
            call(function() QORGameEngine.SoloRallySchool() end)
            settle("the rally school tile")
        elseif QorMenu.Prompt() then
            careerPrompt()
        elseif lessonShown() then
            if not lessonWalk() then return end
        elseif QorRallySchool ~= nil and top() ~= nil then
            -- the lessons menu: a category, a lesson (often the last open one), or a burst
            local r = random(3)
            if r == 1 then
                for _ = 1, 3 do press("Left") end
                for _ = 1, random(3) - 1 do press("Right") end
                press("Validate")
                for _ = 1, 8 do press("Down") end
                for _ = 1, random(3) - 1 do press("Up") end
                press("Validate")
                settle("a lesson chosen")
                careerChecks("a lesson chosen")
            else
                careerBurst("in the lessons menu", {"Up", "Down", "Left", "Right", "Validate", "Validate", "Cancel"})
            end
        else
            idle = idle + 1
            if idle % 60 == 0 then careerChecks("a wait") end
            if idle > 10 * SETTLE_LIMIT then
                fault("stuck", "the rally school stood still on %s (top %s, flow %s)", level(), tostring(top()),
                    tostring(schoolFlow()))
                return
            end
            yield()
        end
        if top() ~= nil or QorMenu.Prompt() then idle = 0 end
    end
end

local function careerWalk()
    for _, s in ipairs(CFG.Seeds or {1}) do
        seed, state, trail = s, s, {}
        tell("%s walk, seed %d", CFG.Mode, seed)
        lastTop, lastOnline = nil, nil
        seedFaults = faults
        if CFG.Mode == "school" then schoolSeed(CFG.Presses or 400) else careerSeed(CFG.Presses or 600) end
        QorMenu.Hold(ACCELERATE, false)
        if not inFrontEnd() then call(function() QMUEngine.ReturnMain() end) end
    end
end

-- ---- online rooms, one after another ---------------------------------------------------------
-- Mode = "rooms": three public rooms made one after another in this run, another game (the
-- room watcher) joining each. In each room, by menu presses on consecutive frames: ready
-- while alone (the lobby must wait for the others, no countdown), then with the other player
-- a seeded burst of presses, the team list (another team), the stage list (another stage),
-- the setup list, ready and Back on the ready list; each choice must take (the lobby's team,
-- its slot's team, the stage shown) and the other game tells what its lobby shows. Each room
-- is left its own way: the leave prompt's yes; the platform service lost (the test stops it
-- and starts it again); the game quitting in the lobby (the test asks the service who is
-- left). Rooms = {Signal = folder, Seeds = {..}} gives the folder where the walk and the test
-- leave each other files, and a seed per room. Pace = true keeps the frames near wall time.
local ROOM_INPUTS = {"Up", "Down", "Left", "Right", "Validate", "Secondary", "Cancel"}
local LEAVE_PROMPT = "Network_LeaveLobby"
local SERVICE_NOTICE = "Network_PlatformService_Lost"

local function signalFile(name) return (CFG.Rooms and CFG.Rooms.Signal or ".") .. "/" .. name end
local function leaveWord(name)
    local f = io.open(signalFile(name), "w")
    if f then f:write("1\n"); f:close() end
end
local function hasWord(name)
    local f = io.open(signalFile(name), "r")
    if f then f:close() end
    return f ~= nil
end
-- Frames until the condition holds (at most limit); its answer.
local function waitUntil(cond, limit)
    for _ = 1, limit do
        if cond() then return true end
        yield()
    end
    return cond()
end
local function theLobby() return QorMenu.Lobby() or {} end
local function lobbyPlayers()
    local n = 0
    for _, line in ipairs(theLobby().lines or {}) do
        if line.name ~= "" then n = n + 1 end
    end
    return n
end
local function ownCar()
    for _, line in ipairs(theLobby().lines or {}) do
        if line.name == "hurried" then return line.car end
    end
    return ""
end
-- The lobby on top, no list of it open, no prompt, the inputs to it.
local function atLobby()
    local l = theLobby()
    return l.top and not l.list and not QorMenu.Prompt() and QorMenu.Handler() == "QorLobby"
end

-- One of the lobby's lists has the inputs (a list sliding away after its choice has them no
-- more, though it is still drawn for a moment).
local function listHasInputs()
    return theLobby().list ~= nil and QorMenu.Handler() ~= "QorLobby"
end
-- Settles, then lets a list that let go of the inputs slide away: true once the lobby is back.
local function settleLobby(what)
    settle(what)
    return waitUntil(atLobby, 90)
end

-- Back to the lobby itself by the player's buttons: prompts answered no (the room stays), the
-- ready list's Back, Back out of the other lists. False (told) when twelve presses did not.
local function backToLobby(room)
    for _ = 1, 12 do
        waitUntil(atLobby, 30)
        if atLobby() and not theLobby().ready then return true end
        local prompt = QorMenu.Prompt()
        if prompt == LEAVE_PROMPT or prompt == EXIT_PROMPT then
            press("Cancel")
        elseif prompt then
            press("Validate")
        else
            press("Cancel")
        end
        settle("Back towards the lobby")
    end
    fault("rooms", "twelve presses did not bring room %d's lobby back (top %s, list %s, inputs to %s, prompt %s)",
        room, tostring(top()), tostring(theLobby().list), tostring(QorMenu.Handler()), tostring(QorMenu.Prompt()))
    return false
end

-- The item of the lobby's strip: Left to the first, Right to the one wanted.
local function toItem(i)
    for _ = 1, 4 do press("Left") end
    for _ = 1, i do press("Right") end
end

-- Opens a room from the online page's create tile; true once its lobby is up.
local function openRoom(room)
    for try = 1, 3 do
        if not homeReady() then
            fault("rooms", "no home menu to open room %d from (top %s)", room, tostring(top()))
            return false
        end
        call(function() QorMainMenu3d.OpenPage("MultiEnLigne") end)
        settle("the online page")
        call(function() QorMainMenu.CreatePublic() end)
        if waitUntil(function() return QorMenu.Online().lobby and not QorMenu.Prompt() end, 1200) then
            settle("room " .. room .. "'s lobby")
            tell("rooms: room %d open (try %d)", room, try)
            return true
        end
        tell("rooms: room %d did not open (prompt %s, state %s); again", room, tostring(QorMenu.Prompt()),
            QorMenu.Online().state)
    end
    fault("rooms", "room %d never opened (state %s)", room, QorMenu.Online().state)
    return false
end

-- Ready alone: the lobby waits for the others, ready, and Back on the ready list undoes it.
local function readyAlone(room)
    if lobbyPlayers() > 1 then
        tell("rooms: room %d had another player at once; ready alone not tried", room)
        return true
    end
    press("Secondary")
    settle("ready alone in room " .. room)
    note("ready alone")
    local state
    waitUntil(function()
        state = QorMenu.Online().state
        return state ~= "InLobby"
    end, 180)
    if state ~= "InLobby" then
        fault("rooms", "ready alone in room %d, the lobby went on to %s instead of waiting for the others", room, state)
        return false
    end
    if not theLobby().ready then
        fault("rooms", "ready alone in room %d, the lobby does not show the player ready", room)
    end
    press("Cancel")
    settleLobby("Back on the ready list, alone in room " .. room)
    if theLobby().ready or not atLobby() then
        fault("back", "Back on the ready list left room %d's player ready (list %s, inputs to %s)", room,
            tostring(theLobby().list), tostring(QorMenu.Handler()))
        return backToLobby(room)
    end
    return true
end

-- A seeded burst of presses on consecutive frames; a leave prompt it brings is answered no.
local function roomBurst(room)
    for _ = 1, 4 + random(8) do
        if QorMenu.Prompt() == LEAVE_PROMPT then break end
        if not QorMenu.Online().lobby and not theLobby().list and QorMenu.Handler() ~= "QorLobbyPanel" and
            not QorMenu.Prompt() then break end
        press(ROOM_INPUTS[random(#ROOM_INPUTS)])
    end
    settle("a burst of presses in room " .. room)
    checkTexts()
    checkOwners("a burst of presses in room " .. room)
    return backToLobby(room)
end

-- Validate on the lobby's item opens its list (told as a fault when another list opens).
local function openList(room, item, name)
    toItem(item)
    press("Validate")
    settle("the " .. name .. " item of room " .. room)
    if theLobby().list ~= name then
        fault("rooms", "Validate on the %s item of room %d opened %s", name, room, tostring(theLobby().list))
        return false
    end
    return true
end

-- The team list: the next team that takes. The lobby's team, its slot's and its car change.
local function chooseTeam(room)
    local before, carBefore = theLobby().team, ownCar()
    if not openList(room, 0, "team") then return backToLobby(room) end
    press("Down")
    for _ = 1, 6 do
        press("Right")
        press("Validate")
        settleLobby("a team validated in room " .. room)
        if not listHasInputs() then break end -- a team not installed is not taken: the next
    end
    local l = theLobby()
    if listHasInputs() or l.team == before or l.slotTeam ~= l.team then
        fault("rooms", "a lobby whose choices do not take: room %d's team list (team %s before, %s now, slot %s, list %s)",
            room, tostring(before), tostring(l.team), tostring(l.slotTeam), tostring(l.list))
        return backToLobby(room)
    end
    tell("rooms: room %d team %d: %s (was %s)", room, l.team, ownCar(), carBefore)
    note("team chosen")
    return backToLobby(room)
end

-- The stage list: another special (or rally) validated; the stage shown changes.
local function chooseStage(room)
    local before = theLobby().stage
    -- the next special of the rally, else the one before, else the next or the last rally; a
    -- choice the list refuses (not installed) stays open
    local rally = {"Up", "Up", "Up", "Up"} -- the list keeps its line between openings
    for _, moves in ipairs({{"Down", "Right"}, {"Down", "Left"}, {"Right"}, {"Left"}}) do
        if not openList(room, 1, "stage") then return backToLobby(room) end
        for _, input in ipairs(rally) do press(input) end
        for _, input in ipairs(moves) do press(input) end
        press("Validate")
        settleLobby("a stage validated in room " .. room)
        if listHasInputs() then
            press("Cancel")
            settleLobby("Back on the stage list of room " .. room)
            if QorMenu.Prompt() == "PromptCancel" then
                press("Validate")
                settleLobby("the stage list's changes dropped")
            end
        end
        if theLobby().stage ~= before then break end
    end
    local l = theLobby()
    if listHasInputs() or l.stage == before then
        fault("rooms", "a lobby whose choices do not take: room %d's stage list (%s before, %s now, list %s)", room,
            tostring(before), tostring(l.stage), tostring(l.list))
        return backToLobby(room)
    end
    tell("rooms: room %d stage: %s", room, l.stage)
    note("stage chosen")
    return backToLobby(room)
end

-- The setup list: its first choice validated brings the lobby back with the inputs.
local function chooseSetup(room)
    if not openList(room, 2, "setup") then return backToLobby(room) end
    press("Validate")
    settleLobby("a setup validated in room " .. room)
    if not atLobby() then
        fault("rooms", "a lobby whose choices do not take: room %d's setup list left %s on top (list %s, inputs to %s)",
            room, tostring(top()), tostring(theLobby().list), tostring(QorMenu.Handler()))
        return backToLobby(room)
    end
    note("setup chosen")
    return true
end

-- Ready with the other player there, then Back on the ready list.
local function readyAndBack(room)
    press("Secondary")
    settle("ready in room " .. room)
    if not theLobby().ready or theLobby().list ~= "ready" then
        fault("rooms", "Secondary in room %d: ready %s, list %s", room, tostring(theLobby().ready),
            tostring(theLobby().list))
        return backToLobby(room)
    end
    press("Cancel")
    settleLobby("Back on the ready list in room " .. room)
    if theLobby().ready or not atLobby() then
        fault("back", "Back on the ready list did nothing in room %d (ready %s, list %s, inputs to %s, state %s)", room,
            tostring(theLobby().ready), tostring(theLobby().list), tostring(QorMenu.Handler()), QorMenu.Online().state)
        return backToLobby(room)
    end
    note("ready list left")
    return true
end

local function roomActions(room)
    if not readyAlone(room) then return false end
    if not waitUntil(function() return lobbyPlayers() >= 2 end, 1800) then
        fault("rooms", "nobody came into room %d", room)
        return false
    end
    settle("the other player in room " .. room)
    tell("rooms: room %d holds %d players", room, lobbyPlayers())
    return roomBurst(room) and chooseTeam(room) and chooseStage(room) and chooseSetup(room) and readyAndBack(room)
end

-- Leaves the room with the leave prompt's yes; true once the home menu is up with no session.
local function leaveByPrompt(room)
    press("Cancel")
    settle("Back on room " .. room .. "'s lobby")
    if QorMenu.Prompt() ~= LEAVE_PROMPT then
        fault("back", "Back on room %d's lobby did not ask to leave (prompt %s)", room, tostring(QorMenu.Prompt()))
        return false
    end
    press("Validate")
    if not waitUntil(function() return isTop("MainMenu3d") and QorMenu.Online().state == "None" end, 1200) then
        fault("rooms", "room %d's leave did not end on the home menu (top %s, state %s)", room, tostring(top()),
            QorMenu.Online().state)
        return false
    end
    settle("room " .. room .. " left")
    tell("rooms: room %d left by the leave prompt", room)
    return true
end

-- The platform service goes (the test stops it): the lobby tells so; the player leaves.
local function leaveWithoutService(room)
    leaveWord("stop-service")
    if not waitUntil(function() return QorMenu.Prompt() == SERVICE_NOTICE end, 1800) then
        fault("rooms", "room %d's lobby never told that the service is lost (prompt %s)", room, tostring(QorMenu.Prompt()))
    else
        note("service notice")
        press("Validate") -- seen
        settle("the service notice seen")
    end
    backToLobby(room)
    local ok = leaveByPrompt(room)
    leaveWord("room-left")
    if not waitUntil(function() return hasWord("service-back") end, 3600) then
        fault("rooms", "the service did not come back after room %d", room)
        return false
    end
    frames(120)
    return ok
end

local function roomsWalk()
    local seeds = CFG.Rooms and CFG.Rooms.Seeds or {11, 23, 37}
    -- the game starts on the home menu; the online service is on
    for room = 1, 3 do
        seed = seeds[(room - 1) % #seeds + 1]
        state, trail = seed, {}
        lastTop, lastOnline = nil, nil
        tell("rooms: room %d, seed %d", room, seed)
        if not openRoom(room) then return end
        if not roomActions(room) then return end
        if room == 1 then
            if not leaveByPrompt(room) then return end
        elseif room == 2 then
            if not leaveWithoutService(room) then return end
        else
            -- the game quits in the lobby (the run's end): it must leave the room first
            tell("rooms: room %d left by quitting the game", room)
            leaveWord("quitting")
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
    if CFG.Mode == "random" then
        randomWalk()
    elseif CFG.Mode == "career" or CFG.Mode == "school" then
        careerWalk()
    elseif CFG.Mode == "rooms" then
        roomsWalk()
    else
        hurriedScreens()
    end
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
        local keys = {}
        for key in pairs(reached) do keys[#keys + 1] = key end
        table.sort(keys)
        tell("hurried player reached: %s", table.concat(keys, "; "))
        tell("hurried player: %d presses, %d steps, %d races, %d faults", pressed, steps, races, faults)
        QMUEngine.Quit()
        return
    end
    QMUEngine.AddTimedEvent(FRAME, step, true)
end
QMUEngine.AddTimedEvent(FRAME, step, true)
