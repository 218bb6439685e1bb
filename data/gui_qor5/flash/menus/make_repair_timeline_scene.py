#!/usr/bin/env python3
"""Writes ELEMENT_REPARATIONS_TIMELINE.FLS, the timeline of the service park's repair
screen: the 60 minutes of the service with their marks ("TXT_Temps00".."TXT_Temps60"),
the place of the chosen repairs' blocks ("Jauges"), the time penalty ("Penalites", whose
frame is the number of minutes over the free 45, 0 to 15) and the place of the total
("Total", filled by the screen with its icon and text on a title background).

Run from anywhere: python3 make_repair_timeline_scene.py
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
OVERTIME_MINUTES = 15  # the last quarter of the hour


def scene():
    lines = [
        "# The repair screen's timeline: the service's hour, the repairs, the penalty, the total.",
        "# Made by make_repair_timeline_scene.py: edit the script, not this file.",
        "scene frames=20",
        "label idle 0 9",
        "label entree 10 19",
    ]
    for minute in (0, 15, 30, 45, 60):
        lines.append(f"text TXT_Temps{minute:02d}")
    lines.append("dummy Jauges")
    lines.append(f"clip Penalites frames={OVERTIME_MINUTES + 1}")
    lines.append("  text TXT_Penalite_Titre")
    lines.append("  text TXT_Penalite_Temps")
    lines.append("dummy Total")
    return "\n".join(lines) + "\n"


def main():
    with open(os.path.join(HERE, "ELEMENT_REPARATIONS_TIMELINE.FLS"), "w", encoding="utf-8", newline="\n") as out:
        out.write(scene())


if __name__ == "__main__":
    main()
