#!/usr/bin/env bash
# Installs what is missing, builds, and runs the game headless on the sample data.
# Extra arguments go to the game (see `qor --help`).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QOR_BUILD_DIR:-$root/build}"
"$root/tools/setup.sh" "$build"
mkdir -p "$build/user"
exec "$build/qor" --data "$root/data" --user "$build/user" "$@"
