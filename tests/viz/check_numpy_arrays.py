"""Checks the matrix products, TRANSPOSE and FFT of the jix program against numpy.

Seeded random inputs of every numeric type are written as raw files, read by
a generated .pro program with READU, and the results come back through
WRITEU with their type code and dimensions:

products   A # B and A ## B for every numeric type over shapes with one row,
           one column, vectors on either side, outer products, non-square
           matrices and sizes that go to the BLAS, with NaN and infinities;
           against numpy.einsum (a plain sum over the inner index, wrapping
           for integers as the language does); floating results within
           rounding of the inner length, integer results exact.
transpose  TRANSPOSE of every numeric type, with and without a permutation
           of two, three and four dimensions, and an array large enough to
           go over the pool; against numpy.transpose, byte for byte.
fft        FFT of real and complex data in both precisions, forward and
           inverse, over all dimensions and along one, prime (large ones
           too), long and length-2 lengths; against numpy.fft (forward
           divided by N).
atan2      ATAN(Y, X) of every pair of numeric types, scalars and arrays on
           either side, arrays of unequal lengths, signed zeros and
           infinities, an array large enough to go over the pool; real
           results against numpy.arctan2 of the arguments in the type the
           language computes in (FLOAT through double), complex ones
           against -i log((x + i y) / sqrt(x^2 + y^2)) in mpmath.

Usage: check_numpy_arrays.py JIX_PROGRAM {products|transpose|fft|atan2}
"""
import os
import subprocess
import sys
import tempfile

import numpy as np

# Type codes and numpy types of the numeric types.
TYPES = {1: np.uint8, 2: np.int16, 3: np.int32, 4: np.float32, 5: np.float64, 6: np.complex64,
         9: np.complex128, 12: np.uint16, 13: np.uint32, 14: np.int64, 15: np.uint64}
FLOATING = {4, 5, 6, 9}


def random_array(rng, code, shape):
    """An array of the numpy type of code, language dimensions shape (first fastest)."""
    t = TYPES[code]
    if code in FLOATING:
        a = rng.uniform(-1, 1, shape)
        if code in (6, 9):
            a = a + 1j * rng.uniform(-1, 1, shape)
    else:
        info = np.iinfo(t)
        a = rng.integers(info.min, info.max, shape, dtype=t, endpoint=True)
    return np.asfortranarray(a.astype(t))


class Session:
    """Collects cases as .pro statements and runs them in one jix process."""

    def __init__(self, folder, allowed=()):
        self.folder = folder
        self.lines = []
        self.count = 0
        self.allowed = allowed  # messages besides the illegal operand that NaN operands raise

    def put(self, name, a):
        """Writes a to a file; returns the statements that read it into name."""
        path = os.path.join(self.folder, 'in%d.bin' % self.count)
        self.count += 1
        np.ascontiguousarray(a.T).tofile(path)  # first dimension fastest
        dims = ', '.join(str(d) for d in a.shape) or '1'
        self.lines += ["%s = make_array(%s, type=%d)" % (name, dims, code_of(a)),
                       "openr, u, '%s', /get_lun & readu, u, %s & free_lun, u" % (path, name)]

    def result(self, tag, expr):
        path = os.path.join(self.folder, 'out_%s.bin' % tag)
        self.lines += ["r = %s" % expr,
                       "print, '%s', size(r, /type), size(r, /dimensions)" % tag,
                       "openw, u, '%s', /get_lun & writeu, u, r & free_lun, u" % path]

    def run(self, program):
        path = os.path.join(self.folder, 'cases.pro')
        with open(path, 'w') as f:
            f.write('\n'.join(self.lines + ['end']) + '\n')
        env = dict(os.environ)
        for k in ('DISPLAY', 'WAYLAND_DISPLAY', 'QT_QPA_PLATFORM'):
            env.pop(k, None)
        r = subprocess.run([program, '-quiet', path], stdin=subprocess.DEVNULL, capture_output=True, text=True,
                           cwd=self.folder, env=env, timeout=100)
        got = {}
        for line in r.stdout.splitlines():
            f = line.split()
            if len(f) >= 2:
                got[f[0]] = (int(f[1]), [int(d) for d in f[2:]])
        # NaN operands raise the floating-point flag, reported at the end.
        said = [x for x in r.stderr.splitlines()
                if x not in ('% Compiled module: $MAIN$.', '% Program caused arithmetic error: Floating illegal operand')
                + self.allowed]
        if said or r.returncode != 0:
            fail('jix reported: ' + r.stderr)
        return got

    def read(self, tag, code, dims):
        data = np.fromfile(os.path.join(self.folder, 'out_%s.bin' % tag), dtype=TYPES[code])
        return data.reshape(tuple(reversed(dims))).T  # language dimensions, first fastest


def code_of(a):
    return next(c for c, t in TYPES.items() if t == a.dtype.type)


failures = []


def fail(text):
    failures.append(text)


def lang_dims(shape):
    """Dimensions as an array reports them: trailing 1s dropped."""
    d = list(shape)
    while len(d) > 1 and d[-1] == 1:
        d.pop()
    return d


def fetch(s, got, tag, code, shape):
    """The result of case tag in shape, or None after failing when it is
    missing or not of type code and dimensions shape."""
    if tag not in got:
        fail('%s: no result' % tag)
        return None
    rcode, dims = got[tag]
    if rcode != code or dims != lang_dims(shape):
        fail('%s: type %d dims %s, wanted %d %s' % (tag, rcode, dims, code, lang_dims(shape)))
        return None
    return s.read(tag, code, dims).reshape(shape)


def products(program):
    rng = np.random.default_rng(78)
    shapes = [('row', (1, 300), (300, 200)), ('column', (300, 200), (200, 1)), ('nonsquare', (37, 61), (61, 53)),
              ('vecmat', (300,), (300, 150)), ('matvec', (150, 300), (300,)), ('outer', (300,), (200,)),
              ('small', (3, 4), (4, 2)), ('square', (96, 96), (96, 96))]
    with tempfile.TemporaryDirectory() as d:
        s = Session(d)
        cases = []
        for code in TYPES:
            for name, sa, sb in shapes:
                a, b = random_array(rng, code, sa), random_array(rng, code, sb)
                tag = '%s_%d' % (name, code)
                s.put('a', a)
                s.put('b', b)
                s.result(tag, 'a # b')
                s.result(tag + '_pp', 'b ## a')
                cases.append((tag, code, a, b))
        # NaN and infinities: a NaN spoils its row, an infinity times 0 is NaN.
        for code in FLOATING:
            a, b = random_array(rng, code, (64, 70)), random_array(rng, code, (70, 50))
            b[::5, :] = 0
            a[3, 7], a[9, 10], a[20, 11] = np.nan, np.inf, -np.inf
            tag = 'nonfinite_%d' % code
            s.put('a', a)
            s.put('b', b)
            s.result(tag, 'a # b')
            cases.append((tag, code, a, b))
        got = s.run(program)
        for tag, code, a, b in cases:
            a2 = a.reshape(-1, 1) if a.ndim == 1 else a
            b2 = b.reshape(1, -1) if b.ndim == 1 else b
            if a.ndim == 1 and b.ndim == 2:
                a2 = a.reshape(1, -1)
            if b.ndim == 1 and a.ndim == 2:
                b2 = b.reshape(-1, 1)
            if code in FLOATING:
                wide = np.complex128 if code in (6, 9) else np.float64
                with np.errstate(invalid='ignore', over='ignore'):
                    ref = np.einsum('ip,pj->ij', a2.astype(wide), b2.astype(wide))
                    bound = np.einsum('ip,pj->ij', abs(a2).astype(np.float64), abs(b2).astype(np.float64))
            else:
                with np.errstate(over='ignore'):
                    ref = np.einsum('ip,pj->ij', a2, b2, dtype=a.dtype)
            for t in (tag,) if tag.startswith('nonfinite') else (tag, tag + '_pp'):
                r = fetch(s, got, t, code, ref.shape)
                if r is None:
                    continue
                if code not in FLOATING:
                    if not np.array_equal(r, ref):
                        fail('%s: integer product differs' % t)
                    continue
                eps = np.finfo(np.float32 if code in (4, 6) else np.float64).eps
                fin = np.isfinite(ref)
                if not np.array_equal(np.isnan(r), np.isnan(ref)) or not np.array_equal(np.isinf(r), np.isinf(ref)):
                    fail('%s: NaN or infinities not where numpy has them' % t)
                    continue
                if not np.array_equal(r[np.isinf(ref)], ref[np.isinf(ref)]):
                    fail('%s: infinities of the wrong sign' % t)
                err = abs(r[fin] - ref[fin])
                lim = 4 * eps * a2.shape[1] * bound[fin] + 1e-300
                if np.any(err > lim):
                    fail('%s: off by %g of the bound' % (t, (err / lim).max()))


def transpose(program):
    rng = np.random.default_rng(4000)
    cases = []
    for code in TYPES:
        cases.append(('plain', code, (67, 45), None))
        cases.append(('vector', code, (100,), None))
        for p in [(0, 1, 2), (0, 2, 1), (1, 0, 2), (1, 2, 0), (2, 0, 1), (2, 1, 0)]:
            cases.append(('p%d%d%d' % p, code, (33, 40, 7), p))
        cases.append(('four', code, (6, 5, 4, 3), (3, 0, 1, 2)))
        cases.append(('ones', code, (1, 50, 1, 7), None))
    for code in (1, 4, 9):
        cases.append(('pool', code, (700, 500), None))
        cases.append(('poolruns', code, (300, 3, 400), (0, 2, 1)))
    with tempfile.TemporaryDirectory() as d:
        s = Session(d)
        arrays = []
        for i, (name, code, shape, perm) in enumerate(cases):
            a = random_array(rng, code, shape)
            tag = '%s_%d' % (name, code)
            s.put('a', a)
            if perm is None:
                s.result(tag, 'transpose(a)')
            else:
                s.result(tag, 'transpose(a, [%s])' % ', '.join(str(x) for x in perm))
            arrays.append((tag, code, a, perm))
        got = s.run(program)
        for tag, code, a, perm in arrays:
            ref = a.reshape(-1, 1) if a.ndim == 1 else a
            ref = np.transpose(ref, perm)
            r = fetch(s, got, tag, code, ref.shape)
            if r is None:
                continue
            if r.tobytes() != np.ascontiguousarray(ref).tobytes() and not np.array_equal(r, ref):
                fail('%s: elements differ' % tag)


def fft(program):
    rng = np.random.default_rng(1 << 20)
    cases = [('d2p20', 9, (1 << 20,), '', -1), ('d2p20inv', 9, (1 << 20,), '', 1), ('real2p16', 5, (1 << 16,), '', -1),
             ('c40000', 6, (40000,), '', -1), ('prime1009', 9, (1009,), '', -1), ('realf2p15', 4, (1 << 15,), '', -1),
             ('twodims', 9, (256, 300), '', -1), ('dim2of3', 6, (8, 30, 6), ', dimension=2', -1),
             ('realdim1', 5, (64, 48), ', dimension=1', 1), ('cinv2d', 6, (128, 96), '', 1),
             ('d1000sq', 9, (1000, 1000), '', -1), ('c1024sq', 6, (1024, 1024), '', -1),
             ('cinv1000', 6, (40, 1000), '', 1), ('dthree', 9, (45, 25, 9), '', 1), ('codd', 6, (77, 91), '', -1),
             ('doddmid', 9, (7, 11, 13), ', dimension=2', -1), ('d2p7m3p5', 9, (3 * 128 * 125,), '', 1),
             ('real2', 5, (2,), '', -1), ('realf2dim2', 4, (3, 2, 5), ', dimension=2', -1),
             ('realf2dim1', 4, (2, 7), ', dimension=1', -1), ('dprime10007', 9, (10007,), '', -1),
             ('cprime100003', 6, (100003,), '', -1), ('dprime100003inv', 9, (100003,), '', 1),
             ('dprime1000003', 9, (1000003,), '', -1), ('realprime2x', 5, (2 * 100003,), '', -1),
             ('cprimedim2', 6, (3, 4001), ', dimension=2', 1), ('dprimelines', 9, (409, 64), '', -1)]
    with tempfile.TemporaryDirectory() as d:
        s = Session(d)
        for tag, code, shape, kw, direction in cases:
            s.put('a', random_array(rng, code, shape))
            s.result(tag, 'fft(a, %d%s)' % (direction, kw))
        got = s.run(program)
        rng = np.random.default_rng(1 << 20)
        for tag, code, shape, kw, direction in cases:
            a = random_array(rng, code, shape).astype(np.complex128)
            axes = None if not kw else [int(kw.split('=')[1]) - 1]
            n = a.size if axes is None else a.shape[axes[0]]
            ref = np.fft.fftn(a, axes=axes) / n if direction < 0 else np.fft.ifftn(a, axes=axes) * n
            want = 6 if code in (4, 6) else 9
            r = fetch(s, got, tag, want, shape)
            if r is None:
                continue
            r = r.astype(np.complex128)
            tol = (3e-6 if want == 6 else 1e-14) * np.log2(max(n, 2))
            err = abs(r - ref).max() / abs(ref).max()
            if err > tol:
                fail('%s: relative error %g above %g' % (tag, err, tol))


def atan2_type(a, b):
    """The type code ATAN(Y, X) gives: integers computed in FLOAT, COMPLEX
    with DOUBLE in DCOMPLEX."""
    codes = {a, b}
    if codes & {6, 9}:
        return 9 if codes & {5, 9} else 6
    return 5 if 5 in codes else 4


def atan2_input(rng, code, shape, spread=3):
    """Arguments of type code: integers over their whole range, floating
    values of every sign and of sizes 10^-spread to 10^spread with zeros of
    both signs and infinities, complex values with their parts drawn so."""
    if code not in FLOATING:
        return random_array(rng, code, shape)
    n = int(np.prod(shape))
    real = rng.uniform(-3, 3, n) * 10.0 ** rng.integers(-spread, spread + 1, n)
    special = np.array([0.0, -0.0, np.inf, -np.inf, 1.0, -1.0])
    real[rng.integers(0, n, n // 4)] = special[rng.integers(0, 6, n // 4)]
    if code in (6, 9):
        imag = rng.uniform(-3, 3, n) * 10.0 ** rng.integers(-1, 2, n)
        real = np.where(np.isinf(real), 2.0, real) + 1j * imag
    return np.asfortranarray(real.reshape(shape).astype(TYPES[code]))


def complex_angle(y, x):
    import mpmath
    mpmath.mp.dps = 40
    y, x = mpmath.mpc(complex(y)), mpmath.mpc(complex(x))
    v = -1j * mpmath.log((x + 1j * y) / mpmath.sqrt(x * x + y * y))
    return complex(v)


def atan2(program):
    rng = np.random.default_rng(1 << 21)
    codes = sorted(TYPES)
    shapes = [((7,), (7,)), ((), (9,)), ((9,), ()), ((5,), (8,)), ((3, 4), (3, 4)), ((), ())]
    cases = []
    for a in codes:
        for b in codes:
            sa, sb = shapes[(a * 7 + b) % len(shapes)]
            cases.append(('t%d_%d' % (a, b), a, sa, b, sb, 3))
    cases += [('pool', 5, (300001,), 5, (300001,), 3), ('poolc', 9, (200001,), 4, (), 3)]
    atan2_run(program, rng, cases, ())
    # Values whose squares leave the range of their type; the tiny ones
    # among them underflow.
    extreme = [('hugec', 6, (300,), 6, (300,), 30), ('huged', 5, (300,), 5, (300,), 300),
               ('hugedc', 9, (300,), 9, (300,), 300)]
    atan2_run(program, rng, extreme, ('% Program caused arithmetic error: Floating underflow',))


def atan2_run(program, rng, cases, allowed):
    with tempfile.TemporaryDirectory() as d:
        s = Session(d, allowed)
        inputs = {}
        for tag, a, sa, b, sb, spread in cases:
            y, x = atan2_input(rng, a, sa or (1,), spread), atan2_input(rng, b, sb or (1,), spread)
            inputs[tag] = (y, x)
            s.put('y', y)
            s.put('x', x)
            s.result(tag, 'atan(%s, %s)' % ('y[0]' if not sa else 'y', 'x[0]' if not sb else 'x'))
        got = s.run(program)
        for tag, a, sa, b, sb, spread in cases:
            y, x = inputs[tag]
            want = atan2_type(a, b)
            n = min(y.size if sa else x.size, x.size if sb else y.size)
            if sa or sb:
                r = fetch(s, got, tag, want, (y if sa and (not sb or y.size <= x.size) else x).shape)
            elif got.get(tag) != (want, [0]):  # a scalar
                r = None
                fail('%s: %s, wanted the scalar type %d' % (tag, got.get(tag), want))
            else:
                r = s.read(tag, want, [1])
            if r is None:
                continue
            yv, xv = y.ravel(order='F'), x.ravel(order='F')
            yv = yv[:n] if sa else np.repeat(yv[:1], n)
            xv = xv[:n] if sb else np.repeat(xv[:1], n)
            r = r.ravel(order='F')
            if want in (4, 5):
                t = np.float32 if want == 4 else np.float64
                ref = np.arctan2(yv.astype(t).astype(np.float64), xv.astype(t).astype(np.float64)).astype(t)
                bad = ~((r == ref) | (np.isnan(r) & np.isnan(ref)))
                if bad.any():
                    i = np.flatnonzero(bad)[0]
                    fail('%s: element %d is %r, numpy %r' % (tag, i, r[i], ref[i]))
                continue
            t = np.complex64 if want == 6 else np.complex128
            yc, xc = yv.astype(t), xv.astype(t)
            step = max(1, n // 2000)  # the large cases in a sample
            tol = 2e-6 if want == 6 else 1e-14
            for i in range(0, n, step):
                ref, v = complex_angle(yc[i], xc[i]), complex(r[i])
                nan = [np.isnan(ref.real), np.isnan(ref.imag)]
                if nan != [np.isnan(v.real), np.isnan(v.imag)]:
                    fail('%s: element %d is %r, mpmath %r' % (tag, i, v, ref))
                    break
                if any(nan):
                    continue
                # On the cut of the logarithm (a point on the negative real
                # axis) the angle is pi or -pi by the sign of a rounding.
                off = min(abs(v - ref), abs(v - ref - 2 * np.pi), abs(v - ref + 2 * np.pi))
                if not off <= tol * max(1.0, abs(ref)):
                    fail('%s: element %d is %r, mpmath %r' % (tag, i, v, ref))
                    break


def main():
    program, part = sys.argv[1], sys.argv[2]
    {'products': products, 'transpose': transpose, 'fft': fft, 'atan2': atan2}[part](program)
    for f in failures:
        print(f)
    print('%s: %d failed' % (part, len(failures)))
    sys.exit(1 if failures else 0)


main()
