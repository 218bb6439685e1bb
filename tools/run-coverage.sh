#!/usr/bin/env bash
# Line coverage of the game over its sample runs: builds qor with gcc's --coverage into a
# build folder of its own (build-coverage/, QOR_BUILD_DIR moves it), clears the counters, runs
# every sample run of the README (the quick race from the menus, the quick-stage scripts, the
# career, the rally school, the input drive, the debug menu on a stage, the car test level,
# the AI test circuit, seven AI cars, the service park's quick stage, a LAN race watched by a
# spectator),
# then writes the report with gcovr: a summary per source file on the terminal and in
# build-coverage/coverage/summary.txt, every line's count in build-coverage/coverage/index.html
# (one page per file) and coverage.json. Installs gcovr (Debian package) when it is missing.
# Usage: tools/run-coverage.sh [--no-lan]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QOR_BUILD_DIR:-$root/build-coverage}"
lan=1
[[ "${1:-}" == "--no-lan" ]] && lan=0

if ! command -v gcovr >/dev/null; then
    sudo_cmd=""
    [[ $(id -u) -ne 0 ]] && sudo_cmd="sudo"
    $sudo_cmd apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq gcovr
fi
# a Debug build of its own with gcc's coverage counters; tools/setup.sh then installs the
# build's missing packages and builds qor in it (the LAN race's script builds the same)
if [[ ! -f "$build/build.ninja" ]]; then
    mkdir -p "$build"
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
        -DCMAKE_C_FLAGS="--coverage" -DCMAKE_CXX_FLAGS="--coverage" \
        -DCMAKE_EXE_LINKER_FLAGS="--coverage" > "$build/build.log" 2>&1 ||
        { tail -n 40 "$build/build.log"; exit 1; }
fi
echo "coverage: building qor in $build (output in $build/build.log)"
"$root/tools/setup.sh" "$build" qor
find "$build" -name '*.gcda' -delete

runs="$build/coverage-runs"
rm -rf "$runs"
mkdir -p "$runs"
status=0
# name, then the arguments of one run; each run has its own user folder and log
run() {
    local name="$1"
    shift
    mkdir -p "$runs/$name"
    echo "coverage: run $name"
    "$build/qor" --data "$root/data" --user "$runs/$name" --log "$runs/$name.log" "$@" \
        > "$runs/$name.out" 2>&1 || { echo "coverage: run $name failed, see $runs/$name.log"; status=1; }
}
# seven AI cars beside the player's, whom the AI drives too
# (the whole run to the results, as a player's car handed to its AI driver goes)
printf 'QuickStage = {AiDrive = true, AiCars = 7, Runs = 1}\ndofile("%s/data/scripts/quick_stage.lua")\n' "$root" > "$runs/seven_ai_cars.lua"
run front_end_quick_race --script "$root/data/scripts/front_end_quick_race.lua" --frames 60000
run quick_stage --script "$root/data/scripts/quick_stage.lua" --frames 60000
run rain_stage --script "$root/data/scripts/rain_stage.lua" --frames 60000
run ai_stage --script "$root/data/scripts/ai_stage.lua" --frames 60000
run weekly_stage --script "$root/data/scripts/weekly_stage.lua" --frames 60000
run service_park --script "$root/data/scripts/service_park.lua" --frames 60000
run career --script "$root/data/scripts/career_run.lua" --frames 150000
run rally_school --script "$root/data/scripts/rally_school_demonstration.lua" --frames 6000
run input_drive --level DATA:/LEVELS/FI_STAGE01/FI_STAGE01.PLM --input "$root/data/scripts/sample_stage_drive.input" \
    --script "$root/data/scripts/sample_stage_drive.lua" --frames 4080
run debug_menu_stage --script "$root/data/scripts/debug_menu_stage.lua" --frames 60000
run testcar --level DATA:/LEVELS/TESTCAR/TESTCAR.PLM --input "$root/data/scripts/testcar.input" --frames 600
run testcircuit --level DATA:/LEVELS/TESTCIRCUIT/TESTCIRCUIT.PLM --script "$root/data/scripts/testcircuit.lua" \
    --input "$root/data/scripts/testcircuit.input" --frames 10000
run seven_ai_cars --script "$runs/seven_ai_cars.lua" --frames 60000
if [[ $lan -eq 1 ]]; then
    echo "coverage: run lan_race"
    QOR_BUILD_DIR="$build" "$root/tools/run-lan-race.sh" --spectator --lan-speed 10 > "$runs/lan_race.out" 2>&1 ||
        { echo "coverage: the LAN race failed, see $runs/lan_race.out"; status=1; }
fi

out="$build/coverage"
mkdir -p "$out"
echo "coverage: report in $out"
# (the game's worker threads bump shared counters without a lock: a counter that lost the
# race can read negative, a line gcovr would otherwise stop at; that line is left out)
gcovr --root "$root" --object-directory "$build" --filter "$root/(app|game|runtime|platform)/" --gcov-ignore-parse-errors \
    --txt "$out/summary.txt" --html-details "$out/index.html" --json "$out/coverage.json" \
    --json-summary "$out/summary.json" --print-summary "$build" | tail -n 3
echo "coverage: per-file lines in $out/summary.txt, every line in $out/index.html"
exit $status
