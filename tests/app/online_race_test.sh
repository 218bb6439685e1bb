#!/usr/bin/env bash
# Three games and the platform service on one machine, as three players would meet online:
# alice creates a public room, bruno's quick match finds it, the lobby lists both, alice
# (the host) changes the stage and bruno's lobby shows the change, both get ready, race the
# same stage seeing each other's car, see the results and come back to the lobby. Then
# carla creates a private room and invites bruno, who accepts and joins it; fay's game, started
# with the number of erik's room on its command line, joins that room. The online race
# unlocks an achievement that the service then holds for both racers.
# Usage: online_race_test.sh path/to/qor path/to/qor-platformd source-dir
set -uo pipefail
qor="$1"
platformd="$2"
root="$3"
source "$root/tests/app/lib_services.sh"
begin_process_test

# --- the service, on a port the system picks ----------------------------------------------
online_games 7

# --- 1. a public room, a quick match, a race ---------------------------------------------
run_game alice 40000 --online create --auto-ready
alice_pid=${pids[-1]}
wait_for "$work/alice.out" "lobby: created the room of alice" 30 || fail "alice created no room"
run_game bruno 60000 --online quick --auto-ready --accept-invitations
bruno_pid=${pids[-1]}
wait "$alice_pid"
status=$?
[[ $status -eq 0 ]] || fail "alice's game exited with status $status"
wait_for "$work/bruno.out" "online: waiting for an invitation" 30 || fail "bruno did not come back from the race"

expect "$work/alice.out" "player joined: bruno" "bruno in alice's lobby"
expect "$work/bruno.out" "lobby: joined the room of alice" "bruno's quick match found alice's room"
expect "$work/bruno.out" "player joined: alice" "alice in bruno's lobby"
for g in alice bruno; do
    grep -q "lobby menu: .*alice" "$work/$g.out" && grep -q "lobby menu: .*bruno" "$work/$g.out" ||
        fail "$g's lobby menu does not list both players"
done
changed=$(grep -m1 -o "stage changed: .*" "$work/alice.out" | sed 's/^stage changed: //; s/, evening$//')
[[ -n "$changed" ]] || fail "alice did not change the stage"
grep -qF -- "stage: $changed" "$work/bruno.out" || fail "alice's stage ($changed) did not reach bruno's lobby"
for g in alice bruno; do
    expect "$work/$g.out" "everyone is ready" "$g's everyone-ready"
    expect "$work/$g.out" "3, 2, 1, go" "$g's start"
    expect "$work/$g.out" "results, " "$g's results"
    expect "$work/$g.out" "back in the lobby" "$g back in the lobby after the race"
done
stage_a=$(grep -m1 "^stage loading:" "$work/alice.out")
stage_b=$(grep -m1 "^stage loading:" "$work/bruno.out")
[[ -n "$stage_a" && "$stage_a" == "$stage_b" ]] || fail "not the same stage: '$stage_a' / '$stage_b'"
[[ "$stage_a" == *"$changed"* ]] || fail "the race was not on the stage alice chose: $stage_a"
source "$root/tests/app/race_checks.sh"
check_poses "$work/alice.log" "$work/bruno.log" bruno || fail "alice did not see bruno's car where it drove"
check_poses "$work/bruno.log" "$work/alice.log" alice || fail "bruno did not see alice's car where it drove"

# --- 2. a private room, by invitation ------------------------------------------------------
run_game carla 20000 --online private --invite bruno
carla_pid=${pids[-1]}
wait "$carla_pid"
status=$?
[[ $status -eq 0 ]] || fail "carla's game exited with status $status"
wait "$bruno_pid"
status=$?
[[ $status -eq 0 ]] || fail "bruno's game exited with status $status"
expect "$work/carla.out" "online: invitation sent" "carla's invitation"
expect "$work/carla.out" "player joined: bruno" "bruno in carla's private room"
expect "$work/bruno.out" "online: invitation accepted" "bruno accepting the invitation"
expect "$work/bruno.out" "lobby: joined the room of carla" "bruno in carla's private room"
grep -q "lobby menu: .*carla.*bruno\|lobby menu: .*bruno.*carla" "$work/carla.out" || fail "carla's lobby menu does not list bruno"
# each room's meeting looks at the lobby menu once: alice and carla met one room each
for g in alice carla; do
    told=$(grep -c "lobby menu:" "$work/$g.out")
    [[ $told -eq 1 ]] || fail "$g's lobby menu was told $told times for one meeting"
done

# --- 2b. a game launched from an invitation goes straight to that room ----------------------
# erik's public room waits for a third player who never comes; fay's game is started with the
# room's number on its command line, as a launch from an invitation gives it, and joins the room
# as its first menu opens, without any menu input
run_game erik 20000 --online create --players 3
wait_for "$work/erik.out" "lobby: created the room of erik" 30 || fail "erik created no room"
printf 'launch-checker-secret-0001\n' >"$work/checker.secret"
erik_room=$(platform_python "$url" checker "$work/checker.secret" <<'PY'
import sys
from platform_client import Player
me = Player(sys.argv[1], sys.argv[2], sys.argv[3])
for lobby in me.call("GET", "/v1/lobbies")["lobbies"]:
    room = me.call("GET", "/v1/lobbies/%s" % lobby["lobby_id"])
    if any(m["name"] == "erik" for m in room["members"]):
        print(lobby["lobby_id"])
PY
)
[[ "$erik_room" =~ ^[0-9]+$ ]] || fail "erik's room is not listed by the service: '$erik_room'"
# (a joiner's game takes the room's pace: the session options are not its to give)
mkdir -p "$work/fay"
"$qor" --data "$root/data" --platform "$url" --user "$work/fay" --log "$work/fay.log" --frames 400000 --player fay \
    --join-lobby "${erik_room:-1}" >"$work/fay.out" 2>&1 &
fay_pid=$!
pids+=("$fay_pid")
wait_for "$work/fay.out" "lobby: joined the room of erik" 60 || fail "fay's game, launched with erik's room, did not join it"
expect "$work/fay.out" "online: invitation accepted, joining its room" "fay's game following the invitation it was started from"
wait_for "$work/erik.out" "player joined: fay" 30 || fail "erik's lobby never saw fay"
kill "$fay_pid" 2>/dev/null

# --- the race's times reach the service's boards -------------------------------------------
for g in alice bruno; do
    grep -q "Leaderboard upload failed" "$work/$g.log" 2>/dev/null && fail "$g's times were not posted: $(grep -m1 "Leaderboard upload failed" "$work/$g.log")"
done

# --- 3. the achievement of a first online race is in the service ---------------------------
achievements() { # user
    platform_python "$url" "$1" "$work/$1/platform_secret" <<'PY'
import sys
from platform_client import Player
me = Player(sys.argv[1], sys.argv[2], sys.argv[3])  # the player's own secret, kept by the game in its folder
stats = me.call("GET", "/v1/users/%s/stats" % me.user_id)
print(" ".join(a["name"] for a in stats["achievements"]))
PY
}
for g in alice bruno; do
    got=$(achievements "$g" 2>&1)
    [[ " $got " == *" ACHIEVEMENT_ONLINE_VISITOR "* ]] || fail "$g's first online race achievement is not in the service: $got"
done
echo "  achievements in the service: alice: $(achievements alice), bruno: $(achievements bruno)"

if ((failures)); then
    echo "online race: $failures failure(s); the games' output:"
    for f in "$work"/*.out; do echo "== $f"; tail -25 "$f"; done
    exit 1
fi
echo "online race: passed"
