#!/usr/bin/env python3
"""Writes the rally school's practice ground ALL_RALLYSCHOOL and its lesson file.

Outputs:
  all_rallyschool.qmesh   the ground: a flat tarmac practice area of 600 m x 400 m (docs/mesh.md)
  all_rallyschool.plm     the level (docs/levels.md): the ground, the world physics, the school
                          with its lessons, the lesson car and the school's two cameras
  ../../tuning/factories/RALLYSCHOOLLESSONS.CFG
                          the lessons the school offers, one per lesson actor of the level
  ../../pac/custompac/loadingscreens/loading_all_rallyschool.pac, loading_headquarters.pac
                          the loading-screen pictures of the level: as the rally school, and
                          as the career's headquarters

The lessons are declared once, in LESSONS below, so that the lesson actors of the level and
the entries of the lesson file keep the same names. Every lesson runs along +X from its start
point over open, flat tarmac with plenty of room to stop, so that it can be driven with
throttle and brake alone. Run `python3 make_rally_school.py`; never edit the outputs by hand.

Z is up. The car's forward axis is its local -Y (data/prefabs/sample_rally_car.ppf), so a
start point turned by heading + 90 degrees about Z faces the car along the heading."""
import importlib.util
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))
NAME = "all_rallyschool"
LEVEL_PATH = "DATA:/LEVELS/ALL_RALLYSCHOOL/ALL_RALLYSCHOOL.PLM"
MESH_PATH = "DATA:/LEVELS/ALL_RALLYSCHOOL/ALL_RALLYSCHOOL.QMESH"
LESSON_FILE = os.path.join(HERE, "..", "..", "tuning", "factories", "RALLYSCHOOLLESSONS.CFG")
LOADING_SCREENS = os.path.join(HERE, "..", "..", "pac", "custompac", "loadingscreens")
# the level's loading screens by archive name: the game shows the headquarters' one in a career
LOADING_PICTURES = [("ALL_RALLYSCHOOL", "Loading-screen picture of the rally school."),
                    ("HEADQUARTERS", "Loading-screen picture of the career's headquarters (the rally school's level).")]

# the number formatting of the sample stage's generator, so that both levels read alike
_spec = importlib.util.spec_from_file_location("make_stage", os.path.join(HERE, "..", "fi_stage01", "make_stage.py"))
_stage = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(_stage)
num, num9, vec, quat_z = _stage.num, _stage.num9, _stage.vec, _stage.quat_z

# ---------------------------------------------------------------- the ground

AREA = (-300.0, 300.0, -200.0, 200.0)  # m: x from, x to, y from, y to
CELL = 25.0                            # m: no triangle longer than a cell's diagonal
TARMAC = ("Tarmac", 1.0, 0.1, 0x400000)  # the sample stage's tarmac: the tyres' tarmac bit
CAR_HEIGHT = 0.75                      # m from the ground to the car's body origin (wheels just clear)

# ---------------------------------------------------------------- the lessons

# The school's car: an actor of the level, driven in every lesson; its car data is what the
# lesson information panel shows.
CAR_ACTOR = "QOR_CONCEPT_TARMAC_1"
CAR_PREFAB = "DATA:/ARCHETYPES/CARS/CLIO_R3/CLIO_R3_TARMAC.PPF"
CAR_DATA = "Renault_Clio_R3"

# Text ids of the lesson texts (data/localisation/LOCALISATION_EN.PLOC).
CATEGORY_FIRST_STEPS = 432   # RALLYSCHOOL_CATEGORY_01
CATEGORY_CAR_CONTROL = 433   # RALLYSCHOOL_CATEGORY_02

# Trigger flags of the school's volumes: 1 on entering, 2 on leaving, 4 while inside. A
# one-shot measure fires once as the car enters; a continuous one (all three) measures the
# whole stay inside.
ONE_SHOT, CONTINUOUS = 1, 7

GATE_HALF = (1.5, 8.0, 1.5)    # m: a gate 3 m deep along the course, 16 m across, 3 m high
TRIGGER_Z = 1.0                # m: the middle of a volume over the ground (from -0.5 to 2.5 m)

# The championships' rallies before which the career recommends a lesson, by QorNationality
# value; the sample calendar's rallies are both in Finland (22).
FINLAND = 22

# One lesson per entry (the lessons' texts in data/localisation/LOCALISATION_EN.PLOC name their
# speeds and distances: change both together). Keys sort alphabetically: the order is the lesson's index in the
# school and the profile's lesson bits, so a new lesson takes a key that sorts after these.
# "start" is where the car starts (x, y) on the ground and "heading" the course's direction
# (degrees from +X). A trigger is (actor name, m along the course, m to the left of it,
# half extents along/across/up, test type, min, max, tolerance, flags); its actor's name is
# the name of the exercise it belongs to.
LESSONS = [
    {
        "key": "L01_Lesson_PaceNotes1",
        "category": CATEGORY_FIRST_STEPS,
        "title": 437,        # RALLYSCHOOL_01_TITLE
        "desc": 466,         # RALLYSCHOOL_01_DESC
        "start": (-270.0, 120.0), "heading": 0.0,
        # gates along a sweeping course that bends gently left, then right (5 m either side
        # of the start's line, so a driver who holds the line through the gates' middles
        # passes every one), each to be passed above 50 km/h, and the finish at any speed
        "triggers": [
            ("PN_Gate", 80.0, 0.0, GATE_HALF, "OverSpeed", 50, 50, 0, ONE_SHOT),
            ("PN_Gate", 160.0, 3.5, GATE_HALF, "OverSpeed", 50, 50, 0, ONE_SHOT),
            ("PN_Gate", 240.0, 0.0, GATE_HALF, "OverSpeed", 50, 50, 0, ONE_SHOT),
            ("PN_Gate", 320.0, -3.5, GATE_HALF, "OverSpeed", 50, 50, 0, ONE_SHOT),
            ("PN_Finish", 380.0, 0.0, GATE_HALF, "OverSpeed", 0, 0, 0, ONE_SHOT),
        ],
        "exercises": [("PN_Gate", 513),     # RALLYSCHOOL_01_SPEEDTEST
                      ("PN_Finish", 496)],  # RALLYSCHOOL_OBJECTIVE_01
        "rallies": {"JQOR": [FINLAND], "QOR2": [FINLAND]},
    },
    {
        "key": "L02_Lesson_Braking1",
        "category": CATEGORY_CAR_CONTROL,
        "title": 438,        # RALLYSCHOOL_02_TITLE
        "desc": 467,         # RALLYSCHOOL_02_DESC
        "start": (-270.0, 0.0), "heading": 0.0,
        # 120 m to pick up speed, a 50 m braking zone to be crossed on the brakes (80 % of
        # the time inside is enough), then the cones 10 m on, under 40 km/h
        "triggers": [
            ("BR_BrakeZone", 145.0, 0.0, (25.0, 8.0, 1.5), "Brake", 0, 1, 0.2, CONTINUOUS),
            ("BR_SlowGate", 180.0, 0.0, GATE_HALF, "UnderSpeed", 40, 40, 0, ONE_SHOT),
        ],
        "exercises": [("BR_BrakeZone", 497),   # RALLYSCHOOL_OBJECTIVE_02
                      ("BR_SlowGate", 498)],   # RALLYSCHOOL_OBJECTIVE_03
        "rallies": {"JQOR": [FINLAND]},
        # the demonstration recorded by record_demonstrations.sh: its line is the reference of
        # the time and accuracy objectives and of the guide arrows
        "demonstration": {
            "replay": "DATA:/LEVELS/ALL_RALLYSCHOOL/REPLAYS/L02_LESSON_BRAKING1.RPL",
            "worst_time": 5.0,    # s allowed beyond the demonstration's time
            "worst_score": 10.0,  # m.s of straying beyond the tolerance that score 0
            "tolerance": 2.0,     # m from the demonstrated line that cost nothing
            "auto_stop": 10.0,    # m before the line's end at which the attempt has reached it
        },
    },
    {
        "key": "L03_Lesson_StopBox1",
        "category": CATEGORY_CAR_CONTROL,
        "title": 439,        # RALLYSCHOOL_03_TITLE
        "desc": 468,         # RALLYSCHOOL_03_DESC
        "start": (-270.0, -120.0), "heading": 0.0,
        # a box 6 m long and 4 m wide, 100 m on: the car's middle must come to rest in it
        "triggers": [
            ("SB_StopBox", 100.0, 0.0, (3.0, 2.0, 1.5), "Stop", 0, 1, 0, CONTINUOUS),
        ],
        "exercises": [("SB_StopBox", 514)],    # RALLYSCHOOL_01_STOP
        "rallies": {"JQOR": [FINLAND], "QOR2": [FINLAND]},
    },
]

# The guide arrows of a lesson with a demonstration: one piece per pedal state of the
# demonstration's driver (QorReplayPath's "Middle Models": accelerating, no pedal, handbrake,
# brake), written by data/models/rallyschool/make_arrow_models.py.
ARROW_MODELS = ["DATA:/MODELS/RALLYSCHOOL/ARROW_%s.MDL" % state
                for state in ("ACCELERATE", "NOPEDAL", "HANDBRAKE", "BRAKE")]

# Cameras: the intro camera overlooks the practice ground from its south-west corner; the
# motor home's camera stands by the team's motor home at the ground's east end.
SCHOOL_VIEW = (0.0, 0.0, 0.0)          # what the intro camera looks at
INTRO_CAMERA = (-320.0, -230.0, 40.0)
MOTOR_HOME = (270.0, -170.0, 1.5)
MOTOR_HOME_CAMERA = (250.0, -185.0, 2.5)


def lesson_point(lesson, along, left):
    """World (x, y) of a point `along` m down the lesson's course and `left` m to its left."""
    h = math.radians(lesson["heading"])
    x0, y0 = lesson["start"]
    return (x0 + math.cos(h) * along - math.sin(h) * left, y0 + math.sin(h) * along + math.cos(h) * left)


def check_lessons():
    keys = [lesson["key"] for lesson in LESSONS]
    assert keys == sorted(keys), "lesson keys must be listed in their (alphabetical) index order"
    x0, x1, y0, y1 = AREA
    for lesson in LESSONS:
        names = {t[0] for t in lesson["triggers"]}
        for name, _ in lesson["exercises"]:
            assert name in names, "%s: exercise %s has no trigger" % (lesson["key"], name)
        for name, along, left, half, *_ in lesson["triggers"]:
            for dx in (-half[0], half[0]):
                for dy in (-half[1], half[1]):
                    x, y = lesson_point(lesson, along + dx, left + dy)
                    assert x0 < x < x1 and y0 < y < y1, "%s: %s lies off the ground" % (lesson["key"], name)


# ---------------------------------------------------------------- writers

def write_mesh(path):
    x0, x1, y0, y1 = AREA
    nx, ny = int(round((x1 - x0) / CELL)), int(round((y1 - y0) / CELL))
    verts = [(x0 + i * CELL, y0 + j * CELL, 0.0) for j in range(ny + 1) for i in range(nx + 1)]
    tris = []
    for j in range(ny):
        for i in range(nx):
            a = j * (nx + 1) + i
            b, c, d = a + 1, a + nx + 2, a + nx + 1
            tris += [(a, b, c), (a, c, d)]  # counter-clockwise seen from above
    with open(path, "w") as f:
        f.write("qormesh 1\n")
        f.write("# The rally school's practice ground: flat tarmac, x %s..%s, y %s..%s, cells of %s m.\n"
                % (num(x0), num(x1), num(y0), num(y1), num(CELL)))
        f.write("# Written by make_rally_school.py; change that, not this.\n")
        f.write("materials 1\nmaterial %s %g %g 0x%x\n" % TARMAC)
        f.write("vertices %d\n" % len(verts))
        for x, y, z in verts:
            f.write("%s %s %s\n" % (num(x), num(y), num(z)))
        f.write("triangles %d\n" % len(tris))
        for a, b, c in tris:
            f.write("%d %d %d 0\n" % (a, b, c))
    return len(verts), len(tris)


def write_level(path):
    out = []
    w = out.append
    uid = [100]

    def next_uid():
        uid[0] += 1
        return uid[0]

    w('<?xml version="1.0" encoding="utf-8"?>')
    w("<!-- The rally school's practice ground, written by make_rally_school.py: the ground, the")
    w("     school with its lessons, the lesson car and the school's cameras. Format: docs/levels.md. -->")
    w('<level name="ALL_RALLYSCHOOL">')
    w('  <actor name="World" uid="1">')
    w('    <actor name="Ground" uid="2">')
    w('      <transform position="0 0 0"/>')
    w('      <component type="RigidBody">')
    w('        <property name="Shape" value="3"/>')
    w('        <property name="Mesh File" value="%s"/>' % MESH_PATH)
    w("      </component>")
    w('      <component type="HeightmapComponent"/>')
    w("    </actor>")
    # the tyres' surfaces: the ground's Tarmac is the world physics' tarmac
    w('    <actor name="WorldPhysic" uid="9" prefab="DATA:/PREFABS/WORLD_PHYSIC.PPF"/>')
    w("  </actor>")

    # the school runs the lessons it finds below its own actor
    w('  <actor name="RallySchool" uid="10">')
    w('    <component type="QorRallySchool"/>')
    for lesson in LESSONS:
        x, y = lesson["start"]
        h = math.radians(lesson["heading"])
        w('    <actor name="%s" uid="%d">' % (lesson["key"], next_uid()))
        w('      <transform position="%s"/>' % vec(x, y, 0))
        w('      <component type="QorSchoolLesson"/>')
        w('      <actor name="StartPoint" uid="%d">' % next_uid())
        w('        <transform position="%s" rotation="%s"/>' % (vec(0, 0, CAR_HEIGHT), quat_z(h + math.pi / 2)))
        w("      </actor>")
        for name, along, left, half, test, lo, hi, tolerance, flags in lesson["triggers"]:
            px, py = lesson_point(lesson, along, left)
            w('      <actor name="%s" uid="%d">' % (name, next_uid()))
            w('        <transform position="%s" rotation="%s"/>' % (vec(px - x, py - y, TRIGGER_Z), quat_z(h)))
            w('        <component type="QorSchoolTrigger">')
            w('          <property name="Half Extents" value="%s"/>' % vec(*half))
            w('          <property name="Trigger Flags" value="%d"/>' % flags)
            w("        </component>")
            w('        <component type="QorSchoolAction">')
            w('          <property name="Test Type" value="%s"/>' % test)
            w('          <property name="Min" value="%s"/>' % num(lo))
            w('          <property name="Max" value="%s"/>' % num(hi))
            w('          <property name="Tolerance" value="%s"/>' % num(tolerance))
            w("        </component>")
            w("      </actor>")
        w("    </actor>")
    w("  </actor>")

    # the guide arrows along each demonstrated line, named after their lesson; the ribbon is
    # built from the lesson's replay and saved under ROADS/, which the game then loads
    for lesson in LESSONS:
        if "demonstration" not in lesson:
            continue
        w('  <actor name="%s" uid="%d">' % (lesson["key"], next_uid()))
        w('    <component type="QorReplayPath">')
        w('      <property name="Middle Models" value="%s"/>' % ";".join(ARROW_MODELS))
        # the game loads the saved ribbon only for a path that names its replay
        w('      <property name="Replay" value="%s"/>' % lesson["demonstration"]["replay"])
        w("    </component>")
        w("  </actor>")

    # the lesson car waits at the first lesson's start; each lesson puts it on its own start
    first = LESSONS[0]
    x, y = first["start"]
    # the prefab's own actors take the uids after the car's: the fixed actors below start at 1000
    w('  <actor name="%s" uid="20" prefab="%s">' % (CAR_ACTOR, CAR_PREFAB))
    w('    <transform position="%s" rotation="%s"/>' % (
        vec(x, y, CAR_HEIGHT), quat_z(math.radians(first["heading"]) + math.pi / 2)))
    w("  </actor>")

    w('  <actor name="SchoolView" uid="1030">')
    w('    <transform position="%s"/>' % vec(*SCHOOL_VIEW))
    w("  </actor>")
    # the headquarters' car preview (the contract cards' car) stands at the motor home
    w('  <actor name="MotorHome" uid="1031">')
    w('    <transform position="%s"/>' % vec(*MOTOR_HOME))
    w('    <actor name="Car_Position" uid="1034">')
    w('      <transform position="0 0 0.5"/>')
    w('      <component type="Va2Showroom"/>')
    w("    </actor>")
    w("  </actor>")
    w('  <actor name="CAM_Intro" uid="1032">')
    w('    <transform position="%s"/>' % vec(*INTRO_CAMERA))
    w('    <component type="QMUCameraFixed">')
    w('      <property name="Fov" value="55"/>')
    w('      <property name="Target" value="SchoolView"/>')
    w("    </component>")
    w("  </actor>")
    w('  <actor name="CAM_MotorHome" uid="1033">')
    w('    <transform position="%s"/>' % vec(*MOTOR_HOME_CAMERA))
    w('    <component type="QMUCameraFixed">')
    w('      <property name="Fov" value="45"/>')
    w('      <property name="Target" value="MotorHome"/>')
    w("    </component>")
    w("  </actor>")
    w("</level>")
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")


def lua_list(values):
    return "{ %s }" % ", ".join(str(v) for v in values) if values else "{ }"


def write_lesson_file(path):
    out = []
    w = out.append
    w("-- The rally school's lessons (\"TUNING:/FACTORIES/RALLYSCHOOLLESSONS.CFG\"), run into the")
    w("-- namespace QMUFactories. Written by data/levels/all_rallyschool/make_rally_school.py with")
    w("-- the school's level, whose lesson actors carry these names; change that, not this.")
    w("-- The lessons' order is the alphabetical order of their names: it is each lesson's index in")
    w("-- the school and in the profile's lesson bits. Category, Name and Desc are localisation ids;")
    w("-- CarName is the lesson car's actor in the level, CarData its element of CARS.CFG. Each")
    w("-- exercise names the trigger actors of the lesson that make it up and the text of its line in")
    w("-- the checklist (exercises sharing a text share a line). Replay: the demonstration's replay")
    w("-- file (none: no demonstration). WorstTime (s over the demonstration's")
    w("-- time) and WorstScore (m.s of straying from its line) 0: no time nor accuracy objective; a")
    w("-- WorstScore needs a Tolerance (m) beside it, or the lesson does not load. Rallies: per")
    w("-- championship, the countries (QorNationality values) of the rallies before which the career")
    w("-- recommends the lesson.")
    w("RallySchoolLessons = {")
    for lesson in LESSONS:
        w("    %s = {" % lesson["key"])
        w("        Category = %d, Name = %d, Desc = %d," % (lesson["category"], lesson["title"], lesson["desc"]))
        w('        CarName = "%s", CarData = "%s",' % (CAR_ACTOR, CAR_DATA))
        demo = lesson.get("demonstration")
        if demo:
            w('        Replay = "%s",' % demo["replay"])
            w("        WorstTime = %s, WorstScore = %s, Tolerance = %s, AutoStop = %s," % (
                num(demo["worst_time"]), num(demo["worst_score"]), num(demo["tolerance"]), num(demo["auto_stop"])))
        else:
            w("        WorstTime = 0, WorstScore = 0, Tolerance = 0, AutoStop = 0,")
        w("        Exercises = {")
        for name, text in lesson["exercises"]:
            w('            { Name = "%s", Loca = %d },' % (name, text))
        w("        },")
        rallies = ", ".join("%s = %s" % (k, lua_list(v)) for k, v in sorted(lesson["rallies"].items()))
        w("        Rallies = { %s }," % rallies)
        w("    },")
    w("}")
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")


def write_loading_screens(folder):
    for name, what in LOADING_PICTURES:
        archive = os.path.join(folder, "loading_%s.pac" % name.lower())
        os.makedirs(archive, exist_ok=True)
        with open(os.path.join(archive, "CONTENTS.TXT"), "w") as f:
            f.write(what + "\n")
        with open(os.path.join(archive, "LOADING_%s.PTX" % name), "w") as f:
            f.write("texture 1024 512\n")  # a picture of the loading screen's size, as the other levels'


def main():
    check_lessons()
    verts, tris = write_mesh(os.path.join(HERE, NAME + ".qmesh"))
    write_level(os.path.join(HERE, NAME + ".plm"))
    write_lesson_file(os.path.normpath(LESSON_FILE))
    write_loading_screens(os.path.normpath(LOADING_SCREENS))
    print("%s: %d vertices, %d triangles; %d lessons, %d triggers" % (
        LEVEL_PATH, verts, tris, len(LESSONS), sum(len(l["triggers"]) for l in LESSONS)))


if __name__ == "__main__":
    main()
