#!/usr/bin/env python3
"""Writes median_reference_table.inc: MEDIAN results for whole arrays, lines
along each dimension and the median filters of one and two dimensions.

Whole-array and per-line medians are np.partition's value of rank n // 2
after the NaNs are removed (with EVEN and an even n, np.median of the same
values). The FLOAT and DOUBLE filters are scipy.ndimage.median_filter on the
interior; the BYTE filter is scipy.ndimage.rank_filter with rank N // 2 - 1
for an even window size N (N // 2 for an odd one), and with EVEN the
truncated mean of ranks N // 2 - 1 and N // 2. Filter windows holding NaNs
are written out and their valid values partitioned. Borders (the elements
closer than Width // 2 to an edge) are copies of the input.

Run from this folder with Debian's python3-scipy and python3-numpy:
    /usr/bin/python3 median_reference.py > median_reference_table.inc
"""
import numpy as np
from scipy import ndimage

rng = np.random.default_rng(27)
FLOAT, DOUBLE, BYTE, INT = 4, 5, 1, 2
cases = []


def fmt(x):
    if np.isnan(x):
        return "kNaN"
    if np.isinf(x):
        return "kInf" if x > 0 else "-kInf"
    return repr(float(x)) + "L"


def rank_median(v, even):
    v = v[~np.isnan(v)]
    if v.size == 0:
        return np.nan
    if even and v.size % 2 == 0:
        return np.median(v)
    return np.partition(v, v.size // 2)[v.size // 2]


def rounded(x, work):
    return np.float32(x) if work == FLOAT else np.float64(x)


def add(in_type, work, width, dimension, even, data, expected):
    """data in JIX storage order: a numpy array indexed [.., d1, d0]."""
    dims = list(data.shape[::-1])
    cases.append((in_type, work, width, dimension, even, dims, data.ravel(), np.asarray(expected).ravel()))


def with_nans(a, frac):
    a = a.copy()
    a[rng.random(a.shape) < frac] = np.nan
    return a


# whole arrays (sizes past 600 run the sampling step of the selection)
for n, work, even, nan in [(1, FLOAT, 0, 0), (7, FLOAT, 0, 0), (8, FLOAT, 0, 0), (8, FLOAT, 1, 0), (9, DOUBLE, 1, 1),
                           (10, DOUBLE, 1, 1), (1000, FLOAT, 0, 0.1), (1000, DOUBLE, 1, 0.1), (1203, DOUBLE, 0, 0)]:
    a = rng.standard_normal(n) if n > 1 else np.array([2.5])
    a = np.round(a * 64) / 16  # exact in both precisions, with repeats
    if nan:
        a = with_nans(a, nan)
    add(work, work, 0, 0, even, a, [rounded(rank_median(a, even), work)])
# integer input: FLOAT working type, no NaN step
a = rng.integers(-50, 50, 11).astype(float)
add(INT, FLOAT, 0, 0, 0, a, [rank_median(a, 0)])
# infinities count as values
a = np.array([np.inf, -np.inf, 1.0, np.inf, 2.0])
add(FLOAT, FLOAT, 0, 0, 0, a, [rank_median(a, 0)])

# lines along each dimension of a 3-D array (d0, d1, d2) = (4, 5, 6)
for work, even in [(FLOAT, 0), (DOUBLE, 1)]:
    a = with_nans(np.round(rng.standard_normal((6, 5, 4)) * 64) / 16, 0.15)
    a[0, 0, :] = np.nan  # a line with no value
    for dim in (1, 2, 3):
        axis = 3 - dim
        want = np.apply_along_axis(lambda v: rank_median(v, even), axis, a)
        add(work, work, 0, dim, even, a, want.astype(np.float32 if work == FLOAT else np.float64))


def filtered(a, w, want_interior):
    out = a.copy()
    h = w // 2
    if a.ndim == 1:
        out[h:a.shape[0] - h] = want_interior[h:a.shape[0] - h]
    else:
        out[h:a.shape[0] - h, h:a.shape[1] - h] = want_interior[h:a.shape[0] - h, h:a.shape[1] - h]
    return out


def window_medians(a, w, even):
    # every window written out: output p takes p - w//2 .. p - w//2 + w - 1
    h = w // 2
    out = np.full(a.shape, np.nan)
    if a.ndim == 1:
        for p in range(h, a.shape[0] - h):
            out[p] = rank_median(a[p - h:p - h + w], even)
    else:
        for y in range(h, a.shape[0] - h):
            for x in range(h, a.shape[1] - h):
                out[y, x] = rank_median(a[y - h:y - h + w, x - h:x - h + w].ravel(), even)
    return out


# FLOAT and DOUBLE filters
for shape, w in [((15,), 3), ((15,), 4), ((15,), 15), ((14,), 14), ((9, 11), 3), ((9, 11), 4), ((8, 10), 5)]:
    for work in (FLOAT, DOUBLE):
        a = np.round(rng.standard_normal(shape) * 64) / 16
        check = ndimage.median_filter(a, size=w, mode="constant")
        mine = window_medians(a, w, 0)
        assert np.array_equal(filtered(a, w, check), filtered(a, w, mine)), (shape, w)
        add(work, work, w, 0, 0, a, filtered(a, w, check))
        if w % 2 == 0:
            add(work, work, w, 0, 1, a, filtered(a, w, window_medians(a, w, 1)))
# NaNs in the window take no part; a window of NaNs gives NaN
for shape, w in [((16,), 3), ((9, 10), 3)]:
    a = with_nans(np.round(rng.standard_normal(shape) * 64) / 16, 0.3)
    if a.ndim == 1:
        a[5:8] = np.nan
    else:
        a[3:6, 3:6] = np.nan
    add(FLOAT, FLOAT, w, 0, 0, a, filtered(a, w, window_medians(a, w, 0)))
    add(DOUBLE, DOUBLE, w, 0, 1, a, filtered(a, w, window_medians(a, w, 1)))
# an INT input filters in FLOAT
a = rng.integers(-300, 300, 17).astype(float)
add(INT, FLOAT, 5, 0, 0, a, filtered(a, 5, ndimage.median_filter(a, size=5)))

# BYTE filters: the running histogram against rank_filter
for shape, w, low in [((40,), 3, 0), ((40,), 4, 0), ((40,), 6, 250), ((12, 13), 3, 0), ((12, 13), 4, 0),
                      ((11, 14), 5, 0), ((10, 9), 6, 100), ((9, 9), 9, 0), ((30, 30), 7, 0)]:
    a = rng.integers(low, 256, shape).astype(np.int64)
    if shape == (30, 30):
        a[:, :] = 7
        a[rng.random(shape) < 0.3] = 200  # long runs of one value
    n = w ** len(shape)
    lower = ndimage.rank_filter(a, rank=n // 2 - 1 if n % 2 == 0 else n // 2, size=w, mode="constant")
    add(BYTE, BYTE, w, 0, 0, a.astype(float), filtered(a, w, lower))
    if n % 2 == 0:
        upper = ndimage.rank_filter(a, rank=n // 2, size=w, mode="constant")
        add(BYTE, BYTE, w, 0, 1, a.astype(float), filtered(a, w, (lower + upper) // 2))

print("// Generated by median_reference.py (numpy partitions, scipy.ndimage median and rank filters); do not edit.")
print("// {input type, working type, Width (0: none), DIMENSION, EVEN, dimension count, dims, data, expected}.")
for i, (t, work, w, dim, even, dims, data, want) in enumerate(cases):
    print("const LD kData%d[] = {%s};" % (i, ", ".join(fmt(x) for x in data)))
    print("const LD kWant%d[] = {%s};" % (i, ", ".join(fmt(x) for x in want)))
print("const MedianCase kMedianCases[] = {")
for i, (t, work, w, dim, even, dims, data, want) in enumerate(cases):
    d = list(dims) + [1] * (3 - len(dims))
    print("    {%d, %d, %d, %d, %d, %d, {%s}, kData%d, kWant%d}," % (
        t, work, w, dim, even, len(dims), ", ".join(str(x) for x in d), i, i))
print("};")
