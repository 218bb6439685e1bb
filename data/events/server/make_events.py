#!/usr/bin/env python3
"""Writes the sample events of the event server (one JSON file per event, beside this script)
and the sample event pictures (../pictures/). Dates are offsets from the server's start, so the
set stays current whenever the server starts: a running weekly challenge, a running points
challenge, an upcoming DLC event and a weekly challenge that has ended.

Run it again after changing it: python3 data/events/server/make_events.py
"""
import json
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
PICTURES = os.path.join(HERE, "..", "pictures")
DAY = 86400

# Every key the game reads from an event of a racing kind; each event below changes a few.
BASE = {
    "Country": "FI_STAGE01",  # the rally of the sample stage (FI_FINLAND's level has no race)
    "SS": 1,
    "StageLength": 3855,  # metres, start to finish: the event server checks a try's time against it
    "Weather": "Clear",
    "TimeOfDay": "Noon",
    "ImageBig": "",
    "ImageMedium": "",
    "LimitedTryPerDay": False,
    "EventPriority": 0,
    "Team": 1,
    "CanChangeTeam": False,
    "HandBreakDisable": False,
    "CoDriverDisable": False,
    "TimeAttack": True,
    "InitialScore": 0,
    "MalusPerSeconde": 0,
    "JumpDistancePoints": 0,
    "DriftDistancePoints": 0,
    "OffRoadDistancePoints": 0,
    "DamagePoints": 0,
    "LeaderboardTableID": "eWeeklyChallenge01",
}

EVENTS = {
    "weekly_current.json": {
        "Kind": "Weekly", "Uid": "weekly-fi-ss1", "Id": 101,
        "StartOffset": -1 * DAY, "EndOffset": 6 * DAY,
        "Title": ["Finnish sprint", "Sprint finlandais"],
        "Description": ["One timed run a day on the first Finnish stage.",
                        "Une course chronométrée par jour sur la première spéciale finlandaise."],
        "ImageBig": "weekly_banner.png", "ImageMedium": "weekly_banner.png",
        "LimitedTryPerDay": True, "EventPriority": 10,
        "ReplacementTexture": {"weekly_banner.png": ["banner_arch_01", "banner_arch_02"]},
    },
    "special_points.json": {
        "Kind": "Special", "Uid": "special-fi-points", "Id": 201,
        "StartOffset": -2 * DAY, "EndOffset": 12 * DAY,
        "Title": ["Points run", "Course aux points"],
        "Description": ["Start with 5000 points: jumps and slides add, time, damage and the verge take away.",
                        "5000 points au départ : sauts et glisses en ajoutent, le temps, les dégâts et le bas-côté en retirent."],
        "ImageBig": "special_card.jpg", "ImageMedium": "special_card.jpg",
        "EventPriority": 5, "TimeAttack": False, "Weather": "Cloudy", "TimeOfDay": "Evening",
        "InitialScore": 5000, "MalusPerSeconde": 10, "JumpDistancePoints": 20, "DriftDistancePoints": 3,
        "OffRoadDistancePoints": -5, "DamagePoints": -4, "LeaderboardTableID": "eWeeklyChallenge02",
    },
    "dlc_upcoming.json": {
        "Kind": "DLC", "Uid": "dlc-fi-night", "Id": 301,
        "StartOffset": 3 * DAY, "EndOffset": 10 * DAY,
        "Title": ["Night in the forest", "Nuit en forêt"],
        "Description": ["The first Finnish stage at dawn, soon.", "La première spéciale finlandaise à l'aube, bientôt."],
        "ImageBig": "", "ImageMedium": "",
        "EventPriority": 1, "TimeOfDay": "Dawn", "LeaderboardTableID": "eWeeklyChallenge03",
    },
    "weekly_past.json": {
        "Kind": "Weekly", "Uid": "weekly-fi-ss1-previous", "Id": 100,
        "StartOffset": -15 * DAY, "EndOffset": -8 * DAY,
        "Title": ["Finnish sprint (last week)", "Sprint finlandais (semaine passée)"],
        "Description": ["Last week's challenge.", "Le défi de la semaine passée."],
        "LimitedTryPerDay": True, "EventPriority": 10, "Weather": "StrongPrecipitations",
    },
}


def png(width, height, pixel):
    """A true-colour PNG of one colour per pixel from pixel(x, y) -> (r, g, b)."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    rows = b"".join(b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")


def main():
    for name, fields in EVENTS.items():
        # who and when first, then the race, so a file reads from the top
        event = {key: fields[key] for key in ("Kind", "Uid", "Id", "StartOffset", "EndOffset")}
        event.update(BASE)
        event.update(fields)
        with open(os.path.join(HERE, name), "w", encoding="utf-8") as out:
            json.dump(event, out, ensure_ascii=False, indent=2)
            out.write("\n")
    os.makedirs(PICTURES, exist_ok=True)
    # a 64 x 16 banner: blue with a yellow band
    banner = png(64, 16, lambda x, y: (250, 200, 20) if 6 <= y < 10 else (20, 60, 160))
    with open(os.path.join(PICTURES, "weekly_banner.png"), "wb") as out:
        out.write(banner)
    # only the start of a JPEG (its magic numbers and a comment): the server types pictures by
    # their first bytes and never decodes them
    jpeg = b"\xff\xd8\xff\xfe" + struct.pack(">H", 2 + 20) + b"qor sample card only" + b"\xff\xd9"
    with open(os.path.join(PICTURES, "special_card.jpg"), "wb") as out:
        out.write(jpeg)


if __name__ == "__main__":
    main()
