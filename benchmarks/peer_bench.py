#!/usr/bin/python3
"""Programs of the language beside the same work in CPython 3.11 (and numpy).

Each case is a jix program and its peer, side by side in benchmarks/peers/
(NAME.pro and NAME.py). A case names a base: the programs of the base do the
case's set-up alone (making the data), or nothing (the empty programs), and
a case's figure is its program's time less its base's. Every program runs
in turn, round after round (interleaved, so that a change of the machine's
load falls on all of them alike); a figure is the median over the rounds of
the process's wall-clock time, less the median of its base. The peak
resident size of each process (the least over the rounds) is printed
beside it, for the cases whose figure is memory. The rows print each
figure, the ratio of jix to its peer with the goal, and the load before and
after.

    peer_bench.py [JIX [BEFORE]] [--rounds N] [--cases REGEX] [--one-thread]

BEFORE, another jix program (an earlier build), runs each jix program in
the same rounds; its figures and the ratio of JIX to it follow. With
--one-thread the jix programs run on one thread (JIX_CPU_TPOOL_NTHREADS=1),
as the peers do. The peers are /usr/bin/python3 with Debian's numpy.
Not run by the test suite.
"""
import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
PEERS = os.path.join(HERE, "peers")
PYTHON = "/usr/bin/python3"

# name, label, base, goal (at most this ratio to the peer), what is compared
CASES = [
    ("hash_store", "h[i] = i, 10^6 LONG keys", "empty", 1.5, "time"),
    ("hash_read", "s = s + h[i], 10^6 LONG keys", "hash_store", 1.5, "time"),
    ("hash_string", "h[k[i]] = i, 10^6 string keys", "string_keys", 1.5, "time"),
    ("hash_arrays", "hash(k, k), two 10^6 arrays, x5", "long_keys", 1.5, "time"),
    ("list_add", "l->add, i, 10^6", "empty", 1.5, "time"),
    ("list_add", "l->add, i, 10^6: peak resident", None, None, "memory"),
    ("list_read", "s = s + l[i], 10^6", "list_add", 1.5, "time"),
    ("list_extract", "list(k, /extract), 10^6 LONG, x5", "long_array", 1.5, "time"),
    ("struct_store", "s.b = v, 10^6 structures, x500", "struct_make", 1.5, "time"),
    ("struct_fetch", "x = s.b, 10^6 structures, x500", "struct_make", 1.5, "time"),
    ("struct_total", "total(s.b), 10^6 structures, x500", "struct_make", 1.5, "time"),
    ("range_all", "a[*] = 1b, 10^8 BYTE: peak resident", None, None, "memory"),
    ("range_from", "a[0:*] = 1b, 10^8 BYTE: peak resident", None, None, "memory"),
    ("range_stride", "a[5:99999990:3] = 7b, 10^8 BYTE: peak resident", None, None, "memory"),
    ("range_plus", "a = bytarr(10^8) + 1b: peak resident", None, None, "memory"),
    ("range_all_x20", "a[*] = 1b, 10^8 BYTE, x20", "byte_array", 1.0, "time"),
    ("range_stride_x20", "a[5:99999990:3] = 7b, 10^8 BYTE, x20", "byte_array", 1.0, "time"),
    ("strtok", "strtok(text, /extract), 10^6 characters, x20", "text", 1.0, "time"),
    ("where_all", "where(a), 10^7 FLOAT, all nonzero, x20", "float_all", 1.0, "time"),
    ("where_half", "where(a gt 0.5), 10^7 FLOAT, x20", "float_all", 1.0, "time"),
    ("where_sparse", "where(a gt 0.99), 10^7 FLOAT, x20", "float_all", 1.0, "time"),
]


def run(cmd, env, cwd):
    """Wall-clock seconds and peak resident kilobytes of one process."""
    start = time.perf_counter()
    p = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                         env=env, cwd=cwd)
    _, status, usage = os.wait4(p.pid, 0)
    wall = time.perf_counter() - start
    err = p.stderr.read().decode(errors="replace")
    p.stderr.close()
    p.returncode = os.waitstatus_to_exitcode(status)
    bad = [line for line in err.splitlines() if line.startswith("%") and "Compiled module" not in line]
    if p.returncode != 0 or bad:
        sys.exit("%s failed (%d):\n%s" % (" ".join(cmd), p.returncode, err))
    return wall, usage.ru_maxrss


def make_text(path):
    """A text of 10^6 characters: words of 1 to 18 letters between one or two blanks."""
    import random
    rng = random.Random(151)
    parts, n = [], 0
    while n < 10**6:
        word = "".join(rng.choice("abcdefghijklmnopqrstuvwxyz") for _ in range(rng.randint(1, 18)))
        gap = " " if rng.random() < 0.9 else "  "
        parts.append(word + gap)
        n += len(word) + len(gap)
    text = "".join(parts)[:10**6]
    with open(path, "w") as f:
        f.write(text)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("jix", nargs="?", default=os.path.join(HERE, "..", "build", "bin", "jix"))
    ap.add_argument("before", nargs="?")
    ap.add_argument("--rounds", type=int, default=int(os.environ.get("ROUNDS", "9")))
    ap.add_argument("--cases", default=os.environ.get("CASES", ""))
    ap.add_argument("--one-thread", action="store_true")
    a = ap.parse_args()
    a.jix = os.path.abspath(a.jix)
    a.before = os.path.abspath(a.before) if a.before else None

    work = tempfile.mkdtemp(prefix="jix_peer_bench.")
    text = os.path.join(work, "text.txt")  # what the programs of strtok read
    make_text(text)
    env = dict(os.environ, OPENBLAS_NUM_THREADS="1")
    jix_env = dict(env, **({"JIX_CPU_TPOOL_NTHREADS": "1"} if a.one_thread else {}))

    cases = [c for c in CASES if re.search(a.cases, c[0])]
    runners = {"jix": ([a.jix, "-quiet"], ".pro", jix_env), "python3": ([PYTHON], ".py", env)}
    if a.before:
        runners["before"] = ([a.before, "-quiet"], ".pro", jix_env)
    programs = sorted({c[0] for c in cases} | {c[2] for c in cases if c[2]})
    cmds = [(r, p) for p in programs for r in runners]
    times = {k: [] for k in cmds}
    peaks = {k: [] for k in cmds}
    load_before = os.getloadavg()
    try:
        for _ in range(a.rounds):
            for r, p in cmds:
                argv, ext, e = runners[r]
                wall, rss = run(argv + [os.path.join(PEERS, p + ext)], e, work)
                times[(r, p)].append(wall)
                peaks[(r, p)].append(rss)
    finally:
        os.remove(text)
        os.rmdir(work)
    load_after = os.getloadavg()
    median = {k: statistics.median(v) for k, v in times.items()}
    peak = {k: min(v) / 1024 for k, v in peaks.items()}

    print("%d interleaved rounds, median wall-clock seconds less the base's; load %.1f %.1f %.1f before, "
          "%.1f %.1f %.1f after (%d processors)%s" % ((a.rounds,) + load_before + load_after + (os.cpu_count(),) +
                                                      (", jix on one thread" if a.one_thread else "",)))
    print("peer: %s" % subprocess.run([PYTHON, "-c", "import sys, numpy; print(sys.version.split()[0], "
                                       "'numpy', numpy.__version__)"], capture_output=True, text=True).stdout.strip())
    head = "%-48s %10s %10s %s" % ("", "jix", "python3", "jix/python3")
    if a.before:
        head += "   before  jix/before"
    print(head)
    for name, label, base, goal, kind in cases:
        if kind == "memory":
            cells = {r: peak[(r, name)] for r in runners}
            row = "%-48s %7.1f MiB %6.1f MiB %6.2f" % (label, cells["jix"], cells["python3"],
                                                       cells["jix"] / cells["python3"])
            if a.before:
                row += "   %6.1f MiB %6.2f" % (cells["before"], cells["jix"] / cells["before"])
        else:
            cells = {r: max(median[(r, name)] - median[(r, base)], 1e-6) for r in runners}
            row = "%-48s %9.4f s %9.4f s %6.2f (goal %.1f)" % (label, cells["jix"], cells["python3"],
                                                               cells["jix"] / cells["python3"], goal)
            if a.before:
                row += "   %8.4f s %6.2f" % (cells["before"], cells["jix"] / cells["before"])
        print(row)


main()
