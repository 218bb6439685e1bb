#!/usr/bin/env bash
# Strangers who keep a game busy cannot stop a race or a lobby.
# 1. Mid-race, a socket that never says hello opens unfinished fragmented packets at a racer's
#    port (about 3 MB/s, a fragment of the oldest re-sent between new ones): neither game
#    freezes or loses the other, both end with the same results, the racer's log stays short.
# 2. At a host's lobby, a socket connects, says hello with a new GUID, sends a forged finish
#    and leaves, again and again, while a player joins: the host announces the player within
#    seconds, both race to the same results, and the host's log stays short.
# Usage: lan_fragments_test.sh path/to/qor path/to/qor_net_forger source-dir
set -uo pipefail
qor="$1"
forger="$2"
root="$3"
source "$root/tests/app/lib_services.sh"
begin_process_test

base=$(lan_port_base 37)
common=(--data "$root/data" --lan-address 127.0.0.1 --lan-auto-ready --lan-players 2 --speed 10 --frames 60000)
run_game() { # name, mode, ports, extra...
    local name="$1" mode="$2" ports="$3"
    shift 3
    mkdir -p "$work/$name"
    "$qor" "${common[@]}" --lan-ports "$ports" --user "$work/$name" --log "$work/$name.log" --player "$name" \
        --lan "$mode" "$@" >"$work/$name.out" 2>&1 &
    pids+=($!)
}
table() { awk '/^results, /{t=""} /^results, /,0 {if ($0 ~ /^  *[0-9]+\. /) t=t $0 "\n"} END{printf "%s", t}' "$1" |
    sed 's/   <- you$//'; }
# The longest time (ms) between two of a game's pose lines for its own car: a frozen game
# places nothing.
longest_gap() {
    grep -o "pose: slot [0-9]* [^ ]* local [0-9]*" "$1" | awk '{ t = $NF; if (n++ && t - last > g) g = t - last; last = t }
        END { print g + 0 }'
}
same_results() { # host, joiner
    local ta tb
    ta=$(table "$work/$1.out")
    tb=$(table "$work/$2.out")
    echo "  results: $(echo -e "$ta" | tr -s ' ' | paste -sd ';')"
    [[ -n "$ta" && "$ta" == "$tb" ]] || fail "$1 and $2 end with different results: '$ta' / '$tb'"
    for g in "$1" "$2"; do
        echo -e "$ta" | grep -q "$g .*[0-9]:[0-9][0-9]\.[0-9]" || fail "$g has no time in the results"
        grep -q "ID_CONNECTION_LOST" "$work/$g.log" && fail "$g lost a connection"
    done
}

# --- 1. unfinished fragments at a racer's port ----------------------------------------------
run_game Elena host "$base-$base"
elena_pid=${pids[-1]}
wait_for "$work/Elena.out" "lobby: created the room" 20 || fail "Elena created no room"
run_game Fabio join "$base-$((base + 1))"
fabio_pid=${pids[-1]}
wait_for "$work/Fabio.out" "3, 2, 1, go" 60 || fail "the race never started"
"$forger" "$((base + 1))" --fragments 20 >"$work/fragments.out" 2>&1 &
fragments_pid=$!
pids+=("$fragments_pid")
wait "$fragments_pid" || fail "the fragments never reached the racer: $(tail -2 "$work/fragments.out")"
wait "$elena_pid" || fail "Elena's game failed"
wait "$fabio_pid" || fail "Fabio's game failed"
echo "  $(grep "^fragments: [0-9]" "$work/fragments.out")"
for g in Elena Fabio; do expect "$work/$g.out" "results, " "$g's results"; done
same_results Elena Fabio
gap_e=$(longest_gap "$work/Elena.log")
gap_f=$(longest_gap "$work/Fabio.log")
lines=$(grep -c "^\[warning\] .*peer: " "$work/Fabio.log")
echo "  longest hold-up between pose lines: Elena ${gap_e} ms, Fabio ${gap_f} ms; Fabio logged $lines peer" \
    "warnings, its log $(($(stat -c %s "$work/Fabio.log") / 1024)) KB"
# a pose line every 0.25 s of game time (25 ms at ten times the pace); a loaded machine holds a
# game up for a second or two, never the 7 to 20 s a walk over thousands of unfinished packets took
((gap_f < 4000 && gap_e < 4000)) || fail "a game froze under the fragments (${gap_e} ms / ${gap_f} ms)"
grep -q "packets unfinished or out of order before its hello: closed" "$work/Fabio.log" ||
    fail "the racer never closed the stranger's unfinished packets"
((lines < 200)) || fail "the racer logged $lines lines of the stranger"

# --- 2. connect, hello, leave at a host's lobby ---------------------------------------------
pids=()
run_game Gina host "$((base + 4))-$((base + 4))"
gina_pid=${pids[-1]}
wait_for "$work/Gina.out" "lobby: created the room" 20 || fail "Gina created no room"
"$forger" "$((base + 4))" --churn 40 >"$work/churn.out" 2>&1 &
churn_pid=$!
pids+=("$churn_pid")
sleep 5 # the churn is on
start=$(date +%s%N)
run_game Hugo join "$((base + 4))-$((base + 5))"
hugo_pid=${pids[-1]}
if wait_for "$work/Gina.out" "player joined: Hugo" 20; then
    echo "  the host announced Hugo $((($(date +%s%N) - start) / 1000000)) ms after his game started"
else
    fail "Gina never announced Hugo under the churn"
fi
wait "$gina_pid" || fail "Gina's game failed"
wait "$hugo_pid" || fail "Hugo's game failed"
kill "$churn_pid" 2>/dev/null
wait "$churn_pid" 2>/dev/null
echo "  $(grep "^churn: [0-9]" "$work/churn.out")"
for g in Gina Hugo; do expect "$work/$g.out" "results, " "$g's results"; done
same_results Gina Hugo
log_kb=$(($(stat -c %s "$work/Gina.log") / 1024))
finishes=$(grep -c "QorRPC_RaceFinished .*dropped" "$work/Gina.log")
echo "  the host's log: $log_kb KB; it took $finishes of the churn's connections as far as their forged finish"
((log_kb < 4096)) || fail "the host's log grew to $log_kb KB under the churn"
((finishes < 1000)) || fail "the host worked through $finishes forged finishes"
grep -q "connects more often than" "$work/Gina.log" || fail "the host never turned the churn away"

if ((failures)); then
    echo "lan fragments: $failures failure(s); the games' output:"
    for f in "$work"/*.out; do echo "== $f"; tail -20 "$f"; done
    exit 1
fi
echo "lan fragments: passed"
