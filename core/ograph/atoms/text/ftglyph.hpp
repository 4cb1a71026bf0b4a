// The FreeType glyph interface (declarations in export/jix_ftglyph.h) and
// what the tests read of its state.
#pragma once

#include <cstdint>
#include <string>

#include "jix_export.h"

namespace jix::ft {

// Faces in the cache.
int cached_face_count();
// The size factor the cache keeps for face (0 when it is not cached).
float cached_size_factor(void *face);
// The number of error texts (the 2.4 series list) and the code of entry i.
int error_text_count();
int error_code_at(int i);
// Fewest glyph records that come from the local buffer of ftRenderText.
inline constexpr int kLocalGlyphRecords = 20;
// The records the last ftRenderText used and whether they came from a
// temporary (tests of the buffer threshold).
int last_record_count();
bool last_records_were_temporary();

// The whole path of the file open on unit, however long; the unit is
// closed.
std::string take_unit_path(int unit);

// Writes the nonzero coverage values of a glyph bitmap (rows x width bytes,
// pitch bytes a row, the top row first, placed with its left column at
// left and its top row at top) into one channel of a two-channel image of
// tw x th texels (rows bottom-up) whose texel (0, 0) is pixel (xmin - 1,
// ymin - 1). Every row and column outside the image is left out.
void blit_coverage(const unsigned char *buffer, int rows, int width, int pitch, int left, int top, UCHAR *image,
                   int tw, int th, int xmin, int ymin, int channel);

}  // namespace jix::ft
