#!/usr/bin/env bash
# Strangers who never become members cannot keep a player out of a LAN room, nor grow the game.
# 1. A squatter holds eight connections from one socket that never say hello, each made again
#    as soon as the host closes it, while a player joins: the player finds the room, joins and
#    both race to the same results; the host's log of the squat stays short.
# 2. Seven connections send 1 MB and 48 KB packets before their hello (up to 256 MB each) at a
#    host in its lobby: the host stays under 200 MB, gives back what they held once they are
#    gone, and a player still joins; she has the host's name, and the room shows her as
#    "Carla (2)".
# Usage: lan_strangers_test.sh path/to/qor path/to/qor_net_forger source-dir
set -uo pipefail
qor="$1"
forger="$2"
root="$3"
source "$root/tests/app/lib_services.sh"
begin_process_test

base=$(lan_port_base 21)
common=(--data "$root/data" --lan-address 127.0.0.1 --lan-auto-ready --lan-players 2)
run_game() { # name, mode, ports, extra...
    local name="$1" mode="$2" ports="$3"
    shift 3
    mkdir -p "$work/$name"
    "$qor" "${common[@]}" --lan-ports "$ports" --user "$work/$name" --log "$work/$name.log" --player "$name" \
        --lan "$mode" "$@" >"$work/$name.out" 2>&1 &
    pids+=($!)
}
rss_mb() { awk '/^VmRSS:/ { printf "%d", $2 / 1024 }' "/proc/$1/status" 2>/dev/null; }
table() { awk '/^results, /{t=""} /^results, /,0 {if ($0 ~ /^  *[0-9]+\. /) t=t $0 "\n"} END{printf "%s", t}' "$1" |
    sed 's/   <- you$//'; }

# --- 1. eight half-open connections re-made as fast as the host closes them ----------------
run_game Alice host "$base-$base" --speed 10 --frames 60000
alice_pid=${pids[-1]}
wait_for "$work/Alice.out" "lobby: created the room" 20 || fail "Alice created no room"
"$forger" "$base" --squat 50 >"$work/squat.out" 2>&1 &
squat_pid=$!
pids+=("$squat_pid")
sleep 2 # the squat is on: every connection made, closed and made again
run_game Bruno join "$base-$((base + 1))" --speed 10 --frames 60000
bruno_pid=${pids[-1]}
wait_for "$work/Bruno.out" "lobby: joined the room of Alice" 30 || fail "Bruno found no room while the squat went on"
wait_for "$work/Alice.out" "player joined: Bruno" 10 || fail "Alice never announced Bruno"
grep -q "lobby: created the room of Bruno" "$work/Bruno.out" && fail "Bruno made a room of his own"
wait "$alice_pid" || fail "Alice's game failed"
wait "$bruno_pid" || fail "Bruno's game failed"
kill "$squat_pid" 2>/dev/null
wait "$squat_pid" 2>/dev/null
for g in Alice Bruno; do
    expect "$work/$g.out" "3, 2, 1, go" "$g's start with the squatter knocking"
    expect "$work/$g.out" "results, " "$g's results"
done
ta=$(table "$work/Alice.out")
tb=$(table "$work/Bruno.out")
[[ -n "$ta" && "$ta" == "$tb" ]] || fail "the two games end with different results: '$ta' / '$tb'"
echo -e "$ta" | grep -q "Bruno .*[0-9]:[0-9][0-9]\.[0-9]" || fail "Bruno has no time in the results"
squat_lines=$(grep -c "^\[warning\] .*peer: 127.0.0.1|[0-9]* \(connected\|connects\)" "$work/Alice.log")
echo "  $(grep "^squat: [0-9]* attempts" "$work/squat.out"); the host logged $squat_lines lines of it," \
    "its log $(($(stat -c %s "$work/Alice.log") / 1024)) KB"
((squat_lines < 200)) || fail "the host logged $squat_lines lines of the squat"
grep -q "connects more often than\|connected again before its hello" "$work/Alice.log" ||
    fail "the host never logged the squat it turned away"

# --- 2. seven connections sending 256 MB before their hello --------------------------------
pids=()
run_game Carla host "$((base + 4))-$((base + 4))" --frames 6000
carla_pid=${pids[-1]}
wait_for "$work/Carla.out" "lobby: created the room" 20 || fail "Carla created no room"
sleep 1
before=$(rss_mb "$carla_pid")
"$forger" "$((base + 4))" --flood 15 >"$work/flood.out" 2>&1 &
flood_pid=$!
pids+=("$flood_pid")
most=0
while kill -0 "$flood_pid" 2>/dev/null; do
    now=$(rss_mb "$carla_pid")
    ((${now:-0} > most)) && most=$now
    sleep 0.3
done
wait "$flood_pid" || fail "the flood did not reach the host: $(tail -2 "$work/flood.out")"
sleep 3
after=$(rss_mb "$carla_pid")
echo "  $(grep "^flood: [0-9]* connections made" "$work/flood.out")"
echo "  the host: ${before} MB before, at most ${most} MB during the flood, ${after} MB after it"
((most > 0 && most < 200)) || fail "the host grew to $most MB under the flood"
((after <= before + 20)) || fail "the host kept $((after - before)) MB of what the flood sent"
grep -q "before it was a member: closed\|announced a packet of [0-9]* bytes" "$work/Carla.log" ||
    fail "the host never logged the flood it closed"
flood_lines=$(grep -c "^\[warning\] .*peer: " "$work/Carla.log")
((flood_lines < 300)) || fail "the host logged $flood_lines lines of the flood"
# and the room is still a room; the player who joins has the host's name, and the room shows
# the later of the two as "Carla (2)" everywhere
run_game Dario join "$((base + 4))-$((base + 5))" --frames 3000 --player Carla
wait_for "$work/Carla.out" "player joined: Carla (2)" 30 || fail "Carla never announced the second Carla after the flood"
wait_for "$work/Dario.out" "player joined: Carla (2) (you)" 10 || fail "the second Carla is not shown as Carla (2) in her game"

if ((failures)); then
    echo "lan strangers: $failures failure(s); the games' output:"
    for f in "$work"/*.out; do echo "== $f"; tail -20 "$f"; done
    exit 1
fi
echo "lan strangers: passed"
