-- A walk through the screens of the front end (sample data, not a game feature): from the
-- press-start screen to the home menu, then every page of the home menu and every screen its
-- tiles open, each the way its tile opens it (the tile's own call of QorMainMenu3d.OpenPage or
-- of a QorMainMenu function). On each screen the walk reads every text the screen shows and
-- looks for a text id shown in place of its text ("MENU_GARAGE_SAVE", "[GUI_BACK]",
-- "CAR_PARAMETER_TYRE_TARMAC 0"); then it leaves the way a player does, Back (answering a
-- prompt that asks first), and checks that the screen it came from is on top again. A screen
-- that does not let the player back within 10 s is a dead end. The last line tells how many
-- screens were seen and every fault; QMUEngine.Quit ends the run (tests/app/screen_walk.sh
-- checks the lines and that the log holds no warning).
local HERE = (debug.getinfo(1, "S").source:match("^@(.*[/\\])") or "")
dofile(HERE .. "menu_walk.lua")
local tell, isTop, text = MenuWalk.Tell, MenuWalk.IsTop, MenuWalk.Text

local FRAME = 1.0 / 60.0
local BACK_WITHIN = 600 -- frames a screen may take to give the player back

-- The home pages and the screens their tiles open, in the pages' order. The online tiles
-- (rooms, leaderboards) need the platform service: tests/app/online_race_test.sh and
-- leaderboard_run_test.sh walk them; the career's screens are walked by career_run.lua.
local PAGES = {"Solo", "Multijoueur", "Options"}
local SCREENS = {
    {"quick race", "OpenQuickRace"},
    {"driver profile", "OpenDriverProfileMenu"},
    {"quick rally (season)", "NewQuickSeason"},
    {"hot seat", "OpenHotSeat"},
    {"controls", "OpenInputMenu"},
    {"gameplay settings", "OpenGameplayMenu"},
    {"display settings", "OpenDisplaySettingsMenu"},
    {"sound settings", "OpenSoundSettingsMenu"},
    {"credits", "OpenCreditsMenu"},
}

local faults, seen = {}, 0

local function fault(fmt, ...)
    local line = string.format(fmt, ...)
    faults[#faults + 1] = line
    tell("  FAULT: %s", line)
end

-- A text that is a text id: capitals, digits and underscores with at least one underscore,
-- maybe in brackets, maybe followed by a number.
local function isRawId(s)
    local core = s:gsub("^%s+", ""):gsub("%s+$", ""):gsub("^%[(.*)%]$", "%1"):gsub("%s+%-?%d+$", "")
    return core:match("^[A-Z][A-Z0-9]*_[A-Z0-9_]+$") ~= nil
end

local function checkTexts(screen)
    local shown = QorMenu.ShownTexts() or {}
    local raw = {}
    for _, s in ipairs(shown) do
        if isRawId(s) then raw[#raw + 1] = s end
    end
    seen = seen + 1
    if #raw > 0 then fault("%s shows text ids: %s", screen, table.concat(raw, ", ")) end
    return #shown
end

local function homeTitle() return text("Menu3dTitleText") end

local steps = {}
local function add(step) steps[#steps + 1] = step end

-- press start, then the home menu
add({
    ready = function() return isTop("MainMenu3d") end,
    act = function() QorMainMenu.OpenPressStart() end,
})
add({
    ready = function() return isTop("PressStart") end,
    act = function()
        local n = checkTexts("press start")
        tell("screen press start: \"%s\" (%d texts)", text("PressStart.TXT_PressStart"), n)
        return {"Validate"}
    end,
})
local mainTitle
add({
    ready = function() return isTop("MainMenu3d") and homeTitle() ~= "" end,
    act = function()
        mainTitle = homeTitle()
        local n = checkTexts("home")
        tell("screen home: %s (%d texts)", mainTitle, n)
    end,
})

-- Each page of the home menu: opened as its tile does, looked at, Back to the top page.
for _, page in ipairs(PAGES) do
    local title
    add({
        ready = function() return isTop("MainMenu3d") and homeTitle() == mainTitle end,
        act = function() QorMainMenu3d.OpenPage(page) end,
    })
    add({
        ready = function() return isTop("MainMenu3d") and homeTitle() ~= mainTitle end,
        act = function()
            title = homeTitle()
            local n = checkTexts("home page " .. page)
            tell("screen home, page %s: \"%s\" selected (%d texts); Back", title, text("Selection.Case.TXT_Titre"), n)
            return {"Cancel"}
        end,
    })
    add({
        ready = function() return isTop("MainMenu3d") and homeTitle() == mainTitle end,
        act = function() tell("  back on the home menu: %s", homeTitle()) end,
    })
end

-- Each screen a tile opens: opened, looked at, Back; a prompt asking first is answered yes.
for _, screen in ipairs(SCREENS) do
    local name, open = screen[1], screen[2]
    local waited = 0
    add({
        ready = function() return isTop("MainMenu3d") and homeTitle() == mainTitle end,
        act = function() QorMainMenu[open]() end,
    })
    add({
        ready = function()
            waited = waited + 1
            if waited > BACK_WITHIN then return true end
            return QorMenu.Prompt() ~= nil or (QorMenu.Top() ~= nil and not isTop("MainMenu3d"))
        end,
        act = function()
            if QorMenu.Prompt() and waited <= BACK_WITHIN then
                -- a screen that greets a new player first (the quick rally's welcome)
                tell("  prompt %s: yes", QorMenu.Prompt())
                return {"Validate"}, "again"
            end
            if waited > BACK_WITHIN then
                fault("%s did not open (top %s, prompt %s)", name, tostring(QorMenu.Top()), tostring(QorMenu.Prompt()))
                return
            end
            local n = checkTexts(name)
            tell("screen %s: %s (%d texts); Back", name, QorMenu.Top(), n)
            waited = 0
            return {"Cancel"}
        end,
    })
    add({
        ready = function()
            waited = waited + 1
            return isTop("MainMenu3d") or QorMenu.Prompt() ~= nil or waited > BACK_WITHIN
        end,
        act = function()
            if QorMenu.Prompt() then
                tell("  prompt %s: yes", QorMenu.Prompt())
                return {"Validate"}, "again"
            end
            if not isTop("MainMenu3d") then
                fault("%s is a dead end: Back left %s on top", name, tostring(QorMenu.Top()))
                QMUEngine.Quit()
                return true
            end
            tell("  back on the home menu")
        end,
    })
end

add({
    ready = function() return true end,
    act = function()
        tell("screen walk: %d screens, %d faults", seen, #faults)
        for _, line in ipairs(faults) do tell("  %s", line) end
        QMUEngine.Quit()
        return true
    end,
})

MenuWalk.Run(steps, "screen walk")
