#!/usr/bin/env python3
"""Writes poly2d_reference_table.inc: POLY_2D results of warps whose input
positions stay inside the input, for the bilinear (trilinear), nearest and
cubic samplings.

The coefficients are binary fractions, so every input position is exact in
single precision and no result depends on rounding of the coordinates.
Bilinear and trilinear references are scipy.ndimage.map_coordinates with
order=1; nearest is the position truncated toward zero (map_coordinates'
order=0 rounds, so it is not used); cubic convolution is the four-point
kernel with parameter a written out below in single precision, the rows
first and then the columns' results.

Run from this folder with Debian's python3-scipy and python3-numpy:
    /usr/bin/python3 poly2d_reference.py > poly2d_reference_table.inc
"""
import numpy as np
from scipy import ndimage

RNG = np.random.default_rng(27)

# type code, numpy type, data range
TYPES = {
    "BYTE": (1, np.uint8, (0, 255)),
    "INT": (2, np.int16, (-30000, 30000)),
    "LONG": (3, np.int32, (-100000, 100000)),
    "FLOAT": (4, np.float32, (-4.0, 4.0)),
    "DOUBLE": (5, np.float64, (-4.0, 4.0)),
    "UINT": (12, np.uint16, (0, 65535)),
}


def positions_2d(p, q, n, ox, oy):
    """Input positions of every output element: P[a + b(n+1)] x^b y^a."""
    xs = np.zeros((oy, ox))
    ys = np.zeros((oy, ox))
    for r in range(oy):
        for c in range(ox):
            for a in range(n + 1):
                for b in range(n + 1):
                    t = c ** b * r ** a
                    xs[r, c] += p[a + b * (n + 1)] * t
                    ys[r, c] += q[a + b * (n + 1)] * t
    return xs, ys


def positions_3d(p, q, rr, n, ox, oy, oz):
    """P[c + b(n+1) + a(n+1)^2] x^a y^b z^c."""
    out = np.zeros((3, oz, oy, ox))
    for z in range(oz):
        for y in range(oy):
            for x in range(ox):
                for a in range(n + 1):
                    for b in range(n + 1):
                        for c in range(n + 1):
                            k = c + b * (n + 1) + a * (n + 1) ** 2
                            t = x ** a * y ** b * z ** c
                            out[0, z, y, x] += p[k] * t
                            out[1, z, y, x] += q[k] * t
                            out[2, z, y, x] += rr[k] * t
    return out


def cubic1(fm1, f0, f1, f2, t, a):
    f32 = np.float32
    fm1, f0, f1, f2, t, a = (f32(v) for v in (fm1, f0, f1, f2, t, a))
    c1 = a * (fm1 - f1)
    c2 = a * (f32(2) * (f1 - fm1) + f2 - f0) + f32(3) * (f1 - f0)
    c3 = a * (f0 + fm1 - f1 - f2) + f32(2) * (f0 - f1)
    return ((c3 * t + c2) * t + c1) * t + f0


def cubic_sample(img, xi, yi, a):
    ny, nx = img.shape
    ix, iy = int(xi), int(yi)
    fx, fy = np.float32(xi - ix), np.float32(yi - iy)
    cols = [max(ix - 1, 0), ix, min(ix + 1, nx - 1), min(ix + 2, nx - 1)]
    rows = [max(iy - 1, 0), iy, min(iy + 1, ny - 1), min(iy + 2, ny - 1)]
    across = [cubic1(*(np.float32(img[r, c]) for c in cols), fx, a) for r in rows]
    return cubic1(*across, fy, a)


def store(v, dtype):
    if np.issubdtype(dtype, np.floating):
        return float(dtype(v))
    info = np.iinfo(dtype)
    t = np.trunc(float(v))
    return float(min(max(t, info.min), info.max))


def data_of(dtype, rng_range, shape):
    lo, hi = rng_range
    if np.issubdtype(dtype, np.floating):
        return RNG.uniform(lo, hi, shape).astype(dtype)
    return RNG.integers(lo, hi, shape, endpoint=True).astype(dtype)


def lit(v):
    return repr(float(v)) + "L"


CASES = []


def add(tname, interp, cubic, nodiff, in_dims, out_dims, coefs, img, want):
    CASES.append((TYPES[tname][0], interp, cubic, nodiff, in_dims, out_dims, coefs, img, want))


# 2-D: an affine map of degree 1 and a map of degree 2, both inside [0, n-1)
# for the bilinear and nearest samplings, and inside the input for cubic.
MAPS_2D = [
    # (n, P, Q, output columns, rows); inputs are 9 x 7
    (1, [0.25, 0.25, 0.75, 0.0], [0.5, 0.625, 0.125, 0.0], 9, 7),
    (2, [0.5, 0.0, 0.015625, 0.75, 0.0, 0.0, 0.0, 0.0, 0.0],
        [0.25, 0.5, 0.03125, 0.125, 0.0, 0.0, 0.0, 0.0, 0.0], 8, 6),
]
for tname, (code, dtype, rng_range) in TYPES.items():
    for n, p, q, ox, oy in MAPS_2D:
        img = data_of(dtype, rng_range, (7, 9))
        xs, ys = positions_2d(p, q, n, ox, oy)
        assert xs.min() >= 0 and ys.min() >= 0 and xs.max() < 8 and ys.max() < 6
        lin = ndimage.map_coordinates(img.astype(np.float64), [ys.ravel(), xs.ravel()], order=1)
        add(tname, 1, 0.0, 0, (9, 7), (ox, oy), (p, q), img, [store(v, dtype) for v in lin])
        near = [img[int(y), int(x)] for y, x in zip(ys.ravel(), xs.ravel())]
        add(tname, 0, 0.0, 1, (9, 7), (ox, oy), (p, q), img, [float(v) for v in near])
        for a in (-0.5, -1.0):
            cub = [cubic_sample(img, x, y, a) for y, x in zip(ys.ravel(), xs.ravel())]
            add(tname, 2, a, 0, (9, 7), (ox, oy), (p, q), img, [store(v, dtype) for v in cub])

# 3-D trilinear: inputs 5 x 4 x 3, an affine map of degree 1.
P3 = [0.25, 0.125, 0.0, 0.0, 0.75, 0.0, 0.0, 0.0]  # xi = 0.25 + 0.125 z + 0.75 x
Q3 = [0.5, 0.25, 0.5, 0.0, 0.0, 0.0, 0.0, 0.0]  # yi = 0.5 + 0.25 z + 0.5 y
R3 = [0.25, 0.5, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0]  # zi = 0.25 + 0.5 z
for tname in ("FLOAT", "DOUBLE", "INT"):
    code, dtype, rng_range = TYPES[tname]
    img = data_of(dtype, rng_range, (3, 4, 5))
    pos = positions_3d(P3, Q3, R3, 1, 5, 4, 3)
    assert pos[0].max() < 4 and pos[1].max() < 3 and pos[2].max() < 2
    lin = ndimage.map_coordinates(img.astype(np.float64), [pos[2].ravel(), pos[1].ravel(), pos[0].ravel()], order=1)
    add(tname, 1, 0.0, 0, (5, 4, 3), (5, 4, 3), (P3, Q3, R3), img, [store(v, dtype) for v in lin])

print("// Generated by poly2d_reference.py (scipy.ndimage.map_coordinates, truncation, cubic kernel); do not edit.")
print("// {type, interpolation, CUBIC (0: not given), NODIFF, dimension count, input dims, output dims,")
print("//  coefficient count, P, Q, R, data, expected}.")
for i, (code, interp, cubic, nodiff, ind, outd, coefs, img, want) in enumerate(CASES):
    for name, c in zip("PQR", coefs):
        print(f"const LD k{name}{i}[] = {{{', '.join(repr(float(v)) for v in c)}}};")
    print(f"const LD kData{i}[] = {{{', '.join(lit(v) for v in img.ravel())}}};")
    print(f"const LD kWant{i}[] = {{{', '.join(lit(v) for v in want)}}};")
print("const Poly2DCase kPoly2DCases[] = {")
for i, (code, interp, cubic, nodiff, ind, outd, coefs, img, want) in enumerate(CASES):
    nd = len(ind)
    dims = lambda d: "{" + ", ".join(str(v) for v in d) + "}"
    r = f"kR{i}" if nd == 3 else "{}"
    print(f"    {{{code}, {interp}, {cubic!r}f, {nodiff}, {nd}, {dims(ind)}, {dims(outd)}, {len(coefs[0])}, "
          f"kP{i}, kQ{i}, {r}, kData{i}, kWant{i}}},")
print("};")
