-- A registered try at the event server's weekly challenge from the front end (sample data,
-- not a game feature), told on the terminal screen by screen:
--   1. the home menu's weekly challenge tile opens the weekly-challenge menu (the tile's call is
--      made again each second until the home menu has the event server's list);
--   2. its launch item asks the event server whether a try is allowed today; the prompt
--      "GuiMsgDlcEventTry" asks the player to confirm the day's one try (yes), the event
--      server registers it and the challenge's stage loads;
--   3. data/scripts/quick_stage.lua drives the stage once; the end-of-stage menu reports the
--      try's end with its time to the event server, which hands it to the weekly board, and
--      sends the time to the board; the results show the weekly board, read once the time is
--      on it, with the player's row; their continue goes back to the menus;
--   4. the weekly-challenge menu again, its launch item again: the day's try is used, the
--      prompt "GuiMsgDlcEventAlreadyDone" comes (and the game's warning on the terminal).
-- A player whose try of the day is used meets step 4 at once. An answer the game refuses
-- (the prompt "WeeklyServerError", e.g. the event server's clock five minutes or more away
-- from the platform's) is told, the game's message to the player on the terminal, and ends
-- the run. Each line the script tells starts with "weekly try:".
-- The game needs the platform service (--platform URL), the event server (--events URL) and
-- its authority (--ca-file); tools/run-weekly-try.sh starts both services and runs this.
-- A script that sets the global WeeklyTry = {Tile = "Special"} before running this one plays
-- the home menu's special-event tile instead: an event of any number of tries starts at the
-- launch with no prompt, and the run quits after its one race. WeeklyTry.QuickStage adds its
-- fields to the drive's QuickStage (e.g. {CrestSpeed = 100, WatchScore = true}: the points
-- challenge's jump over the crest, its panels and score told).
local HERE = (debug.getinfo(1, "S").source:match("^@(.*[/\\])") or "")
dofile(HERE .. "menu_walk.lua")

local FRAME = 1.0 / 60.0
local TRY = type(WeeklyTry) == "table" and WeeklyTry or {}
local SPECIAL = TRY.Tile == "Special"
-- the weekly-challenge menu (whichever tile opened it): a list menu (their names begin so)
local MENU = "QorNavigationMenu Weekly"
local tell, isTop = MenuWalk.Tell, MenuWalk.IsTop

local function say(fmt, ...) tell("weekly try: " .. fmt, ...) end

-- The headless game runs its frames far faster than a screen shows them, while the services
-- answer in wall-clock time: while the menus wait for them, each frame is given 1/60 s.
local WAITING = {LoadingWeekly = true, UploadLeaderboard = true, LoadingInProgressCancel = true}

-- Waits (`frames` at most) until `check()` returns something, then calls `after` with it.
local function await(frames, check, after, what)
    MenuWalk.Await(frames, check, after, function()
        say("%s did not come (top %s, prompt %s)", what, tostring(QorMenu.Top()), tostring(QorMenu.Prompt()))
        QMUEngine.GiveUp("weekly try: " .. what .. " did not come")
    end)
end

-- A refused answer ends the run, its prompt told.
local function refused()
    local prompt = QorMenu.Prompt()
    if prompt == "WeeklyServerError" then
        say("refused: the prompt %s", prompt)
        QMUEngine.Quit()
        return true
    end
    return false
end

-- The weekly-challenge menu from the home menu's tile.
local function openMenu(after)
    local calls = 0
    await(1800, function()
        if isTop(MENU) then return true end
        -- the menu asks the event server at once whether today's try is still there
        if refused() then return "refused" end
        if isTop("MainMenu3d") then
            -- the tile opens nothing until the home menu has the event list: again each second
            calls = calls + 1
            if calls % 60 == 1 then
                if SPECIAL then QorMainMenu3d.OpenSpecialMenu() else QorMainMenu3d.OpenWeeklyMenu() end
            end
            local until_ = os.clock() + FRAME
            while os.clock() < until_ do end
        end
        return false
    end, function(what)
        if what == "refused" then return end
        say("the weekly-challenge menu: %s", MenuWalk.List(QorMenu.Lines()))
        QMUEngine.AddTimedEvent(60 * FRAME, after, true)
    end, "the weekly-challenge menu")
end

-- The menu's launch item: the try's question to the event server, then its answer.
local launch -- (the second try is asked after the first one's race)

local function afterRace()
    say("the try is over, its score sent; back to the menus")
    if SPECIAL then
        QMUEngine.Quit()
        return
    end
    openMenu(function() launch(2) end)
end

-- The stage the registered try loads, driven once.
local function driveTry(attempt)
    await(1800, function()
        if refused() then return "refused" end
        local level = string.upper(QMUEngine.GetLevelPath() or "")
        if level ~= "" and not string.find(level, "/MAIN/", 1, true) then return level end
    end, function(level)
        if level == "refused" then return end
        say("try %d registered: the stage loads (%s)", attempt, level)
        QuickStage = {FromMenus = true, Runs = 1, AfterStage = afterRace, BoardOnResults = true}
        for key, value in pairs(TRY.QuickStage or {}) do QuickStage[key] = value end
        dofile(HERE .. "quick_stage.lua")
    end, "the try's stage")
end

launch = function(attempt)
    say("try %d: launch", attempt)
    QorWeeklyMenu.LaunchSpecial()
    await(1800, function()
        local prompt = QorMenu.Prompt()
        if prompt == "GuiMsgDlcEventTry" or prompt == "GuiMsgDlcEventAlreadyDone" or prompt == "WeeklyServerError" then
            return prompt
        end
        -- an event of any number of tries asks nothing: its try is registered at once
        local level = string.upper(QMUEngine.GetLevelPath() or "")
        if SPECIAL and level ~= "" and not string.find(level, "/MAIN/", 1, true) then return "loading" end
    end, function(prompt)
        if refused() then return end
        if prompt == "loading" then
            say("try %d allowed: no prompt (any number of tries)", attempt)
            driveTry(attempt)
            return
        end
        if prompt == "GuiMsgDlcEventAlreadyDone" then
            say("try %d refused: the prompt %s, the day's try is used", attempt, prompt)
            QMUEngine.Quit()
            return
        end
        say("try %d allowed: the prompt %s; yes", attempt, prompt)
        QorMenu.Press("Validate")
        -- the event server registers the try, then the stage loads
        driveTry(attempt)
    end, "the event server's answer")
end

QorDriving.AutomaticGearbox()
MenuWalk.PaceWhile(WAITING)
openMenu(function() launch(1) end)
