#!/usr/bin/env bash
# Line coverage of the game over its sample runs: builds qor (and the two services the online
# runs start) with gcc's --coverage into a build folder of its own (build-coverage/,
# QOR_BUILD_DIR moves it), clears the counters, makes every sample run the README lists, then
# writes the report with gcovr: a summary per source file on the terminal and in
# build-coverage/coverage/summary.txt, every line's count in build-coverage/coverage/index.html
# (one page per file) and coverage.json. The runs: the quick race from the menus, the
# quick-stage scripts (rain, the AI driver, the weekly challenge's points, the service park's
# entry, seven AI cars), the career with and without repairs, the quick season, the rally
# school, the screen walk, the garage (its setting kept) and its saved setups, the hot seat
# (its stage kept, then a race of three players), a script setting a component's property, a
# HUD option changed in a race, the wheel calibration, the debug menu from the home menu and over a stage, the effect
# snapshot, the input drive, the car test level, the stage's AI borders regenerated in edit
# mode, the AI test circuit; with the services
# (--no-online leaves them out): the screen walk with its online screens, the weekly try and
# its refusal, the online race, the leaderboard's ghost run, the event tiles; the LAN races
# (--no-lan leaves them out). Installs gcovr (Debian package) when it is missing.
# QOR_JOBS sets the build's jobs (default: every core); ccache is used when installed.
# QOR_RUN_JOBS sets how many runs go at once (default 1; the counters of runs that end together
# are merged under a lock): the offline runs share them, and the online and LAN runs go one
# after another beside them.
# Usage: tools/run-coverage.sh [--no-lan] [--no-online]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QOR_BUILD_DIR:-$root/build-coverage}"
export QOR_JOBS="${QOR_JOBS:-$(nproc)}"
lan=1
online=1
for arg in "$@"; do
    case "$arg" in
    --no-lan) lan=0 ;;
    --no-online) online=0 ;;
    *) echo "usage: tools/run-coverage.sh [--no-lan] [--no-online]"; exit 2 ;;
    esac
done

if ! command -v gcovr >/dev/null; then
    sudo_cmd=""
    [[ $(id -u) -ne 0 ]] && sudo_cmd="sudo"
    $sudo_cmd apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq gcovr
fi
# a Debug build of its own with gcc's coverage counters; tools/setup.sh then installs the
# build's missing packages and builds qor in it (the LAN race's script builds the same)
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
if [[ ! -f "$build/build.ninja" ]]; then
    mkdir -p "$build"
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
        -DCMAKE_C_FLAGS="--coverage" -DCMAKE_CXX_FLAGS="--coverage" \
        -DCMAKE_EXE_LINKER_FLAGS="--coverage" "${launcher[@]}" > "$build/build.log" 2>&1 ||
        { tail -n 40 "$build/build.log"; exit 1; }
fi
echo "coverage: building qor and the services in $build (output in $build/build.log)"
"$root/tools/setup.sh" "$build" qor qor-platformd qor-eventd
find "$build" -name '*.gcda' -delete

runs="$build/coverage-runs"
rm -rf "$runs"
mkdir -p "$runs"
status=0
# (a run in the background cannot set $status: each failed run is named in this file)
failed="$runs/failed.txt"
: > "$failed"
# name, then the arguments of one run; each run has its own user folder and log
run() {
    local name="$1"
    shift
    mkdir -p "$runs/$name"
    echo "coverage: run $name"
    "$build/qor" --data "$root/data" --user "$runs/$name" --log "$runs/$name.log" "$@" \
        > "$runs/$name.out" 2>&1 || { echo "coverage: run $name failed, see $runs/$name.log"; echo "$name" >> "$failed"; }
}
# a run tool of the README (it builds into and writes under the coverage build's folder)
tool() {
    local name="$1"
    shift
    echo "coverage: run $name"
    QOR_BUILD_DIR="$build" "$@" > "$runs/$name.out" 2>&1 ||
        { echo "coverage: run $name failed, see $runs/$name.out"; echo "$name" >> "$failed"; }
}
# starts one command (a run, or a function making runs that depend on each other) in the
# background once fewer than QOR_RUN_JOBS are going
run_jobs="${QOR_RUN_JOBS:-1}"
[[ "$run_jobs" =~ ^[1-9][0-9]*$ ]] || { echo "coverage: QOR_RUN_JOBS must be a positive number"; exit 2; }
spawn() {
    while (($(jobs -rp | wc -l) >= run_jobs)); do wait -n || true; done
    "$@" &
}
# seven AI cars beside the player's, whom the AI drives too
# (the whole run to the results, as a player's car handed to its AI driver goes)
printf 'QuickStage = {AiDrive = true, AiCars = 7, Runs = 1}\ndofile("%s/data/scripts/quick_stage.lua")\n' "$root" > "$runs/seven_ai_cars.lua"
printf 'QuickStage = {Repairs = false}\ndofile("%s/data/scripts/career_wear.lua")\n' "$root" > "$runs/career_unrepaired.lua"
scripts="$root/data/scripts"
# the online and LAN runs, one after another (each starts the services or games it needs)
online_and_lan() {
    if [[ $online -eq 1 ]]; then
        tool screen_walk_online "$root/tools/run-screen-walk.sh"
        tool weekly_try "$root/tools/run-weekly-try.sh"
        # (the refused answers may end that game with an error status: it counts for its lines)
        QOR_BUILD_DIR="$build" "$root/tools/run-weekly-try.sh" --clock-offset 301 > "$runs/weekly_try_refused.out" 2>&1 || true
        tool online_race "$root/tools/run-online-race.sh" --speed 10
        # the README's leaderboard runs and the event tiles, with both services of this run
        # (stopped when the subshell ends)
        out="$runs/services"
        mkdir -p "$out"
        (
            source "$root/tools/services-for-run.sh"
            start_run_services coverage > "$out/start.out" 2>&1
            run leaderboard_alice --platform "$url" --player alice --script "$scripts/front_end_quick_race.lua" --frames 60000
            run leaderboard_bruno --platform "$url" --player bruno --script "$scripts/leaderboard_ghost.lua" --frames 60000
            # the event server's keys were given to $out/user: the tiles' run starts from it
            mkdir -p "$runs/event_tiles" && cp -r "$out/user/." "$runs/event_tiles/"
            run event_tiles --events "https://127.0.0.1:$port" --ca-file "$out/ca.pem" \
                --script "$scripts/front_end_quick_race.lua" --frames 60000
        ) || { echo "coverage: the services did not start, see $out/start.out"; echo services >> "$failed"; }
    fi
    if [[ $lan -eq 1 ]]; then
        tool lan_race "$root/tools/run-lan-race.sh" --lan-speed 10
        tool lan_race_spectator "$root/tools/run-lan-race.sh" --spectator --lan-speed 10
    fi
}
# the garage and the hot seat run twice: the second start finds what the first one kept
garage_twice() {
    run garage --script "$scripts/garage.lua"
    mkdir -p "$runs/garage_again" && cp -r "$runs/garage/." "$runs/garage_again/"
    run garage_again --script "$scripts/garage.lua"
}
hot_seat_twice() {
    run hot_seat --script "$scripts/hot_seat.lua"
    mkdir -p "$runs/hot_seat_again" && cp -r "$runs/hot_seat/." "$runs/hot_seat_again/"
    run hot_seat_again --script "$scripts/hot_seat.lua"
}
# the car test level shows the effect snapshot that fx_snapshot.lua takes
snapshot_then_testcar() {
    run fx_snapshot --script "$scripts/fx_snapshot.lua"
    run testcar --level DATA:/LEVELS/TESTCAR/TESTCAR.PLM --input "$scripts/testcar.input" --frames 600
}
# (the longest runs first)
spawn online_and_lan
spawn run career --script "$scripts/career_run.lua" --frames 150000
spawn run career_wear --script "$scripts/career_wear.lua" --frames 150000
spawn run career_unrepaired --script "$runs/career_unrepaired.lua" --frames 150000
spawn run season --script "$scripts/season_run.lua" --frames 150000
spawn run hot_seat_race --script "$scripts/hot_seat_race.lua" --frames 150000
spawn run front_end_quick_race --script "$scripts/front_end_quick_race.lua" --frames 60000
spawn run quick_stage --script "$scripts/quick_stage.lua" --frames 60000
spawn run rain_stage --script "$scripts/rain_stage.lua" --frames 60000
spawn run ai_stage --script "$scripts/ai_stage.lua" --frames 60000
spawn run weekly_stage --script "$scripts/weekly_stage.lua" --frames 60000
spawn run service_park --script "$scripts/service_park.lua" --frames 60000
spawn run seven_ai_cars --script "$runs/seven_ai_cars.lua" --frames 60000
spawn run debug_menu_stage --script "$scripts/debug_menu_stage.lua" --frames 60000
spawn run rally_school --script "$scripts/rally_school_demonstration.lua" --frames 6000
spawn run screen_walk --script "$scripts/screen_walk.lua"
spawn garage_twice
spawn run garage_setups --script "$scripts/garage_setups.lua"
spawn hot_seat_twice
spawn run component_property --script "$scripts/component_property.lua" --frames 20000
spawn run hud_option_in_race --script "$scripts/hud_option_in_race.lua" --frames 20000
spawn run wheel_calibration --input "$scripts/wheel_calibration.input" --script "$scripts/wheel_calibration.lua" --frames 7000
spawn run debug_menu --script "$scripts/debug_menu.lua"
spawn snapshot_then_testcar
spawn run input_drive --level DATA:/LEVELS/FI_STAGE01/FI_STAGE01.PLM --input "$scripts/sample_stage_drive.input" \
    --script "$scripts/sample_stage_drive.lua" --frames 4080
spawn run regenerate_borders --edit --level DATA:/LEVELS/FI_STAGE01/FI_STAGE01.PLM \
    --script "$scripts/regenerate_borders.lua" --frames 600
spawn run testcircuit --editor --level DATA:/LEVELS/TESTCIRCUIT/TESTCIRCUIT.PLM --script "$scripts/testcircuit.lua" \
    --input "$scripts/testcircuit.input" --frames 10000
wait
if [[ -s "$failed" ]]; then
    status=1
    echo "coverage: failed runs: $(tr '\n' ' ' < "$failed")"
fi

out="$build/coverage"
mkdir -p "$out"
echo "coverage: report in $out"
# (the game's worker threads bump shared counters without a lock: a counter that lost the
# race can read negative, a line gcovr would otherwise stop at; that line is left out)
gcovr -j "$QOR_JOBS" --root "$root" --object-directory "$build" --filter "$root/(app|game|runtime|platform)/" --gcov-ignore-parse-errors \
    --txt "$out/summary.txt" --html-details "$out/index.html" --json "$out/coverage.json" \
    --json-summary "$out/summary.json" --print-summary "$build" | tail -n 3
echo "coverage: per-file lines in $out/summary.txt, every line in $out/index.html"
exit $status
