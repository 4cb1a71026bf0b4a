#!/usr/bin/python3
"""Checks READF of text tables against numpy, bit for bit.

Seeded random values (10^5 per case, magnitudes from 1e-30 to 1e30, some
integers, zeros of both signs) are written as text in several spellings and
separator mixes, read by the jix program with READF in free format and with
explicit formats, written back with WRITEU and compared with numpy's reading
of the same texts:

  FLOAT, free format     the text's nearest FLOAT (numpy.float32 of the text)
  DOUBLE, free format    the nearest DOUBLE (float() of the text); Fortran D
                         exponents read as E
  FLOAT and DOUBLE,      the nearest DOUBLE, then rounded to FLOAT for a
  (3F25.0), (3E25.0),    FLOAT target (what explicit formats read)
  (3G25.0) and (F0)
  LONG64, ULONG64, LONG  the integers' two's complement, truncated to the
  free and (3I25)        element's width

Usage: readf_vs_numpy.py JIX_PROGRAM
"""
import os
import subprocess
import sys
import tempfile

import numpy as np

N = 100000
rng = np.random.default_rng(110)


def random_doubles(n):
    v = rng.standard_normal(n) * 10.0 ** rng.integers(-30, 31, n)
    k = rng.integers(0, n, n // 50)
    v[k] = rng.integers(-10**6, 10**6, k.size)
    v[rng.integers(0, n, 20)] = 0.0
    v[rng.integers(0, n, 20)] = -0.0
    return v


def spell(values, fmt, rows=3):
    """Lines of `rows` values in the spelling fmt with mixed separators."""
    seps = [' ', '  ', '\t', ',', ', ', ' ,\t']
    lines = []
    for i in range(0, len(values), rows):
        chunk = values[i:i + rows]
        text = ''
        for j, x in enumerate(chunk):
            if j:
                text += seps[(i + j) % len(seps)]
            text += fmt(x)
        lines.append(('  ' if i % 7 == 0 else '') + text)
    return '\n'.join(lines) + '\n'


def fixed(values, width=25):
    """Lines of three right-justified fields of width columns."""
    out = []
    for i in range(0, len(values), 3):
        out.append(''.join(repr(float(x)).rjust(width) for x in values[i:i + 3]))
    return '\n'.join(out) + '\n'


def run(jix, work, cases):
    prog = []
    for k, (maker, nptype, text, form) in enumerate(cases):
        src = os.path.join(work, f'in{k}.txt')
        with open(src, 'w') as f:
            f.write(text)
        fmt = f", format='{form}'" if form else ''
        prog += [f"a = {maker}({N})",
                 f"openr, u, '{src}', /get_lun", f"readf, u, a{fmt}", "free_lun, u",
                 f"openw, u, '{os.path.join(work, f'out{k}.bin')}', /get_lun", "writeu, u, a", "free_lun, u"]
    prog.append('end')
    pro = os.path.join(work, 'check.pro')
    with open(pro, 'w') as f:
        f.write('\n'.join(prog) + '\n')
    r = subprocess.run([jix, '-quiet', pro], capture_output=True, text=True, timeout=300)
    if r.returncode != 0:
        sys.exit(f'jix failed ({r.returncode}):\n{r.stdout}{r.stderr}')


def main():
    jix = sys.argv[1]
    d = random_doubles(N)
    f32 = d.astype(np.float32)
    ints = rng.integers(-2**62, 2**62, N, dtype=np.int64)
    ints[::97] = rng.integers(-1000, 1000, ints[::97].size)
    cases = []  # (maker, numpy type, text, format or None, expected array)

    def add(maker, nptype, text, form, expected):
        cases.append(((maker, nptype, text, form), np.asarray(expected, dtype=nptype)))

    for fmt in (lambda x: '%.9g' % x, lambda x: '%.6e' % x, lambda x: '%.3f' % x, lambda x: '%.12g' % x):
        text = spell(f32, fmt)
        words = text.replace(',', ' ').split()
        add('fltarr', np.float32, text, None, np.array(words, dtype=np.float32))
    for fmt in (repr, lambda x: '%.17g' % x, lambda x: '%.15E' % x, lambda x: ('%.16e' % x).replace('e', 'D'),
                lambda x: '%.3f' % x):
        text = spell(d, lambda x: fmt(float(x)))
        words = text.replace(',', ' ').split()
        add('dblarr', np.float64, text, None, [float(w.replace('D', 'E')) for w in words])
    text = fixed(d)
    nearest = np.array([float(w) for w in text.split()])
    for form in ('(3F25.0)', '(3E25.0)', '(3G25.0)'):
        add('dblarr', np.float64, text, form, nearest)
        add('fltarr', np.float32, text, form, nearest.astype(np.float32))
    text = spell(d, lambda x: repr(float(x)), rows=1)
    add('dblarr', np.float64, text, '(F0)', [float(w) for w in text.split()])
    add('fltarr', np.float32, text, '(F0)', np.array([float(w) for w in text.split()]).astype(np.float32))
    text = spell(ints, str)
    words = text.replace(',', ' ').split()
    add('lon64arr', np.int64, text, None, [int(w) for w in words])
    add('ulon64arr', np.uint64, text, None, [int(w) % 2**64 for w in words])
    add('lonarr', np.int32, text, None, np.array([int(w) % 2**64 for w in words], dtype=np.uint64).astype(np.uint32).view(np.int32))
    text = ''.join(''.join(str(x).rjust(25) for x in ints[i:i + 3]) + '\n' for i in range(0, N, 3))
    add('lon64arr', np.int64, text, '(3I25)', ints)

    with tempfile.TemporaryDirectory(prefix=f'jix_readf_numpy_{os.getpid()}_') as work:
        run(jix, work, [c for c, _ in cases])
        bad = 0
        for k, ((maker, nptype, _, form), expected) in enumerate(cases):
            got = np.fromfile(os.path.join(work, f'out{k}.bin'), dtype=nptype)
            same = got.view(np.uint8).tobytes() == expected.view(np.uint8).tobytes()
            if not same:
                bad += 1
                w = np.nonzero((got.view(np.uint8).reshape(N, -1) != expected.view(np.uint8).reshape(N, -1)).any(1))[0]
                print(f'case {k} {maker} {form}: {w.size} values differ, first at {w[0]}: {got[w[0]]!r} vs {expected[w[0]]!r}')
        if bad:
            sys.exit(1)
        print(f'{len(cases)} cases of {N} values equal numpy bit for bit')


main()
