#!/usr/bin/python3
"""Checks glyph triangles against their contours with shapely.

Input (argv[1]), per glyph:
  G <code> <size> <tolerance>
  C x y x y ...           one line per cleaned contour
  T x y x y x y ...       the triangles, three points each (may be empty)
  H                       (optional) the glyph's counters must stay empty
For each glyph the union area of the triangles must equal the even-odd area
of the contours within the tolerance; with H, no triangle may cover a point
inside any hole of the even-odd region. Prints "ok" or one line per failure.
"""
import sys

from shapely.geometry import Polygon
from shapely.ops import unary_union
from shapely.validation import make_valid


def even_odd(contours):
    region = None
    for pts in contours:
        if len(pts) < 3:
            continue
        poly = make_valid(Polygon(pts))
        if poly.is_empty:
            continue
        region = poly if region is None else region.symmetric_difference(poly)
    return region


def holes(geom):
    parts = getattr(geom, "geoms", [geom])
    for p in parts:
        for ring in getattr(p, "interiors", []):
            yield Polygon(ring)


def check(glyph, failures):
    code, size, tol = glyph["head"]
    region = even_odd(glyph["contours"])
    tris = [Polygon(t) for t in glyph["tris"] if Polygon(t).area > 0]
    covered = unary_union(tris) if tris else None
    a_region = region.area if region is not None else 0.0
    a_tris = covered.area if covered is not None else 0.0
    if abs(a_region - a_tris) > tol:
        failures.append("code %s size %s: contours %.4f triangles %.4f" % (code, size, a_region, a_tris))
    if glyph["holes"]:
        n = 0
        for h in holes(region):
            n += 1
            inside = h.representative_point()
            if covered is not None and covered.buffer(-1e-6).contains(inside):
                failures.append("code %s size %s: counter covered at %s" % (code, size, inside.wkt))
        if n == 0:
            failures.append("code %s size %s: no counter" % (code, size))


def main():
    glyphs = []
    for line in open(sys.argv[1]):
        f = line.split()
        if not f:
            continue
        if f[0] == "G":
            glyphs.append({"head": (f[1], f[2], float(f[3])), "contours": [], "tris": [], "holes": False})
        elif f[0] == "C":
            v = list(map(float, f[1:]))
            glyphs[-1]["contours"].append(list(zip(v[0::2], v[1::2])))
        elif f[0] == "T":
            v = list(map(float, f[1:]))
            pts = list(zip(v[0::2], v[1::2]))
            glyphs[-1]["tris"] = [pts[i:i + 3] for i in range(0, len(pts), 3)]
        elif f[0] == "H":
            glyphs[-1]["holes"] = True
    failures = []
    for g in glyphs:
        check(g, failures)
    print("\n".join(failures) if failures else "ok %d" % len(glyphs))


if __name__ == "__main__":
    main()
