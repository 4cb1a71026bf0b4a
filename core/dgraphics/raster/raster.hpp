// The software raster of page and preview devices: lines, thick lines and
// polygon fills (raster.cpp), and the resampling and dithering of images
// and the landscape turn of a page (raster_image.cpp). The exported part is
// in export/jix_raster.h.
#pragma once

#include <cstdint>

#include "jix_export.h"

extern "C" {

// Resample the image (src_width x src_height pixels, laid out as tv says:
// channel distance true_, pixel and line strides in bytes) into the raster
// rectangle at (x, y) of width x height (one more than the pixels wanted:
// the last column and row are not written), each pixel the weighted mean of
// its source block; with invert the value v is written as 255 - v. The 8-bit
// form writes the bytes of a byte raster, the 1-bit form sets the bits of a
// 1-bit raster by ordered dithering.
void JIX_RasterImageScale8(const UCHAR *image, int src_width, int src_height, int x, int y, int width, int height,
                           const JIX_GR_TV_ATTR *tv, JIX_RASTER *raster, int invert);
void JIX_RasterImageScale1(const UCHAR *image, int src_width, int src_height, int x, int y, int width, int height,
                           const JIX_GR_TV_ATTR *tv, JIX_RASTER *raster, int invert);

}  // extern "C"

namespace jix {

// True when the raster has pixels to draw on.
inline bool raster_usable(const JIX_RASTER &r) { return r.data && r.width > 0 && r.height > 0; }
// The first byte of row y.
inline UCHAR *raster_row(const JIX_RASTER &r, int y) { return r.data + static_cast<int64_t>(y) * r.bytes_per_line; }

}  // namespace jix
