#!/usr/bin/env bash
# The front end as a player meets it, through the sample scripts:
# - the screen walk (data/scripts/screen_walk.lua): every page of the home menu and every
#   screen its tiles open (the garage's pages, a new career's driver creation, headquarters
#   and service park among them), no text id shown in place of its text, Back returns where
#   the player came from, no dead end, and no warning in the log;
# - the README's run (front_end_quick_race.lua) with --player: no warning on the terminal, and
#   the results name the player, not the developer profile's default;
# - a hot-seat stage from a fresh profile, then again after a restart on the same profile: the
#   sample stage loads both times and the run ends with status 0;
# - the garage: every settings page without a warning, a setting changed and kept, and
#   found again after a restart;
# - the developer debug menu driven from a script: opened, a value stepped, back home; and
#   opened over a running stage to take an effect snapshot, which lands in its file and which
#   the car test level's still car then shows.
# The walk runs twice: offline, and signed in to a platform service of its own with an event
# server (both on free ports of 127.0.0.1, the event server's authority made with openssl),
# where it also walks the online page, a public and a private room's lobby, the invitations
# overlay, the leaderboards and the weekly challenge.
# Usage: front_end_walk_test.sh QOR_BINARY SOURCE_DIR [QOR_PLATFORMD_BINARY [QOR_EVENTD_BINARY]]
set -uo pipefail
qor="$1"
src="$2"
platformd="${3:-$(dirname "$qor")/qor-platformd}"
eventd="${4:-$(dirname "$qor")/qor-eventd}"
data="$src/data"
scripts="$src/data/scripts"
tmp="$(mktemp -d)"
service_pid=
events_pid=
trap 'kill $service_pid $events_pid 2>/dev/null; rm -rf "$tmp"' EXIT

failures=0
work="$tmp" # where the services below keep their files
source "$src/tests/app/lib_services.sh"

# name | user folder | script | extra arguments...: runs it, keeps stdout+stderr in $tmp/<name>.out
run() {
    local name="$1" user="$2" script="$3"
    shift 3
    "$qor" --data "$data" --user "$user" --script "$scripts/$script" --log "$tmp/$name.log" "$@" >"$tmp/$name.out" 2>&1
    local status=$?
    [[ $status -eq 0 ]] || { fail "$name: exit status $status"; tail -n 20 "$tmp/$name.out"; }
}

no_warnings() {
    local name="$1" file="$2"
    if grep -q '\[warning\]' "$file"; then
        fail "$name: warnings:"
        grep '\[warning\]' "$file" | sort | uniq -c | head -n 20
    fi
}

# The screen walk: name, fewest screens, then its summary, faults and log are checked.
walk_summary() {
    local name="$1" fewest="$2"
    local summary
    summary="$(grep -E '^screen walk: [0-9]+ screens, [0-9]+ faults' "$tmp/$name.out")"
    if [[ "$summary" =~ ^screen\ walk:\ ([0-9]+)\ screens,\ ([0-9]+)\ faults ]]; then
        (( BASH_REMATCH[1] >= fewest )) || fail "$name: only ${BASH_REMATCH[1]} screens seen"
        (( BASH_REMATCH[2] == 0 )) || { fail "$name: ${BASH_REMATCH[2]} faults"; grep FAULT "$tmp/$name.out"; }
    else
        fail "$name: no summary line"; tail -n 20 "$tmp/$name.out"
    fi
    no_warnings "$name" "$tmp/$name.log"
    # a home page is told by the title it shows, never by its page id; no button is shown
    # with the generic picture (the walk faults it on screen; the terminal names buttons)
    grep -E '^  back on the home page [^"]' "$tmp/$name.out" && fail "$name: a home page told by its id"
    grep -F '(Input)' "$tmp/$name.out" && fail "$name: a button told without its picture"
    grep -F '%%Input%%' "$tmp/$name.log" && fail "$name: a button logged without its picture"
    # the garage and the career's screens (headquarters, service park) are part of it
    for screen in 'screen garage: ' '  garage page Brakes ' 'screen rally school: ' 'screen driver creation: ' \
        'screen career QorNavigationMenu Headquarters ' 'screen career Calendar: ' 'screen career Team: ' \
        'screen career service park \(QorNavigationMenu Service park' 'screen career service park Standings: ' \
        'screen career continued: QorNavigationMenu Service park '; do
        grep -Eq "^$screen" "$tmp/$name.out" || fail "$name: no line '$screen'"
    done
}
run walk "$tmp/walk" screen_walk.lua
walk_summary walk 36

# The same signed in to a platform service: the online screens open for real.
make_authority events || fail "openssl: no certificate for the event server"
if start_platformd --port 0 --boards "$data/platform/leaderboards.txt"; then
    platform=$platform_url
    start_eventd eventd --events "$data/events/server" --pictures "$data/events/pictures" --platform "$platform" ||
        fail "the event server did not start: $(tail -n 3 "$tmp/eventd.out")"
    events_pid=$eventd_pid
    port=$eventd_port
    give_keys "$tmp/online" # the keys the event server was started with
    run online "$tmp/online" screen_walk_online.lua --platform "$platform" --player walker \
        --events "https://127.0.0.1:$port" --ca-file "$tmp/events-ca.pem"
    walk_summary online 42
    for screen in 'screen home, page Online: ' 'screen leaderboards: Leaderboard ' \
        'screen public room \(lobby\): ' 'screen private room \(lobby\): ' 'screen invitations: the platform' \
        '  prompt Network_LeaveLobby: yes' 'screen weekly challenge: QorNavigationMenu Weekly challenge '; do
        grep -Eq "^$screen" "$tmp/online.out" || fail "online: no line '$screen'"
    done
    grep -q 'OnGameOverlayActivated : 1' "$tmp/online.log" || fail "online: the invitations overlay did not open"
    grep -q 'sign-in as "walker" failed' "$tmp/online.log" && fail "online: the sign-in failed"
else
    fail "the platform service did not start: $(tail -n 3 "$tmp/platformd.out")"
fi
kill $service_pid $events_pid 2>/dev/null
wait $service_pid $events_pid 2>/dev/null
service_pid= events_pid=

# The README's run, with the player's own name.
run readme "$tmp/readme" front_end_quick_race.lua --player Zoe
grep -Eq '^ +[0-9]+\. Zoe +[0-9]' "$tmp/readme.out" || { fail "readme: the results do not name Zoe"; grep -A4 '^results' "$tmp/readme.out"; }
grep -q 'Dev Driver' "$tmp/readme.out" && fail "readme: the results name the developer profile's driver"
no_warnings readme "$tmp/readme.out"

# The hot seat from a fresh profile, then after a restart.
for pass in 1 2; do
    run "hotseat$pass" "$tmp/hotseat" hot_seat.lua
    grep -q 'hot seat: the stage DATA:/LEVELS/FI_STAGE01/FI_STAGE01.PLM loads' "$tmp/hotseat$pass.out" ||
        { fail "hotseat$pass: the sample stage did not load"; tail -n 10 "$tmp/hotseat$pass.out"; }
done

# The garage: every page opened without a warning, the front springs one step harder and
# kept; after a restart the garage opens on the kept setup (one more step: 4, 5, then 6).
# The save keeps the current setup at byte 880,865: its tyre, then the fifteen levels.
springs() { od -An -tu1 -j 880866 -N 1 "$tmp/garage/Save.sav" | tr -d ' '; }
for pass in 1 2; do
    run "garage$pass" "$tmp/garage" garage.lua
    grep -q 'back on the quick race menu' "$tmp/garage$pass.out" || { fail "garage$pass: not back on the quick race menu"; tail -n 10 "$tmp/garage$pass.out"; }
    no_warnings "garage$pass" "$tmp/garage$pass.log"
    [[ "$(springs)" == "$((4 + pass))" ]] || fail "garage$pass: front springs level $(springs), expected $((4 + pass))"
    # the page tells where each gauge stands: the springs at the kept step (the fifth of nine
    # at first, one harder after each pass), and each line only its own gauge's end labels
    grep -Fq "  front suspension as it opens: [Springs Soft Hard $((4 + pass))/9], Bump damping Soft Hard 5/9," \
        "$tmp/garage$pass.out" || { fail "garage$pass: the front springs' step is not told"; grep 'as it opens' "$tmp/garage$pass.out"; }
    grep -Fq "Brake balance Rear Front 5/9" "$tmp/garage$pass.out" || fail "garage$pass: the brake balance is not told"
    grep -Eq '(Soft Hard|Short Long|Weak Strong|Open Locked) Rear Front' "$tmp/garage$pass.out" &&
        fail "garage$pass: a line shows another gauge's end labels"
done

# The debug menu from a script.
run debug "$tmp/debug" debug_menu.lua
grep -q 'back on the home menu' "$tmp/debug.out" || { fail "debug: not back on the home menu"; tail -n 10 "$tmp/debug.out"; }
grep -q 'debug menu: changed value "WetTarmac Grip Modifier" = 0.945' "$tmp/debug.log" || fail "debug: the step is not logged"

# An effect snapshot taken through the debug menu over a running stage: the game writes it
# under COMMON:/ (the data folder's "common"), so the run gets a copy of the data folder (7 MB).
cp -r "$data" "$tmp/fxdata"
"$qor" --data "$tmp/fxdata" --user "$tmp/fx" --script "$scripts/fx_snapshot.lua" --log "$tmp/fx.log" >"$tmp/fx.out" 2>&1 ||
    { fail "fx: exit status $?"; tail -n 10 "$tmp/fx.out"; }
snapshot="$tmp/fxdata/common/FXSnapshots/Snapshot_1.BIN"
[[ -f "$snapshot" && $(stat -c %s "$snapshot") -eq 100 ]] || fail "fx: no 100-byte snapshot written"
grep -q 'finish: stage time' "$tmp/fx.out" || fail "fx: the drive did not finish after the debug menu"
# The car test level's still car reads that snapshot back onto its surface effects: the speed
# it shows is the one the file holds (a float at byte 8).
"$qor" --data "$tmp/fxdata" --user "$tmp/fxread" --level DATA:/LEVELS/TESTCAR/TESTCAR.PLM --frames 120 \
    --log "$tmp/fxread.log" >"$tmp/fxread.out" 2>&1 || { fail "fx read: exit status $?"; tail -n 10 "$tmp/fxread.out"; }
if [[ -f "$snapshot" ]]; then
    kmh="$(od -An -tf4 -j 8 -N 4 "$snapshot" | awk '{ printf "%.1f", $1 }')"
    grep -q "Effect snapshot COMMON:/FXSnapshots/Snapshot_1.BIN shown on SnapshotCar: $kmh km/h" "$tmp/fxread.log" ||
        { fail "fx read: the still car does not show the snapshot's $kmh km/h"; grep -i snapshot "$tmp/fxread.log" | head -n 3; }
fi
no_warnings "fx read" "$tmp/fxread.log"
grep -q '\[error\]' "$tmp/fxread.log" && fail "fx read: errors in the log"

echo "front end walk: $failures failure(s)"
[[ $failures -eq 0 ]]
