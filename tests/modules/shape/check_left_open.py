"""What a session reset or the end of the process finds open is closed:
jix reads the statements from its standard input (a session reset is an
executive command), leaves a new shapefile open with three entities and
their attributes, or an existing one opened for update with a changed
attribute and a fourth entity, and then resets the session (both kinds)
and goes on with a new object, or ends. ogrinfo then reads what closing
wrote.

usage: check_left_open.py JIX DLM_PATH"""
import os
import subprocess
import sys
import tempfile

jix, dlm_path = sys.argv[1], sys.argv[2]


def ogr(path):
    """The feature count and the ID attributes ogrinfo reads."""
    out = subprocess.run(["ogrinfo", "-ro", "-al", path], capture_output=True, text=True).stdout
    count = None
    ids = []
    for line in out.splitlines():
        if line.startswith("Feature Count:"):
            count = int(line.split(":")[1])
        if line.strip().startswith("ID (Integer) ="):
            ids.append(int(line.split("=")[1]))
    return count, ids


def run(statements):
    env = dict(os.environ, JIX_DLM_PATH=dlm_path)
    for k in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
        env.pop(k, None)
    return subprocess.run([jix, "-quiet"], input="\n".join(statements + [""]), capture_output=True, text=True,
                          env=env, timeout=50)


def create(base):
    return ["o = obj_new('JIXffShape', '%s', entity_type=1)" % base,
            "o->addattribute, 'ID', 3, 4",
            "e = replicate({jix_shape_entity}, 3)",
            "e.shape_type = 1",
            "e.bounds[0] = [1d, 2, 3]",
            "o->putentity, e",
            "o->setattributes, 0, 0, [10, 20, 30]"]


def update(base):
    return ["o = obj_new('JIXffShape', '%s', /update)" % base,
            "o->setattributes, 1, 0, 99",
            "e = {jix_shape_entity}",
            "e.shape_type = 1",
            "e.bounds[0] = 4",
            "o->putentity, e",
            "o->setattributes, 3, 0, 40"]


failures = []
with tempfile.TemporaryDirectory() as d:
    for ending in (".reset_session", ".full_reset_session", "exit"):
        tag = ending.replace(".", "_")
        base = os.path.join(d, "created" + tag)
        updated = os.path.join(d, "updated" + tag)
        after = os.path.join(d, "after" + tag)
        # The file to be updated is made and closed beforehand.
        r = run(create(updated) + ["obj_destroy, o", "exit"])
        if ogr(updated + ".shp") != (3, [10, 20, 30]):
            failures.append("%s: the file to update was not made: %s" % (ending, r.stderr))
        for name, statements, want in (("new file", create(base), (3, [10, 20, 30])),
                                       ("update", update(updated), (4, [10, 99, 30, 40]))):
            program = list(statements)
            if ending != "exit":
                program += [ending,
                            "print, 'valid after reset:', obj_valid(o)",
                            "p = obj_new('JIXffShape', '%s', entity_type=1)" % after,
                            "e = {jix_shape_entity}",
                            "e.shape_type = 1",
                            "p->putentity, e",
                            "p->close",
                            "print, 'new object works'"]
            r = run(program + ["exit"])
            if ending != "exit" and ("valid after reset:   0" not in r.stdout or "new object works" not in r.stdout):
                failures.append("%s, %s: jix printed:\n%s\n%s" % (ending, name, r.stdout, r.stderr))
            path = (base if name == "new file" else updated) + ".shp"
            got = ogr(path)
            if got != want:
                failures.append("%s, %s: ogrinfo reads %r entities and IDs, not %r" % (ending, name, got, want))
            if ending != "exit" and ogr(after + ".shp")[0] != 1:
                failures.append("%s, %s: the file of the new object is not complete" % (ending, name))

if failures:
    sys.exit("\n".join(failures))
print("files left open are closed by both session resets and at the end")
