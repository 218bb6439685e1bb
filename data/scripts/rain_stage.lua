-- The quick stage at noon in strong rain: the wet tarmac grips less and the tyres hiss. (The
-- sample rally runs its evening stages dry; QuickStage.TimeOfDay = "Evening" gives the dark
-- with the car's head lamps lit.) Run it with
--   tools/run-game.sh --script data/scripts/rain_stage.lua
local here = (debug and debug.getinfo(1, "S").source:match("^@(.*[/\\])")) or "data/scripts/"
QuickStage = {TimeOfDay = "Noon", Weather = "StrongPrecipitations"}
dofile(here .. "quick_stage.lua")
