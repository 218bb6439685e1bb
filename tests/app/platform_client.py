"""A player's client of the platform service for the process tests: it signs in as the player
with the secret the game keeps in the player's folder, then calls the service as that player.
The tests run it through `platform_python` (lib_services.sh)."""
import json
import urllib.request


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
