#!/usr/bin/env bash
# A value no file may hold, in the prefab every stage shares: the world physics' "Gravel
# damping" set to -1 in a copy of the sample data. The value alone is refused (named with the
# prefab's file and line), the world keeps its ground and its race, and the sample stage is
# driven to its finish. Then a stage whose race cannot be placed (its race's actor given a
# position that is no number, so the level's top actor holding it is left out): the level
# loads without a race, and the quick race asked for fails the run instead of waiting for a
# start that never comes; a level loaded without a race asked for (a rally's ground) is no fault.
# Then values out of the world and out of any car: a stage's collision mesh with one vertex
# 1e10 m out (refused with its file and line, its triangles left out: the car no longer
# falls through the road), and car files with a mass of -1200 or 1e30, springs of 3e38, a
# torque, grip and brake of 1e30: each refused and told, the car keeps values it drives with,
# and the stage is driven to its finish.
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
# values set through Lua on the standing car: the same rule as a file's
expect "$tmp/out1" "refused drive: Lua drive Engine Peak torque = 1e+30: taken false, reads 350" \
    "a torque of 1e30 from Lua is refused, the engine keeps its torque"
expect "$tmp/out1" "refused drive: Lua wheel Suspension Spring Strength = 1e+30: taken false, reads 35000" \
    "a spring of 1e30 from Lua is refused"
expect "$tmp/out1" "refused drive: Lua drive Rear Aero Downforce(kg) at saturation speed = -1001: taken false, reads 0" \
    "a rear downforce below the range from Lua is refused"
expect "$tmp/out1" "refused drive: Lua drive Front Aero Downforce(kg) at saturation speed = -50: taken true, reads -50" \
    "a front lift from Lua is kept"
expect "$tmp/out1" "refused drive: Lua drive Rear Aero Downforce(kg) at saturation speed = -50: taken true, reads 0" \
    "a rear lift from Lua is stored as 0"
expect "$tmp/run1.log" "value \"1e+30\" of property \"Engine Peak torque\" refused: must be from 10 to 5000" \
    "the Lua refusal is told"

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

# 4. a vertex of the stage's collision mesh 1e10 m out: refused, the stage driven to its end
mkdir -p "$tmp/user5"
cp -r "$src/data" "$tmp/data5"
mesh="$tmp/data5/levels/fi_stage01/fi_stage01.qmesh"
first=$(($(grep -n '^vertices ' "$mesh" | cut -d: -f1) + 1))
sed -i "${first}s/^0 0 /-1e10 0 /" "$mesh"
grep -q '^-1e10 0 ' "$mesh" || fail "the mesh copy was not changed"
"$qor" --data "$tmp/data5" --user "$tmp/user5" --log "$tmp/run5.log" --frames 20000 \
    --script "$src/tests/app/refused_value_drive.lua" >"$tmp/out5" 2>"$tmp/err5"
status=$?
[[ $status -eq 0 ]] || { fail "the stage with a vertex out of the world: exit status $status"; tail -5 "$tmp/err5"; }
expect "$tmp/run5.log" "collision mesh DATA:/LEVELS/FI_STAGE01/FI_STAGE01.QMESH line $first: vertex 0 refused: farther than 1000 km" \
    "the far vertex is refused, named with the mesh's file and line"
expect "$tmp/run5.log" "quick stage: finished after 10 checkpoints" "the stage with a far vertex ran to its finish"

# 5. and 6. hostile car files: each value refused (file and line), the car still driven home
car_run() { # run number, sed expressions for the car prefab...
    local n="$1"
    shift
    rm -rf "$tmp/data$n"
    cp -r "$src/data" "$tmp/data$n"
    mkdir -p "$tmp/user$n"
    local expr
    for expr in "$@"; do sed -i "$expr" "$tmp/data$n/prefabs/sample_rally_car.ppf"; done
    "$qor" --data "$tmp/data$n" --user "$tmp/user$n" --log "$tmp/run$n.log" --frames 20000 \
        --script "$src/tests/app/refused_value_drive.lua" >"$tmp/out$n" 2>"$tmp/err$n"
    status=$?
    [[ $status -eq 0 ]] || { fail "hostile car $n: exit status $status"; tail -5 "$tmp/err$n"; }
    expect "$tmp/run$n.log" "quick stage: finished after 10 checkpoints" "hostile car $n driven to the stage's finish"
}
prop() { # name, value: a sed expression setting every such property of the car
    echo "s|<property name=\"$1\" value=\"[^\"]*\"/>|<property name=\"$1\" value=\"$2\"/>|g"
}
car="DATA:/PREFABS/SAMPLE_RALLY_CAR.PPF"
car_run 6 "$(prop Mass -1200)" "$(prop 'Suspension Spring Strength' 3e38)"
expect "$tmp/run6.log" "value \"-1200\" of property \"Mass\" on component RigidBody" "the negative mass is refused"
expect "$tmp/run6.log" "chassis mass 1 kg refused: must be from 200 to 40000; the car takes 1200 kg" \
    "the car is built with a mass it can drive with"
grep -qE "$car:[0-9]+: value \"3e38\" of property \"Suspension Spring Strength\" on component QorPhysicWheel of actor \"front_left_wheel\" refused: must be from 1000 to 1e\+06" \
    "$tmp/run6.log" || fail "the spring of 3e38 is not refused with the car's file and line"
car_run 7 "$(prop Mass 1e30)" "$(prop 'Engine Peak torque' 1e30)" "$(prop 'front lateral grip factor' 1e30)" \
    "$(prop 'Gearbox ratios' '3.2 2.1 0 1.2 1')" "$(prop 'Wheel Max Brake Torque' 1e30)"
expect "$tmp/run7.log" "chassis mass 1e+30 kg refused: must be from 200 to 40000; the car takes 1200 kg" \
    "a mass of 1e30 is replaced by one the car drives with"
expect "$tmp/run7.log" "value \"1e30\" of property \"Engine Peak torque\" on component VA2VehicleSDK" "the torque of 1e30 is refused"
expect "$tmp/run7.log" "value \"1e30\" of property \"front lateral grip factor\"" "the grip of 1e30 is refused"
expect "$tmp/run7.log" "value \"3.2 2.1 0 1.2 1\" of property \"Gearbox ratios\"" "the gear of ratio 0 is refused"
expect "$tmp/run7.log" "value \"1e30\" of property \"Wheel Max Brake Torque\"" "the brake of 1e30 is refused"

[[ $failures -eq 0 ]] && echo "refused value: all checks passed"
exit $((failures > 0))
