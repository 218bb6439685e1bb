#!/usr/bin/env python3
"""Writes the sample special stage FI_STAGE01 (see docs/stage.md): a closed gravel-road
stage of about 4 km over rolling forest land, with tarmac at the start and snow over the
top, a crest jump, a ford, a short tunnel and a hairpin.

Outputs, beside this script:
  fi_stage01.qmesh  the ground, road, tunnel, tree trunks and rocks (docs/mesh.md)
  fi_stage01.qline  the road's centre line, start, checkpoints, finish, surfaces, corners
  fi_stage01.plm    the level: the ground, fences, straw bales, the ford's water trigger, the trees

The ground is one height field triangulated in plan (Delaunay): rows of points that follow
the road near it, a regular grid further away. One surface in plan cannot tear or overlap,
so a car that leaves the road always finds ground under it. Everything is derived from the
layout table and the feature positions below; the random source is seeded, so two runs
write the same files."""
import math
import os
import random
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
NAME = "fi_stage01"

ROAD_HALF = 3.5          # m, half the road's width
SHOULDER = 4.5           # m from the centre line: end of the shoulder (road height up to here)
BLEND = 20.0             # m beyond the shoulder over which the ground meets the land
TUNNEL_BLEND = 7.0       # m, the same in the tunnel's cutting (steep sides under the roof)
STEP = 1.0               # m between centre-line points (computation)
LINE_STEP = 2.0          # m between centre-line points written to the line file
SECTION = 3.0            # m between cross-sections of the road's point rows
ROWS = [0.0, 1.75, ROAD_HALF, SHOULDER, 6.5, 9.5, 13.5, 19.0, 26.0]  # m from the centre
GRID = 15.0              # m, ground grid away from the road (triangles of 15 x 15 m)
GRID_CLEAR = 33.0        # m, no grid point this near the road (the rows cover it)
MARGIN = 90.0            # m of ground around the road's extent

# The road from the start, heading north (+Y). ("S", length m) a straight;
# ("A", radius m, turn degrees, + left / - right) an arc.
LAYOUT = [
    ("S", 200),
    ("A", 300, 10),      # flat-out kink left
    ("S", 140),
    ("A", 300, -12),     # flat-out kink right
    ("S", 110),
    ("A", 80, -55),      # 4 right
    ("S", 110),
    ("A", 50, 75),       # 3 left
    ("S", 160),
    ("A", 130, -35),     # 5 right
    ("S", 120),
    ("A", 30, 85),       # 2 left
    ("S", 140),
    ("A", 130, 30),      # 5 left
    ("S", 110),
    ("A", 20, -90),      # 1 right
    ("S", 260),          # crest jump
    ("A", 80, -40),      # 4 right
    ("S", 130),
    ("A", 12, 175),      # hairpin left
    ("S", 100),
    ("A", 50, -60),      # 3 right
    ("S", 240),          # ford
    ("A", 30, -85),      # 2 right
    ("S", 120),
    ("A", 20, 85),       # 1 left
    ("S", 200),
    ("A", 200, 15),      # 6 left
    ("S", 130),
    ("A", 13, -165),     # hairpin right
    ("S", 250),          # tunnel
    ("A", 65, 50),       # 3 left
    ("S", 120),
    ("A", 40, -70),      # 2 right
    ("S", 150),
    ("A", 100, 40),      # 4 left
    ("S", 250),
]

RUN_UP = 30.0            # m of road behind the start line
CAR_HEIGHT = 0.75        # m from the road to the sample car's body origin (wheels just clear)
RUN_OFF = 120.0          # m of road after the finish line
CHECKPOINTS = 10         # between the start and the finish

# Surfaces from the start of the road (m along the centre line).
SURFACES = [(0.0, "Tarmac"), (1480.0, "Gravel"), (2960.0, "Snow")]

CREST = 1700.0           # m along the line: top of the crest jump
CREST_HEIGHT = 3.5       # m above the smoothed road
CREST_UP = 55.0          # m of gentle climb to the top (11 %)
CREST_DOWN = 30.0        # m of steep fall after it (18 %): the car flies off the top at speed

FORD = 2330.0            # m along the line: middle of the ford
FORD_DEPTH = 0.7         # m below the smoothed road
FORD_RAMP = 12.0         # m of each ramp into the water
FORD_FLAT = 12.0         # m of flat bed under the water
FORD_WATER = 0.3         # m of water over the bed
STREAM_DEPTH = 2.0       # m: the stream's valley beside the road
STREAM_WIDTH = 16.0      # m

TUNNEL = (3170.0, 3250.0)  # m along the line
TUNNEL_HALF = 4.5          # m, half the inside width
TUNNEL_HEIGHT = 5.5        # m, roof over the road
RIDGE_HEIGHT = 15.0        # m: the ridge the tunnel runs under
RIDGE_LENGTH = 55.0        # m along the road

# Physical materials: name, rigid friction, restitution, surface flags. The three road
# surfaces carry their surface bit (the bits the tyres are matched against), the ground
# beside the road the off-road bit (grass) or the deep-snow bit, as docs/mesh.md lists
# them; the rest is obstacle.
MATERIALS = [
    ("Tarmac", 1.0, 0.1, 0x400000),
    ("Gravel", 0.7, 0.1, 0x800000),
    ("Snow", 0.35, 0.05, 0x1000000),
    ("Grass", 0.6, 0.1, 0x1000),
    ("DeepSnow", 0.3, 0.05, 0x2000000),
    ("Water", 0.5, 0.0, 0),
    ("Rock", 0.8, 0.2, 0),
    ("Wood", 0.6, 0.2, 0),
    ("Concrete", 0.9, 0.1, 0),
]
MAT = {m[0]: i for i, m in enumerate(MATERIALS)}


def fail(text):
    sys.stderr.write("make_stage: %s\n" % text)
    sys.exit(1)


def smoothstep(t):
    t = min(1.0, max(0.0, t))
    return t * t * (3.0 - 2.0 * t)


# ---------------------------------------------------------------- centre line

def build_centre_line():
    """Points every STEP m: lists of x, y, heading (rad), and the corners met."""
    x, y, h = 0.0, 0.0, math.pi / 2
    xs, ys, hs = [x], [y], [h]
    corners = []
    s = 0.0
    for seg in LAYOUT:
        if seg[0] == "S":
            n = max(1, int(round(seg[1] / STEP)))
            for _ in range(n):
                x += math.cos(h) * seg[1] / n
                y += math.sin(h) * seg[1] / n
                xs.append(x), ys.append(y), hs.append(h)
            s += seg[1]
        else:
            r, turn = seg[1], math.radians(seg[2])
            length = r * abs(turn)
            n = max(1, int(round(length / STEP)))
            side = 1.0 if turn > 0 else -1.0
            cx, cy = x - math.sin(h) * r * side, y + math.cos(h) * r * side
            for i in range(1, n + 1):
                a = h + turn * i / n
                xs.append(cx + math.sin(a) * r * side)
                ys.append(cy - math.cos(a) * r * side)
                hs.append(a)
            corners.append((s, s + length, "left" if turn > 0 else "right", grade(r, abs(seg[2])), r))
            s += length
            h += turn
            x, y = xs[-1], ys[-1]
    dist = [0.0]
    for i in range(1, len(xs)):
        dist.append(dist[-1] + math.hypot(xs[i] - xs[i - 1], ys[i] - ys[i - 1]))
    return xs, ys, hs, dist, corners


def grade(radius, turn_deg):
    """Corner grade as a co-driver calls it: 1 the tightest, 6 nearly flat out."""
    if turn_deg >= 150 and radius <= 15:
        return "hairpin"
    for limit, g in ((25, "1"), (40, "2"), (65, "3"), (100, "4"), (160, "5")):
        if radius < limit:
            return g
    return "6"


class Line:
    def __init__(self):
        self.x, self.y, self.h, self.s, self.corners = build_centre_line()
        self.length = self.s[-1]
        self.bucket = 8.0
        self.coarse = {}
        self.grid = {}
        for i in range(len(self.x)):
            self.grid.setdefault(self.key(self.x[i], self.y[i]), []).append(i)

    def coarse_nearest_s(self, x, y):
        """s of the nearest centre-line point to the middle of x, y's 50 m cell (cached)."""
        k = (int(math.floor(x / 50.0)), int(math.floor(y / 50.0)))
        if k not in self.coarse:
            mx, my = (k[0] + 0.5) * 50.0, (k[1] + 0.5) * 50.0
            i = min(range(0, len(self.x), 10), key=lambda i: (self.x[i] - mx) ** 2 + (self.y[i] - my) ** 2)
            self.coarse[k] = self.s[i]
        return self.coarse[k]

    def key(self, x, y):
        return (int(math.floor(x / self.bucket)), int(math.floor(y / self.bucket)))

    def at(self, s):
        """x, y, heading at s m along the line."""
        i = min(len(self.s) - 2, max(0, int(s / STEP)))
        while i > 0 and self.s[i] > s:
            i -= 1
        while i < len(self.s) - 2 and self.s[i + 1] < s:
            i += 1
        t = (s - self.s[i]) / max(1e-9, self.s[i + 1] - self.s[i])
        return (self.x[i] + (self.x[i + 1] - self.x[i]) * t, self.y[i] + (self.y[i + 1] - self.y[i]) * t,
                self.h[i] + (self.h[i + 1] - self.h[i]) * t)

    def nearest(self, x, y, rmax):
        """(distance, s, signed lateral offset, + left) of the nearest centre-line point
        within rmax m, or None."""
        kx, ky = self.key(x, y)
        best, bi = rmax * rmax, -1
        rings = int(math.ceil(rmax / self.bucket))
        for k in range(rings + 1):
            for gx in range(kx - k, kx + k + 1):
                for gy in range(ky - k, ky + k + 1):
                    if max(abs(gx - kx), abs(gy - ky)) != k:
                        continue
                    for i in self.grid.get((gx, gy), ()):
                        d = (self.x[i] - x) ** 2 + (self.y[i] - y) ** 2
                        if d < best:
                            best, bi = d, i
            if bi >= 0 and best <= (k * self.bucket) ** 2:
                break
        if bi < 0:
            return None
        # refine on the two segments around the nearest point
        out = None
        for j in (bi - 1, bi):
            if j < 0 or j + 1 >= len(self.x):
                continue
            ax, ay = self.x[j], self.y[j]
            dx, dy = self.x[j + 1] - ax, self.y[j + 1] - ay
            ll = dx * dx + dy * dy
            t = min(1.0, max(0.0, ((x - ax) * dx + (y - ay) * dy) / ll)) if ll > 0 else 0.0
            px, py = ax + dx * t, ay + dy * t
            d = math.hypot(x - px, y - py)
            if out is None or d < out[0]:
                side = dx * (y - ay) - dy * (x - ax)
                out = (d, self.s[j] + (self.s[j + 1] - self.s[j]) * t, d if side >= 0 else -d)
        if out[0] > rmax:
            return None
        return out


# ---------------------------------------------------------------- heights

class Land:
    def __init__(self, line):
        self.line = line
        fx, fy, fh = line.at(FORD)
        self.ford = (fx, fy, math.cos(fh), math.sin(fh))
        tx, ty, th = line.at(0.5 * (TUNNEL[0] + TUNNEL[1]))
        self.ridge = (tx, ty, math.cos(th), math.sin(th))
        # the road's own height: the land along it smoothed, then the crest and the ford
        raw = [self.base(line.x[i], line.y[i]) for i in range(len(line.x))]
        for _ in range(3):
            raw = box_filter(raw, 30)
        # level round the ford, so that its bed is the lowest point and the water stays
        i_ford = min(range(len(raw)), key=lambda i: abs(line.s[i] - FORD))
        for i in range(len(raw)):
            w = smoothstep(1.0 - (abs(line.s[i] - FORD) - 25.0) / 35.0)
            raw[i] += (raw[i_ford] - raw[i]) * w
        self.road = [raw[i] + self.features(line.s[i]) for i in range(len(raw))]

    @staticmethod
    def base(x, y):
        """Rolling land, m."""
        return (9.0 * math.sin(x / 170.0 + 0.4) * math.cos(y / 210.0 - 0.3)
                + 6.0 * math.sin((x + 0.6 * y) / 260.0 + 1.1)
                + 2.5 * math.cos((x - 1.7 * y) / 120.0))

    def natural(self, x, y):
        fx, fy, cx, cy = self.ford
        along = (x - fx) * cx + (y - fy) * cy
        side = -(x - fx) * cy + (y - fy) * cx
        stream = -STREAM_DEPTH * math.exp(-(along / STREAM_WIDTH) ** 2) * math.exp(-(side / 260.0) ** 2)
        rx, ry, ux, uy = self.ridge
        along = (x - rx) * ux + (y - ry) * uy
        side = -(x - rx) * uy + (y - ry) * ux
        ridge = RIDGE_HEIGHT * math.exp(-(along / RIDGE_LENGTH) ** 2) * math.exp(-(side / 45.0) ** 2)
        return self.base(x, y) + stream + ridge

    @staticmethod
    def features(s):
        z = 0.0
        if CREST - CREST_UP <= s <= CREST:
            z += CREST_HEIGHT * 0.5 * (1.0 - math.cos(math.pi * (s - CREST + CREST_UP) / CREST_UP))
        elif CREST < s <= CREST + CREST_DOWN:
            z += CREST_HEIGHT * 0.5 * (1.0 + math.cos(math.pi * (s - CREST) / CREST_DOWN))
        half = FORD_FLAT / 2
        d = abs(s - FORD)
        if d <= half:
            z -= FORD_DEPTH
        elif d <= half + FORD_RAMP:
            z -= FORD_DEPTH * 0.5 * (1.0 + math.cos(math.pi * (d - half) / FORD_RAMP))
        return z

    def road_z(self, s):
        i = min(len(self.road) - 2, max(0, int(s / STEP)))
        line = self.line
        while i > 0 and line.s[i] > s:
            i -= 1
        while i < len(line.s) - 2 and line.s[i + 1] < s:
            i += 1
        t = (s - line.s[i]) / max(1e-9, line.s[i + 1] - line.s[i])
        return self.road[i] + (self.road[i + 1] - self.road[i]) * t

    @staticmethod
    def blend_width(s):
        # narrow in the tunnel's cutting, widening smoothly over 30 m either side
        a, b = TUNNEL
        if a <= s <= b:
            w = 1.0
        else:
            w = smoothstep(1.0 - min(abs(s - a), abs(s - b)) / 30.0)
        return BLEND + (TUNNEL_BLEND - BLEND) * w

    def height(self, x, y):
        """Ground height and what lies nearest: (z, near) with near None or (d, s, lateral)."""
        near = self.line.nearest(x, y, SHOULDER + BLEND)
        nat = self.natural(x, y)
        if near is None:
            return nat, None
        d, s, _ = near
        zr = self.road_z(s)
        t = smoothstep((d - SHOULDER) / self.blend_width(s))
        return zr + (nat - zr) * t, near


def box_filter(values, half):
    out, n = [], len(values)
    prefix = [0.0]
    for v in values:
        prefix.append(prefix[-1] + v)
    for i in range(n):
        a, b = max(0, i - half), min(n, i + half + 1)
        out.append((prefix[b] - prefix[a]) / (b - a))
    return out


# ---------------------------------------------------------------- triangulation

def delaunay(points):
    """Delaunay triangulation of distinct integer points (x, y); triangles as index
    triples, counter-clockwise. Exact integer predicates, so ties never break it."""
    n = len(points)
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    span = max(max(xs) - min(xs), max(ys) - min(ys)) + 1
    cx, cy = (max(xs) + min(xs)) // 2, (max(ys) + min(ys)) // 2
    big = span * 1000
    xs += [cx - 3 * big, cx + 3 * big, cx]
    ys += [cy - 2 * big, cy - 2 * big, cy + 3 * big]
    tv = [[n, n + 1, n + 2]]
    tn = [[-1, -1, -1]]

    def orient(a, b, c):
        return (xs[b] - xs[a]) * (ys[c] - ys[a]) - (ys[b] - ys[a]) * (xs[c] - xs[a])

    def in_circle(t, p):
        a, b, c = tv[t]
        adx, ady = xs[a] - xs[p], ys[a] - ys[p]
        bdx, bdy = xs[b] - xs[p], ys[b] - ys[p]
        cdx, cdy = xs[c] - xs[p], ys[c] - ys[p]
        return ((adx * adx + ady * ady) * (bdx * cdy - cdx * bdy)
                - (bdx * bdx + bdy * bdy) * (adx * cdy - cdx * ady)
                + (cdx * cdx + cdy * cdy) * (adx * bdy - bdx * ady)) > 0

    # insert in a snaking order over 60 m cells so each walk starts near its point
    cell = 60000
    def order_key(i):
        row = ys[i] // cell
        col = xs[i] // cell
        return (row, col if row % 2 == 0 else -col, ys[i], xs[i])
    last = 0
    for p in sorted(range(n), key=order_key):
        t = last
        for _ in range(4 * n + 10):
            a, b, c = tv[t]
            if orient(a, b, p) < 0:
                t = tn[t][2]
            elif orient(b, c, p) < 0:
                t = tn[t][0]
            elif orient(c, a, p) < 0:
                t = tn[t][1]
            else:
                break
        else:
            fail("triangulation walk did not end")
        bad = {t}
        stack = [t]
        while stack:
            u = stack.pop()
            for nb in tn[u]:
                if nb >= 0 and nb not in bad and in_circle(nb, p):
                    bad.add(nb)
                    stack.append(nb)
        edges = []
        for u in bad:
            a, b, c = tv[u]
            for (e0, e1), nb in zip(((b, c), (c, a), (a, b)), tn[u]):
                if nb < 0 or nb not in bad:
                    edges.append((e0, e1, nb))
        slots = list(bad)
        while len(slots) < len(edges):
            tv.append(None)
            tn.append(None)
            slots.append(len(tv) - 1)
        starts, ends = {}, {}
        for (e0, e1, nb), t in zip(edges, slots):
            tv[t] = [e0, e1, p]
            tn[t] = [-1, -1, nb]
            starts[e0] = t
            ends[e1] = t
            if nb >= 0:
                for j in range(3):
                    if tn[nb][j] in bad and set(tv[nb]) - {tv[nb][j]} == {e0, e1}:
                        tn[nb][j] = t
        for (e0, e1, nb), t in zip(edges, slots):
            tn[t][0] = starts[e1]   # across (e1, p)
            tn[t][1] = ends[e0]     # across (p, e0)
        for t in slots[len(edges):]:
            tv[t] = None
        last = slots[0]
    return [tuple(v) for v in tv if v is not None and max(v) < n]


# ---------------------------------------------------------------- the stage

class Mesh:
    def __init__(self):
        self.verts, self.tris = [], []

    def vertex(self, x, y, z):
        self.verts.append((x, y, z))
        return len(self.verts) - 1

    def quad(self, a, b, c, d, m):
        self.tris.append((a, b, c, m))
        self.tris.append((a, c, d, m))


def surface_at(s):
    name = SURFACES[0][1]
    for start, n in SURFACES:
        if s >= start:
            name = n
    return name


def build():
    line = Line()
    check_layout(line)
    land = Land(line)
    rng = random.Random(20240601)

    # plan points: road rows first so that they win where points crowd together
    points, seen = [], {}

    def add(x, y, clear):
        k = (int(math.floor(x / 2.0)), int(math.floor(y / 2.0)))
        for gx in (k[0] - 1, k[0], k[0] + 1):
            for gy in (k[1] - 1, k[1], k[1] + 1):
                for (px, py) in seen.get((gx, gy), ()):
                    if (px - x) ** 2 + (py - y) ** 2 < clear * clear:
                        return
        seen.setdefault(k, []).append((x, y))
        points.append((x, y))

    sections = [i * SECTION for i in range(int(line.length / SECTION) + 1)]
    if sections[-1] < line.length - 0.5:
        sections.append(line.length)
    for row in ROWS:
        for side in ((1.0,) if row == 0 else (1.0, -1.0)):
            for s in sections:
                x, y, h = line.at(s)
                px, py = x - math.sin(h) * row * side, y + math.cos(h) * row * side
                if row > 0:
                    near = line.nearest(px, py, row + 1.0)
                    if near is None or near[0] < row - 0.25:
                        continue  # nearer another stretch of road, or past a bend's centre
                add(px, py, 0.8 if row <= SHOULDER else 2.0)
    # round caps past both ends of the road, so the rows' ground does not stop square
    for s, outward in ((0.0, math.pi), (line.length, 0.0)):
        x, y, h = line.at(s)
        for row in ROWS[1:]:
            n = max(2, int(math.ceil(math.pi * row / (2.0 * SECTION))))
            for k in range(1, n):
                a = h + outward - math.pi / 2 + math.pi * k / n
                add(x + math.cos(a) * row, y + math.sin(a) * row, 0.8 if row <= SHOULDER else 2.0)
    minx, maxx = min(line.x) - MARGIN, max(line.x) + MARGIN
    miny, maxy = min(line.y) - MARGIN, max(line.y) + MARGIN
    nx, ny = int(math.ceil((maxx - minx) / GRID)), int(math.ceil((maxy - miny) / GRID))
    for j in range(ny + 1):
        for i in range(nx + 1):
            x, y = minx + i * GRID, miny + j * GRID
            if line.nearest(x, y, GRID_CLEAR) is None:
                add(x, y, 2.0)

    ipoints = [(int(round(x * 1000)), int(round(y * 1000))) for x, y in points]
    tris = delaunay(ipoints)

    mesh = Mesh()
    info = []
    for (ix, iy) in ipoints:
        x, y = ix / 1000.0, iy / 1000.0
        z, near = land.height(x, y)
        mesh.vertex(x, y, z)
        info.append(near)
    stream_axis = land.ford
    for a, b, c in tris:
        mesh.tris.append((a, b, c, ground_material(line, land, mesh, info, (a, b, c), stream_axis)))
    ground_tris = len(mesh.tris)

    borders = road_borders(line, mesh, info)
    add_tunnel(mesh, line, land)
    objects = place_objects(line, land)
    trees = add_trees(mesh, line, land, rng, objects)
    rocks = add_rocks(mesh, line, land, rng, objects)
    return line, land, mesh, ground_tris, trees, rocks, objects, borders


def on_road(near):
    """A ground vertex on the road or its shoulder (the ground it carries is driven on)."""
    return near is not None and near[0] <= SHOULDER + 0.05


def road_borders(line, mesh, info):
    """The drivable road's two edges as the ground mesh has them: the vertices on the rim of
    the ground triangles that lie wholly on the road and its shoulders (the road's surfaces,
    and the ford's bed between them), each side in order along the line, as
    {+1 (left) / -1 (right): [(s, x, y, z)]}."""
    rim = {}
    for a, b, c, _ in mesh.tris:
        if not (on_road(info[a]) and on_road(info[b]) and on_road(info[c])):
            continue
        for p, q in ((a, b), (b, c), (c, a)):
            key = (min(p, q), max(p, q))
            rim[key] = rim.get(key, 0) + 1
    vertices = set()
    for (p, q), count in rim.items():
        if count == 1:
            vertices.update((p, q))
    sides = {1.0: [], -1.0: []}
    for v in vertices:
        _, s, lateral = info[v]
        # the road's two ends close the rim across it: those vertices are no side's edge
        if abs(lateral) < SHOULDER - 0.5:
            continue
        x, y, z = mesh.verts[v]
        sides[1.0 if lateral > 0 else -1.0].append((s, x, y, z))
    for side in sides.values():
        side.sort()
    return sides


def ground_material(line, land, mesh, info, tri, stream_axis):
    near = [info[v] for v in tri]
    on = [n is not None and n[0] <= ROAD_HALF + 0.05 for n in near]
    shoulder = [n is not None and n[0] <= SHOULDER + 0.05 for n in near]
    if all(shoulder):
        s = sum(n[1] for n in near) / 3.0
        if abs(s - FORD) <= FORD_FLAT / 2 + FORD_RAMP / 2:
            return MAT["Water"]
        surface = surface_at(s)
        if TUNNEL[0] <= s <= TUNNEL[1]:
            surface = "Gravel"  # dry under the roof
        if all(on):
            return MAT[surface]
        return MAT["Snow" if surface == "Snow" else "Gravel"]
    cx = sum(mesh.verts[v][0] for v in tri) / 3.0
    cy = sum(mesh.verts[v][1] for v in tri) / 3.0
    fx, fy, ux, uy = stream_axis
    along = (cx - fx) * ux + (cy - fy) * uy
    side = -(cx - fx) * uy + (cy - fy) * ux
    if abs(along) < 5.0 and abs(side) < 30.0:
        return MAT["Water"]
    s = min((n[1] for n in near if n is not None), default=None)
    if s is None:
        s = line.coarse_nearest_s(cx, cy)  # away from the road: the land takes the nearest road's look
    return MAT["DeepSnow"] if surface_at(s) == "Snow" else MAT["Grass"]


def add_tunnel(mesh, line, land):
    """Walls and a roof over the road; the roof reaches out to the cutting's sides so
    nothing is left open between them."""
    a, b = TUNNEL
    n = max(1, int(round((b - a) / SECTION)))
    rows = []
    for i in range(n + 1):
        s = a + (b - a) * i / n
        x, y, h = line.at(s)
        nx, ny = -math.sin(h), math.cos(h)
        zr = land.road_z(s)
        roof = zr + TUNNEL_HEIGHT
        reach = []
        for side in (1.0, -1.0):
            d = TUNNEL_HALF
            while d < 40.0 and land.height(x + nx * d * side, y + ny * d * side)[0] < roof:
                d += 0.5
            reach.append(d)
        row = {}
        for side, d in ((1.0, reach[0]), (-1.0, reach[1])):
            wx, wy = x + nx * TUNNEL_HALF * side, y + ny * TUNNEL_HALF * side
            row[(side, "foot")] = mesh.vertex(wx, wy, zr - 0.3)
            row[(side, "top")] = mesh.vertex(wx, wy, roof)
            row[(side, "edge")] = mesh.vertex(x + nx * (d + 0.5) * side, y + ny * (d + 0.5) * side, roof)
        rows.append(row)
    m = MAT["Concrete"]
    for r0, r1 in zip(rows, rows[1:]):
        # walls counter-clockwise seen from the road (left wall on the + side)
        mesh.quad(r0[(1.0, "foot")], r1[(1.0, "foot")], r1[(1.0, "top")], r0[(1.0, "top")], m)
        mesh.quad(r0[(-1.0, "foot")], r0[(-1.0, "top")], r1[(-1.0, "top")], r1[(-1.0, "foot")], m)
        # roof, upper side up: from the right edge over to the left edge
        mesh.quad(r0[(-1.0, "edge")], r1[(-1.0, "edge")], r1[(-1.0, "top")], r0[(-1.0, "top")], m)
        mesh.quad(r0[(-1.0, "top")], r1[(-1.0, "top")], r1[(1.0, "top")], r0[(1.0, "top")], m)
        mesh.quad(r0[(1.0, "top")], r1[(1.0, "top")], r1[(1.0, "edge")], r0[(1.0, "edge")], m)


# Level actors a car can hit: mass (kg, 0 static), box size (m, x along the road), material.
OBJECTS = {
    "Fence": (0, (2.9, 0.12, 1.2), "Wood"),       # rail panels on the outside of village corners
    "StrawBale": (250, (1.2, 1.2, 0.9), "Straw"),  # on the outside of the first hairpin; they move when hit
}


def place_objects(line, land):
    """(kind, number, x, y, ground z, heading) of every level actor a car can hit."""
    objects = []
    for s0, s1, direction, g, radius in line.corners:
        if surface_at(s0) != "Tarmac" or g not in ("2", "3", "4"):
            continue
        outside = -1.0 if direction == "left" else 1.0
        s = s0 - 10.0
        while s < s1 + 10.0:
            objects.append(("Fence", s, SHOULDER + 2.5, outside))
            s += 3.0
    hairpin = next(c for c in line.corners if c[3] == "hairpin")
    outside = -1.0 if hairpin[2] == "left" else 1.0
    for k in range(5):
        objects.append(("StrawBale", hairpin[0] + (hairpin[1] - hairpin[0]) * (0.3 + 0.1 * k), SHOULDER + 1.5, outside))
    placed, counts = [], {}
    for kind, s, off, side in objects:
        x, y, h = line.at(s)
        px, py = x - math.sin(h) * off * side, y + math.cos(h) * off * side
        counts[kind] = counts.get(kind, 0) + 1
        placed.append((kind, counts[kind], px, py, land.height(px, py)[0], h))
    return placed


def clear_of_features(s):
    if TUNNEL[0] - 25 <= s <= TUNNEL[1] + 25:
        return False
    if abs(s - FORD) <= 30:
        return False
    return s >= 40.0


def add_trees(mesh, line, land, rng, objects):
    """Trunks as six-sided posts, 8 m tall, set into the ground. Dense in the forest
    (gravel), sparse by the fields (tarmac) and on the snowy top. Returns each trunk's
    (x, y, ground z, road surface beside it), for the vegetation that shows the trees."""
    trunks = []
    s = 20.0
    while s < line.length - 10:
        surface = surface_at(s)
        gap = {"Tarmac": 30.0, "Gravel": 9.0, "Snow": 18.0}[surface]
        s += gap * (0.6 + 0.8 * rng.random())
        if not clear_of_features(s):
            continue
        x, y, h = line.at(s)
        side = 1.0 if rng.random() < 0.5 else -1.0
        off = 7.0 + 14.0 * rng.random()
        tx, ty = x - math.sin(h) * off * side, y + math.cos(h) * off * side
        near = line.nearest(tx, ty, 7.0)
        if near is not None:
            continue  # too near another stretch of road
        if any((tx - o[2]) ** 2 + (ty - o[3]) ** 2 < 16.0 for o in objects):
            continue  # keep clear of fences and bales
        z, _ = land.height(tx, ty)
        radius = 0.22 + 0.12 * rng.random()
        post(mesh, tx, ty, z - 0.5, z + 8.0, radius, 6, MAT["Wood"])
        trunks.append((tx, ty, z, surface))
    return trunks


def post(mesh, x, y, z0, z1, r, sides, m):
    low = [mesh.vertex(x + r * math.cos(2 * math.pi * k / sides), y + r * math.sin(2 * math.pi * k / sides), z0)
           for k in range(sides)]
    high = [mesh.vertex(x + r * math.cos(2 * math.pi * k / sides), y + r * math.sin(2 * math.pi * k / sides), z1)
            for k in range(sides)]
    for k in range(sides):
        k1 = (k + 1) % sides
        mesh.quad(low[k], low[k1], high[k1], high[k], m)  # outward
    for k in range(1, sides - 1):
        mesh.tris.append((high[0], high[k], high[k + 1], m))


def add_rocks(mesh, line, land, rng, objects):
    """Boulders on the outside of the tighter corners, where a car that runs wide meets them."""
    count = 0
    for s0, s1, direction, g, radius in line.corners:
        if g not in ("hairpin", "1", "2", "3"):
            continue
        outside = -1.0 if direction == "left" else 1.0
        for k in range(3):
            s = s0 + (s1 - s0) * (0.3 + 0.25 * k)
            if not clear_of_features(s):
                continue
            x, y, h = line.at(s)
            off = 6.5 + 2.5 * rng.random()
            rx, ry = x - math.sin(h) * off * outside, y + math.cos(h) * off * outside
            near = line.nearest(rx, ry, 6.0)
            if near is not None or any((rx - o[2]) ** 2 + (ry - o[3]) ** 2 < 16.0 for o in objects):
                continue
            z, _ = land.height(rx, ry)
            size = 0.6 + 0.5 * rng.random()
            boulder(mesh, rx, ry, z, size, rng)
            count += 1
    return count


def boulder(mesh, x, y, z, size, rng):
    """An irregular eight-faced rock, a third of it under the ground."""
    j = lambda: 0.75 + 0.5 * rng.random()
    top = mesh.vertex(x, y, z + size * 1.2 * j())
    bottom = mesh.vertex(x, y, z - size * 0.6)
    ring = [mesh.vertex(x + size * j() * math.cos(k * math.pi / 2), y + size * j() * math.sin(k * math.pi / 2),
                        z + 0.2 * size) for k in range(4)]
    m = MAT["Rock"]
    for k in range(4):
        a, b = ring[k], ring[(k + 1) % 4]
        mesh.tris.append((a, b, top, m))
        mesh.tris.append((b, a, bottom, m))


def check_layout(line):
    """The road never comes near itself except round a hairpin's apex."""
    for i in range(0, len(line.x), 4):
        for j in range(i + 400, len(line.x), 4):
            d = math.hypot(line.x[i] - line.x[j], line.y[i] - line.y[j])
            if d < 60.0:
                fail("road passes within %.0f m of itself at %.0f m and %.0f m" % (d, line.s[i], line.s[j]))


# ---------------------------------------------------------------- writers

def write_mesh(path, mesh, stats):
    with open(path, "w") as f:
        f.write("qormesh 1\n")
        f.write("# Special stage FI_STAGE01: ground, road, tunnel, tree trunks and rocks.\n")
        f.write("# %s. Written by make_stage.py; change that, not this.\n" % stats)
        f.write("materials %d\n" % len(MATERIALS))
        for name, friction, restitution, flags in MATERIALS:
            f.write("material %s %g %g 0x%x\n" % (name, friction, restitution, flags))
        f.write("vertices %d\n" % len(mesh.verts))
        for x, y, z in mesh.verts:
            f.write("%s %s %s\n" % (num(x), num(y), num(z)))
        f.write("triangles %d\n" % len(mesh.tris))
        for a, b, c, m in mesh.tris:
            f.write("%d %d %d %d\n" % (a, b, c, m))


def num(v):
    text = "%.3f" % v
    text = text.rstrip("0").rstrip(".")
    return "0" if text in ("-0", "") else text


def key_points(line):
    start, finish = RUN_UP, line.length - RUN_OFF
    points = [("start", start)]
    for k in range(1, CHECKPOINTS + 1):
        points.append(("checkpoint", start + (finish - start) * k / (CHECKPOINTS + 1)))
    points.append(("finish", finish))
    return points


def write_line(path, line, land):
    with open(path, "w") as f:
        f.write("qorline 1\n")
        f.write("# Centre line of special stage FI_STAGE01. Written by make_stage.py.\n")
        f.write("# Distances are metres along the line from its first point.\n")
        f.write("width %s\n" % num(2 * ROAD_HALF))
        n = int(line.length / LINE_STEP)
        dists = [k * LINE_STEP for k in range(n + 1)]
        if dists[-1] < line.length - 1e-6:
            dists.append(line.length)
        f.write("points %d\n" % len(dists))
        for s in dists:
            x, y, _ = line.at(s)
            f.write("%s %s %s %s\n" % (num(s), num(x), num(y), num(land.road_z(s))))
        for kind, s in key_points(line):
            x, y, _ = line.at(s)
            f.write("%s %s %s %s %s\n" % (kind, num(s), num(x), num(y), num(land.road_z(s))))
        bounds = [start for start, _ in SURFACES[1:]] + [line.length]
        for (start, name), end in zip(SURFACES, bounds):
            f.write("surface %s %s %s\n" % (num(start), num(end), name))
        for s0, s1, direction, g, radius in line.corners:
            f.write("corner %s %s %s %s %s\n" % (num(s0), num(s1), direction, g, num(radius)))
        f.write("feature %s %s jump\n" % (num(CREST - CREST_UP), num(CREST + CREST_DOWN)))
        f.write("feature %s %s ford\n" % (num(FORD - FORD_FLAT / 2 - FORD_RAMP), num(FORD + FORD_FLAT / 2 + FORD_RAMP)))
        f.write("feature %s %s tunnel\n" % (num(TUNNEL[0]), num(TUNNEL[1])))


def quat_z(h):
    return "0 0 %s %s" % (num9(math.sin(h / 2)), num9(math.cos(h / 2)))


def num9(v):
    return ("%.6f" % v).rstrip("0").rstrip(".") if abs(v) > 5e-7 else "0"


def vec(*v):
    return " ".join(num(c) for c in v)


# How the stage's off-road ground looks to the cars: the land beside the road is grass,
# dirt builds up over a minute of driving on the gravel, and the wheels throw brown dust.
SURFACE_SETTINGS = [
    ("OffRoad Surface", "GRASS"),
    ("Grass Color", "0.33 0.45 0.2 1"),
    ("Max Coat Dirt Time", "60"),
    ("Smoke FX Color", "0.62 0.52 0.4 1"),
    ("Smoke Density", "1"),
]
SURFACE_SETTINGS_UID = 10  # below the numbered obstacles, so adding it renumbers nothing
WORLD_PHYSIC_UID = 9   # the same


def write_surface_settings(w):
    w('    <actor name="SurfaceSettings" uid="%d">' % SURFACE_SETTINGS_UID)
    w('      <component type="QorSurfaceLevel">')
    for name, value in SURFACE_SETTINGS:
        w('        <property name="%s" value="%s"/>' % (name, value))
    w("      </component>")
    w("    </actor>")


# The ford's water: the lake trigger's actor sits on the water's surface (the car compares
# its wheels with that height); the physics volume reaches from under the bed to above the
# chassis, and along the road only as far as the water is deep enough to wet the front
# wheels when the body first touches it (a car is told once, as it enters).
FORD_VOLUME_HALF = 8.0   # m along the road from the middle of the ford
FORD_VOLUME_TOP = 1.0    # m above the surface
FORD_VOLUME_BOTTOM = 0.3 # m below the bed


def write_ford_water(w, line, land, uid):
    fx, fy, fh = line.at(FORD)
    surface = land.road_z(FORD) + FORD_WATER
    height = FORD_VOLUME_BOTTOM + FORD_WATER + FORD_VOLUME_TOP
    offset = (FORD_VOLUME_TOP - FORD_WATER - FORD_VOLUME_BOTTOM) / 2
    w('    <actor name="FordWater" uid="%d">' % uid)
    w('      <transform position="%s" rotation="%s"/>' % (vec(fx, fy, surface), quat_z(fh)))
    w('      <component type="RigidBody">')
    w('        <property name="Trigger" value="true"/>')
    w('        <property name="Shape Size" value="%s"/>' % vec(2 * FORD_VOLUME_HALF, 2 * SHOULDER + 6, height))
    w('        <property name="Shape Offset" value="%s"/>' % vec(0, 0, offset))
    w('        <property name="Material" value="Water"/>')
    w("      </component>")
    w('      <component type="QorFXLakeTrigger">')
    w('        <property name="Half Extents" value="%s"/>' % vec(FORD_VOLUME_HALF, SHOULDER + 3, height / 2))
    w("      </component>")
    w('      <component type="QorFXLakeTriggerAction">')
    w('        <property name="Water Color" value="0.42 0.36 0.24 1"/>')
    w("      </component>")
    w("    </actor>")


# Respawn volumes where a car that leaves the road drops away from it: down the stream's
# banks beside the ford and off the crest's steep fall. Each is a box (half sizes along,
# across and up) beside the road on both sides, clear of the road and its shoulder, so a
# car on the road never touches one. A car in one is put back on the road, no penalty.
RESPAWN_VOLUMES = [
    # (name, m along the line, m from the centre to the box's middle, half sizes)
    ("Stream", FORD, 24.0, (14.0, 12.0, 4.0)),
    ("CrestFall", CREST + CREST_DOWN / 2, 28.0, (CREST_DOWN / 2 + 10.0, 14.0, 6.0)),
]
RESPAWN_VOLUME_UID = 9000  # above the numbered obstacles, so adding them renumbers nothing


def write_respawn_volumes(w, line, land):
    uid = RESPAWN_VOLUME_UID
    for name, s, off, (hx, hy, hz) in RESPAWN_VOLUMES:
        x, y, h = line.at(s)
        c, sn = math.cos(h), math.sin(h)
        for side, label in ((1.0, "Left"), (-1.0, "Right")):
            px, py = x - sn * off * side, y + c * off * side
            pz = min(land.road_z(s), land.height(px, py)[0])
            axes = (c * hx, sn * hx, 0.0, -sn * hy, c * hy, 0.0, 0.0, 0.0, hz)
            w('    <actor name="Respawn%s%s" uid="%d">' % (name, label, uid))
            w('      <transform position="%s" axes="%s"/>' % (vec(px, py, pz), " ".join(num9(a) for a in axes)))
            w('      <component type="QorRespawnTriggerAction">')
            w('        <property name="Penalty only" value="false"/>')
            w('        <property name="Penalty time" value="0"/>')
            w("      </component>")
            w("    </actor>")
            uid += 1


# The tunnel's two portals, on the road at its mouths, and the stage's tunnel list naming
# them: a car on the road between the two is in tunnel 0 (its sound echoes off the walls).
TUNNEL_UID = 9100  # above the numbered obstacles, so adding them renumbers nothing
TUNNEL_PORTALS = ("TunnelPortalIn", "TunnelPortalOut")


def write_tunnel(w, line, land):
    for k, (name, s) in enumerate(zip(TUNNEL_PORTALS, TUNNEL)):
        x, y, h = line.at(s)
        w('    <actor name="%s" uid="%d">' % (name, TUNNEL_UID + k))
        w('      <transform position="%s" rotation="%s"/>' % (vec(x, y, land.road_z(s)), quat_z(h)))
        w('      <component type="QorTunnelPortal"/>')
        w("    </actor>")
    w('    <actor name="Tunnels" uid="%d">' % (TUNNEL_UID + len(TUNNEL_PORTALS)))
    w('      <component type="QorTunnel">')
    w('        <property name="Tunnel Portal Start" value="%s"/>' % TUNNEL_PORTALS[0])
    w('        <property name="Tunnel Portal End" value="%s"/>' % TUNNEL_PORTALS[1])
    w("      </component>")
    w("    </actor>")


# Past the finish line the cars are brought to a halt: a volume across the road, from the
# shoulder's edge to beyond it on both sides and from under the road to above the roof,
# switches off the controls of a racing car that drives into it.
STOP_ZONE_AFTER = 40.0   # m from the finish line to the middle of the zone
STOP_ZONE_HALF = 20.0    # m along the road
STOP_ZONE_HEIGHT = 4.0   # m, from 1 m under the road
STOP_ZONE_UID = 9200     # above the numbered obstacles, so adding it renumbers nothing


def write_stop_zone(w, line, land):
    finish = [s for kind, s in key_points(line) if kind == "finish"][0]
    s = finish + STOP_ZONE_AFTER
    x, y, h = line.at(s)
    w('    <actor name="StopCarZone" uid="%d">' % STOP_ZONE_UID)
    w('      <transform position="%s" rotation="%s"/>' % (vec(x, y, land.road_z(s)), quat_z(h)))
    w('      <component type="RigidBody">')
    w('        <property name="Trigger" value="true"/>')
    w('        <property name="Shape Size" value="%s"/>' % vec(2 * STOP_ZONE_HALF, 2 * SHOULDER + 6, STOP_ZONE_HEIGHT))
    w('        <property name="Shape Offset" value="%s"/>' % vec(0, 0, STOP_ZONE_HEIGHT / 2 - 1))
    w("      </component>")
    w('      <component type="QorStopCarTrigger"/>')
    w("    </actor>")


# The co-driver's pace notes (docs/stage.md): one note per corner of the centre line, found
# from its curvature and graded as a co-driver calls it, a call for the crest jump, the ford
# and the finish. The notes go to the stage's own pace-note file; the builder actor holds one
# trigger per note, named after it, LEAD m before the place it announces, so the call comes
# while the car can still brake. Note names sort in stage order (the builder places notes in
# name order when it rebuilds them in the editor).
PACE_NOTES_UID = 9600        # above the numbered obstacles, so adding them renumbers nothing
PACE_NOTE_LEAD = 60.0        # m from a trigger to the place its note announces
PACE_NOTE_MIN_CURVATURE = 1.0 / 400.0  # 1/m: gentler bends are straights to the co-driver
PACE_NOTE_BOX = (1.0, 8.0, 5.0)        # m: trigger box along the road, across it, high
PACE_NOTE_SS = 1             # the stage is its rally's first special
# the evening rally of the sample calendar drives the same stage as its two specials
PACE_NOTE_FILES = [os.path.join("pacenotes", NAME, "ss%d.cfg" % PACE_NOTE_SS),
                   os.path.join("pacenotes", NAME + "_evening", "ss1.cfg"),
                   os.path.join("pacenotes", NAME + "_evening", "ss2.cfg"),
                   os.path.join("pacenotes", "default.cfg")]
# Note table: voice sample and HUD sign of each part of a call.
GRADE_WORDS = {"1": "ONE", "2": "TWO", "3": "THREE", "4": "FOUR", "5": "FIVE", "6": "SIX"}
SIDE_CALLS = {"left": ("LEFT", "L", "Left"), "right": ("RIGHT", "R", "Right")}
FEATURE_CALLS = {
    "Jump": (["JUMP"], ["JUMP"], ["Jump"]),
    "Caution": (["CAUTION"], ["CAUTION"], ["Caution"]),
    "Finish": (["OVER_FINISH"], ["FINISH"], ["Finish"]),
}


def corners_from_curvature(line):
    """(s at the corner's entry, "left"/"right", grade) of every bend of the centre line."""
    found = []
    n = len(line.s)
    curv = [(line.h[i + 1] - line.h[i]) / max(1e-9, line.s[i + 1] - line.s[i]) for i in range(n - 1)]
    i = 0
    while i < n - 1:
        if abs(curv[i]) < PACE_NOTE_MIN_CURVATURE:
            i += 1
            continue
        left = curv[i] > 0
        j = i
        while j < n - 1 and abs(curv[j]) >= PACE_NOTE_MIN_CURVATURE and (curv[j] > 0) == left:
            j += 1
        turn = abs(line.h[j] - line.h[i])
        radius = (line.s[j] - line.s[i]) / max(1e-9, turn)
        found.append((line.s[i], "left" if left else "right", grade(radius, math.degrees(turn))))
        i = j
    return found


def pace_notes(line):
    """[(name, trigger s, sounds, signs, texts)] in stage order."""
    start, finish = RUN_UP, line.length - RUN_OFF
    calls = []
    for s, side, g in corners_from_curvature(line):
        word, sign, text = SIDE_CALLS[side]
        if g == "hairpin":
            calls.append((s, "Hairpin" + text, ["HAIRPIN", word], ["HAIRPIN_" + sign], ["Hairpin " + text.lower()]))
        else:
            calls.append((s, text + g, [word, GRADE_WORDS[g]], [sign, g], [text, g]))
    calls.append((CREST - CREST_UP, "Jump") + FEATURE_CALLS["Jump"])
    calls.append((FORD - FORD_FLAT / 2 - FORD_RAMP, "Caution") + FEATURE_CALLS["Caution"])
    calls.append((finish, "Finish") + FEATURE_CALLS["Finish"])
    calls.sort(key=lambda c: c[0])
    notes = []
    for s, what, sounds, signs, texts in calls:
        at = s - PACE_NOTE_LEAD
        if at <= start or at >= finish:
            fail("the pace note %s at %.0f m has no room for its trigger" % (what, s))
        if notes and at - notes[-1][1] < 5.0:
            fail("the pace notes %s and %s stand %.0f m apart" % (notes[-1][0], what, at - notes[-1][1]))
        notes.append(("N%02d_%s" % (len(notes) + 1, what), at, sounds, signs, texts))
    return notes


def write_pace_note_files(tuning, line):
    notes = pace_notes(line)
    for rel in PACE_NOTE_FILES:
        path = os.path.join(tuning, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write("-- Pace notes of FI_STAGE01's special %d, written by data/levels/fi_stage01/make_stage.py\n"
                    % PACE_NOTE_SS)
            f.write("-- (default.cfg holds the same notes, for the stage loaded outside its rally).\n")
            f.write("PaceNotes = {\n")
            for name, _, sounds, signs, texts in notes:
                f.write("    %s = { Sounds = { %s }, Signs = { %s }, Texts = { %s } },\n" % (
                    name, ", ".join('"%s"' % x for x in sounds), ", ".join('"%s"' % x for x in signs),
                    ", ".join('"%s"' % x for x in texts)))
            f.write("}\n")
    return notes


def write_pace_notes(w, line, land):
    w('    <actor name="PaceNotes" uid="%d">' % PACE_NOTES_UID)
    w('      <component type="QorPaceNotesBuilder">')
    w('        <property name="SS" value="%d"/>' % PACE_NOTE_SS)
    w('        <property name="Spline" value="StageSection"/>')
    w("      </component>")
    for k, (name, s, _, signs, _) in enumerate(pace_notes(line)):
        x, y, h = line.at(s)
        w('      <actor name="%s" uid="%d">' % (name, PACE_NOTES_UID + 1 + k))
        w('        <transform position="%s" rotation="%s"/>' % (vec(x, y, land.road_z(s)), quat_z(h)))
        w('        <component type="RigidBody">')
        w('          <property name="Trigger" value="true"/>')
        w('          <property name="Shape Size" value="%s"/>' % vec(*PACE_NOTE_BOX))
        w('          <property name="Shape Offset" value="%s"/>' % vec(0, 0, PACE_NOTE_BOX[2] / 2 - 1))
        w("        </component>")
        w('        <component type="QorCopilotTrigger"/>')
        w('        <component type="QorCopilotTriggerAction">')
        w('          <property name="Simple Switch Info Distances" value="%s"/>' % vec(*[PACE_NOTE_LEAD] * len(signs)))
        w("        </component>")
        w("      </actor>")
    w("    </actor>")


# Bushes on the shoulder of a few straights (the level's vegetation, docs/levels.md): a car
# that runs wide drives through them and breaks them; a car on the road passes them by. Each
# clump is five bushes over 8 m; a bush's position is its middle, at the height of a car's
# body, where the body meets it.
BUSH_CLUMPS = [(110.0, 1.0), (900.0, -1.0), (1290.0, 1.0), (1470.0, -1.0)]  # (m along the line, +1 left / -1 right)
BUSH_OFFSETS = [3.9, 4.3]   # m from the centre line, alternating: the road's edge and the shoulder
BUSH_HEIGHT = 0.7           # m above the road
BUSH_EFFECT = 3             # the bush break effect
VEGETATION_UID = 9800       # above the numbered obstacles, so adding it renumbers nothing


def write_vegetation(w, line, land):
    values = []
    for s0, side in BUSH_CLUMPS:
        if not clear_of_features(s0) or any(c0 - 20.0 < s1 and s0 < c1 + 20.0
                                            for s1 in [s0 + 8.0] for c0, c1, _, _, _ in line.corners):
            fail("bush clump at %.0f m is not on a clear straight" % s0)
        for k in range(5):
            s = s0 + 2.0 * k
            x, y, h = line.at(s)
            off = BUSH_OFFSETS[k % 2] * side
            values += [x - math.sin(h) * off, y + math.cos(h) * off, land.road_z(s) + BUSH_HEIGHT]
    w('    <actor name="Bushes" uid="%d">' % VEGETATION_UID)
    w('      <component type="GenericInstanceComponent">')
    w('        <property name="Particle Effect" value="%d"/>' % BUSH_EFFECT)
    w('        <property name="Positions" value="%s"/>' % " ".join(num(v) for v in values))
    w("      </component>")
    w("    </actor>")


# The trees over the mesh's trunks, as the level's vegetation (docs/stage.md): one plant type
# per stretch of road. The forest's and the fields' trees are tall spruces; on the snowy top
# they are stunted pines, lower than the trees whose echo a car's sound counts, so that the
# top is open land to the ear as the fields are (where the trees stand too far apart).
TREE_TYPES = [  # (actor, road surface beside the trunk, model height m, scale): 18 m and 9 m tall
    ("Spruces", ("Tarmac", "Gravel"), 9.0, 2.0),
    ("StuntedPines", ("Snow",), 9.0, 1.0),
]
TREES_UID = VEGETATION_UID + 1  # one per type
# The stage's sound settings: the limits of the echo the roadside trees give a car's sound.
STAGE_SOUND_UID = 9700          # above the numbered obstacles, so adding it renumbers nothing
MIN_TREES_REVERB = 0.0
MAX_TREES_REVERB = 1.0
# Its ambience (docs/sound-banks.md): the Finnish forest by day (the night and rain ambiences
# replace it by the race's hour and weather) and the distant cars, heard from the forest
# beside the start where the cars wait, within the sounds' 500 m reach.
AMBIENCE_BANK = "AmbFinland"            # DATA:/SOUNDS/AmbFinland.bank
AMBIENCE_EVENT = "FX/Ambiences/Finland/Forest"
AMBIENCE_SIDE = 40.0                    # m left of the start line, in the trees
AMBIENCE_RISE = 5.0                     # m above the road


def write_trees(w, trees):
    for k, (name, surfaces, height, scale) in enumerate(TREE_TYPES):
        values = []
        for x, y, z, surface in trees:
            if surface in surfaces:
                values += [x, y, z]  # the trunk's foot
        w('    <actor name="%s" uid="%d">' % (name, TREES_UID + k))
        w('      <component type="GenericInstanceComponent">')
        w('        <property name="Model Height" value="%s"/>' % num(height))
        w('        <property name="Scale" value="%s"/>' % num(scale))
        w('        <property name="Positions" value="%s"/>' % " ".join(num(v) for v in values))
        w("      </component>")
        w("    </actor>")


def write_stage_sound(w, line, land):
    s = key_points(line)[0][1]
    x, y, h = line.at(s)
    x, y = x - math.sin(h) * AMBIENCE_SIDE, y + math.cos(h) * AMBIENCE_SIDE
    w('    <actor name="StageSound" uid="%d">' % STAGE_SOUND_UID)
    w('      <transform position="%s" rotation="%s"/>' % (vec(x, y, land.road_z(s) + AMBIENCE_RISE), quat_z(h)))
    w('      <component type="QorRallySound">')
    w('        <property name="Event Bank" value="%s"/>' % AMBIENCE_BANK)
    w('        <property name="Event" value="%s"/>' % AMBIENCE_EVENT)
    w('        <property name="Min Trees Reverb" value="%s"/>' % num(MIN_TREES_REVERB))
    w('        <property name="Max Trees Reverb" value="%s"/>' % num(MAX_TREES_REVERB))
    w("      </component>")
    w("    </actor>")


# The race: the route along the centre line (its racing line, one section from the first
# point to the last), the starting grid behind the start line, a portal at the start mark,
# one at each checkpoint mark and one at the finish, the race path naming them in driving
# order with the grid, the route and the fences, and the race itself.
# The race holds the cars on the grid from the level's start until a countdown.
COUNTDOWN_SOUNDS = ["FX/Common/Race/CountdownBeep", "FX/Common/Race/StartSignal"]  # in Common.bank
STRAW_BALE_SOUND = "FX/Common/Impact/ImpactFoliage"  # in Common.bank
RACE_UID = 9300          # above the numbered obstacles, so adding them renumbers nothing
ROUTE_POINT_UID = 20000  # the route's control points, one per centre-line point
GRID_SLOTS = 4           # start positions, one behind the other
GRID_FIRST = 4.0         # m from the start line back to the first position (a car's length)
GRID_GAP = 7.0           # m between two positions
GATE_HALF_WIDTH = 8.0    # m: across the road and its shoulders, with a margin
GATE_HALF_HEIGHT = 3.0   # m: from 2 m under the road to 4 m over it
GATE_RISE = 1.0          # m from the road to the gate's middle
GATE_DEPTH = 16.0        # m along the road of the trigger box round the gate
# An eight-car start: a second column beside the first four positions, across the road.
GRID_BESIDE = -2.4       # m from the centre line (+ left): the second column, on the right half
GRID_BESIDE_UID = 9330   # above the race's own numbers, so adding the column renumbers nothing
# The rubber band of the AI cars: (gap to the player's car in m, factor, AI factor) per row.
CATCH_UP_ROWS = [(50, 0, 0.05), (100, 0, 0.1), (200, 0, 0.2), (300, 0, 0.3), (500, 0, 0.4)]


def grid_positions(line):
    """m along the line of each start position, the first nearest the start line."""
    start = [s for kind, s in key_points(line) if kind == "start"][0]
    return [start - GRID_FIRST - GRID_GAP * k for k in range(GRID_SLOTS)]


def portal_names():
    names = ["StartLine"]
    names += ["CheckPoint%02d" % k for k in range(1, CHECKPOINTS + 1)]
    return names + ["FinishLine"]


def route_points(line):
    n = int(line.length / LINE_STEP)
    dists = [k * LINE_STEP for k in range(n + 1)]
    if dists[-1] < line.length - 1e-6:
        dists.append(line.length)
    return dists


def gate_axes(h):
    """A gate's scaled axes: across the road, back along it (its normal side is where the
    cars come from), up."""
    c, sn = math.cos(h), math.sin(h)
    axes = (-sn * GATE_HALF_WIDTH, c * GATE_HALF_WIDTH, 0.0, -c, -sn, 0.0, 0.0, 0.0, GATE_HALF_HEIGHT)
    return " ".join(num9(a) for a in axes)


def write_race(w, line, land, fences):
    uid = RACE_UID
    # the route and its racing line
    w('    <actor name="Multipath" uid="%d">' % uid)
    w('      <component type="Va2MultiPath">')
    w('        <property name="FirstSection" value="StageSection"/>')
    w('        <property name="Loop" value="false"/>')
    w("      </component>")
    w('      <actor name="StageSection" uid="%d">' % (uid + 1))
    w('        <component type="Va2MultiPathSection"/>')
    w('        <component type="Va2FastPathComp">')
    w('          <property name="Loop" value="false"/>')
    w("        </component>")
    for k, s in enumerate(route_points(line)):
        x, y, _ = line.at(s)
        w('        <actor name="RoutePoint%04d" uid="%d">' % (k, ROUTE_POINT_UID + k))
        w('          <transform position="%s"/>' % vec(x, y, land.road_z(s)))
        w("        </actor>")
    w("      </actor>")
    w("    </actor>")
    # the starting grid, facing down the road like the car
    w('    <actor name="StartGrid" uid="%d">' % (uid + 2))
    w('      <component type="Va2StartRace"/>')
    for k, s in enumerate(grid_positions(line)):
        x, y, h = line.at(s)
        w('      <actor name="StartPos%02d" uid="%d">' % (k + 1, uid + 3 + k))
        w('        <transform position="%s" rotation="%s"/>' % (vec(x, y, land.road_z(s) + CAR_HEIGHT), quat_z(h + math.pi / 2)))
        w('        <component type="Va2StartPos">')
        w('          <property name="Id" value="%d"/>' % (k + 1))
        w("        </component>")
        w("      </actor>")
    for k, s in enumerate(grid_positions(line)):
        x, y, h = line.at(s)
        bx, by = x - math.sin(h) * GRID_BESIDE, y + math.cos(h) * GRID_BESIDE
        w('      <actor name="StartPos%02d" uid="%d">' % (GRID_SLOTS + k + 1, GRID_BESIDE_UID + k))
        w('        <transform position="%s" rotation="%s"/>' % (vec(bx, by, land.road_z(s) + CAR_HEIGHT), quat_z(h + math.pi / 2)))
        w('        <component type="Va2StartPos">')
        w('          <property name="Id" value="%d"/>' % (GRID_SLOTS + k + 1))
        w("        </component>")
        w("      </actor>")
    w("    </actor>")
    uid += 3 + GRID_SLOTS
    # the portals at the centre line's marks
    kinds = {"start": ("StartLine", "Both"), "checkpoint": ("CheckPoint", "Both"), "finish": ("EndLine", "Normal")}
    for name, (kind, s) in zip(portal_names(), key_points(line)):
        x, y, h = line.at(s)
        action, side = kinds[kind]
        w('    <actor name="%s" uid="%d">' % (name, uid))
        w('      <transform position="%s" axes="%s"/>' % (vec(x, y, land.road_z(s) + GATE_RISE), gate_axes(h)))
        w('      <component type="RigidBody">')
        w('        <property name="Trigger" value="true"/>')
        # the body's box is in the actor's scaled axes: 2 x 2 units is the gate itself
        w('        <property name="Shape Size" value="%s"/>' % vec(2.5, GATE_DEPTH, 2.5))
        w("      </component>")
        w('      <component type="Va2PortalTrigger">')
        w('        <property name="Type" value="Vertical"/>')
        w('        <property name="Side" value="%s"/>' % side)
        w("      </component>")
        w('      <component type="Va2PortalAction">')
        w('        <property name="Race" value="Race"/>')
        w('        <property name="Type" value="%s"/>' % action)
        w("      </component>")
        w("    </actor>")
        uid += 1
    w('    <actor name="RacePath" uid="%d">' % uid)
    w('      <component type="Va2RacePath">')
    w('        <property name="CheckPoints" value="%s"/>' % ";".join(portal_names()))
    w('        <property name="StartActors" value="StartGrid"/>')
    w('        <property name="Paths" value="Multipath"/>')
    w('        <property name="Feinces" value="%s"/>' % ";".join(fences))
    w('        <property name="AiPaths" value="%s"/>' % ";".join(name for name, _ in AI_LINES))
    w("      </component>")
    w("    </actor>")
    w('    <actor name="Race" uid="%d">' % (uid + 1))
    w('      <component type="QorRace">')
    w('        <property name="NbLaps" value="1"/>')
    w('        <property name="NbCheckPoints" value="%d"/>' % CHECKPOINTS)
    w('        <property name="Path" value="RacePath"/>')
    w("      </component>")
    # the countdown's sounds, in the order the race reads them: the beep, the start signal
    w('      <component type="BankSound">')
    w('        <property name="Sounds" value="%s"/>' % ";".join(COUNTDOWN_SOUNDS))
    w("      </component>")
    w('      <component type="Va2CatchUp">')
    w('        <property name="Activate" value="true"/>')
    for i, (distance, factor, ai_factor) in enumerate(CATCH_UP_ROWS):
        w('        <property name="Distance%d" value="%s"/>' % (i, num(distance)))
        w('        <property name="Factor%d" value="%s"/>' % (i, num(factor)))
        w('        <property name="AIFactor%d" value="%s"/>' % (i, num(ai_factor)))
    w("      </component>")
    w("    </actor>")
    # the in-race display: it runs the countdown that lets the cars go
    w('    <actor name="Hud" uid="%d">' % (uid + 2))
    w('      <component type="QorHUD"/>')
    w("    </actor>")


# The AI: three racing lines along the road (the centre line and 1.2 m either side of it),
# from just behind the grid through the finish to the end of the run-off, each with the
# road's edges as its left and right borders (the same edges serve as the common borders),
# and the AI's manager with its default settings and its forecaster. The lines' control
# points ride half a metre over the road, every 9 m on the straights and closer in the
# tighter corners. Each line carries the editor's border generator, set up for this road:
# its borders are the edges of the ground the three road surfaces cover (Tarmac, Gravel,
# Snow: the road and its shoulders), and the borders written here are that rim of the
# mesh, read off the ground triangles that lie on the road and its shoulders.
AI_LINES = [("AIPath1", 0.0), ("AIPath2", 1.2), ("AIPath3", -1.2)]  # (name, m + left of the centre line)
AI_RISE = 0.5             # m from the road to a line's control points
AI_STEP = 9.0             # m between control points on the straights
AI_CORNER_STEP = 0.35     # of a corner's radius: the spacing round it (at least 3 m)
AI_BEHIND_GRID = 2.0      # m the lines begin behind the last start position
AI_UID = 9400             # the line, border and manager actors
AI_POINT_UID = 30000      # their points, past the route's
ROAD_SURFACE_IDS = "Tarmac;Gravel;Snow"
BORDER_TOLERANCE = 0.05   # m: a rim vertex this near the straight between its neighbours is left out
BORDER_MAX_GAP = 12.0     # m between two border points at most
# The forecaster's settings, as its property names read them.
FORECASTER = [
    ("Forecast time", 0.5), ("Borders range", 1.5), ("Borders weight", 1), ("Attractive range", 2),
    ("Attractive weight", 1), ("Obstacle range", 2), ("Obstacle weight", 1), ("Vehicle range", 2.5),
    ("Vehicle weight", 1.5), ("Forecast capsule length", 4), ("Forecast capsule width", 1),
]


def ai_line_distances(line):
    """m along the centre line of the AI lines' control points."""
    s = min(grid_positions(line)) - AI_BEHIND_GRID
    dists = []
    while s < line.length - 1e-6:
        dists.append(s)
        step = AI_STEP
        for s0, s1, _, _, radius in line.corners:
            if s0 - 10.0 <= s + step and s <= s1 + 10.0:
                step = min(step, max(3.0, AI_CORNER_STEP * radius))
        s += step
    if line.length - dists[-1] < 2.0:
        dists.pop()
    dists.append(line.length)
    return dists


def simplify(points):
    """Drops the points of a polyline that lie within BORDER_TOLERANCE of the straight
    between the points kept either side, keeping at most BORDER_MAX_GAP m between two."""
    keep = [points[0]]
    start = 0
    i = 2
    while i < len(points):
        a, b = points[start], points[i]
        ok = math.hypot(b[1] - a[1], b[2] - a[2]) <= BORDER_MAX_GAP
        for p in points[start + 1:i] if ok else ():
            if segment_distance(p, a, b) > BORDER_TOLERANCE:
                ok = False
                break
        if not ok:
            start = i - 1
            keep.append(points[start])
        i += 1
    keep.append(points[-1])
    return keep


def segment_distance(p, a, b):
    """3D distance from point p to the segment a-b (tuples of s, x, y, z)."""
    d = [b[k] - a[k] for k in (1, 2, 3)]
    e = [p[k] - a[k] for k in (1, 2, 3)]
    ll = sum(c * c for c in d)
    t = min(1.0, max(0.0, sum(d[k] * e[k] for k in range(3)) / ll)) if ll > 0 else 0.0
    return math.sqrt(sum((e[k] - d[k] * t) ** 2 for k in range(3)))


AI_SETTINGS = [("Speed control min speed", 5.0), ("Min forecast dist", 8.0), ("Forecast time", 0.65)]


def write_ai(w, line, land, borders):
    uid = [AI_UID]
    point_uid = [AI_POINT_UID]

    def path_actor(name, points, loop, generator):
        w('    <actor name="%s" uid="%d">' % (name, uid[0]))
        uid[0] += 1
        w('      <component type="Va2FastPathComp">')
        w('        <property name="Loop" value="%s"/>' % ("true" if loop else "false"))
        w("      </component>")
        if generator:
            w('      <component type="Va2BorderGenerator">')
            w('        <property name="Collisions mesh" value="Ground"/>')
            w('        <property name="Road surfaces Id" value="%s"/>' % ROAD_SURFACE_IDS)
            w("      </component>")
        for k, (x, y, z) in enumerate(points):
            w('      <actor name="%s_%d" uid="%d">' % (name, k, point_uid[0]))
            w('        <transform position="%s"/>' % vec(x, y, z))
            w("      </actor>")
            point_uid[0] += 1
        w("    </actor>")

    dists = ai_line_distances(line)
    for name, offset in AI_LINES:
        points = []
        for s in dists:
            x, y, h = line.at(s)
            points.append((x - math.sin(h) * offset, y + math.cos(h) * offset, land.road_z(s) + AI_RISE))
        path_actor(name, points, False, True)
    # the borders reach a little past both ends of the lines
    first, last = dists[0] - 5.0, dists[-1] + 5.0
    edges = {}
    for side, label in ((1.0, "Left"), (-1.0, "Right")):
        rim = [p for p in borders[side] if first <= p[0] <= last]
        edges[label] = [(x, y, z) for _, x, y, z in simplify(rim)]
    # open curves: the stage's road does not close, and a looped border's closing stretch
    # would cross the road and push the cars off a wall that is not there
    for name, _ in AI_LINES:
        for label in ("Left", "Right"):
            path_actor("%s_%s" % (name, label), edges[label], False, False)
    for label in ("Left", "Right"):
        path_actor("CommonPathBorder%s" % label, edges[label], False, False)

    w('    <actor name="AiMgr" uid="%d">' % uid[0])
    # the AI's own tuning for this stage: its speed planning looks ahead over the whole
    # braking (down to 5 km/h rather than 20), in the hairpins it aims 8 m ahead (20 m cut the
    # 12 m bends across their inside), and at speed a little further (0.65 s rather than 0.55:
    # fewer late brakings into the fast bends that end on the snow)
    w('      <component type="Va2AISettings">')
    for name, value in AI_SETTINGS:
        w('        <property name="%s" value="%s"/>' % (name, num(value)))
    w("      </component>")
    w('      <component type="Va2ForeCaster">')
    for name, value in FORECASTER:
        w('        <property name="%s" value="%s"/>' % (name, num(value)))
    w("      </component>")
    w('      <component type="Va2AiMgr"/>')
    w("    </actor>")


CAMERA_UID = 9500   # the cameras' actors, above the numbered obstacles

# Chase set-ups (children of the camera-mode manager), cycled by the camera button in the
# order of their ids: angles in degrees, distances in metres. The springs are near critical
# damping (sponginess about twice the square root of the elasticity) so the camera settles
# behind the car without swinging.
CHASE_CAMERAS = [
    # name, id, (pitch target, elasticity, sponginess, max extent), (yaw ...), (distance ...),
    # normal and boosted field of view, change and restore delays, target offset
    ("ChaseNear", 0, (11.0, 60.0, 15.0, 12.0), (0.0, 90.0, 19.0, 35.0), (6.0, 50.0, 14.0, 2.5),
     65.0, 75.0, 0.5, 1.0, (0.0, 0.0, 0.9)),
    ("ChaseFar", 1, (14.0, 50.0, 14.0, 12.0), (0.0, 70.0, 17.0, 35.0), (8.5, 40.0, 12.5, 3.0),
     60.0, 70.0, 0.5, 1.0, (0.0, 0.0, 1.0)),
]
# Fixed views on a sphere around the car: distance (m), yaw (rad: 0 in front of the car, pi
# behind, pi/2 on its left), pitch (rad from the car's up axis); offset point in the car's frame.
VIEW_CAMERAS = [
    ("Rear", 7.0, math.pi, 1.2),
    ("Left", 6.0, math.pi / 2, 1.3),
    ("Right", 6.0, -math.pi / 2, 1.3),
    ("Front", 7.0, 0.0, 1.2),
    ("Up", 14.0, math.pi, 0.25),
]
VIEW_OFFSET = (0.0, 0.0, 0.8)
# Trackside cameras of the replay director: m along the line, side (+1 left of the road),
# m from the centre line, m above the road, m of line either side where the camera films.
SCENARIC_CAMERAS = [
    (RUN_UP + 60.0, 1.0, 11.0, 4.0, 50.0),
    (CREST + 25.0, -1.0, 12.0, 3.0, 45.0),
    (FORD, 1.0, 13.0, 3.0, 40.0),
    (TUNNEL[1] + 45.0, -1.0, 10.0, 4.0, 40.0),
]
SCENARIC_BEFORE_FINISH = (40.0, 1.0, 11.0, 4.0, 45.0)
END_CAMERA = (25.0, -1.0, 10.0, 3.5)  # after the finish line: m along, side, m aside, m up


def write_cameras(w, line, land):
    uid = CAMERA_UID
    w('    <actor name="Cameras" uid="%d">' % uid)
    # the cameras follow the player's car, spawned before the level's components start
    w('      <component type="QorCameraModeMgr">')
    w('        <property name="Target" value="PlayerCarActor_0"/>')
    w('      </component>')
    for k, (name, cid, pitch, yaw, dist, fov, boosted, change, restore, offset) in enumerate(CHASE_CAMERAS):
        w('      <actor name="%s" uid="%d">' % (name, uid + 1 + k))
        w('        <component type="Va2SpringCamera">')
        for label, spring in (("Pitch", pitch), ("Yaw", yaw), ("Distance", dist)):
            for key, value in zip(("Target Value", "Elasticity", "Sponginess", "MaxExtent"), spring):
                w('          <property name="%s %s" value="%s"/>' % (label, key, num(value)))
        w('          <property name="Focale normale" value="%s"/>' % num(fov))
        w('          <property name="Focale boosted" value="%s"/>' % num(boosted))
        w('          <property name="Focale change delay" value="%s"/>' % num(change))
        w('          <property name="Focale restore delay" value="%s"/>' % num(restore))
        w('          <property name="Camera target offset" value="%s"/>' % vec(*offset))
        w('          <property name="CameraId" value="%d"/>' % cid)
        w("        </component>")
        w("      </actor>")
    for k, (name, dist, yaw, pitch) in enumerate(VIEW_CAMERAS):
        w('      <actor name="%s" uid="%d">' % (name, uid + 10 + k))
        w('        <component type="Va2ViewCamera">')
        w('          <property name="Offset" value="%s"/>' % vec(*VIEW_OFFSET))
        w('          <property name="Distance" value="%s"/>' % num(dist))
        w('          <property name="Yaw" value="%s"/>' % num(yaw))
        w('          <property name="Pitch" value="%s"/>' % num(pitch))
        w("        </component>")
        w("      </actor>")
    w("    </actor>")

    def beside(s, side, aside, up):
        x, y, h = line.at(s)
        # the road's left is its heading turned a quarter to the left
        return x - math.sin(h) * aside * side, y + math.cos(h) * aside * side, land.road_z(s) + up, h

    finish = line.length - RUN_OFF
    w('    <actor name="ScenaricCameras" uid="%d">' % (uid + 20))
    w('      <component type="QorScenaricCameraMgr">')
    w('        <property name="MinTimeRandom" value="5"/>')
    w('        <property name="MaxTimeRandom" value="10"/>')
    w("      </component>")
    cams = SCENARIC_CAMERAS + [(finish - SCENARIC_BEFORE_FINISH[0],) + SCENARIC_BEFORE_FINISH[1:]]
    for k, (s, side, aside, up, reach) in enumerate(cams):
        x, y, z, h = beside(s, side, aside, up)
        w('      <actor name="TrackCam%02d" uid="%d">' % (k + 1, uid + 21 + k))
        # facing the road (the camera's -Y toward the centre line)
        w('        <transform position="%s" rotation="%s"/>' % (vec(x, y, z), quat_z(h + (0.0 if side > 0 else math.pi))))
        w('        <component type="Va2ScenaricCamera">')
        w('          <property name="Trigger Range" value="%s"/>' % num(reach))
        w("        </component>")
        w("      </actor>")
    w("    </actor>")

    s_end, side, aside, up = END_CAMERA
    x, y, z, h = beside(finish + s_end, side, aside, up)
    w('    <actor name="EndCam" uid="%d">' % (uid + 40))
    w('      <transform position="%s" rotation="%s"/>' % (vec(x, y, z), quat_z(h)))
    w('      <component type="QMUCameraFixed">')
    w('        <property name="Fov" value="40"/>')
    w("      </component>")
    w("    </actor>")


# The stage's respawn checker: a car thrown far above the land (out of the world) is put back
# on the road. Lying on its roof, stuck, or off the course are the car's own recovery rules
# (docs/race.md), so the checker's upside-down rule stays off; so does its sea level, which
# cannot go below 0 m while this stage's road dips under it.
RESPAWN_CHECKER_UID = 9900  # above the numbered obstacles, so adding it renumbers nothing
CEILING_ABOVE_ROAD = 150.0    # m over the road's highest point


def write_respawn_checker(w, line, land):
    w('    <actor name="RespawnChecker" uid="%d">' % RESPAWN_CHECKER_UID)
    w('      <component type="Va2RespawnChecker">')
    w('        <property name="Respawn when under sea level" value="false"/>')
    w('        <property name="Respawn when upside down" value="false"/>')
    w('        <property name="Respawn when in hyperspace" value="true"/>')
    w('        <property name="Hyperspace height" value="%s"/>' % num(max(land.road) + CEILING_ABOVE_ROAD))
    w("      </component>")
    w("    </actor>")


# The level's cube map (the sky the cars' paint reflects), a stand-in texture written beside
# the level.
CUBE_MAP_UID = 9901
CUBE_MAP_FILE = NAME.lower() + "_cubemap.ptx"


def write_cube_map(w):
    with open(os.path.join(HERE, CUBE_MAP_FILE), "w") as f:
        f.write("texture 64 64\n")
    w('    <actor name="LevelCubeMap" uid="%d">' % CUBE_MAP_UID)
    w('      <component type="Va2LevelCubeMap">')
    w('        <property name="CubeMap" value="DATA:/LEVELS/%s/%s"/>' % (NAME.upper(), CUBE_MAP_FILE.upper()))
    w("      </component>")
    w("    </actor>")


# The start arch over the road just past the start line: its two banners (one a side) are
# the textures an online event may brand with its own picture (the sample event names them,
# docs/weekly-event.md). A model node file with a material per banner, each naming a
# stand-in texture written beside the level; nothing of it is solid.
START_ARCH_UID = 9902
START_ARCH_AFTER = 15.0  # m past the start line
START_ARCH_HEIGHT = 5.0  # m, the banners over the road
START_ARCH_BANNERS = ["banner_arch_01", "banner_arch_02"]  # the side facing the start, then the far side


def write_start_arch(w, line, land):
    folder = NAME.lower()
    for banner in START_ARCH_BANNERS:
        with open(os.path.join(HERE, banner + ".ptx"), "w") as f:
            f.write("texture 512 128\n")
        with open(os.path.join(HERE, banner + ".pma"), "w") as f:
            f.write("# A banner of the start arch; an online event may show its picture on it.\n")
            f.write("# Written by make_stage.py: edit the script, not this file.\n")
            f.write("EFFECT BANNER\n")
            f.write("TEXTURE Diffuse levels/%s/%s.ptx\n" % (folder, banner))
    with open(os.path.join(HERE, "start_arch.mdl"), "w") as f:
        f.write("# The start arch of special stage %s (format: docs/model-nodes.md); written by\n" % NAME.upper())
        f.write("# make_stage.py. Metres in the arch's frame: the road ahead is -Y, up is +Z.\n")
        f.write("Arch - 0 0 0\n")
        for k, banner in enumerate(START_ARCH_BANNERS):
            side = 0.1 if k == 0 else -0.1
            f.write("Banner_%02d Arch 0 %s %s MATERIALS levels/%s/%s.pma\n" % (
                k + 1, num(side), num(START_ARCH_HEIGHT), folder, banner))
    s = key_points(line)[0][1] + START_ARCH_AFTER
    x, y, h = line.at(s)
    w('    <actor name="StartArch" uid="%d">' % START_ARCH_UID)
    w('      <transform position="%s" rotation="%s"/>' % (vec(x, y, land.road_z(s)), quat_z(h + math.pi / 2)))
    w('      <component type="Brenmor::GameServices::Mesh">')
    w('        <property name="Model" value="levels/%s/start_arch.mdl"/>' % folder)
    w("      </component>")
    w("    </actor>")


def write_level(path, line, land, objects, borders, trees):
    out = []
    w = out.append
    w('<?xml version="1.0" encoding="utf-8"?>')
    w("<!-- Special stage FI_STAGE01 (docs/stage.md), written by make_stage.py. The ground mesh")
    w("     holds the road, the land, the tunnel, tree trunks and rocks; the fences, the straw bales")
    w("     and the ford's water are actors. -->")
    w('<level name="FI_STAGE01">')
    w('  <actor name="World" uid="1">')
    w('    <actor name="Ground" uid="2">')
    w('      <transform position="0 0 0"/>')
    w('      <component type="RigidBody">')
    w('        <property name="Shape" value="3"/>')
    w('        <property name="Mesh File" value="DATA:/LEVELS/FI_STAGE01/FI_STAGE01.QMESH"/>')
    w("      </component>")
    # the ground is the stage's terrain: the cars' sound finds the roadside trees only on a terrain
    w('      <component type="HeightmapComponent"/>')
    w("    </actor>")
    uid = [10]

    def next_uid():
        uid[0] += 1
        return uid[0]

    write_surface_settings(w)
    # the world physics the cars' tyres are set up against: the game's ten surfaces with their
    # grip and drag, from the shared prefab (the mesh's Tarmac, Gravel, Snow, Grass, DeepSnow and
    # Water are those surfaces' materials, found by name)
    w('    <actor name="WorldPhysic" uid="%d" prefab="DATA:/PREFABS/WORLD_PHYSIC.PPF"/>' % WORLD_PHYSIC_UID)

    write_ford_water(w, line, land, next_uid())
    write_respawn_volumes(w, line, land)
    # the route first: the tunnel finds its stretch of the racing line as it starts
    fences = ["%s%03d" % (kind, k) for kind, k, _, _, _, _ in objects if kind == "Fence"]
    write_race(w, line, land, fences)
    # the AI after the race: the race hands the AI its racing lines as it starts
    write_ai(w, line, land, borders)
    write_cameras(w, line, land)
    write_tunnel(w, line, land)
    write_stop_zone(w, line, land)
    write_pace_notes(w, line, land)
    write_vegetation(w, line, land)
    write_trees(w, trees)
    write_stage_sound(w, line, land)
    write_respawn_checker(w, line, land)
    write_cube_map(w)
    write_start_arch(w, line, land)

    for kind, k, px, py, z, h in objects:
        w('    <actor name="%s%03d" uid="%d">' % (kind, k, next_uid()))
        w('      <transform position="%s" rotation="%s"/>' % (vec(px, py, z + OBJECTS[kind][1][2] / 2), quat_z(h)))
        w('      <component type="RigidBody">')
        if OBJECTS[kind][0]:
            w('        <property name="Dynamic" value="true"/>')
            w('        <property name="Mass" value="%s"/>' % num(OBJECTS[kind][0]))
        w('        <property name="Shape Size" value="%s"/>' % vec(*OBJECTS[kind][1]))
        w('        <property name="Material" value="%s"/>' % OBJECTS[kind][2])
        w("      </component>")
        if kind == "Fence":
            w('      <component type="Va2ActorPath"/>')  # the race path's fences: standing for the race
        if kind == "StrawBale":
            # a bale knocked about is heard, and stands again where it was at every restart
            w('      <component type="Va2RigidbodyElement">')
            w('        <property name="Collision sound gain" value="0.8"/>')
            w('        <property name="Sound min distance" value="5"/>')
            w('        <property name="Sound max distance" value="60"/>')
            w("      </component>")
            # its collision sound is the bank's first: straw thumps like foliage
            w('      <component type="BankSound">')
            w('        <property name="Sounds" value="%s"/>' % STRAW_BALE_SOUND)
            w("      </component>")
        w("    </actor>")
    w("  </actor>")
    sx, sy, sh = line.at(RUN_UP)
    cx, cy = sx - math.cos(sh) * 20.0, sy - math.sin(sh) * 20.0
    w('  <actor name="StageCamera" uid="3">')
    w('    <transform position="%s" rotation="%s"/>' % (vec(cx, cy, land.road_z(RUN_UP) + 6.0), quat_z(sh - math.pi / 2)))
    w("  </actor>")
    # no car: the race manager spawns the player's car on the grid's first position
    w("</level>")
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")


def main():
    line, land, mesh, ground_tris, trees, rocks, objects, borders = build()
    longest = 0.0
    for a, b, c, _ in mesh.tris[:ground_tris]:
        for p, q in ((a, b), (b, c), (c, a)):
            pa, pb = mesh.verts[p], mesh.verts[q]
            longest = max(longest, math.hypot(pa[0] - pb[0], pa[1] - pb[1]))
    steepest = 0.0
    for i in range(1, len(land.road)):
        steepest = max(steepest, abs(land.road[i] - land.road[i - 1]) / (line.s[i] - line.s[i - 1]))
    points = key_points(line)
    stage = points[-1][1] - points[0][1]
    stats = "%.0f m start to finish, %d ground triangles, longest ground edge %.1f m" % (
        stage, ground_tris, longest)
    write_mesh(os.path.join(HERE, NAME + ".qmesh"), mesh, stats)
    write_line(os.path.join(HERE, NAME + ".qline"), line, land)
    write_level(os.path.join(HERE, NAME + ".plm"), line, land, objects, borders, trees)
    notes = write_pace_note_files(os.path.join(HERE, "..", "..", "tuning", "factories"), line)
    print("stage %.0f m (road %.0f m), %d vertices, %d triangles (%d ground), %d trees, %d rocks" % (
        stage, line.length, len(mesh.verts), len(mesh.tris), ground_tris, len(trees), rocks))
    print("longest ground edge %.1f m, steepest road grade %.1f %%" % (longest, 100 * steepest))
    print("%d pace notes" % len(notes))


if __name__ == "__main__":
    main()
