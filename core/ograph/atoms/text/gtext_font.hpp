// What the text atom needs of its font objects: the shared default font, the
// fields the layout reads, and the selection of a font in a device context.
#pragma once

#include "jix_export.h"

namespace jix {

// The font fields the text reads (SIZE, HERSHEY, THICK).
struct TextFontFacts {
  float size = 12.0f;
  JIX_LONG hershey = 0;
  float thick = 1.0f;
};

// The facts of a live font object (the defaults for anything else).
TextFontFacts text_font_facts(JIX_HEAPVAR *font);

// A new font "Helvetica", 12 points, substitute "Hershey"; 0 when it could
// not be made.
JIX_HVID text_default_font_new();

// Selects font (and its size) in the context, choosing the text mode; false
// when the font or the size cannot be selected.
bool text_font_realize(JIX_HEAPVAR *font, JIX_DS_TABLE *table, JIX_DS_CONTEXT *ctx, int texture);

}  // namespace jix
