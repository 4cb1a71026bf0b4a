"""The Python bridge across a full session reset, with commands read from
standard input: the interpreter and the names bound in __main__ live on,
the module's routines work again, and no pending input is lost when Python
starts (its start must not re-buffer the process's streams)."""
import os
import subprocess
import sys

jix, dlm_dir, lib_dir = sys.argv[1:4]
commands = "\n".join([
    "!path = '%s:' + !path" % lib_dir,
    "r = python_run('keep = 41')",
    "print, 'before reset'",
    ".full_reset_session",
    "!path = '%s:' + !path" % lib_dir,
    "print, python_getattr(-1, 'keep') + 1",
    "m = python_import('math')",
    "print, obj_class(m), python_callmethod(m, 'floor', 1, 2.5d)",
    ".reset_session",
    "print, python_hasattr(-1, 'keep')",
    "exit",
]) + "\n"
env = dict(os.environ, JIX_DLM_PATH=dlm_dir)
for k in ("PYTHONHOME", "PYTHONPATH", "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
    env.pop(k, None)
p = subprocess.run([jix, "-quiet"], input=commands, capture_output=True, text=True, env=env, timeout=60)
out = p.stdout.split()
expected = ["before", "reset", "42", "PYTHON", "2", "1"]
ok = p.returncode == 0 and out == expected
if not ok:
    print("rc", p.returncode, "stdout", repr(p.stdout), "stderr", repr(p.stderr))
    sys.exit(1)
print("ok")
