"""The interrupt key stops a DOM load: jix reads statements from a terminal
(a pseudo-terminal), loads a document of 100 elements of 10,000 attributes
each (each element's attributes cost the parser's library a good part of a
second), and is sent SIGINT a second later, as the key sends it. The load
stops at once: the interpreter says where it was interrupted and runs the
next statement within seconds, not after the whole load.

usage: check_interrupt.py JIX DLM_PATH"""
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

jix, dlm_path = sys.argv[1], sys.argv[2]

work = tempfile.mkdtemp(prefix="jix_xml_interrupt_%d_" % os.getpid())
try:
    doc = os.path.join(work, "many.xml")
    attrs = " ".join('a%d="1"' % i for i in range(10000))
    with open(doc, "w") as f:
        f.write("<r>" + ("<e %s/>" % attrs) * 100 + "</r>")
    env = dict(os.environ, JIX_DLM_PATH=dlm_path)
    for k in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
        env.pop(k, None)
    master, slave = os.openpty()
    p = subprocess.Popen([jix, "-quiet"], stdin=slave, stdout=slave, stderr=slave, env=env, cwd=work,
                         start_new_session=True)
    os.close(slave)
    out = b""

    def read_until(text, seconds):
        global out
        end = time.time() + seconds
        while text not in out and time.time() < end:
            r, _, _ = select.select([master], [], [], 0.1)
            if r:
                try:
                    out += os.read(master, 65536)
                except OSError:
                    break
        return text in out

    os.write(master, b"print, 'rea' + 'dy'\n")
    ready = read_until(b"ready", 30)
    os.write(master, b"o = obj_new('JIXffXMLDOMDocument', filename='many.xml')\n")
    time.sleep(1.0)
    sent = time.time()
    os.kill(p.pid, signal.SIGINT)
    os.write(master, b"print, 'ne' + 'xt'\n")
    stopped = read_until(b"next", 60)
    took = time.time() - sent
    os.write(master, b"exit\n")
    try:
        p.wait(timeout=30)
    except subprocess.TimeoutExpired:
        p.kill()
    os.close(master)
    text = out.decode("utf-8", "replace")
    failed = []
    if not ready:
        failed.append("jix did not start")
    if not stopped or took > 8:
        failed.append("the next statement ran %.1f s after the interrupt" % took)
    if "Interrupted at" not in text:
        failed.append("no word of the interrupt")
    if failed:
        print("\n".join(["FAILED: " + f for f in failed] + ["--- output:", text]))
        sys.exit(1)
    print("the load stopped; the next statement ran %.1f s after the interrupt" % took)
finally:
    shutil.rmtree(work, ignore_errors=True)
