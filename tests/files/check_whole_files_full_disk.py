"""Writers of whole files on a full disk: jix runs in a mount namespace of its
own over a 4 MiB tmpfs mounted for the run. Each writer first writes a small
file; the disk is then filled up but for a few KiB, and each writer writes
the same name again with more than that: it reports the failure once (the
clipboard's picture too, not once per piece written), the small file stays
byte for byte what it was and an outside reader still reads it (Pillow the
bitmap, Ghostscript the PostScript, xmllint the XML), and nothing is left
beside it. With room again, every writer replaces its file.

usage: check_whole_files_full_disk.py JIX DLM_PATH"""
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from mount_namespace import skip_without_mount_namespace  # noqa: E402

jix, dlm_path = sys.argv[1], sys.argv[2]

# The writers: what each writes, the size of its small and of its large
# file, and how an outside reader checks the small one that must stay. The
# clipboard reports a file it cannot write and goes on (its DRAW raises
# nothing); the others raise.
REPORTED_ONLY = ("bmp", "eps")
WRITERS = [
    # name, file, small, large, reader
    ("bmp", "a.bmp", 100, 300, "pillow"),          # JIXgrClipboard DRAW to a bitmap file
    ("eps", "a.eps", 60, 200, "gs"),               # the same, Encapsulated PostScript of the pixels
    ("vector", "v.eps", 100, 20000, "gs"),         # the same, vector PostScript
    ("xml", "a.xml", 10, 20000, "xmllint"),        # JIXffXMLDOMDocument SAVE
    ("copy", "c.bin", 1000, 300000, "bytes"),      # FILE_COPY, /OVERWRITE
    ("path", "path.dat", 10, 200, "bytes"),        # CONTOUR, PATH_FILENAME
    ("metafile", "m.emf", 100, 20000, "bytes"),    # the METAFILE device's file
]

WRITE_ONE = r"""
pro write_one, what, file, n
  catch, err
  if err ne 0 then begin
    catch, /cancel
    print, what, ' raised: ', !error_state.name
    return
  endif
  case what of
    'bmp': begin
      v = obj_new('JIXgrView', viewplane_rect=[0, 0, 1, 1], color=[0, 0, 255])
      c = obj_new('JIXgrClipboard', dimensions=[n, n])
      c->draw, v, filename=file
      obj_destroy, [c, v]
    end
    'eps': begin
      v = obj_new('JIXgrView', viewplane_rect=[0, 0, 1, 1], color=[0, 200, 0])
      c = obj_new('JIXgrClipboard', dimensions=[n, n])
      c->draw, v, filename=file, /postscript
      obj_destroy, [c, v]
    end
    'vector': begin
      v = obj_new('JIXgrView', viewplane_rect=[0, -1, 1, 2])
      m = obj_new('JIXgrModel')
      x = findgen(n) / n
      m->add, obj_new('JIXgrPolyline', x, sin(x * 1000), color=[255, 0, 0])
      v->add, m
      c = obj_new('JIXgrClipboard', dimensions=[200, 200])
      c->draw, v, filename=file, /postscript, /vector
      obj_destroy, [c, v]
    end
    'xml': begin
      d = obj_new('JIXffXMLDOMDocument')
      root = d->createelement('root')
      r = d->appendchild(root)
      for i = 1L, n do r = root->appendchild(d->createelement('item'))
      d->save, filename=file
      obj_destroy, d
    end
    'copy': file_copy, '%(src)s/copy_' + strtrim(n, 2) + '.bin', file, /overwrite
    'path': begin
      set_plot, 'Z'
      z = sin(findgen(n) / 5) # cos(findgen(n) / 7)
      contour, z, path_filename=file, nlevels=10
    end
    'metafile': begin
      set_plot, 'METAFILE'
      device, filename=file
      plot, findgen(n)
      device, /close_file
    end
  endcase
  print, what, ' written'
end
"""


def program(size_index):
    lines = [WRITE_ONE % {"src": work}]
    for name, file, small, large, _ in WRITERS:
        n = (small, large)[size_index]
        lines.append("write_one, '%s', '%s/%s', %d" % (name, disk, file, n))
    lines.append("end")
    return "\n".join(lines) + "\n"


def digest(path):
    with open(path, "rb") as f:
        return hashlib.md5(f.read()).hexdigest()


def read_by(reader, path):
    """What an outside reader makes of the file: a short text, or a failure."""
    try:
        return read_with(reader, path)
    except Exception as e:  # the reader's refusal of a damaged file
        return "%s failed: %s" % (reader, e)


def read_with(reader, path):
    if reader == "pillow":
        from PIL import Image
        with Image.open(path) as im:
            im.load()
            return "%s %dx%d %s" % (im.format, im.size[0], im.size[1], im.getpixel((5, 5)))
    if reader == "gs":
        r = subprocess.run(["gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=nullpage", path],
                           capture_output=True, text=True, timeout=60)
        return "gs ok" if r.returncode == 0 and "Error" not in r.stdout + r.stderr else "gs failed: " + r.stderr
    if reader == "xmllint":
        r = subprocess.run(["xmllint", "--noout", path], capture_output=True, text=True, timeout=60)
        return "xmllint ok" if r.returncode == 0 else "xmllint failed: " + r.stderr
    return "%d bytes" % os.path.getsize(path)


def run_jix(source_name, text):
    path = os.path.join(work, source_name)
    with open(path, "w") as f:
        f.write(text)
    env = dict(os.environ, JIX_DLM_PATH=dlm_path, JIX_WINDOW_SYSTEM="headless")
    for k in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
        env.pop(k, None)
    r = subprocess.run([jix, "-quiet", path], capture_output=True, text=True, env=env, timeout=200,
                       stdin=subprocess.DEVNULL, cwd=work)
    # A long message starts on a line of its own and goes on indented lines.
    return re.sub(r"\n +", " ", r.stdout + r.stderr)


def inside():
    """In the namespace: the tmpfs is mounted; every step checked here."""
    failed = []
    small = run_jix("small.pro", program(0))
    for name, file, *_ in WRITERS:
        if "%s written" % name not in small:
            failed.append("%s: the small file is written" % name)
    kept = {}
    for name, file, _, _, reader in WRITERS:
        path = os.path.join(disk, file)
        if os.path.exists(path):
            kept[name] = (digest(path), read_by(reader, path))
    # The disk full but for a few KiB.
    room = os.statvfs(disk)
    with open(os.path.join(disk, "filler"), "wb") as f:
        f.write(b"\0" * max(room.f_bavail * room.f_frsize - 12 * 1024, 0))
    large = run_jix("large.pro", program(1))
    for name, file, _, _, reader in WRITERS:
        path = os.path.join(disk, file)
        if name not in REPORTED_ONLY and "%s raised" % name not in large:
            failed.append("%s: the failure is raised" % name)
        if name in kept and (not os.path.exists(path) or (digest(path), read_by(reader, path)) != kept[name]):
            failed.append("%s: the small file stays as it was (%s)" % (name, kept[name][1]))
        # Once, not once for each piece of the picture.
        n = len(re.findall(r"Error (encountered writing to|flushing) file\.[^%%]*?/%s No space left" %
                           re.escape(file), large))
        if name in ("bmp", "eps", "vector") and n != 1:
            failed.append("%s: the write error is reported once (%d times)" % (name, n))
    left = sorted(os.listdir(disk))
    if left != sorted([w[1] for w in WRITERS] + ["filler"]):
        failed.append("nothing is left beside the files: %s" % " ".join(left))
    # With room again every file is replaced.
    os.remove(os.path.join(disk, "filler"))
    again = run_jix("again.pro", program(1))
    for name, file, _, _, reader in WRITERS:
        path = os.path.join(disk, file)
        if "%s written" % name not in again or not os.path.exists(path) or \
                (name in kept and digest(path) == kept[name][0]):
            failed.append("%s: with room, the large file replaces the small one" % name)
        elif read_by(reader, path).startswith(("gs failed", "xmllint failed")):
            failed.append("%s: the large file reads: %s" % (name, read_by(reader, path)))
    if failed:
        print("\n".join(["FAILED: " + f for f in failed] +
                        ["--- small:", small, "--- large:", large, "--- again:", again]))
        return 1
    print("--- small:\n" + small + "--- large:\n" + large + "--- again:\n" + again)
    return 0


if len(sys.argv) > 3 and sys.argv[3] == "--inside":
    work, disk = sys.argv[4], sys.argv[5]
    if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=4m", "tmpfs", disk]).returncode != 0:
        print("skipped: no tmpfs can be mounted here")
        sys.exit(77)
    sys.exit(inside())

skip_without_mount_namespace()

work = tempfile.mkdtemp(prefix="jix_whole_full_%d_" % os.getpid())
disk = os.path.join(work, "disk")
os.mkdir(disk)
try:
    # The sources of FILE_COPY, on the real disk.
    for _, _, small, large, _ in [w for w in WRITERS if w[0] == "copy"]:
        for n in (small, large):
            with open(os.path.join(work, "copy_%d.bin" % n), "wb") as f:
                f.write(os.urandom(n))
    r = subprocess.run(["unshare", "-rm", sys.executable, os.path.abspath(__file__), jix, dlm_path, "--inside", work,
                        disk], capture_output=True, text=True, timeout=600)
    sys.stdout.write(r.stdout)
    sys.stderr.write(r.stderr)
    sys.exit(r.returncode)
finally:
    shutil.rmtree(work, ignore_errors=True)
