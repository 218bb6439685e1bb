-- The other player of the hurried player's rooms (tests/app/hurried_player_test.sh runs it):
-- from the home menu it looks for a public room (the online page's quick match), stays in
-- the lobby it joins and tells, each time it changes, what its lobby screen shows: the
-- players' lines (name, car, ready tick) and the stage. Once the room's other players are
-- gone it leaves by the lobby's Back and its prompt, and looks again a moment later. It quits
-- when the file named RoomWatcher.Stop exists. Set before this file runs:
--   RoomWatcher = {Stop = "/path/of/the/stop/file"}
-- Its frames keep about the wall clock's pace (a join waits for the others' answers in wall
-- time, its time-outs count game time).
local CFG = type(RoomWatcher) == "table" and RoomWatcher or {}
local FRAME = 1.0 / 60.0
local LOOK_AGAIN = 60      -- frames between two quick matches
local ALONE_LIMIT = 300    -- frames alone in a room before leaving it
local PACE_FRAMES = 3      -- frames between two 50 ms sleeps: about 60 frames a second

local tell = function(fmt, ...) QMUEngine.Tell(string.format(fmt, ...)) end

local frame, nextLook, alone, lastShown = 0, 0, 0, nil

local function exists(path)
    local f = path and io.open(path, "r")
    if f then f:close() end
    return f ~= nil
end

-- What the lobby screen shows, as one line.
local function shown(lobby)
    local names = {}
    for _, line in ipairs(lobby.lines or {}) do
        if line.name ~= "" then
            names[#names + 1] = string.format("%s (%s%s)", line.name, line.car, line.ready and ", ready" or "")
        end
    end
    return table.concat(names, ", ") .. " | stage " .. tostring(lobby.stage), #names
end

local function step()
    frame = frame + 1
    if frame % PACE_FRAMES == 0 then os.execute("sleep 0.05") end
    if exists(CFG.Stop) then
        tell("watcher: told to stop")
        QMUEngine.Quit()
        return
    end
    local prompt = QorMenu.Prompt()
    local top = QorMenu.Top() or ""
    local online = QorMenu.Online()
    if prompt and prompt:find("^Network_.*_Wait$") then
        -- a room request on its way: its answer is waited for
    elseif prompt then
        -- a search that found nothing offers to create a room: no, look again later; the
        -- lobby's leave prompt: yes; any notice: seen
        if QorMenu.QueuedPresses() == 0 then QorMenu.Press("Validate") end
        nextLook = frame + LOOK_AGAIN
    elseif online.lobby then
        local lobby = QorMenu.Lobby()
        local text, players = shown(lobby)
        if text ~= lastShown then
            lastShown = text
            tell("watcher lobby: %s", text)
        end
        alone = players <= 1 and alone + 1 or 0
        if alone >= ALONE_LIMIT and QorMenu.QueuedPresses() == 0 then
            tell("watcher: alone in the room, leaving it")
            alone = 0
            QorMenu.Press("Cancel") -- the leave prompt, answered above
        end
    elseif top:find("MainMenu3d", 1, true) and online.state == "None" and frame >= nextLook then
        nextLook = frame + LOOK_AGAIN
        lastShown = nil
        QorMainMenu.QuickMatch()
    end
    QMUEngine.AddTimedEvent(FRAME, step, true)
end
QMUEngine.AddTimedEvent(FRAME, step, true)
