"""A session reset closes the shapefiles of every JIXffShape object: jix reads
the statements from its standard input (a session reset is an executive
command), leaves a file open with three entities, resets the session, and
goes on with a new object; ogrinfo then reads the counts that closing wrote.
Both kinds of reset are checked.

usage: check_session_reset.py JIX DLM_PATH"""
import os
import subprocess
import sys
import tempfile

jix, dlm_path = sys.argv[1], sys.argv[2]


def ogr_count(path):
    out = subprocess.run(["ogrinfo", "-ro", "-so", "-al", path], capture_output=True, text=True).stdout
    for line in out.splitlines():
        if line.startswith("Feature Count:"):
            return int(line.split(":")[1])
    return None


failures = []
with tempfile.TemporaryDirectory() as d:
    for reset in (".reset_session", ".full_reset_session"):
        base = os.path.join(d, "reset" + reset.replace(".", "_"))
        after = base + "_after"
        program = "\n".join([
            "o = obj_new('JIXffShape', '%s', entity_type=1)" % base,
            "o->addattribute, 'ID', 3, 4",
            "e = replicate({jix_shape_entity}, 3)",
            "e.shape_type = 1",
            "e.bounds[0] = [1d, 2, 3]",
            "o->putentity, e",
            "o->setattributes, 0, 0, [10, 20, 30]",
            reset,
            "print, 'valid after reset:', obj_valid(o)",
            "p = obj_new('JIXffShape', '%s', entity_type=1)" % after,
            "e = {jix_shape_entity}",
            "e.shape_type = 1",
            "p->putentity, e",
            "p->close",
            "print, 'new object works'",
            "exit", ""])
        env = dict(os.environ, JIX_DLM_PATH=dlm_path)
        for k in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
            env.pop(k, None)
        r = subprocess.run([jix, "-quiet"], input=program, capture_output=True, text=True, env=env, timeout=50)
        if "valid after reset:   0" not in r.stdout or "new object works" not in r.stdout:
            failures.append("%s: jix printed:\n%s\n%s" % (reset, r.stdout, r.stderr))
        n = ogr_count(base + ".shp")
        if n != 3:
            failures.append("%s: ogrinfo reads %r entities in the file left open, not 3" % (reset, n))
        if ogr_count(after + ".shp") != 1:
            failures.append("%s: the file of the new object is not complete" % reset)
        dbf = subprocess.run(["ogrinfo", "-ro", "-al", "-q", base + ".dbf"], capture_output=True, text=True).stdout
        if "ID (Integer) = 30" not in dbf:
            failures.append("%s: the table's last record is missing:\n%s" % (reset, dbf))

if failures:
    sys.exit("\n".join(failures))
print("session resets close the files")
