-- The quick stage driven by the car's AI driver instead of the script's line drive, from the
-- countdown to the finish. Run it with
--   tools/run-game.sh --script data/scripts/ai_stage.lua
local here = (debug and debug.getinfo(1, "S").source:match("^@(.*[/\\])")) or "data/scripts/"
QuickStage = {DriveOnly = true, AiDrive = true}
dofile(here .. "quick_stage.lua")
