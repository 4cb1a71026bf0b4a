// Helpers of the mesh atoms (polygon, polyline, surface) that are not
// exported: fill patterns, ranges recomputed from DATA, computed normals
// dropped, the palette reference of a cache entry.
#pragma once

#include "jix_export.h"

// POLYGONFLAGS: NORMALS holds normals the polygon computed itself.
#define JIX_GR_POLYGON_F_COMPUTED_NORMALS 0x10

extern "C" {

// Loads the JIXgrPattern object pattern into the device, or clears the
// device pattern when pattern is 0 (in every state). A missing or foreign
// object, or one whose PATTERN is gone, leaves the device alone. In a
// selection pass nothing is loaded. Returns 0 when the pattern draws
// nothing (STYLE 2 with no bit set), else 1.
int JIX_GrSetFillPattern(JIX_HVID pattern, JIX_DS_TABLE *table, JIX_DS_CONTEXT *ctx);

// Recomputes PRECISION and X/Y/ZRANGE of a polygon or polyline from its
// DATA and clears its data-changed flag; a polygon first drops the normals
// it computed. NaN coordinates are passed over; an axis without a number
// gets [0, 0]. Other objects are left alone; DATA whose first dimension is
// not 2 or 3 leaves everything, the flag included, as it was.
void JIX_igGraphicComputeXYZRange(JIX_HEAPVAR *graphic);

// Deletes NORMALS of a polygon when the polygon computed them (POLYGONFLAGS
// 0x10), clears the field and the bit and marks the polygon dirty.
void JIX_igPolygonDropComputedNormals(JIX_HEAPVAR *polygon);

// Pre-destroy callback of cache entries that keep a palette reference in
// their owner word: frees it ("polygon texture image pal"); 0 when the free
// failed (the entry then stays), else 1.
int JIX_igCacheEntryFreePaletteRef(JIX_GR_CACHE_ENTRY *entry, int action, JIX_ERRSTATE *errstate);

}  // extern "C"
