#!/usr/bin/python3
"""Reference images for the volume ray caster (volrender_test.cpp).

The volume is seen through an orthographic view aligned with its axes: pixel
(x, y) looks down voxel column (x, y) from z = 0 (far) to z = nz - 1 (near).
Every composite rule is written out from the byte tables with numpy integer
and float32 arithmetic; the output is volrender_reference.inc.
"""
import numpy as np

rng = np.random.default_rng(4301)
NX, NY, NZ = 6, 5, 4
vol = rng.integers(0, 256, size=(NZ, NY, NX), dtype=np.uint8)  # [z, y, x]
opac = rng.integers(0, 256, size=256).astype(np.int64)
opac[rng.integers(0, 256, size=60)] = 0
grey = rng.integers(0, 256, size=256).astype(np.int64)
colour = rng.integers(0, 256, size=(3, 256)).astype(np.int64)
BG = (10, 20, 30)
# Further channels and the second tables, for the two- and four-channel kernels.
vol1 = rng.integers(0, 256, size=(NZ, NY, NX), dtype=np.uint8)
vol2 = rng.integers(0, 256, size=(NZ, NY, NX), dtype=np.uint8)
vol3 = rng.integers(0, 256, size=(NZ, NY, NX), dtype=np.uint8)
opac1 = rng.integers(0, 256, size=256).astype(np.int64)
colour1 = rng.integers(0, 256, size=(3, 256)).astype(np.int64)
div = np.arange(65026) // 255


def render(mode, table, zero_skip):
    """table: (3, 256) colours. Returns (image [NY, NX, 4], depth [NY, NX])."""
    is_grey = np.all(table[0] == table[1]) and np.all(table[0] == table[2])
    img = np.zeros((NY, NX, 4), dtype=np.int64)
    img[..., 3] = 255
    depth = np.ones((NY, NX), dtype=np.float64)
    T = 255 - opac
    K = (opac != 0) if zero_skip else np.ones(256, bool)
    F = (np.float32(1.0) - opac.astype(np.float32) / np.float32(255.0)).astype(np.float32)
    for y in range(NY):
        for x in range(NX):
            col = vol[:, y, x]
            last = None
            if mode == "blend":
                P = 255
                acc = [0, 0, 0] if is_grey else list(BG)
                for z, v in enumerate(col):
                    if not K[v]:
                        continue
                    for k in range(3):
                        acc[k] = (acc[k] * T[v] + table[k][v] * opac[v]) >> 8
                    P = div[P * T[v]]
                    last = z
                rgb = [acc[0]] * 3 if is_grey else acc
                img[y, x] = rgb + [P]
            elif mode == "max":
                P = 0
                acc = [0, 0, 0] if is_grey else list(BG)
                for z, v in enumerate(col):
                    if not K[v]:
                        continue
                    if opac[v] >= P:  # only the sample taken sets the depth
                        P = opac[v]
                        acc = [table[k][v] for k in range(3)]
                        last = z
                rgb = [acc[0]] * 3 if is_grey else acc
                img[y, x, :3] = rgb
                if P > 0:
                    img[y, x, 3] = 0
            elif mode == "average":
                P = 0
                m = 0
                for z, v in enumerate(col):
                    if not K[v]:
                        continue
                    P += 1
                    m += int(v)
                    last = z
                if P > 0:
                    img[y, x, :3] = int(m / P)
                    img[y, x, 3] = 0
                elif not zero_skip:
                    img[y, x, 3] = 0
            elif mode == "sum":
                P = 255
                acc = [np.float32(c) for c in BG]
                for z, v in enumerate(col):
                    if not K[v]:
                        continue
                    n = 1 if is_grey else 3
                    for k in range(n):
                        acc[k] = np.float32(np.float32(table[k][v]) + np.float32(acc[k] * F[v]))
                    P = T[v] * P // 255
                    last = z
                vals = [int(min(a, np.float32(255))) for a in acc]
                rgb = [vals[0]] * 3 if is_grey else vals
                img[y, x] = rgb + [min(P, 255)]
            if last is not None:
                depth[y, x] = 1.0 - (0.01 + last) / NZ
    return img, depth


def render_dual_blend():
    """Two channels, colour tables: product tables through the division table."""
    img = np.zeros((NY, NX, 4), dtype=np.int64)
    for y in range(NY):
        for x in range(NX):
            P = 255
            acc = list(BG)
            for z in range(NZ):
                i, j = int(vol[z, y, x]), int(vol1[z, y, x])
                o = div[opac[i] * opac1[j]]
                t = 255 - o
                for k in range(3):
                    c = div[colour[k][i] * colour1[k][j]]
                    acc[k] = (acc[k] * t + c * o) >> 8
                P = div[P * t]
            img[y, x] = acc + [P]
    return img


def render_rgba_blend():
    """Four channels: opacity from the alpha channel, each colour table entry
    premultiplied by the opacity at its own index, division by 255."""
    img = np.zeros((NY, NX, 4), dtype=np.int64)
    chans = (vol, vol1, vol2)
    for y in range(NY):
        for x in range(NX):
            P = 255
            acc = list(BG)
            for z in range(NZ):
                a = int(vol3[z, y, x])
                t = 255 - opac[a]
                for k in range(3):
                    s_ = int(chans[k][z, y, x])
                    acc[k] = (colour[k][s_] * opac[s_] + t * acc[k]) // 255
                P = div[P * t]
            img[y, x] = [min(c, 255) for c in acc] + [P]
    return img


def fill(img, sx, sy):
    """The fill-in between grid pixels over the rectangle (0, 0, NX-1, NY-1)."""
    out = img.copy()
    xmax, ymax = NX - 1, NY - 1
    for c in range(4):
        for y in range(0, ymax, sy):
            for x in range(0, xmax, sx):
                a = int(out[y, x, c])
                if x + sx <= xmax:
                    b = int(out[y, x + sx, c])
                    step = int((b - a) / sx)
                    for k in range(1, sx):
                        out[y, x + k, c] = a + k * step
                else:
                    out[y, x + 1:xmax + 1, c] = a
                if y == 0:
                    continue
                for j in range(x, min(x + sx - 1, xmax) + 1):
                    va, vb = int(out[y - sy, j, c]), int(out[y, j, c])
                    step = int((vb - va) / sy)
                    for k in range(1, sy):
                        out[y - sy + k, j, c] = va + k * step
    return out


grey3 = np.stack([grey, grey, grey])
cases = [
    ("BlendGrey", 0, grey3, False, 1),
    ("BlendColour", 0, colour, False, 1),
    ("MaximumGreySkip", 1, grey3, True, 1),
    ("MaximumColour", 1, colour, False, 1),
    ("SumColour", 2, colour, False, 1),
    ("SumGreySkip", 2, grey3, True, 1),
    ("AverageGrey", 3, grey3, False, 1),
    ("AverageGreySkip", 3, grey3, True, 1),
    ("BlendGreyStep2", 0, grey3, False, 2),
]
modes = {0: "blend", 1: "max", 2: "sum", 3: "average"}


def arr(name, ctype, values):
    body = ", ".join(str(int(v)) for v in np.asarray(values).ravel())
    return f"const {ctype} {name}[] = {{{body}}};\n"


with open("volrender_reference.inc", "w") as f:
    f.write("// Generated by volrender_reference.py; do not edit.\n")
    f.write(f"constexpr int kRefNX = {NX}, kRefNY = {NY}, kRefNZ = {NZ};\n")
    f.write(f"const unsigned char kRefBackground[3] = {{{BG[0]}, {BG[1]}, {BG[2]}}};\n")
    f.write(arr("kRefVolume", "unsigned char", vol.ravel()))  # x fastest
    f.write(arr("kRefOpacity", "unsigned char", opac))
    f.write(arr("kRefGrey", "unsigned char", np.concatenate([grey, grey, grey])))
    f.write(arr("kRefColour", "unsigned char", colour.ravel()))
    f.write(arr("kRefVolume1", "unsigned char", vol1.ravel()))
    f.write(arr("kRefVolume2", "unsigned char", vol2.ravel()))
    f.write(arr("kRefVolume3", "unsigned char", vol3.ravel()))
    f.write(arr("kRefOpacity1", "unsigned char", opac1))
    f.write(arr("kRefColour1", "unsigned char", colour1.ravel()))
    f.write(arr("kRefDualBlend", "unsigned char", render_dual_blend().ravel()))
    f.write(arr("kRefRgbaBlend", "unsigned char", render_rgba_blend().ravel()))
    f.write("struct RefCase {\n  const char *name;\n  int composite;\n  bool colour, zero_skip;\n"
            "  int step;\n  unsigned char image[%d];\n  float depth[%d];\n};\n" % (NX * NY * 4, NX * NY))
    f.write("const RefCase kRefCases[] = {\n")
    for name, comp, table, skip, step in cases:
        img, depth = render(modes[comp], table, skip)
        if step != 1:
            grid = np.zeros_like(img)
            grid[..., 3] = 255
            grid[::step, ::step] = img[::step, ::step]
            img = fill(grid, step, step)
            dgrid = np.ones_like(depth)
            dgrid[::step, ::step] = depth[::step, ::step]
            depth = dgrid  # depth is not compared for stepped cases
        colour_flag = "true" if table is colour else "false"
        f.write(f'    {{"{name}", {comp}, {colour_flag}, {"true" if skip else "false"}, {step},\n     {{')
        f.write(", ".join(str(int(v)) for v in img.ravel()))
        f.write("},\n     {")
        f.write(", ".join(repr(float(np.float32(d))) + "f" for d in depth.ravel()))
        f.write("}},\n")
    f.write("};\n")
