-- A walk through the screens of the front end (sample data, not a game feature): from the
-- press-start screen to the home menu, then every page of the home menu and every screen its
-- tiles open, each from its page the way its tile opens it (the tile's own call of
-- QorMainMenu3d.OpenPage or of a QorMainMenu function); then the garage (from the quick race
-- menu's car setup), the rally school's lesson menu, and a new career: the driver creation
-- screen, the headquarters' screens after the first contract (signed without the first
-- lesson) and the service park of the first rally's morning, its "Main menu" line home; then
-- the career continued from its tile. On each screen the walk reads every text
-- the screen shows and looks for a text id shown in place of its text ("MENU_GARAGE_SAVE",
-- "[GUI_BACK]", "CAR_PARAMETER_TYRE_TARMAC 0"); then it leaves the way a player does, Back
-- (answering a prompt that asks first), and checks that the screen it came from is on top
-- again. A screen that does not let the player back within 10 s is a dead end. The last line
-- tells how many screens were seen and every fault; QMUEngine.Quit ends the run
-- (tests/app/front_end_walk_test.sh checks the lines and that the log holds no warning).
-- ScreenWalk = {Online = true}, set before this runs, adds the online screens (they need the
-- platform service and the event server): data/scripts/screen_walk_online.lua, run by
-- tools/run-screen-walk.sh.
local HERE = (debug.getinfo(1, "S").source:match("^@(.*[/\\])") or "")
dofile(HERE .. "menu_walk.lua")
local tell, isTop, text = MenuWalk.Tell, MenuWalk.IsTop, MenuWalk.Text

local FRAME = 1.0 / 60.0
local BACK_WITHIN = 600 -- frames a screen may take to give the player back
local OPTIONS = type(ScreenWalk) == "table" and ScreenWalk or {}

-- The home pages and the screens their tiles open, in the pages' order, each opened from its
-- page as the player does. The online screens (rooms, invitations, leaderboards) need the
-- platform service: ScreenWalk = {Online = true} walks them (data/scripts/screen_walk_online.lua,
-- which tools/run-screen-walk.sh runs with a service of its own).
local ONLINE = OPTIONS.Online == true
local PAGES = {"Solo", "Multijoueur", "Options"}
if ONLINE then PAGES[#PAGES + 1] = "MultiEnLigne" end
local SCREENS = {
    {"quick race", "Solo", "OpenQuickRace"},
    {"driver profile", "Solo", "OpenDriverProfileMenu"},
    {"quick rally (season)", "Solo", "NewQuickSeason"},
    {"hot seat", "Multijoueur", "OpenHotSeat"},
    -- the device page behind the list: its button line reads its title once
    {"controls", "Options", "OpenInputMenu", once = {"Change the controls"}},
    {"gameplay settings", "Options", "OpenGameplayMenu"},
    {"display settings", "Options", "OpenDisplaySettingsMenu"},
    {"sound settings", "Options", "OpenSoundSettingsMenu"},
    {"credits", "Options", "OpenCreditsMenu"},
}
if ONLINE then
    SCREENS[#SCREENS + 1] = {"leaderboards", "MultiEnLigne", "OpenLeaderboardMenu"}
    SCREENS[#SCREENS + 1] = {"public room (lobby)", "MultiEnLigne", "CreatePublic"}
    SCREENS[#SCREENS + 1] = {"private room (lobby)", "MultiEnLigne", "CreatePrivate"}
    -- the invitations are the platform's own overlay over the game: the home page stays
    SCREENS[#SCREENS + 1] = {"invitations", "MultiEnLigne", "ShowInvitations", overlay = true}
end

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

-- The picture a legend draws for an input it has no picture of: every input a screen binds
-- has its own button's.
local GENERIC_PICTURE = "%%Input%%"

local function checkTexts(screen)
    local shown = QorMenu.ShownTexts() or {}
    local raw, generic = {}, {}
    for _, s in ipairs(shown) do
        if isRawId(s) then raw[#raw + 1] = s end
        if s:find(GENERIC_PICTURE, 1, true) then generic[#generic + 1] = s end
    end
    seen = seen + 1
    if #raw > 0 then fault("%s shows text ids: %s", screen, table.concat(raw, ", ")) end
    if #generic > 0 then fault("%s shows a button without its picture: %s", screen, table.concat(generic, ", ")) end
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

-- The prompts that say the game is waiting for the platform service (a room being made, a
-- board being read): the walk waits them out, each frame taking a frame's real time so that
-- the service has time to answer a game running faster than the clock.
local WAITING = {LoadingInProgressCancel = true, Network_CreatingRoom_Wait = true}
local function waiting()
    if not WAITING[QorMenu.Prompt() or ""] then return false end
    local until_ = os.clock() + FRAME
    while os.clock() < until_ do end
    return true
end

-- A text of the walk, or a function that gives it when it is told (a home page is told by the
-- title it shows, which is known only once it shows).
local function say(v)
    if type(v) == "function" then return v() end
    return v
end

-- The home page shown now, as the player reads it.
local function thisPage() return string.format("the home page \"%s\"", homeTitle()) end
local function thisPageName() return string.format("home page \"%s\"", homeTitle()) end

-- A step that waits for the screen `name` left with Back to give the player back where `back`
-- (a condition) says, told as `where`: a prompt asking first is answered yes; a screen that
-- steps back within itself (a panel, then the screen) gets up to `cancels` Backs in all, the
-- first pressed by the step before. Then `after` (optional) checks where the player is.
local function leave(name, back, where, cancels, after, within)
    within = within or BACK_WITHIN
    local waited, pressed = 0, 1
    return {
        ready = function()
            waited = waited + 1
            if waiting() and waited <= within then return false end
            return back() or QorMenu.Prompt() ~= nil or waited > within
        end,
        act = function()
            if QorMenu.Prompt() then
                tell("  prompt %s: yes", QorMenu.Prompt())
                waited = 0
                return {"Validate"}, "again"
            end
            if back() then
                tell("  back on %s", say(where))
                waited, pressed = 0, 1
                if after then after() end
                return
            end
            if pressed < cancels then
                pressed, waited = pressed + 1, 0
                return {"Cancel"}, "again"
            end
            fault("%s is a dead end: Back left %s on top, not %s", say(name), tostring(QorMenu.Top()), say(where))
            QMUEngine.GiveUp("screen walk: a dead end (Back did not leave the screen)")
            return true
        end,
    }
end

local function onHome() return isTop("MainMenu3d") and homeTitle() == mainTitle end
local function onHomePage() return isTop("MainMenu3d") and homeTitle() ~= mainTitle end

-- A home page opened as its tile does, from the top page; `opened` is called on it.
local function openPage(page, opened)
    add({ready = onHome, act = function() QorMainMenu3d.OpenPage(page) end})
    add({
        ready = onHomePage,
        act = function()
            if opened then return opened(homeTitle()) end
        end,
    })
end

-- Each page of the home menu: opened as its tile does, looked at, Back to the top page (from
-- a page under another one, Back goes through that one).
for _, page in ipairs(PAGES) do
    local shown
    openPage(page, function(title)
        shown = string.format("home page \"%s\"", title)
        local n = checkTexts(shown)
        tell("screen home, page %s: \"%s\" selected (%d texts); Back", title, text("Selection.Case.TXT_Titre"), n)
        return {"Cancel"}
    end)
    add(leave(function() return shown end, onHome, "the home menu", 3))
end

-- Each text of `once` shown exactly once on the screen.
local function checkOnce(screen, once)
    local counts = {}
    for _, s in ipairs(QorMenu.ShownTexts() or {}) do counts[s] = (counts[s] or 0) + 1 end
    for _, s in ipairs(once or {}) do
        if (counts[s] or 0) ~= 1 then fault("%s shows \"%s\" %d times, not once", screen, s, counts[s] or 0) end
    end
end

-- A step that waits for a screen opened by the step before (a prompt greeting a new player
-- first is answered yes), checks its texts (and that each of `once` shows once), tells it and
-- returns `inputs` (Back when none).
local function look(name, inputs, once)
    local waited = 0
    return {
        ready = function()
            waited = waited + 1
            if waited > 2 * BACK_WITHIN then return true end
            if waiting() then return false end
            return QorMenu.Prompt() ~= nil or (QorMenu.Top() ~= nil and not isTop("MainMenu3d"))
        end,
        act = function()
            if QorMenu.Prompt() and waited <= 2 * BACK_WITHIN then
                tell("  prompt %s: yes", QorMenu.Prompt())
                waited = 0
                return {"Validate"}, "again"
            end
            if waited > 2 * BACK_WITHIN then
                fault("%s did not open (top %s, prompt %s)", name, tostring(QorMenu.Top()), tostring(QorMenu.Prompt()))
                waited = 0
                return {}
            end
            waited = 0
            local n = checkTexts(name)
            checkOnce(name, once)
            tell("screen %s: %s (%d texts)%s", name, QorMenu.Top(), n, inputs and "" or "; Back")
            return inputs and inputs() or {"Cancel"}
        end,
    }
end

-- Each screen a tile opens: its page opened, the tile's call, the screen looked at, Back to
-- the page it was opened from, Back to the top page.
for _, screen in ipairs(SCREENS) do
    local name, page, open = screen[1], screen[2], screen[3]
    local pageTitle
    openPage(page, function(title)
        pageTitle = title
        QorMainMenu[open]()
    end)
    if screen.overlay then
        add({
            ready = function() return isTop("MainMenu3d") end,
            act = function()
                seen = seen + 1
                if homeTitle() ~= pageTitle then fault("%s left the home page \"%s\"", name, pageTitle) end
                tell("screen %s: the platform's overlay, over the home page \"%s\"", name, homeTitle())
                return {"Cancel"}
            end,
        })
        add(leave(name, onHome, "the home menu", 3))
    else
        add(look(name, nil, screen.once))
        add(leave(name, function() return isTop("MainMenu3d") end, thisPage, 2, function()
            if homeTitle() ~= pageTitle then
                fault("%s: Back went to the home page \"%s\", not \"%s\" where it was opened", name, homeTitle(), pageTitle)
            end
        end))
        add({
            ready = function() return isTop("MainMenu3d") end,
            act = function()
                if homeTitle() ~= mainTitle then return {"Cancel"} end
            end,
        })
        add(leave(thisPageName, onHome, "the home menu", 3))
    end
end

-- The line of the menu on top (or of its open panel) named, as the inputs that select it:
-- the menu's own lines go Left/Right, a panel's Up/Down.
local function moveTo(name, lines, back, forth)
    local selected, wanted
    for i, line in ipairs(lines or {}) do
        if string.find(line, "^%s*>") then selected = i end
        if not wanted and string.find(line, name, 1, true) then wanted = i end
    end
    local inputs = {}
    if selected and wanted then
        for _ = 1, math.abs(wanted - selected) do inputs[#inputs + 1] = wanted > selected and forth or back end
    end
    return inputs
end
local function append(list, ...)
    for _, v in ipairs({...}) do list[#list + 1] = v end
    return list
end

-- The garage, from the quick race menu's "Car setup" and its presets' last line: each of its
-- settings pages looked at and left, then the garage left with Back (its prompt asks whether
-- the changes go: yes), back on the quick race menu, Back home.
local QUICK_RACE, GARAGE = "Quick stage", "Advanced settings"
local GARAGE_PAGES = {"Tyres", "Front suspension", "Rear suspension", "Transmission", "Brakes"}
openPage("Solo", function() QorMainMenu.OpenQuickRace() end)
add({
    ready = function() return isTop(QUICK_RACE) and QorMenu.Submenu() == nil end,
    act = function() return append(moveTo("Car setup", QorMenu.Lines(), "Left", "Right"), "Validate") end,
})
add({
    ready = function() return isTop(QUICK_RACE) and QorMenu.Submenu() ~= nil end,
    act = function()
        local n = checkTexts("car setup presets")
        tell("screen car setup presets (%d texts): Down to the last line, \"%s\"", n, GARAGE)
        return {"Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Validate"}
    end,
})
for _, page in ipairs(GARAGE_PAGES) do
    add({
        ready = function() return isTop(GARAGE) and QorMenu.Submenu() == nil end,
        act = function()
            if page == GARAGE_PAGES[1] then
                local n = checkTexts("garage")
                tell("screen garage: %s (%d texts)", QorMenu.Top(), n)
            end
            return append(moveTo(page, QorMenu.Lines(), "Left", "Right"), "Validate")
        end,
    })
    add({
        ready = function() return isTop(GARAGE) and QorMenu.Submenu() ~= nil end,
        act = function()
            local n = checkTexts("garage page " .. page)
            tell("  garage page %s (%d texts); Back", page, n)
            return {"Cancel"}
        end,
    })
    add(leave("garage page " .. page, function() return isTop(GARAGE) and QorMenu.Submenu() == nil end, "the garage", 1))
end
add({ready = function() return isTop(GARAGE) and QorMenu.Submenu() == nil end, act = function()
    tell("  garage: Back")
    return {"Cancel"}
end})
add(leave("garage", function() return isTop(QUICK_RACE) end, "the quick race menu", 1))
add({ready = function() return isTop(QUICK_RACE) end, act = function() return {"Cancel"} end})
add(leave("quick race", function() return isTop("MainMenu3d") end, thisPage, 3))
add({ready = function() return isTop("MainMenu3d") end, act = function() return {"Cancel"} end})
add(leave(thisPageName, onHome, "the home menu", 3))

-- The rally school from the Solo page's tile: its level loads and its lesson menu comes up
-- (the school's flow at 1, a menu); Back leaves the school for the home menu.
openPage("Solo", function() QORGameEngine.SoloRallySchool() end)
add({
    ready = function()
        return QorRallySchool ~= nil and QorRallySchool.FlowState() == 1 and QorMenu.Top() ~= nil and
            not isTop("MainMenu3d")
    end,
    act = function()
        local n = checkTexts("rally school")
        tell("screen rally school: %s (%d texts): %s; Back", QorMenu.Top(), n, MenuWalk.List(QorMenu.Lines()))
        return {"Cancel"}
    end,
})
add(leave("rally school", function() return isTop("MainMenu3d") end, "the home menu", 2, nil, 1700))
add({ready = function() return isTop("MainMenu3d") end, act = function()
    if homeTitle() ~= mainTitle then return {"Cancel"} end
end})
add(leave(thisPageName, onHome, "the home menu", 3))

-- A new career from the Solo page's Career tile: the driver creation screen, left with Back
-- (back on the Solo page, no career made); then again (an overwrite prompt, asked only when the
-- user folder already holds a career, answered yes), the drawn driver kept and
-- confirmed, the first lesson declined and the first contract signed without it, which opens
-- the headquarters: each of their screens that does not start a rally is looked at and left.
local function driverCreation() return isTop("QorNavigationMenu") and QorMenu.Top() ~= nil end
openPage("Solo", function() QorMainMenu.NewCareer() end)
add(look("driver creation"))
add(leave("driver creation", function() return isTop("MainMenu3d") end, thisPage, 2, function()
    if homeTitle() == mainTitle then fault("driver creation: Back went to the top page, not the Solo page") end
end))
add({ready = function() return isTop("MainMenu3d") end, act = function()
    if homeTitle() ~= mainTitle then return {"Cancel"} end
end})
add(leave(thisPageName, onHome, "the home menu", 3))
openPage("Solo", function() QorMainMenu.NewCareer() end)
add({
    ready = function() return QorMenu.Prompt() ~= nil or driverCreation() end,
    act = function()
        if QorMenu.Prompt() then
            tell("  prompt %s: yes", QorMenu.Prompt())
            return {"Validate"}, "again"
        end
        tell("screen driver creation again: %s; confirmed", QorMenu.Top())
        return {"Down", "Down", "Down", "Down", "Validate"}
    end,
})
add({
    ready = function() return QorMenu.Prompt() ~= nil or (isTop("QorNavigationMenu") and not isTop("Driver")) end,
    act = function()
        local prompt = QorMenu.Prompt()
        if prompt == "FirstCareerRallySchool" then
            tell("  prompt %s: no, no lesson now", prompt)
            return {"Cancel"}, "again"
        elseif prompt then
            tell("  prompt %s: yes", prompt)
            return {"Validate"}, "again"
        end
        local n = checkTexts("career " .. QorMenu.Top())
        tell("screen career %s (%d texts): %s", QorMenu.Top(), n, MenuWalk.List(QorMenu.Lines()))
        if isTop("Headquarters") then return end
        return {"Validate"}, "again" -- the contract offers: the first is signed
    end,
})
local HQ, HQ_SCREENS = "Headquarters", {"Calendar", "Standings", "Team", "Rally school"}
local function onHQ() return isTop(HQ) and QorMenu.Submenu() == nil end
for _, item in ipairs(HQ_SCREENS) do
    add({ready = onHQ, act = function() return append(moveTo(item, QorMenu.Lines(), "Left", "Right"), "Validate") end})
    add(look("career " .. item))
    add(leave("career " .. item, onHQ, "the headquarters", 3))
end
-- the rally's first day: "Start the stage" with no lesson first (its prompt: no) opens the
-- service park (the motor home); each of its screens looked at and left, then its "Main menu"
-- line, which asks first, goes home
add({ready = onHQ, act = function()
    return append(moveTo("Start the stage", QorMenu.Lines(), "Left", "Right"), "Validate")
end})
local PARK, PARK_SCREENS = "Service park", {"Repairs", "Car setup", "Calendar", "Standings", "Team"}
local function onPark() return QorMotorHome ~= nil and isTop(PARK) and QorMenu.Submenu() == nil end
add({
    ready = function() return QorMenu.Prompt() ~= nil or onPark() end,
    act = function()
        if QorMenu.Prompt() then
            tell("  prompt %s: no, straight to the rally", QorMenu.Prompt())
            return {"Cancel"}, "again"
        end
        local n = checkTexts("career service park")
        tell("screen career service park (%s, %d texts): %s", QorMenu.Top(), n, MenuWalk.List(QorMenu.Lines()))
    end,
})
for _, item in ipairs(PARK_SCREENS) do
    add({ready = onPark, act = function() return append(moveTo(item, QorMenu.Lines(), "Left", "Right"), "Validate") end})
    -- a screen of its own, a panel over the park's menu, or a message (no repair needed)
    local name, waited = "career service park " .. item, 0
    add({
        ready = function()
            waited = waited + 1
            return QorMenu.Prompt() ~= nil or QorMenu.Submenu() ~= nil or not isTop(PARK) or waited > BACK_WITHIN
        end,
        act = function()
            waited = 0
            local n = checkTexts(name)
            if QorMenu.Prompt() then
                tell("screen %s: message %s (%d texts); yes", name, QorMenu.Prompt(), n)
                return {"Validate"}
            end
            tell("screen %s: %s%s (%d texts); Back", name, QorMenu.Top(), QorMenu.Submenu() and ", a panel" or "", n)
            return {"Cancel"}
        end,
    })
    add(leave(name, onPark, "the service park", 3))
end
add({ready = onPark, act = function()
    tell("  service park: Main menu")
    return append(moveTo("Main menu", QorMenu.Lines(), "Left", "Right"), "Validate")
end})
add(leave("service park", function() return isTop("MainMenu3d") end, "the home menu", 1, nil, 1700))
add({ready = function() return isTop("MainMenu3d") end, act = function()
    if homeTitle() ~= mainTitle then return {"Cancel"} end
end})
add(leave(thisPageName, onHome, "the home menu", 3))

-- The career under way again from the Solo page's "Continue career" tile: where it was left
-- (the service park of the first rally's morning), its "Main menu" line home.
openPage("Solo", function() QORGameEngine.SoloCareer() end)
add({
    ready = function() return QorMenu.Prompt() ~= nil or (QorMenu.Top() ~= nil and not isTop("MainMenu3d")) end,
    act = function()
        if QorMenu.Prompt() then
            tell("  prompt %s: yes", QorMenu.Prompt())
            return {"Validate"}, "again"
        end
        local n = checkTexts("career continued")
        tell("screen career continued: %s (%d texts): %s", QorMenu.Top(), n, MenuWalk.List(QorMenu.Lines()))
        return append(moveTo("Main menu", QorMenu.Lines(), "Left", "Right"), "Validate")
    end,
})
add(leave("career continued", function() return isTop("MainMenu3d") end, "the home menu", 1, nil, 1700))
add({ready = function() return isTop("MainMenu3d") end, act = function()
    if homeTitle() ~= mainTitle then return {"Cancel"} end
end})
add(leave(thisPageName, onHome, "the home menu", 3))

-- The weekly challenge of the event server's list, from its tile on the top page (online
-- only: the game needs --events and the server's authority as well).
if ONLINE then
    -- the home menu asks for the event list again each time it comes back: the tile's call
    -- opens nothing until the list is there, so it is made again every second, each frame
    -- taking a frame's real time, until the menu opens (or 25 s have gone)
    local tries = 0
    add({
        ready = function()
            if not isTop("MainMenu3d") or tries >= 1500 then return true end
            tries = tries + 1
            if tries % 60 == 1 then QorMainMenu3d.OpenWeeklyMenu() end
            local until_ = os.clock() + FRAME
            while os.clock() < until_ do end
            return false
        end,
        act = function() end,
    })
    add(look("weekly challenge"))
    add(leave("weekly challenge", function() return isTop("MainMenu3d") end, "the home menu", 2, function()
        if homeTitle() ~= mainTitle then
            fault("weekly challenge: Back went to the home page \"%s\", not the top page", homeTitle())
        end
    end))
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
