#!/usr/bin/env bash
# Builds and starts the event server on https://127.0.0.1:27443 with the sample events and
# pictures, its database under build/eventd/. The first run makes a development authority and a
# server certificate for 127.0.0.1 there (openssl); the game trusts the server through that
# authority. Tickets are checked with the platform service on http://127.0.0.1:27080
# (tools/run-platformd.sh) unless --platform says otherwise. The keys it shares with the game are made at random once for the
# build folder (tools/event-keys.sh): build/eventd/keys.json for the server, the same keys in
# build/eventd/online_settings.lua for the game (tools/run-game.sh --events puts them in the
# user folder). Ctrl-C stops it. Extra arguments go to the server (docs/event-server.md), e.g.
# --clock-offset 600 or --maintenance.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QOR_BUILD_DIR:-$root/build}"
"$root/tools/setup.sh" "$build" qor-eventd
dir="$build/eventd"
mkdir -p "$dir"
ca="$dir/qor-dev-ca.pem"
cert="$dir/qor-eventd.pem"
key="$dir/qor-eventd.key"
if [[ ! -s "$ca" || ! -s "$cert" || ! -s "$key" ]]; then
    echo "run-eventd: making a development authority and a certificate for 127.0.0.1 in $dir"
    printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' \
        >"$dir/qor-eventd.ext"
    openssl req -x509 -newkey rsa:2048 -nodes -days 365 -subj /CN=qor-dev-ca \
        -keyout "$dir/qor-dev-ca.key" -out "$ca" 2>/dev/null
    openssl req -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -keyout "$key" -out "$dir/qor-eventd.csr" 2>/dev/null
    openssl x509 -req -in "$dir/qor-eventd.csr" -CA "$ca" -CAkey "$dir/qor-dev-ca.key" -CAcreateserial -days 365 \
        -extfile "$dir/qor-eventd.ext" -out "$cert" 2>/dev/null
    chmod 600 "$dir/qor-dev-ca.key" "$key"
fi
# the platform service's key for the ends of tries (tools/run-platformd.sh makes the same one)
mkdir -p "$build/platformd"
service_key="$build/platformd/service.key"
[[ -s "$service_key" ]] || (umask 077 && openssl rand -hex 32 >"$service_key")
# the keys shared with the game: no key is built into either program
"$root/tools/event-keys.sh" make "$dir"
# the port and platform service the server will have: the last of each given wins, as in the server
port=27443
platform=http://127.0.0.1:27080
args=("$@")
for ((i = 0; i + 1 < ${#args[@]}; i++)); do
    case "${args[i]}" in
    --port) port="${args[i + 1]}" ;;
    --platform) platform="${args[i + 1]}" ;;
    esac
done
if [[ "$port" == 0 ]]; then
    echo "run-eventd: the game trusts this server with: --events https://127.0.0.1:PORT --ca-file $ca (PORT: the one on the server's listening line)"
else
    echo "run-eventd: the game trusts this server with: --events https://127.0.0.1:$port --ca-file $ca"
fi
echo "run-eventd: players' tickets are checked with the platform service at $platform"
echo "run-eventd: the game's keys for it are in $dir/online_settings.lua (tools/run-game.sh --events copies them into its user folder)"
exec "$build/qor-eventd" --port "$port" --cert "$cert" --key "$key" --db "$dir/eventd.sqlite" \
    --events "$root/data/events/server" --pictures "$root/data/events/pictures" \
    --platform "$platform" --platform-key-file "$service_key" --settings "$dir/keys.json" "$@"
