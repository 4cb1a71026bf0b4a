// The walk over the TrueType runs of a laid-out text that the drivers'
// DrawText slots share: each run's code page and font become the font
// context's while the run is drawn, and the context gets back its own font
// (and code page 0) however the walk ends.
#pragma once

#include "dgdevices/fonts/tt_cache.hpp"
#include "export/jix_hershey.h"
#include "jix_export.h"
#include "ograph/render/ds/ds_text.hpp"

namespace jix {

// One run as the drawing needs it: its glyphs are drawn at scale u from
// (x, y) and advance by a times the advance widths (16.16 fixed point).
struct TtRun {
  const JIX_DS_TEXT_SUBSTRING *sub;
  JIX_TT_FONT_CONTEXT *tt;
  JIX_TT_FONT *font;
  const JIX_TT_SIZE_GROUP *group;
  double a;
  double u;
  double y;
};

// The highest line of a text's runs, at least 0.
inline int32_t ds_text_highest_line(const JIX_DS_TEXT_CACHE *rec) {
  int32_t top = 0;
  for (const JIX_DS_TEXT_SUBSTRING *s = rec->substrings; s; s = s->next)
    if (s->line > top) top = s->line;
  return top;
}

// Calls fn(run) for each run until it answers false. Without a font
// context, a run's font or its size the walk ends with the message that no
// valid TrueType font is loaded (MSG_RET).
template <typename Fn> void ds_truetype_runs(JIX_DS_CONTEXT *ctx, const JIX_DS_TEXT_CACHE *rec, Fn fn) {
  auto bad_font = [] { JIX_Message(JIX_M_BAD_FONTSTATUS, MSG_RET, "TrueType"); };
  auto *tt = static_cast<JIX_TT_FONT_CONTEXT *>(ctx->tt_context);
  if (!tt) {
    bad_font();
    return;
  }
  const int32_t top = ds_text_highest_line(rec);
  struct FontScope {
    JIX_TT_FONT_CONTEXT *tt;
    JIX_TT_FONT *font;
    ~FontScope() { tt->font = font; }
  } keep_font{tt, tt->font};
  for (const JIX_DS_TEXT_SUBSTRING *s = rec->substrings; s; s = s->next) {
    const int page = (s->flags & JIX_DS_SUB_CODES) ? 1 : (s->flags & JIX_DS_SUB_SYMBOL) ? -1 : 0;
    struct PageScope {
      JIX_TT_FONT_CONTEXT *tt;
      int page;
      ~PageScope() {
        if (page) JIX_tt_SetCodePage(tt, 0);
      }
    } scope{tt, page};
    if (page) JIX_tt_SetCodePage(tt, page);
    auto *font = static_cast<JIX_TT_FONT *>(s->font.truetype);
    if (!font) {
      bad_font();
      return;
    }
    tt->font = font;
    JIX_tt_SetFontSize(tt, ctx->font_size);
    const JIX_TT_SIZE_GROUP *group = font->current;
    if (!group || group->size == 0 || font->scale[1] == 0) {
      bad_font();
      return;
    }
    const double a = s->scale * group->unit / font->scale[1];
    const TtRun run{s, tt, font, group, a, a / group->size, static_cast<double>(top - s->line) + s->y};
    if (!fn(run)) return;
  }
}

// Calls glyph(n, x, y, scale) for each vector-font glyph of the text's runs
// that has points (n of them, fetched next with JIX_hersh_GetGlyph (0, ...)),
// drawn from (x, y) at scale; each run's code page and font are set
// while it is walked.
template <typename Fn> void ds_vector_glyphs(const JIX_DS_TEXT_CACHE *rec, Fn glyph) {
  const int msize = JIX_hersh_GetMSize(1);
  const double unit = msize ? 1.0 / msize : 0.0;
  const int32_t top = ds_text_highest_line(rec);
  for (const JIX_DS_TEXT_SUBSTRING *s = rec->substrings; s; s = s->next) {
    const bool codes = (s->flags & JIX_DS_SUB_CODES) != 0;
    if (codes) JIX_hersh_SetCodePage(1);
    JIX_hersh_LoadFont(static_cast<int>(s->font.vector));
    double x = s->x;
    const double y = static_cast<double>(top - s->line) + s->y;
    int pos = 0;
    for (int code; (code = JIX_hersh_WalkString(s->chars, s->length, &pos)) >= 0;) {
      if (code == 0) continue;  // no character
      int advance = 0, unused = 0;
      float f = 1.0f;
      const int n = JIX_hersh_GetGlyph(code, &advance, &unused, &f);
      const double scale = unit * s->scale * f;
      if (n > 0) glyph(n, x, y, scale);
      x += advance * scale;
    }
    if (codes) JIX_hersh_SetCodePage(0);
  }
}

// Calls triangle(points) with the three corners of each triangle of a
// drawable glyph's tessellation whose indices are in range.
template <typename Fn> void ds_glyph_triangles(const JIX_TT_GLYPH *glyph, Fn triangle) {
  const JIX_TRI_TRIANGLES *tri = glyph->triangles;
  const JIX_TRI_CONTOURS *con = glyph->contours;
  if (!glyph->code || !tri || !con || tri->n_lists < 1 || !tri->lists || !tri->lengths) return;
  for (int32_t l = 0; l < tri->n_lists; ++l) {
    const JIX_LONG *list = tri->lists[l];
    const int32_t len = tri->lengths[l];
    for (int32_t k = 0; list && k + 3 < len; k += 4) {
      if (list[k] != 3) break;  // groups are {3, i, j, k}
      const JIX_LONG idx[3] = {list[k + 1], list[k + 2], list[k + 3]};
      bool ok = true;
      for (JIX_LONG i : idx) ok = ok && i >= 0 && i < con->n_points;
      if (!ok) continue;
      const JIX_TRI_POINT *points[3] = {&con->points[idx[0]], &con->points[idx[1]], &con->points[idx[2]]};
      triangle(points);
    }
  }
}

// The metrics of a glyph of the run's font; false after the message that
// its metrics cannot be loaded (MSG_RET).
inline bool ds_truetype_metrics(const TtRun &run, const JIX_TT_GLYPH *glyph, JIX_TT_METRICS *metrics) {
  const JIX_TT_FONT *font = run.font;
  if (JIX_tt_GetGlyphMetrics(font->data, font->data_size, font->face, glyph->glyph_index, 0, metrics) == 0)
    return true;
  JIX_Message(JIX_M_NO_FONTMETRICS, MSG_RET, font->name && font->name->name ? font->name->name : "<unknown>");
  return false;
}

}  // namespace jix
