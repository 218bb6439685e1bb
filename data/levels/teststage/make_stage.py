#!/usr/bin/env python3
"""Writes stage.qmesh, the physics test stage (see docs/mesh.md). Ground is cut into
cells of at most 25 m so that no triangle is huge: box-against-triangle contacts lose
precision on triangles hundreds of metres long."""
import math
import os

CELL = 25.0
verts, tris, index = [], [], {}


def vertex(x, y, z):
    key = (round(x, 4), round(y, 4), round(z, 6))
    if key not in index:
        index[key] = len(verts)
        verts.append(key)
    return index[key]


def steps(a, b, cell):
    n = max(1, int(math.ceil((b - a) / cell - 1e-9)))
    return [a + (b - a) * i / n for i in range(n + 1)]


def area(x0, x1, y0, y1, height, material, cell=CELL):
    """Grid over [x0,x1]x[y0,y1], counter-clockwise from above, z = height(x, y)."""
    xs, ys = steps(x0, x1, cell), steps(y0, y1, cell)
    for j in range(len(ys) - 1):
        for i in range(len(xs) - 1):
            a = vertex(xs[i], ys[j], height(xs[i], ys[j]))
            b = vertex(xs[i + 1], ys[j], height(xs[i + 1], ys[j]))
            c = vertex(xs[i + 1], ys[j + 1], height(xs[i + 1], ys[j + 1]))
            d = vertex(xs[i], ys[j + 1], height(xs[i], ys[j + 1]))
            tris.append((a, b, c, material))
            tris.append((a, c, d, material))


TARMAC, GRAVEL = 0, 1
flat = lambda x, y: 0.0
SLOPE = math.tan(math.radians(10.0))
area(-50, 50, -3000, 100, flat, TARMAC)                     # tarmac strip
area(50, 150, -3000, 100, flat, GRAVEL)                     # gravel strip
area(-150, -50, 0, 100, flat, TARMAC)                       # run-up to the slope
area(-150, -50, -100, 0, lambda x, y: -y * SLOPE, TARMAC)   # 10 degree slope, rising towards -Y
area(-150, -50, -200, -100, lambda x, y: 100 * SLOPE, TARMAC)  # plateau
area(-50, 50, 100, 149.5, flat, TARMAC)                     # bump strip
area(-50, 50, 149.5, 150, lambda x, y: 0.2 * (y - 149.5), TARMAC, cell=0.5)  # 10 cm ridge up
area(-50, 50, 150, 150.5, lambda x, y: 0.2 * (150.5 - y), TARMAC, cell=0.5)  # and down
area(-50, 50, 150.5, 200, flat, TARMAC)

out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "stage.qmesh")
with open(out, "w") as f:
    f.write("qormesh 1\n")
    f.write("# Test stage: tarmac strip x -50..50 (y -3000..100), gravel strip x 50..150,\n")
    f.write("# 10 degree slope at x -150..-50 rising from y 0 to y -100, 10 cm ridge across y 150.\n")
    f.write("# Written by make_stage.py.\n")
    f.write("materials 2\nmaterial Tarmac 1.0 0.1 0x400000\nmaterial Gravel 0.7 0.1 0x800000\n")
    f.write("vertices %d\n" % len(verts))
    for x, y, z in verts:
        f.write("%g %g %g\n" % (x, y, z))
    f.write("triangles %d\n" % len(tris))
    for a, b, c, m in tris:
        f.write("%d %d %d %d\n" % (a, b, c, m))
print(len(verts), "vertices,", len(tris), "triangles")
