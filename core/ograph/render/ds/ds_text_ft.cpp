// The device-font parts of the default text slots: faces opened by name
// through the FreeType glyph interface, runs measured by its string extent
// at the context's font size (in units of that size), and the font commands
// of a string switching faces through its font-change callback.
#include <cstring>

#include "jix_export.h"
#include "ograph/render/ds/ds_text_font.hpp"

namespace jix::dstext {
namespace {

class DeviceFonts final : public FontTech {
 public:
  DeviceFonts(JIX_DS_CONTEXT *ctx, int kerning)
      : ctx_(ctx), kerning_(kerning), state_{ctx->device_font, ctx->device_font} {}
  JIX_HERSH_FONT_CB callback() override { return JIX_FTFontCommandFace; }
  void *callback_data() override { return &state_; }
  int16_t row() const override { return 2; }
  void set_font(JIX_DS_TEXT_SUBSTRING *sub) override { sub->font.device = state_.current_face; }
  void measure(const char *chars, int len, uint32_t flags, float m[8]) override {
    std::memset(m, 0, sizeof(float) * 8);
    void *face = state_.current_face;
    if (!face) return;
    const float size = ctx_->font_size > 0 ? ctx_->font_size : 1.0f;
    JIX_FTSetCharSize(face, size, 0, 0);
    const bool codes = (flags & JIX_DS_SUB_CODES) != 0, bytes = (flags & JIX_DS_SUB_SYMBOL) != 0;
    if (codes) {
      if (JIX_FTSelectCharmap(face, 1)) JIX_tt_SetCodePage(nullptr, 1);
    } else if (bytes) {
      JIX_tt_SetCodePage(nullptr, -1);
    }
    JIX_FTStringExtent(face, chars, len, kerning_, m);
    if (codes) {
      JIX_FTSelectCharmap(face, 0);
      JIX_tt_SetCodePage(nullptr, 0);
    } else if (bytes) {
      JIX_tt_SetCodePage(nullptr, 0);
    }
    for (int i = 0; i < 8; ++i) m[i] /= size;
  }

 private:
  JIX_DS_CONTEXT *ctx_;
  int kerning_;
  JIX_FT_FONT_STATE state_;
};

}  // namespace

std::unique_ptr<FontTech> device_fonts(JIX_DS_CONTEXT *ctx, int kerning) {
  if (!ctx->device_font) return nullptr;
  return std::make_unique<DeviceFonts>(ctx, kerning);
}

}  // namespace jix::dstext
