#!/usr/bin/env python3
"""Writes the in-car dashboard scene of every car of the game data (the CockpitHud names of
TUNING:/FACTORIES/CARS.CFG): each dashboard shows the same speed, gear, engine speed and
chrono, so one layout serves them all.

Run from anywhere: python3 make_cockpit_scenes.py
"""
import os
import re

HERE = os.path.dirname(os.path.abspath(__file__))
CARS = os.path.normpath(os.path.join(HERE, "..", "..", "..", "..", "tuning", "factories", "CARS.CFG"))

SCENE = """# The in-car display on the {car} dashboard: speed, gear, engine speed and the chrono,
# shown in the cockpit views. Content rests on idle_start while the engine idles.
# Made by make_cockpit_scenes.py: edit the script, not this file.
scene frames=1
clip Content frames=60
  label idle_start 0 29
  label idle 30 59
  text TXT_KMPH
  text TXT_Speed
  text TXT_Gear
  text TXT_Chrono
  clip Tacho_Gauge frames=61
    label idle_start 0
    label idle_end 60 60
"""


def main():
    names = sorted(set(re.findall(r'CockpitHud\s*=\s*"([A-Z0-9_]+)"', open(CARS, encoding="utf-8").read())))
    for name in names:
        car = name[len("COCKPIT_"):] if name.startswith("COCKPIT_") else name
        with open(os.path.join(HERE, name + ".FLS"), "w", encoding="utf-8") as out:
            out.write(SCENE.format(car=car))


if __name__ == "__main__":
    main()
