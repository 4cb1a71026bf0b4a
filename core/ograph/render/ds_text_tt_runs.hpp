// The walk over the TrueType runs of a laid-out text that the drivers'
// DrawText slots share: each run's code page and font become the font
// context's while the run is drawn, and the context gets back its own font
// (and code page 0) however the walk ends.
#pragma once

#include "dgdevices/tt_cache.hpp"
#include "jix_export.h"
#include "ograph/render/ds_text.hpp"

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
template <typename Fn>
void ds_truetype_runs(JIX_DS_CONTEXT *ctx, const JIX_DS_TEXT_CACHE *rec, Fn fn) {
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
