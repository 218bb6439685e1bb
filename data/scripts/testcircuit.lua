-- The AI test circuit (data/levels/testcircuit): the race is started as the stage-information
-- panel starts it, and from the start on the car is driven by its AI driver, lap after lap.
-- Run it with the circuit loaded and its input file (which switches the car's learner and path
-- recorder on and off in the racing settings' browser), e.g.
--   qor --editor --level DATA:/LEVELS/TESTCIRCUIT/TESTCIRCUIT.PLM --script data/scripts/testcircuit.lua
--       --input data/scripts/testcircuit.input --frames 9000
local FRAME = 1.0 / 60.0
local RACING = 3

local function driveWhenRacing()
    if QorRace.State() == RACING and QorRace.AiDrive(true) then
        print("test circuit: the AI drives the car")
        return
    end
    QMUEngine.AddTimedEvent(FRAME, driveWhenRacing)
end

local function startWhenOnTheLine()
    if QorRace.State() == 1 and QorRace.Start() then
        print("test circuit: the car is on the start line; countdown")
        QMUEngine.AddTimedEvent(FRAME, driveWhenRacing)
        return
    end
    QMUEngine.AddTimedEvent(FRAME, startWhenOnTheLine)
end

QMUEngine.AddTimedEvent(FRAME, startWhenOnTheLine)
