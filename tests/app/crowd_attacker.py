"""A crowd of hostile connections against our two services from loopback, while honest clients
keep working, as one local process makes them:

  - idle connections that never send a byte, from the honest clients' own address (127.0.0.1)
    and from a hundred other loopback addresses, 3,000 held at once;
  - 200 slow connections sending a request's headers a few bytes a second, never finishing;
  - at the event server, 1,000 TLS connections: half idle, half stopping within their
    ClientHello;
  - then 100 MB of headers sent as fast as the platform service takes them.

A closed connection is opened again, at most RECONNECTS_PER_SECOND a second and BUDGET in all,
so the attack stays bounded in count and time. Meanwhile the honest side, every second: the
platform service's health, a sign-in, two lobby members' calls (their heartbeat), and at the
event server its current events and a weekly try's check (which asks the platform service
for the player's ticket). Every honest answer must come within LATE seconds, both members must
still be in their lobby at the end, and the platform service's memory must not grow by more
than GROWTH_MB through the header flood and must come back after it.

    crowd_attacker.py PLATFORM_PID PLATFORM_URL EVENTS_PID EVENTS_URL CA KEYS_JSON SECRET_FILE

Prints one line per measure; the exit status is 1 when a check failed."""
import errno
import json
import os
import resource
import selectors
import socket
import ssl
import sys
import threading
import time
import urllib.parse
import urllib.request
from urllib.parse import urlparse

from platform_client import Player

ATTACK_SECONDS = 24      # past the platform service's 20 s member time-out
LATE = 3.0               # an honest answer later than this is a failure (2 busy cores allowed)
GROWTH_MB = 40           # the header flood's bound on the service's memory
HEADER_FLOOD_MB = 100
RECONNECTS_PER_SECOND = 400
BUDGET = 20000           # connections opened in all by the crowd

failures = []


def fail(text):
    failures.append(text)
    print("FAIL: " + text, flush=True)


def rss_mb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return 0.0


def client_hello():
    """The bytes of a real TLS ClientHello, as Python's own TLS would send them."""
    incoming, outgoing = ssl.MemoryBIO(), ssl.MemoryBIO()
    tls = ssl.create_default_context()
    tls.check_hostname = False
    tls.verify_mode = ssl.CERT_NONE
    obj = tls.wrap_bio(incoming, outgoing, server_hostname="127.0.0.1")
    try:
        obj.do_handshake()
    except ssl.SSLWantReadError:
        pass
    return outgoing.read()


class Crowd:
    """Connections of one kind held open to a port from the source addresses given."""

    def __init__(self, port, sources, per_source, kind):
        self.port = port
        self.kind = kind  # "idle", "slow", "half-tls"
        self.slots = [src for src in sources for _ in range(per_source)]
        self.socks = [None] * len(self.slots)
        self.sent = [0] * len(self.slots)
        self.opened = 0
        self.closed_by_service = 0
        self.hello = client_hello() if kind == "half-tls" else b""
        self.slow_text = b"GET /v1/health HTTP/1.1\r\nHost: 127.0.0.1\r\n" + b"X-Slow: a\r\n" * 10000

    def open(self, i, sel):
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        s.setblocking(False)
        try:
            s.bind((self.slots[i], 0))
            err = s.connect_ex(("127.0.0.1", self.port))
            if err not in (0, errno.EINPROGRESS):
                s.close()
                return
        except OSError:
            s.close()
            return
        self.socks[i] = s
        self.sent[i] = 0
        self.opened += 1
        sel.register(s, selectors.EVENT_READ, (self, i))

    def drop(self, i, sel):
        s = self.socks[i]
        if s is None:
            return
        sel.unregister(s)
        s.close()
        self.socks[i] = None

    def tick(self, sel):
        """The slow ones' next bytes: a few a second each, never a whole request."""
        for i, s in enumerate(self.socks):
            if s is None:
                continue
            try:
                if self.kind == "slow":
                    s.send(self.slow_text[self.sent[i]:self.sent[i] + 3])
                    self.sent[i] += 3
                elif self.kind == "half-tls" and i % 2 == 1 and self.sent[i] == 0:
                    s.send(self.hello[:len(self.hello) // 2])
                    self.sent[i] = 1
            except (BlockingIOError, InterruptedError):
                pass
            except OSError:
                self.closed_by_service += 1
                self.drop(i, sel)


def run_crowds(crowds, stop, stats):
    sel = selectors.DefaultSelector()
    total = sum(len(c.slots) for c in crowds)
    opened = 0
    last_tick = 0.0
    room = float(total)  # the first crowd at once, then RECONNECTS_PER_SECOND
    last = time.monotonic()
    while not stop.is_set():
        # (re)open what is missing, bounded per second and in all
        now = time.monotonic()
        room = min(room + (now - last) * RECONNECTS_PER_SECOND, max(room, RECONNECTS_PER_SECOND))
        last = now
        for crowd in crowds:
            for i, s in enumerate(crowd.socks):
                if s is None and room >= 1 and opened < BUDGET:
                    crowd.open(i, sel)
                    opened += 1
                    room -= 1
        for key, _ in sel.select(timeout=0.1):
            crowd, i = key.data
            try:
                data = key.fileobj.recv(4096)
            except (BlockingIOError, InterruptedError):
                continue
            except OSError:
                data = b""
            if not data:
                crowd.closed_by_service += 1
                crowd.drop(i, sel)
        now = time.monotonic()
        if now - last_tick >= 1.0:
            last_tick = now
            for crowd in crowds:
                crowd.tick(sel)
            stats["held"] = max(stats.get("held", 0), sum(1 for c in crowds for s in c.socks if s is not None))
    for crowd in crowds:
        for i in range(len(crowd.socks)):
            crowd.drop(i, sel)
    stats["opened"] = opened


class Honest:
    """The honest side: each call timed; the slowest and the failures kept per kind."""

    def __init__(self):
        self.slowest = {}
        self.count = {}
        self.errors = []

    def timed(self, what, fn):
        start = time.monotonic()
        try:
            result = fn()
        except Exception as e:  # a refused or timed-out call is the failure this test looks for
            self.errors.append(f"{what}: {e}")
            result = None
        took = time.monotonic() - start
        self.slowest[what] = max(self.slowest.get(what, 0.0), took)
        self.count[what] = self.count.get(what, 0) + 1
        return result


def main():
    platform_pid, platform_url, events_pid, events_url, ca, keys, secret_file = sys.argv[1:8]
    platform_port = urlparse(platform_url).port
    events_port = urlparse(events_url).port
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (min(hard, 16384), hard))
    room = min(hard, 16384) - 200
    scale = min(1.0, room / 4400)  # a machine that allows fewer files gets a smaller crowd
    if scale < 1.0:
        print(f"note: {hard} open files allowed, the crowd is scaled to {scale:.2f}")

    def n(count):
        return max(1, int(count * scale))

    body_key = json.load(open(keys))["event_body_key"]
    tls = ssl.create_default_context(cafile=ca)

    def scrambled(data):
        return bytes(b ^ ord(body_key[i % 15]) for i, b in enumerate(data))

    alice = Player(platform_url, "alice", secret_file)
    bob = Player(platform_url, "bob", secret_file)
    lobby = alice.call("POST", "/v1/lobbies", {"public": True, "max_members": 4, "name": "Crowd",
                                               "address": "127.0.0.1", "port": 27015})["lobby_id"]
    bob.call("POST", f"/v1/lobbies/{lobby}/join", {"address": "127.0.0.1", "port": 27016})

    def health():
        with urllib.request.urlopen(platform_url + "/v1/health", timeout=10) as reply:
            assert json.load(reply)["ok"] is True

    def sign_in():  # another player: a player's oldest tickets end after many sign-ins
        Player(platform_url, "carol", secret_file)

    def heartbeat(player):
        members = player.call("GET", f"/v1/lobbies/{lobby}")["members"]
        return [m["user_id"] for m in members]

    def events_currents():
        with urllib.request.urlopen(events_url + "/9/events/currents", timeout=10, context=tls) as reply:
            json.load(reply)

    def try_check():
        ticket = alice.call("POST", "/v1/auth-tickets")["ticket"]
        form = dict(race="weekly-fi-ss1", token=ticket, platform="Steam", user=alice.user_id)
        req = urllib.request.Request(f"{events_url}/9/events/CanPlayerTry", method="POST",
                                     data=scrambled(urllib.parse.urlencode(form).encode()))
        with urllib.request.urlopen(req, timeout=10, context=tls) as reply:
            answer = json.loads(scrambled(reply.read()))
        assert answer.get("Result") == "Success", answer

    # the honest side works before the crowd comes
    honest = Honest()
    for what, fn in (("health", health), ("sign-in", sign_in), ("try check", try_check)):
        honest.timed(what, fn)
    if honest.errors:
        fail("before the crowd: " + "; ".join(honest.errors))
        return 1
    honest = Honest()

    crowds = [
        Crowd(platform_port, ["127.0.0.1"], n(200), "idle"),
        Crowd(platform_port, [f"127.0.1.{k}" for k in range(1, 101)], n(28), "idle"),
        Crowd(platform_port, [f"127.0.2.{k}" for k in range(1, 26)], n(8), "slow"),
        Crowd(events_port, [f"127.0.4.{k}" for k in range(1, 51)], n(20), "half-tls"),
    ]
    stop = threading.Event()
    stats = {}
    attacker = threading.Thread(target=run_crowds, args=(crowds, stop, stats))
    base_platform = rss_mb(platform_pid)
    attacker.start()
    time.sleep(2)  # the crowd in place
    start = time.monotonic()
    lost = None
    while time.monotonic() - start < ATTACK_SECONDS:
        t0 = time.monotonic()
        honest.timed("health", health)
        honest.timed("sign-in", sign_in)
        for who, player in (("alice", alice), ("bob", bob)):
            ids = honest.timed("heartbeat", lambda: heartbeat(player))
            if ids is not None and (alice.user_id not in ids or bob.user_id not in ids) and lost is None:
                lost = f"{who} saw the lobby's members as {ids}"
        honest.timed("events", events_currents)
        honest.timed("try check", try_check)
        time.sleep(max(0.0, 1.0 - (time.monotonic() - t0)))
    stop.set()
    attacker.join()
    peak_crowd = rss_mb(platform_pid)

    print(f"crowd: {stats.get('held', 0)} connections held at most, {stats.get('opened', 0)} opened, "
          + ", ".join(f"{c.kind} {c.closed_by_service} closed by the service" for c in crowds))
    for what in honest.slowest:
        print(f"honest {what}: {honest.count[what]} calls, the slowest {honest.slowest[what]:.2f} s")
    print(f"platform service: {base_platform:.0f} MB before the crowd, {peak_crowd:.0f} MB after")
    for e in honest.errors[:5]:
        fail("an honest call failed under the crowd: " + e)
    for what, took in honest.slowest.items():
        if took > LATE:
            fail(f"an honest {what} took {took:.1f} s under the crowd (more than {LATE} s)")
    if lost:
        fail("a lobby member was taken out while its calls waited: " + lost)
    try:
        ids = heartbeat(alice)
        if bob.user_id not in ids or alice.user_id not in ids:
            fail(f"after the crowd the lobby's members are {ids}")
    except Exception as e:
        fail(f"after the crowd the lobby cannot be read: {e}")

    # 100 MB of headers as fast as the service takes them, from a few loopback addresses
    time.sleep(1)
    base = rss_mb(platform_pid)
    sent = [0]
    peak = [base]
    flood_stop = threading.Event()

    def flood(src):
        line = b"X-Pad: " + b"a" * 1000 + b"\r\n"
        while not flood_stop.is_set() and sent[0] < HEADER_FLOOD_MB * 1024 * 1024:
            s = socket.socket()
            try:
                s.bind((src, 0))
                s.settimeout(2)
                s.connect(("127.0.0.1", platform_port))
                s.sendall(b"GET /v1/health HTTP/1.1\r\nHost: x\r\n")
                while not flood_stop.is_set() and sent[0] < HEADER_FLOOD_MB * 1024 * 1024:
                    s.sendall(line * 64)
                    sent[0] += len(line) * 64
            except OSError:
                pass
            finally:
                s.close()

    def watch():
        while not flood_stop.is_set():
            peak[0] = max(peak[0], rss_mb(platform_pid))
            time.sleep(0.05)

    threads = [threading.Thread(target=flood, args=(f"127.0.3.{k}",)) for k in range(1, 5)]
    watcher = threading.Thread(target=watch)
    watcher.start()
    flood_start = time.monotonic()
    for t in threads:
        t.start()
    for t in threads:
        t.join(timeout=20)
    flood_stop.set()
    watcher.join()
    flood_took = time.monotonic() - flood_start
    time.sleep(2)
    after = rss_mb(platform_pid)
    print(f"header flood: {sent[0] / 1024 / 1024:.0f} MB sent in {flood_took:.1f} s; the service "
          f"{base:.0f} MB before, {peak[0]:.0f} MB at most, {after:.0f} MB 2 s after")
    if peak[0] - base > GROWTH_MB:
        fail(f"the header flood grew the platform service by {peak[0] - base:.0f} MB (more than {GROWTH_MB})")
    if after - base > GROWTH_MB / 2:
        fail(f"the platform service kept {after - base:.0f} MB after the header flood")
    try:
        start = time.monotonic()
        health()
        sign_in()
        print(f"after the flood: health and a sign-in in {time.monotonic() - start:.2f} s")
    except Exception as e:
        fail(f"after the flood the platform service does not answer: {e}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
