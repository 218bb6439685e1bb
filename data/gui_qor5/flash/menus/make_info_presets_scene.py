#!/usr/bin/env python3
"""Writes Info_Presets.FLS, the service park's panel about the coming special: the player's
car with its setup's tyres, the rally (flag, name, the car maker's logo), the special (map,
weather, name, number, length, surface chart) and the rally's three days.

The panel opens on "idle_start" (hidden) and goes smoothly to "idle_end" (shown) when the
service park's menu opens. Run from anywhere: python3 make_info_presets_scene.py
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_career_info_scenes import itinerary, surface_chart  # the calendar's panel draws the same

HERE = os.path.dirname(os.path.abspath(__file__))
HEADER = "# Made by make_info_presets_scene.py: edit the script, not this file."


def scene():
    lines = ["# The service park's panel about the coming special.", HEADER,
             "scene frames=40", "label idle_start 0 9", "label idle 10 29", "label idle_end 30 39"]
    # the car and its setup
    lines += ["dummy Presets_Car", "text TXT_Presets_Titre", "text TXT_Nom", "text TXT_Presets_Tyre"]
    # the rally and the special
    lines += ["dummy Drapeau", "text TXT_Rallye", "dummy Logo", "dummy Map", "dummy Meteo",
              "text TXT_SS_Name", "text TXT_SS_Number", "text TXT_Longueur_Titre", "text TXT_Longueur_Info"]
    lines += surface_chart("")
    lines += itinerary()
    return lines


def main():
    with open(os.path.join(HERE, "Info_Presets.FLS"), "w", newline="\n") as f:
        f.write("\n".join(scene()) + "\n")


if __name__ == "__main__":
    main()
