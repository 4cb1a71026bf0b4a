// The line-style texture of stroked lines: one column of 16 luminance-alpha
// texels, opaque where the pattern's bit is set (bit 0 at the bottom), made
// by the table's texture slot.
#include <cstring>

#include "jix_export.h"
#include "ograph/render/ds/ds_texture.hpp"
#include "ograph/render/mesa/primitives/mesa_stroke.hpp"

void *JIX_MesaStrokeStyleTexture(JIX_DS_CONTEXT *ctx, JIX_LONG line_style, int action, JIX_ERRSTATE *errstate) {
  const auto pattern = static_cast<unsigned>(line_style == 0 ? 0xFFFF : line_style & 0xFFFF);
  auto *texels = static_cast<UCHAR *>(JIX_MemAllocErrstate(32, "stroke linestyle texture", action, errstate));
  if (!texels) return nullptr;
  for (int k = 0; k < 16; ++k) {
    texels[2 * k] = 255;
    texels[2 * k + 1] = (pattern >> k) & 1u ? 255 : 0;
  }
  JIX_GR_TEXTURE desc{};
  desc.texels = texels;
  desc.width = 1;
  desc.height = 16;
  desc.channels = 2;
  desc.row_length = 2;
  desc.interleave = 0;
  desc.type = JIX_TYP_BYTE;
  // Marked as a temporary made for this call: the record takes the texels
  // over, or answers 1 when it made a copy of its own, leaving them here.
  int owned = 1;
  void *texture = ctx->table->CreateTexture(ctx, &desc, &owned, 0, 0, 0xFFFFFF, 2, action, errstate);
  if (!texture || owned) JIX_MemFreeErrstate(texels, "stroke linestyle texture", MSG_INFO, nullptr);
  return texture;
}
