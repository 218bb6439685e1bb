#!/usr/bin/env bash
# The weekly challenge from the front end of a running game, against a platform service and an
# event server (its own authority, made here with openssl) on ports the system picks, sharing
# the key the event server reports a try's end with: data/scripts/weekly_try.lua opens the
# weekly-challenge menu from the home menu's tile.
#   1. a player's first try of the day is allowed, confirmed and registered; the stage is
#      driven, the try's end reported to the event server with its time, the weekly board
#      holds the player's score and the results show it, read right after the post; the same
#      menu then refuses a second try
#      ("GuiMsgDlcEventAlreadyDone", the game's warning on the terminal);
#   2. the same player in a new game the same day is refused at once;
#   3. an event server whose clock runs 301 s ahead (--clock-offset) is refused by the game's
#      clock check: the server-error prompt, its message on the terminal;
#   4. a game without the event body key (no key is built in) sends no try: its HTTP client
#      refuses the request unsent and logs the missing setting, the player sees the network
#      error, and the event server sees no request. The keys are random for the run and never
#      reach a log;
#   5. (below) the server's check of a try's time against its stage and its length;
#   6. (below) a hostile ghost watched from the weekly board comes back there, told;
#   7. (below) a points challenge: its jump's points added to the score after the landing, the
#      sample drive and the event server's points event from its home tile to its results.
# Usage: weekly_try_test.sh QOR QOR_EVENTD QOR_PLATFORMD SOURCE_DIR
set -uo pipefail
qor="$1"
eventd="$2"
platformd="$3"
src="$4"
work="$(mktemp -d)"
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; [[ -n "${KEEP_WORK:-}" ]] || rm -rf "$work"' EXIT
failures=0
source "$src/tests/app/lib_services.sh"

make_authority events || { echo "FAIL: openssl"; exit 1; }
openssl rand -hex 32 >"$work/service.key"

start_platformd --port 0 --boards "$src/data/platform/leaderboards.txt" --service-key-file "$work/service.key"
started=$?
pids+=("$service_pid")
((started == 0)) || { fail "platform service: $(tail -3 "$work/platformd.out")"; exit 1; }
platform=$platform_url

events() { # name, extra options: an event server; its port in $port
    local name="$1" started
    shift
    start_eventd "$name" --events "$src/data/events/server" --pictures "$src/data/events/pictures" \
        --platform "$platform" --platform-key-file "$work/service.key" "$@"
    started=$?
    pids+=("$eventd_pid")
    ((started == 0)) || { fail "event server $name: $(cat "$work/$name.out")"; exit 1; }
    port=$eventd_port
}

run() { # name, player (their user folder), event server port[, "nokeys": the game has no keys]
    mkdir -p "$work/$2"
    [[ "${4:-}" == nokeys ]] || give_keys "$work/$2"
    "$qor" --data "$src/data" --user "$work/$2" --platform "$platform" --player "$2" --frames 60000 \
        --events "https://127.0.0.1:$3" --ca-file "$work/events-ca.pem" --log "$work/$1.log" \
        --script "$src/data/scripts/weekly_try.lua" >"$work/$1.out" 2>&1 ||
        fail "$1: the game ended with $?: $(tail -3 "$work/$1.out")"
    grep "^weekly try:\|already done\|The player is told" "$work/$1.out" | sed "s/^/  $1: /"
}

# The game here drives the stage far faster than real time (about 100 times): the event server
# would see the try end seconds after it began and refuse its time as none a car could have
# driven (case 5). Its check is off for the flow of the honest try.
events eventd --top-speed 0
port_free=$port
run first wendy "$port"
grep -q "weekly try: try 1 allowed: the prompt GuiMsgDlcEventTry" "$work/first.out" || fail "the first try was not allowed"
grep -q "weekly try: try 1 registered: the stage loads" "$work/first.out" || fail "the first try's stage did not load"
grep -q "finish: stage time" "$work/first.out" || fail "the first try's stage was not driven to the finish"
# the event's picture goes on the two banners of the stage's start arch it names, and no name
# it gives is missing from the stage
for banner in banner_arch_01 banner_arch_02; do
    grep -q "Texture $banner shows the event's picture" "$work/first.log" || fail "the stage's $banner does not show the event's picture"
done
grep "doesn't exist in the current level" "$work/first.log" && fail "the event names a texture the stage does not have"
grep -q "POST /9/events/SetPlayerTryEnd 200" "$work/eventd.out" || fail "the try's end did not reach the event server"
grep -q "weekly try: try 2 refused: the prompt GuiMsgDlcEventAlreadyDone" "$work/first.out" ||
    fail "a second try after the first one's race was not refused"
# the results show the weekly board read right after the post, the player's row on it (the
# script neither answers an error prompt nor presses continue twice)
grep -A1 "^results, " "$work/first.out" | grep -qE "^ +1\. wendy +[0-9]+'[0-9]+\"[0-9]+ +<- you$" ||
    fail "the results do not show the player's row of the weekly board: $(grep -A2 "^results, " "$work/first.out")"
grep -q "UserAccess\|The leaderboard read [0-9]* failed" "$work/first.log" &&
    fail "the results' board read failed: $(grep -m1 "UserAccess\|The leaderboard read" "$work/first.log")"
board=$(platform_python "$platform" "$work/wendy/platform_secret" <<'PY'
import sys
from platform_client import Player
me = Player(sys.argv[1], "wendy", sys.argv[2])  # the player's own secret
board = me.call("POST", "/v1/leaderboards/find", {"name": "WEEKLY_CHALLENGE_01", "create": False})
rows = me.call("GET", "/v1/leaderboards/%s/entries?request=global&start=1&end=10" % board["leaderboard_id"])["entries"]
print(" ".join("%s:%d@%d" % (r["name"], r["score"], r["global_rank"]) for r in rows))
PY
)
echo "  weekly board: $board"
[[ " $board " == *" wendy:"*"@1 "* ]] || fail "the weekly board does not hold the try's score: $board"

run second wendy "$port"
grep -q "weekly try: try 1 refused: the prompt GuiMsgDlcEventAlreadyDone" "$work/second.out" ||
    fail "a second try the same day was not refused"
grep -q "already done today: this event takes one try a day" "$work/second.out" ||
    fail "the refusal of a second try is not on the terminal"
grep -q "^weekly try: .*registered" "$work/second.out" && fail "a second try the same day was registered"

# a game without the keys: nothing reaches the event server
tries_before=$(grep -c "^POST /9/events/" "$work/eventd.out")
run nokeys nora "$port" nokeys
grep -q "weekly try: refused: the prompt WeeklyServerError" "$work/nokeys.out" ||
    fail "a game without the event body key was not refused"
grep -q "No event body key is set (EventBodyKey in online_settings.lua" "$work/nokeys.log" ||
    fail "the missing EventBodyKey is not in the log"
grep -q "The player is told: .*(10)" "$work/nokeys.out" || fail "the player was not told of the network error (10)"
[[ $(grep -c "^POST /9/events/" "$work/eventd.out") -eq $tries_before ]] ||
    fail "a game without the event body key sent a try: $(grep "^POST /9/events/" "$work/eventd.out" | tail -2)"
grep -q "^weekly try: .*registered" "$work/nokeys.out" && fail "a try was registered without the event body key"

# (the server's output file is not the game's: eventd-ahead.out beside ahead.out)
events eventd-ahead --clock-offset 301
run ahead wanda "$port"
grep -q "weekly try: refused: the prompt WeeklyServerError" "$work/ahead.out" ||
    fail "an event server 301 s ahead was not refused"
grep -q "ManageServerError.*0x00000009" "$work/ahead.log" || fail "no clock error (9) in the log"
grep -q "The player is told: The event server could not answer your request (9)" "$work/ahead.out" ||
    fail "the clock error's message is not on the terminal"
grep -q "^weekly try: .*registered" "$work/ahead.out" && fail "a try was registered with an event server 301 s ahead"

#   5. with the server's check on, that faster-than-real-time drive is a time no car could
#      have driven in the try the server saw: the end is refused (20), the try is closed
#      without a score, nothing reaches the board, and the player is told why.
events eventd-checked
# (the game itself, not run(): its results never show a board row for the refused time, so the
# script's wait for one may end the run as it ends any wait that fails; what counts here is
# the server's refusal and what the player is told)
mkdir -p "$work/carla"
give_keys "$work/carla"
"$qor" --data "$src/data" --user "$work/carla" --platform "$platform" --player carla --frames 60000 \
    --events "https://127.0.0.1:$port" --ca-file "$work/events-ca.pem" --log "$work/checked.log" \
    --script "$src/data/scripts/weekly_try.lua" >"$work/checked.out" 2>&1
grep "^weekly try:\|The player is told" "$work/checked.out" | sed "s/^/  checked: /"
grep -q "finish: stage time" "$work/checked.out" || fail "the checked try's stage was not driven to the finish"
grep -q "SetPlayerTryEnd refused (20): event weekly-fi-ss1, user [0-9]*: the t" \
    "$work/eventd-checked.out" || fail "the server did not refuse the time: $(grep -m2 "refused\|SetPlayerTryEnd" "$work/eventd-checked.out")"
grep -q "The player is told: .*not one a car could have driven on this stage" "$work/checked.out" ||
    fail "the player was not told of the refused time: $(grep -m2 "told" "$work/checked.out")"

#   6. a hostile ghost on the weekly board: wendy puts her try's ghost back moved 5 km away (a
#      run that stands for another stage). vera watches it from the weekly-challenge menu's
#      board (data/scripts/weekly_ghost.lua): the stage refuses it, and vera is back on the
#      weekly-challenge menu, its board shown, told by the prompt "GhostRefused".
platform_python "$platform" "$work" >"$work/hostile.out" 2>&1 <<'PY' || fail "the hostile weekly ghost was not put: $(tail -3 "$work/hostile.out")"
import sys, struct, urllib.request, zlib
from platform_client import Player, moved_ghost
url, work = sys.argv[1], sys.argv[2]
wendy = Player(url, "wendy", work + "/wendy/platform_secret")
board = wendy.call("POST", "/v1/leaderboards/find", {"name": "WEEKLY_CHALLENGE_01", "create": False})["leaderboard_id"]
entries = wendy.call("GET", "/v1/leaderboards/%s/entries?request=global&start=1&end=10" % board)["entries"]
entry = next(e for e in entries if e["name"] == "wendy")
req = urllib.request.Request(url + "/v1/leaderboards/%s/entries/me/file" % board,
                             data=moved_ghost(wendy, entry, 5000.0), method="PUT")
req.add_header("Authorization", "Bearer " + wendy.ticket)
req.add_header("Content-Type", "application/octet-stream")
urllib.request.urlopen(req, timeout=5).read()
print("wendy: her ghost moved 5 km")
PY
mkdir -p "$work/vera"
give_keys "$work/vera"
"$qor" --data "$src/data" --user "$work/vera" --platform "$platform" --player vera --frames 60000 \
    --events "https://127.0.0.1:$port" --ca-file "$work/events-ca.pem" --log "$work/ghost.log" \
    --script "$src/data/scripts/weekly_ghost.lua" >"$work/ghost.out" 2>&1 ||
    fail "the ghost watch: the game ended with $?: $(tail -3 "$work/ghost.out")"
grep "^weekly ghost:" "$work/ghost.out" | sed "s/^/  ghost: /"
grep -qE "^weekly ghost: screen weekly board: 1\. wendy " "$work/ghost.out" ||
    fail "vera's weekly board did not show wendy at rank 1"
grep -q "the downloaded ghost cannot be watched" "$work/ghost.log" || fail "the stage did not refuse the hostile ghost"
grep -q "outside the stage's area\|from the stage's start line" "$work/ghost.log" ||
    fail "the ghost's run was not checked against the stage"
grep -qE "^weekly ghost: prompt GhostRefused: the ghost cannot be watched; back on QorNavigationMenu Weekly[^,]*, its board 1\. wendy " \
    "$work/ghost.out" || fail "the refused watch did not come back to the weekly board with the message: $(grep -m1 "did not come\|GhostRefused" "$work/ghost.out")"
grep -q "^weekly ghost: screen replay" "$work/ghost.out" && fail "the hostile ghost played as a replay"

#   7. a points challenge, played as a player drives it: the crest taken at 100 km/h so the car
#      flies off its top, the HUD's jump bonus panel up while it is in the air, and two seconds
#      after the landing its points added to the score. First the sample drive of the event file
#      (data/scripts/weekly_stage.lua), then the event server's points event from the home menu's
#      special-event tile: launched, driven, its score sent and shown in its results.
points_run() { # name, expected: the game's arguments
    local name="$1"
    shift
    mkdir -p "$work/$name"
    give_keys "$work/$name"
    "$qor" --data "$src/data" --user "$work/$name" --frames 60000 --log "$work/$name.log" "$@" >"$work/$name.out" 2>&1
    local status=$?
    [[ $status -eq 0 ]] || fail "$name: the game ended with $status: $(tail -3 "$work/$name.out")"
    grep "HUD: \|^results\|^ *[0-9]*\. .*<- you\|^weekly try:" "$work/$name.out" | sed "s/^/  $name: /"
}
# The jump's points go into the score two seconds after the landing: the score the panel's
# points line shows is the event's start score, less its drain per second over the stage time
# the log's drive line gives (whole seconds), plus the jump's points; the points came at least
# two seconds after the panel came up. (The sample event and the server's points event both
# start at 5000 points and drain 10 a second.)
jump_scored() { # name
    local name="$1" report
    report="$(awk -v initial=5000 -v drain=10 '
        / line drive: [0-9]+ s,/ { for (i = 1; i <= NF; i++) if ($i == "drive:") second = $(i + 1) + 0 }
        /QMUEngine.Tell: +HUD: Jump bonus panel$/ && panel == "" { panel = second }
        /QMUEngine.Tell: +HUD: Jump bonus [0-9]+ points, score [0-9]+$/ && points == "" {
            points = $(NF - 3) + 0; score = $NF + 0; at = second }
        END {
            if (panel == "" || points == "") { print "no jump bonus panel or no points went into the score"; exit 1 }
            low = initial - drain * (at + 1) + points - 1; high = initial - drain * at + points + 1
            printf "panel up at %d s, %d points into the score at %d s: score %d (expected %d to %d)\n", panel, points, at,
                   score, low, high
            exit !(points > 0 && at - panel >= 2 && score >= low && score <= high) }' "$work/$name.log")" ||
        fail "$name: the jump's points: $report"
    echo "  $name: $report"
}
points_run points_sample --script "$src/data/scripts/weekly_stage.lua"
jump_scored points_sample
grep -q "finish: stage time" "$work/points_sample.out" || fail "points_sample: the stage was not driven to the finish"

cat >"$work/points_try.lua" <<EOF
WeeklyTry = {Tile = "Special", QuickStage = {CrestSpeed = 100, WatchScore = true}}
dofile("$src/data/scripts/weekly_try.lua")
EOF
points_run points_event --platform "$platform" --player petra --events "https://127.0.0.1:$port_free" \
    --ca-file "$work/events-ca.pem" --script "$work/points_try.lua"
jump_scored points_event
# the results show the player's score: the start score less the drain over the stage time, plus
# the jump's points (the drive takes no other bonus and no malus)
report="$(awk '/^  finish: stage time [0-9]+:[0-9.]+$/ { split($NF, t, ":"); time = t[1] * 60 + t[2] }
    /^  HUD: Jump bonus [0-9]+ points, score [0-9]+$/ { points = $(NF - 3) }
    /^results, / { results = 1; next }
    results && /^ +1\. petra +[0-9]+ *$/ { score = $NF + 0; results = 0 }
    END { expected = 5000 - 10 * time + points
          printf "stage time %.3f s, jump %d points: the results show %s (expected %.0f)\n", time, points, score, expected
          exit !(score != "" && time > 0 && score >= expected - 2 && score <= expected + 1) }' "$work/points_event.out")" ||
    fail "points_event: the score in the results: $report"
echo "  points_event: $report"
grep -q "POST /9/events/SetPlayerTryEnd 200" "$work/eventd.out" || fail "points_event: the try's end did not reach the event server"

# the keys are nobody's to read in a log or on the terminal
read -ra keys < <(sed -n 's/.*"event_body_key": *"\([A-Za-z0-9]*\)", *"analytics_key": *"\([0-9a-f]*\)".*/\1 \2/p' "$work/keys.json")
((${#keys[@]} == 2)) || fail "the run's keys file: $(wc -c <"$work/keys.json") bytes"
for k in "${keys[@]}"; do
    grep -lF -- "$k" "$work"/*.log "$work"/*.out && fail "a key reached the logs above"
done

[[ $failures -eq 0 ]] && echo "weekly try: ok"
exit $((failures > 0))
