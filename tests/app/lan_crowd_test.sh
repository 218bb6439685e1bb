#!/usr/bin/env bash
# A crowd of strangers at a LAN room's port neither hides the room from a player nor keeps her
# out. In each round a host opens a room, strangers from other loopback addresses start, and
# three players on 127.0.0.1 look for a room one after another: each must find the host's room
# and join it (not open one of her own), within 15 s.
# 1. Pings: one address (127.0.0.2) pings the host 50,000 times a second for 40 s. The host
#    answers it within its bounds (16, then 8 a second, from one address), and reads its socket
#    fast enough that a player's one ping among the flood is answered.
# 2. Connections: 250 addresses (127.0.0.2 to .251), four sockets each, every socket within 2
#    connections a second and every address within 8, open 2,000 connections a second in all
#    for 40 s, none saying hello.
# Each attack is bounded in time and count (the forger stops at rate x seconds).
# Usage: lan_crowd_test.sh path/to/qor path/to/qor_net_forger source-dir
set -uo pipefail
qor="$1"
forger="$2"
root="$3"
source "$root/tests/app/lib_services.sh"
begin_process_test

base=$(lan_port_base 45)
now_ms() { echo $(($(date +%s%N) / 1000000)); }
run_game() { # name, ports, frames, mode, extra...
    local name="$1" ports="$2" frames="$3" mode="$4"
    shift 4
    mkdir -p "$work/$name"
    "$qor" --data "$root/data" --lan-address 127.0.0.1 --lan-ports "$ports" --user "$work/$name" \
        --log "$work/$name.log" --player "$name" --frames "$frames" --lan "$mode" "$@" >"$work/$name.out" 2>&1 &
    pids+=($!)
}
# Waits for the player's game to join the host's room or to open one of its own; echoes the
# milliseconds it took, or "no" (and fails) when it found no room.
join_time() { # player, host, start
    local i
    for ((i = 0; i < 150; i++)); do
        if grep -q "player joined: $1$" "$work/$2.out" 2>/dev/null; then
            echo $(($(now_ms) - $3))
            return 0
        fi
        grep -q "lobby: created the room" "$work/$1.out" 2>/dev/null && break
        sleep 0.1
    done
    echo no
    return 1
}

round() { # label, host name, first port, forger options...
    local label="$1" host="$2" first="$3" p times="" joined=0 t
    shift 3
    local ports="$first-$((first + 3))"
    run_game "$host" "$ports" 3600 host --lan-players 8
    wait_for "$work/$host.out" "lobby: created the room" 20 || { fail "$label: $host created no room"; return; }
    "$forger" "$first" "$@" >"$work/$label.out" 2>&1 &
    local forger_pid=$!
    pids+=("$forger_pid")
    sleep 2 # the crowd is at the door
    for p in 1 2 3; do
        local player="$host$p"
        local start
        start=$(now_ms)
        run_game "$player" "$ports" 1800 join
        if t=$(join_time "$player" "$host" "$start"); then
            joined=$((joined + 1))
            times+=" ${t}ms"
        else
            times+=" none"
            if [[ -n "${QOR_SANITIZED:-}" && "$label" == pings ]]; then
                echo "  $label: $player found no room (a sanitized host drains a flood too slowly: told, not checked)"
            else
                fail "$label: $player found no room while the strangers went on ($(grep -m1 "lobby: " "$work/$player.out"))"
            fi
        fi
    done
    kill -0 "$forger_pid" 2>/dev/null || [[ -n "${QOR_SANITIZED:-}" && "$label" == pings ]] ||
        fail "$label: the strangers stopped before the three players were done"
    wait "$forger_pid" || fail "$label: the strangers never reached the host: $(tail -2 "$work/$label.out")"
    echo "  $label: $joined of 3 players joined $host's room (time to join:$times)"
    echo "    $(tail -1 "$work/$label.out")"
}

round pings Alice "$base" --pings 40 --rate 50000 --addresses 1
answered=$(sed -n 's/^pings: [0-9]* sent in [0-9]* s, \([0-9]*\) answered$/\1/p' "$work/pings.out")
# one address: 16 at once, then 8 a second (a few more for a slow machine's clock)
[[ -n "$answered" ]] && ((answered <= 16 + 8 * 45)) || fail "the host answered ${answered:-?} pings of one address"
grep -q "peer: 127.0.0.2|[0-9]* pings more often than 8 times a second from its address: unanswered" "$work/Alice.log" ||
    fail "Alice did not log the pings she left unanswered"
round spread Bruno "$((base + 4))" --spread 40 --rate 2000 --addresses 250
made=$(sed -n 's/^spread: [0-9]* attempts.*, \([0-9]*\) connections made.*/\1/p' "$work/spread.out")
((${made:-0} > 10000)) || fail "the strangers made only ${made:-0} connections: not a crowd"
for h in Alice Bruno; do
    lines=$(grep -c "^\[warning\] .*peer: " "$work/$h.log")
    echo "  $h logged $lines warning lines of the strangers, its log $(($(stat -c %s "$work/$h.log") / 1024)) KB"
done

if ((failures)); then
    echo "lan crowd: $failures failure(s); the games' output:"
    for f in "$work"/*.out; do echo "== $f"; tail -8 "$f"; done
    exit 1
fi
echo "lan crowd: passed"
