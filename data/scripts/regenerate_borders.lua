-- The sample stage's AI borders regenerated as a designer does in the level editor (sample
-- data, not a game feature): the stage is opened for editing (qor --edit), and the border
-- generator of the racing line AIPath1 is asked to regenerate, first with the road surfaces
-- the level names, then with no surface named (the generator's default, the road's "$GROUND").
-- Each time the generator writes AIPath1_Left and AIPath1_Right (each "written with N points"
-- in the log) in place of the borders the level held; the script reads the two new path
-- actors back and tells what it found, then quits.
--   qor --edit --level DATA:/LEVELS/FI_STAGE01/FI_STAGE01.PLM --script data/scripts/regenerate_borders.lua --frames 600
local LEVEL = "DATA:/LEVELS/FI_STAGE01/FI_STAGE01.PLM"
local LINE = "AIPath1"
local FRAME = 1.0 / 60.0
local tell = function(fmt, ...) QMUEngine.Tell(string.format(fmt, ...)) end

-- Runs the function on the next frame, and again each frame while it returns true.
local function everyFrame(fn)
    QMUEngine.AddTimedEvent(FRAME, function()
        if fn() then everyFrame(fn) end
    end, true)
end

local function bordersOf(what)
    local found = 0
    for _, side in ipairs({"Left", "Right"}) do
        local path = GetActorComponent(LINE .. "_" .. side, "Va2FastPathComp")
        -- the level's own borders are open curves; the generator writes closed ones
        if path and path:GetValue("Loop") == true then
            found = found + 1
            tell("borders: %s_%s regenerated (%s)", LINE, side, what)
        else
            tell("borders: %s_%s was not regenerated (%s)", LINE, side, what)
        end
    end
    return found == 2
end

local function regenerate(surfaces, what, nextStep)
    local generator = GetActorComponent(LINE, "Va2BorderGenerator")
    if not generator then
        QMUEngine.GiveUp("borders: the stage has no border generator on " .. LINE)
        return
    end
    if surfaces then
        generator:SetValue("Road surfaces Id", surfaces)
    end
    tell("borders: %s asked to regenerate (%s)", LINE, what)
    generator:SetValue("Regenerate", true)
    local frames = 0
    everyFrame(function()
        frames = frames + 1
        if generator:GetValue("Regenerate") then
            if frames > 30 then
                QMUEngine.GiveUp("borders: the generator did not run (is the level open for editing?)")
                return false
            end
            return true
        end
        if not bordersOf(what) then
            QMUEngine.GiveUp("borders: the two border actors were not written")
            return false
        end
        nextStep()
        return false
    end)
end

local waited = 0
everyFrame(function()
    waited = waited + 1
    if string.upper(QMUEngine.GetLevelPath() or "") ~= LEVEL or not GetActorComponent(LINE, "Va2BorderGenerator") then
        if waited > 600 then
            QMUEngine.GiveUp("borders: the stage did not load")
            return false
        end
        return true
    end
    regenerate(nil, "the level's road surfaces", function()
        regenerate({}, "no surface named: the road", function()
            tell("borders: done")
            QMUEngine.Quit()
        end)
    end)
    return false
end)
