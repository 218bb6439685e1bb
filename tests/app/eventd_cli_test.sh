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
work="$(mktemp -d)"
pid=""
trap '[[ -n "$pid" ]] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
failures=0
source "$(dirname "${BASH_SOURCE[0]}")/lib_services.sh"

# a development authority and a server certificate for 127.0.0.1 signed by it
printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' >"$work/ext"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=qor-cli-ca -keyout "$work/ca.key" -out "$work/ca.pem" \
    >/dev/null 2>&1 || { echo "FAIL: openssl"; exit 1; }
openssl req -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -keyout "$work/server.key" -out "$work/server.csr" >/dev/null 2>&1
openssl x509 -req -in "$work/server.csr" -CA "$work/ca.pem" -CAkey "$work/ca.key" -CAcreateserial -days 2 \
    -extfile "$work/ext" -out "$work/server.pem" >/dev/null 2>&1 || { echo "FAIL: openssl"; exit 1; }

# the keys shared with the game, random for this run
"$src/tools/event-keys.sh" make "$work" || { echo "FAIL: no keys"; exit 1; }
key="$(sed -n 's/.*"analytics_key": *"\([0-9a-f]*\)".*/\1/p' "$work/keys.json")"
body_key="$(sed -n 's/.*"event_body_key": *"\([A-Za-z0-9]*\)".*/\1/p' "$work/keys.json")"
[[ ${#key} -eq 32 && ${#body_key} -eq 15 ]] || { echo "FAIL: the keys file"; exit 1; }

start() { # extra options
    : >"$work/out"
    "$bin" --port 0 --cert "$work/server.pem" --key "$work/server.key" --db "$work/eventd.sqlite" \
        --events "$src/data/events/server" --pictures "$src/data/events/pictures" \
        --platform http://127.0.0.1:9 --settings "$work/keys.json" "$@" >"$work/out" 2>>"$work/err" &
    pid=$!
    for _ in $(seq 1 100); do
        grep -q "listening" "$work/out" && break
        sleep 0.05
    done
    port="$(sed -n 's|^qor-eventd listening on https://127.0.0.1:\([0-9]*\)$|\1|p' "$work/out")"
    [[ "$port" =~ ^[0-9]+$ ]] || { fail "listening line: $(cat "$work/out") $(cat "$work/err")"; return 1; }
}

stop() { # signal
    kill -"$1" "$pid"
    wait "$pid"
    local status=$?
    pid=""
    [[ $status -eq 0 ]] || fail "exit status $status after SIG$1"
}

get() { # path -> status and content type on the first line, then the body
    curl -sS --cacert "$work/ca.pem" -o "$work/body" -w '%{http_code} %{content_type}\n' "https://127.0.0.1:$port$1"
    cat "$work/body"
}
status() { # path -> status and content type
    curl -sS --cacert "$work/ca.pem" -o /dev/null -w '%{http_code} %{content_type}\n' "https://127.0.0.1:$port$1"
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
post="$(curl -sS --cacert "$work/ca.pem" --data-urlencode "api_key=$key" \
    --data-urlencode 'event=[{"user_id":"7","event_type":"Race End2","event_properties":{"Car":"A\/B"}}]' \
    "https://127.0.0.1:$port/httpapi")"
[[ "$post" == '{"code":200,"events_ingested":1}' ]] || fail "analytics post: $post"
post="$(curl -sS --cacert "$work/ca.pem" -o /dev/null -w '%{http_code}' --data-urlencode "api_key=wrong" \
    --data-urlencode 'event=[{"user_id":"7","event_type":"x"}]' "https://127.0.0.1:$port/httpapi")"
[[ "$post" == 401 ]] || fail "a wrong analytics key: $post"
stop TERM
grep -q "^GET /9/events/currents 200$" "$work/err" || fail "request log: $(cat "$work/err")"
grep -q "$key\|$body_key" "$work/err" "$work/out" && fail "a key reached the log"

dump="$("$bin" --dump-analytics "$work/eventd.sqlite")"
[[ "$dump" == '{"user_id":"7","event_type":"Race End2","event_properties":{"Car":"A/B"}}' ]] || fail "dump: $dump"
"$bin" --dump-analytics "$work/none.sqlite" >/dev/null 2>&1 && fail "dump of a missing database"

# a link and a named pipe in the pictures folder: refused with their log lines, at once
mkdir -p "$work/pictures"
cp "$src/data/events/pictures/weekly_banner.png" "$work/pictures/banner.png"
ln -s "$src/data/events/pictures/weekly_banner.png" "$work/pictures/link.png"
mkfifo "$work/pictures/pipe.png"
: >"$work/err"
start --pictures "$work/pictures"
for name in link.png pipe.png; do
    got="$(timeout 5 curl -sS --cacert "$work/ca.pem" -o /dev/null -w '%{http_code}'         "https://127.0.0.1:$port/qor5-storage/9/images/$name")"
    [[ "$got" == 404 ]] || fail "the picture $name: $got, not 404 at once"
done
status /qor5-storage/9/images/banner.png | grep -qx '200 image/png' || fail "a regular picture beside them"
stop TERM
expect "$work/err" "qor-eventd: picture link.png refused: not a regular file (a symbolic link)" "the link's log line"
expect "$work/err" "qor-eventd: picture pipe.png refused: not a regular file (a named pipe)" "the pipe's log line"

start --maintenance --clock-offset 120
status /9/events/currents | grep -q '^503' || fail "maintenance"
status /qor5-storage/9/images/weekly_banner.png | grep -q '^200' || fail "pictures in maintenance"
stop INT

# refused options: a bad value exits with 2, what cannot be had with 1
run() { "$bin" "$@" >/dev/null 2>"$work/err"; echo $?; }
[[ $(run --port 70000 --cert "$work/server.pem" --key "$work/server.key" --settings "$work/keys.json") -eq 2 ]] || fail "port 70000 accepted"
[[ $(run --what 1) -eq 2 ]] || fail "unknown option not refused"
grep -q "unknown option --what" "$work/err" || fail "unknown option message: $(cat "$work/err")"
[[ $(run --port 0) -eq 2 ]] || fail "started without a certificate"
[[ $(run --port 0 --cert "$work/server.pem" --key "$work/server.key" --settings "$work/keys.json" --clock-offset 1.5) -eq 2 ]] ||
    fail "clock offset 1.5"
# no key is built in: without both keys the server does not start, and says which is missing
[[ $(run --port 0 --cert "$work/server.pem" --key "$work/server.key" --db "$work/nokeys.sqlite") -eq 2 ]] ||
    fail "started without keys"
grep -q "qor-eventd: no keys are set: --settings FILE must give both \"event_body_key\"" "$work/err" ||
    fail "no-keys message: $(cat "$work/err")"
echo '{"event_body_key": "'"$body_key"'"}' >"$work/body-only.json"
[[ $(run --port 0 --cert "$work/server.pem" --key "$work/server.key" --db "$work/nokeys.sqlite" --settings "$work/body-only.json") -eq 2 ]] ||
    fail "started without the analytics key"
grep -q "qor-eventd: no analytics key is set" "$work/err" || fail "no-analytics-key message: $(cat "$work/err")"
grep -q "$body_key" "$work/err" && fail "the body key reached the refusal"
echo '{"analytics_key": "'"$key"'"}' >"$work/analytics-only.json"
[[ $(run --port 0 --cert "$work/server.pem" --key "$work/server.key" --db "$work/nokeys.sqlite" --settings "$work/analytics-only.json") -eq 2 ]] ||
    fail "started without the event body key"
grep -q "qor-eventd: no event body key is set" "$work/err" || fail "no-body-key message: $(cat "$work/err")"
grep -q "$key" "$work/err" && fail "the analytics key reached the refusal"
[[ -e "$work/nokeys.sqlite" ]] && fail "a server without keys opened its database"
echo '{"event_body_key": "SecretButShort", "analytics_key": "'"$key"'"}' >"$work/settings.json"
[[ $(run --port 0 --cert "$work/server.pem" --key "$work/server.key" --settings "$work/settings.json") -eq 2 ]] ||
    fail "a 14-character body key accepted"
grep -q "event_body_key" "$work/err" || fail "settings message: $(cat "$work/err")"
grep -q "SecretButShort\|$key" "$work/err" && fail "a key reached the error line"
[[ $(run --port 0 --cert "$work/missing.pem" --key "$work/server.key" --db "$work/x.sqlite" --settings "$work/keys.json") -eq 1 ]] ||
    fail "a missing certificate is not status 1"

# usage on --help and -h; an unknown option named as unknown, with or without a value
for flag in --help -h; do
    "$bin" "$flag" >"$work/out" 2>"$work/err"
    [[ $? -eq 0 ]] || fail "$flag did not exit with 0"
    grep -q "^usage: qor-eventd" "$work/out" || fail "$flag printed no usage: $(cat "$work/out" "$work/err")"
done
[[ $(run --what) -eq 2 ]] || fail "unknown option without a value not refused"
grep -q "unknown option --what" "$work/err" || fail "unknown option message: $(cat "$work/err")"

# an events or pictures folder it cannot read: no server without its events
for bad in "--events $work/no-such-folder" "--events $work/keys.json" "--pictures $work/no-such-folder"; do
    # shellcheck disable=SC2086
    [[ $(run --port 0 --cert "$work/server.pem" --key "$work/server.key" --db "$work/x.sqlite" --settings "$work/keys.json" $bad) -eq 1 ]] ||
        fail "started with $bad"
    grep -q "cannot read the ${bad:2:6}" "$work/err" || fail "$bad message: $(cat "$work/err")"
done
# a named pipe as the settings file is refused at once, not waited on
mkfifo "$work/keys.fifo"
[[ $(timeout 5 "$bin" --port 0 --cert "$work/server.pem" --key "$work/server.key" --settings "$work/keys.fifo"     >/dev/null 2>"$work/err"; echo $?) -eq 2 ]] || fail "a named pipe as the settings file"
grep -q "keys.fifo: not a regular file" "$work/err" || fail "named pipe message: $(cat "$work/err")"

# the caps are settings: one analytics event a minute
start --analytics-per-minute 1
for expected in 200 429; do
    post="$(curl -sS --cacert "$work/ca.pem" -o /dev/null -w '%{http_code}' --data-urlencode "api_key=$key" \
        --data-urlencode 'event=[{"user_id":"7","event_type":"x"}]' "https://127.0.0.1:$port/httpapi")"
    [[ "$post" == "$expected" ]] || fail "analytics cap of 1: $post, not $expected"
done
# a second server on the port the first holds exits with 1; the first keeps every request
second_on_taken_port server "$port" "$bin" --port "$port" --cert "$work/server.pem" --key "$work/server.key" \
    --db "$work/second.sqlite" --settings "$work/keys.json"
for _ in $(seq 1 10); do
    status /9/events/currents | grep -q '^200' || fail "the first server missed a request"
done
stop TERM

[[ $failures -eq 0 ]] && echo "eventd_cli: all passed"
exit $((failures > 0))
