// Text layout and drawing: the per-destination text cache record, the
// automatic character dimensions, the glyph pixel size of texture text,
// DRAWSELF and the two character-index queries of text editing.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "export/jix_ftglyph.h"
#include "export/jix_ogmesa_polygon.h"
#include "ograph/atoms/text/gtext.hpp"
#include "ograph/atoms/text/gtext_font.hpp"
#include "ograph/dest/srcdest.hpp"
#include "ograph/render/ds/ds_text.hpp"
#include "ograph/scene/classes.hpp"
#include "ograph/scene/graphic_internal.hpp"
#include "ograph/scene/view.hpp"
#include "dgraphics/coord/coord.hpp"
#include "runtime/containers/container.hpp"
#include "windows/layer/display_dpi.hpp"

namespace jix {
namespace {

// Lays out and draws text atoms. The layout settles the size of a character cell in data units,
// then finds or builds the text's record in the destination's cache, with one device item per
// string; drawing asks for that layout first and then sends each item through a matrix stack. The
// character queries read the layout entries left in the cached items, so they need an earlier
// layout in the same destination. Many calls here can delete objects, so identifiers are kept and
// pointers are looked up again after them.
constexpr const char *kRecordPurpose = "Text cache";
constexpr double kMilliCmPerPoint = 2540.0 / 72.0;  // 35.27777...
constexpr float kMaxGlyphSize = 128.0f;

// Identifier 0 is the null reference. A null result elsewhere means the object has gone since its
// identifier was noted, and pointers taken into it must be dropped.
JIX_HEAPVAR *live(JIX_HVID id) { return id ? JIX_HeapVarHashFind(id) : nullptr; }

void identity(double m[16]) {
  std::fill(m, m + 16, 0.0);
  m[0] = m[5] = m[10] = m[15] = 1;
}

void translation(double m[16], double x, double y, double z) {
  identity(m);
  m[12] = x;
  m[13] = y;
  m[14] = z;
}

void scale_matrix(double m[16], double x, double y, double z) {
  identity(m);
  m[0] = x;
  m[5] = y;
  m[10] = z;
}

double length3(const double a[3], const double b[3]) {
  const double d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
  return JIX_igSafeLength3(d);
}

TextCacheRecord *record_of(JIX_GR_CACHE_ENTRY *entry) {
  return entry ? static_cast<TextCacheRecord *>(entry->object) : nullptr;
}

// Location i of the text (cycling), z 0 for two values; (0, 0, 0) when it has
// none.
void location_at(const GrTextView &t, JIX_MEMINT i, double out[3]) {
  out[0] = out[1] = out[2] = 0;
  JIX_MEMINT count = 0;
  int per = 3;
  double *loc = nullptr;
  JIX_igTextGetLocations(t.locations, i, &count, &per, &loc);
  if (!loc) return;
  for (int k = 0; k < per && k < 3; ++k) out[k] = loc[k];
}

// The on-glass anchor: the location through RECOMP_CTM, moved to just
// inside the near clipping plane along the line of sight.
void onglass_anchor(const GrTextView &t, const JIX_GR_VIEW_DATA &v, double anchor[3]) {
  double p[3];
  JIX_MMPointMatMult_d(anchor, p, 1, t.recomp_ctm, 0);
  // Without perspective the line of sight is the z axis; with it the point moves along its own
  // line to the eye, so it stays at the same place on the screen.
  double dir[3] = {0, 0, 1};
  if (v.projection == 2) {
    const double d[3] = {v.eye[0] - p[0], v.eye[1] - p[1], v.eye[2] - p[2]};
    const double len = JIX_igSafeLength3(d);
    if (len > 0)
      for (int k = 0; k < 3; ++k) dir[k] = d[k] / len;
  }
  if (dir[2] != 0) {
    // Both branches end slightly below the plane. With the plane at 1 and a sight line along z, a
    // point at 0 moves by 0.99999, and a point at 3 moves by -2.00002 to 0.99998. A sight line
    // parallel to the plane never meets it, so such a point stays put.
    const double gap = v.zclip[0] - p[2];
    const double t_ = gap / dir[2];
    const double step = gap > 0 ? t_ - 1e-5 * t_ : t_ + 1e-5 * t_;
    for (int k = 0; k < 3; ++k) p[k] += step * dir[k];
  }
  std::copy(p, p + 3, anchor);
}

JIX_FT_TEXT_OPTIONS text_options(const GrTextView &t) {
  JIX_FT_TEXT_OPTIONS o{};
  o.text_flags = static_cast<uint32_t>(t.textflags);
  o.selection_start = static_cast<int32_t>(t.selection_start);
  o.selection_length = static_cast<int32_t>(t.selection_length);
  o.draw_cursor = static_cast<int32_t>(t.draw_cursor);
  o.fill_background = (t.textflags & kTextFillBackground) ? 1 : 0;
  // The option record borrows a pointer into the colour's heap variable, so it is good just for
  // immediate use.
  JIX_HEAPVAR *fill = live(t.fill_color);
  o.fill_color = fill ? &fill->var : nullptr;
  return o;
}

// The glyph pixel size of texture text: the on-screen size of one
// character cell, at most 128 and never below 1 (a size of 0 would make
// FreeType reject the character size).
float glyph_pixel_size(JIX_HEAPVAR *text, const GrTextView &t, JIX_HEAPVAR *view, const double dims[2], float vw,
                       float vh) {
  const int onglass = (t.textflags & kTextOnGlass) ? 1 : 0;
  double r[16];
  JIX_igTextOrientMatrix(t.baseline, t.updir, 0, onglass, r);
  // The origin and the ends of one cell's width and height; the distances between them after the
  // transforms are the cell's size in view units.
  double pts[9] = {0, 0, 0, dims[0], 0, 0, 0, dims[1], 0};
  double out[9];
  JIX_MMPointMatMult_d(pts, out, 3, r, 1);
  if (!onglass) {
    double ctm[16];
    // The subparent's transform is preferred, since a text that serves as part of another object
    // is placed by that owner.
    JIX_HEAPVAR *owner = live(t.subparent);
    JIX_igGraphicGetCTM(owner ? owner : text, view, 0, ctm, nullptr, 0);
    JIX_MMPointMatMult_d(out, pts, 3, ctm, 0);
    std::copy(pts, pts + 9, out);
  }
  const JIX_GR_VIEW_DATA *v = gr_view_part(view);
  // A view extent of 0 is replaced by 1, because both are divisors below.
  const double view_w = v->view[2] != 0 ? v->view[2] : 1, view_h = v->view[3] != 0 ? v->view[3] : 1;
  // A cell edge 0.1 long in a view 2 wide and 400 pixels across comes to 20 pixels.
  const double sx = length3(out + 3, out) * vw / std::fabs(view_w);
  const double sy = length3(out + 6, out) * vh / std::fabs(view_h);
  double s = std::min<double>(std::max(sx, sy), kMaxGlyphSize);
  // The cap above already turns infinity into 128, so what is caught here is a NaN, which would
  // make the integer conversion undefined.
  if (!std::isfinite(s)) s = 1;
  // The whole number also keeps small view changes from altering the size, which the layout
  // compares exactly with that of the cached record. 12.6 gives 13, and 0.3 gives 0 and is then
  // raised to 1.
  const int rounded = static_cast<int>(s + 0.5);
  return static_cast<float>(std::max(rounded, 1));
}

// The automatic character dimensions (data units per point), layout step 6.
void automatic_dims(JIX_HEAPVAR *text, GrTextView &t, JIX_GR_SRCDEST_DATA *sd, JIX_DS_CONTEXT *ctx,
                    const JIX_GR_VIEW_DATA *v, float vw, float vh, bool onglass, bool ctm_identity, double out[2]) {
  // b. Pixels per thousandth of a centimetre.
  double fx = 1, fy = 1;
  JIX_GrUnitsConversion(JIX_UNIT_MILLI_CM, JIX_UNIT_DEVICE, sd->resolution[0], sd->resolution[1],
                        sd->clientdimensions[0], sd->clientdimensions[1], &fx, &fy);
  if (!(ctx->flags & JIX_DS_CTX_F_TILED) && ctx->vector.scale != 0) {
    fx /= ctx->vector.scale;
    fy /= ctx->vector.scale;
  }
  // c. Thousandths of a centimetre per point.
  float mx = static_cast<float>(kMilliCmPerPoint), my = mx;
  // EPS and PDF output keeps the nominal 35.28 per point. Elsewhere the display's resolution
  // enters: at 96 dots per inch a point becomes 35.28 x 96 / 72 = 47.04.
  if (!(ctx->vector.flags & (JIX_DS_VECTOR_F_EPS | JIX_DS_VECTOR_F_PDF))) JIX_igDisplayPointScale(&mx, &my);
  const double px = fx * mx, py = fy * my;
  // d.
  const float ndc[6] = {-1, -1, 0, static_cast<float>(2 * px / vw - 1), static_cast<float>(2 * py / vh - 1), 0};
  double un[12];
  double w = 1, h = 1, d = 1;
  JIX_igViewUnprojectNDC(sd, v, ndc, 3, 2, un, &w, &h, &d);
  double x0, y0, x1, y1;
  if (onglass) {
    // Glass text lies at the near plane, so the near points are used. Other text takes the middle
    // between near and far, which under perspective is a compromise size for the whole depth.
    x0 = un[0], y0 = un[1], x1 = un[6], y1 = un[7];
  } else {
    x0 = (un[0] + un[3]) / 2, y0 = (un[1] + un[4]) / 2;
    x1 = (un[6] + un[9]) / 2, y1 = (un[7] + un[10]) / 2;
  }
  // e.
  double b[3], u[3];
  if (onglass) {
    for (int k = 0; k < 3; ++k) b[k] = t.baseline[k], u[k] = t.updir[k];
    // On glass just the screen directions count, so a baseline or up direction without x and y
    // parts falls back to the x or y axis.
    if (b[0] == 0 && b[1] == 0) b[0] = 1, b[1] = 0, b[2] = 0;
    if (u[0] == 0 && u[1] == 0) u[0] = 0, u[1] = 1, u[2] = 0;
  } else {
    JIX_igTextBaselineUpdir(t.baseline, t.updir, 0, 0, b, u);
    if (!ctm_identity) {
      double inv[16];
      // The directions are carried through the transform the text will be drawn under. If it
      // cannot be inverted they stay as given.
      if (JIX_MMInvertMat_d(t.recomp_ctm, inv)) {
        JIX_MMTranspose_d(inv);
        double tb[3], tu[3];
        JIX_MMVectorMatMult_d(b, tb, 1, inv, 1);
        JIX_MMVectorMatMult_d(u, tu, 1, inv, 1);
        std::copy(tb, tb + 3, b);
        std::copy(tu, tu + 3, u);
      }
    }
  }
  // f.
  double r[16];
  JIX_igTextOrientMatrix(b, u, 1, 0, r);
  const bool r_identity = JIX_MMIsIdentity_d(r) != 0;
  const double a = vw / vh;
  // The edges are divided by the view's extents, rotated, then multiplied back, so that a turned
  // text keeps its pixel size. On glass (x1 - x0) / w equals px / vw; turned upright and
  // multiplied by a * h, it is px / vh of the height, still px pixels.
  double p[9] = {0, 0, 0, (x1 - x0) / w, 0, 0, 0, (y1 - y0) / (a * h), 0};
  if (!r_identity) {
    double q[9];
    JIX_MMPointMatMult_d(p, q, 3, r, 1);
    std::copy(q, q + 9, p);
  }
  for (int i = 0; i < 3; ++i) p[3 * i] *= w, p[3 * i + 1] *= a * h, p[3 * i + 2] *= d;
  const double l1 = length3(p + 3, p), l2 = length3(p + 6, p);
  double pts[9] = {0, 0, 0, l1, 0, 0, 0, l2, 0};
  // g.
  if (!(ctm_identity && r_identity)) {
    double m[16];
    if (onglass) {
      std::copy(r, r + 16, m);
    } else {
      double q[16], rinv[16];
      if (r_identity) {
        std::copy(t.recomp_ctm, t.recomp_ctm + 16, q);
      } else {
        JIX_MMInvertMat_d(r, rinv);
        if (ctm_identity)
          std::copy(rinv, rinv + 16, q);
        else
          JIX_MMMatMult_d(t.recomp_ctm, rinv, q);
      }
      // A transform that flattens space has no inverse; the lengths are then used unconverted.
      if (!JIX_MMInvertMat_d(q, m)) identity(m);
    }
    double q[9];
    JIX_MMPointMatMult_d(pts, q, 3, m, 0);
    std::copy(q, q + 9, pts);
  }
  // h.
  auto measured = [&](const double *pk) {
    double diff[3];
    for (int k = 0; k < 3; ++k) {
      diff[k] = pk[k] - pts[k];
      if (std::fabs(diff[k]) < 1e-14 * std::fabs(pk[k])) diff[k] = 0;
    }
    const double len = JIX_igSafeLength3(diff);
    return len > 0 ? len : DBL_EPSILON;
  };
  // Stored per point, without the font size; the layout multiplies that in on its own copy.
  t.char_dimensions[0] = measured(pts + 3);
  t.char_dimensions[1] = measured(pts + 6);
  out[0] = t.char_dimensions[0];
  out[1] = t.char_dimensions[1];
  (void)text;
}

// Each slot is cleared once its item is destroyed, so a second pass over the record frees nothing
// twice.
void destroy_items(TextCacheRecord *rec, JIX_DS_CONTEXT *ctx, int action, JIX_ERRSTATE *es) {
  for (int i = 0; i < rec->count; ++i)
    if (rec->items[i]) {
      if (rec->destroy) rec->destroy(ctx, rec->items[i], action, es);
      rec->items[i] = nullptr;
    }
}

JIX_DS_TEXT_CACHE *item_of(JIX_GR_CACHE_ENTRY *entry, int i) {
  TextCacheRecord *rec = record_of(entry);
  if (!rec || i < 0 || i >= rec->count) return nullptr;
  return static_cast<JIX_DS_TEXT_CACHE *>(rec->items[i]);
}

}  // namespace
}  // namespace jix

using namespace jix;

extern "C" {

void JIX_igDisplayPointScale(float *x, float *y) {
  double dx = 96, dy = 96;
  JIX_WinDisplayDpi(&dx, &dy);
  *x = static_cast<float>(kMilliCmPerPoint * dx / 72.0);
  *y = static_cast<float>(kMilliCmPerPoint * dy / 72.0);
}

void JIX_igViewUnprojectNDC(JIX_GR_SRCDEST_DATA *sd, const JIX_GR_VIEW_DATA *view, const float *points, int kind,
                            int count, double *result, double *width, double *height, double *depth) {
  JIX_DS_CONTEXT *ctx = reinterpret_cast<JIX_DS_CONTEXT *>(static_cast<uintptr_t>(sd->dev));
  const JIX_ULONG saved = ctx ? ctx->flags : 0;
  // The flag is lifted just for the volume query and the saved word is put back at once, since the
  // caller goes on drawing with this context.
  if (ctx) ctx->flags &= ~JIX_DS_CTX_F_TILED;
  double l = 0, r = 0, b = 0, t = 0, n = 0, f = 0;
  JIX_igViewGetVolume(view, sd, &l, &r, &b, &t, &n, &f, 0);
  if (ctx) ctx->flags = saved;
  const double w = r - l, h = t - b;
  const bool perspective = view->projection == 2;
  double d = f - n;
  // Under perspective the depth shrinks with the near plane's distance from the eye: a range of 2
  // with the eye at 4 and the plane at 1 gives 2 x 3 / 4 = 1.5. An eye at 0 would divide by zero
  // and keeps the plain range.
  if (perspective && view->eye[2] != 0) d = (f - n) * (view->eye[2] - view->zclip[0]) / view->eye[2];
  if (width) *width = w;
  if (height) *height = h;
  if (depth) *depth = d;
  const int in_stride = kind == 3 ? 3 : 2;
  for (int i = 0; i < count; ++i) {
    const double x = points[i * in_stride], y = points[i * in_stride + 1];
    // Maps -1 to the left or bottom edge and 1 to the right or top edge.
    const double X = (w * x + r + l) / 2, Y = (h * y + t + b) / 2;
    // By similar triangles a sight line spreads with distance: near 2 and far 6 make the far point
    // 3 times as far out as the near one.
    const double fn = n != 0 ? f / n : 1;
    if (kind == 3) {
      double *o = result + 6 * i;
      if (perspective) {
        o[0] = X, o[1] = Y, o[2] = -n, o[3] = X * fn, o[4] = Y * fn, o[5] = -f;
      } else {
        o[0] = X, o[1] = Y, o[2] = n, o[3] = X, o[4] = Y, o[5] = f;
      }
    } else {
      double *o = result + 4 * i;
      if (perspective) {
        o[0] = X, o[1] = Y, o[2] = X * fn, o[3] = Y * fn;
      } else {
        o[0] = X, o[1] = Y, o[2] = X, o[3] = Y;
      }
    }
  }
}

int JIX_igTextCacheDestroy(JIX_DS_CONTEXT *ctx, void *record, int action, JIX_ERRSTATE *errstate) {
  auto *rec = static_cast<TextCacheRecord *>(record);
  if (!rec) return 1;
  // The items go first, because the array that points to them lies in the block freed next.
  destroy_items(rec, ctx, action, errstate);
  return JIX_MemFreeErrstate(rec, "text cache", action, errstate);
}

JIX_GR_CACHE_ENTRY *JIX_igTextLayout(JIX_HEAPVAR *text, JIX_HEAPVAR *dest, JIX_HEAPVAR *view, double dims_out[2],
                                     int index, int *recomputed, int action, JIX_ERRSTATE *errstate) {
  // These identifiers outlast the pointers. After each step that can run other code, the objects
  // are looked up again and t, sd and v are taken anew; a vanished object ends the layout with
  // null. With index 0 or above just that string is created and measured, and the other items of a
  // new record stay null. The entry returned belongs to the destination's cache.
  const JIX_HVID id = text->hvid, dest_id = dest->hvid, view_id = view->hvid;
  // 1.
  if (!JIX_igTextRestore(text, 0, action, errstate)) return nullptr;
  if (!(text = live(id))) return nullptr;
  JIX_GR_SRCDEST_DATA *sd = gr_srcdest_data(dest);
  JIX_DS_TABLE *table = srcdest_table(dest, sd);
  JIX_DS_CONTEXT *ctx = srcdest_context(dest, sd);
  if (!table || !ctx) return nullptr;
  GrTextView *t = gr_text_part(text);
  const bool onglass = (t->textflags & kTextOnGlass) != 0;
  bool texture = t->render_mode == 0;
  // 2.
  const JIX_GR_VIEW_DATA *v = gr_view_part(view);
  float rect[4] = {0, 0, 1, 1};
  JIX_igViewGetViewport(v, sd, rect, 1);
  // Both extents are divisors later, so an empty viewport counts as 1 pixel.
  const float vw = rect[2] > 0 ? rect[2] : 1, vh = rect[3] > 0 ? rect[3] : 1;
  // 3.
  JIX_HEAPVAR *font = gr_text_font(text);
  if (!font) return nullptr;
  if (!(text = live(id)) || !(dest = live(dest_id)) || !(view = live(view_id))) return nullptr;
  t = gr_text_part(text);
  sd = gr_srcdest_data(dest);
  v = gr_view_part(view);
  const TextFontFacts facts = text_font_facts(font);
  if ((ctx->flags & JIX_DS_CTX_F_VECTOR) || ctx->color_model == 1 || facts.hershey > 0) texture = false;
  // Must come before the cache check, which compares the record's font key and size with those the
  // context holds now.
  if (!text_font_realize(font, table, ctx, texture ? 1 : 0)) return nullptr;
  // 4.
  bool dims = onglass, ctm = onglass;
  if (t->textflags & kTextRecompute) dims = true;
  if (t->char_dimensions[0] <= 0 || t->char_dimensions[1] <= 0) dims = ctm = true;
  if ((t->textflags & kTextRecomputeCtm) || !(t->textflags & kTextCtmValid)) ctm = true;
  bool rebuild = false, resized = false, rerender = false;
  // 5.
  if (ctm) {
    JIX_HEAPVAR *owner = live(t->subparent);
    JIX_igGraphicGetCTM(owner ? owner : text, nullptr, 0, t->recomp_ctm, nullptr, 0);
    if (!(text = live(id))) return nullptr;
    t = gr_text_part(text);
    t->textflags |= kTextCtmValid;
    // Texture text can keep its items under a new transform; other text is laid out again.
    if (!texture) rebuild = true;
  }
  const bool ctm_identity = JIX_MMIsIdentity_d(t->recomp_ctm) != 0;
  // 6, 7.
  double work[2];
  if (dims) {
    if (texture)
      resized = true;
    else
      rebuild = true;
    automatic_dims(text, *t, sd, ctx, v, vw, vh, onglass, ctm_identity, work);
    // Automatic dimensions are per point: 0.01 units per point at 12 points makes a cell of 0.12.
    // Dimensions set by the user are already whole cells and take the last branch unmultiplied.
    work[0] *= facts.size;
    work[1] *= facts.size;
  } else if ((t->textflags & kTextAutoDims) || onglass) {
    work[0] = t->char_dimensions[0] * facts.size;
    work[1] = t->char_dimensions[1] * facts.size;
  } else {
    work[0] = t->char_dimensions[0];
    work[1] = t->char_dimensions[1];
  }
  // 8.
  work[0] *= sd->font_scale;
  work[1] *= sd->font_scale;
  // The destination's font scale went into this local copy and not into the text, so it does not
  // build up from one layout to the next.
  if (dims_out) dims_out[0] = work[0], dims_out[1] = work[1];
  // 9.
  float glyph = 0;
  if (texture) {
    glyph = glyph_pixel_size(text, *t, view, work, vw, vh);
    if (!(text = live(id))) return nullptr;
    t = gr_text_part(text);
    // Replaces the point size selected in step 3, so that texture items are created at the pixel
    // size.
    if (table->SetFontSize) table->SetFontSize(ctx, glyph);
  }
  // 10.
  JIX_GR_CACHE_ENTRY *entry = nullptr;
  // A changed text invalidates its records in all destinations, not just this one. The entry stays
  // null, which leads to a fresh record below.
  if (JIX_igGraphicGetDirty(text)) {
    rebuild = true;
    JIX_igSrcDestDestroyAll(id, action, errstate);
    if (!(text = live(id)) || !(dest = live(dest_id))) return nullptr;
    JIX_igGraphicSetDirty(text, 0);
  } else {
    entry = JIX_igSrcDestCacheSeek(dest, id, nullptr, nullptr);
    if (!entry) {
      rebuild = true;
    } else {
      TextCacheRecord *rec = record_of(entry);
      if (texture && rec->texture_size != glyph) rerender = true;
      // A record made before the FreeType library last closed holds glyphs
      // of faces that are gone: it is stale like one of another font.
      const bool stale = rec->font_key != ctx->font_name_hash || rec->font_size != ctx->font_size ||
                         rec->texture_mode != (texture ? 1 : 0) || rec->ft_generation != JIX_FTGeneration();
      if (stale) {
        JIX_igSrcDestDestroyAll(id, action, errstate);
        if (!(text = live(id)) || !(dest = live(dest_id))) return nullptr;
        // The seek result was freed with the rest and must not be used again.
        entry = nullptr;
        rebuild = true;
      }
    }
  }
  t = gr_text_part(text);
  // 11.
  if (recomputed) *recomputed = (rebuild || resized) ? 1 : 0;
  // 12.
  if (rebuild || resized) {
    JIX_MEMINT nstr = 0;
    JIX_STRING *strings = JIX_igTextGetStrings(t->strings, &nstr);
    // A text without strings still gets a record with one empty item. It is static because the
    // loop below reads it through the pointer.
    static JIX_STRING empty{};
    if (!strings || nstr == 0) strings = &empty, nstr = 1;
    // Items are created just for a new record; an entry that passed the checks keeps its items and
    // is measured again.
    const bool fresh = entry == nullptr;
    TextCacheRecord *rec = record_of(entry);
    // A new record belongs to this call until the cache takes it: an error
    // of a text's creation (a font that cannot be opened) or a text that
    // goes away meanwhile must not leave it behind.
    struct Unstored {
      JIX_DS_CONTEXT *ctx;
      TextCacheRecord *rec = nullptr;
      ~Unstored() {
        if (rec) JIX_igTextCacheDestroy(ctx, rec, MSG_SUPPRESS, nullptr);
      }
    } unstored{ctx};
    if (fresh) {
      // One block holds the record and its item pointers, so one free releases both. With 3
      // strings and 8-byte pointers, 24 bytes follow the record.
      const size_t bytes = sizeof(TextCacheRecord) + static_cast<size_t>(nstr) * sizeof(void *);
      rec = static_cast<TextCacheRecord *>(JIX_MemAllocErrstate(bytes, kRecordPurpose, MSG_SUPPRESS, errstate));
      if (!rec) {
        JIX_MessageThrowErrstate(action, errstate);
        return nullptr;
      }
      // Zeroed slots let the cleanup skip strings whose item was not created yet.
      std::memset(static_cast<void *>(rec), 0, bytes);
      rec->count = static_cast<int>(nstr);
      rec->font_key = ctx->font_name_hash;
      rec->font_size = ctx->font_size;
      rec->texture_size = glyph;
      rec->destroy = table->DestroyText;
      rec->texture_mode = texture ? 1 : 0;
      rec->ft_generation = JIX_FTGeneration();
      rec->items = reinterpret_cast<void **>(rec + 1);
      unstored.rec = rec;
    }
    const int nitems = rec->count;
    const float align[2] = {t->alignment, t->vertical_alignment};
    double orient[16];
    JIX_igTextOrientMatrix(t->baseline, t->updir, 0, onglass ? 1 : 0, orient);
    double ctm_inv[16];
    if (onglass && !JIX_MMInvertMat_d(t->recomp_ctm, ctm_inv)) identity(ctm_inv);
    double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    bool started = false;
    for (int i = 0; i < nitems; ++i) {
      if (index >= 0 && i != index) continue;
      if (fresh && table->CreateText) {
        const JIX_STRING &s = strings[i < nstr ? i : 0];
        // The copy is terminated by a null and does not depend on the text object, which may go
        // away during the call.
        std::string copy = s.slen > 0 && s.s ? std::string(s.s, static_cast<size_t>(s.slen)) : std::string();
        rec->items[i] = table->CreateText(ctx, copy.c_str(), (t->textflags & kTextFormatting) ? 1 : 0,
                                          (t->textflags & kTextKerning) ? 1 : 0, align, action, errstate);
        // Leaving here lets the guard destroy the half-filled record, which no cache knows yet.
        if (!(text = live(id))) return nullptr;
        t = gr_text_part(text);
      }
      if (!rec->items[i]) continue;
      float e[8] = {};
      table->GetTextDimensions(ctx, rec->items[i], e);
      // The corners relative to the anchor, in text units. A width of 10 at alignment 0.5 runs
      // from -5 to 5. With a lower edge of -0.25 and a height of 1, vertical alignment 1 gives
      // -1.25 to 0.
      const double x0 = -(e[2] * t->alignment), x1 = e[2] + x0;
      const double y0 = e[7] - e[6] * t->vertical_alignment, y1 = e[6] - e[6] * t->vertical_alignment;
      double k[12] = {x0, y0, 0, x1, y0, 0, x1, y1, 0, x0, y1, 0};
      for (int c = 0; c < 4; ++c) k[3 * c] *= work[0], k[3 * c + 1] *= work[1];
      double kr[12];
      JIX_MMPointMatMult_d(k, kr, 4, orient, 1);
      double anchor[3];
      location_at(*t, i, anchor);
      if (onglass) onglass_anchor(*t, *v, anchor);
      for (int c = 0; c < 4; ++c)
        for (int j = 0; j < 3; ++j) kr[3 * c + j] += anchor[j];
      // The glass anchor has already been through the transform, so the corners are taken back by
      // its inverse to give a range in data units.
      if (onglass) {
        JIX_MMPointMatMult_d(kr, k, 4, ctm_inv, 0);
        std::copy(k, k + 12, kr);
      }
      for (int c = 0; c < 4; ++c) {
        for (int j = 0; j < 3; ++j) {
          const double val = kr[3 * c + j];
          // The first corner sets both bounds; starting from 0 would stretch the range of a text
          // at 5 to 7 down to the origin.
          lo[j] = started ? std::min(lo[j], val) : val;
          hi[j] = started ? std::max(hi[j], val) : val;
        }
        started = true;
      }
    }
    if (fresh) {
      if (!(dest = live(dest_id))) return nullptr;
      // On success the cache owns the record and frees it through the destroy function passed
      // here.
      entry = JIX_igSrcDestCacheInsert(dest, id, rec, JIX_igTextCacheDestroy, nullptr, MSG_SUPPRESS, errstate);
      if (!entry) {
        // The guard lets go first, since the record is destroyed by hand on the next line and
        // would otherwise be freed twice.
        unstored.rec = nullptr;
        JIX_igTextCacheDestroy(ctx, rec, MSG_SUPPRESS, nullptr);
        JIX_MessageThrowErrstate(action, errstate);
        return nullptr;
      }
      unstored.rec = nullptr;
      if ((text = live(id))) igGraphicSetXYZRange(text, lo[0], hi[0], lo[1], hi[1], lo[2], hi[2]);
    }
  }
  if (!(text = live(id))) return nullptr;
  t = gr_text_part(text);
  // 13.
  if (texture && (rebuild || rerender) && entry) {
    // Runs for new or rebuilt texture items and for those whose pixel size changed. Glyphs that
    // were merely remeasured are kept.
    TextCacheRecord *rec = record_of(entry);
    rec->texture_size = glyph;
    const JIX_FT_TEXT_OPTIONS options = text_options(*t);
    for (int i = 0; i < rec->count; ++i)
      if (rec->items[i]) ftRenderText(ctx, rec->items[i], &options, glyph, action, errstate);
  }
  return entry;
}

}  // extern "C"

namespace jix {

// Checks the destination and view arguments, obtains the layout, then draws each item in its own
// matrix scope. The layout and device calls get an error action that returns, so control comes
// back to pop the matrix and the name.
void gr_text_drawself(int, JIX_VPTR argv[], char *) {
  JIX_HEAPVAR *self = self_of(argv[0]);
  const JIX_HVID id = self->hvid;
  if (!JIX_igTextRestore(self, 0, MSG_RET, nullptr)) return;
  JIX_HEAPVAR *dest = JIX_ObjValidate(JIX_HeapVarScalar(JIX_TYP_OBJREF, argv[1]), MSG_LONGJMP);
  if (!gr_has_class(dest, kPredef_JIXGRSRCDEST)) JIX_Message(JIX_M_NOTCLASS, MSG_LONGJMP, "1", "JIXgrSrcDest");
  JIX_HEAPVAR *view = JIX_ObjValidate(JIX_HeapVarScalar(JIX_TYP_OBJREF, argv[2]), MSG_LONGJMP);
  if (!gr_is_view(view)) JIX_Message(JIX_M_NOTCLASS, MSG_LONGJMP, "2", "JIXgrView");
  const JIX_HVID dest_id = dest->hvid, view_id = view->hvid;
  JIX_GR_SRCDEST_DATA *sd = gr_srcdest_data(dest);
  JIX_DS_TABLE *table = srcdest_table(dest, sd);
  JIX_DS_CONTEXT *ctx = srcdest_context(dest, sd);
  if (!table || !ctx) return;
  // 2.
  double wdims[2] = {0, 0};
  JIX_ERRSTATE es{};
  self = live(id);
  if (!self) return;
  JIX_GR_CACHE_ENTRY *entry = JIX_igTextLayout(self, dest, view, wdims, -1, nullptr, MSG_RET, &es);
  if (!entry) return;
  if (!(self = live(id)) || !(dest = live(dest_id)) || !(view = live(view_id))) return;
  sd = gr_srcdest_data(dest);
  // Copies, so the loop does not depend on the objects staying alive through the device calls.
  const GrTextView t = *gr_text_part(self);
  const JIX_GR_VIEW_DATA v = *gr_view_part(view);
  TextCacheRecord *rec = record_of(entry);
  const bool onglass = (t.textflags & kTextOnGlass) != 0;
  // 3.
  JIX_HEAPVAR *font = live(t.font);
  const TextFontFacts facts = text_font_facts(font);
  // Thickness is touched just in text mode 1 and when it differs from 1; the same condition
  // decides whether it is put back at the end.
  const bool thick_set = ctx->text_mode == 1 && facts.thick != 1.0f;
  if (thick_set) table->SetThick(ctx, facts.thick);
  // 4.
  table->SetLighting(ctx, 0, 0);
  table->SetShading(ctx, 0);
  table->SetStyle(ctx, 2);
  table->SetAlphaChannel(ctx, gr_graphic_part(self)->alphachannel);
  // The identifier labels what is drawn for selection, and the pop after the loop must match it.
  table->PushName(ctx, static_cast<JIX_LONG>(id));
  // 5.
  int ndraw = rec->count;
  // The hidden string keeps its item and its share of the data range: of 5 strings, 4 are drawn.
  if (t.textflags & kTextHideLast) --ndraw;
  double orient[16], ctm_inv[16];
  JIX_igTextOrientMatrix(t.baseline, t.updir, 0, onglass ? 1 : 0, orient);
  if (onglass && !JIX_MMInvertMat_d(t.recomp_ctm, ctm_inv)) identity(ctm_inv);
  const bool select = (ctx->flags & JIX_DS_CTX_F_SELECT) != 0;
  const bool vector = (ctx->flags & JIX_DS_CTX_F_VECTOR) != 0;
  const bool fill_bg = (t.textflags & kTextFillBackground) != 0;
  for (int j = 0; j < ndraw; ++j) {
    void *item = rec->items[j];
    if (!item) continue;
    // 6.
    table->PushMatrix(ctx, MSG_RET, &es);
    float e[8] = {};
    table->GetTextDimensions(ctx, item, e);
    double m[16];
    // The matrix multiplied last acts first on the points: the alignment shift in text units, then
    // the scale to data units, the orientation and the move to the anchor. For glass text the
    // inverse comes last and cancels the object transform, so changing the order would misplace
    // the text.
    if (onglass) table->MultMatrix(ctx, ctm_inv);
    double anchor[3];
    location_at(t, j, anchor);
    if (onglass) onglass_anchor(t, v, anchor);
    translation(m, anchor[0], anchor[1], anchor[2]);
    table->MultMatrix(ctx, m);
    table->MultMatrix(ctx, orient);
    scale_matrix(m, wdims[0], wdims[1], 1);
    table->MultMatrix(ctx, m);
    translation(m, -(e[2] * t.alignment), -(e[6] * t.vertical_alignment), 0);
    table->MultMatrix(ctx, m);
    // 7.
    if (select || (fill_bg && vector)) {
      // The string's box in the same text units as the glyphs, so the matrix above fits both. In
      // selection it stands in for the glyphs, which makes the gaps between letters hit as well;
      // in vector output it is the background.
      float verts[12] = {0, e[7], 0, e[2], e[7], 0, e[2], e[6], 0, 0, e[6], 0};
      JIX_LONG conn[5] = {4, 0, 1, 2, 3};
      JIX_DS_POLYGON_DESC desc{};
      desc.vertices = verts;
      desc.vertex_type = 0;
      desc.dimension = 3;
      desc.n_vertices = 4;
      desc.conn = conn;
      desc.conn_length = 5;
      void *poly = table->CreatePolygon(ctx, &desc, 0, MSG_RET, &es);
      if (poly) {
        if (fill_bg && vector) {
          JIX_GR_COLOR c{};
          if (JIX_HEAPVAR *fill = live(t.fill_color)) {
            JIX_igInitColorFromVPTR(&c, &fill->var, 1);
            JIX_igSrcDestSetColor(sd, &c);
          } else {
            // Without a fill colour object the background takes the context's erase colour.
            table->SetColor(ctx, ctx->erase_color, 0);
          }
          table->SetLighting(ctx, 0, 0);
        }
        table->SetStyle(ctx, 2);
        table->DrawPolygon(ctx, poly, MSG_RET, &es);
        table->DestroyPolygon(ctx, poly, MSG_RET, &es);
        // The fill changed the current colour, so the text's own is set again before its glyphs
        // are drawn.
        if (fill_bg && vector) {
          if (JIX_HEAPVAR *obj = live(id))
            if (JIX_VPTR colour = JIX_igGraphicGetColorVar(obj)) {
              JIX_GR_COLOR c{};
              JIX_igInitColorFromVPTR(&c, colour, 1);
              JIX_igSrcDestSetColor(sd, &c);
            }
        }
      }
    }
    // 8.
    if (!select) {
      const bool triangles = vector && t.render_mode == 1;
      const JIX_ULONG before = ctx->vector.flags;
      if (triangles) ctx->vector.flags |= JIX_DS_VECTOR_F_TEXT_GEOM;
      table->DrawText(ctx, item, MSG_RET, &es);
      // Just this one bit returns to its earlier value; other flags that DrawText may have changed
      // are kept.
      if (triangles)
        ctx->vector.flags = (ctx->vector.flags & ~JIX_DS_VECTOR_F_TEXT_GEOM) | (before & JIX_DS_VECTOR_F_TEXT_GEOM);
    }
    // 9.
    table->PopMatrix(ctx, MSG_RET, &es);
  }
  // 10.
  table->PopName(ctx);
  // The thickness and the alpha channel go back to 1, not to the values found on entry.
  if (thick_set) table->SetThick(ctx, 1.0f);
  table->SetAlphaChannel(ctx, 1.0f);
}

namespace {

// The character layout of the first string of the text's record in dest.
const JIX_FT_LAYOUT_ENTRY *text_layout_entries(JIX_VPTR self_var, JIX_VPTR dest_var, int &n) {
  // Set before the early exit, so that a caller given null also has a count of 0.
  n = 0;
  JIX_HEAPVAR *self = self_of(self_var);
  JIX_HEAPVAR *dest = JIX_ObjValidate(JIX_HeapVarScalar(JIX_TYP_OBJREF, dest_var), MSG_LONGJMP);
  // This looks in the cache and does not start a layout: a text not yet laid out for this
  // destination gives null, and both queries then answer 0. The entries returned still belong to
  // the cached item.
  JIX_GR_CACHE_ENTRY *entry = JIX_igSrcDestCacheSeek(dest, self->hvid, nullptr, nullptr);
  JIX_DS_TEXT_CACHE *item = item_of(entry, 0);
  if (!item || !item->layout || item->layout_count <= 0) return nullptr;
  n = item->layout_count;
  return static_cast<const JIX_FT_LAYOUT_ENTRY *>(item->layout);
}

double scalar_double(JIX_VPTR v) {
  JIX_VPTR d = JIX_VarTypeConvert(v, JIX_TYP_DOUBLE);
  const double value = (d->flags & JIX_VAR_ARRAY) ? reinterpret_cast<double *>(d->value.arr->data)[0] : d->value.d;
  // The value is read before this, because a converted variable is a temporary that is freed here.
  // When no conversion was needed it is the caller's own and must stay.
  if (d != v) JIX_Deltmp(d);
  return value;
}

JIX_LONG scalar_long(JIX_VPTR v) {
  JIX_VPTR d = JIX_VarTypeConvert(v, JIX_TYP_LONG);
  const JIX_LONG value = (d->flags & JIX_VAR_ARRAY) ? reinterpret_cast<JIX_LONG *>(d->value.arr->data)[0]
                                                    : d->value.l;
  if (d != v) JIX_Deltmp(d);
  return value;
}

}  // namespace

// Takes the entry nearest to the point by squared distance and returns its character offset, not
// its place in the array. For entries at x 0, 5 and 10, x = 6 gives distances 36, 1 and 16, so the
// second wins. On a tie the earlier entry is kept.
JIX_LONG text_index_at_coord(const JIX_FT_LAYOUT_ENTRY *e, int n, double x, double y) {
  if (!e || n <= 0) return 0;
  int best = 0;
  double best_d = INFINITY;
  for (int i = 0; i < n; ++i) {
    const double dx = e[i].x - x, dy = e[i].y - y, d = dx * dx + dy * dy;
    if (d < best_d) best_d = d, best = i;
  }
  return e[best].offset;
}

// Direction 0 steps to the next lower offset, 1 to the next higher, 2 to the nearest character
// with a greater y and 3 to one with a smaller y. Where there is no such neighbour the index comes
// back unchanged. With offsets 0, 1 and 3, direction 0 from 3 gives 1.
JIX_LONG text_index_relative_to(const JIX_FT_LAYOUT_ENTRY *e, int n, JIX_LONG index, JIX_LONG direction) {
  if (!e || n <= 0) return 0;
  switch (direction) {
    case 0: {
      JIX_LONG r = index;
      bool found = false;
      // The whole array is searched, so the entries need not be sorted by offset.
      for (int i = 0; i < n; ++i)
        if (e[i].offset < index && (!found || e[i].offset > r)) r = e[i].offset, found = true;
      return r;
    }
    case 1: {
      JIX_LONG r = index;
      bool found = false;
      for (int i = 0; i < n; ++i)
        if (e[i].offset > index && (!found || e[i].offset < r)) r = e[i].offset, found = true;
      return r;
    }
    case 2:
    case 3: {
      // The start is the first entry at or past the index: with offsets 0, 1 and 3, index 2 starts
      // from 3. An index beyond the last entry gives 0.
      int from = -1;
      for (int i = 0; i < n; ++i)
        if (e[i].offset >= index) {
          from = i;
          break;
        }
      if (from < 0) return 0;
      const JIX_FT_LAYOUT_ENTRY &c = e[from];
      int best = -1;
      double best_d = INFINITY;
      for (int i = 0; i < n; ++i) {
        // Staying within one line keeps the move from jumping over a short line, and the strict
        // test on y below rules out characters at the same height.
        if (std::abs(e[i].line - c.line) > 1) continue;
        if (direction == 2 ? !(e[i].y > c.y) : !(e[i].y < c.y)) continue;
        const double dx = e[i].x - c.x, dy = e[i].y - c.y, d = dx * dx + dy * dy;
        if (d < best_d) best_d = d, best = i;
      }
      return best < 0 ? index : e[best].offset;
    }
    default: return index;
  }
}

JIX_VPTR gr_text_getindexatcoord(int, JIX_VPTR argv[], char *) {
  int n = 0;
  const JIX_FT_LAYOUT_ENTRY *e = text_layout_entries(argv[0], argv[1], n);
  return JIX_GettmpLong(text_index_at_coord(e, n, scalar_double(argv[2]), scalar_double(argv[3])));
}

JIX_VPTR gr_text_getindexrelativeto(int, JIX_VPTR argv[], char *) {
  int n = 0;
  const JIX_FT_LAYOUT_ENTRY *e = text_layout_entries(argv[0], argv[1], n);
  return JIX_GettmpLong(text_index_relative_to(e, n, scalar_long(argv[2]), scalar_long(argv[3])));
}

}  // namespace jix
