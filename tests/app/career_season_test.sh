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
source "$(dirname "${BASH_SOURCE[0]}")/lib_services.sh"
begin_game_test "$1" "$2"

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
play_game career "$work/career_user" "$work/career.log" --script "$data/scripts/career_run.lua" --frames 150000
want_lines career "$work/career.out" \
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
grep -Eq "^  page [0-9]+: Drivers' standings: .*[0-9]{2}'[0-9]{2}\"" "$work/career.out" &&
    fail "career: a standings row shows its points as a time"
clean_log career "$work/career.log"
preview_car_stands career "$work/career.log"
school_car_stays career "$work/career.log"

# A restart and a retirement: the first special is restarted from its results and starts again
# with the car of its start line, not the one it finished with; the first special of the second
# rally's first day is given up from the pause menu; the day's second special is a retirement
# too, and the career goes on at the service park.
cat > "$work/retire.lua" <<LUAEND
QuickStage = { RestartRun = 1, GiveUpRun = 4, Specials = 5 }
dofile("$data/scripts/career_run.lua")
LUAEND
play_game retire "$work/retire_user" "$work/retire.log" --script "$work/retire.lua" --frames 150000
want_lines retire "$work/retire.out" \
    '^restart the special$' \
    '^career: the special restarted: the car as it stood on the start line \(brakes worn [1-9][0-9]*% at the finish -> 0%, tyres [1-9][0-9]*% -> 0%, body [0-9]+% -> 0%\)$' \
    '^  paused at [^:]+: .*Give up.*; give up$' \
    '^  prompt GuiCareerGiveUp: yes, the special is given up$' \
    "^  career: rally ([0-9]+), special 1 retired; the drivers' standings: " \
    '^  career: rally [0-9]+, special 2 retired too \(the retirement lasts the day\): [0-9.]+ s \+ 60 s penalty$' \
    '^screen service park ' \
    "^  career: rally [0-9]+, special 3 finished; " \
    '^career: 5 specials driven; the career is saved where it stands$'
clean_log retire "$work/retire.log"

# A quick season from the home menu, played to its podium.
play_game season "$work/season_user" "$work/season.log" --script "$data/scripts/season_run.lua" --frames 150000
want_lines season "$work/season.out" \
    '^screen home, page Solo: "New quick rally" selected$' \
    '^prompt SeasonConf: yes, the season starts$' \
    '^season: rally [0-9]+ run by the rivals alone, the player not started$' \
    "^  season: rally [0-9]+, special 1 finished; the drivers' standings: place [0-9]+, [0-9]+ points?$" \
    '^run 7: ' \
    '^season over: state SeasonPodium, the final drivers. standings: place [0-9]+, [1-9][0-9]* points?$'
clean_log season "$work/season.log"

end_game_test "career and season runs: all checks passed"
