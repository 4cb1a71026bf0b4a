// Colour tables and colour spaces: the twelve strided conversion kernels
// between RGB and HLS, HSV, YUV, YIQ, YPbPr and YCbCr, shared by
// COLOR_CONVERT and TVLCT (JIX_RgbToHsv and JIX_RgbToHls, exported in
// export/jix_graphics.h, run two of them), and the two routines.
#pragma once

#include "jix_export.h"

namespace jix {

// The conversion codes, as COLOR_CONVERT's keywords name them.
enum ColorConversion : int {
  kHlsToRgb = 1,
  kHsvToRgb = 2,
  kYuvToRgb = 3,
  kYiqToRgb = 4,
  kYpbprToRgb = 5,
  kYcbcrToRgb = 6,
  kRgbToHls = 7,
  kRgbToHsv = 8,
  kRgbToYuv = 9,
  kRgbToYiq = 10,
  kRgbToYpbpr = 11,
  kRgbToYcbcr = 12,
};
constexpr int kColorConversions = 12;

// How a kernel walks its components: per_row element triples per row, rows
// rows; after each element every component index advances by step, after
// each row by row_step (in elements of the component's own type).
struct ColorWalk {
  JIX_MEMINT per_row;
  JIX_MEMINT rows;
  JIX_MEMINT step;
  JIX_MEMINT row_step;
};

// A conversion: its keyword, the element types of its input and output
// components, and its kernel, which reads the three input components in[0..2]
// and writes the three outputs out[0..2] along the walk.
struct ColorConversionInfo {
  const char *keyword;
  int in_type;
  int out_type;
  void (*kernel)(const void *const in[3], void *const out[3], const ColorWalk &walk);
};

// The conversion of a code 1 to 12.
const ColorConversionInfo &color_conversion(int code);

// The routines.
void pro_color_convert(int argc, JIX_VPTR argv[], char *argk);
void pro_tvlct(int argc, JIX_VPTR argv[], char *argk);
// COLOR_QUAN (color_tb_quan.cpp).
JIX_VPTR fun_color_quan(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix
