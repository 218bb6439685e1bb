#!/usr/bin/env bash
# Two games and the platform service, as two players would meet on a leaderboard: the service
# on a port the system picks, holding the game's boards; alice's game runs the quick race from
# the front end (data/scripts/front_end_quick_race.lua) and its stage time and ghost reach the
# board RALLY_FI_SS1; then bruno's game walks the home menu to the leaderboards
# (data/scripts/leaderboard_ghost.lua), finds alice at rank 1 of Finland SS1, downloads her
# ghost, races the stage against it (the results show the two of them), comes back to the
# leaderboards, downloads the ghost again and watches it as a replay.
# Usage: leaderboard_run_test.sh path/to/qor path/to/qor-platformd source-dir
set -uo pipefail
qor="$1"
platformd="$2"
root="$3"
work="$(mktemp -d)"
failures=0
cleanup() {
    [[ -n "${game_pid:-}" ]] && kill -9 "$game_pid" 2>/dev/null
    [[ -n "${service_pid:-}" ]] && kill "$service_pid" 2>/dev/null
    if ((failures)) && [[ -n "${QOR_KEEP_TEST_DIR:-}" ]]; then echo "kept: $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT
source "$root/tests/app/lib_services.sh"
expect() { # file, extended regular expression, what it shows
    grep -qE -- "$2" "$1" || fail "$3 (no /$2/ in $(basename "$1"))"
}

# --- the service with the game's boards -----------------------------------------------------
start_platformd --port 0 --boards "$root/data/platform/leaderboards.txt" ||
    { fail "the platform service did not start: $(tail -3 "$work/platformd.out")"; exit 1; }
url=$platform_url

run_game() { # name, frames, options... (in the foreground: the games take turns)
    local name="$1" frames="$2"
    shift 2
    mkdir -p "$work/$name"
    "$qor" --data "$root/data" --platform "$url" --user "$work/$name" --log "$work/$name.log" \
        --frames "$frames" --player "$name" "$@" >"$work/$name.out" 2>&1 &
    game_pid=$!
    wait "$game_pid"
    local status=$?
    game_pid=
    return $status
}

# --- 1. alice's quick race puts her time and ghost on the board ------------------------------
run_game alice 60000 --script "$root/data/scripts/front_end_quick_race.lua"
status=$?
[[ $status -eq 0 ]] || fail "alice's game exited with status $status: $(tail -5 "$work/alice.out")"
expect "$work/alice.out" "finish: stage time" "alice finished the stage"
expect "$work/alice.log" "Rank : 1" "alice's upload reported rank 1"

# --- 2. bruno finds her, races her ghost, watches it ------------------------------------------
cat >"$work/bruno.lua" <<EOF
LeaderboardGhost = {Rival = "alice", Watch = 240}
dofile("$root/data/scripts/leaderboard_ghost.lua")
EOF
run_game bruno 60000 --script "$work/bruno.lua"
status=$?
[[ $status -eq 0 ]] || fail "bruno's game exited with status $status: $(tail -5 "$work/bruno.out")"

out="$work/bruno.out"
expect "$out" "^screen home, page .*" "bruno walked the home pages"
expect "$out" "^screen leaderboards: Rally Finland, Finland SS1, " "bruno reached the board of Finland SS1"
expect "$out" "^  1\. alice [0-9]" "alice at rank 1 of bruno's page"
expect "$work/bruno.log" "leaderboard RALLY_FI_SS1, global: [0-9]+ entries, rows 1-" "the panel drew the page of RALLY_FI_SS1"
expect "$work/bruno.log" "screen leaderboards: Rally Finland, Finland SS1, global" "the menu showed Finland SS1's global board"
expect "$out" "^download the ghost of rank 1: alice " "bruno asked for alice's ghost"
expect "$out" "^prompt GhostChoice: race against it" "the ghost choice offered the race"
expect "$out" "^screen quick race: " "the quick race menu opened on the stage"
expect "$out" "finish: stage time" "bruno finished the stage against the ghost"
expect "$work/bruno.log" "the downloaded ghost drives the ghost car" "the race loaded alice's ghost into the ghost car"
results=$(grep -A3 "^results, " "$out" | head -4)
rows=$(grep -cE "^ +[12]\. " <<<"$results")
[[ $rows -eq 2 ]] || fail "the results after the ghost race show $rows rows, not two: $results"
grep -qE "^ +[12]\. +alice " <<<"$results" || fail "the ghost (alice) is not among the results: $results"
expect "$out" "^back in the front end" "bruno came back to the front end"
# the front end reopens the leaderboards on the board of the race they launched
again=$(sed -n '/^back in the front end/,$p' "$out" | grep -m1 "^screen leaderboards: ")
[[ "$again" == "screen leaderboards: Rally Finland, Finland SS1, "* ]] ||
    fail "back from the race the leaderboards did not open on Finland SS1: $again"
[[ $(grep -c "^prompt GhostChoice: " "$out") -eq 2 ]] || fail "the ghost was not offered a second time"
expect "$out" "^prompt GhostChoice: watch it" "the second choice watched the ghost"
expect "$out" "^screen replay: the ghost's run plays" "the ghost's run played as a replay"
# rank 1 may be bruno's own run by now: the same drive, a few ms either way
expect "$work/bruno.log" "screen leaderboards: watch the ghost of (alice|bruno) \\([0-9]" "the menu launched rank 1's ghost as a replay"
expect "$work/bruno.log" "watching the downloaded ghost's run as a replay" "the race played the downloaded ghost"
expect "$work/bruno.log" "race against the ghost on rally [0-9]+, special 0 \\(origin PlayAgainstGhost\\)" \
    "the race against the ghost was launched with its origin"

((failures)) && { echo "--- bruno's terminal:"; cat "$out"; }
((failures == 0)) && echo "leaderboard run: ok"
exit $((failures > 0))
