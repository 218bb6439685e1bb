#!/usr/bin/env bash
# A value no file may hold, in the prefab every stage shares: the world physics' "Gravel
# damping" set to -1 in a copy of the sample data. The value alone is refused (named with the
# prefab's file and line), the world keeps its ground and its race, and the sample stage is
# driven to its finish. Then a stage whose race cannot be placed (its race's actor given a
# position that is no number, so the level's top actor holding it is left out): the level
# loads without a race, and the quick race asked for fails the run instead of waiting for a
# start that never comes; a level loaded without a race asked for (a rally's ground) is no fault.
# Usage: refused_value_test.sh QOR_BINARY SOURCE_DIR
set -uo pipefail
qor="$1"
src="$2"
tmp="$(mktemp -d)"
if [[ -n "${QOR_KEEP_TEST_DIR:-}" ]]; then echo "test folder: $tmp"; else trap 'rm -rf "$tmp"' EXIT; fi
failures=0
source "$src/tests/app/lib_services.sh"

cp -r "$src/data" "$tmp/data"
prefab="$tmp/data/prefabs/world_physic.ppf"
line="$(grep -n '"Gravel damping"' "$prefab" | cut -d: -f1)"
sed -i 's|<property name="Gravel damping" value="[^"]*"/>|<property name="Gravel damping" value="-1"/>|' "$prefab"
grep -q '"Gravel damping" value="-1"' "$prefab" || fail "the prefab copy was not changed"

# 1. the stage with the refused value, driven to its finish
mkdir -p "$tmp/user1"
"$qor" --data "$tmp/data" --user "$tmp/user1" --log "$tmp/run1.log" --frames 20000 \
    --script "$src/tests/app/refused_value_drive.lua" >"$tmp/out1" 2>"$tmp/err1"
status=$?
[[ $status -eq 0 ]] || { fail "the stage with a refused value: exit status $status"; tail -5 "$tmp/err1"; }
expect "$tmp/run1.log" "DATA:/PREFABS/WORLD_PHYSIC.PPF:$line: value \"-1\" of property \"Gravel damping\" on component QorWorldPhysic" \
    "the refused value is named with the prefab's file and line"
expect "$tmp/run1.log" "refused: must not be negative" "the reason is given"
grep -q "left out" "$tmp/run1.log" && fail "an actor was left out for a refused property value: $(grep -m1 'left out' "$tmp/run1.log")"
expect "$tmp/run1.log" "quick stage: finished after 10 checkpoints" "the race ran to its finish"

# 2. a stage whose race is left out: the run fails
mkdir -p "$tmp/user2"
level="$tmp/data/levels/fi_stage01/fi_stage01.plm"
sed -i 's|<actor name="Race" uid="\([0-9]*\)">|<actor name="Race" uid="\1">\n      <transform position="nan 0 0"/>|' "$level"
grep -q 'position="nan 0 0"' "$level" || fail "the level copy was not changed"
"$qor" --data "$tmp/data" --user "$tmp/user2" --log "$tmp/run2.log" --frames 600 \
    --script "$src/tests/app/refused_value_drive.lua" >"$tmp/out2" 2>"$tmp/err2"
status=$?
[[ $status -ne 0 ]] || fail "a stage whose race cannot start: exit status 0"
expect "$tmp/run2.log" "holds no race: its race cannot start" "the level without its race is told"
expect "$tmp/err2" "cannot start: the level holds no race" "the terminal says why the run failed"

# 3. the same stage as shipped, and the rally's ground without a race, load without a race
# asked for and exit 0
mkdir -p "$tmp/user3"
"$qor" --data "$src/data" --user "$tmp/user3" --log "$tmp/run3.log" --level DATA:/LEVELS/FI_STAGE01/FI_STAGE01.PLM \
    --frames 120 >"$tmp/out3" 2>"$tmp/err3"
status=$?
[[ $status -eq 0 ]] || { fail "the shipped stage: exit status $status"; tail -3 "$tmp/err3"; }
grep -q "holds no race: its race cannot start" "$tmp/run3.log" && fail "the shipped stage was said to hold no race"
mkdir -p "$tmp/user4"
"$qor" --data "$src/data" --user "$tmp/user4" --log "$tmp/run4.log" --level DATA:/LEVELS/FI_FINLAND/FI_FINLAND.PLM \
    --frames 120 >"$tmp/out4" 2>"$tmp/err4"
status=$?
[[ $status -eq 0 ]] || { fail "the rally's ground on its own: exit status $status"; tail -3 "$tmp/err4"; }

[[ $failures -eq 0 ]] && echo "refused value: all checks passed"
exit $((failures > 0))
