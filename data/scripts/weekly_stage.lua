-- The quick stage run as a points weekly challenge (the sample event
-- DATA:/EVENTS/weekly_points_sample.json, see docs/weekly-event.md): the drive alone, from the
-- start line to the finish, its log showing the weekly score once a second. The drive takes
-- the crest at 100 km/h (QuickStage.CrestSpeed) instead of the quick stage's 65, so the car
-- flies off its top: the HUD's jump bonus panel comes up with the points of the flight, and
-- two seconds after the landing they go into the score; the terminal tells both. The drive
-- keeps to the road and takes no damage, so no malus panel comes up. Run it with
--   tools/run-game.sh --script data/scripts/weekly_stage.lua
local here = (debug and debug.getinfo(1, "S").source:match("^@(.*[/\\])")) or "data/scripts/"
QuickStage = {DriveOnly = true, WeeklyEvent = "DATA:/EVENTS/weekly_points_sample.json", CrestSpeed = 100}
dofile(here .. "quick_stage.lua")
