// The mesh of a region group: closed outlines in parallel planes (one slice
// per member) joined slice to slice by bands of triangles of least area,
// with flat caps from the tessellator on the lowest and highest slice.
#pragma once

#include "jix_export.h"
#include "ograph/roi/roigeom.hpp"

// Bits of CAPPED.
#define JIX_ANROIGROUP_CAP_HIGHEST 0x1
#define JIX_ANROIGROUP_CAP_LOWEST 0x2

extern "C" {

// The band between the lower outline a (na vertices) and the upper outline b
// (nb vertices), both turned so that the slices are planes z = const, with
// the caps the flags ask for. *conn receives a new block of the core
// allocator (the caller frees it) of *length entries: triangles [3, i, j, k]
// numbered from base, a's vertices first, then b's. Returns the area; 0 with
// *conn null and *length 0 when a cap fails (reported).
double JIX_anROIGroupTileDouble(JIX_MEMINT na, const double *a, JIX_MEMINT nb, const double *b, int caps,
                                JIX_LONG base, JIX_LONG **conn, JIX_MEMINT *length);
double JIX_anROIGroupTileFloat(JIX_MEMINT na, const float *a, JIX_MEMINT nb, const float *b, int caps, JIX_LONG base,
                               JIX_LONG **conn, JIX_MEMINT *length);
// Cap flags of the tiling routines: the upper and the lower outline.
#define JIX_ANROI_TILE_CAP_UPPER 0x1
#define JIX_ANROI_TILE_CAP_LOWER 0x2

// The total area of the polygons of a connectivity list of length entries
// over the vertex triples v (fans from each polygon's first vertex). A -1
// count ends the list; a polygon running past the end is reported
// (JIX_M_CLIP_BADCONN) and ends it.
double JIX_anConnAreaDouble(const double *v, const JIX_LONG *conn, JIX_MEMINT length);
double JIX_anConnAreaFloat(const float *v, const JIX_LONG *conn, JIX_MEMINT length);

// Sort comparison of two pointers to member records by oriented offset,
// decreasing (from the lowest slice to the highest along the reference
// member's normal). The reference is set with JIX_anSetROIOffsetReference.
int JIX_anCompareROIOffsets(const void *p, const void *q);
void JIX_anSetROIOffsetReference(const JIX_ANROI_INSTANCE *reference);

// The release routine of the connectivity array that COMPUTEMESH returns.
void JIX_anROIGroupMeshFree(UCHAR *data, int *ok, int action, JIX_ERRSTATE *errstate);

}  // extern "C"

namespace jix {

// The oriented offset of a member against the reference member: its d when
// its normal is the reference's, else -d.
double roi_oriented_offset(const JIX_ANROI_INSTANCE *roi, const JIX_ANROI_INSTANCE *reference);
// Whether a member's normal points away from the reference's.
bool roi_reversed(const JIX_ANROI_INSTANCE *roi, const JIX_ANROI_INSTANCE *reference);

// The method routine of JIXANROIGROUP::COMPUTEMESH, for its row in
// it_table.cpp.
JIX_VPTR anroigroup_computemesh(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix
