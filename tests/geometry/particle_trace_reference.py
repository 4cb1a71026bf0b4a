#!/usr/bin/env python3
"""Writes particle_trace_reference_table.inc: paths traced through small
vector fields by a numpy transcription of PARTICLE_TRACE, the reference of
particle_trace_test.cpp.

Run from this folder after changing the cases:
    /usr/bin/python3 particle_trace_reference.py > particle_trace_reference_table.inc

The field is sampled with scipy.ndimage.map_coordinates(order=1,
mode='nearest') and divided by the grid spacing. Each step is Heun's
p + h/2 (v + F(p + h v)), or fourth-order Runge-Kutta; with a tolerance the
step is accepted when |k4 - h F(new p)| / 6 is within it, and h becomes
h (0.9 tol / err)^(1/5) (at most the largest step; the largest step when err
is 0), a rejected step being retried from the same point. h starts as the
largest step over max(1, |v_i|). A path ends when a stage leaves the grid, h
falls below 0.1 (Runge-Kutta) or the step count reaches its limit; a path of
one vertex is dropped. Normals turn by n += tan(|curl . v / |v|| / 2) (dp x n)
with the curl of the trilinear interpolant of the point's cell.
"""
import numpy as np
from scipy.ndimage import map_coordinates

rng = np.random.default_rng(113)


class Field:
    def __init__(self, data, aniso):
        self.data = data  # shape (n0, n1, [n2,] c): index order x, y, z
        self.c = data.shape[-1]
        self.n = data.shape[:-1]
        self.inv = np.array([np.float32(1.0 / a) for a in aniso])

    def sample(self, q):
        coords = [[q[d]] for d in range(self.c)]
        v = np.array([map_coordinates(self.data[..., d], coords, order=1, mode="nearest")[0]
                      for d in range(self.c)]) * self.inv
        return np.concatenate([v, np.zeros(3 - self.c)])

    def inside(self, q):
        return all(0 <= q[d] <= self.n[d] - 1 for d in range(self.c))

    def curl(self, p):
        cell = np.floor(p).astype(int)
        f = p - cell
        g = 1 - f
        U, V, W = np.zeros(8), np.zeros(8), np.zeros(8)
        for b in range(8):
            idx = tuple(min(cell[d] + ((b >> d) & 1), self.n[d] - 1) for d in range(3))
            s = self.data[idx] * self.inv
            U[b], V[b], W[b] = s
        fx, fy, fz = f
        gx, gy, gz = g
        dwdy = ((W[7] - W[5]) * fx + (W[6] - W[4]) * gx) * fz + ((W[3] - W[1]) * fx + (W[2] - W[0]) * gx) * gz
        dvdz = ((V[7] - V[3]) * fx + (V[6] - V[2]) * gx) * fy + ((V[5] - V[1]) * fx + (V[4] - V[0]) * gx) * gy
        dudz = ((U[6] - U[2]) * gx + (U[7] - U[3]) * fx) * fy + ((U[4] - U[0]) * gx + (U[5] - U[1]) * fx) * gy
        dwdx = ((W[7] - W[6]) * fy + (W[5] - W[4]) * gy) * fz + ((W[3] - W[2]) * fy + (W[1] - W[0]) * gy) * gz
        dvdx = ((V[7] - V[6]) * fy + (V[5] - V[4]) * gy) * fz + ((V[3] - V[2]) * fy + (V[1] - V[0]) * gy) * gz
        dudy = ((U[6] - U[4]) * gx + (U[7] - U[5]) * fx) * fz + ((U[2] - U[0]) * gx + (U[3] - U[1]) * fx) * gz
        return np.array([dwdy - dvdz, dudz - dwdx, dvdx - dudy])


def trace(field, seeds, rk4=False, max_iter=200, max_step=1.0, tol=None, uniform=False, aniso=(1, 1, 1),
          normals=False, seed_normal=(0, 0, 1)):
    c = field.c
    verts, norms, conn = [], [], []
    for s in seeds:
        p = np.zeros(3)
        p[:c] = s
        if not all(0 <= p[d] <= (field.n[d] if d < c else 0) for d in range(3)):
            continue
        path, pnorm = [], []
        n = np.array(seed_normal, dtype=float)
        prev = p.copy()
        h = max_step
        rejected = False
        k = 0
        while max_iter > 0:
            if not rejected:
                path.append(p[:c] * np.array(aniso[:c]))
                pnorm.append(n.copy())
            v = field.sample(p)
            if normals and k > 0:
                w = field.curl(p)
                sp = np.linalg.norm(v)
                u = v / sp if sp else np.zeros(3)
                a = np.dot(w, u) / 2
                t = np.sqrt(1 / np.cos(a) ** 2 - 1)
                m = n + t * np.cross(p - prev, n)
                ln = np.linalg.norm(m)
                n = m / ln if ln else np.zeros(3)
                pnorm[-1] = n.copy()
            if tol is None or k == 0:
                h = max_step if uniform else max_step / max(1, *np.abs(v))
            if rk4:
                k1 = h * v
                q = p + k1 / 2
                if not field.inside(q):
                    break
                k2 = h * field.sample(q)
                q = p + k2 / 2
                if not field.inside(q):
                    break
                k3 = h * field.sample(q)
                q = p + k3
                if not field.inside(q):
                    break
                k4 = h * field.sample(q)
                nxt = p + k1 / 6 + k2 / 3 + k3 / 3 + k4 / 6
                if tol is not None:
                    if not field.inside(nxt):
                        break
                    err = np.linalg.norm(k4 - h * field.sample(nxt)) / 6
                    grown = h * (0.9 * tol / err) ** 0.2 if err > 0 else max_step
                    if err <= tol:
                        rejected = False
                        h = min(grown, max_step)
                    else:
                        nxt = p.copy()
                        h = grown
                        rejected = True
                if h < 0.1:
                    break
            else:
                q = p + h * v
                if not field.inside(q):
                    break
                nxt = p + h / 2 * (v + field.sample(q))
            if not field.inside(nxt):
                break
            # Positions are kept in single precision.
            prev, p = p, nxt.astype(np.float32).astype(float)
            k += 1
            if k >= max_iter:
                break
        if len(path) > 1:
            conn += [len(path)] + list(range(len(verts), len(verts) + len(path)))
            verts += path
            norms += pnorm
    return verts, conn, norms


def rotation(nx, ny, nz=None):
    cx, cy = (nx - 1) / 2, (ny - 1) / 2
    shape = (nx, ny) if nz is None else (nx, ny, nz)
    idx = np.indices(shape).astype(float)
    comps = [-(idx[1] - cy), idx[0] - cx]
    if nz is not None:
        comps.append(np.full(shape, 0.5))
    return np.stack(comps, axis=-1).astype(np.float32)


def flt(x):
    t = "%.9g" % x
    return t + (".0f" if t.lstrip("-").isdigit() else "f")


def emit(name, data, seeds, rk4=0, max_iter=200, max_step=1.0, tol=None, uniform=0, aniso=None, normals=0,
         seed_normal=None):
    a = tuple(aniso) if aniso is not None else (1, 1, 1)
    sn = tuple(seed_normal) if seed_normal is not None else (0, 0, 1)
    v, c, n = trace(Field(data, a[:data.shape[-1]]), seeds, bool(rk4), max_iter, max_step, tol, bool(uniform), a,
                    bool(normals), sn)
    fv = lambda xs: "{" + ", ".join(flt(x) for x in xs) + "}"
    fi = lambda xs: "{" + ", ".join(str(int(x)) for x in xs) + "}"
    dims = list(data.shape[:-1])
    # The field in the routine's order: component fastest, then x, y, z.
    flat = np.transpose(data, list(range(data.ndim - 1))[::-1] + [data.ndim - 1]).reshape(-1)
    print("    {\"%s\", %d, %s, %s, %s, %d, %d, %sf, %d, %sf, %d, %s, %d, %s, %s, %s, %s}," % (
        name, data.shape[-1], fi(dims), fv(flat), fv(np.array(seeds).reshape(-1)), rk4, max_iter,
        repr(float(max_step)), tol is not None, repr(float(tol or 0.0)), uniform,
        fv(aniso) if aniso is not None else "{}", normals, fv(seed_normal) if seed_normal is not None else "{}",
        fv(np.array(v).reshape(-1)), fi(c), fv(np.array(n).reshape(-1)) if normals else "{}"))


print("// Written by particle_trace_reference.py; do not edit.")
print("const TraceCase kTraceCases[] = {")
const2 = np.zeros((9, 6, 2), np.float32)
const2[..., 0] = 0.5
const2[..., 1] = 0.25
emit("constant heun", const2, [[0, 1], [1.5, 0.5]])
emit("constant rk4 uniform", const2, [[0, 1]], rk4=1, max_step=0.5, uniform=1)
emit("constant rk4 exact steps", const2, [[0, 1]], rk4=1, tol=0.01)
rot = rotation(9, 9)
emit("rotation heun", rot, [[6, 4], [4, 6.5]], max_iter=40, max_step=0.3)
emit("rotation rk4", rot, [[6, 4], [4, 6.5]], rk4=1, max_iter=40, max_step=0.3)
emit("rotation rk4 tolerance", rot, [[6.5, 4]], rk4=1, max_iter=30, max_step=0.8, tol=1e-4)
emit("rotation anisotropy", rot, [[6, 4]], rk4=1, max_iter=20, max_step=0.3, aniso=[2.0, 1.0])
rot3 = rotation(8, 8, 7)
emit("helix normals", rot3, [[5.5, 3.5, 0.5], [3.5, 2, 1]], rk4=1, max_iter=25, max_step=0.4, normals=1)
emit("helix heun normals", rot3, [[5.5, 3.5, 0.5]], max_iter=25, max_step=0.4, normals=1,
     seed_normal=[1.0, 0.0, 0.0])
emit("helix anisotropy", rot3, [[5.5, 3.5, 0.5]], rk4=1, max_iter=15, max_step=0.4, aniso=[2.0, 1.0, 1.0],
     normals=1)
swirl = rng.normal(0, 0.5, (6, 6, 5, 3)).astype(np.float32)
swirl[..., 0] += 1.0
emit("random field normals", swirl, [[0.5, 2.5, 2.0], [1, 1, 1], [0, 4, 3]], rk4=1, max_iter=30, max_step=0.3,
     normals=1)
emit("random field heun", swirl, [[0.5, 2.5, 2.0], [1, 1, 1]], max_iter=30, max_step=0.3)
# Along x to the far face x = nx - 1: the last normal turns with the corners
# of the cell there held to the last grid plane.
idx = np.indices((6, 8, 7)).astype(float)
shear = np.stack([np.ones((6, 8, 7)), -0.1 * (idx[2] - 3), 0.1 * (idx[1] - 3.5) + 0.01 * idx[0] ** 2],
                 axis=-1).astype(np.float32)
emit("to the far face normals", shear, [[0, 3.5, 3], [0, 2, 2]], rk4=1, max_iter=20, uniform=1, normals=1)
emit("to the far face heun normals", shear, [[0, 3.5, 3]], max_iter=20, uniform=1, normals=1,
     seed_normal=[0.0, 1.0, 0.0])
print("};")
