#!/usr/bin/env bash
# FLOAT SIN, COS, EXP and ALOG of 10^7 elements on one thread beside numpy's
# float32 functions on the same arguments (i mod 1000 times 0.001, times 0.01
# for EXP): processor milliseconds per call with a fresh result each time,
# jix from jix_benchmarks (BM_FloatMath), numpy in a process of its own
# (time.process_time around the call), the two run in turns, seven rounds of
# five calls each, medians of the rounds.
#
#     benchmarks/float_math_bench.sh [build/benchmarks/jix_benchmarks]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bench="${1:-$root/build/benchmarks/jix_benchmarks}"
exec /usr/bin/python3 - "$bench" <<'PY'
import json, os, statistics, subprocess, sys, time
import numpy as np

bench = sys.argv[1]
# name, unary operation index of jix_export.h, numpy function
ops = [("SIN", 16, np.sin), ("COS", 8, np.cos), ("EXP", 10, np.exp), ("ALOG", 2, np.log)]
base = (np.arange(10**7) % 1000).astype(np.float32)
args = {"EXP": base * np.float32(0.01)}
rounds = 7

def jix_ms(op):
    out = subprocess.run([bench, f"--benchmark_filter=BM_FloatMath/1/{op}$", "--benchmark_repetitions=5",
                          "--benchmark_format=json"], check=True, capture_output=True, text=True).stdout
    runs = [b for b in json.loads(out)["benchmarks"] if b.get("run_type") == "iteration"]
    return statistics.median(b["cpu_time"] for b in runs)  # milliseconds (the benchmark's unit)

def numpy_ms(f, x):
    ts = []
    with np.errstate(all="ignore"):
        for _ in range(5):
            t = time.process_time()
            r = f(x)
            ts.append(time.process_time() - t)
            del r
    return 1000 * statistics.median(ts)

print("load: " + " ".join(f"{v:.2f}" for v in os.getloadavg()))
print(f"{'10^7 FLOAT, 1 thread':22} {'jix ms':>8} {'numpy ms':>9} {'ratio':>6}")
for name, op, f in ops:
    x = args.get(name, base * np.float32(0.001))
    j, p = [], []
    for _ in range(rounds):
        j.append(jix_ms(op))
        p.append(numpy_ms(f, x))
    jm, pm = statistics.median(j), statistics.median(p)
    print(f"{name:22} {jm:8.2f} {pm:9.2f} {jm / pm:6.2f}   (ratios by round: "
          + " ".join(f"{a / b:.2f}" for a, b in zip(j, p)) + ")")
print("load: " + " ".join(f"{v:.2f}" for v in os.getloadavg()))
PY
