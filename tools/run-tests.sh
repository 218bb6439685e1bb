#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
# QOR_JOBS sets how many jobs the build and the tests run at once (default: every core);
# QOR_BUILD_DIR moves the build folder (default build/).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QOR_BUILD_DIR:-$root/build}"
jobs="${QOR_JOBS:-$(nproc)}"
[[ "$jobs" =~ ^[1-9][0-9]*$ ]] || { echo "run-tests: QOR_JOBS must be a positive number"; exit 2; }
"$root/tools/setup.sh" "$build"
ctest --test-dir "$build" --output-on-failure -j "$jobs"
