// TrueType font images: the input is a font file (or collection) read in
// place by the file reader and flattened by the glyph builder. Every call
// must give an index or a negative code and read nothing outside the input.
#include <cstdlib>
#include <cstring>

#include "dgdevices/fonts/tt_file.hpp"
#include "dgdevices/fonts/tt_glyph.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 1u << 20) return 0;
  // A copy of exactly the input's size, so that any read past it is seen.
  uint8_t *image = static_cast<uint8_t *>(std::malloc(size ? size : 1));
  if (size) std::memcpy(image, data, size);
  const uint32_t n = uint32_t(size);
  for (uint32_t face = 0; face < 2; face++) {
    for (int platform : {1, 3}) {
      JIX_ttSetPreferredPlatform(platform);
      for (uint32_t code : {0u, 32u, 65u, 255u, 256u, 0x4E00u, 0xFFFFu})
        JIX_ttCharToGlyphIndex(image, n, face, code);
    }
    int32_t glyphs = JIX_ttNumGlyphs(image, n, face);
    if (glyphs > 32) glyphs = 32;
    for (int32_t g = 0; g < glyphs + 2; g++) {
      JIX_TT_METRICS m;
      JIX_tt_GetGlyphMetrics(image, n, face, uint32_t(g), g & 1, &m);
      JIX_TT_OUTLINE o;
      JIX_ttOutlineInit(&o);
      if (JIX_ttReadOutline(image, n, face, uint32_t(g), &o) == 0 && o.n_points > 0 && o.n_contours > 0) {
        int16_t last = reinterpret_cast<int16_t *>(o.end_points.data)[o.n_contours - 1];
        if (last != o.n_points - 1) std::abort();
      }
      JIX_ttOutlineFree(&o);
      int32_t *counts = nullptr;
      JIX_TRI_CONTOURS *set = jix::tt_build_glyph(image, n, face, uint32_t(g), 24.0f, &counts, MSG_RET, nullptr);
      JIX_triContourCountsFree(counts);
      JIX_triContoursFree(set);
    }
  }
  JIX_ttSetPreferredPlatform(1);
  std::free(image);
  return 0;
}
