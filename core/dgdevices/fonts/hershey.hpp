// Vector fonts: the font file, the loaded font, glyph strokes, the string
// walker with its code pages, and the extent of a string. The exported part
// is declared in export/jix_hershey.h.
#pragma once

#include <string>

#include "jix_export.h"

extern "C" {

// The extent of a string, in units of the M size.
typedef struct {
  float height;  // highest stroke y, at least 1.0
  float depth;   // lowest stroke y when below the baseline, else 0
  float width;   // sum of the advances
  float start;   // always 0
  float xmin, xmax;
  float top, bottom;  // highest and lowest stroke y, not limited
} JIX_HERSH_EXTENT;

// Sets code page 0 (the locale's multibyte characters); run at start-up.
void JIX_hersh_ResetCodePage(void);
// Loads `font` (it stays loaded) and fills `extent` with the extent of
// text[0, len) in units of group's M size.
void JIX_hersh_StringExtent(int font, const char *text, int len, int16_t group, JIX_HERSH_EXTENT *extent);
// The flag that tells the Z buffer that text strokes are being drawn.
void JIX_hersh_SetTextActive(int active);
int JIX_hersh_TextActive(void);

}  // extern "C"

namespace jix {

// The path of a distribution file below the subdirectories: below the
// distribution folder (JIX_DIR) when one is set, else below the folder that
// holds the program's folder (bin/ of an install, bin/ or tests/ of the build
// tree).
std::string resource_file_path(const char *file, const char *ext, int n_subdirs, const char *const *subdirs);

// The font the last vector text ended in (0 before any), and its setter.
int hersh_text_font();
void hersh_set_text_font(int font);
// The number of the font in memory, 0 before the first load.
int hersh_loaded_font();

}  // namespace jix
