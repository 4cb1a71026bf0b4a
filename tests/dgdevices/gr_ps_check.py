#!/usr/bin/env python3
"""Checks of files the PostScript device writes, for gr_ps_test.cpp.

  header FILE            parses the 30-byte binary header of an EPSF file
                         and opens the TIFF image it points at with Pillow:
                         prints "ps OFF LEN wmf OFF LEN tiff OFF LEN image
                         WxH MODE DPI".
  compare PNG RAW W H    compares a Ghostscript render (PNG, rows from the
                         top) with a Z-device picture of W x H colour
                         indices (rows from the bottom, 0 drawn): every
                         pixel drawn in one has a drawn pixel within one
                         pixel in the other. Prints "ok" or the differences.
  a85 FILE N             decodes the N-th ASCII85 block (0 first) of a
                         PostScript file, the data from the line after its
                         filter to "~>": prints the bytes in hex.
  image PNG RAW W H K    compares a Ghostscript render (PNG) of an image of
                         W x H pixels drawn K render pixels per image pixel
                         with RAW, the image's RGB bytes with rows from the
                         top: the centre of each block matches within 2.
                         Prints "ok" or the differences.
"""
import base64
import io
import struct
import sys

from PIL import Image


def header(path):
    data = open(path, "rb").read()
    magic, ps_at, ps_len, wmf_at, wmf_len, tiff_at, tiff_len, checksum = struct.unpack("<4s6IH", data[:30])
    if magic != b"\xc5\xd0\xd3\xc6":
        sys.exit("bad magic %r" % magic)
    if checksum != 0xFFFF:
        sys.exit("checksum field %04x" % checksum)
    if tiff_at + tiff_len != len(data) or ps_at + ps_len != tiff_at:
        sys.exit("sections do not tile the file")
    image = Image.open(io.BytesIO(data[tiff_at:tiff_at + tiff_len]))
    image.load()
    dpi = image.info.get("dpi", (0, 0))[0]
    print("ps %d %d wmf %d %d tiff %d %d image %dx%d %s %.1f" % (
        ps_at, ps_len, wmf_at, wmf_len, tiff_at, tiff_len, image.size[0], image.size[1], image.mode, float(dpi)))


def compare(png, raw, w, h):
    render = Image.open(png).convert("L")
    if render.size != (w, h):
        sys.exit("render is %dx%d" % render.size)
    z = open(raw, "rb").read()
    ps_on = [[render.getpixel((x, h - 1 - y)) < 128 for x in range(w)] for y in range(h)]
    z_on = [[z[y * w + x] == 0 for x in range(w)] for y in range(h)]

    def near(grid, x, y):
        return any(grid[j][i] for j in range(max(0, y - 1), min(h, y + 2)) for i in range(max(0, x - 1), min(w, x + 2)))

    only_z = sum(1 for y in range(h) for x in range(w) if z_on[y][x] and not near(ps_on, x, y))
    only_ps = sum(1 for y in range(h) for x in range(w) if ps_on[y][x] and not near(z_on, x, y))
    drawn = sum(map(sum, z_on))
    if only_z or only_ps or drawn == 0:
        print("differ: %d pixels only in Z, %d only in PS, %d drawn in Z" % (only_z, only_ps, drawn))
    else:
        print("ok")


def a85(path, n):
    text = open(path, "rb").read().decode("latin-1")
    blocks = []
    at = 0
    while True:
        start = text.find("ASCII85Decode filter", at)
        if start < 0:
            break
        start = text.index("\n", start) + 1
        end = text.index("~>", start)
        blocks.append(text[start:end].replace("\r", "").replace("\n", ""))
        at = end
    print(base64.a85decode(blocks[n]).hex())


def image(png, raw, w, h, k):
    render = Image.open(png).convert("RGB")
    if render.size != (w * k, h * k):
        sys.exit("render is %dx%d" % render.size)
    want = open(raw, "rb").read()
    bad = []
    for y in range(h):
        for x in range(w):
            got = render.getpixel((x * k + k // 2, y * k + k // 2))
            exp = tuple(want[3 * (y * w + x):3 * (y * w + x) + 3])
            if any(abs(a - b) > 2 for a, b in zip(got, exp)):
                bad.append("(%d,%d) %s not %s" % (x, y, got, exp))
    print("ok" if not bad else "differ: " + "; ".join(bad[:8]))


if __name__ == "__main__":
    if sys.argv[1] == "header":
        header(sys.argv[2])
    elif sys.argv[1] == "compare":
        compare(sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5]))
    elif sys.argv[1] == "a85":
        a85(sys.argv[2], int(sys.argv[3]))
    elif sys.argv[1] == "image":
        image(sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5]), int(sys.argv[6]))
    else:
        sys.exit("unknown check " + sys.argv[1])
