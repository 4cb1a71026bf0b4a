#!/usr/bin/python3
"""Reads a PCL raster file as a printer would and rebuilds its pages.

    gr_pcl_decode.py FILE OUT

FILE is read command by command: printer reset, raster resolution, cursor
moves (in 1/300 inch), start and end of raster, compression method (0 plain,
1 run-length pairs, 2 PackBits), and the rows of data (V rows for the first
planes of a colour row, W for the last). Anything else is refused.

OUT receives, for each page and plane, a record that the tests read with
fixed layouts (struct, little-endian):
    int32 page, int32 plane, int32 x0, int32 y0, int32 width_bytes,
    int32 height, then height rows of width_bytes bytes
where (x0, y0) is the page position in dots of the first byte of the first
row (rows placed further right start a multiple of 8 dots from x0). Then a trailer of int32 counts: rows sent with method 0, 1, 2, and the
number of method-2 rows whose PackBits data Pillow's TIFF reader decoded to
the same bytes.

Every method-2 row is also written into a TIFF image (one row per strip,
PackBits compression, 8-bit grey) which Pillow decodes: its rows must equal
what this reader made of them.
"""
import io
import re
import struct
import sys

from PIL import Image

ESC = 0x1B


def fail(msg):
    sys.stderr.write("gr_pcl_decode: %s\n" % msg)
    sys.exit(1)


def unpack_runs(data):
    out = bytearray()
    i = 0
    while i < len(data):
        n = data[i]
        i += 1
        if i >= len(data):
            fail("run-length pair cut short")
        out += bytes([data[i]]) * (n + 1)
        i += 1
    return bytes(out)


def unpack_bits(data):
    out = bytearray()
    i = 0
    while i < len(data):
        h = struct.unpack("b", data[i:i + 1])[0]
        i += 1
        if h >= 0:
            if i + h + 1 > len(data):
                fail("literal run cut short")
            out += data[i:i + h + 1]
            i += h + 1
        elif h != -128:
            if i >= len(data):
                fail("repeat run cut short")
            out += bytes([data[i]]) * (1 - h)
            i += 1
    return bytes(out)


def tiff_packbits(rows, packed):
    """Pillow's decoding of the packed rows, each a strip of one row."""
    width = max(len(r) for r in rows)
    # Each row is padded with zero repeat runs up to the image width.
    strips = []
    for r, p in zip(rows, packed):
        pad = width - len(r)
        p = bytearray(p)
        while pad > 0:
            n = min(pad, 128)
            if n == 1:
                p += bytes([0, 0])
            else:
                p += struct.pack("bB", 1 - n, 0)
            pad -= n
        strips.append(bytes(p))
    entries = 8
    ifd_size = 2 + entries * 12 + 4
    offsets_at = 8 + ifd_size
    counts_at = offsets_at + 4 * len(strips)
    data_at = counts_at + 4 * len(strips)
    offsets = []
    at = data_at
    for s in strips:
        offsets.append(at)
        at += len(s)
    tags = [
        (256, 4, 1, width),
        (257, 4, 1, len(strips)),
        (258, 3, 1, 8),
        (259, 3, 1, 32773),
        (262, 3, 1, 1),
        (273, 4, len(strips), offsets_at if len(strips) > 1 else offsets[0]),
        (278, 4, 1, 1),
        (279, 4, len(strips), counts_at if len(strips) > 1 else len(strips[0])),
    ]
    out = bytearray(b"II*\x00" + struct.pack("<I", 8) + struct.pack("<H", entries))
    for tag, typ, count, value in tags:
        if typ == 3 and count == 1:
            out += struct.pack("<HHIHH", tag, typ, count, value, 0)
        else:
            out += struct.pack("<HHII", tag, typ, count, value)
    out += struct.pack("<I", 0)
    out += b"".join(struct.pack("<I", o) for o in offsets)
    out += b"".join(struct.pack("<I", len(s)) for s in strips)
    out += b"".join(strips)
    image = Image.open(io.BytesIO(bytes(out)))
    image.load()
    raw = image.tobytes()
    return [raw[i * width:i * width + len(r)] for i, r in enumerate(rows)]


COMMAND = re.compile(rb"\x1b([*&])([a-z])(-?\d*)([A-Za-z])")


def main():
    if len(sys.argv) != 3:
        fail("usage: gr_pcl_decode.py FILE OUT")
    data = open(sys.argv[1], "rb").read()
    pages = []       # each: {plane: {dot_row: [(dot_x, bytes), ...]}}
    page = None
    resolution = 300
    cursor = (0, 0)  # 1/300 inch
    raster = None    # [dot x, dot y] of the next row while raster is on
    plane = 0
    method = 0
    methods = [0, 0, 0]
    packed_rows, unpacked_rows = [], []
    i = 0
    while i < len(data):
        if data[i] != ESC:
            fail("stray byte %d at %d" % (data[i], i))
        if data[i + 1:i + 2] == b"E":
            if page is not None and page:
                pages.append(page)
            page = {}
            raster = None
            i += 2
            continue
        if data[i + 1:i + 2] == b"9":
            i += 2
            continue
        m = COMMAND.match(data, i)
        if not m:
            fail("unknown command at %d" % i)
        group, kind, value, final = m.group(1), m.group(2), m.group(3), m.group(4)
        number = int(value) if value else 0
        i = m.end()
        key = group + kind + final.upper()
        if key == b"*tR":
            resolution = number
        elif key == b"&lE" or key == b"&lC":
            pass
        elif key == b"*rU":
            if number != -3:
                fail("palette %d" % number)
        elif key == b"*pX" or key == b"*pY":
            # x and y may come in one command: "\033*p150x300Y".
            pass
        elif key == b"*rA":
            raster = [cursor[0] * resolution // 300, cursor[1] * resolution // 300]
            plane = 0
        elif key == b"*rB":
            raster = None
        elif key == b"*bM":
            if number not in (0, 1, 2):
                fail("method %d" % number)
            method = number
        elif key in (b"*bV", b"*bW"):
            if raster is None:
                fail("row outside raster graphics at %d" % i)
            body = data[i:i + number]
            if len(body) != number:
                fail("row cut short")
            i += number
            methods[method] += 1
            if method == 0:
                row = body
            elif method == 1:
                row = unpack_runs(body)
            else:
                row = unpack_bits(body)
                packed_rows.append(body)
                unpacked_rows.append(row)
            planes = page.setdefault(plane, {})
            planes.setdefault(raster[1], []).append((raster[0], row))
            if final == b"V":
                plane += 1
            else:
                plane = 0
                raster[1] += 1
        else:
            fail("unhandled command %r" % m.group(0))
        if group == b"*" and kind == b"p":
            # The cursor position: "x" and "Y" parts of the command.
            whole = re.match(rb"\x1b\*p(?:(-?\d+)x)?(-?\d+)?([XY])", data[m.start():])
            if whole.group(1) is not None:
                cursor = (int(whole.group(1)), int(whole.group(2)))
                i = m.start() + whole.end()
            elif whole.group(3) == b"X":
                cursor = (int(whole.group(2)), cursor[1])
            else:
                cursor = (cursor[0], int(whole.group(2)))
    if page:
        pages.append(page)
    pillow_ok = 0
    if packed_rows:
        decoded = tiff_packbits(unpacked_rows, packed_rows)
        pillow_ok = sum(1 for a, b in zip(decoded, unpacked_rows) if a == b)
    with open(sys.argv[2], "wb") as out:
        for p, planes in enumerate(pages):
            for q in sorted(planes):
                rows = planes[q]
                runs = [run for row in rows.values() for run in row]
                x0 = min(x for x, _ in runs)
                y0 = min(rows)
                y1 = max(rows)
                width = max((x - x0) // 8 + len(r) for x, r in runs)
                out.write(struct.pack("<6i", p, q, x0, y0, width, y1 - y0 + 1))
                for y in range(y0, y1 + 1):
                    line = bytearray(width)
                    for x, r in rows.get(y, []):
                        at = (x - x0) // 8
                        line[at:at + len(r)] = r
                    out.write(bytes(line))
        out.write(struct.pack("<4i", methods[0], methods[1], methods[2], pillow_ok))
        out.write(struct.pack("<i", len(packed_rows)))


if __name__ == "__main__":
    main()
