#!/usr/bin/env bash
# The matrix product x # y through the jix program beside numpy's x @ y
# (OpenBLAS), on the thread pool and on one thread: 1000 x 1000 DOUBLE,
# 2000 x 2000 DOUBLE, 362 x 362 FLOAT and a 300 x 200 by 200 x 700 COMPLEX
# product. numpy runs on every processor of its BLAS, and on one
# (OPENBLAS_NUM_THREADS=1); jix on the pool, and on one thread
# (JIX_CPU_TPOOL_NTHREADS=1). Each figure is the wall time of a process
# making CALLS products less that of the same process making none, per
# product, in milliseconds; every case of every program runs once in each
# round, the programs taking turns to go first, and each figure is the
# median of its rounds (each ratio is taken within its round, then the
# median). With a second jix (the build before a change) it is timed the
# same way, in the same rounds. The load average is printed before and
# after.
#
#     benchmarks/product_bench.sh [build/bin/jix [before/bin/jix]] [ROUNDS]
# Not run by the test suite.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
exec /usr/bin/python3 - "$root" "$@" <<'PY'
import atexit, os, shutil, statistics, subprocess, sys, tempfile, time

root = sys.argv[1]
args = sys.argv[2:]
rounds = 7
if args and args[-1].isdigit():
    rounds = int(args.pop())
programs = [("jix", args[0] if args else os.path.join(root, "build/bin/jix"))]
if len(args) > 1:
    programs.append(("before", args[1]))

# name, jix operands, numpy operands, calls.
shapes = [
    ("double_1000", "x = randomu(1, 1000, 1000, /double) & y = randomu(2, 1000, 1000, /double)",
     "x = np.random.rand(1000, 1000); y = np.random.rand(1000, 1000)", 20),
    ("double_2000", "x = randomu(1, 2000, 2000, /double) & y = randomu(2, 2000, 2000, /double)",
     "x = np.random.rand(2000, 2000); y = np.random.rand(2000, 2000)", 4),
    ("float_362", "x = randomu(1, 362, 362) & y = randomu(2, 362, 362)",
     "x = np.random.rand(362, 362).astype(np.float32); y = np.random.rand(362, 362).astype(np.float32)", 400),
    ("complex_300x200x700", "x = complex(randomu(1, 300, 200), randomu(3, 300, 200)) & "
     "y = complex(randomu(2, 200, 700), randomu(4, 200, 700))",
     "x = (np.random.rand(700, 200) + 1j * np.random.rand(700, 200)).astype(np.complex64); "
     "y = (np.random.rand(200, 300) + 1j * np.random.rand(200, 300)).astype(np.complex64)", 100),
]
cases = [(f"{name}_{'pool' if pool else 'one_thread'}", jmake, nmake, calls, pool)
         for name, jmake, nmake, calls in shapes for pool in (True, False)]

work = tempfile.mkdtemp(prefix="jix_product_bench.")
atexit.register(shutil.rmtree, work, True)
base_env = dict(os.environ)
for k in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
    base_env.pop(k, None)

def program(case, calls, jix):
    name, jmake, nmake, _, _ = case
    path = os.path.join(work, f"{name}_{calls}.{'pro' if jix else 'py'}")
    with open(path, "w") as f:
        if jix:
            f.write(f"{jmake}\nfor i = 1L, {calls} do z = x # y\nend\n")
        else:
            f.write(f"import numpy as np\nnp.random.seed(1)\n{nmake}\nfor i in range({calls}): z = x @ y\n")
    return path

def wall(cmd, env):
    t = time.perf_counter()
    r = subprocess.run(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    if r.returncode != 0:
        sys.exit(f"{' '.join(cmd)} failed ({r.returncode})")
    return time.perf_counter() - t

def env_for(case, jix):
    env = dict(base_env)
    if not case[4]:
        env["JIX_CPU_TPOOL_NTHREADS" if jix else "OPENBLAS_NUM_THREADS"] = "1"
    return env

sides = [(who, (lambda prog: lambda c, k: ([prog, "-quiet", program(c, k, True)], env_for(c, True)))(prog))
         for who, prog in programs]
sides.append(("numpy", lambda c, k: (["/usr/bin/python3", program(c, k, False)], env_for(c, False))))
per_call = {(who, c[0]): [] for who, _ in sides for c in cases}
load0 = os.getloadavg()
for r in range(rounds):
    for c in cases:
        for who, cmd in sides[r % len(sides):] + sides[:r % len(sides)]:
            base = wall(*cmd(c, 0))
            full = wall(*cmd(c, c[3]))
            per_call[(who, c[0])].append((full - base) / c[3] * 1e3)
load1 = os.getloadavg()
print(f"load average before {load0[0]:.1f} {load0[1]:.1f} {load0[2]:.1f}, "
      f"after {load1[0]:.1f} {load1[1]:.1f} {load1[2]:.1f}; {rounds} rounds, medians")
for who, prog in programs:
    print(f"{who}: {prog}")
print(f"{'case':30s}" + "".join(f"{who:>12s}" for who, _ in sides) +
      "".join(f"{who + '/numpy':>14s}" for who, _ in programs) + "   (milliseconds per product)")
for c in cases:
    line = f"{c[0]:30s}" + "".join(f"{statistics.median(per_call[(who, c[0])]):12.2f}" for who, _ in sides)
    for who, _ in programs:
        ratios = [a / b for a, b in zip(per_call[(who, c[0])], per_call[("numpy", c[0])])]
        line += f"{statistics.median(ratios):14.2f}"
    print(line)
PY
