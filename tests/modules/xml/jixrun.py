"""Runs a language program in the jix program, as the language-level tests
do, and returns what it printed on standard output."""
import os
import subprocess
import sys
import tempfile


def run(jix, dlm_path, program, cwd):
    with tempfile.NamedTemporaryFile("w", suffix=".pro", dir=cwd, delete=False) as f:
        f.write(program)
        name = f.name
    try:
        env = dict(os.environ, JIX_DLM_PATH=dlm_path)
        for k in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
            env.pop(k, None)
        r = subprocess.run([jix, "-quiet", os.path.basename(name)], cwd=cwd, env=env,
                           stdin=subprocess.DEVNULL, capture_output=True, timeout=50)
    finally:
        os.unlink(name)
    if r.returncode != 0:
        sys.exit("jix failed (%d):\n%s" % (r.returncode, r.stderr.decode(errors="replace")))
    return r.stdout.decode("utf-8", errors="replace"), r.stderr.decode("utf-8", errors="replace")
