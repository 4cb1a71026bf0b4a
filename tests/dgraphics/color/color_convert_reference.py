#!/usr/bin/env python3
"""Writes the reference of color_tb_test.cpp: for 65536 pseudo-random RGB
colours, the expected results of the conversions of COLOR_CONVERT.

The colours come from a 32-bit linear congruential generator that the test
repeats (state = state * 1664525 + 1013904223 mod 2^32 from the seed; each
state gives one colour, red, green and blue the bits 23-16, 15-8 and 7-0 of
state >> 8). For each colour the table holds 16 bytes:

  0      hue (HSV and HLS alike) x 255 / 360, rounded     colorsys
  1      HSV saturation x 255, rounded                    colorsys
  2      HLS saturation x 255, rounded                    colorsys
  3      Y x 255, rounded (the Y of YUV, YIQ and YPbPr)   numpy
  4-9    U, V, I, Q, Pb, Pr x 200 + 128, rounded          numpy
  10-12  YCbCr bytes                                      numpy
  13-15  the RGB bytes of those YCbCr bytes               numpy

HSV value and HLS lightness are max / 255 and (max + min) / 510 exactly;
the script checks that colorsys agrees and the test checks them as such.
The linear spaces use the matrices COLOR_CONVERT documents. colorsys's YIQ
rounds its coefficients to two places (Y = 0.30 r + 0.59 g + 0.11 b, I and Q
from 0.74, 0.27, 0.48, 0.41), which moves Y, I and Q by up to 1.1 / 255 from
those matrices: the script checks that colorsys agrees within that.

The table is the 16 x 65536 bytes, colour after colour, written to the
file named by the first argument. The test runs this script each time, so
nothing is committed; the seed and count are the test's, given as the second
and third arguments:
    /usr/bin/python3 color_convert_reference.py OUT SEED COUNT
"""
import colorsys
import sys

import numpy as np

SEED = int(sys.argv[2])
COUNT = int(sys.argv[3])


def colours():
    state = SEED
    out = np.empty((COUNT, 3), dtype=np.uint8)
    for n in range(COUNT):
        state = (state * 1664525 + 1013904223) & 0xFFFFFFFF
        c = state >> 8
        out[n] = ((c >> 16) & 255, (c >> 8) & 255, c & 255)
    return out


rgb = colours()
# The components in unit range, each held as a float as the conversions hold them.
unit = (rgb.astype(np.float32) / np.float32(255)).astype(np.float64)
r, g, b = unit.T

hsv = np.array([colorsys.rgb_to_hsv(*c) for c in unit])
hls = np.array([colorsys.rgb_to_hls(*c) for c in unit])
grey = rgb.max(axis=1) == rgb.min(axis=1)
assert np.all(np.where(grey, True, np.abs(hsv[:, 0] - hls[:, 0]) < 1e-12))
assert np.allclose(hsv[:, 2], rgb.max(axis=1) / 255.0)
assert np.allclose(hls[:, 1], (rgb.max(axis=1).astype(int) + rgb.min(axis=1)) / 510.0)

y = 0.299 * r + 0.587 * g + 0.114 * b
u = -0.14713769751693 * r - 0.28886230248307 * g + 0.436 * b
v = 0.615 * r - 0.5149857346647646 * g - 0.10001426533523537 * b
i = 0.5957161349127745 * r - 0.27445283783925645 * g - 0.3212632970735181 * b
q = 0.21145640212011788 * r - 0.5225910452916112 * g + 0.3111346431714933 * b
pb = -0.168736 * r - 0.331264 * g + 0.5 * b
pr = 0.5 * r - 0.418688 * g - 0.081312 * b

yiq = np.array([colorsys.rgb_to_yiq(*c) for c in unit])
assert np.abs(yiq - np.stack([y, i, q], axis=1)).max() * 255 < 1.1

ycc = np.stack(
    [
        65.481 * r + 128.553 * g + 24.966 * b + 16,
        -37.797 * r - 74.203 * g + 112 * b + 128,
        112 * r - 93.786 * g - 18.214 * b + 128,
    ],
    axis=1,
)
ycc = np.clip(np.trunc(ycc), 0, 255)
cy, cb, cr = ycc.T
x = 1.16438 * cy
back = np.stack(
    [
        x + 1.59603 * cr - 222.922,
        x - 0.391763 * cb - 0.812968 * cr + 135.575,
        x + 2.01723 * cb - 276.836,
    ],
    axis=1,
)
back = np.clip(np.trunc(back + 0.5), 0, 255)


def unsigned(a, scale):
    return np.rint(a * scale)


def signed(a):
    return np.rint(a * 200) + 128


table = np.stack(
    [unsigned(hsv[:, 0] * 360, 255 / 360), unsigned(hsv[:, 1], 255), unsigned(hls[:, 2], 255), unsigned(y, 255)]
    + [signed(a) for a in (u, v, i, q, pb, pr)]
    + [ycc[:, k] for k in range(3)]
    + [back[:, k] for k in range(3)],
    axis=1,
)
assert table.min() >= 0 and table.max() <= 255
with open(sys.argv[1], "wb") as out:
    out.write(table.astype(np.uint8).tobytes())
