# Helpers shared by the process tests that run games and the web services on this machine;
# sourced, not run. The test sets failures=0 before its first check, $work (its scratch
# folder) before it starts a service, and $platformd / $eventd to the services' programs.

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

expect() { # file, fixed text, what it shows
    grep -qF -- "$2" "$1" || fail "$3 (no \"$2\" in $(basename "$1"))"
}

wait_for() { # file, text, seconds
    local i
    for ((i = 0; i < $3 * 10; i++)); do
        grep -qF -- "$2" "$1" 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}

# The first of 16 loopback ports for the games' peers, in a range nobody else on the machine
# is likely to use and different for every run; tests that may run at the same time give
# different offsets.
lan_port_base() { # offset
    echo $((40000 + (($$ * 16 + $1) % 20000)))
}

# qor-platformd on its database in $work, on the port the options give (--port 0: the
# system's choice); its output goes on in $work/platformd.out across restarts. Sets
# service_pid, platform_port and platform_url; returns 1 if the service wrote no port in time.
start_platformd() { # options...
    rm -f "$work/platform.port"
    "$platformd" --db "$work/platform.sqlite" --port-file "$work/platform.port" "$@" >>"$work/platformd.out" 2>&1 &
    service_pid=$!
    local i
    for ((i = 0; i < 100; i++)); do [[ -s "$work/platform.port" ]] && break; sleep 0.1; done
    [[ -s "$work/platform.port" ]] || return 1
    platform_port="$(cat "$work/platform.port")"
    platform_url="http://127.0.0.1:$platform_port"
}

# A development authority ($work/NAME-ca.pem) and a server certificate for 127.0.0.1 signed by
# it ($work/NAME.pem, its key $work/NAME.key), made with openssl.
make_authority() { # name
    local n="$1"
    printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' >"$work/ext"
    openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=$n-ca" -keyout "$work/$n-ca.key" \
        -out "$work/$n-ca.pem" >/dev/null 2>&1 &&
        openssl req -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -keyout "$work/$n.key" -out "$work/$n.csr" \
            >/dev/null 2>&1 &&
        openssl x509 -req -in "$work/$n.csr" -CA "$work/$n-ca.pem" -CAkey "$work/$n-ca.key" -CAcreateserial \
            -days 2 -extfile "$work/ext" -out "$work/$n.pem" >/dev/null 2>&1
}

# Runs the Python on its input with the platform service's player client importable
# (platform_client.py beside this file), the arguments given passed on.
lib_services_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
platform_python() { # arguments...
    PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$lib_services_dir" python3 - "$@"
}

# The keys the event server shares with the games, made at random for the test's run
# ($work/keys.json for qor-eventd --settings, $work/online_settings.lua for the games, by
# tools/event-keys.sh): no key is built into either program, and no test depends on a known one.
make_keys() {
    [[ -s "$work/keys.json" ]] || "$lib_services_dir/../../tools/event-keys.sh" make "$work"
}
# Puts the keys into a game's user folder (its online_settings.lua).
give_keys() { # user folder
    make_keys
    "$lib_services_dir/../../tools/event-keys.sh" give "$work" "$1"
}

# qor-eventd with the certificate of `make_authority events` and the run's keys (make_keys),
# its database $work/NAME.sqlite, on a port the system picks; its output in $work/NAME.out.
# Sets eventd_pid and eventd_port; returns 1 if it does not listen in time.
start_eventd() { # name, options...
    local name="$1"
    shift
    make_keys
    "$eventd" --port 0 --cert "$work/events.pem" --key "$work/events.key" --db "$work/$name.sqlite" \
        --settings "$work/keys.json" "$@" >"$work/$name.out" 2>&1 &
    eventd_pid=$!
    local i
    for ((i = 0; i < 100; i++)); do grep -q listening "$work/$name.out" 2>/dev/null && break; sleep 0.05; done
    eventd_port="$(sed -n 's|^qor-eventd listening on https://127.0.0.1:\([0-9]*\)$|\1|p' "$work/$name.out")"
    [[ "$eventd_port" =~ ^[0-9]+$ ]]
}

# A second service started on the port a first one holds (the command line given): it must
# exit with 1 at once, print no listening line and say it cannot listen on that port, with the
# system's reason. Its output in $work/second.out and $work/second.err.
second_on_taken_port() { # what it is ("server", "service"), port, command...
    local what="$1" port="$2" second status
    shift 2
    "$@" >"$work/second.out" 2>"$work/second.err" &
    second=$!
    for _ in $(seq 1 100); do
        kill -0 "$second" 2>/dev/null || break
        sleep 0.05
    done
    if kill -0 "$second" 2>/dev/null; then
        fail "a second $what on port $port is still running: $(cat "$work/second.out")"
        kill "$second"
    fi
    wait "$second"
    status=$?
    [[ $status -eq 1 ]] || fail "a second $what on a taken port did not exit with 1"
    grep -q "listening" "$work/second.out" && fail "a second $what on a taken port printed listening"
    grep -q "cannot listen on 127.0.0.1:$port: Address already in use" "$work/second.err" || fail "taken port message: $(cat "$work/second.err")"
}

# --- Tests that run games and services as processes ------------------------------------------
# The start of such a test: a scratch folder $work, $pids for the processes it starts, no
# failures yet. At the exit every process of $pids is stopped (woken first, should a test have
# paused it), and $service_pid and $eventd_pid when set; a test with more to stop defines
# more_cleanup. The folder goes unless a check failed with QOR_KEEP_TEST_DIR set.
begin_process_test() {
    work="$(mktemp -d)"
    pids=()
    failures=0
    trap end_process_test EXIT
}
end_process_test() {
    declare -F more_cleanup >/dev/null && more_cleanup
    for p in "${pids[@]+"${pids[@]}"}"; do kill -CONT "$p" 2>/dev/null; kill -9 "$p" 2>/dev/null; done
    [[ -n "${service_pid:-}" ]] && kill "$service_pid" 2>/dev/null
    [[ -n "${eventd_pid:-}" ]] && kill "$eventd_pid" 2>/dev/null
    if ((failures)) && [[ -n "${QOR_KEEP_TEST_DIR:-}" ]]; then echo "kept: $work"; else rm -rf "$work"; fi
}

# --- Tests that play the game's sample scripts -------------------------------------------------
# The start of such a test: $qor and $src from its arguments, $data, a scratch folder $work
# (named and kept when QOR_KEEP_TEST_DIR is set, else removed at the exit) and no failures yet.
begin_game_test() { # QOR_BINARY SOURCE_DIR
    qor="$1"
    src="$2"
    data="$src/data"
    work="$(mktemp -d)"
    if [[ -n "${QOR_KEEP_TEST_DIR:-}" ]]; then echo "test folder: $work"; else trap 'rm -rf "$work"' EXIT; fi
    failures=0
}

# Runs the game on the data with the user folder and log given, its terminal in $work/NAME.out;
# a status other than 0 fails, with the terminal's last lines shown.
play_game() { # name, user folder, log, arguments...
    local name="$1" user="$2" log="$3" got
    shift 3
    mkdir -p "$user"
    "$qor" --data "$data" --user "$user" --log "$log" "$@" >"$work/$name.out" 2>&1
    got=$?
    [[ $got -eq 0 ]] || { fail "$name: exit status $got"; tail -n 20 "$work/$name.out"; }
}

# Fails when the game's log holds a warning or an error (the first five shown).
clean_log() { # name, log
    grep -Eq "^\[(warning|error)\]" "$2" &&
        { fail "$1: the log has warnings or errors"; grep -E "^\[(warning|error)\]" "$2" | head -5; }
}

# Fails for each extended regular expression no line of the file matches.
want_lines() { # name, file, expressions...
    local name="$1" file="$2" want
    shift 2
    for want in "$@"; do
        grep -Eq -- "$want" "$file" || fail "$name: no line matching /$want/"
    done
}

# The end of the test: the count of failures and status 1, or the line given and status 0.
end_game_test() { # the line when all passed
    if ((failures)); then
        echo "$failures failure(s)"
        exit 1
    fi
    echo "$1"
}

# The online tests' set-up: the platform service on a port the system picks (its address in
# $url), the games' peer ports from lan_port_base's OFFSET (in $base, options in $common), and
# run_game NAME FRAMES OPTIONS... starting one signed-in game in the background (its pid in pids).
online_games() { # offset
    start_platformd --port 0 --boards "$root/data/platform/leaderboards.txt" ||
        { fail "the platform service did not start: $(tail -3 "$work/platformd.out")"; exit 1; }
    url=$platform_url
    base=$(lan_port_base "$1")
    common=(--data "$root/data" --platform "$url" --lan-ports "$base-$((base + 15))" --speed 4)
    run_game() { # name, frames, options...
        local name="$1" frames="$2"
        shift 2
        mkdir -p "$work/$name"
        "$qor" "${common[@]}" --user "$work/$name" --log "$work/$name.log" --frames "$frames" --player "$name" "$@" \
            >"$work/$name.out" 2>&1 &
        pids+=($!)
    }
}
