// CONTOUR's shared state and its contour following: the state record every
// contouring mode works on, the path assembly they share (start a path,
// interpolate a crossing on a grid edge, add points, end and hand on a
// finished path, draw it), and the following of contour lines through a
// rectangular grid.
//
// All contouring of one call runs in one precision, that of the grid record
// (its Z, the path buffer and the path points are doubles or floats alike).
// The state is one static record used on the main thread only.
#pragma once

#include "dgraphics/coord_grid.hpp"
#include "jix_export.h"

// Bits of the options (the contour_flags of the plot state).
#define JIX_CONTOUR_FOLLOW 0x01
#define JIX_CONTOUR_OVERPLOT 0x02
#define JIX_CONTOUR_FILL 0x08
#define JIX_CONTOUR_CLOSED 0x10
#define JIX_CONTOUR_DOWNHILL 0x20
#define JIX_CONTOUR_CELL_FILL 0x40
#define JIX_CONTOUR_IRREGULAR 0x80
#define JIX_CONTOUR_PATH_DATA_COORDS 0x100

// Kinds of the points added to a path.
#define JIX_CONTOUR_POINT_MIDDLE 0
#define JIX_CONTOUR_POINT_START 1
#define JIX_CONTOUR_POINT_CLOSED_END 2
#define JIX_CONTOUR_POINT_OPEN_END 3

// Header of the next record of the path file.
typedef struct {
  UCHAR type;     /* 1 closed, 0 open */
  UCHAR high_low; /* 1 when the path runs around lower values */
  int16_t level;  /* level index */
  JIX_LONG n;     /* number of points */
  double value;   /* the level's value */
} JIX_CONTOUR_PATH_HEADER;

// The state of one CONTOUR call. A per-level list is used cyclically: level
// i takes element i mod count.
typedef struct {
  JIX_LONG options;                 /* JIX_CONTOUR_* */
  void *z;                          /* the Z values of the grid */
  JIX_LONG path_count, path_capacity; /* points in the path being built, room for them */
  void *path_x, *path_y;            /* the path buffer: capacity x values, then capacity y values */
  float *fill_z;                    /* per-vertex z of a 3-D fill polygon */
  float *arclen;                    /* cumulative arc length of the path being drawn */
  JIX_LONG level;                   /* index of the level being contoured */
  UCHAR flip;                       /* the grid's orientation is mirrored */
  UCHAR on_map;                     /* the X axis is a map projection */
  UCHAR any_labels;                 /* some level is labelled */
  UCHAR zbuffer_3d;                 /* a depth device drawing through a 3-D transform */
  JIX_VPTR path_array, arclen_array; /* owners of the path buffer and of arclen */
  JIX_GR_TEXT_ATTR text_attr;       /* label text */
  JIX_GR_ATTR attr;                 /* colour, thickness and line style change per level */
  JIX_GR_POLY_ATTR poly_attr;       /* its attribute pointer is attr */
  JIX_D_POLYFILL polyfill;          /* the device's polyfill slot or the software fill */
  JIX_LONG *adjacency;              /* neighbour lists of an irregular grid, else null */
  float label_gap;                  /* blank beside a label, normal units */
  JIX_STRING *label_text;           /* formatted level values */
  float *label_width;               /* width of each level's label with both gaps */
  JIX_GR_GRID *grid;                /* the grid record of the call */
  JIX_LONG path_unit;               /* logical unit of the path file, 0 when none */
  JIX_CONTOUR_PATH_HEADER path_header;
  double level_value;               /* the current level in data units */
  float level_z;                    /* the current level in normal z */
  JIX_VPTR scratch;                 /* owner of the per-level arrays made for the call */
  struct {
    JIX_VPTR source;
    double *data;
    JIX_MEMINT count;
  } levels;
  struct {
    JIX_VPTR source;
    JIX_STRING *data;
    JIX_MEMINT count;
  } annotation;
  struct {
    JIX_VPTR source;
    int16_t *data;
    JIX_MEMINT count;
  } labels;
  struct {
    JIX_VPTR source;
    uint32_t *data;
    JIX_MEMINT count;
  } colors;
  struct {
    JIX_VPTR source;
    float *data;
    JIX_MEMINT count;
  } thick;
  struct {
    JIX_VPTR source;
    uint32_t *data;
    JIX_MEMINT count;
    uint32_t default_value; /* the one element when no list was given */
  } linestyle;
  struct {
    JIX_VPTR source;
    float *data;
    JIX_MEMINT count;
  } spacing;
  struct {
    JIX_VPTR source;
    float *data;
    JIX_MEMINT count;
  } orientation;
} JIX_CONTOUR_STATE;

extern "C" {

// Begins a path of level i at the crossing of the grid edge (a, b): empties
// the path, takes the level's colour, line style and thickness into attr
// and, unless ZVALUE was given, its value and normal z; adds the crossing as
// the start point.
void JIX_ContourPathStart(JIX_LONG i, JIX_MEMINT a, JIX_MEMINT b);

// The point where level i crosses the edge between grid points a and b (a
// grid point itself when a is b or when one end lies at the level), in data
// coordinates with z the level's value; along the great circle on a map.
// The one static point record, overwritten by the next call.
JIX_GR_POINT *JIX_ContourInterpolate(JIX_MEMINT a, JIX_MEMINT b, JIX_LONG i);

// Adds p (kind JIX_CONTOUR_POINT_*) to the path: a point equal to the last
// one is not stored again, and the middle one of three points on one line
// is dropped (not on a map, where a point at a pole takes longitude 0). The
// two end kinds then end the path.
void JIX_ContourPathAddPoint(const JIX_GR_POINT *p, int kind);

// Adds the crossing of level i on the edge (a, b) as a middle point, as the
// closing point of a closed path, or as the last point of an open one.
void JIX_ContourPathAddCrossing(JIX_LONG i, JIX_MEMINT a, JIX_MEMINT b);
void JIX_ContourPathClosedEnd(JIX_LONG i, JIX_MEMINT a, JIX_MEMINT b);
void JIX_ContourPathOpenEnd(JIX_LONG i, JIX_MEMINT a, JIX_MEMINT b);

// Hands the finished path on (kind: the end kind) and empties it: drawn with
// the path drawing routine, on a map through the map's polyline drawing.
void JIX_ContourPathEnd(int kind);

// Fills valid[0..n) for the values (doubles when precision is 1, else
// floats) of the state's grid: finite, within MIN_VALUE and MAX_VALUE when
// given, at a finite data position. 1 when every point is valid.
int JIX_ContourValidPoints(const void *values, JIX_MEMINT n, UCHAR *valid, int precision);

// Fills border[0..nx*ny) with the border code of each grid point: 1 left
// column, 2 bottom row, 4 right column, 8 top row, or-ed; 0 inside.
void JIX_ContourGridBorderCodes(UCHAR *border, JIX_LONG nx, JIX_LONG ny);

// Follows the contour lines of every level through the state's rectangular
// grid and hands each path on as it is finished; with FILL first the frame
// polygon around the whole grid. An interrupt ends it early.
void JIX_ContourGridFollow(void);

// Whether a CONTOUR call with this argument list draws (1) or only produces
// paths (0): a keyword written as at least six characters of PATH_FILENAME,
// PATH_XY or PATH_INFO, or such a name in the _EXTRA value (a string array
// of names or a structure's tags, their first six characters compared),
// makes it 0. An _EXTRA that is neither undefined, strings nor a structure
// raises -115.
int JIX_ContourCallDraws(int argc, JIX_VPTR *argv, const char *argk);

// 1 when the call's grid is mirrored: the data positions of the grid points
// (0, 0), (1, 0), (1, 1) turn clockwise (on an irregular grid, when the X and
// Y axis scales differ in sign).
int JIX_ContourOrientationFlip(void);

}  // extern "C"

// The path drawing routine: each point (x[k], y[k]) at the level's value is
// converted in place from data to normal coordinates, and consecutive points
// are joined with attr. A point that does not convert lifts the pen (both
// its segments are left out).
void JIX_ContourDrawPath(double *x, double *y, int n);
void JIX_ContourDrawPath(float *x, float *y, int n);

namespace jix {

// The CONTOUR procedure.
void pro_contour(int argc, JIX_VPTR argv[], char *argk);

// The state record.
JIX_CONTOUR_STATE &contour_state();

// Frees the path buffer and the arc-length array of the state and zeroes
// it: at the start of a call's contouring and at its end.
void contour_state_reset();

}  // namespace jix
