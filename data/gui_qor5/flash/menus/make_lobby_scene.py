#!/usr/bin/env python3
"""Writes INFO_QS_ONLINE_LOBBY.FLS, the online lobby's own scene:
- "Player_1".."Player_8": one line per session slot, with its ready tick ("Coche"), name, car
  name and picture ("Voiture"), flag ("Drapeau"), microphone ("Mic"), and the texts a free
  line shows ("TXT_AddPlayer", "TXT_EmptySlot");
- "SS": the stage information (rally, stage, length, host, surface chart "Surface", weather
  icons "Meteo", map "Map");
- "PlayerList" and "Ready": the clips the lobby's two small submenus show while open.

Run from anywhere: python3 make_lobby_scene.py
"""
import os

# the stage summary's surface chart, drawn the same way here
from make_summary_scene import surface_clip

HERE = os.path.dirname(os.path.abspath(__file__))
LINES = 8


def labels(lines, indent, names, length=10):
    """Consecutive labels of `length` frames each, in the order given."""
    for i, name in enumerate(names):
        lines.append(f"{indent}label {name} {i * length} {i * length + length - 1}")


def player_line(lines, n):
    line_labels = ["idle", "idle_selection", "spectator", "spectator_selection", "empty", "empty_selection", "void"]
    lines.append(f"clip Player_{n} frames={len(line_labels) * 10}")
    labels(lines, "  ", line_labels)
    tick = ["idle", "idle_selection", "checked", "checked_selection"]
    lines.append(f"  clip Coche frames={len(tick) * 10}")
    labels(lines, "    ", tick)
    for text in ("TXT_Name", "TXT_Car", "TXT_AddPlayer", "TXT_EmptySlot"):
        lines.append(f"  text {text}")
    lines.append("  dummy Voiture")
    lines.append("  dummy Drapeau")
    mic = ["idle", "idle_selection", "speak", "speak_selection"]
    lines.append(f"  clip Mic frames={len(mic) * 10}")
    labels(lines, "    ", mic)


def scene():
    lines = [
        "# The online lobby: eight player lines, the stage information, the clips of the player",
        "# list and of the ready state. Made by make_lobby_scene.py: edit the script, not this file.",
        "scene frames=10 fps=30",
        "label idle 0 9",
    ]
    for n in range(1, LINES + 1):
        player_line(lines, n)
    lines.append("node SS")
    for text in ("TXT_Rally", "TXT_Length_Val", "TXT_Length_Sys", "TXT_Length_Titre", "TXT_SS_Name",
                 "TXT_Host_Titre", "TXT_Host"):
        lines.append(f"  text {text}")
    surface_clip(lines, "  ", "Surface")
    lines.append("  dummy Meteo")
    lines.append("  dummy Map")
    lines.append("clip PlayerList frames=10")
    lines.append("  label idle 0 9")
    lines.append("clip Ready frames=10")
    lines.append("  label idle 0 9")
    return "\n".join(lines) + "\n"


def main():
    with open(os.path.join(HERE, "INFO_QS_ONLINE_LOBBY.FLS"), "w", encoding="utf-8", newline="\n") as f:
        f.write(scene())


if __name__ == "__main__":
    main()
