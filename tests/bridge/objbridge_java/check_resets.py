"""The Java object bridge across session resets and at exit, with commands
read from standard input and the bridge's FINE log as the witness: a proxy
is given back once (OBJ_DESTROY, else the session reset), the machine lives
on through reset_session and full_reset_session (with "Restart Bridge" the
full reset shuts the session down and the next use starts it again), and the
exit strategy decides how the process ends; Java's own exit ends it with
Java's status."""
import glob
import os
import signal
import subprocess
import sys
import tempfile

jix, dlm_dir, jdk, classes, install_dir = sys.argv[1:6]


class Hung:
    """What a run that did not end within its time shows of itself."""
    def __init__(self, e):
        self.returncode = "hung"
        self.stdout = e.stdout.decode() if isinstance(e.stdout, bytes) else (e.stdout or "")
        self.stderr = e.stderr.decode() if isinstance(e.stderr, bytes) else (e.stderr or "")


def run(settings, commands, timeout=60):
    """Runs the commands with a private configuration; (process, log text)."""
    with tempfile.TemporaryDirectory(prefix="jbobj_resets") as d:
        cfg = os.path.join(d, "jixjavabrc")
        with open(cfg, "w") as f:
            f.write("JVM LibLocation=%s/lib/server\nJVM Classpath=%s\nLog Location=%s\n"
                    "Bridge Logging=FINE\n%s" % (jdk, classes, d, settings))
        env = dict(os.environ, JIX_DLM_PATH=dlm_dir, JIXJAVAB_CONFIG=cfg, JIX_DIR=install_dir)
        for k in ("CLASSPATH", "JIXJAVAB_LIB_LOCATION", "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
            env.pop(k, None)
        try:
            p = subprocess.run([jix, "-quiet"], input="\n".join(commands) + "\n", capture_output=True, text=True,
                               env=env, timeout=timeout)
        except subprocess.TimeoutExpired as e:
            p = Hung(e)
        logs = glob.glob(os.path.join(d, "jb_log*.txt"))
        text = open(logs[0]).read() if logs else ""
        return p, text


def sb(name, text):
    return "%s = obj_new('JIXJAVAOBJECT$JAVA_LANG_STRINGBUILDER', 'java.lang.StringBuilder', '%s')" % (name, text)


failures = []


def check(what, ok, p, log=""):
    if not ok:
        failures.append("%s: rc %s\nstdout %r\nstderr %r\nlog tail %r" % (what, p.returncode, p.stdout, p.stderr,
                                                                          log[-2000:]))


# Given back once: a by OBJ_DESTROY, b by reset_session, c by full_reset_session.
p, log = run("", [sb("a", "a"), sb("b", "b"), "obj_destroy, a", ".reset_session", sb("c", "c"),
                  "print, c->toString()", ".full_reset_session", sb("d", "d"), "print, d->toString()",
                  "obj_destroy, d", "exit"])
destroyed = log.count("<JIX_JBDestroyJavaObject\n")
check("given back once", p.returncode == 0 and p.stdout.split() == ["c", "d"] and destroyed == 4, p, log)
# the module's exit handler still runs after the full reset (its library stayed loaded)
check("exit handler after a full reset", log.endswith("<JIX_JBExitHandler.\n"), p, log)
check("no restart without the setting", "JIX_JBShutdown.\n" not in log.split("JIX_JBResetJavaBridge.\n")[-1]
      .split(">JIX_JBExitHandler.\n")[0], p, log)

# Objects that arrays brought in (an Object result holding a String[], and
# the elements an Object[] argument came back with) are given back once each:
# 1 Arr + 2 strings + 2 builders + 2 copied-back elements.
p, log = run("", ["a = obj_new('JIXJAVAOBJECT$JBPROXY_ARR', 'jbproxy.Arr')", "no = a->namesAsObject()",
                  sb("s1", "one"), sb("s2", "two"), "o = [s1, s2]", "a->swap, o", "o2 = o",
                  "obj_destroy, [a, no, s1, s2]", "o = 0", "print, obj_valid(o2), o2[0]->toString()",
                  ".reset_session", "exit"])
destroyed = log.count("<JIX_JBDestroyJavaObject\n")
check("array objects given back once", p.returncode == 0 and p.stdout.split() == ["1", "1", "two"]
      and destroyed == 7, p, log)

# Restart Bridge: the full reset shuts the session down; the next OBJ_NEW
# starts it again on the same machine.
p, log = run("Restart Bridge=True\n", [sb("a", "a"), ".full_reset_session", sb("b", "b"),
                                        "print, b->toString()", "exit"])
after = log.split("JIX_JBResetJavaBridge.\n", 1)[-1]
check("restart", p.returncode == 0 and p.stdout.split() == ["b"] and "JIX_JBShutdown.\n" in after
      and after.count("-JIX_JBStartJavaBridge javaState=1\n") == 1, p, log)

# Exit strategies: HARD aborts the process; NOSHUTDOWN leaves the machine up.
p, log = run("Exit Strategy=hArD\n", [sb("a", "a"), "exit"])
check("hard exit", p.returncode == -signal.SIGABRT, p, log)
p, log = run("Exit Strategy=NOSHUTDOWN\n", [sb("a", "a"), "exit"])
check("no shutdown", p.returncode == 0 and "JIX_JBShutdown.\n" not in log and "<JIX_JBExitHandler.\n" in log, p, log)
p, log = run("", [sb("a", "a"), "exit"])
check("plain exit", p.returncode == 0 and "JIX_JBShutdown.\n" in log, p, log)

# Java ending the process from the language (System.exit, Runtime.halt):
# the process ends at once with Java's status, the bridge calling nothing of
# the machine on its way out (a call then waits for the end for ever).
p, log = run("", ["s = obj_new('JIXJAVAOBJECT$STATIC$JAVA_LANG_SYSTEM', 'java.lang.System')", "print, 'before'",
                  "s->exit, 3", "print, 'after'"], timeout=30)
check("System.exit", p.returncode == 3 and p.stdout.split() == ["before"] and "JVM_EXIT code=0x3\n" in log, p, log)
p, log = run("", ["r = obj_new('JIXJAVAOBJECT$STATIC$JAVA_LANG_RUNTIME', 'java.lang.Runtime')", sb("a", "a"),
                  "t = r->getRuntime()", "print, a->toString()", "t->halt, 4", "print, 'after'"], timeout=30)
check("Runtime.halt", p.returncode == 4 and p.stdout.split() == ["a"], p, log)

if failures:
    print("\n\n".join(failures))
    sys.exit(1)
print("ok")
