#!/usr/bin/env bash
# Records the rally school's demonstrations (record_demonstrations.lua) with the built game on a
# fresh profile, so that the lessons before the recorded one are taken first as a new player
# takes them. The game binary is $QOR_BUILD_DIR/qor (default build/qor); extra arguments go to
# the game. Writes replays/L02_Lesson_Braking1.rpl beside this script; the run's log is
# replays/record.log (not kept in the repository).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../../.." && pwd)"
build="${QOR_BUILD_DIR:-$root/build}"
user="$(mktemp -d)"
trap 'rm -rf "$user"' EXIT
mkdir -p "$here/replays"
"$build/qor" --data "$root/data" --user "$user" --script "$here/record_demonstrations.lua" \
  --frames 20000 --log "$build/record_demonstrations.log" "$@"
