#!/usr/bin/env bash
# Two games and the platform service, as two players would meet on a leaderboard: the service
# on a port the system picks, holding the game's boards; alice's game runs the quick race from
# the front end (data/scripts/front_end_quick_race.lua) and its stage time and ghost reach the
# board RALLY_FI_SS1; then bruno's game walks the home menu to the leaderboards
# (data/scripts/leaderboard_ghost.lua), finds alice at rank 1 of Finland SS1, downloads her
# ghost, races the stage against it (the results show the two of them), comes back to the
# leaderboards, downloads the ghost again and watches it as a replay. Then mallory puts a
# hostile ghost at rank 1 (alice's run moved 5 km away): carol's game, racing it, is told on
# the stage card and races without it (no row of it in the results), and watching it comes
# back to the board with the message.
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

# --- 3. mallory's hostile ghost: refused before the race, and when watched ------------------
# mallory posts a time 8 s better than alice's with alice's ghost moved 5 km away (a run that
# stands for another stage): carol races against it, then watches it.
platform_python "$url" "$work" >"$work/mallory.out" 2>&1 <<'PY' || fail "mallory's ghost was not posted: $(tail -3 "$work/mallory.out")"
import sys, struct, urllib.request, zlib
from platform_client import Player, moved_ghost
url, work = sys.argv[1], sys.argv[2]
with open(work + "/mallory_secret", "w") as f:
    f.write("6d616c6c6f7279" * 9 + "6d")
alice = Player(url, "alice", work + "/alice/platform_secret")
mallory = Player(url, "mallory", work + "/mallory_secret")
board = alice.call("POST", "/v1/leaderboards/find", {"name": "RALLY_FI_SS1"})["leaderboard_id"]
entries = alice.call("GET", "/v1/leaderboards/%s/entries?range=global&start=1&end=10" % board)["entries"]
entry = next(e for e in entries if e["name"] == "alice")
hostile = moved_ghost(alice, entry, 5000.0)
mallory.call("POST", "/v1/leaderboards/%s/scores" % board, {"score": entry["score"] - (8000 << 5), "method": "force_update"})
req = urllib.request.Request(url + "/v1/leaderboards/%s/entries/me/file" % board, data=hostile, method="PUT")
req.add_header("Authorization", "Bearer " + mallory.ticket)
req.add_header("Content-Type", "application/octet-stream")
urllib.request.urlopen(req, timeout=5).read()
print("mallory: alice's ghost moved 5 km, posted as hers")
PY
cat >"$work/carol.lua" <<LUA
LeaderboardGhost = {Rival = "mallory", Watch = 240}
dofile("$root/data/scripts/leaderboard_ghost.lua")
LUA
run_game carol 60000 --script "$work/carol.lua"
status=$?
[[ $status -eq 0 ]] || fail "carol's game exited with status $status: $(tail -5 "$work/carol.out")"
cout="$work/carol.out"
clog="$work/carol.log"
expect "$cout" "^  1\. mallory [0-9]" "mallory at rank 1 of carol's page"
expect "$cout" "^prompt GhostChoice: race against it" "carol chose to race mallory's ghost"
expect "$clog" "outside the stage's area|from the stage's start line" "the ghost's run was checked against the stage"
expect "$clog" "the downloaded ghost cannot be raced" "the race refused the ghost before the start"
expect "$cout" "^prompt GhostRefused: ok" "carol was told on the stage card"
expect "$cout" "finish: stage time" "carol's race ran without the ghost"
grep -q "the downloaded ghost drives the ghost car" "$clog" && fail "the refused ghost drove the ghost car"
results=$(grep -A3 "^results, " "$cout" | head -4)
grep -qE "^ +[0-9]+\. +mallory " <<<"$results" && fail "the refused ghost has a row in the results: $results"
grep -qF "00'00\"000" <<<"$results" && fail "a time of 0 in the results: $results"
[[ $(grep -cE "^ +[0-9]+\. " <<<"$results") -eq 1 ]] || fail "the results after the refused ghost are not carol's row alone: $results"
teleports=$(grep -c "invalid teleport input" "$clog")
[[ $teleports -eq 0 ]] || fail "carol's log holds $teleports invalid teleport lines"
expect "$cout" "^back in the front end" "carol came back to the front end"
expect "$cout" "^prompt GhostChoice: watch it" "carol chose to watch mallory's ghost"
expect "$clog" "the downloaded ghost cannot be watched" "the stage refused to play the ghost"
expect "$cout" "^prompt GhostRefused: the ghost cannot be watched; back on Leaderboard \(Rally Finland, Finland SS1, " \
    "the refused watch came back to the board of Finland SS1 with the message"

((failures)) && { echo "--- bruno's terminal:"; cat "$out"; echo "--- carol's terminal:"; cat "$cout"; }
((failures == 0)) && echo "leaderboard run: ok"
exit $((failures > 0))
