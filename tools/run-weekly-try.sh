#!/usr/bin/env bash
# A registered try at the weekly challenge from the home menu's tile: starts the platform
# service and the event server (the sample events, a development authority made here with
# openssl, the key the event server reports a try's end with) on free ports of 127.0.0.1
# (their files under build/weekly_try/), then runs data/scripts/weekly_try.lua on a fresh user
# folder signed in as "wendy": the try confirmed, the stage driven, its time posted on the
# weekly board through the event server's report, then a second try the same day refused.
# Stops the services at the end.
#   tools/run-weekly-try.sh                      # the try, then the refusal
#   tools/run-weekly-try.sh --clock-offset 301   # the event server's clock 301 s ahead: refused
# Other arguments go to the game; the log is build/weekly_try/qor.log.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QOR_BUILD_DIR:-$root/build}"
# the game drives headless far faster than real time: the event server's check of a try's
# time against the time it saw the try last would refuse it, so it is off here
events_args=(--top-speed 0)
if [[ "${1:-}" == "--clock-offset" ]]; then
    events_args+=(--clock-offset "$2")
    shift 2
fi
"$root/tools/setup.sh" "$build" qor qor-platformd qor-eventd
out="$build/weekly_try"
rm -rf "$out"
mkdir -p "$out"
openssl rand -hex 32 >"$out/service.key"
source "$root/tools/services-for-run.sh"
start_run_services weekly ${events_args[@]+"${events_args[@]}"}
status=0
"$build/qor" --data "$root/data" --user "$out/user" --platform "$url" --player wendy --frames 60000 \
    --events "https://127.0.0.1:$port" --ca-file "$out/ca.pem" \
    --log "$out/qor.log" --script "$root/data/scripts/weekly_try.lua" "$@" || status=$?
echo "weekly try: exit status $status; the log is $out/qor.log"
exit $status
