#!/usr/bin/env python3
"""Writes houghradon_reference_table.inc: HOUGH and RADON results, forward and
back projection, for small random images and transforms, from a plain
transcription of the grid defaults and of the kernels.

Single-precision arithmetic is carried out in Python doubles rounded to
float32 (numpy) after every operation, which gives the float32 result
exactly; "rounded to R" marks each rounding the routines do. The line walk
follows the range rule (ceil/floor of the end quotients), the start position
lo * slope + p0 in R, then p accumulated in double, and drops the first and
last positions whose minor index (plus the sampling width) falls outside the
image.

Run from this folder with Debian's python3-numpy:
    /usr/bin/python3 houghradon_reference.py > houghradon_reference_table.inc
"""
import math

import numpy as np

rng = np.random.default_rng(130)
BYTE, FLOAT, DOUBLE = 1, 4, 5
HOUGH, RADON = 1, 2
TINY = 1e-6


def f32(x):
    return float(np.float32(x))


def ident(x):
    return float(x)


def trunc(x):
    return int(math.trunc(x))


class Grid:
    pass


def line_range(rnd, p0, slope, nmin, nmaj, w):
    s = slope
    far = rnd(rnd(nmin - w) - p0)
    lo = hi = 0
    step = 0.0
    if s > TINY:
        lo = math.ceil((TINY - p0) / s)
        hi = math.floor((far - TINY) / s) + 1
        step = slope
    elif s < -TINY:
        lo = math.ceil((far - TINY) / s)
        hi = math.floor((TINY - p0) / s) + 1
        step = slope
    elif p0 >= 0 and rnd(p0 + w) < nmin:
        hi = nmaj
    lo = max(lo, 0)
    hi = min(hi, nmaj)

    def valid(p):
        return -1 < p < nmin and trunc(p) + w < nmin

    def start(q):
        return rnd(rnd(q * step) + p0)

    while lo < hi and not valid(start(lo)):
        lo += 1
    out = []
    if lo >= hi:
        return out
    p = start(lo)
    q = lo
    while q < hi and valid(p):
        out.append((q, trunc(p), p))
        p += step
        q += 1
    return out


def orientation(rnd, theta, g):
    c, s = rnd(math.cos(theta)), rnd(math.sin(theta))
    if abs(s) <= 0.7071067811865476:
        return c, s, True, rnd(-rnd(s / c) * (g.dy / g.dx)), c * g.dx, g.nx, g.ny
    return c, s, False, rnd(-rnd(c / s) * (g.dx / g.dy)), s * g.dy, g.ny, g.nx


def pixel(y_major, q, r, nx):
    return r + q * nx if y_major else q + r * nx


def hough_forward(rnd, img, g, cs, sn):
    out = [0.0] * (g.ntheta * g.nrho)
    offset = rnd(0.5 - g.rmin / g.drho)
    for j in range(g.ny):
        ys = rnd((j * g.dy + g.ymin) / g.drho)
        for i in range(g.nx):
            v = img[i + j * g.nx]
            xs = rnd((i * g.dx + g.xmin) / g.drho)
            if not abs(v) > TINY:
                continue
            weight = rnd(v) if g.gray else 1.0
            for k in range(g.ntheta):
                t = rnd(rnd(rnd(ys * sn[k]) + rnd(xs * cs[k])) + offset)
                if 0 <= t < g.nrho:
                    m = int(math.floor(t))
                    out[k + m * g.ntheta] = rnd(out[k + m * g.ntheta] + weight)
    return out


def hough_back(rnd, tr, g, rho, theta):
    out = [0.0] * (g.nx * g.ny)
    for k in range(g.ntheta):
        c, s, ym, slope, div, nmin, nmaj = orientation(rnd, theta[k], g)
        base = rnd(-c * g.xmin - s * g.ymin)
        for m in range(g.nrho):
            v = tr[k + m * g.ntheta]
            if not abs(v) > TINY:
                continue
            d = rnd(base + rho[m])
            p0 = rnd(d / div + 0.5)
            for q, r, _ in line_range(rnd, p0, slope, nmin, nmaj, 0):
                e = pixel(ym, q, r, g.nx)
                out[e] = rnd(out[e] + v)
    return out


def radon_forward(rnd, img, g, rho, theta):
    out = [0.0] * (g.ntheta * g.nrho)
    w = 1 if g.linear else 0
    for k in range(g.ntheta):
        c, s, ym, slope, div, nmin, nmaj = orientation(rnd, theta[k], g)
        offset = rnd(c * g.xmin + s * g.ymin)
        for m in range(g.nrho):
            q0 = rnd(rho[m] - offset) / div
            p0 = rnd(q0 if g.linear else q0 + 0.5)
            total = 0.0
            for q, r, p in line_range(rnd, p0, slope, nmin, nmaj, w):
                e0 = img[pixel(ym, q, r, g.nx)]
                if not g.linear:
                    total = rnd(total + (rnd(e0) if g.gray else (1.0 if e0 != 0 else 0.0)))
                    continue
                f = rnd(p - r)
                e1 = img[pixel(ym, q, r + 1, g.nx)]
                if g.gray:
                    total = rnd(total + rnd(rnd(rnd(1 - f) * rnd(e0)) + rnd(f * rnd(e1))))
                else:
                    if e0 != 0:
                        total = rnd(total + rnd(1 - f))
                    if e1 != 0:
                        total = rnd(total + f)
            out[k + m * g.ntheta] = rnd(total * g.dy / abs(c) if ym else total * g.dx / abs(s))
    return out


def radon_back(rnd, tr, g, cs, sn, dtheta):
    out = [0.0] * (g.nx * g.ny)
    r0 = rnd(g.rmin / g.drho)
    for j in range(g.ny):
        ys = rnd((j * g.dy + g.ymin) / g.drho)
        for i in range(g.nx):
            xs = rnd((i * g.dx + g.xmin) / g.drho)
            total = 0.0
            for k in range(g.ntheta):
                t = rnd(rnd(rnd(xs * cs[k]) + rnd(ys * sn[k])) - r0)
                if not -1 < t < g.nrho:
                    continue
                m = trunc(t)
                if not g.linear:
                    total = rnd(total + tr[k + m * g.ntheta])
                elif m < g.nrho - 1:
                    f = rnd(t - m)
                    total = rnd(rnd(rnd(tr[k + m * g.ntheta] * rnd(1 - f)) + rnd(f * tr[k + (m + 1) * g.ntheta])) + total)
            out[i + j * g.nx] = rnd(total * dtheta)
    return out


def forward_grid(routine, rnd, nx, ny, kw):
    g = Grid()
    g.dx = kw.get("dx", 1.0)
    g.dy = kw.get("dy", 1.0)
    g.drho = kw.get("drho", 0.0)
    if abs(g.drho) <= 1e-12:
        g.drho = math.sqrt((g.dx * g.dx + g.dy * g.dy) * 0.5)
        if routine == RADON:
            g.drho *= 0.7071067811865476
    g.nx, g.ny = nx, ny
    g.xmin = kw.get("xmin", (nx - 1) * (-0.5 * g.dx))
    g.ymin = kw.get("ymin", (ny - 1) * (-0.5 * g.dy))
    xmax = max(abs(g.xmin), abs((nx - 1) * g.dx + g.xmin))
    ymax = max(abs(g.ymin), abs((ny - 1) * g.dy + g.ymin))
    extent = math.sqrt(xmax * xmax + ymax * ymax)
    if routine == HOUGH:
        g.ntheta = math.ceil(extent * math.pi / abs(g.drho))
    else:
        g.ntheta = math.ceil(math.sqrt(nx * nx + ny * ny) * math.pi / 1.4142135623730951)
    if rnd is f32:
        g.theta = [f32(f32(k / np.float32(g.ntheta)) * math.pi) for k in range(g.ntheta)]
    else:
        g.theta = [k / g.ntheta * math.pi for k in range(g.ntheta)]
    g.nrho = kw.get("nrho", int(math.ceil(extent / abs(g.drho)) * 2 + 1))
    g.rmin = kw.get("rmin", (1 - g.nrho) * 0.5 * g.drho)
    g.rho = [rnd(m * g.drho + g.rmin) for m in range(g.nrho)]
    g.gray = kw.get("gray", 0 if routine == HOUGH else 1)
    g.linear = kw.get("linear", 0)
    return g


def back_grid(rnd, g, kw):
    b = Grid()
    b.dx, b.dy = g.dx, g.dy
    b.rho, b.theta = g.rho, g.theta
    b.nrho, b.ntheta = g.nrho, g.ntheta
    b.rmin = b.rho[0]
    b.drho = rnd(b.rho[1] - b.rho[0])
    b.dtheta = rnd(b.theta[1] - b.theta[0])
    side = int(max(abs(b.rho[0]), abs(b.rho[-1])) * 2 / math.sqrt(b.dx * b.dx + b.dy * b.dy) + 1)
    b.nx = kw.get("nx", side)
    b.ny = kw.get("ny", side)
    b.xmin = kw.get("xmin", (b.nx - 1) * (-0.5 * b.dx))
    b.ymin = kw.get("ymin", (b.ny - 1) * (-0.5 * b.dy))
    b.linear = kw.get("linear", 0)
    b.gray = 0
    return b


cases = []


def cos_sin(rnd, theta):
    return [rnd(math.cos(t)) for t in theta], [rnd(math.sin(t)) for t in theta]


def random_image(nx, ny, src_type):
    if src_type == BYTE:
        v = rng.integers(0, 6, nx * ny).astype(float)
        v[rng.random(nx * ny) < 0.4] = 0
        return list(v)
    v = rng.normal(0, 2, nx * ny)
    v[rng.random(nx * ny) < 0.3] = 0
    v = np.round(v, 3)
    return [f32(x) for x in v] if src_type == FLOAT else list(v)


def add_forward(routine, src_type, dbl, nx, ny, kw):
    rnd = ident if dbl else f32
    img = random_image(nx, ny, src_type)
    g = forward_grid(routine, rnd, nx, ny, kw)
    if routine == HOUGH:
        cs, sn = cos_sin(rnd, g.theta)
        want = hough_forward(rnd, img, g, cs, sn)
    else:
        want = radon_forward(rnd, img, g, g.rho, g.theta)
    cases.append((routine, 0, src_type, dbl, kw, nx, ny, img, g.ntheta, g.nrho, [], [], want))


def add_back(routine, dbl, nx, ny, kw, back_kw):
    rnd = ident if dbl else f32
    g = forward_grid(routine, rnd, nx, ny, kw)
    tr = rng.normal(0, 1, g.ntheta * g.nrho)
    tr[rng.random(tr.size) < 0.5] = 0
    tr = [rnd(x) for x in np.round(tr, 3)]
    b = back_grid(rnd, g, back_kw)
    if routine == HOUGH:
        want = hough_back(rnd, tr, b, b.rho, b.theta)
    else:
        cs, sn = cos_sin(rnd, b.theta)
        want = radon_back(rnd, tr, b, cs, sn, b.dtheta)
    merged = {k: kw[k] for k in ("dx", "dy") if k in kw}
    merged.update(back_kw)
    cases.append((routine, 1, FLOAT if not dbl else DOUBLE, dbl, merged, g.ntheta, g.nrho, tr, b.nx, b.ny,
                  b.rho, b.theta, want))


for routine in (HOUGH, RADON):
    for src, dbl in ((BYTE, 0), (BYTE, 1), (FLOAT, 0), (DOUBLE, 1)):
        add_forward(routine, src, dbl, 7, 5, {})
    add_forward(routine, FLOAT, 0, 6, 9, {"gray": 1 - (routine == RADON)})
    add_forward(routine, DOUBLE, 1, 8, 6, {"dx": 0.5, "dy": 2.0, "xmin": -1.0, "nrho": 15, "rmin": -6.5, "drho": 0.8})
    for dbl in (0, 1):
        add_back(routine, dbl, 7, 5, {}, {})
        add_back(routine, dbl, 6, 8, {"dx": 0.7, "dy": 1.3}, {"nx": 9, "ny": 6, "xmin": -2.5})
for linear in (0, 1):
    add_forward(RADON, FLOAT, 0, 9, 7, {"linear": 1, "gray": linear})
    add_forward(RADON, DOUBLE, 1, 5, 8, {"linear": 1, "gray": linear, "dx": 1.5})
    add_back(RADON, linear, 8, 6, {}, {"linear": 1})


def fmt(x):
    return repr(float(x)) + "L"


KEYS = ("dx", "dy", "drho", "xmin", "ymin", "rmin", "nrho", "nx", "ny", "gray", "linear")
print("// Generated by houghradon_reference.py (a transcription of the grid and the kernels); do not edit.")
print("// {routine (1 HOUGH, 2 RADON), BACKPROJECT, argument type, DOUBLE, keywords (NaN: not given), argument")
print("//  dims, argument, result dims, RHO and THETA given (back projection), expected}.")
for i, c in enumerate(cases):
    print("const LD kArg%d[] = {%s};" % (i, ", ".join(fmt(x) for x in c[7])))
    print("const LD kWant%d[] = {%s};" % (i, ", ".join(fmt(x) for x in c[12])))
    if c[1]:
        print("const LD kRho%d[] = {%s};" % (i, ", ".join(fmt(x) for x in c[10])))
        print("const LD kTheta%d[] = {%s};" % (i, ", ".join(fmt(x) for x in c[11])))
print("const HoughRadonCase kHoughRadonCases[] = {")
for i, c in enumerate(cases):
    routine, back, src, dbl, kw = c[:5]
    kws = ", ".join(fmt(kw[k]) if k in kw else "kNaN" for k in KEYS)
    vec = "kRho%d, kTheta%d, %d, %d" % (i, i, len(c[10]), len(c[11])) if back else "nullptr, nullptr, 0, 0"
    print("    {%d, %d, %d, %d, {%s}, %d, %d, kArg%d, %d, %d, %s, kWant%d}," % (
        routine, back, src, dbl, kws, c[5], c[6], i, c[8], c[9], vec, i))
print("};")
