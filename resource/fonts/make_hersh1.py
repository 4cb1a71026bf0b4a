#!/usr/bin/env python3
"""Builds the vector-font file hersh1.chr from Hershey font data (.jhf files).

Usage: make_hersh1.py JHF_DIR OUTPUT

The file holds a font index of 40 entries (8 bytes each: int32 offset of the
font record or -1, uint32 size word), then one record per font: 96 glyph
entries of 4 bytes (uint8 word count, uint8 advance, uint16 start word) and
the font's stroke area of 16-bit words. Every integer is big-endian.

Each glyph starts with two header words, a scale word s (coordinates and
advance are multiplied by s * 0.002) and an origin word b (subtracted from
both coordinates of every stroke word). Stroke words carry x in bits 13-7 and
y in bits 6-0 as 7-bit two's-complement numbers; bit 14 set is a move, clear
a draw.

The transform of the Hershey grid: x is measured from the glyph's left edge,
y is flipped so that it grows upward with the baseline (grid row 9) at 0, and
the cap height (grid rows -12 to 9, 21 units) is scaled to the 19-unit M size
through the scale word. Any glyph that cannot be stored exactly fails the
build.
"""

import os
import sys

FONT_COUNT = 40
GLYPHS = 96              # every font here covers codes 32 to 127
STROKE_BUFFER = 8562     # bytes of strokes the reader can hold for one font
BASELINE = 9             # grid row of the baseline
CAP_HEIGHT = 21          # grid rows from the cap line (-12) to the baseline
M_SIZE = 19
SCALE_WORD = round(M_SIZE / CAP_HEIGHT / 0.002)
MOVE = 0x4000

# Font number -> list of (first code, last code, source file[, source code]).
# A later range overrides an earlier one.
FONTS = {
    3: [(32, 127, "rowmans")],
    4: [(32, 127, "greeks")],
    5: [(32, 127, "rowmand")],
    6: [(32, 127, "timesr")],
    7: [(32, 127, "greekc")],
    8: [(32, 127, "gothiceng")],
    # Symbols: the upper half of mathupp (digits, upper-case letters), the
    # lower half of mathlow (its braces), and the multiplication cross of
    # mathupp's "#" on "X", which the exponent labels "!MX10" draw.
    9: [(32, 95, "mathupp"), (96, 127, "mathlow"), (ord("X"), ord("X"), "mathupp", ord("#"))],
    10: [(32, 127, "symbolic")],
    11: [(32, 127, "scripts")],
    12: [(32, 127, "scriptc")],
    13: [(32, 127, "timesi")],
    14: [(32, 127, "gothicita")],
    15: [(32, 127, "gothicger")],
    16: [(32, 127, "cyrillic")],
    17: [(32, 127, "rowmant")],
    18: [(32, 127, "timesib")],
    19: [(32, 127, "futural")],
    20: [(32, 127, "markers")],
}


class FontError(Exception):
    pass


def read_jhf(path):
    """The glyphs of a .jhf file, in file order: (left, right, strokes), each
    stroke a list of (x, y) points on the Hershey grid (y grows downward)."""
    glyphs = []
    pending = None
    with open(path, encoding="ascii") as f:
        for line in f:
            line = line.rstrip("\r\n")
            if not line.strip():
                continue
            if pending is not None and len(pending) < 8 + 2 * int(pending[5:8]):
                pending += line  # a long glyph continues on the next line
                continue
            if pending is not None:
                glyphs.append(parse_glyph(pending, path))
            pending = line
    if pending is not None:
        glyphs.append(parse_glyph(pending, path))
    return glyphs


def parse_glyph(text, path):
    pairs = int(text[5:8])
    body = text[8:8 + 2 * pairs]
    if len(body) != 2 * pairs:
        raise FontError(f"{path}: short glyph record {text[:8]!r}")
    left, right = ord(body[0]) - 82, ord(body[1]) - 82
    strokes, current = [], []
    for i in range(2, len(body), 2):
        pair = body[i:i + 2]
        if pair == " R":
            if current:
                strokes.append(current)
            current = []
        else:
            current.append((ord(pair[0]) - 82, ord(pair[1]) - 82))
    if current:
        strokes.append(current)
    return left, right, strokes


def transform(left, x, y):
    """A grid point in font units before the glyph's scale."""
    return x - left, BASELINE - y


def fits7(v):
    return -64 <= v <= 63


def encode_glyph(glyph, where):
    """(word count, advance, words) of one glyph, header words included."""
    left, right, strokes = glyph
    advance = right - left
    if not 0 <= advance <= 255:
        raise FontError(f"{where}: advance {advance} out of range")
    points = [transform(left, x, y) for stroke in strokes for (x, y) in stroke]
    values = [v for p in points for v in p]
    origin = 0
    if values and not all(fits7(v) for v in values):
        lo, hi = min(values), max(values)
        origin = -((lo + hi) // 2)  # centre the glyph in the 7-bit range
        if not all(fits7(v + origin) for v in values):
            raise FontError(f"{where}: coordinates {lo}..{hi} do not fit 7 bits")
    words = [SCALE_WORD, origin & 0xFFFF]
    for stroke in strokes:
        for k, (x, y) in enumerate(stroke):
            tx, ty = transform(left, x, y)
            word = (((tx + origin) & 0x7F) << 7) | ((ty + origin) & 0x7F)
            words.append(word | MOVE if k == 0 else word)
    if len(words) > 255:
        raise FontError(f"{where}: {len(words)} words, more than a glyph entry can count")
    return len(words), advance, words


def build_font(number, ranges, jhf_dir):
    sources = {}
    table = [None] * GLYPHS
    for entry in ranges:
        first, last, name = entry[0], entry[1], entry[2]
        if name not in sources:
            glyphs = read_jhf(os.path.join(jhf_dir, name + ".jhf"))
            if len(glyphs) < GLYPHS:
                raise FontError(f"{name}.jhf: {len(glyphs)} glyphs, {GLYPHS} needed")
            sources[name] = glyphs
        for code in range(first, last + 1):
            source_code = entry[3] if len(entry) > 3 else code
            table[code - 32] = (name, sources[name][source_code - 32])
    entries, area = [], []
    for i, (name, glyph) in enumerate(table):
        count, advance, words = encode_glyph(glyph, f"font {number} ({name}), code {32 + i}")
        entries.append((count, advance, len(area)))
        area.extend(words)
    if 2 * len(area) > STROKE_BUFFER:
        raise FontError(f"font {number}: {2 * len(area)} stroke bytes, more than {STROKE_BUFFER}")
    if len(area) > 0xFFFF:
        raise FontError(f"font {number}: stroke area too long for 16-bit starts")
    record = bytearray()
    for count, advance, start in entries:
        record += bytes([count, advance]) + start.to_bytes(2, "big")
    for w in area:
        record += w.to_bytes(2, "big")
    return record, 2 * len(area)


def build(jhf_dir):
    index = [(-1, 0)] * FONT_COUNT
    body = bytearray()
    offset = 8 * FONT_COUNT
    for number in sorted(FONTS):
        record, stroke_bytes = build_font(number, FONTS[number], jhf_dir)
        index[number] = (offset + len(body), stroke_bytes)  # bit 31 clear: 96 glyphs
        body += record
    head = bytearray()
    for off, size in index:
        head += off.to_bytes(4, "big", signed=True) + size.to_bytes(4, "big")
    return bytes(head + body)


def main(argv):
    if len(argv) != 3:
        print(__doc__.splitlines()[2], file=sys.stderr)
        return 2
    try:
        data = build(argv[1])
    except (FontError, OSError, ValueError) as e:
        print(f"make_hersh1: {e}", file=sys.stderr)
        return 1
    tmp = argv[2] + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, argv[2])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
