#!/usr/bin/env python3
"""Writes mesh_smooth_reference_table.inc: meshes smoothed by a scipy.sparse
Laplacian iterated in float32, the reference of mesh_smooth_test.cpp.

Run from this folder after changing the cases:
    /usr/bin/python3 mesh_smooth_reference.py > mesh_smooth_reference_table.inc

The adjacency A holds each distinct polygon side once in both directions and
d is its row sum (the degree). A step is R = P + lambda (A P / d - P) for
free vertices; fixed vertices (FIXED_VERTICES, and with FIXED_EDGE_VERTICES
the ends of sides that only one polygon has) and vertices of degree 0 keep
their positions.
"""
import numpy as np
import scipy.sparse as sp
from scipy.spatial import ConvexHull

rng = np.random.default_rng(131)


def smooth(verts, conn, iterations, lam, fixed, fixed_edges):
    p = np.array(verts, dtype=np.float32).reshape(-1, 3)
    n = len(p)
    sides = {}
    i = 0
    while i < len(conn) and conn[i] != -1:
        k = conn[i]
        g = conn[i + 1:i + 1 + k]
        for m in range(k):
            e = (min(g[m], g[(m + 1) % k]), max(g[m], g[(m + 1) % k]))
            sides[e] = sides.get(e, 0) + 1
        i += k + 1
    keep = np.zeros(n, bool)
    keep[list(fixed)] = True
    if fixed_edges:
        for (a, b), c in sides.items():
            if c == 1:
                keep[a] = keep[b] = True
    rows = [a for a, b in sides] + [b for a, b in sides]
    cols = [b for a, b in sides] + [a for a, b in sides]
    adj = sp.csr_matrix((np.ones(len(rows), np.float32), (rows, cols)), shape=(n, n), dtype=np.float32)
    d = np.asarray(adj.sum(axis=1)).ravel().astype(np.float32)
    keep |= d == 0
    lam = np.float32(lam)
    for _ in range(iterations):
        mean = (adj @ p) / np.where(d == 0, 1, d)[:, None]
        r = (p + lam * (mean - p)).astype(np.float32)
        r[keep] = p[keep]
        p = r
    return p.reshape(-1)


def grid_mesh(nx, ny):
    x, y = np.meshgrid(np.arange(nx), np.arange(ny), indexing="xy")
    z = rng.normal(0, 0.3, x.shape)
    v = np.stack([x.ravel(), y.ravel(), z.ravel()], axis=1).astype(np.float32)
    conn = []
    for j in range(ny - 1):
        for i in range(nx - 1):
            a = j * nx + i
            if rng.integers(2):
                conn += [4, a, a + 1, a + 1 + nx, a + nx]
            else:
                conn += [3, a, a + 1, a + 1 + nx, 3, a, a + 1 + nx, a + nx]
    return v.ravel(), conn


def hull_mesh(n):
    p = rng.normal(size=(n, 3))
    p /= np.linalg.norm(p, axis=1)[:, None]
    p *= rng.uniform(0.8, 1.2, (n, 1))
    conn = []
    for s in ConvexHull(p).simplices:
        conn += [3] + [int(i) for i in s]
    return p.astype(np.float32).ravel(), conn


def fan_mesh(k):
    # One centre vertex with k distinct edges, more than a byte can count.
    t = np.linspace(0, 2 * np.pi, k, endpoint=False)
    rim = np.stack([np.cos(t), np.sin(t), rng.normal(0, 0.1, k)], axis=1)
    v = np.concatenate([[[0, 0, 1]], rim]).astype(np.float32)
    conn = []
    for i in range(k):
        conn += [3, 0, 1 + i, 1 + (i + 1) % k]
    return v.ravel(), conn


def flt(x):
    t = "%.9g" % x
    return t + (".0f" if t.lstrip("-").isdigit() else "f")


def emit(name, v, conn, iterations, lam, fixed, fixed_edges):
    r = smooth(v, conn, iterations, lam, fixed, fixed_edges)
    fv = lambda a: "{" + ", ".join(flt(x) for x in a) + "}"
    fi = lambda a: "{" + ", ".join(str(int(x)) for x in a) + "}"
    print("    {\"%s\", %s, %s, %d, %sf, %s, %d, %s}," % (name, fv(v), fi(conn), iterations, repr(float(lam)),
                                                    fi(fixed), fixed_edges, fv(r)))


print("// Written by mesh_smooth_reference.py; do not edit.")
print("const SmoothCase kSmoothCases[] = {")
v, c = grid_mesh(7, 6)
emit("grid", v, c, 20, 0.3, [], 0)
emit("grid open edges fixed", v, c, 20, 0.3, [], 1)
emit("grid some fixed", v, c, 7, 0.5, [3, 17, 20], 0)
v, c = hull_mesh(30)
emit("closed hull", v, c, 50, 0.05, [], 0)
emit("closed hull lambda 1", v, c, 3, 1.0, [0, 1], 1)
# A vertex that no polygon uses, at the end.
v = np.concatenate([v, [4.0, 5.0, 6.0]]).astype(np.float32)
emit("hull and a lone vertex", v, c, 5, 0.25, [], 0)
tri = np.array([0, 0, 0, 1, 0, 0, 0, 1, 0], np.float32)
emit("single triangle", tri, [3, 0, 1, 2], 1, 0.05, [], 0)
emit("single triangle 50 steps", tri, [3, 0, 1, 2], 50, 0.05, [], 0)
emit("single triangle open edges fixed", tri, [3, 0, 1, 2], 50, 0.05, [], 1)
tet = np.array([0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1], np.float32)
tet_faces = [3, 0, 2, 1, 3, 0, 1, 3, 3, 1, 2, 3, 3, 0, 3, 2]
emit("tetrahedron", tet, tet_faces, 10, 0.05, [], 0)
emit("tetrahedron one fixed", tet, tet_faces, 10, 0.5, [3], 0)
v, c = fan_mesh(300)
emit("fan of 300", v, c, 4, 0.5, [], 0)
emit("fan of 300 rim fixed", v, c, 4, 0.5, [], 1)
print("};")
