-- The sample stage driven to its finish on its own (data/scripts/quick_stage.lua, drive only),
-- for refused_value_test.sh: the data folder it runs on holds a value the game refuses.
local HERE = (debug.getinfo(1, "S").source:match("^@(.*[/\\])") or "")
QuickStage = {DriveOnly = true}
dofile(HERE .. "../../data/scripts/quick_stage.lua")
