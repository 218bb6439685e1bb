#!/usr/bin/env bash
# Builds the rally school's guide arrows: the game runs the level as with the level editor
# attached (--editor), so each guide-arrow path lays its ribbon along its lesson's recorded
# demonstration (replays/, made by record_demonstrations.sh) and saves it under COMMON:/; the
# ribbons are then moved to roads/ beside this script, where the game loads them. Run after
# a demonstration or the arrow pieces (data/models/rallyschool/make_arrow_models.py) change.
# The game binary is $QOR_BUILD_DIR/qor (default build/qor).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../../.." && pwd)"
build="${QOR_BUILD_DIR:-$root/build}"
user="$(mktemp -d)"
trap 'rm -rf "$user"' EXIT
saved="$root/data/common/LEVELS/ALL_RALLYSCHOOL/ROADS"
rm -rf "$saved"
"$build/qor" --data "$root/data" --user "$user" --editor --level DATA:/LEVELS/ALL_RALLYSCHOOL/ALL_RALLYSCHOOL.PLM \
  --frames 120 --log "$build/build_arrows.log"
mkdir -p "$here/roads"
shopt -s nullglob
built=("$saved"/*.PRO)
[[ ${#built[@]} -gt 0 ]] || { echo "build_arrows: no ribbon was saved; see $build/build_arrows.log" >&2; exit 1; }
mv "${built[@]}" "$here/roads/"
rm -rf "$root/data/common/LEVELS"
echo "build_arrows: ${#built[@]} ribbon(s) in $here/roads"
