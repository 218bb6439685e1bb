#!/usr/bin/env bash
# Installs what is missing, builds the game (only the game: tools/run-tests.sh builds the
# tests; the build's output goes to build/build.log), and runs it headless on the sample data.
# Extra arguments go to the game (see `build/qor --help`). Without --frames the run stops after
# 60000 frames at most (1000 s of game time at the fixed 60 Hz frame); without --script,
# --level and --input it plays a quick race from the front end
# (data/scripts/front_end_quick_race.lua): the press-start screen, the home menu, the quick
# race menu with its stage and team selections, the launch, then the stage card, the
# countdown, the drive through every checkpoint to the finish, the results, the replay, a
# second run and the way back to the quick race menu, told on the terminal as a player
# follows them.
# Without --log the whole log goes to build/qor.log. With --events, the development event
# server's keys (build/eventd/online_settings.lua, made by tools/run-eventd.sh) are put into
# the user folder's online_settings.lua: without them the game sends no try and no analytics.
# The game's exit status is this script's.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QOR_BUILD_DIR:-$root/build}"
"$root/tools/setup.sh" "$build" qor
mkdir -p "$build/user"
args=("$@")
has_frames=0
has_script=0
has_log=0
has_level=0
has_input=0
has_events=0
has_help=0
user="$build/user" # a --user of the caller's comes later on the command line and wins
next_is_user=0
for a in "${args[@]+"${args[@]}"}"; do
  [[ $next_is_user -eq 1 ]] && user="$a"
  next_is_user=0
  [[ "$a" == "--user" ]] && next_is_user=1
  [[ "$a" == "--frames" ]] && has_frames=1
  [[ "$a" == "--script" ]] && has_script=1
  [[ "$a" == "--log" ]] && has_log=1
  [[ "$a" == "--level" ]] && has_level=1
  [[ "$a" == "--input" ]] && has_input=1
  [[ "$a" == "--events" ]] && has_events=1
  [[ "$a" == "--help" ]] && has_help=1
done
if [[ $has_help -eq 1 ]]; then
  # the game's options and exit statuses: nothing is run, no log is written
  exec "$build/qor" --help
fi
# The wrapper's own options come before the caller's: a caller's option without its value
# is then the game's to name ("missing value after --frames"), never read as taking one of ours.
defaults=()
if [[ $has_log -eq 0 ]]; then
  defaults+=(--log "$build/qor.log")
  # an older run's log must not be taken for this one's when the game stops before writing
  rm -f "$build/qor.log"
fi
if [[ $has_frames -eq 0 ]]; then
  defaults+=(--frames 60000)
fi
if [[ $has_script -eq 0 && $has_level -eq 0 && $has_input -eq 0 ]]; then
  defaults+=(--script "$root/data/scripts/front_end_quick_race.lua")
fi
if [[ $has_events -eq 1 ]]; then
  # the keys the event server shares with the game: none is built in
  if [[ -f "$build/eventd/keys.json" ]]; then
    "$root/tools/event-keys.sh" give "$build/eventd" "$user"
  else
    echo "run-game: no event server keys in $build/eventd (tools/run-eventd.sh makes them); the game will send no try and no analytics"
  fi
fi
status=0
"$build/qor" --data "$root/data" --user "$build/user" "${defaults[@]+"${defaults[@]}"}" "${args[@]+"${args[@]}"}" || status=$?
if [[ $has_log -eq 0 ]]; then
  saved=""
  [[ -f "$user/Save.sav" ]] && saved=" the save is $user/Save.sav;"
  if [[ -f "$build/qor.log" ]]; then
    echo "qor: exit status $status;$saved the whole log is in $build/qor.log"
  else
    echo "qor: exit status $status; the game stopped before writing a log (see its message above)"
  fi
fi
exit $status
