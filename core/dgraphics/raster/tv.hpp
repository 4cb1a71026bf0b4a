// Images and the cursor: TV and TVSCL write an image through the device's
// pixels slot, TVRD reads one back, TVCRS and CURSOR drive the cursor slot;
// the strides of true-colour images, image positions in device units, and
// the centring of one-bit cursor bitmaps.
#pragma once

#include "jix_export.h"

extern "C" {

// JIX_setup_color_stride, the strides of a true-colour image, is exported:
// core/export/jix_graphics.h.

// The worker of TV (scale 0) and TVSCL (scale 1).
void JIX_TvCommon(int argc, JIX_VPTR *argv, char *argk, int scale);

// Converts a TV or TVCRS position (is_position 1) or size (0) to device
// units by the coordinate and unit keywords of the call being processed:
// a coordinate system through the conversion (a data size less the image
// of the origin), else centimetres or inches, else device units.
void JIX_TvPosition(double x, double y, int is_position, int *x_out, int *y_out);

// Copies the one-bit bitmap src (src_width x src_height, most significant
// bit first, rows packed without padding) into the middle of dst
// (dst_width x dst_height, packed alike); the pixels of dst outside the
// copy keep their value. The offsets of the copy into *x_offset and
// *y_offset when they are not null (0 along a side where src is not
// smaller; src is cut at dst's edges).
void JIX_BitmapCenterCopy(const UCHAR *src, JIX_MEMINT src_width, JIX_MEMINT src_height, UCHAR *dst,
                          JIX_MEMINT dst_width, JIX_MEMINT dst_height, JIX_MEMINT *x_offset, JIX_MEMINT *y_offset);

}  // extern "C"

namespace jix {

// The routines.
void pro_tv(int argc, JIX_VPTR argv[], char *argk);
void pro_tvscl(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR fun_tvrd(int argc, JIX_VPTR argv[], char *argk);
void pro_tvcrs(int argc, JIX_VPTR argv[], char *argk);
void pro_cursor(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix
