// Walkers of connectivity lists (groups {n, i1 ... in}, a count of -1 or the
// end of the vector ending the list, a count of 0 an empty group) shared by
// the line and mesh atoms. Validation and hints are exported
// (export/jix_gpolygon.h, export/jix_gatoms.h).
#pragma once

#include "jix_export.h"

extern "C" {

// Validates and repairs, in place and never strictly, the LONG list held by
// the heap variable hvid against n_vertices vertices; *n_polygons receives
// its non-empty valid groups. 0, a missing heap variable or one that holds
// no LONG array give 0 polygons and leave everything alone.
void JIX_igGetConnectivity(JIX_HVID hvid, JIX_LONG64 n_vertices, JIX_LONG64 *n_polygons);

// The position of the count entry of polyline k (the k-th non-empty group,
// from 0): 0 without connectivity; -1 when the list ends (a -1 count, a
// group that does not fit, or the end of the vector) before that group.
JIX_LONG64 JIX_GrConnGroupOffset(const JIX_GR_POLYLINE_DESC *desc, JIX_LONG64 k);

// The number of non-empty groups of list, up to a -1 count or a group that
// does not fit in length entries (that group is not counted).
JIX_LONG64 JIX_GrConnCountPolys(const JIX_LONG *list, JIX_LONG64 length);

}  // extern "C"
