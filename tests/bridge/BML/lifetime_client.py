"""A Python client's lifetime through ctypes, as a user's script lives it:
round trips of a million doubles into a session and back, in process and
out of process, bit for bit, with the client's and the server's resident
memory flat after the first hundred; and an idle session whose server costs
no processor.

Usage: lifetime_client.py LIBJIX_BML [ROUNDS [IDLE_SECONDS [any-size]]] (the
idle time in three parts: before, inside and after a transaction; any-size
where resident sizes tell nothing, in a sanitized build)
Prints one line of figures per session and 'ok' when every check held.
"""
import ctypes
import os
import sys
import time

import numpy as np

JIX_TYP_DOUBLE = 5
JIX_VAR_ARRAY = 0x04
COUNT = 1000000


class JixArray(ctypes.Structure):
    _fields_ = [("elt_len", ctypes.c_int64), ("arr_len", ctypes.c_int64), ("n_elts", ctypes.c_int64),
                ("data", ctypes.c_void_p), ("n_dim", ctypes.c_ubyte), ("flags", ctypes.c_ubyte),
                ("file_unit", ctypes.c_int16), ("dim", ctypes.c_int64 * 8), ("free_cb", ctypes.c_void_p),
                ("offset", ctypes.c_int64), ("guard", ctypes.c_uint64)]


class JixValue(ctypes.Union):
    _fields_ = [("arr", ctypes.POINTER(JixArray)), ("l", ctypes.c_int32), ("bytes", ctypes.c_ubyte * 16)]


class JixVariable(ctypes.Structure):
    _fields_ = [("type", ctypes.c_ubyte), ("flags", ctypes.c_ubyte), ("flags2", ctypes.c_ubyte),
                ("value", JixValue)]


assert ctypes.sizeof(JixArray) == 128 and ctypes.sizeof(JixVariable) == 24


def bind(path):
    bml = ctypes.CDLL(path)
    for name, result, args in [
            ("JIX_BML_CreateJIXProcess", ctypes.c_int32, [ctypes.c_char_p, ctypes.c_void_p]),
            ("JIX_BML_DestroyJIXProcess", ctypes.c_int32, [ctypes.c_int32]),
            ("JIX_BML_BeginTransaction", ctypes.c_int32, [ctypes.c_int32]),
            ("JIX_BML_EndTransaction", ctypes.c_int32, [ctypes.c_int32]),
            ("JIX_BML_SetJIXVariable", ctypes.c_int32, [ctypes.c_int32, ctypes.c_char_p,
                                                       ctypes.POINTER(JixVariable)]),
            ("JIX_BML_GetJIXVariable", ctypes.POINTER(JixVariable), [ctypes.c_int32, ctypes.c_char_p]),
            ("JIX_BML_ExecuteString", ctypes.c_int32, [ctypes.c_int32, ctypes.c_char_p]),
            ("JIX_BML_GetLastError", ctypes.c_char_p, [ctypes.c_void_p]),
            ("JIX_BML_Release", None, [])]:
        f = getattr(bml, name)
        f.restype = result
        f.argtypes = args
    return bml


def resident_kb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return -1


def processor_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def servers():
    """The jix_opserver processes this process started."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                text = f.read()
        except OSError:
            continue
        name = text[text.index("(") + 1:text.rindex(")")]
        ppid = int(text.rsplit(")", 1)[1].split()[1])
        if name == "jix_opserver" and ppid == os.getpid():
            found.append(int(entry))
    return found


class Session:
    def __init__(self, bml, name):
        self.bml = bml
        self.cookie = bml.JIX_BML_CreateJIXProcess(name.encode() if name else None, None)
        if self.cookie <= 0:
            raise RuntimeError(bml.JIX_BML_GetLastError(None).decode())
        self.server = servers()[-1] if name else 0

    def round_trip(self, x, rounds_done):
        x[:] = np.arange(COUNT, dtype=np.float64) / 7.0 + rounds_done
        arr = JixArray(elt_len=8, arr_len=8 * COUNT, n_elts=COUNT, data=x.ctypes.data, n_dim=1)
        arr.dim[0] = COUNT
        for k in range(1, 8):
            arr.dim[k] = 1
        var = JixVariable(type=JIX_TYP_DOUBLE, flags=JIX_VAR_ARRAY)
        var.value.arr = ctypes.pointer(arr)
        bml, c = self.bml, self.cookie
        if bml.JIX_BML_BeginTransaction(c) != 0:
            raise RuntimeError("begin: " + bml.JIX_BML_GetLastError(None).decode())
        try:
            if bml.JIX_BML_SetJIXVariable(c, b"X", ctypes.byref(var)) != 0:
                raise RuntimeError("set: " + bml.JIX_BML_GetLastError(None).decode())
            if bml.JIX_BML_ExecuteString(c, b"Y = X*2d + 1d") != 0:
                raise RuntimeError("statement: " + bml.JIX_BML_GetLastError(None).decode())
            y = bml.JIX_BML_GetJIXVariable(c, b"Y")
            if not y or y.contents.type != JIX_TYP_DOUBLE or y.contents.value.arr.contents.n_elts != COUNT:
                raise RuntimeError("get: " + bml.JIX_BML_GetLastError(None).decode())
            data = y.contents.value.arr.contents.data
            back = np.ctypeslib.as_array((ctypes.c_uint64 * COUNT).from_address(data))
            want = (x * 2.0 + 1.0).view(np.uint64)
            if not np.array_equal(back, want):
                raise RuntimeError("round %d: the values differ" % rounds_done)
        finally:
            bml.JIX_BML_EndTransaction(c)

    def close(self):
        self.bml.JIX_BML_DestroyJIXProcess(self.cookie)


def main():
    bml = bind(sys.argv[1])
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 250
    idle = (float(sys.argv[3]) if len(sys.argv) > 3 else 3.0) / 3
    sizes = not (len(sys.argv) > 4 and sys.argv[4] == "any-size")
    failed = []
    x = np.empty(COUNT, dtype=np.float64)
    for name in ["", "pylifetime%d" % os.getpid()]:
        s = Session(bml, name)
        at_100 = (0, 0)
        for r in range(1, rounds + 1):
            s.round_trip(x, r)
            if r == 100:
                at_100 = (resident_kb(os.getpid()), resident_kb(s.server) if s.server else 0)
        grown = (resident_kb(os.getpid()) - at_100[0], (resident_kb(s.server) - at_100[1]) if s.server else 0)
        kind = "out of process" if name else "in process"
        print("%s: %d round trips; after the 100th: client %d kB, server %d kB; since: client %+d kB, "
              "server %+d kB" % (kind, rounds, at_100[0], at_100[1], grown[0], grown[1]))
        if sizes and (grown[0] >= 16 * 1024 or grown[1] >= 16 * 1024):
            failed.append(kind + ": memory grew")
        if name:
            start = processor_seconds(s.server)
            time.sleep(idle)
            bml.JIX_BML_BeginTransaction(s.cookie)
            time.sleep(idle)
            bml.JIX_BML_EndTransaction(s.cookie)
            time.sleep(idle)
            used = processor_seconds(s.server) - start
            print("server: %.3f s of processor in %.0f s of an idle session" % (used, 3 * idle))
            if used >= 0.02 * 3 * idle:
                failed.append("the idle server used %.3f s" % used)
        s.close()
    bml.JIX_BML_Release()
    print("\n".join(failed) if failed else "ok")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
