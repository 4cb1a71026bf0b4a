"""What the program leaves open in HDF files is closed when the module's
library is unloaded: at a full session reset and at the end of the process
(a plain session reset leaves the files open, and the end closes them).
jix reads the statements from its standard input; each case writes through
one interface and leaves its file, interface and objects open. hdp, and
gdalinfo for the HDF-EOS grid, then read what closing wrote.

usage: check_left_open.py JIX DLM_PATH"""
import os
import subprocess
import sys
import tempfile

jix, dlm_path = sys.argv[1], sys.argv[2]

# (name, statements, reader command, texts the reader must print)
CASES = [
    ("sd", ["sd = hdf_sd_start('sd.hdf', /create)",
            "s = hdf_sd_create(sd, 'temp', [4, 3], /float)",
            "hdf_sd_adddata, s, findgen(4, 3) + 0.5",
            "hdf_sd_attrset, sd, 'title', 'kept'"],
     ["hdp", "dumpsds", "sd.hdf"], ["Value = kept", "Variable Name = temp", "8.500000 9.500000 10.500000 11.500000"]),
    ("vdata and vgroup", ["f = hdf_open('vs.hdf', /create)",
                          "v = hdf_vd_attach(f, -1, /write)",
                          "hdf_vd_setinfo, v, name='xyz', class='points'",
                          "hdf_vd_fdefine, v, 'pos', /float, order=3",
                          "hdf_vd_write, v, 'pos', findgen(3, 10)",
                          "g = hdf_vg_attach(f, -1, /write)",
                          "hdf_vg_setinfo, g, name='group1'",
                          "hdf_vg_insert, g, v"],
     ["sh", "-c", "hdp dumpvd vs.hdf; hdp dumpvg vs.hdf"],
     ["number of records = 10", "name = xyz; class = points", "name = group1", "27.000000 28.000000 29.000000"]),
    ("gr", ["f = hdf_open('gr.hdf', /create)",
            "gr = hdf_gr_start(f)",
            "ri = hdf_gr_create(gr, 'RGB', 3, 21, 0, [10, 5])",
            "r = hdf_gr_writeimage(ri, byte(indgen(3, 10, 5)))",
            "r = hdf_gr_setattr(gr, 'note', 4, 4, 'left')"],
     ["hdp", "dumpgr", "gr.hdf"], ["Value = left", "Image  Name = RGB", "width=10; height=5", "147 148 149"]),
    ("an", ["f = hdf_open('an.hdf', /create)",
            "an = hdf_an_start(f)",
            "fl = hdf_an_createf(an, 2)",
            "r = hdf_an_writeann(fl, 'the file label')"],
     ["hdp", "list", "an.hdf"], ["File Identifier"]),
    ("eos grid", ["fid = eos_gd_open('eos.hdf', /create)",
                  "gd = eos_gd_create(fid, 'Grid1', 8, 4, [0d, 40d6], [80d6, 0d])",
                  "r = eos_gd_defproj(gd, 0, 0, 0, 0)",
                  "r = eos_gd_deffield(gd, 'Temp', 'XDim,YDim', 5)",
                  "r = eos_gd_writefield(gd, 'Temp', findgen(8, 4))"],
     ["gdalinfo", "-stats", "HDF4_EOS:EOS_GRID:eos.hdf:Grid1:Temp"], ["Size is 8, 4", "Maximum=31.000"]),
    ("dfsd slice", ["fid = hdf_open('dfsd.hdf', /create)",
                    "hdf_close, fid",
                    "dfsd_setinfo, /float, dims=[4, 3]",
                    "dfsd_startslice, 'dfsd.hdf'",
                    "dfsd_putslice, findgen(4, 3)"],
     ["hdp", "dumpsds", "-d", "dfsd.hdf"], ["8.000000 9.000000 10.000000 11.000000"]),
]


def run(statements, cwd):
    env = dict(os.environ, JIX_DLM_PATH=dlm_path)
    for k in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
        env.pop(k, None)
    return subprocess.run([jix, "-quiet"], input="\n".join(statements + ["exit", ""]), capture_output=True,
                          text=True, env=env, cwd=cwd, timeout=50)


failures = []
for ending in ("exit", ".reset_session", ".full_reset_session"):
    for name, statements, reader, texts in CASES:
        with tempfile.TemporaryDirectory() as d:
            program = list(statements)
            if ending != "exit":
                # After the reset a new file is made and closed as usual.
                program += [ending, "sd = hdf_sd_start('after.hdf', /create)",
                            "s = hdf_sd_create(sd, 'x', [2], /long)", "hdf_sd_adddata, s, [7, 8]",
                            "hdf_sd_endaccess, s", "hdf_sd_end, sd", "print, 'after the reset'"]
            r = run(program, d)
            messages = [m for m in r.stderr.splitlines() if m.startswith("% ") and "Loaded DLM" not in m]
            if messages or (ending != "exit" and "after the reset" not in r.stdout):
                failures.append("%s, %s: jix printed:\n%s%s" % (ending, name, r.stdout, r.stderr))
            read = subprocess.run(reader, capture_output=True, text=True, cwd=d)
            out = read.stdout + read.stderr
            if read.returncode != 0 or "ERROR" in out or any(t not in out for t in texts):
                failures.append("%s, %s: %s reads:\n%s" % (ending, name, " ".join(reader), out))
            if ending != "exit":
                after = subprocess.run(["hdp", "dumpsds", "-d", "after.hdf"], capture_output=True, text=True, cwd=d)
                if "7 8" not in after.stdout:
                    failures.append("%s, %s: the file made after the reset:\n%s" % (ending, name, after.stdout))

if failures:
    sys.exit("\n".join(failures))
print("HDF files left open are complete after the end and after a full session reset")
