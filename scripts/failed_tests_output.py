#!/usr/bin/env python3
"""Prints the end of what each failed test of the last CTest run in a build
folder printed (from Testing/Temporary/LastTest.log), so that a log that
keeps only its last lines still shows why.

usage: failed_tests_output.py BUILD_DIR [LINES]
"""
import os
import sys

folder = sys.argv[1]
keep = int(sys.argv[2]) if len(sys.argv) > 2 else 15
log = os.path.join(folder, "Testing", "Temporary", "LastTest.log")
try:
    with open(log, errors="replace") as f:
        text = f.read()
except OSError:
    sys.exit(0)

for section in text.split("\n----------------------------------------------------------\n\n"):
    if "Test Passed." in section:
        continue
    name = next((line.split(": ", 1)[1] for line in section.splitlines() if " Test: " in line), None)
    if name is None or "Output:" not in section:
        continue
    output = section.split("Output:\n----------------------------------------------------------\n", 1)[-1]
    output = output.split("<end of output>", 1)[0].rstrip("\n").splitlines()
    print(f"== last lines of {name}")
    for line in output[-keep:]:
        print("   " + line[:300])
