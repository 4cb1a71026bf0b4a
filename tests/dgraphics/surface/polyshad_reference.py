#!/usr/bin/env python3
"""Writes polyshad_reference_table.inc: a cube and a sphere mesh in device
coordinates of a 32 x 32 picture (device z 0 .. 1, scaled by X_VSIZE = 32 for
the normals), each shaded flat and Gouraud by the light (0.3, 0.5, 1) on a
256-colour device, with the shades and the picture the renderer must make:
the reference of polyshad_test.cpp.

numpy does the arithmetic of the shading model: the normal at each polygon's
leftmost vertex, the shade scale (top 254, base 50, range 226.67), flat
shades per polygon, Gouraud shades per vertex from the summed normals of the
polygons facing the light, darkened by depth. The picture is scan-converted
polygon by polygon: back faces are rejected and the front faces of a convex
mesh do not overlap, so each pixel belongs to at most one polygon. Edge
values are computed at each line directly (the renderer steps them), so a
pixel within 1e-3 of a span's end is marked -1 (not compared), and the
shades may differ by one.

Run from this folder after changing the cases:
    /usr/bin/python3 polyshad_reference.py > polyshad_reference_table.inc
"""
import math

import numpy as np

f32 = np.float32
SIZE = 32
ZS = 32.0
LIGHT = [0.3, 0.5, 1.0]


def light_vector():
    v = [f32(c) for c in LIGHT]
    q = sum(float(c) * float(c) for c in v)
    length = math.sqrt(q)
    return [f32(float(c) / length) for c in v]


def rotation(ax, ay):
    cx, sx, cy, sy = math.cos(ax), math.sin(ax), math.cos(ay), math.sin(ay)
    rx = np.array([[1, 0, 0], [0, cx, -sx], [0, sx, cx]])
    ry = np.array([[cy, 0, sy], [0, 1, 0], [-sy, 0, cy]])
    return ry @ rx


def to_device(points):
    """Geometry (pixels around the centre) to device coordinates: x, y
    shifted to the picture's middle, z scaled to 0 .. 1; no y whole."""
    out = []
    for x, y, z in points:
        v = [f32(16.2 + x), f32(15.7 + y), f32(0.5 + z / ZS)]
        if float(v[1]) == math.trunc(float(v[1])):
            v[1] = f32(v[1] + f32(0.01))
        out.append(v)
    return out


def cube():
    r = rotation(0.5, 0.6)
    h = 8.0
    corners = [(-h, -h, -h), (h, -h, -h), (h, h, -h), (-h, h, -h), (-h, -h, h), (h, -h, h), (h, h, h), (-h, h, h)]
    pts = [r @ np.array(c) for c in corners]
    # Faces counterclockwise seen from outside.
    faces = [[0, 3, 2, 1], [4, 5, 6, 7], [0, 1, 5, 4], [2, 3, 7, 6], [1, 2, 6, 5], [0, 4, 7, 3]]
    return to_device(pts), faces


def sphere():
    r = rotation(0.3, 0.2)
    radius, bands, segments = 12.0, 6, 10
    pts = [r @ np.array([0, 0, -radius])]
    for b in range(1, bands):
        theta = math.pi * b / bands
        for s in range(segments):
            phi = 2 * math.pi * s / segments
            pts.append(r @ np.array([radius * math.sin(theta) * math.cos(phi),
                                     radius * math.sin(theta) * math.sin(phi), -radius * math.cos(theta)]))
    pts.append(r @ np.array([0, 0, radius]))
    top = len(pts) - 1

    def ring(b, s):
        return 1 + (b - 1) * segments + s % segments

    faces = []
    for s in range(segments):
        faces.append([0, ring(1, s + 1), ring(1, s)])
    for b in range(1, bands - 1):
        for s in range(segments):
            faces.append([ring(b, s), ring(b, s + 1), ring(b + 1, s + 1), ring(b + 1, s)])
    for s in range(segments):
        faces.append([ring(bands - 1, s), ring(bands - 1, s + 1), top])
    return to_device(pts), faces


def polygon_normal(v, face):
    t, best = -1, f32(1000000.0)
    for k in range(len(face) - 1, -1, -1):
        if v[face[k]][0] < best:
            best, t = v[face[k]][0], k
    n = len(face)

    def p(k):
        x, y, z = v[face[k]]
        return float(x), float(y), ZS * float(z)

    p0, p1, p2 = p(t - 1 if t > 0 else n - 1), p(t), p(t + 1 if t < n - 1 else 0)
    nx = p2[1] * (p0[2] - p1[2]) + p0[1] * (p1[2] - p2[2]) + p1[1] * (p2[2] - p0[2])
    ny = -(p2[0] * (p0[2] - p1[2]) + p1[0] * (p2[2] - p0[2]) + p0[0] * (p1[2] - p2[2]))
    nz = p0[0] * (p1[1] - p2[1]) + p1[0] * (p2[1] - p0[1]) + p2[0] * (p0[1] - p1[1])
    return normalise([f32(nx), f32(ny), f32(nz)])


def normalise(n):
    q = f32(f32(f32(n[0] * n[0]) + f32(n[1] * n[1])) + f32(n[2] * n[2]))
    if q != 1 and q != 0:
        length = math.sqrt(float(q))
        n = [f32(float(c) / length) for c in n]
    return n


def dot(a, b):
    return f32(f32(f32(a[0] * b[0]) + f32(a[1] * b[1])) + f32(a[2] * b[2]))


TOP = 254
BASE = math.trunc(float(f32(TOP)) * 0.2)
RANGE = f32((TOP - BASE) / 0.9)


def shades(v, faces, gouraud, light):
    normals = [polygon_normal(v, f) for f in faces]
    visible = [n[2] > 0 for n in normals]
    if not gouraud:
        out = []
        for n, vis in zip(normals, visible):
            d = dot(n, light)
            out.append(min(TOP, math.trunc(float(f32(d * RANGE))) + BASE) if d > 0 else BASE)
        return out, visible
    sums = [[f32(0), f32(0), f32(0)] for _ in v]
    counts = [0] * len(v)
    for f, n, vis in zip(faces, normals, visible):
        if vis and dot(n, light) >= 0:
            for i in f:
                sums[i] = [f32(sums[i][k] + n[k]) for k in range(3)]
                counts[i] += 1
    out = []
    for i, (s, c) in enumerate(zip(sums, counts)):
        shade = BASE
        if c > 0:
            n = normalise(s)
            d = dot(n, light)
            if d > 0:
                lit = f32(d * RANGE)
                shade = min(TOP, math.trunc((float(v[i][2]) + 0.5) / 1.5 * float(lit)) + BASE)
        out.append(shade)
    return out, visible


def render(v, faces, shade, gouraud, visible):
    image = np.zeros((SIZE, SIZE), dtype=int)
    for p, face in enumerate(faces):
        if not visible[p]:
            continue
        n = len(face)
        for line in range(SIZE):
            cross = []
            for k in range(n):
                a, b = face[k], face[(k + 1) % n]
                if v[b][1] < v[a][1]:
                    a, b = b, a
                ay, by = float(v[a][1]), float(v[b][1])
                if ay == by or not (math.ceil(ay) <= line <= math.floor(by)):
                    continue
                t = (line - ay) / (by - ay)
                x = float(v[a][0]) + t * (float(v[b][0]) - float(v[a][0]))
                s = shade[a] + t * (shade[b] - shade[a]) if gouraud else shade[p]
                cross.append((x, s))
            cross.sort()
            for (xl, sl), (xr, sr) in zip(cross[0::2], cross[1::2]):
                k = math.trunc(sr - sl)
                for x in range(max(math.ceil(xl), 0), min(math.floor(xr), SIZE - 1) + 1):
                    value = sl if k == 0 else sl + (x - xl) * k / (xr - xl)
                    image[line, x] = min(max(math.trunc(value), 0), 255)
            for x, _ in cross:
                for px in range(math.floor(x - 1e-3), math.ceil(x + 1e-3) + 1):
                    if 0 <= px < SIZE and abs(px - x) < 1e-3:
                        image[line, px] = -1
    return image


def main():
    light = light_vector()
    print("// Generated by polyshad_reference.py; do not edit.")
    print(f"constexpr int kShadeSize = {SIZE};")
    print("struct ShadeMesh {")
    print("  const char *name;")
    print("  std::vector<float> vertices;  // x, y, z a vertex, device coordinates")
    print("  std::vector<JIX_LONG> list;   // connectivity list")
    print("  std::vector<JIX_LONG> flat, gouraud;  // polygon and vertex shades")
    print("  std::vector<short> flat_image, gouraud_image;  // row 0 first; -1 not compared")
    print("};")
    print("const ShadeMesh kShadeMeshes[] = {")
    for name, (v, faces) in (("cube", cube()), ("sphere", sphere())):
        flat, vis = shades(v, faces, False, light)
        gouraud, _ = shades(v, faces, True, light)
        images = [render(v, faces, flat, False, vis), render(v, faces, gouraud, True, vis)]
        flat = [s if vis[p] else -1 for p, s in enumerate(flat)]
        print(f'    {{"{name}",')
        print("     {" + ", ".join(f"{float(c)!r}f" for p in v for c in p) + "},")
        print("     {" + ", ".join(str(x) for f in faces for x in [len(f)] + f) + "},")
        print("     {" + ", ".join(map(str, flat)) + "},")
        print("     {" + ", ".join(map(str, gouraud)) + "},")
        for image in images:
            print("     {")
            for row in image:
                print("      " + ", ".join(map(str, row)) + ",")
            print("     },")
        print("    },")
    print("};")


main()
