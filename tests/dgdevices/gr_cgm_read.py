"""Reads the metafiles the CGM device writes, independently of it.

  list FILE           the elements of a binary file, one line each: the
                      class, id and parameter length, then the parameters as
                      the element's layout reads them
  ncar FILE           the same for a file of 1440-byte NCAR records, whose
                      record headers are checked and stripped first
  records FILE        the NCAR record headers: count and flags of each record
  text FILE           the elements of a clear-text file: the name, then the
                      tokens
  render FILE W H PNG draws the picture a binary file describes (lines and
                      polygons, black on white, scaled from 32768 x 32768 to
                      W x H) into a PNG image
  office FILE OUT     writes a copy of a binary file for the office suite's
                      importer, which reads an 8-bit colour index as signed
                      (it refuses MAXIMUM COLOUR INDEX 255) and takes a
                      missing VDC EXTENT as 0 .. 1: the maximum becomes 127
                      and each picture states the default integer extent
                      (0, 0) .. (32767, 32767); nothing else changes
  page PDF RAW W H    renders the office suite's page (PDF) of such a copy,
                      on which the extent is a square of 210 mm at the top
                      left, at W x H pixels for the square, and compares
                      the part of it on the page with a Z-device picture
                      of W x H colour indices (rows from the bottom, 1
                      drawn) as "compare" of gr_ps_check.py does; drawn in
                      the render is what differs by half the grey scale
                      from the page's commonest grey
"""
import os
import re
import struct
import subprocess
import sys
import tempfile

from PIL import Image, ImageDraw


def elements(data):
    """The (class, id, parameter bytes) of each element of a binary stream."""
    out = []
    at = 0
    while at + 2 <= len(data):
        (head,) = struct.unpack_from(">H", data, at)
        at += 2
        cls, eid, n = head >> 12, (head >> 5) & 0x7F, head & 31
        params = b""
        if n == 31:
            more = True
            while more:
                (word,) = struct.unpack_from(">H", data, at)
                at += 2
                more = bool(word & 0x8000)
                n = word & 0x7FFF
                params += data[at : at + n]
                at += n + (n & 1)
        else:
            params = data[at : at + n]
            at += n + (n & 1)
        out.append((cls, eid, params))
    if at != len(data):
        sys.exit("%d bytes left behind the last element" % (len(data) - at))
    return out


def words(p, count, at=0):
    return list(struct.unpack_from(">%dh" % count, p, at))


def string(p, at=0):
    n = p[at]
    at += 1
    if n == 255:
        (n,) = struct.unpack_from(">H", p, at)
        at += 2
    return p[at : at + n].decode("latin-1"), at + n


def real(p, at):
    whole, frac = struct.unpack_from(">hH", p, at)
    return whole + frac / 65536.0


def describe(cls, eid, p):
    """The parameters of an element as text."""
    key = (cls, eid)
    if key in ((0, 1), (0, 3), (1, 2)):
        return repr(string(p)[0])
    if key in ((1, 1),):
        return str(words(p, 1)[0])
    if key == (1, 11):
        return " ".join(map(str, words(p, 3)))
    if key in ((1, 9), (5, 4), (5, 14), (5, 23)):
        return str(p[0])
    if key == (2, 7) or key == (5, 34):
        return " ".join(str(b) for b in p)
    if key in ((4, 1), (4, 7)):
        return " ".join(map(str, words(p, len(p) // 2)))
    if key in ((5, 2), (5, 15), (5, 22)):
        return str(words(p, 1)[0])
    if key == (5, 3):
        return "%g" % real(p, 0)
    if key == (5, 16):
        return " ".join(map(str, words(p, 4)))
    if key == (5, 18):
        return "%d %d %g %g" % (words(p, 1)[0], words(p, 1, 2)[0], real(p, 4), real(p, 8))
    if key == (4, 4):
        x, y, final = words(p, 3)
        text, end = string(p, 6)
        return "%d %d %d %r%s" % (x, y, final, text, "" if end == len(p) else " +%d" % (len(p) - end))
    if key == (4, 9):
        head = words(p, 10)
        nx, ny = head[6], head[7]
        stride = nx + (nx & 1)
        rows = []
        for r in range(ny):
            row = p[20 + r * stride : 20 + (r + 1) * stride]
            rows.append(row.hex())
        return " ".join(map(str, head)) + " | " + " ".join(rows)
    return p.hex()


def listing(data):
    for cls, eid, p in elements(data):
        print("%d %d %d: %s" % (cls, eid, len(p), describe(cls, eid, p)))


def strip_records(data):
    if len(data) % 1440:
        sys.exit("file of %d bytes is not made of 1440-byte records" % len(data))
    body = b""
    for at in range(0, len(data), 1440):
        count, _flags = struct.unpack_from(">HH", data, at)
        if count > 1436:
            sys.exit("record at %d counts %d bytes" % (at, count))
        if any(data[at + 4 + count : at + 1440]):
            sys.exit("record at %d is not zero-filled" % at)
        body += data[at + 4 : at + 4 + count]
    return body


def records(data):
    for at in range(0, len(data), 1440):
        count, flags = struct.unpack_from(">HH", data, at)
        print("%d 0x%04x" % (count, flags))


def text_listing(path):
    raw = open(path, "rb").read().decode("latin-1")
    tokens = []
    i = 0
    while i < len(raw):
        c = raw[i]
        if c in " \r\n":
            i += 1
        elif c == '"':
            j = i + 1
            while True:
                if raw[j] == '"' and raw[j + 1 : j + 2] == '"':
                    j += 2
                elif raw[j] == '"':
                    break
                else:
                    j += 1
            tokens.append(raw[i : j + 1])
            i = j + 1
        else:
            j = i
            while j < len(raw) and raw[j] not in " \r\n":
                j += 1
            tokens.append(raw[i:j])
            i = j
    element = []
    for t in tokens:
        if t == ";":
            print(" ".join(element))
            element = []
        else:
            element.append(t)
    if element:
        sys.exit("unterminated element: %s" % " ".join(element))


def fill(img, vertices):
    """Fills the pixels whose centres lie inside the polygon (even-odd rule,
    edges half open), row by row."""
    w, h = img.size
    n = len(vertices)
    for row in range(h):
        yc = row
        xs = []
        for i in range(n):
            (x0, y0), (x1, y1) = vertices[i], vertices[(i + 1) % n]
            if (y0 <= yc < y1) or (y1 <= yc < y0):
                xs.append(x0 + (yc - y0) * (x1 - x0) / (y1 - y0))
        xs.sort()
        for a, b in zip(xs[::2], xs[1::2]):
            for x in range(max(0, int(a + 0.999999)), min(w, int(b + 0.999999))):
                img.putpixel((x, row), 0)


def render(path, w, h, png):
    data = open(path, "rb").read()
    img = Image.new("L", (w, h), 255)
    draw = ImageDraw.Draw(img)

    def pts(p):
        v = words(p, len(p) // 2)
        return [(v[i] * w / 32768.0, h - 1 - v[i + 1] * h / 32768.0) for i in range(0, len(v), 2)]

    for cls, eid, p in elements(data):
        if (cls, eid) == (4, 1):
            draw.line(pts(p), fill=0)
        elif (cls, eid) == (4, 7):
            fill(img, pts(p))
    img.save(png)


def raw_elements(data):
    """The (class, id, bytes of the whole element) of a binary stream."""
    out = []
    at = 0
    while at + 2 <= len(data):
        start = at
        (head,) = struct.unpack_from(">H", data, at)
        at += 2
        n = head & 31
        if n == 31:
            more = True
            while more:
                (word,) = struct.unpack_from(">H", data, at)
                at += 2 + (word & 0x7FFF) + (word & 1)
                more = bool(word & 0x8000)
        else:
            at += n + (n & 1)
        out.append((head >> 12, (head >> 5) & 0x7F, data[start:at]))
    return out


def office_copy(path, out):
    body = b""
    for cls, eid, raw in raw_elements(open(path, "rb").read()):
        if (cls, eid) == (1, 9):
            raw = struct.pack(">HBB", 1 << 12 | 9 << 5 | 1, 127, 0)
        body += raw
        if (cls, eid) == (0, 3):
            body += struct.pack(">H4h", 2 << 12 | 6 << 5 | 8, 0, 0, 32767, 32767)
    open(out, "wb").write(body)


def page(pdf, raw, w, h):
    text = open(pdf, "rb").read().decode("latin-1")
    box = re.search(r"/MediaBox\s*\[\s*([-\d.]+)\s+([-\d.]+)\s+([-\d.]+)\s+([-\d.]+)\s*\]", text)
    if not box:
        sys.exit("no MediaBox in %s" % pdf)
    x0, y0, x1, y1 = map(float, box.groups())
    square = 210 / 25.4 * 72  # the extent's side, in points
    pw, ph = round((x1 - x0) / square * w), round((y1 - y0) / square * h)
    with tempfile.TemporaryDirectory() as tmp:
        stem = os.path.join(tmp, "page")
        subprocess.run(["pdftoppm", "-png", "-singlefile", "-aa", "no", "-aaVector", "no", "-scale-to-x", str(pw),
                        "-scale-to-y", str(ph), pdf, stem], check=True)
        render = Image.open(stem + ".png").convert("L")
        render.load()
    rows = min(h, render.size[1])
    cols = min(w, render.size[0])
    z = open(raw, "rb").read()
    # Row r from the top of the render is row h - 1 - r of the Z picture.
    # Drawn is what stands out from the page's own colour, the commonest one.
    counts = render.histogram()
    page_grey = max(range(256), key=lambda g: counts[g])
    lo_on = [[abs(render.getpixel((x, r)) - page_grey) >= 128 for x in range(cols)] for r in range(rows)]
    z_on = [[z[(h - 1 - r) * w + x] == 1 for x in range(cols)] for r in range(rows)]

    def near(grid, x, r):
        return any(grid[j][i] for j in range(max(0, r - 1), min(rows, r + 2))
                   for i in range(max(0, x - 1), min(cols, x + 2)))

    only_z = sum(1 for r in range(rows) for x in range(cols) if z_on[r][x] and not near(lo_on, x, r))
    only_lo = sum(1 for r in range(rows) for x in range(cols) if lo_on[r][x] and not near(z_on, x, r))
    drawn = sum(map(sum, z_on))
    if only_z or only_lo or drawn == 0 or rows < h // 2:
        print("differ: %d pixels only in Z, %d only in the office render, %d drawn in Z, %d rows on the page"
              % (only_z, only_lo, drawn, rows))
    else:
        print("ok")


if __name__ == "__main__":
    cmd = sys.argv[1]
    if cmd == "list":
        listing(open(sys.argv[2], "rb").read())
    elif cmd == "ncar":
        listing(strip_records(open(sys.argv[2], "rb").read()))
    elif cmd == "records":
        records(open(sys.argv[2], "rb").read())
    elif cmd == "text":
        text_listing(sys.argv[2])
    elif cmd == "render":
        render(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5])
    elif cmd == "office":
        office_copy(sys.argv[2], sys.argv[3])
    elif cmd == "page":
        page(sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5]))
    else:
        sys.exit(__doc__)
