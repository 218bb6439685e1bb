"""What the level generators beside this file share: the numbers in a level's text, the flat
floor a menu scene's car stands on, the front-end scene of the menu levels and the writing of
a level file (docs/levels.md). A generator imports it by path:

    sys.dont_write_bytecode = True  # leave no compiled copy in the data folders
    sys.path.insert(0, os.path.join(HERE, ".."))
    import levelgen_common

It writes nothing itself."""

FLOOR_SIZE = (60.0, 60.0, 1.0)    # m: a menu scene's floor, a box whose top is at z = 0
FLOOR_MATERIAL = "Tarmac"

# The front-end scene of the menu levels: the preview car 12 m in front of the origin, half a
# metre up as in the other menu scenes, the camera to its right.
FRONT_END_CAR_POSITION = (0.0, 12.0, 0.5)   # m: where the preview stands the car
BOARD_POSITION = (0.0, 4.0, 1.5)  # m: the home menu's board of tiles
LOGO_POSITION = (0.0, 6.0, 2.0)   # m: the press-start logo
BLUEPRINT_POSITION = (0.0, -30.0, 0.0)  # m: the garage's blueprint car, out of the camera's sight
MENU_CAMERA_POSITION = (6.0, 6.0, 2.5)  # m: right of the car, a little above it
MENU_CAMERA_ROTATION = (0.0544, 0.1313, 0.3696, 0.9182)  # quaternion (x y z w): looking at the car


def vec(*values):
    return " ".join(("%g" % v) for v in values)


def floor(w, uid, place):
    """The flat tarmac floor of a menu scene, under "World": the preview car stands on it on
    its wheels, rather than falling. `place` names the scene in the comment."""
    w("    <!-- the %s's floor: the preview car stands on it on its wheels, rather than falling -->" % place)
    w('    <actor name="Ground" uid="%d">' % uid)
    w('      <transform position="0 0 0"/>')
    w('      <component type="RigidBody">')
    w('        <property name="Shape Size" value="%s"/>' % vec(*FLOOR_SIZE))
    w('        <property name="Shape Offset" value="%s"/>' % vec(0.0, 0.0, -FLOOR_SIZE[2] / 2))
    w('        <property name="Material" value="%s"/>' % FLOOR_MATERIAL)
    w("      </component>")
    w("    </actor>")


def front_end_level(level_name, header, notes):
    """The lines of a front-end level: the floor, the car preview's place, the world physics,
    the home menu's board and the press-start logo, the garage's blueprint car, the front-end
    owner (QorMain) and the menu camera. `header` is the file's opening comment (its lines);
    `notes` gives the comments that differ between the levels: "place" (the scene's name),
    "preview" (who puts the car), "board" and "blueprint" (the comments over those actors)."""
    out = []
    w = out.append
    w('<?xml version="1.0" encoding="utf-8"?>')
    out.extend(header)
    w('<level name="%s">' % level_name)
    w('  <actor name="World" uid="1">')
    floor(w, 2, notes["place"])
    w('    <actor name="Showroom" uid="3">')
    w('      <transform position="%s" rotation="0 0 1 0"/>' % vec(*FRONT_END_CAR_POSITION[:2], 0))
    w("      <!-- where the %s puts the car; its showroom camera orbits it -->" % notes["preview"])
    w('      <actor name="Car_Position" uid="4">')
    w('        <transform position="0 0 %g"/>' % FRONT_END_CAR_POSITION[2])
    w('        <component type="Va2Showroom"/>')
    w("      </actor>")
    w("    </actor>")
    w("    <!-- the tyre surfaces, so that the car in the showroom can be fitted with any tyres -->")
    w('    <actor name="WorldPhysic" uid="20" prefab="DATA:/PREFABS/WORLD_PHYSIC.PPF"/>')
    w("  </actor>")
    w("  <!-- %s -->" % notes["board"])
    w('  <actor name="HUD_Target_Tree" uid="7">')
    w('    <transform position="%s"/>' % vec(*BOARD_POSITION))
    w("  </actor>")
    w("  <!-- the press-start screen's logo stands here -->")
    w('  <actor name="HUD_Target" uid="8">')
    w('    <transform position="%s"/>' % vec(*LOGO_POSITION))
    w("  </actor>")
    w("  <!-- %s -->" % notes["blueprint"])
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
    w('    <transform position="%s" rotation="%s"/>' % (vec(*MENU_CAMERA_POSITION), vec(*MENU_CAMERA_ROTATION)))
    w("  </actor>")
    w("</level>")
    return out


def write_lines(path, lines):
    """Writes a generated file: its lines, each ended by a newline, whatever the system."""
    with open(path, "w", newline="\n") as f:
        f.write("\n".join(lines) + "\n")
