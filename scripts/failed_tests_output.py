#!/usr/bin/env python3
"""Prints the failure reports (or else the last lines) of what each failed
test of the last CTest run in a build folder printed (from
Testing/Temporary/LastTest.log), so that a log that keeps only its last lines
still shows why. With --skipped, lists instead each test that was skipped,
with the reason it gave.

usage: failed_tests_output.py [--skipped] BUILD_DIR [LINES]
"""
import os
import sys

args = sys.argv[1:]
skipped_mode = bool(args) and args[0] == "--skipped"
if skipped_mode:
    args = args[1:]
folder = args[0]
keep = int(args[1]) if len(args) > 1 else 15
log = os.path.join(folder, "Testing", "Temporary", "LastTest.log")
failed_list = os.path.join(folder, "Testing", "Temporary", "LastTestsFailed.log")
try:
    with open(log, errors="replace") as f:
        text = f.read()
    # "number:name" of each test that failed (not those expected to fail, nor
    # the skipped ones).
    failed = set()
    if not skipped_mode:
        with open(failed_list, errors="replace") as f:
            failed = {line.strip().split(":", 1)[-1] for line in f if line.strip()}
except OSError:
    sys.exit(0)


def skip_reason(output):
    """The text after GoogleTest's "Skipped" line, else the last line."""
    for i, line in enumerate(output):
        if line.endswith(": Skipped"):
            reason = []
            for later in output[i + 1:]:
                if later.startswith("[  SKIPPED ]"):
                    break
                reason.append(later.strip())
            text = " ".join(r for r in reason if r)
            return text or "(no reason given)"
    return output[-1].strip() if output else "(no output)"


for section in text.split("\n----------------------------------------------------------\n\n"):
    name = next((line.split(": ", 1)[1] for line in section.splitlines() if " Test: " in line), None)
    if name is None or "Output:" not in section:
        continue
    was_skipped = "Skip regular expression found in output" in section
    if (skipped_mode and not was_skipped) or (not skipped_mode and name not in failed):
        continue
    output = section.split("Output:\n----------------------------------------------------------\n", 1)[-1]
    output = output.split("<end of output>", 1)[0].rstrip("\n").splitlines()
    if skipped_mode:
        print(f"   {name}: {skip_reason(output)[:300]}")
        continue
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
