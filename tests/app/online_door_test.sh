#!/usr/bin/env bash
# An online room is for its lobby's members, as themselves. Two rooms meet at once through the
# platform service: alice's private room (bruno invited; an invited player meets, he does not
# race) and carla's public room (dino's quick match finds it, and they race). Before the second player comes, strangers knock at each host's game port
# with the forger, taking a racer's place: one that never signed in (Cheat, no join proof, then
# a made-up one) and one giving a real player's name and online id (erin, signed in, never
# invited, a member of no room but her own: with her own room's join proof, then with none).
# Each host must turn them away before any slot, logging the address and the reason; the
# private room's lobby holds alice and bruno alone, and the public room's race runs to its
# results with only its two players in them.
# Usage: online_door_test.sh path/to/qor path/to/qor-platformd path/to/qor_net_forger source-dir
set -uo pipefail
qor="$1"
platformd="$2"
forger="$3"
root="$4"
source "$root/tests/app/lib_services.sh"
begin_process_test

online_games 11

# erin: a real player of the service, signed in with her own secret; she makes a room of her own
# (whose join proof she is given) and is never invited to the others
head -c 24 /dev/urandom | od -An -tx1 | tr -d ' \n' >"$work/erin.secret"
read -r erin_id erin_proof < <(platform_python "$url" "$work/erin.secret" <<'PY'
import sys
from platform_client import Player
erin = Player(sys.argv[1], "erin", sys.argv[2])
room = erin.call("POST", "/v1/lobbies", {"public": False, "max_members": 4})  # unlisted: no quick match finds it
print(erin.user_id, room["join_proof"])
PY
)
[[ -n "${erin_id:-}" && ${#erin_proof} -eq 64 ]] || { fail "erin got no id or join proof ($erin_id $erin_proof)"; exit 1; }

host_port() { # name: the game port the host's peer bound
    local i port=""
    for ((i = 0; i < 100; i++)); do
        port=$(grep -m1 -o "PublishPeerAddress => 127.0.0.1 : [0-9]*" "$work/$1.log" 2>/dev/null | sed 's/.* //')
        [[ -n "$port" ]] && break
        sleep 0.1
    done
    echo "$port"
}

knock() { # room, port, label, forger options...
    local room="$1" port="$2" label="$3"
    shift 3
    "$forger" "$port" --racer 40000 --wait-ms 5000 "$@" >"$work/forger-$room-$label.out" 2>&1 &
    pids+=($!)
}

# --- the two hosts, the strangers at their doors, the invited and the quick ----------------
# bruno, signed in before alice invites him, only waits for invitations: the session options
# (pace, ports) are not his to give
mkdir -p "$work/bruno"
"$qor" --data "$root/data" --platform "$url" --user "$work/bruno" --log "$work/bruno.log" --frames 20000 \
    --player bruno --accept-invitations >"$work/bruno.out" 2>&1 &
pids+=($!)
wait_for "$work/bruno.out" "online: waiting for an invitation" 30 || fail "bruno is not waiting for an invitation"
run_game alice 9000 --online private --invite bruno --players 3 # stays open for a third that never comes
run_game carla 40000 --online create --auto-ready
wait_for "$work/alice.out" "lobby: created the room of alice" 30 || fail "alice created no room"
wait_for "$work/carla.out" "lobby: created the room of carla" 30 || fail "carla created no room"
alice_port=$(host_port alice)
carla_port=$(host_port carla)
[[ -n "$alice_port" && -n "$carla_port" ]] || { fail "no host port in the logs"; exit 1; }
made_up=$(head -c 32 /dev/urandom | od -An -tx1 | tr -d ' \n')
knock private "$alice_port" cheat
knock private "$alice_port" erin --name erin --online-id "$erin_id" --proof "$erin_proof"
knock public "$carla_port" cheat --proof "$made_up"
knock public "$carla_port" erin --name erin --online-id "$erin_id"
run_game dino 40000 --online quick --auto-ready

for g in carla dino; do
    wait_for "$work/$g.out" "results, " 150 || fail "$g saw no results"
done
for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
pids=()

# --- the strangers got no slot and changed nothing ----------------------------------------
check_door() { # room, host, guest: the guest in, the strangers out and refused with their reasons
    local room="$1" host="$2" guest="$3" g
    expect "$work/$host.out" "player joined: $guest" "$guest in $host's room"
    for g in "$host" "$guest"; do
        grep -q "player joined: \(Cheat\|erin\)" "$work/$g.out" &&
            fail "a stranger joined $g's room: $(grep -m1 "player joined: \(Cheat\|erin\)" "$work/$g.out")"
        grep -q "lobby menu: .*\(Cheat\|erin\)" "$work/$g.out" && fail "a stranger is in $g's lobby menu"
    done
    # each refused at the door with its address and reason: the one without a proof once its
    # time is up, the one with a proof the platform does not vouch for at once
    grep -q "online room: 127.0.0.1|[0-9]* (.*) refused, no slot: no member's join proof vouched for it in time" "$work/$host.log" ||
        fail "$host did not turn away the stranger without a proof"
    grep -q "online room: 127.0.0.1|[0-9]* (.*) refused, no slot: the platform does not vouch for its join proof (bad_proof)" "$work/$host.log" ||
        fail "$host did not turn away the stranger with another room's or a made-up proof"
    # while it waited at the door it was nobody's peer: the host introduced it to no member
    # and nothing sent to the room reached it
    local out
    for out in "$work"/forger-"$room"-*.out; do
        grep -q "^forger: at most 1 connection(s), 0 message(s) of the room heard$" "$out" ||
            fail "a stranger at $host's door met the room: $(grep -m1 "^forger: at most" "$out") ($(basename "$out"))"
    done
    echo "  $room room: $(grep -c "refused, no slot" "$work/$host.log") refused at $host's door"
}
check_door private alice bruno
grep -q "lobby menu: alice, bruno$" "$work/bruno.out" || fail "bruno's lobby menu does not list alice and him alone"
check_door public carla dino
for g in carla dino; do expect "$work/$g.out" "3, 2, 1, go" "$g's start"; done
# the same table in both games, the two players alone, each with a time
table() { awk '/^results, /{t=""} /^results, /,0 {if ($0 ~ /^  *[0-9]+\. /) t=t $0 "\n"} END{printf "%s", t}' "$1" | sed 's/ *<- you//'; }
ta=$(table "$work/carla.out")
tb=$(table "$work/dino.out")
echo "  public room results: $(echo -e "$ta" | tr -s ' ' | paste -sd ';')"
[[ -n "$ta" && "$ta" == "$tb" ]] || fail "carla and dino end with different results: '$ta' / '$tb'"
[[ $(echo -e "$ta" | grep -c "[0-9]\. ") -eq 2 ]] || fail "the results do not list the room's two players alone: '$ta'"
for g in carla dino; do
    echo -e "$ta" | grep -q "$g .*[0-9]:[0-9][0-9]\.[0-9]" || fail "$g's time is not in the results"
done

if ((failures)); then
    echo "online door: $failures failure(s); the games' output:"
    for f in "$work"/*.out; do echo "== $f"; tail -25 "$f"; done
    exit 1
fi
echo "online door: passed"
