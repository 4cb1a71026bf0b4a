#!/usr/bin/env python3
"""Drawable regions and a region group drawn into a JIXgrBuffer, against
outlines that Pillow rasterises on its own.

Runs the real jix program on a scene per case, reads the buffer's IMAGE_DATA
back (raw bytes, 3 x width x height, row 0 at the bottom) and compares the
lit pixels of each colour with Pillow's line drawing of the same window
coordinates: every lit pixel lies within one pixel of the reference and
every reference pixel within one pixel of a lit one. Points draw only at
their vertices, an open path has no closing side, a dashed style leaves
gaps, THICK widens the line, and a group draws its visible members only,
each in its own colour.

    grroi_pixels_check.py JIX WORKDIR

prints one line per case and exits 1 on a failure.
"""
import os
import subprocess
import sys

import numpy as np
from PIL import Image, ImageDraw

W, H = 100, 50
SCALE = 10  # window pixels a unit: VIEWPLANE_RECT [0, 0, 10, 5] on 100 x 50

PROLOGUE = """
b = obj_new('JIXgrBuffer', DIMENSIONS=[{w}, {h}])
v = obj_new('JIXgrView', VIEWPLANE_RECT=[0, 0, 10, 5], COLOR=[0, 0, 0])
m = obj_new('JIXgrModel')
v->add, m
""".format(w=W, h=H)

EPILOGUE = """
b->draw, v
b->getproperty, IMAGE_DATA=img
openw, u, '{out}', /GET_LUN
writeu, u, img
free_lun, u
"""

SQUARE = [(1, 1), (6, 1), (6, 4), (1, 4)]
TRIANGLE = [(7, 0.5), (9.5, 0.5), (8, 4.5)]


def run(jix, workdir, name, body):
    out = os.path.join(workdir, name + ".raw")
    src = os.path.join(workdir, name + ".pro")
    with open(src, "w") as f:
        f.write(PROLOGUE + body + EPILOGUE.format(out=out) + "exit\n")
    subprocess.run([jix, "-quiet", src], check=True, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                   stderr=subprocess.PIPE, timeout=120, cwd=workdir)
    data = np.fromfile(out, dtype=np.uint8)
    return data.reshape(H, W, 3)  # [row from the bottom, column, channel]


def reference(outlines, width=1):
    """Pillow's lines through the window positions; row index = window y."""
    img = Image.new("L", (W, H), 0)
    draw = ImageDraw.Draw(img)
    for points, closed in outlines:
        xy = [(x * SCALE, y * SCALE) for x, y in points]
        if closed:
            xy.append(xy[0])
        if len(xy) == 1:
            draw.point(xy, fill=255)
        else:
            draw.line(xy, fill=255, width=width)
    return np.asarray(img) > 0


def grow(mask, r=1):
    out = mask.copy()
    for dy in range(-r, r + 1):
        for dx in range(-r, r + 1):
            out |= np.roll(np.roll(mask, dy, axis=0), dx, axis=1)
    return out


def agree(lit, ref, reach=1):
    """(lit pixels farther than reach from the reference, reference pixels
    farther than one pixel from lit ones)."""
    return int((lit & ~grow(ref, reach)).sum()), int((ref & ~grow(lit)).sum())


FAILURES = []


def check(name, ok, detail):
    print("%-34s %s  %s" % (name, "ok" if ok else "FAILED", detail))
    if not ok:
        FAILURES.append(name)


def main():
    jix, workdir = sys.argv[1], sys.argv[2]
    os.makedirs(workdir, exist_ok=True)

    def roi(points, extra=""):
        xs = "[" + ", ".join("%.3f" % p[0] for p in points) + "]"
        ys = "[" + ", ".join("%.3f" % p[1] for p in points) + "]"
        return "obj_new('JIXgrROI', %s, %s%s)" % (xs, ys, extra)

    # A closed outline in red.
    img = run(jix, workdir, "closed", "m->add, %s\n" % roi(SQUARE, ", COLOR=[255, 0, 0]"))
    lit = img[:, :, 0] > 0
    far, missed = agree(lit, reference([(SQUARE, True)]))
    check("closed outline", far == 0 and missed == 0 and not img[:, :, 1:].any(),
          "%d lit pixels, %d off the outline, %d of it missing" % (lit.sum(), far, missed))

    # An open path: no closing side (x = 1 between y = 1.5 and 3.5).
    img = run(jix, workdir, "open", "m->add, %s\n" % roi(SQUARE, ", STYLE=1, COLOR=[0, 255, 0]"))
    lit = img[:, :, 1] > 0
    far, missed = agree(lit, reference([(SQUARE, False)]))
    closing = lit[15:36, 8:13].sum()
    check("open path", far == 0 and missed == 0 and closing == 0,
          "%d off, %d missing, %d on the closing side" % (far, missed, closing))

    # Points: the vertices only.
    img = run(jix, workdir, "points", "m->add, %s\n" % roi(SQUARE, ", STYLE=0, COLOR=[0, 0, 255]"))
    lit = img[:, :, 2] > 0
    ref = np.zeros((H, W), bool)
    for x, y in SQUARE:
        ref[int(y * SCALE), int(x * SCALE)] = True
    far, missed = agree(lit, ref)
    check("points", far == 0 and missed == 0 and 1 <= lit.sum() <= 4 * 4,
          "%d lit pixels, %d off the vertices, %d vertices missing" % (lit.sum(), far, missed))

    # THICK 5: a band about five pixels high across the lower side.
    img = run(jix, workdir, "thick", "m->add, %s\n" % roi(SQUARE, ", STYLE=1, THICK=5, COLOR=[255, 255, 255]"))
    lit = img[:, :, 0] > 0
    rows = int(lit[:, 35].sum())  # the column x = 3.5 crosses the lower and the upper side
    # Wide segments meet at the corners as two rectangles (no joins): their
    # ends reach past Pillow's joined line by up to half the width.
    far, missed = agree(lit, reference([(SQUARE, False)], width=5), reach=3)
    check("thick line", 8 <= rows <= 12 and far == 0 and missed == 0,
          "%d rows lit across both sides, %d off, %d missing" % (rows, far, missed))

    # A dashed style leaves gaps along the lower side, a solid one none.
    img = run(jix, workdir, "dashed", "m->add, %s\n" % roi(SQUARE, ", STYLE=1, LINESTYLE=2, COLOR=[255, 0, 0]"))
    lit = img[:, :, 0] > 0
    side = lit[8:13, 12:59].any(axis=0)
    far, _ = agree(lit, reference([(SQUARE, False)]))
    check("dashed line", far == 0 and 0.2 < side.mean() < 0.8,
          "%.0f %% of the lower side lit, %d off the outline" % (100 * side.mean(), far))

    # A group: the red square and the green triangle; a hidden blue member
    # across the middle is not drawn.
    body = """
g = obj_new('JIXgrROIGroup')
g->add, [%s, %s, %s]
m->add, g
""" % (roi(SQUARE, ", COLOR=[255, 0, 0]"), roi(TRIANGLE, ", COLOR=[0, 255, 0]"),
       roi([(0.5, 2.5), (9.5, 2.5), (5, 2)], ", COLOR=[0, 0, 255], /HIDE"))
    img = run(jix, workdir, "group", body)
    red, green, blue = (img[:, :, k] > 0 for k in range(3))
    far_r, missed_r = agree(red & ~green, reference([(SQUARE, True)]))
    far_g, missed_g = agree(green & ~red, reference([(TRIANGLE, True)]))
    check("group members", far_r == 0 and missed_r == 0 and far_g == 0 and missed_g == 0 and not blue.any(),
          "square %d off %d missing, triangle %d off %d missing, %d hidden pixels" %
          (far_r, missed_r, far_g, missed_g, blue.sum()))

    # The group moved by its model: the square one unit to the right.
    img = run(jix, workdir, "group_moved", body + "m->translate, 1, 0, 0\n")
    red = img[:, :, 0] > 0
    moved = [(x + 1, y) for x, y in SQUARE]
    far, missed = agree(red, reference([(moved, True)]))
    check("group under a transform", far == 0 and missed == 0, "%d off, %d missing" % (far, missed))

    if FAILURES:
        print("failed:", ", ".join(FAILURES))
        return 1
    print("%d passed, 0 failed" % 7)
    return 0


if __name__ == "__main__":
    sys.exit(main())
