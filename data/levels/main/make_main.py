#!/usr/bin/env python3
"""Writes MAIN, the level behind the front-end menus: the level the game loads after the intro
and goes back to from every race and service park.

Outputs:
  main.plm  the level (docs/levels.md): the ground, a tarmac floor the menu car preview stands
            on, and the world physics (so the preview car can stand on any tyres), the place
            the car preview stands the car ("Car_Position", where the showroom camera orbits
            it), the actors the home menu's board and the press-start logo hang under
            ("HUD_Target_Tree", "HUD_Target"), the garage's blueprint car ("Car_VW"), the
            front-end owner (QorMain) and the menu camera

The showroom is an empty floor: the car is put 12 m in front of the origin, half a metre up as
in the other menu scenes, and settles on its wheels. Run `python3 make_main.py`; never edit the
output by hand."""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True  # leave no compiled copy in the data folders
sys.path.insert(0, os.path.join(HERE, ".."))
import levelgen_common  # noqa: E402  the floor, the front-end scene and the level's writing

NAME = "main"
LEVEL_NAME = "MAIN"


def write_level(path):
    header = [
        "<!-- The main level behind the front-end menus, written by make_main.py. Format: docs/levels.md. -->",
    ]
    notes = {
        "place": "showroom",
        "preview": "menu car preview",
        "board": "the 3D home menu's board of tiles hangs under it",
        "blueprint": "the garage's blueprint car: one mesh per tunable part, lit as the player tunes it",
    }
    levelgen_common.write_lines(path, levelgen_common.front_end_level(LEVEL_NAME, header, notes))


def main():
    write_level(os.path.join(HERE, NAME + ".plm"))
    print("DATA:/LEVELS/%s/%s.PLM written" % (LEVEL_NAME, LEVEL_NAME))


if __name__ == "__main__":
    main()
