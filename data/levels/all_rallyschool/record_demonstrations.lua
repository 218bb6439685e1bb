-- Records the braking lesson's demonstration (a developer's tool, not a game feature): the
-- rally school walked as a new player walks it (data/scripts/rally_school_demonstration.lua:
-- the first lesson passed so that the braking lesson opens, the braking lesson driven cleanly),
-- with the braking lesson's attempt recorded into the lesson's replay file
-- (QorRallySchool.RecordAttempt). Run by record_demonstrations.sh on a fresh profile; the lesson
-- file names the recording as the lesson's "Replay" (make_rally_school.py).
local HERE = (debug.getinfo(1, "S").source:match("^@(.*[/\\])") or "")
RallySchoolRun = {Record = "DATA:/LEVELS/ALL_RALLYSCHOOL/REPLAYS/L02_Lesson_Braking1.rpl"}
dofile(HERE .. "../../scripts/rally_school_demonstration.lua")
