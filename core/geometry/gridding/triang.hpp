// TRIANGULATE: Delaunay triangulation of scattered points in the plane (divide
// and conquer on half-edge lists) and on the unit sphere (through the
// spherical triangulator of the gridding code).
#pragma once

#include "jix_export.h"

namespace jix {

// TRIANGULATE, X, Y [, Triangles [, B]] with CONNECTIVITY, DEGREES, FVALUE,
// REPEATS, SPHERE and TOLERANCE.
//
// Native callers may put keyword values anywhere in argv (argk names them,
// abbreviations allowed). CONTOUR of irregular data calls this entry with the
// keywords first: (CONN, X, Y) for the neighbour lists, or (DEG, FVALUE,
// SPHERE, X, Y, Triangles) on map axes, relying on X, Y and the values being
// reordered in place so that the triangles address them. Errors raise with
// MSG_LONGJMP as for a call from the language.
void pro_triangulate(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix
