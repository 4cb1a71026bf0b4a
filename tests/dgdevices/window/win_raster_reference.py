#!/usr/bin/env python3
"""Writes win_raster_reference.inc: the references of win_raster_test.cpp and
gr_win_color_test.cpp.

- Random true-colour images (pixels 0x00RRGGBB) D and S, a pen colour P and
  write masks, with what every two-operand code, every graphics function
  (plain and through a write mask) and every block-transfer code gives,
  worked with numpy from the functions' definitions f(S, D).
- Even-odd polygon fills: matplotlib's Path.contains_points at the pixel
  centres (x + 0.5, y + 0.5).
- Wide strokes: every pixel whose position (x, y) lies within width / 2 of
  a segment, the segments moved half a pixel up and left for even widths,
  by brute force over all pixels.

Run from this folder after changing the cases:
    /usr/bin/python3 win_raster_reference.py > win_raster_reference.inc
"""

import numpy as np
from matplotlib.path import Path

W, H = 16, 8
ALL = np.uint32(0xFFFFFF)
rng = np.random.default_rng(20261227)
D = rng.integers(0, 1 << 24, size=H * W, dtype=np.uint32)
S = rng.integers(0, 1 << 24, size=H * W, dtype=np.uint32)
P = np.uint32(0x123456 ^ int(rng.integers(0, 1 << 24)))
MASK = np.uint32(int(rng.integers(0, 1 << 24)) | 0x0F0F0F)  # a write mask (pixel order)
# Channel masks in pixel order: 1 red, 2 green, 3 blue.
CHANNEL = [np.uint32(0xFF0000), np.uint32(0x00FF00), np.uint32(0x0000FF)]


def n(x):
    return (~x) & ALL


# Two-operand codes 1..16, pen p over destination d.
ROP2 = [
    lambda p, d: d & 0,            # black
    lambda p, d: n(p | d),         # not merge pen
    lambda p, d: n(p) & d,         # mask not pen
    lambda p, d: n(p) + d * 0,     # not copy pen
    lambda p, d: p & n(d),         # mask pen not
    lambda p, d: n(d),             # not
    lambda p, d: p ^ d,            # xor pen
    lambda p, d: n(p & d),         # not mask pen
    lambda p, d: p & d,            # mask pen
    lambda p, d: n(p ^ d),         # not xor pen
    lambda p, d: d,                # nop
    lambda p, d: n(p) | d,         # merge not pen
    lambda p, d: p + d * 0,        # copy pen
    lambda p, d: p | n(d),         # merge pen not
    lambda p, d: p | d,            # merge pen
    lambda p, d: d * 0 + ALL,      # white
]

# The graphics functions 0..15, f(S, D).
FUNC = [
    lambda s, d: d & 0,            # clear
    lambda s, d: s & d,            # and
    lambda s, d: s & n(d),         # andReverse
    lambda s, d: s + d * 0,        # copy
    lambda s, d: n(s) & d,         # andInverted
    lambda s, d: d,                # noop
    lambda s, d: s ^ d,            # xor
    lambda s, d: s | d,            # or
    lambda s, d: n(s | d),         # nor
    lambda s, d: n(s ^ d),         # equiv
    lambda s, d: n(d),             # invert
    lambda s, d: s | n(d),         # orReverse
    lambda s, d: n(s) + d * 0,     # copyInverted
    lambda s, d: n(s) | d,         # orInverted
    lambda s, d: n(s & d),         # nand
    lambda s, d: d * 0 + ALL,      # set
]
# Functions that cannot be drawn through a write mask: drawn unmasked.
UNMASKABLE = {2, 6, 8, 9, 14}
# The block-transfer codes of the functions, plain and masked.
TERNARY = [0x000042, 0x8800C6, 0x440328, 0xCC0020, 0x220326, 0xAA0029, 0x660046, 0xEE0086,
           0x1100A6, 0x990066, 0x550009, 0xDD0228, 0x330008, 0xBB0226, 0x7700E6, 0xFF0062]
MASKED_TERNARY = [0x0A0329, 0x8A0E06, 0x4A0789, 0xCA0749, 0x2A0CC9, 0xAA0029, 0x6A01E9, 0xEA02E9,
                  0x1A06C5, 0x9A0709, 0x5A0049, 0xDA1CE9, 0x3A0644, 0xBA0B09, 0x7A1E29, 0xFA0089]


def masked(f, s, d, m):
    return (f(s, d) & m) | (d & n(m))


def arr(name, values, ctype='uint32_t', per_line=8, fmt='0x{:06X}u'):
    vals = [fmt.format(int(v)) for v in values]
    lines = ['    ' + ', '.join(vals[i:i + per_line]) + ',' for i in range(0, len(vals), per_line)]
    return f'const {ctype} {name}[] = {{\n' + '\n'.join(lines) + '\n};'


out = ['// Written by win_raster_reference.py: do not edit.',
       f'constexpr int kRefWidth = {W}, kRefHeight = {H};',
       f'constexpr uint32_t kRefPen = 0x{int(P):06X}u;  // pixel order',
       f'constexpr uint32_t kRefMask = 0x{int(MASK):06X}u;  // pixel order',
       arr('kRefDst', D), arr('kRefSrc', S),
       arr('kRefTernary', TERNARY), arr('kRefMaskedTernary', MASKED_TERNARY)]

out.append('// Two-operand code c + 1 with pen kRefPen over kRefDst.')
out.append(arr('kRefRop2', np.concatenate([ROP2[c](P, D) for c in range(16)])))
out.append('// Function k with source kRefSrc over kRefDst, unmasked.')
out.append(arr('kRefFunc', np.concatenate([FUNC[k](S, D) for k in range(16)])))
out.append('// Function k through brush kRefPen as the mask: (f(S, D) AND P) OR (D AND NOT P).')
out.append(arr('kRefFuncMaskedByPen', np.concatenate([masked(FUNC[k], S, D, P) for k in range(16)])))

# Drawing colour kRefPen by function k through mask m (0 none, 1 kRefMask,
# 2..4 channels 1..3): what a masked primitive leaves.
prim = []
for mi in range(5):
    for k in range(16):
        if mi == 0:
            prim.append(FUNC[k](P, D))
            continue
        m = MASK if mi == 1 else CHANNEL[mi - 2]
        prim.append(FUNC[k](P, D) if k in UNMASKABLE else masked(FUNC[k], P, D, m))
out.append('// Colour kRefPen drawn by function k through mask set i (none, kRefMask,')
out.append('// channel 1, 2, 3), at [(i * 16 + k) * kRefWidth * kRefHeight].')
out.append(arr('kRefPrimitive', np.concatenate(prim)))
blt = []
for mi in range(5):
    for k in range(16):
        if mi == 0:
            blt.append(FUNC[k](S, D))
            continue
        m = MASK if mi == 1 else CHANNEL[mi - 2]
        blt.append(masked(FUNC[k], S, D, m))
out.append('// Source kRefSrc transferred by function k through mask set i.')
out.append(arr('kRefTransfer', np.concatenate(blt)))

# ---- Fills ---------------------------------------------------------------
FW, FH = 40, 30
POLYS = [
    [(3, 2), (31, 5), (13, 25)],                                   # triangle
    [(20, 1), (26, 28), (4, 9), (36, 9), (13, 27)],                # pentagram: even-odd hole
    [(2, 2), (37, 2), (37, 27), (30, 27), (30, 8), (9, 8), (9, 27), (2, 27)],  # concave
    [(-10, -5), (50, 12), (-3, 40)],                               # past the edges
    [(5, 5), (35, 5), (35, 25), (5, 25), (5, 10), (30, 10), (30, 20), (10, 20), (10, 5)],  # overlapping
    [(1, 28), (39, 1), (39, 29)],                                  # steep and shallow edges
]
ys, xs = np.mgrid[0:FH, 0:FW]
centres = np.column_stack([xs.ravel() + 0.5, ys.ravel() + 0.5])
out.append(f'constexpr int kFillWidth = {FW}, kFillHeight = {FH};')
out.append('struct FillCase { std::vector<RasterPoint> points; const char *rows[%d]; };' % FH)
out.append('const FillCase kFillCases[] = {')
for poly in POLYS:
    # No pixel centre may lie on an edge: there the rule leaves the answer open.
    for (ax, ay), (bx, by) in zip(poly, poly[1:] + poly[:1]):
        for y in range(max(min(ay, by), 0), min(max(ay, by), FH)):
            x = ax + (y + 0.5 - ay) * (bx - ax) / (by - ay)
            assert not 0 <= x <= FW or abs((x - 0.5) - round(x - 0.5)) > 1e-9, (poly, y)
    path = Path(poly + [poly[0]], closed=True)
    inside = path.contains_points(centres).reshape(FH, FW)
    pts = ', '.join(f'{{{x}, {y}}}' for x, y in poly)
    rows = ',\n      '.join('"' + ''.join('#' if v else '.' for v in r) + '"' for r in inside)
    out.append(f'    {{{{{pts}}},\n     {{{rows}}}}},')
out.append('};')

# ---- Wide strokes ----------------------------------------------------------
SW, SH = 40, 30
STROKES = [
    (2, [(5, 5), (30, 5)]),
    (3, [(5, 5), (30, 20)]),
    (5, [(4, 25), (20, 4), (35, 25)]),
    (8, [(8, 8), (30, 12), (12, 22), (8, 8)]),
    (4, [(20, 15), (20, 15)]),
    (7, [(-5, 3), (45, 27)]),
]


def seg_dist(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    ll = dx * dx + dy * dy
    if ll == 0:
        return np.hypot(px - ax, py - ay)
    t = np.clip(((px - ax) * dx + (py - ay) * dy) / ll, 0, 1)
    return np.hypot(px - (ax + t * dx), py - (ay + t * dy))


out.append(f'constexpr int kStrokeWidth = {SW}, kStrokeHeight = {SH};')
out.append('struct StrokeCase { int width; std::vector<RasterPoint> points; const char *rows[%d]; };' % SH)
out.append('const StrokeCase kStrokeCases[] = {')
ys, xs = np.mgrid[0:SH, 0:SW].astype(float)
for width, pts in STROKES:
    shift = 0.5 if width % 2 == 0 else 0.0
    r = width / 2.0
    inside = np.zeros((SH, SW), bool)
    segs = list(zip(pts, pts[1:])) if len(pts) > 1 else [(pts[0], pts[0])]
    for (ax, ay), (bx, by) in segs:
        inside |= seg_dist(xs, ys, ax - shift, ay - shift, bx - shift, by - shift) <= r + 1e-9
    ptxt = ', '.join(f'{{{x}, {y}}}' for x, y in pts)
    rows = ',\n      '.join('"' + ''.join('#' if v else '.' for v in row) + '"' for row in inside)
    out.append(f'    {{{width}, {{{ptxt}}},\n     {{{rows}}}}},')
out.append('};')

print('\n'.join(out))
