#!/usr/bin/env python3
"""Writes gr_z_fill_reference_table.inc: a texture mapped with perspective
onto a quadrilateral by the Z device's polygon fill, the reference of
gr_z_fill_test.cpp.

The fill is worked here with numpy float32 scalars, one rounding per
operation as the device does it: per edge the crossing x, and the weighted
coordinates u w, v w and the weight w with their changes per line; per span
the changes per pixel (the difference in float, the division in double);
per pixel s = (u w) / w and t = (v w) / w, sampled at the nearest texel
(trunc(s + 0.5)) or blended from the four around (trunc(s), trunc(t)).
Coordinates at or past the last texel take the last one.

Run from this folder after changing the cases:
    /usr/bin/python3 gr_z_fill_reference.py > gr_z_fill_reference_table.inc
"""

import numpy as np

F = np.float32
X_SIZE = 640
TEX_W, TEX_H = 8, 6
# The quadrilateral: a square seen in perspective, its far side (w = 0.5)
# at the top, texture coordinates reaching the pattern's width and height.
QX = [10, 50, 41, 19]
QY = [5, 5, 35, 35]
QU = [0.0, 8.0, 8.0, 0.0]
QV = [0.0, 0.0, 6.0, 6.0]
QW = [1.0, 1.0, 0.5, 0.5]
BOX = (8, 3, 46, 35)  # x0, y0, width, height of the compared region

rng = np.random.default_rng(20261219)
TEX1 = rng.integers(1, 256, size=(TEX_H, TEX_W), dtype=np.uint8)
TEX3 = rng.integers(0, 256, size=(TEX_H, TEX_W, 3), dtype=np.uint8)


def edges():
    out = []
    n = len(QX)
    ymin = min(QY)
    for i in range(n):
        j = (i + 1) % n
        if QY[i] == QY[j]:
            continue
        a, b = (i, j) if QY[i] < QY[j] else (j, i)
        dy = F(QY[b] - QY[a])
        wa, wb = F(QW[a]), F(QW[b])
        ua, ub = F(QU[a]) * wa, F(QU[b]) * wb
        va, vb = F(QV[a]) * wa, F(QV[b]) * wb
        out.append({
            'start': QY[a] - ymin, 'end': QY[b] - ymin,
            'x': F(QX[a]), 'dx': F(QX[b] - QX[a]) / dy,
            'a': [ua, va, wa], 'd': [(ub - ua) / dy, (vb - va) / dy, (wb - wa) / dy],
        })
    return out


def index(f, size):
    if not f >= 0:
        return 0
    if f >= F(size - 1):
        return size - 1
    return int(f)


def sample(tex, s, t, interp):
    if not interp:
        return tex[index(t + F(0.5), TEX_H), index(s + F(0.5), TEX_W)]
    s = s if s >= 0 else F(0)
    t = t if t >= 0 else F(0)
    fx = F(0) if s > F(TEX_W - 1) else s - np.trunc(s)
    fy = F(0) if t > F(TEX_H - 1) else t - np.trunc(t)
    c, r = index(s, TEX_W), index(t, TEX_H)
    one = F(1)

    def row(rr):
        lo = tex[rr, c].astype(np.float32)
        if fx != 0:
            lo = (one - fx) * lo + fx * tex[rr, c + 1].astype(np.float32)
        return lo

    value = row(r)
    if fy != 0:
        value = (one - fy) * value + fy * row(r + 1)
    return np.minimum(np.trunc(value + F(0.5)), 255).astype(np.uint8)


def fill(tex, interp):
    picture = np.zeros((BOX[3], BOX[2]) + tex.shape[2:], dtype=np.uint8)
    es = edges()
    ymin, ymax = min(QY), max(QY)
    active = []
    for k in range(ymax - ymin):
        for e in sorted((e for e in es if e['start'] == k), key=lambda e: (e['x'], e['dx'])):
            pos = 0
            while pos < len(active) and (active[pos]['x'] < e['x'] or
                                         (active[pos]['x'] == e['x'] and active[pos]['dx'] < e['dx'])):
                pos += 1
            active.insert(pos, e)
        y = ymin + k
        for p in range(0, len(active) - 1, 2):
            L, R = active[p], active[p + 1]
            xl = max(int(np.ceil(L['x'])), 0)
            xr = min(int(np.floor(R['x'])), X_SIZE - 1)
            if xr < xl:
                continue
            width = R['x'] - L['x']
            flat = width < F(0.0001) or xl == xr
            offset = F(xl) - L['x']
            step = [F(0) if flat else F(np.float64(R['a'][q] - L['a'][q]) / np.float64(width)) for q in range(3)]
            value = [L['a'][q] if flat else L['a'][q] + step[q] * offset for q in range(3)]
            for x in range(xl, xr + 1):
                s, t = value[0] / value[2], value[1] / value[2]
                picture[y - BOX[1], x - BOX[0]] = sample(tex, s, t, interp)
                value = [value[q] + step[q] for q in range(3)]
        kept = []
        for e in active:
            if e['end'] == k + 1:
                continue
            e['x'] = e['x'] + e['dx']
            e['a'] = [e['a'][q] + e['d'][q] for q in range(3)]
            kept.append(e)
        kept.sort(key=lambda e: e['x'])  # stable: the device's backward moves
        active = kept
    return picture


def table(name, values):
    flat = values.reshape(-1)
    lines = [', '.join(str(int(v)) for v in flat[i:i + 24]) for i in range(0, len(flat), 24)]
    return 'const UCHAR %s[] = {\n    %s};\n' % (name, ',\n    '.join(lines))


def floats(name, values):
    return 'const float %s[] = {%s};\n' % (name, ', '.join(repr(float(v)) + 'f' for v in values))


def ints(name, values):
    return 'const int %s[] = {%s};\n' % (name, ', '.join(str(v) for v in values))


print('// Written by gr_z_fill_reference.py: do not edit.')
print('// The texture (rows bottom-up), the quadrilateral and, in the box')
print('// x0, y0, width, height, the pixels the fill draws (rows bottom-up).')
print('constexpr int kTexWidth = %d, kTexHeight = %d;' % (TEX_W, TEX_H))
print(ints('kQuadX', QX) + ints('kQuadY', QY), end='')
print(floats('kQuadU', QU) + floats('kQuadV', QV) + floats('kQuadInvW', QW), end='')
print(ints('kBox', BOX), end='')
print(table('kTexture1', TEX1) + table('kTexture3', TEX3), end='')
print(table('kNearest1', fill(TEX1, False)), end='')
print(table('kBilinear1', fill(TEX1, True)), end='')
print(table('kNearest3', fill(TEX3, False)), end='')
print(table('kBilinear3', fill(TEX3, True)), end='')
