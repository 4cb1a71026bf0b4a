#!/usr/bin/env python3
"""Compares a render of an HP-GL file with the Z device's picture of the
same drawing, for gr_hpgl_test.cpp.

  gr_hpgl_check.py PNG RAW W H [turned]

PNG is the HP-GL reader's render (rows from the top, dark drawn), with
"turned" of a page whose plotter axes were rotated by 90 degrees (the plot's
x axis runs up the render, its y axis from right to left); RAW is a
Z-device picture of W x H colour indices (rows from the bottom, 0 drawn).
The drawing holds a frame round the whole plot area, so the box of the drawn
pixels of each picture is the plot area: the render is mapped box to box
onto the Z picture. Every drawn Z pixel must have a drawn render pixel
within `SLACK` pixels and the other way round (the reader's pens are wider
than one pixel). Prints "ok" or the differences.
"""
import sys

from PIL import Image

SLACK = 2


def drawn_box(points):
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    return min(xs), min(ys), max(xs), max(ys)


def main(png, raw, w, h, turned):
    render = Image.open(png).convert("L")
    rw, rh = render.size
    px = render.load()
    # Rows of the render counted from the bottom, as the Z picture's.
    hp_on = [(x, rh - 1 - y) for y in range(rh) for x in range(rw) if px[x, y] < 128]
    if turned:
        hp_on = [(up, rw - 1 - x) for x, up in hp_on]
    z = open(raw, "rb").read()
    z_on = [(x, y) for y in range(h) for x in range(w) if z[y * w + x] == 0]
    if not hp_on or not z_on:
        print("nothing drawn: %d render pixels, %d Z pixels" % (len(hp_on), len(z_on)))
        return
    hx0, hy0, hx1, hy1 = drawn_box(hp_on)
    zx0, zy0, zx1, zy1 = drawn_box(z_on)
    sx = (zx1 - zx0) / max(1, hx1 - hx0)
    sy = (zy1 - zy0) / max(1, hy1 - hy0)
    mapped = set()
    for x, y in hp_on:
        mapped.add((round(zx0 + (x - hx0) * sx), round(zy0 + (y - hy0) * sy)))
    z_set = set(z_on)

    def near(grid, x, y):
        return any((i, j) in grid for j in range(y - SLACK, y + SLACK + 1) for i in range(x - SLACK, x + SLACK + 1))

    only_z = sum(1 for x, y in z_on if not near(mapped, x, y))
    only_hp = sum(1 for x, y in mapped if not near(z_set, x, y))
    if only_z or only_hp:
        print("differ: %d pixels only in Z, %d only in the render (render %dx%d, box %s, Z box %s)" % (
            only_z, only_hp, rw, rh, (hx0, hy0, hx1, hy1), (zx0, zy0, zx1, zy1)))
    else:
        print("ok")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5:6] == ["turned"])
