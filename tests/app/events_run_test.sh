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
source "$src/tests/app/lib_services.sh"

make_authority events || { echo "FAIL: openssl"; exit 1; }
make_authority other || { echo "FAIL: openssl"; exit 1; }

start_platformd --port 0
started=$?
pids+=("$service_pid")
((started == 0)) || { fail "platform service: $(tail -3 "$work/platformd.out")"; exit 1; }
platform=$platform_url

start_eventd eventd --events "$src/data/events/server" --pictures "$src/data/events/pictures" --platform "$platform"
started=$?
pids+=("$eventd_pid")
((started == 0)) || { fail "event server: $(cat "$work/eventd.out")"; exit 1; }
port=$eventd_port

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
