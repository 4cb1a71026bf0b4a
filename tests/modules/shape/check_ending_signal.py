"""An ending signal while a shapefile is being made over an old one: jix
makes a shapefile, then a second session makes one of the same name (its
new files written beside the old ones) and, with the object still open, is
ended by SIGTERM or SIGHUP. The signal removes the new files of the module
as well as the core's own (one table of them), the session ends by that
signal, and ogrinfo still reads the old file whole.

usage: check_ending_signal.py JIX DLM_PATH"""
import os
import signal
import subprocess
import sys
import tempfile
import time

jix, dlm_path = sys.argv[1], sys.argv[2]
env = dict(os.environ, JIX_DLM_PATH=dlm_path)
for k in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
    env.pop(k, None)


def ogr_count(path):
    out = subprocess.run(["ogrinfo", "-ro", "-al", path], capture_output=True, text=True).stdout
    for line in out.splitlines():
        if line.startswith("Feature Count:"):
            return int(line.split(":")[1])
    return None


def create(base, count):
    return ["o = obj_new('JIXffShape', '%s', entity_type=1)" % base,
            "o->addattribute, 'ID', 3, 4",
            "e = replicate({jix_shape_entity}, %d)" % count,
            "e.shape_type = 1",
            "o->putentity, e"]


failures = []
with tempfile.TemporaryDirectory() as d:
    base = os.path.join(d, "points")
    made = subprocess.run([jix, "-quiet"], input="\n".join(create(base, 3) + ["obj_destroy, o", "exit", ""]),
                          capture_output=True, text=True, env=env, timeout=50)
    if ogr_count(base + ".shp") != 3:
        sys.exit("the old file was not made: %s %s" % (made.stdout, made.stderr))
    old = sorted(os.listdir(d))
    for number in (signal.SIGTERM, signal.SIGHUP):
        ready = os.path.join(d, "ready")
        statements = create(base, 5) + ["openw, u, '%s', /get_lun" % ready, "printf, u, 'ready'",
                                         "free_lun, u", "wait, 60", "print, 'not ended'", "exit"]
        p = subprocess.Popen([jix, "-quiet"], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             text=True, env=env)
        p.stdin.write("\n".join(statements) + "\n")
        p.stdin.flush()
        # The session says when the object is open; no fixed wait.
        deadline = time.monotonic() + 50
        while not os.path.exists(ready) and p.poll() is None and time.monotonic() < deadline:
            time.sleep(0.02)
        beside = [n for n in os.listdir(d) if ".jix-" in n]
        if not beside:
            failures.append("%s: no new file beside the old one while the object is open: %s"
                            % (number.name, sorted(os.listdir(d))))
        p.send_signal(number)
        out, err = p.communicate(timeout=50)
        if p.returncode != -number:
            failures.append("%s: the session ended with %r: %s %s" % (number.name, p.returncode, out, err))
        os.remove(ready)
        left = sorted(os.listdir(d))
        if left != old:
            failures.append("%s: the folder holds %r, not %r" % (number.name, left, old))
        if ogr_count(base + ".shp") != 3:
            failures.append("%s: the old file is no longer whole" % number.name)

if failures:
    sys.exit("\n".join(failures))
print("an ending signal removes the shapefiles being made and keeps the old ones")
