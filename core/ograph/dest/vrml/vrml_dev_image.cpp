// The VRML driver's images, textures and text. Every pixel goes into the
// file as a PixelTexture: an image becomes a textured rectangle, a texture
// map is embedded in each filled mesh drawn while it is current, vector
// text becomes line sets, TrueType text face sets whose glyphs are defined
// once (DEF) and used again (USE), device text a textured mesh.
#include <cstring>
#include <utility>

#include "ograph/dest/vrml/vrml_dev.hpp"
#include "ograph/render/ds/ds_text.hpp"
#include "ograph/render/ds/ds_text_tt_runs.hpp"
#include "ograph/render/ds/ds_texture.hpp"
#include "ograph/render/mesa/device/mesa_dev_texture.hpp"

namespace jix {
namespace {

// Swaps row i with row rows - 1 - i; the middle row of an odd count stays.
void flip_rows(UCHAR *pixels, JIX_LONG rows, size_t row_bytes) {
  // Integer division makes this a no-op for zero or one row. With rows = 5, rows 0 and 4 and then
  // 1 and 3 change places.
  for (JIX_LONG i = 0; i < rows / 2; ++i) {
    UCHAR *a = pixels + static_cast<size_t>(i) * row_bytes;
    UCHAR *b = pixels + static_cast<size_t>(rows - 1 - i) * row_bytes;
    for (size_t k = 0; k < row_bytes; ++k) std::swap(a[k], b[k]);
  }
}

// An RGB copy of indexed pixels through the destination's lookup table
// (each index clamped to the table); null when the table cannot be read or
// the buffer not had (reported with action into errstate).
UCHAR *expand_indices(JIX_DS_CONTEXT *ctx, const UCHAR *indices, size_t n, const char *purpose, int action,
                      JIX_ERRSTATE *errstate) {
  UCHAR *lut = nullptr;
  JIX_LONG entries = 0;
  int allocated = 0;
  // The call reports through allocated whether the table is a temporary one that has to be freed
  // here or one that belongs to somebody else.
  JIX_DSGetCurrentLUT(ctx, 0, &lut, &entries, &allocated, action, errstate);
  if (!lut || entries < 1) return nullptr;
  // At least one byte is asked for, so a null result means a failed allocation and not an image
  // without pixels.
  auto *rgb = static_cast<UCHAR *>(JIX_MemAllocErrstate(n * 3 > 0 ? n * 3 : 1, purpose, action, errstate));
  if (rgb) {
    for (size_t i = 0; i < n; ++i) {
      const JIX_LONG k = indices[i] < entries ? indices[i] : entries - 1;
      // The table holds its reds first, then its greens, then its blues, while the result keeps
      // the three bytes of a pixel together. With 256 entries, index 5 reads bytes 5, 261 and 517.
      rgb[3 * i] = lut[k];
      rgb[3 * i + 1] = lut[entries + k];
      rgb[3 * i + 2] = lut[2 * entries + k];
    }
  }
  // This runs even when the RGB buffer could not be had, so a temporary table does not outlive the
  // call.
  if (allocated) JIX_MemFree(lut, "LUT", MSG_RET);
  return rgb;
}

// Ends the current texture. The pixels are freed only when tex_owned says the context made them
// itself (the RGB copy of an indexed texture); otherwise they belong to a texture record and only
// the pointer is dropped. Everything is zeroed, so a second call does nothing more.
void clear_texture(JIX_VRML_CONTEXT *v) {
  if (v->tex_owned && v->tex_pixels) JIX_MemFree(v->tex_pixels, "DC texture", MSG_RET);
  v->tex_pixels = nullptr;
  v->tex_owned = 0;
  v->tex_width = v->tex_height = v->tex_components = 0;
}

// The two groups that place and scale one glyph (not in software-transformed
// views), and their end.
void open_glyph_groups(FILE *out, double x, double y, double scale) {
  // The translation is the outer group and the scale the inner one, so a point p ends at p * scale
  // + (x, y), the same placing glyph_point works out itself for software-transformed views.
  std::fprintf(out, "Transform {\n\ttranslation %f %f %f\n\tchildren [\n", x, y, 0.0);
  std::fprintf(out, "Transform {\n\tscale %f %f %f\n\tchildren [\n", scale, scale, 1.0);
}
// Closes both groups of open_glyph_groups, inner one first. The two calls must come in pairs or
// the brackets of the file no longer match.
void close_glyph_groups(FILE *out) { std::fputs("\t]\n}\n\t]\n}\n", out); }

// A glyph point: untransformed as it stands, else placed, scaled and moved
// by the model-view matrix.
void glyph_point(JIX_DS_CONTEXT *ctx, FILE *out, double px, double py, double scale, double x, double y) {
  if (!vrml_soft_transformed(ctx)) {
    std::fprintf(out, "\t\t\t%f %f 0.0,\n", px, py);
    return;
  }
  // No groups are written in this case, so the position and scale go into the point before the
  // matrix is applied. With px = 10, scale 0.1 and x = 3 the x coordinate is 4.
  const double p[2] = {px * scale + x, py * scale + y};
  float q[3];
  VRMLD_TransformPoint2d(p, q, vrml_model_view(ctx));
  std::fprintf(out, "\t\t\t%f %f %f,\n", q[0], q[1], q[2]);
}

// Writes one IndexedLineSet for each glyph that has points. The font library keeps the selected
// code page, font and glyph as its own state, so the order of the JIX_hersh calls matters
// throughout.
void draw_vector_text(JIX_DS_CONTEXT *ctx, const JIX_DS_TEXT_CACHE *rec) {
  JIX_VRML_CONTEXT *v = vrml_of(ctx);
  FILE *out = v->out;
  const float msize = static_cast<float>(JIX_hersh_GetMSize(1));
  // Turns font units into text units. With a size of 20, a substring scale of 2 and a factor of 1,
  // 20 font units become 2. A size of zero gives a scale of zero instead of a division by zero.
  const float inv = msize != 0.0f ? 1.0f / msize : 0.0f;
  const bool soft = vrml_soft_transformed(ctx);
  const int32_t top = ds_text_highest_line(rec);
  for (const JIX_DS_TEXT_SUBSTRING *s = rec->substrings; s; s = s->next) {
    const bool codes = (s->flags & JIX_DS_SUB_CODES) != 0;
    // The code page is switched for this substring alone and set back after its last character, so
    // the walk below must not leave the function early.
    if (codes) JIX_hersh_SetCodePage(1);
    JIX_hersh_LoadFont(static_cast<int>(s->font.vector));
    double x = s->x;
    const double y = static_cast<double>(top - s->line) + s->y;
    int pos = 0;
    for (int c; (c = JIX_hersh_WalkString(s->chars, s->length, &pos)) >= 0;) {
      if (c == 0) continue;  // no character
      int advance = 0, second = 0;
      float factor = 1.0f;
      // Asking for a character selects its glyph and gives the number of points; the calls with 0
      // that follow step through those points one at a time.
      const int n = JIX_hersh_GetGlyph(c, &advance, &second, &factor);
      const double scale = s->scale * inv * factor;
      if (n > 0) {
        if (!soft) open_glyph_groups(out, x, y, scale);
        std::fputs("Shape {\n", out);
        vrml_unlit_appearance(v);
        std::fputs("\tgeometry IndexedLineSet {\n\t\tcolorPerVertex FALSE\n\t\tcoord Coordinate {\n\t\t\tpoint [\n",
                   out);
        for (int i = 0; i < n; ++i) {
          int px = 0, py = 0;
          JIX_hersh_GetGlyph(0, &px, &py, nullptr);
          glyph_point(ctx, out, px, py, scale, x, y);
        }
        std::fputs("\t\t\t]\n\t\t}\n", out);
        // Selecting the same character again goes back to its first point. The coordinates had to
        // be written first, so the points are walked a second time for their pen flags.
        JIX_hersh_GetGlyph(c, &advance, &second, &factor);
        std::fputs("\t\tcoordIndex [\n", out);
        for (int i = 0; i < n; ++i) {
          int px = 0, py = 0;
          // A nonzero result marks a point that begins a new stroke, and -1 ends the line before
          // it. Four points with a new stroke at the third give 0, 1, -1, 2, 3, and then the
          // closing -1. The first point needs no break.
          if (JIX_hersh_GetGlyph(0, &px, &py, nullptr) && i > 0) std::fputs("\t\t\t-1,\n", out);
          std::fprintf(out, "\t\t\t%ld,\n", static_cast<long>(i));
        }
        std::fputs("\t\t\t-1,\n\t\t]\n\t}\n}\n", out);
        if (!soft) close_glyph_groups(out);
      }
      // The pen moves even when the glyph has no points, which is how a blank makes room.
      x += advance * scale;
    }
    if (codes) JIX_hersh_SetCodePage(0);
  }
}

// Draws each run's glyphs from their triangulated outlines, moving x along by the glyph advances.
// The first use of a glyph writes its face set under a DEF name and records the number in the
// glyph cache; a later use refers to it by that number.
void draw_truetype_text(JIX_DS_CONTEXT *ctx, const JIX_DS_TEXT_CACHE *rec, int action, JIX_ERRSTATE *errstate) {
  JIX_VRML_CONTEXT *v = vrml_of(ctx);
  FILE *out = v->out;
  const bool soft = vrml_soft_transformed(ctx);
  ds_truetype_runs(ctx, rec, [&](const TtRun &run) {
    const JIX_DS_TEXT_SUBSTRING *s = run.sub;
    const double g = run.u, y = run.y;
    double x = s->x;
    int pos = 0;
    for (int d; (d = JIX_tt_WalkString(run.tt, s->chars, s->length, &pos)) >= 0;) {
      // The lookup comes before the shapes are written and is keyed by unit, character and font
      // together, so the same letter in another font or size gets a definition of its own.
      const int k = VRMLD_GlyphCacheFind(run.group->unit, d, run.font);
      JIX_TT_GLYPH *glyph = JIX_tt_GetGlyph(run.font, static_cast<uint32_t>(d), 1, action, errstate);
      // Both failure exits come before the groups are opened, so a glyph that cannot be had leaves
      // no unclosed bracket in the file. The characters after it in the run are not drawn.
      if (!glyph) return false;
      JIX_TT_METRICS metrics{};
      if (!ds_truetype_metrics(run, glyph, &metrics)) return false;
      if (!soft) open_glyph_groups(out, x, y, g);
      const JIX_TRI_TRIANGLES *tri = glyph->triangles;
      const JIX_TRI_CONTOURS *con = glyph->contours;
      // A glyph without triangles or contours gets zero sets: it writes no shape but still
      // advances the pen.
      const int32_t sets = glyph->code && tri && con && tri->lists && tri->lengths ? tri->n_lists : 0;
      for (int32_t l = 0; l < sets; ++l) {
        const JIX_LONG *list = tri->lists[l];
        const int32_t len = tri->lengths[l];
        std::fputs("Shape {\n", out);
        vrml_unlit_appearance(v);
        // In a software-transformed view the points already carry the position and matrix of this
        // one occurrence, so a cached definition would appear in the wrong place and the geometry
        // is written out again.
        if (k < 0 || soft) {
          const char *def = VRMLD_MakeDefName();
          std::fprintf(out, "\tgeometry  %s IndexedFaceSet {\n", def);
          // The counter is read after VRMLD_MakeDefName has run, so that the number stored belongs
          // to the name just written. A failed add is harmless to the drawing: the next lookup
          // finds nothing and defines the glyph again.
          VRMLD_GlyphCacheAdd(run.group->unit, d, run.font, static_cast<int>(vrml_state().def_counter), action,
                              errstate);
          std::fputs("\t\tsolid FALSE\n\t\tcoord Coordinate {\n\t\t\tpoint [\n", out);
          for (int32_t p = 0; p < con->n_points; ++p)
            glyph_point(ctx, out, con->points[p].x, con->points[p].y, g, x, y);
          std::fputs("\t\t\t]\n\t\t}\n\t\tcoordIndex [\n", out);
          // The list comes in groups of four, of which the first entry is skipped and the other
          // three are point indices. A length of 8 gives two triangles, and an incomplete group at
          // the end is left out.
          for (int32_t t = 0; list && t + 3 < len; t += 4)
            std::fprintf(out, "\t\t\t%ld,%ld,%ld,-1,\n", static_cast<long>(list[t + 1]),
                         static_cast<long>(list[t + 2]), static_cast<long>(list[t + 3]));
          std::fputs("\t\t]\n\t}\n", out);
        } else {
          std::fprintf(out, "\tgeometry  %s\n", VRMLD_MakeUseName(k));
        }
        std::fputs("}\n", out);
      }
      if (!soft) close_glyph_groups(out);
      // The advance is held in units of 1/65536, so 98304 moves the pen by 1.5 times run.a.
      x += run.a * (metrics.advance / 65536.0);
    }
    return true;
  });
}

// Draws the text as an ordinary textured polygon. Both steps go through the device table, and the
// texture has to be set first because the polygon takes whatever texture is current when it is
// drawn.
void draw_device_text(JIX_DS_CONTEXT *ctx, JIX_DS_TEXT_CACHE *rec, JIX_ERRSTATE *errstate, int action) {
  JIX_MESA_SET_TEXTURE_ARGS args{};
  args.linear = 1;
  args.alpha_test = 1;
  args.action = action;
  ctx->table->SetTexture(ctx, rec->device_texture, &args, errstate);
  if (rec->device_polygon) ctx->table->DrawPolygon(ctx, rec->device_polygon, action, errstate);
}

}  // namespace

// Puts the VRML versions into the device table. The two texture functions still call the base
// versions, which they get from vrml_base_create_texture and vrml_base_set_texture, so they add to
// that behaviour instead of replacing it.
void vrml_install_image_slots(JIX_DS_TABLE *s) {
  s->CreateImage = VRMLD_CreateImage;
  s->DestroyImage = VRMLD_DestroyImage;
  s->DrawImage = VRMLD_DrawImage;
  s->SetImageData = VRMLD_SetImageData;
  s->CreateTexture = VRMLD_CreateTexture;
  s->SetTexture = VRMLD_SetTexture;
  s->DrawText = VRMLD_DrawText;
}

}  // namespace jix

using namespace jix;

extern "C" {

// Writes the texture held in the context's tex_ fields as a PixelTexture node, or nothing when
// there is none, so it can be called inside an Appearance without a check. VRML takes the first
// row of pixels as the bottom of the picture, so the buffer must hold its rows bottom first.
void VRMLD_WritePixelTexture(JIX_DS_CONTEXT *ctx) {
  JIX_VRML_CONTEXT *v = vrml_of(ctx);
  FILE *out = v->out;
  if (!out || !v->tex_pixels) return;
  const int nc = v->tex_components;
  std::fprintf(out, "\t\ttexture PixelTexture {\n\t\t\timage %ld %ld %ld\n", static_cast<long>(v->tex_width),
               static_cast<long>(v->tex_height), static_cast<long>(nc));
  const size_t n = static_cast<size_t>(v->tex_width) * static_cast<size_t>(v->tex_height);
  int count = 0;
  for (size_t i = 0; i < n; ++i) {
    const UCHAR *p = v->tex_pixels + i * static_cast<size_t>(nc);
    std::fputs(" 0x", out);
    for (int k = 0; k < nc; ++k) {
      unsigned byte = p[k];
      // With two or four components the last one is opacity and is scaled by the context's alpha,
      // rounded to the nearest value: 255 at alpha 0.5 becomes 128, written as 80. Two digits are
      // enough as long as alpha is not above 1.
      if ((nc == 2 || nc == 4) && k == nc - 1) byte = static_cast<unsigned>(byte * ctx->alpha + 0.5);
      std::fprintf(out, "%.2X", byte);
    }
    // Counts the characters written, three for the blank and 0x and two for each component, to
    // break long lines. An RGB pixel takes 9, so a line ends after 8 pixels, at 72.
    count += 2 * nc + 3;
    if (count > 70) {
      std::fputc('\n', out);
      count = 0;
    }
  }
  // Ends a line that is still open; when the last pixel completed a line there is nothing to end.
  if (count != 0) std::fputc('\n', out);
  std::fputs("\t\t}\n", out);
}

// Makes an image record with its own copy of the pixels, packed without gaps, components of a
// pixel side by side. Tiled images and pixels of a type other than byte are refused with a
// message. A null result means that no record was made.
void *VRMLD_CreateImage(JIX_DS_CONTEXT *, void *desc_in, void *, const JIX_LONG *opts, int action,
                        JIX_ERRSTATE *errstate) {
  auto *d = static_cast<JIX_GR_IMAGE_DESC *>(desc_in);
  // Missing options read as zero, which means no handover, no tiling and no change of row order.
  auto opt = [opts](int i) { return opts ? static_cast<int>(opts[i]) : 0; };
  const int free_data = opt(JIX_GR_IMAGE_OPT_HANDOVER) ? 1 : 0;
  // The pixels are copied here: a buffer handed over is freed once, on
  // every way out.
  struct HandOver {
    JIX_GR_IMAGE_DESC *d;
    int on;
    ~HandOver() {
      if (on && d && d->data) {
        JIX_MemFree(d->data, "image data", MSG_RET);
        d->data = nullptr;
      }
    }
  } hand_over{d, free_data};
  if (!d || d->width <= 0 || d->height <= 0) return nullptr;
  if (opt(JIX_GR_IMAGE_OPT_TILING)) {
    JIX_MessageSyscode2(JIX_M_GR2_IMAGETILEVRML, 0, 0, action, errstate);
    return nullptr;
  }
  if (d->data_type != 0 && d->data_type != JIX_TYP_BYTE) {
    JIX_MessageSyscode2(JIX_M_GR2_IMAGEDATATYPEVRML, 0, 0, action, errstate);
    return nullptr;
  }
  auto *r = static_cast<JIX_VRML_IMAGE *>(
      JIX_MemAllocErrstate(sizeof(JIX_VRML_IMAGE), "VRML image cache", action, errstate));
  if (!r) return nullptr;
  // The record starts zeroed, so fields not set below have a known value.
  std::memset(r, 0, sizeof *r);
  const size_t row = static_cast<size_t>(d->width) * static_cast<size_t>(d->channels);
  const size_t bytes = row * static_cast<size_t>(d->height);
  r->pixels = static_cast<UCHAR *>(JIX_MemAllocErrstate(bytes, "VRML image data", action, errstate));
  if (!r->pixels) {
    JIX_MemFree(r, "VRML image cache", MSG_RET);
    return nullptr;
  }
  r->width = static_cast<int>(d->width);
  r->height = static_cast<int>(d->height);
  r->components = static_cast<int>(d->channels);
  r->indexed = d->format == 1 ? 1 : 0;
  r->free_data = free_data;
  // The plain copy is right only for pixel-interleaved rows without padding. An RGB image 100
  // pixels wide has rows of 300 bytes; if its row length is 304, it is repacked by JIX_DSPrepImage
  // instead.
  if (d->interleave != 0 || static_cast<size_t>(d->row_length) != row) {
    const JIX_DS_IMAGE src = {d->data, d->width, d->height, d->channels, d->row_length, d->interleave, JIX_TYP_BYTE};
    JIX_DS_IMAGE dst = src;
    dst.data = r->pixels;
    dst.row_length = static_cast<JIX_LONG>(row);
    dst.interleave = 0;
    if (!JIX_DSPrepImage(&src, &dst, static_cast<int>(d->interleave), 0, action, errstate)) {
      JIX_MemFree(r->pixels, "VRML image data", MSG_RET);
      JIX_MemFree(r, "VRML image cache", MSG_RET);
      return nullptr;
    }
  } else {
    std::memcpy(r->pixels, d->data, bytes);
  }
  // Only the lowest bit of the order option counts. The flip works on the record's copy, so the
  // caller's pixels keep their order.
  if (opt(JIX_GR_IMAGE_OPT_ORDER) & 1) flip_rows(r->pixels, r->height, row);
  return r;
}

// Frees the pixels before the record that points to them. A null record counts as done and gives
// 0; otherwise the result is that of freeing the record.
int VRMLD_DestroyImage(JIX_DS_CONTEXT *, void *record, int action, JIX_ERRSTATE *errstate) {
  auto *r = static_cast<JIX_VRML_IMAGE *>(record);
  if (!r) return 0;
  if (r->pixels) JIX_MemFree(r->pixels, "vrml image data", MSG_RET);
  return JIX_MemFreeErrstate(r, "vrml image cache", action, errstate);
}

// Only settles who owns the caller's buffer: one that was handed over is freed and its pointer
// cleared, so it cannot be freed again through the descriptor. The record's own pixels are not
// touched.
int VRMLD_SetImageData(JIX_DS_CONTEXT *, void *, void *desc_in, const void *args, int, JIX_ERRSTATE *) {
  auto *d = static_cast<JIX_GR_IMAGE_DESC *>(desc_in);
  const auto *a = static_cast<const JIX_LONG *>(args);
  if (d && d->data && a && a[JIX_GR_SETDATA_OPT_HANDOVER]) {
    JIX_MemFree(d->data, "image data", MSG_INFO);
    d->data = nullptr;
  }
  return 0;
}

// Writes the image as a rectangle between two opposite corners, with the pixels embedded through
// VRMLD_WritePixelTexture.
void VRMLD_DrawImage(JIX_DS_CONTEXT *ctx, void *record, const float *window, const void *args_in,
                     JIX_ERRSTATE *errstate) {
  auto *r = static_cast<JIX_VRML_IMAGE *>(record);
  const auto *args = static_cast<const JIX_GR_DRAW_IMAGE_ARGS *>(args_in);
  JIX_VRML_CONTEXT *v = vrml_of(ctx);
  FILE *out = vrml_out(ctx);
  double c[6];
  // The corners in world coordinates are preferred because they are doubles; the float window is
  // used when they are not given. Without either there is no place to draw the image.
  if (args && args->world) {
    std::memcpy(c, args->world, sizeof c);
  } else if (window) {
    for (int i = 0; i < 6; ++i) c[i] = window[i];
  } else {
    return;
  }
  if (!r || !out) return;
  // An infinite or undefined coordinate would be printed as a word that is not a VRML number, so
  // such an image is not drawn.
  for (double e : c)
    if (!std::isfinite(e)) return;
  const int action = args ? static_cast<int>(args->action) : MSG_RET;
  // The pixels of an indexed image go through the lookup table before any
  // text is written, so that a table that cannot be read leaves no shape
  // half written.
  UCHAR *rgb = nullptr;
  if (r->indexed) {
    // A caller may pass no error state. The local one then holds the suppressed error of the table
    // lookup until it is thrown with the action asked for.
    JIX_ERRSTATE local{};
    JIX_ERRSTATE *es = errstate ? errstate : &local;
    rgb = expand_indices(ctx, r->pixels, static_cast<size_t>(r->width) * static_cast<size_t>(r->height),
                         "DC texture", MSG_SUPPRESS, es);
    if (!rgb) {
      JIX_MessageThrowErrstate(action, es);
      return;
    }
  }
  // The image borrows the fields of the current texture, since the writer reads its pixels from
  // there. They are saved here and put back after the write, so that meshes drawn later still get
  // their own texture map. tex_owned stays unchanged, so clear_texture must not run in between.
  const UCHAR *saved_pixels = v->tex_pixels;
  const int saved_w = v->tex_width, saved_h = v->tex_height, saved_c = v->tex_components;
  v->tex_pixels = rgb ? rgb : r->pixels;
  v->tex_width = r->width;
  v->tex_height = r->height;
  v->tex_components = rgb ? 3 : r->components;
  std::fputs("Shape {\n\tappearance Appearance {\n", out);
  VRMLD_WritePixelTexture(ctx);
  // The expanded copy is needed only for the write, and is freed before the context's pointer to
  // it is replaced.
  if (rgb) JIX_MemFree(rgb, "DC texture", MSG_RET);
  v->tex_pixels = const_cast<UCHAR *>(saved_pixels);
  v->tex_width = saved_w;
  v->tex_height = saved_h;
  v->tex_components = saved_c;
  std::fputs("\t}\n\tgeometry IndexedFaceSet {\n\t\tsolid FALSE\n\t\tcoord Coordinate {\n\t\t\tpoint [\n", out);
  // The lower edge takes the z of the first corner and the upper edge that of the second. For 0 0
  // 0 and 4 2 1 the points are (0,0,0), (4,0,0), (4,2,1) and (0,2,1).
  const double corners[4][3] = {{c[0], c[1], c[2]}, {c[3], c[1], c[2]}, {c[3], c[4], c[5]}, {c[0], c[4], c[5]}};
  for (const auto &p : corners) std::fprintf(out, "\t\t\t%f %f %f\n", p[0], p[1], p[2]);
  std::fputs(
      "\t\t\t]\n\t\t}\n\t\tcoordIndex [\n\t\t\t0 1 2 3 -1\n\t\t\t]\n"
      "\t\ttexCoord TextureCoordinate {\n\t\t\tpoint [\n",
      out);
  // These follow the order of the corners, because without a texCoordIndex VRML uses coordIndex
  // for both. The first pixel row therefore lies along the edge at c[1].
  const double tc[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (const auto &p : tc) std::fprintf(out, "\t\t\t%f %f,\n", p[0], p[1]);
  std::fputs("\t\t\t]\n\t\t}\n\t}\n}\n", out);
}

// Lets the base table build the texture record, then replaces its texels with a packed copy that
// the VRML writer can read straight through. The type is checked first, so a refused texture never
// reaches the base table.
void *VRMLD_CreateTexture(JIX_DS_CONTEXT *ctx, void *desc_in, int *owned, int flip, int piece_mode, int channel_mask,
                          int dimensionality, int action, JIX_ERRSTATE *errstate) {
  const auto *d = static_cast<const JIX_GR_TEXTURE *>(desc_in);
  if (d && d->type != 0 && d->type != JIX_TYP_BYTE) {
    JIX_MessageSyscode2(JIX_M_GR2_IMAGEDATATYPEVRML, 0, 0, action, errstate);
    return nullptr;
  }
  JIX_DS_CreateTexture_FN base = vrml_base_create_texture();
  if (!base) return nullptr;
  auto *t = static_cast<JIX_DS_TEXTURE_CACHE *>(
      base(ctx, desc_in, owned, flip, piece_mode, channel_mask, dimensionality, action, errstate));
  if (!t) return nullptr;
  JIX_GR_TEXTURE &td = t->desc;
  td.interleave = 0;
  const size_t w = td.width > 0 ? static_cast<size_t>(td.width) : 0;
  const size_t h = td.height > 0 ? static_cast<size_t>(td.height) : 0;
  const size_t nc = td.channels > 0 ? static_cast<size_t>(td.channels) : 0;
  // A row length of zero stands for rows without padding.
  const size_t row = td.row_length > 0 ? static_cast<size_t>(td.row_length) : w * nc;
  auto *copy = static_cast<UCHAR *>(
      JIX_MemAllocErrstate(w * h * nc > 0 ? w * h * nc : 1, "VRML texture data", action, errstate));
  if (!copy) {
    JIX_DSDestroyTexture(ctx, t, MSG_RET, nullptr);
    return nullptr;
  }
  const auto *src = static_cast<const UCHAR *>(td.texels);
  for (size_t y = 0; y < h && src; ++y) {
    // With four rows and flip set, row 0 of the copy comes from row 3 of the source.
    const size_t from = flip ? h - 1 - y : y;
    std::memcpy(copy + y * w * nc, src + from * row, w * nc);
  }
  // The mask holds one byte for each of the first three channels, the highest for channel 0:
  // 0xFF0000 keeps the red and clears green and blue. A fourth channel keeps its value, and
  // textures of one or two channels are not masked.
  if ((nc == 3 || nc == 4) && (channel_mask & 0xFFFFFF) != 0xFFFFFF) {
    const UCHAR m[3] = {static_cast<UCHAR>((channel_mask >> 16) & 0xFF),
                        static_cast<UCHAR>((channel_mask >> 8) & 0xFF), static_cast<UCHAR>(channel_mask & 0xFF)};
    for (size_t i = 0; i < w * h; ++i)
      for (int k = 0; k < 3; ++k) copy[i * nc + static_cast<size_t>(k)] &= m[k];
  }
  // The copy replaces the base record's texels and is freed with it.
  if (t->own_texels) JIX_MemFree(t->own_texels, "texture texels", MSG_RET);
  t->own_texels = copy;
  td.texels = copy;
  // The row length has to change with the texels, since the copy has no padding.
  td.row_length = static_cast<JIX_LONG>(w * nc);
  // *owned stays as the base table answered: whether the caller's own
  // temporary texels were taken over (and are freed by now) or not.
  return t;
}

// Makes the texture current in the base device and in the VRML context, whose tex_ fields the
// writer reads. A null texture leaves none current.
void VRMLD_SetTexture(JIX_DS_CONTEXT *ctx, void *texture, const void *args_in, JIX_ERRSTATE *errstate) {
  const auto *args = static_cast<const JIX_MESA_SET_TEXTURE_ARGS *>(args_in);
  // The base function gets just the fields copied below; the others, such as the alpha_test set
  // for device text, stay zero.
  JIX_MESA_SET_TEXTURE_ARGS base_args{};
  if (args) {
    base_args.polygon = args->polygon;
    base_args.linear = args->linear;
    base_args.exact = args->exact;
    base_args.unit = args->unit;
    base_args.action = args->action;
  } else {
    base_args.action = MSG_RET;
  }
  if (JIX_DS_SetTexture_FN base = vrml_base_set_texture()) base(ctx, texture, &base_args, errstate);
  JIX_VRML_CONTEXT *v = vrml_of(ctx);
  const auto *t = static_cast<const JIX_DS_TEXTURE_CACHE *>(texture);
  // Releases an RGB copy made for the previous texture, and sets tex_owned to 0, which the branch
  // for borrowed texels relies on.
  clear_texture(v);
  if (t) {
    const JIX_GR_TEXTURE &td = t->desc;
    v->tex_width = static_cast<int>(td.width);
    v->tex_height = static_cast<int>(td.height);
    if (td.channels == 1 && td.format == 1) {
      JIX_ERRSTATE local{};
      JIX_ERRSTATE *es = errstate ? errstate : &local;
      // Indices are expanded now, with the lookup table as it stands; a later change of the table
      // shows only after the texture is set again.
      v->tex_pixels = expand_indices(ctx, static_cast<const UCHAR *>(td.texels),
                                     static_cast<size_t>(td.width) * static_cast<size_t>(td.height),
                                     "VRMLD_SetTexture", MSG_SUPPRESS, es);
      v->tex_components = 3;
      v->tex_owned = v->tex_pixels ? 1 : 0;
      if (!v->tex_pixels) {
        // Clears the width, height and component count as well, so that a failed expansion leaves
        // no texture half described.
        clear_texture(v);
        JIX_MessageThrowErrstate(MSG_RET, es);
      }
    } else {
      // The texels are borrowed from the record, so it must live for as long as the texture is
      // current.
      v->tex_pixels = static_cast<UCHAR *>(td.texels);
      v->tex_components = static_cast<int>(td.channels);
    }
  }
  v->tex_coord_scale = static_cast<int>(base_args.exact);
}

// Picks the way of drawing from the context's text mode; a mode other than 1, 2 or 3 writes
// nothing.
void VRMLD_DrawText(JIX_DS_CONTEXT *ctx, void *text, int action, JIX_ERRSTATE *errstate) {
  auto *rec = static_cast<JIX_DS_TEXT_CACHE *>(text);
  if (!rec || !vrml_out(ctx)) return;
  switch (ctx->text_mode) {
    case 1: draw_vector_text(ctx, rec); break;
    case 2: draw_truetype_text(ctx, rec, action, errstate); break;
    case 3: draw_device_text(ctx, rec, errstate, action); break;
    default: break;
  }
}

// Gives the number of the definition that matches size, character and face, or -1 when there is
// none. The size is compared exactly, so it must come from the same value that was passed to
// VRMLD_GlyphCacheAdd.
int VRMLD_GlyphCacheFind(float size, int character, const void *face) {
  for (const JIX_VRML_GLYPH *g = vrml_state().glyphs; g; g = g->next)
    if (g->size == size && g->character == character && g->face == face) return g->def_number;
  return -1;
}

// Puts a new entry at the front of the list without looking for an equal one; if there is one,
// VRMLD_GlyphCacheFind meets the newer first. The face is kept as a pointer to compare and is not
// owned by the entry.
JIX_VRML_GLYPH *VRMLD_GlyphCacheAdd(float size, int character, const void *face, int def_number, int action,
                                    JIX_ERRSTATE *errstate) {
  auto *g = static_cast<JIX_VRML_GLYPH *>(
      JIX_MemAllocErrstate(sizeof(JIX_VRML_GLYPH), "VRML GlyphCache", action, errstate));
  if (!g) return nullptr;
  g->size = size;
  g->character = character;
  g->face = face;
  g->def_number = def_number;
  g->next = vrml_state().glyphs;
  vrml_state().glyphs = g;
  return g;
}

void VRMLD_GlyphCacheReset(void) { vrml_state().glyphs = nullptr; }

// Frees the entries and leaves an empty list, so the next lookup finds nothing. DEF names hold
// only within one VRML file, so entries must not be carried over into another.
void VRMLD_GlyphCacheFree(int, JIX_ERRSTATE *) {
  JIX_VRML_GLYPH *g = vrml_state().glyphs;
  while (g) {
    // The link is read before its entry is freed.
    JIX_VRML_GLYPH *next = g->next;
    JIX_MemFree(g, "VRML GlyphCache", MSG_RET);
    g = next;
  }
  vrml_state().glyphs = nullptr;
}

}  // extern "C"
