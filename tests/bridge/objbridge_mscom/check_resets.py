"""COM objects across session resets, with commands read from standard input:
reset_session and full_reset_session release every object's wrapper once
(the test calculators count themselves: none is left alive and none is
released twice), and objects made afterwards work."""
import os
import subprocess
import sys

jix, dlm_dir, install_dir = sys.argv[1:4]
calc = "obj_new('JIXCOMIDISPATCH$PROGID$JIXTEST_CALCULATOR')"
commands = [
    "comtest_register",
    "c = " + calc,
    "d = obj_new('JIXCOMACTIVEX$PROGID$JIXTEST_CALCULATOR')",
    "e = c",
    "print, comtest_live()",
    ".reset_session",
    "print, comtest_live()",
    "c = " + calc,
    "print, c->add(1d, 2d), comtest_live()",
    ".full_reset_session",
    "print, comtest_live()",
    "c = " + calc,
    "print, c->add(1d, 2d), comtest_live()",
    "exit",
]
# The classes registered before a full reset are made after it with no new
# registration: the module's library, whose factories the host library
# keeps, must still be there (its description says RESIDENT).
kept = [
    "comtest_register",
    "c = " + calc,
    ".full_reset_session",
    "c = " + calc,
    "print, c->add(1d, 2d), comtest_live()",
    "exit",
]
env = dict(os.environ, JIX_DLM_PATH=dlm_dir, JIX_DIR=install_dir)
for k in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
    env.pop(k, None)
for lines, expected in ((commands, ["2", "0", "3.0000000", "1", "0", "3.0000000", "1"]), (kept, ["3.0000000", "1"])):
    p = subprocess.run([jix, "-quiet"], input="\n".join(lines) + "\n", capture_output=True, text=True, env=env,
                       timeout=60)
    words = p.stdout.split()
    if p.returncode != 0 or words != expected or "%" in p.stderr.replace("% Loaded DLM: JIX_COMTEST.", ""):
        print("rc %s\nstdout %r\nstderr %r" % (p.returncode, p.stdout, p.stderr))
        sys.exit(1)
