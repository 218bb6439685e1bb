#!/usr/bin/env bash
# Two games race over a LAN session and a third watches them as a spectator: it takes a
# spectator's place in the lobby, gets ready like anyone, and during the race the spectator
# screen steps from one racer to the other every 20 s. Each car followed is the full model of
# its player's car, swapped in for the light car that races in the spectator's game, and it
# is a car of the race (never one left standing by an earlier swap). The spectator's HUD
# follows the watched player without an error, and every game ends with the same results.
# Usage: lan_spectator_test.sh path/to/qor source-dir
set -uo pipefail
qor="$1"
root="$2"
source "$root/tests/app/lib_services.sh"
begin_process_test

base=$(lan_port_base 13)
common=(--data "$root/data" --lan-ports "$base-$((base + 15))" --lan-address 127.0.0.1 --lan-auto-ready
    --lan-players 3 --speed 10 --frames 60000)
run_game() { # name, mode, extra...
    local name="$1" mode="$2"
    shift 2
    mkdir -p "$work/$name"
    "$qor" "${common[@]}" --user "$work/$name" --log "$work/$name.log" --player "$name" --lan "$mode" "$@" \
        >"$work/$name.out" 2>&1 &
    pids+=($!)
}

run_game Alice host
wait_for "$work/Alice.out" "lobby: created the room" 20 || fail "Alice created no room"
run_game Bruno join
wait_for "$work/Bruno.out" "lobby: joined the room" 30 || fail "Bruno found no room"
run_game Chloe join --spectate
for i in 0 1 2; do
    wait "${pids[$i]}"
    status=$?
    [[ $status -eq 0 ]] || fail "game $i exited with status $status"
done

expect "$work/Chloe.out" "you take a spectator's place" "the spectator's place taken"
grep -q "Chloe.*Ctrl = Spectator" "$work/Alice.log" || fail "the host never saw Chloe as a spectator"
for g in Alice Bruno; do
    expect "$work/Chloe.out" "spectator: the camera follows $g's car (its full model)" "$g's full model followed"
    grep -q "Spectator: $g's car is followed in its full model" "$work/Chloe.log" ||
        fail "$g's car was never swapped for its full model"
done
expect "$work/Chloe.out" "spectator: next car" "the spectator screen's next car"
expect "$work/Chloe.out" "spectator: previous car" "the spectator screen's previous car"
grep -q "a car out of the race" "$work/Chloe.out" && fail "the camera followed a car out of the race"
grep -q "Manage of QorHUD" "$work/Chloe.log" && fail "the spectator's HUD failed a frame"
grep -q "has no label 'J" "$work/Chloe.log" && fail "a player arrow was asked for a player who has none"

table() { # the last results table a game showed, without the local mark
    awk '/^results, /{t=""} /^results, /,0 {if ($0 ~ /^  *[0-9]+\. /) t=t $0 "\n"} END{printf "%s", t}' "$1" |
        sed 's/   <- you$//'
}
ta=$(table "$work/Alice.out")
tc=$(table "$work/Chloe.out")
echo "  Alice's results: $(echo -e "$ta" | tr -s ' ' | paste -sd ';')"
echo "  Chloe's results: $(echo -e "$tc" | tr -s ' ' | paste -sd ';')"
[[ -n "$ta" && "$ta" == "$tc" ]] || fail "the spectator ends with other results than the host"
for g in Alice Bruno; do
    echo -e "$tc" | grep -q "$g .*[0-9]:[0-9][0-9]\.[0-9]" || fail "$g's time is not in the spectator's results"
done
echo -e "$tc" | grep -q "Chloe" && fail "the spectator has a line in the results"

if ((failures)); then
    for g in Alice Bruno Chloe; do
        echo "--- $g"
        tail -n 25 "$work/$g.out"
    done
    echo "$failures check(s) failed"
    exit 1
fi
echo "lan spectator: all checks passed"
