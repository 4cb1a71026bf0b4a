"""The interrupt key stops a DOM load and a SAX parse: jix reads statements
from a terminal (a pseudo-terminal), loads a document of 100 elements of
10,000 attributes each (each element's attributes cost the parser's
library a good part of a second) into a DOM document, parses a document of
five million small elements (many seconds of events) with the SAX parser
from its file and from a string, and is sent SIGINT a second after each
start, as the key sends it. Each stops at once: the interpreter says where
it was interrupted, runs nothing more of the statement's line, and runs the
next statement within seconds, not after the whole parse.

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
    with open(os.path.join(work, "wide.xml"), "w") as f:
        f.write("<r>" + '<e a="1">t</e>' * 5000000 + "</r>")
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
    os.write(master, b"s = '<r>' + strjoin(replicate('<e a=\"1\">t</e>', 5000000)) + '</r>' & "
                     b"p = obj_new('JIXffXMLSAX') & print, 'ma' + 'de'\n")
    made = read_until(b"made", 120)
    cases = [
        ("the DOM load", b"o = obj_new('JIXffXMLDOMDocument', filename='many.xml')"),
        ("the SAX parse of the file", b"p->parsefile, 'wide.xml'"),
        ("the SAX parse of a string", b"p->parsefile, s, /xml_string"),
    ]
    failed = [] if ready and made else ["jix did not start"]
    for i, (what, statement) in enumerate(cases):
        # What follows the statement on its line must not run.
        os.write(master, statement + b" & print, 'not' + ' reached'\n")
        time.sleep(1.0)
        sent = time.time()
        os.kill(p.pid, signal.SIGINT)
        mark = b"next%d" % i
        os.write(master, b"print, 'next' + '%d'\n" % i)
        stopped = read_until(mark, 60)
        took = time.time() - sent
        if not stopped or took > 8:
            failed.append("%s: the next statement ran %.1f s after the interrupt" % (what, took))
        elif out.count(b"Interrupted at") < i + 1 or b"not reached" in out:
            failed.append("%s: no word of the interrupt, or the program went on" % what)
        else:
            print("%s stopped; the next statement ran %.1f s after the interrupt" % (what, took))
    os.write(master, b"exit\n")
    try:
        p.wait(timeout=30)
    except subprocess.TimeoutExpired:
        p.kill()
    os.close(master)
    text = out.decode("utf-8", "replace")
    if failed:
        print("\n".join(["FAILED: " + f for f in failed] + ["--- output:", text]))
        sys.exit(1)
finally:
    shutil.rmtree(work, ignore_errors=True)
