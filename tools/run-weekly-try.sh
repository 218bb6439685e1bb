#!/usr/bin/env bash
# A registered try at the weekly challenge from the home menu's tile: starts the platform
# service and the event server (the sample events, a development authority made here with
# openssl, the key the event server reports a try's end with) on free ports of 127.0.0.1
# (their files under build/weekly_try/), then runs data/scripts/weekly_try.lua on a fresh user
# folder signed in as "wendy": the try confirmed, the stage driven, its time posted on the
# weekly board through the event server's report, then a second try the same day refused.
# Stops the services at the end.
#   tools/run-weekly-try.sh                      # the try, then the refusal
#   tools/run-weekly-try.sh --clock-offset 301   # the event server's clock 301 s ahead: refused
# Other arguments go to the game; the log is build/weekly_try/qor.log.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QOR_BUILD_DIR:-$root/build}"
events_args=()
if [[ "${1:-}" == "--clock-offset" ]]; then
    events_args=(--clock-offset "$2")
    shift 2
fi
"$root/tools/setup.sh" "$build" qor qor-platformd qor-eventd
out="$build/weekly_try"
rm -rf "$out"
mkdir -p "$out"
openssl rand -hex 32 >"$out/service.key"
"$build/qor-platformd" --port 0 --db "$out/platform.sqlite" --port-file "$out/port" \
    --boards "$root/data/platform/leaderboards.txt" --service-key-file "$out/service.key" >"$out/platformd.out" 2>&1 &
service=$!
trap 'kill $service ${events:-} 2>/dev/null' EXIT
for _ in $(seq 100); do [[ -s "$out/port" ]] && break; sleep 0.1; done
[[ -s "$out/port" ]] || { echo "the platform service did not start: $(tail -3 "$out/platformd.out")"; exit 1; }
url="http://127.0.0.1:$(cat "$out/port")"
echo "platform service: $url"
printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' >"$out/ext"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=qor-weekly-ca -keyout "$out/ca.key" -out "$out/ca.pem" \
    >/dev/null 2>&1
openssl req -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -keyout "$out/events.key" -out "$out/events.csr" >/dev/null 2>&1
openssl x509 -req -in "$out/events.csr" -CA "$out/ca.pem" -CAkey "$out/ca.key" -CAcreateserial -days 2 \
    -extfile "$out/ext" -out "$out/events.pem" >/dev/null 2>&1
"$build/qor-eventd" --port 0 --cert "$out/events.pem" --key "$out/events.key" --db "$out/eventd.sqlite" \
    --events "$root/data/events/server" --pictures "$root/data/events/pictures" --platform "$url" \
    --platform-key-file "$out/service.key" ${events_args[@]+"${events_args[@]}"} >"$out/eventd.out" 2>&1 &
events=$!
for _ in $(seq 100); do grep -q listening "$out/eventd.out" 2>/dev/null && break; sleep 0.1; done
port="$(sed -n 's|^qor-eventd listening on https://127.0.0.1:\([0-9]*\)$|\1|p' "$out/eventd.out")"
[[ "$port" =~ ^[0-9]+$ ]] || { echo "the event server did not start: $(tail -3 "$out/eventd.out")"; exit 1; }
echo "event server: https://127.0.0.1:$port"
status=0
"$build/qor" --data "$root/data" --user "$out/user" --platform "$url" --player wendy --frames 60000 \
    --events "https://127.0.0.1:$port" --ca-file "$out/ca.pem" \
    --log "$out/qor.log" --script "$root/data/scripts/weekly_try.lua" "$@" || status=$?
echo "weekly try: exit status $status; the log is $out/qor.log"
exit $status
