-- The sample stage drive: run with the stage loaded and the drive's input file, e.g.
--   qor --level DATA:/LEVELS/FI_STAGE01/FI_STAGE01.PLM --input data/scripts/sample_stage_drive.input
--       --script data/scripts/sample_stage_drive.lua --frames 4080
-- Once the car waits on the start line the script starts the stage (as the stage-information
-- panel does); after the 3 s countdown the input file drives the car from frame 300 (5 s of
-- game time). The script switches its gearbox: automatic first, manual from 25 s to 46 s,
-- automatic again after. The car's speed, gear and engine speed are in the log once per
-- second (QorCarMonitor).
local FRAME = 1.0 / 60.0

local function startWhenOnTheLine()
    if QorRace.State() == 1 and QorRace.Start() then
        print("sample stage drive: the car is on the start line; countdown")
        return
    end
    QMUEngine.AddTimedEvent(FRAME, startWhenOnTheLine)
end

QorDriving.AutomaticGearbox()
QMUEngine.AddTimedEvent(FRAME, startWhenOnTheLine)
QMUEngine.AddTimedEvent(25.0, function()
    print("sample stage drive: manual gearbox")
    QorDriving.ManualGearbox()
    QMUEngine.AddTimedEvent(21.0, function()
        print("sample stage drive: automatic gearbox")
        QorDriving.AutomaticGearbox()
    end)
end)
