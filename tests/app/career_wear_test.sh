#!/usr/bin/env bash
# Plays the sample season's career twice with data/scripts/career_wear.lua: once with the
# service park's repairs (the mechanics' choice), once with nothing ever repaired, so that the
# car carries its wear from special to special through each rally. Prints both side by side,
# special by special: stage time, respawns, the gears the HUD showed once a second, and the
# wear of the eight repairable parts as the repair screen shows it on the start line.
# Checks that the unrepaired car starts each special with the wear the repair screen showed
# after the last one, and that its wear costs it the pace worn parts cost a real car:
# at most a quarter of the heaviest wear the screen shows (on top of half a percent for the
# drive's own scatter), and no more trips off the road than the repaired car.
# The quarter: a bald tyre grips at worst about a third less (worn tyres on a wet road brake
# about half as far again), and a car's speed through a bend goes with the square root of its
# grip: a fifth more time in the bends; the sample engine at the end of its life makes 40 %
# less torque, and the time on a straight goes with power to the minus one third: a fifth
# more time. Either way wear costs pace in proportion to the wear, up to about a fifth of
# the stage time when worn out: tyres shown at 8 % (one special's wear) cost at most 2 %.
# About 40 s of wall time.
# Usage: career_wear_test.sh QOR_BINARY SOURCE_DIR
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib_services.sh"
begin_game_test "$1" "$2"

# name | QuickStage table's Lua text: runs the season, its terminal in $work/<name>.out
play() {
    local name="$1" settings="$2"
    printf 'QuickStage = %s\ndofile("%s/scripts/career_wear.lua")\n' "$settings" "$data" > "$work/$name.lua"
    play_game "$name" "$work/$name" "$work/$name.log" --script "$work/$name.lua" --frames 150000
    clean_log "$name" "$work/$name.log"
}
play repaired '{}' &
play unrepaired '{Repairs = false}' &
wait
grep -q '^service park: the mechanics. choice' "$work/repaired.out" || fail "repaired: the mechanics repaired nothing"
grep -q '^service park: no repair, the car goes out as it came in' "$work/unrepaired.out" ||
    fail "unrepaired: the service park was not left without repairs"

# one line per special: run, rally, special, seconds, respawns, first-gear samples, samples,
# the heaviest wear on the start line (%), the start line's wear and the finish's, as shown
table() {
    awk '/^wear: run / {
        run = $3 + 0; rally = $5; special = $7 + 0; sub(/:$/, "", $8)
        split($8, t, ":"); seconds = t[1] * 60 + t[2]
        respawns = $10 + 0
        first = 0; samples = 0
        line = $0
        g = line; sub(/^.* gears /, "", g); sub(/;.*$/, "", g)
        n = split(g, gs, " ")
        for (k = 1; k <= n; k++) { split(gs[k], kv, "="); samples += kv[2]; if (kv[1] == "1") first = kv[2] }
        start = line; sub(/^.*on the start line /, "", start); sub(/; at the finish.*$/, "", start)
        finish = line; sub(/^.*at the finish /, "", finish)
        heaviest = 0; m = split(start, ps, ", ")
        for (k = 1; k <= m; k++) { v = ps[k]; sub(/^[a-z]+ /, "", v); sub(/%$/, "", v); if (v + 0 > heaviest) heaviest = v + 0 }
        printf "%d|%s|%d|%.3f|%d|%d|%d|%d|%s|%s\n", run, rally, special, seconds, respawns, first, samples, heaviest, start, finish
    }' "$1"
}
table "$work/repaired.out" > "$work/repaired.tab"
table "$work/unrepaired.out" > "$work/unrepaired.tab"
[[ $(wc -l < "$work/repaired.tab") -eq 7 ]] || fail "repaired: $(wc -l < "$work/repaired.tab") specials told, not the season's 7"
[[ $(wc -l < "$work/unrepaired.tab") -eq 7 ]] ||
    fail "unrepaired: $(wc -l < "$work/unrepaired.tab") specials told, not the season's 7"

echo "special          | with repairs: time, respawns, 1st gear/samples | without repairs: time, respawns, 1st gear/samples | wear on the start line without repairs (as the repair screen shows it)"
join -t '|' -j 1 "$work/repaired.tab" "$work/unrepaired.tab" | sort -t '|' -k1,1n |
    awk -F '|' '{ printf "rally %s special %d | %8.3f s, %2d, %3d/%3d | %8.3f s, %2d, %3d/%3d | %s\n",
                  $2, $3, $4, $5, $6, $7, $13, $14, $15, $16, $18 }'
echo "(with repairs the start line shows the wear left after the mechanics' choice:"
awk -F '|' '{ printf "  rally %s special %d: %s\n", $2, $3, $9 }' "$work/repaired.tab"
echo ")"

# the unrepaired car starts each special as the last one left it (the same rally), and the
# repair screen showed that wear: what it shows is what the car drives with
awk -F '|' 'NR > 1 && $2 == rally && $9 != finish { printf "rally %s special %d starts with %s, the last special left %s\n", $2, $3, $9, finish; bad = 1 }
            { rally = $2; finish = $10 }
            END { exit bad }' "$work/unrepaired.tab" > "$work/carried.txt" ||
    fail "unrepaired: a special does not start with the wear the last one left: $(cat "$work/carried.txt")"
awk -F '|' '$8 > 0 { worn = 1 } END { exit !worn }' "$work/unrepaired.tab" ||
    fail "unrepaired: no special started with any wear"

# the pace: the unrepaired car's time against the repaired car's on the same special
join -t '|' -j 1 "$work/repaired.tab" "$work/unrepaired.tab" |
    awk -F '|' '{
        allowed = 0.005 + $17 / 100 / 4
        lost = $13 / $4 - 1
        if (lost > allowed)
            printf "rally %s special %d: %.1f %% slower than repaired (%.3f s against %.3f s) with %d %% the heaviest wear shown: more than the %.1f %% a real car would lose\n",
                $2, $3, 100 * lost, $13, $4, $17, 100 * allowed
        if ($14 > $5)
            printf "rally %s special %d: put back on the road %d times, the repaired car %d times, with %d %% the heaviest wear shown\n",
                $2, $3, $14, $5, $17
    }' > "$work/pace.txt"
if [[ -s "$work/pace.txt" ]]; then
    while read -r line; do fail "unrepaired: $line"; done < "$work/pace.txt"
fi

end_game_test "career wear: all checks passed"
