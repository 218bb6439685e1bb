#!/usr/bin/env python3
"""Writes the career's service park MOTORHOMES: the level a career loads before a new day of
a rally (the teams' "MotorHome" in TEAMS.CFG names it).

Outputs:
  motorhomes.plm    the level (docs/levels.md): the world physics (so the player's car can
                    stand on any tyres), the service park with its QorMotorHome component, the
                    place where the car preview puts the player's car ("Car_Position") and
                    the camera the service park's menu asks for ("CAM_MotorHome"), the
                    garage's blueprint car ("Car_VW") and the repair screen's car
                    ("Car_Repair": the repair car model of make_repair_menu.py, whose
                    mechanics play each part's repair animation and rest in "Idle")
  ../../pac/custompac/loadingscreens/loading_motorhomes.pac
                    the level's loading-screen picture

The park is an empty paddock with a tarmac floor: the car is put at the origin, half a metre
up as in the other menu scenes, and settles on its wheels; the camera looks at it from the front left, 6 m away. Run
`python3 make_motor_home.py`; never edit the outputs by hand."""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True  # leave no compiled copy in the data folders
sys.path.insert(0, os.path.join(HERE, "..", "..", "tuning"))
sys.path.insert(0, os.path.join(HERE, ".."))
import levelgen_common  # noqa: E402  the floor and the level's writing
import make_repair_menu  # noqa: E402  the repair car's model and its parts' animations
from levelgen_common import vec  # noqa: E402

NAME = "motorhomes"
LEVEL_NAME = "MOTORHOMES"
LOADING_SCREENS = os.path.join(HERE, "..", "..", "pac", "custompac", "loadingscreens")

CAR_POSITION = (0.0, 0.0, 0.5)    # m: where the preview stands the car
CAMERA_POSITION = (-4.0, -4.5, 1.8)  # m: front left of the car, a little above it
CAMERA_FOV = 45                   # degrees
CAMERA_NAME = "CAM_MotorHome"     # the name SERVICEPARK.LUA's WantedCamera gives
REPAIR_CAR_NAME = "Car_Repair"    # the actor the repair screen looks for
REPAIR_IDLE_STATE = "Idle"        # the mechanics between two parts
# The repair screen's cameras, all looking at the repair car (m, the car's +y is its nose):
# the screen's own, then the one of each part while it is selected (make_repair_menu.PARTS).
REPAIR_CAMERA = ("CAM_REPAIR", (-4.5, 3.0, 2.2))
REPAIR_PART_CAMERAS = {
    "CAM_REPAIR_ENGINE": (0.0, 4.0, 1.8),        # the bonnet, from the front
    "CAM_REPAIR_STEERING": (-2.0, 2.5, 0.8),     # the front axle, low on the left
    "CAM_REPAIR_GEARBOX": (-2.8, 0.0, 0.6),      # the middle of the car, low
    "CAM_REPAIR_BRAKES": (-2.2, 1.6, 0.5),       # the front left wheel
    "CAM_REPAIR_TYRES": (-3.0, -1.5, 0.7),       # the left side's wheels
    "CAM_REPAIR_SUSPENSION": (-2.2, -1.8, 0.5),  # the rear left wheel
    "CAM_REPAIR_ELECTRONICS": (1.6, 2.0, 1.5),   # the engine bay from the right
    "CAM_REPAIR_BODYWORK": (4.5, -4.0, 2.5),     # the whole body from the rear right
}
REPAIR_CAMERA_FIRST_UID = 60
IDLE_LAST_FRAME = 59              # frames at 30 a second: a 2 s loop
REPAIR_LAST_FRAME = 89            # a 3 s loop per part


def repair_states():
    """The repair car's animation states and their last frames: idle, then each part's."""
    states = [(REPAIR_IDLE_STATE, IDLE_LAST_FRAME)]
    for part in make_repair_menu.PARTS:
        anim = part[5]
        if anim and anim not in [name for name, _ in states]:
            states.append((anim, REPAIR_LAST_FRAME))
    return states


def write_level(path):
    out = []
    w = out.append
    w('<?xml version="1.0" encoding="utf-8"?>')
    w("<!-- The career's service park, written by make_motor_home.py: the world physics, the")
    w("     service park's component, the player's car position and its camera. Format: docs/levels.md. -->")
    w('<level name="%s">' % LEVEL_NAME)
    w('  <actor name="World" uid="1">')
    w('    <actor name="WorldPhysic" uid="2" prefab="DATA:/PREFABS/WORLD_PHYSIC.PPF"/>')
    levelgen_common.floor(w, 3, "paddock")
    w("  </actor>")
    w('  <actor name="ServicePark" uid="10">')
    w('    <component type="QorMotorHome"/>')
    w("  </actor>")
    w('  <actor name="MotorHome" uid="20">')
    w('    <transform position="0 0 0"/>')
    w("    <!-- where the car preview stands the player's car -->")
    w('    <actor name="Car_Position" uid="21">')
    w('      <transform position="%s"/>' % vec(*CAR_POSITION))
    w('      <component type="Va2Showroom"/>')
    w("    </actor>")
    w("  </actor>")
    w("  <!-- the garage's blueprint car (the setup presets' advanced line opens the garage) -->")
    w('  <actor name="Car_VW" uid="40">')
    w('    <transform position="0 -30 0"/>')
    w('    <component type="Brenmor::GameServices::Mesh">')
    w('      <property name="Model" value="models/garage/blueprint_car.mdl"/>')
    w("    </component>")
    w("  </actor>")
    w("  <!-- the repair screen's car, where the player's car stands: its parts show their damage -->")
    w('  <actor name="%s" uid="50">' % REPAIR_CAR_NAME)
    w('    <transform position="%s"/>' % vec(*CAR_POSITION))
    w('    <component type="Brenmor::GameServices::Mesh">')
    w('      <property name="Model" value="%s"/>' % make_repair_menu.MODEL)
    w("    </component>")
    w('    <component type="AnimAutomate">')
    states = repair_states()
    w('      <property name="States" value="%s"/>' % ";".join(name for name, _ in states))
    w('      <property name="State Last Frames" value="%s"/>' % " ".join(str(last) for _, last in states))
    w("    </component>")
    w("  </actor>")
    cameras = [REPAIR_CAMERA] + [(part[4], REPAIR_PART_CAMERAS[part[4]]) for part in make_repair_menu.PARTS]
    for k, (name, offset) in enumerate(cameras):
        w('  <actor name="%s" uid="%d">' % (name, REPAIR_CAMERA_FIRST_UID + k))
        w('    <transform position="%s"/>' % vec(*(c + o for c, o in zip(CAR_POSITION, offset))))
        w('    <component type="QMUCameraFixed">')
        w('      <property name="Fov" value="%d"/>' % CAMERA_FOV)
        w('      <property name="Target" value="%s"/>' % REPAIR_CAR_NAME)
        w("    </component>")
        w("  </actor>")
    w('  <actor name="%s" uid="30">' % CAMERA_NAME)
    w('    <transform position="%s"/>' % vec(*CAMERA_POSITION))
    w('    <component type="QMUCameraFixed">')
    w('      <property name="Fov" value="%d"/>' % CAMERA_FOV)
    w('      <property name="Target" value="MotorHome"/>')
    w("    </component>")
    w("  </actor>")
    w("</level>")
    levelgen_common.write_lines(path, out)


def write_loading_screen(folder):
    archive = os.path.join(folder, "loading_%s.pac" % NAME)
    os.makedirs(archive, exist_ok=True)
    with open(os.path.join(archive, "CONTENTS.TXT"), "w", newline="\n") as f:
        f.write("Loading-screen picture of the career's service park.\n")
    with open(os.path.join(archive, "LOADING_%s.PTX" % LEVEL_NAME), "w", newline="\n") as f:
        f.write("texture 1024 512\n")  # the loading screen's size, as the other levels'


def main():
    write_level(os.path.join(HERE, NAME + ".plm"))
    write_loading_screen(os.path.normpath(LOADING_SCREENS))
    print("DATA:/LEVELS/%s/%s.PLM written" % (LEVEL_NAME, LEVEL_NAME))


if __name__ == "__main__":
    main()
