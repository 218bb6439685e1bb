-- A hot-seat race from the home menu to its standings (sample data, not a game feature): the
-- hot-seat screen as its tile opens it, players added in the players list (Secondary on the
-- next free seat, then a team) up to HotSeatRace.Players (3 unless set before this script),
-- then "Start the stage". Each player's turn is driven in turn: the stage card is read and
-- launched, the car is handed to its AI driver at the green light, and while it runs the HUD
-- shows whose turn it is and where the players before stood at that time of their runs (the
-- progress bar's arrows), told every 30 s of stage time. At the finish the ranking board shows
-- the players' times so far; its Validate hands the car to the next player (the stage loads
-- again with the fastest run so far as the ghost), and after the last player's turn the same
-- input brings everyone back to the menus, where the script quits.
--   tools/run-game.sh --user /tmp/qor_hotseat_race --script data/scripts/hot_seat_race.lua --frames 120000
local HERE = (debug.getinfo(1, "S").source:match("^@(.*[/\\])") or "")
dofile(HERE .. "menu_walk.lua")
local tell, isTop = MenuWalk.Tell, MenuWalk.IsTop
local function items() return MenuWalk.List(QorMenu.Lines()) end
local function subItems() return MenuWalk.List(QorMenu.Submenu()) end
local HOT_SEAT = "QorNavigationMenu"
local FRAME = 1.0 / 60.0
local PRESTART, RACING, FINISHED = 1, 3, 4
local PLAYERS = type(HotSeatRace) == "table" and HotSeatRace.Players or 3
local CARD_LOOK = 90   -- frames the stage card is read before its launch
local BOARD_LOOK = 90  -- frames the ranking board is read before its continue
local GIVE_UP = 60 * 60 * 8 -- frames a turn may take, screens and drive together

local function moveTo(name) return MenuWalk.MovesTo(QorMenu.Lines(), name, "Left", "Right") end
local concat = MenuWalk.Concat

-- the HUD's hot-seat panel: whose turn it is, and the arrow of each player before on the
-- progress bar (its label names the player it stands for)
local function hudProgress()
    local arrows = {}
    for i = 1, PLAYERS - 1 do
        local label = QorMenu.Label("Hud.ProgressBar.Player_" .. i)
        if label and label ~= "" then arrows[#arrows + 1] = label end
    end
    return string.format("HUD: turn of %s (panel %s), arrows %s", MenuWalk.Text("Hud.HS_Player.TXT_Players"),
        QorMenu.Label("Hud.HS_Player") or "?", #arrows > 0 and table.concat(arrows, ", ") or "none")
end

-- the ranking board's rows as the player reads them: place, name, time and gap to the first
-- ("-" for a player who has not driven yet); the row of the player whose turn it was shows
-- in its own texts
local function boardRows()
    local rows = {}
    for i = 0, PLAYERS - 1 do
        local line = "Hud.Cell_Ranking.Cell_" .. i .. ".line."
        local function field(name)
            local own = MenuWalk.Text(line .. "TXT_Player_" .. name)
            return own ~= "" and own or MenuWalk.Text(line .. "TXT_" .. name)
        end
        local name = field("Name")
        if name == "" then break end
        local place, time, gap = field("Position"), field("Time"), field("Diff")
        local dnf = MenuWalk.Text(line .. "TXT_DNF")
        local row = string.format("%s. %s", place ~= "" and place or "-", name)
        if dnf ~= "" then
            row = row .. " " .. dnf
        elseif place ~= "" then
            row = row .. " " .. time .. (gap ~= "" and " (" .. MenuWalk.Text(line .. "TXT_Plus") .. gap .. ")" or "")
        end
        rows[#rows + 1] = row
    end
    return table.concat(rows, ", ")
end

local turn, phase, wait, lastTold = 1, "card", 0, nil
local function race()
    wait = wait + 1
    local state = QorRace.State()
    local prompt = QorMenu.Prompt()
    if wait > GIVE_UP then
        QMUEngine.GiveUp(string.format("hot seat: turn %d stands still in phase %s (screen %s)", turn, phase,
            tostring(QorMenu.Top())))
        return
    end
    if phase == "card" then
        if prompt then
            if wait % 60 == 0 then
                tell("  prompt %s: ok", prompt)
                QorMenu.Press("Validate")
            end
        elseif state == PRESTART and isTop("StageInfo") then
            if not lastTold then lastTold = wait end
            if wait - lastTold >= CARD_LOOK then
                tell("turn %d of %d: %s %s, %s: start the stage", turn, PLAYERS, MenuWalk.Text("TXT_SS"),
                    MenuWalk.Text("TXT_SSName"), MenuWalk.Text("TXT_Longueur"))
                QorMenu.Press("Validate")
                phase, lastTold = "countdown", nil
            end
        end
    elseif phase == "countdown" then
        if state == RACING then
            QorRace.AiDrive(true)
            tell("  3, 2, 1, go: the AI driver drives; %s", hudProgress())
            phase, lastTold = "racing", 0
        end
    elseif phase == "racing" then
        local second = math.floor((QorRace.Time() or 0) / 1000)
        if state == RACING and second >= lastTold + 30 then
            lastTold = second
            tell("  %d s: %s", second, hudProgress())
        elseif state == FINISHED then
            QorRace.AiDrive(false)
            tell("  finish: stage time %.3f s", (QorRace.Time() or 0) / 1000)
            phase, lastTold = "board", nil
        end
    elseif phase == "board" then
        if isTop("QorHUDRanking") then
            if not lastTold then lastTold = wait end
            if wait - lastTold >= BOARD_LOOK then
                tell("  ranking board after turn %d: %s", turn, boardRows())
                QorMenu.Press("Validate")
                if turn == PLAYERS then
                    phase = "home"
                else
                    turn, phase, lastTold, wait = turn + 1, "card", nil, 0
                end
            end
        elseif prompt and wait % 60 == 0 then
            tell("  prompt %s: ok", prompt)
            QorMenu.Press("Validate")
        end
    elseif phase == "home" then
        -- the menus' level again, on the screen the hot seat was opened from
        if string.find(string.upper(QMUEngine.GetLevelPath() or ""), "MAIN", 1, true) and
            (isTop("MainMenu3d") or isTop(HOT_SEAT)) then
            tell("hot seat over: %d turns driven, back in the menus (%s)", turn, QorMenu.Top())
            QMUEngine.Quit()
            return
        end
    end
    QMUEngine.AddTimedEvent(FRAME, race, true)
end

local added = 1 -- players in the list: the first seat is always taken
local steps = {
    {
        ready = function() return isTop("MainMenu3d") end,
        act = function()
            tell("screen home: %s", MenuWalk.Text("Menu3dTitleText"))
            QorMainMenu.OpenHotSeat()
        end,
    },
    {
        ready = function() return isTop(HOT_SEAT) and QorMenu.Submenu() == nil end,
        act = function()
            tell("screen hot seat: %s", items())
            return concat(moveTo("Players"), {"Validate"})
        end,
    },
    -- the players list and the team selection of each seat taken, until PLAYERS are in
    {
        ready = function() return isTop(HOT_SEAT) and QorMenu.Submenu() ~= nil end,
        act = function()
            local lines = QorMenu.Submenu()
            local isList = string.find(subItems(), "Player 1", 1, true) ~= nil
            if not isList then
                tell("  team selection: %s", subItems())
                return {"Validate"}, "again"
            end
            if added < PLAYERS then
                added = added + 1
                tell("  players: %s; seat %d taken", subItems(), added)
                return concat(MenuWalk.MovesTo(lines, "Player " .. added, "Up", "Down"), {"Secondary"}), "again"
            end
            tell("  players: %s; back to the menu", subItems())
            return {"Cancel"}
        end,
    },
    {
        ready = function() return isTop(HOT_SEAT) and QorMenu.Submenu() == nil end,
        act = function()
            tell("screen hot seat: %s", items())
            return concat(moveTo("Start"), {"Validate"})
        end,
    },
    {
        ready = function() return string.find(QMUEngine.GetLevelPath() or "", "STAGE", 1, true) ~= nil end,
        act = function()
            tell("hot seat: the stage %s loads for %d players", QMUEngine.GetLevelPath(), PLAYERS)
            QMUEngine.AddTimedEvent(FRAME, race, true)
            return true
        end,
    },
}

QorDriving.AutomaticGearbox()
MenuWalk.Run(steps, "hot seat race")
