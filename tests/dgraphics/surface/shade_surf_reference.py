#!/usr/bin/env python3
"""Writes shade_surf_reference_table.inc: small surfaces seen through a fixed
data-to-device matrix on a 64 x 48 picture of a 256-colour device, with what
SHADE_SURF must make of them: the grey image of a device without depth and
the triangles (integer corners and greys) handed to a device that keeps
depth: the reference of shade_surf_test.cpp.

numpy does the arithmetic of the shading: the nearest base corner of the box
chooses the drawing order; the image rectangle is the projected data box;
each cell's normal is taken at the leftmost of its valid corners (x and y
over the visible size, z as it is), the normals are summed per vertex,
normalised, turned to face the viewer and lit by the light (0, 0, 1) on the
shade scale top 254, base 50, range 226.67, darkened by (z + 0.5) / 1.5. A
vertex none of whose cells has a normal takes the base shade. Cells are
split into triangles along a diagonal with valid ends and drawn front to
back; each image column keeps the rows painted so far and a triangle paints
only outside them. Shades may differ by one.

Run from this folder after changing the cases:
    /usr/bin/python3 shade_surf_reference.py > shade_surf_reference_table.inc
"""
import math

import numpy as np

f32 = np.float32
W, H = 64, 48
TOP = 254
BASE = int(float(f32(TOP)) * 0.2)
RANGE = float(f32((TOP - BASE) / 0.9))
LIGHT = [f32(0), f32(0), f32(1)]
GREY = 65793


def view_matrix(ax, az, nx, ny, zr):
    """Rotation by az about the vertical and ax about the horizontal, the box
    0 .. nx-1, 0 .. ny-1, zr fitted to device x 4 .. 59, y 4 .. 43, z 0 .. 1."""
    ax, az = math.radians(ax), math.radians(az)
    t0 = np.array([[1, 0, 0, 0], [0, 0, 1, 0], [0, -1, 0, 0], [0, 0, 0, 1]], float)
    cz, sz = math.cos(az), math.sin(az)
    rz = np.array([[cz, 0, sz, 0], [0, 1, 0, 0], [-sz, 0, cz, 0], [0, 0, 0, 1]])
    cx, sx = math.cos(ax), math.sin(ax)
    rx = np.array([[1, 0, 0, 0], [0, cx, -sx, 0], [0, sx, cx, 0], [0, 0, 0, 1]])
    # data box to the unit cube first
    s = np.diag([1.0 / (nx - 1), 1.0 / (ny - 1), 1.0 / (zr[1] - zr[0]), 1.0])
    s[2, 3] = -zr[0] / (zr[1] - zr[0])
    t = rx @ rz @ t0 @ s
    corners = np.array([[i, j, k, 1.0] for i in (0, nx - 1) for j in (0, ny - 1) for k in zr]).T
    p = t @ corners
    lo, hi = p[:3].min(axis=1), p[:3].max(axis=1)
    target = [(4.0, 59.0), (4.0, 43.0), (0.0, 1.0)]
    for r in range(3):
        g = (target[r][1] - target[r][0]) / (hi[r] - lo[r])
        t[r] *= g
        t[r, 3] += target[r][0] - g * lo[r]
    t[3] = [0, 0, 0, 1]
    return t


def device(m, ix, iy, z):
    return m @ np.array([ix, iy, z, 1.0])


def orient(m, nx, ny, zr):
    corner = [device(m, (0, nx - 1)[c & 1], (0, ny - 1)[(c >> 1) & 1], zr[0])[:3] for c in range(4)]
    n = 3
    for c in (2, 1, 0):
        if corner[c][2] > corner[n][2]:
            n = c
    c1, c2 = n ^ 1, n ^ 2
    l1 = float(np.linalg.norm(corner[n] - corner[c1]))
    l2 = float(np.linalg.norm(corner[n] - corner[c2]))
    zn, z1, z2 = corner[n][2], corner[c1][2], corner[c2][2]
    if l1 == 0 or l2 == 0 or l1 == l2:
        f = z1 <= z2
    elif l2 < l1:
        f = zn + l2 * (z1 - zn) / l1 <= z2
    else:
        f = z1 <= zn + l1 * (z2 - zn) / l2
    inner = 1 if f else 0
    s0 = -1 if n & 1 else 1
    s1 = -1 if n & 2 else 1
    n_outer = nx if f else ny
    outer_step = s0 if f else s1
    return inner, (n_outer - 1 if outer_step < 0 else 0), s0, s1


def extent(m, nx, ny, zr):
    lo, up = [W, H], [0, 0]
    for c in range(8):
        p = device(m, (0, nx - 1)[c & 1], (0, ny - 1)[(c >> 1) & 1], zr[(c >> 2) & 1])
        for a in range(2):
            v = int(p[a])
            if v < lo[a]:
                lo[a] = v if v > 0 else 0
            if v > up[a]:
                up[a] = v
    up = [min(up[0], W), min(up[1], H)]
    return lo, [up[0] - lo[0] + 1, up[1] - lo[1] + 1]


def normalise(v):
    q = f32(f32(f32(v[0] * v[0]) + f32(v[1] * v[1])) + f32(v[2] * v[2]))
    if q != 1 and q != 0:
        ln = math.sqrt(float(q))
        v = [f32(float(c) / ln) for c in v]
    return v, q != 0


def polygon_normal(pts):
    n = len(pts)
    t, best = -1, f32(1e6)
    for k in range(n - 1, -1, -1):
        if pts[k][0] < best:
            best, t = pts[k][0], k
    p0 = [float(c) for c in pts[n - 1 if t == 0 else t - 1]]
    p1 = [float(c) for c in pts[t]]
    p2 = [float(c) for c in pts[0 if t == n - 1 else t + 1]]
    nv = [f32(p2[1] * (p0[2] - p1[2]) + p0[1] * (p1[2] - p2[2]) + p1[1] * (p2[2] - p0[2])),
          f32(-(p2[0] * (p0[2] - p1[2]) + p1[0] * (p2[2] - p0[2]) + p0[0] * (p1[2] - p2[2]))),
          f32(p0[0] * (p1[1] - p2[1]) + p1[0] * (p2[1] - p0[1]) + p2[0] * (p0[1] - p1[1]))]
    return normalise(nv)


def shade_of(sum_n, count, z):
    if not count > 0:
        return f32(BASE)
    nv, _ = normalise(list(sum_n))
    if nv[2] < 0:
        nv = [-c for c in nv]
    d = f32(f32(f32(nv[0] * LIGHT[0]) + f32(nv[1] * LIGHT[1])) + f32(nv[2] * LIGHT[2]))
    if not d > 0:
        return f32(BASE)
    lit = f32(d * f32(RANGE))
    cued = (float(z) + 0.5) / 1.5 * float(lit)
    return f32(min(TOP, int(cued) + BASE))


class Edge:
    def __init__(self, p, q, x0, width):
        l, r = (p, q) if p[0] < q[0] else (q, p)
        dx = float(r[0]) - float(l[0])
        self.x, self.y, self.s = float(l[0]), float(l[1]), float(l[3])
        self.dy = (float(r[1]) - float(l[1])) / dx
        self.ds = (float(r[3]) - float(l[3])) / dx
        self.xs = max(x0, int(math.ceil(float(l[0]))))
        self.xe = min(x0 + width - 1, int(float(r[0])))

    def y_at(self, c):
        return self.y + (c - self.x) * self.dy

    def s_at(self, c):
        return self.s + (c - self.x) * self.ds


def paint_triangle(a, b, c, img, x0, y0, lowest, highest):
    h, w = img.shape
    edges = []
    for p, q in ((c, b), (b, a), (a, c)):
        if p[0] == q[0]:
            continue
        e = Edge(p, q, x0, w)
        if e.xs <= e.xe:
            edges.append(e)
    if len(edges) < 2:
        return
    edges.sort(key=lambda e: e.xs)
    lower, upper = edges[0], edges[1]
    ya, yb = lower.y_at(lower.xs), upper.y_at(upper.xs)
    if yb < ya or (yb == ya and upper.dy < lower.dy):
        lower, upper = upper, lower
    nxt = 2
    col = lower.xs
    while col <= edges[-1].xe:
        yl, yu = lower.y_at(col), upper.y_at(col)
        if yu - yl > 0:
            sl = lower.s_at(col)
            ds = (upper.s_at(col) - sl) / (yu - yl)
            ks = max(y0, int(math.ceil(yl)))
            ke = min(y0 + h - 1, int(yu))
            if ks <= ke:
                i = col - x0

                def paint(lo, hi):
                    for y in range(lo, hi + 1):
                        img[y - y0, i] = int(sl + (y - yl) * ds) & 0xFF
                if ks < lowest[i]:
                    end = min(ke, lowest[i] - 1)
                    paint(ks, end)
                    lowest[i] = ks
                    highest[i] = max(highest[i], end)
                if highest[i] < ke:
                    start = max(highest[i] + 1, ks)
                    highest[i] = ke
                    paint(start, ke)
        ended = False
        for which in ("lower", "upper"):
            e = lower if which == "lower" else upper
            if col < e.xe:
                continue
            if nxt < len(edges):
                if which == "lower":
                    lower = edges[nxt]
                else:
                    upper = edges[nxt]
                nxt += 1
            else:
                ended = True
        if ended:
            break
        col += 1


def shade_surf(z, m, zr, valid_fn, shades=None, depth=False):
    ny, nx = z.shape
    inner, outer_start, s0, s1 = orient(m, nx, ny, zr)
    n_in, n_out = (nx, ny) if inner == 0 else (ny, nx)
    in_step, out_step = (s0, s1) if inner == 0 else (s1, s0)
    in_start = n_in - 1 if in_step < 0 else 0
    # a depth device takes its whole visible area
    corner, size = ([0, 0], [W, H]) if depth else extent(m, nx, ny, zr)
    x0, y0 = corner
    bounds = [x0, y0, x0 + size[0] - 1, y0 + size[1] - 1]

    def row(t):
        outer = outer_start + t * out_step
        verts, ok = [], []
        for k in range(n_in):
            ix, iy = (k, outer) if inner == 0 else (outer, k)
            v = z[iy, ix]
            if not valid_fn(v):
                verts.append([f32(0)] * 4)
                ok.append(False)
                continue
            p = device(m, ix, iy, float(v))
            s = f32(shades[iy, ix]) if shades is not None else f32(0)
            verts.append([f32(min(max(p[0], bounds[0]), bounds[2])), f32(min(max(p[1], bounds[1]), bounds[3])),
                          f32(p[2]), s])
            ok.append(True)
        return verts, ok

    rows = [row(t) for t in range(n_out)]
    if shades is None:
        # cell normals of each row pair, then per vertex in the order the
        # walk adds them: the pair below the row, then the pair above it,
        # each cell left of the vertex before the one right of it
        cells = []
        for t in range(n_out - 1):
            (nr, nv), (fr, fv) = rows[t], rows[t + 1]
            pair = []
            for k in range(1, n_in):
                cs = [(nr[k - 1], nv[k - 1]), (nr[k], nv[k]), (fr[k], fv[k]), (fr[k - 1], fv[k - 1])]
                pts = [[f32(v[0] / f32(W)), f32(v[1] / f32(H)), v[2]] for v, good in cs if good]
                if len(pts) < 3:
                    pair.append(([f32(0)] * 3, f32(0)))
                    continue
                nvec, ok = polygon_normal(pts)
                pair.append((nvec, f32(1)) if ok else ([f32(0)] * 3, f32(0)))
            cells.append(pair)
        for t in range(n_out):
            for k in range(n_in):
                s, cnt = [f32(0)] * 3, f32(0)
                for p in (t - 1, t):
                    if p < 0 or p >= n_out - 1:
                        continue
                    for c in (k - 1, k):
                        if 0 <= c < n_in - 1:
                            nvec, n1 = cells[p][c]
                            s = [f32(s[a] + nvec[a]) for a in range(3)]
                            cnt = f32(cnt + n1)
                rows[t][0][k][3] = shade_of(s, cnt, rows[t][0][k][2])

    img = np.zeros((size[1], size[0]), np.int64)
    lowest = [y0 + size[1] - 1] * size[0]
    highest = [0] * size[0]
    tris = []
    for t in range(n_out - 1):
        (nr, nv), (fr, fv) = rows[t], rows[t + 1]
        for j in range(n_in - 1):
            p = in_start + j * in_step
            q = p + in_step
            a, b, c, d = nr[p], nr[q], fr[p], fr[q]
            todo = []
            if nv[q] and fv[p]:
                if nv[p]:
                    todo.append((a, b, c))
                if fv[q]:
                    todo.append((b, c, d))
            elif nv[p] and fv[q]:
                if nv[q]:
                    todo.append((a, b, d))
                if fv[p]:
                    todo.append((a, c, d))
            for tri in todo:
                paint_triangle(*tri, img, x0, y0, lowest, highest)
                tris.append([[int(v[0]) for v in tri], [int(v[1]) for v in tri],
                             [int(min(max(float(v[3]), 0.0), 255.0)) * GREY for v in tri]])
    return corner, size, img, tris


def emit(name, z, m, zr, valid_fn, max_value=None, shades=None):
    ny, nx = z.shape
    corner, size, img, _ = shade_surf(z, m, zr, valid_fn, shades)
    tris = shade_surf(z, m, zr, valid_fn, shades, depth=True)[3]
    print(f"// {name}")
    print(f"const double k{name}Z[] = {{{', '.join('NAN' if math.isnan(v) else repr(float(v)) for v in z.ravel())}}};")
    print(f"const double k{name}Matrix[16] = {{{', '.join(repr(float(v)) for v in m.ravel())}}};")
    print(f"const unsigned char k{name}Image[] = {{{', '.join(str(int(v)) for v in img.ravel())}}};")
    flat = []
    for t in tris:
        flat += t[0] + t[1] + t[2]
    print(f"const long k{name}Triangles[] = {{{', '.join(str(v) for v in flat)}}};")
    sh = "nullptr" if shades is None else f"k{name}Shades"
    if shades is not None:
        print(f"const long k{name}Shades[] = {{{', '.join(str(int(v)) for v in shades.ravel())}}};")
    mv = "false, 0" if max_value is None else f"true, {max_value!r}"
    cases.append(f"    {{\"{name}\", {nx}, {ny}, k{name}Z, k{name}Matrix, {{{zr[0]!r}, {zr[1]!r}}}, {mv}, {sh}, "
                 f"{{{corner[0]}, {corner[1]}}}, {{{size[0]}, {size[1]}}}, k{name}Image, k{name}Triangles, "
                 f"{len(tris)}}},")


cases = []
print("// Written by shade_surf_reference.py: do not edit.")

# a peak: every cell valid
gx = np.arange(9.0)
peak = np.exp(-((gx[None, :] - 4.0) ** 2 + (gx[:, None] - 3.5) ** 2) / 6.0)
emit("Peak", peak, view_matrix(30, 30, 9, 9, (0.0, 1.0)), (0.0, 1.0), lambda v: math.isfinite(v))

# a tilted wave seen from another side, with a hole (NaN)
wx = np.arange(8.0)
wave = 0.5 + 0.4 * np.sin(wx[None, :] / 2.0) * np.cos(np.arange(7.0)[:, None] / 3.0)
wave[3, 4] = float("nan")
emit("Hole", wave, view_matrix(40, 120, 8, 7, (0.0, 1.0)), (0.0, 1.0), lambda v: math.isfinite(v))

# the wave with MAX_VALUE cutting its crests
emit("Cut", wave, view_matrix(25, 210, 8, 7, (0.0, 1.0)), (0.0, 1.0),
     lambda v: math.isfinite(v) and not v > 0.7, max_value=0.7)

# given shades
given = (np.arange(56).reshape(7, 8) * 4 + 20).astype(np.int64)
emit("Given", wave, view_matrix(30, 300, 8, 7, (0.0, 1.0)), (0.0, 1.0), lambda v: math.isfinite(v),
     shades=given)

print("struct ReferenceCase {")
print("  const char *name;")
print("  long nx, ny;")
print("  const double *z;")
print("  const double *matrix;")
print("  double zrange[2];")
print("  bool max_given;")
print("  double max_value;")
print("  const long *shades;")
print("  long corner[2], size[2];")
print("  const unsigned char *image;")
print("  const long *triangles;  // per triangle: 3 x, 3 y, 3 colours")
print("  long n_triangles;")
print("};")
print("const ReferenceCase kReferenceCases[] = {")
for c in cases:
    print(c)
print("};")
