#!/usr/bin/env bash
# The car test level as a developer runs it: the debug vehicle loader takes the placed car out
# of play and spawns the chosen car, the garage and showroom lamps light (the showroom's by its
# keys), the tools run beside them, and the racing settings' browser saves the tree. The car
# comes in above the respawn checker's ceiling and is put back on the ground, then drives into
# the lamp post: its collision sound plays and its lamp goes dark 2 s later.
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
    --input "$src/data/scripts/testcar.input" --frames 600 >"$tmp/out" 2>"$tmp/err"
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

# the respawn checker: the spawned car, 40 m up, is above its 20 m ceiling; it asks once, and
# the car is put back on its wheels on the ground 1.5 s later: it stands there at 2 s of game
# time, when a car left to fall from 40 m would still be in the air
requests="$(grep -c 'Va2RespawnChecker: PlayerCarActor_0 asked to respawn at' "$tmp/qor.log")"
if [[ "$requests" -ne 1 ]]; then
    fail "the respawn checker asked $requests times for the spawned car (once expected)"
else
    awk '/Va2RespawnChecker: PlayerCarActor_0 asked to respawn at/ {
             split($0, a, " asked to respawn at "); split(a[2], p, " "); asked = 1; high = p[3] > 20; next }
         asked && /QorCarMonitor: car 2 s:/ && /4 wheels down/ {
             split($0, a, " at "); split(a[2], p, " "); if (p[3] > -1 && p[3] < 2) { down = 1; exit } }
         END { exit !(high && down) }' "$tmp/qor.log" ||
        fail "the car was not asked above the ceiling, or not back on its wheels on the ground at 2 s: $(grep -m1 'asked to respawn' "$tmp/qor.log")"
fi

# the lamp post: each car's hit plays its collision sound at the level's gain 0.9 times a tenth
# of the speed along the contact, kept within a quarter and a half; its lamp goes dark 2 s of
# game time after the first hard hit
sounds="$(grep 'Va2RigidbodyElement: LampPost hit by a car at' "$tmp/qor.log")"
if [[ -z "$sounds" ]]; then
    fail "no collision sound of the lamp post"
else
    sed -E 's/.* hit by a car at ([0-9.]+) m\/s .*collision sound ([^ ]+) at volume ([0-9.]+) \(gain ([0-9.]+) x ([0-9.]+)\).*/\1 \2 \3 \4 \5/' <<<"$sounds" |
        awk '{ f = $1 / 10; if (f < 0.25) f = 0.25; if (f > 0.5) f = 0.5
               if (NF != 5 || $2 != "FX/Common/Impact/ImpactHard" || $4 != 0.9 || $5 - f > 0.002 || f - $5 > 0.002 ||
                   $3 - 0.9 * f > 0.002 || 0.9 * f - $3 > 0.002) { print; bad = 1 } }
             END { exit bad }' || fail "a collision sound's volume is not 0.9 x clamp(speed / 10, 0.25, 0.5)"
    # one sound for each time the car touches the post, not one for every physics step of a
    # touch (the car leans on the post for a second: a restart each step would stutter)
    count="$(wc -l <<<"$sounds")"
    [[ $count -le 4 ]] || fail "the lamp post's sound started $count times for one crash"
fi
hit="$(grep -m1 'Va2RigidbodyElement: LampPost hit hard' "$tmp/qor.log" | sed -E 's/.* at game time ([0-9.]+) s.*/\1/')"
first="$(grep -m1 'Va2RigidbodyElement: LampPost hit by a car at' "$tmp/qor.log" | sed -E 's/.* at game time ([0-9.]+) s.*/\1/')"
out="$(grep -m1 "Va2RigidbodyElement: LampPost's lights are out" "$tmp/qor.log" | sed -E 's/.* at game time ([0-9.]+) s.*/\1/')"
if [[ -z "$hit" || -z "$first" || -z "$out" ]]; then
    fail "the lamp post was not hit hard by the car, or its lamp did not go out (hit '$hit', sound '$first', out '$out')"
else
    awk -v h="$hit" -v f="$first" -v o="$out" 'BEGIN { d = h - f; if (d < 0) d = -d
        exit !(d <= 0.05 && o - h >= 1.95 && o - h <= 2.1) }' ||
        fail "the lamp did not go out 2 s after the car hit it (sound $first s, hard hit $hit s, out $out s)"
fi

[[ $failures -eq 0 ]] && echo "testcar level: all checks passed"
exit $((failures > 0))
