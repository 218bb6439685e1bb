#!/usr/bin/env bash
# The screen walk with the online screens: starts the platform service on a free port of
# 127.0.0.1 (its database under build/screen_walk/, the game's leaderboards made), then walks
# every screen the home menu leads to (data/scripts/screen_walk_online.lua) on a fresh user
# folder, signed in as "walker": the settings, controls, garage, hot seat, quick rally, the
# career's screens, the online page, its rooms' lobby, the invitations and the leaderboards,
# each checked for text ids shown raw and left with Back. Stops the service at the end.
# Extra arguments go to the game; the log is build/screen_walk/qor.log.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QOR_BUILD_DIR:-$root/build}"
"$root/tools/setup.sh" "$build" qor qor-platformd
out="$build/screen_walk"
rm -rf "$out"
mkdir -p "$out"
"$build/qor-platformd" --port 0 --db "$out/platform.sqlite" --port-file "$out/port" \
    --boards "$root/data/platform/leaderboards.txt" >"$out/platformd.out" 2>&1 &
service=$!
trap 'kill $service 2>/dev/null' EXIT
for _ in $(seq 100); do [[ -s "$out/port" ]] && break; sleep 0.1; done
[[ -s "$out/port" ]] || { echo "the platform service did not start: $(tail -3 "$out/platformd.out")"; exit 1; }
url="http://127.0.0.1:$(cat "$out/port")"
echo "platform service: $url"
status=0
"$build/qor" --data "$root/data" --user "$out/user" --platform "$url" --player walker --frames 200000 \
    --log "$out/qor.log" --script "$root/data/scripts/screen_walk_online.lua" "$@" || status=$?
echo "screen walk: exit status $status; the log is $out/qor.log"
exit $status
