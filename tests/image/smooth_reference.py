#!/usr/bin/env python3
"""Writes smooth_reference_table.inc: SMOOTH results for every element type,
edge mode, width plan and the NAN setting.

Every mean is taken over its whole window, written out: integer windows
summed exactly with Python integers and divided truncating toward zero (by w
on a line, by w * w on a plane of the first two dimensions with one width),
floating windows summed with math.fsum (under NAN over their finite values;
without it a window holding NaN, or both infinities, is NaN and one holding
one kind of infinity is that infinity). Passes follow each other as SMOOTH
runs them, FLOAT results rounded to single precision after each pass.
Before any case is written the floating windows are checked against
scipy.ndimage.uniform_filter1d and uniform_filter on finite double data.

Run from this folder with Debian's python3-scipy and python3-numpy:
    /usr/bin/python3 smooth_reference.py > smooth_reference_table.inc
"""
import math

import numpy as np
from scipy import ndimage

EDGES = {"": 0, "EDGE_TRUNCATE": 1, "EDGE_WRAP": 2, "EDGE_ZERO": 4, "EDGE_MIRROR": 8, "EDGE_WRAP|EDGE_MIRROR": 10}
SCIPY_MODE = {1: "nearest", 2: "wrap", 4: "constant", 8: "reflect"}

# type code, name, kind, data range
TYPES = [
    (1, "BYTE", "int", (200, 255)),
    (2, "INT", "int", (-32768, 32767)),
    (3, "LONG", "int", (2**31 - 3000, 2**31 - 1)),
    (12, "UINT", "int", (60000, 65535)),
    (13, "ULONG", "int", (2**32 - 3000, 2**32 - 1)),
    (14, "LONG64", "int", (2**63 - 3000, 2**63 - 1)),
    (15, "ULONG64", "int", (2**64 - 3000, 2**64 - 1)),
    (4, "FLOAT", "float", (-8.0, 8.0)),
    (5, "DOUBLE", "float", (-8.0, 8.0)),
    (6, "COMPLEX", "complex", (-8.0, 8.0)),
    (9, "DCOMPLEX", "complex", (-8.0, 8.0)),
]

# (dims, widths) in SMOOTH's order: first dimension fastest
PLANS = [((9,), (3,)), ((9,), (5,)), ((7, 6), (3, 3)), ((7, 6), (3, 5)), ((5, 4, 3), (3, 3, 3)), ((1, 7), (3,))]


def edge_index(j, n, edge):
    if 0 <= j < n:
        return j
    if edge == 2:
        return j + n if j < 0 else j - n
    if edge == 4:
        return None
    if edge == 8:
        return -j - 1 if j < 0 else 2 * n - j - 1
    return 0 if j < 0 else n - 1


def window_mean(vals, nan_mode, missing):
    if nan_mode:
        good = [v for v in vals if math.isfinite(v)]
        return missing if not good else math.fsum(good) / len(good)
    if any(math.isnan(v) for v in vals) or (math.inf in vals and -math.inf in vals):
        return math.nan
    if math.inf in vals:
        return math.inf
    if -math.inf in vals:
        return -math.inf
    return math.fsum(vals) / len(vals)


def trunc_div(a, b):
    q = abs(a) // b
    return q if a >= 0 else -q


class Plan:
    """The element kind and the settings shared by the passes."""

    def __init__(self, kind, single, edge, nan_mode, missing):
        self.kind, self.single, self.edge, self.nan, self.missing = kind, single, edge, nan_mode, missing

    def keep(self, v):
        if self.kind == "int" or not self.nan or math.isfinite(v):
            return v
        return self.missing

    def round(self, v):
        return float(np.float32(v)) if self.single and self.kind != "int" else v

    def mean(self, vals, size):
        if self.kind == "int":
            return trunc_div(sum(vals), size)
        return window_mean(vals, self.nan, self.missing)


def line_pass(a, axis, w, p):
    """a: dict index tuple -> value, shape in SMOOTH's order."""
    out = dict(a.data)
    n, size = w // 2, a.shape[axis]
    for idx in a.data:
        c = idx[axis]
        if w == 1 or (p.edge == 0 and (c < n or c >= size - n)):
            out[idx] = p.round(p.keep(a.data[idx]))
            continue
        vals = []
        for j in range(c - n, c + n + 1):
            i = edge_index(j, size, p.edge)
            vals.append(0 if i is None else a.data[idx[:axis] + (i,) + idx[axis + 1:]])
        out[idx] = p.round(p.mean(vals, w))
    return Arr(a.shape, out)


def plane_pass(a, ax0, ax1, w, p, valid=None):
    """The first two kept dimensions as planes; valid(idx) is the joint
    validity of a complex element's parts under NAN."""
    out = dict(a.data)
    n, l0, l1 = w // 2, a.shape[ax0], a.shape[ax1]
    for idx in a.data:
        x, y = idx[ax0], idx[ax1]
        ok = valid(idx) if valid else (p.kind == "int" or math.isfinite(a.data[idx]))
        if w == 1 or (p.edge == 0 and (x < n or x >= l0 - n or y < n or y >= l1 - n)):
            v = a.data[idx]
            out[idx] = p.round(p.missing if (p.kind != "int" and p.nan and not ok) else v)
            continue
        vals = []
        for dy in range(-n, n + 1):
            for dx in range(-n, n + 1):
                i, j = edge_index(x + dx, l0, p.edge), edge_index(y + dy, l1, p.edge)
                if i is None or j is None:
                    vals.append(0)
                    continue
                at = list(idx)
                at[ax0], at[ax1] = i, j
                at = tuple(at)
                v = a.data[at]
                if valid and p.nan and not valid(at):
                    v = math.nan  # the whole element leaves the mean
                vals.append(v)
        out[idx] = p.round(p.mean(vals, w * w))
    return Arr(a.shape, out)


class Arr:
    def __init__(self, shape, data):
        self.shape, self.data = shape, data

    @staticmethod
    def of(shape, flat):
        idxs = sorted(np.ndindex(*shape[::-1]))  # last numpy axis fastest = first SMOOTH dimension
        return Arr(shape, {tuple(reversed(i)): v for i, v in zip(idxs, flat)})

    def flat(self):
        return [self.data[tuple(reversed(i))] for i in sorted(np.ndindex(*self.shape[::-1]))]


def smooth(shape, flat, widths, p, valid=None):
    a = Arr.of(shape, flat)
    if len(widths) == 1:
        widths = tuple(1 if d == 1 else widths[0] for d in shape)
    kept = [k for k, d in enumerate(shape) if d > 1]
    planes = len(kept) >= 2 and widths[kept[0]] == widths[kept[1]]
    if planes and (p.kind == "int" or p.edge == 0):
        a = plane_pass(a, kept[0], kept[1], widths[kept[0]], p, valid)
        rest = kept[2:]
    else:
        rest = kept
    for k in rest:
        a = line_pass(a, k, widths[k], p)
    return a.flat()


def check_against_scipy(rng):
    for dims, widths in PLANS:
        if len(widths) == 1:
            widths = tuple(1 if d == 1 else widths[0] for d in dims)
        a = rng.uniform(-1, 1, dims[::-1])
        for edge, mode in SCIPY_MODE.items():
            ours = np.array(smooth(dims, list(a.reshape(-1)), widths, Plan("float", False, edge, False, 0))).reshape(
                a.shape)
            ref = ndimage.uniform_filter(a, size=widths[::-1], mode=mode, cval=0.0)
            assert np.allclose(ours, ref, rtol=0, atol=1e-12), (dims, widths, edge)
        line = a.reshape(-1)
        w = widths[0] if dims[0] > 1 else 1
        ref = ndimage.uniform_filter1d(line, w, mode="nearest")
        ours = smooth((line.size,), list(line), (w,), Plan("float", False, 0, False, 0))
        n = w // 2
        assert np.allclose(ours[n:line.size - n], ref[n:line.size - n], rtol=0, atol=1e-12)
        assert ours[:n] == list(line[:n])


def lit(v, kind):
    if kind == "int":
        return "%d.0L" % v
    v = float(v)
    if math.isnan(v):
        return "kNaN"
    if math.isinf(v):
        return "kInf" if v > 0 else "-kInf"
    return repr(v)


ROWS = []


def emit(code, name, edge_name, nan_mode, dims, widths, data, want, kind):
    k = len(ROWS)
    print("const LD kData%d[] = {%s};" % (k, ", ".join(lit(v, kind) for v in data)))
    print("const LD kWant%d[] = {%s};" % (k, ", ".join(lit(v, kind) for v in want)))
    ROWS.append('    {%d, "%s", %d, %d, {%s}, %d, {%s}, kData%d, kWant%d},'
                % (code, edge_name, nan_mode, len(dims), ", ".join(map(str, dims)), len(widths),
                   ", ".join(map(str, widths)), k, k))


def cases_of(code, name, kind, rngv, data_of, nan_modes, rng):
    single = name in ("FLOAT", "COMPLEX")
    for dims, widths in PLANS:
        n = int(np.prod(dims))
        for edge_name, edge in EDGES.items():
            for nan_mode in nan_modes:
                data = data_of(n)
                p = Plan("int" if kind == "int" else "float", single, edge, nan_mode, math.nan)
                if kind == "complex":
                    re, im = data[0::2], data[1::2]
                    valid = None
                    if nan_mode:
                        mask = Arr.of(dims, [math.isfinite(r) and math.isfinite(i) for r, i in zip(re, im)])
                        valid = lambda idx, mask=mask: mask.data[idx]
                    want_re = smooth(dims, re, widths, p, valid)
                    want_im = smooth(dims, im, widths, p, valid)
                    want = [v for pair in zip(want_re, want_im) for v in pair]
                else:
                    want = smooth(dims, data, widths, p)
                emit(code, name, edge_name, nan_mode, dims, widths, data, want, kind)


def main():
    rng = np.random.default_rng(20261219)
    check_against_scipy(rng)
    print("// Generated by smooth_reference.py (windows written out, checked against scipy.ndimage); do not edit.")
    print("// {type, edge keywords, NAN, dimension count, dims, Width count, Width, data, expected}; complex values"
          " as (re, im) pairs.")
    for code, name, kind, rngv in TYPES:
        parts = 2 if kind == "complex" else 1
        if kind == "int":
            def finite_data(n, lo=rngv[0], hi=rngv[1]):
                return [lo + int(x) for x in rng.integers(0, hi - lo, n, endpoint=True)]
            cases_of(code, name, kind, rngv, finite_data, (0,), rng)
            continue
        single = name in ("FLOAT", "COMPLEX")

        def float_data(n, specials=False, single=single):
            vals = [float(np.float32(x)) if single else float(x) for x in rng.uniform(rngv[0], rngv[1], n * parts)]
            if specials:
                for at, v in zip(rng.choice(n * parts, 3, replace=False), (math.nan, math.inf, -math.inf)):
                    vals[at] = v
            return vals

        cases_of(code, name, kind, rngv, float_data, (0,), rng)
        cases_of(code, name, kind, rngv, lambda n: float_data(n, True), (0, 1), rng)
    print("const SmoothCase kSmoothCases[] = {")
    print("\n".join(ROWS))
    print("};")


if __name__ == "__main__":
    main()
