// What the text rendering shares with the library and face cache.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>

namespace jix::ft {

// The glyph index of a character code; a code a symbol font lacks is
// looked up again at code | 0xF000.
FT_UInt glyph_index(FT_Face face, uint32_t code);
// The cache's size factor of face (0 when it is not cached).
float size_factor_of(FT_Face face);

}  // namespace jix::ft
