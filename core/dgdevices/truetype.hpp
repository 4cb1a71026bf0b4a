// TrueType font contexts of the devices that can draw TrueType text: one per
// device record, the current one chosen when its device becomes current.
// No font engine is here yet: the contexts hold no fonts.
#pragma once

#include "jix_export.h"

extern "C" {

typedef struct JIX_TT_CONTEXT_s {
  const void *key;       // the device record it belongs to
  JIX_LONG x_ch, y_ch;   // character size in device units, from the device
} JIX_TT_CONTEXT;

// The context of key, made (at the head of the list) when there is none.
JIX_TT_CONTEXT *JIX_ttFontContextGet(const void *key);
// Makes the device's context current and sizes it from the device's
// character size; create is accepted for callers that make contexts ahead.
void JIX_ttSelectDeviceFont(JIX_DEVICE *dev, int create);
// Makes the named font the context's current one; 0 when there is no such
// font (with no fonts installed, always).
int JIX_ttSetFont(JIX_TT_CONTEXT *context, const char *name);
// The most glyphs the process-wide glyph cache keeps; values below 1 count
// as 1. The context is not used.
void JIX_ttSetCacheSize(JIX_TT_CONTEXT *context, int glyphs);

}  // extern "C"

namespace jix {

// The current context, or null before a TrueType device was selected.
JIX_TT_CONTEXT *tt_current_context();
// The glyph cache's limit (256 at start).
int tt_glyph_cache_limit();

}  // namespace jix
