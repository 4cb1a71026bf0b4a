#!/usr/bin/env python3
"""Writes the distribution's colour-table file colors1.tbl.

Layout: byte 0 is the number of tables T; table k occupies the 768 bytes
from offset 1 + 768 k: 256 reds, then 256 greens, then 256 blues.

The tables (index i runs over 0..255; clip() keeps a value in 0..255):
  0  grey ramp          red = green = blue = i
  1  heat               red = clip(3 i), green = clip(3 i - 255), blue = clip(3 i - 510)
  2  blue to red        red = i, green = 0, blue = 255 - i
  3  hue wheel          hue i / 256 * 300 degrees at full saturation and value
                        (red through yellow, green, cyan and blue to magenta),
                        each channel the integer part of 255 * channel + 0.5
  4  sixteen greys      red = green = blue = (i // 16) * 17
  5  green to white     red = blue = clip(2 i - 255), green = clip(2 i)
Usage: make_colors1.py OUTPUT
"""
import colorsys
import sys


def clip(v):
    return max(0, min(255, v))


def grey(i):
    return i, i, i


def heat(i):
    return clip(3 * i), clip(3 * i - 255), clip(3 * i - 510)


def blue_red(i):
    return i, 0, 255 - i


def hue_wheel(i):
    r, g, b = colorsys.hsv_to_rgb(i / 256 * 300 / 360, 1.0, 1.0)
    return tuple(int(255 * c + 0.5) for c in (r, g, b))


def sixteen_greys(i):
    v = (i // 16) * 17
    return v, v, v


def green_white(i):
    return clip(2 * i - 255), clip(2 * i), clip(2 * i - 255)


TABLES = [grey, heat, blue_red, hue_wheel, sixteen_greys, green_white]


def table_bytes(fn):
    entries = [fn(i) for i in range(256)]
    return bytes(e[0] for e in entries) + bytes(e[1] for e in entries) + bytes(e[2] for e in entries)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_colors1.py OUTPUT")
    data = bytes([len(TABLES)]) + b"".join(table_bytes(fn) for fn in TABLES)
    with open(sys.argv[1], "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
