#!/usr/bin/env bash
# The program as a user runs it, with files that are not what they should be and runs that do not
# go as planned: a named pipe where it reads a file (the save, the platform secret, a data file,
# the localised texts, the trust store of the online settings) is refused and the run goes on or
# fails, never hangs; a script that gives up, and a save that cannot be written, fail the run with
# the reason on the terminal; a second game on a user folder in use is refused, and a folder left
# by a killed game is free again.
# Usage: files_and_exits_test.sh QOR_BINARY SOURCE_DIR
set -uo pipefail
qor="$1"
src="$2"
tmp="$(mktemp -d)"
pids=()
cleanup() {
    for pid in "${pids[@]+"${pids[@]}"}"; do
        kill -9 "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    rm -rf "$tmp"
}
trap cleanup EXIT

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# name | expected status | seconds at most | last stderr line must match ("" = no "qor:" failure line) | log must match ("" = anything) | arguments
# Every run has a time limit: a run that hangs is killed and fails its case.
run_case() {
    local name="$1" want="$2" limit="$3" err_re="$4" log_re="$5"
    shift 5
    local start=$SECONDS
    timeout -s KILL $((limit * 4)) "$qor" --log "$tmp/$name.log" "$@" >"$tmp/$name.out" 2>"$tmp/$name.err"
    local got=$?
    local took=$((SECONDS - start))
    [[ $got -eq $want ]] || { fail "$name: exit status $got, expected $want"; tail -n 5 "$tmp/$name.err" "$tmp/$name.log"; }
    [[ $took -le $limit ]] || fail "$name: took $took s, more than $limit s"
    local last
    last="$(tail -n 1 "$tmp/$name.err")"
    if [[ -n "$err_re" ]]; then
        [[ "$last" =~ $err_re ]] || fail "$name: last stderr line '$last' does not match /$err_re/"
    else
        ! grep -q '^qor: ' "$tmp/$name.err" || { fail "$name: a failure on stderr:"; cat "$tmp/$name.err"; }
    fi
    if [[ -n "$log_re" ]] && ! grep -Eq -- "$log_re" "$tmp/$name.log"; then
        fail "$name: the log does not match /$log_re/"
    fi
}

# --- named pipes where the game reads a file ---------------------------------------------------
mkdir -p "$tmp/pipe_save"
mkfifo "$tmp/pipe_save/Save.sav"
run_case "pipe at the save" 0 20 "" "Refused .*/pipe_save/Save.sav: it is a named pipe, not a regular file" \
    --data "$src/data" --user "$tmp/pipe_save" --frames 30
[[ -p "$tmp/pipe_save/Save.sav.bad" ]] || fail "pipe at the save: it was not set aside"

mkdir -p "$tmp/pipe_secret"
mkfifo "$tmp/pipe_secret/platform_secret"
# nothing listens on port 1: the sign-in fails whatever the secret, but reads it first
run_case "pipe at the platform secret" 0 20 "" "platform_secret cannot be used: not a regular file" \
    --data "$src/data" --user "$tmp/pipe_secret" --frames 30 --platform http://127.0.0.1:1

for file in tuning/Dev_PlayerRaceProfile.cfg localisation/LOCALISATION_EN.PLOC; do
    name="pipe at $(basename "$file")"
    rm -rf "$tmp/data"
    cp -r "$src/data" "$tmp/data"
    rm -f "$tmp/data/$file"
    mkfifo "$tmp/data/$file"
    mkdir -p "$tmp/user_data"
    timeout -s KILL 60 "$qor" --data "$tmp/data" --user "$tmp/user_data" --frames 30 --log "$tmp/data.log" \
        >/dev/null 2>"$tmp/data.err"
    got=$?
    [[ $got -ne 137 ]] || fail "$name: the run hung"
    grep -q "Refused .*/$file: it is a named pipe, not a regular file" "$tmp/data.log" ||
        fail "$name: no refusal naming the file in the log"
done

mkdir -p "$tmp/pipe_ca"
mkfifo "$tmp/pipe_ca/ca.pem"
cat >"$tmp/pipe_ca/online_settings.lua" <<EOF
CaFile = "$tmp/pipe_ca/ca.pem"
EOF
# the home menu asks the event server for its events at start; a listener that takes the
# connection (and says nothing) brings the library to its trust store: the request fails at once
python3 -c 'import socket, sys, time
s = socket.socket(); s.bind(("127.0.0.1", 0)); s.listen(8)
print(s.getsockname()[1], flush=True); time.sleep(300)' >"$tmp/listener.port" &
pids+=("$!")
for _ in $(seq 1 50); do [[ -s "$tmp/listener.port" ]] && break; sleep 0.1; done
run_case "pipe at the trust store" 0 20 "" "Refused .*/pipe_ca/ca.pem: it is a named pipe, not a regular file" \
    --data "$src/data" --user "$tmp/pipe_ca" --frames 120 --events "https://127.0.0.1:$(cat "$tmp/listener.port")"

# --- runs that do not go as planned ------------------------------------------------------------
cat >"$tmp/give_up.lua" <<'EOF'
QMUEngine.AddTimedEvent(0.1, function() QMUEngine.GiveUp("the menu did not come") end)
EOF
mkdir -p "$tmp/user"
run_case "a script that gives up" 1 20 "^qor: the script gave up: the menu did not come$" \
    "The script gave up: the menu did not come" --data "$src/data" --user "$tmp/user" --frames 600 --script "$tmp/give_up.lua"

# the sample front end with its quick race menu refused: the walk gives up on a screen that never comes
rm -rf "$tmp/data"
cp -r "$src/data" "$tmp/data"
rm -f "$tmp/data/tuning/QUICKRACEMENU.LUA"
mkfifo "$tmp/data/tuning/QUICKRACEMENU.LUA"
mkdir -p "$tmp/user_walk"
run_case "the sample walk gives up" 1 120 "^qor: the script gave up: front end: step [0-9]+'s screen did not come" "" \
    --data "$tmp/data" --user "$tmp/user_walk" --frames 8000 --script "$src/data/scripts/front_end_quick_race.lua"

echo "a file" >"$tmp/user_file"
run_case "--user names a file" 2 20 "^qor: --user .*/user_file cannot be used: .*/user_file is not a folder$" "" \
    --data "$src/data" --user "$tmp/user_file" --frames 5

# no file may grow past 0 bytes: the welcome voice-over of the home menu saves, and that save fails
mkdir -p "$tmp/user_full"
# (the terminal's lines go through a pipe: a file could not take them either)
(
    ulimit -f 0
    trap '' XFSZ
    exec timeout -s KILL 120 "$qor" --data "$src/data" --user "$tmp/user_full" --frames 600 \
        --script "$src/data/scripts/front_end_quick_race.lua"
) 2>&1 >/dev/null | cat >"$tmp/full.err"
got=${PIPESTATUS[0]}
[[ $got -eq 1 ]] || fail "a save that cannot be written: exit status $got, expected 1"
last="$(tail -n 1 "$tmp/full.err")"
[[ "$last" =~ ^qor:\ Cannot\ write\ the\ save\ .*/user_full/Save.sav\;\ this\ run\'s\ progress\ is\ not\ kept ]] ||
    fail "a save that cannot be written: last stderr line '$last'"

if [[ $(id -u) -ne 0 ]]; then # the superuser writes in a read-only folder
    mkdir -p "$tmp/user_ro"
    chmod 500 "$tmp/user_ro"
    run_case "a read-only user folder" 1 120 "^qor: Cannot write the save .*/user_ro/Save.sav" "" \
        --data "$src/data" --user "$tmp/user_ro" --frames 600 --script "$src/data/scripts/front_end_quick_race.lua"
    chmod 700 "$tmp/user_ro"
fi

# --- one game per user folder ------------------------------------------------------------------
mkdir -p "$tmp/shared"
"$qor" --data "$src/data" --user "$tmp/shared" --frames 1000000 --log "$tmp/first.log" >/dev/null 2>&1 &
first=$!
pids+=("$first")
for _ in $(seq 1 200); do
    grep -q "Starting QOR5" "$tmp/first.log" 2>/dev/null && break
    sleep 0.1
done
grep -q "Starting QOR5" "$tmp/first.log" || fail "the first game did not start"
run_case "a second game on a folder in use" 1 20 \
    "^qor: the user folder .*/shared is in use by another game \(it holds .*/shared/UserFolder.lock\); give each game its own --user folder$" \
    "" --data "$src/data" --user "$tmp/shared" --frames 5
kill -9 "$first"
wait "$first" 2>/dev/null
run_case "a folder a killed game held" 0 20 "" "" --data "$src/data" --user "$tmp/shared" --frames 5

if [[ $failures -gt 0 ]]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "files and exits: all cases passed"
