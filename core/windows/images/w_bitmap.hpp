// Button and menu-entry images: the bitmaps a bitmap button draws (its own
// and the lighter insensitive copy), read from BMP files found along !PATH
// and in the distribution's resource folder or made from BYTE arrays, and
// the small image of a menu entry. A bitmap is an RGBA picture of our own,
// so that both back ends (and the core without a display) share it; the
// small BMP reader here serves them all, so the core needs no image library.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "jix_export.h"

// One bitmap: width × height pixels, the top row first, each 0xAARRGGBB
// (alpha 0xFF where the source has none). bits is the depth of the source
// (1, 4, 8, 24 or 32 for a file; 1 for a packed BYTE image, 24 or 32 for a
// colour one and for the greyed copies).
struct _widget_bitmap {
  int32_t width, height;
  int32_t bits;
  int32_t reserved;
  uint32_t *pixels;  // width × height words, in the same block
};

// Frees a bitmap (null: nothing).
void JIX_WinBitmapFree(WIDGET_BITMAP *bitmap);
// The colour of one pixel as 0x00RRGGBB; 0 outside.
uint32_t JIX_WinBitmapPixel(const WIDGET_BITMAP *bitmap, int x, int y);

// The bitmap of a button's BYTE value: [W8, H] packed bits (bit 0 of a
// byte the leftmost pixel, a set bit black, the first row the top) of
// width × height pixels, [M, N, 3] a 24-bit and [M, N, 4] a 32-bit picture
// (the first row of the array the bottom one); null for anything else.
WIDGET_BITMAP *JIX_WinBitmapFromBytes(JIX_VPTR value, int width, int height);
// A BYTE [M, N, 3] image as a 32-bit bitmap whose pixels of the first
// pixel's colour are fully transparent, the rest opaque; null for another
// shape.
WIDGET_BITMAP *JIX_WinDibFromRGB(JIX_VPTR image);
// A BYTE [M, N, 4] image as a 32-bit bitmap, the fourth plane its alpha.
WIDGET_BITMAP *JIX_WinDibFromRGBA(JIX_VPTR image);

// (Re)makes bitmap and bitmap_greyed of a button from its value_var; a
// file that cannot be found reports -707 and turns it into a text button.
void MakeButtonBitmaps(WIDGET_REC *w);
// The insensitive copy of a bitmap (32-bit sources keep their alpha), or
// null.
WIDGET_BITMAP *MakeGreyedBitmap(const WIDGET_BITMAP *bitmap);
WIDGET_BITMAP *GreyBitmap24(const WIDGET_BITMAP *bitmap);
// Null unless the source has 32 bits a pixel; the grey is premultiplied by
// each pixel's alpha.
WIDGET_BITMAP *GreyBitmap32(const WIDGET_BITMAP *bitmap);
// The first of the candidate files of name that loads: the name itself, in
// each folder of !PATH, then in !DIR/resource/bitmaps/; with ".bmp" and
// ".BMP" added unless the name holds either; a name beginning with ";" is
// tried as given only. Null when none loads.
WIDGET_BITMAP *FindBitmapFile(const char *name, int32_t *width, int32_t *height);
// Reads a BMP file; width and height 0 when it fails. Files of 8 bits a
// pixel or fewer show the window colour in place of the first pixel's
// colour and the button colours in place of their greys.
WIDGET_BITMAP *LoadBitmapFile(const char *path, int32_t *width, int32_t *height);
// (Re)makes a menu entry's menu_image from an image variable.
void SetButtonBitmap(WIDGET_REC *w, JIX_VPTR image);

namespace jix {

// The greyed level of a pixel (127 to 255).
int grey_level(int red, int green, int blue);
// The candidate paths FindBitmapFile tries for name, in order (candidates
// longer than the limit of a path are left out).
std::vector<std::string> bitmap_file_candidates(const char *name);

}  // namespace jix
