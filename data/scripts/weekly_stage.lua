-- The quick stage run as a points weekly challenge (the sample event
-- DATA:/EVENTS/weekly_points_sample.json, see docs/weekly-event.md): the drive alone, from the
-- start line to the finish, its log showing the weekly score once a second and the HUD's
-- score and bonus panels as the car jumps the crest. Run it with
--   tools/run-game.sh --script data/scripts/weekly_stage.lua
local here = (debug and debug.getinfo(1, "S").source:match("^@(.*[/\\])")) or "data/scripts/"
QuickStage = {DriveOnly = true, WeeklyEvent = "DATA:/EVENTS/weekly_points_sample.json"}
dofile(here .. "quick_stage.lua")
