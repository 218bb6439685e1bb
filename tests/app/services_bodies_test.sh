#!/usr/bin/env bash
# The two services against a stranger on loopback, with no sign-in (body_attacker.py): bodies
# that grow when read (300 MB in chunks, gzip, deflate and brotli bombs of 300 MB, a body
# without a length) at real routes and at a path neither has, four bombs at once, absurd and
# broken Content-Length values, two pipelined requests. Each service must refuse them and stay
# under 100 MB; then an honest player signs in and posts a score (the platform service) and
# plays a weekly try with the event server at once.
# Usage: services_bodies_test.sh QOR_PLATFORMD QOR_EVENTD SOURCE_DIR
set -uo pipefail
platformd="$1"
eventd="$2"
src="$3"
work="$(mktemp -d)"
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; rm -rf "$work"' EXIT
failures=0
source "$src/tests/app/lib_services.sh"
attacker="$src/tests/app/body_attacker.py"

make_authority events || { echo "FAIL: openssl"; exit 1; }
openssl rand -hex 32 >"$work/service.key"
printf 'RALLY_FI_SS1\nWEEKLY_CHALLENGE_01\n' >"$work/boards.txt"
start_platformd --port 0 --boards "$work/boards.txt" --service-key-file "$work/service.key" ||
    { fail "platform service: $(tail -3 "$work/platformd.out")"; exit 1; }
pids+=("$service_pid")
platform_pid=$service_pid
start_eventd events --events "$src/data/events/server" --platform "$platform_url" \
    --platform-key-file "$work/service.key" --top-speed 0 || { fail "event server: $(cat "$work/events.out")"; exit 1; }
pids+=("$eventd_pid")

echo "platform service:"
python3 "$attacker" "$platform_pid" "$platform_url" POST:/v1/signin PUT:/v1/users/76561190000000001/files/ghost.bin \
    POST:/v1/leaderboards/2300000000000001/scores POST:/no/such/route >"$work/platform-attack.out" 2>&1 ||
    fail "the platform service took a body or grew: $(grep FAIL "$work/platform-attack.out")"
sed 's/^/  /' "$work/platform-attack.out"
echo "event server:"
python3 "$attacker" --ca "$work/events-ca.pem" "$eventd_pid" "https://127.0.0.1:$eventd_port" \
    POST:/httpapi POST:/9/events/SetPlayerTryEnd POST:/no/such/route >"$work/events-attack.out" 2>&1 ||
    fail "the event server took a body or grew: $(grep FAIL "$work/events-attack.out")"
sed 's/^/  /' "$work/events-attack.out"

# each refusal has its line in the service's log
for log in "$work/platformd.out" "$work/events.out"; do
    for why in "refused: an encoded body" "refused: a body in chunks" "refused: a POST without a Content-Length" \
        "refused: a body of 999999999999999 bytes" "refused: more than one Content-Length"; do
        expect "$log" "$why" "the log's refusal line"
    done
done

# an honest player, at once after: signs in, posts a score, plays a weekly try to its end
openssl rand -hex 32 >"$work/secret"
platform_python "$platform_url" "$work/secret" "https://127.0.0.1:$eventd_port" "$work/events-ca.pem" \
    "$work/keys.json" <<'EOF' >"$work/honest.out" 2>&1 || fail "the honest player: $(cat "$work/honest.out")"
import json, ssl, sys, time, urllib.parse, urllib.request
from platform_client import Player
platform_url, secret, events_url, ca, keys = sys.argv[1:6]
start = time.monotonic()
alice = Player(platform_url, "alice", secret)
board = alice.call("POST", "/v1/leaderboards/find", {"name": "RALLY_FI_SS1"})["leaderboard_id"]
posted = alice.call("POST", f"/v1/leaderboards/{board}/scores", {"score": 123456 << 5})
assert posted["changed"] and posted["global_rank_new"] == 1, posted
print(f"signed in and posted a score in {time.monotonic() - start:.2f} s")

body_key = json.load(open(keys))["event_body_key"]
tls = ssl.create_default_context(cafile=ca)
def scrambled(data):
    return bytes(b ^ ord(body_key[i % 15]) for i, b in enumerate(data))
def try_route(route, **extra):
    ticket = alice.call("POST", "/v1/auth-tickets")["ticket"]
    form = dict(race="weekly-fi-ss1", token=ticket, platform="Steam", user=alice.user_id, **extra)
    req = urllib.request.Request(f"{events_url}/9/events/{route}", method="POST",
                                 data=scrambled(urllib.parse.urlencode(form).encode()))
    with urllib.request.urlopen(req, timeout=5, context=tls) as reply:
        return json.loads(scrambled(reply.read()))
start = time.monotonic()
for route, extra in (("SetPlayerTry", {}), ("SetPlayerTryEnd", {"Score": "5000"})):
    reply = try_route(route, **extra)
    assert reply["Result"] == "Success", (route, reply)
print(f"played a weekly try in {time.monotonic() - start:.2f} s")
EOF
cat "$work/honest.out"
# "at once": well within the time-outs the attacks could have left behind
grep -Eq "^signed in and posted a score in [01]\." "$work/honest.out" || fail "the sign-in and score were not at once"
grep -Eq "^played a weekly try in [01]\." "$work/honest.out" || fail "the weekly try was not at once"

((failures)) && { echo "$failures failure(s)"; exit 1; }
echo "services_bodies: all passed"
