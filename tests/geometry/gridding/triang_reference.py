#!/usr/bin/env python3
"""Writes triang_reference_table.inc: fixed point sets and their Delaunay
triangulations computed by scipy.spatial (Qhull), the reference of
triang_test.cpp.

Run from this folder after changing the point sets:
    /usr/bin/python3 triang_reference.py > triang_reference_table.inc

Planar sets: Delaunay simplices (each rotated to start at its smallest index,
counterclockwise), the ConvexHull vertices (counterclockwise, from the point of
least x) and the neighbour sets of vertex_neighbor_vertices.

The lattice sets, x = (7919 i mod 997) / 99.7 and y = (104729 i mod 991) /
99.1, are full of nearly collinear triples, on which Qhull's rounded
arithmetic may leave thin slivers along the hull out and keep an edge that is
not Delaunay. Their reference is Qhull's triangulation made exact, in
rational arithmetic on the doubles themselves: the slivers between its
boundary and the exact convex hull are filled in (points exactly on a hull
edge stay on the boundary), then every edge whose fourth point lies inside the
circle of the other three is flipped until none is. The script checks that
the result is the only Delaunay triangulation (no fourth point on such a
circle) and says in the table how far Qhull's was from it. Spherical sets:
longitudes and latitudes in degrees; the triangles are the facets of the
ConvexHull of the unit vectors (with the origin added for a cap, whose facets
through the origin are dropped and whose vertices next to it are the
boundary), as sorted index triples.
"""
import math
import random
from fractions import Fraction

import numpy as np
from scipy.spatial import ConvexHull, Delaunay


def planar(name, pts):
    pts = np.array(pts)
    tri = Delaunay(pts)
    out = []
    for s in tri.simplices:
        a, b, c = (int(v) for v in s)
        (ax, ay), (bx, by), (cx, cy) = pts[a], pts[b], pts[c]
        if (bx - ax) * (cy - ay) - (by - ay) * (cx - ax) < 0:
            b, c = c, b
        r = [a, b, c]
        k = r.index(min(r))
        out.append(tuple(r[k:] + r[:k]))
    hull = [int(v) for v in ConvexHull(pts).vertices]
    start = min(range(len(pts)), key=lambda i: (pts[i][0], pts[i][1]))
    k = hull.index(start)
    hull = hull[k:] + hull[:k]
    ptr, nb = tri.vertex_neighbor_vertices
    neighbours = [sorted(int(v) for v in nb[ptr[i]:ptr[i + 1]]) for i in range(len(pts))]
    emit_set(name, pts, sorted(out), hull, neighbours)


def planar_exact(name, pts):
    """The Delaunay triangulation of pts in exact arithmetic, from Qhull's."""
    n = len(pts)
    q = [(Fraction(x), Fraction(y)) for x, y in pts]

    def orient(a, b, c):  # > 0: a, b, c counterclockwise
        (ax, ay), (bx, by), (cx, cy) = q[a], q[b], q[c]
        return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax)

    def inside(a, b, c, d):  # > 0: d inside the circle of the counterclockwise a, b, c
        (ax, ay), (bx, by), (cx, cy) = ((q[v][0] - q[d][0], q[v][1] - q[d][1]) for v in (a, b, c))
        la, lb, lc = ax * ax + ay * ay, bx * bx + by * by, cx * cx + cy * cy
        return ax * (by * lc - lb * cy) - ay * (bx * lc - lb * cx) + la * (bx * cy - by * cx)

    qhull = Delaunay(np.array(pts))
    assert len(qhull.coplanar) == 0, name
    tris = set()
    for s in qhull.simplices:
        a, b, c = (int(v) for v in s)
        if orient(a, b, c) < 0:
            b, c = c, b
        assert orient(a, b, c) > 0, name
        tris.add((a, b, c))
    qhull_tris = set(tris)

    def edges_of(ts):
        out = {}
        for t in ts:
            for j in range(3):
                out[(t[j], t[(j + 1) % 3])] = t
        return out

    # The boundary of Qhull's triangulation, counterclockwise, and the exact
    # hull's corners; a boundary point strictly inside the hull starts a
    # sliver, closed off by ear clipping between the hull points around it.
    directed = edges_of(tris)
    after = {a: b for (a, b) in directed if (b, a) not in directed}
    start = min(range(n), key=lambda i: q[i])
    chain = [start]
    while after[chain[-1]] != start:
        chain.append(after[chain[-1]])
    order = sorted(range(n), key=lambda i: q[i])
    corners = []
    for seq in (order, order[::-1]):
        part = []
        for i in seq:
            while len(part) >= 2 and orient(part[-2], part[-1], i) <= 0:
                part.pop()
            part.append(i)
        corners += part[:-1]
    k = len(corners)

    def on_hull(p):
        return p in corners or any(
            orient(corners[i], corners[(i + 1) % k], p) == 0
            and min(q[corners[i]], q[corners[(i + 1) % k]]) < q[p] < max(q[corners[i]], q[corners[(i + 1) % k]])
            for i in range(k))

    slivers = 0
    marks = [i for i, p in enumerate(chain) if on_hull(p)] + [len(chain)]
    for m0, m1 in zip(marks, marks[1:]):
        a, b = chain[m0], chain[m1 % len(chain)]
        poly = [a, b] + chain[m0 + 1:m1][::-1]
        while len(poly) > 3:
            for j in range(len(poly)):
                u, v, w = poly[j - 1], poly[j], poly[(j + 1) % len(poly)]
                if orient(u, v, w) > 0 and not any(
                        orient(u, v, x) >= 0 and orient(v, w, x) >= 0 and orient(w, u, x) >= 0
                        for x in poly if x not in (u, v, w)):
                    tris.add((u, v, w))
                    slivers += 1
                    del poly[j]
                    break
            else:
                raise AssertionError(name + ": no ear")
        if len(poly) == 3:
            assert orient(*poly) > 0, name
            tris.add(tuple(poly))
            slivers += 1

    # Lawson's flips.
    flips = 0
    changed = True
    while changed:
        changed = False
        directed = edges_of(tris)
        for (a, b), t in directed.items():
            u = directed.get((b, a))
            if u is None or t not in tris or u not in tris:
                continue
            c = next(v for v in t if v not in (a, b))
            d = next(v for v in u if v not in (a, b))
            if inside(a, b, c, d) > 0:
                tris -= {t, u}
                tris |= {(c, a, d), (d, b, c)}
                flips += 1
                changed = True
                break
    directed = edges_of(tris)
    for (a, b), t in directed.items():
        u = directed.get((b, a))
        if u is not None:
            c = next(v for v in t if v not in (a, b))
            d = next(v for v in u if v not in (a, b))
            assert inside(a, b, c, d) < 0, name + ": four points on one circle"
    after = {a: b for (a, b) in directed if (b, a) not in directed}
    hull = [start]
    while after[hull[-1]] != start:
        hull.append(after[hull[-1]])
    assert all(on_hull(p) for p in hull), name
    assert len(tris) == 2 * n - len(hull) - 2, name

    def rotated(t):
        k = t.index(min(t))
        return tuple(t[k:] + t[:k])

    out = sorted(rotated(list(t)) for t in tris)
    neighbours = [set() for _ in range(n)]
    for a, b in directed:
        neighbours[a].add(b)
        neighbours[b].add(a)
    same = "the same as" if tris == qhull_tris else "differing from"
    print(f"// {name}: {same} Qhull's ({slivers} triangles added along the hull, {flips} edges flipped)")
    emit_set(name, pts, out, hull, [sorted(v) for v in neighbours])


def lattice(n):
    return [(((i * 7919) % 997) / 99.7, ((i * 104729) % 991) / 99.1) for i in range(n)]


def spherical(name, lonlat, cap):
    lonlat = np.array(lonlat)
    lon = np.radians(lonlat[:, 0])
    lat = np.radians(lonlat[:, 1])
    xyz = np.stack([np.cos(lon) * np.cos(lat), np.sin(lon) * np.cos(lat), np.sin(lat)], axis=1)
    n = len(xyz)
    if cap:
        xyz = np.vstack([xyz, [0.0, 0.0, 0.0]])
    hull = ConvexHull(xyz)
    tris, boundary = [], set()
    for s in hull.simplices:
        s = [int(v) for v in s]
        if n in s:
            boundary.update(v for v in s if v != n)
            continue
        tris.append(tuple(sorted(s)))
    emit_set(name, lonlat, sorted(tris), sorted(boundary), None)


def lit(v):
    return repr(float(v))


def emit_set(name, pts, tris, hull, neighbours):
    print(f"const double k{name}Points[][2] = {{")
    for x, y in pts:
        print(f"    {{{lit(x)}, {lit(y)}}},")
    print("};")
    print(f"const int k{name}Triangles[][3] = {{")
    for t in tris:
        print(f"    {{{t[0]}, {t[1]}, {t[2]}}},")
    print("};")
    if hull:
        print(f"const int k{name}Hull[] = {{{', '.join(str(v) for v in hull)}}};")
    if neighbours is not None:
        flat, offs = [], [0]
        for nb in neighbours:
            flat.extend(nb)
            offs.append(len(flat))
        print(f"const int k{name}NeighbourStart[] = {{{', '.join(str(v) for v in offs)}}};")
        print(f"const int k{name}Neighbours[] = {{{', '.join(str(v) for v in flat)}}};")
    print()


def main():
    print("// Generated by triang_reference.py; do not edit.")
    rng = random.Random(20240611)
    planar("Uniform", [(round(rng.random(), 6), round(rng.random(), 6)) for _ in range(40)])
    planar("Gauss", [(round(rng.gauss(0, 10), 5), round(rng.gauss(0, 3), 5)) for _ in range(500)])
    for n in (20, 50, 60, 100, 250, 600):
        planar_exact(f"Lattice{n}", lattice(n))
    full = []
    for _ in range(150):
        v = [rng.gauss(0, 1) for _ in range(3)]
        r = math.sqrt(sum(c * c for c in v))
        full.append((round(math.degrees(math.atan2(v[1], v[0])), 4), round(math.degrees(math.asin(v[2] / r)), 4)))
    spherical("Sphere", full, False)
    cap = [(round(rng.uniform(-180, 180), 4), round(math.degrees(math.asin(rng.uniform(0.3, 0.95))), 4))
           for _ in range(80)]
    spherical("Cap", cap, True)


main()
