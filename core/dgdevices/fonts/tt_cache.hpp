// The TrueType engine's process-wide state: loaded fonts with their size
// groups, the glyph cache (a limit and least-recently-used eviction), the
// font contexts through which devices, windows and text-font records pick a
// font, the byte classes that walk multibyte strings, and the font commands
// of formatted strings. The records and the exported operations are in
// export/jix_truetype.h. Interpreter thread only.
#pragma once

#include "jix_export.h"

extern "C" {

// The state of JIX_ttFormatFontCallback, owned by the caller of the
// formatter for one pass.
typedef struct {
  JIX_TT_FONT *initial;  // the context's font when the string began
  JIX_TT_FONT *current;  // out: the context's font after a command
  JIX_TT_FONT_CONTEXT *context;
  int32_t command;  // the font command in force (0: initial font)
} JIX_TT_FONT_STATE;

// Start-up: the byte classes of code page 0, the cache limit from the
// preference JIX_GR_TTCACHESIZE and its commit callback.
void JIX_ttInit(void);
// Sets the cache limit to the preference's current value.
void JIX_ttCacheSizeCommit(void);
// Sets the cache limit to glyphs, 1 when glyphs is below 1. The context is
// not used. Lowering the limit evicts nothing at once: each new glyph then
// evicts exactly one.
void JIX_ttSetCacheSize(JIX_TT_FONT_CONTEXT *context, int glyphs);
// The context of key, made at the head of the list when new; null for a
// null key or when no node could be had.
JIX_TT_FONT_CONTEXT *JIX_ttFontContextGet(const void *key);
// Unlinks the context and returns its node.
void JIX_ttFontContextFree(JIX_TT_FONT_CONTEXT *context);
// Makes the device's context current, sized to the device's character
// width. Without a context: create 0 does nothing, create 1 makes one with
// "Helvetica" (when that font cannot be had, nothing changes).
void JIX_ttSelectDeviceFont(JIX_DEVICE *device, int create);
// Makes the named font the context's font, loading it on first use: 1, or
// 0 when it cannot be found or loaded.
int JIX_ttSetFont(JIX_TT_FONT_CONTEXT *context, const char *name);
// The font callback of the string formatter; state is a JIX_TT_FONT_STATE.
// Command 0 returns to the initial font, 3 to 20 select the fonts of the
// embedded font table (a font that cannot be loaded is not tried again);
// other commands change nothing.
void JIX_ttFormatFontCallback(void *state, uint16_t command);

}  // extern "C"

namespace jix {

// The context of direct-graphics text, or null.
JIX_TT_FONT_CONTEXT *tt_current_context();
// The glyph cache: its limit, the number of glyphs in it and the oldest
// (least recently used) glyph, the head of the list linked by lru_next.
int tt_glyph_cache_limit();
int tt_glyph_cache_count();
JIX_TT_GLYPH *tt_glyph_cache_oldest();
// The loaded fonts, newest first.
JIX_TT_FONT *tt_loaded_fonts();
// The byte class of b in the walker's table (0 to 3), and the code page it
// was built for (-1 before start-up).
int tt_byte_class(unsigned char b);
int tt_code_page();
// The name of the embedded font table's entry for font command `command`
// (3 to 20), or null.
const char *tt_embedded_font_name(int command);

}  // namespace jix
