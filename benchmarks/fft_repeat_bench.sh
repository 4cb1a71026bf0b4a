#!/usr/bin/env bash
# Repeated FFTs of one length through the jix program beside numpy.fft: the
# lengths 401, 1000, 1024 and 2003 in COMPLEX and DCOMPLEX (a fresh result
# from an argument that is kept, forward, as a program transforming many
# lines of one length one after another does), and the lengths 101,889
# (9 x the prime 11,321) and 100,003 (a prime) on the thread pool and on one
# thread (TPOOL_NOTHREAD), where the pool must not be slower. Each figure is
# the wall time of a process making CALLS transforms less that of the same
# process making none, per call, in microseconds; every case of every
# program runs once in each round, the programs taking turns to go first,
# and each figure is the median of its rounds (each ratio is taken within
# its round, then the median). numpy transforms COMPLEX data in double
# precision, as it does every input; both divide the forward transform by
# N. With a second jix (the build before a change) it is timed the same way,
# in the same rounds. The load average is printed before and after.
#
#     benchmarks/fft_repeat_bench.sh [build/bin/jix [before/bin/jix]] [ROUNDS]
#     JIX_FFT_BENCH_CASES='2003|101889' benchmarks/fft_repeat_bench.sh
# Not run by the test suite.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
exec /usr/bin/python3 - "$root" "$@" <<'PY'
import atexit, os, re, shutil, statistics, subprocess, sys, tempfile, time

root = sys.argv[1]
args = sys.argv[2:]
rounds = 7
if args and args[-1].isdigit():
    rounds = int(args.pop())
programs = [("jix", args[0] if args else os.path.join(root, "build/bin/jix"))]
if len(args) > 1:
    programs.append(("before", args[1]))

# name, length, double precision, thread pool, calls.
cases = []
for n, calls in ((401, 20000), (1000, 10000), (1024, 10000), (2003, 5000)):
    for dbl in (False, True):
        cases.append((f"{'dcomplex' if dbl else 'complex'}_{n}", n, dbl, False, calls))
for n, calls in ((101889, 100), (100003, 100)):
    for dbl in (False, True):
        for pool in (True, False):
            kind = "dcomplex" if dbl else "complex"
            cases.append((f"{kind}_{n}_{'pool' if pool else 'one_thread'}", n, dbl, pool, calls))
pick = os.environ.get("JIX_FFT_BENCH_CASES")
if pick:
    cases = [c for c in cases if re.search(pick, c[0])]

work = tempfile.mkdtemp(prefix="jix_fft_repeat_bench.")
atexit.register(shutil.rmtree, work, True)
env = dict(os.environ, OPENBLAS_NUM_THREADS="1", OMP_NUM_THREADS="1")
for k in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
    env.pop(k, None)

def jix_program(case, calls):
    name, n, dbl, pool, _ = case
    make = "dcomplex" if dbl else "complex"
    kw = "" if pool else ", /tpool_nothread"
    path = os.path.join(work, f"{name}_{calls}.pro")
    with open(path, "w") as f:
        f.write(f"seed = 5L\na = {make}(randomu(seed, {n}L), randomu(seed, {n}L))\n"
                f"for i = 1L, {calls} do f = fft(a{kw})\nend\n")
    return path

def numpy_program(case, calls):
    name, n, dbl, _, _ = case
    path = os.path.join(work, f"{name}_{calls}.py")
    cast = "" if dbl else ".astype(np.complex64)"
    with open(path, "w") as f:
        f.write("import numpy as np\nr = np.random.default_rng(5)\n"
                f"a = (r.random({n}) + 1j * r.random({n})){cast}\n"
                f"for i in range({calls}): f = np.fft.fft(a, norm='forward')\n")
    return path

def wall(cmd):
    t = time.perf_counter()
    r = subprocess.run(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    if r.returncode != 0:
        sys.exit(f"{' '.join(cmd)} failed ({r.returncode})")
    return time.perf_counter() - t

sides = [(who, (lambda prog: lambda c, k: [prog, "-quiet", jix_program(c, k)])(prog)) for who, prog in programs]
sides.append(("numpy", lambda c, k: ["/usr/bin/python3", numpy_program(c, k)]))
per_call = {(who, c[0]): [] for who, _ in sides for c in cases}
load0 = os.getloadavg()
for r in range(rounds):
    for c in cases:
        order = sides[r % len(sides):] + sides[:r % len(sides)]
        for who, cmd in order:
            base = wall(cmd(c, 0))
            full = wall(cmd(c, c[4]))
            per_call[(who, c[0])].append((full - base) / c[4] * 1e6)
load1 = os.getloadavg()

def median(v):
    return statistics.median(v)

print(f"load average before {load0[0]:.1f} {load0[1]:.1f} {load0[2]:.1f}, "
      f"after {load1[0]:.1f} {load1[1]:.1f} {load1[2]:.1f}; {rounds} rounds, medians")
print("numpy", subprocess.run(["/usr/bin/python3", "-c", "import numpy; print(numpy.__version__)"],
                              capture_output=True, text=True).stdout.strip())
for who, prog in programs:
    print(f"{who}: {prog}")
head = f"{'case':28s}" + "".join(f"{who:>12s}" for who, _ in sides) + "".join(
    f"{who + '/numpy':>14s}" for who, _ in programs)
print(head + "   (microseconds per call)")
for c in cases:
    line = f"{c[0]:28s}" + "".join(f"{median(per_call[(who, c[0])]):12.1f}" for who, _ in sides)
    for who, _ in programs:
        ratios = [a / b for a, b in zip(per_call[(who, c[0])], per_call[("numpy", c[0])])]
        line += f"{median(ratios):14.2f}"
    print(line)
# The pool against one thread, per program.
for who, _ in programs:
    for c in cases:
        if c[0].endswith("_pool"):
            one = c[0][:-len("pool")] + "one_thread"
            if (who, one) in per_call:
                ratios = [a / b for a, b in zip(per_call[(who, c[0])], per_call[(who, one)])]
                print(f"{who}: {c[0]} / one thread {median(ratios):.2f}")
PY
