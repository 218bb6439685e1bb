#!/usr/bin/env python3
"""Writes leaderboards.txt beside this script: the game's 150 board names, in board-id order,
for qor-platformd --boards (the game only finds its boards by name; the service must have
them). The names follow the leaderboard handler's table: for each of the 13 rallies its six
specials SS1..SS6 then OVERALL, then the 59 weekly challenges."""
import os

RALLY_CODES = ["MC", "SE", "MX", "AR", "PT", "IT", "PL", "FI", "DE", "AU", "FR", "ES", "GB"]
WEEKS = 59


def board_names():
    names = []
    for code in RALLY_CODES:
        names += ["RALLY_%s_SS%d" % (code, stage) for stage in range(1, 7)]
        names.append("RALLY_%s_OVERALL" % code)
    names += ["WEEKLY_CHALLENGE_%02d" % week for week in range(1, WEEKS + 1)]
    return names


def main():
    names = board_names()
    assert len(names) == 150 and len(set(names)) == 150
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "leaderboards.txt")
    with open(path, "w", newline="\n") as out:
        out.write("# The game's leaderboards, in board-id order (made by make_leaderboards.py).\n")
        out.write("# qor-platformd --boards makes each one (ascending: the lowest time first) when missing.\n")
        for name in names:
            out.write(name + "\n")


if __name__ == "__main__":
    main()
