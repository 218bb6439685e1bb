-- A career from the front end (sample data, not a game feature): a player's way from the home
-- menu to the career's first specials, every step a menu input (QorMenu.Press):
--   1. the home menu's Solo page, its Career tile (over a career under way the overwrite
--      prompt is answered yes);
--   2. the career's welcome prompt, then the driver creation screen: the drawn driver is kept,
--      down to the confirm button, validate; the welcome of the new driver is answered;
--   3. the career signs the player's team and launches its first special;
--      data/scripts/quick_stage.lua drives each special (QuickStage.Career), tells its results
--      and walks the results' pages to the next special.
-- QuickStage.Specials (default 2) is the number of specials driven before the script quits;
-- the career is saved where it stands, and a later run resumes it from the Solo page's career
-- tile... after its overwrite prompt, which this script answers yes (a new career).
local FRAME = 1.0 / 60.0
local LOOK = 45               -- frames a screen is shown before the player's input
local GIVE_UP = 1800          -- frames a screen may take to come
local HERE = (debug.getinfo(1, "S").source:match("^@(.*[/\\])") or "")

local function tell(fmt, ...)
    local line = string.format(fmt, ...)
    if QMUEngine.Tell then QMUEngine.Tell(line) else print(line) end
end

local function text(path) return QorMenu.Text(path) or "" end
local function isTop(name)
    local top = QorMenu.Top()
    return top ~= nil and string.find(top, name, 1, true) ~= nil and not QorMenu.Prompt()
end

local homeTitle

local steps = {
    {
        ready = function() return isTop("MainMenu3d") end,
        act = function()
            homeTitle = text("Menu3dTitleText")
            tell("screen home: %s, \"%s\" selected", homeTitle, text("Selection.Case.TXT_Titre"))
            return {"Validate"}
        end,
    },
    {
        ready = function() return isTop("MainMenu3d") and text("Menu3dTitleText") ~= homeTitle end,
        act = function()
            return {"Right"} -- the Career tile, beside Quick stage
        end,
    },
    {
        ready = function() return isTop("MainMenu3d") end,
        act = function()
            tell("screen home, page %s: \"%s\" selected", text("Menu3dTitleText"), text("Selection.Case.TXT_Titre"))
            return {"Validate"}
        end,
    },
    {
        -- over a career under way: the overwrite prompt; a new career: the welcome prompt
        ready = function() return QorMenu.Prompt() ~= nil end,
        act = function()
            local prompt = QorMenu.Prompt()
            tell("prompt %s: yes", prompt)
            if prompt == "ConfirmCareerOverwrite" then return {"Validate"}, "again" end
            return {"Validate"}
        end,
    },
    {
        ready = function() return isTop("QorNavigationMenu") end,
        act = function()
            tell("screen driver creation (%s): %s %s", QorMenu.Top(), text("TXT_Prenom"), text("TXT_Nom"))
            return {"Down", "Down", "Down", "Down", "Validate"}
        end,
    },
    {
        ready = function() return QorMenu.Prompt() ~= nil end,
        act = function()
            tell("prompt %s: continue", QorMenu.Prompt())
            QuickStage = type(QuickStage) == "table" and QuickStage or {}
            QuickStage.Career = true
            return {"Validate"}, "stage"
        end,
    },
}

local current, shown, waited = 1, 0, 0
local queue, queued = {}, 0
local PRESS_GAP = 15
local after

local function step()
    if #queue > 0 then
        queued = queued + 1
        if queued >= PRESS_GAP then
            QorMenu.Press(table.remove(queue, 1))
            queued = 0
        end
        QMUEngine.AddTimedEvent(FRAME, step, true)
        return
    end
    if after == "stage" then
        dofile(HERE .. "quick_stage.lua") -- the career's specials from here
        return
    end
    local s = steps[current]
    waited = waited + 1
    if s.ready() then
        shown = shown + 1
        if shown >= LOOK then
            local presses
            presses, after = s.act()
            queue, queued = presses or {}, PRESS_GAP
            if after == "again" then
                after = nil -- the same step: the welcome prompt follows the overwrite prompt
            else
                current = current + 1
            end
            shown, waited = 0, 0
        end
    else
        shown = 0
        if waited > GIVE_UP then
            print(string.format("career run: step %d's screen did not come (top menu %s, prompt %s)", current,
                tostring(QorMenu.Top()), tostring(QorMenu.Prompt())))
            QMUEngine.Quit()
            return
        end
    end
    QMUEngine.AddTimedEvent(FRAME, step, true)
end

QMUEngine.AddTimedEvent(FRAME, step, true)
