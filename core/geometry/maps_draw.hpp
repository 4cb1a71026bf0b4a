// Drawing on a map projection: a segment and a filled polygon given in
// longitude and latitude, projected and handed to the direct-graphics
// primitives in the map's data coordinates.
#pragma once

#include "geometry/maps.hpp"
#include "jix_export.h"

extern "C" {

// Draws the segment from - to (longitude, latitude in the first two values,
// doubles when precision is 1, else floats; z kept) on the map: when both
// ends project, one straight segment between the projected points in data
// coordinates through JIX_GrDrawLine, the x axis of attr taken as linear
// meanwhile. An end that does not project draws nothing.
void JIX_MapDrawSegment(JIX_GR_POINT *from, JIX_GR_POINT *to, JIX_GR_ATTR *attr, int precision, JIX_MAP *map);

// out = the point at fraction f of the chord from p0 to p1 (longitude,
// latitude in degrees; doubles when precision is 1, else floats), pushed
// onto the sphere; out may be p0. The fraction is along the chord, not the
// arc.
void JIX_MapGreatCircleInterp(const void *p0, const void *p1, double f, void *out, int precision);

// Fills the polygon of n vertices (lon[i], lat[i]) at the z value *z (all
// doubles when precision is 1, else floats) on the map of !MAP: nothing when
// a vertex does not project; else the projected vertices are converted from
// data coordinates (the x axis of poly->attr taken as linear meanwhile) to
// integer device, clipped to the attribute's box when it has one, and
// handed to fill when more than 2 remain.
void JIX_MapPolyfill(const void *lon, const void *lat, const void *z, int n, JIX_GR_POLY_ATTR *poly,
                     JIX_D_POLYFILL fill, int precision);

}  // extern "C"
