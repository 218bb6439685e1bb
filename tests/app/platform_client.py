"""A player's client of the platform service for the process tests: it signs in as the player
with the secret the game keeps in the player's folder, then calls the service as that player.
The tests run it through `platform_python` (lib_services.sh)."""
import json
import struct
import urllib.request
import zlib


class Player:
    def __init__(self, url, user, secret_file):
        self.url = url
        self.ticket = None
        with open(secret_file) as f:
            secret = f.read().strip()
        me = self.call("POST", "/v1/signin", {"user": user, "secret": secret})
        self.ticket = me["ticket"]
        self.user_id = me["user_id"]

    def call(self, method, path, body=None):
        """The service's JSON reply to a request (an HTTP error raises)."""
        data = json.dumps(body).encode() if body is not None else None
        req = urllib.request.Request(self.url + path, method=method, data=data)
        req.add_header("Content-Type", "application/json")
        if self.ticket:
            req.add_header("Authorization", "Bearer " + self.ticket)
        with urllib.request.urlopen(req, timeout=5) as reply:
            return json.load(reply)


def moved_ghost(player, entry, dx):
    """The ghost attached to a board entry, downloaded as the player, with every point of its
    car's track moved dx metres along x (a run standing for another stage): the bytes to upload."""
    req = urllib.request.Request(player.url + "/v1/leaderboard-files/" + entry["file_id"])
    req.add_header("Authorization", "Bearer " + player.ticket)
    blob = urllib.request.urlopen(req, timeout=5).read()
    header, replay = blob[:144], bytearray(zlib.decompress(blob[144:]))
    at = replay.find(b"\x0a\x00\x00\x00QorVehicle") + 14  # the chassis track: divisor, loop, count, points
    count = struct.unpack_from("<i", replay, at + 5)[0]
    for i in range(count):
        x = at + 9 + 36 * i + 4  # each point: its time, then x, y, z ...
        struct.pack_into("<f", replay, x, struct.unpack_from("<f", replay, x)[0] + dx)
    return header + zlib.compress(bytes(replay), 1)
