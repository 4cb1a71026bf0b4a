"""A Python client that forks (os.fork) while it holds sessions, in process
and out of process: in the child every call on the parent's cookie fails at
once with -2005 and touches nothing of the parent's session, and the parent's
session goes on without the child's statement having run there.

Usage: fork_client.py LIBJIX_BML
Prints one line per check and 'ok' when every check held.
"""
import ctypes
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from lifetime_client import JixVariable, bind  # noqa: E402

INHERITED = -2005
failures = []


def check(what, ok, detail=""):
    print(("ok   " if ok else "FAIL ") + what + ("" if ok else ": %s" % detail))
    if not ok:
        failures.append(what)


def last_code(bml):
    code = ctypes.c_int32(0)
    bml.JIX_BML_GetLastError(ctypes.byref(code))
    return code.value


def child(bml, cookie):
    """The child's calls; its exit status is 0 when each failed at once."""
    one = JixVariable()
    one.type = 3
    one.value.l = 1
    calls = [("ExecuteString", lambda: bml.JIX_BML_ExecuteString(cookie, b"b = 1")),
             ("SetJIXVariable", lambda: bml.JIX_BML_SetJIXVariable(cookie, b"b", ctypes.byref(one))),
             ("GetJIXVariable", lambda: INHERITED if not bml.JIX_BML_GetJIXVariable(cookie, b"a") else 0),
             ("BeginTransaction", lambda: bml.JIX_BML_BeginTransaction(cookie)),
             ("EndTransaction", lambda: bml.JIX_BML_EndTransaction(cookie)),
             ("DestroyJIXProcess", lambda: bml.JIX_BML_DestroyJIXProcess(cookie))]
    for number, (name, call) in enumerate(calls, 1):
        result = call()
        if result != INHERITED or last_code(bml) != INHERITED:
            os.write(2, ("%s gave %d\n" % (name, result)).encode())
            return number
    return 0


def main():
    bml = bind(sys.argv[1])
    for name in (None, "pyfork%d" % os.getpid()):
        kind = "out of process" if name else "in process"
        cookie = bml.JIX_BML_CreateJIXProcess(name.encode() if name else None, None)
        check(kind + ": a session", cookie > 0, bml.JIX_BML_GetLastError(None))
        check(kind + ": a statement", bml.JIX_BML_ExecuteString(cookie, b"a = 41L") == 0)
        start = time.monotonic()
        pid = os.fork()
        if pid == 0:
            os._exit(child(bml, cookie))
        status = None
        while time.monotonic() - start < 30:
            done, code = os.waitpid(pid, os.WNOHANG)
            if done == pid:
                status = os.waitstatus_to_exitcode(code)
                break
            time.sleep(0.01)
        if status is None:
            os.kill(pid, 9)
            os.waitpid(pid, 0)
        check(kind + ": the child's calls on the parent's cookie fail at once with -2005", status == 0,
              "hung" if status is None else "status %s" % status)
        check(kind + ": the child's statement did not run in the parent's session",
              not bml.JIX_BML_GetJIXVariable(cookie, b"b"))
        ran = bml.JIX_BML_ExecuteString(cookie, b"c = a + 1")
        c = bml.JIX_BML_GetJIXVariable(cookie, b"c")
        check(kind + ": the parent's session goes on", ran == 0 and c and c.contents.value.l == 42,
              bml.JIX_BML_GetLastError(None))
        check(kind + ": and ends", bml.JIX_BML_DestroyJIXProcess(cookie) == 0)
    if failures:
        sys.exit(1)
    print("ok")


if __name__ == "__main__":
    main()
