#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer in a build folder
# of its own, runs every test and a short game run on the sample data, and fails on any
# sanitizer report or failing test.
#   tools/run-sanitized.sh                 # build-sanitize/ beside build/, clang when installed
#   QOR_BUILD_DIR=/tmp/b CC=gcc CXX=g++ tools/run-sanitized.sh
# Extra arguments go to ctest (e.g. -R Lua).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QOR_BUILD_DIR:-$root/build-sanitize}"
jobs="${QOR_JOBS:-$(nproc)}"

if [[ -z "${CXX:-}" ]]; then
    if command -v clang++ >/dev/null; then
        export CC=clang CXX=clang++
    else
        export CC=gcc CXX=g++
    fi
fi
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    # the sanitizer and fuzz builds compile the same objects in two folders: share them
    export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
fi

# -O1 keeps the sanitized programs quick to build and still fast enough to run the tests.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQOR_SANITIZE=ON \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only -DNDEBUG" \
    "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only -DNDEBUG" "${launcher[@]}" >/dev/null
cmake --build "$build" -j "$jobs"

# Any report stops the program with a non-zero code; the logs are also searched for one,
# so a report in a program whose code is not checked still fails the run.
export ASAN_OPTIONS="${ASAN_OPTIONS:-halt_on_error=1:abort_on_error=0:detect_leaks=1:strict_init_order=1:detect_stack_use_after_return=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"
logs="$(mktemp -d)"
trap 'rm -rf "$logs"' EXIT
status=0

echo "== tests"
ctest --test-dir "$build" --output-on-failure -j "$jobs" "$@" >"$logs/tests.txt" 2>&1 || status=1
tail -n 5 "$logs/tests.txt"

echo "== game run (300 frames, sample stage)"
mkdir -p "$logs/user"
(cd "$root" && "$build/qor" --data data --user "$logs/user" --frames 300 \
    --script data/scripts/sample_stage_run.lua --log "$logs/qor.log") >"$logs/game.txt" 2>&1 || {
    echo "qor exited with code $?"
    status=1
}

pattern='ERROR: AddressSanitizer|ERROR: LeakSanitizer|runtime error:|SUMMARY: UndefinedBehaviorSanitizer'
if grep -E -n "$pattern" "$logs/tests.txt" "$logs/game.txt"; then
    status=1
fi
if [[ $status -ne 0 ]]; then
    grep -E -B2 -A30 "$pattern" "$logs/tests.txt" "$logs/game.txt" | head -n 200 || true
    grep -E "Failed|\*\*\*" "$logs/tests.txt" | head -n 50 || true
    echo "sanitized run: FAILED"
else
    echo "sanitized run: clean"
fi
exit $status
