// Glyph geometry: a decoded outline at one size is scaled, flattened into
// polygons (each quadratic curve becoming two to four lines), cleaned into
// simple contours (duplicate points, spikes, small loops and pinch points
// removed) and triangulated with the polygon tessellator (odd winding, so
// the counters of a glyph stay empty).
//
// The flattener writes into process-wide path buffers that one glyph build
// uses at a time, on the interpreter thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "jix_export.h"

// The glyph cache's records (font, size group, glyph) are declared by their
// struct tags, as jix_truetype.h defines them.
struct JIX_TT_FONT_s;
struct JIX_TT_SIZE_GROUP_s;
struct JIX_TT_GLYPH_s;

extern "C" {

// A block of nbytes on the C run-time heap with its byte length kept in a
// 32-bit word in front of it; null when nbytes < 0 or memory ran out.
void *JIX_ttBlockAlloc(int32_t nbytes);
void JIX_ttBlockFree(void *block);

// The contours of glyph `glyph` of the font at the size group's size, or
// null when the glyph has no drawable contour or a step failed. *counts
// receives the per-contour count list that JIX_triTriangulate takes; the
// caller frees it with JIX_triContourCountsFree.
JIX_TRI_CONTOURS *JIX_ttBuildGlyph(const struct JIX_TT_FONT_s *font, uint32_t glyph,
                                   const struct JIX_TT_SIZE_GROUP_s *group, int32_t **counts, int action,
                                   JIX_ERRSTATE *errstate);

// One triangle list for the whole contour set (z set to 0 on every point),
// or null when the set has no contour or no point. When the tessellator adds
// vertices the contour set's points are replaced by the old points followed
// by the new ones. A set that yields no triangle gets a record whose list
// is null.
JIX_TRI_TRIANGLES *JIX_triTriangulate(JIX_TRI_CONTOURS *contours, const int32_t *counts, int action,
                                      JIX_ERRSTATE *errstate);

// Frees the glyph's triangles and contours and marks it empty (code 0).
void JIX_triGlyphGeometryFree(struct JIX_TT_GLYPH_s *glyph, int action, JIX_ERRSTATE *errstate);

// Constructors ("tricont" allocations of the core allocator). On failure the
// pieces made so far are freed, the error state is raised with action and
// the result is null.
JIX_TRI_CONTOURS *JIX_triContoursNew(int32_t n_contours, int32_t capacity, int action, JIX_ERRSTATE *errstate);
int32_t *JIX_triContourCountsNew(int32_t n_contours, int action, JIX_ERRSTATE *errstate);
JIX_TRI_TRIANGLES *JIX_triTrianglesNew(int32_t n_lists, int action, JIX_ERRSTATE *errstate);
// Destructors; null is ignored.
void JIX_triContourCountsFree(int32_t *counts);
void JIX_triContoursFree(JIX_TRI_CONTOURS *contours);
void JIX_triTrianglesFree(JIX_TRI_TRIANGLES *triangles);

}  // extern "C"

namespace jix {

// The glyph builder over a font image and a size (one em = size units).
JIX_TRI_CONTOURS *tt_build_glyph(const uint8_t *data, uint32_t size, uint32_t face, uint32_t glyph, float units,
                                 int32_t **counts, int action, JIX_ERRSTATE *errstate);
// The same from an outline already scaled to the size's units (16.16); the
// outline is not changed.
JIX_TRI_CONTOURS *tt_build_outline(const JIX_TT_OUTLINE *outline, int32_t **counts, int action,
                                   JIX_ERRSTATE *errstate);

// The flattened path of a scaled outline, as the flattener leaves it in the
// path buffers: operations (0 start, 1 line, 3 end) and points (x, y pairs,
// 16.16, y upward). False when packing or the buffers failed.
struct TtPath {
  std::vector<int32_t> ops;
  std::vector<int32_t> points;
  int32_t n_contours = 0;
};
bool tt_flatten_outline(const JIX_TT_OUTLINE *outline, TtPath *path);

}  // namespace jix
