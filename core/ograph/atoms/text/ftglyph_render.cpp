// ftRenderText: a device text record's substrings laid out glyph by glyph,
// rendered into a two-channel texture (coverage in alpha, or in luminance
// over a filled background), the selection and the cursor inverted, and a
// textured quad over the text's extent.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H

#include <algorithm>
#include <cmath>
#include <cstring>

#include "jix_export.h"
#include "ograph/atoms/text/ftglyph.hpp"
#include "ograph/atoms/text/ftglyph_state.hpp"
#include "ograph/render/ds/ds_text.hpp"
#include "ograph/render/ds/ds_texture.hpp"

namespace jix::ft {
namespace {

// Both values are written by ftRenderText on its way, so a call that returns early can leave those
// of an earlier rendering.
int g_last_records = 0;
bool g_last_temporary = false;

// One record for each glyph drawn and one for each line end. Record i and layout entry i describe
// the same position, so the two arrays are filled in step.
struct GlyphRecord {
  FT_UInt index;
  FT_Pos pen_x, pen_y;  // 26.6
  FT_Glyph glyph;       // null for a line end, or after a failed conversion
  // Taken at the face's size, before the substring's scale; step 4 multiplies by scale itself.
  FT_Glyph_Metrics metrics;
  float scale;
  int line_end;
  int sub;
};

// Starts inverted, with the minimum above the maximum, so a box to which nothing was added fails
// the extent test in step 5 and gets the fallback size.
struct Box {
  int xmin = 32000, ymin = 32000, xmax = -32000, ymax = -32000;
  void add(int x0, int y0, int x1, int y1) {
    xmin = std::min(xmin, x0);
    ymin = std::min(ymin, y0);
    xmax = std::max(xmax, x1);
    ymax = std::max(ymax, y1);
  }
};

// A memory block of the allocator, freed unless released.
class Block {
 public:
  Block() = default;
  Block(const Block &) = delete;
  Block &operator=(const Block &) = delete;
  ~Block() {
    if (p_) JIX_MemFree(p_, what_, MSG_INFO);
  }
  // The memory comes back zeroed, which the selection mask relies on. Call it once for each Block,
  // since a second call would drop the first pointer. Null means failure, with the reason in es.
  void *alloc(size_t n, const char *what, JIX_ERRSTATE *es) {
    what_ = what;
    p_ = JIX_MemAllocErrstate(n, what, MSG_SUPPRESS, es);
    if (p_) std::memset(p_, 0, n);
    return p_;
  }
  void *get() const { return p_; }
  void *release() {
    void *p = p_;
    p_ = nullptr;
    return p;
  }

 private:
  void *p_ = nullptr;
  const char *what_ = "";
};

// The working glyph records: a local buffer, or a temporary for long texts.
// Glyphs still held are given back however the rendering ends.
class Records {
 public:
  // A copy would free the glyphs twice, and its data could point into the other object's local
  // buffer.
  Records(const Records &) = delete;
  Records &operator=(const Records &) = delete;
  Records() = default;
  // Looks only at records below count, so count may rise only after a record is completely filled.
  ~Records() {
    for (int i = 0; i < count; ++i)
      if (data[i].glyph) FT_Done_Glyph(data[i].glyph);
    if (temp_) JIX_Deltmp(temp_);
  }
  // Up to kLocalGlyphRecords records fit the local buffer. A null result is accepted for n == 0,
  // as an empty text needs no records.
  bool make(int n, JIX_ERRSTATE *es) {
    capacity = n;
    data = reinterpret_cast<GlyphRecord *>(JIX_GetScratchOnThresholdErrstate(
        reinterpret_cast<char *>(local_), kLocalGlyphRecords, n, sizeof(GlyphRecord), &temp_, MSG_SUPPRESS, es));
    return data != nullptr || n == 0;
  }
  bool temporary() const { return temp_ != nullptr; }
  GlyphRecord *data = nullptr;
  int count = 0;
  int capacity = 0;

 private:
  GlyphRecord local_[kLocalGlyphRecords];
  JIX_VPTR temp_ = nullptr;
};

// Rounds 26.6 to the nearest pixel, halves away from zero: 95 gives 1, 96 gives 2 and -96 gives
// -2. The plain division would cut towards zero.
int to_pixels(int v) { return (v + (v < 0 ? -32 : 32)) / 64; }

int next_pow2(int n) {
  int p = 1;
  while (p < n) p <<= 1;
  return p;
}

void message_glyph(FT_UInt index, FT_Error err) {
  JIX_Message(JIX_M_FT_GLYPH, MSG_RET, static_cast<int>(index), static_cast<int>(err), JIX_FTErrorText(err));
}

// The string offset of a substring's first character and of the position
// after its last.
void substring_offsets(const JIX_DS_TEXT_CACHE *d, const JIX_DS_TEXT_SUBSTRING *s, int *first, int *end) {
  const char *b = d->string;
  // When chars points into the record's own string, the offsets come from the pointer: 4
  // characters in with length 3 gives 4 and 7. Text held elsewhere has no such position, so the
  // stored start and end are used.
  if (s->chars && s->chars >= b && s->chars + s->length <= b + d->length) {
    *first = static_cast<int>(s->chars - b);
    *end = *first + s->length;
  } else {
    *first = s->start;
    *end = s->end;
  }
}

}  // namespace

void blit_coverage(const unsigned char *buffer, int rows, int width, int pitch, int left, int top, UCHAR *image,
                   int tw, int th, int xmin, int ymin, int channel) {
  if (rows <= 0 || width <= 0 || !buffer) return;
  // The image row of the bitmap's bottom row; the 1 is the border texel. With top 10, 8 rows and
  // ymin -2 it is 5, and the bitmap's first row lands on 5 + 7 = 12.
  const int base_row = top - rows - ymin + 1;
  const int base_col = left - xmin + 1;
  // Columns are clipped once for all rows: with tw 16, width 20 and base_col -2, columns 2 to 17
  // are copied.
  const int c0 = std::max(0, -base_col), c1 = std::min(width, tw - base_col);
  if (c0 >= c1) return;
  for (int r = 0; r < rows; ++r) {
    const int y = base_row + (rows - 1 - r);
    if (y < 0 || y >= th) continue;
    const unsigned char *src = buffer + static_cast<ptrdiff_t>(r) * pitch;
    UCHAR *dst = image + static_cast<size_t>(y) * tw * 2 + channel;
    // Zero coverage is skipped so that overlapping glyph boxes do not wipe out a neighbour's ink.
    for (int c = c0; c < c1; ++c)
      if (src[c]) dst[static_cast<size_t>(base_col + c) * 2] = src[c];
  }
}

int last_record_count() { return g_last_records; }
bool last_records_were_temporary() { return g_last_temporary; }

}  // namespace jix::ft

using namespace jix::ft;

// Lays out and measures the glyphs, draws them into an image the size of their ink, then makes the
// device polygon and texture. Returns 1 with both and the layout stored in the record. On 0 the
// record holds none of the three, because the old ones go first and the new ones are stored only
// when all have succeeded.
extern "C" int ftRenderText(JIX_DS_CONTEXT *ctx, void *text, const JIX_FT_TEXT_OPTIONS *opt, float S, int action,
                            JIX_ERRSTATE *errstate) {
  JIX_ERRSTATE local{};
  if (!errstate) errstate = &local;
  auto *d = static_cast<JIX_DS_TEXT_CACHE *>(text);
  JIX_DS_TABLE *table = ctx->table;
  static const JIX_FT_TEXT_OPTIONS kNoOptions{};
  if (!opt) opt = &kNoOptions;
  // A tiny text still gets glyphs of one pixel, never a size of 0.
  if (!(S >= 1.0f)) S = 1.0f;

  // 1. The previous rendering goes.
  if (d->device_polygon) table->DestroyPolygon(ctx, d->device_polygon, MSG_INFO, nullptr);
  if (d->device_texture) table->DestroyTexture(ctx, d->device_texture, MSG_INFO, nullptr);
  if (d->layout) JIX_MemFree(d->layout, "Text layout", MSG_INFO);
  d->device_polygon = nullptr;
  d->device_texture = nullptr;
  d->layout = nullptr;
  d->layout_count = 0;
  d->kind = 0;
  d->erase_fill = 0;

  // 2. Working storage.
  int n = 0, L = 0;
  for (const JIX_DS_TEXT_SUBSTRING *s = d->substrings; s; s = s->next) {
    ++n;
    L += std::max(0, static_cast<int>(s->length));
  }
  // Allows a record for every byte and a line end for every substring: two substrings of 5 and 3
  // bytes get 10.
  const int capacity = n + L;
  Records rec;
  Block layout_block, boxes_block;
  if (!rec.make(capacity, errstate) ||
      (capacity > 0 && !layout_block.alloc(sizeof(JIX_FT_LAYOUT_ENTRY) * capacity, "Text layout", errstate)) ||
      (n > 0 && !boxes_block.alloc(sizeof(Box) * n, "Substring bounding boxes", errstate))) {
    JIX_MessageThrowErrstate(action, errstate);
    return 0;
  }
  g_last_temporary = rec.temporary();
  auto *layout = static_cast<JIX_FT_LAYOUT_ENTRY *>(layout_block.get());
  auto *sub_boxes = static_cast<Box *>(boxes_block.get());
  // The zeroed memory would be a box that already contains the origin, so each one is set to the
  // inverted start.
  for (int k = 0; k < n; ++k) sub_boxes[k] = Box{};
  const bool want_kerning = (opt->text_flags & 0x800) != 0;

  // 3. Glyph by glyph.
  int k = 0;
  for (const JIX_DS_TEXT_SUBSTRING *s = d->substrings; s; s = s->next, ++k) {
    auto face = static_cast<FT_Face>(s->font.device);
    if (!face) return 0;
    JIX_FTSetCharSize(face, S, 0, 0);
    const bool kern = want_kerning && FT_HAS_KERNING(face);
    FT_UInt previous = 0;
    // Positions are in units of the character size S: x 0.5 at S 16 is 8 pixels, or 512 in 26.6.
    // Each line number moves the baseline down by S.
    FT_Pos pen_x = static_cast<FT_Pos>(s->x * S * 64.0);
    const FT_Pos baseline = static_cast<FT_Pos>(-static_cast<double>(s->line) * S * 64.0);
    const FT_Pos pen_y = static_cast<FT_Pos>(s->y * S * 64.0f) + baseline;
    int first_off = 0, end_off = 0;
    substring_offsets(d, s, &first_off, &end_off);
    const bool codes = (s->flags & JIX_DS_SUB_CODES) != 0, bytes = (s->flags & JIX_DS_SUB_SYMBOL) != 0;
    // The character map belongs to the face, which other substrings may share, so it and the code
    // page are put back after the loop. The loop ends only by break, so that step is always
    // reached.
    if (codes) {
      if (JIX_FTSelectCharmap(face, 1)) JIX_tt_SetCodePage(nullptr, 1);
    } else if (bytes) {
      JIX_tt_SetCodePage(nullptr, -1);
    }
    // Half the glyph scale is added so that a layout entry sits at mid-height of its character, 8
    // pixels above the baseline for S 16 and scale 1.
    const double entry_y_shift = static_cast<double>(s->y) * S + static_cast<double>(S) * s->scale / 2.0;
    // Records left for the line ends of this and the later substrings.
    const int reserved = n - k;
    int pos = 0;
    for (;;) {
      const int before = pos;
      const int code = JIX_tt_WalkString(nullptr, s->chars, s->length, &pos);
      if (code < 0) break;
      if (rec.count + reserved >= rec.capacity) break;  // the walker gave more than the bytes
      const FT_UInt index = glyph_index(face, static_cast<uint32_t>(code));
      // Embedded bitmaps are refused because FT_Glyph_Transform works only on scalable outlines.
      FT_Error err = FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP);
      FT_Glyph glyph = nullptr;
      // The copy is needed because the next load overwrites the face's glyph slot.
      if (!err) err = FT_Get_Glyph(face->glyph, &glyph);
      if (err) {
        message_glyph(index, err);
        continue;
      }
      if (kern && previous) {
        FT_Vector delta{};
        FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &delta);
        pen_x += delta.x;
      }
      FT_Matrix m{static_cast<FT_Fixed>(s->scale * 65536.0f), 0, 0, static_cast<FT_Fixed>(s->scale * 65536.0f)};
      FT_Vector delta{pen_x, pen_y};
      if (FT_Glyph_Transform(glyph, &m, &delta)) {
        // The glyph is not in a record yet, so the destructor of Records would not free it.
        FT_Done_Glyph(glyph);
        continue;
      }
      GlyphRecord &g = rec.data[rec.count];
      g.index = index;
      g.pen_x = pen_x;
      g.pen_y = pen_y;
      g.glyph = glyph;
      g.metrics = face->glyph->metrics;
      g.scale = s->scale;
      g.line_end = 0;
      g.sub = k;
      JIX_FT_LAYOUT_ENTRY &e = layout[rec.count];
      e.offset = first_off + before;
      e.line = s->line;
      e.x = static_cast<double>(pen_x >> 6);
      e.y = static_cast<double>(baseline >> 6) + entry_y_shift;
      // The advance is 16.16 and already scaled by the transform; this rounds it to 26.6, so 10
      // pixels, 655360, become 640.
      pen_x += (glyph->advance.x + 512) / 1024;
      previous = index;
      ++rec.count;
    }
    if (codes) {
      JIX_FTSelectCharmap(face, 0);
      JIX_tt_SetCodePage(nullptr, 0);
    } else if (bytes) {
      JIX_tt_SetCodePage(nullptr, 0);
    }
    // Only the last substring of a line adds a line end. Its offset is the position after the last
    // character, which gives a cursor there a place to be drawn.
    if ((!s->next || s->next->line != s->line) && rec.count < rec.capacity) {
      GlyphRecord &g = rec.data[rec.count];
      std::memset(&g, 0, sizeof g);
      g.pen_x = pen_x;
      g.pen_y = pen_y;
      g.line_end = 1;
      g.sub = k;
      g.scale = s->scale;
      JIX_FT_LAYOUT_ENTRY &e = layout[rec.count];
      e.offset = end_off;
      e.line = s->line;
      e.x = static_cast<double>(pen_x >> 6);
      e.y = static_cast<double>(baseline >> 6) + entry_y_shift;
      ++rec.count;
    }
  }
  g_last_records = rec.count;

  // 4. Boxes in 26.6.
  Box all;
  for (int i = 0; i < rec.count; ++i) {
    const GlyphRecord &g = rec.data[i];
    int x0, y0, x1, y1;
    if (g.line_end) {
      x0 = x1 = static_cast<int>(g.pen_x);
      y0 = y1 = static_cast<int>(g.pen_y);
    } else {
      const FT_Glyph_Metrics &m = g.metrics;
      x0 = static_cast<int>(m.horiBearingX * g.scale) + static_cast<int>(g.pen_x);
      y0 = static_cast<int>((m.horiBearingY - m.height) * g.scale) + static_cast<int>(g.pen_y);
      x1 = static_cast<int>((m.horiBearingX + m.width) * g.scale) + static_cast<int>(g.pen_x);
      y1 = static_cast<int>(m.horiBearingY * g.scale) + static_cast<int>(g.pen_y);
    }
    all.add(x0, y0, x1, y1);
    sub_boxes[g.sub].add(x0, y0, x1, y1);
  }

  // 5. The ink box in pixels.
  int xmin = to_pixels(all.xmin), ymin = to_pixels(all.ymin);
  int xmax = to_pixels(all.xmax), ymax = to_pixels(all.ymax);
  // Keeps the first line's baseline inside the box even when all ink lies above it.
  if (ymin > 0) ymin = 0;
  // Blank or empty text has no ink area, so it gets a box 2 pixels wide and S high, enough to show
  // a cursor.
  if (xmin >= xmax || ymin >= ymax) {
    xmin = 0;
    xmax = 2;
    ymin = 0;
    ymax = static_cast<int>(S);
  }
  const int W = xmax - xmin, H = ymax - ymin;

  // 6. Layout entries across the ink box.
  const double wn = W ? W : 1, hn = H ? H : 1;
  for (int i = 0; i < rec.count; ++i) {
    // Pixels become fractions of the box: in a box from -4 to 96, x 46 gives 0.5.
    layout[i].x = (layout[i].x - xmin) / wn;
    layout[i].y = (layout[i].y - ymin) / hn;
  }

  // 7. The texture image.
  const int tw = next_pow2(W + 2), th = next_pow2(H + 2);
  const size_t texels = static_cast<size_t>(tw) * static_cast<size_t>(th);
  Block image_block;
  if (!image_block.alloc(texels * 2, "ftRenderText image alloc", errstate)) {
    JIX_MessageThrowErrstate(action, errstate);
    return 0;
  }
  auto *image = static_cast<UCHAR *>(image_block.get());

  // 8. Background.
  int channel;
  if (opt->fill_background) {
    for (size_t i = 0; i < texels; ++i) {
      image[2 * i] = 0;
      image[2 * i + 1] = 255;
    }
    d->kind = 1;
    if (opt->fill_color) {
      JIX_GR_COLOR c{};
      JIX_igInitColorFromVPTR(&c, opt->fill_color, 1);
      std::memcpy(d->color, c.c.rgba, 3);
      d->erase_fill = 0;
    } else {
      d->erase_fill = 1;
    }
    // channel is the byte of each texel that takes the coverage and is later inverted; the other
    // byte keeps its background value.
    channel = 0;
  } else {
    for (size_t i = 0; i < texels; ++i) {
      image[2 * i] = 255;
      image[2 * i + 1] = 0;
    }
    d->kind = 0;
    channel = 1;
  }

  // 9. The selection mask.
  Block mask_block;
  if (!mask_block.alloc((texels + 7) / 8, "Text selection mask", errstate)) {
    JIX_MessageThrowErrstate(action, errstate);
    return 0;
  }
  auto *mask = static_cast<UCHAR *>(mask_block.get());
  // Without records there is nothing to attach a cursor to, so the whole image is inverted.
  if (rec.count == 0 && opt->draw_cursor) std::memset(mask, 0xFF, (texels + 7) / 8);

  // 10. Glyphs and the selection.
  // The selection's end in 64 bits: SELECTION_START + SELECTION_LENGTH of
  // two large LONG values does not fit 32.
  const int64_t ss = opt->selection_start, sl = opt->selection_length, se = ss + sl;
  for (int i = 0; i < rec.count; ++i) {
    GlyphRecord &g = rec.data[i];
    bool drawn = true;
    if (!g.line_end && g.glyph) {
      // On success the bitmap replaces the outline in g.glyph and the outline is freed; on failure
      // the outline stays. The release below covers both. The pen position is already in the
      // outline, so left and top are positions in the text.
      drawn = FT_Glyph_To_Bitmap(&g.glyph, FT_RENDER_MODE_NORMAL, nullptr, 1) == 0;
      if (drawn) {
        const auto bg = reinterpret_cast<FT_BitmapGlyph>(g.glyph);
        blit_coverage(bg->bitmap.buffer, static_cast<int>(bg->bitmap.rows), static_cast<int>(bg->bitmap.width),
                      bg->bitmap.pitch, bg->left, bg->top, image, tw, th, xmin, ymin, channel);
      }
    }
    if (drawn) {
      const int64_t f = layout[i].offset;
      // True when f lies between the two ends, in either direction: start 5 and length -3 select
      // offsets 2, 3 and 4. Length 0 selects nothing.
      const bool selected = (f >= ss) != (f >= se);
      const bool cursor = opt->draw_cursor && sl == 0 && ss == f;
      if (selected || cursor) {
        int x0 = static_cast<int>(g.pen_x >> 6) - xmin, x1;
        if (sl == 0) {
          x1 = x0 + 2;
        } else if (!g.line_end) {
          int dx;
          // The highlight runs to the next pen position. At the end of a line the next pen may lie
          // to the left, so the glyph's own advance is used.
          if (i + 1 < rec.count && rec.data[i + 1].pen_x > g.pen_x)
            dx = static_cast<int>((rec.data[i + 1].pen_x - g.pen_x) >> 6);
          else
            dx = static_cast<int>(g.metrics.horiAdvance >> 6);
          x1 = x0 + 1 + dx;
        } else {
          x1 = x0;
        }
        const Box &sb = sub_boxes[g.sub];
        int y0 = (sb.ymin >> 6) - ymin, y1 = (sb.ymax >> 6) - ymin;
        if (y0 == y1) y1 = y0 + static_cast<int>(S * g.scale);
        y0 -= 2;
        y1 += 2;
        // Selections are moved past the border texel. A cursor is not, so it covers the pixel
        // before the pen and the one at it.
        if (sl != 0) {
          ++x0;
          ++x1;
        }
        if (cursor) {
          if (x0 < 0) {
            x1 -= x0;
            x0 = 0;
          }
          if (x1 > W + 2) {
            x0 -= x1 - (W + 2);
            x1 = W + 2;
          }
        }
        x0 = std::clamp(x0, 0, tw);
        x1 = std::clamp(x1, 0, tw);
        y0 = std::clamp(y0, 0, th);
        y1 = std::clamp(y1, 0, th);
        for (int y = y0; y < y1; ++y)
          for (int x = x0; x < x1; ++x) {
            const size_t bit = static_cast<size_t>(y) * tw + x;
            // Neighbouring highlights share a column. Setting bits in a mask, and inverting once
            // at the end, keeps that column from being inverted twice.
            mask[bit >> 3] |= static_cast<UCHAR>(1u << (bit & 7));
          }
      }
    }
    if (g.glyph) {
      FT_Done_Glyph(g.glyph);
      // Cleared so that the destructor of Records does not free it again.
      g.glyph = nullptr;
    }
  }

  // 11. Inversion under the mask.
  for (size_t i = 0; i < texels; ++i)
    if (mask[i >> 3] & (1u << (i & 7))) image[2 * i + channel] = static_cast<UCHAR>(~image[2 * i + channel]);

  // 13. The quad over the extent.
  float left = d->extent[4], right = d->extent[5], top = d->extent[6], bottom = d->extent[7];
  if (bottom > 0) bottom = 0;
  if (left >= right || bottom >= top) {
    left = 0;
    // The quad is in units of S, so this is the 2 pixel fallback width of step 5.
    right = 2.0f / S;
    bottom = 0;
    top = 1;
  }
  Block verts_block;
  if (!verts_block.alloc(sizeof(float) * 16, "ftRenderText FT verts", errstate)) {
    JIX_MessageThrowErrstate(action, errstate);
    return 0;
  }
  auto *v = static_cast<float *>(verts_block.get());
  // Only the used part of the image is mapped: W 50 in 64 texels ends at 52 / 64 = 0.8125.
  const float u = static_cast<float>(W + 2) / static_cast<float>(tw);
  const float t = static_cast<float>(H + 2) / static_cast<float>(th);
  const float quad[16] = {left, bottom, right, bottom, right, top, left, top, 0, 0, u, 0, u, t, 0, t};
  std::memcpy(v, quad, sizeof quad);
  // Static because the polygon is given ownership of the vertices only.
  static JIX_LONG conn[5] = {4, 0, 1, 2, 3};
  JIX_DS_POLYGON_DESC desc{};
  desc.vertices = v;
  desc.vertex_type = 0;
  desc.dimension = 2;
  desc.n_vertices = 4;
  desc.conn = conn;
  desc.conn_length = 5;
  desc.tex_coords = v + 8;
  // The polygon now owns the whole block, texture coordinates included, so the Block lets go of it
  // below, but only after success.
  void *polygon = table->CreatePolygon(ctx, &desc, JIX_MESA_POLY_OWN_VERTICES, MSG_SUPPRESS, errstate);
  if (!polygon) {
    JIX_MessageThrowErrstate(action, errstate);
    return 0;
  }
  verts_block.release();

  // 14. The texture.
  JIX_GR_TEXTURE tex{};
  tex.texels = image;
  tex.width = tw;
  tex.height = th;
  tex.channels = 2;
  tex.row_length = 2 * tw;
  tex.interleave = 0;
  tex.type = JIX_TYP_BYTE;
  int owned = 1;
  void *texture = table->CreateTexture(ctx, &tex, &owned, 0, 0, 0xFFFFFF, 2, MSG_SUPPRESS, errstate);
  if (!texture) {
    // This also disposes of the vertices, which the polygon owns by now.
    table->DestroyPolygon(ctx, polygon, MSG_INFO, nullptr);
    JIX_MessageThrowErrstate(action, errstate);
    return 0;
  }
  if (!owned) image_block.release();  // the texture record keeps the texels
  d->device_polygon = polygon;
  d->device_texture = texture;
  d->layout = layout_block.release();
  d->layout_count = rec.count;
  return 1;
}
