#!/usr/bin/env bash
# FLOAT SIN, COS, TAN, EXP and ALOG of 10^7 elements through the language on
# one thread, beside numpy's float32 functions on the same arguments, over
# every range that takes its own way through the kernels. The arguments are
# drawn at random (numpy's generator, seed 1) and written to a file that both
# sides read, so that arguments of every kind lie mixed in each vector as in
# real data: evenly over [0, 1) and [0, 100) (EXP overflowing in about 11 %
# of them), 1 to 10^7, EXP overflowing ([89, 189)), underflowing
# ([-104, -88)) and both mixed with ordinary arguments ([80, 90), 13 %
# overflowing; [-100, 0), 13 % underflowing), NaN with both infinities, and
# ordinary arguments in [0, 100) with a tenth of NaN, infinities and zeros
# among them (ALOG: with a tenth negative too). Both sides are timed the
# same way: the processor time (user and system, from the process's
# resource usage) of a fresh process that reads the arguments and calls the
# function CALLS (40) times, less that of the same process reading only the
# arguments, divided by CALLS. Every case of every program runs once in
# each round, the rounds interleaved; each figure is the median of its
# rounds, and each ratio is taken within its round. With a second jix (the
# build before a change) it is timed the same way, in the same rounds.
#
#     [FUNCTIONS=EXP,ALOG] benchmarks/float_math_bench.sh [build/bin/jix [before/bin/jix]] [ROUNDS]
# Not run by the test suite.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
exec /usr/bin/python3 - "$root" "$@" <<'PY'
import atexit, os, shutil, statistics, subprocess, sys, tempfile
import numpy as np

root = sys.argv[1]
args = sys.argv[2:]
rounds = 7
if args and args[-1].isdigit():
    rounds = int(args.pop())
jix = args[0] if args else os.path.join(root, "build/bin/jix")
before = args[1] if len(args) > 1 else None
calls = int(os.environ.get("CALLS", "40"))
n = 10**7
rng = np.random.default_rng(1)

def uniform(lo, hi):
    return lambda: rng.uniform(lo, hi, n).astype(np.float32)

def sprinkled(values, share, lo=0.0, hi=100.0):
    """Ordinary arguments in [lo, hi) with a share of them replaced by values."""
    def make():
        x = rng.uniform(lo, hi, n).astype(np.float32)
        at = rng.random(n) < share
        x[at] = np.array(values, dtype=np.float32)[rng.integers(0, len(values), int(at.sum()))]
        return x
    return make

special = [np.nan, np.inf, -np.inf]
all5 = ["SIN", "COS", "TAN", "EXP", "ALOG"]
# name, arguments, functions.
ranges = [
    ("[0, 1)", uniform(0, 1), all5),
    ("[0, 100)", uniform(0, 100), all5),
    ("1 to 10^7", lambda: rng.permutation(np.arange(n, dtype=np.float32) + np.float32(1)), all5),
    ("overflowing", uniform(89, 189), ["EXP"]),
    ("underflowing", uniform(-104, -88), ["EXP"]),
    ("[80, 90) mixed", uniform(80, 90), ["EXP"]),
    ("[-100, 0) mixed", uniform(-100, 0), ["EXP"]),
    ("NaN, +-Inf", lambda: np.array(special, dtype=np.float32)[rng.integers(0, 3, n)], all5),
    ("10% NaN, Inf, 0 mixed", sprinkled(special + [0.0], 0.1), ["SIN", "COS", "TAN", "EXP"]),
    ("10% NaN, Inf, 0, <0 mixed", sprinkled(special + [0.0, -1.0, -50.0], 0.1), ["ALOG"]),
]
# FUNCTIONS=EXP,ALOG: only those functions.
if os.environ.get("FUNCTIONS"):
    only = os.environ["FUNCTIONS"].split(",")
    ranges = [(name, make, [f for f in fns if f in only]) for name, make, fns in ranges]
    ranges = [r for r in ranges if r[2]]
numpy_fn = {"SIN": "sin", "COS": "cos", "TAN": "tan", "EXP": "exp", "ALOG": "log"}

work = tempfile.mkdtemp(prefix="jix_float_math_bench.")
atexit.register(shutil.rmtree, work, True)  # also when a run fails
env = dict(os.environ, JIX_CPU_TPOOL_NTHREADS="1", OPENBLAS_NUM_THREADS="1", OMP_NUM_THREADS="1")

def data_file(k):
    return os.path.join(work, f"x{k}.raw")

def jix_program(k, fn):
    body = f"x = fltarr({n}L, /nozero)\nopenr, 1, '{data_file(k)}'\nreadu, 1, x\nclose, 1\n"
    if fn:
        body += f"for i = 1L, {calls} do r = {fn.lower()}(x)\n"
    path = os.path.join(work, f"p{k}_{fn or 'base'}.pro")
    with open(path, "w") as f:
        f.write(body + "end\n")
    return path

def numpy_program(k, fn):
    body = f"import numpy as np\nx = np.fromfile('{data_file(k)}', dtype=np.float32)\n"
    if fn:
        body += (f"with np.errstate(all='ignore'):\n    for i in range({calls}):\n"
                 f"        r = np.{numpy_fn[fn]}(x)\n")
    path = os.path.join(work, f"p{k}_{fn or 'base'}.py")
    with open(path, "w") as f:
        f.write(body)
    return path

def cpu(cmd):
    p = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    _, status, use = os.wait4(p.pid, 0)
    if status != 0:
        sys.exit(f"{' '.join(cmd)} failed ({status})")
    return use.ru_utime + use.ru_stime

sides = [("jix", lambda p: [jix, "-quiet", p], jix_program)]
if before:
    sides.append(("before", lambda p: [before, "-quiet", p], jix_program))
sides.append(("numpy", lambda p: ["/usr/bin/python3", p], numpy_program))
for k, (_, make, _) in enumerate(ranges):
    make().astype("<f4").tofile(data_file(k))
cases = [(k, fn) for k, (_, _, fns) in enumerate(ranges) for fn in fns]
times = {(who, c): [] for who, _, _ in sides for c in cases}
loads = [os.getloadavg()]
for r in range(rounds):
    for k, (_, _, fns) in enumerate(ranges):
        # Each side first in turn.
        order = sides[r % len(sides):] + sides[:r % len(sides)]
        base = {who: cpu(cmd(prog(k, None))) for who, cmd, prog in order}
        for fn in fns:
            for who, cmd, prog in order:
                times[(who, (k, fn))].append(1000 * (cpu(cmd(prog(k, fn))) - base[who]) / calls)
loads.append(os.getloadavg())

print("load before: " + " ".join(f"{v:.2f}" for v in loads[0]) + ", after: " + " ".join(f"{v:.2f}" for v in loads[1]))
print(f"numpy {np.__version__} (python {sys.version.split()[0]}), {rounds} rounds, {calls} calls a run, random arguments")
head = f"{'10^7 FLOAT, 1 thread':34} {'jix ms':>8}"
if before:
    head += f" {'before':>8}"
print(head + f" {'numpy ms':>9} {'ratio':>6}" + ("  before" if before else "") + "   ratios by round")
for c in cases:
    j, p = times[("jix", c)], times[("numpy", c)]
    ratios = [a / b for a, b in zip(j, p)]
    line = f"{ranges[c[0]][0] + ' ' + c[1]:34} {statistics.median(j):8.2f}"
    if before:
        line += f" {statistics.median(times[('before', c)]):8.2f}"
    line += f" {statistics.median(p):9.2f} {statistics.median(ratios):6.2f}"
    if before:
        line += f"  {statistics.median(a / b for a, b in zip(times[('before', c)], p)):6.2f}"
    print(line + "   " + " ".join(f"{r:.2f}" for r in ratios))
print("target: every ratio at most 1.00")
PY
