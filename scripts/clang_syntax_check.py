#!/usr/bin/env python3
"""Checks that the tree's sources compile with Debian's clang as well as g++.

    scripts/clang_syntax_check.py [--jobs N] [--compiler CLANG++] [--under DIR ...] BUILD_DIR

Runs clang's front end alone (-fsyntax-only) over the translation units of
BUILD_DIR/compile_commands.json (a g++ build of the tree, whose generated
sources and headers exist), every one or those whose source lies under one
of the folders given with --under, in parallel, with that build's own include
folders, definitions and language options. Warnings are left out (-w): they
are the g++ build's to give; what fails here is C++ that clang does not
accept at all, which would break the clang builds (the fuzz targets). The
exit status is non-zero when a translation unit fails; each failure is shown
with its first errors.
"""

import argparse
import concurrent.futures
import json
import os
import shlex
import shutil
import subprocess
import sys
import time

# Options of g++ that clang refuses or that mean nothing to a syntax check.
DROPPED = {"-Werror", "-c", "-MD", "-MMD", "-fno-gnu-unique", "-fno-gcse", "-fno-crossjumping",
           "-fno-tree-slp-vectorize", "-fno-tree-loop-vectorize"}
# Options whose value is the next argument and that go with it.
DROPPED_WITH_VALUE = {"-o", "-MT", "-MF", "-MQ"}


def clang_command(entry, cxx, cc):
    args = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
    # ccache, when the build uses it, comes first.
    if os.path.basename(args[0]) == "ccache":
        args = args[1:]
    source = entry["file"]
    is_c = source.endswith(".c")
    out = [cc if is_c else cxx]
    skip = False
    for a in args[1:]:
        if skip:
            skip = False
            continue
        if a in DROPPED_WITH_VALUE:
            skip = True
            continue
        if a in DROPPED or a.startswith("-Werror="):
            continue
        out.append(a)
    return out + ["-fsyntax-only", "-w"]


def check(entry, cxx, cc):
    command = clang_command(entry, cxx, cc)
    started = time.monotonic()
    r = subprocess.run(command, cwd=entry["directory"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                       text=True, errors="replace")
    return entry["file"], r.returncode, r.stdout, time.monotonic() - started


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("build_dir")
    p.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    p.add_argument("--compiler", default=os.environ.get("JIX_CLANG_CXX", "clang++"))
    p.add_argument("--under", action="append", default=[], metavar="DIR")
    a = p.parse_args()
    cxx = a.compiler
    cc = cxx.replace("clang++", "clang") if "clang++" in cxx else "clang"
    if not shutil.which(cxx):
        print(f"clang syntax check: {cxx} is not installed", file=sys.stderr)
        return 1
    db = os.path.join(a.build_dir, "compile_commands.json")
    with open(db) as f:
        entries = json.load(f)
    if a.under:
        folders = [os.path.join(os.path.realpath(d), "") for d in a.under]
        entries = [e for e in entries
                   if any(os.path.realpath(os.path.join(e["directory"], e["file"])).startswith(d) for d in folders)]
    version = subprocess.run([cxx, "--version"], stdout=subprocess.PIPE, text=True).stdout.splitlines()[0]
    started = time.monotonic()
    failures = []
    cpu = 0.0
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, a.jobs)) as pool:
        for source, status, output, seconds in pool.map(lambda e: check(e, cxx, cc), entries):
            cpu += seconds
            if status != 0:
                failures.append((source, output))
    for source, output in failures:
        lines = output.splitlines()
        print(f"--- {source}\n" + "\n".join(lines[:30]) + ("\n..." if len(lines) > 30 else ""))
    wall = time.monotonic() - started
    print(f"clang syntax check ({version}): {len(entries)} translation units, {len(failures)} failed, "
          f"{wall:.0f} s ({cpu:.0f} s of compiler time)", file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
