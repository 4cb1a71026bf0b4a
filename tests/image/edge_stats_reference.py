#!/usr/bin/env python3
"""Writes edge_stats_reference_table.inc: references for ROBERTS, SOBEL and
PREWITT on every element type, IMAGE_STATISTICS on data with a large mean,
THIN on random blobs and RIEMANN in every mode.

- Edge filters: the Sobel and Prewitt gradients by scipy.ndimage.correlate
  with the masks (rows are the second dimension), ROBERTS by numpy slicing,
  complex PREWITT as np.sqrt(Gx**2 + Gy**2).real; integer results bounded by
  their type's largest value (not LONG64 and ULONG64, whose data here are
  small enough not to wrap).
- IMAGE_STATISTICS: numpy mean, var(ddof=1), std, min, max and bincount with
  weights over the selected values, in double precision.
- THIN: a transcription of the peeling rounds, pruning and neighbour
  counting.
- RIEMANN: a transcription in single precision, with the positions grown by
  repeated single-precision additions.

Run from this folder with Debian's python3-scipy and python3-numpy:
    /usr/bin/python3 edge_stats_reference.py > edge_stats_reference_table.inc
"""
import math

import numpy as np
from scipy import ndimage

rng = np.random.default_rng(20261220)

# type code, numpy type, data range, largest stored value (None: no bound)
TYPES = [
    (1, np.uint8, (0, 255), None),
    (2, np.int16, (-32768, 32767), 32767),
    (3, np.int32, (-2**31, 2**31 - 1), 2**31 - 1),
    (12, np.uint16, (0, 65535), 65535),
    (13, np.uint32, (0, 2**32 - 1), 2**32 - 1),
    (14, np.int64, (-2**40, 2**40), None),
    (15, np.uint64, (0, 2**40), None),
    (4, np.float32, (-8.0, 8.0), None),
    (5, np.float64, (-8.0, 8.0), None),
    (6, np.complex64, (-8.0, 8.0), None),
    (9, np.complex128, (-8.0, 8.0), None),
]

SOBEL_X = np.array([[-1, 0, 1], [-2, 0, 2], [-1, 0, 1]])
SOBEL_Y = np.array([[-1, -2, -1], [0, 0, 0], [1, 2, 1]])
PREWITT_X = np.array([[-1, 0, 1], [-1, 0, 1], [-1, 0, 1]])
PREWITT_Y = np.array([[-1, -1, -1], [0, 0, 0], [1, 1, 1]])


def lit(v):
    return repr(float(v)) + "L" if not math.isnan(v) else "kNaN"


def emit(name, values):
    print(f"const LD {name}[] = {{{', '.join(lit(v) for v in values)}}};")


def data_of(np_type, lo, hi, shape):
    if np.issubdtype(np_type, np.complexfloating):
        return (rng.uniform(lo, hi, shape) + 1j * rng.uniform(lo, hi, shape)).astype(np_type)
    if np.issubdtype(np_type, np.floating):
        return rng.uniform(lo, hi, shape).astype(np_type)
    return rng.integers(lo, hi, shape, endpoint=True, dtype=np.int64).astype(np_type)


def gradients(a, kx, ky):
    """Gx and Gy of the inner elements; a is (rows, columns)."""
    if np.iscomplexobj(a):
        gx = ndimage.correlate(a.real.astype(float), kx) + 1j * ndimage.correlate(a.imag.astype(float), kx)
        gy = ndimage.correlate(a.real.astype(float), ky) + 1j * ndimage.correlate(a.imag.astype(float), ky)
    else:
        gx = ndimage.correlate(a.astype(np.int64) if a.dtype.kind in "iu" else a.astype(float), kx)
        gy = ndimage.correlate(a.astype(np.int64) if a.dtype.kind in "iu" else a.astype(float), ky)
    return gx, gy


def edge(filt, a, bound):
    rows, cols = a.shape
    out = np.zeros(a.shape, dtype=complex if np.iscomplexobj(a) else float)
    w = a.astype(complex) if np.iscomplexobj(a) else (a.astype(np.int64) if a.dtype.kind in "iu" else a.astype(float))
    if filt == 1:
        v = np.abs(w[:-1, :-1] - w[1:, 1:]) + np.abs(w[1:, :-1] - w[:-1, 1:])
        out[:-1, :-1] = v
    else:
        kx, ky = (SOBEL_X, SOBEL_Y) if filt == 2 else (PREWITT_X, PREWITT_Y)
        gx, gy = gradients(a, kx, ky)
        if filt == 2:
            v = np.abs(gx) + np.abs(gy)
        elif np.iscomplexobj(a):
            v = np.sqrt(gx.astype(complex) ** 2 + gy.astype(complex) ** 2).real
        else:
            v = np.sqrt(gx.astype(float) ** 2 + gy.astype(float) ** 2)
            if a.dtype.kind in "iu":
                v = np.trunc(v)
        out[1:-1, 1:-1] = v[1:-1, 1:-1]
    out = out.real
    if bound is not None:
        out = np.minimum(out, bound)
    return out


def emit_edges():
    cases = []
    k = 0
    for code, np_type, (lo, hi), bound in TYPES:
        a = data_of(np_type, lo, hi, (6, 7))
        for filt in (1, 2, 3):
            want = edge(filt, a, bound)
            flat = a.reshape(-1)
            if np.iscomplexobj(a):
                emit(f"kEdgeData{k}", [x for z in flat for x in (z.real, z.imag)])
            else:
                emit(f"kEdgeData{k}", flat)
            emit(f"kEdgeWant{k}", want.reshape(-1))
            cases.append(f"{{{code}, {filt}, 7, 6, kEdgeData{k}, kEdgeWant{k}}}")
            k += 1
    print("const EdgeCase kEdgeCases[] = {")
    for c in cases:
        print(f"    {c},")
    print("};")


def stats(values, weights=None):
    v = np.asarray(values, dtype=float)
    n = len(v)
    if weights is not None:
        v = v * weights
    return [
        n,
        v.sum() if n else 0.0,
        (v * v).sum() if n else 0.0,
        v.sum() / n if n else 0.0,
        v.var(ddof=1) if n > 1 else 0.0,
        v.std(ddof=1) if n > 1 else 0.0,
        v.min() if n else 0.0,
        v.max() if n else 0.0,
        (weights.sum() if weights is not None else float(n)),
    ]


def emit_stats():
    """Unlabelled cases: {name, data, mask (empty: none), weighted, want[9]}."""
    cases = []
    for k, (n, masked, weighted) in enumerate([(400, False, False), (399, True, False), (300, True, True),
                                                (1, False, False)]):
        data = (1e4 + rng.standard_normal(n)).astype(np.float32)
        mask = rng.integers(0, 4, n) if masked else np.ones(n, dtype=int)
        if masked and not weighted:
            mask = (mask > 0).astype(int)
        sel = mask != 0
        want = stats(data[sel].astype(float), mask[sel].astype(float) if weighted else None)
        emit(f"kStatData{k}", data)
        if masked:
            emit(f"kStatMask{k}", mask)
        emit(f"kStatWant{k}", want)
        mask_name = f"kStatMask{k}" if masked else "{}"
        cases.append(f"{{kStatData{k}, {mask_name}, {int(weighted)}, kStatWant{k}}}")
    print("const StatsCase kStatsCases[] = {")
    for c in cases:
        print(f"    {c},")
    print("};")
    # Labelled: counts, sums and means per label by bincount.
    n = 300
    data = (1e4 + rng.standard_normal(n)).astype(np.float32)
    labels = rng.integers(0, 6, n)
    labels[labels == 3] = 4  # label 3 never occurs
    d = data.astype(float)
    count = np.bincount(labels)
    s1 = np.bincount(labels, weights=d)
    mean = np.where(count > 0, s1 / np.maximum(count, 1), 0.0)
    var = np.array([d[labels == i].var(ddof=1) if count[i] > 1 else 0.0 for i in range(len(count))])
    mn = np.array([d[labels == i].min() if count[i] else 0.0 for i in range(len(count))])
    emit("kLabelData", data)
    emit("kLabelMask", labels)
    emit("kLabelCount", count)
    emit("kLabelSum", s1)
    emit("kLabelMean", mean)
    emit("kLabelVariance", var)
    emit("kLabelMinimum", mn)


N8 = None


def thin(img, prune, count):
    ny, nx = img.shape
    a = np.zeros(nx * ny, dtype=np.int64)
    src = img.reshape(-1)
    ranges = []
    for y in range(1, ny - 1):
        lo = hi = -1
        for x in range(1, nx - 1):
            p = y * nx + x
            a[p] = 1 if src[p] else 0
            if a[p]:
                if lo < 0:
                    lo = p
                hi = p
        if lo >= 0:
            ranges.append((lo, hi))
    d = [1, nx + 1, nx, nx - 1, -1, -nx - 1, -nx, -nx + 1]

    def keep(p):
        v = [a[p + d[i]] for i in range(8)]
        if not v[0] and not v[4] and (v[1] or v[2] or v[3]) and (v[5] or v[6] or v[7]):
            return True
        if not v[2] and not v[6] and (v[3] or v[4] or v[5]) and (v[7] or v[0] or v[1]):
            return True
        for r in (0, 2, 4, 6):
            if not v[r] and not v[(r + 6) % 8] and v[(r + 7) % 8] == 2 and any(v[(r + j) % 8] for j in range(1, 6)):
                return True
        return False

    removed = True
    while removed:
        removed = False
        for look in (0, 2, 4, 6):
            for lo, hi in ranges:
                for p in range(lo, hi + 1):
                    if a[p] == 1 and a[p + d[look]] == 0:
                        if keep(p):
                            a[p] = 2
                        else:
                            a[p] = 3
                            removed = True
            for lo, hi in ranges:
                for p in range(lo, hi + 1):
                    if a[p] == 3:
                        a[p] = 0

    def neighbours(p):
        return sum(1 for i in range(8) if a[p + d[i]])

    if prune and ranges:
        removed = True
        while removed:
            removed = False
            for lo, hi in ranges:
                for p in range(lo, hi + 1):
                    if a[p] and neighbours(p) == 1:
                        a[p] = 0
                        removed = True
    if count:
        for lo, hi in ranges:
            for p in range(lo, hi + 1):
                if a[p]:
                    a[p] = 1 + neighbours(p)
    return a


def emit_thin():
    cases = []
    k = 0
    for shape in [(20, 24), (17, 31)]:
        base = ndimage.binary_dilation(rng.random(shape) > 0.93, iterations=2)
        img = (base * rng.integers(1, 255, shape)).astype(np.uint8)
        for prune, count in [(0, 0), (1, 0), (0, 1), (1, 1)]:
            if prune == 0 and count == 0:
                emit(f"kThinData{k}", img.reshape(-1))
            emit(f"kThinWant{k}_{prune}{count}", thin(img, prune, count))
            cases.append(f"{{{shape[1]}, {shape[0]}, kThinData{k}, {prune}, {count}, kThinWant{k}_{prune}{count}}}")
        k += 1
    print("const ThinCase kThinCases[] = {")
    for c in cases:
        print(f"    {c},")
    print("};")


def riemann(p, image, theta, d, mode, cor, center, a):
    f32 = np.float32
    p = p.astype(f32).copy()
    image = image.astype(f32).copy()
    n = len(p)
    limit = n - (1 if mode & 3 else 0) - (1 if mode & 2 else 0)
    s = f32(math.sin(float(f32(theta))))
    c = f32(math.cos(float(f32(theta))))
    d = f32(d)
    step = f32(c / d)
    base = f32(float(f32(center)) + (0.5 if (mode & 3) == 0 else 0.0))
    a = f32(a)
    l1, l0 = image.shape
    for i in range(l1):
        pos = f32(f32(f32(f32(i) - f32(cor[1])) * s + f32(f32(-f32(cor[0])) * c)) / d) + base
        pos = f32(pos)
        for j in range(l0):
            if j:
                pos = f32(pos + step)
            if not (pos >= 0) or not (pos < limit):
                continue
            k = int(pos)
            f = f32(pos - f32(k))
            v = image[i, j]
            if mode == 0:
                p[k] += v
            elif mode == 1:
                p[k] += f32(v - f * v)
                p[k + 1] += f32(f * v)
            elif mode == 2:
                f2 = f32(f * f)
                f3 = f32(f2 * f)
                if k > 0:
                    p[k - 1] += f32((f3 - f32(2) * f2 + f) * (a * v))
                p[k] += f32(((a + f32(2)) * f3 - (a + f32(3)) * f2 + f32(1)) * v)
                p[k + 1] += f32(((f32(2) * a + f32(3)) * f2 - (a + f32(2)) * f3 - a * f) * v)
                if k < limit - 1:
                    p[k + 2] += f32((f2 - f3) * (a * v))
            elif mode == 4:
                image[i, j] = f32(v + p[k])
            elif mode == 5:
                image[i, j] = f32(v + f32(p[k] + (p[k + 1] - p[k]) * f))
            elif mode == 6:
                u = p[k - 1] if k > 0 else p[k]
                w, A, B = p[k], p[k + 1], p[k + 2]
                t = (((a * (w + u - A - B) + f32(2) * (w - A)) * f + (a * (f32(2) * (A - u) + B - w) +
                                                                      f32(3) * (A - w))) * f + a * (u - A)) * f + w
                image[i, j] = f32(v + f32(t))
    return p, image


def emit_riemann():
    cases = []
    k = 0
    image = rng.uniform(0, 4, (9, 11)).astype(np.float32)
    prof = rng.uniform(0, 4, 15).astype(np.float32)
    emit("kRiemannImage", image.reshape(-1))
    emit("kRiemannProfile", prof)
    for mode, cubic in [(0, 0.0), (1, 0.0), (2, 1.0), (2, -0.5), (4, 0.0), (5, 0.0), (6, -0.5)]:
        for theta, d in [(0.3, 1.0), (2.1, 0.8), (4.0, 1.3)]:
            a = 0.0 if not cubic else (-1.0 if cubic > 0 else cubic)
            cor = (5.5, 4.5)
            center = 7.5
            p, img = riemann(prof, image, theta, d, mode, cor, center, a)
            want = img if mode & 4 else p
            emit(f"kRiemannWant{k}", want.reshape(-1))
            cases.append(f"{{{mode & 3}, {int(bool(mode & 4))}, {cubic!r}f, {theta!r}, {d!r}f, kRiemannWant{k}}}")
            k += 1
    print("const RiemannCase kRiemannCases[] = {")
    for c in cases:
        print(f"    {c},")
    print("};")


print("// Generated by edge_stats_reference.py (scipy.ndimage masks, numpy statistics, transcriptions of THIN")
print("// and RIEMANN); do not edit. Element arrays are in memory order, first dimension fastest.")
emit_edges()
emit_stats()
emit_thin()
emit_riemann()
