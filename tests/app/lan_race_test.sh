#!/usr/bin/env bash
# Two games on one machine race each other over a LAN session, as two players would: the
# joiner finds the host by its ping, both fill their slots, get ready, load the same stage,
# count down together and race, each seeing the other's car where the other drives it. Then
# the joiner's game is killed: the host's game takes its disconnection path and races on.
# A third program then forges messages into a lobby of two: each forgery is logged and
# refused, and the lobby is unchanged; its impostor, a second connection with the GUID of one
# game, is refused by the other. Last, the forger sits in a room of two as a spectator and
# tries to take the room and the race over (itself a racer once the race runs, an impostor
# at each game), while a second forger races and sends finishes no car could have driven:
# both games refuse each try and end with the same results.
# Usage: lan_race_test.sh path/to/qor path/to/qor_net_forger source-dir
set -uo pipefail
qor="$1"
forger="$2"
root="$3"
source "$root/tests/app/lib_services.sh"
begin_process_test

base=$(lan_port_base 0)
ports="$base-$((base + 15))"
common=(--data "$root/data" --lan-ports "$ports" --lan-address 127.0.0.1 --lan-auto-ready)

run_game() { # name, mode, frames, extra...
    local name="$1" mode="$2" frames="$3"
    shift 3
    mkdir -p "$work/$name"
    "$qor" "${common[@]}" --user "$work/$name" --log "$work/$name.log" --frames "$frames" \
        --player "$name" --lan "$mode" "$@" >"$work/$name.out" 2>&1 &
    pids+=($!)
}

# --- 1. the race -------------------------------------------------------------------------
# 60 frames a game second, paced to the wall clock: the host runs long enough to race on
# after the joiner is gone.
run_game Alice host 6000
host_pid=${pids[-1]}
wait_for "$work/Alice.out" "lobby: created the room" 20 || fail "the host created no room"
run_game Bruno join 6000
join_pid=${pids[-1]}
wait_for "$work/Bruno.out" "3, 2, 1, go" 60 || fail "the joiner never started the race"
# 30 s of racing together, then the joiner's game dies without a word
sleep 30
kill -9 "$join_pid" 2>/dev/null
wait "$host_pid"
host_status=$?
[[ $host_status -eq 0 ]] || fail "the host's game exited with status $host_status"

expect "$work/Alice.out" "lobby: created the room of Alice" "the host's room"
expect "$work/Alice.out" "player joined: Bruno" "the joiner's slot at the host"
expect "$work/Bruno.out" "lobby: joined the room of Alice" "the joiner found the host by its ping"
expect "$work/Bruno.out" "player joined: Alice" "the host's slot at the joiner"
for g in Alice Bruno; do
    expect "$work/$g.out" "everyone is ready" "$g's everyone-ready"
    expect "$work/$g.out" "everyone is on the start line: countdown" "$g's countdown"
    expect "$work/$g.out" "3, 2, 1, go" "$g's start"
done
stage_a=$(grep -m1 "^stage loading:" "$work/Alice.out")
stage_b=$(grep -m1 "^stage loading:" "$work/Bruno.out")
[[ -n "$stage_a" && "$stage_a" == "$stage_b" ]] || fail "not the same stage: '$stage_a' / '$stage_b'"

# each game saw the other car where its driver had it
source "$root/tests/app/race_checks.sh"
check_poses "$work/Alice.log" "$work/Bruno.log" Bruno || fail "the host did not see the joiner's car where it drove"
check_poses "$work/Bruno.log" "$work/Alice.log" Alice || fail "the joiner did not see the host's car where it drove"

# car states arrive at 15 Hz at most (over a 5 s window one state more or less is 0.2 Hz)
rate=$(grep -h "car states: " "$work/Alice.log" "$work/Bruno.log" | awk '{ if ($(NF-1)+0 > max) max = $(NF-1)+0 } END { print max+0 }')
awk -v r="$rate" 'BEGIN { exit (r > 0 && r <= 15.2) ? 0 : 1 }' || fail "car states at $rate Hz (more than 15, or none)"
echo "  car states received at $rate Hz at most"

# the host lost the joiner, went on racing and passed checkpoints after that
expect "$work/Alice.log" "OnDisconnection" "the host's disconnection path"
lost_line=$(grep -n "OnDisconnection" "$work/Alice.log" | head -1 | cut -d: -f1)
if [[ -n "$lost_line" ]]; then
    # grep reads to the end: with -q it would stop at the first line, and the pipe's failure
    # (tail cut off, under pipefail) read as no checkpoint
    tail -n +"$lost_line" "$work/Alice.log" | grep -c "CrossCheckPoint: checkpoint" >/dev/null ||
        fail "the host's race did not go on after the joiner left"
fi

# --- 2. forged messages into a lobby of two ------------------------------------------------
# The room lives in the upper half of the range: a third player who scans the whole range
# from its first port reaches it only after 8 pings, 0.2 s apart.
pids=()
room_ports="$((base + 8))-$((base + 15))"
run_game Carla host 2400 --lan-players 3 --lan-ports "$room_ports"
wait_for "$work/Carla.out" "lobby: created the room" 20 || fail "the second host created no room"
run_game Dario join 2400 --lan-players 3 --lan-ports "$room_ports"
wait_for "$work/Dario.out" "lobby: joined the room" 30 || fail "the second joiner found no room"
# the host's port: the first of the range it could bind (its packet lines name it)
host_port=$(grep -m1 -o "ProcessRPC \[127.0.0.1|[0-9]*" "$work/Carla.log" | sed 's/.*|//')
"$forger" "${host_port:-$base}" --peers 2 >"$work/forger.out" 2>&1 || fail "the forger failed: $(tail -3 "$work/forger.out")"
sent=$(grep -c "^sent" "$work/forger.out")
# The first comer: a third player, Gina, starts at the range's first port; the forger learns her
# GUID from the hello her game says to any caller and, before she has found the room, tells
# Dario it is her. Dario must hold it as no one, refuse it once the host introduces the real
# Gina (both addresses logged), and take Gina's own connection.
dario_port=$(grep -m1 -o "ProcessRPC \[127.0.0.1|[0-9]*" "$work/Dario.log" | sed 's/.*|//')
"$forger" "${dario_port:-$((base + 9))}" --first "$base" --wait-ms 30000 >"$work/forger-first.out" 2>&1 &
first_pid=$!
wait_for "$work/forger-first.out" "waiting for a game" 10 || fail "the first comer did not start"
# four players wanted: Gina never gets ready, so the lobby stays a lobby
run_game Gina join 1200 --lan-players 4 --lan-ports "$base-$((base + 15))"
gina_pid=${pids[-1]}
wait "$first_pid" || fail "the first comer was not refused: $(tail -2 "$work/forger-first.out")"
wait_for "$work/Dario.out" "player joined: Gina" 30 || fail "Dario never saw the real Gina join"
wait "${pids[0]}" || fail "the second host's game failed"
wait "${pids[1]}" || fail "the second joiner's game failed"
# the game messages among them (the peer-layer ones are counted below, each by its own line)
rpc_sent=$(grep -c "^sent.*\(car state\|slot list\|slot record\|message id\|check point\|race time-out\)" "$work/forger.out")
check_takeovers() { # game name: each takeover refused with its own log line
    local log="$work/$1.log"
    grep -q "mesh: introduction from .* claims 4000000000 ms .*: refused" "$log" ||
        fail "$1 took the forger's claim of 4000000000 ms since its start"
    local n
    n=$(grep -c "dressed as the layer's own" "$log")
    ((n >= 4)) || fail "$1 refused $n of the 4 messages dressed as the peer layer's events"
    grep -q "ID_READY_EVENT_FORCE_ALL_SET for event 0 from .* not the host" "$log" ||
        fail "$1 took a forced completion of the lobby from a player"
    grep -q "QorRPC_RaceTimout from .* dropped" "$log" || fail "$1 took a race time-out from a player who did not finish"
    # 5000 made-up ready-event numbers: all refused, and the game still has its 4 events only
    grep -q "dropped: it names an event this peer does not have (5[0-9]\{3\} so far; 4 events here)" "$log" ||
        fail "$1 did not refuse the 5000 made-up ready events keeping its 4 events"
    # the forger holds slot 2: never the host
    grep -q "SetHost => from [0-9-]* to 2 " "$log" && fail "$1 made the forger its host"
}
for g in Carla Dario; do
    n=$(grep -c "OnReceive.* dropped" "$work/$g.log")
    ((n >= rpc_sent && rpc_sent > 0)) || fail "$g logged $n dropped forgeries of the $rpc_sent game messages sent"
    echo "  $g: $n forged game messages dropped of $rpc_sent sent"
    check_takeovers "$g"
    # nothing changed: the lobby still holds its two players, no third
    grep -q "player joined: forger\|player joined: Forger" "$work/$g.out" && fail "$g gave the forger a place"
done
# the impostor: a second connection with the other game's GUID, to each game, is refused
check_impostors() { # phase name, forger output, the games that must log the GUID refusal...
    local phase="$1" out="$2"
    shift 2
    local refused called
    refused=$(grep -c "^impostor .*: refused" "$out")
    called=$(grep -c "^impostor as " "$out")
    ((refused == called && called >= 2)) || fail "$phase: $refused of the $called impostors refused"
    grep -q "KEPT OPEN" "$out" && fail "$phase: a game kept the impostor's connection"
    for g in "$@"; do
        grep -q "says it is .*, which the live connection with .* holds: refused" "$work/$g.log" ||
            fail "$phase: $g did not log the impostor it refused"
    done
}
# nothing the impostor said took: its name nowhere, every slot list from the real host's
# own connection
check_untouched() { # phase name, game names...
    local phase="$1"
    shift
    for g in "$@"; do
        grep -q "Mallory" "$work/$g.out" && fail "$phase: $g shows the impostor's name"
        local hosts
        hosts=$(grep -o "Retrieve all slots from host [0-9.|]*" "$work/$g.log" | sort -u | wc -l)
        ((hosts <= 1)) || fail "$phase: $g took slot lists from $hosts addresses"
    done
}
check_impostors "lobby" "$work/forger.out" Carla Dario
check_untouched "lobby" Carla Dario
# the first comer: held as nobody, then refused for the address the host gave Gina's GUID, and
# Gina's own connection taken in its place; nothing it said took
gina_guid=$(grep -m1 -o "learnt GUID [0-9]*" "$work/forger-first.out" | sed 's/.* //')
first_port=$(grep -m1 -o "impostor first as [0-9]* (port [0-9]*" "$work/forger-first.out" | sed 's/.* //')
wait "$gina_pid" || fail "Gina's game failed"
if [[ -z "$gina_guid" || -z "$first_port" ]]; then
    fail "the first comer never spoke as Gina: $(tail -3 "$work/forger-first.out")"
else
    grep -q "peer: 127.0.0.1|$first_port says it is $gina_guid, which nobody has vouched for yet: held" "$work/Dario.log" ||
        fail "Dario did not hold the first comer as nobody (did it come after Gina?)"
    grep -q "peer: 127.0.0.1|$first_port says it is $gina_guid, which was vouched for at 127.0.0.1|$base: refused" \
        "$work/Dario.log" || fail "Dario did not refuse the first comer for Gina's address"
    grep -q "OnNewConnection => \[Me = Client\] 127.0.0.1|$base / $gina_guid" "$work/Dario.log" ||
        fail "Dario did not take Gina's own connection"
    grep -q "OnNewConnection => .* 127.0.0.1|$first_port " "$work/Dario.log" && fail "Dario took the first comer"
    echo "  first comer: $(grep "^impostor first:" "$work/forger-first.out")"
fi
check_untouched "first comer" Carla Dario Gina

# --- 3. a race with the forger in the room -------------------------------------------------
# The forger takes a spectator's place and gets ready in the lobby like anyone, never for the
# race; once the race runs it tries to take the room over: host by its start time, the slot
# list, the stage, the others' finishes and cars, a time-out, forced events. Both games must
# race without waiting for it, refuse each try, and end with the same, real results.
# A second forger takes a racer's place (Cheat) and sends finishes no car could have driven;
# the first, a spectator, also turns itself into a racer once the race runs, sends its own
# checkpoints and finish, and plays impostor with each game's GUID at the other.
pids=()
run_game Elena host 30000 --lan-players 4 --speed 4
wait_for "$work/Elena.out" "lobby: created the room" 20 || fail "the third host created no room"
run_game Fabio join 30000 --lan-players 4 --speed 4
wait_for "$work/Fabio.out" "lobby: joined the room" 30 || fail "the third joiner found no room"
host_port=$(grep -m1 -o "ProcessRPC \[127.0.0.1|[0-9]*" "$work/Elena.log" | sed 's/.*|//')
"$forger" "${host_port:-$base}" --peers 2 --race 400000 >"$work/forger-race.out" 2>&1 &
forger_pid=$!
pids+=("$forger_pid")
"$forger" "${host_port:-$base}" --peers 3 --racer 400000 >"$work/forger-racer.out" 2>&1 &
racer_pid=$!
pids+=("$racer_pid")
wait "${pids[0]}" || fail "the race host's game failed"
wait "${pids[1]}" || fail "the race joiner's game failed"
wait "$forger_pid" || fail "the forger did not see the race: $(tail -3 "$work/forger-race.out")"
wait "$racer_pid" || fail "the racing forger did not see the race: $(tail -3 "$work/forger-racer.out")"
for g in Elena Fabio; do
    expect "$work/$g.out" "3, 2, 1, go" "$g's start with the forger in the room"
    expect "$work/$g.out" "results, " "$g's results"
    check_takeovers "$g"
    for what in "QorRPC_LobbySlots from .* dropped" "QorRPC_LobbyTrack from .* dropped" \
        "QorRPC_RaceFinished from .* dropped" "vehicle state from .* dropped"; do
        grep -q "$what" "$work/$g.log" || fail "$g did not refuse the forger's mid-race $what"
    done
    # the finishes no car could have driven, each refused for its own reason: the spectator
    # that turned itself racer once the race ran (its checkpoints in order), then the racing
    # forger's
    if ! grep -q "QorRPC_RaceFinished from .* dropped: its sender was not a racer when the race started" "$work/$g.log"; then
        fail "$g did not refuse the finish of the spectator turned racer ($(grep -m1 "spectator's own finish" "$work/forger-race.out"); $(grep -m1 "^own slot" "$work/forger-race.out"))"
        # what the game did with it: its 1:30.000 finish, and how its connections went
        grep -n "QorRPC_RaceFinished from\|Time 90000\|: 90000 ms claimed\|OnDisconnection\|ConnectionDelete" "$work/$g.log" | head -30
    fi
    for why in "its car did not validate the stage's checkpoints in order" \
        "its time is shorter than the stage can be driven" \
        "its time is out of step with this game's race clock (not yet reached)" \
        "its time is out of step with this game's race clock (too short)"; do
        grep -q "QorRPC_RaceFinished from .* dropped: $why" "$work/$g.log" || fail "$g did not refuse a finish: $why"
    done
    grep -q "QorRPC_CheckPoint from .* dropped: its car did not validate" "$work/$g.log" ||
        fail "$g took an end line after skipped checkpoints"
    grep -q "QorRPC_RaceTimout from .* dropped: its sender has not finished" "$work/$g.log" ||
        fail "$g took a race time-out after a refused finish"
done
grep -q "QorRPC_LobbySlot from .* dropped: a player turns spectator or racer only in the lobby" "$work/Elena.log" ||
    fail "the host let the spectator turn racer once the race ran"
grep -q "Cheat.*Ctrl = Actor" "$work/Elena.log" || fail "the racing forger never took a racer's place"
# the host's room is full by then (its incoming connections are the players'): it may turn the
# impostor away as such; the joiner must refuse it for its GUID
check_impostors "race" "$work/forger-race.out" Fabio
check_untouched "race" Elena Fabio
# the spectator held nobody on the start line: the host's start event completed without it
grep -q "Event = RacingStart Not forced" "$work/Elena.log" || fail "the host's start waited for the spectator"
# the same table in both games (the last one each showed), each racer with his own time
table() { awk '/^results, /{t=""} /^results, /,0 {if ($0 ~ /^  *[0-9]+\. /) t=t $0 "\n"} END{printf "%s", t}' "$1" |
    sed 's/   <- you$//'; }
ta=$(table "$work/Elena.out")
tb=$(table "$work/Fabio.out")
echo "  results: $(echo -e "$ta" | tr -s ' ' | paste -sd ';')"
[[ -n "$ta" && "$ta" == "$tb" ]] || fail "the two games end with different results: '$ta' / '$tb'"
echo -e "$ta" | grep -q "Elena .*[0-9]:[0-9][0-9]\.[0-9]" || fail "Elena's time is not in the results"
echo -e "$ta" | grep -q "Fabio .*[0-9]:[0-9][0-9]\.[0-9]" || fail "Fabio's time is not in the results"
echo -e "$ta" | grep -q "Forger" && fail "the forger is in the results"
echo -e "$ta" | grep -q -E "Cheat +(no time|left)" || fail "the racing forger has a time, or no line, in the results"
# its name came with a right-to-left override, which no game shows
for g in Elena Fabio; do
    grep -qF $'\xe2\x80\xae' "$work/$g.out" && fail "$g shows the racing forger's direction override"
done
# the real finishes were taken, and only they, with the figures they were weighed by
for g in Elena Fabio; do
    grep -h "QorRPC: finish of slot .*: plausible" "$work/$g.log" | sed 's/.*QorRPC: /  '"$g"': /' | head -3
done

if ((failures)); then
    echo "lan race: $failures failure(s); the games' output:"
    for f in "$work"/*.out; do echo "== $f"; tail -20 "$f"; done
    exit 1
fi
echo "lan race: passed"
