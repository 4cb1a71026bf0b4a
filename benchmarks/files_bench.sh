#!/usr/bin/env bash
# SAVE and RESTORE of a 10^8-element DOUBLE array (800 MB) beside numpy.save
# and numpy.load of the same array, in processor seconds (user and system)
# and wall-clock seconds, medians of interleaved rounds (fifteen by default,
# ROUNDS=n), each run less a process that only makes the array (SAVE) or
# does nothing (RESTORE); both clocks come from the same runs. With a second
# jix program (for example the build before a change), its figures are
# measured in the same rounds. The files go to a folder of the script's own
# below TMPDIR. Most of either side's time is the system clearing the fresh
# array's pages (RESTORE: about 85%, the copy from the page cache 8%, the byte
# swap of the big-endian words 3%), which varies twofold and more from run
# to run: hence the many rounds.
#
# Both sides write the same way (into the page cache, no fsync) to a file
# that does not exist yet, and every run starts with no data of an earlier
# run left to write back (the file removed, then the file system synced,
# outside the times): otherwise a run pays for the truncation or the
# write-back of the one before, whichever side that was. RESTORE reads files
# in the page cache, both read through just before each run (on a busy
# machine some of their pages leave the cache, and the side that ran first
# would read them from the disk again). Each side runs first in turn.
# RESTORE runs as users run it, on the pool's threads (which share a large
# body's page faults, clearing and copy), and again on one thread
# (JIX_CPU_TPOOL_NTHREADS=1), the serial read. SAVE runs on one thread, as
# numpy does: the pool's threads faulting in the fresh array at once make
# the processor time of making it, and so of its subtraction, vary by
# tenths of a second.
#
# Three more rows time what programs repeat on smaller data. A file of
# 3,000 small variables (1,000 DOUBLE scalars dK = K.5d, 1,000 ten-element
# FLOAT arrays fK = findgen(10) + K and 1,000 strings sK = 'name_K'),
# restored 100 times by a procedure that only does RESTORE (so every
# variable is looked up and made in a routine's frame), beside
# pickle.load of a dict of the same values (floats, float32 arrays and
# strings) 100 times; the runs less a process that compiles the procedure
# (imports pickle and numpy) and does nothing else. SAVE of those variables
# 100 times over one file beside pickle.dump of the dict, less a
# process that only makes them. And SAVE of a 2.5 x 10^7-element DOUBLE
# array (200 MB) twice over the same file in one process (the second
# replaces the first) beside numpy.save twice over its file, less a process
# that only makes the array; neither file exists before the run.
#
#     [ROUNDS=n] [ROWS=text] benchmarks/files_bench.sh [build/bin/jix [other/bin/jix]]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jix="${1:-$root/build/bin/jix}"
other="${2:-}"
npy=/usr/bin/python3
work="$(mktemp -d "${TMPDIR:-/tmp}/jix_files_bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT

cat > "$work/make.pro" <<PRO
a = dindgen(100000000L)
end
PRO
cat > "$work/save.pro" <<PRO
a = dindgen(100000000L)
save, a, filename='$work/out.sav'
end
PRO
cat > "$work/restore.pro" <<PRO
restore, '$work/a.sav'
end
PRO
cat > "$work/empty.pro" <<PRO
end
PRO
cat > "$work/make.py" <<PY
import numpy as np
a = np.arange(100000000, dtype=np.float64)
PY
cat > "$work/save.py" <<PY
import numpy as np
a = np.arange(100000000, dtype=np.float64)
np.save('$work/out.npy', a)
PY
cat > "$work/load.py" <<PY
import numpy as np
a = np.load('$work/a.npy')
PY
cat > "$work/empty.py" <<PY
import numpy as np
PY
# The 3,000 small variables, made by EXECUTE in the main program.
many_make='for k = 0L, 999 do begin
  s = strtrim(k, 2)
  void = execute("d" + s + " = " + s + ".5d")
  void = execute("f" + s + " = findgen(10) + " + s)
  void = execute("s" + s + " = '"'"'name_" + s + "'"'"'")
endfor'
printf '%s\nsave, filename='"'"'%s/many.sav'"'"'\nend\n' "$many_make" "$work" > "$work/many.pro"
printf 'pro rs\n  restore, '"'"'%s/many.sav'"'"'\nend\nfor i = 1, 100 do rs\nend\n' "$work" > "$work/restore_many.pro"
printf 'pro rs\n  restore, '"'"'%s/many.sav'"'"'\nend\nend\n' "$work" > "$work/restore_many0.pro"
printf '%s\nfor i = 1, 100 do save, filename='"'"'%s/out_many.sav'"'"'\nend\n' "$many_make" "$work" > "$work/save_many.pro"
printf '%s\nend\n' "$many_make" > "$work/make_many.pro"
cat > "$work/many.py" <<PY
import pickle, numpy as np
d = {}
for k in range(1000):
    d["d%d" % k] = k + 0.5
    d["f%d" % k] = np.arange(10, dtype=np.float32) + np.float32(k)
    d["s%d" % k] = "name_%d" % k
PY
{ cat "$work/many.py"; printf 'with open("%s/many.pkl", "wb") as f:\n    pickle.dump(d, f)\n' "$work"; } > "$work/mkpkl.py"
{ cat "$work/many.py"; printf 'for i in range(100):\n    with open("%s/out_many.pkl", "wb") as f:\n        pickle.dump(d, f)\n' "$work"; } \
  > "$work/dump_many.py"
printf 'import pickle, numpy as np\nfor i in range(100):\n    with open("%s/many.pkl", "rb") as f:\n        d = pickle.load(f)\n' \
  "$work" > "$work/load_many.py"
printf 'import pickle, numpy as np\n' > "$work/empty_many.py"
# The 200 MB array saved twice over one file.
printf 'a = dindgen(25000000L)\nsave, a, filename='"'"'%s/out2.sav'"'"'\nsave, a, filename='"'"'%s/out2.sav'"'"'\nend\n' \
  "$work" "$work" > "$work/save2.pro"
printf 'a = dindgen(25000000L)\nend\n' > "$work/make2.pro"
printf 'import numpy as np\na = np.arange(25000000, dtype=np.float64)\nnp.save("%s/out2.npy", a)\nnp.save("%s/out2.npy", a)\n' \
  "$work" "$work" > "$work/save2.py"
printf 'import numpy as np\na = np.arange(25000000, dtype=np.float64)\n' > "$work/make2.py"
"$jix" -quiet "$work/many.pro" > /dev/null 2>&1
$npy "$work/mkpkl.py"

JIX_CPU_TPOOL_NTHREADS=1 "$jix" -quiet "$work/save.pro" > /dev/null 2>&1
$npy "$work/save.py"
mv "$work/out.sav" "$work/a.sav"
mv "$work/out.npy" "$work/a.npy"
sync "$work/a.sav" "$work/a.npy"

python3 - "$work" "$jix" "$other" "$npy" "${ROUNDS:-15}" <<'PY'
import os, resource, statistics, subprocess, sys, time

work, jix, other, npy, rounds = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5])

def one(cmd, env):
    """(processor, wall) seconds of one run, started with nothing left to write back and the
    files to restore read just before (so none of their pages has left the page cache)."""
    for f in ("out.sav", "out.npy", "out2.sav", "out2.npy", "out_many.sav", "out_many.pkl"):
        try:
            os.remove(os.path.join(work, f))
        except FileNotFoundError:
            pass
    subprocess.run(["sync", "-f", work], check=True)
    for f in ("a.sav", "a.npy"):
        with open(os.path.join(work, f), "rb") as held:
            while held.read(1 << 24):
                pass
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    t = time.monotonic()
    subprocess.run(cmd, check=True, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wall = time.monotonic() - t
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return (after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime, wall)

def less(env, prog, base, *cmd):
    a, b = one([*cmd, prog], env), one([*cmd, base], env)
    return tuple(max(0.0, x - y) for x, y in zip(a, b))

def load():
    return " ".join("%.2f" % v for v in os.getloadavg())

sides = [("jix", [jix, "-quiet"])] + ([("other", [other, "-quiet"])] if other else []) + [("numpy", [npy])]
# jix's environment per row: the pool's threads (the default), or one.
pool = {k: v for k, v in os.environ.items() if k != "JIX_CPU_TPOOL_NTHREADS"}
single = dict(pool, JIX_CPU_TPOOL_NTHREADS="1")
rows = [("RESTORE / numpy.load", pool, ("restore.pro", "empty.pro"), ("load.py", "empty.py")),
        ("RESTORE 1 thread / np", single, ("restore.pro", "empty.pro"), ("load.py", "empty.py")),
        ("SAVE / numpy.save", single, ("save.pro", "make.pro"), ("save.py", "make.py")),
        ("3,000 vars RESTORE x100 / pickle.load", pool, ("restore_many.pro", "restore_many0.pro"),
         ("load_many.py", "empty_many.py")),
        ("3,000 vars SAVE x100 / pickle.dump", pool, ("save_many.pro", "make_many.pro"),
         ("dump_many.py", "many.py")),
        ("200 MB SAVE twice / np.save twice", single, ("save2.pro", "make2.pro"), ("save2.py", "make2.py"))]
# ROWS=text: only the rows whose label holds the text.
rows = [row for row in rows if os.environ.get("ROWS", "") in row[0]]
print("load: " + load())
print("%-38s %-5s %9s %9s %9s %7s %8s" % ("10^8 DOUBLE (800 MB) unless said", "clock", "jix", "other", "numpy", "ratio",
                                         "other/np"))
for label, env, pro, py in rows:
    got = {name: [] for name, _ in sides}
    for r in range(rounds):
        # Each side first in turn.
        for name, cmd in sides[r % len(sides):] + sides[:r % len(sides)]:
            progs, side_env = (py, pool) if name == "numpy" else (pro, env)
            got[name].append(less(side_env, *(os.path.join(work, p) for p in progs), *cmd))
    for k, clock in enumerate(("cpu", "wall")):
        med = {name: statistics.median(r[k] for r in runs) for name, runs in got.items()}
        ratio = lambda name: "%.2f" % (med[name] / med["numpy"]) if med["numpy"] > 0 else "nan"
        print("%-38s %-5s %9.3f %9s %9.3f %7s %8s" % (label, clock, med["jix"],
              "%.3f" % med["other"] if other else "-", med["numpy"], ratio("jix"), ratio("other") if other else "-"))
    # The runs themselves: on a busy machine single runs of either side take
    # several times as long (the kernel's clearing of fresh pages).
    for name, runs in got.items():
        print("    %-6s cpu by round: %s" % (name, " ".join("%.3f" % r[0] for r in runs)))
        print("    %-6s wall by round: %s" % (name, " ".join("%.3f" % r[1] for r in runs)))
print("load: " + load())
PY
