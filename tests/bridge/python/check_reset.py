"""The Python bridge across a full session reset, with commands read from
standard input: the interpreter and the names bound in __main__ live on,
the module's routines work again, arrays the language held over numpy's
memory are given back, language data under numpy arrays that Python
keeps live on (and, let go, touch nothing of the new session), and no
pending input is lost when Python starts (its start must not re-buffer
the process's streams)."""
import os
import subprocess
import sys

jix, dlm_dir, lib_dir = sys.argv[1:4]
commands = "\n".join([
    "!path = '%s:' + !path" % lib_dir,
    "r = python_run('keep = 41')",
    # a language array over numpy's memory, freed by the reset
    "r = python_run('import numpy; arr = numpy.arange(3.0)')",
    "a = python_getattr(-1, 'arr')",
    # numpy arrays over language data that Python keeps: a wrapped array
    # (and its variable deleted), and a call argument kept by the callee
    "v = findgen(4)",
    "w = python_wrap(v)",
    "python_setattr, -1, 'kept', w",
    "v = 0",
    "r = python_run('held = []')",
    "r = python_run('hold = lambda x: held.append(x)')",
    "b = lindgen(3) + 1",
    "r = python_callmethod(-1, 'hold', 1, b)",
    # a Python object the language holds: the reset gives the hold back
    "r = python_run('import sys; kobj = object()')",
    "ko = python_getattr(-1, 'kobj')",
    "r = python_run('n1 = sys.getrefcount(kobj)')",
    "print, 'before reset'",
    ".full_reset_session",
    "!path = '%s:' + !path" % lib_dir,
    "print, python_getattr(-1, 'keep') + 1",
    "print, python_callmethod(-1, 'sum', 1, python_getattr(-1, 'arr'))",
    # the data live on under numpy, for reading and writing
    "r = python_run('s = float(kept.sum()) + float(held[0].sum())')",
    "print, python_getattr(-1, 's')",
    "r = python_run('kept[:] = 7; held[0][:] = 9')",
    "r = python_run('s = int(kept.sum()) + int(held[0].sum())')",
    "print, python_getattr(-1, 's')",
    # heap variables of the new session take the old identifiers: letting
    # the arrays go must not touch them
    "p = ptr_new(5) & q = ptr_new(6) & t = ptr_new(7)",
    "r = python_run('del kept; held.clear()')",
    "print, *p, *q, *t",
    "r = python_run('d = n1 - sys.getrefcount(kobj)')",
    "print, python_getattr(-1, 'd')",
    "m = python_import('math')",
    # the same across a plain reset
    "v2 = dindgen(3) & w2 = python_wrap(v2) & python_setattr, -1, 'kept2', w2",
    "print, obj_class(m), python_callmethod(m, 'floor', 1, 2.5d)",
    ".reset_session",
    "print, python_hasattr(-1, 'keep')",
    "r = python_run('kept2[:] += 1; s2 = float(kept2.sum())')",
    "print, python_getattr(-1, 's2')",
    "exit",
]) + "\n"
env = dict(os.environ, JIX_DLM_PATH=dlm_dir)
for k in ("PYTHONHOME", "PYTHONPATH", "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
    env.pop(k, None)
p = subprocess.run([jix, "-quiet"], input=commands, capture_output=True, text=True, env=env, timeout=60)
out = p.stdout.split()
expected = ["before", "reset", "42", "3.0000000", "12.000000", "55", "5", "6", "7", "1", "PYTHON", "2", "1", "6.0000000"]
ok = p.returncode == 0 and out == expected
if not ok:
    print("rc", p.returncode, "stdout", repr(p.stdout), "stderr", repr(p.stderr))
    sys.exit(1)
print("ok")
