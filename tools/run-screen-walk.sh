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
"$build/qor-platformd" --port 0 --db "$out/platform.sqlite" --port-file "$out/port" \
    --boards "$root/data/platform/leaderboards.txt" >"$out/platformd.out" 2>&1 &
service=$!
trap 'kill $service ${events:-} 2>/dev/null' EXIT
for _ in $(seq 100); do [[ -s "$out/port" ]] && break; sleep 0.1; done
[[ -s "$out/port" ]] || { echo "the platform service did not start: $(tail -3 "$out/platformd.out")"; exit 1; }
url="http://127.0.0.1:$(cat "$out/port")"
echo "platform service: $url"
# the event server's authority and its certificate for 127.0.0.1
printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' >"$out/ext"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=qor-walk-ca -keyout "$out/ca.key" -out "$out/ca.pem" \
    >/dev/null 2>&1
openssl req -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -keyout "$out/events.key" -out "$out/events.csr" >/dev/null 2>&1
openssl x509 -req -in "$out/events.csr" -CA "$out/ca.pem" -CAkey "$out/ca.key" -CAcreateserial -days 2 \
    -extfile "$out/ext" -out "$out/events.pem" >/dev/null 2>&1
"$build/qor-eventd" --port 0 --cert "$out/events.pem" --key "$out/events.key" --db "$out/eventd.sqlite" \
    --events "$root/data/events/server" --pictures "$root/data/events/pictures" --platform "$url" \
    >"$out/eventd.out" 2>&1 &
events=$!
for _ in $(seq 100); do grep -q listening "$out/eventd.out" 2>/dev/null && break; sleep 0.1; done
port="$(sed -n 's|^qor-eventd listening on https://127.0.0.1:\([0-9]*\)$|\1|p' "$out/eventd.out")"
[[ "$port" =~ ^[0-9]+$ ]] || { echo "the event server did not start: $(tail -3 "$out/eventd.out")"; exit 1; }
echo "event server: https://127.0.0.1:$port"
status=0
"$build/qor" --data "$root/data" --user "$out/user" --platform "$url" --player walker --frames 200000 \
    --events "https://127.0.0.1:$port" --ca-file "$out/ca.pem" \
    --log "$out/qor.log" --script "$root/data/scripts/screen_walk_online.lua" "$@" || status=$?
echo "screen walk: exit status $status; the log is $out/qor.log"
exit $status
