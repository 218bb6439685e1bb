#!/usr/bin/env bash
# The screen walk with the online screens: starts the platform service and the event server
# (the sample events, with a development authority made here with openssl) on free ports of
# 127.0.0.1 (their files under build/screen_walk/, the game's leaderboards made), then walks
# every screen the home menu leads to (data/scripts/screen_walk_online.lua) on a fresh user
# folder, signed in as "walker": the settings, controls, garage, hot seat, quick rally, the
# career's screens, the online page, its rooms' lobby, the invitations, the leaderboards and
# the weekly challenge, each checked for text ids shown raw and left with Back. Stops the
# services at the end.
# Extra arguments go to the game; the log is build/screen_walk/qor.log.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QOR_BUILD_DIR:-$root/build}"
"$root/tools/setup.sh" "$build" qor qor-platformd qor-eventd
out="$build/screen_walk"
rm -rf "$out"
mkdir -p "$out"
source "$root/tools/services-for-run.sh"
start_run_services walk
status=0
"$build/qor" --data "$root/data" --user "$out/user" --platform "$url" --player walker --frames 200000 \
    --events "https://127.0.0.1:$port" --ca-file "$out/ca.pem" \
    --log "$out/qor.log" --script "$root/data/scripts/screen_walk_online.lua" "$@" || status=$?
echo "screen walk: exit status $status; the log is $out/qor.log"
exit $status
