#!/usr/bin/env python3
"""The heavy back ends are loaded at their first use, and work from there.

Each case runs the real jix program on statements given on its standard
input, with the environment of the case, and makes it list the files
mapped into it (/proc/self/maps) and its thread count at the points the
case names. A session that draws nothing maps no library of the window
toolkit, the renderer, the tessellator, the printer, the fonts or the XDR
routines, and runs one thread; each first use maps its own back end (and
no other) and does its job. Where a back end's library is missing, its
first use gives the subsystem's message and the session goes on.

usage: check_startup_libraries.py JIX TESTS_SOURCE_DIR
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

JIX = sys.argv[1]
SOURCE = sys.argv[2]

# The libraries of each back end: its own beside the core, and the system's
# it brings.
QT = ["libjix_qt.so", "libQt6Core", "libQt6Gui", "libQt6Widgets"]
MESA = ["libjix_mesa.so", "libOSMesa"]
TESS = ["libjix_tess.so", "libGLU"]
PRINT = ["libjix_print.so", "libcups"]
FONTS = ["libjix_fonts.so", "libfontconfig", "libfreetype", "libcairo"]
XDR = ["libtirpc", "libgssapi_krb5", "libkrb5"]
X11 = ["libX11", "libxcb.so"]
EVERY = QT + MESA + TESS + PRINT + FONTS + XDR + X11 + ["libGL.so", "libEGL", "libLLVM", "libgnutls"]


def dump(tag):
    """Statements that print the mapped files and the thread count, each
    line led by tag. Each goes out as one string with a format: a free-format
    PRINT of the tag and a line longer than the output width (a map line of
    a library in a deep folder) puts the line on a row of its own."""
    return (
        "openr, u, '/proc/self/maps', /get_lun & l = '' & "
        f"while ~eof(u) do begin readf, u, l & print, '{tag} ' + l, format = '(A)' & endwhile & free_lun, u\n"
        "openr, u, '/proc/self/status', /get_lun & l = '' & "
        f"while ~eof(u) do begin readf, u, l & if strpos(l, 'Threads:') eq 0 then "
        f"print, '{tag} ' + l, format = '(A)' & endwhile & free_lun, u\n"
    )


# The files a case writes (FILEPATH(/TMP)) stay in a folder of this run's own.
scratch = tempfile.mkdtemp(prefix="startup_tmp_")


def clean_env(**extra):
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "JIX_WINDOW_SYSTEM", "JIX_DIR",
                        "JIX_PATH", "JIX_DLM_PATH", "PYTHONHOME", "PYTHONPATH")}
    env["CUPS_SERVER"] = "/nonexistent/print-server.sock"
    env["JIX_TMPDIR"] = scratch
    env.update(extra)
    return env


def run(statements, env):
    done = subprocess.run([JIX, "-quiet"], input=statements, capture_output=True, text=True, env=env, timeout=120)
    return done.stdout, done.stderr


def phase(out, tag):
    """The mapped files and the thread count at the point tagged tag."""
    files, threads = set(), None
    for line in out.splitlines():
        if not line.startswith(tag + " "):
            continue
        rest = line[len(tag) + 1:].strip()
        if rest.startswith("Threads:"):
            threads = int(rest.split()[1])
        else:
            fields = rest.split()
            if len(fields) >= 6:
                files.add(fields[5])
    return files, threads


failures = []


def mapped(files, name):
    return any(name in os.path.basename(f) for f in files)


# A sanitizer build links the XDR routines' library from the start (the
# address sanitizer intercepts them), so there they are no first use.
sanitized = None


def check(case, out, err, tag, present=(), absent=(), threads=None):
    global sanitized
    files, count = phase(out, tag)
    if not files:
        failures.append(f"{case}/{tag}: no maps listed\n--- out\n{out}\n--- err\n{err}")
        return
    if sanitized is None:
        sanitized = mapped(files, "libasan")
    for name in present:
        if not mapped(files, name):
            failures.append(f"{case}/{tag}: {name} is not mapped")
    for name in absent:
        if sanitized and name in XDR:
            continue
        if mapped(files, name):
            failures.append(f"{case}/{tag}: {name} is mapped")
    if threads is not None and count != threads:
        failures.append(f"{case}/{tag}: {count} threads, not {threads}")


def expect_line(case, out, err, line):
    """A line of out reading line, however the numbers are spaced."""
    if line.split() not in [printed.split() for printed in out.splitlines()]:
        failures.append(f"{case}: no line {line!r}\n--- out\n{out}\n--- err\n{err}")


def others(*keep):
    return [n for n in EVERY if not any(n in group for group in keep)]


# ---- Headless: the start-up device is Z ------------------------------------------

out, err = run("print, 'value', 1\n" + dump("IDLE"), clean_env())
expect_line("idle", out, err, "value 1")
check("idle", out, err, "IDLE", absent=EVERY, threads=1)

# The pool's helpers start at the first split, all together.
out, err = run("n = !cpu.tpool_nthreads & print, 'pool', n\n" + dump("BEFORE")
               + "x = total(sqrt(findgen(20000000)))\n" + dump("SPLIT"), clean_env())
pool = [line.split()[1] for line in out.splitlines() if line.startswith("pool")]
check("pool", out, err, "BEFORE", absent=EVERY, threads=1)
if pool:
    check("pool", out, err, "SPLIT", absent=EVERY, threads=int(pool[0]))
else:
    failures.append(f"pool: no thread count\n{out}\n{err}")

# (case, statements of the first use, the line it prints, what it maps)
FIRST_USES = [
    ("xdr", "a = 5 & save, a, filename = filepath('startup.sav', /tmp) & a = 0 & "
            "restore, filepath('startup.sav', /tmp) & print, 'restored', a\n",
     "restored 5", XDR[:1], others(XDR)),
    ("tessellation", "t = obj_new('JIXgrTessellator') & t->addpolygon, [0, 1, 1, 0], [0, 0, 1, 1] & "
                     "print, 'tessellated', t->tessellate(v, c), n_elements(c)\n",
     "tessellated 1 8", TESS, others(TESS)),
    ("renderer", "b = obj_new('JIXgrBuffer', DIMENSIONS = [20, 10]) & "
                 "v = obj_new('JIXgrView', VIEWPLANE_RECT = [0, 0, 2, 1], COLOR = [0, 0, 0]) & "
                 "m = obj_new('JIXgrModel') & p = obj_new('JIXgrPolygon', [0, 1, 1, 0], [0, 0, 1, 1], "
                 "COLOR = [255, 0, 0]) & m->add, p & v->add, m & b->draw, v & b->getproperty, IMAGE_DATA = img & "
                 "print, 'drawn', img[0, 0, 0], img[0, 19, 0]\n",
     "drawn 255   0", MESA, QT + PRINT),
    ("truetype", "device, set_font = 'DejaVu Sans', /tt_font & erase & "
                 "xyouts, 0.5, 0.5, 'Ab', /normal, font = 1 & print, 'inked', total(tvrd() ne 0) gt 0\n",
     "inked 1", FONTS, QT + MESA + PRINT),
]

for case, statements, line, present, absent in FIRST_USES:
    out, err = run(dump("START") + statements + dump("AFTER"), clean_env())
    check(case, out, err, "START", absent=EVERY)
    expect_line(case, out, err, line)
    check(case, out, err, "AFTER", present=present, absent=absent)

# ---- The printer, with a print server of the test's own ----------------------------

script = os.path.join(SOURCE, "dgdevices", "cups_private.sh")
server = tempfile.mkdtemp(prefix="startup_print_")
started = subprocess.run(["bash", script, "start", server], capture_output=True, text=True)
try:
    if started.returncode == 77:
        print("cupsd is not installed: the printer's case is left out")
    elif started.returncode != 0:
        failures.append(f"printer: the print server did not start\n{started.stderr}")
    else:
        os.makedirs(os.path.join(server, "home"), exist_ok=True)
        env = clean_env(CUPS_SERVER=os.path.join(server, "cups.sock"),
                        CUPS_SERVERROOT=os.path.join(server, "root"), HOME=os.path.join(server, "home"))
        env.pop("LPDEST", None)
        env.pop("PRINTER", None)
        out, err = run(dump("START") + "set_plot, 'printer' & plots, [0, 1], [0, 1], /normal & "
                       "device, /close_document & print, 'printed'\n" + dump("AFTER"), env)
        check("printer", out, err, "START", absent=EVERY)
        expect_line("printer", out, err, "printed")
        check("printer", out, err, "AFTER", present=PRINT + ["libcairo"], absent=QT + MESA + TESS)
        job = os.path.join(server, "out", "job-1")
        # The server hands the job to its backend when it gets to it: on a
        # machine busy with other tests that can take a while.
        for _ in range(600):
            if os.path.exists(job):
                break
            time.sleep(0.1)
        if not os.path.exists(job):
            failures.append("printer: the server received no job")
        else:
            with open(job, "rb") as f:
                if not f.read(5).startswith(b"%PDF-"):
                    failures.append("printer: the job is no PDF document")
finally:
    subprocess.run(["bash", script, "stop", server], capture_output=True)
    shutil.rmtree(server, ignore_errors=True)

# ---- A display reachable: the toolkit loads at the first window --------------------

# The WIN device's character size is there before its font is made (from the
# font's fixed metrics): reading it loads no font library, and the font the
# first window makes gives the same size.
CHSIZE = "print, 'chsize', !d.x_ch_size, !d.y_ch_size\n"
WINDOW = ("print, 'device ', !d.name & window, 0, xsize = 120, ysize = 80 & plots, [0, 1], [0, 1], /normal & "
          "print, 'window', !d.window\n")


def chsize_lines(out):
    return [line.split() for line in out.splitlines() if line.startswith("chsize")]


def window_case(case, env):
    out, err = run(dump("START") + CHSIZE + dump("READ") + WINDOW + dump("AFTER") + CHSIZE + "wdelete, 0\n", env)
    check(case, out, err, "START", absent=QT + MESA + TESS + PRINT + XDR + FONTS)
    check(case, out, err, "READ", absent=QT + FONTS)
    expect_line(case, out, err, "device WIN")
    expect_line(case, out, err, "window 0")
    check(case, out, err, "AFTER", present=QT + FONTS)
    sizes = chsize_lines(out)
    if len(sizes) != 2 or sizes[0] != sizes[1]:
        failures.append(f"{case}: the character size before and after the font is made: {sizes}\n--- err\n{err}")


window_case("offscreen", clean_env(QT_QPA_PLATFORM="offscreen"))

if shutil.which("Xvfb"):
    r, w = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-noreset", "-screen", "0", "1280x1024x24",
                             "-nolisten", "tcp"], pass_fds=(w,), stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    os.close(w)
    with os.fdopen(r) as ready:
        number = ready.readline().strip()
    try:
        if not number:
            failures.append("xvfb: the X server did not start")
        else:
            window_case("xvfb", clean_env(DISPLAY=":" + number))
    finally:
        xvfb.terminate()
        xvfb.wait()
else:
    print("Xvfb is not installed: the X display's case is left out")

# ---- Without the back ends' libraries: each first use gives its message ----------

# A copy of the program and the core library (the back ends are looked for
# beside the core library, by its real path), with everything else of the
# core's folder but the back ends' libraries.
folder = tempfile.mkdtemp(prefix="startup_without_")
try:
    real = os.path.dirname(os.path.realpath(JIX))
    core_dir = os.path.join(real, "bin.x86_64")
    os.makedirs(os.path.join(folder, "bin.x86_64"))
    shutil.copy(JIX, os.path.join(folder, "jix"))
    for name in os.listdir(core_dir):
        if name in ("libjix_qt.so", "libjix_mesa.so", "libjix_tess.so", "libjix_print.so", "libjix_fonts.so"):
            continue
        target = os.path.join(folder, "bin.x86_64", name)
        if name.startswith("libjix.so"):
            shutil.copy(os.path.join(core_dir, name), target)
        else:
            os.symlink(os.path.join(core_dir, name), target)
    statements = "\n".join([
        "print, 'device ', !d.name",
        "t = obj_new('JIXgrTessellator') & t->addpolygon, [0, 1, 1, 0], [0, 0, 1, 1] & print, t->tessellate(v, c)",
        "b = obj_new('JIXgrBuffer', DIMENSIONS = [20, 10]) & b->draw, obj_new('JIXgrView')",
        "set_plot, 'z' & device, set_font = 'DejaVu Sans', /tt_font",
        "set_plot, 'printer'",
        "set_plot, 'win' & window, 0",
        "print, 'end'",
    ]) + "\n"
    done = subprocess.run([os.path.join(folder, "jix"), "-quiet"], input=statements, capture_output=True,
                          text=True, env=clean_env(QT_QPA_PLATFORM="offscreen"), timeout=120)
    said = done.stdout + done.stderr
    if done.returncode != 0:
        failures.append(f"without: status {done.returncode}\n{said}")
    for line in ["device WIN", "end"]:
        expect_line("without", done.stdout, done.stderr, line)
    for message in ["% JIXGRTESSELLATOR::TESSELLATE: Unable to allocate internal tessellator object.",
                    "% Graphics device not available: BUFFER.",
                    "% DEVICE: Requested font does not exist: DejaVu Sans.",
                    "% SET_PLOT: Error opening printer.",
                    "% WINDOW: Unable to create window."]:
        if message not in done.stderr.splitlines():
            failures.append(f"without: no message {message!r}\n{said}")
finally:
    shutil.rmtree(folder, ignore_errors=True)

shutil.rmtree(scratch, ignore_errors=True)
for f in failures:
    print(f)
# The first line of each, together at the end, where a shortened log keeps
# them.
for f in failures:
    print("FAILED:", f.splitlines()[0])
print("%d failures" % len(failures))
sys.exit(1 if failures else 0)
