#!/usr/bin/env bash
# Plays a hot-seat race of three players from the home menu to its standings with
# data/scripts/hot_seat_race.lua and checks what the terminal tells: the three seats taken,
# each player's turn driven in order with the HUD naming whose turn it is and showing an arrow
# for each player who drove before, the ranking board after each turn, the last board holding
# every player's time, and the way back to the menus after the last turn. About 10 s.
# Usage: hot_seat_race_test.sh QOR_BINARY SOURCE_DIR
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib_services.sh"
begin_game_test "$1" "$2"

play_game hot_seat "$work/user" "$work/hot_seat.log" --script "$data/scripts/hot_seat_race.lua" --frames 150000
out="$work/hot_seat.out"
want_lines hot_seat "$out" \
    '^  players: .*; seat 2 taken$' \
    '^  players: .*; seat 3 taken$' \
    '^hot seat: the stage DATA:/LEVELS/FI_STAGE01/FI_STAGE01.PLM loads for 3 players$' \
    '^turn 1 of 3: .*: start the stage$' \
    '^  3, 2, 1, go: the AI driver drives; HUD: turn of P1 \(panel J1\), arrows none$' \
    '^turn 2 of 3: ' \
    '^  [0-9]+ s: HUD: turn of P2 \(panel J2\), arrows J1$' \
    '^turn 3 of 3: ' \
    '^  [0-9]+ s: HUD: turn of P3 \(panel J3\), arrows J1, J2$' \
    '^  ranking board after turn 3: ' \
    '^hot seat over: 3 turns driven, back in the menus '
# the turns come in order, each finished before the next starts, and a board after each
order="$(grep -Eo '^(turn [0-9]|  finish|  ranking board after turn [0-9])' "$out" | tr -s ' ' | tr '\n' ',')"
[[ "$order" == "turn 1, finish, ranking board after turn 1,turn 2, finish, ranking board after turn 2,turn 3, finish, ranking board after turn 3," ]] ||
    fail "the turns, finishes and boards come as: $order"
# the last board shows every player's stage time (m'ss"mmm)
last="$(grep '^  ranking board after turn 3: ' "$out")"
n=0
while read -r seconds; do
    n=$((n + 1))
    shown="$(awk -v s="$seconds" 'BEGIN { ms = int(s * 1000 + 0.5); printf "%02d'"'"'%02d\"%03d", int(ms / 60000), int(ms / 1000) % 60, ms % 1000 }')"
    [[ "$last" == *"$shown"* ]] || fail "the last board does not show turn $n's time $shown"
done < <(sed -n 's/^  finish: stage time \([0-9.]*\) s$/\1/p' "$out")
[[ $n -eq 3 ]] || fail "$n turns finished, not 3"
# each board tells its rows as the player reads them (place, name, time, gap to the first; a
# player yet to drive without a place), none of the race HUD's texts
want_lines hot_seat "$out" \
    '^  ranking board after turn 1: 1\. [^,]+ [0-9]{2}'"'"'[0-9]{2}"[0-9]{3}, -\. [^,]+, -\. [^,]+$' \
    '^  ranking board after turn 3: 1\. [^,]+ [0-9]{2}'"'"'[0-9]{2}"[0-9]{3}, 2\. [^,]+ \(\+[0-9'"'"'"]+\), 3\. [^,]+ \(\+[0-9'"'"'"]+\)$'
grep -E '^  ranking board after' "$out" | grep -Eq 'KMPH|X1000|\|' && fail "a ranking board line holds the HUD's texts"
clean_log hot_seat "$work/hot_seat.log"

end_game_test "hot seat race: all checks passed"
