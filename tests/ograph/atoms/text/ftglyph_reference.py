#!/usr/bin/python3
"""Reference ink boxes and advances of strings drawn in DejaVu Sans by an
independent FreeType binding (python3-freetype), written as the table
ftglyph_reference.inc:  ftglyph_reference.py > ftglyph_reference.inc

Each glyph is loaded without embedded bitmaps at the pixel size (character
size S points at 72 dpi), placed at the pen through the face transform and
rendered with the normal render mode; the pen moves by the slot's advance.
The ink box is the box of the pixels with nonzero coverage; the advance is
the sum of the glyph advances of a default (hinted) load, in pixels.
"""
import freetype

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
CASES = [("Hello", 12), ("Hello", 24), ("Ag", 37), ("jix", 48), ("W.W", 20), ("Tgy!", 16)]


def measure(text, size):
    face = freetype.Face(FONT)
    face.set_char_size(size * 64, size * 64, 72, 72)
    pen = 0
    x0, y0, x1, y1 = 10**9, 10**9, -10**9, -10**9
    for ch in text:
        face.set_transform(freetype.Matrix(0x10000, 0, 0, 0x10000), freetype.Vector(pen, 0))
        face.load_char(ch, freetype.FT_LOAD_NO_BITMAP | freetype.FT_LOAD_RENDER)
        slot = face.glyph
        bm = slot.bitmap
        for r in range(bm.rows):
            for c in range(bm.width):
                if bm.buffer[r * bm.pitch + c]:
                    x = slot.bitmap_left + c
                    y = slot.bitmap_top - 1 - r
                    x0, x1 = min(x0, x), max(x1, x)
                    y0, y1 = min(y0, y), max(y1, y)
        pen += slot.advance.x
    face.set_transform(freetype.Matrix(0x10000, 0, 0, 0x10000), freetype.Vector(0, 0))
    advance = 0
    for ch in text:
        face.load_char(ch, freetype.FT_LOAD_DEFAULT)
        advance += face.glyph.metrics.horiAdvance
    return x1 - x0 + 1, y1 - y0 + 1, advance / 64.0


def main():
    print("// Made by ftglyph_reference.py (python3-freetype over DejaVu Sans): string,")
    print("// pixel size, ink width and height in pixels, advance in pixels.")
    for text, size in CASES:
        w, h, adv = measure(text, size)
        print('{"%s", %d, %d, %d, %.4f},' % (text, size, w, h, adv))


if __name__ == "__main__":
    main()
