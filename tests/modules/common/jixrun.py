"""Runs a language program in the jix program, as the language-level tests
do, and returns what it printed on standard output and standard error."""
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


class Checks:
    """Collects failed checks and reports them all at the end."""

    def __init__(self):
        self.failed = []
        self.count = 0

    def eq(self, what, got, want):
        self.count += 1
        if got != want:
            self.failed.append("%s: got %r, want %r" % (what, got, want))

    def true(self, what, cond, detail=""):
        self.count += 1
        if not cond:
            self.failed.append("%s %s" % (what, detail))

    def finish(self):
        for f in self.failed:
            print("FAIL", f)
        print("%d passed, %d failed" % (self.count - len(self.failed), len(self.failed)))
        sys.exit(1 if self.failed else 0)
