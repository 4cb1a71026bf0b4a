#!/usr/bin/python3
"""Writes contour_reference_table.inc: isolines and filled-band areas of
gridded and irregular data, computed by matplotlib's triangle contouring on
the same triangulation as the contour engine (grid cells split into
(v, v + nx, v + 1) and (v + 1, v + nx, v + nx + 1); irregular polygons fanned
around their last valid vertex), with triangles that touch an invalid vertex
masked. Band areas are the sums of the shoelace areas of the band paths
(numpy). Run from this folder with /usr/bin/python3."""
import math

import numpy as np
from matplotlib import _tri
import matplotlib.tri as mtri

rng = np.random.default_rng(4141)


def grid_triangles(nx, ny):
    t = []
    for i in range(ny - 1):
        for p in range(nx - 1):
            v = i * nx + p
            t.append((v, v + nx, v + 1))
            t.append((v + 1, v + nx, v + nx + 1))
    return np.array(t, dtype=np.int64).reshape(-1, 3)


def fan_triangles(groups, valid):
    t = []
    for g in groups:
        m = len(g)
        while m > 2 and not valid[g[m - 1]]:
            m -= 1
        for i in range(m - 2):
            t.append((g[i], g[i + 1], g[m - 1]))
    return np.array(t, dtype=np.int64).reshape(-1, 3)


def contour(x, y, z, tris, valid, levels):
    mask = ~(valid[tris].all(axis=1))
    zz = np.where(valid, z, 0.0)
    xx = np.where(np.isfinite(x), x, 0.0)
    yy = np.where(np.isfinite(y), y, 0.0)
    tr = mtri.Triangulation(xx, yy, tris, mask=mask)
    gen = _tri.TriContourGenerator(tr.get_cpp_triangulation(), zz)
    lines = []
    for c in levels:
        segs, kinds = gen.create_contour(c)
        level = []
        for s, k in zip(segs, kinds):
            pts = np.asarray(s, dtype=float)
            if len(k) and k[-1] == 79 and not np.allclose(pts[0], pts[-1]):
                pts = np.vstack([pts, pts[:1]])
            level.append(pts)
        lines.append(level)
    areas = []
    lo_hi = sorted(levels)
    for k in range(len(levels) - 1):
        lo, hi = min(levels[k], levels[k + 1]), max(levels[k], levels[k + 1])
        segs, kinds = gen.create_filled_contour(lo, hi)
        total = 0.0
        for s, k2 in zip(segs, kinds):
            s = np.asarray(s, dtype=float)
            starts = list(np.nonzero(np.asarray(k2) == 1)[0]) + [len(s)]
            for a, b in zip(starts[:-1], starts[1:]):
                px, py = s[a:b, 0], s[a:b, 1]
                total += 0.5 * float(np.sum(px * np.roll(py, -1) - np.roll(px, -1) * py))
        areas.append(abs(total))
    del lo_hi
    return lines, areas


def fmt(values):
    return ", ".join(repr(float(v)) if math.isfinite(v) else ("NAN" if math.isnan(v) else
                     ("INFINITY" if v > 0 else "-INFINITY")) for v in values)


def fmt_lines(lines):
    out = []
    for level in lines:
        out.append("{" + ", ".join("{" + fmt(p.reshape(-1)) + "}" for p in level) + "}")
    return "{" + ", ".join(out) + "}"


cases = []


def grid_case(name, nx, ny, z, levels, minval=-1.7976931348623157e308, maxval=1.7976931348623157e308, gx=None,
              gy=None):
    zf = np.asarray(z, dtype=np.float32).astype(float).reshape(-1)
    valid = np.isfinite(zf) & (zf >= minval) & (zf <= maxval)
    if gx is None:
        x = np.tile(np.arange(nx, dtype=float), ny)
        y = np.repeat(np.arange(ny, dtype=float), nx)
    else:
        x = np.asarray(gx, dtype=np.float32).astype(float).reshape(-1)
        y = np.asarray(gy, dtype=np.float32).astype(float).reshape(-1)
        valid &= ~np.isnan(x) & ~np.isnan(y)
    lines, areas = contour(x, y, zf, grid_triangles(nx, ny), valid, levels)
    cases.append((name, nx, ny, zf, x if gx is not None else None, y if gx is not None else None, None, levels,
                  minval, maxval, lines, areas))


def mesh_case(name, x, y, z, groups, conn, levels):
    zf = np.asarray(z, dtype=np.float32).astype(float)
    x = np.asarray(x, dtype=np.float32).astype(float)
    y = np.asarray(y, dtype=np.float32).astype(float)
    valid = np.isfinite(zf)
    lines, areas = contour(x, y, zf, fan_triangles(groups, valid), valid, levels)
    cases.append((name, len(zf), 1, zf, x, y, conn, levels, -1.7976931348623157e308, 1.7976931348623157e308,
                  lines, areas))


# A small random grid with two invalid values.
z = rng.uniform(0, 10, (5, 7))
z[1, 2] = np.nan
z[3, 5] = np.inf
grid_case("grid7x5", 7, 5, z, [1.1, 3.3, 5.5, 7.7, 9.3])

# A larger smooth field with holes, cut by MIN_VALUE and MAX_VALUE.
yy, xx = np.mgrid[0:30, 0:40]
z = np.sin(xx / 6.0) * np.cos(yy / 5.0) * 4 + rng.normal(0, 0.3, xx.shape)
z[rng.integers(0, 30, 12), rng.integers(0, 40, 12)] = np.nan
grid_case("grid40x30", 40, 30, z, [-2.9, -1.05, 0.03, 1.13, 2.71], -3.5, 3.6)

# A separate [3, nx, ny] geometry, sheared, with one NaN coordinate.
nx, ny = 9, 6
yy, xx = np.mgrid[0:ny, 0:nx].astype(float)
gx = xx * 1.5 + yy * 0.25
gy = yy * 0.8 + np.sin(xx) * 0.1
gy[2, 4] = np.nan
z = np.hypot(xx - 4, yy - 2.5) + rng.uniform(0, 0.2, xx.shape)
grid_case("geom9x6", nx, ny, z, [0.7, 1.9, 3.1], gx=gx, gy=gy)

# An irregular mesh with POLYGONS: a group whose last vertices are invalid,
# an empty group, and a list ended by -1 before a group that must be ignored.
n = 14
ang = np.sort(rng.uniform(0, 2 * np.pi, n))
rad = rng.uniform(1, 3, n)
x = rad * np.cos(ang)
y = rad * np.sin(ang)
z = x * 1.3 + y * y * 0.4 + rng.uniform(0, 0.1, n)
z[9] = np.nan
z[10] = np.nan
groups = [[0, 1, 2, 3], [3, 4, 5, 6, 7, 8, 9, 10], [10, 11, 12, 13, 0]]
conn = [4, 0, 1, 2, 3, 0, 8, 3, 4, 5, 6, 7, 8, 9, 10, 5, 10, 11, 12, 13, 0, -1, 3, 0, 1, 2]
mesh_case("mesh_polygons", x, y, z, groups, conn, [-1.3, 0.35, 1.7])

# Irregular vertices without POLYGONS: one polygon fanned around the last.
n = 12
ang = np.linspace(0, 2 * np.pi, n, endpoint=False)
x = 2 * np.cos(ang)
y = 1.5 * np.sin(ang)
z = np.cos(ang * 2) + rng.uniform(0, 0.1, n)
mesh_case("mesh_fan", x, y, z, [list(range(n))], None, [-0.45, 0.15, 0.62])

with open("contour_reference_table.inc", "w") as f:
    f.write("// Generated by contour_reference.py; do not edit.\n")
    f.write("static const RefCase kRefCases[] = {\n")
    for (name, nx, ny, z, x, y, conn, levels, minval, maxval, lines, areas) in cases:
        f.write("    {\"%s\", %d, %d,\n" % (name, nx, ny))
        f.write("     {%s},\n" % fmt(z))
        f.write("     {%s},\n" % ("" if x is None else fmt(x)))
        f.write("     {%s},\n" % ("" if y is None else fmt(y)))
        f.write("     %s, {%s},\n" % ("true" if conn is not None else "false",
                                      "" if conn is None else ", ".join(str(c) for c in conn)))
        f.write("     {%s}, %r, %r,\n" % (fmt(levels), minval, maxval))
        f.write("     %s,\n" % fmt_lines(lines))
        f.write("     {%s}},\n" % fmt(areas))
    f.write("};\n")
