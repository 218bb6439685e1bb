#!/usr/bin/env bash
# The car test level as a developer runs it: the debug vehicle loader takes the placed car out
# of play and spawns the chosen car, the garage and showroom lamps light (the showroom's by its
# keys), the tools run beside them, and the racing settings' browser saves the tree.
# Usage: testcar_level_test.sh QOR_BINARY SOURCE_DIR
set -uo pipefail
qor="$1"
src="$2"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/user"
failures=0
source "$src/tests/app/lib_services.sh"
expect_log() {
    grep -Fq -- "$1" "$tmp/qor.log" || fail "the log has no line with '$1'"
}

"$qor" --data "$src/data" --user "$tmp/user" --log "$tmp/qor.log" --level DATA:/LEVELS/TESTCAR/TESTCAR.PLM \
    --input "$src/data/scripts/testcar.input" --frames 400 >"$tmp/out" 2>"$tmp/err"
status=$?
[[ $status -eq 0 ]] || { fail "exit status $status"; tail -5 "$tmp/err"; }
grep -q "levels loaded: .*TESTCAR" "$tmp/out" || fail "the summary names no TESTCAR level"

expect_log "QorDebugVehicleLoader::PostObjectInit : "
# the placed car comes after the loader in the level: it is taken out of play all the same
expect_log "QorDebugVehicleLoader: the placed car PlacedCar is out of play"
# the car the race follows is the spawned one, at the spawn point (the origin); the placed
# car stands out of play 40 m up the strip
monitor="$(grep -m1 'QorCarMonitor: car 2 s:' "$tmp/qor.log")"
if [[ -z "$monitor" ]]; then
    fail "no car followed in the level"
else
    y="$(sed -E 's/.* at [-0-9.]+ ([-0-9.]+) .*/\1/' <<<"$monitor")"
    awk -v y="$y" 'BEGIN { exit !(y > -5 && y < 5) }' || fail "the car followed is not the spawned one: $monitor"
fi
expect_log "Showroom lights of ShowroomBody: position lamps on"
expect_log "Showroom lights of ShowroomBody: high beams on"
expect_log "Showroom lights of ShowroomBody: stop lamps on"
grep -Eq "post-initialisation of QorVehicleOpticsController(Garage|Showroom)" "$tmp/qor.log" &&
    fail "a garage or showroom light did not start"

# the target-offset tool stands 1.1 m ahead of the placed car's centre (its front is its -Y)
# and 0.9 m over it, looking ahead: the offsets in the car's frame say so (the last pair, once
# the placed car has settled on its wheels)
offsets="$(grep 'CameraTargetOffsetTool: PositionOffset' "$tmp/qor.log" | tail -n 1)"
if [[ -z "$offsets" ]]; then
    fail "the target-offset tool logged no offsets"
else
    read -r px py pz tx ty tz <<<"$(sed -E 's/.*PositionOffset ([-0-9.]+) ([-0-9.]+) ([-0-9.]+), TargetOffset ([-0-9.]+) ([-0-9.]+) ([-0-9.]+).*/\1 \2 \3 \4 \5 \6/' <<<"$offsets")"
    awk -v px="$px" -v py="$py" -v pz="$pz" -v tx="$tx" -v ty="$ty" -v tz="$tz" 'BEGIN {
        ok = px > -0.01 && px < 0.01 && py > -1.11 && py < -1.09 && pz > 0.8 && pz < 1.0 &&
             tx > -0.01 && tx < 0.01 && ty > -2.11 && ty < -2.09 && tz > pz - 0.01 && tz < pz + 0.01
        exit !ok }' || fail "the tool's offsets are not where it stands: $offsets"
fi

# the save: a ROOT document of the whole racing tree, the loader's car choice among it
expect_log "Racing settings saved to"
saved="$tmp/user/RacingSettings.xml"
if [[ -f "$saved" ]]; then
    head -n 2 "$saved" | grep -q '^<ROOT name="Settings">' || fail "the save does not start with its ROOT"
    grep -q '<GROUP name="QorDebugVehicleLoader">' "$saved" || fail "the loader's group is not saved"
    grep -Eq '<SETTING name="CarType" value="[0-9]+" type="1"' "$saved" || fail "the car type is not saved"
    grep -q '<GROUP name="RecordedCrate">' "$saved" || fail "the crate's tools' settings are not saved"
else
    fail "no $saved"
fi

[[ $failures -eq 0 ]] && echo "testcar level: all checks passed"
exit $((failures > 0))
