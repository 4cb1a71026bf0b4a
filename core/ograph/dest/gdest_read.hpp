// What a destination reads back or tells of its device: READ, GETDEVICEINFO,
// GETFONTNAMES, GETTEXTDIMENSIONS, QUERYREQUIREDTILES and
// GETCONTIGUOUSPIXELS of JIXgrSrcDest, and the window-picture copies to the
// clipboard, into a buffer and into a drawing context of a host.
#pragma once

#include <string>

#include "jix_export.h"

namespace jix {

JIX_VPTR srcdest_read(int argc, JIX_VPTR argv[], char *argk);
void srcdest_getdeviceinfo(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR srcdest_getfontnames(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR srcdest_gettextdimensions(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR srcdest_queryrequiredtiles(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR srcdest_getcontiguouspixels(int argc, JIX_VPTR argv[], char *argk);

// The run index of each entry of a device pixel table: runs of values that
// differ by exactly 1 (up or down) from the one before, ordered by length,
// longest first (ties in table order); the k-th run's entries get k.
void contiguous_runs(const JIX_ULONG *table, int n, JIX_LONG *out);

// The font pattern of GETFONTNAMES: the family without trailing blanks
// (never its first character), then ":" and the styles, or ":*".
std::string font_pattern(const std::string &family, const char *styles);

// The pixels of the destination's frame, w x h from the lower left: one
// byte each (indexed) or channels (3 or 4); into the caller's memory when
// into is given, else allocated by the read slot (*allocated then 1, freed
// as "image data").
void *read_pixels(JIX_DS_CONTEXT *ctx, JIX_LONG w, JIX_LONG h, bool indexed, int channels, void *into,
                  int *allocated, int action, JIX_ERRSTATE *errstate);

// The three colour planes of the export from a lookup table of count
// entries (planes of count each): a process-wide table of 3 x 256 entries,
// unused ones 0; null without planes.
const UCHAR *export_colour_planes(const UCHAR *planes, JIX_LONG count);

}  // namespace jix

extern "C" {

// The window's picture to the clipboard (a bitmap); flag is not read.
void JIX_igWindowReadImage(JIX_HEAPVAR *window, int flag);
// Draws the window's picture as vector output into a drawing context of a
// host (rect {x, y, width, height}).
void JIX_igWindowDrawToBuffer(JIX_HEAPVAR *window, void *dc, const JIX_LONG *rect);
// -1, 0 or 1 comparing the strings two string pointers point to, byte by
// byte as unsigned values (the order of GETFONTNAMES).
int JIX_igFontNameCompare(const void *a, const void *b);

}  // extern "C"

// The window's picture drawn again into a buffer (a temporary one when
// buffer is null) of the rectangle's size, as a packed device-independent
// bitmap; empty when the window has no picture to draw.
std::string JIX_igWindowCopyToBuffer(JIX_HEAPVAR *window, JIX_HEAPVAR *buffer, const JIX_LONG *rect);
