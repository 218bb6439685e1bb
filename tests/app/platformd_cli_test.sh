#!/usr/bin/env bash
# Runs qor-platformd as a test harness does: a free port written to the port file, the
# listening line on stdout, one log line per request on stderr that never holds a ticket,
# a clean stop on SIGTERM and on SIGINT, refused options, and the boards a seed file makes.
# Usage: platformd_cli_test.sh QOR_PLATFORMD_BINARY [SOURCE_DIR]
set -uo pipefail
bin="$1"
auth=""
src="${2:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}"
work="$(mktemp -d)"
pid=""
trap '[[ -n "$pid" ]] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
failures=0
source "$(dirname "${BASH_SOURCE[0]}")/lib_services.sh"

# One HTTP/1.0 request over bash's own TCP; prints the whole reply.
request() { # port method path [body]
    local body="${4:-}"
    exec 3<>"/dev/tcp/127.0.0.1/$1" || return 1
    printf '%s %s HTTP/1.0\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: %d\r\n%s\r\n%s' \
        "$2" "$3" "${#body}" "${auth:+Authorization: Bearer $auth$'\r\n'}" "$body" >&3
    cat <&3
    exec 3<&-
}

start() { # [extra options]
    rm -f "$work/port"
    "$bin" --port 0 --db "$work/platform.sqlite" --port-file "$work/port" --quota 0 "$@" >"$work/out" 2>"$work/err" &
    pid=$!
    for _ in $(seq 1 100); do
        [[ -s "$work/port" ]] && break
        sleep 0.05
    done
    port="$(cat "$work/port" 2>/dev/null)"
    [[ "$port" =~ ^[0-9]+$ ]] || { fail "no port file"; return 1; }
    sleep 0.1
    grep -qx "qor-platformd: listening on http://127.0.0.1:$port" "$work/out" || fail "listening line: $(cat "$work/out")"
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
secret="alice-cli-secret-8c1f0e"
reply="$(request "$port" POST /v1/signin "{\"user\": \"alice\", \"secret\": \"$secret\"}")"
ticket="$(grep -o '"ticket":"[0-9a-f]*"' <<<"$reply" | cut -d'"' -f4)"
[[ ${#ticket} -eq 64 ]] || fail "sign-in reply: $reply"
request "$port" GET /v1/time | grep -q '"error":"unauthorized"' || fail "no ticket is not 401"
# her name without her secret signs nobody in
request "$port" POST /v1/signin '{"user": "alice"}' | grep -q '"error":"bad_request"' || fail "a sign-in without a secret"
request "$port" POST /v1/signin '{"user": "alice", "secret": "mallory-guess-0001"}' | grep -q '"error":"bad_secret"' ||
    fail "a sign-in with another secret"
# the try reports are the event server's: a player's own ticket and no key do nothing
request "$port" POST /v1/try-results '{"ticket": "'"$ticket"'", "board": "", "kind": "time", "score": 1}' |
    grep -q '"error":"forbidden"' || fail "a try report without the service key"
stop TERM
grep -q "^POST /v1/signin 200$" "$work/err" || fail "request log: $(cat "$work/err")"
grep -q "^GET /v1/time 401$" "$work/err" || fail "request log: $(cat "$work/err")"
[[ -n "$ticket" ]] && grep -q "$ticket" "$work/err" "$work/out" && fail "the ticket reached the log"
grep -q "$secret" "$work/err" "$work/out" && fail "the secret reached the log"

# the database outlives the process; SIGINT stops it the same
start
reply="$(request "$port" POST /v1/signin "{\"user\": \"alice\", \"secret\": \"$secret\"}")"
grep -q '"user_id":"76561190000000001"' <<<"$reply" || fail "user not kept: $reply"
stop INT

# the operator resets a lost secret on the command line, never over HTTP
"$bin" --db "$work/platform.sqlite" --reset-secret alice >"$work/out" 2>"$work/err" || fail "reset: $(cat "$work/err")"
grep -q "the secret of alice is reset" "$work/out" || fail "reset message: $(cat "$work/out")"
"$bin" --db "$work/platform.sqlite" --reset-secret nobody >/dev/null 2>"$work/err" && fail "reset of an unknown player"
grep -q "no player nobody" "$work/err" || fail "unknown player message: $(cat "$work/err")"
start
reply="$(request "$port" POST /v1/signin '{"user": "alice", "secret": "alice-new-secret-0002"}')"
grep -q '"user_id":"76561190000000001"' <<<"$reply" || fail "a new secret after the reset: $reply"
stop TERM

# a database it cannot open: exit 1, the reason said once
"$bin" --port 0 --db "$work/no-such-folder/platform.sqlite" >"$work/out" 2>"$work/err"
[[ $? -eq 1 ]] || fail "an unopenable database did not exit with 1"
[[ $(grep -c "^qor-platformd: " "$work/err") -eq 1 ]] || fail "the database error is not said once: $(cat "$work/err")"
grep -q "listening" "$work/out" && fail "listening without its database"

"$bin" --port 70000 >/dev/null 2>"$work/err" && fail "port 70000 accepted"
"$bin" --what 1 >/dev/null 2>"$work/err"
[[ $? -eq 2 ]] || fail "unknown option not refused"
grep -q "unknown option --what" "$work/err" || fail "unknown option message: $(cat "$work/err")"

# --boards: the game's boards made ascending when missing, twice over the same database
board_seed="$src/data/platform/leaderboards.txt"
[[ -f "$board_seed" ]] || fail "no seed file $board_seed"
for round in 1 2; do
    start --boards "$board_seed" || continue
    reply="$(request "$port" POST /v1/signin '{"user": "alice", "secret": "alice-new-secret-0002"}')"
    auth="$(grep -o '"ticket":"[0-9a-f]*"' <<<"$reply" | cut -d'"' -f4)"
    for name in RALLY_MC_SS1 RALLY_GB_OVERALL WEEKLY_CHALLENGE_59; do
        reply="$(request "$port" POST /v1/leaderboards/find "{\"name\": \"$name\"}")"
        grep -q '"sort":"ascending"' <<<"$reply" || fail "round $round: board $name: $reply"
    done
    request "$port" POST /v1/leaderboards/find '{"name": "RALLY_XX_SS1"}' | grep -q '"error":"not_found"' ||
        fail "round $round: a board outside the file exists"
    auth=""
    stop TERM
done

# a bad line, a missing file, too many boards: a clear error and no service
printf 'RALLY_MC_SS1\n# fine\n  RALLY_MC_SS2  # fine too\nRALLY MC SS3\n' >"$work/bad_boards.txt"
"$bin" --port 0 --db "$work/other.sqlite" --boards "$work/bad_boards.txt" >"$work/out" 2>"$work/err"
[[ $? -eq 1 ]] || fail "a bad board line did not stop the start"
grep -q 'line 4: "RALLY MC SS3" is not a board name' "$work/err" || fail "bad line message: $(cat "$work/err")"
grep -q "listening" "$work/out" && fail "listening with a bad board file"
"$bin" --port 0 --db "$work/other.sqlite" --boards "$work/none.txt" >"$work/out" 2>"$work/err"
[[ $? -eq 1 ]] || fail "a missing board file did not stop the start"
grep -q -- "--boards $work/none.txt: No such file" "$work/err" || fail "missing file message: $(cat "$work/err")"
seq -f "BOARD_%g" 1 257 >"$work/many_boards.txt"
"$bin" --port 0 --db "$work/other.sqlite" --boards "$work/many_boards.txt" >"$work/out" 2>"$work/err"
[[ $? -eq 1 ]] || fail "257 boards did not stop the start"
grep -q "line 257: more than 256 boards" "$work/err" || fail "too many boards message: $(cat "$work/err")"

# a named pipe as the boards file is refused at once, not waited on
mkfifo "$work/boards.fifo"
timeout 5 "$bin" --port 0 --db "$work/other.sqlite" --boards "$work/boards.fifo" >"$work/out" 2>"$work/err"
[[ $? -eq 1 ]] || fail "a named pipe as the boards file did not stop the start at once"
grep -q -- "--boards $work/boards.fifo: not a regular file" "$work/err" || fail "named pipe message: $(cat "$work/err")"

# usage on --help and -h; an unknown option named as unknown
for flag in --help -h; do
    "$bin" "$flag" >"$work/out" 2>"$work/err"
    [[ $? -eq 0 ]] || fail "$flag did not exit with 0"
    grep -q "^usage: qor-platformd" "$work/out" || fail "$flag printed no usage: $(cat "$work/out" "$work/err")"
done
"$bin" --bogus >"$work/out" 2>"$work/err"
[[ $? -eq 2 ]] || fail "an unknown option did not exit with 2"
grep -q "unknown option --bogus" "$work/err" || fail "unknown option message: $(cat "$work/err")"
"$bin" --bogus 1 >"$work/out" 2>"$work/err"
grep -q "unknown option --bogus" "$work/err" || fail "unknown option with a value: $(cat "$work/err")"

# a second service on the port the first holds exits with 1; the first keeps every request
start
second_on_taken_port service "$port" "$bin" --port "$port" --db "$work/second.sqlite"
for _ in $(seq 1 10); do
    request "$port" GET /v1/health | grep -q '{"ok":true}' || fail "the first service missed a health check"
done
stop TERM

[[ $failures -eq 0 ]] && echo "platformd_cli: all passed"
exit $((failures > 0))
