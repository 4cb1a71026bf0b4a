// The map clipping engine: the vertex record of lines and polygons on their
// way through a map's clip pipeline, the point pool, the geometry on the unit
// sphere every stage uses, and the runners that take a segment, a polyline
// or a polygon through the stages of a JIX_MAP record.
//
// Points on the sphere are unit vectors (cos lat cos lon, cos lat sin lon,
// sin lat); after a projection stage x and y hold the map's u and v. A plane
// is (n, d) with n a unit normal; its kept side is n.p + d >= 0. A polygon
// runs counter-clockwise seen from outside the sphere (as it does in
// longitude and latitude): its inside is on its left.
//
// The engine keeps the state of one drawing request in module variables: a
// request opens a MapClipSession, which refuses a second request while one
// runs (a user-written projection that draws on a map, say).
#pragma once

#include <cstdint>
#include <functional>

#include "geometry/maps.hpp"
#include "jix_export.h"

namespace jix {

// ---- The vertex record ------------------------------------------------------------

constexpr uint32_t MAP_PT_LL = 0x1;       // lon, lat valid
constexpr uint32_t MAP_PT_XYZ = 0x2;      // unit vector valid
constexpr uint32_t MAP_PT_PROJ = 0x4;     // projected: x, y hold u, v
constexpr uint32_t MAP_PT_POOLED = 0x8;   // goes back to the free list when released
constexpr uint32_t MAP_PT_CROSS = 0x10;   // crossing point of the current stage
constexpr uint32_t MAP_PT_INSIDE = 0x20;  // crossing: the ring enters the kept side here
constexpr uint32_t MAP_PT_NEAR = 0x40;    // crossing: on the near half of a split circle (or of a plane)

struct MAP_POINT {
  uint32_t flags;
  MAP_POINT *next, *prev;    // the polygon's ring; next also links the free list
  MAP_POINT *bnext, *bprev;  // the ring of crossings along the clip boundary
  float aux;                 // carried along and interpolated when the aux flag is on
  double lon, lat;           // degrees; a crossing keeps its angle along the boundary in lon
  double x, y, z;
};

// How far points are kept off a plane, and the crossings of a split apart.
constexpr double kMapNudge = 2.5e-6;

// conversions asked of map_point_convert
constexpr int MAP_CONV_LL = 0x4;   // lon, lat from the unit vector
constexpr int MAP_CONV_XYZ = 0x8;  // the unit vector from lon, lat

// Sets lon, lat (degrees) or the unit vector; the other form becomes invalid.
void map_point_set_ll(MAP_POINT &p, double lon, double lat);
void map_point_set_xyz(MAP_POINT &p, double x, double y, double z);
// Makes the forms asked for valid when they are not. A conversion whose
// source is not valid either reports "empty MAP_POINT" and goes on with the
// fields as they are.
void map_point_convert(MAP_POINT &p, int what);

// ---- Module state -------------------------------------------------------------------

// Where the polygon runner delivers its finished fragments.
enum class MapEmitMode { Callback, DeviceFill };
// A fragment: n values each of u, v and, when the aux flag is on, aux (else
// null), as doubles (precision 1) or floats.
using MapPolygonSink = std::function<void(void *u, void *v, void *aux, int n)>;
// A visible fragment of a polyline: n values each of u and v, doubles or floats
// by the runner's precision.
using MapFragmentSink = std::function<void(void *u, void *v, int n)>;

struct MapClipState {
  double segment_length = 0.05;  // of boundary spans (chords on the unit sphere)
  bool aux = false;              // interpolate aux at new points
  double z = 0;                  // of the segments drawn, and of a filled polygon
  JIX_GR_ATTR *attr = nullptr;   // of the segments drawn
  MapEmitMode mode = MapEmitMode::Callback;
  int precision = 1;  // of the polygon callback
  MapPolygonSink callback;
  JIX_GR_POLY_ATTR *poly = nullptr;  // device fill: the fill record and routine
  JIX_D_POLYFILL fill = nullptr;
};
MapClipState &map_clip_state();

// One drawing request: while it lives the engine's state is its own. Opening
// one while another lives raises -3 naming routine. Opening sets the state to
// its defaults and empties the pool; closing empties the pool again.
class MapClipSession {
 public:
  explicit MapClipSession(const char *routine);
  MapClipSession(const MapClipSession &) = delete;
  MapClipSession &operator=(const MapClipSession &) = delete;
  ~MapClipSession();
};
bool map_clip_busy();

// The x axis of attr taken as linear (TYPE 0) while it lives, so that
// projected points are not sent back into map drawing; its TYPE is restored
// afterwards.
class MapLinearXAxis {
 public:
  explicit MapLinearXAxis(JIX_GR_ATTR *attr);
  MapLinearXAxis(const MapLinearXAxis &) = delete;
  MapLinearXAxis &operator=(const MapLinearXAxis &) = delete;
  ~MapLinearXAxis();

 private:
  JIX_AXIS *axis_;
  JIX_LONG type_;
};

// ---- The point pool ------------------------------------------------------------------

// Empties the pool and its free list (the points handed out become invalid).
void map_pool_reset();
// A point from the free list or the pool (which grows as needed), a copy of
// src when given, flagged pooled. Only an allocation failure raises "Ran out
// of MAP_POINTS/polygon".
MAP_POINT *map_point_alloc(const MAP_POINT *src = nullptr);
// Puts a pooled point on the free list; other points are left alone.
void map_point_release(MAP_POINT *p);
// Points the pool has handed out since its reset (free-listed ones included).
int map_pool_in_use();

// ---- Geometry -----------------------------------------------------------------------

// out = from + amount (toward - from), the difference made a unit vector
// first when unit_direction; out is then brought back to unit length.
void map_chord_step(const double from[3], const double toward[3], double amount, bool unit_direction, double out[3]);
// The line o + t dir against the unit sphere: 0 when it misses, 1 when it
// touches, 2 for two points; far gets the point of the larger t.
int line_sphere_intersect(const double dir[3], const double origin[3], double far[3], double near[3]);
// The angle about n (plane[0..2]) from a to b, in 0..2 pi.
double crossing_angle(const MAP_POINT &a, const MAP_POINT &b, const double plane[4]);
// Moves p off the plane when it lies within 2.5e-6 of it: toward or across
// to the neighbour when given, else along the normal. With far_half only a
// point on the far side of the split point is moved.
void nudge_off_plane(MAP_POINT &p, const double plane[4], const double split_point[3], bool far_half,
                     const MAP_POINT *neighbour);
// The crossing of the chord p0-p1 with the split stage's circle: a on p0's
// side and b on p1's, offset apart along the chord; near tells the half of
// the circle. In polyline mode a crossing on the near half does not cut.
// 1 when a crossing was made.
int split_crossing(const MAP_POINT &p0, const MAP_POINT &p1, const double *stage, bool polyline, double offset,
                   MAP_POINT &a, MAP_POINT &b, int &near);
// The chord p0-p1 against a clip plane: 2 both inside, 0 both outside (or
// the crossing could not be made); 1 with the crossing in out and which = 1
// when p0 is the outside end.
int gt_circle_plane(MAP_POINT &p0, MAP_POINT &p1, MAP_POINT &out, const double plane[4], int &which);
// Keeps the part of p0-p1 inside the plane: 0 nothing, 3 unchanged, 2 p0
// replaced by the crossing, 1 p1 replaced.
int clip_segment_plane(MAP_POINT &p0, MAP_POINT &p1, const double plane[4]);
// Clips the segment to box (u min, v min, u max, v max), moving its ends in
// place: 0 invisible, 1 start moved, 2 end moved, 3 both, 4 untouched.
int clip_line_uvbox(double &u0, double &v0, double &u1, double &v1, const double box[4]);

// Row r of the pipeline when it holds a stage, else null (the end).
const double *map_stage_row(const JIX_MAP &map, int r);
// Projects p (lon, lat made valid) with the record, in double (dbl) or float
// precision: 1 with u, v in x, y and the projected flag set; else 0 with the
// flag cleared.
int map_project_point(MAP_POINT &p, JIX_MAP &map, bool dbl = true);

// ---- Line runners -------------------------------------------------------------------

// Runs the segment p-q (changed) through the stages from row stage on and
// draws what survives with JIX_GrDrawLine in data coordinates, at the state's
// z, with the state's attribute record (nothing without one).
void map_segment_pipeline(MAP_POINT &p, MAP_POINT &q, int stage, JIX_MAP &map);
// Runs count points (changed) as a polyline through the stages from row
// stage on, projecting in double (dbl) or float precision, and hands each
// visible fragment to sink. The fragments are written into a buffer of the
// runner's own.
void map_polyline_pipeline(MAP_POINT *points, int count, int stage, JIX_MAP &map, bool dbl,
                           const MapFragmentSink &sink);

// ---- Polygon runner -----------------------------------------------------------------

// Runs the ring (a circular list through next/prev; count 0: counted here)
// through the stages from row stage on, delivering the surviving fragments by
// the state's emission mode. Nothing below 3 points. The ring's points must
// be pooled or owned by the caller until the run ends.
void map_polygon_pipeline(MAP_POINT *ring, int count, int stage, JIX_MAP &map);
// The stages. split_polygon takes the stage's row; clip_polygon and
// clip_polygon_uvbox its plane (n, d) or box. Each passes the fragments it makes
// on to the stages from row next_stage; clip_polygon returns the count when
// the ring lies inside without crossing (it goes on unchanged), else 0;
// clip_polygon_uvbox rebuilds the ring and returns its new count.
int split_polygon(MAP_POINT *ring, int count, const double *stage, JIX_MAP &map, int next_stage);
int clip_polygon(MAP_POINT *ring, int count, const double plane[4], int next_stage, JIX_MAP &map);
int clip_polygon_uvbox(MAP_POINT *&ring, int count, const double box[4]);
// Traces the fragments of a ring cut along a boundary (the plane (n, d) of a
// plane stage, or of a split stage when plane is false) from the ring of
// crossings through crossing, pairing each leaving crossing with the next
// crossing along the boundary (forward) or the one before, and filling the
// boundary between them. Each crossing is used once; a fragment that cannot be
// closed is left out.
void reassemble_polygons(MAP_POINT *crossing, int next_stage, bool plane, bool forward, JIX_MAP &map,
                         const double boundary[4]);
// Boundary points inserted after p, toward its ring successor q, at most seg
// apart; each returns the number inserted (fill_plane_span -1 when a point
// cannot be placed: reported, and the fragment is to be dropped). The split
// fill leads the boundary through the record's POLE[4..6] or its antipode.
int fill_gc_span(MAP_POINT *p, double seg);
int fill_split_span(MAP_POINT *p, double seg, const JIX_MAP &map, const double plane[4]);
int fill_plane_span(MAP_POINT *p, double seg, const double plane[4]);
int fill_plane_span_turning(MAP_POINT *p, double seg, const double plane[4]);
// Delivers a finished ring; its points are released.
void emit_polygon(MAP_POINT *ring, int count);

}  // namespace jix
