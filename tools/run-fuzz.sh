#!/usr/bin/env bash
# Builds the fuzz programs (clang's libFuzzer with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each of them for SECONDS seconds.
#   tools/run-fuzz.sh [SECONDS] [target ...]     # default 60 s, every target
# Targets are the files of fuzz/ without .cpp (level, save_record, ...). New inputs the
# fuzzer finds go to a scratch corpus outside the repository, so the committed seeds in
# fuzz/corpus/ stay small; crashing inputs are kept in $QOR_FUZZ_OUT/artifacts.
# Environment: QOR_BUILD_DIR (default build-fuzz/), QOR_FUZZ_OUT (default a temp folder),
# QOR_FUZZ_PARALLEL (programs at once, default 4), QOR_JOBS (build jobs), QOR_FUZZ_NO_BUILD
# (set: run the programs already built).
# Exits non-zero when any program finds a crash, a leak, a time-out or runs out of memory.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-60}"
shift || true
build="${QOR_BUILD_DIR:-$root/build-fuzz}"
out="${QOR_FUZZ_OUT:-$(mktemp -d /tmp/qor-fuzz.XXXXXX)}"
parallel="${QOR_FUZZ_PARALLEL:-4}"
jobs="${QOR_JOBS:-$(nproc)}"

if ! command -v clang++ >/dev/null; then
    echo "run-fuzz.sh needs clang (libFuzzer ships with clang's compiler-rt)" >&2
    exit 2
fi
if [[ $# -gt 0 ]]; then
    targets=("$@")
else
    targets=()
    for f in "$root"/fuzz/*.cpp; do
        name="$(basename "$f" .cpp)"
        [[ "$name" == FuzzSupport ]] || targets+=("$name")
    done
fi

launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    # the sanitizer and fuzz builds compile the same objects in two folders: share them
    export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
fi
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQOR_FUZZ=ON \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only -DNDEBUG" \
    "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only -DNDEBUG" "${launcher[@]}" >/dev/null
build_targets=()
for t in "${targets[@]}"; do build_targets+=("fuzz_$t"); done
if [[ -z "${QOR_FUZZ_NO_BUILD:-}" ]]; then
    cmake --build "$build" -j "$jobs" --target "${build_targets[@]}"
fi

mkdir -p "$out/artifacts" "$out/logs"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"
echo "Fuzzing ${#targets[@]} programs for $seconds s each, $parallel at once; output in $out"

run_one() {
    local t="$1"
    mkdir -p "$out/corpus/$t"
    local status=0
    # the scratch corpus comes first: libFuzzer writes new inputs only to the first folder
    "$build/fuzz/fuzz_$t" "$out/corpus/$t" "$root/fuzz/corpus/$t" -max_total_time="$seconds" \
        -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$out/artifacts/$t-" >"$out/logs/$t.log" 2>&1 || status=$?
    echo "$status" >"$out/logs/$t.status"
}

running=0
for t in "${targets[@]}"; do
    if [[ ! -d "$root/fuzz/corpus/$t" ]]; then
        echo "no seed corpus fuzz/corpus/$t" >&2
        exit 2
    fi
    run_one "$t" &
    running=$((running + 1))
    if [[ $running -ge $parallel ]]; then
        wait -n || true
        running=$((running - 1))
    fi
done
wait || true

failed=0
printf '%-20s %12s  %s\n' target executions result
for t in "${targets[@]}"; do
    status="$(cat "$out/logs/$t.status" 2>/dev/null || echo 1)"
    runs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$out/logs/$t.log" | grep -o '[0-9]*$' | tail -n 1)"
    found="$(ls "$out/artifacts" | grep "^$t-" || true)"
    if [[ "$status" -ne 0 || -n "$found" ]]; then
        failed=1
        printf '%-20s %12s  FOUND (exit %s) %s\n' "$t" "${runs:-?}" "$status" "$(echo $found)"
        grep -E -m1 -A12 'ERROR: |runtime error:|==[0-9]+== ?ERROR|deadly signal|Timeout|out-of-memory' \
            "$out/logs/$t.log" | sed 's/^/    /' || true
    else
        printf '%-20s %12s  clean\n' "$t" "${runs:-?}"
    fi
done
exit $failed
