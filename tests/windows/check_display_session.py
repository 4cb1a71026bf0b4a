#!/ usr / bin / env python3
"""The session and the X display: connected at the first need, painted while
the session is busy.

Each case runs the real jix program with DISPLAY naming a virtual X server
of the test's own (Xvfb, its number chosen by the server), which writes an
audit line for every client that connects, with the client's process id.

- A session that draws nothing never connects to the display; one that
  reads !D does, and !D then holds the display's facts; with DISPLAY naming
  a server that does not answer the start-up device is the Z buffer, as
  before, and what the program set in !P before it asked stays.
- A window drawn into is on the screen (its colours, grabbed from the
  server) while the session waits for the next statement from a pipe, and
  while a loop that never waits runs.

usage: check_display_session.py JIX
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

JIX = sys.argv[1]
# Long enough for a loaded sanitizer run; a case that passes ends early.
DEADLINE_S = 120

failures = []

for tool in ("Xvfb", "xdpyinfo", "import"):
    if not shutil.which(tool):
        print(f"{tool} is not installed: the display's cases are left out")
        sys.exit(0)


def clean_env(**extra):
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "JIX_WINDOW_SYSTEM", "JIX_DIR",
                        "JIX_PATH", "JIX_DLM_PATH")}
    env.update(extra)
    return env


class Xvfb:
    """Xvfb on a free display, logging its clients to a file of its own."""

    def __init__(self, folder):
        self.log_path = os.path.join(folder, "audit.log")
        r, w = os.pipe()
        with open(self.log_path, "w") as log:
            self.process = subprocess.Popen(
                ["Xvfb", "-displayfd", str(w), "-noreset", "-audit", "4", "-screen", "0", "1280x1024x24",
                 "-nolisten", "tcp"], pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=log)
        os.close(w)
        with os.fdopen(r) as ready:
            number = ready.readline().strip()
        self.display = ":" + number if number else ""

    def stop(self):
        self.process.terminate()
        self.process.wait()

    def clients(self):
        """The process ids of the clients that have connected so far (read
        once a client of the test's own, which connects after them, has
        been logged), and what that client said of the display."""
        probe = subprocess.Popen(["xdpyinfo"], env=clean_env(DISPLAY=self.display), stdout=subprocess.PIPE,
                                 stderr=subprocess.DEVNULL, text=True)
        info, _ = probe.communicate(timeout=DEADLINE_S)
        until = time.monotonic() + DEADLINE_S
        while True:
            with open(self.log_path) as f:
                pids = [int(p) for p in re.findall(r"connected from local host \(.*?pid=(\d+)", f.read())]
            if probe.pid in pids or time.monotonic() > until:
                return set(pids), info
            time.sleep(0.1)


def run(statements, display, **extra):
    p = subprocess.Popen([JIX, "-quiet"], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                         text=True, env=clean_env(DISPLAY=display, **extra))
    out, err = p.communicate(statements, timeout=DEADLINE_S)
    return p.pid, out, err


def words(out):
    return [line.split() for line in out.splitlines()]


folder = tempfile.mkdtemp(prefix="display_session_")
server = Xvfb(folder)
try:
    if not server.display:
        failures.append("the X server did not start")
        raise SystemExit
# ---- The connection waits for the first need ---------------------------------

    def connected(pid):
        pids, info = server.clients()
        return pid in pids, info

    pid, out, err = run("print, 'value', 1\nx = findgen(100) & print, 'total', total(x)\n", server.display)
    was, info = connected(pid)
    if ["value", "1"] not in words(out) or ["total", "4950.00"] not in words(out):
        failures.append(f"idle: wrong output\n--- out\n{out}\n--- err\n{err}")
    if was:
        failures.append("idle: a session that draws nothing connected to the display")

# The display's facts, from the server itself.
    size = re.search(r"dimensions:\s+(\d+)x(\d+) pixels \((\d+)x(\d+) millimeters\)", info)
    if not size:
        failures.append(f"xdpyinfo gave no dimensions\n{info}")
        raise SystemExit
    width, height, width_mm, height_mm = (int(v) for v in size.groups())
    pid, out, err = run("print, 'device ', !d.name, !d.x_size, !d.y_size, !d.n_colors, !d.table_size\n"
                        "print, 'per cm', !d.x_px_cm, !d.y_px_cm, format = '(A, 2F12.4)'\n"
                        "device, get_screen_size = s & print, 'screen', s\n", server.display)
    was, _ = connected(pid)
    if not was:
        failures.append("!D: reading it did not connect to the display")
    for line in (["device", "WIN", "640", "512", "16777216", "256"], ["screen", str(width), str(height)],
                 ["per", "cm", "%.4f" % (width / (0.1 * width_mm)), "%.4f" % (height / (0.1 * height_mm))]):
        if line not in words(out):
            failures.append(f"!D: no line {' '.join(line)!r}\n--- out\n{out}\n--- err\n{err}")

# ---- What was drawn is on the screen while the session is busy ---------------

# A window of a red background with a green line over it.
    DRAW = ("window, 0, xsize = 300, ysize = 200 & erase, color = '0000ff'x & "
            "plot, findgen(10), color = '00ff00'x, background = '0000ff'x, /noerase, thick = 3\n")

    def screen_colours():
        """The counts of pure red and pure green pixels on the screen."""
        grab = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], env=clean_env(DISPLAY=server.display),
                              capture_output=True, timeout=60)
        data = grab.stdout
        m = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", data)
        if grab.returncode != 0 or not m:
            return 0, 0
        pixels = memoryview(data)[m.end():]
        red = green = 0
        for i in range(0, len(pixels) - 2, 3):
            r, g, b = pixels[i], pixels[i + 1], pixels[i + 2]
            if r == 255 and g == 0 and b == 0:
                red += 1
            elif r == 0 and g == 255 and b == 0:
                green += 1
        return red, green

    def shows_plot(case, p):
        until = time.monotonic() + DEADLINE_S
        red = green = 0
        while time.monotonic() < until and p.poll() is None:
            red, green = screen_colours()
# Most of 300 x 200 is background; the line is some hundreds.
            if red > 300 * 200 // 2 and green > 100:
                return
            time.sleep(0.2)
        failures.append(f"{case}: the plot is not on the screen (red {red}, green {green} pixels; "
                        f"status {p.poll()})")

# Piped: the session waits for the next line of its standard input.
    p = subprocess.Popen([JIX, "-quiet"], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                         text=True, env=clean_env(DISPLAY=server.display))
    try:
        p.stdin.write(DRAW)
        p.stdin.flush()
        shows_plot("piped", p)
        p.stdin.write("print, 'went on', tvrd(2, 197, 1, 1, true = 1)\n")
        out, err = p.communicate(timeout=DEADLINE_S)
        if ["went", "on", "255", "0", "0"] not in words(out):
            failures.append(f"piped: the session did not go on\n--- out\n{out}\n--- err\n{err}")
    finally:
        if p.poll() is None:
            p.kill()
            p.wait()

# A loop that never waits, in a program file.
    program = os.path.join(folder, "busy.pro")
    with open(program, "w") as f:
        f.write(DRAW.replace(" & ", "\n") + "while 1 do a = 1\nend\n")
    p = subprocess.Popen([JIX, "-quiet", program], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, env=clean_env(DISPLAY=server.display))
    try:
        shows_plot("busy loop", p)
    finally:
        p.kill()
        p.communicate()

# ---- A display that does not answer ------------------------------------------

    server.stop()
    pid, out, err = run("!p.color = 7 & print, 'device ', !d.name, !p.color\n", server.display)
    if ["device", "Z", "7"] not in words(out):
        failures.append(f"no display: no line 'device Z 7'\n--- out\n{out}\n--- err\n{err}")
finally:
    if server.process.poll() is None:
        server.stop()
    shutil.rmtree(folder, ignore_errors=True)

for f in failures:
    print(f)
for f in failures:
    print("FAILED:", f.splitlines()[0])
print("%d failures" % len(failures))
sys.exit(1 if failures else 0)
