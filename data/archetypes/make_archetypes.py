#!/usr/bin/env python3
"""Writes the car archetypes behind "ARCHETYPES:/": for every car of
TUNING:/FACTORIES/CARS.CFG its menu archetype and one per tyre type (the race manager
spawns "<CAR>_TARMAC", "_GRAVEL" or "_SNOW" in place of "_MENU"). The sample data has
one car model, so each archetype is the sample rally car's prefab under the car's name.
Run from anywhere: python3 data/archetypes/make_archetypes.py"""
import os
import re

HERE = os.path.dirname(os.path.abspath(__file__))
CARS = os.path.join(HERE, "..", "tuning", "factories", "CARS.CFG")
CAR_PREFAB = "DATA:/PREFABS/SAMPLE_RALLY_CAR.PPF"
SUFFIXES = ["_MENU", "_TARMAC", "_GRAVEL", "_SNOW"]


def main():
    with open(CARS) as f:
        names = re.findall(r'ArchetypeName\s*=\s*"ARCHETYPES:/([^"]+)"', f.read())
    written = 0
    for name in names:
        folder, base = os.path.split(name)
        if not base.upper().endswith("_MENU.PPF"):
            raise SystemExit("%s: an archetype name ends in _MENU.PPF" % name)
        stem = base[: -len("_MENU.PPF")]
        out_dir = os.path.join(HERE, folder.lower())
        os.makedirs(out_dir, exist_ok=True)
        for suffix in SUFFIXES:
            actor = (stem + suffix).upper()
            with open(os.path.join(out_dir, (stem + suffix + ".ppf").lower()), "w") as f:
                f.write('<?xml version="1.0" encoding="utf-8"?>\n')
                f.write("<!-- Written by data/archetypes/make_archetypes.py. -->\n")
                f.write("<prefab>\n")
                f.write('  <actor name="%s" prefab="%s"/>\n' % (actor, CAR_PREFAB))
                f.write("</prefab>\n")
            written += 1
    print("make_archetypes: %d archetypes for %d cars" % (written, len(names)))


if __name__ == "__main__":
    main()
