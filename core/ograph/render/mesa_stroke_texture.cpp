// The line-style texture of stroked lines: one column of 16 luminance-alpha
// texels, opaque where the pattern's bit is set, made by the table's
// texture slot.
#include <cstring>

#include "jix_export.h"
#include "ograph/render/mesa_stroke.hpp"

namespace {

// The image description handed to the texture slot: laid out as an image
// record (data, width, height, channels, row length in bytes, interleave,
// data type code), then the field after the type code, the pixel-format
// code, and fields left zero.
struct StyleImage {
  void *data;
  JIX_LONG width;
  JIX_LONG height;
  JIX_LONG channels;
  JIX_LONG row_length;
  JIX_LONG interleave;
  JIX_LONG type;
  JIX_LONG after_type;
  JIX_LONG format;
  JIX_LONG rest[7];
};

}  // namespace

void *JIX_MesaStrokeStyleTexture(JIX_DS_CONTEXT *ctx, JIX_LONG line_style, int action, JIX_ERRSTATE *errstate) {
  const auto pattern = static_cast<unsigned>(line_style == 0 ? 0x1FFFF : line_style);
  auto *texels = static_cast<UCHAR *>(JIX_MemAllocErrstate(32, "stroke linestyle texture", action, errstate));
  if (!texels) return nullptr;
  for (int k = 0; k < 16; ++k) {
    texels[2 * k] = 255;
    texels[2 * k + 1] = (pattern >> k) & 1u ? 255 : 0;
  }
  StyleImage image{};
  image.data = texels;
  image.width = 1;
  image.height = 16;
  image.channels = 2;
  image.row_length = 2;
  image.type = 1;  // bytes
  image.after_type = 1;
  image.format = 3;  // luminance-alpha
  int owned = 1;  // the texture record takes the texels over
  void *texture = ctx->table->CreateTexture(ctx, &image, &owned, 0, 0, 0xFFFFFF, 2, action, errstate);
  if (!texture) JIX_MemFreeQuiet(texels);
  return texture;
}
