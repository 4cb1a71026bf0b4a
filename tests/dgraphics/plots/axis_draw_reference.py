#!/usr/bin/env python3
"""Writes axis_draw_reference_table.inc: the device positions of the major
and minor ticks of a bottom x axis drawn on a 1000 x 1000 device, worked out
from the axis arithmetic with numpy.

An axis of window [w0, w1] (single precision, as the axis records hold it)
and range [c0, c1] (decades on a log axis) maps a value v to the normal
position p = s0 + s1 * v (s1 = (w1 - w0) / (c1 - c0), s0 = w0 - s1 * c0;
log10 v on a log axis). A major tick is drawn where p lies within the
window widened by 5e-5; minor ticks lie strictly inside it: MINOR - 1 of
them per interval, from the interval before the first tick to the one after
the last, evenly spaced in normal units, or on a log axis in data values
between consecutive ticks. Device x is p * 1000 rounded half up.

Run: python3 tests/dgraphics/plots/axis_draw_reference.py
"""
import os

import numpy as np

SIZE = 1000
SLACK = 5e-5

# name, window, range, log, ticks (TICKV), minor
CASES = [
    ("linear", (0.1, 0.9), (0.0, 10.0), False, [0, 2, 4, 6, 8, 10], 4),
    ("reversed", (0.15, 0.85), (10.0, -10.0), False, [10, 5, 0, -5, -10], 5),
    ("uneven", (0.123, 0.877), (-3.0, 7.0), False, [-3, -1, 0, 4, 7], 2),
    ("slack", (0.1, 0.9), (0.0, 10.0), False, [0, 5, 10.0005, 10.002], 0),
    ("inside", (0.2, 0.7), (0.0, 1.0), False, [0.25, 0.5, 0.75], 5),
    ("log_decades", (0.1, 0.9), (1.0, 1000.0), True, [1, 10, 100, 1000], 9),
    ("log_partial", (0.12, 0.93), (3.0, 300.0), True, [10, 100], 9),
]


def device(p):
    v = np.clip(np.float64(p) * SIZE, -2147000064.0, 2147000064.0) + 0.5
    d = int(np.trunc(v))
    frac = v - np.floor(v)
    assert 1e-7 < frac < 1 - 1e-7, (p, "too near a rounding edge")
    return d


def case(name, window, rng, log, ticks, minor):
    w = np.array(window, dtype=np.float32).astype(np.float64)
    c = np.log10(np.array(rng, dtype=np.float64)) if log else np.array(rng, dtype=np.float64)
    s1 = (w[1] - w[0]) / (c[1] - c[0])
    s0 = w[0] - s1 * c[0]
    t = np.array(ticks, dtype=np.float64)
    lg = np.log10(t) if log else t
    p = s0 + s1 * lg
    lo, hi = w[0] - SLACK, w[1] + SLACK
    major = [device(q) for q in p if lo <= q <= hi]
    n = len(p) - 1
    minors = []
    if minor > 0:
        if log:
            if n == 0:
                d = max(abs(lg[0] - np.floor(c[0])), abs(np.ceil(c[1]) - lg[0]))
                first = last = d
            else:
                first, last = lg[1] - lg[0], lg[n] - lg[n - 1]
            spans = [(lg[0] - first, lg[0])] + [(lg[i], lg[i + 1]) for i in range(n)] + [(lg[n], lg[n] + last)]
            for la, lb in spans:
                if la == lb:
                    continue
                a, b = 10.0 ** la, 10.0 ** lb
                for k in range(1, minor):
                    v = a + (b - a) * k / minor
                    q = s0 + s1 * (np.log10(v) if v > 0 else -6.0)
                    if lo < q < hi:
                        minors.append(device(q))
        else:
            first = p[1] - p[0] if n > 0 else 0.0
            last = p[n] - p[n - 1] if n > 0 else first
            spans = [(p[0] - first, first)] + [(p[i], p[i + 1] - p[i]) for i in range(n)] + [(p[n], last)]
            for start, step in spans:
                if step == 0:
                    continue
                for k in range(1, minor):
                    q = start + step * k / minor
                    if lo < q < hi:
                        minors.append(device(q))
    return major, minors


def c_list(values, fmt):
    return "{" + ", ".join(fmt(v) for v in values) + "}"


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "axis_draw_reference_table.inc")
    lines = ["// Written by axis_draw_reference.py: do not edit.", ""]
    for name, window, rng, log, ticks, minor in CASES:
        major, minors = case(name, window, rng, log, ticks, minor)
        lines.append(
            '{"%s", {%r, %r}, {%r, %r}, %d, %s, %d, %s, %s},'
            % (name, window[0], window[1], rng[0], rng[1], 1 if log else 0,
               c_list(ticks, lambda v: repr(float(v))), minor,
               c_list(major, str), c_list(minors, str)))
    with open(out, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
