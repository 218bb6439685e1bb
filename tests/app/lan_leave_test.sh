#!/usr/bin/env bash
# Two LAN races on loopback where one player opens the pause menu mid-race, as a player does
# with the pause button (its input script under data/scripts/):
#  1. Bruno taps the pause button and returns to the main menu: the menu opens over the
#     running race (his race clock goes on behind it), his game leaves the session and quits.
#     Alice's game tells her at once that Bruno left, races on to the finish, and its results
#     name Bruno as having left. Eve watches that race as a spectator: her game too tells at
#     once that Bruno left, from then on her spectator screen neither lists his car nor
#     follows it, and she ends with Alice's results.
#  2. Dario holds the pause button down and gives up: his race ends without a time, his game
#     and Carla's tell it at once, Carla races on to the finish, and both games end with the
#     same results naming Dario as having given up.
# The two races run side by side, each on its own ports, at four times the wall clock's pace
# (a game that cannot keep a faster pace on a loaded machine falls behind the other, and the
# finish check refuses what runs ahead of its own clock by more than its tolerance).
# Usage: lan_leave_test.sh path/to/qor source-dir
set -uo pipefail
qor="$1"
root="$2"
source "$root/tests/app/lib_services.sh"
more_cleanup() { for p in "${watchers[@]+"${watchers[@]}"}"; do kill -9 "$p" 2>/dev/null; done; }
begin_process_test

# wall time a game may take to tell of the other's departure or give-up: the news crosses
# loopback in a frame or two, so this only allows for a loaded machine
max_delay_ms=1000

run_game() { # name, mode, first port, extra...
    local name="$1" mode="$2" port="$3"
    shift 3
    mkdir -p "$work/$name"
    "$qor" --data "$root/data" --lan-ports "$port-$((port + 15))" --lan-address 127.0.0.1 --lan-auto-ready \
        --speed 4 --frames 60000 --user "$work/$name" --log "$work/$name.log" --player "$name" --lan "$mode" "$@" \
        >"$work/$name.out" 2>&1 &
    pids+=($!)
}

# Notes the wall-clock instant (ms) a game's terminal first shows a line holding the text in
# the file given; looked for every 20 ms.
note_when() { # output, text, file
    ( while ! grep -qF -- "$2" "$1" 2>/dev/null; do sleep 0.02; done; date +%s%3N >"$3" ) &
    watchers+=($!)
}
watchers=()

# The joiner of a race, once its host's room exists, with the input script that quits through
# the pause menu; the instants his game shows his quitting and the host's game tells of it go
# into $work/STEM.ms and $work/STEM-seen.ms.
join_race() { # host, quitter, first port, input script, quitter's line, host's line, stem, extra...
    wait_for "$work/$1.out" "lobby: created the room" 20 || fail "$1 created no room"
    run_game "$2" join "$3" --input "$root/data/scripts/$4" "${@:8}"
    note_when "$work/$2.out" "$5" "$work/$7.ms"
    note_when "$work/$1.out" "$6" "$work/$7-seen.ms"
}

# How long after the quitter's game showed his quitting the host's told of it (join_race's
# instants); more than max_delay_ms fails.
check_told() { # host, quitter, what he did, what it is called, stem
    local at seen delay
    at=$(cat "$work/$5.ms" 2>/dev/null)
    seen=$(cat "$work/$5-seen.ms" 2>/dev/null)
    if [[ -n "$at" && -n "$seen" ]]; then
        delay=$((seen - at))
        echo "  $1 was told $2 $3 $delay ms after he did"
        ((delay <= max_delay_ms)) || fail "$1 was told $delay ms after $2 $3"
    else
        fail "no time stamps for $2's $4 ('$at', '$seen')"
    fi
}

base=$(lan_port_base 0)
run_game Alice host "$base" --lan-players 3
run_game Carla host "$((base + 16))"
join_race Alice Bruno "$base" lan_pause_leave.input "lan: you left the race" "Bruno left the race" left --lan-players 3
join_race Carla Dario "$((base + 16))" lan_pause_give_up.input "  you gave up" "  Dario gave up" gave-up
wait_for "$work/Bruno.out" "lobby: joined the room" 30 || fail "Bruno found no room"
run_game Eve join "$base" --lan-players 3 --spectate
note_when "$work/Eve.out" "Bruno left the race" "$work/left-spectator.ms"
for i in 0 1 2 3 4; do
    wait "${pids[$i]}"
    status=$?
    [[ $status -eq 0 ]] || fail "game $i exited with status $status"
done
sleep 0.1 # the watchers' last look
for p in "${watchers[@]}"; do kill "$p" 2>/dev/null; done

for g in Alice Bruno Carla Dario Eve; do
    expect "$work/$g.out" "3, 2, 1, go" "$g's start"
done

# --- 1. Bruno leaves through the pause menu -----------------------------------------------
expect "$work/Bruno.out" "pause menu open at" "the pause menu over Bruno's race"
# the race went on behind the menu: its clock at the closing is past its clock at the opening
opened=$(grep -m1 -o "pause menu open at [0-9:.]*" "$work/Bruno.out" | awk '{print $NF}')
closed=$(grep -m1 -o "pause menu closed at [0-9:.]*" "$work/Bruno.out" | awk '{print $NF}')
to_ms() { awk -F'[:.]' '{ print ($1 * 60 + $2) * 1000 + $3 }' <<<"$1"; }
if [[ -n "$opened" && -n "$closed" ]]; then
    (($(to_ms "$closed") > $(to_ms "$opened"))) || fail "Bruno's race stood still behind the menu ($opened, then $closed)"
else
    fail "Bruno's pause menu was not seen opening and closing ('$opened', '$closed')"
fi
expect "$work/Bruno.out" "lan: you left the race" "Bruno's leaving"
expect "$work/Bruno.out" "lan: left the session" "Bruno's game leaving the session"
expect "$work/Alice.out" "Bruno left the race" "Bruno's departure at Alice's"
grep -q "results, " "$work/Bruno.out" && fail "Bruno, who left, was shown results"
check_told Alice Bruno left leaving left
table() { awk '/^results, /{t=""} /^results, /,0 {if ($0 ~ /^  *[0-9]+\. /) t=t $0 "\n"} END{printf "%s", t}' "$1" |
    sed 's/   <- you$//'; }
ta=$(table "$work/Alice.out")
echo "  Alice's results: $(echo -e "$ta" | tr -s ' ' | paste -sd ';')"
echo -e "$ta" | grep -q "Alice .*[0-9]:[0-9][0-9]\.[0-9]" || fail "Alice's time is not in her results"
echo -e "$ta" | grep -q "Bruno .* left$" || fail "Alice's results do not name Bruno as having left"
# the spectator: told at once; from then on Bruno's car is neither listed nor followed
expect "$work/Eve.out" "you take a spectator's place" "Eve's spectator's place"
at=$(cat "$work/left.ms" 2>/dev/null)
seen=$(cat "$work/left-spectator.ms" 2>/dev/null)
if [[ -n "$at" && -n "$seen" ]]; then
    echo "  Eve was told Bruno left $((seen - at)) ms after he did"
    ((seen - at <= max_delay_ms)) || fail "Eve was told $((seen - at)) ms after Bruno left"
else
    fail "no time stamps for Bruno's leaving at Eve's ('$at', '$seen')"
fi
grep -q "spectator: the list holds .*Bruno" "$work/Eve.out" || fail "Bruno's car was never in Eve's list"
after=$(awk 'index($0, "Bruno left the race") {seen = 1} seen' "$work/Eve.out")
grep -q "the camera follows Bruno's car" <<<"$after" && fail "Eve's camera followed Bruno's car after he left"
grep -q "the list holds .*Bruno" <<<"$after" && fail "Eve's list held Bruno's car after he left"
grep -q "spectator: the list holds Alice$" "$work/Eve.out" || fail "Eve's list never came down to Alice"
te=$(table "$work/Eve.out")
[[ -n "$te" && "$te" == "$ta" ]] || fail "Eve ends with other results than Alice: '$te'"

# --- 2. Dario gives up through the pause menu ---------------------------------------------
expect "$work/Dario.out" "pause menu open at" "the pause menu over Dario's race"
expect "$work/Dario.out" "  you gave up" "Dario's give-up at his own game"
expect "$work/Carla.out" "  Dario gave up" "Dario's give-up at Carla's"
grep -q "Dario left the race" "$work/Carla.out" && fail "Carla was told Dario left the race, not that he gave up"
check_told Carla Dario "gave up" give-up gave-up
tc=$(table "$work/Carla.out")
td=$(table "$work/Dario.out")
echo "  Carla's results: $(echo -e "$tc" | tr -s ' ' | paste -sd ';')"
[[ -n "$tc" && "$tc" == "$td" ]] || fail "the two games end with different results: '$tc' / '$td'"
echo -e "$tc" | grep -q "Carla .*[0-9]:[0-9][0-9]\.[0-9]" || fail "Carla's time is not in the results"
echo -e "$tc" | grep -q "Dario .* given up$" || fail "the results do not name Dario as having given up"

if ((failures)); then
    echo "lan leave: $failures failure(s); the games' output:"
    for f in "$work"/*.out; do echo "== $f"; tail -25 "$f"; done
    exit 1
fi
echo "lan leave: passed"
