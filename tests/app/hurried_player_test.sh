#!/usr/bin/env bash
# A hurried player on the front end, through tests/support/hurried_player.lua:
# - every ordered pair of menu inputs on consecutive frames on each screen the home menu's
#   tiles open (from the screen, and from inside the item it opens), then Right, Right, Right,
#   Validate from the quick race menu's first item, which starts the stage;
# - a seeded random walk of three thousand presses (seeds 11, 23 and 37, a thousand each) over
#   the front end and into the races it starts;
# - the same seeds around the controls screen (binding lists, captures, the wheel calibration)
#   with random presses in each race's pause menus (their options and controls pages), a pad
#   and a wheel connected;
# - a career session (seeds 11, 23 and 37) and the rally school's lessons (the same and 41),
#   with the checks of the career's screens (see the script);
# - the same seeds and 41 around the home menu's online page with the platform service and the event
#   server running (rooms, invitations and the platform's overlay, leaderboards, weekly);
# - three online rooms in one run with another game joining each, every lobby choice by the
#   menu's buttons (team, stage, setup, ready and Back on the ready list, ready while alone),
#   seeds 11, 23 and 37 for their bursts; left by the leave prompt, with the platform service
#   gone, and by quitting the game (the service then lists it in no room).
# After each step: no GUI transition stays open once the menus' animations are over, no screen
# shows a text id or a format token, Back returns, Pause opens the pause menu in a race, no
# capture, overlay or room request outlives the screen it belongs to and no request's answer
# lands on another screen (a lobby opened where none was waited for, or kept under the home
# menu once its room is left).
# A fault is printed with its seed and the presses that led there (about a minute in all).
# Usage: hurried_player_test.sh QOR_BINARY SOURCE_DIR [QOR_PLATFORMD QOR_EVENTD]
set -uo pipefail
qor="$1"
src="$2"
platformd="${3:-}"
eventd="${4:-}"
tmp="$(mktemp -d)"
work="$tmp"
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; rm -rf "$tmp"' EXIT
failures=0
source "$src/tests/app/lib_services.sh"
# a pad and a wheel connected from the first frame: the controls screen offers every page
printf '1 control 4 0 0\n1 control 32 128 0\n' >"$tmp/devices.input"
printf '# the keyboard alone\n' >"$tmp/keyboard.input"

# name | the script's settings | fewest presses | fewest steps | fewest races [| more options of
# the game]: runs the walk, then checks its summary line and prints its faults and the known
# raw tokens it met.
walk() {
    local name="$1" settings="$2" presses="$3" steps="$4" races="$5"
    shift 5
    printf 'HurriedPlayer = %s\ndofile("%s/tests/support/hurried_player.lua")\n' "$settings" "$src" >"$tmp/$name.lua"
    mkdir -p "$tmp/$name-user"
    [[ -n "${keys_for_games:-}" ]] && give_keys "$tmp/$name-user"
    "$qor" --data "$src/data" --user "$tmp/$name-user" --log "$tmp/$name.log" --frames 1000000 --seed 7 \
        --input "$tmp/${devices:-keyboard}.input" --script "$tmp/$name.lua" "$@" >"$tmp/$name.out" 2>&1 ||
        fail "$name: exit status $?"
    local summary
    summary="$(grep -E '^hurried player: ' "$tmp/$name.out")"
    if [[ "$summary" =~ ([0-9]+)\ presses,\ ([0-9]+)\ steps,\ ([0-9]+)\ races,\ ([0-9]+)\ faults ]]; then
        echo "$name: $summary"
        ((BASH_REMATCH[1] >= presses)) || fail "$name: only ${BASH_REMATCH[1]} presses"
        ((BASH_REMATCH[2] >= steps)) || fail "$name: only ${BASH_REMATCH[2]} steps"
        ((BASH_REMATCH[3] >= races)) || fail "$name: only ${BASH_REMATCH[3]} races"
        ((BASH_REMATCH[4] == 0)) || { fail "$name: ${BASH_REMATCH[4]} faults"; grep 'FAULT' "$tmp/$name.out"; }
    else
        fail "$name: no summary line"
        tail -n 20 "$tmp/$name.out"
    fi
    grep 'known raw token' "$tmp/$name.out"
    # Pause was pressed in a running race, and opened the pause menu (the script tells a
    # Pause that opened nothing as a fault)
    ((races == 0)) || grep -q '^  pause menu: ' "$tmp/$name.out" || fail "$name: no race ran far enough for its pause menu"
}

# Fails for each fixed text no "reached" entry of the walk holds.
reached() { # name, texts...
    local name="$1" line want
    shift
    line="$(grep -E '^hurried player reached: ' "$tmp/$name.out")"
    for want in "$@"; do
        [[ "$line" == *"$want"* ]] || fail "$name: the walk never reached \"$want\""
    done
}

# nine screens, 49 pairs from each and from inside it, and the two sequences more
walk screens '{Mode = "screens"}' 1000 900 1
walk random '{Mode = "random", Seeds = {11, 23, 37}, Presses = 1000}' 3000 300 1

# the controls screen and the pause menus' controls pages, a pad and a wheel connected
devices=devices
walk controls '{Mode = "random", Seeds = {11, 23, 37}, Targets = {"controls", "race"}, Presses = 300, PausePresses = 150}' \
    1800 300 3
reached controls "screen QorNavigationMenu Controls" "capture armed" "capture running" "prompt StartAxisDetection" \
    "prompt SteeringDetection" "race screen PauseController" "race capture" "race prompt StartAxisDetection"

# the career session: from the driver's creation through the headquarters (every item, Back
# on them), the service park and its repairs, the specials (paused, given up) to a rally's end
# and on; the game left an hour of frames on the headquarters and the service park (what it holds must
# not grow); then the rally school's lessons with their pause menus and demonstrations
# (a sanitized game's resident size grows with what it frees too: there it is told, not checked)
idle_told=""
[[ -n "${QOR_SANITIZED:-}" ]] && idle_told=", IdleToldOnly = true"
walk career "{Mode = \"career\", Seeds = {11, 23, 37}, Presses = 900, IdleFrames = 216000$idle_told}" 2400 600 6
reached career "career back on the headquarters: PromptReturnMain" "career back on the service park: PromptReturnMain" \
    "career school screen QorNavigationMenu Headquarters" "career park screen QorNavigationMenu Service park" \
    "career prompt PromptRepair" "career prompt GuiCareerGiveUp" "career screen EndStage" \
    "career lesson from the headquarters" "career state Podium" "career state SeasonPodium" \
    "career idle on the headquarters" "career idle on the service park"
walk school '{Mode = "school", Seeds = {11, 23, 37, 41}, Presses = 400}' 1600 200 0
reached school "career prompt LessonStart" "career school screen QorNavigationMenu Pause" \
    "career school screen QorNavigationMenu Rally school"

# the online screens with the services running
if [[ -n "$platformd" && -n "$eventd" ]]; then
    make_authority events || fail "openssl made no certificate"
    openssl rand -hex 32 >"$work/service.key"
    if start_platformd --port 0 --boards "$src/data/platform/leaderboards.txt" --service-key-file "$work/service.key"; then
        pids+=("$service_pid")
        start_eventd eventd --events "$src/data/events/server" --pictures "$src/data/events/pictures" \
            --platform "$platform_url" --platform-key-file "$work/service.key" || fail "the event server did not start"
        pids+=("$eventd_pid")
        keys_for_games=1
        walk online '{Mode = "random", Seeds = {11, 23, 37, 41}, Targets = {"online", "weekly"}, Presses = 300}' 2400 400 0 \
            --platform "$platform_url" --player hurried --events "https://127.0.0.1:$eventd_port" \
            --ca-file "$work/events-ca.pem"
        keys_for_games=
        reached online "overlay" "request " "prompt Network_CreatingRoom_Wait" "lobby" "screen Leaderboard" "Weekly"
    else
        fail "the platform service did not start: $(tail -3 "$work/platformd.out")"
    fi
else
    echo "hurried player: no services given, the online screens are not walked"
fi

# three online rooms in one run, another game joining each (tests/support/room_watcher.lua);
# the first left by the leave prompt, the second with the platform service gone (stopped here
# and started again on its port), the third by quitting the game in it
rooms() {
    local sig="$tmp/rooms-signal" service_port watcher_pid monitor_pid
    mkdir -p "$sig" "$tmp/rooms"
    work="$tmp/rooms" # the rooms' own service, on its own database
    if ! start_platformd --port 0; then
        fail "rooms: the platform service did not start: $(tail -3 "$work/platformd.out")"
        return
    fi
    pids+=("$service_pid")
    service_port=$platform_port
    echo "$service_pid" >"$sig/service.pid"
    printf 'RoomWatcher = {Stop = "%s/stop"}\ndofile("%s/tests/support/room_watcher.lua")\n' "$sig" "$src" \
        >"$tmp/watcher.lua"
    mkdir -p "$tmp/watcher-user"
    "$qor" --data "$src/data" --user "$tmp/watcher-user" --log "$tmp/watcher.log" --frames 2000000 --seed 5 \
        --input "$tmp/keyboard.input" --script "$tmp/watcher.lua" --platform "$platform_url" --player watcher \
        >"$tmp/watcher.out" 2>&1 &
    watcher_pid=$!
    pids+=("$watcher_pid")
    # the service goes when the walk asks, and comes back on its port once the room is left
    (
        until [[ -e "$sig/stop-service" ]]; do sleep 0.2; done
        kill -9 "$(cat "$sig/service.pid")" 2>/dev/null
        until [[ -e "$sig/room-left" ]]; do sleep 0.2; done
        start_platformd --port "$service_port" && echo "$service_pid" >"$sig/service.pid" && touch "$sig/service-back"
    ) &
    monitor_pid=$!
    pids+=("$monitor_pid")
    walk rooms "{Mode = \"rooms\", Pace = true, Rooms = {Signal = \"$sig\", Seeds = {11, 23, 37}}}" 40 20 0 \
        --platform "$platform_url" --player hurried
    reached rooms "ready alone" "team chosen" "stage chosen" "setup chosen" "ready list left" "service notice"
    # the game that quit in room 3 is no member of any room
    local members
    members=$(printf 'rooms-checker-secret-0001\n' >"$tmp/checker.secret" && platform_python "$platform_url" checker \
        "$tmp/checker.secret" <<'PY'
import sys
from platform_client import Player
me = Player(sys.argv[1], sys.argv[2], sys.argv[3])
for lobby in me.call("GET", "/v1/lobbies")["lobbies"]:
    room = me.call("GET", "/v1/lobbies/%s" % lobby["lobby_id"])
    print(" ".join(m["name"] for m in room["members"]))
PY
    )
    echo "rooms: members left in the service's rooms: ${members:-none}"
    [[ " $members " == *" hurried "* ]] && fail "rooms: the game that quit in its room is still one of its members"
    [[ " $members " == *" watcher "* ]] || fail "rooms: the other player had left room 3 before the service was asked"
    grep -E "lobby leave.*(401|refused)" "$tmp/rooms.log" && fail "rooms: the leave of the room was refused"
    touch "$sig/stop"
    wait "$watcher_pid" || fail "rooms: the watcher's game exited with status $?"
    # the other player saw each room's team and stage
    local room car stage
    for room in 1 2 3; do
        car=$(sed -n "s/^rooms: room $room team [0-9]*: \(.*\) (was .*)$/\1/p" "$tmp/rooms.out" | tail -1)
        stage=$(sed -n "s/^rooms: room $room stage: //p" "$tmp/rooms.out" | tail -1)
        [[ -n "$car" && -n "$stage" ]] || { fail "rooms: room $room's team or stage was not chosen"; continue; }
        grep -qF "hurried ($car" "$tmp/watcher.out" || fail "rooms: the other player never saw room $room's car ($car)"
        grep -qF "| stage $stage" "$tmp/watcher.out" || fail "rooms: the other player never saw room $room's stage ($stage)"
    done
    kill "$monitor_pid" 2>/dev/null
    kill "$(cat "$sig/service.pid")" 2>/dev/null
}
if [[ -n "$platformd" ]]; then
    rooms
fi

echo "hurried player: $failures failure(s)"
[[ $failures -eq 0 ]]
