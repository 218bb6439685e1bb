#!/usr/bin/env bash
# Runs qor-platformd as a test harness does: a free port written to the port file, the
# listening line on stdout, one log line per request on stderr that never holds a ticket,
# a clean stop on SIGTERM and on SIGINT, and refused options.
# Usage: platformd_cli_test.sh QOR_PLATFORMD_BINARY
set -uo pipefail
bin="$1"
tmp="$(mktemp -d)"
pid=""
trap '[[ -n "$pid" ]] && kill "$pid" 2>/dev/null; rm -rf "$tmp"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# One HTTP/1.0 request over bash's own TCP; prints the whole reply.
request() { # port method path [body]
    local body="${4:-}"
    exec 3<>"/dev/tcp/127.0.0.1/$1" || return 1
    printf '%s %s HTTP/1.0\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: %d\r\n\r\n%s' \
        "$2" "$3" "${#body}" "$body" >&3
    cat <&3
    exec 3<&-
}

start() { # signal to stop with
    rm -f "$tmp/port"
    "$bin" --port 0 --db "$tmp/platform.sqlite" --port-file "$tmp/port" --quota 0 >"$tmp/out" 2>"$tmp/err" &
    pid=$!
    for _ in $(seq 1 100); do
        [[ -s "$tmp/port" ]] && break
        sleep 0.05
    done
    port="$(cat "$tmp/port" 2>/dev/null)"
    [[ "$port" =~ ^[0-9]+$ ]] || { fail "no port file"; return 1; }
    sleep 0.1
    grep -qx "qor-platformd: listening on http://127.0.0.1:$port" "$tmp/out" || fail "listening line: $(cat "$tmp/out")"
}

stop() { # signal
    kill -"$1" "$pid"
    wait "$pid"
    local status=$?
    pid=""
    [[ $status -eq 0 ]] || fail "exit status $status after SIG$1"
}

start
request "$port" GET /v1/health | grep -q '{"ok":true}' || fail "health"
reply="$(request "$port" POST /v1/signin '{"user": "alice"}')"
ticket="$(grep -o '"ticket":"[0-9a-f]*"' <<<"$reply" | cut -d'"' -f4)"
[[ ${#ticket} -eq 64 ]] || fail "sign-in reply: $reply"
request "$port" GET /v1/time | grep -q '"error":"unauthorized"' || fail "no ticket is not 401"
stop TERM
grep -q "^POST /v1/signin 200$" "$tmp/err" || fail "request log: $(cat "$tmp/err")"
grep -q "^GET /v1/time 401$" "$tmp/err" || fail "request log: $(cat "$tmp/err")"
[[ -n "$ticket" ]] && grep -q "$ticket" "$tmp/err" "$tmp/out" && fail "the ticket reached the log"

# the database outlives the process; SIGINT stops it the same
start
reply="$(request "$port" POST /v1/signin '{"user": "alice"}')"
grep -q '"user_id":"76561190000000001"' <<<"$reply" || fail "user not kept: $reply"
stop INT

"$bin" --port 70000 >/dev/null 2>"$tmp/err" && fail "port 70000 accepted"
"$bin" --what 1 >/dev/null 2>"$tmp/err"
[[ $? -eq 2 ]] || fail "unknown option not refused"
grep -q "unknown option --what" "$tmp/err" || fail "unknown option message: $(cat "$tmp/err")"

[[ $failures -eq 0 ]] && echo "platformd_cli: all passed"
exit $((failures > 0))
