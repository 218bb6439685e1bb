#!/usr/bin/env python3
"""Writes ARCHETYPES:/GAMEPLAY/CHECKPOINT.PPF, the checkpoint gate the race's "Generate
Checkpoints" action creates along a stage: the same gate as the sample stage's portals
(data/levels/fi_stage01/make_stage.py), 16 m across, 6 m high, with a trigger box 16 m
deep along the road, crossed either way. The race numbers it, names itself as its race
and turns its axes to the road; the axes' lengths below are kept.
Run from anywhere: python3 data/archetypes/gameplay/make_checkpoint.py"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
GATE_HALF_WIDTH = 8.0   # m: across the road and its shoulders, with a margin
GATE_HALF_HEIGHT = 3.0  # m
GATE_DEPTH = 16.0       # m along the road of the trigger box round the gate


def main():
    path = os.path.join(HERE, "checkpoint.ppf")
    with open(path, "w") as f:
        f.write('<?xml version="1.0" encoding="utf-8"?>\n')
        f.write("<!-- Written by data/archetypes/gameplay/make_checkpoint.py. -->\n")
        f.write("<prefab>\n")
        f.write('  <actor name="CHECKPOINT">\n')
        f.write('    <transform position="0 0 0" axes="%g 0 0 0 1 0 0 0 %g"/>\n' % (GATE_HALF_WIDTH, GATE_HALF_HEIGHT))
        f.write('    <component type="RigidBody">\n')
        f.write('      <property name="Trigger" value="true"/>\n')
        # the body's box is in the actor's scaled axes: 2 x 2 units is the gate itself
        f.write('      <property name="Shape Size" value="2.5 %g 2.5"/>\n' % GATE_DEPTH)
        f.write("    </component>\n")
        f.write('    <component type="Va2PortalTrigger">\n')
        f.write('      <property name="Type" value="Vertical"/>\n')
        f.write('      <property name="Side" value="Both"/>\n')
        f.write("    </component>\n")
        f.write('    <component type="Va2PortalAction">\n')
        f.write('      <property name="Type" value="CheckPoint"/>\n')
        f.write("    </component>\n")
        f.write("  </actor>\n")
        f.write("</prefab>\n")
    print("make_checkpoint: %s" % path)


if __name__ == "__main__":
    main()
