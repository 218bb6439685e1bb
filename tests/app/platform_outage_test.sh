#!/usr/bin/env bash
# The platform service going away under an online lobby of two games, then coming back on
# the same database and port: each game tells its player once, on the lobby screen, keeps
# the room and reads the service again at a growing pause (not three times a second, with
# an error line each time); after the restart nobody is dropped from the lobby and a third
# game's quick match still finds the room and joins it.
# Usage: platform_outage_test.sh path/to/qor path/to/qor-platformd source-dir
set -uo pipefail
qor="$1"
platformd="$2"
root="$3"
source "$root/tests/app/lib_services.sh"
service_pid=""
begin_process_test

start_platformd --port 0 || { fail "the platform service did not start: $(tail -3 "$work/platformd.out")"; exit 1; }
port=$platform_port
url=$platform_url
base=$(lan_port_base 11)
# four players waited for: the lobby never starts a race, it only has to stay a lobby
common=(--data "$root/data" --platform "$url" --lan-ports "$base-$((base + 15))" --speed 2 --players 4 --auto-ready)
run_game() { # name, mode
    mkdir -p "$work/$1"
    "$qor" "${common[@]}" --user "$work/$1" --log "$work/$1.log" --frames 30000 --player "$1" --online "$2" \
        >"$work/$1.out" 2>&1 &
    pids+=($!)
}

run_game alice create
wait_for "$work/alice.out" "lobby: created the room of alice" 30 || fail "alice created no room"
run_game bruno quick
wait_for "$work/alice.out" "player joined: bruno" 40 || fail "bruno did not join alice's room"
wait_for "$work/bruno.out" "player joined: alice" 20 || fail "bruno's lobby does not list alice"
sleep 2

# --- the service dies ------------------------------------------------------------------------
kill -9 "$service_pid" 2>/dev/null
wait "$service_pid" 2>/dev/null
service_pid=""
notice="lobby screen: The online service cannot be reached."
for g in alice bruno; do
    wait_for "$work/$g.out" "$notice" 20 || fail "$g's lobby screen did not tell the player the service is away"
done
sleep 8 # long enough for the reads to slow down
start_platformd --port "$port" || { fail "the platform service did not start again on port $port"; exit 1; }
for g in alice bruno; do
    wait_for "$work/$g.log" "Platform service: answering again" 30 || fail "$g did not find the service back"
    wait_for "$work/$g.out" "lobby screen: the online service notice is gone" 10 || fail "$g's notice stayed up"
done

# --- the lobby goes on: a third player finds it and joins ----------------------------------
run_game carla quick
wait_for "$work/alice.out" "player joined: carla" 40 || fail "carla's quick match did not join the room after the restart"
wait_for "$work/bruno.out" "player joined: carla" 20 || fail "bruno's lobby does not list carla"
sleep 1

for g in alice bruno; do
    n=$(grep -cF -- "$notice" "$work/$g.out")
    [[ $n -eq 1 ]] || fail "$g's player was told $n times (once is enough)"
    n=$(grep -c "the service is unreachable" "$work/$g.log")
    [[ $n -eq 1 ]] || fail "$g logged the outage $n times (once per change)"
    # while away, the reads that failed were not each an error line
    n=$(grep -c "Platform service: .* got no answer" "$work/$g.log")
    ((n <= 3)) || fail "$g logged $n failed reads"
    grep -q "player left" "$work/$g.out" && fail "$g lost a player: $(grep -m1 'player left' "$work/$g.out")"
    grep -q "no longer has this user\|is gone; left" "$work/$g.log" && fail "$g was dropped from the lobby"
    expect "$work/$g.out" "player joined: carla" "$g's lobby going on"
done
# the growing pause: while away, far fewer reads than the three a second of a live lobby
for g in alice bruno; do
    line=$(grep -m1 -o "answering again after [0-9]* s away ([0-9]* reads unanswered)" "$work/$g.log")
    secs=$(echo "$line" | awk '{print $4}')
    reads=$(echo "$line" | awk '{print $7}' | tr -d '(')
    echo "  $g: $line"
    [[ -n "$secs" && -n "$reads" ]] && ((reads <= secs + 4)) || fail "$g read the service $reads times in $secs s away"
done

if ((failures)); then
    echo "platform outage: $failures failure(s); the games' output:"
    for f in "$work"/*.out; do echo "== $f"; tail -25 "$f"; done
    exit 1
fi
echo "platform outage: passed"
