"""The movie module's frame files, read back with Python's gzip module: the
five header lines exactly, width x height x 3 pixel bytes with rows top
first, for arrays (RGB, grey, [1, w, h], resampled) and image objects (four
channels, ORDER, palettes, GREYSCALE, UINT data, line interleave, two
channels); the frame numbers PUT gives; a planted link under a frame name
is not followed; the files go at OBJ_DESTROY and at the end of the process.

usage: check_frames_vs_gzip.py JIX DLM_PATH"""
import gzip
import os
import re
import sys
import tempfile

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from jixrun import Checks, run

PROGRAM = r"""
dir = '{frames}/'
snap = '{snap}'
spawn, 'echo $PPID', pid
pid = pid[0]
print, 'PID ', pid
m0 = obj_new('JIXgrMPEG', temp_directory=dir)
m0->put, byte(lindgen(3, 320, 240) mod 251)
m1 = obj_new('JIXgrMPEG', temp_directory=dir)
m1->put, bytarr(4, 4) + 1b, 5
m1->put, bytarr(4, 4) + 2b, 2
m1->put, bytarr(4, 4) + 3b
m1->put, bytarr(4, 4), -1
pal0 = obj_new('JIXgrPalette')
m1->put, pal0
m2 = obj_new('JIXgrMPEG', temp_directory=dir)
m2->put, byte(lindgen(101, 75) mod 253)
m3 = obj_new('JIXgrMPEG', temp_directory=dir, dimensions=[8, 4])
m3->put, byte(lindgen(3, 4, 2) * 10)
m4 = obj_new('JIXgrMPEG', temp_directory=dir)
m4->put, bytarr(2, 10, 10)
m4->put, bytarr(4, 10, 10)
m4->put, bindgen(5)
one = bytarr(1, 6, 4)
one[*] = byte(lindgen(24) * 7)
m4->put, one
m5 = obj_new('JIXgrMPEG', temp_directory=dir)
d4 = byte(lindgen(4, 4, 2) * 5)
m5->put, obj_new('JIXgrImage', d4)
m5->put, obj_new('JIXgrImage', d4, order=1)
pal = obj_new('JIXgrPalette', [10b, 20b, 30b, 40b], [50b, 60b, 70b, 80b], [90b, 100b, 110b, 120b])
m5->put, obj_new('JIXgrImage', bindgen(4, 2) * 2b, palette=pal)
m5->put, obj_new('JIXgrImage', bindgen(4, 2) * 2b, palette=pal, greyscale=1)
m5->put, obj_new('JIXgrImage', uint(lindgen(4, 2) * 30))
m5->put, obj_new('JIXgrImage', byte(lindgen(4, 3, 2) * 9), interleave=1)
m5->put, obj_new('JIXgrImage', byte(lindgen(2, 4, 2) * 11))
m6 = obj_new('JIXgrMPEG', temp_directory=dir)
m6->put, uint(lindgen(3, 2, 2) * 20)
spawn, 'echo keep > ' + dir + 'target.txt'
spawn, 'ln -s ' + dir + 'target.txt ' + dir + 'p' + pid + 'm7f0.ppm'
m7 = obj_new('JIXgrMPEG', temp_directory=dir)
m7->put, bytarr(4, 4)
m8 = obj_new('JIXgrMPEG', temp_directory='')
m8->put, bytarr(4, 4) + 8b
m9 = obj_new('JIXgrMPEG', temp_directory='{frames}')
m9->put, bytarr(4, 4) + 9b
m10 = obj_new('JIXgrMPEG', temp_directory=dir)
m10->put, obj_new('JIXgrImage', byte(lindgen(3, 3, 2) * 13), order=1)
spawn, 'cp -P ' + dir + '* ' + snap
spawn, 'cp p' + pid + 'm8f0.ppm ' + snap
spawn, 'cp {frames}p' + pid + 'm9f0.ppm ' + snap
obj_destroy, [m0, m1, m2, m3, m4]
spawn, 'ls ' + dir, left
foreach f, left do print, 'LEFT ', f
"""


def read_frame(path):
    with gzip.open(path, "rb") as f:
        data = f.read()
    lines = data.split(b"\n", 5)
    header = b"\n".join(lines[:5]) + b"\n"
    m = re.fullmatch(rb"P6\n# JIX MPEG temporary frame (\d+)\n(\d+)\n(\d+)\n255\n", header)
    if not m:
        return None, header, None
    w, h = int(m.group(2)), int(m.group(3))
    pixels = np.frombuffer(lines[5], dtype=np.uint8)
    return (int(m.group(1)), w, h), header, pixels


def main():
    jix, dlm = sys.argv[1], sys.argv[2]
    c = Checks()
    with tempfile.TemporaryDirectory() as work:
        frames = os.path.join(work, "frames")
        snap = os.path.join(work, "snap")
        os.mkdir(frames)
        os.mkdir(snap)
        out, err = run(jix, dlm, PROGRAM.format(frames=frames, snap=snap), work)
        pid = re.search(r"PID (\d+)", out).group(1)

        def frame(movie, n, directory=snap, prefix=""):
            path = os.path.join(directory, "%sp%sm%df%d.ppm" % (prefix, pid, movie, n))
            if not os.path.exists(path):
                c.true("frame file exists", False, path)
                return None, None
            info, header, pixels = read_frame(path)
            c.true("header of m%d f%d" % (movie, n), info is not None and info[0] == n, repr(header))
            if info is None:
                return None, None
            _, w, h = info
            c.eq("pixel bytes of m%d f%d" % (movie, n), pixels.size, w * h * 3)
            return (w, h), pixels.reshape(h, w, 3) if pixels.size == w * h * 3 else None

        # An RGB array of 320 x 240: 230400 bytes, the array's first row on top.
        size, px = frame(0, 0)
        c.eq("RGB size", size, (320, 240))
        want = (np.arange(3 * 320 * 240) % 251).astype(np.uint8).reshape(240, 320, 3)
        c.true("RGB pixels", px is not None and np.array_equal(px, want))
        # Frame numbers: 5, then 2, then the next one is 6.
        for n, v in ((5, 1), (2, 2), (6, 3)):
            size, px = frame(1, n)
            c.true("frame %d of movie 1" % n, px is not None and (px == v).all())
        m1 = sorted(f for f in os.listdir(snap) if re.fullmatch(r"p%sm1f.*" % pid, f))
        c.eq("movie 1 files", m1, ["p%sm1f%d.ppm" % (pid, n) for n in (2, 5, 6)])
        c.true("negative frame number", "Bad MPEG Frame Number: -1. Frame numbers must be a positive" in err, err)
        c.true("not an image object", "should be of class type JIXgrImage" in " ".join(err.split()), err)
        # A first grey image of 101 x 75 fixes 102 x 76 and is resampled.
        size, px = frame(2, 0)
        c.eq("padded size", size, (102, 76))
        g = (np.arange(101 * 75) % 253).astype(np.uint8).reshape(75, 101)
        sx, sy = np.float32(101) / np.float32(102), np.float32(75) / np.float32(76)
        xs = (np.arange(102, dtype=np.float32) * sx).astype(int)
        ys = (np.arange(76, dtype=np.float32) * sy).astype(int)
        want = np.repeat(g[np.ix_(ys, xs)][:, :, None], 3, axis=2)
        c.true("resampled grey", px is not None and np.array_equal(px, want))
        # [3, 4, 2] at DIMENSIONS [8, 4]: every pixel twice in each direction.
        size, px = frame(3, 0)
        src = (np.arange(24) * 10).astype(np.uint8).reshape(2, 4, 3)
        c.true("doubled pixels", px is not None and np.array_equal(px, src.repeat(2, 0).repeat(2, 1)))
        # Refused arrays ([2, w, h], [4, w, h], a vector) store nothing; then
        # [1, 6, 4] is a grey 6 x 4 picture and, FIRSTFRAME given back, the
        # movie's first (it fixes the size).
        m4 = sorted(f for f in os.listdir(snap) if re.fullmatch(r"p%sm4f\d+\.ppm" % pid, f))
        c.eq("movie 4 files", m4, ["p%sm4f3.ppm" % pid])
        size, px = frame(4, 3)
        c.eq("[1, 6, 4] size", size, (6, 4))
        g = (np.arange(24) * 7).astype(np.uint8).reshape(4, 6)
        c.true("[1, 6, 4] grey", px is not None and np.array_equal(px, np.repeat(g[:, :, None], 3, 2)))
        c.eq("refusal texts", err.count("Image array must be mxn or 3xmxn for MPEG frame"), 3)
        # Image objects (4 x 2 pixels).
        d4 = (np.arange(32) * 5).astype(np.uint8).reshape(2, 4, 4)
        _, px = frame(5, 0)
        c.true("four channels, flipped", px is not None and np.array_equal(px, d4[::-1, :, :3]))
        _, px = frame(5, 1)
        c.true("four channels, ORDER", px is not None and np.array_equal(px, d4[:, :, :3]))
        lut = np.array([[10, 50, 90], [20, 60, 100], [30, 70, 110], [40, 80, 120]], np.uint8)
        idx = (np.arange(8) * 2).reshape(2, 4)
        _, px = frame(5, 2)
        c.true("palette colours, last one beyond NENTRIES",
               px is not None and np.array_equal(px, lut[np.minimum(idx, 3)][::-1]), repr(px))
        _, px = frame(5, 3)
        c.true("GREYSCALE", px is not None and np.array_equal(px, np.repeat(idx[::-1, :, None], 3, 2)))
        _, px = frame(5, 4)
        u = (np.arange(8) * 30).reshape(2, 4)
        c.true("UINT image converted", px is not None and np.array_equal(px, np.repeat(u[::-1, :, None], 3, 2)))
        line = (np.arange(24) * 9).astype(np.uint8).reshape(2, 3, 4)  # [h][c][w]
        _, px = frame(5, 5)
        c.true("line interleave", px is not None and np.array_equal(px, line.transpose(0, 2, 1)[::-1]))
        two = (np.arange(16) * 11).astype(np.uint8).reshape(2, 4, 2)
        _, px = frame(5, 6)
        c.true("two channels", px is not None and np.array_equal(px, np.repeat(two[::-1, :, :1], 3, 2)))
        # An image object of 3 x 2 is resampled to the padded 4 x 2.
        size, px = frame(10, 0)
        c.eq("resampled object size", size, (4, 2))
        src = (np.arange(18) * 13).astype(np.uint8).reshape(2, 3, 3)
        c.true("resampled object", px is not None and np.array_equal(px, src[:, [0, 0, 1, 2], :]), repr(px))
        # A UINT array is converted first.
        _, px = frame(6, 0)
        c.true("UINT array", px is not None and
               np.array_equal(px, (np.arange(12) * 20).astype(np.uint8).reshape(2, 2, 3)))
        # The planted link: not followed, its target untouched, -76 printed.
        with open(os.path.join(frames, "target.txt"), "rb") as f:
            c.eq("link target", f.read(), b"keep\n")
        c.true("link reported", "Couldn't create JIX MPEG temporary frame 0" in err, err)
        c.true("link kept as a link", os.path.islink(os.path.join(snap, "p%sm7f0.ppm" % pid)))
        # An empty TEMP_DIRECTORY: the working directory; a directory
        # without a separator: a prefix.
        _, px = frame(8, 0)
        c.true("empty TEMP_DIRECTORY", px is not None and (px == 8).all())
        _, px = frame(9, 0, prefix="frames")
        c.true("prefix TEMP_DIRECTORY", px is not None and (px == 9).all())
        # Mode 0600.
        st = os.stat(os.path.join(snap, "p%sm0f0.ppm" % pid))
        c.eq("frame file mode", st.st_mode & 0o777, 0o600)
        # OBJ_DESTROY took movies 0-4; the end of the process the others.
        left = re.findall(r"LEFT (\S+)", out)
        c.true("after OBJ_DESTROY", not any(re.fullmatch(r"p\d+m[0-4]f\d+\.ppm", f) for f in left), repr(left))
        c.true("the others still there", "p%sm5f0.ppm" % pid in left, repr(left))
        c.eq("after exit", sorted(os.listdir(frames)), ["target.txt"])
        c.eq("after exit (working directory)", [f for f in os.listdir(work) if f.endswith(".ppm")], [])
    c.finish()


if __name__ == "__main__":
    main()
