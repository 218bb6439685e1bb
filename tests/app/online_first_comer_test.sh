#!/usr/bin/env bash
# A GUID said first is not a place held. A stranger with no account calls dino's game as it
# starts, learns its GUID from the hello every game says to any caller, and says it to carla's
# game, the host of the online room dino is about to join, before dino gets there. The host
# keeps the stranger at its door (no slot: it has no join proof) and the GUID binds nothing
# there: when dino comes through the lobby, the host's call to the address the platform has for
# him takes the GUID, the stranger's connection is closed, and dino is in the room in about the
# time an honest join takes (the host logs both addresses). The stranger gets no slot. Should
# dino's own connection come first after all (the stranger too slow), the round decides nothing
# and the next player tries (three at most).
# Usage: online_first_comer_test.sh path/to/qor path/to/qor-platformd path/to/qor_net_forger source-dir
set -uo pipefail
qor="$1"
platformd="$2"
forger="$3"
root="$4"
source "$root/tests/app/lib_services.sh"
begin_process_test

online_games 17
now_ms() { echo $(($(date +%s%N) / 1000000)); }
host_port() { # name: the game port the host's peer bound
    local i port=""
    for ((i = 0; i < 100; i++)); do
        port=$(grep -m1 -o "PublishPeerAddress => 127.0.0.1 : [0-9]*" "$work/$1.log" 2>/dev/null | sed 's/.* //')
        [[ -n "$port" ]] && break
        sleep 0.1
    done
    echo "$port"
}

# the room stays open (three players wanted, no one ready) for about 80 s at the most
run_game carla 20000 --online create --players 3
wait_for "$work/carla.out" "lobby: created the room of carla" 30 || { fail "carla created no room"; exit 1; }
carla_port=$(host_port carla)
[[ -n "$carla_port" ]] || { fail "no host port in carla's log"; exit 1; }
# A round: the stranger waits for the joiner's game at the port after carla's (the first free one
# of the range), then says its GUID to carla first. A round decides only when the stranger got
# there before the joiner's own connection (the host's log tells); up to three joiners try.
decided=0
joiner_port=$((carla_port + 1))
for joiner in dino emma fred; do
    "$forger" "$carla_port" --first "$joiner_port" --wait-ms 40000 >"$work/first-$joiner.out" 2>&1 &
    first_pid=$!
    pids+=("$first_pid")
    wait_for "$work/first-$joiner.out" "waiting for a game" 10 || fail "the stranger did not start"
    start=$(now_ms)
    run_game "$joiner" 20000 --online quick
    wait_for "$work/first-$joiner.out" "said hello" 20 ||
        fail "the stranger never reached carla as $joiner: $(tail -2 "$work/first-$joiner.out")"
    if wait_for "$work/carla.out" "player joined: $joiner" 45; then
        echo "  $joiner joined carla's room $(($(now_ms) - start)) ms after his game started"
    else
        fail "$joiner never got into carla's room ($(($(now_ms) - start)) ms), the stranger at the door first"
    fi
    wait "$first_pid"
    status=$?
    echo "  stranger: $(grep -m1 "^first comer: learnt" "$work/first-$joiner.out"); $(grep -m1 "^impostor first:" "$work/first-$joiner.out")"
    ((status == 0)) || fail "the stranger's connection was not closed: $(tail -1 "$work/first-$joiner.out")"
    grep -q "lobby: joined the room of carla" "$work/$joiner.out" || fail "$joiner's game does not say it joined carla's room"
    guid=$(sed -n 's/^first comer: learnt GUID \([0-9]*\) .*/\1/p' "$work/first-$joiner.out")
    if grep -q "says it is $guid, which the live connection with 127.0.0.1|$joiner_port holds: refused" "$work/carla.log"; then
        echo "  (the stranger came after $joiner's own connection: refused at once; the round decides nothing)"
    else
        # the stranger said the GUID first: its place went to the joiner the host called
        grep -q "peer: 127.0.0.1|[0-9]* said it is $guid, but was never let in; 127.0.0.1|$joiner_port, vouched for, brings that GUID: the first closed" \
            "$work/carla.log" || fail "carla did not log the stranger giving way to $joiner (GUID $guid at port $joiner_port)"
        grep -q "says it is $guid, which .*: refused" "$work/carla.log" &&
            fail "carla refused a connection saying $joiner's GUID: $(grep -m1 "says it is $guid, which .*: refused" "$work/carla.log")"
        decided=1
    fi
    # the joiner met the room and left it ("met everyone"): its port is free again for the next
    wait "${pids[-1]}" 2>/dev/null
    ((decided || failures)) && break
done
((decided)) || fail "in no round did the stranger reach carla before the joiner"
grep -q "player joined: \(Mallory\|Cheat\)" "$work/carla.out" && fail "a stranger got a slot in carla's room"

if ((failures)); then
    echo "online first comer: $failures failure(s); the games' output:"
    for f in "$work"/*.out; do echo "== $f"; tail -15 "$f"; done
    exit 1
fi
echo "online first comer: passed"
