#!/usr/bin/python3
"""Reference for color_quan_test.cpp: a photo-like test image made with numpy
(smooth lighting over a few coloured shapes, a sky gradient and fine noise)
and the mean squared error of Pillow's median-cut quantize on it. Writes
color_quan_reference_table.inc: the image as [3, w, h] bytes (rows from the
bottom) and the errors per palette size.
"""
import os
import numpy as np
from PIL import Image

W, H = 64, 48
SIZES = (8, 16, 64)


def image():
    rng = np.random.default_rng(7)
    y, x = np.mgrid[0:H, 0:W].astype(np.float64)
    u, v = x / W, y / H
    rgb = np.empty((H, W, 3))
    # Sky above, ground below, with a soft horizon.
    sky = np.stack([90 + 80 * v, 140 + 70 * v, 230 - 20 * v], -1)
    ground = np.stack([70 + 60 * u, 110 + 40 * np.sin(6 * u), 40 + 30 * v], -1)
    t = 1 / (1 + np.exp(-(v - 0.55) * 30))
    rgb[:] = ground * (1 - t[..., None]) + sky * t[..., None]
    # Shaded balls.
    for cx, cy, r, col in ((0.3, 0.4, 0.18, (220, 60, 40)), (0.7, 0.35, 0.14, (240, 200, 30)),
                           (0.55, 0.7, 0.1, (250, 250, 250))):
        d2 = ((u - cx) * W) ** 2 + ((v - cy) * H) ** 2
        inside = d2 < (r * H) ** 2
        light = np.clip(1.1 - np.sqrt(d2) / (r * H) * 0.8 + (u - cx) * 2, 0.2, 1.0)
        for k in range(3):
            rgb[..., k] = np.where(inside, col[k] * light, rgb[..., k])
    rgb += rng.normal(0, 4, rgb.shape)
    return np.clip(np.rint(rgb), 0, 255).astype(np.uint8)


def main():
    img = image()
    errors = []
    for n in SIZES:
        q = Image.fromarray(img, "RGB").quantize(colors=n, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE)
        back = np.asarray(q.convert("RGB")).astype(np.float64)
        errors.append(float(np.mean((back - img) ** 2)))
    # Rows from the bottom, each pixel's three components together.
    data = img[::-1].reshape(-1)
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "color_quan_reference_table.inc"), "w") as f:
        f.write("// Written by color_quan_reference.py: do not edit.\n\n")
        f.write("constexpr int kQuanW = %d, kQuanH = %d;\n" % (W, H))
        f.write("constexpr int kQuanSizes[] = {%s};\n" % ", ".join(map(str, SIZES)))
        f.write("constexpr double kPillowMse[] = {%s};\n" % ", ".join("%.3f" % e for e in errors))
        f.write("constexpr unsigned char kQuanImage[] = {\n")
        for k in range(0, len(data), 24):
            f.write("    " + ", ".join(str(int(b)) for b in data[k:k + 24]) + ",\n")
        f.write("};\n")


if __name__ == "__main__":
    main()
