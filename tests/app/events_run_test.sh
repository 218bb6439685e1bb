#!/usr/bin/env bash
# The game with its web services as a player runs it: a platform service and an event server
# (its own authority, made here with openssl) on ports the system picks, then the quick race
# from the front end with --platform, --events and --ca-file. The home screen shows the event
# server's current events as tiles, and the race's end reaches the analytics sink as one
# "Race End2" event with its fourteen properties. A second run trusting another authority
# shows no tile.
# Usage: events_run_test.sh QOR QOR_EVENTD QOR_PLATFORMD SOURCE_DIR
set -uo pipefail
qor="$1"
eventd="$2"
platformd="$3"
src="$4"
work="$(mktemp -d)"
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

authority() { # name: an authority and a server certificate for 127.0.0.1 signed by it
    local n="$1"
    printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' >"$work/ext"
    openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=$n-ca" -keyout "$work/$n-ca.key" \
        -out "$work/$n-ca.pem" >/dev/null 2>&1 &&
        openssl req -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -keyout "$work/$n.key" -out "$work/$n.csr" \
            >/dev/null 2>&1 &&
        openssl x509 -req -in "$work/$n.csr" -CA "$work/$n-ca.pem" -CAkey "$work/$n-ca.key" -CAcreateserial \
            -days 2 -extfile "$work/ext" -out "$work/$n.pem" >/dev/null 2>&1
}
authority events || { echo "FAIL: openssl"; exit 1; }
authority other || { echo "FAIL: openssl"; exit 1; }

"$platformd" --port 0 --db "$work/platform.sqlite" --port-file "$work/platform.port" >"$work/platformd.out" 2>&1 &
pids+=($!)
for ((i = 0; i < 100; i++)); do [[ -s "$work/platform.port" ]] && break; sleep 0.1; done
[[ -s "$work/platform.port" ]] || { fail "platform service: $(tail -3 "$work/platformd.out")"; exit 1; }
platform="http://127.0.0.1:$(cat "$work/platform.port")"

"$eventd" --port 0 --cert "$work/events.pem" --key "$work/events.key" --db "$work/eventd.sqlite" \
    --events "$src/data/events/server" --pictures "$src/data/events/pictures" --platform "$platform" \
    >"$work/eventd.out" 2>"$work/eventd.err" &
pids+=($!)
for ((i = 0; i < 100; i++)); do grep -q listening "$work/eventd.out" && break; sleep 0.05; done
port="$(sed -n 's|^qor-eventd listening on https://127.0.0.1:\([0-9]*\)$|\1|p' "$work/eventd.out")"
[[ "$port" =~ ^[0-9]+$ ]] || { fail "event server: $(cat "$work/eventd.out" "$work/eventd.err")"; exit 1; }

run() { # name, authority file, extra options
    local name="$1" ca="$2"
    shift 2
    mkdir -p "$work/$name"
    "$qor" --data "$src/data" --user "$work/$name" --frames 60000 --log "$work/$name.log" \
        --script "$src/data/scripts/front_end_quick_race.lua" --platform "$platform" \
        --events "https://127.0.0.1:$port" --ca-file "$ca" "$@" >"$work/$name.out" 2>&1
}

run trusted "$work/events-ca.pem"
status=$?
[[ $status -eq 0 ]] || fail "the quick race with the event server ended with $status: $(tail -5 "$work/trusted.out")"
for kind in Weekly Special DLC; do
    grep -q "event tile [0-9]*: $kind" "$work/trusted.log" || fail "no $kind tile in the log"
done
grep -q "event tile [0-9]*: Weekly" "$work/trusted.log" &&
    echo "home screen tiles: $(grep -o 'event tile [0-9]*: [A-Za-z]*' "$work/trusted.log" | sort -u | tr '\n' ';')"

"$eventd" --dump-analytics "$work/eventd.sqlite" >"$work/analytics.jsonl" 2>&1 || fail "dump: $(cat "$work/analytics.jsonl")"
python3 - "$work/analytics.jsonl" <<'EOF' || fail "analytics sink: $(head -c 600 "$work/analytics.jsonl")"
import json, sys
names = ["GameMode", "Rally", "SpecialStage", "Controller", "Weather", "TimeOfDay", "Car", "Team",
         "CarSetup", "Ending", "RaceTime", "Category", "SchoolLesson", "LessonSuccess"]
found = 0
for line in open(sys.argv[1]):
    line = line.strip()
    if not line:
        continue
    row = json.loads(line)
    events = row.get("event_json", row)
    if isinstance(events, str):
        events = json.loads(events)
    for event in events if isinstance(events, list) else [events]:
        if event.get("event_type") != "Race End2":
            continue
        props = event["event_properties"]
        assert list(props.keys()) == names or sorted(props.keys()) == sorted(names), props
        assert props["GameMode"] == "MODE_QUICKRACE", props
        assert float(props["RaceTime"]) > 60, props
        found += 1
assert found >= 1, "no Race End2 event"
print("analytics sink: %d race-end event(s) with 14 properties" % found)
EOF

run untrusted "$work/other-ca.pem" --frames 900
grep -q "event tile [0-9]*: " "$work/untrusted.log" && fail "a server of another authority gave tiles"

[[ $failures -eq 0 ]] && echo "events run: ok"
exit $((failures > 0))
