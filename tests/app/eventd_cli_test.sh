#!/usr/bin/env bash
# Runs qor-eventd as a user does: its own authority and certificate made with openssl, a free
# port read from the listening line, the sample events and pictures over HTTPS checked with
# curl trusting that authority only, an analytics post kept and dumped, the maintenance
# answer, a clean stop on SIGTERM and on SIGINT, and refused options. The keys it shares with
# the game are made at random for the run (tools/event-keys.sh): no key is built in, and a
# server without both refuses to start.
# Usage: eventd_cli_test.sh QOR_EVENTD_BINARY SOURCE_DIR
set -uo pipefail
bin="$1"
src="$2"
tmp="$(mktemp -d)"
pid=""
trap '[[ -n "$pid" ]] && kill "$pid" 2>/dev/null; rm -rf "$tmp"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# a development authority and a server certificate for 127.0.0.1 signed by it
printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' >"$tmp/ext"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=qor-cli-ca -keyout "$tmp/ca.key" -out "$tmp/ca.pem" \
    >/dev/null 2>&1 || { echo "FAIL: openssl"; exit 1; }
openssl req -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -keyout "$tmp/server.key" -out "$tmp/server.csr" >/dev/null 2>&1
openssl x509 -req -in "$tmp/server.csr" -CA "$tmp/ca.pem" -CAkey "$tmp/ca.key" -CAcreateserial -days 2 \
    -extfile "$tmp/ext" -out "$tmp/server.pem" >/dev/null 2>&1 || { echo "FAIL: openssl"; exit 1; }

# the keys shared with the game, random for this run
"$src/tools/event-keys.sh" make "$tmp" || { echo "FAIL: no keys"; exit 1; }
key="$(sed -n 's/.*"analytics_key": *"\([0-9a-f]*\)".*/\1/p' "$tmp/keys.json")"
body_key="$(sed -n 's/.*"event_body_key": *"\([A-Za-z0-9]*\)".*/\1/p' "$tmp/keys.json")"
[[ ${#key} -eq 32 && ${#body_key} -eq 15 ]] || { echo "FAIL: the keys file"; exit 1; }

start() { # extra options
    : >"$tmp/out"
    "$bin" --port 0 --cert "$tmp/server.pem" --key "$tmp/server.key" --db "$tmp/eventd.sqlite" \
        --events "$src/data/events/server" --pictures "$src/data/events/pictures" \
        --platform http://127.0.0.1:9 --settings "$tmp/keys.json" "$@" >"$tmp/out" 2>>"$tmp/err" &
    pid=$!
    for _ in $(seq 1 100); do
        grep -q "listening" "$tmp/out" && break
        sleep 0.05
    done
    port="$(sed -n 's|^qor-eventd listening on https://127.0.0.1:\([0-9]*\)$|\1|p' "$tmp/out")"
    [[ "$port" =~ ^[0-9]+$ ]] || { fail "listening line: $(cat "$tmp/out") $(cat "$tmp/err")"; return 1; }
}

stop() { # signal
    kill -"$1" "$pid"
    wait "$pid"
    local status=$?
    pid=""
    [[ $status -eq 0 ]] || fail "exit status $status after SIG$1"
}

get() { # path -> status and content type on the first line, then the body
    curl -sS --cacert "$tmp/ca.pem" -o "$tmp/body" -w '%{http_code} %{content_type}\n' "https://127.0.0.1:$port$1"
    cat "$tmp/body"
}
status() { # path -> status and content type
    curl -sS --cacert "$tmp/ca.pem" -o /dev/null -w '%{http_code} %{content_type}\n' "https://127.0.0.1:$port$1"
}

start
reply="$(get /9/events/currents)"
head -1 <<<"$reply" | grep -qx '200 application/json; charset=utf-8' || fail "currents: $(head -1 <<<"$reply")"
grep -q '"Weekly":{"Uid":"weekly-fi-ss1"' <<<"$reply" || fail "currents lacks the running weekly: $reply"
grep -q '"DLC":{"Uid":"dlc-fi-night"' <<<"$reply" || fail "currents lacks the upcoming DLC: $reply"
grep -q '"IsEventActive":true' <<<"$reply" || fail "currents: nothing active: $reply"
get /9/events/pastevent | grep -q '"Weekly":\[{"Uid":"weekly-fi-ss1-previous"' || fail "pastevent"
status /qor5-storage/9/images/weekly_banner.png | grep -qx '200 image/png' || fail "png picture"
status /qor5-storage/9/images/special_card.jpg | grep -qx '200 image/jpeg' || fail "jpeg picture"
status /qor5-storage/9/images/..%2Fserver%2Fmake_events.py | grep -q '^404' || fail "a path reached a file"
# curl with the system's authorities only does not trust this server
curl -sS -o /dev/null "https://127.0.0.1:$port/9/events/currents" 2>/dev/null && fail "trusted without the authority"
post="$(curl -sS --cacert "$tmp/ca.pem" --data-urlencode "api_key=$key" \
    --data-urlencode 'event=[{"user_id":"7","event_type":"Race End2","event_properties":{"Car":"A\/B"}}]' \
    "https://127.0.0.1:$port/httpapi")"
[[ "$post" == '{"code":200,"events_ingested":1}' ]] || fail "analytics post: $post"
post="$(curl -sS --cacert "$tmp/ca.pem" -o /dev/null -w '%{http_code}' --data-urlencode "api_key=wrong" \
    --data-urlencode 'event=[{"user_id":"7","event_type":"x"}]' "https://127.0.0.1:$port/httpapi")"
[[ "$post" == 401 ]] || fail "a wrong analytics key: $post"
stop TERM
grep -q "^GET /9/events/currents 200$" "$tmp/err" || fail "request log: $(cat "$tmp/err")"
grep -q "$key\|$body_key" "$tmp/err" "$tmp/out" && fail "a key reached the log"

dump="$("$bin" --dump-analytics "$tmp/eventd.sqlite")"
[[ "$dump" == '{"user_id":"7","event_type":"Race End2","event_properties":{"Car":"A/B"}}' ]] || fail "dump: $dump"
"$bin" --dump-analytics "$tmp/none.sqlite" >/dev/null 2>&1 && fail "dump of a missing database"

start --maintenance --clock-offset 120
status /9/events/currents | grep -q '^503' || fail "maintenance"
status /qor5-storage/9/images/weekly_banner.png | grep -q '^200' || fail "pictures in maintenance"
stop INT

# refused options: a bad value exits with 2, what cannot be had with 1
run() { "$bin" "$@" >/dev/null 2>"$tmp/err"; echo $?; }
[[ $(run --port 70000 --cert "$tmp/server.pem" --key "$tmp/server.key" --settings "$tmp/keys.json") -eq 2 ]] || fail "port 70000 accepted"
[[ $(run --what 1) -eq 2 ]] || fail "unknown option not refused"
grep -q "unknown option --what" "$tmp/err" || fail "unknown option message: $(cat "$tmp/err")"
[[ $(run --port 0) -eq 2 ]] || fail "started without a certificate"
[[ $(run --port 0 --cert "$tmp/server.pem" --key "$tmp/server.key" --settings "$tmp/keys.json" --clock-offset 1.5) -eq 2 ]] ||
    fail "clock offset 1.5"
# no key is built in: without both keys the server does not start, and says which is missing
[[ $(run --port 0 --cert "$tmp/server.pem" --key "$tmp/server.key" --db "$tmp/nokeys.sqlite") -eq 2 ]] ||
    fail "started without keys"
grep -q "qor-eventd: no keys are set: --settings FILE must give both \"event_body_key\"" "$tmp/err" ||
    fail "no-keys message: $(cat "$tmp/err")"
echo '{"event_body_key": "'"$body_key"'"}' >"$tmp/body-only.json"
[[ $(run --port 0 --cert "$tmp/server.pem" --key "$tmp/server.key" --db "$tmp/nokeys.sqlite" --settings "$tmp/body-only.json") -eq 2 ]] ||
    fail "started without the analytics key"
grep -q "qor-eventd: no analytics key is set" "$tmp/err" || fail "no-analytics-key message: $(cat "$tmp/err")"
grep -q "$body_key" "$tmp/err" && fail "the body key reached the refusal"
echo '{"analytics_key": "'"$key"'"}' >"$tmp/analytics-only.json"
[[ $(run --port 0 --cert "$tmp/server.pem" --key "$tmp/server.key" --db "$tmp/nokeys.sqlite" --settings "$tmp/analytics-only.json") -eq 2 ]] ||
    fail "started without the event body key"
grep -q "qor-eventd: no event body key is set" "$tmp/err" || fail "no-body-key message: $(cat "$tmp/err")"
grep -q "$key" "$tmp/err" && fail "the analytics key reached the refusal"
[[ -e "$tmp/nokeys.sqlite" ]] && fail "a server without keys opened its database"
echo '{"event_body_key": "SecretButShort", "analytics_key": "'"$key"'"}' >"$tmp/settings.json"
[[ $(run --port 0 --cert "$tmp/server.pem" --key "$tmp/server.key" --settings "$tmp/settings.json") -eq 2 ]] ||
    fail "a 14-character body key accepted"
grep -q "event_body_key" "$tmp/err" || fail "settings message: $(cat "$tmp/err")"
grep -q "SecretButShort\|$key" "$tmp/err" && fail "a key reached the error line"
[[ $(run --port 0 --cert "$tmp/missing.pem" --key "$tmp/server.key" --db "$tmp/x.sqlite" --settings "$tmp/keys.json") -eq 1 ]] ||
    fail "a missing certificate is not status 1"

# usage on --help and -h; an unknown option named as unknown, with or without a value
for flag in --help -h; do
    "$bin" "$flag" >"$tmp/out" 2>"$tmp/err"
    [[ $? -eq 0 ]] || fail "$flag did not exit with 0"
    grep -q "^usage: qor-eventd" "$tmp/out" || fail "$flag printed no usage: $(cat "$tmp/out" "$tmp/err")"
done
[[ $(run --what) -eq 2 ]] || fail "unknown option without a value not refused"
grep -q "unknown option --what" "$tmp/err" || fail "unknown option message: $(cat "$tmp/err")"

# an events or pictures folder it cannot read: no server without its events
for bad in "--events $tmp/no-such-folder" "--events $tmp/keys.json" "--pictures $tmp/no-such-folder"; do
    # shellcheck disable=SC2086
    [[ $(run --port 0 --cert "$tmp/server.pem" --key "$tmp/server.key" --db "$tmp/x.sqlite" --settings "$tmp/keys.json" $bad) -eq 1 ]] ||
        fail "started with $bad"
    grep -q "cannot read the ${bad:2:6}" "$tmp/err" || fail "$bad message: $(cat "$tmp/err")"
done
# a named pipe as the settings file is refused at once, not waited on
mkfifo "$tmp/keys.fifo"
[[ $(timeout 5 "$bin" --port 0 --cert "$tmp/server.pem" --key "$tmp/server.key" --settings "$tmp/keys.fifo"     >/dev/null 2>"$tmp/err"; echo $?) -eq 2 ]] || fail "a named pipe as the settings file"
grep -q "keys.fifo: not a regular file" "$tmp/err" || fail "named pipe message: $(cat "$tmp/err")"

# the caps are settings: one analytics event a minute
start --analytics-per-minute 1
for expected in 200 429; do
    post="$(curl -sS --cacert "$tmp/ca.pem" -o /dev/null -w '%{http_code}' --data-urlencode "api_key=$key" \
        --data-urlencode 'event=[{"user_id":"7","event_type":"x"}]' "https://127.0.0.1:$port/httpapi")"
    [[ "$post" == "$expected" ]] || fail "analytics cap of 1: $post, not $expected"
done
# a second server on the port the first holds exits with 1; the first keeps every request
: >"$tmp/out2"
"$bin" --port "$port" --cert "$tmp/server.pem" --key "$tmp/server.key" --db "$tmp/second.sqlite" \
    --settings "$tmp/keys.json" >"$tmp/out2" 2>"$tmp/err2" &
second=$!
for _ in $(seq 1 100); do
    kill -0 "$second" 2>/dev/null || break
    sleep 0.05
done
if kill -0 "$second" 2>/dev/null; then
    fail "a second server on port $port is still running: $(cat "$tmp/out2")"
    kill "$second"
fi
wait "$second"
[[ $? -eq 1 ]] || fail "a second server on a taken port did not exit with 1"
grep -q "listening" "$tmp/out2" && fail "a second server on a taken port printed listening"
grep -q "cannot listen on 127.0.0.1:$port" "$tmp/err2" || fail "taken port message: $(cat "$tmp/err2")"
for _ in $(seq 1 10); do
    status /9/events/currents | grep -q '^200' || fail "the first server missed a request"
done
stop TERM

[[ $failures -eq 0 ]] && echo "eventd_cli: all passed"
exit $((failures > 0))
