#!/usr/bin/env python3
# Expected output of max_min.pro from numpy: argmax and argmin give the
# first extreme, or the first NaN; nanargmax and nanargmin the first extreme
# without the NaNs (0 when every element is NaN, as MAX and MIN give).
#   python3 max_min.py > max_min.out
import warnings
import numpy as np

HEADER = ["% Compiled module: DATA.", "% Compiled module: SAME.", "% Compiled module: CHECK.",
          "% Compiled module: $MAIN$."]


def data(kind, n, t):
    i = np.arange(n, dtype=np.int64)
    x = {0: i, 1: n - 1 - i, 2: (i * 7919) % 10007, 3: i % 5}.get(kind, (i * 7919) % 10007)
    ints = {1: lambda: (x % 256).astype(np.uint8), 2: lambda: (x - 5000).astype(np.int16),
            3: lambda: (x - 1000000000).astype(np.int32), 12: lambda: (x + 40000).astype(np.uint16),
            13: lambda: x.astype(np.uint32) + np.uint32(4000000000),
            14: lambda: x - np.int64(4611686018427387904),
            15: lambda: x.astype(np.uint64) + np.uint64(9223372036854775808)}
    if t in ints:
        return ints[t]()
    if t == 4:
        a = x.astype(np.float32) * np.float32(0.37) - np.float32(1000)
    else:
        a = x.astype(np.float64) * 0.37 - 1000.0
    if kind == 4:
        a[[n // 3, 2 * n // 3]] = np.nan
    elif kind == 5:
        a[0] = np.nan
    elif kind == 6:
        a[:] = np.nan
    elif kind == 7:
        a = a * 0 * ((i % 3) - 1).astype(a.dtype)
    return a


def nanarg(f, a):
    if np.issubdtype(a.dtype, np.floating) and np.isnan(a).all():
        return 0
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        return int(f(a))


def line(label, a):
    s_max, s_min = int(np.argmax(a)), int(np.argmin(a))
    n_max, n_min = nanarg(np.nanargmax, a), nanarg(np.nanargmin, a)
    values = [s_max, s_max, s_min, s_min, s_min, s_max, n_max, n_min, n_max, 1]
    return f"{label:<20}" + "".join(f"{v:8d}" for v in values)


names = ['ascending', 'descending', 'scrambled', 'tied', 'nan inside', 'nan first', 'all nan', 'signed zeros']
types = [1, 2, 3, 4, 5, 12, 13, 14, 15]
tnames = ['byte', 'int', 'long', 'float', 'double', 'uint', 'ulong', 'long64', 'ulong64']
out = []
for t, tn in zip(types, tnames):
    for kind in range(8 if t in (4, 5) else 4):
        out.append(line(f"{tn} {names[kind]}", data(kind, 20000, t)))
for t, tn in ((4, 'float'), (5, 'double')):
    for kind in range(8):
        out.append(line(f"{tn} {names[kind]}+", data(kind, 300001, t)))
# Standard output comes first in the expected file, then the compile messages.
print("\n".join(out + HEADER))
