#!/usr/bin/env bash
# Runs the qor program the way a user does and checks what it tells the shell: the exit
# status, the one "qor: ..." line on stderr that names a failure, the terminal summary
# of a run, and what its log file holds; a game with nothing to play says once that it waits,
# and Ctrl-C or SIGTERM end it with its summary and the reason.
# Usage: qor_cli_test.sh QOR_BINARY SOURCE_DIR
set -uo pipefail
qor="$1"
src="$2"
data="$src/data"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/user" "$tmp/empty" "$tmp/junk" "$tmp/folder"
echo "not game data" > "$tmp/junk/readme.txt"
for i in $(seq 1 500); do echo "garbage line $i"; done > "$tmp/garbage_input.txt"
printf 'escape \x1b[2J and \xff\xfe bytes\n' >> "$tmp/garbage_input.txt"
cat > "$tmp/talk.lua" <<'EOF'
print("from print", 1)
io.write("no newline")
EOF

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# name | expected status | stdout must match (grep -E, "" = anything) | last stderr line must match | arguments
run_case() {
    local name="$1" want="$2" out_re="$3" err_re="$4"
    shift 4
    "$qor" "$@" >"$tmp/out" 2>"$tmp/err"
    local got=$?
    [[ $got -eq $want ]] || fail "$name: exit status $got, expected $want"
    if [[ -n "$out_re" ]] && ! grep -Eq -- "$out_re" "$tmp/out"; then
        fail "$name: stdout does not match /$out_re/:"; cat "$tmp/out"
    fi
    local last
    last="$(tail -n 1 "$tmp/err")"
    if [[ -n "$err_re" ]]; then
        [[ "$last" =~ $err_re ]] || fail "$name: last stderr line '$last' does not match /$err_re/"
    else
        [[ ! -s "$tmp/err" ]] || { fail "$name: unexpected stderr:"; cat "$tmp/err"; }
    fi
}

u=(--user "$tmp/user")
run_case "help" 0 "^exit status:" "" --help
run_case "unknown option" 2 "" "^qor: unknown option --bogus" --bogus 1
run_case "bad frame count" 2 "" "^qor: bad frame count" --data "$data" "${u[@]}" --frames many
run_case "no data option" 2 "" "^qor: --data and --user are required$" "${u[@]}"
run_case "missing data folder" 3 "" "^qor: data folder .*/nope does not exist$" --data "$tmp/nope" "${u[@]}"
run_case "empty data folder" 3 "" "^qor: data folder .*/empty is empty$" --data "$tmp/empty" "${u[@]}"
run_case "missing input file" 2 "" "^qor: --input .*: no such file$" --data "$data" "${u[@]}" --input "$tmp/nope.txt"
run_case "input is a folder" 2 "" "^qor: --input .*: not a file$" --data "$data" "${u[@]}" --input "$tmp/folder"
run_case "unwritable log" 2 "" "^qor: cannot write the log file" --data "$data" "${u[@]}" --log "$tmp/nope/qor.log"
run_case "data without the game's files" 1 "" "^qor: start-up failed at LoadLocalisation" \
    --data "$tmp/junk" "${u[@]}" --frames 5
run_case "missing script" 2 "" "^qor: --script .*/nope.lua: no such file$" \
    --data "$data" "${u[@]}" --frames 5 --script "$tmp/nope.lua"
mkfifo "$tmp/script.pipe"
run_case "script is a named pipe" 2 "" "^qor: --script .*/script.pipe: not a regular file$" \
    --data "$data" "${u[@]}" --frames 5 --script "$tmp/script.pipe"
run_case "script is a folder" 2 "" "^qor: --script .*/folder: not a regular file$" \
    --data "$data" "${u[@]}" --frames 5 --script "$tmp/folder"
run_case "relative script from another folder" 2 "" \
    "^qor: --script no/such.lua: no such file \(a relative path is read from the folder the game starts in, .*\)$" \
    --data "$data" "${u[@]}" --frames 5 --script no/such.lua
run_case "unknown option without a value" 2 "" "^qor: unknown option --verbose" --data "$data" "${u[@]}" --verbose
run_case "option without its value" 2 "" "^qor: missing value after --frames" --data "$data" "${u[@]}" --frames
# the room of an invitation: a non-zero 64-bit number, and only with a platform service
for room in 0 -1 18446744073709551616 room; do
    run_case "lobby id $room" 2 "" "^qor: bad lobby id: $room \\(a room number" --data "$data" "${u[@]}" --frames 0 --join-lobby "$room"
done
run_case "lobby id without a platform" 2 "" "need --platform URL" --data "$data" "${u[@]}" --frames 0 --join-lobby 18446744073709551615
# a missing level fails the run however short it is
for frames in 0 10 200; do
    run_case "missing level, $frames frames" 4 "^qor: levels loaded: none$" \
        "^qor: level DATA:/LEVELS/NOPE/NOPE.PLM does not exist in the data folder" \
        --data "$data" "${u[@]}" --level DATA:/LEVELS/NOPE/NOPE.PLM --frames $frames
done
run_case "level given as a file path" 2 "" "^qor: --level data/levels/fi_stage01/fi_stage01.plm is a file path; .*DATA:/" \
    --data "$data" "${u[@]}" --level data/levels/fi_stage01/fi_stage01.plm --frames 10
run_case "level path with a terminal escape" 4 "" '^qor: level DATA:/LEVELS/\\x1b\[2J\.PLM does not exist' \
    --data "$data" "${u[@]}" --level $'DATA:/LEVELS/\x1b[2J.PLM' --frames 200
run_case "zero frames" 0 "^qor: 0 frames, 0.00 s of game time" "" --data "$data" "${u[@]}" --frames 0
run_case "the help's example level" 0 "^qor: levels loaded: FI_FINLAND" "" \
    --data "$data" "${u[@]}" --level DATA:/LEVELS/FI_FINLAND/FI_FINLAND.PLM --frames 90

# A --level the run ends without: a stage whose collision mesh is missing fails its load
# after a few frames, and a run shorter than the load must not pass as a run with no level.
cp -r "$data" "$tmp/nomesh"
rm "$tmp/nomesh/levels/fi_stage01/fi_stage01.qmesh"
for frames in 0 5; do
    run_case "stage without its mesh, $frames frames" 4 "^qor: levels loaded: none$" \
        "^qor: level DATA:/LEVELS/FI_STAGE01/FI_STAGE01.PLM was still loading when the run ended after $frames frames" \
        --data "$tmp/nomesh" "${u[@]}" --level DATA:/LEVELS/FI_STAGE01/FI_STAGE01.PLM --frames $frames
done
run_case "stage without its mesh, 2000 frames" 4 "^qor: levels loaded: none$" \
    "^qor: level DATA:/LEVELS/FI_STAGE01/FI_STAGE01.PLM could not be loaded" \
    --data "$tmp/nomesh" "${u[@]}" --level DATA:/LEVELS/FI_STAGE01/FI_STAGE01.PLM --frames 2000
run_case "sound stage, 5 frames" 4 "^qor: levels loaded: none$" \
    "^qor: level DATA:/LEVELS/FI_STAGE01/FI_STAGE01.PLM was still loading when the run ended after 5 frames" \
    --data "$data" "${u[@]}" --level DATA:/LEVELS/FI_STAGE01/FI_STAGE01.PLM --frames 5

# The run of tools/run-game.sh: exit 0, nothing on stderr (no warning), the summary.
run_case "sample stage run" 0 "^qor: levels loaded: INTROMOVIE, MAIN, FI_FINLAND, MAIN$" "" \
    --data "$data" "${u[@]}" --frames 300 --script "$data/scripts/sample_stage_run.lua" --log "$tmp/run.log"
grep -Eq "^qor: 300 frames, 5.00 s of game time in [0-9.]+ s of wall time \([0-9.]+x real time\)$" "$tmp/out" ||
    fail "sample stage run: no frames and times line"
grep -q "^\[warning\]" "$tmp/run.log" && fail "sample stage run: the log has warnings"
# one message, one line: a function's name is never the whole message
grep -Eq '^\[[a-z]+\] (.+): \1$' "$tmp/run.log" && fail "sample stage run: a message that is only its function name"

# The quick stage as tools/run-game.sh plays it: the terminal tells the race as the player
# follows it, in under 60 lines, and nothing else (no warning, no debug line).
run_case "quick stage" 0 "^continue: back to the main menu$" "" \
    --data "$data" "${u[@]}" --frames 60000 --script "$data/scripts/quick_stage.lua" --log "$tmp/quick.log"
lines=$(wc -l < "$tmp/out")
[[ $lines -lt 60 ]] || fail "quick stage: $lines lines on the terminal"
for want in "^run 1: Finland SS1, 3.86 km: start the stage$" "^  weather: clear$" "^  checkpoint 10  [0-9]:[0-9]{2}\.[0-9]{3}  split " \
        "^  finish: stage time [0-9]:[0-9]{2}\.[0-9]{3}$" "<- you$" "^replay: " "^restart the stage$" \
        "^run 2: " "split [-+] [0-9]"; do
    grep -Eq -- "$want" "$tmp/out" || fail "quick stage: no line matching /$want/ on the terminal"
done
[[ $(grep -c "^results, " "$tmp/out") -eq 2 ]] || fail "quick stage: not two results tables"
# the results' legend names each button: the replay on the fourth face button, the online
# board on the right shoulder, never a button without its picture
grep -Eq '^  buttons: .*\(Y\) Replay' "$tmp/out" || fail "quick stage: the results do not show the replay's button"
grep -Eq '^  buttons: .*\(RB\) Online leaderboard' "$tmp/out" || fail "quick stage: the results do not show the board's button"
grep -F '(Input)' "$tmp/out" && fail "quick stage: a button told without its picture"
# a tab in a message is written escaped as \t: one-line messages have none
grep -qF '\t' "$tmp/quick.log" && fail "quick stage: escaped tabs in the log"

# The run of tools/run-game.sh: a quick race from the front end, every screen on the
# terminal from press start through the quick race menu to the stage and back to that menu,
# with nothing on the log's warning or error levels.
run_case "front-end quick race" 0 "^continue: back to the quick race menu \(" "" \
    --data "$data" "${u[@]}" --frames 60000 --script "$data/scripts/front_end_quick_race.lua" --log "$tmp/front.log"
for want in '^screen press start: "Press any key to start"$' '^screen home: Main menu, "Solo" selected' \
        '^screen home, page Solo: "Quick stage" selected' '^screen quick race: \[Stage\], Team, Car setup, Start the stage$' \
        '^  stage chosen: Rally Finland, Finland SS1$' '^  team chosen: ' '^  Start the stage: launch$' \
        '^run 1: Finland SS1, 3.86 km: start the stage$' '^  finish: stage time [0-9]:[0-9]{2}\.[0-9]{3}$'; do
    grep -Eq -- "$want" "$tmp/out" || fail "front-end quick race: no line matching /$want/ on the terminal"
done
grep -Eq "^qor: levels loaded: INTROMOVIE, MAIN, FI_STAGE01, MAIN$" "$tmp/out" ||
    fail "front-end quick race: the stage was not loaded from the menus and left for them"
grep -Eq "^\[(warning|error)\]" "$tmp/front.log" && fail "front-end quick race: the log has warnings or errors"

# A career from the home menu: the driver is created, the rally school's first lesson is
# driven and judged, the proposed driving style accepted, a contract signed among the offers,
# the headquarters left for the rally; before each special the service park repairs the car
# the last special wore and shows the standings; every special of the sample calendar's two
# rallies is driven and its results walked through, the standings after each rally; at the
# season's end the headquarters offer contracts and a new one is signed. After each rally a
# second program on the same user folder reads the record back, and writing it again (the
# driver confirmed unchanged from the driver profile) leaves the career record byte for byte
# as it was.
career_record() { python3 -c 'import sys; d=open(sys.argv[1],"rb").read(); i=d.find(b"QORS"); sys.stdout.buffer.write(d[i+20:i+20+440380])' "$1"; }
cat > "$tmp/career_edit.lua" <<'LUAEND'
local n = 0
local function step()
    n = n + 1
    if n == 120 then QorMainMenu.EditCareerPlayer() end
    if n >= 200 and n <= 260 and n % 15 == 5 then QorMenu.Press("Down") end
    if n == 320 then QorMenu.Press("Validate") end
    if n == 420 then QMUEngine.Quit() return end
    QMUEngine.AddTimedEvent(1 / 60, step, true)
end
QMUEngine.AddTimedEvent(1 / 60, step, true)
LUAEND
# reads the career saved in user folder $1 back and checks the record is unchanged ($2 names the case)
career_read_back() {
    career_record "$1/Save.sav" > "$1/career_a.bin"
    run_case "$2 read back" 0 "" "" --data "$data" --user "$1" --frames 1000 --script "$tmp/career_edit.lua" \
        --log "$1/read_back.log"
    grep -q "Saved .*$(basename "$1")/Save.sav" "$1/read_back.log" || fail "$2 read back: the driver's confirmation wrote no save"
    career_record "$1/Save.sav" > "$1/career_b.bin"
    cmp -s "$1/career_a.bin" "$1/career_b.bin" || fail "$2 read back: the career record changed when read and written again"
}
mkdir -p "$tmp/rally1_user"
cat > "$tmp/career_rally1.lua" <<LUAEND
QuickStage = { Specials = 3 }
dofile("$data/scripts/career_run.lua")
LUAEND
run_case "career, first rally" 0 "^career: 3 specials driven; the career is saved where it stands$" "" \
    --data "$data" --user "$tmp/rally1_user" --frames 80000 --script "$tmp/career_rally1.lua" --log "$tmp/rally1.log"
career_read_back "$tmp/rally1_user" "career, first rally"
mkdir -p "$tmp/career_user"
run_case "career" 0 "^career: the season driven and a new contract signed; the career is saved where it stands$" "" \
    --data "$data" --user "$tmp/career_user" --frames 150000 --script "$data/scripts/career_run.lua" --log "$tmp/career.log"
for want in '^screen home, page Solo: "Career" selected$' '^prompt CareerFirstWelcome: yes$' '^screen driver creation ' \
        '^rally school: prompt FirstCareerRallySchool: yes' '^rally school: lesson passed in [0-9.]+ s; lesson mask 1,' \
        '^prompt ConfirmDifficulty: yes' '^screen QorNavigationMenu Contracts: offers \[.+\], .+, .+$' \
        '^prompt ConfirmContract: yes$' '^screen headquarters \(QorNavigationMenu Headquarters\): ' \
        '^run 1: .*Finland SS1, 3.86 km: start the stage$' '^run 6: ' '^  finish: stage time [0-9]:[0-9]{2}\.[0-9]{3}$' \
        "^  page [0-9]+: Drivers' standings: " '^service park: the mechanics. choice, .*[0-9]+/45., penalty [0-9].[0-9]{2}; prompt (PromptRepair|YesNo): yes$' \
        '^service park: standings, ' '^season over: screen QorNavigationMenu Contracts: ' \
        '^career: a new season with a new contract, screen headquarters ' '^  weather: rain$' '^  weather: clear night$'; do
    grep -Eq -- "$want" "$tmp/out" || fail "career: no line matching /$want/ on the terminal"
done
grep -Eq "^\[(warning|error)\]" "$tmp/career.log" && fail "career: the log has warnings or errors"
[[ $(grep -c "^  page [0-9]*: Drivers' standings: " "$tmp/out") -ge 2 ]] || fail "career: no standings after each rally"
[[ $(grep -c "^service park: the mechanics. choice" "$tmp/out") -ge 2 ]] || fail "career: the worn car was not repaired between specials"
career_record "$tmp/career_user/Save.sav" > "$tmp/career_a.bin"
read -r nationality state < <(python3 -c 'import sys; d=open(sys.argv[1],"rb").read(); print(d[0], d[440372])' "$tmp/career_a.bin")
[[ $nationality -lt 80 && $state -ge 5 && $state -le 12 ]] ||
    fail "career: the saved record holds no driver or no career under way (nationality $nationality, state $state)"
career_read_back "$tmp/career_user" "career"

# A third program continues the career from the home menu's Solo page: the career enters the
# state it was saved in: the new season's headquarters at the rally school; the lesson passed
# in the first program is still passed.
cat > "$tmp/career_continue.lua" <<LUAEND
dofile("$data/scripts/menu_walk.lua")
local text, isTop = MenuWalk.Text, MenuWalk.IsTop
local homeTitle
MenuWalk.Run({
    { ready = function() return isTop("MainMenu3d") end,
      act = function() homeTitle = text("Menu3dTitleText") return {"Validate"} end },
    { ready = function() return isTop("MainMenu3d") and text("Menu3dTitleText") ~= homeTitle end,
      act = function() return {"Down", "Right"} end },
    { ready = function() return isTop("MainMenu3d") end,
      act = function() MenuWalk.Tell("selected %s", text("Selection.Case.TXT_Titre")) return {"Validate"}, "done" end },
}, "continue", function()
    QMUEngine.AddTimedEvent(5, function()
        print("career continued on " .. tostring(QMUEngine.GetLevelPath()))
        if QorRallySchool then
            print(string.format("lesson mask %d, lessons open up to %d; on top: %s", QorRallySchool.LessonMask(),
                QorRallySchool.UnlockedIndex(), tostring(QorMenu.Top())))
        end
        QMUEngine.Quit()
    end)
end)
LUAEND
run_case "career continued" 0 "^selected Continue career$" "" --data "$data" --user "$tmp/career_user" --frames 4000 \
    --script "$tmp/career_continue.lua" --log "$tmp/career_c.log"
grep -q "QorCareerManager::SetState: " "$tmp/career_c.log" || fail "career continued: the career entered no state"
grep -q "career continued on DATA:/LEVELS/ALL_RALLYSCHOOL/ALL_RALLYSCHOOL.PLM" "$tmp/career_c.log" ||
    fail "career continued: the new season did not open at the headquarters"
grep -q "lesson mask 1, lessons open up to [1-9]; on top: QorNavigationMenu Headquarters" "$tmp/career_c.log" ||
    fail "career continued: the passed lesson or the new season's headquarters are missing"

# The rally school from the home menu on a fresh profile: the first lesson is passed, which
# opens the braking lesson; its recorded demonstration plays and is skipped, and the attempt
# is judged on the time and the accuracy along the demonstrated line as well as its checklist.
mkdir -p "$tmp/school_user"
run_case "rally school" 0 "^rally school: lesson L02_Lesson_Braking1 done in [0-9.]+ s, passed; lesson mask 3$" "" \
    --data "$data" --user "$tmp/school_user" --frames 6000 --script "$data/scripts/rally_school_demonstration.lua" \
    --log "$tmp/school.log"
for want in '^screen home, page Solo: "Rally school" selected$' '^rally school: first lesson done in [0-9.]+ s; lesson mask 1$' \
        '^rally school: demonstration of L02_Lesson_Braking1 playing \(flow state 2\)' \
        "^rally school: lesson L02_Lesson_Braking1 on its start line \(flow state 3\); objectives: Time left: .*; Accuracy: 100 %; Brake through the braking zone: 0/1" \
        "^rally school: results' objectives: Time left: .*; Brake through the braking zone: 1/1; Pass the cones below 40 km/h: 1/1$"; do
    grep -Eq -- "$want" "$tmp/out" || fail "rally school: no line matching /$want/ on the terminal"
done
grep -Eq "^\[(warning|error)\]" "$tmp/school.log" && fail "rally school: the log has warnings or errors"
grep -q "Guide arrows L02_Lesson_Braking1 loaded from DATA:/LEVELS/ALL_RALLYSCHOOL/ROADS/" "$tmp/school.log" ||
    fail "rally school: the braking lesson's guide arrows were not loaded"

# The default run of tools/run-game.sh, cut to 20 s of driving: the car drives (a line each
# second, up to speed, through the gears) and two runs log the same car, bit for bit.
drive=(--data "$data" "${u[@]}" --frames 1260 --level DATA:/LEVELS/FI_STAGE01/FI_STAGE01.PLM
       --input "$data/scripts/sample_stage_drive.input" --script "$data/scripts/sample_stage_drive.lua")
run_case "sample drive" 0 "^qor: levels loaded: FI_STAGE01$" "" "${drive[@]}" --log "$tmp/drive_a.log"
run_case "sample drive again" 0 "" "" "${drive[@]}" --log "$tmp/drive_b.log"
grep "QorCarMonitor: car" "$tmp/drive_a.log" > "$tmp/car_a"
grep "QorCarMonitor: car" "$tmp/drive_b.log" > "$tmp/car_b"
[[ $(grep -c " s: " "$tmp/car_a") -ge 20 ]] || fail "sample drive: fewer than 20 per-second car lines"
grep -q "final state" "$tmp/car_a" || fail "sample drive: no final state line"
grep -Eq " s: 1[0-9]{2}\.[0-9] km/h, gear [3-5]," "$tmp/car_a" || fail "sample drive: never over 100 km/h in gear 3 to 5"
# from the first second on (at 0 s the car is just placed, above the road)
grep -v "car 0 s:" "$tmp/car_a" | grep -Eq " [0-3] wheels down$" && fail "sample drive: a wheel off the ground"
cmp -s "$tmp/car_a" "$tmp/car_b" || { fail "sample drive: two runs logged different cars:"; diff "$tmp/car_a" "$tmp/car_b"; }
grep -q "^\[warning\]" "$tmp/drive_a.log" && fail "sample drive: the log has warnings"

# A garbage input file: a few warnings and one count line, every byte printable.
run_case "garbage input" 0 "" "more like the line above, not shown$" \
    --data "$data" "${u[@]}" --frames 2 --input "$tmp/garbage_input.txt" --log "$tmp/garbage.log"
n=$(grep -c "bad input line skipped" "$tmp/garbage.log")
[[ $n -eq 5 ]] || fail "garbage input: $n warning lines in the log, expected 5"
grep -q "^\[warning\] Parse: ... 496 more like the line above, not shown$" "$tmp/garbage.log" ||
    fail "garbage input: no count line"
LC_ALL=C grep -q $'[\x01-\x08\x0b-\x1f\x7f]' "$tmp/garbage.log" && fail "garbage input: control bytes in the log"

# Lua's print and io.write land in the log, one line each; stdout keeps only the summary.
run_case "script output" 0 "" "" --data "$data" "${u[@]}" --frames 2 --script "$tmp/talk.lua" --log "$tmp/talk.log"
grep -q "^\[info\] Lua print: from print\\\\t1$" "$tmp/talk.log" || fail "script output: print not in the log"
grep -q "^\[info\] Lua io.write: no newline$" "$tmp/talk.log" || fail "script output: io.write not in the log"
grep -vq "^qor: " "$tmp/out" && { fail "script output: stdout has more than the summary:"; cat "$tmp/out"; }

# A game with nothing to play (no script, no input file, no frame count) waits on its home menu
# at a player's pace: 20 s of it cost a few percent of a core and a small log (it ran at
# hundreds of times real time, a core busy, its idle car's line once a game second).
# It says once on the terminal where it is and that it waits; Ctrl-C (SIGINT) then ends it
# with its summary, the reason and status 130. (A background job of a script starts with
# SIGINT ignored: it is started here with SIGINT as a terminal's foreground game has it.)
mkdir -p "$tmp/idle_user"
python3 -c 'import os, signal, sys; signal.signal(signal.SIGINT, signal.SIG_DFL); os.execv(sys.argv[1], sys.argv[1:])' \
    "$qor" --data "$data" --user "$tmp/idle_user" --log "$tmp/idle.log" >"$tmp/idle.out" 2>"$tmp/idle.err" &
idle=$!
sleep 20
read -ra stat < <(sed 's/.*) //' "/proc/$idle/stat")
log_bytes=$(wc -c <"$tmp/idle.log")
# the car's clock in its last line, written or counted in a summary ("the last: car N s: ...")
last_second=$(sed -n 's/.*QorCarMonitor: .*car \([0-9]*\) s:.*/\1/p' "$tmp/idle.log" | tail -n 1)
waiting='^qor: the game shows its home menu \(level MAIN\); it waits there for input, which a headless run never gets: Ctrl-C stops it'
n=$(grep -Ec "$waiting" "$tmp/idle.out")
[[ $n -eq 1 ]] || { fail "idle home menu: the waiting line shown $n times, expected once:"; cat "$tmp/idle.out"; }
kill -INT "$idle"
stop_start=$SECONDS
wait "$idle"
got=$?
[[ $got -eq 130 ]] || fail "idle home menu: exit status $got after SIGINT, expected 130"
((SECONDS - stop_start <= 10)) || fail "idle home menu: $((SECONDS - stop_start)) s to stop after SIGINT"
last="$(tail -n 1 "$tmp/idle.err")"
[[ "$last" =~ ^qor:\ stopped\ by\ SIGINT\ \(Ctrl-C\)\ after\ [0-9]+\ frames$ ]] ||
    fail "idle home menu: last stderr line after SIGINT '$last'"
grep -q "^qor: levels loaded: INTROMOVIE, MAIN$" "$tmp/idle.out" || fail "idle home menu: no summary after SIGINT"
grep -q "stopped by SIGINT (Ctrl-C)" "$tmp/idle.log" || fail "idle home menu: the log does not say it was stopped"
# (fields after the command's name: utime and stime are the 12th and 13th, in clock ticks)
cpu_ms=$(((stat[11] + stat[12]) * 1000 / $(getconf CLK_TCK)))
echo "idle home menu: 20 s of wall time, $cpu_ms ms of CPU, $log_bytes bytes of log, the idle car's last line at ${last_second:-?} s"
((cpu_ms < 5000)) || fail "idle home menu: $cpu_ms ms of CPU in 20 s"
((log_bytes < 1000000)) || fail "idle home menu: $log_bytes bytes of log in 20 s"
[[ -n "$last_second" ]] && ((last_second <= 25)) || fail "idle home menu: its car's clock at ${last_second:-none} s after 20 s of wall time"

# SIGTERM ends it the same way (143); a SIGINT it was started ignoring (a script's background
# job) stays ignored
mkdir -p "$tmp/term_user"
"$qor" --data "$data" --user "$tmp/term_user" >"$tmp/term.out" 2>"$tmp/term.err" &
term=$!
for _ in $(seq 1 100); do grep -q "it waits there" "$tmp/term.out" && break; sleep 0.2; done
grep -q "it waits there" "$tmp/term.out" || fail "SIGTERM: the game never said it waits"
kill -INT "$term"
sleep 1
kill -0 "$term" 2>/dev/null || fail "SIGTERM: an ignored SIGINT stopped the game"
kill -TERM "$term"
wait "$term"
got=$?
[[ $got -eq 143 ]] || fail "SIGTERM: exit status $got, expected 143"
last="$(tail -n 1 "$tmp/term.err")"
[[ "$last" =~ ^qor:\ stopped\ by\ SIGTERM\ after\ [0-9]+\ frames$ ]] || fail "SIGTERM: last stderr line '$last'"

if ((failures)); then
    echo "$failures check(s) failed"
    exit 1
fi
echo "all checks passed"
