#!/usr/bin/python3
"""Checks the PCL device's colour-correction table and its lookup, for
gr_pcl_test.cpp.

    gr_pcl_lut_check.py LUT SAMPLES

LUT is the device's built-in table (3 x 17 x 17 x 17 bytes, red, green and
blue output tables, node (i, j, k) at i * 289 + j * 17 + k). It must equal
the table rebuilt here: the corners of the colour cube from the given
nodes (black, white, the three primaries, and their pairwise mixtures as the
component-wise maximum of the primaries), filled trilinearly, with mid grey
lifted to its given value by a correction that falls linearly with the
distance from the centre and vanishes at the corners.

SAMPLES holds int32 records (r, g, b, out_r, out_g, out_b) of the device's
lookup; each output must lie within 1 of scipy's trilinear interpolation of
the table, where input value v stands at grid position v (255 at 256).
Prints "ok" or the differences.
"""
import sys

import numpy as np
from scipy.interpolate import RegularGridInterpolator

BLACK = (165, 133, 133)
RED = (255, 168, 104)
GREEN = (208, 255, 159)
BLUE = (152, 189, 255)
GREY = (218, 216, 206)


def reference_table():
    corner = np.zeros((2, 2, 2, 3))
    corner[0, 0, 0] = BLACK
    corner[1, 0, 0] = RED
    corner[0, 1, 0] = GREEN
    corner[0, 0, 1] = BLUE
    corner[1, 1, 0] = np.maximum(RED, GREEN)
    corner[1, 0, 1] = np.maximum(RED, BLUE)
    corner[0, 1, 1] = np.maximum(GREEN, BLUE)
    corner[1, 1, 1] = 255
    t = np.arange(17) / 16.0
    u, v, w = np.meshgrid(t, t, t, indexing="ij")
    table = np.zeros((3, 17, 17, 17))
    for c in range(3):
        for a in range(2):
            for b in range(2):
                for d in range(2):
                    table[c] += (corner[a, b, d, c] * (u if a else 1 - u) * (v if b else 1 - v) *
                                 (w if d else 1 - w))
    i = np.arange(17) - 8.0
    di, dj, dk = np.meshgrid(i, i, i, indexing="ij")
    tent = np.maximum(0.0, 1 - np.sqrt(di * di + dj * dj + dk * dk) / (8 * np.sqrt(3.0)))
    for c in range(3):
        table[c] += (GREY[c] - table[c, 8, 8, 8]) * tent
    return np.clip(np.floor(table + 0.5), 0, 255).astype(np.uint8)


def main(lut_path, samples_path):
    lut = np.fromfile(lut_path, dtype=np.uint8)
    problems = []
    if lut.size != 3 * 17 ** 3:
        print("table of %d bytes" % lut.size)
        return
    lut = lut.reshape(3, 17, 17, 17)
    ref = reference_table()
    wrong = np.argwhere(lut != ref)
    if wrong.size:
        problems.append("%d table bytes differ, first at %s: %d for %d" % (
            len(wrong), tuple(wrong[0]), lut[tuple(wrong[0])], ref[tuple(wrong[0])]))
    for node, want in (((0, 0, 0), BLACK), ((16, 16, 16), (255, 255, 255)), ((16, 0, 0), RED),
                       ((0, 16, 0), GREEN), ((0, 0, 16), BLUE), ((8, 8, 8), GREY)):
        got = tuple(int(lut[c][node]) for c in range(3))
        if got != tuple(want):
            problems.append("node %s is %s, not %s" % (node, got, want))
    samples = np.fromfile(samples_path, dtype="<i4").reshape(-1, 6)
    grid = np.arange(17) * 16.0
    position = np.where(samples[:, :3] == 255, 256, samples[:, :3]).astype(float)
    for c in range(3):
        f = RegularGridInterpolator((grid, grid, grid), lut[c].astype(float))
        expected = f(position)
        off = np.abs(samples[:, 3 + c] - expected)
        if off.max() > 1.0:
            k = int(off.argmax())
            problems.append("component %d of %s is %d, interpolation gives %.3f" % (
                c, tuple(samples[k, :3]), samples[k, 3 + c], expected[k]))
    print("\n".join(problems) if problems else "ok")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
