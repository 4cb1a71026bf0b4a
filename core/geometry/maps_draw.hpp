// The map drawing services: segments, polylines and filled polygons given in
// longitude and latitude (degrees) drawn or projected through a map's clip
// pipeline, and polyline and polygon sets projected with their
// connectivity. They share the clipping engine's state: one runs at a time,
// on the main thread.
#pragma once

#include "geometry/maps.hpp"
#include "jix_export.h"
#include "math/nr_driv.hpp"

extern "C" {

// Callbacks of the polyline and polygon services: the n projected (u, v)
// values of one visible piece (and its interpolated aux values, or null).
typedef void (*JIX_MAP_POLYLINE_D)(double *u, double *v, int n);
typedef void (*JIX_MAP_POLYLINE_F)(float *u, float *v, int n);
typedef void (*JIX_MAP_POLYGON_CB)(double *u, double *v, double *aux, int n);

// out = the point at fraction f of the chord from p0 to p1 (longitude,
// latitude; doubles when precision is 1, else floats), pushed onto the
// sphere; out may be p0. The fraction is along the chord, not the arc.
void JIX_MapGreatCircleInterp(const void *p0, const void *p1, double f, void *out, int precision);

// Draws the segment from - to (longitude, latitude, z; doubles when
// precision is 1, else floats) on the map with attr: without a pipeline and
// a SEGMENT_LENGTH, one straight line between the projected ends (0 when an
// end cannot be projected); else through the pipeline, cut into pieces of at
// most SEGMENT_LENGTH of chord. 1 otherwise.
int JIX_MapDrawSegment(JIX_GR_POINT *from, JIX_GR_POINT *to, JIX_GR_ATTR *attr, int precision, JIX_MAP *map);

// Projects and clips the polyline (lon[i], lat[i]) on the map and hands each
// visible piece of at least 2 points to callback. Without a pipeline and a
// SEGMENT_LENGTH the projected values are written over the input arrays
// (each run from index 0) and handed from there; otherwise from a buffer of
// the engine's own. attr (or null) is the record the callback draws with.
void JIX_MapDrawPolylineDouble(double *lon, double *lat, int count, JIX_MAP_POLYLINE_D callback, JIX_GR_ATTR *attr,
                               JIX_MAP *map);
void JIX_MapDrawPolylineFloat(float *lon, float *lat, int count, JIX_MAP_POLYLINE_F callback, JIX_GR_ATTR *attr,
                              JIX_MAP *map);

// Clips and projects the polygon (lon[i], lat[i]) with its aux values (or
// null) and hands each visible piece to callback.
void JIX_MapClipPolygonToCallback(const double *lon, const double *lat, const double *aux, int count,
                                  JIX_MAP_POLYGON_CB callback, JIX_MAP *map);

// Fills the polygon of n vertices (lon[i], lat[i]) at the z value *z (all
// doubles when precision is 1, else floats) on the map of !MAP: its visible
// pieces go to fill in integer device coordinates with the fill record
// (vertex colours following their vertices for a vertex-colour fill).
void JIX_MapPolyfill(const void *lon, const void *lat, const void *z, int n, JIX_GR_POLY_ATTR *poly,
                     JIX_D_POLYFILL fill, int precision);

// Projects the polylines or polygons of the points in argv (one [rows, n]
// array or separate longitude and latitude arrays; radians when radians is
// set) grouped by the connectivity list conn_in (or all in one group): a
// DOUBLE [2, V] array of the visible pieces' (u, v) with their connectivity
// stored in conn_out, or the DOUBLE scalar 0 (conn_out left alone) when
// nothing is visible.
JIX_VPTR JIX_MapProjectPolys(int argc, JIX_VPTR *argv, JIX_MAP *map, int polygons, JIX_VPTR conn_out,
                             JIX_VPTR conn_in, int radians, int rows);

}  // extern "C"

namespace jix {

// The polygon driver of the services, with the emission the caller set.
void map_clip_polygon(const double *lon, const double *lat, const double *aux, int count, JIX_MAP &map);
// Appends a piece to JIX_MapProjectPolys's accumulator; n + 1.
int map_polys_append(const double *u, const double *v, int n);

// The elements of v (scalar or array) as doubles, their count in *n; a
// converted copy is held by temps.
const double *map_doubles(JIX_VPTR v, nrdrv::Temps &temps, JIX_MEMINT *n);
// Separate longitude and latitude arguments as doubles in *x and *y; their
// common count (-551 when the counts differ).
JIX_MEMINT map_lonlat_args(JIX_VPTR lon, JIX_VPTR lat, nrdrv::Temps &temps, const double **x, const double **y);

}  // namespace jix
