#!/usr/bin/env bash
# Two games on this machine race each other over a LAN session: builds the game (as
# tools/run-game.sh does), starts a host (Alice) and a player who finds its room by the LAN
# ping (Bruno), each with its own profile folder and log under build/lan/. Both get ready as
# soon as they are two, load the same stage, count down together and race it (their cars'
# AI drivers drive), see the results and leave. The terminal shows both stories, each line
# marked with its player; the logs keep every step (build/lan/Alice.log, build/lan/Bruno.log).
# With --spectator first, a third game (Chloe) joins too and takes a spectator's place: she
# watches the race from the spectator screen, stepping from one racer to the other every
# 20 s (build/lan/Chloe.log).
# Extra arguments go to every game (e.g. --lan-speed 10 runs ten game seconds per second;
# without it the race takes its real four minutes).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QOR_BUILD_DIR:-$root/build}"
spectator=0
if [[ "${1:-}" == "--spectator" ]]; then
    spectator=1
    shift
fi
"$root/tools/setup.sh" "$build" qor
out="$build/lan"
mkdir -p "$out/Alice" "$out/Bruno" "$out/Chloe"
common=(--data "$root/data" --lan-address 127.0.0.1 --lan-auto-ready --lan-players $((2 + spectator))
    --frames 60000 "$@")
"$build/qor" "${common[@]}" --user "$out/Alice" --log "$out/Alice.log" --player Alice --lan host 2>&1 |
    sed -u 's/^/[Alice] /' &
host=$!
sleep 2
status=0
if ((spectator)); then
    "$build/qor" "${common[@]}" --user "$out/Chloe" --log "$out/Chloe.log" --player Chloe --lan join --spectate 2>&1 |
        sed -u 's/^/[Chloe] /' &
    watcher=$!
fi
"$build/qor" "${common[@]}" --user "$out/Bruno" --log "$out/Bruno.log" --player Bruno --lan join 2>&1 |
    sed -u 's/^/[Bruno] /' || status=$?
wait "$host" || status=$?
if ((spectator)); then
    wait "$watcher" || status=$?
fi
echo "lan race: exit status $status; the logs are $out/Alice.log and $out/Bruno.log$( ((spectator)) && echo " (and $out/Chloe.log)")"
exit $status
