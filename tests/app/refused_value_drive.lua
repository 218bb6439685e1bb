-- The sample stage driven to its finish on its own (data/scripts/quick_stage.lua, drive only),
-- for refused_value_test.sh: the data folder it runs on holds a value the game refuses.
-- Once the car stands on the stage, values no car has are set through Lua as well (a torque
-- and a spring of 1e30, a rear downforce of -1001 kg) and values a car may have (lift at
-- the front, -50 kg, kept; at the rear stored as 0): each result is told, and the car is
-- given back the values it had before it drives.
local HERE = (debug.getinfo(1, "S").source:match("^@(.*[/\\])") or "")
local CAR = "PlayerCarActor_0"
local FRAME = 1.0 / 60.0
local tell = function(fmt, ...) QMUEngine.Tell(string.format(fmt, ...)) end

local function try(component, what, name, value)
    local before = component:GetValue(name)
    local taken = component:SetValue(name, value)
    tell("refused drive: Lua %s %s = %s: taken %s, reads %s", what, name, tostring(value), tostring(taken),
        tostring(component:GetValue(name)))
    component:SetValue(name, before)
end

local function onTheStage(frames)
    local sdk = GetActorComponent(CAR, "VA2VehicleSDK")
    local wheel = GetActorComponent("front_left_wheel", "QorPhysicWheel")
    if not sdk or not wheel then
        if frames < 3600 then
            QMUEngine.AddTimedEvent(FRAME, function() onTheStage(frames + 1) end, true)
        end
        return
    end
    try(sdk, "drive", "Engine Peak torque", 1e30)
    try(wheel, "wheel", "Suspension Spring Strength", 1e30)
    try(sdk, "drive", "Rear Aero Downforce(kg) at saturation speed", -1001)
    try(sdk, "drive", "Front Aero Downforce(kg) at saturation speed", -50)
    try(sdk, "drive", "Rear Aero Downforce(kg) at saturation speed", -50)
end

QuickStage = {DriveOnly = true}
dofile(HERE .. "../../data/scripts/quick_stage.lua")
QMUEngine.AddTimedEvent(FRAME, function() onTheStage(0) end, true)
