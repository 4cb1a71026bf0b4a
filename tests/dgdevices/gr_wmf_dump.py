#!/usr/bin/env python3
"""Reads an enhanced metafile, checks its header and the size and layout of
every record against the published record formats, and prints one line per
record. Exit status 1 (with the reason on stderr) when something is wrong.

    gr_wmf_dump.py FILE
    gr_wmf_dump.py --svg FILE.svg
    gr_wmf_dump.py --page FILE.pgm

With --svg it reads what an outside converter made of a metafile instead
and prints its size and one line per shape: colours, points, texts, and an
image's top and bottom rows of grey values. With --page it reads a grey
rendering of a page on which an office program placed a metafile and
prints the boxes of its dark parts, a line each ("box X0 Y0 X1 Y1", page
pixels, left to right), parts that touch counting as one.
"""
import base64
import io
import re
import struct
import sys
import xml.etree.ElementTree as ET

NAMES = {
    1: "HEADER", 3: "POLYGON", 4: "POLYLINE", 14: "EOF", 15: "SETPIXELV",
    22: "SETTEXTALIGN", 24: "SETTEXTCOLOR", 25: "SETBKCOLOR", 27: "MOVETOEX",
    37: "SELECTOBJECT", 38: "CREATEPEN", 39: "CREATEBRUSHINDIRECT",
    40: "DELETEOBJECT", 43: "RECTANGLE", 54: "LINETO", 81: "STRETCHDIBITS",
    82: "EXTCREATEFONTINDIRECTW", 84: "EXTTEXTOUTW", 94: "CREATEDIBPATTERNBRUSHPT",
    9: "SETWINDOWEXTEX", 11: "SETVIEWPORTEXTEX", 17: "SETMAPMODE", 18: "SETBKMODE",
    30: "INTERSECTCLIPRECT", 33: "SAVEDC", 34: "RESTOREDC", 35: "SETWORLDTRANSFORM",
    42: "ELLIPSE", 67: "SETGRAPHICSMODE", 86: "POLYGON16", 87: "POLYLINE16", 95: "EXTCREATEPEN",
}
FIXED = {14: 20, 15: 20, 22: 12, 24: 12, 25: 12, 27: 16, 54: 16, 37: 12,
         38: 28, 39: 24, 40: 12, 43: 24, 82: 104,
         9: 16, 11: 16, 17: 12, 18: 12, 30: 24, 33: 8, 34: 12, 35: 32, 42: 24, 67: 12}
STOCK = 0x80000000


class Bad(Exception):
    pass


def need(cond, what):
    if not cond:
        raise Bad(what)


def color(v):
    return "%06x" % v


def bitmap(data, at, size, what):
    """The header fields of a bitmap at `at` whose header and colour table
    take `size` bytes; returns (width, height, bits, row bytes)."""
    need(size >= 40, what + ": bitmap header too short")
    (hsize, w, h, planes, bits, comp, image, _, _, used, _) = struct.unpack_from(
        "<IiiHHIIiiII", data, at)
    need(hsize == 40, what + ": header size %d" % hsize)
    need(planes == 1 and comp == 0, what + ": planes/compression")
    need(bits in (8, 24), what + ": bits %d" % bits)
    need(size == 40 + 4 * used, what + ": colour table of %d entries in %d bytes" % (used, size))
    need(bits == 24 or used == 256, what + ": 8-bit bitmap without 256 colours")
    row = (w * bits + 31) // 32 * 4
    need(image == row * abs(h), what + ": image size %d" % image)
    return w, h, bits, row


def dump(path):
    data = open(path, "rb").read()
    out = []
    need(len(data) >= 108, "file too short")
    (typ, size) = struct.unpack_from("<II", data, 0)
    need(typ == 1, "first record is not a header")
    bounds = struct.unpack_from("<4i", data, 8)
    frame = struct.unpack_from("<4i", data, 24)
    (sig, ver, nbytes, nrec, nhandles, res, ndesc, offdesc, npal) = struct.unpack_from(
        "<IIIIHHIII", data, 40)
    dev = struct.unpack_from("<2i", data, 72)
    mm = struct.unpack_from("<2i", data, 80)
    (cbpf, offpf, opengl) = struct.unpack_from("<3I", data, 88)
    um = struct.unpack_from("<2i", data, 100)
    need(sig == 0x464D4520, "signature")
    need(ver == 0x10000, "version")
    need(nbytes == len(data), "header says %d bytes, file has %d" % (nbytes, len(data)))
    need(size % 4 == 0 and size >= 108, "header size %d" % size)
    need(res == 0 and npal == 0 and cbpf == 0 and offpf == 0 and opengl == 0, "reserved header fields")
    need(offdesc >= 108 and offdesc + 2 * ndesc <= size, "description outside the header")
    desc = data[offdesc:offdesc + 2 * ndesc].decode("utf-16-le")
    need(desc.endswith("\0\0"), "description not ended by two nulls")
    parts = desc[:-2].split("\0")
    need(len(parts) == 2, "description is not two texts")
    out.append("HEADER bounds=%d,%d,%d,%d frame=%d,%d,%d,%d device=%d,%d mm=%d,%d um=%d,%d "
               "description=%s|%s" % (bounds + frame + dev + mm + um + tuple(parts)))

    live = {}  # handle index -> kind
    used_max = 0
    at = size
    count = 1
    last = None
    while at < len(data):
        need(at + 8 <= len(data), "truncated record at %d" % at)
        (typ, rsize) = struct.unpack_from("<II", data, at)
        need(rsize >= 8 and rsize % 4 == 0, "record %d at %d: size %d" % (typ, at, rsize))
        need(at + rsize <= len(data), "record %d at %d runs past the end" % (typ, at))
        need(typ in NAMES, "unknown record type %d at %d" % (typ, at))
        name = NAMES[typ]
        need(typ != 1, "second header at %d" % at)
        if typ in FIXED:
            need(rsize == FIXED[typ], "%s at %d: size %d, not %d" % (name, at, rsize, FIXED[typ]))
        f = at + 8
        line = name
        if typ in (3, 4):
            need(rsize >= 28, name + " too short")
            box = struct.unpack_from("<4i", data, f)
            (n,) = struct.unpack_from("<I", data, f + 16)
            need(rsize == 28 + 8 * n, "%s of %d points in %d bytes" % (name, n, rsize))
            pts = [struct.unpack_from("<2i", data, f + 20 + 8 * i) for i in range(n)]
            xs = [p[0] for p in pts]
            ys = [p[1] for p in pts]
            need(n == 0 or box == (min(xs), min(ys), max(xs), max(ys)), name + " bounds " + str(box))
            line += " " + " ".join("%d,%d" % p for p in pts)
        elif typ in (86, 87):
            need(rsize >= 28, name + " too short")
            box = struct.unpack_from("<4i", data, f)
            (n,) = struct.unpack_from("<I", data, f + 16)
            need(rsize == (28 + 4 * n + 3) // 4 * 4, "%s of %d points in %d bytes" % (name, n, rsize))
            pts = [struct.unpack_from("<2h", data, f + 20 + 4 * i) for i in range(n)]
            xs = [p[0] for p in pts]
            ys = [p[1] for p in pts]
            need(n == 0 or box == (min(xs), min(ys), max(xs), max(ys)), name + " bounds " + str(box))
            line += " " + " ".join("%d,%d" % p for p in pts)
        elif typ in (9, 11):
            line += " %d,%d" % struct.unpack_from("<2i", data, f)
        elif typ in (17, 18, 67):
            line += " %d" % struct.unpack_from("<I", data, f)
        elif typ == 34:
            line += " %d" % struct.unpack_from("<i", data, f)
        elif typ in (30, 42):
            line += " %d,%d,%d,%d" % struct.unpack_from("<4i", data, f)
        elif typ == 35:
            line += " " + ",".join("%g" % v for v in struct.unpack_from("<6f", data, f))
        elif typ == 95:
            (h, offbmi, cbbmi, offbits, cbbits, style, w, bstyle, c, hatch, n) = struct.unpack_from(
                "<11I", data, f)
            need(not h & STOCK and h > 0, "creation into handle %d" % h)
            need(h not in live, "handle %d created twice" % h)
            need(offbmi == 0 and cbbmi == 0 and offbits == 0 and cbbits == 0, "pen without a brush bitmap")
            need(rsize == 52 + 4 * n, "EXTCREATEPEN of %d style entries in %d bytes" % (n, rsize))
            live[h] = name
            used_max = max(used_max, h)
            entries = struct.unpack_from("<%dI" % n, data, f + 44)
            line += " %d style=%#x width=%d %s entries=%s" % (h, style, w, color(c), ",".join(map(str, entries)))
        elif typ == 14:
            (npal, offpal, last_size) = struct.unpack_from("<3I", data, f)
            need(npal == 0 and offpal == 16 and last_size == 20, "EOF fields")
        elif typ == 15:
            (x, y, c) = struct.unpack_from("<iiI", data, f)
            line += " %d,%d %s" % (x, y, color(c))
        elif typ in (22, 24, 25):
            (v,) = struct.unpack_from("<I", data, f)
            line += " " + (color(v) if typ != 22 else str(v))
        elif typ in (27, 54):
            line += " %d,%d" % struct.unpack_from("<2i", data, f)
        elif typ == 37:
            (h,) = struct.unpack_from("<I", data, f)
            if h & STOCK:
                line += " stock%d" % (h & ~STOCK)
            else:
                need(h in live, "SELECTOBJECT of handle %d not created" % h)
                line += " %d" % h
        elif typ == 40:
            (h,) = struct.unpack_from("<I", data, f)
            need(h in live, "DELETEOBJECT of handle %d not created" % h)
            del live[h]
            line += " %d" % h
        elif typ in (38, 39, 82, 94):
            (h,) = struct.unpack_from("<I", data, f)
            need(not h & STOCK and h > 0, "creation into handle %d" % h)
            need(h not in live, "handle %d created twice" % h)
            live[h] = name
            used_max = max(used_max, h)
            line += " %d" % h
            if typ == 38:
                (style, w, _, c) = struct.unpack_from("<IiiI", data, f + 4)
                line += " style=%d width=%d %s" % (style, w, color(c))
            elif typ == 39:
                (style, c, hatch) = struct.unpack_from("<3I", data, f + 4)
                line += " style=%d %s" % (style, color(c))
            elif typ == 82:
                (height, width, esc, orient, weight) = struct.unpack_from("<5i", data, f + 4)
                italic = data[f + 24]
                face = data[f + 32:f + 96].decode("utf-16-le").split("\0")[0]
                need(data[f + 32 + 62:f + 96] == b"\0\0", "face name not ended")
                line += " height=%d weight=%d italic=%d face=%s" % (height, weight, italic, face)
            else:
                (usage, offbmi, cbbmi, offbits, cbbits) = struct.unpack_from("<5I", data, f + 4)
                need(usage == 0 and offbmi == 32, "pattern brush usage/offset")
                w, hh, bits, row = bitmap(data, at + offbmi, cbbmi, name)
                need(offbits == offbmi + cbbmi and cbbits == row * abs(hh), "pattern bits")
                need(rsize == (offbits + cbbits + 3) // 4 * 4, "pattern brush size %d" % rsize)
                line += " %dx%d bits=%d" % (w, hh, bits)
        elif typ == 43:
            line += " %d,%d,%d,%d" % struct.unpack_from("<4i", data, f)
        elif typ == 81:
            need(rsize >= 80, "STRETCHDIBITS too short")
            box = struct.unpack_from("<4i", data, f)
            (xd, yd, xs, ys, cxs, cys, offbmi, cbbmi, offbits, cbbits, usage, rop, cxd, cyd) = \
                struct.unpack_from("<6i4III2i", data, f + 16)
            need(offbmi == 80, "STRETCHDIBITS bitmap offset")
            w, hh, bits, row = bitmap(data, at + offbmi, cbbmi, name)
            need(offbits == offbmi + cbbmi and cbbits == row * abs(hh), "STRETCHDIBITS bits")
            need(rsize == (offbits + cbbits + 3) // 4 * 4, "STRETCHDIBITS size %d" % rsize)
            need((cxs, cys) == (w, abs(hh)) and xs == 0 and ys == 0, "source rectangle")
            need(box == (xd, yd, xd + cxd - 1, yd + cyd - 1), "STRETCHDIBITS bounds")
            need(usage == 0 and rop == 0x00CC0020, "usage/raster operation")
            line += " %d,%d %dx%d from %dx%d bits=%d" % (xd, yd, cxd, cyd, w, hh, bits)
        elif typ == 84:
            need(rsize >= 76, "EXTTEXTOUTW too short")
            (mode,) = struct.unpack_from("<I", data, f + 16)
            (x, y, n, offstr, opts) = struct.unpack_from("<iiIII", data, f + 28)
            rcl = struct.unpack_from("<4i", data, f + 48)
            (offdx,) = struct.unpack_from("<I", data, f + 64)
            need(mode in (1, 2), "graphics mode")
            need(offstr == 76 and offdx == 76 + (2 * n + 3) // 4 * 4, "text offsets")
            need(rsize == offdx + 4 * n, "EXTTEXTOUTW of %d characters in %d bytes" % (n, rsize))
            text = data[at + offstr:at + offstr + 2 * n].decode("utf-16-le")
            dx = struct.unpack_from("<%di" % n, data, at + offdx)
            line += " %d,%d %r dx=%s" % (x, y, text, ",".join(map(str, dx)))
        out.append(line)
        last = typ
        count += 1
        at += rsize
    need(last == 14, "last record is not EOF")
    need(count == nrec, "header says %d records, file has %d" % (nrec, count))
    need(nhandles >= used_max + 1, "header handles %d, index %d used" % (nhandles, used_max))
    return out


def svg_summary(path):
    ns = "{http://www.w3.org/2000/svg}"
    root = ET.parse(path).getroot()
    out = ["size %d %d" % (round(float(root.get("width"))), round(float(root.get("height"))))]

    def pts(d):
        nums = [round(float(v)) for v in re.findall(r"-?[0-9.]+", d)]
        return " ".join("%d,%d" % (nums[i], nums[i + 1]) for i in range(0, len(nums) - 1, 2))

    for e in root.iter():
        tag = e.tag.replace(ns, "")
        if tag == "rect":
            out.append("fill %s rect %d %d" % (e.get("fill").lower(), round(float(e.get("x"))),
                                               round(float(e.get("y")))))
        elif tag == "path":
            d = e.get("d")
            if e.get("fill", "none") == "none":
                out.append("stroke %s line %s" % (e.get("stroke").lower(), pts(d)))
            else:
                out.append("fill %s polygon %s" % (e.get("fill").lower(), pts(d)))
        elif tag == "text":
            out.append("text %s %d,%d %s" % (e.get("fill").lower(), round(float(e.get("x"))),
                                             round(float(e.get("y"))), (e.text or "").strip()))
        elif tag == "image":
            from PIL import Image
            href = e.get("{http://www.w3.org/1999/xlink}href")
            im = Image.open(io.BytesIO(base64.b64decode(href.split(",", 1)[1]))).convert("L")
            w, h = im.size
            row = lambda y: ",".join(str(im.getpixel((x, y))) for x in range(w))
            out.append("image %d,%d %dx%d top=%s bottom=%s" % (
                round(float(e.get("x"))), round(float(e.get("y"))), w, h, row(0), row(h - 1)))
    return out


def dark_boxes(path):
    from PIL import Image
    import numpy as np
    from scipy import ndimage
    dark = np.array(Image.open(path).convert("L")) < 128
    labels, n = ndimage.label(dark, structure=np.ones((3, 3)))
    boxes = []
    for sl in ndimage.find_objects(labels):
        boxes.append((sl[1].start, sl[0].start, sl[1].stop - 1, sl[0].stop - 1))
    return ["box %d %d %d %d" % b for b in sorted(boxes)]


def main():
    if len(sys.argv) > 2 and sys.argv[1] == "--svg":
        print("\n".join(svg_summary(sys.argv[2])))
        return 0
    if len(sys.argv) > 2 and sys.argv[1] == "--page":
        print("\n".join(dark_boxes(sys.argv[2])))
        return 0
    try:
        lines = dump(sys.argv[1])
    except (Bad, struct.error, UnicodeDecodeError) as e:
        print("bad metafile: %s" % e, file=sys.stderr)
        return 1
    print("\n".join(lines))
    return 0


if __name__ == "__main__":
    sys.exit(main())
