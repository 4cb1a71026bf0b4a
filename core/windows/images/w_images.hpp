// Image lists of widgets, kept by the native layer free of any toolkit: the
// icon list of a top-level base (its BITMAP keyword as given; the icons are
// loaded when the base's window is made) and the image gallery of a tree's
// root node (collections of bitmaps by size, the 16 × 16 one first with the
// three built-in pictures of a leaf, a folder and an open folder; equal
// images shared with a use count). A node's picture is a packed pair of
// collection and image index. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "jix_export.h"
#include "windows/images/w_bitmap.hpp"

// The icon list of a top-level base ("JIX Icon List"): icons, each a
// 32-bit bitmap whose alpha is its mask (owned), count and capacity.
struct JIX_WIN_ICON_LIST {
  WIDGET_BITMAP **icons;
  int32_t count;
  int32_t capacity;
};

// The sizes of large and small icons (pixels).
constexpr int kJixIconLarge = 32, kJixIconSmall = 16;

// The icon list of a base's BITMAP value: for each file name of a STRING
// value an icon file's first icon at the large and the small size (large
// first), else a bitmap file's icon; a name that gives none reports -739
// (MSG_INFO); a BYTE [M, N, 3] value one icon; any other value none. With
// masked, a bitmap's bottom-left colour is transparent.
JIX_WIN_ICON_LIST *JIX_WinLoadIcons(JIX_VPTR value, int masked);
// An icon of the bitmap (the bottom-left colour transparent when masked),
// or null.
WIDGET_BITMAP *JIX_WinIconFromBitmap(const WIDGET_BITMAP *bitmap, int masked);
// The mask and colour bitmaps of an icon: where a pixel has the transparent
// colour (0x00RRGGBB; null: none) the mask is white and the colour black,
// elsewhere the mask black and the colour the pixel's. False without a
// bitmap.
bool JIX_WinIconMaskBitmaps(const WIDGET_BITMAP *bitmap, const uint32_t *transparent, WIDGET_BITMAP **mask,
                            WIDGET_BITMAP **colour);
JIX_WIN_ICON_LIST *JIX_WinNewIconList(int capacity);
// Appends an icon (the list takes it), growing by 4; 1.
int JIX_WinIconListAdd(JIX_WIN_ICON_LIST *list, WIDGET_BITMAP *icon);
// A copy holding a copy of each icon (null for null).
JIX_WIN_ICON_LIST *JIX_WinCopyIconList(const JIX_WIN_ICON_LIST *list);
// Frees a base's icon list and its icons.
void JIX_WinFreeIconList(WIDGET_REC *base);
// The icon of the base's list whose width is nearest to size (the first of
// equally near ones; an exact width ends the search); null without a list.
const WIDGET_BITMAP *JIX_WinPickIcon(WIDGET_REC *base, int size);

// Collection index in the low 32 bits, image index in the high 32 bits.
uint64_t JIX_WinPackImagePair(uint32_t collection, uint32_t image);
// The gallery of a tree root.
void *JIX_WinTreeNewImageGallery(WIDGET_REC *root);
void JIX_WinTreeFreeImageGallery(WIDGET_REC *root);
// Adds a node's BYTE [M, N, 3] or [M, N, 4] image to its root's gallery
// (four planes first blended on the window colour; WOPT_MASK of the node
// makes the first pixel's colour transparent) and gives its packed pair;
// an equal image already there is shared.
uint64_t JIX_WinTreeAddBitmap(WIDGET_REC *node, JIX_VPTR image);
// Gives back a node's share of its picture (a node record being freed);
// an unused image stays in its collection.
void JIX_WinTreeReleaseBitmap(WIDGET_REC *node);
// The node's image as three planes of width × height bytes (red, green,
// blue; the bottom row first), its transparent pixels in its mask colour;
// the bytes written, 0 without a gallery.
size_t JIX_WinTreeReadImage(WIDGET_REC *node, UCHAR *destination);

// A BYTE [M, N, 3] picture as a 24-bit bitmap; null for another shape.
WIDGET_BITMAP *JIX_WinDib24FromRGB(JIX_VPTR image);
// The block of width × height pixels at the bitmap's bottom-left corner
// (0 or less: the bitmap's own) as three planes, rows from the bottom up;
// the bytes written (0 for no bitmap).
size_t JIX_WinBitmapReadRGB(const WIDGET_BITMAP *bitmap, int width, int height, UCHAR *destination);
// The image drawn over a background colour (0x00RRGGBB) where it is
// transparent, read back as JIX_WinBitmapReadRGB does.
size_t JIX_WinImageListReadRGB(const WIDGET_BITMAP *image, uint32_t background, UCHAR *destination);

namespace jix {

struct GalleryStats {
  int collections = 0;
  int images = 0;  // in the collection asked for
  int builtin = 0;
  int width = 0, height = 0;
};
// What a gallery holds in one collection (tests).
GalleryStats gallery_stats(const void *gallery, int collection);
// The use count of an image of a collection; 0 for a free place.
int gallery_use_count(const void *gallery, int collection, int image);
// The bitmap of an image, or null.
const WIDGET_BITMAP *gallery_bitmap(const void *gallery, int collection, int image);

}  // namespace jix
