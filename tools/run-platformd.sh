#!/usr/bin/env bash
# Builds and starts the platform service on 127.0.0.1 (port 27080 unless --port says
# otherwise), its database under build/platformd/, the game's leaderboards made when missing
# (data/platform/leaderboards.txt; a later --boards FILE replaces that list), the key shared
# with the event server in build/platformd/service.key (made once). Ctrl-C stops it.
# Extra arguments go to the service (docs/platform-service.md has its options and routes).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QOR_BUILD_DIR:-$root/build}"
"$root/tools/setup.sh" "$build" qor-platformd
mkdir -p "$build/platformd"
# the key the event server (tools/run-eventd.sh) reports the ends of tries with, made once
key="$build/platformd/service.key"
[[ -s "$key" ]] || (umask 077 && openssl rand -hex 32 >"$key")
exec "$build/qor-platformd" --db "$build/platformd/platform.sqlite" --boards "$root/data/platform/leaderboards.txt" \
    --service-key-file "$key" "$@"
