#!/usr/bin/python3
"""Checks TOTAL, WHERE, SORT and HISTOGRAM of the jix program against numpy.

Seeded random data of every numeric type is written to files, read by a
generated program with READU, and each routine's results are written back
with WRITEU, a header of type code and dimensions before each one. They are
compared with numpy on the same data:

  TOTAL      sums against exact sums (math.fsum, Python integers): integer
             sums exact, floating sums within a bound that grows with the
             logarithm of the count; running sums equal to numpy's cumsum in
             the accumulating type, bit for bit; along each dimension; with
             /DOUBLE, /INTEGER (wrapping), /PRESERVE_TYPE and /NAN.
  WHERE      nonzero() of the data and of its complement, and both counts.
  SORT       argsort(kind='stable'), with ties, NaN and -0; complex values by
             their modulus.
  HISTOGRAM  histogram() with the same edges, the reverse indices (each
             bin's elements ascending), LOCATIONS, OMIN and OMAX.

A second program, on arrays large enough for the thread pool to split every
routine's work, runs with the pool's threads set to 1, 2, 5 and the
machine's processors: its result files must be identical byte for byte, and
its results agree with numpy too.

Usage: array_routines_check.py JIX_PROGRAM
"""
import math
import os
import subprocess
import sys
import tempfile

import numpy as np

# name, type code, numpy type, array maker
TYPES = [('BYTE', 1, np.uint8, 'bytarr'), ('INT', 2, np.int16, 'intarr'), ('LONG', 3, np.int32, 'lonarr'),
         ('FLOAT', 4, np.float32, 'fltarr'), ('DOUBLE', 5, np.float64, 'dblarr'),
         ('COMPLEX', 6, np.complex64, 'complexarr'), ('DCOMPLEX', 9, np.complex128, 'dcomplexarr'),
         ('UINT', 12, np.uint16, 'uintarr'), ('ULONG', 13, np.uint32, 'ulonarr'), ('LONG64', 14, np.int64, 'lon64arr'),
         ('ULONG64', 15, np.uint64, 'ulon64arr')]
DTYPE = {code: np.dtype(t) for _, code, t, _ in TYPES}
CODE = {np.dtype(t): code for _, code, t, _ in TYPES}
SHAPE = (53, 2029)  # jix dimensions; numpy's shape is the reverse

failures = []


def fail(case, text):
    failures.append('%s: %s' % (case, text))


def is_int(dt):
    return np.issubdtype(dt, np.integer)


def is_complex(dt):
    return np.issubdtype(dt, np.complexfloating)


def make_data(rng, dt, n, kind):
    """kind 'wide': the type's range (integers) or normal values; 'small':
    few values with many zeros and ties; 'nonfinite': normal values with NaN
    and infinities among them."""
    if kind == 'small':
        v = rng.integers(-6, 7, n)
        v[rng.random(n) < 0.4] = 0
        if is_int(dt):
            return np.abs(v).astype(dt) if np.dtype(dt).kind == 'u' else v.astype(dt)
        if is_complex(dt):
            w = rng.integers(-3, 4, n)
            return (v / 4 + 1j * w / 4 * (v != 0)).astype(dt)
        return (v / 4).astype(dt)
    if is_int(dt):
        info = np.iinfo(dt)
        return rng.integers(info.min, info.max, n, dtype=dt, endpoint=True)
    v = rng.normal(0, 1000, n)
    if is_complex(dt):
        v = v + 1j * rng.normal(0, 1000, n)
    v = v.astype(dt)
    if kind == 'nonfinite':
        for bad in (np.nan, np.inf, -np.inf):
            pick = rng.random(n) < 0.01
            if is_complex(dt):
                v[pick] = v[pick].real + 1j * bad if bad != -np.inf else bad + 0j
            else:
                v[pick] = bad
        v[:3] = np.array([-0.0, 0.0, -0.0]).astype(dt)
    return v


class Program:
    """The statements of a jix program that reads data files and writes each
    result, in order, to one results file, with the checks of each result."""

    def __init__(self, folder, tag):
        self.folder = folder
        self.tag = tag
        self.lines = []
        self.checks = []
        self.count = 0

    def data(self, name, values, dims):
        path = os.path.join(self.folder, '%s_%s.bin' % (self.tag, name))
        values.tofile(path)
        maker = [m for _, c, _, m in TYPES if c == CODE[values.dtype]][0]
        self.lines.append('%s = %s(%s)' % (name, maker, ', '.join(str(d) for d in dims)))
        self.lines.append("openr, u, '%s', /get_lun & readu, u, %s & free_lun, u" % (path, name))

    def result(self, statement, names, check):
        """statement computes the variables in names; check(case, values)
        gets what they were, as numpy arrays with a 'code' attribute."""
        self.lines.append(statement)
        for n in names:
            self.lines.append('emit, out, %s' % n)
        self.checks.append((statement, len(names), check))

    def text(self, results_path):
        head = ['pro emit, u, r',
                '  writeu, u, long(size(r, /type)), long(size(r, /n_dimensions)), long(size(r, /dimensions))',
                '  writeu, u, r',
                'end',
                "openw, out, '%s', /get_lun" % results_path]
        return '\n'.join(head + self.lines + ['free_lun, out', 'end']) + '\n'

    def run(self, program, threads=None):
        pro = os.path.join(self.folder, '%s.pro' % self.tag)
        res = os.path.join(self.folder, '%s_%s.res' % (self.tag, threads or 'pool'))
        with open(pro, 'w') as f:
            f.write(self.text(res))
        env = dict(os.environ)
        for k in ('DISPLAY', 'WAYLAND_DISPLAY', 'QT_QPA_PLATFORM'):
            env.pop(k, None)
        if threads:
            env['JIX_CPU_TPOOL_NTHREADS'] = str(threads)
        r = subprocess.run([program, '-quiet', pro], stdin=subprocess.DEVNULL, capture_output=True, text=True,
                           cwd=self.folder, env=env, timeout=280)
        unexpected = [l for l in r.stderr.splitlines() if not l.startswith('% Compiled module')]
        if unexpected:
            fail(self.tag, 'jix said: ' + ' | '.join(unexpected[:5]))
        with open(res, 'rb') as f:
            return f.read()

    def check(self, blob):
        at = 0

        def take(dtype, count):
            nonlocal at
            a = np.frombuffer(blob, dtype=dtype, count=count, offset=at)
            at += a.nbytes
            return a

        for statement, n, check in self.checks:
            got = []
            for _ in range(n):
                code, ndim = take(np.int32, 2)
                dims = take(np.int32, max(ndim, 1))
                count = int(np.prod(dims)) if ndim else 1
                v = take(DTYPE[int(code)], count).copy()
                got.append((int(code), v))
            try:
                check(statement, got)
            except Exception as e:  # a check that breaks is a failure too
                fail(statement, 'check raised %r' % e)
        if at != len(blob):
            fail(self.tag, 'results file has %d bytes left over' % (len(blob) - at))


def expect_type(case, code, want):
    if code != want:
        fail(case, 'type code %d, expected %d' % (code, want))
        return False
    return True


def expect_equal(case, got, want):
    want = np.asarray(want)
    if got.shape != want.ravel().shape or not np.array_equal(got, want.ravel(), equal_nan=True):
        bad = np.flatnonzero(~((got == want.ravel()) | (np.isnan(got) & np.isnan(want.ravel())))) \
            if got.shape == want.ravel().shape and got.dtype.kind in 'fc' else []
        fail(case, 'differs from numpy (%d of %d elements%s)' % (
            len(bad) if len(bad) else -1, want.size, ', first at %d: %r vs %r' % (bad[0], got[bad[0]], want.ravel()[bad[0]])
            if len(bad) else ''))


# ---- TOTAL ----------------------------------------------------------------------

def eps_of(code):
    return np.finfo(np.float32).eps if code in (4, 6) else np.finfo(np.float64).eps


def exact_sum(v, axis=None):
    """Exact sums (Python integers, or math.fsum of the values as doubles,
    complex parts apart) and the sums of magnitudes for the error bound."""
    if axis is not None:
        v = np.moveaxis(v, axis, -1)
        flat = v.reshape(-1, v.shape[-1])
        s = [exact_sum(row) for row in flat]
        return np.array([a for a, _ in s]).reshape(v.shape[:-1]), np.array([b for _, b in s]).reshape(v.shape[:-1])
    if is_int(v.dtype):
        return sum(int(a) for a in v.ravel().tolist()), float(np.sum(np.abs(v.astype(np.float64))))
    if is_complex(v.dtype):
        re, rb = exact_sum(v.real.astype(np.float64))
        im, ib = exact_sum(v.imag.astype(np.float64))
        return complex(re, im), rb + ib
    d = v.astype(np.float64).ravel()
    return math.fsum(d.tolist()), float(np.sum(np.abs(d)))


def check_near(case, got, exact, magnitude, code, n):
    """The pairwise bound: a few units of roundoff per level of the tree and
    per element converted, times the sum of magnitudes."""
    levels = 16 + 4 + math.log2(max(n, 2)) + 2
    tol = 2 * levels * eps_of(code) * np.asarray(magnitude) + 1e-300
    err = np.abs(got - np.asarray(exact, dtype=np.complex128 if got.dtype.kind == 'c' else np.float64).ravel())
    worst = np.max(err / np.ravel(tol))
    if not worst <= 1:
        fail(case, 'error %.3g times the bound' % worst)


def wrap(total, dt):
    bits = np.dtype(dt).itemsize * 8
    total %= 1 << bits
    if np.dtype(dt).kind == 'i' and total >= 1 << (bits - 1):
        total -= 1 << bits
    return total


def total_cases(prog, name, v, dt, nan=False):
    """v: the numpy array (numpy's shape) read as the variable name."""
    along = ((1, 1), (2, 0)) if v.ndim == 2 else ((1, 0),)
    code = CODE[np.dtype(dt)]
    n = v.size
    small_int = is_int(dt) and np.dtype(dt).itemsize <= 4
    wide_int = is_int(dt) and not small_int
    kw = ', /nan' if nan else ''
    clean = v
    if nan:
        finite = np.isfinite(v.real) & np.isfinite(v.imag) if is_complex(dt) else np.isfinite(v)
        clean = np.where(finite, v, 0).astype(dt)

    natural = 6 if code == 6 else 9 if code == 9 else 5 if code in (5, 14, 15) else 4
    for label, keyword, rcode in (('natural', '', natural),
                                  ('double', ', /double', 9 if is_complex(dt) else 5)):
        def check(case, got, rcode=rcode):
            c, g = got[0]
            if not expect_type(case, c, rcode):
                return
            exact, mag = exact_sum(clean)
            if small_int:
                expect_equal(case, g, np.array(exact, dtype=DTYPE[rcode]))
            else:
                check_near(case, g, exact, mag, rcode if not wide_int else 5, n)
        prog.result('r = total(%s%s%s)' % (name, keyword, kw), ['r'], check)

        # Along each dimension: dimension 1 is numpy's last axis.
        for dim, axis in along:
            def check_dim(case, got, rcode=rcode, axis=axis):
                c, g = got[0]
                if not expect_type(case, c, rcode):
                    return
                exact, mag = exact_sum(clean, axis)
                if small_int:
                    expect_equal(case, g, exact.astype(DTYPE[rcode]))
                else:
                    check_near(case, g, exact, mag, rcode if not wide_int else 5, v.shape[axis])
            prog.result('r = total(%s, %d%s%s)' % (name, dim, keyword, kw), ['r'], check_dim)

        # Running sums, in order, in the accumulating type.
        acc = {4: np.float32, 5: np.float64, 6: np.complex64, 9: np.complex128}[rcode]
        for dim, axis in ((0, None),) + along:
            def check_cum(case, got, rcode=rcode, axis=axis, acc=acc):
                c, g = got[0]
                if not expect_type(case, c, rcode):
                    return
                src = clean.astype(np.int64 if small_int else acc)
                want = np.cumsum(src.ravel() if axis is None else src, axis=axis)
                expect_equal(case, g, want.astype(DTYPE[rcode]))
            prog.result('r = total(%s, %d, /cumulative%s%s)' % (name, dim, keyword, kw), ['r'], check_cum)

    # /INTEGER: elements as LONG64 (ULONG64 for ULONG64), the sum wrapping.
    icode = 15 if code == 15 else 14

    def check_int(case, got):
        c, g = got[0]
        if not expect_type(case, c, icode):
            return
        if is_int(dt):
            parts = clean.ravel().tolist()
        else:
            parts = np.trunc(clean.real if is_complex(dt) else clean).astype(np.int64).ravel().tolist()
        expect_equal(case, g, np.array(wrap(sum(int(a) for a in parts), DTYPE[icode]), dtype=DTYPE[icode]))
    prog.result('r = total(%s, /integer%s)' % (name, kw), ['r'], check_int)

    # /PRESERVE_TYPE: the input's type; integer sums wrap.
    def check_keep(case, got):
        c, g = got[0]
        if not expect_type(case, c, code):
            return
        if is_int(dt):
            expect_equal(case, g, np.array(wrap(sum(int(a) for a in clean.ravel().tolist()), dt), dtype=dt))
        else:
            exact, mag = exact_sum(clean)
            check_near(case, g, exact, mag, code, n)
    prog.result('r = total(%s, /preserve_type%s)' % (name, kw), ['r'], check_keep)


# ---- WHERE and SORT --------------------------------------------------------------

def where_case(prog, name, v):
    def check(case, got):
        (c0, r), (c1, cnt), (c2, comp), (c3, ncomp) = got
        flat = v.ravel()
        yes, no = np.flatnonzero(flat != 0), np.flatnonzero(flat == 0)
        want_code = 3 if flat.size < 2 ** 31 else 14
        if all(expect_type(case, c, want_code) for c in (c0, c1, c2, c3)):
            expect_equal(case, r, yes if yes.size else np.array(-1))
            expect_equal(case, cnt, np.array(yes.size))
            expect_equal(case, comp, no if no.size else np.array(-1))
            expect_equal(case, ncomp, np.array(no.size))
    prog.result('r = where(%s, cnt, complement=comp, ncomplement=ncomp)' % name, ['r', 'cnt', 'comp', 'ncomp'], check)


def sort_key(v):
    if v.dtype == np.complex64:
        re, im = v.real.astype(np.float64), v.imag.astype(np.float64)
        return np.sqrt(re * re + im * im)
    if v.dtype == np.complex128:
        return np.where(np.isnan(v.real) | np.isnan(v.imag), np.nan, np.hypot(v.real, v.imag))
    return v


def sort_case(prog, name, v):
    def check(case, got):
        c, r = got[0]
        if expect_type(case, c, 3):
            expect_equal(case, r, np.argsort(sort_key(v.ravel()), kind='stable'))
    prog.result('r = sort(%s)' % name, ['r'], check)


# ---- HISTOGRAM -----------------------------------------------------------------

def histogram_case(prog, name, v, keywords, bins):
    """bins(v) gives the MIN, MAX and BINSIZE (as Python numbers) and the bin
    count the keywords should make."""
    dt = v.dtype
    code = CODE[dt]

    def check(case, got):
        (ch, h), (cr, r), (cl, loc), (cmin, omin), (cmax, omax) = got
        lo, hi, size, nbins = bins(v)
        flat = v.ravel()
        if is_int(dt):
            # Exact: element - MIN in unsigned 64 bits, never negative for
            # an element counted.
            top = min(hi, int(np.iinfo(dt).max))
            keep = (flat >= np.array(lo, dtype=dt)) & (flat <= np.array(top, dtype=dt))
            diff = flat.astype(np.uint64) - np.array(lo, dtype=dt).astype(np.uint64)
            index = np.where(keep, np.minimum(diff // np.uint64(size), np.uint64(nbins - 1)), 0).astype(np.int64)
            index[~keep] = -1
            counts = np.bincount(index[keep], minlength=nbins)
            starts = [min(max(lo + k * size, int(np.iinfo(dt).min)), int(np.iinfo(dt).max)) for k in range(nbins)]
        else:
            # The bin of each element by the routine's rule; numpy's
            # histogram with the same edges must agree but for elements
            # that lie within rounding of an edge.
            edges = lo + np.arange(nbins + 1, dtype=np.float64) * size
            d = flat.astype(np.float64)
            keep = (d >= lo) & (d <= hi)
            index = np.full(flat.size, -1)
            index[keep] = np.minimum(np.floor((d[keep] - lo) / size), nbins - 1) if size > 0 else 0
            counts = np.bincount(index[keep], minlength=nbins)
            numpy_counts, _ = np.histogram(d[keep], bins=edges)
            if np.sum(np.abs(numpy_counts - counts)) > 4:
                fail(case, 'numpy.histogram with the same edges differs by %d'
                     % np.sum(np.abs(numpy_counts - counts)))
            starts = edges[:-1]
        counted = np.flatnonzero(index >= 0)
        order = counted[np.argsort(index[counted], kind='stable')]
        offsets = nbins + 1 + np.concatenate([[0], np.cumsum(counts)])
        if expect_type(case + ' (counts)', ch, 3):
            expect_equal(case + ' (counts)', h, counts)
        if expect_type(case + ' (reverse indices)', cr, 3):
            expect_equal(case + ' (reverse indices)', r, np.concatenate([offsets, order]))
        if expect_type(case + ' (locations)', cl, code):
            expect_equal(case + ' (locations)', loc, np.array(starts, dtype=dt if is_int(dt) else np.float64).astype(dt))
        if expect_type(case + ' (omin)', cmin, code) and expect_type(case + ' (omax)', cmax, code):
            top = hi if not is_int(dt) else min(hi, int(np.iinfo(dt).max))
            expect_equal(case + ' (omin, omax)', np.concatenate([omin, omax]), np.array([lo, top], dtype=dt if is_int(dt) else np.float64).astype(dt))
    prog.result('h = histogram(%s%s, reverse_indices=ri, locations=loc, omin=lo, omax=hi)' % (name, keywords),
                ['h', 'ri', 'loc', 'lo', 'hi'], check)


def data_range(v):
    d = v.ravel()
    d = d[~np.isnan(d)] if d.dtype.kind == 'f' else d
    return d.min().item(), d.max().item()


def histogram_cases(prog, name, v):
    dt = v.dtype
    integer = is_int(dt)
    as_type = (lambda x: int(np.array(x).astype(dt))) if integer else (lambda x: float(np.array(x).astype(dt)))

    # BINSIZE 1, the bins spanning the data (when they are not too many).
    def plain(v):
        lo, hi = data_range(v)
        return lo, hi, 1, int((hi - lo) // 1) + 1
    if plain(v)[3] <= 100000:
        histogram_case(prog, name, v, '', plain)

    # BINSIZE, MIN and MAX given; the values in the input's type.
    lo_k, hi_k = data_range(v)
    span = hi_k - lo_k
    size = max(as_type(span / 37), 1) if integer else 0.37 if span < 100 else span / 41.3
    kw_lo, kw_hi = as_type(lo_k + span / 5), as_type(hi_k - span / 7)
    def typed(x):
        if integer:
            return ('%d' % x) + {np.int64: 'll', np.uint64: 'ull', np.uint32: 'ul', np.int32: 'l'}.get(dt.type, '')
        return ('%.17e' % x).replace('e', 'd')

    def given(v):
        return kw_lo, kw_hi, size, int((kw_hi - kw_lo) // size) + 1
    histogram_case(prog, name, v, ', binsize=%s, min=%s, max=%s' % (typed(size), typed(kw_lo), typed(kw_hi)), given)

    # NBINS alone: the last bin starts at the maximum.
    def nbins_only(v):
        lo, hi = data_range(v)
        if integer:
            return lo, hi, max((hi - lo) // 24, 1), 25
        return lo, hi, (hi - lo) / 24, 25
    histogram_case(prog, name, v, ', nbins=25', nbins_only)

    # NBINS with BINSIZE and MIN: MAX is where the bins end.
    def nbins_size(v):
        top = kw_lo + 12 * size
        return kw_lo, top, size, 12
    histogram_case(prog, name, v, ', nbins=12, binsize=%s, min=%s' % (typed(size), typed(kw_lo)), nbins_size)


# ---- The programs --------------------------------------------------------------

def small_program(folder, rng):
    prog = Program(folder, 'small')
    n = SHAPE[0] * SHAPE[1]
    for tname, code, dt, _ in TYPES:
        shape = SHAPE[::-1]
        wide = make_data(rng, dt, n, 'wide').reshape(shape)
        few = make_data(rng, dt, n, 'small').reshape(shape)
        prog.data('w' + tname, wide, SHAPE)
        prog.data('s' + tname, few, SHAPE)
        total_cases(prog, 'w' + tname, wide, dt)
        total_cases(prog, 's' + tname, few, dt)
        where_case(prog, 's' + tname, few)
        where_case(prog, 'w' + tname, wide)
        sort_case(prog, 's' + tname, few)
        sort_case(prog, 'w' + tname, wide)
        if not is_int(dt):
            bad = make_data(rng, dt, n, 'nonfinite').reshape(shape)
            prog.data('n' + tname, bad, SHAPE)
            total_cases(prog, 'n' + tname, bad, dt, nan=True)
            sort_case(prog, 'n' + tname, bad)
        if not is_complex(dt):
            histogram_cases(prog, 's' + tname, few)
            histogram_cases(prog, 'w' + tname, wide)
    return prog


def large_program(folder, rng):
    """Arrays that the pool splits: 6 million FLOAT, DOUBLE and COMPLEX, a
    2400 by 2500 FLOAT image, 20 million BYTE and 6 million LONG."""
    prog = Program(folder, 'large')
    n = 6000011
    f = make_data(rng, np.float32, n, 'wide')
    prog.data('f', f, (n,))
    total_cases(prog, 'f', f, np.float32)
    sort_case(prog, 'f', f)
    d = make_data(rng, np.float64, n, 'nonfinite')
    prog.data('d', d, (n,))
    total_cases(prog, 'd', d, np.float64, nan=True)
    sort_case(prog, 'd', d)
    c = make_data(rng, np.complex64, n, 'wide')
    prog.data('c', c, (n,))
    prog.result('r = total(c)', ['r'], lambda case, got: check_near(case, got[0][1], *exact_sum(c), 6, n))
    img = make_data(rng, np.float32, 2400 * 2500, 'wide').reshape(2500, 2400)
    prog.data('img', img, (2400, 2500))
    for dim, axis in ((1, 1), (2, 0)):
        prog.result('r = total(img, %d)' % dim, ['r'],
                    lambda case, got, axis=axis: check_near(case, got[0][1], *exact_sum(img, axis), 4, img.shape[axis]))
    b = rng.integers(0, 256, 20000003).astype(np.uint8)
    b[rng.random(b.size) < 0.9] = 0
    prog.data('b', b, (b.size,))
    where_case(prog, 'b', b)
    histogram_case(prog, 'b', b, ', min=0, max=255', lambda v: (0, 255, 1, 256))
    s = make_data(rng, np.int32, 6000007, 'small')
    prog.data('s', s, (s.size,))
    where_case(prog, 's', s)
    sort_case(prog, 's', s)
    histogram_cases(prog, 's', s)
    return prog


def main():
    program = sys.argv[1]
    rng = np.random.default_rng(77)
    with tempfile.TemporaryDirectory() as folder:
        small = small_program(folder, rng)
        small.check(small.run(program))
        large = large_program(folder, rng)
        pool = large.run(program)
        large.check(pool)
        for threads in (1, 2, 5):
            if large.run(program, threads) != pool:
                fail('large', 'results with %d pool threads differ from those on the whole pool' % threads)
    for f in failures:
        print(f)
    print('%d failures' % len(failures))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
