#!/usr/bin/env bash
# Three games race over a LAN session; the host's game dies mid-race and one of the two
# others runs slowly (stopped for a moment several times a second, as on a busy machine).
# The next player in the host's slot order takes the room over in both games, both race on
# to the finish, and both end with the same results: each finisher's own time, and the host
# named as having left.
# Usage: lan_host_loss_test.sh path/to/qor source-dir
set -uo pipefail
qor="$1"
root="$2"
source "$root/tests/app/lib_services.sh"
slow_pid=""
more_cleanup() { [[ -n "$slow_pid" ]] && kill "$slow_pid" 2>/dev/null; }
begin_process_test

base=$(lan_port_base 5)
common=(--data "$root/data" --lan-ports "$base-$((base + 15))" --lan-address 127.0.0.1 --lan-auto-ready
    --lan-players 3 --speed 4)
run_game() { # name, mode
    mkdir -p "$work/$1"
    "$qor" "${common[@]}" --user "$work/$1" --log "$work/$1.log" --frames 60000 --player "$1" --lan "$2" \
        >"$work/$1.out" 2>&1 &
    pids+=($!)
}

run_game Alice host
alice_pid=${pids[-1]}
wait_for "$work/Alice.out" "lobby: created the room" 20 || fail "Alice created no room"
run_game Bruno join
bruno_pid=${pids[-1]}
wait_for "$work/Bruno.out" "lobby: joined the room" 30 || fail "Bruno found no room"
run_game Carla join
carla_pid=${pids[-1]}
for g in Alice Bruno Carla; do
    wait_for "$work/$g.out" "3, 2, 1, go" 90 || fail "$g never started the race"
done
# Carla's game runs slowly from here on: stopped 60 ms in every 150 ms
( while kill -STOP "$carla_pid" 2>/dev/null; do sleep 0.06; kill -CONT "$carla_pid" 2>/dev/null; sleep 0.09; done ) &
slow_pid=$!
sleep 8
kill -9 "$alice_pid" 2>/dev/null # the host's game dies without a word
wait "$bruno_pid"
status=$?
[[ $status -eq 0 ]] || fail "Bruno's game exited with status $status"
kill "$slow_pid" 2>/dev/null
slow_pid=""
kill -CONT "$carla_pid" 2>/dev/null
wait "$carla_pid"
status=$?
[[ $status -eq 0 ]] || fail "Carla's game exited with status $status"

# the next player in the host's slot order took over, the same in both games
for g in Bruno Carla; do
    grep -q "host of slot 0 left: slot 1 takes over" "$work/$g.log" || fail "$g did not hand the room to slot 1"
    expect "$work/$g.out" "results, " "$g's results"
done
table() { # the last results table a game showed, without the local mark
    awk '/^results, /{t=""} /^results, /,0 {if ($0 ~ /^  *[0-9]+\. /) t=t $0 "\n"} END{printf "%s", t}' "$1" |
        sed 's/   <- you$//'
}
tb=$(table "$work/Bruno.out")
tc=$(table "$work/Carla.out")
echo "  Bruno's results: $(echo -e "$tb" | tr -s ' ' | paste -sd ';')"
echo "  Carla's results: $(echo -e "$tc" | tr -s ' ' | paste -sd ';')"
[[ -n "$tb" && "$tb" == "$tc" ]] || fail "the two games end with different results"
# Bruno raced at full pace to the finish; Carla's slow game finishes late or, past the
# minute after the first finish, with no time: in both tables alike
echo -e "$tb" | grep -q "Bruno .*[0-9]:[0-9][0-9]\.[0-9]" || fail "Bruno's time is not in the results"
echo -e "$tb" | grep -q "Carla " || fail "Carla is not in the results"
echo -e "$tb" | grep -q "Alice .* left$" || fail "Alice, who left, is not named as having left"
grep -q "results updated" "$work/Bruno.out" "$work/Carla.out" && echo "  (a late finish updated a table)"
# each finish a game weighed was weighed against its race clock, the host's loss past, and
# counted; the slow game took the finish of the game that kept the pace
for g in Bruno Carla; do
    grep -h "QorRPC: finish of slot" "$work/$g.log" | sed 's/.*QorRPC: /  '"$g"': /'
    grep "QorRPC: finish of slot" "$work/$g.log" | grep -v "race clock [0-9][0-9]* ms .*: plausible$" |
        grep -q . && fail "$g refused a finish, or weighed one without its race clock"
done
grep -q "QorRPC: finish of slot 1 .*: [1-9][0-9]* ms claimed, race clock [0-9][0-9]* ms .*: plausible$" "$work/Carla.log" ||
    fail "Carla did not weigh Bruno's time against her race clock and take it"

if ((failures)); then
    echo "lan host loss: $failures failure(s); the games' output:"
    for f in "$work"/*.out; do echo "== $f"; tail -25 "$f"; done
    exit 1
fi
echo "lan host loss: passed"
