#!/usr/bin/env bash
# 200 SAVEs of one scalar over one file in a folder of 20,000 other files
# (FILES=n) beside the same 200 SAVEs in an empty folder: wall-clock and
# processor seconds (user and system) of each process less one that only
# starts, medians of interleaved rounds (nine by default, ROUNDS=n), each
# side first in turn. With a second jix program (for example the build
# before a change) its figures come from the same rounds. The folders go
# below TMPDIR.
#
#     [ROUNDS=n] [FILES=n] benchmarks/save_folder_bench.sh [build/bin/jix [other/bin/jix]]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jix="${1:-$root/build/bin/jix}"
other="${2:-}"
work="$(mktemp -d "${TMPDIR:-/tmp}/jix_save_folder_bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir "$work/full" "$work/empty"
python3 - "$work/full" "${FILES:-20000}" <<'PY'
import os, sys
folder, n = sys.argv[1], int(sys.argv[2])
for k in range(n):
    open(os.path.join(folder, "data_%05d.txt" % k), "w").close()
PY
for side in full empty; do
  printf "x = 1\nfor i = 1, 200 do save, x, filename='%s/x.sav'\nend\n" "$work/$side" > "$work/$side.pro"
done
printf 'end\n' > "$work/none.pro"

python3 - "$work" "$jix" "$other" "${ROUNDS:-9}" <<'PY'
import os, resource, statistics, subprocess, sys, time

work, jix, other, rounds = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])

def one(prog, program):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    t = time.monotonic()
    subprocess.run([prog, "-quiet", os.path.join(work, program)], check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    wall = time.monotonic() - t
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return (after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime, wall)

def less(prog, program):
    a, b = one(prog, program), one(prog, "none.pro")
    return tuple(max(0.0, x - y) for x, y in zip(a, b))

print("load: " + " ".join("%.2f" % v for v in os.getloadavg()))
progs = [("jix", jix)] + ([("other", other)] if other else [])
runs = {(name, side): [] for name, _ in progs for side in ("full", "empty")}
cases = [(name, prog, side) for name, prog in progs for side in ("full", "empty")]
for r in range(rounds):
    for name, prog, side in cases[r % len(cases):] + cases[:r % len(cases)]:
        runs[(name, side)].append(less(prog, side + ".pro"))
for name, _ in progs:
    for k, clock in enumerate(("cpu", "wall")):
        full = statistics.median(x[k] for x in runs[(name, "full")])
        empty = statistics.median(x[k] for x in runs[(name, "empty")])
        print("%-6s %-5s full folder %.3f s, empty folder %.3f s, ratio %.2f" %
              (name, clock, full, empty, full / empty if empty > 0 else float("nan")))
print("load: " + " ".join("%.2f" % v for v in os.getloadavg()))
PY
