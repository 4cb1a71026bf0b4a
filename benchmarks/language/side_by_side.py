#!/usr/bin/python3
"""The interpreter's scalar loops and calls beside Lua 5.4 and CPython 3 in one run.

Each program of a row runs in turn with its peers' programs, round after
round (interleaved, so that a change of the machine's load falls on all of
them alike), and with an empty program of each interpreter; a figure is the
median over the rounds of the process's processor time (user and system,
which a loaded machine disturbs far less than the wall clock), less the
median of its interpreter's empty program. The rows print each figure, the
ratios of jix to its peers, the load before and after, and the peers'
versions.

    side_by_side.py JIX [ROUNDS [BEFORE]]

BEFORE, another jix program (an earlier build), runs each jix program in
the same rounds; its figures and the ratios of JIX to it follow.
"""
import os
import resource
import statistics
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
JIX = sys.argv[1]
ROUNDS = int(sys.argv[2]) if len(sys.argv) > 2 else 9
BEFORE = sys.argv[3] if len(sys.argv) > 3 else None
PYTHON = "/usr/bin/python3"
LUA = "lua5.4"

RUNNERS = {
    "jix": [JIX, "-quiet"],
    "lua": [LUA],
    "python3": [PYTHON],
}
if BEFORE:
    RUNNERS["before"] = [BEFORE, "-quiet"]
EMPTY = {
    "jix": [JIX, "-quiet", os.path.join(HERE, "empty.pro")],
    "lua": [LUA, "-e", ""],
    "python3": [PYTHON, "-c", "pass"],
}
if BEFORE:
    EMPTY["before"] = [BEFORE, "-quiet", os.path.join(HERE, "empty.pro")]
# label, program (without extension), peers timed beside jix, target ratios
ROWS = [
    ("s = s + i, 10^7 (LONG64, LONG counter)", "loop_main", ["lua"], {"lua": 1.5}),
    ("the same inside a procedure", "loop_routine", ["lua"], {"lua": 1.5}),
    ("t = t + (i mod 7) & s = s + i*0.5d, 10^7", "loop_mod", ["lua"], {"lua": 1.5}),
    ("recursive fib(27L)", "fib27", ["python3", "lua"], {"python3": 1.0, "lua": 1.5}),
    ("recursive fib(30L)", "fib30", ["python3", "lua"], {"python3": 1.0, "lua": 1.5}),
]
EXT = {"jix": ".pro", "before": ".pro", "lua": ".lua", "python3": ".py"}


def cpu(cmd):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False,
                   env=dict(os.environ, OPENBLAS_NUM_THREADS="1"))
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


def version(cmd):
    out = subprocess.run(cmd, capture_output=True, text=True, check=False)
    return (out.stdout or out.stderr).strip().splitlines()[0]


def main():
    if subprocess.run(["sh", "-c", "command -v " + LUA], capture_output=True).returncode != 0:
        print("lua5.4 is not installed (scripts/setup.sh installs it)")
        return
    load_before = os.getloadavg()
    cases = [(r, EMPTY[r]) for r in RUNNERS]
    for _, prog, peers, _ in ROWS:
        for r in ["jix"] + (["before"] if BEFORE else []) + peers:
            cases.append((r + ":" + prog, RUNNERS[r] + [os.path.join(HERE, prog + EXT[r])]))
    times = {name: [] for name, _ in cases}
    for _ in range(ROUNDS):
        for name, cmd in cases:
            times[name].append(cpu(cmd))
    load_after = os.getloadavg()
    median = {name: statistics.median(t) for name, t in times.items()}

    def net(runner, prog):
        return max(median[runner + ":" + prog] - median[runner], 1e-6)

    print("Scalar loops and calls, %d interleaved rounds, median processor seconds less each" % ROUNDS)
    print("interpreter's empty program; load %.1f %.1f %.1f before, %.1f %.1f %.1f after (%d processors)"
          % (load_before + load_after + (os.cpu_count(),)))
    print("peers: %s; %s" % (version([LUA, "-v"]), version([PYTHON, "--version"])))
    print("%-42s %9s %9s %9s  %s" % ("", "jix (s)", "lua5.4", "python3", "ratios (target)"))
    for label, prog, peers, targets in ROWS:
        j = net("jix", prog)
        cells = {p: net(p, prog) for p in peers}
        ratios = ", ".join("jix/%s %.2f (at most %.1f)" % (p, j / cells[p], targets[p]) for p in peers)
        print("%-42s %9.3f %9s %9s  %s" % (label, j, "%.3f" % cells["lua"] if "lua" in cells else "",
                                           "%.3f" % cells["python3"] if "python3" in cells else "", ratios))
        if BEFORE:
            b = net("before", prog)
            print("%-42s %9.3f %9s %9s  jix/before %.2f; before/%s" % (
                "  before (%s)" % BEFORE, b, "", "", j / b,
                ", before/".join("%s %.2f" % (p, b / cells[p]) for p in peers)))


main()
