// Regions of interest and labelled paths: the polygon collector and the
// group fill behind DRAW_ROI, and the walk along a path at regular
// distances behind LABEL_PLOTS. The routines themselves run through
// JIX_GrPlotsCommon (plots.hpp).
#pragma once

#include <cstdint>

#include "jix_export.h"

extern "C" {

// The state of one DRAW_ROI call, reached through the fill record's roi
// field: the interior flag of the region being drawn, one edge list per
// polygon collected (part identifier = its index) and the lowest and
// highest scan line of them all.
typedef struct JIX_GR_ROI_STATE {
  int interior;
  int capacity;  // of lists: 10 at first, doubling
  int count;
  JIX_AN_EDGE **lists;
  int64_t lowest, highest;
} JIX_GR_ROI_STATE;

// The polyfill function of DRAW_ROI's polygons (as a polyfill slot): sets
// the fill record up as the software fill does (-538 when the device lacks
// the slot the style needs), turns the vertices by a line fill's angle and
// adds the polygon's edge list, a hole when the interior flag is set, to
// the state. Returns the number of lists collected.
int JIX_GrRoiGroupCollect(int *x, int *y, int n, JIX_GR_POLY_ATTR *poly);

// Fills everything collected in poly's state in one pass of scan lines, so
// that interior regions cut holes into the regions around them; the edges
// are freed as they end (the state keeps its emptied lists).
void JIX_GrRoiGroupFill(JIX_GR_POLY_ATTR *poly);

// One walk along a path of count vertices from first (indices into the
// vertex list when one is given): the distance to the first point and the
// repeat after it, in device units; the current segment from start to end
// in device coordinates (double), the index of its end vertex, the
// position in it, its length, the length walked into but not yet used,
// and the points returned.
typedef struct JIX_GR_PATH_WALK {
  JIX_MEMINT first, count;
  double first_distance, repeat;
  JIX_GR_POINT start, end;
  int loaded;  // a segment is loaded
  JIX_MEMINT next;
  double position, length, available;
  JIX_MEMINT steps;
} JIX_GR_PATH_WALK;

// The next point of the walk into *out (device coordinates, double): 1, or
// 0 when the path is used up. xyz are the coordinate arrays with their
// strides (xyz[2] null for z 0); vertex i of the path is point vertices[i]
// or point i; the points are in coordinate system code and are converted
// to device coordinates unless no_convert is set.
int JIX_GrPathStep(const double *const xyz[3], const JIX_LONG *vertices, const int strides[3], int code,
                   int no_convert, JIX_GR_ATTR *attr, JIX_GR_PATH_WALK *walk, JIX_GR_POINT *out);

}  // extern "C"

namespace jix {

// Moves the walk on by distance (0: to the start of its next segment), as
// JIX_GrPathStep moves it; false when the path is used up. Far along a
// segment longer than the precision of its positions, a step that would not
// move goes on into the next segment instead.
bool gr_path_walk_on(const double *const xyz[3], const JIX_LONG *vertices, const int strides[3], int code,
                     int no_convert, JIX_GR_ATTR *attr, JIX_GR_PATH_WALK *walk, double distance);
// The point of the walk's place on its segment.
JIX_GR_POINT gr_path_walk_point(const JIX_GR_PATH_WALK &walk);

}  // namespace jix
