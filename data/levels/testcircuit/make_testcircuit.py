#!/usr/bin/env python3
"""Writes testcircuit.plm, the AI test circuit (docs/racing-settings.md): a small closed oval
on the physics test stage's tarmac strip, raced lap after lap by one AI-driven car (the
sample car), for tuning the AI drivers through the racing setting tree:

- the race: a circuit of many laps with the start line as its only gate, its start position,
  the route's loop and one AI racing line along it, the in-race display that counts down;
- the AI's manager "AIMgr" with its own settings (the defaults every AI car without settings
  of its own drives with: the learner tunes them under "AIMgr.AISettings");
- the car "LearnerCar", placed on the start position, so the race drives it. Its learner
  steps two of the AI manager's settings, one combination per lap, while its setting
  "LearnerCar.Va2Learner.Learning" is 1, and its path recorder records where it drives while
  "LearnerCar.Va2PathRecorder.Recording" is 1.

data/scripts/testcircuit.lua starts the race and hands the car to its AI driver;
data/scripts/testcircuit.input switches learning and recording on and off in the racing
settings' browser.
Run from anywhere: python3 data/levels/testcircuit/make_testcircuit.py"""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True  # leave no compiled copy in the data folders
sys.path.insert(0, os.path.join(HERE, ".."))
import levelgen_common  # noqa: E402

CAR = "DATA:/PREFABS/SAMPLE_RALLY_CAR.PPF"
GROUND = "DATA:/LEVELS/TESTSTAGE/STAGE.QMESH"

# The oval, counter-clockwise seen from above: two straights along Y joined by half circles.
# The test stage's tarmac strip is flat over x -50..50, y -3000..100.
CENTRE = (0.0, -150.0)    # m
RADIUS = 20.0             # m, the bends' radius (and half the distance between the straights)
HALF_STRAIGHT = 25.0      # m, half a straight's length
LAP_LENGTH = 4 * HALF_STRAIGHT + 2 * math.pi * RADIUS   # about 226 m

ROUTE_STEP = 2.0          # m between the route's points
AI_STEP = 4.0             # m between the racing line's control points
AI_RISE = 0.5             # m from the ground to the line's control points
CAR_HEIGHT = 0.75         # m from the ground to the sample car's body origin
START_LINE_S = HALF_STRAIGHT          # m along the lap: the middle of the first straight
GRID_BEHIND = 6.0         # m from the start position to the start line
GATE_HALF_WIDTH = 8.0     # m across the track
GATE_HALF_HEIGHT = 3.0    # m
GATE_RISE = 1.0           # m from the ground to the gate's middle
GATE_DEPTH = 16.0         # m along the track of the trigger box round the gate
LAPS = 50                 # more than a run drives: the race never ends under the learner

# The AI manager's own settings for this circuit, as its property names read them (both
# are numbers a float holds exactly, so the learner's steps from them print exactly).
AI_SETTINGS = [("Forecast time", 0.5), ("Min forecast dist", 12.0)]
# What the learner tunes: (setting under "AIMgr", first value, bound, step).
LEARNED = [("AISettings.ForecastTime", 0.25, 1.0, 0.25), ("AISettings.MinForecastDist", 8.0, 20.0, 4.0)]
RECORDER_SAMPLING = 0.25  # s between two recorded points

CAR_UID = 1100
ROUTE_POINT_UID = 20000
AI_POINT_UID = 30000


def num(v):
    text = ("%.6f" % v).rstrip("0").rstrip(".")
    return "0" if text in ("-0", "") else text


def vec(*v):
    return " ".join(num(c) for c in v)


def quat_z(h):
    return "0 0 %s %s" % (num(math.sin(h / 2)), num(math.cos(h / 2)))


def at(s):
    """(x, y, heading) of the centre line s m along the lap, from the first straight's start
    (the right straight, heading +Y)."""
    cx, cy = CENTRE
    s %= LAP_LENGTH
    straight, bend = 2 * HALF_STRAIGHT, math.pi * RADIUS
    if s < straight:
        return cx + RADIUS, cy - HALF_STRAIGHT + s, math.pi / 2
    s -= straight
    if s < bend:
        a = s / RADIUS
        return cx + RADIUS * math.cos(a), cy + HALF_STRAIGHT + RADIUS * math.sin(a), math.pi / 2 + a
    s -= bend
    if s < straight:
        return cx - RADIUS, cy + HALF_STRAIGHT - s, -math.pi / 2
    s -= straight
    a = math.pi + s / RADIUS
    return cx + RADIUS * math.cos(a), cy - HALF_STRAIGHT + RADIUS * math.sin(a), a + math.pi / 2


def loop_points(step, z, first_uid, name, indent):
    """Points all round the lap, about `step` m apart, as child actors."""
    n = int(round(LAP_LENGTH / step))
    pad = " " * indent
    out = []
    for k in range(n):
        x, y, _ = at(k * LAP_LENGTH / n)
        out.append('%s<actor name="%s%04d" uid="%d">' % (pad, name, k, first_uid + k))
        out.append('%s  <transform position="%s"/>' % (pad, vec(x, y, z)))
        out.append("%s</actor>" % pad)
    return out


def gate_axes(h):
    """The start line's scaled axes: across the track, back along it, up."""
    c, sn = math.cos(h), math.sin(h)
    return vec(-sn * GATE_HALF_WIDTH, c * GATE_HALF_WIDTH, 0.0, -c, -sn, 0.0, 0.0, 0.0, GATE_HALF_HEIGHT)


def main():
    lines = []
    w = lines.append
    w('<?xml version="1.0" encoding="utf-8"?>')
    w("<!-- The AI test circuit, written by make_testcircuit.py (see its notes). -->")
    w('<level name="TESTCIRCUIT">')
    w('  <actor name="World" uid="1">')
    w('    <actor name="Ground" uid="2">')
    w('      <component type="RigidBody">')
    w('        <property name="Shape" value="3"/>')
    w('        <property name="Mesh File" value="%s"/>' % GROUND)
    w("      </component>")
    w("    </actor>")
    w('    <actor name="WorldPhysic" uid="3" prefab="DATA:/PREFABS/WORLD_PHYSIC.PPF"/>')
    w("  </actor>")

    # the route: one looped section
    w('  <actor name="Multipath" uid="1000">')
    w('    <component type="Va2MultiPath">')
    w('      <property name="FirstSection" value="CircuitSection"/>')
    w('      <property name="Loop" value="true"/>')
    w("    </component>")
    w('    <actor name="CircuitSection" uid="1001">')
    w('      <component type="Va2MultiPathSection"/>')
    w('      <component type="Va2FastPathComp">')
    w('        <property name="Loop" value="true"/>')
    w("      </component>")
    lines.extend(loop_points(ROUTE_STEP, 0.0, ROUTE_POINT_UID, "RoutePoint", 6))
    w("    </actor>")
    w("  </actor>")

    # the start position, behind the start line, facing along the track
    gx, gy, gh = at(START_LINE_S - GRID_BEHIND)
    w('  <actor name="StartGrid" uid="1002">')
    w('    <component type="Va2StartRace"/>')
    w('    <actor name="StartPos01" uid="1003">')
    w('      <transform position="%s" rotation="%s"/>' % (vec(gx, gy, CAR_HEIGHT), quat_z(gh + math.pi / 2)))
    w('      <component type="Va2StartPos">')
    w('        <property name="Id" value="1"/>')
    w("      </component>")
    w("    </actor>")
    w("  </actor>")

    # the start line, crossed once a lap
    sx, sy, sh = at(START_LINE_S)
    w('  <actor name="StartLine" uid="1004">')
    w('    <transform position="%s" axes="%s"/>' % (vec(sx, sy, GATE_RISE), gate_axes(sh)))
    w('    <component type="RigidBody">')
    w('      <property name="Trigger" value="true"/>')
    w('      <property name="Shape Size" value="%s"/>' % vec(2.5, GATE_DEPTH, 2.5))
    w("    </component>")
    w('    <component type="Va2PortalTrigger">')
    w('      <property name="Type" value="Vertical"/>')
    w('      <property name="Side" value="Both"/>')
    w("    </component>")
    w('    <component type="Va2PortalAction">')
    w('      <property name="Race" value="Race"/>')
    w('      <property name="Type" value="StartLine"/>')
    w("    </component>")
    w("  </actor>")

    w('  <actor name="RacePath" uid="1005">')
    w('    <component type="Va2RacePath">')
    w('      <property name="CheckPoints" value="StartLine"/>')
    w('      <property name="StartActors" value="StartGrid"/>')
    w('      <property name="Paths" value="Multipath"/>')
    w('      <property name="AiPaths" value="AIPath1"/>')
    w("    </component>")
    w("  </actor>")
    w('  <actor name="Race" uid="1006">')
    w('    <component type="QorRace">')
    w('      <property name="NbLaps" value="%d"/>' % LAPS)
    w('      <property name="NbCheckPoints" value="0"/>')
    w('      <property name="Path" value="RacePath"/>')
    w("    </component>")
    w("  </actor>")
    # the in-race display: it runs the countdown that lets the car go
    w('  <actor name="Hud" uid="1007">')
    w('    <component type="QorHUD"/>')
    w("  </actor>")

    # the AI: one racing line along the centre of the track, and its manager
    w('  <actor name="AIPath1" uid="1008">')
    w('    <component type="Va2FastPathComp">')
    w('      <property name="Loop" value="true"/>')
    w("    </component>")
    lines.extend(loop_points(AI_STEP, AI_RISE, AI_POINT_UID, "AIPath1_", 4))
    w("  </actor>")
    w('  <actor name="AIMgr" uid="1009">')
    w('    <component type="Va2AISettings">')
    for name, value in AI_SETTINGS:
        w('      <property name="%s" value="%s"/>' % (name, num(value)))
    w("    </component>")
    w('    <component type="Va2AiMgr"/>')
    w("  </actor>")

    # the car, on the start position; the race drives the car a level places
    w('  <actor name="LearnerCar" uid="%d" prefab="%s">' % (CAR_UID, CAR))
    w('    <transform position="%s" rotation="%s"/>' % (vec(gx, gy, CAR_HEIGHT), quat_z(gh + math.pi / 2)))
    w('    <component type="Va2Learner">')
    w('      <property name="Setting Suffix" value="%s"/>' % ";".join(s for s, _, _, _ in LEARNED))
    w('      <property name="Min value" value="%s"/>' % vec(*(m for _, m, _, _ in LEARNED)))
    w('      <property name="Max value" value="%s"/>' % vec(*(m for _, _, m, _ in LEARNED)))
    w('      <property name="Step" value="%s"/>' % vec(*(m for _, _, _, m in LEARNED)))
    w("    </component>")
    w('    <component type="Va2PathRecorder">')
    w('      <property name="Sampling (sec)" value="%s"/>' % num(RECORDER_SAMPLING))
    w("    </component>")
    w("  </actor>")
    w("</level>")
    levelgen_common.write_lines(os.path.join(HERE, "testcircuit.plm"), lines)
    print("make_testcircuit: testcircuit.plm, a lap of %.1f m" % LAP_LENGTH)


if __name__ == "__main__":
    main()
