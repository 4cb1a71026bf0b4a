#!/usr/bin/env python3
"""Accuracy of the FLOAT element functions against mpmath.

Runs the real jix program on a dense sample of each function's range (random
arguments spread evenly and by magnitude, the neighbours of the points where
the function is hard, and the edge arguments), reads the FLOAT results back
and measures each one's error in units in the last place of the exact value,
which mpmath computes from the exact argument. Every error must be at most
1 ULP; at the edge arguments (zeros, infinities, NaN, domain errors,
overflow and underflow) the result must also be what the double-precision
function rounded to FLOAT gives.

    float_math_accuracy.py JIX WORKDIR [COUNT]

prints a table of the largest error per function and exits 1 on a failure.
"""
import math
import os
import subprocess
import sys

import mpmath as mp
import numpy as np

mp.mp.prec = 80
F32 = np.float32
MAX32 = float(np.finfo(np.float32).max)

# name, mpmath function, numpy double function, ranges of even spread,
# magnitude range (lo, hi, signed), hard points
FUNCTIONS = [
    ("SIN", mp.sin, np.sin, [(-10, 10), (-1e4, 1e4)], (1e-30, 3e38, True), [math.pi * k / 2 for k in range(-64, 65)]),
    ("COS", mp.cos, np.cos, [(-10, 10), (-1e4, 1e4)], (1e-30, 3e38, True), [math.pi * k / 2 for k in range(-64, 65)]),
    ("TAN", mp.tan, np.tan, [(-10, 10), (-1e4, 1e4)], (1e-30, 3e38, True), [math.pi * k / 4 for k in range(-64, 65)]),
    ("ASIN", mp.asin, np.arcsin, [(-1, 1)], (1e-30, 1, True), [-1, -0.5, 0.5, 1]),
    ("ACOS", mp.acos, np.arccos, [(-1, 1)], (1e-30, 1, True), [-1, -0.5, 0.5, 1]),
    ("ATAN", mp.atan, np.arctan, [(-10, 10)], (1e-30, 3e38, True), [-1, 1]),
    ("SINH", mp.sinh, np.sinh, [(-10, 10), (-89, 89)], (1e-30, 89, True), []),
    ("COSH", mp.cosh, np.cosh, [(-10, 10), (-89, 89)], (1e-30, 89, True), []),
    ("TANH", mp.tanh, np.tanh, [(-10, 10)], (1e-30, 20, True), []),
    ("EXP", mp.exp, np.exp, [(-87, 88), (-103, 88.7)], (1e-30, 88.7, True), [-87.3, 88.72]),
    ("ALOG", mp.log, np.log, [(0, 10)], (1e-45, 3.4e38, False), [1, math.e]),
    ("ALOG10", mp.log10, np.log10, [(0, 10)], (1e-45, 3.4e38, False), [1, 10, 100]),
    ("ALOG2", lambda x: mp.log(x, 2), np.log2, [(0, 10)], (1e-45, 3.4e38, False), [1, 2, 0.5]),
    ("SQRT", mp.sqrt, np.sqrt, [(0, 10)], (1e-45, 3.4e38, False), [1, 2, 4]),
]
EDGES = [0.0, -0.0, math.inf, -math.inf, math.nan, 1.0, -1.0, 2.0, -2.0, 1e-45, -1e-45, 1e-40, -1e-40,
         1.2e-38, -1.2e-38, 88.8, 89.5, 90.0, -87.5, -100.0, -104.0, -110.0, 1e38, -1e38, 3.4e38, -3.4e38]


def sample(ranges, magnitude, hard, count, rng):
    parts = [rng.uniform(lo, hi, count).astype(F32) for lo, hi in ranges]
    lo, hi, signed = magnitude
    m = np.exp(rng.uniform(math.log(lo), math.log(hi), count)).astype(F32)
    if signed:
        m = m * rng.choice(np.array([-1, 1], dtype=F32), count)
    parts.append(m)
    near = []
    for h in hard:
        up = down = F32(h)
        near.append(up)
        for _ in range(3):
            up = np.nextafter(up, F32(math.inf))
            down = np.nextafter(down, F32(-math.inf))
            near += [up, down]
    parts.append(np.array(near, dtype=F32))
    x = np.concatenate(parts)
    return x[np.isfinite(x)]


def ulp32(v):
    v = abs(v)
    if v < 2.0 ** -126:
        return 2.0 ** -149
    _, e = math.frexp(v)
    return 2.0 ** (e - 24)


def run_jix(jix, workdir, inputs):
    script = []
    for name, x in inputs.items():
        path = os.path.join(workdir, name + ".in")
        x.astype(F32).tofile(path)
        script += [
            "x = fltarr(%d)" % x.size,
            "openr, u, '%s', /get_lun" % path,
            "readu, u, x",
            "free_lun, u",
            "openw, u, '%s', /get_lun" % os.path.join(workdir, name + ".out"),
            "writeu, u, %s(x)" % name,
            "free_lun, u",
        ]
    pro = os.path.join(workdir, "float_math.pro")
    with open(pro, "w") as f:
        f.write("\n".join(script) + "\n")
    subprocess.run([jix, "-quiet", pro], check=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    return {name: np.fromfile(os.path.join(workdir, name + ".out"), dtype=F32) for name in inputs}


def same_edge(r, x, npfn):
    with np.errstate(all="ignore"):
        want = F32(npfn(np.float64(x)))
    if math.isnan(want):
        return math.isnan(r)
    if math.isinf(want) or want == 0:
        return r == want and math.copysign(1, r) == math.copysign(1, want)
    return abs(float(r) - float(want)) <= ulp32(float(want))


def main():
    jix, workdir = sys.argv[1], sys.argv[2]
    count = int(sys.argv[3]) if len(sys.argv) > 3 else 2000
    os.makedirs(workdir, exist_ok=True)
    rng = np.random.default_rng(20240611)
    inputs = {}
    for name, _, _, ranges, magnitude, hard in FUNCTIONS:
        body = sample(ranges, magnitude, hard, count, rng)
        inputs[name] = np.concatenate([body, np.array(EDGES, dtype=F32)])
    results = run_jix(jix, workdir, inputs)
    failed = False
    print("%-7s %8s %10s %14s" % ("", "samples", "max ULP", "at"))
    for name, mpfn, npfn, _, _, _ in FUNCTIONS:
        x, r = inputs[name], results[name]
        n_body = x.size - len(EDGES)
        worst, at = 0.0, None
        for xi, ri in zip(x[:n_body], r[:n_body]):
            exact = mpfn(mp.mpf(float(xi)))
            ref = float(exact) if isinstance(exact, mp.mpf) else math.nan  # complex: a domain error
            if abs(ref) > MAX32 or math.isnan(ref):
                ok = same_edge(ri, xi, npfn)
                err = 0.0 if ok else math.inf
            else:
                err = abs(float(ri) - ref) / ulp32(ref) if math.isfinite(ri) else math.inf
            if err > worst:
                worst, at = err, float(xi)
        bad_edges = [float(xi) for xi, ri in zip(x[n_body:], r[n_body:]) if not same_edge(ri, xi, npfn)]
        print("%-7s %8d %10.3f %14s" % (name, n_body, worst, "%.7g" % at if at is not None else "-"))
        if worst > 1.0:
            failed = True
            print("  more than 1 ULP at x = %r" % at)
        if bad_edges:
            failed = True
            print("  edge arguments differ from the double function rounded to FLOAT: %r" % bad_edges)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
