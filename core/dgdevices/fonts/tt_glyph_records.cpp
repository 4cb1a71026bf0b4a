// The glyph builder and geometry release over the glyph cache's records.
#include "dgdevices/fonts/tt_glyph.hpp"

extern "C" {

// Unpacks the cache's font and size group for tt_build_glyph, and releases a glyph's geometry. The
// count pointer is cleared before the argument checks, and freed pointers are nulled, so a second
// release finds nothing to free.
JIX_TRI_CONTOURS *JIX_ttBuildGlyph(const JIX_TT_FONT *font, uint32_t glyph, const JIX_TT_SIZE_GROUP *group,
                                   int32_t **counts, int action, JIX_ERRSTATE *errstate) {
  if (counts) *counts = nullptr;
  if (!font || !group) return nullptr;
  return jix::tt_build_glyph(font->data, font->data_size, font->face, glyph, group->size, counts, action, errstate);
}

void JIX_triGlyphGeometryFree(JIX_TT_GLYPH *glyph, int, JIX_ERRSTATE *) {
  if (!glyph) return;
  glyph->code = 0;
  JIX_triTrianglesFree(glyph->triangles);
  glyph->triangles = nullptr;
  JIX_triContoursFree(glyph->contours);
  glyph->contours = nullptr;
}

}  // extern "C"
