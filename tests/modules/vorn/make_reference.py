#!/usr/bin/python3
"""Writes vorn_reference.inc: inputs and numpy/scipy/shapely reference results
for the jix_vorn tests. Run: python3 make_reference.py > vorn_reference.inc"""
import numpy as np
from shapely.geometry import Point, Polygon

rng = np.random.default_rng(55)
K = 57.29577866666166
out = []


def arr(name, a, ctype):
    a = np.asarray(a).ravel()
    if ctype in ('float', 'double'):
        body = ', '.join(repr(float(v)) for v in a)
    else:
        body = ', '.join(str(int(v)) for v in a)
    out.append(f'const std::vector<{ctype}> {name} = {{{body}}};')


def scalar(name, v, ctype):
    out.append(f'constexpr {ctype} {name} = {v!r};')


# ---- terrain measures ------------------------------------------------------------
def design(kx, ky):
    dy, dx = np.mgrid[-(ky // 2):(ky - 1) // 2 + 1, -(kx // 2):(kx - 1) // 2 + 1]
    dx = dx.ravel().astype(float)
    dy = dy.ravel().astype(float)
    return np.stack([dx * dx, dy * dy, dx * dy, dx, dy, np.ones_like(dx)], axis=1)


def planes_from(c, s, L):
    c0, c1, c2, c3, c4 = c[:5]
    p = c3 * c3 + c4 * c4
    H = c0 * c3 ** 2 + c1 * c4 ** 2 + c2 * c3 * c4
    W = c0 * c4 ** 2 + c1 * c3 ** 2 - c2 * c3 * c4
    t = np.sqrt((c0 - c1) ** 2 + c2 ** 2)
    slope = np.arctan(np.sqrt(p)) * K
    aspect = np.arctan2(c3, -c4) * K + (180.0 if (c3 != 0 or c4 != 0) else 0.0)
    S, A = slope / K, aspect / K
    shade = max(0.0, np.cos(A) * np.sin(S) * L[1] + np.sin(A) * np.sin(S) * L[0] + np.cos(S) * L[2])
    flat = p < 1e-5
    prof = 0 if flat else -200 * H / ((p + 1) ** 1.5 * p)
    plan = 0 if flat else 200 * W / p ** 1.5
    lon = 0 if flat else (H / p) * -2 * s
    cro = 0 if flat else (W / p) * -2 * s
    return [slope, aspect, shade, prof, plan, lon, cro, (-c0 - c1 - t) * s, (t - (c0 + c1)) * s]


def topo(z, kx, ky, s, L):
    nl, ns = z.shape
    A = design(kx, ky)
    zp = np.pad(z, ((ky // 2, (ky - 1) // 2), (kx // 2, (kx - 1) // 2)), mode='edge')
    res = np.zeros((10, nl, ns))
    for y in range(nl):
        for x in range(ns):
            win = zp[y:y + ky, x:x + kx].ravel()
            c, *_ = np.linalg.lstsq(A, win, rcond=None)
            res[:9, y, x] = planes_from(c, s, L)
            res[9, y, x] = np.abs(A @ c - win).sum()
    return res


kx = ky = 5
A = design(kx, ky)
M = np.linalg.inv(A.T @ A)
arr('kTopoM', M, 'double')
for j in range(5):
    arr(f'kTopoX{j}', A[:, j], 'float')
L = np.array([0.3, -0.5, 0.8])
arr('kTopoLight', L, 'float')
s = 100.0
scalar('kTopoScale', s, 'float')
# A quadratic surface with known coefficients: the fit at an interior pixel
# is exact; the planes come from the coefficients alone.
ns, nl = 12, 10
qa, qb, qc, qd, qe, qf = 0.02, -0.015, 0.01, 0.3, -0.2, 50.0
yy, xx = np.mgrid[0:nl, 0:ns].astype(float)
zq = qa * xx * xx + qb * yy * yy + qc * xx * yy + qd * xx + qe * yy + qf
arr('kQuadZ', zq.astype(np.float32), 'float')
qexp = np.zeros((9, nl, ns))
for y in range(nl):
    for x in range(ns):
        c = [qa, qb, qc, 2 * qa * x + qc * y + qd, 2 * qb * y + qc * x + qe]
        qexp[:, y, x] = planes_from(c, s, L)
arr('kQuadPlanes', qexp, 'double')
scalar('kQuadNs', ns, 'int')
scalar('kQuadNl', nl, 'int')
# A random elevation model against least-squares fits of the clamped windows.
zr = (rng.random((nl, ns)) * 20 + 100).astype(np.float32)
arr('kDemZ', zr, 'float')
arr('kDemPlanes', topo(zr.astype(float), kx, ky, s, L), 'double')

# ---- texture statistics -----------------------------------------------------------
cols, rows, tkx, tky, nbins = 9, 7, 3, 5, 4
img = np.round(rng.random((rows, cols)) * 10, 1)
img[2:7, 3:6] = 4.0  # one window of equal values
arr('kTexImage', img, 'double')
scalar('kTexCols', cols, 'int')
scalar('kTexRows', rows, 'int')
scalar('kTexKx', tkx, 'int')
scalar('kTexKy', tky, 'int')
scalar('kTexBins', nbins, 'int')
tex = np.zeros((5, rows, cols))
n = tkx * tky
for y in range(tky // 2, rows - tky // 2):
    for x in range(tkx // 2, cols - tkx // 2):
        w = img[y - tky // 2:y + tky // 2 + 1, x - tkx // 2:x + tkx // 2 + 1].ravel()
        mean = w.mean()
        var = w.var(ddof=1)
        ent = 0.0
        if w.min() != w.max():
            # HISTOGRAM(values, NBINS=nbins): bins of (max - min)/(nbins - 1).
            bs = (w.max() - w.min()) / (nbins - 1)
            b = np.clip(np.floor((w - w.min()) / bs).astype(int), 0, nbins - 1)
            cnt = np.bincount(b, minlength=nbins)
            pb = cnt[cnt > 0] / nbins
            ent = -(pb * np.log(pb)).sum()
        sk = 0.0
        if var != 0:
            sk = ((w - mean) ** 3).sum() / (np.sqrt(var) ** 3 * n)
        tex[:, y, x] = [w.max() - w.min(), mean, var, ent, sk]
arr('kTexPlanes', tex, 'double')

# ---- resize ---------------------------------------------------------------------
R, C, F, Q, Kr = 3, 10, 2.5, 4, 4
src = rng.integers(0, 200, size=(R, C))
roww = np.array([0.5, 1.0, 0.25])
arr('kResizeSrc', src, 'int32_t')
arr('kResizeRowW', roww, 'double')
res = []
for k in range(Kr):
    pos = k * F
    t = int(np.floor(pos))
    acc = 0.0
    for r in range(R):
        row = 0.0
        for col in range(t, min(t + Q, C)):
            cover = max(0.0, min(col + 1, pos + F) - max(col, pos))
            row += cover / F * src[r, col]
        acc += roww[r] * row
    res.append(acc)
arr('kResizeExpected', res, 'double')

# ---- autocorrelation --------------------------------------------------------------
ans, anl = 5, 4
aimg = np.array([[1, 2, 0, 4, 5], [2, 9, 3, 1, 0], [7, 0, 2, 2, 8], [3, 3, 6, 1, 4]], dtype=float)
arr('kAcImage', aimg, 'double')
mask = np.ones(9, dtype=int)
mask[4] = 0
valid = aimg[aimg != 9]  # 9 is the no-data value
Nv, mv, sdv = float(valid.size), valid.mean(), valid.std(ddof=1)
scalar('kAcN', Nv, 'double')
scalar('kAcMean', mv, 'double')
scalar('kAcSd', sdv, 'double')


def autocorr(nlag_signed, local):
    nlag = abs(nlag_signed)
    cnt = np.zeros(4 * nlag)
    mom = np.zeros(4 * nlag)
    pr = np.zeros(2 * nlag)
    ind = np.zeros((3 * nlag, anl, ans))
    for x in range(ans):
        for y in range(anl):
            v = aimg[y, x]
            if v == 9:
                continue
            d = v - mv
            zv = d / sdv
            nb = []
            for L_ in range(1, nlag + 1):
                k = L_ - 1
                cnt[4 * k + 3] += 1
                here = []
                for dx in (-L_, 0, L_):
                    for dy in (-L_, 0, L_):
                        if not mask[4 + dy // L_ + 3 * (dx // L_)]:
                            continue
                        xx, yy = x + dx, y + dy
                        if 0 <= xx < ans and 0 <= yy < anl and aimg[yy, xx] != 9:
                            here.append((dx, dy, aimg[yy, xx]))
                nb = nb + here if nlag_signed < 0 else here
                n_ = len(nb)
                if local:
                    zw = [(w - mv) / sdv for _, _, w in nb]
                    SI = sum(z * zv for z in zw)
                    SC = sum((zv - z) ** 2 for z in zw)
                    SG = sum(zw)
                    ind[k, y, x] = SI
                    ind[nlag + k, y, x] = SC
                    ind[2 * nlag + k, y, x] = SG / np.sqrt(((Nv - 1) - n_) * n_ / (Nv - 2))
                else:
                    for dx, dy, w in here:
                        if dy > 0 or (dy == 0 and dx > 0):
                            pr[2 * k] += 2 * (w - mv) * d
                            pr[2 * k + 1] += 2 * (v - w) ** 2
                    mom[4 * k:4 * k + 4] += [d, d * d, d ** 3, d ** 4]
                    cnt[4 * k] += n_
                    cnt[4 * k + 2] += 4 * n_ * n_
    return cnt, mom, pr, ind


for name, lag in (('Plain', 2), ('Cumulative', -2)):
    cnt, mom, pr, _ = autocorr(lag, False)
    arr(f'kAcGlobal{name}Counts', cnt, 'double')
    arr(f'kAcGlobal{name}Moments', mom, 'double')
    arr(f'kAcGlobal{name}Pairs', pr, 'double')
    cnt, _, _, ind = autocorr(lag, True)
    arr(f'kAcLocal{name}Counts', cnt, 'double')
    arr(f'kAcLocal{name}Planes', ind, 'double')

# ---- point in polygon ---------------------------------------------------------------
polys = [
    [(0, 0), (4, 0), (4, 4), (2, 1.5), (0, 4)],
    [(0, 0), (6, 0), (6, 1), (1, 1), (1, 2), (6, 2), (6, 3), (0, 3)],
    [(1, 0), (2.2, 2.7), (5, 3), (2.6, 4.1), (3.4, 7), (1, 4.8), (-1.5, 6.3), (-0.4, 3.6), (-3, 2.4), (0.1, 2.1)],
]
pts, poly_ix, inside = [], [], []
for i, pl in enumerate(polys):
    P = Polygon(pl)
    minx, miny, maxx, maxy = P.bounds
    got = 0
    while got < 60:
        x, y = rng.uniform(minx - 0.5, maxx + 0.5), rng.uniform(miny - 0.5, maxy + 0.5)
        if P.exterior.distance(Point(x, y)) < 1e-6:
            continue
        pts.append((x, y))
        poly_ix.append(i)
        inside.append(1 if P.contains(Point(x, y)) else 0)
        got += 1
for i, pl in enumerate(polys):
    arr(f'kPolygon{i}', np.array(pl, dtype=float), 'double')
arr('kPipPoints', np.array(pts), 'double')
arr('kPipPolygon', poly_ix, 'int')
arr('kPipInside', inside, 'int')

print('// Generated by make_reference.py (numpy, shapely); do not edit.')
print('\n'.join(out))
