-- The sample stage drive: run with the stage loaded and the drive's input file, e.g.
--   qor --level DATA:/LEVELS/FI_STAGE01/FI_STAGE01.PLM --input data/scripts/sample_stage_drive.input
--       --script data/scripts/sample_stage_drive.lua --frames 3900
-- The input file drives the player's car from frame 120 (2 s of game time); this script
-- switches its gearbox: automatic first, manual from 22 s to 43 s, automatic again after.
-- The car's speed, gear and engine speed are in the log once per second (QorCarMonitor).
QorDriving.AutomaticGearbox()
QMUEngine.AddTimedEvent(22.0, function()
    print("sample stage drive: manual gearbox")
    QorDriving.ManualGearbox()
    QMUEngine.AddTimedEvent(21.0, function()
        print("sample stage drive: automatic gearbox")
        QorDriving.AutomaticGearbox()
    end)
end)
