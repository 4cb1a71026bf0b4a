"""Shapefiles on a full disk: jix runs in a mount namespace of its own over a
200 KB tmpfs mounted for the run. A small shapefile is written; the same name
is then written again with more entities than the disk holds: PUTENTITY or
CLOSE raises the write failure with the file and the system's reason, and the small
shapefile stays whole (ogrinfo reads its three entities) with nothing left
beside it. With the disk filled, a new JIXffShape raises that it cannot
create its file and leaves nothing behind.

usage: check_full_disk.py JIX DLM_PATH"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from mount_namespace import skip_without_mount_namespace  # noqa: E402

jix, dlm_path = sys.argv[1], sys.argv[2]

PROGRAM = r"""
pro put_many, o, n
  for i = 0L, n - 1 do begin
    e = {JIX_SHAPE_ENTITY}
    e.shape_type = 1
    e.bounds = [double(i), i, 0, 0, i, i, 0, 0]
    o->putentity, e
  endfor
end
pro show, what, dir
  print, what, ' left: ', strjoin(file_basename(file_search(dir + '/{.,}*')), ' ')
end
pro report, what
  print, what, ' raised: ', !error_state.msg
end
pro try_put, o
  catch, e
  if e ne 0 then begin
    catch, /cancel
    report, 'putentity'
    return
  endif
  put_many, o, 30000
end
pro try_close, o
  catch, e
  if e ne 0 then begin
    catch, /cancel
    report, 'close'
    return
  endif
  o->close
end
pro try_create, dir
  catch, e
  if e ne 0 then begin
    catch, /cancel
    report, 'create'
    return
  endif
  n = obj_new('JIXffShape', dir + '/new', entity_type=1)
  print, 'create: made', obj_valid(n)
end
dir = '%(dir)s'
o = obj_new('JIXffShape', dir + '/keep', entity_type=1)
put_many, o, 3
o->close
obj_destroy, o
show, 'small', dir
o = obj_new('JIXffShape', dir + '/keep', entity_type=1)
try_put, o
try_close, o
obj_destroy, o
show, 'rewrite', dir
openw, u, dir + '/filler', /get_lun
catch, e
if e eq 0 then writeu, u, bytarr(10000000)
catch, /cancel
free_lun, u
try_create, dir
show, 'create', dir
end
"""

skip_without_mount_namespace()

work = tempfile.mkdtemp(prefix="jix_shape_full_%d_" % os.getpid())
mnt = os.path.join(work, "disk")
os.mkdir(mnt)
try:
    with open(os.path.join(work, "full.pro"), "w") as f:
        f.write(PROGRAM % {"dir": mnt})
    env = dict(os.environ, JIX_DLM_PATH=dlm_path)
    for k in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
        env.pop(k, None)
    script = ("mount -t tmpfs -o size=200k tmpfs '%s' || exit 77\n"
              "'%s' -quiet '%s'\n"
              "echo ogr: $(ogrinfo -ro -so -al '%s/keep.shp' | grep 'Feature Count')\n"
              % (mnt, jix, os.path.join(work, "full.pro"), mnt))
    r = subprocess.run(["unshare", "-rm", "sh", "-c", script], capture_output=True, text=True, env=env, timeout=100)
    if r.returncode == 77:
        print("skipped: no tmpfs can be mounted here")
        sys.exit(77)
    # A long message starts on a line of its own and goes on indented
    # lines, broken anywhere: it is compared without its blanks.
    lines = re.sub(r"raised: \n", "raised: ", r.stdout)
    lines = re.sub(r"\n +", "", lines).splitlines()
    got = {l.split(" ")[0].rstrip(":"): l for l in lines if " left: " in l or l.startswith("ogr:")}
    expect = [
        ("small", "small left: . .. keep.dbf keep.shp keep.shx"),
        ("rewrite", "rewrite left: . .. keep.dbf keep.shp keep.shx"),
        ("create", "create left: . .. filler keep.dbf keep.shp keep.shx"),
        ("ogr", "ogr: Feature Count: 3"),
    ]
    failed = [e for k, e in expect if got.get(k) != e]
    # The rewrite's failure is raised by PUTENTITY or, when the entities all
    # went to the buffers, by CLOSE, in the module's words: the file that
    # failed and the system's reason (none of the library's own texts).
    raised = [l for l in lines if l.startswith(("putentity raised", "close raised"))]
    told = re.compile(r"(putentity|close)raised:JIXFFSHAPE::(PUTENTITY|CLOSE):Shapefatalerror:Failurewriting"
                      r"\S*/keep\.(shp|shx|dbf):Nospaceleftondevice$")
    if not raised or not all(told.match(l.replace(" ", "")) for l in raised):
        failed.append("PUTENTITY or CLOSE raises the full disk with the file and the system's reason")
    create = next((l for l in lines if l.startswith("create raised")), "").replace(" ", "")
    if not (create.startswith("createraised:JIXFFSHAPE::INIT:Shapefatalerror:Unabletocreate")
            and create.endswith("new.shp:Nospaceleftondevice")):
        failed.append("the new object raises that it cannot create its file")
    if failed:
        print("\n".join(["FAILED: " + f for f in failed] + ["--- output:", r.stdout, r.stderr]))
        sys.exit(1)
    print("\n".join(lines))
finally:
    shutil.rmtree(work, ignore_errors=True)
