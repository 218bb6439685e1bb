#!/usr/bin/env python3
"""Writes CREDITS.CFG, the text the credits roll shows: one line of text per line, an empty
line between groups. Run from this folder: python3 make_credits.py"""
import os

GROUPS = [
    ("DIRECTION", ["Game director: Ana Moreau", "Producer: Tomas Lind"]),
    ("PROGRAMMING", ["Lead programmer: Iris Valdez", "Vehicle physics: Henrik Sol",
                     "Menus and interface: Pia Okafor", "Online services: Marc Delorme"]),
    ("ART", ["Art director: Lena Brandt", "Stages: Jules Caron, Noa Steiner",
             "Cars: Kai Ferreira"]),
    ("SOUND", ["Sound design: Oskar Hale", "Co-driver voice: Rita Quint"]),
    ("QUALITY ASSURANCE", ["Test lead: Sami Roux", "Testers: the whole team"]),
    ("THANKS", ["Every rally crew who lent us their notes", "And you, for driving"]),
]


def main():
    lines = []
    for title, names in GROUPS:
        lines.append(title)
        lines.extend(names)
        lines.append("")
    text = "\n".join(lines).rstrip("\n") + "\n"
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "CREDITS.CFG"), "w", encoding="utf-8", newline="\n") as out:
        out.write(text)


if __name__ == "__main__":
    main()
