-- The online leaderboards from the front end (sample data, not a game feature): a player's
-- way to another player's ghost on the sample stage, told on the terminal screen by screen,
-- every step a menu input (QorMenu.Press) as a player gives it:
--   1. the press-start screen, then the home menu: Multiplayer, Online, Leaderboards;
--   2. the leaderboards open on a rally's board: the rally buttons (45) step to Rally
--      Finland, whose first board is its first special, Finland SS1; the page's rows are read;
--   3. the download button (9) on the selected row (rank 1) fetches its ghost; the prompt
--      "GhostChoice" asks whether to race against it (yes) or watch it (no): yes;
--   4. the quick race menu opens on that stage; its launch item loads it, and
--      data/scripts/quick_stage.lua races it once beside the ghost car and reads the results
--      (the player and the ghost), then continues;
--   5. back in the front end the leaderboards open again on Finland SS1: the ghost of rank 1
--      is downloaded again and watched (the prompt's no); the stage loads and plays it as a
--      replay, which is looked at for a few seconds; then the script quits.
-- A ghost the stage refuses (damaged, or driven elsewhere) is told by the prompt
-- "GhostRefused": over the stage card when raced (the race runs without it), on the
-- leaderboards when watched (the stage sends the player back there); the script tells it.
-- The game needs the platform service (--platform URL) and a board holding another player's
-- time and ghost (tests/app/leaderboard_run_test.sh makes one with a first game's quick race).
-- Options, set before this script runs (the app test's own script sets them):
--   LeaderboardGhost = {
--     Rival = "alice",     -- the name expected at rank 1 (told either way; nil: any)
--     Watch = 300,         -- frames the ghost's replay is looked at before quitting
--     Rally = "Rally Finland", Special = "Finland SS1",  -- the board, as the panel names it
--   }
local HERE = (debug.getinfo(1, "S").source:match("^@(.*[/\\])") or "")
dofile(HERE .. "menu_walk.lua")

local OPTIONS = type(LeaderboardGhost) == "table" and LeaderboardGhost or {}
local RIVAL = OPTIONS.Rival
local WATCH = OPTIONS.Watch or 300
local RALLY = OPTIONS.Rally or "Rally Finland"
local SPECIAL = OPTIONS.Special or "Finland SS1"
local LEVEL = "DATA:/LEVELS/FI_STAGE01/FI_STAGE01.PLM"
local FRAME = 1.0 / 60.0
local MENU = "Leaderboard"        -- the leaderboard menu's name
local SCENE = "Leaderboards"      -- its panel's scene
local QUICK_RACE_MENU = "QorNavigationMenu"
local GHOST_INPUT, NEXT_RALLY = 9, 45
local MAX_RALLY_STEPS = 14

local tell, isTop = MenuWalk.Tell, MenuWalk.IsTop
local function text(path) return MenuWalk.Text(SCENE .. "." .. path) end
local function rowPart(i, part) return "Cell" .. string.rep(".cell_next", i) .. "." .. part end

-- The board the panel shows: rally, special (or the rally's total), filter.
local function board()
    return string.format("%s, %s, %s", text("TXT_Rally_Name"), text("Infos_SS.TXT_SS_Name"), text("TXT_Filters"))
end

local function rows()
    local shown = {}
    for i = 0, 9 do
        local position = text(rowPart(i, "TXT_Position"))
        if position == "" then break end
        shown[#shown + 1] = {position, text(rowPart(i, "TXT_Player")), text(rowPart(i, "TXT_Time"))}
    end
    return shown
end

local function tellRows()
    local shown = rows()
    tell("  %s entries", text("TXT_Entries"))
    for _, r in ipairs(shown) do tell("  %s. %s %s", r[1], r[2], r[3]) end
    return shown
end

-- The leaderboards are up, their page read (no waiting prompt over them).
local function leaderboardsReady()
    return isTop(MENU) and text("TXT_Rally_Name") ~= ""
end

-- The leaderboards are up, or their read is under way: the waiting prompt stands while the
-- platform answers, which takes wall-clock time while the headless frames run much faster.
local LOADING = "LoadingInProgressCancel"
local MAX_LOADING_LOOKS = 60
local loadingLooks = 0
local function leaderboardsShown()
    return leaderboardsReady() or (QorMenu.Top() == MENU and QorMenu.Prompt() == LOADING)
end

local rallySteps = 0

-- Steps to the board, reads its page and downloads rank 1's ghost; `choice` answers the
-- ghost prompt ("Validate": race against it, "Cancel": watch it); `last` ends the walk there.
local function ghostSteps(choice, told, last)
    return {
        {
            ready = leaderboardsShown,
            act = function()
                if not leaderboardsReady() then
                    loadingLooks = loadingLooks + 1
                    if loadingLooks > MAX_LOADING_LOOKS then
                        tell("leaderboards: the board did not load")
                        QMUEngine.GiveUp("leaderboards: the board did not load")
                        return true
                    end
                    return {}, "again" -- still loading: looked at again
                end
                loadingLooks = 0
                tell("screen leaderboards: %s", board())
                if text("TXT_Rally_Name") ~= RALLY or text("Infos_SS.TXT_SS_Name") ~= SPECIAL then
                    rallySteps = rallySteps + 1
                    if rallySteps > MAX_RALLY_STEPS then
                        tell("leaderboards: no board %s, %s", RALLY, SPECIAL)
                        QMUEngine.GiveUp("leaderboards: no board for the stage")
                        return true
                    end
                    return {NEXT_RALLY}, "again"
                end
                local shown = tellRows()
                if #shown == 0 then
                    tell("leaderboards: the board is empty")
                    QMUEngine.GiveUp("leaderboards: the board is empty")
                    return true
                end
                if RIVAL and shown[1][2] ~= RIVAL then
                    tell("leaderboards: rank 1 is %s, not %s", shown[1][2], RIVAL)
                end
                tell("download the ghost of rank 1: %s %s", shown[1][2], shown[1][3])
                return {GHOST_INPUT}
            end,
        },
        {
            ready = function() return QorMenu.Prompt() == "GhostChoice" or QorMenu.Prompt() == "GhostNoReplay" end,
            act = function()
                tell("prompt %s: %s", QorMenu.Prompt(), told)
                return {choice}, last and "done" or nil
            end,
        },
    }
end

local function watchReplay()
    local seen = 0
    local function step(frames)
        if QorMenu.Top() == "Replay" then
            seen = seen + 1
            if seen == 1 then tell("screen replay: the ghost's run plays on %s", QMUEngine.GetLevelPath()) end
            if seen >= WATCH then
                tell("replay: watched to %s; done", MenuWalk.Text("TXT_TempsClair"))
                QMUEngine.Quit()
                return
            end
        elseif QorMenu.Prompt() == "GhostRefused" then
            -- a ghost that cannot be watched: the stage sends the player back to the board
            tell("prompt GhostRefused: the ghost cannot be watched; back on %s (%s)", tostring(QorMenu.Top()), board())
            QMUEngine.Quit()
            return
        elseif frames > 3600 then
            print(string.format("leaderboard ghost: the replay did not come (top menu %s, prompt %s)",
                tostring(QorMenu.Top()), tostring(QorMenu.Prompt())))
            QMUEngine.GiveUp("leaderboard ghost: the replay did not come")
            return
        end
        QMUEngine.AddTimedEvent(FRAME, function() step(frames + 1) end, true)
    end
    step(0)
end

-- 5. back from the race: the board again, the ghost again, watched.
local function afterRace()
    tell("back in the front end")
    rallySteps = 0
    local steps = ghostSteps("Cancel", "watch it", true)
    MenuWalk.Run(steps, "leaderboards after the race", watchReplay)
end

local homeTitle

local steps = {
    {
        ready = function() return isTop("MainMenu3d") end,
        act = function()
            QorMainMenu.OpenPressStart()
        end,
    },
    {
        ready = function() return isTop("PressStart") end,
        act = function()
            tell("screen press start: \"%s\"", MenuWalk.Text("PressStart.TXT_PressStart"))
            return {"Validate"}
        end,
    },
    {
        ready = function() return isTop("MainMenu3d") and MenuWalk.Text("Menu3dTitleText") ~= "" end,
        act = function()
            homeTitle = MenuWalk.Text("Menu3dTitleText")
            tell("screen home: %s", homeTitle)
            return {"Right", "Validate"} -- Multiplayer
        end,
    },
    {
        ready = function() return isTop("MainMenu3d") and MenuWalk.Text("Menu3dTitleText") ~= homeTitle end,
        act = function()
            homeTitle = MenuWalk.Text("Menu3dTitleText")
            tell("screen home, page %s", homeTitle)
            return {"Right", "Validate"} -- Online
        end,
    },
    {
        ready = function() return isTop("MainMenu3d") and MenuWalk.Text("Menu3dTitleText") ~= homeTitle end,
        act = function()
            tell("screen home, page %s", MenuWalk.Text("Menu3dTitleText"))
            return {"Right", "Validate"} -- Leaderboards
        end,
    },
}
for _, s in ipairs(ghostSteps("Validate", "race against it")) do steps[#steps + 1] = s end
steps[#steps + 1] = {
    ready = function() return isTop(QUICK_RACE_MENU) and not QorMenu.Submenu() end,
    act = function()
        tell("screen quick race: %s, %s", MenuWalk.Text("TXT_Rallye"), MenuWalk.Text("TXT_Speciale"))
        return {"Right", "Right", "Right"} -- to the launch item
    end,
}
steps[#steps + 1] = {
    ready = function() return isTop(QUICK_RACE_MENU) and string.find(QorMenu.Lines()[4] or "", "^%s*>") end,
    act = function()
        tell("  %s: launch against the ghost", MenuWalk.OneLine(QorMenu.Lines()[4]))
        QorMenu.Press("Validate")
        QuickStage = {FromMenus = true, Runs = 1, AfterStage = afterRace}
        dofile(HERE .. "quick_stage.lua")
        return true -- the stage's script goes on from here
    end,
}

-- The headless game runs its frames far faster than a screen shows them, but the platform
-- answers in wall-clock time and the leaderboard handler gives a read 55 s of frame time:
-- while a read, a download or an upload is under way, each frame is given a screen's 1/60 s.
local WAITING = {LoadingInProgressCancel = true, DownloadGhost = true, UploadLeaderboard = true}

QorDriving.AutomaticGearbox()
MenuWalk.PaceWhile(WAITING)
MenuWalk.Run(steps, "leaderboards")
