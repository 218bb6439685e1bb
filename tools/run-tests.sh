#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QOR_BUILD_DIR:-$root/build}"
"$root/tools/setup.sh" "$build"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
