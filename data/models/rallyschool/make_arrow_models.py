#!/usr/bin/env python3
"""Writes the rally school's guide-arrow pieces: one arrow per pedal state of a demonstration
driver, laid end to end along a lesson's demonstrated line by the level's replay paths
(QorReplayPath's "Middle Models", in this order: accelerating, no pedal, handbrake, brake).

For each piece NAME:
  NAME.MDL   its node file (docs/model-nodes.md): the node "OUT" at the arrow's tip, whose y
             is the piece's length along the path
  NAME.PRO   its geometry (docs/road-resource.md): a flat arrow on the ground pointing along
             +y from y = 0 to the piece's length, x across (left +x), z up
  NAME.PMA   its material (docs/materials.md): the arrow's colour, blended

Run `python3 make_arrow_models.py`; never edit the outputs by hand."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
FOLDER = "DATA:/MODELS/RALLYSCHOOL/"

LENGTH = 2.0         # m along the path covered by one piece
SHAFT_HALF = 0.15    # m: half the shaft's width
HEAD_HALF = 0.5      # m: half the head's width (the ribbon is 1 m wide)
HEAD_FROM = 1.1      # m: where the head begins along the piece
TIP = 1.8            # m: the tip; the rest of the piece is the gap to the next arrow

# (file name, colour red green blue alpha): green on the throttle, white rolling, yellow on the
# handbrake, red on the brake, as a driver reads traffic lights
PIECES = [
    ("ARROW_ACCELERATE", (0.1, 0.85, 0.2, 0.8)),
    ("ARROW_NOPEDAL", (0.95, 0.95, 0.95, 0.6)),
    ("ARROW_HANDBRAKE", (1.0, 0.8, 0.1, 0.8)),
    ("ARROW_BRAKE", (0.9, 0.1, 0.1, 0.8)),
]

# vertex layout: position float3, normal half4 (normal x y z, tangent x), tangent ubyte4
# (tangent y z, 127 standing for 0), texture coordinates short4 (the last two filled by the ribbon)
VU_POSITION, VU_NORMAL, VU_TANGENT, VU_TEXCOORD = 0, 1, 2, 3
VT_FLOAT3, VT_HALF4, VT_UBYTE4, VT_SHORT4 = 0, 1, 2, 4
ELEMENTS = [(VU_POSITION, VT_FLOAT3, 0), (VU_NORMAL, VT_HALF4, 12), (VU_TANGENT, VT_UBYTE4, 20),
            (VU_TEXCOORD, VT_SHORT4, 24)]
STRIDE = 32
UV_SCALE = 4096      # texture coordinates 0..1 as signed 16-bit values


def arrow_outline():
    """The arrow's triangles (counter-clockwise seen from above): the shaft, then the head."""
    s0 = [(-SHAFT_HALF, 0.0), (SHAFT_HALF, 0.0), (SHAFT_HALF, HEAD_FROM), (-SHAFT_HALF, HEAD_FROM)]
    head = [(-HEAD_HALF, HEAD_FROM), (HEAD_HALF, HEAD_FROM), (0.0, TIP)]
    verts = s0 + head
    tris = [(0, 1, 2), (0, 2, 3), (4, 5, 6)]
    return verts, tris


def text(s):
    b = s.encode()
    return struct.pack("<H", len(b)) + b


def write_geometry(path, material):
    verts, tris = arrow_outline()
    out = bytearray(b"QPRO")
    out += struct.pack("<II", 1, 1) + text(material)
    xs, ys = [v[0] for v in verts], [v[1] for v in verts]
    lo, hi = (min(xs), min(ys), 0.0), (max(xs), max(ys), 0.0)
    centre = tuple((a + b) / 2 for a, b in zip(lo, hi))
    half = tuple((b - a) / 2 for a, b in zip(lo, hi))
    radius = sum(h * h for h in half) ** 0.5
    out += struct.pack("<3f3f3f3f3ff", *lo, *hi, *centre, *half, *centre, radius)
    out += struct.pack("<f", LENGTH)
    out += struct.pack("<I", 1)  # one subset
    out += struct.pack("<IB", 0, len(ELEMENTS))
    for usage, kind, offset in ELEMENTS:
        out += struct.pack("<BBH", usage, kind, offset)
    out += struct.pack("<HI", STRIDE, 1)  # stride, one geometry
    indices = [i for t in tris for i in t]
    out += struct.pack("<IBII", len(verts), 2, len(indices), 1)
    out += struct.pack("<II", 0, len(indices))
    for x, y in verts:
        u, v = int((x / (2 * HEAD_HALF) + 0.5) * UV_SCALE), int(y / LENGTH * UV_SCALE)
        out += struct.pack("<3f", x, y, 0.0)
        out += struct.pack("<4e", 0.0, 0.0, 1.0, 1.0)  # up; tangent along +x
        out += struct.pack("<4B", 127, 127, 0, 0)
        out += struct.pack("<4h", u, v, 0, 0)
    out += struct.pack("<%dH" % len(indices), *indices)
    out += struct.pack("<I", 0)  # no physics actor
    with open(path, "wb") as f:
        f.write(bytes(out))


def write_nodes(path):
    with open(path, "w") as f:
        f.write("# A guide-arrow piece of the rally school, written by make_arrow_models.py.\n")
        f.write("# OUT is the piece's end: its y is the length the piece covers along the path.\n")
        f.write("OUT - 0 %g 0\n" % LENGTH)


def write_material(path, colour):
    with open(path, "w") as f:
        f.write("# A guide-arrow piece of the rally school, written by make_arrow_models.py.\n")
        f.write("EFFECT RoadMarking\n")
        f.write("VECTOR DiffuseColor %g %g %g %g\n" % colour)
        f.write("BLEND ALPHA\n")


def main():
    for name, colour in PIECES:
        write_material(os.path.join(HERE, name + ".PMA"), colour)
        write_geometry(os.path.join(HERE, name + ".PRO"), FOLDER + name + ".PMA")
        write_nodes(os.path.join(HERE, name + ".MDL"))
    print("%d guide-arrow pieces of %g m in %s" % (len(PIECES), LENGTH, FOLDER))


if __name__ == "__main__":
    main()
