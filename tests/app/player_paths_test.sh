#!/usr/bin/env bash
# Plays the sample runs of four things a player reaches away from the main paths and checks
# what their terminals tell: the garage's saved setups (saved into a new slot, named, loaded,
# deleted), a script reading and setting a component's property (the car's engine torque,
# then the stage driven with it), a HUD option switched off from the pause menu during a race
# (the speedometer gone from the screen once the race resumes), and the steering wheel's
# calibration with a scripted wheel and pedals (each axis found, the calibration kept in the
# user's device file and the profile). About 20 s.
# Usage: player_paths_test.sh QOR_BINARY SOURCE_DIR
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib_services.sh"
begin_game_test "$1" "$2"
scripts="$data/scripts"

# name | arguments of the game: runs it with a user folder and log of its own
play() {
    local name="$1"
    shift
    play_game "$name" "$work/$name" "$work/$name.log" "$@"
    clean_log "$name" "$work/$name.log"
}

play setups --script "$scripts/garage_setups.lua" --frames 20000 &
play component --script "$scripts/component_property.lua" --frames 20000 &
play hud --script "$scripts/hud_option_in_race.lua" --frames 20000 &
play wheel --input "$scripts/wheel_calibration.input" --script "$scripts/wheel_calibration.lua" --frames 7000 &
wait

want_lines setups "$work/setups.out" \
    '^  naming: "Ærø Ñoël" typed; Validate$' \
    '^  save list after the naming: \[Ærø Ñoël\]' \
    '^  load list: \[Ærø Ñoël\]; load the first$' \
    '^  load list: \[Ærø Ñoël\]; delete the first$' \
    '^  prompt ConfirmDeleteSetup: yes$' \
    '^back on the quick race menu: '
# the delete leaves no slot: the garage closed its load list, nothing of the slot is shown again
[[ $(grep -c 'Ærø Ñoël' "$work/setups.out") -eq 4 ]] || fail "setups: the named slot is shown after its delete"

want_lines component "$work/component.out" \
    '^component property: VA2VehicleSDK of PlayerCarActor_0, QorWearAndTearManager of PlayerCarActor_0$' \
    '^  parts file: TUNING:/WEARANDTEAR/SAMPLE_RALLY_CAR_PARTS.LUA$' \
    '^  a component the car has not: nil$' \
    '^  finish: stage time '
torque="$(sed -n 's/^  engine peak torque: \([0-9.]*\) N m$/\1/p' "$work/component.out")"
set_to="$(sed -n 's/^  set to 70 %: true, read back \([0-9.]*\) N m$/\1/p' "$work/component.out")"
awk -v t="$torque" -v s="$set_to" 'BEGIN { exit !(t > 0 && s > 0 && (s - 0.7 * t) ^ 2 < 0.01) }' ||
    fail "component: the torque read back ($set_to N m) is not 70 % of the one read ($torque N m)"

want_lines hud "$work/hud.out" \
    '^race at 10\.0 s: the speedometer shows [0-9]+ km/h, the clock shows .*; pause$' \
    '^  HUD page: .*switched, validated$' \
    '^  pause menu again: .*; resume$' \
    '^race resumed at 10\.0 s: the speedometer hidden, ' \
    '^finish: stage time [0-9.]+ s; the speedometer hidden, '

want_lines wheel "$work/wheel.out" \
    '^calibration: prompt StartAxisDetection: ' \
    '^  prompt SteeringDetectionLeft: the wheel full left \(.*Steering: -100%' \
    '^  prompt SteeringDetectionRight: the wheel full right \(.*Steering: 100%' \
    '^  prompt AcceleratorDetection: the accelerator pressed \(.*Accelerator: 100%' \
    '^  prompt BrakeDetection: the brake pressed \(.*Brake: 100%' \
    '^  prompt ClutchDetection: the clutch pressed \(.*Clutch: 100%' \
    '^  prompt AxisDetectionFinished: .*yes, the calibration is kept$' \
    '^calibration done: screen QorNavigationMenu '
for axis in STEERING ACCELERATOR BRAKE CLUTCH; do
    grep -q "AXIS DETECTION : E_AXIS_$axis detected : Axis " "$work/wheel.log" || fail "wheel: no axis found for $axis"
done
[[ -f "$work/wheel/UserInputDeviceConfig.lua" ]] || fail "wheel: the calibration was not written to the user's device file"

end_game_test "player paths: all checks passed"
