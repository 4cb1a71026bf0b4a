// Text output: XYOUTS and the one text primitive of direct graphics, which
// splits a text into lines and draws each with the device's own text or the
// vector fonts; and the parsing of font-name modifiers.
#pragma once

#include "jix_export.h"

extern "C" {

// JIX_GraphText, the text primitive, is exported: core/export/jix_graphics.h.

// Draws one line of text: font 0 through the device's text slot when it
// has one, every other case with the vector fonts. Its width in normal units.
double JIX_GraphTextLine(JIX_GR_POINT *at, JIX_GR_ATTR *attr, JIX_GR_TEXT_ATTR *text_attr, char *text);

// The number of line breaks ("!C" or "!c" after no other '!') in text; the
// address of the first in *first when first is not null (null when none).
int JIX_GrCountLineBreaks(const char *text, char **first);

// Reads the '*'-introduced modifiers after a font's family name: their bits
// into *bits and a numeric modifier into *size (0 when none); returns *bits.
// An unknown modifier warns (-588) and adds nothing.
int JIX_FontParseModifiers(const char *name, int *bits, int *size);

}  // extern "C"

namespace jix {

// The current text position of XYOUTS (normal coordinates).
JIX_GR_POINT &gr_text_position();

void pro_xyouts(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix
