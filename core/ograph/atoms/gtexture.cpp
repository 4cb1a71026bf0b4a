// Textures from image objects: the texel description of an image (its
// shape, format and sub-rectangle), the texture made by the renderer and
// kept in the destination's cache under the image's identifier.
#include "ograph/atoms/gtexture.hpp"

#include <cstring>

#include "ograph/atoms/polygon/gpolygon.hpp"
#include "ograph/dest/srcdest.hpp"
#include "ograph/render/ds/ds_texture.hpp"
#include "ograph/scene/graphic_internal.hpp"

namespace jix {
namespace {

JIX_HEAPVAR *live(JIX_HVID id) { return id ? JIX_HeapVarHashFind(id) : nullptr; }

// Dimension k of the array, 1 past its last dimension.
JIX_LONG dim(const JIX_ARRAY &a, int k) { return k < a.n_dim ? static_cast<JIX_LONG>(a.dim[k]) : 1; }

GrImageView *image_part(JIX_HEAPVAR *obj) {
  const JIX_MEMINT off = JIX_StructTagInfoByName(obj->var.value.s.sdef, "JIXGRIMAGE_TOP", MSG_SUPPRESS, nullptr);
  return off < 0 ? nullptr : reinterpret_cast<GrImageView *>(obj->var.value.s.arr->data + off);
}

// The image's entry of kind 1 in dest, or null; *previous its predecessor.
JIX_GR_CACHE_ENTRY *find_texture_entry(JIX_HEAPVAR *dest, JIX_ULONG key, JIX_GR_CACHE_ENTRY **previous) {
  JIX_GR_CACHE_ENTRY *prev = nullptr;
  JIX_GR_CACHE_ENTRY *e = JIX_igSrcDestCacheSeek(dest, key, nullptr, &prev);
  while (e && (e->owner_tag & 0xFF) != kTextureEntryKind) {
    prev = e;
    e = JIX_igSrcDestCacheSeekNext(key, e);
  }
  *previous = e ? prev : nullptr;
  return e;
}

// Copies the sub-rectangle (x, y, w, h) of the texels into buffer.
void copy_sub_rect(const UCHAR *pixels, UCHAR *buffer, const TextureShape &s, JIX_LONG b, JIX_LONG x, JIX_LONG y,
                   JIX_LONG w, JIX_LONG h) {
  const size_t B = static_cast<size_t>(b), C = static_cast<size_t>(s.channels);
  const size_t W = static_cast<size_t>(s.width), H = static_cast<size_t>(s.height);
  const size_t sw = static_cast<size_t>(w), sh = static_cast<size_t>(h);
  const size_t sx = static_cast<size_t>(x), sy = static_cast<size_t>(y);
  for (size_t r = 0; r < sh; ++r) {
    switch (s.interleave) {
      case 0:
        std::memcpy(buffer + r * (sw * C * B), pixels + sx * C * B + (sy + r) * (W * C * B), sw * C * B);
        break;
      case 1: {
        const UCHAR *src = pixels + sx * B + (sy + r) * (W * C * B);
        UCHAR *dst = buffer + r * (sw * C * B);
        for (size_t c = 0; c < C; ++c, dst += sw * B, src += W * B) std::memcpy(dst, src, sw * B);
        break;
      }
      default: {
        const UCHAR *src = pixels + sx * B + (sy + r) * (W * B);
        UCHAR *dst = buffer + r * (sw * B);
        for (size_t c = 0; c < C; ++c, dst += sw * sh * B, src += W * H * B) std::memcpy(dst, src, sw * B);
        break;
      }
    }
  }
}

}  // namespace

bool texture_one_channel(const GrImageView &image, const JIX_ARRAY &a) {
  if (image.image_1d) {
    if (a.n_dim == 1) return true;
    if (image.interleave == 1 || image.interleave == 2) return dim(a, 1) == 1;
    return dim(a, 0) == 1;
  }
  if (a.n_dim == 2) return true;
  if (image.interleave == 1) return dim(a, 1) == 1;
  if (image.interleave == 2) return dim(a, 2) == 1;
  return dim(a, 0) == 1;
}

TextureShape texture_shape(const GrImageView &image, const JIX_ARRAY &a, JIX_LONG b) {
  TextureShape s;
  if (image.image_1d) {
    s.height = 1;
    if (a.n_dim == 1) {
      s.channels = 1;
      s.width = dim(a, 0);
      s.one_channel = true;
    } else if (image.interleave == 1 || image.interleave == 2) {
      s.channels = dim(a, 1);
      s.width = dim(a, 0);
      s.interleave = image.interleave;
    } else {
      s.channels = dim(a, 0);
      s.width = dim(a, 1);
    }
  } else if (a.n_dim == 2) {
    s.channels = 1;
    s.width = dim(a, 0);
    s.height = dim(a, 1);
    s.one_channel = true;
  } else if (image.interleave == 1) {
    s.channels = dim(a, 1);
    s.width = dim(a, 0);
    s.height = dim(a, 2);
    s.interleave = 1;
  } else if (image.interleave == 2) {
    s.channels = dim(a, 2);
    s.width = dim(a, 0);
    s.height = dim(a, 1);
    s.interleave = 2;
  } else {
    s.channels = dim(a, 0);
    s.width = dim(a, 1);
    s.height = dim(a, 2);
  }
  s.row_bytes = s.interleave == 0 ? s.width * s.channels * b : s.width * b;
  return s;
}

}  // namespace jix

using namespace jix;

extern "C" {

JIX_EXPORT void *JIX_GrCreateTexFromImageObj(JIX_HEAPVAR *image, JIX_HEAPVAR *dest, JIX_DS_TABLE *table,
                                             JIX_DS_CONTEXT *ctx, int allow_split, int action,
                                             JIX_ERRSTATE *errstate) {
  // 1.
  JIX_ERRSTATE local{};
  if (!errstate) errstate = &local;
  if (!image || !dest || !gr_has_class(image, kPredef_JIXGRIMAGE) || !gr_has_class(dest, kPredef_JIXGRSRCDEST))
    return nullptr;
  if (gr_srcdest_data(dest)->colormodel == 1) return nullptr;
  const JIX_HVID image_id = image->hvid, dest_id = dest->hvid;
  // 2.
  JIX_HVID palette = static_cast<JIX_HVID>(ctx->palette);
  if (const JIX_HVID own = gr_graphic_part(image)->palette) palette = own;
  // 3.
  JIX_GR_CACHE_ENTRY *entry = nullptr, *previous = nullptr;
  if (JIX_igGraphicGetDirty(image)) {
    JIX_igSrcDestDestroyAll(image_id, MSG_RET, nullptr);
    if (!(image = live(image_id)) || !(dest = live(dest_id))) return nullptr;
    JIX_igGraphicSetDirty(image, 0);
  } else {
    entry = find_texture_entry(dest, image_id, &previous);
  }
  GrImageView *im = image_part(image);
  if (!im) return nullptr;
  JIX_HEAPVAR *data = live(im->data);
  const JIX_ARRAY *pixels = data && (data->var.flags & JIX_VAR_ARRAY) ? data->var.value.arr : nullptr;
  // 4.
  if (entry && !(im->imageflags & kImageGreyscale) && pixels && texture_one_channel(*im, *pixels) &&
      !JIX_igComparePaletteRef(palette, reinterpret_cast<const JIX_GR_PALETTE_REF *>(entry->owner_word))) {
    igSrcDestCacheRemove(dest, entry, previous);
    JIX_igSrcDestCacheFree(dest, entry, MSG_RET, nullptr);
    entry = nullptr;
    if (!(image = live(image_id)) || !(dest = live(dest_id))) return nullptr;
    im = image_part(image);
    data = live(im->data);
    pixels = data && (data->var.flags & JIX_VAR_ARRAY) ? data->var.value.arr : nullptr;
  }
  // 5.
  if (entry) return entry->object;
  // 6.
  if (!pixels || !pixels->data) return nullptr;
  const JIX_LONG b = JIX_TypeSizeFunc(data->var.type);
  if (b <= 0) return nullptr;
  const TextureShape shape = texture_shape(*im, *pixels, b);
  JIX_GR_TEXTURE desc{};
  desc.texels = pixels->data;
  desc.type = data->var.type;
  desc.precision = im->internal_data_type;
  desc.tile_border = 0;
  desc.width = shape.width;
  desc.height = shape.height;
  desc.channels = shape.channels;
  desc.interleave = shape.interleave;
  desc.row_length = shape.row_bytes;
  if (shape.one_channel) {
    desc.format = palette && !(im->imageflags & kImageGreyscale) ? 1 : 0;
  } else if (shape.channels > 4) {
    JIX_MessageSyscode2(JIX_M_GR2_IMAGECHANNELS, 0, 0, action, errstate);
    return nullptr;
  } else {
    static constexpr JIX_LONG kFormat[5] = {0, 0, 3, 4, 5};
    desc.format = kFormat[shape.channels < 0 ? 0 : shape.channels];
  }
  const int dimension_kind = im->image_1d ? 1 : 2;
  // 7. A sub-rectangle clamped to no texels gives no texture.
  void *copy = nullptr;
  int private_copy = 0;
  if (im->sub_rect[2] > 0 && im->sub_rect[3] > 0) {
    JIX_LONG x = static_cast<JIX_LONG>(im->sub_rect[0]), y = static_cast<JIX_LONG>(im->sub_rect[1]);
    JIX_LONG w = static_cast<JIX_LONG>(im->sub_rect[2]), h = static_cast<JIX_LONG>(im->sub_rect[3]);
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    if (x + w > shape.width) w = shape.width - x;
    if (y + h > shape.height) h = shape.height - y;
    if (w <= 0 || h <= 0) return nullptr;
    const size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(h) * static_cast<size_t>(shape.channels) *
                         static_cast<size_t>(b);
    copy = JIX_MemAllocErrstate(bytes, "Image sub rect", action, errstate);
    if (!copy) return nullptr;
    copy_sub_rect(static_cast<const UCHAR *>(pixels->data), static_cast<UCHAR *>(copy), shape, b, x, y, w, h);
    desc.width = w;
    desc.height = h;
    desc.row_length = shape.interleave == 0 ? w * shape.channels * b : w * b;
    desc.texels = copy;
    private_copy = 1;
  }
  // 8.
  const int order = (im->imageflags & kImageOrder) ? 1 : 0;
  const int channel = static_cast<int>(im->channel);
  void *texture = table->CreateTexture(ctx, &desc, &private_copy, order, allow_split, channel, dimension_kind,
                                       MSG_SUPPRESS, errstate);
  // 9.
  if (!texture) {
    if (copy) JIX_MemFreeErrstate(copy, "subrect error", MSG_INFO, nullptr);
    JIX_MessageThrowErrstate(action, errstate);
    return nullptr;
  }
  // 10.
  dest = live(dest_id);
  entry = dest ? JIX_igSrcDestCacheInsert(dest, image_id, texture, table->DestroyTexture, nullptr, MSG_SUPPRESS,
                                          errstate)
               : nullptr;
  if (!entry) {
    table->DestroyTexture(ctx, texture, MSG_RET, nullptr);
    // A copy the texture kept went with it.
    if (copy && private_copy) JIX_MemFreeErrstate(copy, "subrect copy", MSG_INFO, nullptr);
    JIX_MessageThrowErrstate(action, errstate);
    return nullptr;
  }
  entry->owner_tag = kTextureEntryKind;
  entry->owner_word = reinterpret_cast<uintptr_t>(JIX_igCreatePaletteRef(palette));
  entry->predestroy = JIX_igCacheEntryFreePaletteRef;
  // 11.
  if (copy && private_copy) JIX_MemFreeErrstate(copy, "subrect copy", MSG_INFO, nullptr);
  return texture;
}

}  // extern "C"
