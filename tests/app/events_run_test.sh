#!/usr/bin/env bash
# The game with its web services as a player runs it: a platform service and an event server
# (its own authority, made here with openssl) on ports the system picks, then the quick race
# from the front end with --platform, --events and --ca-file. The home screen shows the event
# server's current events as tiles, and the race's end reaches the analytics sink as one
# "Race End2" event with its fourteen properties. A second run trusting another authority
# shows no tile. The keys the server shares with the game are random for the run; a game
# without them (no key is built in) still shows the tiles (those reads need no key) but posts
# nothing to the analytics sink, and says which setting is missing; no key reaches a log.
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

run() { # name, authority file, extra options; a name ending in "nokeys": the game has no keys
    local name="$1" ca="$2"
    shift 2
    mkdir -p "$work/$name"
    [[ "$name" == *nokeys ]] || give_keys "$work/$name"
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

# without the keys: the tiles, but no analytics post
posts_before=$(grep -c "^POST /httpapi" "$work/eventd.out")
run nokeys "$work/events-ca.pem"
status=$?
[[ $status -eq 0 ]] || fail "the quick race without keys ended with $status: $(tail -5 "$work/nokeys.out")"
grep -q "event tile [0-9]*: Weekly" "$work/nokeys.log" || fail "no Weekly tile without keys (the events need none)"
grep -q "No analytics key is set (AnalyticsKey in online_settings.lua" "$work/nokeys.log" ||
    fail "the missing AnalyticsKey is not in the log"
[[ $(grep -c "No analytics key is set" "$work/nokeys.log") -eq 1 ]] || fail "the missing key is not logged exactly once"
[[ $(grep -c "^POST /httpapi" "$work/eventd.out") -eq $posts_before ]] ||
    fail "a game without the analytics key posted to the sink"

run untrusted "$work/other-ca.pem" --frames 900
grep -q "event tile [0-9]*: " "$work/untrusted.log" && fail "a server of another authority gave tiles"

# the keys are nobody's to read in a log or on the terminal
read -ra keys < <(sed -n 's/.*"event_body_key": *"\([A-Za-z0-9]*\)", *"analytics_key": *"\([0-9a-f]*\)".*/\1 \2/p' "$work/keys.json")
((${#keys[@]} == 2)) || fail "the run's keys file: $(wc -c <"$work/keys.json") bytes"
for k in "${keys[@]}"; do
    grep -lF -- "$k" "$work"/*.log "$work"/*.out && fail "a key reached the logs above"
done

[[ $failures -eq 0 ]] && echo "events run: ok"
exit $((failures > 0))
