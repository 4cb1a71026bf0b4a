// JIXgrImage on a destination: the device record kept in the destination's
// cache (found, refreshed with new data, dropped when its palette state is
// stale, built), the description of the pixels handed to the device, the
// corners of the image in world and window coordinates, and DRAWSELF.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "jix_export.h"
#include "export/jix_ogmesa_polygon.h"
#include "ograph/atoms/image/gimage.hpp"
#include "ograph/atoms/polygon/gpolygon.hpp"
#include "ograph/dest/srcdest.hpp"
#include "ograph/scene/classes.hpp"
#include "ograph/scene/filterchain.hpp"
#include "ograph/scene/graphic_internal.hpp"
#include "ograph/scene/attributes/shader.hpp"
#include "ograph/scene/view.hpp"
#include "runtime/containers/container.hpp"

namespace jix {
namespace {

// 0, 1, ..., 255: the palette that draws one-channel images as grey.
constexpr auto kIdentityRamp = [] {
  // The array sits in a struct because a function cannot return a bare array by value.
  struct Ramp {
    UCHAR v[256];
  } r{};
  // The counter is an int; an 8-bit one would wrap from 255 to 0 and the loop would not end.
  for (int i = 0; i < 256; ++i) r.v[i] = static_cast<UCHAR>(i);
  return r;
}();

JIX_DS_TABLE *table_of(JIX_HEAPVAR *dest) { return srcdest_table(dest, gr_srcdest_data(dest)); }
JIX_DS_CONTEXT *context_of(JIX_HEAPVAR *dest) { return srcdest_context(dest, gr_srcdest_data(dest)); }

// A null context counts as not vector mode, so the question may be asked before the context is
// checked.
bool vector_mode(const JIX_DS_CONTEXT *ctx) { return ctx && (ctx->flags & JIX_DS_CTX_F_VECTOR); }

// Records of one image made in and out of vector mode differ in this part of owner_tag.
// igImageEnsureCache compares it, so a record made for one mode is not handed out in the other.
JIX_ULONG entry_kind(const JIX_DS_CONTEXT *ctx) { return vector_mode(ctx) ? kImageEntryKindVector : 0; }

// Writes two opposite corners as x, y, z triples. The image is flat, so both take the z of the
// location: location (10, 20, 0) with dimensions (4, 3) gives (10, 20, 0) and (14, 23, 0).
void untransformed_corners(const GrImageView &m, double c[6]) {
  c[0] = m.location[0];
  c[1] = m.location[1];
  c[2] = m.location[2];
  c[3] = m.location[0] + m.dimensions[0];
  c[4] = m.location[1] + m.dimensions[1];
  c[5] = m.location[2];
}

// Negative dimensions or a mirroring matrix can reverse the corners. x and y are swapped
// independently of each other, and the z values stay in their slots.
void order_corners(double c[6]) {
  if (c[0] > c[3]) std::swap(c[0], c[3]);
  if (c[1] > c[4]) std::swap(c[1], c[4]);
}

// Halves away from zero.
double whole(double v) { return v >= 0 ? std::trunc(v + 0.5) : std::trunc(v - 0.5); }

// Unlinks the record before freeing it, so the cache does not keep a pointer to freed memory. The
// caller's pointer is dead afterwards and has to be set to null.
void drop_entry(JIX_HEAPVAR *dest, JIX_GR_CACHE_ENTRY *entry, int action, JIX_ERRSTATE *errstate) {
  igSrcDestCacheRemove(dest, entry, nullptr);
  JIX_igSrcDestCacheFree(dest, entry, action, errstate);
}

// Type code 0 counts as one byte and is not passed to JIX_TypeSizeFunc.
JIX_LONG element_size(int type) { return type ? JIX_TypeSizeFunc(type) : 1; }

}  // namespace

// A missing or invalid palette answers false, so callers that treat "no palette" as grey must test
// for that themselves.
bool image_palette_is_identity(JIX_HVID palette, int action) {
  JIX_HEAPVAR *p = palette ? JIX_ObjValidate(palette, action) : nullptr;
  if (!p) return false;
  JIX_LONG k = 0;
  // The table holds three planes of k bytes, one straight after the other; k is the length of one
  // plane, not of the whole table.
  const UCHAR *lut = igPaletteGetLUT(p, &k, 0);
  // A table longer than the ramp is not the identity; nothing past the
  // ramp is read.
  if (!lut || k <= 0 || k > 256) return false;
  // A short table passes if it matches the start of the ramp: with k = 4, bytes 0-3, 4-7 and 8-11
  // must each read 0, 1, 2, 3.
  for (int plane = 0; plane < 3; ++plane)
    if (std::memcmp(lut + static_cast<size_t>(plane) * static_cast<size_t>(k), kIdentityRamp.v,
                    static_cast<size_t>(k)) != 0)
      return false;
  return true;
}

// Drawing passes walk as true to pick up changes inside a filter chain. The tile and read-back
// methods pass false, which leaves the shaders' change marks in place for the next draw. Without a
// live shader object the result stays all zero.
ImageFilterParams image_filter_params(JIX_HEAPVAR *image, bool walk) {
  ImageFilterParams f{};
  const JIX_HVID id = gr_graphic_part(image)->shader;
  JIX_HEAPVAR *s = image_live(id);
  if (!s || !(s->flags & JIX_HV_OBJ)) return f;
  if (gr_has_class(s, kPredef_JIXGRFILTERCHAIN)) {
    f.shader = id;
    f.chain = 1;
    f.force = gr_filterchain_part(s)->force_filter ? 1 : 0;
    if (walk) {
      int changed = 0;
      // The callback also clears the marks it finds, so one change is counted by one walk and not
      // again by the next.
      JIX_containerWalk(s, JIX_igImageFilterChanged, &changed);
      // The walk calls out for every item, so the chain is looked up again before it is written
      // to. If it has gone, the result keeps its id with serial 0.
      if ((s = image_live(id)) == nullptr) return f;
      // However many shaders changed, the serial moves by one. It is raised before it is read
      // below, so this draw already carries the new value.
      if (changed) ++gr_filterchain_part(s)->serialnum;
    }
    f.serial = gr_filterchain_part(s)->serialnum;
  } else if (gr_has_class(s, kPredef_JIXGRSHADER)) {
    const GrShaderView *sh = gr_shader_part(s);
    f.shader = id;
    f.force = (sh->flags & 0x1) ? 1 : 0;
    f.serial = sh->serialnum;
  }
  return f;
}

void gr_image_drawself(int argc, JIX_VPTR argv[], char *) { JIX_GrImageDrawSelf(argc, argv); }

}  // namespace jix

using namespace jix;

extern "C" {

// Two, three and four channels give 3, 4 and 5. One channel gives 1 when its values go through a
// palette and 0 when they are drawn grey. An unsupported count also gives 0, but leaves grey at 0,
// which tells the two apart.
int gImage_ChooseImageFormat(int channels, JIX_HEAPVAR *image, JIX_HEAPVAR *dest, JIX_HVID palette, int *grey,
                             int action) {
  // Cleared before the switch so that the early returns do not leave the caller's old value
  // behind.
  if (grey) *grey = 0;
  switch (channels) {
    case 1: break;
    case 2: return 3;
    case 3: return 4;
    case 4: return 5;
    default: return 0;
  }
  // This test comes before the grey ones: on an indexed destination one channel gives 1 even if
  // the image is flagged greyscale.
  if (dest && gr_srcdest_data(dest)->colormodel == 1) return 1;
  if ((gr_image_part(image)->imageflags & kImageGreyscale) || !palette) {
    if (grey) *grey = 1;
    return 0;
  }
  // A palette that maps each value to itself gives the same picture as none, so it is reported as
  // grey too.
  if (image_palette_is_identity(palette, action)) {
    if (grey) *grey = 1;
    return 0;
  }
  return 1;
}

// Transforms count points in place, each per_point (2 or 3) doubles long. With model_only the
// result is in world space and the viewport has no effect; otherwise the points are projected and
// scaled to pixels.
void JIX_igImageTransformPoints(JIX_HEAPVAR *image, JIX_HEAPVAR *dest, JIX_HEAPVAR *view, const float *viewport,
                                double *points, int per_point, int count, int model_only) {
  if (view) JIX_igViewNormalize(gr_view_part(view));
  double m[16];
  JIX_DS_CONTEXT *ctx = dest ? context_of(dest) : nullptr;
  // The alias ids say by which path the image was reached in the scene; the path is passed on only
  // if it has entries.
  const JIX_HVID *path = ctx ? reinterpret_cast<const JIX_HVID *>(ctx->alias.ids) : nullptr;
  const JIX_MEMINT path_length = ctx ? ctx->alias.count : 0;
  JIX_igGraphicGetCTM(image, view, 0, m, path_length ? path : nullptr, path_length);
  if (!model_only && view) {
    double p[16], mp[16];
    JIX_igViewGetProjMat(gr_view_part(view), dest ? gr_srcdest_data(dest) : nullptr, p, 1);
    // Points are row vectors, with the translation in m[12] to m[14], so the model matrix stands
    // to the left of the projection. Swapping the two would project before placing the image.
    JIX_MMMatMult_d(m, p, mp);
    std::copy(mp, mp + 16, m);
  }
  const double width = viewport ? viewport[2] : 0, height = viewport ? viewport[3] : 0;
  for (int i = 0; i < count; ++i) {
    double *pt = points + static_cast<size_t>(i) * per_point;
    // A two-value point lies at z 0. The fourth value 1 lets the translation take effect: m[12] =
    // 5 adds 5 to x.
    const double in[4] = {pt[0], pt[1], per_point == 3 ? pt[2] : 0.0, 1.0};
    double r[4];
    for (int j = 0; j < 4; ++j) r[j] = in[0] * m[j] + in[1] * m[4 + j] + in[2] * m[8 + j] + in[3] * m[12 + j];
    if (model_only) {
      pt[0] = r[0];
      pt[1] = r[1];
      if (per_point == 3) pt[2] = r[2];
    } else {
      const double w = r[3];
      // Maps -1..1 to 0..width and rounds to a whole pixel: with width 640, 0.5 becomes 1.5 * 0.5
      // * 640 = 480. The viewport's own x and y are not added, so positions count from its corner.
      pt[0] = whole((r[0] / w + 1) * 0.5 * width);
      pt[1] = whole((r[1] / w + 1) * 0.5 * height);
      // Depth is mapped to 0..1 and left unrounded, since rounding would reduce it to 0 or 1.
      if (per_point == 3) pt[2] = (r[2] / w + 1) * 0.5;
    }
  }
}

// The model matrix is applied only when transform_mode is 0; otherwise the corners are the
// location and dimensions as set. The view's projection plays no part.
void gImage_GetWorldCoords(JIX_HEAPVAR *image, JIX_HEAPVAR *dest, JIX_HEAPVAR *view, double corners[6],
                           double untransformed[6]) {
  const GrImageView m = *gr_image_part(image);
  untransformed_corners(m, corners);
  // Saved before the transform and the ordering, so negative dimensions are still visible in this
  // copy.
  if (untransformed) std::copy(corners, corners + 6, untransformed);
  if (m.transform_mode == 0) JIX_igImageTransformPoints(image, dest, view, nullptr, corners, 3, 2, 1);
  order_corners(corners);
}

// Gives whole pixels in x and y and a 0..1 depth in z.
void JIX_igImageGetWindowCoords(JIX_HEAPVAR *image, JIX_HEAPVAR *dest, JIX_HEAPVAR *view, double corners[6],
                                double untransformed[6]) {
  untransformed_corners(*gr_image_part(image), corners);
  if (untransformed) std::copy(corners, corners + 6, untransformed);
  JIX_DS_CONTEXT *ctx = context_of(dest);
  // Without a context the viewport is empty, and x and y of both corners come out as 0.
  const float none[4] = {0, 0, 0, 0};
  JIX_igImageTransformPoints(image, dest, view, ctx ? ctx->viewport : none, corners, 3, 2, 0);
  order_corners(corners);
}

// Returns 0 on failure. When copy is 1, d->data is a buffer allocated here; when it is 0, d->data
// points into the image's own data and must not be freed or outlive it.
int JIX_igImageBuildDesc(JIX_GR_IMAGE_DESC *d, JIX_HEAPVAR *image, JIX_HEAPVAR *dest, const JIX_GR_IMAGE_DIMS *dims,
                         JIX_HVID palette, int *grey, int *copy, int action, JIX_ERRSTATE *errstate) {
  const GrImageView m = *gr_image_part(image);
  *d = JIX_GR_IMAGE_DESC{};
  *copy = 0;
  // 1.
  d->tile_width = m.tile_dimensions[0];
  d->tile_height = m.tile_dimensions[1];
  d->border = m.tile_border_size;
  d->internal_type = m.internal_data_type;
  // 4. The sub-rectangle, clipped to the image.
  auto sub_rect = [&](JIX_LONG width, JIX_LONG height, JIX_LONG r[4]) {
    // The stored values are x, y, width and height; fractions are cut off.
    for (int k = 0; k < 4; ++k) r[k] = static_cast<JIX_LONG>(m.sub_rect[k]);
    r[0] = std::max<JIX_LONG>(r[0], 0);
    r[1] = std::max<JIX_LONG>(r[1], 0);
    // A negative width or height means that no sub-rectangle is set. Zeroing both makes the final
    // test fail, so callers use the whole image.
    if (r[2] < 0 || r[3] < 0) {
      r[2] = r[3] = 0;
    } else {
      // The sum is taken in 64 bits so that a huge width cannot overflow. In an image 10 wide, x 8
      // and width 5 give 13, cut to width 2; x 12 gives a negative width, and the whole image is
      // used.
      if (static_cast<JIX_LONG64>(r[0]) + r[2] > width) r[2] = width - r[0];
      if (static_cast<JIX_LONG64>(r[1]) + r[3] > height) r[3] = height - r[1];
    }
    return r[2] > 0 && r[3] > 0;
  };
  JIX_LONG r[4];
  // 2.
  if (m.tiling) {
    // A tiled image has sizes but no pixels at this point, so d->data stays null; the pixels
    // arrive tile by tile through SetTileData.
    d->width = dims->width;
    d->height = dims->height;
    d->channels = dims->channels;
    if (grey) *grey = 0;
    if (sub_rect(d->width, d->height, r)) {
      d->width = r[2];
      d->height = r[3];
    }
    return 1;
  }
  // 3.
  JIX_HEAPVAR *data = image_live(m.data);
  if (!data) {
    JIX_MessageSyscode2(JIX_M_OBJREF_BAD, 0, 0, MSG_SUPPRESS, errstate, JIX_HeapVarName(m.data, 1, 1));
    JIX_MessageThrowErrstate(action, errstate);
    return 0;
  }
  if (!(data->var.flags & JIX_VAR_ARRAY)) return 0;
  UCHAR *pixels = data->var.value.arr->data;
  const JIX_LONG e = element_size(data->var.type);
  const JIX_LONG w = dims->width, h = dims->height, ch = dims->channels;
  d->data = pixels;
  d->data_type = data->var.type;
  d->width = w;
  d->height = h;
  d->channels = ch;
  d->interleave = m.interleave;
  // Length in bytes. Interleave 0 keeps a pixel's channels together; the others store one channel
  // per run. With 100 pixels, 3 channels and 2-byte elements that is 600 against 200.
  d->row_length = m.interleave == 0 ? w * ch * e : w * e;
  d->format = gImage_ChooseImageFormat(ch, image, dest, palette, grey, action);
  // Without a sub-rectangle the image's own pixels are used in place, with no allocation.
  if (!sub_rect(w, h, r)) return 1;
  // 5.
  const JIX_LONG sx = r[0], sy = r[1], sw = r[2], sh = r[3];
  const size_t row = static_cast<size_t>(e) * static_cast<size_t>(sw);
  auto *out = static_cast<UCHAR *>(JIX_MemAllocErrstate(row * static_cast<size_t>(sh) * static_cast<size_t>(ch),
                                                        "Image sub rect", action, errstate));
  if (!out) return 0;
  for (JIX_LONG i = 0; i < sh; ++i) {
    const size_t src_row = static_cast<size_t>(sy + i);
    switch (m.interleave) {
      case 1:
        // Each row holds one run per channel. With w = 10, ch = 3 and sx = 2, row 1 of channel 1
        // starts at element 30 + 10 + 2 = 42.
        for (JIX_LONG j = 0; j < ch; ++j)
          std::memcpy(out + (static_cast<size_t>(i) * ch + j) * row,
                      pixels + ((src_row * w * ch) + static_cast<size_t>(j) * w + sx) * e, row);
        break;
      case 2:
        // Each channel is a full plane. With w = 10, h = 5 and sx = 2, row 1 of channel 1 starts
        // at element 50 + 10 + 2 = 62.
        for (JIX_LONG j = 0; j < ch; ++j)
          std::memcpy(out + (static_cast<size_t>(j) * sh + i) * row,
                      pixels + ((static_cast<size_t>(j) * w * h) + src_row * w + sx) * e, row);
        break;
      default:
        // The channels lie side by side here, so one copy per row takes them all.
        std::memcpy(out + static_cast<size_t>(i) * row * ch, pixels + ((src_row * w) + sx) * ch * e, row * ch);
    }
  }
  // Sizes, row length and data change together, as they must all describe the same buffer.
  d->width = sw;
  d->height = sh;
  d->row_length = m.interleave == 0 ? static_cast<JIX_LONG>(row) * ch : static_cast<JIX_LONG>(row);
  d->data = out;
  *copy = 1;
  return 1;
}

// Returns the image's record on this destination, made or renewed as needed, or null on failure.
// acquired says that the caller already holds the device context; otherwise it is taken here
// around the creation. view may be null.
JIX_GR_CACHE_ENTRY *igImageEnsureCache(JIX_HEAPVAR *image, JIX_HEAPVAR *dest, JIX_HEAPVAR *view, JIX_HVID palette,
                                       int acquired, int action, JIX_ERRSTATE *errstate) {
  JIX_ERRSTATE local{};
  JIX_ERRSTATE *es = errstate ? errstate : &local;
  const JIX_HVID id = image->hvid, dest_id = dest->hvid, view_id = view ? view->hvid : 0;
  // Calls below may destroy objects, so the pointers are fetched again by id. A lost view is not a
  // failure, as the work can go on without one.
  auto refresh = [&]() {
    image = image_live(id);
    dest = image_live(dest_id);
    if (view_id) view = image_live(view_id);
    return image && dest;
  };
  // 1.
  JIX_GR_SRCDEST_DATA *sd = gr_srcdest_data(dest);
  JIX_DS_TABLE *table = srcdest_table(dest, sd);
  JIX_DS_CONTEXT *ctx = srcdest_context(dest, sd);
  if (!table || !ctx) return nullptr;
  // 2.
  JIX_GR_CACHE_ENTRY *entry = nullptr;
  bool old_grey = false;
  const JIX_ULONG kind = entry_kind(ctx);
  if (JIX_igGraphicGetDirty(image)) {
    // Only the image's id is passed, not this destination: a changed image invalidates its records
    // wherever they are.
    if (!JIX_igSrcDestDestroyAll(id, action, errstate)) return nullptr;
    if (!refresh()) return nullptr;
    // Cleared only after the old records are gone, so a failure above leaves the mark for the next
    // call.
    JIX_igGraphicSetDirty(image, 0);
  } else {
    // One image can have several records on a destination; the first of the current mode is taken.
    for (JIX_GR_CACHE_ENTRY *e = JIX_igSrcDestCacheSeek(dest, id, nullptr, nullptr); e;
         e = JIX_igSrcDestCacheSeekNext(id, e))
      if ((static_cast<JIX_ULONG>(e->owner_tag) & kImageEntryKindMask) == kind) {
        entry = e;
        old_grey = (e->owner_tag & kImageEntryGreyscale) != 0;
        break;
      }
  }
  // 3.
  GrImageView m = *gr_image_part(image);
  JIX_GR_IMAGE_DIMS dims{};
  if (m.tiling) {
    if (m.tiled_image_dimensions[0] == 0 || m.tiled_image_dimensions[1] == 0) {
      JIX_MessageSyscode2(JIX_M_GR2_IMAGETILENODIMS, 0, 0, MSG_SUPPRESS, es);
      JIX_MessageThrowErrstate(action, es);
      return nullptr;
    }
    // tilespp is 0 until the first tile arrives, so a tiled record can be created before its
    // channel count is known.
    dims = {m.tiled_image_dimensions[0], m.tiled_image_dimensions[1], m.tilespp};
  } else {
    if (!JIX_igImageGetDimensions(&m, &dims)) return nullptr;
    if (dims.channels > 4) {
      JIX_Message(JIX_M_GR2_IMAGECHANNELS, action);
      return nullptr;
    }
  }
  // 4.
  if (entry && (entry->owner_tag & kImageEntryResend)) {
    JIX_GR_IMAGE_DESC d{};
    int copy = 0;
    if (!JIX_igImageBuildDesc(&d, image, dest, &dims, palette, nullptr, &copy, action, es)) return nullptr;
    const JIX_LONG args[JIX_GR_SETDATA_OPT_COUNT] = {copy, m.interpolate};
    // The record is kept and filled with the new pixels. If the device refuses, it is dropped and
    // step 7 builds a new one.
    if (table->SetImageData(ctx, entry->object, &d, args, action, es)) {
      entry->owner_tag &= ~static_cast<JIX_LONG>(kImageEntryResend);
    } else {
      if (!refresh()) return nullptr;
      drop_entry(dest, entry, action, es);
      entry = nullptr;
      if (!refresh()) return nullptr;
    }
  }
  // 5.
  if (entry && gr_srcdest_data(dest)->colormodel != 1 && dims.channels == 1 && !(m.imageflags & kImageGreyscale)) {
    // Palette state matters only for one-channel images that are not flagged greyscale, on a
    // destination that is not indexed. Other records pass this step untouched.
    if (palette) {
      int answer = 0;
      if (!table->GetDeviceInfo(ctx, 6, &answer, 4) || answer == 0)
        if (!JIX_igComparePaletteRef(palette, reinterpret_cast<const JIX_GR_PALETTE_REF *>(entry->owner_word))) {
          drop_entry(dest, entry, action, es);
          entry = nullptr;
          if (!refresh()) return nullptr;
        }
    }
    if (entry) {
      // A grey record cannot serve a colour palette, nor the reverse. An image first drawn without
      // a palette and now given a red one has old_grey true and grey false, so its record is
      // rebuilt.
      const bool grey = !palette || image_palette_is_identity(palette, MSG_SUPPRESS);
      if (grey != old_grey) {
        drop_entry(dest, entry, action, es);
        entry = nullptr;
        if (!refresh()) return nullptr;
      }
    }
  }
  // 6.
  if (entry) return entry;
  // 7.
  JIX_GR_IMAGE_DESC d{};
  int grey = 0, copy = 0;
  if (!JIX_igImageBuildDesc(&d, image, dest, &dims, palette, &grey, &copy, action, es)) return nullptr;
  m = *gr_image_part(image);
  // Packs the two blend functions into bits 4-7 and 8-11: functions 3 and 4 give 0x30 | 0x400 =
  // 0x430.
  const JIX_LONG blend = ((m.blend_functions[0] & 0xF) << 4) | ((m.blend_functions[1] & 0xF) << 8);
  double corners[6];
  gImage_GetWorldCoords(image, dest, view, corners, nullptr);
  // Without a copy d.data belongs to the image, and freeing it would destroy the user's pixels.
  auto free_copy = [&]() {
    if (copy && d.data) JIX_MemFree(d.data, "image sub rect", MSG_RET);
  };
  // 8.
  sd = gr_srcdest_data(dest);
  if (!acquired && !JIX_igSrcDestAcquire(sd, 1, MSG_SUPPRESS, es)) {
    free_copy();
    JIX_MessageThrowErrstate(action, es);
    return nullptr;
  }
  // 9.
  const JIX_LONG opts[JIX_GR_IMAGE_OPT_COUNT] = {
      blend, m.channel,     m.tiling,        (m.imageflags & kImageOrder) ? 1 : 0,
      copy,  m.interpolate, m.render_method, static_cast<JIX_LONG>(gr_graphic_part(image)->shader)};
  // Errors are held in es instead of thrown, because the context taken above has to be given back
  // before control may leave.
  void *object = table->CreateImage(ctx, &d, corners, opts, MSG_SUPPRESS, es);
  if (!acquired) JIX_igSrcDestAcquire(gr_srcdest_data(dest), 0, MSG_LONGJMP, nullptr);
  // 10.
  if (!object) {
    free_copy();
    JIX_MessageThrowErrstate(action, es);
    return nullptr;
  }
  if (!refresh()) return nullptr;
  // 11.
  GrImageView *mv = gr_image_part(image);
  // The tile sizes in d went to the device by pointer; what it left there is stored back in the
  // image.
  mv->tile_dimensions[0] = d.tile_width;
  mv->tile_dimensions[1] = d.tile_height;
  // 12.
  entry = JIX_igSrcDestCacheInsert(dest, id, object, table->DestroyImage, nullptr, MSG_SUPPRESS, es);
  if (!entry) {
    // With no cache record nothing would own the device object, so it is destroyed by hand.
    table->DestroyImage(ctx, object, MSG_INFO, nullptr);
    JIX_MessageThrowErrstate(action, es);
    return nullptr;
  }
  // A plain assignment, so the new record starts without the resend mark.
  entry->owner_tag = static_cast<JIX_LONG>(kind | (grey ? kImageEntryGreyscale : 0));
  // The record owns this palette reference. Step 5 compares it on later calls, and the predestroy
  // hook frees it.
  entry->owner_word = reinterpret_cast<uintptr_t>(JIX_igCreatePaletteRef(palette));
  entry->predestroy = JIX_igCacheEntryFreePaletteRef;
  return entry;
}

// Container callback for image_filter_params: sets the int behind changed if a shader is marked as
// moved, and returns 1 each time so that the walk covers the whole chain. Other items are skipped.
int JIX_igImageFilterChanged(ContainerNode *node, void *changed) {
  JIX_HEAPVAR *s = image_live(node ? node->item : 0);
  if (s && (s->flags & JIX_HV_OBJ) && gr_has_class(s, kPredef_JIXGRSHADER)) {
    GrShaderView *sh = gr_shader_part(s);
    if (sh->flags & JIX_GR_SHADER_F_SERIAL_MOVED) {
      *static_cast<int *>(changed) = 1;
      sh->flags &= ~JIX_GR_SHADER_F_SERIAL_MOVED;
    }
  }
  return 1;
}

// Takes the image, destination and view from argv[0] to argv[2]. Problems are reported with
// MSG_RET and end this image's draw by a return.
void JIX_GrImageDrawSelf(int, JIX_VPTR argv[]) {
  // 1.
  JIX_HEAPVAR *self = JIX_ObjValidate(JIX_HeapVarScalar(JIX_TYP_OBJREF, argv[0]), MSG_RET);
  if (!self) return;
  const JIX_HVID id = self->hvid;
  if (!JIX_igImageRestore(self, 0, MSG_RET, nullptr) || !(self = image_live(id))) return;
  GrImageView m = *gr_image_part(self);
  // 2, 3.
  if (m.image_1d) return;
  if (m.tiling && m.render_method == 1) {
    JIX_Message(JIX_M_GR2_IMAGETILERM, MSG_RET);
    return;
  }
  // 4.
  JIX_HEAPVAR *dest = JIX_ObjValidate(JIX_HeapVarScalar(JIX_TYP_OBJREF, argv[1]), MSG_RET);
  if (!dest) return;
  if (!gr_has_class(dest, kPredef_JIXGRSRCDEST)) {
    JIX_Message(JIX_M_NOTCLASS, MSG_RET, "1", "JIXgrSrcDest");
    return;
  }
  const JIX_HVID dest_id = dest->hvid;
  JIX_DS_TABLE *table = table_of(dest);
  JIX_DS_CONTEXT *ctx = context_of(dest);
  if (!table || !ctx) return;
  const bool indexed = gr_srcdest_data(dest)->colormodel == 1;
  if (m.tiling && indexed) {
    JIX_Message(JIX_M_GR2_IMAGETILECIDEST, MSG_RET);
    return;
  }
  if (m.tiling && vector_mode(ctx)) {
    JIX_Message(JIX_M_GR2_IMAGETILEVECMODE, MSG_RET);
    return;
  }
  // 5.
  JIX_HEAPVAR *view = JIX_ObjValidate(JIX_HeapVarScalar(JIX_TYP_OBJREF, argv[2]), MSG_RET);
  if (!view) return;
  if (!gr_is_view(view)) {
    JIX_Message(JIX_M_NOTCLASS, MSG_RET, "2", "JIXgrView");
    return;
  }
  const JIX_HVID view_id = view->hvid;
  // Unlike the helper in igImageEnsureCache, this one also fails when the view has gone.
  auto refresh = [&]() {
    self = image_live(id);
    dest = image_live(dest_id);
    view = image_live(view_id);
    return self && dest && view;
  };
  if (!(self = image_live(id))) return;
  // 6.
  const JIX_HVID palette = gr_graphic_part(self)->shader ? 0 : static_cast<JIX_HVID>(ctx->palette);
  // 7.
  JIX_ERRSTATE es{};
  JIX_GR_CACHE_ENTRY *entry = igImageEnsureCache(self, dest, view, palette, 1, MSG_RET, &es);
  if (!entry || !entry->object || !refresh()) return;
  void *object = entry->object;
  // Read again because making the record can change the tile sizes.
  m = *gr_image_part(self);
  // 8.
  if (m.depthoffset) table->SetDepthOffset(ctx, m.depthoffset);
  // 9.
  if (ctx->flags & JIX_DS_CTX_F_SELECT) {
    // For selection a filled rectangle over the image's corners is drawn under the image's id, so
    // a hit can be traced back to this object.
    double c[6];
    gImage_GetWorldCoords(self, dest, view, c, nullptr);
    // Builds the four corners in order around the rectangle from two opposite ones, all at the
    // first corner's z.
    double verts[12] = {c[0], c[1], c[2], c[3], c[1], c[2], c[3], c[4], c[2], c[0], c[4], c[2]};
    JIX_LONG conn[5] = {4, 0, 1, 2, 3};
    JIX_DS_POLYGON_DESC desc{};
    desc.vertices = verts;
    desc.vertex_type = 1;
    desc.dimension = 3;
    desc.n_vertices = 4;
    desc.conn = conn;
    desc.conn_length = 5;
    table->PushName(ctx, static_cast<JIX_LONG>(id));
    if (void *poly = table->CreatePolygon(ctx, &desc, 0, MSG_RET, &es)) {
      if (m.transform_mode == 0) {
        // With transform_mode 0 the corners already went through the model matrix; without the
        // identity it would be applied twice. The pop below stands under the same condition.
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        table->PushMatrix(ctx, MSG_RET, &es);
        table->LoadMatrix(ctx, identity, 1);
      }
      table->SetStyle(ctx, 2);
      table->DrawPolygon(ctx, poly, MSG_RET, &es);
      table->DestroyPolygon(ctx, poly, MSG_RET, &es);
      if (m.transform_mode == 0) table->PopMatrix(ctx, MSG_RET, &es);
    }
    table->PopName(ctx);
  }
  if (!refresh()) return;
  // 10a.
  if (m.tiling) {
    if (JIX_HEAPVAR *colour = image_live(m.tile_color)) {
      JIX_GR_COLOR c{};
      JIX_igInitColorFromVPTR(&c, &colour->var, 1);
      table->SetTileColor(ctx, &c);
    }
  }
  // 10b.
  double world[6], untransformed[6];
  float window[6] = {0, 0, 0, 0, 0, 0};
  // These three cases place the image by window pixels; the rest is drawn from its world corners.
  const bool pixel_path = indexed || vector_mode(ctx) || m.render_method == 1;
  if (pixel_path) {
    double w[6];
    JIX_igImageGetWindowCoords(self, dest, view, w, untransformed);
    for (int k = 0; k < 6; ++k) window[k] = static_cast<float>(w[k]);
    std::copy(untransformed, untransformed + 6, world);
  } else {
    gImage_GetWorldCoords(self, dest, view, world, untransformed);
  }
  if (!refresh()) return;
  // 10c, d.
  const ImageFilterParams f = image_filter_params(self, true);
  if (!refresh()) return;
  // 10e.
  JIX_GR_DRAW_IMAGE_ARGS args{};
  args.world = pixel_path ? nullptr : world;
  args.untransformed = untransformed;
  args.transform_mode = m.transform_mode;
  // Level mode 1 sends -1 in place of a fixed level.
  args.level = m.tile_level_mode == 1 ? -1 : m.tile_current_level;
  args.level_cap = m.tile_num_levels;
  args.show_boundaries = m.tile_show_boundaries;
  args.interpolate = m.interpolate;
  args.budget_mb = igImageGetTileCacheSize();
  args.shader = f.shader;
  args.filter_chain = f.chain;
  args.shader_flag = f.force;
  args.stamp = static_cast<JIX_LONG>(f.serial);
  args.action = MSG_RET;
  // The depth offset from step 8 has to be in force during this call; it is reset right after so
  // that it does not carry over to what is drawn next.
  table->DrawImage(ctx, object, pixel_path ? window : nullptr, &args, &es);
  // 11.
  if (m.depthoffset) table->SetDepthOffset(ctx, 0);
}

}  // extern "C"
