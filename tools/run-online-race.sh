#!/usr/bin/env bash
# Three games meet online through a platform service of their own (started here on a free
# port, its database under build/online/, the game's leaderboards made so the times are
# posted): alice creates a public room, bruno's quick match
# joins it, alice chooses the stage, both get ready and race it (their cars' AI drivers
# drive), see the results and come back to the lobby; then carla creates a private room and
# invites bruno, who accepts and joins her. The terminal shows every story, each line marked
# with its player; the logs keep every step (build/online/<name>.log).
# Extra arguments go to every game (e.g. --speed 10 runs ten game seconds per second;
# without it the race takes its real four minutes).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QOR_BUILD_DIR:-$root/build}"
"$root/tools/setup.sh" "$build" qor qor-platformd
out="$build/online"
rm -rf "$out"
mkdir -p "$out/alice" "$out/bruno" "$out/carla"
"$build/qor-platformd" --port 0 --db "$out/platform.sqlite" --port-file "$out/port" \
    --boards "$root/data/platform/leaderboards.txt" >"$out/platformd.out" 2>&1 &
service=$!
trap 'kill $service 2>/dev/null' EXIT
for _ in $(seq 100); do [[ -s "$out/port" ]] && break; sleep 0.1; done
url="http://127.0.0.1:$(cat "$out/port")"
echo "platform service: $url"
common=(--data "$root/data" --platform "$url" --frames 200000 "$@")
play() { # name, options...
    local name="$1"
    shift
    "$build/qor" "${common[@]}" --user "$out/$name" --log "$out/$name.log" --player "$name" "$@" 2>&1 |
        sed -u "s/^/[$name] /"
}
status=0
play alice --online create --auto-ready &
alice=$!
sleep 2
play bruno --online quick --auto-ready --accept-invitations &
bruno=$!
wait "$alice" || status=$?
# carla's room once bruno is back on the home screen, waiting for invitations
for _ in $(seq 600); do
    grep -q "waiting for an invitation" "$out/bruno.log" 2>/dev/null && break
    kill -0 "$bruno" 2>/dev/null || break
    sleep 0.5
done
play carla --online private --invite bruno || status=$?
wait "$bruno" || status=$?
echo "online race: exit status $status; the logs are under $out"
exit $status
