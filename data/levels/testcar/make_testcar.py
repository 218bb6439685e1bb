#!/usr/bin/env python3
"""Writes testcar.plm, the car test level (docs/levels.md): the physics test stage's ground,
the debug vehicle loader, which takes the placed car out of play and spawns the car chosen
in its "Car Type" as player 0, and the developers' tools beside it:

- a car body lit as in the garage (its lamps at one fixed beam level) and one lit as in the
  showroom (each lamp toggled by the developer keys), both with the sample car's model and
  light sources (data/prefabs/sample_rally_car.ppf). They are bodies, not cars: without the
  car's breakable parts each lamp group is one lamp named after the group;
- a camera target-offset tool aimed at the placed car, which works out the offsets of a
  car-mounted view from where it stands;
- a crate dropped on the stage's slope whose path recorder records where it goes, and
  whose learner steps the recorder's sampling setting while learning is on;
- a still car (the sample car) whose effect snapshot reader shows the first effect snapshot
  taken (COMMON:/FXSnapshots/Snapshot_1.BIN, written by data/scripts/fx_snapshot.lua) on its
  surface effects, its wheels turning slowly; without that file it shows its own effects;
- a lit lamp post standing on the strip ahead of the spawned car: a rigid-body element whose
  collision sound plays when a car hits it and whose lamp goes dark 2 s after a hard hit
  (data/scripts/testcar.input drives the spawned car into it);
- a respawn checker with its hyperspace switch on: the spawned cars' parent stands them high
  above its ceiling, so the spawned car is asked to respawn at once and is put back on its
  wheels on the ground at the origin.

The loader acts only in a level whose file name holds "TESTCAR".
Run from anywhere: python3 data/levels/testcar/make_testcar.py"""
import copy
import os
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
CAR_PREFAB = os.path.join(HERE, "..", "..", "prefabs", "sample_rally_car.ppf")
CAR = "DATA:/PREFABS/SAMPLE_RALLY_CAR.PPF"
GROUND = "DATA:/LEVELS/TESTSTAGE/STAGE.QMESH"
LAMP_ACTORS = ("Headlamp", "HighBeam", "LowBeam", "RearLamp")
# the level's own actors are numbered from 1000: the placed car's prefab numbers its children
PLACED_CAR_UID = 1030
GARAGE_BEAM_LEVEL = 2  # position, fog and rear side lamps
SNAPSHOT_CAR_UID = 1080
SNAPSHOT = "COMMON:/FXSnapshots/Snapshot_1.BIN"
SNAPSHOT_WHEEL_SPEED = "6.28"  # rad/s: a turn a second
# the spawned car comes in this high, above the respawn checker's ceiling
SPAWN_HEIGHT = 40
HYPERSPACE_HEIGHT = 20
# the lamp post: 4 m of 25 cm steel, 10 m ahead of the spawned car (its front is its -Y)
LAMP_POST_Y = -10
LAMP_POST_HEIGHT = 4.0
LAMP_POST_SOUND = "FX/Common/Impact/ImpactHard"  # in Common.bank


def car_parts():
    """The car's lights component, model and lamp children, as elements."""
    car = ET.parse(CAR_PREFAB).getroot().find("actor")
    optics = next(c for c in car.findall("component") if c.get("type") == "QorVehicleOpticsController")
    model = next(c for c in car.findall("component") if c.get("type") == "Brenmor::GameServices::Mesh")
    lamps = [a for a in car.findall("actor") if a.get("name").startswith(LAMP_ACTORS)]
    return optics, model, lamps


def text(element, indent):
    element = copy.deepcopy(element)
    element.tail = None
    ET.indent(element, space="  ", level=0)
    body = ET.tostring(element, encoding="unicode").rstrip("\n")
    return "\n".join(" " * indent + line for line in body.split("\n"))


def lights_component(optics, kind, extra):
    element = ET.Element("component", {"type": kind})
    for prop in optics.findall("property"):
        element.append(copy.deepcopy(prop))
    for name, value in extra:
        ET.SubElement(element, "property", {"name": name, "value": value})
    return element


def main():
    optics, model, lamps = car_parts()
    w = []
    w.append('<?xml version="1.0" encoding="utf-8"?>')
    w.append("<!-- The car test level, written by make_testcar.py (see its notes). -->")
    w.append('<level name="TESTCAR">')
    w.append('  <actor name="World" uid="1">')
    w.append('    <actor name="Ground" uid="2">')
    w.append('      <component type="RigidBody">')
    w.append('        <property name="Shape" value="3"/>')
    w.append('        <property name="Mesh File" value="%s"/>' % GROUND)
    w.append("      </component>")
    w.append("    </actor>")
    w.append('    <actor name="WorldPhysic" uid="3" prefab="DATA:/PREFABS/WORLD_PHYSIC.PPF"/>')
    w.append("  </actor>")
    # the spawned cars' parent: high above the respawn checker's ceiling
    w.append('  <actor name="Main" uid="1010">')
    w.append('    <transform position="0 0 %d"/>' % SPAWN_HEIGHT)
    w.append("  </actor>")
    w.append('  <actor name="RespawnChecker" uid="1090">')
    w.append('    <component type="Va2RespawnChecker">')
    w.append('      <property name="Respawn when in hyperspace" value="true"/>')
    w.append('      <property name="Hyperspace height" value="%d"/>' % HYPERSPACE_HEIGHT)
    w.append("    </component>")
    w.append("  </actor>")
    w.append('  <actor name="TestCar" uid="1020">')
    w.append('    <actor name="DebugVehicleLoader" uid="1021">')
    w.append('      <component type="QorDebugVehicleLoader"/>')
    w.append("    </actor>")
    w.append("  </actor>")
    # the car the level was made with: the loader replaces it by the chosen one
    w.append('  <actor name="PlacedCar" uid="%d" prefab="%s">' % (PLACED_CAR_UID, CAR))
    # turned a quarter left: its front (its -Y) faces +X
    w.append('    <transform position="0 40 0.7" rotation="0 0 0.7071068 0.7071068"/>')
    w.append("  </actor>")

    # the garage's car body: its own lamps lit at one beam level
    w.append('  <actor name="GarageCar" uid="1040">')
    w.append('    <transform position="-20 60 0.7"/>')
    w.append(text(model, 4))
    for lamp in lamps:
        w.append(text(lamp, 4))
    w.append(text(lights_component(optics, "QorVehicleOpticsControllerGarage",
                                   [("Beam Level", str(GARAGE_BEAM_LEVEL))]), 4))
    w.append("  </actor>")

    # the showroom's car: the light sources on the car, the lamp meshes on its body
    w.append('  <actor name="ShowroomCar" uid="1050">')
    w.append('    <transform position="20 60 0.7"/>')
    for lamp in lamps:
        w.append(text(lamp, 4))
    w.append('    <actor name="ShowroomBody" uid="1051">')
    w.append(text(model, 6))
    w.append(text(lights_component(optics, "QorVehicleOpticsControllerShowroom", []), 6))
    w.append("    </actor>")
    w.append("  </actor>")

    # where a bonnet camera would stand on the placed car, 1.1 m ahead of its centre and 0.9 m
    # over it, looking ahead (the tool looks along its -Z, turned here to +X)
    w.append('  <actor name="CameraTargetOffsetTool" uid="1060">')
    w.append('    <transform position="1.1 40 1.6" rotation="0 -0.7071068 0 0.7071068"/>')
    w.append('    <component type="QorCameraTargetOffsetTool">')
    w.append('      <property name="Vehicle" value="PlacedCar"/>')  # an actor reference is by name
    w.append("    </component>")
    w.append("  </actor>")

    # a crate dropped on the 10 degree slope; its path is recorded from the start
    w.append('  <actor name="RecordedCrate" uid="1070">')
    w.append('    <transform position="-100 -20 6"/>')
    w.append('    <component type="RigidBody">')
    w.append('      <property name="Dynamic" value="true"/>')
    w.append('      <property name="Mass" value="80"/>')
    w.append('      <property name="Shape Size" value="1 1 1"/>')
    w.append("    </component>")
    w.append('    <component type="Va2PathRecorder">')
    w.append('      <property name="Record on" value="true"/>')
    w.append('      <property name="Sampling (sec)" value="0.2"/>')
    w.append("    </component>")
    w.append('    <component type="Va2Learner">')
    w.append('      <property name="Setting Suffix" value="Va2PathRecorder.Sampling"/>')
    w.append('      <property name="Min value" value="0.1"/>')
    w.append('      <property name="Max value" value="0.5"/>')
    w.append('      <property name="Step" value="0.1"/>')
    w.append("    </component>")
    w.append("  </actor>")
    # the effect snapshot's still car, beside the placed one
    w.append('  <actor name="SnapshotCar" uid="%d" prefab="%s">' % (SNAPSHOT_CAR_UID, CAR))
    w.append('    <transform position="0 80 0.7" rotation="0 0 0.7071068 0.7071068"/>')
    w.append('    <component type="QorVehicleSnapshot">')
    w.append('      <property name="Snapshot filename" value="%s"/>' % SNAPSHOT)
    w.append('      <property name="Wheel speed" value="%s"/>' % SNAPSHOT_WHEEL_SPEED)
    w.append("    </component>")
    w.append("  </actor>")

    # the lamp post in the spawned car's way, its lamp lit on top
    w.append('  <actor name="LampPost" uid="1100">')
    w.append('    <transform position="0 %d %g"/>' % (LAMP_POST_Y, LAMP_POST_HEIGHT / 2))
    w.append('    <component type="RigidBody">')
    w.append('      <property name="Dynamic" value="true"/>')
    w.append('      <property name="Mass" value="120"/>')
    w.append('      <property name="Shape Size" value="0.25 0.25 %g"/>' % LAMP_POST_HEIGHT)
    w.append("    </component>")
    w.append('    <component type="BankSound">')
    w.append('      <property name="Sounds" value="%s"/>' % LAMP_POST_SOUND)
    w.append("    </component>")
    w.append('    <component type="Va2RigidbodyElement">')
    w.append('      <property name="Collision sound gain" value="0.9"/>')
    w.append('      <property name="Sound min distance" value="5"/>')
    w.append('      <property name="Sound max distance" value="80"/>')
    w.append("    </component>")
    w.append('    <actor name="LampPostLight" uid="1101">')
    w.append('      <transform position="0 0 %g"/>' % (LAMP_POST_HEIGHT / 2))
    w.append('      <component type="OmniLight">')
    w.append('        <property name="Intensity" value="1"/>')
    w.append("      </component>")
    w.append('      <component type="LensFlareComponent">')
    w.append('        <property name="Visible Angle" value="0.35"/>')
    w.append("      </component>")
    w.append("    </actor>")
    w.append("  </actor>")
    w.append("</level>")
    with open(os.path.join(HERE, "testcar.plm"), "w") as f:
        f.write("\n".join(w) + "\n")
    print("make_testcar: testcar.plm with %d lamp actors per lit car" % len(lamps))


if __name__ == "__main__":
    main()
