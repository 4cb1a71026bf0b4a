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

#include <vector>

#include "dgraphics/coord/coord_grid.hpp"
#include "dgraphics/plots/plt_rtn.hpp"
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
  JIX_LONG options;                   /* JIX_CONTOUR_* */
  void *z;                            /* the Z values of the grid */
  JIX_LONG path_count, path_capacity; /* points in the path being built, room for them */
  void *path_x, *path_y;              /* the path buffer: capacity x values, then capacity y values */
  float *fill_z;                      /* per-vertex z of a 3-D fill polygon */
  float *arclen;                      /* cumulative arc length of the path being drawn */
  JIX_LONG level;                     /* index of the level being contoured */
  UCHAR flip;                         /* the grid's orientation is mirrored */
  UCHAR on_map;                       /* the X axis is a map projection */
  UCHAR any_labels;                   /* some level is labelled */
  UCHAR zbuffer_3d;                   /* a depth device drawing through a 3-D transform */
  JIX_VPTR path_array, arclen_array;  /* owners of the path buffer and of arclen */
  JIX_GR_TEXT_ATTR text_attr;         /* label text */
  JIX_GR_ATTR attr;                   /* colour, thickness and line style change per level */
  JIX_GR_POLY_ATTR poly_attr;         /* its attribute pointer is attr */
  JIX_D_POLYFILL polyfill;            /* the device's polyfill slot or the software fill */
  JIX_LONG *adjacency;                /* neighbour lists of an irregular grid, else null */
  float label_gap;                    /* blank beside a label, normal units */
  JIX_STRING *label_text;             /* formatted level values */
  float *label_width;                 /* width of each level's label with both gaps */
  JIX_AXIS_LABEL_DG label_format;     /* the level labels as Z-axis tick labels */
  int label_cycle;                    /* next label at 0.4, 0.5, 0.6 (0, 1, 2) of its piece */
  JIX_GR_GRID *grid;                  /* the grid record of the call */
  JIX_LONG path_unit;                 /* logical unit of the path file, 0 when none */
  JIX_CONTOUR_PATH_HEADER path_header;
  double level_value; /* the current level in data units */
  float level_z;      /* the current level in normal z */
  JIX_VPTR scratch;   /* owner of the per-level arrays made for the call */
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

// ---- Contour labels and downhill ticks ----

namespace jix::nrdrv {
class Temps;
}

// A path being drawn with labels: its n points in normal coordinates
// (doubles when precision is 1, else floats) and their cumulative arc
// lengths arclen[0..n] (arclen[n] a stop value one beyond arclen[n-1]).
typedef struct {
  const void *x, *y;
  int n;
  int precision;
  const float *arclen;
} JIX_CONTOUR_LABEL_PATH;

// Sets up the call's level labels: the label size (C_CHARSIZE, 0.85 when
// not above 0) and gap, the texts (C_ANNOTATION, else each level's value
// formatted as a Z-axis tick label) and their widths; a level with a text
// of its own is labelled. The texts and widths are owned by temps.
void JIX_ContourLabelSetup(jix::nrdrv::Temps &temps);

extern "C" {

// Draws the path of the current level (n points in normal coordinates,
// doubles when precision is 1), with its labels cut into the line where it
// runs long and straight enough, and with DOWNHILL its ticks. A count of 0
// only starts the labels' 0.4, 0.5, 0.6 cycle afresh.
void JIX_ContourLabelPath(void *x, void *y, int n, int precision);

// The point at fractional index t (t = i + f: f of the way from point i to
// point i + 1; t clamped to [0, n - 1]), computed in float.
void JIX_ContourPointAt(float t, const void *x, const void *y, int n, int precision, float *px, float *py);

// The fractional index, relative to j, of the point at arc length `distance`
// from point j; arclen points at arclen[j], and `after` entries follow it
// (the index never passes the path's last point plus the stop value).
float JIX_ContourFracIndex(const float *arclen, float distance, int after);

}  // extern "C"

// Draws the current level's label centred at fractional index t of the
// candidate piece from point j to point k; its width with both gaps.
float JIX_ContourDrawLabel(int j, int k, float t, const JIX_CONTOUR_LABEL_PATH &path);

// Draws the path from fractional index a to b (nothing when b <= a), with
// the downhill ticks along it when ticks is set.
void JIX_ContourDrawPiece(float a, float b, const JIX_CONTOUR_LABEL_PATH &path, bool ticks);

// Ticks 0.01 normal units long every 0.05 of arc length from the path's
// start, between fractional indices a and b, on the side of the lower
// values.
void JIX_ContourDownhillTicks(float a, float b, const JIX_CONTOUR_LABEL_PATH &path);

// Stored paths, filled contours and the path outputs.

// Kinds of a stored path (the end kind it was finished with).
#define JIX_CONTOUR_PATH_CLOSED 2
#define JIX_CONTOUR_PATH_OPEN 3

// One stored path: one memory block, its points following the node (count
// x values, then count y values, in the call's precision).
typedef struct JIX_CONTOUR_PATH_s {
  struct JIX_CONTOUR_PATH_s *next;
  JIX_LONG count; /* points, at least 2 */
  int16_t level;  /* level index */
  int16_t kind;   /* JIX_CONTOUR_PATH_* */
  double area;    /* signed area of the polygon with FILL, else 0 */
  void *points;
} JIX_CONTOUR_PATH;

extern "C" {

// Stores the finished path of the state (kind: its end kind): open paths
// are dropped with FILL, a closing point equal to the first is left out,
// and a path of fewer than 2 points is not kept. Out of memory frees every
// stored path and raises -155 "contour paths".
void JIX_ContourStorePath(int kind);

// Sorts the stored paths by absolute area, the largest first; paths of
// equal absolute area stay in the order they were stored. Returns the
// first path (null when none); the list is no longer circular.
JIX_CONTOUR_PATH *JIX_ContourSortPaths(void);

// Frees every stored path.
void JIX_ContourFreePaths(void);

// Fills the stored paths polygon by polygon in the colours of their bands,
// the largest first, freeing each one after use.
void JIX_ContourFillPaths(void);

// Fills one polygon of band b: points holds count x values then count y
// values, integer device coordinates, or longitudes and latitudes of the
// call's precision on a map (z then points at the one z value of that
// precision). Clipped to the clip box, solid or line filled as the band's
// C_SPACING and C_ORIENTATION ask.
void JIX_ContourFillPolygon(void *points, int count, const void *z, JIX_LONG b);

// Hands a polygon to a polyfill routine: directly, or on a map through the
// map's polygon fill, which clips and projects it first.
void JIX_ContourCallPolyfill(void *points, int count, const void *z, JIX_GR_POLY_ATTR *poly, JIX_D_POLYFILL routine);

// Fills the grid cell by cell (each triangle of the neighbour lists when
// adjacency is set), each cell split into the bands of the levels its values
// span. An interrupt ends it early.
void JIX_ContourCellFill(void);

// Fills the parts of the polygon of grid points corners[0..k) that lie in
// the bands b_lo .. b_hi (band i from levels[i] up to levels[i + 1]).
void JIX_ContourCellBands(const JIX_MEMINT *corners, int k, JIX_LONG b_lo, JIX_LONG b_hi);

// Returns the stored paths through PATH_INFO and PATH_XY.
void JIX_ContourPathOutputs(void);

// Opens (1) the PATH_FILENAME file on a free unit, or closes it (0).
void JIX_ContourPathFile(int open);

// Writes the finished path of the state as one record of the path file.
void JIX_ContourWritePath(void);

}  // extern "C"

// Irregular grids: neighbour lists (the CONNECTIVITY format) and the
// following of contours from triangle to triangle.

extern "C" {

// The entry before w in v's list of the neighbour lists, cyclically (before
// the first entry comes the last), and the entry after it (after the last
// comes the first); -1 when w is not in the list.
JIX_LONG JIX_ContourNeighbourBefore(JIX_LONG v, JIX_LONG w, const JIX_LONG *lists);
JIX_LONG JIX_ContourNeighbourAfter(JIX_LONG v, JIX_LONG w, const JIX_LONG *lists);

// 1 when the count elements of lists are sound neighbour lists of n points:
// n < count, offsets above n, not decreasing and within the vector, every
// entry a point index; else 0.
int JIX_ContourCheckAdjacency(const JIX_LONG *lists, JIX_MEMINT count, JIX_MEMINT n);

// Follows the contour lines of every level through the triangles of the
// state's neighbour lists (adjacency, the grid record's X and Y) and hands
// each path on as it is finished; with FILL last the frame polygon around
// the boundary of the lowest boundary point. An interrupt ends it early.
void JIX_ContourTriangleFollow(void);

}  // extern "C"

// Signed area of the polygon (x[i], y[i]): positive when counter-clockwise,
// 0 below 3 points; on a map the spherical area in square degrees.
double JIX_ContourPolygonArea(const double *x, const double *y, JIX_MEMINT n);
double JIX_ContourPolygonArea(const float *x, const float *y, JIX_MEMINT n);

// Signed area, in square degrees, of the spherical polygon of longitudes
// lon[i] and latitudes lat[i] in degrees (counter-clockwise positive).
double JIX_ContourSphericalArea(const double *lon, const double *lat, JIX_MEMINT n);
double JIX_ContourSphericalArea(const float *lon, const float *lat, JIX_MEMINT n);

namespace jix {

// The polygon (x[i], y[i]) of the data grid made ready for the map, as the
// map fills it and its area is taken (contour_path.cpp): into out the
// longitudes, then as many latitudes.
void contour_map_ring(const double *x, const double *y, JIX_MEMINT n, std::vector<double> &out);
void contour_map_ring(const float *x, const float *y, JIX_MEMINT n, std::vector<double> &out);

// The point (x, y) at z converted from data coordinates to the system
// `to` (JIX_COORD_*) with the state's attr, in the precision of x and y.
JIX_GR_POINT contour_convert_point(double x, double y, double z, int to);
JIX_GR_POINT contour_convert_point(float x, float y, double z, int to);

// Takes the first path off the sorted list (null when none is left); the
// caller frees it with contour_free_path.
JIX_CONTOUR_PATH *contour_take_path();
void contour_free_path(JIX_CONTOUR_PATH *path);

// Closes the path file, when open, without raising: for a call that ends by
// an error.
void contour_path_file_abandon();

// The CONTOUR procedure.
void pro_contour(int argc, JIX_VPTR argv[], char *argk);

// The state record.
JIX_CONTOUR_STATE &contour_state();

// Frees the path buffer and the arc-length array of the state and zeroes
// it: at the start of a call's contouring and at its end.
void contour_state_reset();

// The following of one call, shared by the grid and the triangles: each
// level i in turn through follow(i), which returns false when an interrupt
// ended the following; then, with FILL, when the valid border point m of
// the smallest value (the first of equals; on_border(p) tells a border
// point) lies at or above the first level, the frame polygon: a closed path
// at the band that holds z[m], from m through next(p) (at most n points;
// -1 stops) back to m.
template <class T, class OnBorder, class Follow, class Next>
void contour_follow_levels(const T *z, const UCHAR *valid, JIX_MEMINT n, OnBorder on_border, Follow follow,
                           Next next) {
  const JIX_CONTOUR_STATE &s = contour_state();
  JIX_MEMINT m = -1;
  for (JIX_MEMINT p = 0; p < n; ++p)
    if (valid[p] && on_border(p) && (m < 0 || z[p] < z[m])) m = p;
  const JIX_LONG n_levels = static_cast<JIX_LONG>(s.levels.count);
  for (JIX_LONG i = 0; i < n_levels; ++i)
    if (!follow(i)) break;
  if (!(s.options & JIX_CONTOUR_FILL) || m < 0 || n_levels == 0 || z[m] < s.levels.data[0]) return;
  JIX_LONG k = 0;
  while (k < n_levels - 1 && s.levels.data[k + 1] <= z[m]) ++k;
  JIX_ContourPathStart(k, m, m);
  JIX_MEMINT p = m;
  for (JIX_MEMINT count = 0; p >= 0 && count < n; ++count) {
    JIX_ContourPathAddPoint(JIX_ContourInterpolate(p, p, k), JIX_CONTOUR_POINT_MIDDLE);
    p = next(p);
    if (p == m) break;
  }
  JIX_ContourPathClosedEnd(k, m, m);
}

}  // namespace jix
