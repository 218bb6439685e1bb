#!/usr/bin/env python3
"""Writes SERVICE PARK, the quick stage's service park: the level the Lua entry
QORGameEngine.SoloQuickStage loads. It is a front-end level: the front-end owner (QorMain)
stands in it and, on this level, opens the quick race menu over the home menu, where the
player picks the stage, the team and the car setup and launches the stage.

Outputs:
  service park.plm  the level (docs/levels.md): the ground with its floor and the world
                    physics (so the preview car stands on any tyres), the front-end owner, the place the
                    car preview stands the player's car ("Car_Position", where the showroom
                    camera orbits it), the actors the home menu's board and the press-start
                    logo hang under ("HUD_Target_Tree", "HUD_Target"), the garage's
                    blueprint car ("Car_VW") and the menu camera

The park is an empty paddock with a tarmac floor: the car is put 12 m in front of the origin,
half a metre up as in the other menu scenes, and settles on its wheels. Run `python3 make_service_park.py`; never edit the output by hand."""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True  # leave no compiled copy in the data folders
sys.path.insert(0, os.path.join(HERE, ".."))
import levelgen_common  # noqa: E402  the floor, the front-end scene and the level's writing

NAME = "service park"
LEVEL_NAME = "SERVICE PARK"       # the level's name: QorMain opens the quick race menu on it


def write_level(path):
    header = [
        "<!-- The quick stage's service park, written by make_service_park.py: a front-end level whose",
        "     front-end owner opens the quick race menu. Format: docs/levels.md. -->",
    ]
    notes = {
        "place": "paddock",
        "preview": "car preview",
        "board": "the home menu's board of tiles hangs under it (back from the quick race menu)",
        "blueprint": "the garage's blueprint car (the quick race menu's car setup opens the garage)",
    }
    levelgen_common.write_lines(path, levelgen_common.front_end_level(LEVEL_NAME, header, notes))


def main():
    write_level(os.path.join(HERE, NAME + ".plm"))
    print("DATA:/LEVELS/%s/%s.PLM written" % (LEVEL_NAME, LEVEL_NAME))


if __name__ == "__main__":
    main()
