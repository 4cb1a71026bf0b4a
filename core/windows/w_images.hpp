// Image lists of widgets, kept by the native layer free of any toolkit: the
// icon list of a top-level base (its BITMAP keyword as given; the icons are
// loaded when the base's window is made) and the image gallery of a tree's
// root node (collections of bitmaps by size, the 16 × 16 one first with the
// three built-in pictures of a leaf, a folder and an open folder; equal
// images shared with a use count). A node's picture is a packed pair of
// collection and image index. Main thread only.
#pragma once

#include <cstdint>

#include "jix_export.h"
#include "windows/w_bitmap.hpp"

// The icon variable of a base (a copy) and its mask flag.
struct JIX_WIN_ICON_LIST {
  JIX_VARIABLE icons;
  int32_t mask;
};

// A new icon list holding a copy of the icon variable.
JIX_WIN_ICON_LIST *JIX_WinLoadIcons(JIX_VPTR icons, int mask);
// A copy of a list (null for null).
JIX_WIN_ICON_LIST *JIX_WinCopyIconList(const JIX_WIN_ICON_LIST *list);
// Frees a base's icon list.
void JIX_WinFreeIconList(WIDGET_REC *base);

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
// Gives back a node's share of its picture (a node record being freed).
void JIX_WinTreeReleaseBitmap(WIDGET_REC *node);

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
