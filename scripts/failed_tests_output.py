#!/usr/bin/env python3
"""Prints the failure reports (or else the last lines) of what each failed
test of the last CTest run in a build folder printed (from
Testing/Temporary/LastTest.log), so that a log that keeps only its last lines
still shows why.

usage: failed_tests_output.py BUILD_DIR [LINES]
"""
import os
import sys

folder = sys.argv[1]
keep = int(sys.argv[2]) if len(sys.argv) > 2 else 15
log = os.path.join(folder, "Testing", "Temporary", "LastTest.log")
failed_list = os.path.join(folder, "Testing", "Temporary", "LastTestsFailed.log")
try:
    with open(log, errors="replace") as f:
        text = f.read()
    # "number:name" of each test that failed (not those expected to fail, nor
    # the skipped ones).
    with open(failed_list, errors="replace") as f:
        failed = {line.strip().split(":", 1)[-1] for line in f if line.strip()}
except OSError:
    sys.exit(0)

for section in text.split("\n----------------------------------------------------------\n\n"):
    name = next((line.split(": ", 1)[1] for line in section.splitlines() if " Test: " in line), None)
    if name is None or name not in failed or "Output:" not in section:
        continue
    output = section.split("Output:\n----------------------------------------------------------\n", 1)[-1]
    output = output.split("<end of output>", 1)[0].rstrip("\n").splitlines()
    # A test framework's failure reports where there are some, else the
    # last lines.
    picked = []
    for i, line in enumerate(output):
        if line.endswith(": Failure") or "FAILED:" in line:
            picked.extend(output[i:i + 5])
    if not picked:
        picked = output[-keep:]
    print(f"== {name}")
    for line in picked[:2 * keep]:
        print("   " + line[:300])
