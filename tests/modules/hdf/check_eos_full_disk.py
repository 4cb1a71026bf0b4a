"""An HDF-EOS file updated on a full disk: jix runs in a mount namespace of
its own over a 200 KB tmpfs mounted for the run. A file with one grid (its
field T) is written; the disk is then filled but for room for a copy of
the file, and a grid is added with a field larger than what is left:
EOS_GD_WRITEFIELD, EOS_GD_DETACH and EOS_GD_CLOSE give -1, the last two with
the module's message naming the file and the system's reason, and the file
stays byte for byte as it was, with nothing beside it; the same session
opens it again and reads T. With the disk full to the last block an open
for update is refused with its reason and the file stays as well. With room
again the grid is added, and GDAL reads both grids of the file.

usage: check_eos_full_disk.py JIX DLM_PATH"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from mount_namespace import skip_without_mount_namespace  # noqa: E402

jix, dlm_path = sys.argv[1], sys.argv[2]

WRITE = r"""
fid = eos_gd_open('%(dir)s/g.hdf', /create)
gd = eos_gd_create(fid, 'Grid1', 8, 4, [0d, 40d6], [80d6, 0d])
r = [eos_gd_defproj(gd, 0, 0, 0, 0), eos_gd_deffield(gd, 'T', 'XDim,YDim', 5), $
  eos_gd_writefield(gd, 'T', findgen(8, 4)), eos_gd_detach(gd), eos_gd_close(fid)]
print, 'written', r
end
"""

ADD = r"""
pro add, dir
  fid = eos_gd_open(dir + '/g.hdf', /rdwr)
  print, 'open', fid ge 0
  if fid lt 0 then return
  gd = eos_gd_create(fid, 'Grid2', 100, 100, [0d, 40d6], [80d6, 0d])
  r = [eos_gd_defproj(gd, 0, 0, 0, 0), eos_gd_deffield(gd, 'U', 'XDim,YDim', 5)]
  print, 'write', eos_gd_writefield(gd, 'U', findgen(100, 100))
  print, 'detach', eos_gd_detach(gd)
  print, 'close', eos_gd_close(fid)
end
pro check, dir
  fid = eos_gd_open(dir + '/g.hdf')
  gd = eos_gd_attach(fid, 'Grid1')
  r = [eos_gd_fieldinfo(gd, 'T', rank, dd, t, l), eos_gd_readfield(gd, 'T', v)]
  print, 'read', r, dd, total(v)
  print, 'ended', eos_gd_detach(gd), eos_gd_close(fid)
end
pro show, dir
  print, 'left: ', strjoin(file_basename(file_search(dir + '/{.,}*')), ' ')
end
add, '%(dir)s'
check, '%(dir)s'
show, '%(dir)s'
end
"""

skip_without_mount_namespace()

work = tempfile.mkdtemp(prefix="jix_eos_full_%d_" % os.getpid())
mnt = os.path.join(work, "disk")
os.mkdir(mnt)
try:
    for name, text in (("write.pro", WRITE), ("add.pro", ADD)):
        with open(os.path.join(work, name), "w") as f:
            f.write(text % {"dir": mnt})
    env = dict(os.environ, JIX_DLM_PATH=dlm_path)
    for k in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
        env.pop(k, None)
    q = lambda p: "'%s'" % p
    j = lambda p: "%s -quiet %s" % (q(jix), q(os.path.join(work, p)))
    before = os.path.join(work, "before.hdf")
    script = "\n".join([
        "mount -t tmpfs -o size=200k tmpfs %s || exit 77" % q(mnt),
        j("write.pro"),
        "cp %s/g.hdf %s" % (q(mnt), q(before)),
        # Room for the copy (the file's pages and a few more), not for the field.
        "free=$(df --output=avail -B4096 %s | tail -1)" % q(mnt),
        "dd if=/dev/zero of=%s/filler bs=4096 count=$((free - 14)) 2>/dev/null" % q(mnt),
        "echo '== almost full'",
        j("add.pro"),
        "cmp -s %s/g.hdf %s && echo unchanged: yes || echo unchanged: no" % (q(mnt), q(before)),
        "dd if=/dev/zero of=%s/filler2 bs=4096 2>/dev/null" % q(mnt),
        "echo '== full'",
        j("add.pro"),
        "cmp -s %s/g.hdf %s && echo unchanged: yes || echo unchanged: no" % (q(mnt), q(before)),
        "rm %s/filler %s/filler2" % (q(mnt), q(mnt)),
        "echo '== room'",
        j("add.pro"),
        "for g in Grid1:T Grid2:U; do echo gdal: $g $(gdalinfo HDF4_EOS:EOS_GRID:%s/g.hdf:$g | grep 'Size is'); done"
        % q(mnt),
    ])
    r = subprocess.run(["unshare", "-rm", "sh", "-c", script], capture_output=True, text=True, env=env, timeout=100)
    if r.returncode == 77:
        print("skipped: no tmpfs can be mounted here")
        sys.exit(77)
    # A long message goes on indented lines, broken anywhere: the output is
    # compared without its line breaks and blanks.
    flat = re.sub(r"\s+", "", r.stdout + r.stderr)
    full = re.escape(mnt.replace(" ", ""))
    expect = [
        ("the first file", r"written0000"),
        ("almost full: the field, the detach and the close fail",
         r"==almostfullopen1write-1detach-1close-1"),
        ("almost full: the detach and the close say why",
         r"EOS_GD_DETACH:Failedtoclosefile\(Grid2in" + full + r"/g\.hdf:Nospaceleftondevice\)\."
         r".*EOS_GD_CLOSE:Failedtoclosefile\(" + full + r"/g\.hdf:Nospaceleftondevice\)\."),
        ("almost full: the session reads the old field, nothing is left beside the file",
         r"read0084496\.000ended00left:\.\.\.fillerg\.hdfunchanged:yes==full"),
        ("full: the open for update is refused",
         r"==fullopen0read0084496\.000ended00left:\.\.\.fillerfiller2g\.hdfunchanged:yes"),
        ("full: the refusal says why",
         r"EOS_GD_OPEN:CouldnotsetaccessmodetoRDWR\(" + full + r"/g\.hdf:Nospaceleftondevice\)"),
        ("room: the grid is added", r"==roomopen1write0detach0close0read0084496\.000ended00left:\.\.\.g\.hdf"),
        ("GDAL reads both grids", r"gdal:Grid1:TSizeis8,4gdal:Grid2:USizeis100,100"),
    ]
    failed = [what for what, pattern in expect if not re.search(pattern, flat)]
    if failed:
        print("\n".join(["FAILED: " + f for f in failed] + ["--- output:", r.stdout, r.stderr]))
        sys.exit(1)
    print(r.stdout)
finally:
    shutil.rmtree(work, ignore_errors=True)
