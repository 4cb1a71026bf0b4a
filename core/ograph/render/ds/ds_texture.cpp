// The default texture slots: a texture record keeps a copy of the atom's
// descriptor and, when the texels come line or plane interleaved, texels of
// its own converted to pixel interleave.
#include <cstring>

#include "jix_export.h"
#include "ograph/render/ds/ds_texture.hpp"

namespace {

void invalid_parms(int action, JIX_ERRSTATE *errstate) {
  JIX_MessageSyscode2(JIX_M_INTERR, JIX_MSG_SYSCODE_NONE, 0, action, errstate, "invalid parms");
}

// Bytes of one element of the descriptor's data type; 0 for a type without
// fixed-size elements.
size_t element_size(const JIX_GR_TEXTURE *t) {
  const int n = JIX_TypeSizeFunc(static_cast<int>(t->type));
  return n > 0 ? static_cast<size_t>(n) : 0;
}

}  // namespace

extern "C" {

int JIX_DSConvertInterleave(const JIX_GR_TEXTURE *src, JIX_GR_TEXTURE *dst, int mode, int action,
                            JIX_ERRSTATE *errstate) {
  if (!src || !dst || !src->texels || !dst->texels || src->width != dst->width || src->height != dst->height ||
      src->channels != dst->channels || src->type != dst->type) {
    invalid_parms(action, errstate);
    return 0;
  }
  if (mode != 1 && mode != 2) return 1;
  const size_t es = element_size(src);
  if (src->width <= 0 || src->height <= 0 || src->channels <= 0) return 1;
  const size_t w = static_cast<size_t>(src->width), h = static_cast<size_t>(src->height);
  const size_t nc = static_cast<size_t>(src->channels);
  // Rows too short for their elements would read or write past them.
  if (es == 0 || src->row_length < 0 || dst->row_length < 0 || static_cast<size_t>(src->row_length) < w * es ||
      static_cast<size_t>(dst->row_length) < w * nc * es) {
    invalid_parms(action, errstate);
    return 0;
  }
  const size_t src_row = static_cast<size_t>(src->row_length), dst_row = static_cast<size_t>(dst->row_length);
  const auto *from = static_cast<const UCHAR *>(src->texels);
  auto *to = static_cast<UCHAR *>(dst->texels);
  for (size_t y = 0; y < h; ++y) {
    UCHAR *out_row = to + y * dst_row;
    for (size_t c = 0; c < nc; ++c) {
      const size_t start = mode == 1 ? (y * nc + c) * src_row : (c * h + y) * src_row;
      const UCHAR *in = from + start;
      UCHAR *out = out_row + c * es;
      for (size_t x = 0; x < w; ++x, in += es, out += nc * es) std::memcpy(out, in, es);
    }
  }
  return 1;
}

int JIX_DSGetTextureTileCount(void *, int16_t *nx, int16_t *ny) {
  *nx = 1;
  *ny = 1;
  return 1;
}

// The record refers to the caller's texels unless they must be converted;
// it owns them when the caller marked them (converted flag set on entry) as
// a copy made for this call and they need no conversion.
void *JIX_DSCreateTexture(JIX_DS_CONTEXT *, void *desc_in, int *converted, int, int, int, int, int action,
                          JIX_ERRSTATE *errstate) {
  const auto *desc = static_cast<const JIX_GR_TEXTURE *>(desc_in);
  if (!desc) return nullptr;
  JIX_ERRSTATE local{};
  if (!errstate) errstate = &local;
  const bool temporary = converted && *converted;
  auto *t = static_cast<JIX_DS_TEXTURE_CACHE *>(
      JIX_MemAllocErrstate(sizeof(JIX_DS_TEXTURE_CACHE), "texture cache", action, errstate));
  if (!t) return nullptr;
  std::memset(t, 0, sizeof *t);
  t->desc = *desc;
  t->desc.interleave = 0;
  if (converted) *converted = 0;
  if (desc->channels == 1 || (desc->interleave != 1 && desc->interleave != 2)) {
    if (temporary) t->own_texels = desc->texels;
    return t;
  }
  const size_t es = element_size(desc);
  const size_t w = desc->width > 0 ? static_cast<size_t>(desc->width) : 0;
  const size_t h = desc->height > 0 ? static_cast<size_t>(desc->height) : 0;
  const size_t nc = desc->channels > 0 ? static_cast<size_t>(desc->channels) : 0;
  const size_t bytes = nc * h * es * w;
  void *texels = bytes ? JIX_MemAllocErrstate(bytes, "texture texels", MSG_SUPPRESS, errstate) : nullptr;
  if (texels) {
    t->desc.texels = texels;
    t->desc.row_length = static_cast<JIX_LONG>(es * nc * w);
    if (JIX_DSConvertInterleave(desc, &t->desc, static_cast<int>(desc->interleave), MSG_SUPPRESS, errstate)) {
      t->own_texels = texels;
      if (converted) *converted = 1;
      return t;
    }
    JIX_MemFreeErrstate(texels, "texture texels", MSG_INFO, nullptr);
  } else if (!bytes) {
    // Nothing to convert into: the descriptor cannot be converted.
    invalid_parms(MSG_SUPPRESS, errstate);
  }
  JIX_MemFreeErrstate(t, "texture cache", MSG_INFO, nullptr);
  JIX_MessageThrowErrstate(action, errstate);
  return nullptr;
}

void JIX_DSSetTexture(JIX_DS_CONTEXT *ctx, void *texture, const void *, JIX_ERRSTATE *) { ctx->texture = texture; }

int JIX_DSDestroyTexture(JIX_DS_CONTEXT *, void *texture, int action, JIX_ERRSTATE *errstate) {
  auto *t = static_cast<JIX_DS_TEXTURE_CACHE *>(texture);
  if (!t) return 1;
  int r = 1;
  if (t->own_texels) r = JIX_MemFreeErrstate(t->own_texels, "texture texels", action, errstate);
  r = JIX_MemFreeErrstate(t, "texture cache struct", action, errstate);
  return r;
}

}  // extern "C"
