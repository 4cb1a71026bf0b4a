#!/usr/bin/env python3
"""Writes contour_tri_reference_table.inc, the reference of
contour_tri_test.cpp: random scattered points with a smooth value at each,
their Delaunay triangles (matplotlib.tri, counter-clockwise, indices from
0), contour levels, and for each level

- the lines of matplotlib's triangle contour generator (what tricontour
  draws), with whether each line is closed;
- the area of the region where the value, interpolated linearly over each
  triangle, is at or above the level.

Run from this folder after changing the cases:
    /usr/bin/python3 contour_tri_reference.py > contour_tri_reference_table.inc

A case with missing values (NaN) follows; the reference generator then
masks every triangle with a missing corner, as the following stops there.
Its areas are not used (FILL drops the paths that end at missing points).

A second table, kTriPieceCases, holds triangulations given as triangle
lists that Delaunay would not make: a ring of triangles around a hole, and
two separate patches with a point in no triangle.

Both sides interpolate linearly along triangle edges and triangles have no
saddles, so the lines must agree to rounding. The levels lie above the
smallest value on the boundary of the triangulation, so no frame polygon
around the whole triangulation is made with FILL.
"""
import matplotlib
import numpy as np
from matplotlib import _tri
from matplotlib.tri import Triangulation

SIZES = [12, 40, 90]
# Points whose value is missing (NaN) in an extra case of 90 points: the
# reference leaves out every triangle that touches one.
MISSING = [3, 17, 42, 60, 77]
LEVELS_PER_CASE = 3


def scattered(rng, n):
    x = rng.uniform(0, 10, n)
    y = rng.uniform(0, 8, n)
    z = np.zeros(n)
    for _ in range(3):
        cx, cy, w = rng.uniform(0, 10), rng.uniform(0, 8), rng.uniform(2, 4)
        z += rng.uniform(-2, 2) * np.exp(-((x - cx) ** 2 + (y - cy) ** 2) / w**2)
    return x, y, z


def boundary_points(triangles):
    edges = {}
    for t in triangles:
        for k in range(3):
            a, b = int(t[k]), int(t[(k + 1) % 3])
            key = (min(a, b), max(a, b))
            edges[key] = edges.get(key, 0) + 1
    return sorted({p for e, c in edges.items() if c == 1 for p in e})


def area_above(x, y, z, triangles, level):
    """Area of {z >= level} for z linear over each triangle."""
    total = 0.0
    for t in triangles:
        pts = [(x[i], y[i], z[i]) for i in t]
        poly = []
        for k in range(3):
            (ax, ay, az), (bx, by, bz) = pts[k], pts[(k + 1) % 3]
            if az >= level:
                poly.append((ax, ay))
            if (az >= level) != (bz >= level):
                f = (level - az) / (bz - az)
                poly.append((ax + f * (bx - ax), ay + f * (by - ay)))
        if len(poly) >= 3:
            total += 0.5 * abs(sum(poly[i - 1][0] * poly[i][1] - poly[i][0] * poly[i - 1][1]
                                   for i in range(len(poly))))
    return total


def numbers(values):
    return "{" + ", ".join("kNaN" if np.isnan(v) else repr(float(v)) for v in values) + "}"


def patch(x0, y0, nx, ny, step, start):
    """A grid of points from (x0, y0) with quads split into two
    counter-clockwise triangles, diagonals alternating."""
    x, y, triangles = [], [], []
    for r in range(ny):
        for c in range(nx):
            x.append(x0 + c * step)
            y.append(y0 + r * step * 0.9)
    for r in range(ny - 1):
        for c in range(nx - 1):
            p = start + r * nx + c
            q, s, t = p + 1, p + nx, p + nx + 1
            triangles += [(p, q, t), (p, t, s)] if (r + c) % 2 == 0 else [(p, q, s), (q, t, s)]
    return x, y, triangles


def ring(cx, cy, radii, count):
    """Rings of points around a hole, neighbouring rings joined by
    counter-clockwise triangles."""
    x, y, triangles = [], [], []
    for r in radii:
        for j in range(count):
            a = 2 * np.pi * (j + 0.3 * (len(x) // count % 2) * 0.5) / count
            x.append(cx + r * np.cos(a))
            y.append(cy + r * 0.8 * np.sin(a))
    for i in range(len(radii) - 1):
        for j in range(count):
            p, q = i * count + j, i * count + (j + 1) % count
            s, t = p + count, q + count
            triangles += [(p, q, t), (p, t, s)]
    return x, y, triangles


def counter_clockwise(x, y, triangles):
    out = []
    for a, b, c in triangles:
        area = (x[b] - x[a]) * (y[c] - y[a]) - (x[c] - x[a]) * (y[b] - y[a])
        out.append((a, b, c) if area > 0 else (a, c, b))
    return np.array(out)


def pieces(rng):
    x, y, t = ring(5, 4, [1.2, 2.0, 2.9, 3.9], 18)
    # Rising outwards, with a tilt: a level near each boundary crosses it
    # twice, one in the middle runs around the hole.
    x, y = np.array(x), np.array(y)
    z = np.hypot(x - 5, (y - 4) / 0.8) + 0.3 * (x - 5) / 4
    yield "ring around a hole", x, y, counter_clockwise(x, y, t), z, [1.2, 2.5, 3.9]
    x1, y1, t1 = patch(0.2, 0.5, 5, 8, 0.9, 0)
    x2, y2, t2 = patch(6.0, 1.0, 5, 7, 0.95, len(x1))
    x, y = x1 + x2 + [5.1], y1 + y2 + [4.0]
    x, y = np.array(x), np.array(y)
    z = np.sin(x / 1.7) + np.cos(y / 2.3)
    used = np.unique(t1 + t2)
    levels = sorted(rng.uniform(z[used].min(), z[used].max(), LEVELS_PER_CASE))
    yield "two pieces and a lone point", x, y, counter_clockwise(x, y, t1 + t2), z, levels


def print_case(name, x, y, z, triangles, levels, areas, gen):
    print('    {"%s",' % name)
    for values in (x, y, z):
        print("     %s," % numbers(values))
    print("     {%s}," % ", ".join(str(int(i)) for i in np.asarray(triangles).ravel()))
    print("     %s," % numbers(levels))
    print("     %s," % numbers(areas))
    print("     {")
    for i, level in enumerate(levels):
        verts, codes = gen.create_contour(level)
        for v, c in zip(verts, codes):
            closed = int(c[-1] == 79)
            if closed:
                v = v[:-1]
            print("         {%d, %d, %s}," % (i, closed, numbers(v.ravel())))
    print("     }},")


def main():
    rng = np.random.default_rng(20261220)
    print("// Generated by contour_tri_reference.py (matplotlib %s); do not edit." % matplotlib.__version__)
    print("// {name, x, y, z, triangles (three point indices each), levels, area at or above each level,")
    print("//  {{level index, closed, {x0, y0, x1, y1, ...}}, ...}}")
    print("const TriCase kTriCases[] = {")
    for n, missing in [(n, []) for n in SIZES] + [(90, MISSING)]:
        x, y, z = scattered(rng, n)
        tri = Triangulation(x, y)
        triangles = tri.triangles
        low = min(z[p] for p in boundary_points(triangles))
        levels = sorted(rng.uniform(max(low, z.min()), z.max(), LEVELS_PER_CASE))
        z[missing] = np.nan
        tri.set_mask(np.isnan(z[triangles]).any(axis=1))
        gen = _tri.TriContourGenerator(tri.get_cpp_triangulation(), np.nan_to_num(z))
        print_case("%d points%s" % (n, ", %d missing" % len(missing) if missing else ""), x, y, z, triangles,
                   levels, [area_above(x, y, z, triangles, lv) for lv in levels] if not missing else [], gen)
    print("};")
    print("const TriCase kTriPieceCases[] = {")
    for name, x, y, triangles, z, levels in pieces(rng):
        tri = Triangulation(x, y, triangles)
        gen = _tri.TriContourGenerator(tri.get_cpp_triangulation(), z)
        print_case(name, x, y, z, triangles, levels, [area_above(x, y, z, triangles, lv) for lv in levels], gen)
    print("};")


if __name__ == "__main__":
    main()
