#!/usr/bin/python3
"""Fixture fonts for the TrueType tests, written at test set-up into the
build tree:  make_fonts.py OUTDIR

fontTools compiles the glyph outlines and the fixed tables; the table
directory, loca, hmtx and cmap are assembled here byte by byte so that each
font shows exactly the file structure a test wants. Every font has
unitsPerEm 1000 and these glyphs (index: name, contents in font units):

  0 .notdef    square (0,0)-(500,700), 4 on-curve points
  1 square     (100,0) (100,700) (600,700) (600,0), all on the curve
  2 diamond    (300,0) (0,350) (300,700) (600,350), all control points
  3 shifted    square (200,0)-(500,500) whose hmtx lsb is 150 (xMin - 50):
               decoded x values are shifted by +50
  4 repeat     hand-written bytes: one contour of 4 on-curve points
               (0,0) (0,400) (400,400) (400,0) whose flags are one byte 0x09
               with the repeat count 3
  5 space      no data (length 0), advance 250
  6 comp_xy    composite: square at offset (1000, 0), then repeat at
               offset (0, -100), both by x/y values
  7 comp_pts   composite: square at (0,0), then repeat placed by point
               numbers: parent point 2 (600,700) on component point 0
  8 comp_self  hand-written composite whose only component is itself
  9 big        square (0,0)-(900,900)
Advances: 1000 for glyphs 0-4 and 6-9, 250 for the space. lsb = xMin except
glyph 3. The box of every glyph is its points' box.

Fonts (cmap subtables as (platform, encoding) format):
  simple_long.ttf   long loca; (3,1) fmt 4: 'A'..'J' (65-74) -> glyphs 0..9
                    in order except 'A' -> 1, 'B' -> 2, ...; exactly:
                    code 64+g -> g for g = 1..9, space (32) -> 5
  simple_short.ttf  the same glyphs with a short loca and numberOfHMetrics 4
                    (glyphs 4..9 take glyph 3's advance 1000 and their lsb
                    from the short array)
  cmap0.ttf         (1,0) fmt 0: 65 -> 1, 255 -> 2, everything else 0
  cmap4.ttf         (3,1) fmt 4 written by hand, segments
                      [65, 67] idDelta -64       (65 -> 1, 66 -> 2, 67 -> 3)
                      [80, 82] idRangeOffset, array [3, 0, 4], idDelta 1
                               (80 -> 4, 81 -> 0, 82 -> 5)
                      [0xFFFF, 0xFFFF] idDelta 1
                    so 70 (between the segments) -> 0 and 90 -> 0
  cmap6.ttf         (3,1) fmt 6, firstCode 48, entries [1, 2, 3]
                    (47 -> 0 through the wrapped difference, 51 -> 0)
  mac_first.ttf     (1,0) fmt 0 65 -> 1 first, then (3,1) fmt 6 65 -> 2
  mac_last.ttf      (3,1) fmt 6 65 -> 2 first, then (1,0) fmt 0 65 -> 1
  symbol.ttf        only (3,0) fmt 6 65 -> 1
  fmt2.ttf          (3,1) with an unsupported format 2 header
  badindex.ttf      (3,1) fmt 6 65 -> 10 (= numGlyphs)
  collection.ttc    two faces: face 0 = simple_long, face 1 = cmap0
                    (numFonts 2; face 5 reads face 0)
  symbol_f000.ttf   only (3,0) fmt 6 0xF041 -> 1, 0xF042 -> 2: the symbol
                    codes of 'A' and 'B' in the private-use area
  kern.ttf          simple_long with a kern table (format 0, horizontal):
                    the pair 'A' 'B' (glyphs 1, 2) moves by -200
"""
import io
import os
import struct
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont
from fontTools.ttLib.tables._g_l_y_f import Glyph, GlyphComponent

NAMES = [".notdef", "square", "diamond", "shifted", "repeat", "space", "comp_xy", "comp_pts", "comp_self", "big"]


def poly(points, on=True):
    pen = TTGlyphPen(None)
    if on:
        pen.moveTo(points[0])
        for p in points[1:]:
            pen.lineTo(p)
        pen.closePath()
    else:
        pen.qCurveTo(*points, None)
        pen.closePath()
    return pen.glyph()


def composite(parts):
    g = Glyph()
    g.numberOfContours = -1
    g.components = []
    for name, kind, a, b in parts:
        c = GlyphComponent()
        c.glyphName = name
        c.flags = 0
        if kind == "xy":
            c.x, c.y = a, b
        else:
            c.firstPt, c.secondPt = a, b
        g.components.append(c)
    return g


REPEAT_BYTES = (struct.pack(">hhhhh", 1, 0, 0, 400, 400) + struct.pack(">H", 3) + struct.pack(">H", 0) +
                bytes([0x09, 3]) + struct.pack(">hhhh", 0, 0, 400, 0) + struct.pack(">hhhh", 0, 400, 0, -400))
# flags 0x0002 (x/y values) | 0x0001 (16-bit arguments), glyph 8, offset (0, 0)
SELF_BYTES = struct.pack(">hhhhh", -1, 0, 0, 100, 100) + struct.pack(">HHhh", 0x0003, 8, 0, 0)


def base_font():
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(NAMES)
    fb.setupCharacterMap({64 + g: NAMES[g] for g in range(1, 10)} | {32: "space"})
    glyphs = {
        ".notdef": poly([(0, 0), (0, 700), (500, 700), (500, 0)]),
        "square": poly([(100, 0), (100, 700), (600, 700), (600, 0)]),
        "diamond": poly([(300, 0), (0, 350), (300, 700), (600, 350)], on=False),
        "shifted": poly([(200, 0), (200, 500), (500, 500), (500, 0)]),
        "repeat": poly([(0, 0), (0, 400), (400, 400), (400, 0)]),
        "space": Glyph(),
        "comp_xy": composite([("square", "xy", 1000, 0), ("repeat", "xy", 0, -100)]),
        "comp_pts": composite([("square", "xy", 0, 0), ("repeat", "pts", 2, 0)]),
        "comp_self": poly([(0, 0), (0, 100), (100, 100), (100, 0)]),
        "big": poly([(0, 0), (0, 900), (900, 900), (900, 0)]),
    }
    fb.setupGlyf(glyphs)
    fb.setupHorizontalMetrics({n: (250 if n == "space" else 1000, 0) for n in NAMES})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": "JixFixture", "styleName": "Regular"})
    fb.setupOS2()
    fb.setupPost()
    buf = io.BytesIO()
    fb.save(buf)
    buf.seek(0)
    font = TTFont(buf)
    raw = {tag: font.reader[tag] for tag in font.reader.keys()}
    # Per-glyph bytes from the compiled glyf through its loca.
    head = raw["head"]
    long_loca = struct.unpack(">h", head[50:52])[0] != 0
    loca = raw["loca"]
    n = len(NAMES)
    if long_loca:
        offs = struct.unpack(">%dI" % (n + 1), loca[:4 * (n + 1)])
    else:
        offs = [2 * v for v in struct.unpack(">%dH" % (n + 1), loca[:2 * (n + 1)])]
    data = [raw["glyf"][offs[i]:offs[i + 1]] for i in range(n)]
    data[4] = REPEAT_BYTES
    data[8] = SELF_BYTES
    boxes = []
    for d in data:
        boxes.append(struct.unpack(">hhhh", d[2:10]) if len(d) >= 10 else (0, 0, 0, 0))
    lsb = [b[0] for b in boxes]
    lsb[3] = boxes[3][0] - 50
    adv = [250 if name == "space" else 1000 for name in NAMES]
    return raw, data, adv, lsb


def build_glyf(data, long_format):
    glyf = b""
    offs = [0]
    for d in data:
        d = d + b"\0" * (-len(d) % 4)
        glyf += d
        offs.append(len(glyf))
    if long_format:
        loca = struct.pack(">%dI" % len(offs), *offs)
    else:
        loca = struct.pack(">%dH" % len(offs), *[o // 2 for o in offs])
    return glyf, loca


def build_hmtx(adv, lsb, n_long):
    out = b""
    for g in range(len(adv)):
        out += struct.pack(">Hh", adv[g], lsb[g]) if g < n_long else struct.pack(">h", lsb[g])
    return out


def cmap_table(subtables):
    """subtables: list of ((platform, encoding), bytes)."""
    head = struct.pack(">HH", 0, len(subtables))
    offset = 4 + 8 * len(subtables)
    records, body = b"", b""
    for (pid, eid), sub in subtables:
        records += struct.pack(">HHI", pid, eid, offset + len(body))
        body += sub
    return head + records + body


def fmt0(mapping):
    arr = bytearray(256)
    for c, g in mapping.items():
        arr[c] = g
    return struct.pack(">HHH", 0, 262, 0) + bytes(arr)


def fmt6(first, entries):
    return struct.pack(">HHHHH", 6, 10 + 2 * len(entries), 0, first, len(entries)) + struct.pack(
        ">%dH" % len(entries), *entries)


def fmt4_by_hand():
    # segments: (end, start, delta, rangeOffset)
    seg = 3
    ends = [67, 82, 0xFFFF]
    starts = [65, 80, 0xFFFF]
    deltas = [(-64) & 0xFFFF, 1, 1]
    # idRangeOffset of segment 1 points from its own slot to the glyph array
    # that follows the idRangeOffset array: slot 1 is 4 bytes before its end
    # ... 2 * (seg - 1) bytes from slot 1 to the array start.
    ranges = [0, 2 * (seg - 1), 0]
    glyph_array = [3, 0, 4]
    body = (struct.pack(">%dH" % seg, *ends) + struct.pack(">H", 0) + struct.pack(">%dH" % seg, *starts) +
            struct.pack(">%dH" % seg, *deltas) + struct.pack(">%dH" % seg, *ranges) +
            struct.pack(">%dH" % len(glyph_array), *glyph_array))
    length = 14 + len(body)
    return struct.pack(">HHHHHHH", 4, length, 0, 2 * seg, 4, 1, 2) + body


def kern_table(pairs):
    """A version 0 kern table of one horizontal format 0 subtable."""
    n = len(pairs)
    search = 1
    selector = 0
    while search * 2 <= n:
        search *= 2
        selector += 1
    body = struct.pack(">HHHH", n, search * 6, selector, n * 6 - search * 6)
    for left, right, value in sorted(pairs):
        body += struct.pack(">HHh", left, right, value)
    sub = struct.pack(">HHH", 0, 6 + len(body), 0x0001) + body
    return struct.pack(">HH", 0, 1) + sub


def font_tables(raw, data, adv, lsb, long_loca=True, n_long=None, cmap=None):
    t = dict(raw)
    n_long = len(adv) if n_long is None else n_long
    t["glyf"], t["loca"] = build_glyf(data, long_loca)
    head = bytearray(t["head"])
    head[50:52] = struct.pack(">h", 1 if long_loca else 0)
    head[8:12] = b"\0\0\0\0"
    t["head"] = bytes(head)
    hhea = bytearray(t["hhea"])
    hhea[34:36] = struct.pack(">H", n_long)
    t["hhea"] = bytes(hhea)
    t["hmtx"] = build_hmtx(adv, lsb, n_long)
    if cmap is not None:
        t["cmap"] = cmap
    t.pop("DSIG", None)
    return t


def checksum(b):
    b = b + b"\0" * (-len(b) % 4)
    return sum(struct.unpack(">%dI" % (len(b) // 4), b)) & 0xFFFFFFFF


def directory(tables, base):
    """Directory bytes for tables placed from offset base; returns (dir, body)."""
    tags = sorted(tables)
    n = len(tags)
    dir_len = 12 + 16 * n
    out = struct.pack(">IHHHH", 0x00010000, n, 0, 0, 0)
    body = b""
    offset = base + dir_len
    for tag in tags:
        d = tables[tag]
        out += struct.pack(">4sIII", tag.encode(), checksum(d), offset + len(body), len(d))
        body += d + b"\0" * (-len(d) % 4)
    return out, body


def write_font(path, tables):
    d, body = directory(tables, 0)
    with open(path, "wb") as f:
        f.write(d + body)


def write_collection(path, faces):
    header_len = 12 + 4 * len(faces)
    out_dirs, pos = [], header_len
    blob = b""
    offsets = []
    for tables in faces:
        d, body = directory(tables, pos)
        offsets.append(pos)
        blob += d + body
        pos += len(d) + len(body)
    with open(path, "wb") as f:
        f.write(struct.pack(">4sII", b"ttcf", 0x00010000, len(faces)) + struct.pack(">%dI" % len(faces), *offsets) +
                blob)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    raw, data, adv, lsb = base_font()
    simple = font_tables(raw, data, adv, lsb)
    write_font(os.path.join(out, "simple_long.ttf"), simple)
    write_font(os.path.join(out, "simple_short.ttf"), font_tables(raw, data, adv, lsb, long_loca=False, n_long=4))
    cmaps = {
        "cmap0.ttf": [((1, 0), fmt0({65: 1, 255: 2}))],
        "cmap4.ttf": [((3, 1), fmt4_by_hand())],
        "cmap6.ttf": [((3, 1), fmt6(48, [1, 2, 3]))],
        "mac_first.ttf": [((1, 0), fmt0({65: 1})), ((3, 1), fmt6(65, [2]))],
        "mac_last.ttf": [((3, 1), fmt6(65, [2])), ((1, 0), fmt0({65: 1}))],
        "symbol.ttf": [((3, 0), fmt6(65, [1]))],
        "fmt2.ttf": [((3, 1), struct.pack(">HHH", 2, 6, 0))],
        "badindex.ttf": [((3, 1), fmt6(65, [10]))],
    }
    for name, subs in cmaps.items():
        write_font(os.path.join(out, name), font_tables(raw, data, adv, lsb, cmap=cmap_table(subs)))
    write_font(os.path.join(out, "symbol_f000.ttf"),
               font_tables(raw, data, adv, lsb, cmap=cmap_table([((3, 0), fmt6(0xF041, [1, 2]))])))
    kern = dict(simple)
    kern["kern"] = kern_table([(1, 2, -200)])
    write_font(os.path.join(out, "kern.ttf"), kern)
    write_collection(os.path.join(out, "collection.ttc"),
                     [simple, font_tables(raw, data, adv, lsb, cmap=cmap_table(cmaps["cmap0.ttf"]))])


if __name__ == "__main__":
    main()
