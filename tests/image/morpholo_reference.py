#!/usr/bin/env python3
"""Writes morpholo_reference_table.inc: DILATE and ERODE results, binary and
grey, with and without VALUES, THRESHOLD and CONSTRAINED, on images of one,
two and three dimensions with structuring elements of several shapes and
origins.

Each result is computed here from the definitions: the region is the box of
points at which every structuring-element offset stays inside the image;
dilation scatters from the nonzero region points, erosion gathers at the
region points, everything else stays 0 (or BACKGROUND). Before a case is
written its result is checked against scipy.ndimage (binary_dilation,
binary_erosion, grey_dilation, grey_erosion with origin = origin - size // 2)
at the points whose every source lies in the region (dilation) or on the
region (erosion).

Run from this folder with Debian's python3-scipy and python3-numpy:
    /usr/bin/python3 morpholo_reference.py > morpholo_reference_table.inc
"""
import itertools

import numpy as np
from scipy import ndimage

rng = np.random.default_rng(103)
BYTE, INT, UINT, ULONG = 1, 2, 12, 13
cases = []


def jix_dims(a):
    return list(a.shape[::-1])


def region(shape, sshape, origin):
    """Per numpy axis (slowest first): (lo, hi) inclusive."""
    out = []
    for d, s, o in zip(shape, sshape, origin):
        out.append((max(o, 0), d - 1 - max(s - o - 1, 0)))
    return out


def offsets(st, origin):
    return [tuple(c[j] - origin[j] for j in range(st.ndim)) for c in zip(*np.nonzero(st))]


def region_points(reg):
    return itertools.product(*[range(lo, hi + 1) for lo, hi in reg])


def add_(p, o):
    return tuple(a + b for a, b in zip(p, o))


def dilate(img, st, origin, gray, values, constrained, background, threshold, bits):
    reg = region(img.shape, st.shape, origin)
    offs = offsets(st, origin)
    vals = [int(values[c]) for c in zip(*np.nonzero(st))] if values is not None else None
    if not gray:
        hits = np.zeros(img.shape, dtype=np.int64)
        if offs:
            for p in region_points(reg):
                if img[p]:
                    for o in offs:
                        hits[add_(p, o)] += 1
        return (hits > max(threshold, 0)).astype(np.int64) if threshold > 0 else (hits > 0).astype(np.int64)
    fill = background if constrained else 0
    out = np.full(img.shape, fill & 0xFFFFFFFF, dtype=np.int64)
    if offs:
        for p in region_points(reg):
            v = int(img[p])
            if constrained:
                if v == background:
                    continue
            elif v == 0:
                continue
            for i, o in enumerate(offs):
                q = add_(p, o)
                cand = (v + vals[i]) & 0xFFFFFFFF if vals else v
                if constrained and img[q] != background:
                    out[q] = img[q]
                else:
                    out[q] = max(out[q], cand)
    return out & ((1 << bits) - 1)


def erode(img, st, origin, gray, values, threshold, bits):
    reg = region(img.shape, st.shape, origin)
    offs = offsets(st, origin)
    vals = [int(values[c]) for c in zip(*np.nonzero(st))] if values is not None else None
    out = np.zeros(img.shape, dtype=np.int64)
    if not offs:
        return out
    for p in region_points(reg):
        got = [int(img[add_(p, o)]) for o in offs]
        if not gray:
            out[p] = 1 if sum(1 for g in got if g == 0) <= max(threshold, 0) else 0
        elif vals is None:
            out[p] = min(got)
        else:
            m = min(g - v for g, v in zip(got, vals))
            out[p] = m if m > 0 else 0
    return out & ((1 << bits) - 1)


def scipy_check(op, img, st, origin, gray, values, result):
    reg = region(img.shape, st.shape, origin)
    sorigin = [o - s // 2 for o, s in zip(origin, st.shape)]
    if op == 0:
        inner = [(lo + s - 1 - o, hi - o) for (lo, hi), s, o in zip(reg, st.shape, origin)]
    else:
        inner = reg
    if any(lo > hi for lo, hi in inner):
        return
    sl = tuple(slice(lo, hi + 1) for lo, hi in inner)
    fp = st != 0
    if not gray:
        f = ndimage.binary_dilation if op == 0 else ndimage.binary_erosion
        want = f(img != 0, structure=fp, origin=sorigin).astype(np.int64)
    elif op == 0:
        s = np.where(fp, values, 0).astype(float) if values is not None else None
        want = ndimage.grey_dilation(img.astype(float), footprint=fp, structure=s, origin=sorigin, mode="constant")
        want = np.maximum(want, 0).astype(np.int64)
    else:
        s = np.where(fp, values, 0).astype(float) if values is not None else None
        want = ndimage.grey_erosion(img.astype(float), footprint=fp, structure=s, origin=sorigin)
        want = np.maximum(want, 0).astype(np.int64)
    assert np.array_equal(want[sl], result[sl]), (op, img.shape, st.shape, origin, gray)


def case(op, img, st, origin=None, img_type=BYTE, gray=0, values=None, constrained=0, background=0, threshold=0,
         result_kw=0):
    given = origin is not None
    # JIX origins are given fastest dimension first; here per numpy axis
    if origin is None:
        origin = [s // 2 for s in st.shape]
    # numpy axes run slowest first; the structure's missing JIX dimensions are the slow ones
    st_full = st.reshape((1,) * (img.ndim - st.ndim) + st.shape)
    origin_full = [0] * (img.ndim - st.ndim) + list(origin)
    if not given:
        origin_full = [s // 2 for s in st_full.shape]
    grey = gray or values is not None or constrained
    bits = 8 if not grey or result_kw == 0 else 16 if result_kw == UINT else 32
    vals_full = values.reshape(st_full.shape) if values is not None else None
    if op == 0:
        res = dilate(img, st_full, origin_full, grey, vals_full, constrained, background, threshold, bits)
    else:
        res = erode(img, st_full, origin_full, grey, vals_full, threshold, bits)
    if not constrained and threshold <= 0 and st.any():
        scipy_check(op, img, st_full, origin_full, grey, vals_full, res)
    rtype = BYTE if not grey else (result_kw or BYTE)
    jo = list(origin)[::-1] if given else []
    cases.append(dict(op=op, img_type=img_type, gray=gray, constrained=constrained, background=background,
                      threshold=threshold, result_kw=result_kw, rtype=rtype, dims=jix_dims(img),
                      sdims=jix_dims(st), origin=jo, img=img.ravel(), st=st.ravel(),
                      values=values.ravel() if values is not None else np.array([]), want=res.ravel()))


def binary_image(shape, p=0.4):
    return (rng.random(shape) < p).astype(np.int64)


ones3 = np.ones((3, 3), dtype=np.int64)
cross = np.array([[0, 1, 0], [1, 1, 1], [0, 1, 0]])
# binary, 1-D to 3-D, default and given origins (numpy axis order)
for op in (0, 1):
    p = 0.3 if op == 0 else 0.7
    case(op, binary_image((12,), p), np.array([1, 1, 1]))
    case(op, binary_image((12,), p), np.array([1, 0, 1, 1]), origin=[0])
    case(op, binary_image((12,), p), np.array([1, 1, 1]), origin=[2])
    case(op, binary_image((9, 10), p), ones3)
    case(op, binary_image((9, 10), p), cross, origin=[0, 2])
    case(op, binary_image((9, 10), p), np.array([[1, 1, 0, 1], [0, 1, 1, 1]]))
    case(op, binary_image((9, 10), p), np.array([1, 1, 1]))  # a 1-D structure on a plane
    case(op, binary_image((5, 6, 7), p), np.ones((3, 3, 3), dtype=np.int64))
    case(op, binary_image((5, 6, 7), p), (rng.random((2, 3, 2)) < 0.6).astype(np.int64), origin=[1, 0, 1])
    case(op, binary_image((9, 10), p), np.zeros((3, 3), dtype=np.int64))
    # grey, without and with VALUES; INT images in UINT results
    img = rng.integers(0, 120, (9, 10))
    case(op, img, ones3, gray=1)
    case(op, img, cross, gray=1, origin=[2, 0])
    case(op, rng.integers(1, 200, (9, 10)), cross, values=rng.integers(0, 40, (3, 3)))
    case(op, rng.integers(0, 3000, (6, 7, 5)), np.ones((3, 2, 3), dtype=np.int64), img_type=INT, gray=1,
         result_kw=UINT)
    case(op, rng.integers(1, 60000, (13,)), np.array([1, 1, 0, 1]), img_type=ULONG, values=np.array([5, 9, 100, 2]),
         result_kw=ULONG)
    # THRESHOLD
    for t in (1, 2, 4):
        case(op, binary_image((9, 10), p), ones3, threshold=t)
# grey erosion where VALUES exceed the image: zeros
case(1, rng.integers(1, 20, (8, 8)), ones3, values=rng.integers(0, 30, (3, 3)))
# constrained dilation
for bg in (0, 5):
    img = np.full((9, 10), bg, dtype=np.int64)
    spots = rng.random(img.shape) < 0.2
    img[spots] = rng.integers(6, 90, int(spots.sum()))
    img[2, 3], img[6, 7], img[4, 4] = 30, 70, 12
    case(0, img, cross, img_type=UINT, constrained=1, background=bg, result_kw=UINT)
    case(0, img, ones3, img_type=UINT, constrained=1, background=bg, values=np.arange(9).reshape(3, 3))
# a structuring element of more than 255 points counts every hit
big = np.ones((17, 17), dtype=np.int64)
case(0, (rng.random((40, 40)) < 0.97).astype(np.int64), big, threshold=260)
case(1, np.pad(np.ones((18, 18), dtype=np.int64), 1), big, threshold=60)


def fmt(a):
    return ", ".join(str(int(x)) for x in a) if len(a) else "0"


print("// Generated by morpholo_reference.py (the definitions, checked against scipy.ndimage); do not edit.")
print("// {ERODE, image type, GRAY, CONSTRAINED, BACKGROUND, THRESHOLD, UINT/ULONG keyword (0: none), result type,")
print("//  dimension count, dims, Structure dimension count, its dims, origin count, origins, image, Structure,")
print("//  VALUES, expected}; origins and dims fastest dimension first.")
for i, c in enumerate(cases):
    print("const JIX_LONG64 kImg%d[] = {%s};" % (i, fmt(c["img"])))
    print("const JIX_LONG64 kSt%d[] = {%s};" % (i, fmt(c["st"])))
    if len(c["values"]):
        print("const JIX_LONG64 kVal%d[] = {%s};" % (i, fmt(c["values"])))
    print("const JIX_LONG64 kRes%d[] = {%s};" % (i, fmt(c["want"])))
print("const MorphCase kMorphCases[] = {")
for i, c in enumerate(cases):
    def three(v):
        v = list(v) + [1] * (3 - len(v))
        return "{" + ", ".join(str(x) for x in v) + "}"
    o = list(c["origin"]) + [0] * (3 - len(c["origin"]))
    vals = "kVal%d" % i if len(c["values"]) else "{}"
    print("    {%d, %d, %d, %d, %d, %d, %d, %d, %d, %s, %d, %s, %d, {%s}, kImg%d, kSt%d, %s, kRes%d}," % (
        c["op"], c["img_type"], c["gray"], c["constrained"], c["background"], c["threshold"], c["result_kw"],
        c["rtype"], len(c["dims"]), three(c["dims"]), len(c["sdims"]), three(c["sdims"]), len(c["origin"]),
        ", ".join(str(x) for x in o), i, i, vals, i))
print("};")
