#!/usr/bin/env bash
# Three games race over a LAN session and a fourth watches them as a spectator: it takes a
# spectator's place in the lobby, gets ready like anyone, and during the race the spectator
# screen steps from one racer to the next every 20 s, while the player also presses its
# previous-car and next-car buttons in seeded bursts on consecutive frames. Dario leaves the
# race through the pause menu, later Alice, the host, does the same. Each car followed is the
# full model of its player's car, swapped in for the light car that races in the spectator's
# game, and it is a car of the race (never one left standing by an earlier swap). From the
# moment a player's departure is told, the spectator's list no longer holds his car and the
# camera never follows it again, whatever the buttons do. The spectator's HUD follows the
# watched player without an error, and the spectator ends with the same results as Bruno, who
# raced to the finish.
# Usage: lan_spectator_test.sh path/to/qor source-dir
set -uo pipefail
qor="$1"
root="$2"
source "$root/tests/app/lib_services.sh"
begin_process_test

base=$(lan_port_base 13)
common=(--data "$root/data" --lan-ports "$base-$((base + 15))" --lan-address 127.0.0.1 --lan-auto-ready
    --lan-players 4 --speed 10 --frames 60000)
run_game() { # name, mode, extra...
    local name="$1" mode="$2"
    shift 2
    mkdir -p "$work/$name"
    "$qor" "${common[@]}" --user "$work/$name" --log "$work/$name.log" --player "$name" --lan "$mode" "$@" \
        >"$work/$name.out" 2>&1 &
    pids+=($!)
}

# Dario leaves through the pause menu (its script, a minute later: the spectator screen steps
# through three cars first), then the host does the same 30 s after him.
leave_after() { awk -v d="$1" '/^[0-9]/ { $1 += d } { print }' "$root/data/scripts/lan_pause_leave.input"; }
leave_after 3600 >"$work/racer_leave.input"
leave_after 5400 >"$work/host_leave.input"
# The spectator's buttons: from just after the start, a burst of 12 presses every 150 frames,
# each press of the previous-car (18) or next-car (19) button on the frame after the last;
# the same burst twice in a row needs a frame's release between.
seed=20261218
RANDOM=$seed
{
    echo "# seeded spectator presses ($seed)"
    for ((start = 900; start < 9000; start += 150)); do
        f=$start
        held=""
        for ((k = 0; k < 12; k++)); do
            ev=$((RANDOM % 2 ? 19 : 18))
            if [[ "$ev" == "$held" ]]; then
                echo "$f $held 0"
                f=$((f + 1))
            elif [[ -n "$held" ]]; then
                echo "$f $held 0"
            fi
            echo "$f $ev 32768"
            held=$ev
            f=$((f + 1))
        done
        echo "$f $held 0"
    done
} >"$work/spectator.input"

run_game Alice host --input "$work/host_leave.input"
wait_for "$work/Alice.out" "lobby: created the room" 20 || fail "Alice created no room"
run_game Bruno join
wait_for "$work/Bruno.out" "lobby: joined the room" 30 || fail "Bruno found no room"
run_game Dario join --input "$work/racer_leave.input"
wait_for "$work/Dario.out" "lobby: joined the room" 30 || fail "Dario found no room"
run_game Chloe join --spectate --input "$work/spectator.input"
for i in 0 1 2 3; do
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
# The screen's own step every 20 s: while two cars or more race, at least one such step is
# told (which way it went depends on where the presses left the camera, and a slow game may
# see both leavers go after one or two steps; the buttons' directions are the screen's unit
# tests').
grep -Eq "spectator: (next|previous) car" "$work/Chloe.out" || fail "the spectator screen never stepped to another car"
grep -q "a car out of the race" "$work/Chloe.out" && fail "the camera followed a car out of the race"
grep -q "Manage of QorHUD" "$work/Chloe.log" && fail "the spectator's HUD failed a frame"
grep -q "has no label 'J" "$work/Chloe.log" && fail "a player arrow was asked for a player who has none"
follows=$(grep -c "spectator: the camera follows" "$work/Chloe.out")
echo "  the spectator's camera changed cars $follows times"
((follows >= 20)) || fail "the spectator's presses moved the camera only $follows times"

# Each leaver: in the list before he left; from the line telling his departure on, neither in
# the list nor followed.
for g in Dario Alice; do
    expect "$work/$g.out" "lan: you left the race" "$g's leaving"
    expect "$work/Chloe.out" "$g left the race" "$g's departure told to the spectator"
    grep -q "spectator: the list holds .*$g" "$work/Chloe.out" || fail "$g's car was never in the spectator's list"
    after=$(awk -v g="$g left the race" 'index($0, g) {seen = 1} seen' "$work/Chloe.out")
    late_follows=$(grep -c "the camera follows $g's car" <<<"$after")
    late_lists=$(grep -c "the list holds .*$g" <<<"$after")
    echo "  after $g left: $late_follows follow(s) of his car, $late_lists list(s) holding it"
    ((late_follows == 0)) || fail "the camera followed $g's car $late_follows time(s) after he left"
    ((late_lists == 0)) || fail "the spectator's list held $g's car after he left"
done
grep -q "spectator: the list holds Bruno$" "$work/Chloe.out" || fail "the spectator's list never came down to Bruno"
grep -q "Bruno left the race" "$work/Chloe.out" && fail "Bruno, who raced on, was told as gone"

table() { # the last results table a game showed, without the local mark
    awk '/^results, /{t=""} /^results, /,0 {if ($0 ~ /^  *[0-9]+\. /) t=t $0 "\n"} END{printf "%s", t}' "$1" |
        sed 's/   <- you$//'
}
tb=$(table "$work/Bruno.out")
tc=$(table "$work/Chloe.out")
echo "  Bruno's results: $(echo -e "$tb" | tr -s ' ' | paste -sd ';')"
echo "  Chloe's results: $(echo -e "$tc" | tr -s ' ' | paste -sd ';')"
[[ -n "$tb" && "$tb" == "$tc" ]] || fail "the spectator ends with other results than Bruno"
echo -e "$tc" | grep -q "Bruno .*[0-9]:[0-9][0-9]\.[0-9]" || fail "Bruno's time is not in the spectator's results"
for g in Alice Dario; do
    echo -e "$tc" | grep -q "$g .* left$" || fail "the spectator's results do not name $g as having left"
done
echo -e "$tc" | grep -q "Chloe" && fail "the spectator has a line in the results"

if ((failures)); then
    for g in Alice Bruno Dario Chloe; do
        echo "--- $g"
        tail -n 25 "$work/$g.out"
    done
    echo "$failures check(s) failed"
    exit 1
fi
echo "lan spectator: all checks passed"
