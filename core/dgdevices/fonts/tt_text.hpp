// TrueType text on direct-graphics devices with the TrueType capability:
// strings laid out by the string formatter, every glyph placed by one 4 x 4
// transformation into normal coordinates and its triangles filled through
// the device's polyfill slot; and the extent of a run of text in one font.
#pragma once

#include "jix_export.h"

extern "C" {

// Extent of a run of text, em units times the chosen scale. Note the order:
// yMax before yMin.
typedef struct {
  float ascent, descent;
  float width;         // sum of the advances
  float left_bearing;  // of the first glyph
  float x_min, x_max;  // over all glyphs, each at its pen position
  float y_max, y_min;
} JIX_TT_EXTENT;

// Draws the string at position (normal coordinates) in the current
// device's context font; returns its width in normal units, 0 after an
// error. A negative text size only measures. Strings longer than 65535
// bytes are laid out over their first 65535 bytes.
double tt_gr1Text(float *position, JIX_GR_ATTR *attr, JIX_GR_TEXT_ATTR *text_attr, const char *string);
// Measures text[0, length) in the font's current size group; scale choice
// 0 divides by the font's direct-graphics scale, other values by its
// object-graphics scale. length 0 measures a space and reports only ascent
// and descent. The context is not used. On an error extent is unchanged.
void JIX_ttStringExtent(JIX_TT_FONT_CONTEXT *context, JIX_TT_FONT *font, const char *text, int length,
                        int scale_choice, JIX_TT_EXTENT *extent);

}  // extern "C"
