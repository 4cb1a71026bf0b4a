#!/usr/bin/env bash
# SAVE of one large DOUBLE array over the file the SAVE before it wrote,
# beside numpy.save of the same array over its own earlier file and beside
# numpy.save to a new name followed by os.replace over the earlier file
# (the safety SAVE has: the old file stays whole until the new one is), as
# a session does it: each side is one process that makes the array once and
# then, round after round, saves it over its file, timed from the statement
# sent to its answer (wall-clock seconds) and by the process's processor
# time (user and system, all its threads, read 0.3 s after the answer so
# that work it left to a thread is counted). Medians of interleaved rounds
# (eleven by default, ROUNDS=n), each side first in turn, for an earlier
# file whose pages still wait to be written (just written, as a program
# that saves again and again leaves it) and for one the system has written
# (sync on it before the round). One thread (JIX_CPU_TPOOL_NTHREADS=1), as
# numpy does. The size is 10^8 elements (800 MB) and 2.5 x 10^7 (200 MB);
# N=n picks one. With a second jix program (for example the build before a
# change) its figures come from the same rounds. A jix figure is followed
# by its ratios to numpy.save over its file and to numpy.save with
# os.replace, in the same rounds. The files go to a folder
# below TMPDIR.
#
#     [ROUNDS=n] [N=n] benchmarks/save_over_bench.sh [build/bin/jix [other/bin/jix]]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jix="${1:-$root/build/bin/jix}"
other="${2:-}"
work="$(mktemp -d "${TMPDIR:-/tmp}/jix_save_over_bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT

/usr/bin/python3 - "$work" "$jix" "$other" "${ROUNDS:-11}" "${N:-}" <<'PY'
import os, statistics, subprocess, sys, time

work, jix, other, rounds, only = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5]
tick = os.sysconf("SC_CLK_TCK")

# numpy's side: a process that answers each line it reads.
numpy_side = r'''
import os, sys, time, numpy as np
a = None
for line in sys.stdin:
    cmd, arg = line.split()
    if cmd == "make":
        a = np.arange(int(arg), dtype=np.float64)
    elif cmd == "replace":
        np.save(arg + ".new.npy", a)
        os.replace(arg + ".new.npy", arg)
    else:
        np.save(arg, a)
    print("done", flush=True)
'''

def cpu_of(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / tick

class Side:
    def __init__(self, name, argv, env, statement, answer):
        self.name, self.statement, self.answer = name, statement, answer
        self.p = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                  text=True, bufsize=1, env=env)
    def ask(self, line):
        self.p.stdin.write(line + "\n")
        self.p.stdin.flush()
        while self.answer not in self.p.stdout.readline():
            pass
    def timed(self, line):
        before = cpu_of(self.p.pid)
        t = time.monotonic()
        self.ask(line)
        wall = time.monotonic() - t
        time.sleep(0.3)
        return wall, cpu_of(self.p.pid) - before
    def close(self):
        self.p.stdin.close()
        self.p.wait()

env = dict(os.environ, JIX_CPU_TPOOL_NTHREADS="1")
def jix_side(name, program):
    return Side(name, [program, "-quiet"], env, None, "done")
sizes = [int(only)] if only else [100000000, 25000000]
print("load: " + " ".join("%.2f" % v for v in os.getloadavg()))
for n in sizes:
    programs = [("jix", jix)] + ([("other", other)] if other else [])
    peers = ("numpy", "numpy+replace")
    sides = [jix_side(name, prog) for name, prog in programs] + \
            [Side(name, ["/usr/bin/python3", "-c", numpy_side], env, None, "done") for name in peers]
    files = {}
    for s in sides:
        files[s.name] = os.path.join(work, s.name + (".npy" if s.name in peers else ".sav"))
        if s.name in peers:
            s.ask("make %d" % n)
            verb = "save" if s.name == "numpy" else "replace"
            s.save = lambda s=s, verb=verb: verb + " " + files[s.name]
        else:
            s.ask("a = dindgen(%dL) & print, 'done'" % n)
            s.save = lambda s=s: "save, a, filename='%s' & print, 'done'" % files[s.name]
        s.ask(s.save())  # the earlier file
    for state in ("waiting to be written", "written"):
        runs = {s.name: [] for s in sides}
        for r in range(rounds):
            for s in sides[r % len(sides):] + sides[:r % len(sides)]:
                if state == "written":
                    subprocess.run(["sync", files[s.name]], check=True)
                runs[s.name].append(s.timed(s.save()))
        for k, clock in enumerate(("wall", "cpu")):
            med = {name: statistics.median(x[k] for x in v) for name, v in runs.items()}
            print("%d DOUBLE over a file %s, %s: %s" % (n, state, clock, ", ".join(
                "%s %.3f s%s" % (name, m, "" if name in peers else
                                 " (%.2f / %.2f)" % (m / med["numpy"], m / med["numpy+replace"]))
                for name, m in med.items())))
            for name, v in runs.items():
                print("    %-13s by round: %s" % (name, " ".join("%.3f" % x[k] for x in v)))
    for s in sides:
        s.close()
print("load: " + " ".join("%.2f" % v for v in os.getloadavg()))
PY
