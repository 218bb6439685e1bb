"""A stranger's requests against one of our services, as a real client on loopback sends them,
with no sign-in: bodies that grow when read (chunked, gzip, deflate, brotli bombs) at the
routes given, four at once, an absurd Content-Length, lengths that are no number, and two
requests pipelined on one connection. It watches the service's memory (/proc/PID/status) and
prints one line per attack; the exit status is 1 when a body was taken or the service grew
past the limit, or an answer came late.

    body_attacker.py PID URL [--ca FILE] [--limit-mb N] [--bomb-mb N] ROUTE...

ROUTE is METHOD:PATH (a real route of the service, or one it does not have)."""
import argparse
import ctypes
import ctypes.util
import socket
import ssl
import sys
import threading
import time
import zlib
from urllib.parse import urlparse

MB = 1024 * 1024
REFUSALS = (400, 411, 413, 415)


def memory_mb(pid):
    """The service's resident memory now and at its peak, in MB."""
    values = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            name, _, rest = line.partition(":")
            if name in ("VmRSS", "VmHWM"):
                values[name] = int(rest.split()[0]) / 1024
    return values["VmRSS"], values["VmHWM"]


def zeros_compressed(size, wbits):
    """size zero bytes compressed with zlib (wbits 31: gzip, 15: the zlib form of deflate)."""
    packer = zlib.compressobj(9, zlib.DEFLATED, wbits)
    block = bytes(MB)
    out = [packer.compress(block) for _ in range(size // MB)]
    out.append(packer.flush())
    return b"".join(out)


def zeros_brotli(size):
    """size zero bytes as brotli, through the system's encoder; None when it is not there."""
    name = ctypes.util.find_library("brotlienc")
    if not name:
        return None
    lib = ctypes.CDLL(name)
    lib.BrotliEncoderMaxCompressedSize.restype = ctypes.c_size_t
    lib.BrotliEncoderMaxCompressedSize.argtypes = [ctypes.c_size_t]
    lib.BrotliEncoderCompress.argtypes = [ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_size_t,
                                          ctypes.c_char_p, ctypes.POINTER(ctypes.c_size_t), ctypes.c_char_p]
    data = bytes(size)
    room = ctypes.c_size_t(lib.BrotliEncoderMaxCompressedSize(size))
    out = ctypes.create_string_buffer(room.value)
    if not lib.BrotliEncoderCompress(1, 22, 0, size, data, ctypes.byref(room), out):
        return None
    return out.raw[:room.value]


class Target:
    def __init__(self, url, ca):
        parts = urlparse(url)
        self.host, self.port = parts.hostname, parts.port
        self.tls = None
        if parts.scheme == "https":
            self.tls = ssl.create_default_context(cafile=ca)

    def connect(self):
        sock = socket.create_connection((self.host, self.port), timeout=10)
        if self.tls:
            sock = self.tls.wrap_socket(sock, server_hostname=self.host)
        return sock


def read_answers(sock, seconds):
    """Every byte the service sends until it closes or seconds pass; (bytes, closed, when)."""
    sock.settimeout(0.2)
    got = b""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        try:
            part = sock.recv(65536)
        except socket.timeout:
            continue
        except (ConnectionError, ssl.SSLError, OSError):
            return got, True, time.monotonic()
        if not part:
            return got, True, time.monotonic()
        got += part
    return got, False, time.monotonic()


def status_of(answer):
    try:
        return int(answer.split(b" ", 2)[1])
    except (IndexError, ValueError):
        return None


def send_body(target, head, body_parts, wait=0.5):
    """Sends the head and waits for an early answer (a refusal from the headers alone), then the
    body's parts while the service reads them; the status of the answer (None when none came)
    and the bytes of the body that went out. wait=0 sends it all at once, as a blind attacker
    does (the answer to a refusal may then be lost to the reset of the unread bytes)."""
    sock = target.connect()
    sent = 0
    try:
        sock.sendall(head)
        if wait:
            early, _, _ = read_answers(sock, wait)
            if early:
                sock.close()
                return status_of(early), 0
        for part in body_parts:
            sock.sendall(part)
            sent += len(part)
    except (ConnectionError, ssl.SSLError, OSError):
        pass
    try:
        answer, _, _ = read_answers(sock, 10)
    finally:
        sock.close()
    return status_of(answer), sent


def head_of(method, path, headers):
    lines = [f"{method} {path} HTTP/1.1", "Host: 127.0.0.1"] + headers
    return ("\r\n".join(lines) + "\r\n\r\n").encode()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("pid")
    parser.add_argument("url")
    parser.add_argument("--ca")
    parser.add_argument("--limit-mb", type=float, default=100)
    parser.add_argument("--bomb-mb", type=int, default=300)
    parser.add_argument("routes", nargs="+")
    args = parser.parse_args()
    target = Target(args.url, args.ca)
    failures = []

    def check_memory(what):
        now, peak = memory_mb(args.pid)
        print(f"  {what}: {now:.0f} MB now, {peak:.0f} MB at the peak")
        if peak > args.limit_mb:
            failures.append(f"{what}: the service reached {peak:.0f} MB")

    def refused(what, status, sent, total):
        # a refusal, or the connection cut before the body went out: nothing was taken
        shown = status if status else "no answer"
        print(f"{what}: {shown}, {sent / MB:.1f} of {total / MB:.1f} MB of body sent")
        if status not in REFUSALS and not (status is None and sent < total):
            failures.append(f"{what}: answered {shown}, not refused")

    bombs = [("gzip", zeros_compressed(args.bomb_mb * MB, 31)), ("deflate", zeros_compressed(args.bomb_mb * MB, 15))]
    brotli = zeros_brotli(args.bomb_mb * MB)
    if brotli:
        bombs.append(("br", brotli))
    check_memory("at the start")
    for route in args.routes:
        method, path = route.split(":", 1)
        chunk = b"a" * MB
        frame = b"%x\r\n" % len(chunk) + chunk + b"\r\n"
        total = args.bomb_mb * len(frame)
        status, sent = send_body(target, head_of(method, path, ["Transfer-Encoding: chunked"]),
                                 (frame for _ in range(args.bomb_mb)))
        refused(f"{route} chunked {args.bomb_mb} MB", status, sent, total)
        check_memory("after it")
        for name, body in bombs:
            status, sent = send_body(target, head_of(method, path, [f"Content-Encoding: {name}",
                                                                    f"Content-Length: {len(body)}"]), [body])
            refused(f"{route} {name} {len(body)} bytes (decoding to {args.bomb_mb} MB)", status, sent, len(body))
            check_memory("after it")
        # no length: the library would read to the end of the connection
        status, sent = send_body(target, head_of(method, path, []), (chunk for _ in range(args.bomb_mb // 3)))
        refused(f"{route} no length, {args.bomb_mb // 3} MB", status, sent, args.bomb_mb // 3 * MB)
        check_memory("after it")

    # four bombs at once
    method, path = args.routes[0].split(":", 1)
    name, body = bombs[0]
    results = []
    threads = [threading.Thread(target=lambda: results.append(send_body(
        target, head_of(method, path, [f"Content-Encoding: {name}", f"Content-Length: {len(body)}"]), [body], 0)))
        for _ in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for status, sent in results:
        print(f"{method}:{path} {name} four at once, sent blind: {status or 'no answer'}")
        if status is not None and status not in REFUSALS:
            failures.append(f"{method}:{path} {name} four at once: answered {status}, not refused")
    check_memory("after them")

    # a plain body over every route's limit but within what a service reads, sent at once: read
    # and dropped, the refusal heard (not lost to a reset)
    status, sent = send_body(target, head_of(method, path, [f"Content-Length: {5 * MB}"]), [bytes(5 * MB)], 0)
    print(f"{method}:{path} a plain 5 MB body sent at once: {status or 'no answer'}")
    if status != 413:
        failures.append(f"{method}:{path} a plain 5 MB body sent at once: {status}, not 413")
    check_memory("after it")

    # the headers alone: the answer comes at once, the body never asked for
    for value, expected in (("999999999999999", 413), ("99999999999999999999999", 413), ("12abc", 400),
                            ("-1", 400), ("5, 5", 400)):
        sock = target.connect()
        start = time.monotonic()
        sock.sendall(head_of(method, path, [f"Content-Length: {value}"]))
        answer, _, when = read_answers(sock, 8)
        sock.close()
        status = status_of(answer)
        print(f"Content-Length {value}: {status} after {when - start:.2f} s")
        if status != expected or when - start > 2:
            failures.append(f"Content-Length {value}: {status} after {when - start:.2f} s, not {expected} at once")
    sock = target.connect()
    sock.sendall(head_of(method, path, ["Content-Length: 1", "Content-Length: 1"]))
    answer, _, _ = read_answers(sock, 8)
    sock.close()
    print(f"two Content-Length headers: {status_of(answer)}")
    if status_of(answer) != 400:
        failures.append(f"two Content-Length headers: {status_of(answer)}, not 400")

    # two requests on one connection before any answer: both answered, or one answer that says
    # the connection closes, and the close at once
    sock = target.connect()
    start = time.monotonic()
    sock.sendall(head_of("GET", "/pipelined-1", []) + head_of("GET", "/pipelined-2", []))
    answer, closed, when = read_answers(sock, 8)
    sock.close()
    answers = answer.count(b"HTTP/1.1 ")
    says_close = b"connection: close" in answer.lower()
    print(f"pipelined: {answers} answer(s), closing said: {says_close}, closed after {when - start:.2f} s")
    if not (answers == 2 or (answers == 1 and says_close and closed and when - start < 2)):
        failures.append(f"pipelined: {answers} answer(s), closing said {says_close}, closed {closed} "
                        f"after {when - start:.2f} s")

    check_memory("at the end")
    for failure in failures:
        print("FAIL: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
