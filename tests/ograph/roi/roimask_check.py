"""Checks the region masks of the jix program against independent
rasterisers, over seeded random simple polygons.

mask   single regions (FLOAT and DOUBLE star-shaped polygons with real
       vertices, in masks of several sizes and pixel centres): the MASK_RULE
       2 mask against skimage.draw.polygon, the MASK_RULE 1 mask against
       matplotlib's Path.contains_points at the pixel centres; every
       difference must lie on a boundary pixel (the outline passes within
       half a pixel diagonal of its centre, measured with shapely), the
       MASK_RULE 0 pixels must all be boundary pixels, and rule 2 must be
       rule 1 with rule 0. The run list of every rule decodes to its mask.
group  groups of an outer polygon with an INTERIOR polygon inside it: the
       mask against the outer fill less the inner fill (skimage), with the
       same tolerance along both outlines; the run list decodes to the mask.

The vertices are written as raw files, read by a generated .pro program
with READU, and the masks come back through WRITEU.

Usage: roimask_check.py JIX_PROGRAM {mask|group}
"""
import os
import subprocess
import sys
import tempfile

import numpy as np
from matplotlib.path import Path
from shapely.geometry import Point, Polygon
from skimage.draw import polygon as fill_polygon

HALF_DIAGONAL = 0.7072


class Session:
    """Collects cases as .pro statements and runs them in one jix process."""

    def __init__(self, folder):
        self.folder = folder
        self.lines = ["pro put, name, m",
                      "  openw, u, name, /get_lun & writeu, u, m & free_lun, u",
                      "end"]
        self.count = 0

    def vertices(self, name, xy, double):
        """Statements that read the polygon xy (n x 2) into name (3 x n)."""
        path = os.path.join(self.folder, 'in%d.bin' % self.count)
        self.count += 1
        v = np.column_stack([xy, np.zeros(len(xy))]).astype(np.float64 if double else np.float32)
        v.tofile(path)
        kind = 'dblarr' if double else 'fltarr'
        self.lines += ["%s = %s(3, %d)" % (name, kind, len(xy)),
                       "openr, u, '%s', /get_lun & readu, u, %s & free_lun, u" % (path, name)]

    def mask(self, tag, expr):
        """Writes the BYTE mask of expr, or the run list (ULONG) as it is."""
        self.lines += ["m = %s" % expr, "put, '%s', m" % os.path.join(self.folder, tag + '.bin'),
                       "print, '%s', size(m, /type), n_elements(m)" % tag]

    def run(self, program):
        path = os.path.join(self.folder, 'cases.pro')
        with open(path, 'w') as f:
            f.write('\n'.join(self.lines[:3]) + '\n')
            f.write('\n'.join(self.lines[3:] + ['end']) + '\n')
        env = dict(os.environ)
        for k in ('DISPLAY', 'WAYLAND_DISPLAY', 'QT_QPA_PLATFORM'):
            env.pop(k, None)
        r = subprocess.run([program, '-quiet', path], stdin=subprocess.DEVNULL, capture_output=True, text=True,
                           cwd=self.folder, env=env, timeout=250)
        said = [x for x in r.stderr.splitlines() if not x.startswith('% Compiled module:')]
        if said or r.returncode != 0:
            fail('jix reported: ' + r.stderr)
        got = {}
        for line in r.stdout.splitlines():
            f = line.split()
            if len(f) == 3:
                got[f[0]] = (int(f[1]), int(f[2]))
        return got

    def read(self, got, tag, width, height):
        """The mask of tag as a [row, column] array; a run list is decoded."""
        if tag not in got:
            fail('%s: no result' % tag)
            return None
        code, n = got[tag]
        path = os.path.join(self.folder, tag + '.bin')
        if code == 1:
            return np.fromfile(path, dtype=np.uint8).reshape(height, width)
        out = np.zeros(width * height, dtype=np.uint8)
        if code == 13:
            runs = np.fromfile(path, dtype=np.uint32).reshape(-1, 2)
            for length, start in runs:
                out[start:start + length] = 255
        elif code != 3:
            fail('%s: type %d' % (tag, code))
        return out.reshape(height, width)


failures = []


def fail(text):
    failures.append(text)


def star(rng, n, cx, cy, rmin, rmax):
    """A simple star-shaped polygon around (cx, cy) with real vertices."""
    while True:
        angles = np.sort(rng.uniform(0, 2 * np.pi, n))
        radii = rng.uniform(rmin, rmax, n)
        xy = np.column_stack([cx + radii * np.cos(angles), cy + radii * np.sin(angles)])
        poly = Polygon(xy)
        if poly.is_valid and poly.area > 4:
            return xy, poly


def near_outline(outlines, width, height, pc):
    """[row, column] flags of the pixels whose centre lies within half a
    pixel diagonal of any of the outlines. The pixel rule truncates toward
    zero, so column 0 and row 0 also take the coordinates of the pixel
    before them: their second centre, one pixel further out, counts too."""
    near = np.zeros((height, width), dtype=bool)
    for poly in outlines:
        ring = poly.exterior
        x0, y0, x1, y1 = ring.bounds
        for r in range(max(0, int(y0 - 2 - pc[1])), min(height, int(y1 + 2 - pc[1]))):
            for c in range(max(0, int(x0 - 2 - pc[0])), min(width, int(x1 + 2 - pc[0]))):
                centres = [(c2 + pc[0], r2 + pc[1]) for c2 in ([c, -1] if c == 0 else [c])
                           for r2 in ([r, -1] if r == 0 else [r])]
                if any(ring.distance(Point(x, y)) <= HALF_DIAGONAL for x, y in centres):
                    near[r, c] = True
    return near


def filled(xy, width, height, pc):
    """skimage's fill of the polygon at the pixel centres (c + pc)."""
    out = np.zeros((height, width), dtype=bool)
    rr, cc = fill_polygon(xy[:, 1] - pc[1], xy[:, 0] - pc[0], shape=(height, width))
    out[rr, cc] = True
    return out


def inside_centres(xy, width, height, pc):
    """matplotlib's containment of the pixel centres."""
    cols, rows = np.meshgrid(np.arange(width) + pc[0], np.arange(height) + pc[1])
    pts = np.column_stack([cols.ravel(), rows.ravel()])
    return Path(xy).contains_points(pts).reshape(height, width)


def compare(name, got, want, near):
    bad = (got != 0) != want
    if np.any(bad & ~near):
        where = np.argwhere(bad & ~near)[:5]
        fail('%s: %d pixels off the boundary differ, first at (column, row) %s'
             % (name, int(np.sum(bad & ~near)), [(int(c), int(r)) for r, c in where]))


def masks(program):
    rng = np.random.default_rng(20261229)
    with tempfile.TemporaryDirectory() as d:
        s = Session(d)
        cases = []
        for i in range(40):
            width, height = [(64, 64), (50, 37), (23, 71)][i % 3]
            pc = [(0.0, 0.0), (0.5, 0.5), (0.25, -0.3)][i % 3]
            n = int(rng.integers(3, 14))
            xy, poly = star(rng, n, rng.uniform(0, width), rng.uniform(0, height), 2, 0.6 * max(width, height))
            if i % 5 == 0:
                xy = xy[::-1].copy()
            double = i % 2 == 1
            s.vertices('v', xy, double)
            s.lines.append("o = obj_new('JIXanROI', v, TYPE=2%s)" % (', /DOUBLE' if double else ''))
            kw = "DIMENSIONS=[%d, %d], PIXEL_CENTER=[%r, %r]" % (width, height, pc[0], pc[1])
            for rule in range(3):
                s.mask('m%d_%d' % (i, rule), "o->computemask(%s, MASK_RULE=%d)" % (kw, rule))
                s.mask('r%d_%d' % (i, rule), "o->computemask(%s, MASK_RULE=%d, /RUN_LENGTH)" % (kw, rule))
            s.lines.append("obj_destroy, o")
            cases.append((i, xy, poly, width, height, pc))
        got = s.run(program)
        for i, xy, poly, width, height, pc in cases:
            m = [s.read(got, 'm%d_%d' % (i, rule), width, height) for rule in range(3)]
            runs = [s.read(got, 'r%d_%d' % (i, rule), width, height) for rule in range(3)]
            if any(x is None for x in m + runs):
                continue
            near = near_outline([poly], width, height, pc)
            compare('case %d, rule 2 against skimage' % i, m[2], filled(xy, width, height, pc), near)
            compare('case %d, rule 1 against matplotlib' % i, m[1], inside_centres(xy, width, height, pc), near)
            if np.any((m[0] != 0) & ~near):
                fail('case %d: rule 0 marks pixels off the boundary' % i)
            if np.any((m[2] != 0) != ((m[0] != 0) | (m[1] != 0))):
                fail('case %d: rule 2 is not rule 0 with rule 1' % i)
            if np.sum(m[2] != 0) == 0:
                fail('case %d: empty mask' % i)
            for rule in range(3):
                if not np.array_equal(runs[rule], m[rule]):
                    fail('case %d: the runs of rule %d differ from its mask' % (i, rule))


def groups(program):
    rng = np.random.default_rng(20261230)
    with tempfile.TemporaryDirectory() as d:
        s = Session(d)
        cases = []
        for i in range(20):
            width, height = 60, 60
            while True:
                outer, po = star(rng, int(rng.integers(5, 12)), 30, 30, 12, 28)
                inner, pi = star(rng, int(rng.integers(3, 9)), 30 + rng.uniform(-3, 3), 30 + rng.uniform(-3, 3), 3, 9)
                if po.buffer(-1.5).contains(pi):
                    break
            s.vertices('a', outer, i % 2 == 0)
            s.vertices('b', inner, i % 3 == 0)
            s.lines += ["g = obj_new('JIXanROIGroup')",
                        "g->add, [obj_new('JIXanROI', a, TYPE=2%s), obj_new('JIXanROI', b, TYPE=2, /INTERIOR%s)]"
                        % (', /DOUBLE' if i % 2 == 0 else '', ', /DOUBLE' if i % 3 == 0 else '')]
            s.mask('g%d' % i, "g->computemask(DIMENSIONS=[%d, %d])" % (width, height))
            s.mask('gr%d' % i, "g->computemask(DIMENSIONS=[%d, %d], /RUN_LENGTH)" % (width, height))
            s.lines.append("obj_destroy, g")
            cases.append((i, outer, po, inner, pi))
        got = s.run(program)
        for i, outer, po, inner, pi in cases:
            m = s.read(got, 'g%d' % i, 60, 60)
            r = s.read(got, 'gr%d' % i, 60, 60)
            if m is None or r is None:
                continue
            pc = (0.0, 0.0)
            want = filled(outer, 60, 60, pc) & ~filled(inner, 60, 60, pc)
            compare('group %d against skimage' % i, m, want, near_outline([po, pi], 60, 60, pc))
            if not np.array_equal(m, r):
                fail('group %d: the runs differ from the mask' % i)


def main():
    program, part = sys.argv[1], sys.argv[2]
    {'mask': masks, 'group': groups}[part](program)
    for f in failures:
        print(f)
    print('%s: %d failures' % (part, len(failures)))
    sys.exit(1 if failures else 0)


if __name__ == '__main__':
    main()
