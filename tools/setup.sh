#!/usr/bin/env bash
# Installs the missing Debian packages (only those), then configures and builds.
# Usage: tools/setup.sh [build-dir [target...]]   (QOR_JOBS sets the build's jobs, default
# every core)
# Without targets everything is built (the game, the tests, the benchmarks); the game's
# run builds only the target it needs.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
jobs="${QOR_JOBS:-$(nproc)}"
targets=("${@:2}")

missing=()
while read -r pkg; do
    [[ -z "$pkg" || "$pkg" == \#* ]] && continue
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "ok installed" || missing+=("$pkg")
done < "$root/tools/packages.txt"

if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    sudo_cmd=""
    [[ $(id -u) -ne 0 ]] && sudo_cmd="sudo"
    $sudo_cmd apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}"
fi

# ccache, when the machine has it, serves a later build in any clone of the tree (paths are
# taken relative to the tree's root); without it every build compiles everything.
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
fi

if ((${#targets[@]})); then
    # The game's run keeps the build to one line on the terminal; the compiler's output goes
    # to build.log, and its end is shown when the build fails.
    mkdir -p "$build"
    [[ -f "$build/build.ninja" ]] || echo "qor: first build of ${targets[*]} (a few minutes; about 3 on 8 cores); output in $build/build.log"
    if ! { [[ -f "$build/build.ninja" ]] || cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]+"${launcher[@]}"}"; } \
            > "$build/build.log" 2>&1 ||
       ! cmake --build "$build" -j "$jobs" --target "${targets[@]}" >> "$build/build.log" 2>&1; then
        tail -n 40 "$build/build.log"
        echo "qor: the build failed; the whole output is in $build/build.log"
        exit 1
    fi
    exit 0
fi
if [[ ! -f "$build/build.ninja" ]]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]+"${launcher[@]}"}"
fi
cmake --build "$build" -j "$jobs"
