// The TrueType parts of the default text slots: each context gets its own
// TrueType font context (keyed by the device context), fonts are set by
// name through the engine, and runs are measured by the engine's string
// extent in em units (1.0 one em) with the font's object-graphics scale.
#include <cstring>

#include "dgdevices/fonts/tt_cache.hpp"
#include "dgdevices/fonts/tt_lookup.hpp"
#include "dgdevices/fonts/tt_text.hpp"
#include "jix_export.h"
#include "ograph/dest/pdf/gpdf_support.hpp"
#include "ograph/render/ds/ds_text_font.hpp"

namespace jix::dstext {
namespace {

constexpr int kMaxFontNames = 500;

JIX_TT_FONT_CONTEXT *font_context(JIX_DS_CONTEXT *ctx) {
  if (!ctx->tt_context) ctx->tt_context = JIX_ttFontContextGet(ctx);
  return static_cast<JIX_TT_FONT_CONTEXT *>(ctx->tt_context);
}

class TrueTypeFonts final : public FontTech {
 public:
  TrueTypeFonts(JIX_DS_CONTEXT *ctx, JIX_TT_FONT_CONTEXT *tt, JIX_DS_TEXT_CACHE *rec)
      : ctx_(ctx), tt_(tt), rec_(rec), state_{tt->font, tt->font, tt, 0} {}
  // The font commands of a string change the context's font: the next
  // string starts in the font that was set, not in the last one used.
  ~TrueTypeFonts() override { tt_->font = state_.initial; }
  TrueTypeFonts(const TrueTypeFonts &) = delete;
  TrueTypeFonts &operator=(const TrueTypeFonts &) = delete;
  JIX_HERSH_FONT_CB callback() override { return JIX_ttFormatFontCallback; }
  void *callback_data() override { return &state_; }
  int16_t row() const override { return 2; }
  void set_font(JIX_DS_TEXT_SUBSTRING *sub) override { sub->font.truetype = state_.current; }
  void measure(const char *chars, int len, uint32_t flags, float m[8]) override {
    const int page = (flags & JIX_DS_SUB_CODES) ? 1 : (flags & JIX_DS_SUB_SYMBOL) ? -1 : 0;
    if (page) JIX_tt_SetCodePage(tt_, page);
    JIX_tt_SetFontSize(tt_, ctx_->font_size);
    JIX_TT_FONT *font = tt_->font;
    const bool vector = (ctx_->flags & JIX_DS_CTX_F_VECTOR) && font && font->current && font->scale[1] != 0;
    if (vector) rec_->metric_scale = font->current->unit / font->scale[1];
    // A PDF page draws the standard fonts itself: their text is measured
    // with the fonts' own metrics, in the engine's units.
    if (vector && (ctx_->vector.flags & JIX_DS_VECTOR_F_PDF) && font->name && font->name->name &&
        JIX_PdfStdFontMetrics(font->name->name, chars, len, m)) {
      for (int i = 0; i < 8; ++i) m[i] *= rec_->metric_scale;
      if (page) JIX_tt_SetCodePage(tt_, 0);
      return;
    }
    JIX_TT_EXTENT e{};
    if (font) JIX_ttStringExtent(tt_, font, chars, len, 1, &e);
    if (page) JIX_tt_SetCodePage(tt_, 0);
    const float v[8] = {e.ascent, e.descent, e.width, e.left_bearing, e.x_min, e.x_max, e.y_max, e.y_min};
    std::memcpy(m, v, sizeof v);
  }

 private:
  JIX_DS_CONTEXT *ctx_;
  JIX_TT_FONT_CONTEXT *tt_;
  JIX_DS_TEXT_CACHE *rec_;
  JIX_TT_FONT_STATE state_;
};

}  // namespace

std::unique_ptr<FontTech> truetype_fonts(JIX_DS_CONTEXT *ctx, JIX_DS_TEXT_CACHE *rec) {
  JIX_TT_FONT_CONTEXT *tt = font_context(ctx);
  if (!tt || !tt->font) return nullptr;
  return std::make_unique<TrueTypeFonts>(ctx, tt, rec);
}

bool truetype_set_font(JIX_DS_CONTEXT *ctx, const char *name) {
  JIX_TT_FONT_CONTEXT *tt = font_context(ctx);
  return tt && name && JIX_ttSetFont(tt, name) == 1;
}

void truetype_set_size(JIX_DS_CONTEXT *ctx, float size) {
  if (JIX_TT_FONT_CONTEXT *tt = font_context(ctx)) JIX_tt_SetFontSize(tt, size);
}

// The names come back as a list that ends with a null pointer; the caller
// frees each name ("Fontname") and the list ("Fontname list").
void *truetype_font_names(const char *pattern) {
  int count = 0;
  char **names = JIX_ttFontMapLookup(pattern ? pattern : "*", kMaxFontNames, &count);
  if (!names) return nullptr;
  if (count == 0) {
    JIX_MemFree(names, "Fontname list", MSG_RET);
    return nullptr;
  }
  auto *list = static_cast<char **>(
      JIX_MemAllocErrstate((static_cast<size_t>(count) + 1) * sizeof(char *), "Fontname list", MSG_RET, nullptr));
  if (list) {
    std::memcpy(list, names, static_cast<size_t>(count) * sizeof(char *));
    list[count] = nullptr;
  } else {
    for (int i = 0; i < count; ++i) JIX_MemFree(names[i], "Fontname", MSG_RET);
  }
  JIX_MemFree(names, "Fontname list", MSG_RET);
  return list;
}

}  // namespace jix::dstext
