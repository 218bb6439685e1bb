#!/usr/bin/env bash
# The program as a user runs it, with files that are not what they should be and runs that do not
# go as planned: a named pipe where it reads a file (the save, the platform secret, a data file,
# the localised texts, the trust store of the online settings) is refused and the run goes on or
# fails, never hangs; a script that gives up or fails in a timed callback (whatever value it
# raises), a race that cannot start, and a log or a save that cannot be written (a full disk, a
# file-size limit, a read-only folder; both at once), fail the run with the reason on the
# terminal; a --user folder that cannot be made is refused with the system's reason; a second
# game on a user folder in use is refused, and a folder left by a killed game is free again.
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
# a folder that cannot be made is refused with the system's reason, not taken for a file
run_case "--user under a file" 2 20 \
    "^qor: --user .*/user_file/sub cannot be used: .*/user_file/sub cannot be made \(Not a directory\)$" "" \
    --data "$src/data" --user "$tmp/user_file/sub" --frames 5

# A script whose timed callback fails stops there: the run fails with the error on the
# terminal, as it does when the same error comes while the script loads.
cat >"$tmp/callback_error.lua" <<'EOF'
QMUEngine.AddTimedEvent(0.1, function() local menu = nil; return menu.Top end)
EOF
printf 'local menu = nil\nreturn menu.Top\n' >"$tmp/load_error.lua"
run_case "a timed callback that errors" 1 20 \
    "^qor: the script failed in a timed callback: .*callback_error.lua:1: attempt to index local 'menu' \(a nil value\)$" \
    "Timed Lua function failed: .*callback_error.lua:1: attempt to index" \
    --data "$src/data" --user "$tmp/user" --frames 600 --script "$tmp/callback_error.lua"
run_case "the same error while the script loads" 1 20 "^qor: start-up failed at the script .*/load_error.lua" \
    "load_error.lua:2: attempt to index" --data "$src/data" --user "$tmp/user" --frames 600 --script "$tmp/load_error.lua"
# an error value that is no message is named by its type and value, never "unknown error"
# (error's level 0 keeps a number a number: a position would make it a message)
for thrown in "{}|a table, not a message: table: 0x[0-9a-f]+" "42, 0|a number, not a message: 42" \
    "true|a boolean, not a message: true" "nil|nil, not a message"; do
    printf 'QMUEngine.AddTimedEvent(0.1, function() error(%s) end)\n' "${thrown%%|*}" >"$tmp/callback_value.lua"
    run_case "a timed callback raising $thrown" 1 20 \
        "^qor: the script failed in a timed callback: the error is ${thrown#*|}$" \
        "Timed Lua function failed: the error is ${thrown#*|}" \
        --data "$src/data" --user "$tmp/user" --frames 600 --script "$tmp/callback_value.lua"
done
printf 'error({})\n' >"$tmp/load_value.lua"
run_case "a table raised while the script loads" 1 20 "^qor: start-up failed at the script .*/load_value.lua" \
    "load_value.lua: the error is a table, not a message: table: 0x" \
    --data "$src/data" --user "$tmp/user" --frames 600 --script "$tmp/load_value.lua"

# A race that cannot start (its race component's type unknown to the game, so the stage holds
# no race) ends the run with its reason, with no frame count to stop a script that waits for it.
rm -rf "$tmp/data"
cp -r "$src/data" "$tmp/data"
sed -i 's|<component type="QorRace">|<component type="QorRaceOfAnotherGame">|' "$tmp/data/levels/fi_stage01/fi_stage01.plm"
grep -q 'QorRaceOfAnotherGame' "$tmp/data/levels/fi_stage01/fi_stage01.plm" || fail "the level copy was not changed"
mkdir -p "$tmp/user_norace"
run_case "a race that cannot start, without --frames" 1 60 \
    "^qor: the race of .*FI_STAGE01.PLM cannot start: the level holds no race$" "holds no race: its race cannot start" \
    --data "$tmp/data" --user "$tmp/user_norace" --script "$src/data/scripts/quick_stage.lua"

# --- a log or a save the disk does not take ----------------------------------------------------
# Each says the system's reason on the terminal and fails the run. A full disk is a small file
# system of the test's own (a tmpfs in a mount namespace of its own, where the system lets the
# test make one); a file-size limit (ulimit -f) stops files past its size.
# The run's lines: 400 log lines of 1,000 bytes, each unlike the others (no repeat to fold).
cat >"$tmp/long_log.lua" <<'EOF'
for i = 1, 400 do
    local name, v = "", i
    while v > 0 do name = name .. string.char(97 + v % 26); v = math.floor(v / 26) end
    print(name .. " " .. string.rep("x", 1000))
end
QMUEngine.Quit()
EOF
small_disk=()
if unshare --user --map-root-user --mount true 2>/dev/null; then
    small_disk=(unshare --user --map-root-user --mount)
elif [[ $(id -u) -eq 0 ]] && unshare --mount true 2>/dev/null; then
    small_disk=(unshare --mount)
fi
# name | how files are bounded: "disk SIZE DIR" (a tmpfs of SIZE at DIR; SIZE "ro": a read-only
# one) or "limit KIB" | the last stderr line | the game's arguments
disk_case() {
    local name="$1" how="$2" err_re="$3"
    shift 3
    local wrap bound
    read -ra bound <<<"$how"
    case "${bound[0]}" in
    disk)
        if ((${#small_disk[@]} == 0)); then
            echo "SKIP: $name: this system lets the test make no file system of its own"
            return
        fi
        local opts="size=${bound[1]}"
        [[ "${bound[1]}" == ro ]] && opts="ro,size=1m"
        mkdir -p "${bound[2]}"
        wrap=("${small_disk[@]}" sh -c 'mount -t tmpfs -o "$0" tmpfs "$1" && shift && exec "$@"' "$opts" "${bound[2]}")
        ;;
    limit) wrap=(sh -c 'ulimit -f "$0" && exec "$@"' "${bound[1]}") ;;
    esac
    timeout -s KILL 240 "${wrap[@]}" "$qor" "$@" >"$tmp/disk.out" 2>"$tmp/disk.err"
    local got=$?
    [[ $got -eq 1 ]] || { fail "$name: exit status $got, expected 1"; tail -n 3 "$tmp/disk.err"; }
    local last
    last="$(tail -n 1 "$tmp/disk.err")"
    [[ "$last" =~ $err_re ]] || fail "$name: last stderr line '$last' does not match /$err_re/"
    echo "$name: $last"
}
mkdir -p "$tmp/user_log_full" "$tmp/user_log_big" "$tmp/user_big"
disk_case "a log on a full disk" "disk 64k $tmp/full_log" \
    "^qor: the log file .*/full_log/qor.log could not be written \(No space left on device\); the log stops there$" \
    --data "$src/data" --user "$tmp/user_log_full" --frames 600 --script "$tmp/long_log.lua" --log "$tmp/full_log/qor.log"
((${#small_disk[@]} == 0)) ||
    grep -q "^\[error\] Brenmor::Core::Log: the log file .*/full_log/qor.log could not be written (No space left on device)" \
        "$tmp/disk.err" || fail "a log on a full disk: not told when it happened"
disk_case "a log past the file-size limit" "limit 256" \
    "^qor: the log file .*/big.log could not be written \(File too large\); the log stops there$" \
    --data "$src/data" --user "$tmp/user_log_big" --frames 600 --script "$tmp/long_log.lua" --log "$tmp/big.log"
# the welcome voice-over of the home menu saves; the save (5 MB) is what the disk does not take
disk_case "a save on a full disk" "disk 1m $tmp/user_full" \
    "^qor: Cannot write the save .*/user_full/Save.sav: No space left on device; this run's progress is not kept" \
    --data "$src/data" --user "$tmp/user_full" --frames 600 --log "$tmp/save_full.log" \
    --script "$src/data/scripts/front_end_quick_race.lua"
# the log fills the disk first, then the save finds no room: the last line says both
cat >"$tmp/long_log_then_walk.lua" <<EOF
for i = 1, 1200 do
    local name, v = "", i
    while v > 0 do name = name .. string.char(97 + v % 26); v = math.floor(v / 26) end
    print(name .. " " .. string.rep("x", 1000))
end
dofile("$src/data/scripts/front_end_quick_race.lua")
EOF
disk_case "a log and a save on one full disk" "disk 1m $tmp/both" \
    "^qor: the log file .*/both/qor.log could not be written \(No space left on device\); the log stops there; besides, cannot write the save .*/both/user/Save.sav: No space left on device; this run's progress is not kept" \
    --data "$src/data" --user "$tmp/both/user" --frames 600 --log "$tmp/both/qor.log" \
    --script "$tmp/long_log_then_walk.lua"
# (a limit of 4 MiB: the save passes it; the log, the terminal and a coverage build's counters do not)
disk_case "a save past the file-size limit" "limit 4096" \
    "^qor: Cannot write the save .*/user_big/Save.sav: File too large; this run's progress is not kept" \
    --data "$src/data" --user "$tmp/user_big" --frames 600 --log "$tmp/save_big.log" \
    --script "$src/data/scripts/front_end_quick_race.lua"
grep -q "Save .*/user_big/Save.sav failed (3: File too large); there is no previous save" "$tmp/save_big.log" ||
    fail "a save past the file-size limit: the log does not say there was no previous save"
disk_case "a read-only user folder" "disk ro $tmp/user_ro" \
    "^qor: Cannot write the save .*/user_ro/Save.sav: Read-only file system; this run's progress is not kept" \
    --data "$src/data" --user "$tmp/user_ro" --frames 600 --log "$tmp/save_ro.log" \
    --script "$src/data/scripts/front_end_quick_race.lua"
((${#small_disk[@]} == 0)) ||
    grep -q "The user folder .*/user_ro is not locked: cannot make the lock file .*(Read-only file system)" "$tmp/disk.err" ||
    fail "a read-only user folder: the lock's warning does not name the read-only file system"

# a --user to be made on a read-only file system: refused at once with the system's reason
if ((${#small_disk[@]})); then
    mkdir -p "$tmp/ro_disk"
    timeout -s KILL 60 "${small_disk[@]}" sh -c 'mount -t tmpfs -o ro,size=1m tmpfs "$0" && exec "$@"' \
        "$tmp/ro_disk" "$qor" --data "$src/data" --user "$tmp/ro_disk/user" --frames 5 >/dev/null 2>"$tmp/ro_disk.err"
    got=$?
    [[ $got -eq 2 ]] || fail "a --user that cannot be made: exit status $got, expected 2"
    last="$(tail -n 1 "$tmp/ro_disk.err")"
    [[ "$last" =~ ^qor:\ --user\ .*/ro_disk/user\ cannot\ be\ used:\ .*/ro_disk/user\ cannot\ be\ made\ \(Read-only\ file\ system\)$ ]] ||
        fail "a --user that cannot be made: last stderr line '$last'"
fi

if [[ $(id -u) -ne 0 ]]; then # the superuser writes in a folder without write permission
    mkdir -p "$tmp/user_perm"
    chmod 500 "$tmp/user_perm"
    run_case "a user folder without write permission" 1 120 \
        "^qor: Cannot write the save .*/user_perm/Save.sav: Permission denied" "" \
        --data "$src/data" --user "$tmp/user_perm" --frames 600 --script "$src/data/scripts/front_end_quick_race.lua"
    run_case "a user folder that permissions keep from being made" 2 20 \
        "^qor: --user .*/user_perm/sub cannot be used: .*/user_perm/sub cannot be made \(Permission denied\)$" "" \
        --data "$src/data" --user "$tmp/user_perm/sub" --frames 5
    chmod 700 "$tmp/user_perm"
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
