"""Checks the clipping engine's results against GEOS (python3-shapely).

Input: a file of cases written by the engine test, one block per case:
  case <name> <op>          (op: 0 difference, 1 intersection, 2 xor, 3 union)
  S <x y x y ...>           one line per subject ring
  C <x y x y ...>           one line per clip ring
  R <hole> <x y x y ...>    one line per result contour
  end
Each operand is the even-odd region of its rings. Prints each failure and
exits nonzero when there is one.
"""
import sys

from shapely.geometry import Polygon
from shapely.ops import unary_union
from shapely.validation import make_valid


def ring(vals):
    pts = list(zip(vals[0::2], vals[1::2]))
    return pts


def signed_area(pts):
    s = 0.0
    for i in range(len(pts)):
        x0, y0 = pts[i]
        x1, y1 = pts[(i + 1) % len(pts)]
        s += x0 * y1 - x1 * y0
    return s / 2


def region(rings):
    g = Polygon()
    for r in rings:
        if len(r) < 3:
            continue
        p = make_valid(Polygon(r))
        g = g.symmetric_difference(p)
    return g


def main(path):
    failures = 0
    cases = 0
    block = None
    for line in open(path):
        f = line.split()
        if not f:
            continue
        if f[0] == "case":
            block = {"name": f[1], "op": int(f[2]), "S": [], "C": [], "R": []}
        elif f[0] in ("S", "C"):
            block[f[0]].append(ring([float(v) for v in f[1:]]))
        elif f[0] == "R":
            block["R"].append((int(f[1]), ring([float(v) for v in f[2:]])))
        elif f[0] == "end":
            cases += 1
            failures += check(block)
    print(f"{cases} cases, {failures} failures")
    return 1 if failures or cases == 0 else 0


def check(b):
    a, c = region(b["S"]), region(b["C"])
    op = b["op"]
    want = [a.difference(c), a.intersection(c), a.symmetric_difference(c), a.union(c)][op]
    got = region([r for _, r in b["R"]])
    scale = max(a.area + c.area, 1e-300)
    bad = []
    # GEOS is not always robust on near-degenerate overlays: take the
    # smaller of the two orders.
    err = min(got.symmetric_difference(want).area, want.symmetric_difference(got).area)
    if err > 1e-9 * scale:
        bad.append(f"area of symmetric difference {err} (operands {scale})")
    rings = [(h, r, Polygon(r)) for h, r in b["R"]]
    for i, (h, r, p) in enumerate(rings):
        sa = signed_area(r)
        if h == 0 and not sa < 0:
            bad.append(f"external contour {i} is not clockwise ({sa})")
        if h == 1 and not sa > 0:
            bad.append(f"hole {i} is not counter-clockwise ({sa})")
        # A hole lies inside an odd number of the other contours.
        if p.area == 0:
            continue
        p = make_valid(p)
        depth = sum(1 for j, (_, _, q) in enumerate(rings)
                    if j != i and q.area > p.area and make_valid(q).buffer(1e-9 * scale).covers(p))
        if depth % 2 != h:
            bad.append(f"contour {i} has hole flag {h} at nesting depth {depth}")
    holes = sum(abs(signed_area(r)) for h, r in b["R"] if h == 1)
    geoms = getattr(want, "geoms", [want])
    want_holes = sum(Polygon(i).area for g in geoms if g.geom_type == "Polygon" for i in g.interiors)
    # A hole that meets its external contour in two points (an exclusive-or
    # result runs around one at every pair of crossings) is several polygons
    # without interiors in GEOS; there the nesting check above is the test.
    simple = all(p.is_valid for _, _, p in rings) and not any(
        rings[i][2].exterior.intersects(rings[j][2].exterior)
        for i in range(len(rings)) for j in range(i + 1, len(rings)))
    if simple and abs(holes - want_holes) > 1e-9 * scale:
        bad.append(f"hole area {holes}, shapely's interiors {want_holes}")
    for m in bad:
        print(f"{b['name']} op {op}: {m}")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
