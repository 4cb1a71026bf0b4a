"""The movies SAVE writes, described by ffprobe (codec, profile and level,
size, frame rate, frame count, picture types giving N and M) and decoded by
mpeg2dec into frames whose luminance is compared with the frames that were
put (PSNR per quality); the stream's own bytes (user data text, aspect
code); frame substitution (a frame never put, a frame file of the wrong size
and a short one repeat the nearest earlier frame); SAVE twice; the
refusals and warnings; the statistics file and its name; unwritable files.

usage: check_movies_vs_ffprobe_mpeg2dec.py JIX DLM_PATH"""
import glob
import json
import os
import re
import subprocess
import sys
import tempfile

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from jixrun import Checks, run

W, H = 64, 48

PROGRAM = r"""
function frame, i
  k = lindgen(3, 64, 48)
  c = k mod 3
  x = (k / 3) mod 64
  y = k / 192
  return, byte((c eq 0) * ((x * 4 + i * 3) mod 256) + (c eq 1) * ((y * 5 + i * 7) mod 256) + $
               (c eq 2) * (((x + y) * 2 + i) mod 256))
end
pro try_save, m, name
  catch, e
  if e ne 0 then begin
    catch, /cancel
    print, 'REFUSED ', name
    print, 'MESSAGE ', !error_state.msg
    return
  endif
  m->save, filename=name
  print, 'SAVED ', name
end
dir = '{work}/'
spawn, 'echo $PPID', pid
pid = pid[0]
print, 'PID ', pid
; MPEG-1 at QUALITY 100 and 50, MPEG-2 at 75, 20 frames each.
q100 = obj_new('JIXgrMPEG', temp_directory=dir, quality=100)
q50 = obj_new('JIXgrMPEG', temp_directory=dir, statistics=1)
q75 = obj_new('JIXgrMPEG', temp_directory=dir, quality=75, format=1, frame_rate=3)
for i = 0, 19 do begin
  f = frame(i)
  q100->put, f
  q50->put, f
  q75->put, f
endfor
try_save, q100, dir + 'q100.mpg'
try_save, q100, dir + 'q100again.mpg'
try_save, q50, dir + 'q50.mpg'
try_save, q75, dir + 'q75.mpg'
; Substitution: frames 0, 1 and 3 (2 never put), and frames 4 and 5 whose
; files are replaced by one of another size and a short one.
sub = obj_new('JIXgrMPEG', temp_directory=dir, quality=100)
foreach n, [0, 1, 3, 4, 5] do sub->put, frame(n * 5), n
name = dir + 'p' + pid + 'm3f'
spawn, 'printf "P6\n# x\n2\n2\n255\nabcdefghijkl" | gzip > ' + name + '4.ppm'
spawn, 'printf "P6\n# x\n64\n48\n255\nabc" | gzip > ' + name + '5.ppm'
try_save, sub, dir + 'sub.mpg'
; Refusals.
r = obj_new('JIXgrMPEG', temp_directory=dir, format=1, quality=80)
r->put, frame(0)
try_save, r, dir + 'q80.mpg'
r->setproperty, quality=50, frame_rate=6
try_save, r, dir + 'rate6.mpg'
wide = obj_new('JIXgrMPEG', temp_directory=dir, dimensions=[4096, 16])
wide->put, bytarr(16, 16)
try_save, wide, dir + 'wide.mpg'
empty = obj_new('JIXgrMPEG', temp_directory=dir)
try_save, empty, dir + 'empty.mpg'
empty->setproperty, dimensions=[64, 48]
try_save, empty, dir + 'nofr.mpg'
try_save, q100, dir + 'no/such/dir/x.mpg'
; Interlaced MPEG-1 is coded progressively, with its warnings.
il = obj_new('JIXgrMPEG', temp_directory=dir, interlaced=1, quality=75)
il->put, frame(0)
il->put, frame(1)
print, 'WARNINGS'
try_save, il, dir + 'il1.mpg'
il->setproperty, format=1
try_save, il, dir + 'il2.mpg'
; Statistics names, and a statistics file that cannot be created.
q50->save, filename=dir + 'movie'
spawn, 'mkdir ' + dir + 'a.b ' + dir + 'blocked.stat'
q50->save, filename=dir + 'a.b/movie'
try_save, q50, dir + 'blocked.mpg'
"""


def ffprobe(path):
    r = subprocess.run(["ffprobe", "-v", "error", "-print_format", "json", "-show_streams", "-show_frames",
                        path], capture_output=True, timeout=30)
    return json.loads(r.stdout or b"{}")


def decode(path, work):
    out = os.path.join(work, "dec_" + os.path.basename(path))
    os.mkdir(out)
    subprocess.run(["mpeg2dec", "-o", "pgm", path], cwd=out, capture_output=True, timeout=30)
    frames = []
    for n in range(len(glob.glob(os.path.join(out, "*.pgm")))):
        with open(os.path.join(out, "%d.pgm" % n), "rb") as f:
            data = f.read()
        m = re.match(rb"P5\n(\d+) (\d+)\n255\n", data)
        w, h = int(m.group(1)), int(m.group(2))
        plane = np.frombuffer(data[m.end():], np.uint8).reshape(h, w)
        frames.append(plane[:h * 2 // 3, :].astype(float))
    return frames


def frame_rgb(i):
    k = np.arange(3 * W * H)
    c, x, y = k % 3, (k // 3) % W, k // (3 * W)
    v = np.where(c == 0, (x * 4 + i * 3) % 256, np.where(c == 1, (y * 5 + i * 7) % 256, ((x + y) * 2 + i) % 256))
    return v.reshape(H, W, 3).astype(float)


def luminance(rgb):
    y = 0.299 * rgb[:, :, 0] + 0.587 * rgb[:, :, 1] + 0.114 * rgb[:, :, 2]
    return np.trunc(219.0 / 256.0 * y + 16.5)


def psnr(a, b):
    mse = np.mean((a - b) ** 2)
    return 99.0 if mse == 0 else 10 * np.log10(255.0 ** 2 / mse)


def types(info):
    return "".join(f.get("pict_type", "?") for f in info.get("frames", []))


def main():
    jix, dlm = sys.argv[1], sys.argv[2]
    c = Checks()
    with tempfile.TemporaryDirectory() as work:
        out, err = run(jix, dlm, PROGRAM.format(work=work), work)
        saved = set(re.findall(r"SAVED \S*/(\S+)", out))
        refused = set(re.findall(r"REFUSED \S*/(\S+)", out))
        p = lambda name: os.path.join(work, name)
        want = [luminance(frame_rgb(i)) for i in range(20)]

        # Streams as ffprobe describes them, and picture types.
        for name, codec, rate, bound in (("q100.mpg", "mpeg1video", "30/1", 30),
                                         ("q50.mpg", "mpeg1video", "30/1", 28),
                                         ("q75.mpg", "mpeg2video", "25/1", 28)):
            info = ffprobe(p(name))
            s = info.get("streams", [{}])[0]
            c.eq(name + " codec", s.get("codec_name"), codec)
            c.eq(name + " size", (s.get("width"), s.get("height")), (W, H))
            c.eq(name + " frame rate", s.get("r_frame_rate"), rate)
            c.eq(name + " frames", len(info.get("frames", [])), 20)
            got = decode(p(name), work)
            c.eq(name + " decoded frames", len(got), 20)
            worst = min((psnr(g, w) for g, w in zip(got, want)), default=0)
            c.true(name + " PSNR", worst > bound, "%.1f dB" % worst)
        c.eq("QUALITY 100: every picture intra", types(ffprobe(p("q100.mpg"))), "I" * 20)
        t = types(ffprobe(p("q50.mpg")))
        c.true("QUALITY 50: N 15", t[0] == "I" and t[15] == "I" and "I" not in t[1:15], t)
        c.true("QUALITY 50: M 3", all((t[i] in "IP") == (i % 3 == 0) for i in range(1, 15)), t)
        t = types(ffprobe(p("q75.mpg")))
        c.true("MPEG-2 QUALITY 75: N 10, M 2",
               t[0] == "I" and t[10] == "I" and all((t[i] in "IP") == (i % 2 == 0) for i in range(1, 10)), t)
        s = ffprobe(p("q75.mpg")).get("streams", [{}])[0]
        c.eq("MPEG-2 profile and level", (s.get("profile"), s.get("level")), ("Main", 8))

        # The stream's bytes: the identification text as user data right
        # after the sequence header (and its extensions); the aspect codes.
        for name, text, aspect in (("q100.mpg", b"MPEG-1 movie created by JIX.", 8),
                                   ("q75.mpg", b"MPEG-2 movie created by JIX.", 1),
                                   ("il1.mpg", b"MPEG-1 movie created by JIX.", 8),
                                   ("il2.mpg", b"MPEG-2 movie created by JIX.", 1)):
            data = open(p(name), "rb").read()
            c.eq(name + " starts with a sequence header", data[:4], b"\x00\x00\x01\xb3")
            c.eq(name + " aspect code", data[7] >> 4, aspect)
            m = re.match(rb"\x00\x00\x01\xb3.{8}(?:\x00\x00\x01\xb5.*?)?\x00\x00\x01\xb2(.*?)\x00\x00\x01\xb8",
                         data, re.S)
            c.eq(name + " user data", m.group(1) if m else None, text)
            c.eq(name + " ends with the end code", data[-4:], b"\x00\x00\x01\xb7")
        c.true("interlaced MPEG-2 coded as interlaced",
               ffprobe(p("il2.mpg")).get("streams", [{}])[0].get("field_order") not in (None, "progressive"),
               repr(ffprobe(p("il2.mpg")).get("streams", [{}])[0].get("field_order")))
        c.eq("SAVE twice", open(p("q100.mpg"), "rb").read(), open(p("q100again.mpg"), "rb").read())

        # Substitution: six display frames 0-5; 2 repeats 1; 4 and 5 (files
        # of another size, short) repeat 3.
        got = decode(p("sub.mpg"), work)
        c.eq("substituted movie length", len(got), 6)
        src = {0: 0, 1: 5, 2: 5, 3: 15, 4: 15, 5: 15}
        if len(got) == 6:
            for n, f in src.items():
                c.true("display frame %d" % n, psnr(got[n], luminance(frame_rgb(f))) > 30,
                       "%.1f dB" % psnr(got[n], luminance(frame_rgb(f))))

        # Refusals: -89 with the encoder's text; -3 for the movie file.
        c.eq("refused", refused, {"q80.mpg", "rate6.mpg", "wide.mpg", "empty.mpg", "nofr.mpg", "x.mpg"})
        for text in ("Internal MPEG Error: Bit rate is greater than permitted in specified Level",
                     "Internal MPEG Error: Picture rate greater than permitted in specified Level",
                     "Internal MPEG Error: horizontal_size must be less than 4096 (MPEG-1)",
                     "Internal MPEG Error: horizontal_size must be between 1 and 16383",
                     "Internal MPEG Error: No frames have been put.",
                     "Couldn't create MPEG output file %sno/such/dir/x.mpg" % (work + "/")):
            c.true("message", text in " ".join((out + err).split()), text)
        c.true("nothing written for refused movies", not any(os.path.exists(p(n)) for n in
                                                              ("q80.mpg", "rate6.mpg", "wide.mpg", "nofr.mpg")))

        # Interlaced MPEG-1: -5, -8 for 0, 1 and 2, -12, -16, in this order.
        warn = [l for l in err.splitlines() if "MPEG Warning" in l]
        c.eq("interlaced MPEG-1 warnings", [re.sub(r"^% ", "", l) for l in warn],
             ["MPEG Warning: MPEG-1 will use progressive sequences",
              "MPEG Warning: Setting qscale table 0 to 0",
              "MPEG Warning: Setting qscale table 1 to 0",
              "MPEG Warning: Setting qscale table 2 to 0",
              "MPEG Warning: Progressive sequences require the use of progressive frames",
              "MPEG Warning: Cannot use top field first"])
        c.true("interlaced MPEG-1 saved", {"il1.mpg", "il2.mpg"} <= saved, repr(saved))

        # Statistics: one line per coded picture, under the name rule.
        for name in ("q50.stat", "movie.stat", "a.b/movie.stat"):
            lines = open(p(name)).read().splitlines() if os.path.exists(p(name)) else []
            c.eq(name + " lines", len(lines), 20)
            c.true(name + " format", all(re.fullmatch(r"\d+ [IPB] \d+ \d+\.\d\d", l) for l in lines), repr(lines[:2]))
        c.true("blocked statistics: reported", "Couldn't create MPEG statistics file" not in err and
               ("Couldn't create MPEG output file %sblocked.stat" % (work + "/")) in " ".join(err.split()), err)
        c.true("blocked statistics: movie still written", "blocked.mpg" in saved and
               len(decode(p("blocked.mpg"), work)) == 20)
    c.finish()


if __name__ == "__main__":
    main()
