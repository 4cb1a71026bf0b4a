#!/usr/bin/python3
"""Reference pictures for voxel_proj_test.cpp: a numpy ray caster.

For every pixel (i, j) of an X x Y picture the ray starts at the normal
point (i / X, j / Y, 0) taken back through the inverse of the view matrix
and the axis scaling into voxel indexes, and runs along the unit direction of
growing normal z. It is clipped to 0.1 <= index_k <= n_k - 0.1 on every axis
and by the cutting planes a x + b y + c z + d >= 0 (a plane parallel to the
ray that the ray does not pass strictly inside removes it); samples are taken
every `step` voxels from the entry point on, each the voxel containing it, or
with `interpolate` the trilinear mix of the eight around it, truncated.

Without a table the pixel is the integer mean of the samples (or their
largest), 0 when the ray misses. With a colour-and-opacity table each plane
starts at the background and every sample of nonzero opacity makes it
c * (1 - opacity / 255) + colour, in single precision as the renderer
computes it, far samples first; the pixel is min(c, 255) truncated.

Writes voxel_proj_reference_table.inc: run-length coded pictures (value,
count pairs; rows from the bottom, planes one after the other).
"""
import os
import numpy as np


def volume(kind, n):
    x, y, z = np.meshgrid(np.arange(n[0]), np.arange(n[1]), np.arange(n[2]), indexing="ij")
    if kind == "constant":
        return np.full(n, 100, dtype=np.int64)
    if kind == "single":
        v = np.zeros(n, dtype=np.int64)
        v[20, 9, 5] = 255
        return v
    return (x + 2 * y + 3 * z) % 256  # the gradient


# The colour-and-opacity tables, as [columns, 256]; the test builds the same
# ones from the expressions beside them.
TABLES = {
    # Colours, but every opacity 0: the background stays.
    "clear": (np.array([np.full(256, 200), np.full(256, 90), np.full(256, 30), np.zeros(256)]),
              "t = bytarr(256, 4) & t[*, 0] = 200 & t[*, 1] = 90 & t[*, 2] = 30"),
    # Opacity growing with the value, colours from it.
    "ramp": (np.array([np.arange(256) // 8, np.arange(256) * 3 // 16, np.where(np.arange(256) % 3 == 0, 20, 0),
                       np.minimum(255, 2 * np.arange(256))]),
             "v = indgen(256) & t = bytarr(256, 4) & t[*, 0] = v / 8 & t[*, 1] = v * 3 / 16"
             " & t[*, 2] = 20 * (v mod 3 eq 0) & t[*, 3] = (2 * v) < 255"),
    # Intensity and a constant opacity: one plane.
    "grey": (np.array([np.arange(256) // 4, np.full(256, 64)]),
             "t = bytarr(256, 2) & t[*, 0] = indgen(256) / 4 & t[*, 1] = 64"),
}


def trilinear(vol, n, p):
    i = np.clip(np.trunc(p).astype(np.int64), 0, np.array(n) - 1)
    f = p - i
    step = np.ones(3, dtype=np.int64)
    for k in range(3):
        if p[k] >= n[k] - 1:
            step[k] = 0
            f[k] = 0
    v = 0.0
    for corner in range(8):
        w = 1.0
        j = i.copy()
        for k in range(3):
            up = (corner >> k) & 1
            w *= f[k] if up else 1 - f[k]
            j[k] += step[k] * up
        v += w * vol[j[0], j[1], j[2]]
    return int(v)


def cast(case):
    n, s, size, vol = case["n"], np.array(case["s"], dtype=np.float64), case["size"], volume(case["volume"], case["n"])
    ti = np.linalg.inv(np.array(case["t"], dtype=np.float64).reshape(4, 4))
    X, Y = size
    jj, ii = np.meshgrid(np.arange(Y), np.arange(X), indexing="ij")
    p = np.stack([ii / X, jj / Y, np.zeros_like(ii, dtype=np.float64), np.ones_like(ii, dtype=np.float64)], -1)
    q = p @ ti.T
    origin = (q[..., :3] / q[..., 3:4] - s[:, 0]) / s[:, 1]
    d = ti[:3, 2] / s[:, 1]
    d = d / np.linalg.norm(d)
    planes = []
    for k in range(3):
        e = np.zeros(3)
        e[k] = 1
        planes.append((e, -0.1))
        planes.append((-e, n[k] - 0.1))
    cut = case.get("cut", ())
    for g in range(0, len(cut), 4):
        planes.append((np.array(cut[g:g + 3], dtype=np.float64), cut[g + 3]))
    t_min = np.full((Y, X), -3.4028235e38)
    t_max = np.full((Y, X), 3.4028235e38)
    miss = np.zeros((Y, X), dtype=bool)
    for normal, dd in planes:
        a = origin @ normal + dd
        e = normal @ d
        if abs(e) <= 1e-6:
            miss |= a <= 0
        elif e > 0:
            t_min = np.maximum(t_min, -a / e)
        else:
            t_max = np.minimum(t_max, -a / e)
    table = TABLES[case["table"]][0] if case.get("table") else None
    planes_out = 1 if table is None or len(table) == 2 else 3
    background = case.get("background", (0, 0, 0))
    out = np.zeros((planes_out, Y, X), dtype=np.int64)
    for k in range(planes_out):
        out[k] = background[k] & 255
    if table is not None:
        keep = (1.0 - table[-1] / 255.0).astype(np.float32)
        colour = table[:-1].astype(np.float32)
    for j in range(Y):
        for i in range(X):
            if miss[j, i] or t_min[j, i] >= t_max[j, i]:
                continue
            ts = np.arange(t_min[j, i], t_max[j, i], case["step"])
            pts = origin[j, i] + ts[:, None] * d
            if case.get("interpolate"):
                vals = np.array([trilinear(vol, n, pt) for pt in pts])
            else:
                idx = np.clip(np.trunc(pts).astype(np.int64), 0, np.array(n) - 1)
                vals = vol[idx[:, 0], idx[:, 1], idx[:, 2]]
            if table is None:
                out[0, j, i] = vals.max() if case.get("maximum") else vals.sum() // len(vals)
                continue
            for k in range(planes_out):
                c = np.float32(out[k, j, i])
                for v in vals:
                    if table[-1][v]:
                        c = np.float32(np.float32(c * keep[v]) + colour[k][v])
                out[k, j, i] = int(min(c, np.float32(255)))
    return out


def rle(picture):
    flat = picture.ravel()
    pairs = []
    start = 0
    for k in range(1, len(flat) + 1):
        if k == len(flat) or flat[k] != flat[start]:
            pairs.append((int(flat[start]), k - start))
            start = k
    return pairs


# The views: along z (the identity), and along x (normal x <- voxel y,
# normal y <- voxel z, normal z <- voxel x), both without perspective.
ALONG_Z = [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1]
ALONG_X = [0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1]
# Turned 30 degrees about x and lifted: the rays cross y and z obliquely.
C30, S30 = np.cos(np.pi / 6), np.sin(np.pi / 6)
TURNED_X = [1, 0, 0, 0, 0, C30, -S30, 0.4, 0, S30, C30, 0, 0, 0, 0, 1]
# A small volume of unequal sides in a 64 x 64 picture, and a 64^3 cube
# filling one.
SMALL = dict(n=(32, 16, 24), s=[(0.0, 1 / 32)] * 3, size=(64, 64))
CUBE = dict(n=(64, 64, 64), s=[(0.0, 1 / 64)] * 3, size=(64, 64))


def case(name, geometry, **kw):
    c = dict(name=name, t=ALONG_Z, step=1.0)
    c.update(geometry)
    c.update(kw)
    return c


CASES = [
    case("constant_cube_along_z", CUBE, volume="constant"),
    case("constant_cube_cut_at_32", CUBE, volume="constant", cut=(1, 0, 0, -32)),
    case("gradient_along_z", SMALL, volume="gradient"),
    case("gradient_along_x", SMALL, volume="gradient", t=ALONG_X, step=0.5),
    case("gradient_interpolated_along_x", SMALL, volume="gradient", t=ALONG_X, step=0.75, interpolate=True),
    case("single_maximum_along_x", SMALL, volume="single", t=ALONG_X, maximum=True),
    case("gradient_two_cuts_along_z", SMALL, volume="gradient", cut=(1, 0, 0, -16, 0, -1, 0, 11.5)),
    case("gradient_turned_about_x", SMALL, volume="gradient", t=TURNED_X, step=0.5),
    case("clear_table_keeps_background", SMALL, volume="gradient", table="clear", background=(5, 6, 263)),
    case("ramp_table_along_x", SMALL, volume="gradient", t=ALONG_X, table="ramp", background=(0, 40, 0)),
    case("grey_table_along_z", SMALL, volume="gradient", table="grey", background=(9, 0, 0)),
]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    lines = ["// Written by voxel_proj_reference.py: do not edit.", ""]
    lines.append("struct VoxelReference {")
    lines.append("  const char *name, *volume;")
    lines.append("  int n[3];")
    lines.append("  double s[3];  // the scale of each axis: normal = s * voxel index")
    lines.append("  int size[2];")
    lines.append("  double t[16];")
    lines.append("  float step;")
    lines.append("  int maximum, interpolate;")
    lines.append("  float cut[8];")
    lines.append("  int n_cut;")
    lines.append("  const char *table;  // statements that make the table T, or null")
    lines.append("  int background[3];")
    lines.append("  int n_background;")
    lines.append("  const int *runs;")
    lines.append("  int n_runs;")
    lines.append("};")
    pics = []
    for c in CASES:
        pairs = rle(cast(c))
        pics.append(pairs)
        lines.append("constexpr int k_%s[] = {%s};" % (c["name"], ", ".join("%d, %d" % p for p in pairs)))
    lines.append("const VoxelReference kVoxelReferences[] = {")
    for c, pairs in zip(CASES, pics):
        cut = list(c.get("cut", ()))
        bg = list(c.get("background", ()))
        table = '"%s"' % TABLES[c["table"]][1] if c.get("table") else "nullptr"
        lines.append('    {"%s", "%s", {%d, %d, %d}, {%r, %r, %r}, {%d, %d}, {%s}, %rf, %d, %d, {%s}, %d, %s, {%s}, %d, '
                     "k_%s, %d}," % (
                         c["name"], c["volume"], *c["n"], *(s[1] for s in c["s"]), *c["size"],
                         ", ".join(repr(float(v)) for v in c["t"]), c["step"], int(bool(c.get("maximum"))),
                         int(bool(c.get("interpolate"))), ", ".join("%rf" % float(v) for v in cut + [0] * (8 - len(cut))),
                         len(cut), table, ", ".join(str(v) for v in bg + [0] * (3 - len(bg))), len(bg), c["name"],
                         2 * len(pairs)))
    lines.append("};")
    with open(os.path.join(here, "voxel_proj_reference_table.inc"), "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
