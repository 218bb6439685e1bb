-- The screen walk (data/scripts/screen_walk.lua) with the online screens: the online page, the
-- leaderboards, a public and a private room's lobby and the invitations. The game needs the
-- platform service (--platform URL); tools/run-screen-walk.sh starts one and runs this.
local HERE = (debug.getinfo(1, "S").source:match("^@(.*[/\\])") or "")
ScreenWalk = {Online = true}
dofile(HERE .. "screen_walk.lua")
