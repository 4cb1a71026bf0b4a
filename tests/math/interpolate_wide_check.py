"""Checks INTERPOLATE of LONG64 and ULONG64 data against exact rational arithmetic.

Seeded random samples over the whole range of each type (with its extremes
among them) are read by a generated .pro program with READU and interpolated
at random DOUBLE locations (/DOUBLE) along one, two and three axes, and at
locations that fall on the samples; the results come back through WRITEU.
The oracle is the exact value: the floor of s0 plus the exact increment
(Python's fractions, the locations' own binary fractions), the bilinear and
trilinear weights taken exactly. A linear result must equal it; a bilinear
or trilinear one, whose increments are formed in 64-bit floating point, must
lie within a few units of it, whatever the size of the samples.

Usage: interpolate_wide_check.py JIX_PROGRAM
"""
import math
import os
import subprocess
import sys
import tempfile
from fractions import Fraction

import numpy as np

# Units a bilinear or trilinear result may lie from the exact value: the
# rounding of a few products of 64-bit mantissas about 2^64 in size.
SLACK = 4


def samples(rng, dtype, shape):
    info = np.iinfo(dtype)
    a = rng.integers(info.min, info.max, shape, dtype=dtype, endpoint=True)
    flat = a.reshape(-1)
    # The extremes side by side, and a run near the top.
    flat[:4] = [info.min, info.max, info.max, info.min]
    flat[4:6] = [info.max - 2, info.max]
    return a


def locations(rng, n, count):
    u = rng.uniform(0, n - 1, count)
    u[:n] = np.arange(n)  # on the samples
    u[n:n + 3] = [0.5, 0.75, np.nextafter(n - 1, 0)]
    return u


def place(u, n):
    """The lower index and the fraction of a location inside [0, n - 1]."""
    i = min(int(math.floor(u)), n - 2) if n > 1 else 0
    return i, Fraction(u) - i


def linear_1d(s, u):
    n = len(s)
    if u >= n - 1:
        return int(s[-1])
    i, f = place(u, n)
    return math.floor(int(s[i]) + (int(s[i + 1]) - int(s[i])) * f)


def bilinear(s, x, y):
    return math.floor(bilinear_exact(s, x, y))


def trilinear(s, x, y, z):
    nz, ny, nx = s.shape
    k, fz = place(z, nz)
    return math.floor((1 - fz) * bilinear_exact(s[k], x, y) + fz * bilinear_exact(s[k + 1], x, y))


def bilinear_exact(s, x, y):
    """The exact bilinear value, s indexed [y][x] (the language's first dimension fastest)."""
    ny, nx = s.shape
    i, fx = place(x, nx)
    j, fy = place(y, ny)
    s00, s10 = int(s[j][i]), int(s[j][i + 1])
    s01, s11 = int(s[j + 1][i]), int(s[j + 1][i + 1])
    return (1 - fx) * (1 - fy) * s00 + fx * (1 - fy) * s10 + (1 - fx) * fy * s01 + fx * fy * s11


def main():
    program = sys.argv[1]
    rng = np.random.default_rng(147)
    failures = []
    with tempfile.TemporaryDirectory(prefix='jix_interp_wide.') as folder:
        lines, cases = [], []

        def put(name, a, code):
            path = os.path.join(folder, '%s.bin' % name)
            a.tofile(path)  # C order: the last numpy axis is the language's first
            dims = ', '.join(str(d) for d in reversed(a.shape))
            lines.append("%s = make_array(%s, type=%d)" % (name, dims, code))
            lines.append("openr, u, '%s', /get_lun & readu, u, %s & free_lun, u" % (path, name))

        def result(tag, expr, dtype, want, exact):
            path = os.path.join(folder, 'out_%s.bin' % tag)
            lines.append("r = %s" % expr)
            lines.append("openw, u, '%s', /get_lun & writeu, u, r & free_lun, u" % path)
            cases.append((tag, path, dtype, want, exact))

        for dtype, code in ((np.uint64, 15), (np.int64, 14)):
            t = dtype.__name__
            s1 = samples(rng, dtype, (40,))
            x1 = locations(rng, 40, 400)
            put('s1' + t, s1, code)
            put('x1' + t, x1, 5)
            result('lin' + t, 'interpolate(s1%s, x1%s, /double)' % (t, t), dtype, [linear_1d(s1, u) for u in x1], True)

            s2 = samples(rng, dtype, (9, 12))
            x2, y2 = locations(rng, 12, 300), locations(rng, 9, 300)
            put('s2' + t, s2, code)
            put('x2' + t, x2, 5)
            put('y2' + t, y2, 5)
            result('bi' + t, 'interpolate(s2%s, x2%s, y2%s, /double)' % (t, t, t), dtype,
                   [bilinear(s2, x, y) for x, y in zip(x2, y2)], False)

            s3 = samples(rng, dtype, (4, 5, 6))
            x3, y3, z3 = locations(rng, 6, 200), locations(rng, 5, 200), locations(rng, 4, 200)
            put('s3' + t, s3, code)
            put('x3' + t, x3, 5)
            put('y3' + t, y3, 5)
            put('z3' + t, z3, 5)
            result('tri' + t, 'interpolate(s3%s, x3%s, y3%s, z3%s, /double)' % (t, t, t, t), dtype,
                   [trilinear(s3, x, y, z) for x, y, z in zip(x3, y3, z3)], False)

        path = os.path.join(folder, 'cases.pro')
        with open(path, 'w') as f:
            f.write('\n'.join(lines + ['end']) + '\n')
        env = {k: v for k, v in os.environ.items() if k not in ('DISPLAY', 'WAYLAND_DISPLAY', 'QT_QPA_PLATFORM')}
        r = subprocess.run([program, '-quiet', path], stdin=subprocess.DEVNULL, capture_output=True, text=True,
                           cwd=folder, env=env, timeout=100)
        if r.returncode != 0 or 'error' in r.stdout.lower() or '% ' in r.stdout:
            print(r.stdout, r.stderr)
            sys.exit('the jix program failed')
        for tag, out, dtype, want, exact in cases:
            got = np.fromfile(out, dtype=dtype)
            if len(got) != len(want):
                failures.append('%s: %d values, %d expected' % (tag, len(got), len(want)))
                continue
            worst = 0
            for k, (g, w) in enumerate(zip(got, want)):
                off = abs(int(g) - w)
                worst = max(worst, off)
                if off > (0 if exact else SLACK):
                    failures.append('%s[%d]: %d, exact %d' % (tag, k, int(g), w))
            print('%-10s %4d values, farthest %d from the exact value' % (tag, len(want), worst))
    for f in failures[:40]:
        print('FAIL', f)
    sys.exit(1 if failures else 0)


if __name__ == '__main__':
    main()
