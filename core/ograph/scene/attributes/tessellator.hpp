// JIXgrTessellator: polygons added one call at a time (vertices, optional
// contour lists and per-vertex auxiliary values), tessellated together under
// the odd winding rule into triangles ready for a polygon object. Each added
// polygon is a node held in a pointer heap variable, newest first; the
// triangulation of one vertex array for C callers is
// JIX_igTessTriangulatePolygon (export/jix_tess.h).
#pragma once

#include "jix_export.h"

namespace jix {

// ITESSFLAGS bits.
inline constexpr JIX_LONG kTessHasZ = 0x2;    // the output has three coordinates
inline constexpr JIX_LONG kTessHasAux = 0x4;  // every polygon carries auxiliary data
inline constexpr JIX_LONG kTessDouble = 0x8;  // the output is double

// The JIXGRTESSELLATOR part of an instance.
struct GrTessView {
  JIX_LONG64 top;
  JIX_INT version;
  JIX_LONG flags;     // kTess*
  JIX_LONG iverts;    // vertices added so far
  JIX_HVID hvidlist;  // newest polygon node, 0 for none
  JIX_LONG iauxsize;  // auxiliary values per vertex, -1 until fixed
  JIX_LONG iauxtype;  // type code of the auxiliary data given last
  JIX_LONG64 bottom;
};

// A polygon node (JIXGRTESSELLATOR_NODE).
struct GrTessNodeView {
  JIX_HVID next;     // the next older node, 0 for the oldest
  JIX_LONG iverts;   // vertices of this polygon
  JIX_HVID data;     // [3, iverts] float or double
  JIX_LONG iconn;    // entries of the contour list, 0 without one
  JIX_LONG ipolys;   // non-empty contours of the list (1 without one)
  JIX_HVID conn;     // the contour list as 32-bit integers, or 0
  JIX_HVID auxdata;  // [iauxsize, iverts] double, or 0
};

GrTessView *gr_tess_part(JIX_HEAPVAR *obj);
GrTessNodeView *gr_tess_node(JIX_HEAPVAR *node);

// Methods (argv[0] is the tessellator).
JIX_VPTR gr_tess_init(int argc, JIX_VPTR argv[], char *argk);
void gr_tess_addpolygon(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR gr_tess_tessellate(int argc, JIX_VPTR argv[], char *argk);
void gr_tess_reset(int argc, JIX_VPTR argv[], char *argk);
void gr_tess_cleanup(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix
