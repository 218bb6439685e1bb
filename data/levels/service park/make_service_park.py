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

HERE = os.path.dirname(os.path.abspath(__file__))

NAME = "service park"
LEVEL_NAME = "SERVICE PARK"       # the level's name: QorMain opens the quick race menu on it

CAR_POSITION = (0.0, 12.0, 0.5)   # m: where the preview stands the car
FLOOR_SIZE = (60.0, 60.0, 1.0)    # m: the paddock's floor, a box whose top is at z = 0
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
    w("<!-- The quick stage's service park, written by make_service_park.py: a front-end level whose")
    w("     front-end owner opens the quick race menu. Format: docs/levels.md. -->")
    w('<level name="%s">' % LEVEL_NAME)
    w('  <actor name="World" uid="1">')
    w("    <!-- the paddock's floor: the preview car stands on it on its wheels, rather than falling -->")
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
    w("      <!-- where the car preview puts the car; its showroom camera orbits it -->")
    w('      <actor name="Car_Position" uid="4">')
    w('        <transform position="0 0 %g"/>' % CAR_POSITION[2])
    w('        <component type="Va2Showroom"/>')
    w("      </actor>")
    w("    </actor>")
    w("    <!-- the tyre surfaces, so that the car in the showroom can be fitted with any tyres -->")
    w('    <actor name="WorldPhysic" uid="20" prefab="DATA:/PREFABS/WORLD_PHYSIC.PPF"/>')
    w("  </actor>")
    w("  <!-- the home menu's board of tiles hangs under it (back from the quick race menu) -->")
    w('  <actor name="HUD_Target_Tree" uid="7">')
    w('    <transform position="%s"/>' % vec(*BOARD_POSITION))
    w("  </actor>")
    w("  <!-- the press-start screen's logo stands here -->")
    w('  <actor name="HUD_Target" uid="8">')
    w('    <transform position="%s"/>' % vec(*LOGO_POSITION))
    w("  </actor>")
    w("  <!-- the garage's blueprint car (the quick race menu's car setup opens the garage) -->")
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
