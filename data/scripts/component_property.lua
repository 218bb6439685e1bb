-- A script reading and setting the properties of the car's components (sample data, not a
-- game feature): the sample stage is loaded, then on its start line the script takes the
-- player's car's components by the actor's name and their type (GetActorComponent), reads
-- the drive train's engine peak torque and the wear manager's parts file, sets the torque to
-- 70 % of its value and reads it back, then drives the stage with the weaker engine
-- (data/scripts/quick_stage.lua, QuickStage.DriveOnly) and tells its time.
--   tools/run-game.sh --script data/scripts/component_property.lua --frames 20000
local LEVEL = "DATA:/LEVELS/FI_STAGE01/FI_STAGE01.PLM"
local CAR = "PlayerCarActor_0"
local FRAME = 1.0 / 60.0
local PRESTART = 1
local HERE = (debug.getinfo(1, "S").source:match("^@(.*[/\\])") or "")
local tell = function(fmt, ...) QMUEngine.Tell(string.format(fmt, ...)) end

local function onTheLine(frames)
    if string.upper(QMUEngine.GetLevelPath() or "") ~= LEVEL or QorRace.State() ~= PRESTART or
        not GetActorComponent(CAR, "VA2VehicleSDK") then
        if frames > 1800 then
            QMUEngine.GiveUp("component property: the stage's car did not come")
            return
        end
        QMUEngine.AddTimedEvent(FRAME, function() onTheLine(frames + 1) end, true)
        return
    end
    local sdk = GetActorComponent(CAR, "VA2VehicleSDK")
    local wear = GetActorComponent(CAR, "QorWearAndTearManager")
    tell("component property: %s of %s, %s of %s", sdk:GetTypeName(), sdk:GetOwnerName(),
        wear and wear:GetTypeName() or "no wear manager", wear and wear:GetOwnerName() or "-")
    tell("  parts file: %s", tostring(wear and wear:GetValue("MechaPartsLife File")))
    local torque = sdk:GetValue("Engine Peak torque")
    tell("  engine peak torque: %.1f N m", torque)
    local set = sdk:SetValue("Engine Peak torque", torque * 0.7)
    tell("  set to 70 %%: %s, read back %.1f N m", tostring(set), sdk:GetValue("Engine Peak torque"))
    local none = GetActorComponent(CAR, "QorNoSuchComponent")
    tell("  a component the car has not: %s", tostring(none))
    QuickStage = {DriveOnly = true}
    dofile(HERE .. "quick_stage.lua")
end

QorDriving.AutomaticGearbox()
QMUEngine.AddTimedEvent(1.0, function()
    if not QorRace.LoadStage(LEVEL, 0) then
        QMUEngine.GiveUp("component property: the sample stage cannot be selected")
        return
    end
    onTheLine(0)
end)
