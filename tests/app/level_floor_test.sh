#!/usr/bin/env bash
# Every sample level that shows a car outside a race (a car preview's "Car_Position", a placed
# car or the car test level's loader) has a floor under it: the level is run on its own for
# 15 s of game time and every place the car monitor logs is above the floor, with the car on
# its wheels at the end. Levels whose car only a career shows are left to the career run:
# the service park's car is checked by career_season_test.sh on its log; the rally school run
# on its own opens its lessons menu and takes the lesson car out of play within a frame.
# Usage: level_floor_test.sh QOR_BINARY SOURCE_DIR
set -uo pipefail
qor="$1"
src="$2"
data="$src/data"
tmp="$(mktemp -d)"
if [[ -n "${QOR_KEEP_TEST_DIR:-}" ]]; then echo "test folder: $tmp"; else trap 'rm -rf "$tmp"' EXIT; fi

# The floors of the sample levels lie at z = 0 where their cars stand; a car's body origin
# rests up to a few decimetres below its wheels' tops, so a car lower than this has gone
# through the floor (a falling car passes it in under half a second).
lowest_z=-1.0
frames=900            # 15 s: a car without a floor is hundreds of metres down by then
min_places=10         # seconds the car must be watched, so a fall cannot go unseen
career_levels=" MOTORHOMES ALL_RALLYSCHOOL "

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

walked=0
while IFS= read -r plm; do
    level="$(sed -nE 's/^<level name="([^"]+)".*/\1/p' "$plm" | head -n 1)"
    [[ -n "$level" ]] || { fail "$plm: no level name"; continue; }
    if [[ "$career_levels" == *" $level "* ]]; then
        echo "$level: its car is shown by a career (career_season_test.sh)"
        continue
    fi
    walked=$((walked + 1))
    name="${level// /_}"
    mkdir -p "$tmp/user_$name"
    "$qor" --data "$data" --user "$tmp/user_$name" --log "$tmp/$name.log" \
        --level "DATA:/LEVELS/$level/$level.PLM" --frames "$frames" >"$tmp/$name.out" 2>&1
    got=$?
    [[ $got -eq 0 ]] || { fail "$level: exit status $got"; tail -n 5 "$tmp/$name.out"; }
    grep -Eq "^\[(warning|error)\]" "$tmp/$name.log" &&
        { fail "$level: the log has warnings or errors"; grep -E "^\[(warning|error)\]" "$tmp/$name.log" | head -3; }
    # "car N s: ..., at X Y Z, W wheels down"
    report="$(awk -v lowest="$lowest_z" -v want="$min_places" '
        /QorCarMonitor: car [0-9]+ s:/ { n++; z = $(NF - 3) + 0; wheels = $(NF - 2) + 0
                                         if (z < lowest) { low++; if (low == 1) first = $0 } }
        END { printf "%d places, %d below the floor, %d wheels down at the end%s%s\n", n, low, wheels,
                     (low ? ", first: " : ""), first
              exit !(n >= want && low == 0 && wheels > 0) }' "$tmp/$name.log")" ||
        fail "$level: the car does not stand on a floor ($report)"
    echo "$level: $report"
done < <(grep -lE 'Va2Showroom|/CARS/|_CAR\.PPF|QorDebugVehicleLoader' "$data"/levels/*.plm "$data"/levels/*/*.plm | sort)

[[ $walked -gt 0 ]] || fail "no level showing a car was found under $data/levels"
if [[ $failures -ne 0 ]]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "every level showing a car has a floor under it: $walked levels walked"
