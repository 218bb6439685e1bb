#!/usr/bin/env python3
"""Writes Info_Presets.FLS, the service park's panel about the coming special: the player's
car with its setup's tyres, the rally (flag, name, the car maker's logo), the special (map,
weather, name, number, length, surface chart) and the rally's three days.

The panel opens on "idle_start" (hidden) and goes smoothly to "idle_end" (shown) when the
service park's menu opens. Run from anywhere: python3 make_info_presets_scene.py
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
HEADER = "# Made by make_info_presets_scene.py: edit the script, not this file."
STATES = ["done", "done_selected", "next", "next_selected", "normal", "normal_selected"]
MAX_DAY_SPECIALS = 6
SURFACES = ["tarmac", "gravel", "mud", "sand", "snow", "ice"]


def surface_clip(indent, name):
    """A part of the segment chart that plays one label per surface."""
    lines = [f"{indent}clip {name} frames={5 * len(SURFACES)}"]
    for k, surface in enumerate(SURFACES):
        lines.append(f"{indent}  label {surface} {5 * k} {5 * k + 4}")
    return lines


def scene():
    lines = ["# The service park's panel about the coming special.", HEADER,
             "scene frames=40", "label idle_start 0 9", "label idle 10 29", "label idle_end 30 39"]
    # the car and its setup
    lines += ["dummy Presets_Car", "text TXT_Presets_Titre", "text TXT_Nom", "text TXT_Presets_Tyre"]
    # the rally and the special
    lines += ["dummy Drapeau", "text TXT_Rallye", "dummy Logo", "dummy Map", "dummy Meteo",
              "text TXT_SS_Name", "text TXT_SS_Number", "text TXT_Longueur_Titre", "text TXT_Longueur_Info"]
    # the segment chart of the surfaces: frame = share / 5
    lines += ["clip Surface frames=21", "  label idle 0 20", "  dummy Suivant"]
    for part in ("Base", "Face", "Sommet"):
        lines += surface_clip("  ", part)
    lines.append("  dummy Legende")
    # the rally's days, each laid out for its number of specials
    for d in range(1, 4):
        lines.append(f"text TXT_Day_{d}")
        lines.append(f"clip Day_{d} frames={MAX_DAY_SPECIALS + 1}")
        for n in range(0, MAX_DAY_SPECIALS + 1):
            lines.append(f"  label SS_{n} {n} {n}")
        for k in range(1, MAX_DAY_SPECIALS + 1):
            lines.append(f"  clip SS_{k} frames={len(STATES)}")
            for i, state in enumerate(STATES):
                lines.append(f"    label {state} {i} {i}")
            lines.append("    text TXT_SS")
    return lines


def main():
    with open(os.path.join(HERE, "Info_Presets.FLS"), "w", newline="\n") as f:
        f.write("\n".join(scene()) + "\n")


if __name__ == "__main__":
    main()
