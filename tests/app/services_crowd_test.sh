#!/usr/bin/env bash
# The two services against a crowd on loopback (crowd_attacker.py): thousands of idle
# connections, 200 sending their headers a few bytes a second, 1,000 unfinished TLS handshakes
# at the event server, then 100 MB of headers; meanwhile honest players check the platform
# service's health, sign in, keep their lobby alive and check a weekly try at the event server.
# Every honest answer must come in a few seconds, no member is taken out of its lobby, the
# service's memory stays bounded, and each service's log says what it refused, folded rather
# than one line per refusal.
# Usage: services_crowd_test.sh QOR_PLATFORMD QOR_EVENTD SOURCE_DIR
set -uo pipefail
platformd="$1"
eventd="$2"
src="$3"
work="$(mktemp -d)"
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; rm -rf "$work"' EXIT
failures=0
source "$src/tests/app/lib_services.sh"

make_authority events || { echo "FAIL: openssl"; exit 1; }
openssl rand -hex 32 >"$work/service.key"
openssl rand -hex 32 >"$work/secret"
start_platformd --port 0 --service-key-file "$work/service.key" ||
    { fail "platform service: $(tail -3 "$work/platformd.out")"; exit 1; }
pids+=("$service_pid")
platform_pid=$service_pid
start_eventd events --events "$src/data/events/server" --platform "$platform_url" \
    --platform-key-file "$work/service.key" || { fail "event server: $(cat "$work/events.out")"; exit 1; }
pids+=("$eventd_pid")

platform_python "$platform_pid" "$platform_url" "$eventd_pid" "https://127.0.0.1:$eventd_port" \
    "$work/events-ca.pem" "$work/keys.json" "$work/secret" \
    <"$src/tests/app/crowd_attacker.py" >"$work/crowd.out" 2>&1 || fail "the crowd won (above)"
sed 's/^/  /' "$work/crowd.out"

# each service says what it refused and why, folded: not one line per refusal
expect "$work/platformd.out" "qor-platformd: closed an unfinished connection of 127.0.0.1: the address" \
    "the platform service's line on the honest address's crowd"
expect "$work/platformd.out" ": the address holds more than 8 unfinished connections" \
    "the platform service's line on an address's idle connections"
if ! grep -q "^note: .* the crowd is scaled" "$work/crowd.out"; then # a machine allowing few open files has a smaller crowd
    expect "$work/platformd.out" "qor-platformd: closed the oldest unfinished connection: 1024 connections open" \
        "the platform service's line on the whole crowd"
fi
expect "$work/platformd.out" "no whole request within 10 s" "the platform service's line on the slow ones"
expect "$work/platformd.out" "refused a request of 127.0.3." "the platform service's line on the header flood"
expect "$work/platformd.out" "like it within 10 s)" "the platform service's folded count"
expect "$work/events.out" "qor-eventd: closed " "the event server's line on the unfinished handshakes"
for log in "$work/platformd.out" "$work/events.out"; do
    refusals=$(grep -cE "(closed|refused) (an|a|the)" "$log")
    ((refusals < 600)) || fail "$(basename "$log") has $refusals refusal lines: not folded"
    echo "  $(basename "$log"): $refusals refusal lines"
done

((failures)) && { echo "$failures failure(s)"; exit 1; }
echo "services_crowd: all passed"
