#!/usr/bin/env bash
# Plays a career and a quick season the way the README's scripts do and checks what the
# terminal and the log tell of the career's steps: the rally school's pause menu, the
# developer debug menu's career entries as the record has them (the last special's wear), points
# scored and the standings moving, rallies whose level is not installed run by the rivals,
# the next special of the same day with the car recovering on the road, a retirement lasting
# the rest of its day, the service park's car standing on its floor, the rally school's car
# staying on its ground, and a season played to its podium. About a minute and a half of wall time.
# Usage: career_season_test.sh QOR_BINARY SOURCE_DIR
set -uo pipefail
qor="$1"
src="$2"
data="$src/data"
tmp="$(mktemp -d)"
if [[ -n "${QOR_KEEP_TEST_DIR:-}" ]]; then echo "test folder: $tmp"; else trap 'rm -rf "$tmp"' EXIT; fi

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
# name | user folder | log | script | extra arguments: runs the game, its terminal in $tmp/<name>.out
run() {
    local name="$1" user="$2" log="$3" script="$4"
    shift 4
    mkdir -p "$user"
    "$qor" --data "$data" --user "$user" --log "$log" --script "$script" "$@" >"$tmp/$name.out" 2>&1
    local got=$?
    [[ $got -eq 0 ]] || { fail "$name: exit status $got"; tail -n 20 "$tmp/$name.out"; }
}
# name | file | extended regular expressions, each of which a line must match
want_lines() {
    local name="$1" file="$2"
    shift 2
    for want in "$@"; do
        grep -Eq -- "$want" "$file" || fail "$name: no line matching /$want/"
    done
}
# The car of the service park's level stands on its floor: every place the car monitor logs
# while that level runs is above the floor (z >= 0), and the monitor logged some.
preview_car_stands() {
    local name="$1" log="$2"
    awk '/BeginLevelLoad: Loading level/ { park = ($0 ~ /MOTORHOMES/) }
         park && /QorCarMonitor: car [0-9]+ s:/ { n++; z = $(NF - 3) + 0; if (z < 0) low++ }
         END { if (n == 0 || low > 0) { printf "%d places logged, %d below the floor\n", n, low; exit 1 } }' "$log" ||
        fail "$name: the service park's car does not stand on its floor"
}
# The rally school's car stays on its ground through the career's visits to headquarters
# (keys held from a stage must not drive it off): every place the car monitor logs while the
# school's level runs is above the ground (z >= 0) and east of its west edge (x >= -300).
school_car_stays() {
    local name="$1" log="$2"
    awk '/BeginLevelLoad: Loading level/ { school = ($0 ~ /RALLYSCHOOL/); visits += school }
         school && /QorCarMonitor: car [0-9]+ s:/ { n++; x = $(NF - 5) + 0; z = $(NF - 3) + 0; if (z < 0 || x < -300) off++ }
         END { if (visits < 2 || n == 0 || off > 0) { printf "%d visits, %d places logged, %d off the ground\n", visits, n, off; exit 1 } }' "$log" ||
        fail "$name: the rally school's car does not stay on its ground"
}

# The README's career run: a new career through the school to a whole season and a new contract.
run career "$tmp/career_user" "$tmp/career.log" "$data/scripts/career_run.lua" --frames 150000
want_lines career "$tmp/career.out" \
    '^rally school: paused at [0-9.]+ s: screen [^:]*Pause: \[Resume\], Restart the lesson, ' \
    '^career: rally [0-9]+ run by the rivals alone, the player not started$' \
    "^  career: rally [0-9]+, special 1 finished; the drivers' standings: place [0-9]+, [0-9]+ points?$" \
    "^  career: rally [0-9]+, special [0-9]+ finished; the drivers' standings: place [0-9]+, [1-9][0-9]* points?$" \
    "^career: run [0-9]+ is the same day's next special: no service park, the car recovers on the road \(breakable parts [0-9]+% -> 100%, dirt [0-9]+% -> [0-9]+%\)$" \
    "^  page [0-9]+: Drivers' standings: [0-9]+ [A-Z].* [1-9][0-9]*$" \
    '^  debug menu QOR/Career: Location: Special, Current Rally: FI_STAGE01_EVENING, Current Special: 1, Generate Season Times\(\), ' \
    '^  debug menu QOR/Team: Player Team: [^,]+, Team Mentality: [A-Za-z]+, Copilot Mentality: [A-Za-z]+, Mechanic Skill: [A-Za-z]+, Morale: [0-9]+$' \
    '^  debug menu QOR/Damage: Randomize\(\), Engine: 0\.0[1-9]0, .*Brakes: 0\.0[1-9]0, Tyres: 0\.0[1-9]0, ' \
    '^career: the season driven and a new contract signed; the career is saved where it stands$'
# standings read as points, never as a time
grep -Eq "^  page [0-9]+: Drivers' standings: .*[0-9]{2}'[0-9]{2}\"" "$tmp/career.out" &&
    fail "career: a standings row shows its points as a time"
grep -Eq "^\[(warning|error)\]" "$tmp/career.log" && { fail "career: the log has warnings or errors"; grep -E "^\[(warning|error)\]" "$tmp/career.log" | head -5; }
preview_car_stands career "$tmp/career.log"
school_car_stays career "$tmp/career.log"

# A restart and a retirement: the first special is restarted from its results and starts again
# with the car of its start line, not the one it finished with; the first special of the second
# rally's first day is given up from the pause menu; the day's second special is a retirement
# too, and the career goes on at the service park.
cat > "$tmp/retire.lua" <<LUAEND
QuickStage = { RestartRun = 1, GiveUpRun = 4, Specials = 5 }
dofile("$data/scripts/career_run.lua")
LUAEND
run retire "$tmp/retire_user" "$tmp/retire.log" "$tmp/retire.lua" --frames 150000
want_lines retire "$tmp/retire.out" \
    '^restart the special$' \
    '^career: the special restarted: the car as it stood on the start line \(brakes worn [1-9][0-9]*% at the finish -> 0%, tyres [1-9][0-9]*% -> 0%, body [0-9]+% -> 0%\)$' \
    '^  paused at [^:]+: .*Give up.*; give up$' \
    '^  prompt GuiCareerGiveUp: yes, the special is given up$' \
    "^  career: rally ([0-9]+), special 1 retired; the drivers' standings: " \
    '^  career: rally [0-9]+, special 2 retired too \(the retirement lasts the day\): [0-9.]+ s \+ 60 s penalty$' \
    '^screen service park ' \
    "^  career: rally [0-9]+, special 3 finished; " \
    '^career: 5 specials driven; the career is saved where it stands$'
grep -Eq "^\[(warning|error)\]" "$tmp/retire.log" && fail "retire: the log has warnings or errors"

# A quick season from the home menu, played to its podium.
run season "$tmp/season_user" "$tmp/season.log" "$data/scripts/season_run.lua" --frames 150000
want_lines season "$tmp/season.out" \
    '^screen home, page Solo: "New quick rally" selected$' \
    '^prompt SeasonConf: yes, the season starts$' \
    '^season: rally [0-9]+ run by the rivals alone, the player not started$' \
    "^  season: rally [0-9]+, special 1 finished; the drivers' standings: place [0-9]+, [0-9]+ points?$" \
    '^run 7: ' \
    '^season over: state SeasonPodium, the final drivers. standings: place [0-9]+, [1-9][0-9]* points?$'
grep -Eq "^\[(warning|error)\]" "$tmp/season.log" && fail "season: the log has warnings or errors"

if [[ $failures -ne 0 ]]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "career and season runs: all checks passed"
