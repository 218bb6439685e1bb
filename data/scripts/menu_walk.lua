-- How the sample scripts walk the menus as a player does (sample data, not a game feature):
-- `MenuWalk.Run(steps, name)` takes a list of steps, each
--   ready = function() ... end   true once the step's screen is up,
--   act = function() ... end     tells the screen and returns the player's inputs for it
--                                (a list, pressed one every 15 frames; an entry
--                                {type = "Anna"} types that text instead) and a word: "again"
--                                runs the same step once more, "done" ends the walk after the
--                                inputs; returning true ends the walk at once.
-- A screen is looked at for LOOK frames before its inputs; a screen that does not come
-- within 30 s ends the run with a message naming the walk. `MenuWalk.Run` returns nothing;
-- `onDone`, when given, runs once the walk has ended by "done".
-- Helpers: `MenuWalk.Tell` (a line on the terminal and in the log), `MenuWalk.Text`,
-- `MenuWalk.IsTop` (the menu on top has that name in its own, and no prompt is up),
-- `MenuWalk.OneLine`, `MenuWalk.List` (a menu's lines, the selected one in brackets),
-- `MenuWalk.Answer` (a step answering a named prompt yes), `MenuWalk.AnswerNext` (a step
-- answering the next prompt yes, and the one after a named first one), `MenuWalk.MovesTo`
-- and `MenuWalk.DebugMovesTo` (the inputs that move a selection onto a line),
-- `MenuWalk.Concat` (lists of inputs one after the other).
MenuWalk = MenuWalk or {}

local FRAME = 1.0 / 60.0
local GIVE_UP = 1800          -- frames a screen may take to come
local PRESS_GAP = 15          -- frames between two inputs of one screen
MenuWalk.LOOK = 60            -- frames a screen is shown before the player's input

function MenuWalk.Tell(fmt, ...)
    local line = string.format(fmt, ...)
    if QMUEngine.Tell then QMUEngine.Tell(line) else print(line) end
end

function MenuWalk.Text(path) return QorMenu.Text(path) or "" end

function MenuWalk.OneLine(s) return (s:gsub("[<>]", ""):gsub("%s+", " "):gsub("^ ", ""):gsub(" $", "")) end

function MenuWalk.List(lines)
    local shown = {}
    for _, line in ipairs(lines or {}) do
        local item = MenuWalk.OneLine(line)
        if item ~= "" then shown[#shown + 1] = (string.find(line, "^%s*>") and "[" .. item .. "]" or item) end
    end
    return table.concat(shown, ", ")
end

-- A step that waits for the prompt named, tells `told` (its %s is the prompt's name) and
-- answers yes.
function MenuWalk.Answer(prompt, told)
    return {
        ready = function() return QorMenu.Prompt() == prompt end,
        act = function()
            MenuWalk.Tell(told, prompt)
            return {"Validate"}
        end,
    }
end

-- A step that answers yes, telling it, whatever prompt comes up; when it is `first`, the
-- prompt that follows it is answered by the same step.
function MenuWalk.AnswerNext(first)
    return {
        ready = function() return QorMenu.Prompt() ~= nil end,
        act = function()
            local prompt = QorMenu.Prompt()
            MenuWalk.Tell("prompt %s: yes", prompt)
            if prompt == first then return {"Validate"}, "again" end
            return {"Validate"}
        end,
    }
end

-- The inputs that move the selection of `lines` (the selected line starts with ">") onto the
-- line holding `name` (the last, if several do): `back` presses move it up the list, `on`
-- presses down. None when there is no selection or no such line.
function MenuWalk.MovesTo(lines, name, back, on)
    local selected, wanted
    for i, line in ipairs(lines or {}) do
        if string.find(line, "^%s*>") then selected = i end
        if string.find(line, name, 1, true) then wanted = i end
    end
    local inputs = {}
    if selected and wanted then
        for _ = 1, math.abs(wanted - selected) do inputs[#inputs + 1] = wanted > selected and on or back end
    end
    return inputs
end

-- The inputs that move the selection of the debug menu onto the line named (a directory's
-- line ends with "/", a function's with "()", a value's name is followed by ": "); a line
-- that is not there ends the script with an error naming the lines shown.
function MenuWalk.DebugMovesTo(name)
    local lines = QorMenu.Lines() or {}
    local selected, wanted
    for i, line in ipairs(lines) do
        if string.sub(line, 1, 2) == "> " then selected = i end
        local entry = string.sub(line, 3)
        if entry == name or entry == name .. "/" or entry == name .. "()" or
            string.sub(entry, 1, #name + 2) == name .. ": " then
            wanted = i
        end
    end
    if not selected or not wanted then
        error(string.format("debug menu: no line \"%s\" in %s", name, table.concat(lines, " | ")))
    end
    local inputs = {}
    for _ = 1, math.abs(wanted - selected) do inputs[#inputs + 1] = wanted > selected and "Down" or "Up" end
    return inputs
end

-- The lists given, one after the other, as one list.
function MenuWalk.Concat(...)
    local all = {}
    for _, list in ipairs({...}) do for _, v in ipairs(list) do all[#all + 1] = v end end
    return all
end

-- The headless game runs its frames far faster than a screen shows them, while the services
-- answer in wall-clock time: starts a pacer that gives each frame 1/60 s of wall clock while
-- one of the `waiting` prompts stands (a read, a download, an upload under way).
function MenuWalk.PaceWhile(waiting)
    local function pace()
        if waiting[QorMenu.Prompt() or ""] then
            local until_ = os.clock() + FRAME
            while os.clock() < until_ do end
        end
        QMUEngine.AddTimedEvent(FRAME, pace, true)
    end
    pace()
end

-- Waits (`frames` at most) until `check()` returns something, then calls `after` with it;
-- calls `late()` when it never did.
function MenuWalk.Await(frames, check, after, late)
    local value = check()
    if value then
        after(value)
    elseif frames <= 0 then
        late()
    else
        QMUEngine.AddTimedEvent(FRAME, function() MenuWalk.Await(frames - 1, check, after, late) end, true)
    end
end

function MenuWalk.IsTop(name)
    local top = QorMenu.Top()
    return top ~= nil and string.find(top, name, 1, true) ~= nil and not QorMenu.Prompt()
end

function MenuWalk.Run(steps, name, onDone)
    local current, shown, waited = 1, 0, 0
    local queue, queued = {}, 0
    local finished = false

    local function step()
        if #queue > 0 then
            queued = queued + 1
            if queued >= PRESS_GAP then
                local input = table.remove(queue, 1)
                if type(input) == "table" then QorMenu.Type(input.type) else QorMenu.Press(input) end
                queued = 0
            end
            QMUEngine.AddTimedEvent(FRAME, step, true)
            return
        end
        if finished then
            if onDone then onDone() end
            return
        end
        local s = steps[current]
        waited = waited + 1
        if s.ready() then
            shown = shown + 1
            if shown >= MenuWalk.LOOK then
                local presses, word = s.act()
                if presses == true then return end
                queue, queued = type(presses) == "table" and presses or {}, PRESS_GAP
                if word == "done" then
                    finished = true
                elseif word ~= "again" then
                    current = current + 1
                end
                shown, waited = 0, 0
            end
        else
            shown = 0
            if waited > GIVE_UP then
                local why = string.format("%s: step %d's screen did not come (top menu %s, prompt %s)", name, current,
                    tostring(QorMenu.Top()), tostring(QorMenu.Prompt()))
                print(why)
                QMUEngine.GiveUp(why)
                return
            end
        end
        QMUEngine.AddTimedEvent(FRAME, step, true)
    end

    QMUEngine.AddTimedEvent(FRAME, step, true)
end
