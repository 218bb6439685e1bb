#!/usr/bin/env bash
# The developer debug menu over a running stage, as data/scripts/debug_menu_stage.lua drives
# it: the race's and the car's entries change what they tune (the cars' wet grip, the race's
# reverse respawn, the checkpoint teleport the race counts, the pace-note level, the end
# camera), and the stage then runs to its finish.
# Usage: debug_menu_stage_test.sh QOR_BINARY SOURCE_DIR
set -uo pipefail
qor="$1"
src="$2"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/user"
failures=0
source "$src/tests/app/lib_services.sh"

"$qor" --data "$src/data" --user "$tmp/user" --log "$tmp/qor.log" --script "$src/data/scripts/debug_menu_stage.lua" \
    --frames 60000 >"$tmp/out" 2>"$tmp/err"
status=$?
[[ $status -eq 0 ]] || { fail "exit status $status"; tail -5 "$tmp/err"; }
for line in 'debug menu: changed value "WetTarmac Grip Modifier" = 0.945' \
    'debug menu: changed value "Toggle reverse respawn" = On' \
    'debug menu: changed value "Toggle reverse respawn" = Off' \
    'debug menu: run function "Teleport to endline"' \
    'QorRace::Manage : CheckPoint' \
    'debug menu: changed value "PaceNotes Level" = Elaborated' \
    'debug menu: changed value "Slow Motion Factor" = 0.240' \
    'debug menu: closed'; do
    grep -Fq -- "$line" "$tmp/qor.log" || fail "the log has no line with '$line'"
done
grep -q "the car is on its next checkpoint: passed at" "$tmp/out" || fail "the teleport's checkpoint was not counted"
grep -q "finish: stage time" "$tmp/out" || fail "the stage did not finish after the menu closed"

[[ $failures -eq 0 ]] && echo "debug menu on a stage: all checks passed"
exit $((failures > 0))
