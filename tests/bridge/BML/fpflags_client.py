"""A Python client through ctypes whose process has floating-point flags
pending when it calls, as Python leaves them: in process and out of
process, the first calls (a variable set, a variable read, a statement)
succeed, and the flags are still pending afterwards.

Usage: fpflags_client.py LIBJIX_BML
Prints one line per check and 'ok' when every check held.
"""
import ctypes
import ctypes.util
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from lifetime_client import JixVariable, bind  # noqa: E402

JIX_TYP_LONG = 3
FE_UNDERFLOW = 0x10
FE_ALL_EXCEPT = 0x3d
failures = []


def check(what, ok, detail=""):
    print(("ok   " if ok else "FAIL ") + what + ("" if ok else ": %s" % detail))
    if not ok:
        failures.append(what)


def main():
    bml = bind(sys.argv[1])
    libm = ctypes.CDLL(ctypes.util.find_library("m"))
    for name in ["", "pyfpflags%d" % os.getpid()]:
        kind = "out of process" if name else "in process"
        cookie = bml.JIX_BML_CreateJIXProcess(name.encode() if name else None, None)
        if cookie <= 0:
            check(kind + ": a session", False, bml.JIX_BML_GetLastError(None).decode())
            continue
        value = JixVariable()
        value.type = JIX_TYP_LONG
        value.value.l = 42
        libm.feraiseexcept(FE_UNDERFLOW)
        result = bml.JIX_BML_SetJIXVariable(cookie, b"iv", ctypes.byref(value))
        check(kind + ": a variable is set with a flag pending", result == 0,
              "%d %s" % (result, bml.JIX_BML_GetLastError(None).decode()))
        check(kind + ": and the flag stays", libm.fetestexcept(FE_ALL_EXCEPT) & FE_UNDERFLOW != 0)
        back = bml.JIX_BML_GetJIXVariable(cookie, b"iv")
        check(kind + ": it is read back", bool(back) and back.contents.value.l == 42,
              bml.JIX_BML_GetLastError(None).decode())
        result = bml.JIX_BML_ExecuteString(cookie, b"iv = iv + 1")
        check(kind + ": a statement runs", result == 0, bml.JIX_BML_GetLastError(None).decode())
        check(kind + ": the flag is still pending", libm.fetestexcept(FE_ALL_EXCEPT) & FE_UNDERFLOW != 0)
        bml.JIX_BML_DestroyJIXProcess(cookie)
    bml.JIX_BML_Release()
    print("\n".join(failures) if failures else "ok")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
