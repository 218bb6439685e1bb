-- The soak benchmark's drive (bench/soak.cpp): the sample stage raced by the player's car in
-- its AI driver's hands beside seven AI cars; past the finish the cars stop and the game stays
-- on the stage, so a long soak keeps the loaded stage with all its cars.
local here = (debug and debug.getinfo(1, "S").source:match("^@(.*[/\\])")) or "data/scripts/"
QuickStage = {DriveOnly = true, AiDrive = true, AiCars = 7, StayOnStage = true}
dofile(here .. "quick_stage.lua")
