# Sourced by the run tools that need both services: starts the platform service and the event
# server (the sample events, a development authority made here with openssl) on free ports of
# 127.0.0.1, their files under $out, and stops them when the calling script exits.
#   start_run_services NAME [event server options...]
# Needs $root, $build and $out; sets $url (the platform service) and $port (the event server).
# With $out/service.key present, both services share it (the event server reports tries' ends).
# The keys the event server shares with the game are made at random for the run
# ($out/keys.json, tools/event-keys.sh) and given to the game's user folder $out/user
# (its online_settings.lua): no key is built into either program.
start_run_services() {
    local name="$1" key=()
    shift
    [[ -f "$out/service.key" ]] && key=(--service-key-file "$out/service.key")
    "$build/qor-platformd" --port 0 --db "$out/platform.sqlite" --port-file "$out/port" \
        --boards "$root/data/platform/leaderboards.txt" ${key[@]+"${key[@]}"} >"$out/platformd.out" 2>&1 &
    service=$!
    trap 'kill $service ${events:-} 2>/dev/null' EXIT
    for _ in $(seq 100); do [[ -s "$out/port" ]] && break; sleep 0.1; done
    [[ -s "$out/port" ]] || { echo "the platform service did not start: $(tail -3 "$out/platformd.out")"; exit 1; }
    url="http://127.0.0.1:$(cat "$out/port")"
    echo "platform service: $url"
    # the event server's authority and its certificate for 127.0.0.1
    printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' >"$out/ext"
    openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=qor-$name-ca" -keyout "$out/ca.key" \
        -out "$out/ca.pem" >/dev/null 2>&1
    openssl req -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -keyout "$out/events.key" -out "$out/events.csr" \
        >/dev/null 2>&1
    openssl x509 -req -in "$out/events.csr" -CA "$out/ca.pem" -CAkey "$out/ca.key" -CAcreateserial -days 2 \
        -extfile "$out/ext" -out "$out/events.pem" >/dev/null 2>&1
    [[ -f "$out/service.key" ]] && key=(--platform-key-file "$out/service.key")
    "$root/tools/event-keys.sh" make "$out"
    "$root/tools/event-keys.sh" give "$out" "$out/user"
    "$build/qor-eventd" --port 0 --cert "$out/events.pem" --key "$out/events.key" --db "$out/eventd.sqlite" \
        --events "$root/data/events/server" --pictures "$root/data/events/pictures" --platform "$url" \
        --settings "$out/keys.json" ${key[@]+"${key[@]}"} "$@" >"$out/eventd.out" 2>&1 &
    events=$!
    for _ in $(seq 100); do grep -q listening "$out/eventd.out" 2>/dev/null && break; sleep 0.1; done
    port="$(sed -n 's|^qor-eventd listening on https://127.0.0.1:\([0-9]*\)$|\1|p' "$out/eventd.out")"
    [[ "$port" =~ ^[0-9]+$ ]] || { echo "the event server did not start: $(tail -3 "$out/eventd.out")"; exit 1; }
    echo "event server: https://127.0.0.1:$port"
}
