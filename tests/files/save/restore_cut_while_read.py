"""RESTORE of a file that another program cuts while it is being read: the
records before the cut are restored and the end of the file is reported
once. The cut is made by a small library loaded into jix (cut_reads.c) at
the first read past a third of the file, in the second variable's record.

usage: restore_cut_while_read.py JIX CUT_READS_LIBRARY"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

jix, library = sys.argv[1], sys.argv[2]
work = tempfile.mkdtemp(prefix="jix_restore_cut_%d_" % os.getpid())
try:
    file = os.path.join(work, "cut.sav")
    env = dict(os.environ)
    for k in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
        env.pop(k, None)
    made = subprocess.run([jix, "-quiet"], input="a = bindgen(400000)\nb = findgen(400000)\nc = 7\n"
                          "save, a, b, c, filename='%s'\n" % file, capture_output=True, text=True, env=env, timeout=60)
    size = os.path.getsize(file)
    assert size > 2000000, made.stdout + made.stderr
    env.update(LD_PRELOAD=library, CUT_FILE=file, CUT_AT=str(size // 3),
               ASAN_OPTIONS=env.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0")
    r = subprocess.run([jix, "-quiet"], input="restore, '%s'\nhelp, a, b, c\n" % file, capture_output=True,
                       text=True, env=env, timeout=60)
    out = r.stdout + r.stderr
    reports = re.findall(r"% RESTORE: End of file encountered", out)
    failed = []
    if os.path.getsize(file) != size // 3:
        failed.append("the file was not cut while it was read")
    if len(reports) != 1:
        failed.append("the end of the file is reported %d times" % len(reports))
    if not re.search(r"^A +BYTE += Array\[400000\]", out, re.M):
        failed.append("the record before the cut is restored")
    if failed:
        print("\n".join(["FAILED: " + f for f in failed] + ["--- output:", out]))
        sys.exit(1)
    print(out)
finally:
    shutil.rmtree(work, ignore_errors=True)
