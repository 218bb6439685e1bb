-- A ghost of the weekly challenge's board watched from the weekly-challenge menu (sample data,
-- not a game feature), told on the terminal screen by screen:
--   1. the home menu's weekly challenge tile opens the weekly-challenge menu, on its info;
--   2. the look button (9) opens the event's board; its rows are read once the board is in;
--   3. the look button again on the selected row (rank 1) downloads its ghost, and the stage
--      loads to play it as a replay;
--   4. a replay that plays is looked at for a few seconds; a ghost the stage refuses sends
--      the player back to the screen he came from, which tells him with the prompt
--      "GhostRefused": the script tells the menu on top, the board it shows and the prompt.
-- Then the script quits. Each line it tells starts with "weekly ghost:".
-- The game needs the platform service (--platform URL), the event server (--events URL) and
-- its authority (--ca-file), and a weekly board holding another player's try and ghost
-- (tests/app/weekly_try_test.sh makes one with a first game's try).
local HERE = (debug.getinfo(1, "S").source:match("^@(.*[/\\])") or "")
dofile(HERE .. "menu_walk.lua")

local FRAME = 1.0 / 60.0
local MENU = "QorNavigationMenu Weekly" -- the weekly-challenge menu (a list menu named by its title)
local BOARD = "RankingPanel"            -- the scene of its board
local LOOK = 9                          -- the look button: the board, then the row's ghost
local WATCH = 240                       -- frames a replay that plays is looked at
local tell, isTop = MenuWalk.Tell, MenuWalk.IsTop

local function say(fmt, ...) tell("weekly ghost: " .. fmt, ...) end
local function text(path) return MenuWalk.Text(path) end
local function rowPart(i, part) return BOARD .. ".Cell" .. string.rep(".cell_next", i) .. "." .. part end

-- The rows the board shows, as "1. wendy 3'47\"416" (an empty list before it is read).
local function rows()
    local shown = {}
    for i = 0, 9 do
        local position = text(rowPart(i, "TXT_Position"))
        if position == "" then break end
        shown[#shown + 1] = string.format("%s. %s %s", position, text(rowPart(i, "TXT_Player")), text(rowPart(i, "TXT_Time")))
    end
    return shown
end

-- The headless game runs its frames far faster than a screen shows them, while the services
-- answer in wall-clock time: while the menus wait for them, each frame is given 1/60 s.
local WAITING = {LoadingWeekly = true, LoadingInProgressCancel = true, DownloadGhost = true}

-- Waits (`frames` at most) until `check()` returns something, then calls `after` with it.
local function await(frames, check, after, what)
    MenuWalk.Await(frames, check, after, function()
        say("%s did not come (top %s, prompt %s, level %s)", what, tostring(QorMenu.Top()), tostring(QorMenu.Prompt()),
            tostring(QMUEngine.GetLevelPath()))
        QMUEngine.GiveUp("weekly ghost: " .. what .. " did not come")
    end)
end

local function inStage()
    local level = string.upper(QMUEngine.GetLevelPath() or "")
    return level ~= "" and not string.find(level, "/MAIN/", 1, true)
end

-- 4. the replay, or the way back with the prompt
local function afterStage()
    local seen = 0
    await(3600, function()
        if QorMenu.Top() == "Replay" then
            seen = seen + 1
            return seen >= WATCH and "replay"
        end
        if not inStage() and QorMenu.Prompt() == "GhostRefused" then return "refused" end
    end, function(what)
        if what == "replay" then
            say("screen replay: the ghost's run plays; done")
        else
            local shown = rows()
            say("prompt GhostRefused: the ghost cannot be watched; back on %s, its board %s", tostring(QorMenu.Top()),
                #shown > 0 and table.concat(shown, ", ") or "not shown")
        end
        QMUEngine.Quit()
    end, "the ghost's replay or the refusal")
end

-- 2-3. the board, then the ghost of its selected row
local function watchFromBoard()
    say("the weekly-challenge menu: %s", MenuWalk.List(QorMenu.Lines()))
    QorMenu.Press(LOOK)
    await(1800, function()
        local shown = rows()
        return isTop(MENU) and #shown > 0 and shown
    end, function(shown)
        say("screen weekly board: %s", table.concat(shown, ", "))
        QMUEngine.AddTimedEvent(30 * FRAME, function()
            say("watch the ghost of rank 1")
            QorMenu.Press(LOOK)
            await(3600, inStage, function()
                say("the stage loads (%s)", QMUEngine.GetLevelPath())
                afterStage()
            end, "the ghost's stage")
        end, true)
    end, "the weekly board")
end

-- 1. the weekly-challenge menu from the home menu's tile
local calls = 0
await(1800, function()
    if isTop(MENU) then return true end
    if isTop("MainMenu3d") then
        -- the tile opens nothing until the home menu has the event list: again each second
        calls = calls + 1
        if calls % 60 == 1 then QorMainMenu3d.OpenWeeklyMenu() end
        local until_ = os.clock() + FRAME
        while os.clock() < until_ do end
    end
    return false
end, function() QMUEngine.AddTimedEvent(60 * FRAME, watchFromBoard, true) end, "the weekly-challenge menu")

MenuWalk.PaceWhile(WAITING)
