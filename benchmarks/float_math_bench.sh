#!/usr/bin/env bash
# FLOAT SIN, COS, TAN, EXP and ALOG of 10^7 elements through the language on
# one thread, beside numpy's float32 functions on the same arguments, over
# every range that takes its own way through the kernels: arguments spread
# evenly over [0, 1) and over [0, 100), 1 to 10^7 (FINDGEN(1e7) + 1), EXP
# whose results overflow ([89, 189)) and underflow ([-104, -88)), and NaN
# with both infinities. A jix figure is the processor time (user and
# system, from the process's resource usage) of a fresh process that makes
# the argument and calls the function JIX_CALLS (100) times, less that of
# the same process making only the argument, divided by JIX_CALLS: the
# system time of a process's start-up swings by tens of milliseconds from
# one run to the next, which so many calls spread thin. numpy's is the
# processor time around one call (a fresh result each time) in this
# script's process, the median of CALLS (20) calls. Every case of every
# program runs once in each round, the rounds interleaved; each figure is
# the median of its rounds, and each ratio is taken within its round. With
# a second jix (the build before a change) it is timed the same way, in the
# same rounds.
#
#     benchmarks/float_math_bench.sh [build/bin/jix [before/bin/jix]] [ROUNDS]
# Not run by the test suite.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
exec /usr/bin/python3 - "$root" "$@" <<'PY'
import atexit, os, shutil, statistics, subprocess, sys, tempfile, time
import numpy as np

root = sys.argv[1]
args = sys.argv[2:]
rounds = 7
if args and args[-1].isdigit():
    rounds = int(args.pop())
jix = args[0] if args else os.path.join(root, "build/bin/jix")
before = args[1] if len(args) > 1 else None
calls = 20
jix_calls = 100
n = 10**7

# name, jix expression, numpy maker, functions: the same arguments on both
# sides, evenly spread over the range.
def spread(lo, hi):
    return lambda: (np.float32(lo) + np.arange(n, dtype=np.float32) * np.float32((hi - lo) / n)).astype(np.float32)
special = "([!values.f_nan, !values.f_infinity, -!values.f_infinity])[lindgen(n) mod 3]"
all5 = ["SIN", "COS", "TAN", "EXP", "ALOG"]
ranges = [
    ("[0, 1)", "findgen(n) * (1. / n)", spread(0, 1), all5),
    ("[0, 100)", "findgen(n) * (100. / n)", spread(0, 100), all5),
    ("1 to 10^7", "findgen(n) + 1", lambda: np.arange(n, dtype=np.float32) + np.float32(1), all5),
    ("overflowing", "89 + findgen(n) * (100. / n)", spread(89, 189), ["EXP"]),
    ("underflowing", "-104 + findgen(n) * (16. / n)", spread(-104, -88), ["EXP"]),
    ("NaN, +-Inf", special,
     lambda: np.array([np.nan, np.inf, -np.inf], dtype=np.float32)[np.arange(n) % 3], all5),
]
numpy_fn = {"SIN": np.sin, "COS": np.cos, "TAN": np.tan, "EXP": np.exp, "ALOG": np.log}

work = tempfile.mkdtemp(prefix="jix_float_math_bench.")
atexit.register(shutil.rmtree, work, True)  # also when a run fails
env = dict(os.environ, JIX_CPU_TPOOL_NTHREADS="1", OPENBLAS_NUM_THREADS="1")
def program(expr, fn):
    body = f"n = 10000000L\nx = {expr}\n"
    if fn:
        body += f"for i = 1L, {jix_calls} do r = {fn.lower()}(x)\n"
    path = os.path.join(work, f"p{abs(hash((expr, fn)))}.pro")
    with open(path, "w") as f:
        f.write(body + "end\n")
    return path

def cpu(prog, path):
    p = subprocess.Popen([prog, "-quiet", path], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    _, status, use = os.wait4(p.pid, 0)
    if status != 0:
        sys.exit(f"{prog} {path} failed ({status})")
    return use.ru_utime + use.ru_stime

def numpy_ms(f, x):
    ts = []
    with np.errstate(all="ignore"):
        for _ in range(calls):
            t = time.process_time()
            r = f(x)
            ts.append(time.process_time() - t)
            del r
    return 1000 * statistics.median(ts)

progs = [("jix", jix)] + ([("before", before)] if before else [])
cases = [(rn, fn) for rn, _, _, fns in ranges for fn in fns]
times = {(who, c): [] for who, _ in progs + [("numpy", None)] for c in cases}
loads = [os.getloadavg()]
for _ in range(rounds):
    for rn, expr, make, fns in ranges:
        x = make()
        base = {who: cpu(prog, program(expr, None)) for who, prog in progs}
        for fn in fns:
            for who, prog in progs:
                times[(who, (rn, fn))].append(1000 * (cpu(prog, program(expr, fn)) - base[who]) / jix_calls)
            times[("numpy", (rn, fn))].append(numpy_ms(numpy_fn[fn], x))
        del x
loads.append(os.getloadavg())

print("load before: " + " ".join(f"{v:.2f}" for v in loads[0]) + ", after: " + " ".join(f"{v:.2f}" for v in loads[1]))
print(f"numpy {np.__version__} (python {sys.version.split()[0]}), {rounds} rounds, {jix_calls} calls a jix run, {calls} numpy calls")
head = f"{'10^7 FLOAT, 1 thread':26} {'jix ms':>8}"
if before:
    head += f" {'before':>8}"
print(head + f" {'numpy ms':>9} {'ratio':>6}" + ("  before" if before else "") + "   ratios by round")
for c in cases:
    j, p = times[("jix", c)], times[("numpy", c)]
    ratios = [a / b for a, b in zip(j, p)]
    line = f"{c[0] + ' ' + c[1]:26} {statistics.median(j):8.2f}"
    if before:
        line += f" {statistics.median(times[('before', c)]):8.2f}"
    line += f" {statistics.median(p):9.2f} {statistics.median(ratios):6.2f}"
    if before:
        line += f"  {statistics.median(a / b for a, b in zip(times[('before', c)], p)):6.2f}"
    print(line + "   " + " ".join(f"{r:.2f}" for r in ratios))
print("target: every ratio at most 1.00")
PY
