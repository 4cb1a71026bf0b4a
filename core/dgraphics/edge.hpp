// Scan-line edge lists: the pieces beside the exported ones (core/export/
// jix_edge.h) that the region-of-interest code uses to keep its lists.
#pragma once

#include <cstdint>

#include "jix_export.h"

extern "C" {

// Inserts edge into *list after every edge whose y_top is smaller, or equal
// with an x_top not larger (the pending order).
void JIX_anInsertEdgeSorted(JIX_AN_EDGE *edge, JIX_AN_EDGE **list);

// Keeps the edges of *list whose y_bot is greater than k (or equal, with
// inclusive); of the others, one ending exactly on k goes into *ended (sorted)
// when ended is given, and the rest are freed.
void JIX_anDropEndedEdges(JIX_AN_EDGE **list, int inclusive, int64_t k, JIX_AN_EDGE **ended);

// Records on a sloped edge how its vertex on scan line `line` meets a
// horizontal edge with flags horizontal_flags (0x0100/0x0200 at its top,
// 0x0400/0x0800 at its bottom); another line changes nothing.
void JIX_anEdgeSetVertexFlags(JIX_AN_EDGE *edge, int64_t line, uint16_t horizontal_flags);

}  // extern "C"

namespace jix::edge {

// Frees every edge of a list and leaves the head null.
void free_list(JIX_AN_EDGE **list);

}  // namespace jix::edge
