#!/usr/bin/env bash
# A hurried player on the front end, through tests/support/hurried_player.lua:
# - every ordered pair of menu inputs on consecutive frames on each screen the home menu's
#   tiles open (from the screen, and from inside the item it opens), then Right, Right, Right,
#   Validate from the quick race menu's first item, which starts the stage;
# - a seeded random walk of three thousand presses (seeds 11, 23 and 37, a thousand each) over
#   the front end and into the races it starts.
# After each step: no GUI transition stays open once the menus' animations are over, no screen
# shows a text id or a format token, Back returns, and Pause opens the pause menu in a race.
# A fault is printed with its seed and the presses that led there (about 30 s in all).
# Usage: hurried_player_test.sh QOR_BINARY SOURCE_DIR
set -uo pipefail
qor="$1"
src="$2"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# name | the script's settings | fewest presses | fewest steps | fewest races: runs the walk,
# then checks its summary line and prints its faults and the known raw tokens it met.
walk() {
    local name="$1" settings="$2" presses="$3" steps="$4" races="$5"
    printf 'HurriedPlayer = %s\ndofile("%s/tests/support/hurried_player.lua")\n' "$settings" "$src" >"$tmp/$name.lua"
    "$qor" --data "$src/data" --user "$tmp/$name-user" --log "$tmp/$name.log" --frames 400000 --seed 7 \
        --script "$tmp/$name.lua" >"$tmp/$name.out" 2>&1 || fail "$name: exit status $?"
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
    grep -q '^  pause menu: ' "$tmp/$name.out" || fail "$name: no race ran far enough for its pause menu"
}

# nine screens, 49 pairs from each and from inside it, and the two sequences more
walk screens '{Mode = "screens"}' 1000 900 1
walk random '{Mode = "random", Seeds = {11, 23, 37}, Presses = 1000}' 3000 300 1

echo "hurried player: $failures failure(s)"
[[ $failures -eq 0 ]]
