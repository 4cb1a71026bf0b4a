#!/usr/bin/python3
"""Speed of the matrix product and TRANSPOSE, side by side with numpy.

    x # y         1000 x 1000 DOUBLE      numpy: x @ y
    TRANSPOSE(a)  4000 x 4000 FLOAT       numpy: np.ascontiguousarray(a.T)

Each runs on every processor (the pool, and the threads of numpy's BLAS) and
on one (JIX_CPU_TPOOL_NTHREADS=1; OPENBLAS_NUM_THREADS=1 for numpy). A jix
figure is the wall-clock time of a process that repeats the operation, less
that of a process that makes the operands and runs it once, per repetition;
numpy's is timed inside one process. Best of three, with the ratio jix /
numpy. numpy's figures are only a fair yardstick when its BLAS is OpenBLAS
(Debian's libopenblas0-pthread installed); the BLAS it uses is printed.
Not run by the test suite.

    benchmarks/matrix_bench.py [path/to/jix]
"""
import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
JIX = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, '..', 'build', 'bin', 'jix')
PY = '/usr/bin/python3'

CASES = [
    ('x # y, 1000 x 1000 DOUBLE', 20,
     'x = randomu(1, 1000, 1000, /double) & y = randomu(2, 1000, 1000, /double)', 'z = x # y',
     'x = np.random.rand(1000, 1000); y = np.random.rand(1000, 1000)', 'z = x @ y'),
    ('TRANSPOSE, 4000 x 4000 FLOAT', 20,
     'a = randomu(1, 4000, 4000)', 'z = transpose(a)',
     'a = np.random.rand(4000, 4000).astype(np.float32)', 'z = np.ascontiguousarray(a.T)'),
]


def best(f, runs=3):
    return min(f() for _ in range(runs))


def jix_time(setup, op, reps, env):
    with tempfile.TemporaryDirectory() as d:
        once, loop = os.path.join(d, 'once.pro'), os.path.join(d, 'loop.pro')
        with open(once, 'w') as f:
            f.write('%s\n%s\nend\n' % (setup, op))
        with open(loop, 'w') as f:
            f.write('%s\n%s\nfor i = 2, %d do %s\nend\n' % (setup, op, reps, op))

        def run(path):
            t = time.perf_counter()
            subprocess.run([JIX, '-quiet', path], env=env, check=True, stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            return time.perf_counter() - t

        return max(best(lambda: run(loop)) - best(lambda: run(once)), 0) / (reps - 1)


NUMPY = r'''
import sys, time
import numpy as np
np.random.seed(1)
%s
%s
best = None
for _ in range(3):
    t = time.perf_counter()
    for _ in range(%d):
        %s
    t = (time.perf_counter() - t) / %d
    best = t if best is None or t < best else best
print(best)
'''


def numpy_time(setup, op, reps, env):
    code = NUMPY % (setup, op, reps, op, reps)
    out = subprocess.run([PY, '-c', code], env=env, check=True, capture_output=True, text=True).stdout
    return float(out.split()[-1])


def numpy_blas(env):
    code = ('from threadpoolctl import threadpool_info\n'
            'import numpy\n'
            'print(", ".join("%s %s, %d threads" % (i.get("internal_api"), i.get("architecture", ""), '
            'i.get("num_threads")) for i in threadpool_info()) or "none found")')
    r = subprocess.run([PY, '-c', code], env=env, capture_output=True, text=True)
    return r.stdout.strip() or r.stderr.strip().splitlines()[-1]


def main():
    base = dict(os.environ)
    for k in ('DISPLAY', 'WAYLAND_DISPLAY', 'QT_QPA_PLATFORM'):
        base.pop(k, None)
    one = dict(base, JIX_CPU_TPOOL_NTHREADS='1', OPENBLAS_NUM_THREADS='1')
    print('numpy BLAS:', numpy_blas(base))
    print('%-30s %-8s %12s %12s %8s' % ('', 'threads', 'jix', 'numpy', 'ratio'))
    for name, reps, jsetup, jop, nsetup, nop in CASES:
        for label, env in (('all', base), ('one', one)):
            j = jix_time(jsetup, jop, reps, env)
            n = numpy_time(nsetup, nop, reps, env)
            print('%-30s %-8s %9.1f ms %9.1f ms %7.2fx' % (name, label, j * 1e3, n * 1e3, j / n))


main()
