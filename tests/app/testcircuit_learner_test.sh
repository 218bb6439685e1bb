#!/usr/bin/env bash
# The AI test circuit as a developer tunes the AI on it: the AI drives the car lap after lap,
# the racing settings' browser switches the car's learner and path recorder on and off, the
# learner steps two of the AI manager's settings one combination a lap and reports the runs
# with the best by time and by steering error, and the recorder hands the path it recorded to
# the store of recorded paths.
# Usage: testcircuit_learner_test.sh QOR_BINARY SOURCE_DIR
set -uo pipefail
qor="$1"
src="$2"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/user"
failures=0
source "$src/tests/app/lib_services.sh"
expect_log() {
    grep -Fq -- "$1" "$tmp/qor.log" || fail "the log has no line with '$1'"
}

"$qor" --data "$src/data" --user "$tmp/user" --log "$tmp/qor.log" --editor --level DATA:/LEVELS/TESTCIRCUIT/TESTCIRCUIT.PLM \
    --script "$src/data/scripts/testcircuit.lua" --input "$src/data/scripts/testcircuit.input" --frames 10000 \
    >"$tmp/out" 2>"$tmp/err"
status=$?
[[ $status -eq 0 ]] || { fail "exit status $status"; tail -5 "$tmp/err"; }
grep -q "levels loaded: .*TESTCIRCUIT" "$tmp/out" || fail "the summary names no TESTCIRCUIT level"
expect_log "test circuit: the AI drives the car"
# the browser's steps (data/scripts/testcircuit.input): learning and recording on at 10 s,
# recording off at 30 s, learning off at 150 s
expect_log "Va2Learner: LearnerCar learns: 2 tuned setting(s)"
expect_log "Va2PathRecorder: LearnerCar records its path, a point every 0.250 s"
grep -Fq "LearnerCar learns" "$tmp/qor.log" ||
    echo "(the input file walks the browser by its lines: did the car's groups in the racing setting tree change?)"

# The circuit (data/levels/testcircuit/make_testcircuit.py): an oval round (0, -150) of two
# 50 m straights 40 m apart along Y joined by half circles of 20 m, driven counter-clockwise;
# the start line across the right straight at y = -150.
lap_m=225.66
on_the_oval='function d(x, y,   c) { if (y > -125) c = -125; else if (y < -175) c = -175; else return (x < 0 ? -x : x) - 20
                                    return sqrt(x * x + (y - c) * (y - c)) - 20 }'

# --- the recorder's hand-over: one entry of the car (its uid in the level is 1100), a point
# each 0.25 s from 638 to 1802 frames of 1/60 s (19.4 s: 77 points, give or take one for
# where the sampling falls), every one on the circuit
entry="$(grep -m1 'Va2PathRecorder: LearnerCar stopped recording' "$tmp/qor.log")"
if [[ -z "$entry" ]]; then
    fail "the recorder handed nothing to the store"
else
    grep -q "entry 1 of the recorded path store, actor 1100, " <<<"$entry" || fail "not the store's first entry of the car: $entry"
    read -r n x0 y0 z0 x1 y1 z1 <<<"$(sed -E 's/.* ([0-9]+) points from ([-0-9.]+) ([-0-9.]+) ([-0-9.]+) to ([-0-9.]+) ([-0-9.]+) ([-0-9.]+)$/\1 \2 \3 \4 \5 \6 \7/' <<<"$entry")"
    awk -v n="$n" 'BEGIN { exit !(n >= 76 && n <= 78) }' || fail "$n points recorded in 19.4 s at one each 0.25 s: $entry"
    awk -v x0="$x0" -v y0="$y0" -v z0="$z0" -v x1="$x1" -v y1="$y1" -v z1="$z1" "$on_the_oval"'
        BEGIN { a = d(x0, y0); b = d(x1, y1)
                exit !(a > -3 && a < 3 && b > -3 && b < 3 && z0 > 0 && z0 < 2 && z1 > 0 && z1 < 2) }' ||
        fail "the recorded path's ends are not on the circuit: $entry"
fi
[[ $(grep -c 'Va2PathRecorder: LearnerCar stopped recording' "$tmp/qor.log") -eq 1 ]] || fail "more than one recording stopped"

# --- the learner's report
report="$tmp/user/LearnerReport.txt"
if [[ ! -f "$report" ]]; then
    fail "no learner report in the user folder"
    echo "testcircuit learner: $failures failure(s)"
    exit 1
fi
mapfile -t text <"$report"
runs=()
for line in "${text[@]}"; do
    [[ -z "$line" ]] && break
    runs+=("$line")
done
count=${#runs[@]}
# a run line: the tuned values as the setting tree holds them, the error with two decimals,
# the time as minutes:seconds.milliseconds, none of the three padded
line_re='^Values :\(([-0-9]+\.[0-9]{6}),([-0-9]+\.[0-9]{6})\) Error :([0-9]+\.[0-9]{2}) Time :(0|[1-9][0-9]*):(0|[1-9][0-9]?)\.(0|[1-9][0-9]{0,2})$'
for line in "${runs[@]}"; do
    [[ "$line" =~ $line_re ]] || fail "a run line not as the report writes it: '$line'"
done

# The values: the AI manager's own settings of the circuit start at 0.5 s (ForecastTime) and
# 12 m (MinForecastDist); the learner steps them under "AIMgr" (the car drives with the
# manager's settings) from 0.25 by 0.25 below 1, and from 8 by 4 below 20, the first counting
# fastest. The first lap event only starts the timing and steps 0.5 to 0.75, so the runs go:
# 0.75 with 12; 1.0 is not below 1: back to 0.25 and 12 steps to 16; 0.5, 0.75 with 16; then
# both wrap (20 is not below 20) to 0.25 with 8; 0.5, 0.75 with 8; 0.25 with 12.
expected=("0.750000,12.000000" "0.250000,16.000000" "0.500000,16.000000" "0.750000,16.000000"
    "0.250000,8.000000" "0.500000,8.000000" "0.750000,8.000000" "0.250000,12.000000")
# six laps of about 22 s from the first lap event under the learner (about 26 s) to 150 s
((count >= 5 && count <= 7)) || fail "$count runs measured in the laps between 26 s and 150 s (5 to 7)"
for ((i = 0; i < count && i < ${#expected[@]}; i++)); do
    values="$(sed -E 's/^Values :\(([^)]*)\).*/\1/' <<<"${runs[$i]}")"
    [[ "$values" == "${expected[$i]}" ]] || fail "run $((i + 1)) ran with ($values), not (${expected[$i]})"
done

# The times against the car's own moves: the car's place once a second gives the seconds
# in which it crossed the start line (going +Y on the right straight), and the runs are the
# laps between the crossings from 10 s (learning on) to 150 s (off), each to within the
# second either end is known to.
mapfile -t crossings < <(sed -nE 's/.*QorCarMonitor: car ([0-9]+) s: .* at ([-0-9.]+) ([-0-9.]+) [-0-9.]+, .*/\1 \2 \3/p' "$tmp/qor.log" |
    awk '{ if (seen && $2 > 0 && py < -150 && $3 >= -150) print $1; py = $3; seen = 1 }')
laps=()
for c in "${crossings[@]}"; do ((c > 10 && c <= 150)) && laps+=("$c"); done
((${#laps[@]} == count + 1)) ||
    fail "${#laps[@]} start-line crossings between 10 s and 150 s (${laps[*]}), for $count runs"
for ((i = 0; i < count; i++)); do
    [[ "${runs[$i]}" =~ $line_re ]] || continue
    ms=$((BASH_REMATCH[4] * 60000 + BASH_REMATCH[5] * 1000 + BASH_REMATCH[6]))
    error="${BASH_REMATCH[3]}"
    awk -v ms="$ms" -v len="$lap_m" 'BEGIN { v = len / (ms / 1000) * 3.6; exit !(v > 10 && v < 150) }' ||
        fail "run $((i + 1)): a lap of $lap_m m in $ms ms"
    if ((i + 1 < ${#laps[@]})); then
        awk -v ms="$ms" -v s="$((laps[i + 1] - laps[i]))" 'BEGIN { d = ms / 1000 - s; exit !(d > -1.5 && d < 1.5) }' ||
            fail "run $((i + 1)) took $ms ms, the car's lap $((laps[i + 1] - laps[i])) s"
    fi
    # the steering error: the heading error's size summed once a frame (1/60 s), each at most pi
    awk -v e="$error" -v ms="$ms" 'BEGIN { exit !(e > 0 && e <= 3.1416 * 60 * ms / 1000) }' ||
        fail "run $((i + 1)): a steering error of $error over $ms ms"
done

# The best runs: the shortest time and the smallest error sum, the earlier of equal runs.
best_time="" best_error="" t_min="" e_min=""
for line in "${runs[@]}"; do
    [[ "$line" =~ $line_re ]] || continue
    ms=$((BASH_REMATCH[4] * 60000 + BASH_REMATCH[5] * 1000 + BASH_REMATCH[6]))
    if [[ -z "$t_min" ]] || ((ms < t_min)); then t_min=$ms best_time="$line"; fi
    if [[ -z "$e_min" ]] || awk -v a="${BASH_REMATCH[3]}" -v b="$e_min" 'BEGIN { exit !(a < b) }'; then
        e_min="${BASH_REMATCH[3]}" best_error="$line"
    fi
done
tail_text="$(printf '%s\n' "${text[@]:count}")"
want_text="$(printf '\nBest Time :\n\n%s\n\nBest Error Sum :\n\n%s\n' "$best_time" "$best_error")"
[[ "$tail_text" == "$want_text" ]] ||
    fail "the report's best sections are not the best runs: got
$tail_text
wanted
$want_text"
expect_log "Va2Learner: LearnerCar stops learning after $count measured run(s)"
# the laps after learning went off are no runs: the report stands as learning left it
expect_log "Va2Learner: report of $count run(s) written to $report"

[[ $failures -eq 0 ]] && echo "testcircuit learner: all checks passed ($count runs, $n recorded points)"
exit $((failures > 0))
