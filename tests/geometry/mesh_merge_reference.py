#!/usr/bin/env python3
"""Writes mesh_merge_reference_table.inc: small random meshes cleaned by a
numpy transcription of MESH_VALIDATE and MESH_MERGE, the reference of
mesh_merge_test.cpp.

Run from this folder after changing the cases:
    /usr/bin/python3 mesh_merge_reference.py > mesh_merge_reference_table.inc

The polygons are split into fan triangles {i1, ij, ij+1}; a triangle with an
index outside its own list's vertices is dropped (the second list's indices
are then moved past the first mesh's vertices); with REMOVE_NAN one on a
non-finite vertex is dropped; the used vertices are packed by first use in
index order, a vertex whose coordinates all lie within the tolerance of an
earlier packed one (float32 differences) taking that one's index; then the
triangles are keyed by their sorted index triple, of each set of equal keys
the last in list order is kept, and the kept ones are written in key order.
"""
import numpy as np

from mesh_lists import fan

rng = np.random.default_rng(134)


def clean(verts, conn, verts2, conn2, merging, combine, pack, remove_nan, tol):
    v = np.array(verts, dtype=np.float32).reshape(-1, 3)
    k1 = len(v)
    tris = [t for t in fan(conn) if all(0 <= i < k1 for i in t)]
    if merging:
        v2 = np.array(verts2, dtype=np.float32).reshape(-1, 3)
        tris += [tuple(i + k1 for i in t) for t in fan(conn2) if all(0 <= i < len(v2) for i in t)]
        v = np.concatenate([v, v2])
        pack = True
    pack = pack or combine
    if remove_nan:
        bad = ~np.all(np.isfinite(v), axis=1)
        tris = [t for t in tris if not any(bad[i] for i in t)]
    new_verts = None
    if pack:
        used = sorted({i for t in tris for i in t})
        index, packed = {}, []
        for i in used:
            same = None
            if combine:
                for j, p in enumerate(packed):
                    d = np.abs(v[i] - p).astype(np.float64)
                    if np.all(d <= tol):
                        same = j
                        break
            if same is None:
                index[i] = len(packed)
                packed.append(v[i])
            else:
                index[i] = same
        tris = [tuple(index[i] for i in t) for t in tris]
        new_verts = np.array(packed, dtype=np.float32).reshape(-1) if packed else np.zeros(3, np.float32)
    last = {}
    for t in tris:
        last[tuple(sorted(t, reverse=True))] = t
    kept = [last[k] for k in sorted(last)]
    out = [x for t in kept for x in (3,) + t] if kept else [-1]
    return len(kept), out, new_verts


def mesh(nv, npoly, bad=0, nan=0, dup=0, grid=None):
    if grid is None:
        v = rng.uniform(-2, 2, (nv, 3)).astype(np.float32)
    else:
        # Near-coincident vertices: grid points with small jitter.
        v = (rng.integers(0, grid, (nv, 3)) + rng.uniform(-0.04, 0.04, (nv, 3))).astype(np.float32)
    for i in rng.choice(nv, nan, replace=False):
        v[i, rng.integers(3)] = [np.nan, np.inf, -np.inf][rng.integers(3)]
    polys = []
    for _ in range(npoly):
        n = int(rng.integers(3, 6))
        polys.append(list(rng.choice(nv, n, replace=False)))
    for _ in range(dup):
        p = polys[rng.integers(len(polys))][:3]
        if rng.integers(2):
            p = p[::-1]
        polys.append([p[1], p[2], p[0]])
    for _ in range(bad):
        p = list(rng.choice(nv, 3, replace=False))
        p[rng.integers(3)] = [-1, nv, nv + 3][rng.integers(3)]
        polys.append(p)
    order = rng.permutation(len(polys))
    conn = []
    for k in order:
        conn += [len(polys[k])] + [int(i) for i in polys[k]]
    if rng.integers(2):
        conn.append(-1)
    return v.reshape(-1), conn


def flt(x):
    if np.isnan(x):
        return "kNaN"
    if np.isinf(x):
        return "kInf" if x > 0 else "-kInf"
    t = "%.9g" % x
    return t + (".0f" if t.lstrip("-").isdigit() else "f")


def emit(name, v, c, v2, c2, merging, combine, pack, remove_nan, tol):
    n, out, nv = clean(v, c, v2, c2, merging, combine, pack, remove_nan, tol)
    fv = lambda a: "{" + ", ".join(flt(x) for x in a) + "}"
    fi = lambda a: "{" + ", ".join(str(int(x)) for x in a) + "}"
    print("    {\"%s\", %s, %s, %s, %s, %d, %d, %d, %d, %r, %d, %s, %s}," % (
        name, fv(v), fi(c), fv(v2), fi(c2), merging, combine, pack, remove_nan, tol, n, fi(out),
        fv(nv) if nv is not None else "{}"))


print("// Written by mesh_merge_reference.py; do not edit.")
print("const MergeCase kMergeCases[] = {")
for k in range(4):
    v, c = mesh(12, 10, bad=2, dup=3)
    emit("validate plain %d" % k, v, c, [], [], 0, 0, 0, 0, 0.0)
    emit("validate packed %d" % k, v, c, [], [], 0, 0, 1, 0, 0.0)
for k in range(3):
    v, c = mesh(14, 10, bad=1, nan=2, dup=2)
    emit("remove nan %d" % k, v, c, [], [], 0, 0, 0, 1, 0.0)
    emit("remove nan packed %d" % k, v, c, [], [], 0, 0, 1, 1, 0.0)
    emit("nan kept %d" % k, v, c, [], [], 0, 0, 1, 0, 0.0)
for k in range(3):
    v, c = mesh(20, 12, dup=2, grid=3)
    emit("combine 0.1 %d" % k, v, c, [], [], 0, 1, 0, 0, 0.1)
    emit("combine 0.0 %d" % k, v, c, [], [], 0, 1, 0, 0, 0.0)
for k in range(3):
    v, c = mesh(10, 6, bad=1, dup=1, grid=3)
    v2, c2 = mesh(8, 5, bad=2, nan=1, grid=3)
    emit("merge %d" % k, v, c, v2, c2, 1, 0, 0, 0, 0.0)
    emit("merge combine %d" % k, v, c, v2, c2, 1, 1, 0, 1, 0.1)
v, c = mesh(9, 6)
emit("merge self combine", v, c, v, c, 1, 1, 0, 0, 0.0)
emit("merge self", v, c, v, c, 1, 0, 0, 0, 0.0)
print("};")
