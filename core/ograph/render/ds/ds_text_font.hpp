// The font technologies of the default text layout: what the layout asks
// of the vector fonts, the TrueType engine or device fonts while it cuts a
// string into runs and measures them.
#pragma once

#include <memory>

#include "dgdevices/fonts/hershey_format.hpp"
#include "jix_export.h"
#include "ograph/render/ds/ds_text.hpp"

namespace jix::dstext {

class FontTech {
 public:
  virtual ~FontTech() = default;
  // The formatter's font-change callback and its data.
  virtual JIX_HERSH_FONT_CB callback() = 0;
  virtual void *callback_data() = 0;
  // The formatter's layout row (3 vector fonts, 2 the others).
  virtual int16_t row() const = 0;
  // Stores the font now in use into the run's substring.
  virtual void set_font(JIX_DS_TEXT_SUBSTRING *sub) = 0;
  // The extent of chars[0, len) walked as flags say (JIX_DS_SUB_*), in text
  // units, in the order of the record's extent.
  virtual void measure(const char *chars, int len, uint32_t flags, float m[8]) = 0;
};

// The vector font of the context (its vector font index).
std::unique_ptr<FontTech> vector_fonts(JIX_DS_CONTEXT *ctx);
// The TrueType context and its current font; null when the context has no
// TrueType context or no current font. rec receives the metric scale in
// vector output.
std::unique_ptr<FontTech> truetype_fonts(JIX_DS_CONTEXT *ctx, JIX_DS_TEXT_CACHE *rec);
// The context's FreeType face (device fonts); null when it has none.
std::unique_ptr<FontTech> device_fonts(JIX_DS_CONTEXT *ctx, int kerning);

// TrueType parts of the font slots: the context's TrueType context made on
// first use and the font set by name (false when either fails); the size of
// that context (only when one can be had); the names of the font map that
// match pattern (at most 500, allocated for the caller), or null.
bool truetype_set_font(JIX_DS_CONTEXT *ctx, const char *name);
void truetype_set_size(JIX_DS_CONTEXT *ctx, float size);
void *truetype_font_names(const char *pattern);

}  // namespace jix::dstext
