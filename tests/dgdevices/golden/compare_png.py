#!/usr/bin/python3
"""Compares a picture of the Z device with its golden image.

Usage: compare_png.py ACTUAL.pgm GOLDEN.png

The picture arrives as a binary PGM (8-bit) or PPM (24-bit) file. With
JIX_REGENERATE_GOLDEN=1 in the environment the golden image is (re)written
from it instead; that is done only deliberately, and the new images are
reviewed before they are committed.

On a mismatch the picture is saved as ACTUAL.png beside the PGM file for
review, the number of differing pixels is printed and the exit status is 1.
"""
import os
import sys

from PIL import Image, ImageChops


def main():
    actual_path, golden_path = sys.argv[1], sys.argv[2]
    actual = Image.open(actual_path)
    actual.load()
    if os.environ.get("JIX_REGENERATE_GOLDEN") == "1":
        actual.save(golden_path, optimize=True)
        print("wrote", golden_path)
        return 0
    if not os.path.exists(golden_path):
        print("no golden image", golden_path)
        return 1
    golden = Image.open(golden_path)
    golden.load()
    if golden.mode != actual.mode or golden.size != actual.size:
        print("golden", golden.mode, golden.size, "actual", actual.mode, actual.size)
        actual.save(os.path.splitext(actual_path)[0] + ".png")
        return 1
    diff = ImageChops.difference(golden, actual)
    if diff.getbbox() is None:
        return 0
    count = sum(1 for v in diff.getdata() if (v if isinstance(v, int) else max(v)))
    print(count, "pixels differ inside", diff.getbbox())
    actual.save(os.path.splitext(actual_path)[0] + ".png")
    return 1


if __name__ == "__main__":
    sys.exit(main())
