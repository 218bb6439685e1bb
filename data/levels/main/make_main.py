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

HERE = os.path.dirname(os.path.abspath(__file__))

NAME = "main"
LEVEL_NAME = "MAIN"

CAR_POSITION = (0.0, 12.0, 0.5)   # m: where the preview stands the car
FLOOR_SIZE = (60.0, 60.0, 1.0)    # m: the showroom's floor, a box whose top is at z = 0
FLOOR_MATERIAL = "Tarmac"
BOARD_POSITION = (0.0, 4.0, 1.5)  # m: the home menu's board of tiles
LOGO_POSITION = (0.0, 6.0, 2.0)   # m: the press-start logo
BLUEPRINT_POSITION = (0.0, -30.0, 0.0)  # m: the garage's blueprint car, out of the camera's sight
CAMERA_POSITION = (6.0, 6.0, 2.5) # m: right of the car, a little above it
CAMERA_ROTATION = (0.0544, 0.1313, 0.3696, 0.9182)  # quaternion (x y z w): looking at the car


def vec(*values):
    return " ".join(("%g" % v) for v in values)


def write_level(path):
    out = []
    w = out.append
    w('<?xml version="1.0" encoding="utf-8"?>')
    w("<!-- The main level behind the front-end menus, written by make_main.py. Format: docs/levels.md. -->")
    w('<level name="%s">' % LEVEL_NAME)
    w('  <actor name="World" uid="1">')
    w("    <!-- the showroom's floor: the preview car stands on it on its wheels, rather than falling -->")
    w('    <actor name="Ground" uid="2">')
    w('      <transform position="0 0 0"/>')
    w('      <component type="RigidBody">')
    w('        <property name="Shape Size" value="%s"/>' % vec(*FLOOR_SIZE))
    w('        <property name="Shape Offset" value="%s"/>' % vec(0.0, 0.0, -FLOOR_SIZE[2] / 2))
    w('        <property name="Material" value="%s"/>' % FLOOR_MATERIAL)
    w("      </component>")
    w("    </actor>")
    w('    <actor name="Showroom" uid="3">')
    w('      <transform position="%s" rotation="0 0 1 0"/>' % vec(*CAR_POSITION[:2], 0))
    w("      <!-- where the menu car preview puts the car; its showroom camera orbits it -->")
    w('      <actor name="Car_Position" uid="4">')
    w('        <transform position="0 0 %g"/>' % CAR_POSITION[2])
    w('        <component type="Va2Showroom"/>')
    w("      </actor>")
    w("    </actor>")
    w("    <!-- the tyre surfaces, so that the car in the showroom can be fitted with any tyres -->")
    w('    <actor name="WorldPhysic" uid="20" prefab="DATA:/PREFABS/WORLD_PHYSIC.PPF"/>')
    w("  </actor>")
    w("  <!-- the 3D home menu's board of tiles hangs under it -->")
    w('  <actor name="HUD_Target_Tree" uid="7">')
    w('    <transform position="%s"/>' % vec(*BOARD_POSITION))
    w("  </actor>")
    w("  <!-- the press-start screen's logo stands here -->")
    w('  <actor name="HUD_Target" uid="8">')
    w('    <transform position="%s"/>' % vec(*LOGO_POSITION))
    w("  </actor>")
    w("  <!-- the garage's blueprint car: one mesh per tunable part, lit as the player tunes it -->")
    w('  <actor name="Car_VW" uid="9">')
    w('    <transform position="%s"/>' % vec(*BLUEPRINT_POSITION))
    w('    <component type="Brenmor::GameServices::Mesh">')
    w('      <property name="Model" value="models/garage/blueprint_car.mdl"/>')
    w("    </component>")
    w("  </actor>")
    w('  <actor name="FrontEnd" uid="6">')
    w('    <component type="QorMain"/>')
    w("  </actor>")
    w('  <actor name="MenuCamera" uid="5">')
    w('    <transform position="%s" rotation="%s"/>' % (vec(*CAMERA_POSITION), vec(*CAMERA_ROTATION)))
    w("  </actor>")
    w("</level>")
    with open(path, "w", newline="\n") as f:
        f.write("\n".join(out) + "\n")


def main():
    write_level(os.path.join(HERE, NAME + ".plm"))
    print("DATA:/LEVELS/%s/%s.PLM written" % (LEVEL_NAME, LEVEL_NAME))


if __name__ == "__main__":
    main()
