// The map clipping engine: map points, crossings with planes and split
// circles, the segment, polyline and polygon runners, checked against
// numpy, a parametric clip, Sutherland-Hodgman, shapely and spherical areas
// (maps_clip_reference.py).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "dgraphics/coord/coord.hpp"
#include "dgraphics/graphics.hpp"
#include "geometry/maps.hpp"
#include "geometry/maps_clip.hpp"
#include "jix_export.h"
#include "support/call.hpp"
#include "support/maps.hpp"
#include "support/statements.hpp"

namespace {

using jix::MAP_POINT;
using jixtest::captured;

// One plane crossing with its reference answer: normal n and offset d, with n·p + d >= 0 as the
// inside, the unit vectors p0 and p1 of the segment's ends, and x, the expected crossing on the
// sphere.
struct CrossCase {
  double n[3], d, p0[3], p1[3], x[3];
};
// A segment and its reference clip against kSegBox. clipped holds u0, v0, u1, v1 in that order and
// is compared only when the segment is visible.
struct SegCase {
  double u0, v0, u1, v1;
  int visible;
  double clipped[4];
};
// A polygon of n vertices in the map plane and its clip against kPolyBox. The m clipped vertices
// are compared one by one, so their start and direction matter too; m below 3 means that nothing
// is left. The arrays bound n to 14 and m to 40.
struct BoxPolyCase {
  int n;
  double u[14], v[14];
  int m;
  double cu[40], cv[40];
  double area;
};
// A spherical polygon in degrees. area is that of the whole polygon and cap_area that of the part
// where plane (normal, then offset) is not negative; both are on the unit sphere.
struct SphPolyCase {
  int n;
  double lon[24], lat[24];
  double area;
  double plane[4];
  double cap_area;
};
#include "geometry/maps_clip_reference_table.inc"

constexpr double kD2R = 0.017453292519943295;

// Callers also pass &p.x of a MAP_POINT, which relies on x, y and z being adjacent doubles in that
// order.
double dot3(const double *a, const double *b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The returned point carries both forms, lon/lat and x, y, z, with both flags set, so the
// functions that work on vectors can be called on it directly.
MAP_POINT ll_point(double lon, double lat) {
  MAP_POINT p{};
  jix::map_point_set_ll(p, lon, lat);
  jix::map_point_convert(p, jix::MAP_CONV_XYZ);
  return p;
}
// The vector is taken as it is, without scaling to unit length; the tests use this to pass
// slightly long vectors and NaN.
MAP_POINT xyz_point(const double v[3]) {
  MAP_POINT p{};
  jix::map_point_set_xyz(p, v[0], v[1], v[2]);
  return p;
}

// A map whose projection gives u = longitude, v = latitude in radians
// (cylindrical equidistant, normal aspect, unit sphere), so that fragments can
// be taken back to the sphere exactly.
using jixtest::lonlat_map;
// Appends one stage to the map. The first value of the row is the kind of stage and the rest are
// its parameters: four for a plane or a box, seven for a split. Nothing checks the length of the
// row here.
void add_stage(JIX_MAP &m, std::initializer_list<double> row) {
  double *r = jix::map_stage_add(m);
  int k = 0;
  for (double v : row) r[k++] = v;
}
// The stage keeps the side where the plane's normal times the point plus plane[3] is not negative.
// For example {0, 0, 1, 0} keeps the northern hemisphere, and negating all four values keeps the
// other side.
void add_plane(JIX_MAP &m, const double plane[4]) {
  add_stage(m, {jix::PIPELINE_PLANE, plane[0], plane[1], plane[2], plane[3]});
}

using Fragment = std::vector<std::array<double, 3>>;  // u, v, aux

// A ring of pooled points of (lon, lat, aux).
MAP_POINT *pooled_ring(const std::vector<std::array<double, 3>> &ll) {
  // The ring comes from the clipper's pool, so callers open a MapClipSession first. An empty list
  // gives a null ring.
  MAP_POINT *ring = nullptr;
  for (const auto &q : ll) {
    MAP_POINT *p = jix::map_point_alloc();
    jix::map_point_set_ll(*p, q[0], q[1]);
    p->aux = static_cast<float>(q[2]);
    if (!ring) {
      ring = p->next = p->prev = p;
    } else {
      // Inserts p before the head, which in a circular list is the tail, so the ring keeps the
      // order of the input. ring->prev must be overwritten last, because the lines before it still
      // need the old tail.
      p->prev = ring->prev;
      p->next = ring;
      ring->prev->next = p;
      ring->prev = p;
    }
  }
  return ring;
}

// ---- Points and crossings ------------------------------------------------------------

class MapClipPoints : public jixtest::StatementTest {};

// The comparisons are exact on purpose. A plain cos(90 * kD2R) is about 6e-17 and not 0, which
// would put a point of the meridian slightly to one side of a plane through it.
TEST_F(MapClipPoints, UnitVectorsAreExactOnTheMeridiansOf90And180) {
  const double c = std::cos(30 * kD2R), s = std::sin(30 * kD2R);
  struct {
    double lon, x, y;
  } cases[] = {{180, -c, 0}, {-180, -c, 0}, {90, 0, c}, {-90, 0, -c}};
  for (const auto &k : cases) {
    MAP_POINT p = ll_point(k.lon, 30);
    EXPECT_EQ(p.x, k.x) << k.lon;
    EXPECT_EQ(p.y, k.y) << k.lon;
    EXPECT_EQ(p.z, s) << k.lon;
    EXPECT_EQ(p.flags, jix::MAP_PT_LL | jix::MAP_PT_XYZ);
  }
  // Back to lon/lat; the poles are exact.
  const double north[3] = {0, 0, 1.0000000001}, v[3] = {0.5, -0.5, std::sqrt(0.5)};
  // The z of north is just over 1, where a bare asin would give NaN; the conversion has to return
  // latitude 90 all the same. The vector v has length 1, since 0.25 + 0.25 + 0.5 = 1.
  MAP_POINT n = xyz_point(north), q = xyz_point(v);
  jix::map_point_convert(n, jix::MAP_CONV_LL);
  jix::map_point_convert(q, jix::MAP_CONV_LL);
  EXPECT_EQ(n.lon, 0);
  EXPECT_EQ(n.lat, 90);
  EXPECT_NEAR(q.lon, -45, 1e-12);
  EXPECT_NEAR(q.lat, 45, 1e-12);
}

TEST_F(MapClipPoints, ConversionFromAnEmptyPointIsReportedAndGoesOn) {
  // The fields are filled without map_point_set_ll, so no flag says which form is valid, and that
  // is what makes the point count as empty.
  MAP_POINT p{};
  p.lon = 90;
  p.lat = 0;
  // Clears the last message first, so that the code checked below can only come from this
  // conversion.
  JIX_ExecuteStr("message, /reset");
  captured().clear();
  jix::map_point_convert(p, jix::MAP_CONV_XYZ);
  EXPECT_NE(captured().find("empty MAP_POINT"), std::string::npos) << captured();
  EXPECT_EQ(jixtest::last_message_code(), JIX_M_INTERR);
  // the point is not dropped: its fields are converted as they are
  EXPECT_TRUE(p.flags & jix::MAP_PT_XYZ);
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, 1);
}

TEST_F(MapClipPoints, CrossingsLieOnThePlaneAndTheSphere) {
  for (const CrossCase &k : kCrossCases) {
    const double plane[4] = {k.n[0], k.n[1], k.n[2], k.d};
    MAP_POINT p0 = xyz_point(k.p0), p1 = xyz_point(k.p1), c{};
    // Starts from a value that is neither 0 nor 1, so a call that leaves it unset fails the check
    // below.
    int which = -1;
    ASSERT_EQ(jix::gt_circle_plane(p0, p1, c, plane, which), 1);
    // which is the index of the end that lies inside: 1 when p0 is on the negative side, otherwise
    // 0.
    EXPECT_EQ(which, dot3(k.n, k.p0) + k.d < 0 ? 1 : 0);
    EXPECT_LE(std::fabs(dot3(k.n, &c.x) + k.d), 1e-9);
    EXPECT_NEAR(std::sqrt(dot3(&c.x, &c.x)), 1, 1e-12);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR((&c.x)[i], k.x[i], 1e-9);
    // the segment keeps its inside end and ends on the circle
    const int code = jix::clip_segment_plane(p0, p1, plane);
    // The code of clip_segment_plane reads as a mask of the ends that were inside: 1 for p0, 2 for
    // p1, 3 for both and 0 for none. With which = 1 only p1 was inside, so the code is 2 and p0 is
    // the end that moved.
    EXPECT_EQ(code, which ? 2 : 1);
    const MAP_POINT &moved = which ? p0 : p1;
    // Exact equality: the clipped end has to be the very point that gt_circle_plane gave, not
    // merely one close to it.
    for (int i = 0; i < 3; ++i) EXPECT_EQ((&moved.x)[i], (&c.x)[i]);
  }
  // both ends on one side
  const double plane[4] = {0, 0, 1, 0};
  MAP_POINT a = ll_point(0, 10), b = ll_point(50, 20), c{};
  int which = 0;
  // Two ends on the same side give 2 here, not 0, so a caller must compare with 1 to learn whether
  // there is a crossing.
  EXPECT_EQ(jix::gt_circle_plane(a, b, c, plane, which), 2);
  EXPECT_EQ(jix::clip_segment_plane(a, b, plane), 3);
  MAP_POINT s = ll_point(0, -10), t = ll_point(50, -20);
  EXPECT_EQ(jix::clip_segment_plane(s, t, plane), 0);
}

TEST_F(MapClipPoints, LineSphereAndCrossingAngle) {
  double far[3], near[3];
  const double o[3] = {0, 0, 0.5}, dir[3] = {0, 0, 2};
  // The direction need not have unit length. Here 0.5 + 2t = 1 gives t = 0.25 and 0.5 + 2t = -1
  // gives t = -0.75; far receives the point of the larger t, near the other. The result is the
  // number of points met.
  EXPECT_EQ(jix::line_sphere_intersect(dir, o, far, near), 2);
  EXPECT_DOUBLE_EQ(far[2], 1);
  EXPECT_DOUBLE_EQ(near[2], -1);
  const double o2[3] = {1, 0, 0}, dir2[3] = {0, 1, 0};
  // The line touches the sphere at its own origin, so the two solutions fall together and count as
  // one.
  EXPECT_EQ(jix::line_sphere_intersect(dir2, o2, far, near), 1);
  const double o3[3] = {2, 0, 0};
  EXPECT_EQ(jix::line_sphere_intersect(dir2, o3, far, near), 0);

  const double equator[4] = {0, 0, 1, 0}, south[4] = {0, 0, -1, 0};
  MAP_POINT a = ll_point(0, 0), b = ll_point(90, 0);
  // The angle runs from the first point to the second, counter-clockwise about the plane's normal,
  // in the range 0 to 2 pi. Swapping the points or reversing the normal therefore turns 90 degrees
  // into 270.
  EXPECT_NEAR(jix::crossing_angle(a, b, equator), M_PI / 2, 1e-15);
  EXPECT_NEAR(jix::crossing_angle(b, a, equator), 3 * M_PI / 2, 1e-15);
  EXPECT_NEAR(jix::crossing_angle(a, b, south), 3 * M_PI / 2, 1e-15);
  // off the plane the points are projected onto it first
  MAP_POINT c = ll_point(0, 60), d = ll_point(180, 10);
  EXPECT_NEAR(jix::crossing_angle(c, d, equator), M_PI, 1e-12);
}

TEST_F(MapClipPoints, NudgeKeepsPointsOffThePlane) {
  const double plane[4] = {0, 1, 0, 0};  // the meridians 0 and 180
  // The split point marks the near half of the circle: a point whose product with it is positive
  // is near, a negative one is far. Longitude 180 has x < 0 and so is far.
  const double split[3] = {1, 0, 0};
  // on the far half the point moves 2.5e-6 off, toward its neighbour
  MAP_POINT p = ll_point(180, 10), q = ll_point(170, 12);
  jix::nudge_off_plane(p, plane, split, true, &q);
  EXPECT_NEAR(std::fabs(p.y), 2.5e-6, 1e-12);
  // The side is taken from the neighbour, so the move does not create a crossing between the two
  // points.
  EXPECT_EQ(p.y > 0, q.y > 0);
  // Only x, y and z have been moved; the lon/lat flag is dropped because the old longitude and
  // latitude no longer describe the point.
  EXPECT_FALSE(p.flags & jix::MAP_PT_LL);
  // on the near half it stays with the far-half test, moves without it
  MAP_POINT r = ll_point(0, 10);
  jix::nudge_off_plane(r, plane, split, true, nullptr);
  EXPECT_EQ(r.y, 0);
  jix::nudge_off_plane(r, plane, split, false, nullptr);
  // Without a neighbour the point goes to the positive side of the plane.
  EXPECT_NEAR(r.y, 2.5e-6, 1e-15);
  EXPECT_NEAR(std::sqrt(dot3(&r.x, &r.x)), 1, 1e-15);
  // a point well away is not moved
  MAP_POINT w = ll_point(170, 10);
  // At longitude 170 and latitude 10, y is about 0.17, many thousand times the distance of a
  // nudge.
  const MAP_POINT before = w;
  jix::nudge_off_plane(w, plane, split, false, &q);
  EXPECT_EQ(w.y, before.y);
}

TEST_F(MapClipPoints, SplitCrossingsOnTheTwoHalves) {
  // After its first entry the row holds the plane's normal (0, 1, 0), the offset 0 and the split
  // point (1, 0, 0).
  const double stage[8] = {1, 0, 1, 0, 0, 1, 0, 0};  // split at 180, split point at lon 0
  MAP_POINT a{}, b{};
  int near = -1;
  MAP_POINT p = ll_point(170, 0), q = ll_point(-170, 0);
  ASSERT_EQ(jix::split_crossing(p, q, stage, true, 2.5e-6, a, b, near), 1);
  // near tells which half was crossed, 0 for the far one. The point a stays on the side of p and b
  // on the side of q, so each can end its own fragment.
  EXPECT_EQ(near, 0);
  EXPECT_GT(a.y, 0);
  EXPECT_LT(b.y, 0);
  // 2.5e-6 either side of the circle along the chord, then pushed onto the sphere
  EXPECT_NEAR(a.y - b.y, 2 * 2.5e-6 / std::cos(10 * kD2R), 1e-12);
  // across the near half: no cut for a polyline, a cut without offset for a polygon
  MAP_POINT s = ll_point(-10, 0), t = ll_point(10, 0);
  // The flag asks for crossings on the far half only, as polylines need.
  EXPECT_EQ(jix::split_crossing(s, t, stage, true, 2.5e-6, a, b, near), 0);
  ASSERT_EQ(jix::split_crossing(s, t, stage, false, 2.5e-6, a, b, near), 1);
  EXPECT_EQ(near, 1);
  EXPECT_EQ(a.x, b.x);
  EXPECT_EQ(a.y, b.y);
  // Two equal points lie on the same side, so there is nothing to cut even when both halves count.
  EXPECT_EQ(jix::split_crossing(p, p, stage, false, 2.5e-6, a, b, near), 0);
}

TEST_F(MapClipPoints, SegmentsAgainstTheBoxMatchTheParametricClip) {
  for (const SegCase &k : kSegCases) {
    double u0 = k.u0, v0 = k.v0, u1 = k.u1, v1 = k.v1;
    // The ends are clipped in place; the originals in k are needed afterwards to see which end
    // moved.
    const int code = jix::clip_line_uvbox(u0, v0, u1, v1, kSegBox);
    ASSERT_EQ(code != 0, k.visible != 0) << k.u0 << " " << k.v0 << " " << k.u1 << " " << k.v1;
    // Coordinates are compared only for visible segments; a rejected one has no reference to
    // compare with.
    if (!code) continue;
    EXPECT_NEAR(u0, k.clipped[0], 1e-12);
    EXPECT_NEAR(v0, k.clipped[1], 1e-12);
    EXPECT_NEAR(u1, k.clipped[2], 1e-12);
    EXPECT_NEAR(v1, k.clipped[3], 1e-12);
    const bool start_moved = u0 != k.u0 || v0 != k.v0, end_moved = u1 != k.u1 || v1 != k.v1;
    // The codes differ from those of clip_segment_plane: 1 says that the start moved, 2 the end, 3
    // both, and 4 that the segment was inside as it was. 0 is left for a segment that is not
    // visible.
    EXPECT_EQ(code, start_moved || end_moved ? (start_moved ? 1 : 0) + (end_moved ? 2 : 0) : 4);
  }
}

TEST_F(MapClipPoints, PoolGrowsAndReuses) {
  jix::MapClipSession session("TEST");
  std::vector<MAP_POINT *> got;
  for (int i = 0; i < 1000; ++i) got.push_back(jix::map_point_alloc());
  // The exact count also shows that a new session starts with no points in use.
  EXPECT_EQ(jix::map_pool_in_use(), 1000);
  for (MAP_POINT *p : got) EXPECT_TRUE(p->flags & jix::MAP_PT_POOLED);
  jix::map_point_release(got[10]);
  // A released point is the next one handed out, so a pointer kept after its release soon refers
  // to another vertex.
  EXPECT_EQ(jix::map_point_alloc(), got[10]);
  MAP_POINT own{};
  // Release goes by the MAP_PT_POOLED flag. If this local point entered the free list, a later
  // allocation would hand out its stack address.
  jix::map_point_release(&own);  // not pooled: left alone
  EXPECT_NE(jix::map_point_alloc(), &own);
}

TEST_F(MapClipPoints, SecondSessionIsRefusedNamingTheRoutine) {
  jix::MapClipSession outer("OUTER");
  EXPECT_TRUE(jix::map_clip_busy());
  captured().clear();
  EXPECT_EQ(jixtest::raised_code([] { jix::MapClipSession inner("JIX_MapDrawSegment"); }), JIX_M_INTERR);
  EXPECT_NE(captured().find("JIX_MapDrawSegment"), std::string::npos) << captured();
  // The refused inner session must leave the outer one open; the clipper's state is shared and
  // still belongs to the outer session.
  EXPECT_TRUE(jix::map_clip_busy());
}

TEST_F(MapClipPoints, LinearAxisRestoresTheType) {
  JIX_AXIS axis{};
  axis.type = 1;
  JIX_GR_ATTR attr{};
  attr.x_axis = &axis;
  {
    // The axis type is 0 only while this guard lives; the end of the scope puts the old type back.
    jix::MapLinearXAxis linear(&attr);
    EXPECT_EQ(axis.type, 0);
  }
  EXPECT_EQ(axis.type, 1);
}

// ---- Polylines ----------------------------------------------------------------------

class MapClipLines : public jixtest::StatementTest {
 protected:
  JIX_MAP map = lonlat_map();
  // Fragments add up over the calls of polyline within a test, so a test that runs a second line
  // clears them first unless they are still empty.
  std::vector<Fragment> fragments;

  // Runs the points (lon, lat pairs) as a polyline.
  void polyline(const std::vector<std::pair<double, double>> &ll, bool dbl = true) {
    jix::MapClipSession session("TEST");
    std::vector<MAP_POINT> pts;
    for (auto [lon, lat] : ll) pts.push_back(ll_point(lon, lat));
    // The same map may be run several times in one test, so the projection stage is ensured rather
    // than added. The sort comes after it, when the list of stages is complete.
    jix::map_stage_ensure(jix::PIPELINE_TRANS, map);
    jix::map_stage_sort(map);
    const int n = static_cast<int>(pts.size());
    // The callback gets untyped arrays whose element type follows dbl: double when it is true,
    // float otherwise. Casting to the wrong one would read garbage.
    jix::map_polyline_pipeline(pts.data(), n, 0, map, dbl, [&](void *u, void *v, int m) {
      Fragment p;
      for (int i = 0; i < m; ++i) {
        if (dbl) {
          // The v values follow the u values directly in one block of 2 m numbers.
          EXPECT_EQ(static_cast<double *>(v), static_cast<double *>(u) + m);
          p.push_back({static_cast<double *>(u)[i] / kD2R, static_cast<double *>(v)[i] / kD2R, 0});
        } else {
          p.push_back({static_cast<float *>(u)[i] / kD2R, static_cast<float *>(v)[i] / kD2R, 0});
        }
      }
      // A cut takes the place of the outside vertex beyond it, so a fragment has no more points
      // than the line.
      EXPECT_LE(m, n);
      fragments.push_back(p);
    });
  }
};

TEST_F(MapClipLines, NothingFromOnePointOrFromOutside) {
  polyline({{10, 10}});
  EXPECT_TRUE(fragments.empty());
  const double north[4] = {0, 0, 1, 0};
  add_plane(map, north);
  // Every vertex is south of the equator, so the plane stage rejects each segment and the callback
  // is not reached.
  polyline({{10, -10}, {20, -30}, {40, -5}});
  EXPECT_TRUE(fragments.empty());
  polyline({{10, 10}, {20, 30}});
  ASSERT_EQ(fragments.size(), 1u);
  EXPECT_NEAR(fragments[0][1][0], 20, 1e-12);
}

TEST_F(MapClipLines, LeavingAndReenteringAPlaneGivesFragmentsEndingOnTheCircle) {
  // A latitude limit is a plane of constant z: the points kept have z - sin(10 deg) >= 0.
  const double above[4] = {0, 0, 1, -std::sin(10 * kD2R)};  // latitudes >= 10
  add_plane(map, above);
  const std::vector<std::pair<double, double>> line = {{0, 20}, {10, 30}, {20, 0}, {30, -5}, {40, 25}, {50, 40}};
  polyline(line);
  // Vertices 0 and 1 are inside, 2 and 3 outside, 4 and 5 inside. This gives (0, 1, cut) and (cut,
  // 4, 5); the segment from 2 to 3 leaves nothing.
  ASSERT_EQ(fragments.size(), 2u);
  ASSERT_EQ(fragments[0].size(), 3u);
  ASSERT_EQ(fragments[1].size(), 3u);
  // the fragments are the original points except at the cuts, which are on the circle
  EXPECT_NEAR(fragments[0][0][0], 0, 1e-12);
  EXPECT_NEAR(fragments[0][1][1], 30, 1e-12);
  EXPECT_NEAR(fragments[0][2][1], 10, 1e-9);
  EXPECT_NEAR(fragments[1][0][1], 10, 1e-9);
  EXPECT_NEAR(fragments[1][1][0], 40, 1e-12);
  EXPECT_NEAR(fragments[1][2][0], 50, 1e-12);
}

TEST_F(MapClipLines, FragmentsAreTheInsidePointsInOrderWithCutsOnTheCircle) {
  std::mt19937 gen(20261219);
  std::uniform_real_distribution<double> uni(-1, 1);
  size_t total = 0;
  for (int trial = 0; trial < 20; ++trial) {
    map = lonlat_map();
    double n[3] = {uni(gen), uni(gen), uni(gen)};
    const double len = std::sqrt(dot3(n, n));
    // The offset stays within 0.6 of the centre, so each plane really cuts the unit sphere.
    const double plane[4] = {n[0] / len, n[1] / len, n[2] / len, 0.6 * uni(gen)};
    add_plane(map, plane);
    std::vector<std::pair<double, double>> line;
    double lon = 150 * uni(gen), lat = 60 * uni(gen);
    for (int i = 0; i < 40; ++i) {
      line.push_back({lon, lat});
      // The walk stays within 179 degrees of longitude and 80 of latitude, so no segment has to
      // pass the date line or a pole, where u and v could not be compared directly.
      lon = std::max(-179.0, std::min(179.0, lon + 15 * uni(gen)));
      lat = std::max(-80.0, std::min(80.0, lat + 15 * uni(gen)));
    }
    fragments.clear();
    polyline(line);
    // The height of a point over the plane, the same quantity the clipper tests: not negative
    // means kept.
    const auto h = [&plane](double lo, double la) {
      const MAP_POINT p = ll_point(lo, la);
      return dot3(plane, &p.x) + plane[3];
    };
    // the original points kept, in order
    std::vector<std::pair<double, double>> kept, got;
    for (auto [lo, la] : line)
      if (h(lo, la) >= 0) kept.push_back({lo, la});
    for (const Fragment &p : fragments) {
      ASSERT_GE(p.size(), 2u);
      for (size_t i = 0; i < p.size(); ++i) {
        const bool end = i == 0 || i + 1 == p.size();
        const double hp = h(p[i][0], p[i][1]);
        // A cut can only be the first or last point of a fragment and has a height of almost 0.
        // Cuts are left out of got, so that what remains must equal the kept vertices.
        if (end && std::fabs(hp) < 1e-9) {
          // a cut, unless it is an original point lying on the circle
          bool original = false;
          for (auto [lo, la] : line)
            original = original || (std::fabs(lo - p[i][0]) < 1e-9 && std::fabs(la - p[i][1]) < 1e-9);
          if (!original) continue;
        }
        EXPECT_GE(hp, -1e-12);
        got.push_back({p[i][0], p[i][1]});
      }
    }
    total += fragments.size();
    // Must hold before the loop below, which indexes kept by the positions of got.
    ASSERT_EQ(got.size(), kept.size()) << trial;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(got[i].first, kept[i].first, 1e-9);
      EXPECT_NEAR(got[i].second, kept[i].second, 1e-9);
    }
  }
  // A line that is not cut gives at most one fragment, so 20 trials without cuts could not exceed
  // 20.
  EXPECT_GT(total, 30u);  // the lines do cross their planes
}

TEST_F(MapClipLines, UnprojectablePointsCutTheLine) {
  map.projection = 9;  // Mercator: the poles do not project
  polyline({{0, 0}, {10, 10}, {20, 90}, {30, 10}, {40, 0}});
  // The point at latitude 90 drops out and ends the fragment. No cut point is made up in its
  // place, so both pieces have just their two own vertices.
  ASSERT_EQ(fragments.size(), 2u);
  EXPECT_EQ(fragments[0].size(), 2u);
  EXPECT_EQ(fragments[1].size(), 2u);
  fragments.clear();
  // With both ends at the poles only the three middle points are left, as a single fragment.
  polyline({{0, -90}, {10, 10}, {20, 20}, {30, 10}, {40, 90}});
  ASSERT_EQ(fragments.size(), 1u);
  EXPECT_EQ(fragments[0].size(), 3u);
}

TEST_F(MapClipLines, SplitCutsOnlyTheFarHalf) {
  add_stage(map, {jix::PIPELINE_SPLIT, 0, 1, 0, 0, 1, 0, 0});  // at 180
  polyline({{-10, 0}, {10, 5}, {170, 10}, {-170, 12}, {-160, 14}});
  // The line passes longitude 0 on the near half without a cut and is cut once between 170 and
  // -170: (-10, 10, 170, cut) and (cut, -170, -160).
  ASSERT_EQ(fragments.size(), 2u);
  ASSERT_EQ(fragments[0].size(), 4u);
  // The cut lies 2.5e-6 radians off the split, about 0.00014 degrees, which the tolerance allows
  // for. The sign tells the side: the first piece ends at +180 and the second starts at -180.
  EXPECT_NEAR(fragments[0][3][0], 180, 1e-3);
  EXPECT_NEAR(fragments[1][0][0], -180, 1e-3);
  EXPECT_EQ(fragments[1].size(), 3u);
  // a segment with both ends on the far meridian is moved off it, so it is not cut
  fragments.clear();
  polyline({{180, 0}, {180, 20}});
  ASSERT_EQ(fragments.size(), 1u);
  EXPECT_NEAR(std::fabs(fragments[0][0][0]), 180, 1e-3);
}

TEST_F(MapClipLines, BoxFragmentsGoOnFromAnOutsideVertex) {
  // Degrees in a radian: 0.2 * r degrees of longitude come out of this map as u = 0.2, so the
  // points can be written in box coordinates.
  const double r = 180 / M_PI;
  add_stage(map, {jix::PIPELINE_UVBOX, 0, 0, 1, 1});
  // in the box, out over the right edge through one vertex, and back in
  polyline({{0.2 * r, 0.5 * r}, {0.6 * r, 0.5 * r}, {1.4 * r, 0.5 * r}, {0.7 * r, 0.2 * r}, {0.4 * r, 0.3 * r}});
  // The vertex at u = 1.4 is the only one outside. Each segment that meets it is cut at u = 1,
  // which ends the first fragment and starts the second.
  ASSERT_EQ(fragments.size(), 2u);
  ASSERT_EQ(fragments[0].size(), 3u);
  EXPECT_NEAR(fragments[0][2][0] / r, 1, 1e-12);
  ASSERT_EQ(fragments[1].size(), 3u);
  EXPECT_NEAR(fragments[1][0][0] / r, 1, 1e-12);
  EXPECT_NEAR(fragments[1][2][0] / r, 0.4, 1e-12);
  // float precision: the same fragments
  fragments.clear();
  polyline({{0.2 * r, 0.5 * r}, {0.6 * r, 0.5 * r}, {1.4 * r, 0.5 * r}, {0.7 * r, 0.2 * r}, {0.4 * r, 0.3 * r}},
           false);
  ASSERT_EQ(fragments.size(), 2u);
  EXPECT_NEAR(fragments[1][2][0] / r, 0.4, 1e-6);
  // entirely outside
  fragments.clear();
  polyline({{2 * r, 0.5 * r}, {3 * r, 0.5 * r}});
  EXPECT_TRUE(fragments.empty());
}

// ---- Segments drawn on a recording device ------------------------------------------------

std::vector<std::string> &device_log() {
  // The device callbacks capture nothing, so they reach the log through this function. It lasts
  // for the whole run, and SetUp empties it before each test.
  static std::vector<std::string> log;
  return log;
}

JIX_DEVICE make_recorder() {
  JIX_DEVICE d{};
  // Static, because the device description holds a pointer to these characters beyond this
  // function; 7 is their count without the terminator.
  static char name[] = "CLIPREC";
  d.name = JIX_STRING{7, 0, name};
  d.x_size = d.x_vsize = 1000;
  d.y_size = d.y_vsize = 1000;
  d.x_ch_size = 10;
  d.y_ch_size = 10;
  d.x_px_cm = d.y_px_cm = 100;
  d.n_colors = d.table_size = 256;
  d.fill_dist = 1;
  d.window = -1;
  // Logs the end points in whole device pixels, so the tests see the result after clipping,
  // projection and scaling.
  d.draw = [](JIX_GR_POINT *a, JIX_GR_POINT *b, JIX_GR_ATTR *) {
    device_log().push_back("draw " + std::to_string(a->i.x) + "," + std::to_string(a->i.y) + " " +
                           std::to_string(b->i.x) + "," + std::to_string(b->i.y));
  };
  d.polyfill = [](int *, int *, int n, JIX_GR_POLY_ATTR *poly) {
    std::string s = "fill " + std::to_string(n);
    if (poly->colors)
      for (int i = 0; i < n; ++i) {
        s += ' ';
        s += std::to_string(poly->colors[i]);
      }
    device_log().push_back(s);
  };
  return d;
}

class MapClipDevice : public jixtest::StatementTest {
 protected:
  JIX_GR_ATTR attr{};
  void SetUp() override {
    StatementTest::SetUp();
    // The device is registered by address, once for the process, so it has to outlive each
    // fixture; added keeps later tests from registering it again.
    static JIX_DEVICE dev = make_recorder();
    static bool added = false;
    if (!added) {
      ASSERT_TRUE(JIX_AddDevice(&dev, MSG_RET));
      added = true;
    }
    ASSERT_TRUE(JIX_SetPlotSelect("CLIPREC", MSG_RET));
    // data (u, v) in -1..1 over the device; !x.type 3 as on a map
    run("!x.s = [0.5, 0.5] & !y.s = [0.5, 0.5] & !x.type = 3");
    // Taken after the system variables are set, so that attr holds this scaling: device position =
    // 1000 * (0.5 + 0.5 u), and the same for v.
    JIX_GrAttrFromPlotCom(&attr, JIX_PlotComAddr());
    device_log().clear();
  }
};

TEST_F(MapClipDevice, SegmentIsDrawnInFragmentsAndTheAxisTypeRestored) {
  JIX_MAP map = lonlat_map();
  const double above[4] = {0, 0, 1, 0};
  add_plane(map, above);
  jix::map_stage_ensure(jix::PIPELINE_TRANS, map);
  jix::MapClipSession session("TEST");
  // The drawing attributes reach the pipeline through the shared clip state, not as an argument,
  // so they are set after the session is opened and before the segment is run.
  jix::map_clip_state().attr = &attr;
  // from below the equator to above: only the part above is drawn
  MAP_POINT p = ll_point(0, -0.2 / kD2R), q = ll_point(0, 0.4 / kD2R);
  jix::map_segment_pipeline(p, q, 0, map);
  ASSERT_EQ(device_log().size(), 1u);
  // The cut on the equator has v = 0, which is pixel 500; the end at v = 0.4 gives 1000 * (0.5 +
  // 0.2) = 700. Longitude 0 is x = 500.
  EXPECT_EQ(device_log()[0], "draw 500,500 500,700");
  EXPECT_EQ(attr.x_axis->type, 3);
  // entirely outside: nothing
  MAP_POINT s = ll_point(0, -0.2 / kD2R), t = ll_point(0.3 / kD2R, -0.4 / kD2R);
  jix::map_segment_pipeline(s, t, 0, map);
  EXPECT_EQ(device_log().size(), 1u);
}

TEST_F(MapClipDevice, SegmentAcrossTheSplitIsDrawnOnBothSides) {
  JIX_MAP map = lonlat_map();
  map.a = 0.25;  // u = lon / 4 in radians: the map spans 0.11 .. 0.89 of the device
  add_stage(map, {jix::PIPELINE_SPLIT, 0, 1, 0, 0, 1, 0, 0});  // at 180
  jix::map_stage_sort(map);
  jix::MapClipSession session("TEST");
  jix::map_clip_state().attr = &attr;
  MAP_POINT p = ll_point(170, 0), q = ll_point(-170, 0);
  jix::map_segment_pipeline(p, q, 0, map);
  ASSERT_EQ(device_log().size(), 2u);
  int x[2][2];
  for (int k = 0; k < 2; ++k)
    ASSERT_EQ(std::sscanf(device_log()[k].c_str(), "draw %d,%*d %d", &x[k][0], &x[k][1]), 2);
  // first the fragment from the end to the split, then the one from the start
  const auto device_x = [](double lon) { return 1000 * (0.5 + 0.5 * 0.25 * lon * kD2R); };
  // By device_x the expected pixels are about 129 and 107 for the first fragment and 871 and 893
  // for the second. The split itself shows at both edges of the map, so the order of the two lines
  // in the log matters.
  EXPECT_NEAR(x[0][0], device_x(-170), 1);
  EXPECT_NEAR(x[0][1], device_x(-180), 1);
  EXPECT_NEAR(x[1][0], device_x(170), 1);
  EXPECT_NEAR(x[1][1], device_x(180), 1);
  // across the near half: one fragment
  device_log().clear();
  MAP_POINT s = ll_point(-10, 0), t = ll_point(10, 0);
  jix::map_segment_pipeline(s, t, 0, map);
  EXPECT_EQ(device_log().size(), 1u);
}

TEST_F(MapClipDevice, PolygonFillCarriesTheColoursOfItsVertices) {
  JIX_MAP map = lonlat_map();
  jix::map_stage_ensure(jix::PIPELINE_TRANS, map);
  jix::MapClipSession session("TEST");
  JIX_GR_POLY_ATTR poly{};
  poly.style = JIX_GR_FILL_VERTEX_COLORS;
  poly.attr = &attr;
  jix::MapClipState &st = jix::map_clip_state();
  // In this mode fragments go to st.fill as device polygons with the attributes in st.poly, and
  // not to a callback as in the tests of polygon areas.
  st.mode = jix::MapEmitMode::DeviceFill;
  st.poly = &poly;
  st.fill = [](int *, int *, int n, JIX_GR_POLY_ATTR *pa) {
    std::string s = "fill " + std::to_string(n);
    if (pa->colors)
      for (int i = 0; i < n; ++i) {
        s += ' ';
        s += std::to_string(pa->colors[i]);
      }
    device_log().push_back(s);
  };
  // Turns on the third value of each vertex, which the fill then receives as the colours 7, 8 and
  // 9 in the order of the ring.
  st.aux = true;
  jix::map_polygon_pipeline(pooled_ring({{0, 0, 7}, {20, 0, 8}, {10, 20, 9}}), 3, 0, map);
  ASSERT_EQ(device_log().size(), 1u);
  EXPECT_EQ(device_log()[0], "fill 3 7 8 9");
  // The colours are attached to the caller's attributes for the duration of the fill only; a
  // pointer left behind could outlive the array.
  EXPECT_EQ(poly.colors, nullptr);
  EXPECT_EQ(attr.x_axis->type, 3);
}

// ---- Polygons -----------------------------------------------------------------------

class MapClipPolygons : public jixtest::StatementTest {
 protected:
  JIX_MAP map = lonlat_map();
  std::vector<Fragment> fragments;

  // Runs the ring (lon, lat in degrees, aux) through the map from its first
  // stage, collecting the fragments as (u, v, aux).
  void polygon(const std::vector<std::array<double, 3>> &ll, bool aux = false) {
    jix::MapClipSession session("TEST");
    jix::MapClipState &st = jix::map_clip_state();
    // The greatest distance between points added along a clip circle; 0.05 stands in when the map
    // gives none.
    st.segment_length = map.segment_length > 0 ? map.segment_length : 0.05;
    st.aux = aux;
    st.callback = [this, aux](void *u, void *v, void *a, int n) {
      // The aux array is passed only when aux is on, and is null otherwise.
      EXPECT_EQ(a != nullptr, aux);
      Fragment p;
      for (int i = 0; i < n; ++i)
        p.push_back({static_cast<double *>(u)[i], static_cast<double *>(v)[i], a ? static_cast<double *>(a)[i] : 0});
      fragments.push_back(p);
    };
    jix::map_stage_ensure(jix::PIPELINE_TRANS, map);
    jix::map_stage_sort(map);
    jix::map_polygon_pipeline(pooled_ring(ll), 0, 0, map);
    // Read while the session is still open, when the points of this polygon still count.
    pool_used = jix::map_pool_in_use();
  }
  int pool_used = 0;
};

std::vector<std::array<double, 3>> ring_of(const double *lon, const double *lat, int n) {
  std::vector<std::array<double, 3>> out;
  for (int i = 0; i < n; ++i) out.push_back({lon[i], lat[i], 0});
  return out;
}

// The point of the sphere of a fragment's (u, v) on the unit lon/lat map.
std::array<double, 3> to_xyz(const std::array<double, 3> &uv) {
  double v[3];
  // Undoes a projection with u and v equal to longitude and latitude in radians, so it does not
  // fit maps with a scale such as map.a = 4.
  jix::map_ll_to_xyz(uv[0] / kD2R, uv[1] / kD2R, v);
  return {v[0], v[1], v[2]};
}

// Signed area of a spherical ring by L'Huilier's formula over a fan.
double ring_area(const Fragment &fragment) {
  std::vector<std::array<double, 3>> p;
  for (const auto &q : fragment) p.push_back(to_xyz(q));
  const auto side = [](const std::array<double, 3> &a, const std::array<double, 3> &b) {
    // Rounding can bring the product of two nearly equal unit vectors just over 1, where acos
    // gives NaN; hence the clamp.
    return std::acos(std::max(-1.0, std::min(1.0, dot3(a.data(), b.data()))));
  };
  double sum = 0;
  for (size_t k = 1; k + 1 < p.size(); ++k) {
    const auto &a = p[0], &b = p[k], &c = p[k + 1];
    const double x = side(b, c), y = side(c, a), z = side(a, b), s = (x + y + z) / 2;
    const double t = std::tan(s / 2) * std::tan((s - x) / 2) * std::tan((s - y) / 2) * std::tan((s - z) / 2);
    // L'Huilier: the tangent of a quarter of the area is the root of t. For an octant the sides
    // are pi / 2 and s is 3 pi / 4, so t is about 0.1716, its root 0.4142 = tan(pi / 8), and the
    // area pi / 2, an eighth of the sphere.
    const double e = 4 * std::atan(std::sqrt(std::max(t, 0.0)));
    const double cr[3] = {b[1] * c[2] - b[2] * c[1], b[2] * c[0] - b[0] * c[2], b[0] * c[1] - b[1] * c[0]};
    // Triangles that turn counter-clockwise seen from outside count positive and the others
    // negative, so the fan is right for concave rings too. A ring of fewer than three points has
    // area 0.
    sum += dot3(a.data(), cr) >= 0 ? e : -e;
  }
  return sum;
}

// The sum is signed, so a fragment wound the wrong way would lower it; several tests therefore
// also check each fragment for a positive area.
double total_area(const std::vector<Fragment> &fragments) {
  double s = 0;
  for (const Fragment &p : fragments) s += ring_area(p);
  return s;
}

// Map-plane cases: lon, lat of a quarter of u, v (radians) on a sphere of
// radius 4, so that u, v come back unchanged.
constexpr double kQuarter = 0.25 / kD2R;

TEST_F(MapClipPolygons, BoxClipMatchesSutherlandHodgmanAndShapely) {
  map.a = 4;
  add_stage(map, {jix::PIPELINE_UVBOX, kPolyBox[0], kPolyBox[1], kPolyBox[2], kPolyBox[3]});
  for (const BoxPolyCase &k : kBoxPolyCases) {
    fragments.clear();
    std::vector<std::array<double, 3>> ll;
    // Taking a quarter keeps the angles valid on the sphere: v = 3 as radians would be latitude
    // 172, while a quarter of it is about 43.
    for (int i = 0; i < k.n; ++i) ll.push_back({k.u[i] * kQuarter, k.v[i] * kQuarter, 0});
    polygon(ll);
    if (k.m < 3) {
      EXPECT_TRUE(fragments.empty());
      continue;
    }
    ASSERT_EQ(fragments.size(), 1u);
    const Fragment &p = fragments[0];
    ASSERT_EQ(static_cast<int>(p.size()), k.m);
    double area = 0;
    for (int i = 0; i < k.m; ++i) {
      EXPECT_NEAR(p[i][0], k.cu[i], 1e-12);
      EXPECT_NEAR(p[i][1], k.cv[i], 1e-12);
      const auto &a = p[i], &b = p[(i + 1) % k.m];
      // The shoelace formula, positive for a counter-clockwise ring.
      area += (a[0] * b[1] - b[0] * a[1]) / 2;
    }
    EXPECT_NEAR(area, k.area, 1e-9);
  }
}

TEST_F(MapClipPolygons, ProjectedTriangleOverTheBoxIsTheBox) {
  map.a = 4;
  add_stage(map, {jix::PIPELINE_UVBOX, 0, 0, 1, 1});
  // In map coordinates the triangle is (-1, -1), (3, -1), (0.5, 3). At v = 1 it still spans u from
  // -0.25 to 1.75, so it covers the box, and all four corners have to come from the clipper.
  polygon({{-1 * kQuarter, -1 * kQuarter, 0}, {3 * kQuarter, -1 * kQuarter, 0}, {0.5 * kQuarter, 3 * kQuarter, 0}});
  ASSERT_EQ(fragments.size(), 1u);
  ASSERT_EQ(fragments[0].size(), 4u);
  for (const auto &q : fragments[0]) {
    EXPECT_TRUE(std::fabs(q[0]) < 1e-12 || std::fabs(q[0] - 1) < 1e-12);
    EXPECT_TRUE(std::fabs(q[1]) < 1e-12 || std::fabs(q[1] - 1) < 1e-12);
  }
}

TEST_F(MapClipPolygons, InsideAndOutsideAPlane) {
  const double above[4] = {0, 0, 1, 0};
  add_plane(map, above);
  polygon({{0, 10, 0}, {20, 10, 0}, {10, 30, 0}});
  ASSERT_EQ(fragments.size(), 1u);
  ASSERT_EQ(fragments[0].size(), 3u);
  EXPECT_NEAR(fragments[0][2][0] / kD2R, 10, 1e-12);
  fragments.clear();
  polygon({{0, -10, 0}, {20, -10, 0}, {10, -30, 0}});
  EXPECT_TRUE(fragments.empty());
  // one vertex on the plane, the rest inside: unchanged
  fragments.clear();
  polygon({{0, 0, 0}, {20, 10, 0}, {10, 30, 0}});
  ASSERT_EQ(fragments.size(), 1u);
  EXPECT_EQ(fragments[0].size(), 3u);
  // one vertex touching from outside: not a crossing, nothing inside
  fragments.clear();
  captured().clear();
  polygon({{0, 0, 0}, {10, -20, 0}, {-10, -20, 0}});
  EXPECT_TRUE(fragments.empty());
  // Touching the circle without crossing it must not be taken for inconsistent crossings, which
  // would leave a message.
  EXPECT_EQ(captured(), "");
}

TEST_F(MapClipPolygons, CapClipMatchesTheMonteCarloArea) {
  for (int fill_method : {0, 1}) {
    for (const SphPolyCase &k : kSphPolyCases) {
      map = lonlat_map();
      map.fill_method = fill_method;
      add_plane(map, k.plane);
      fragments.clear();
      polygon(ring_of(k.lon, k.lat, k.n));
      // The wide tolerance is for the reference, which is a random estimate.
      EXPECT_NEAR(total_area(fragments), k.cap_area, 0.015) << k.lon[0] << " " << k.lat[0];
      // boundary points along the circle are at most the segment length apart
      for (const Fragment &p : fragments)
        for (size_t i = 0; i < p.size(); ++i) {
          const auto a = to_xyz(p[i]), b = to_xyz(p[(i + 1) % p.size()]);
          const double ha = dot3(k.plane, a.data()) + k.plane[3], hb = dot3(k.plane, b.data()) + k.plane[3];
          // Only edges with both ends on the circle were added by the clipper; the polygon's own
          // edges may be longer.
          if (std::fabs(ha) > 1e-9 || std::fabs(hb) > 1e-9) continue;
          const double chord = std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
          EXPECT_LE(chord, 0.05 * (1 + 1e-9));
        }
    }
  }
}

TEST_F(MapClipPolygons, SplitFragmentsKeepTheArea) {
  add_stage(map, {jix::PIPELINE_SPLIT, 0, 1, 0, 0, 1, 0, 0});  // at 180
  for (const SphPolyCase &k : kSphPolyCases) {
    fragments.clear();
    polygon(ring_of(k.lon, k.lat, k.n));
    ASSERT_FALSE(fragments.empty());
    // Cuts stay 2.5e-6 off the split on either side, so a strip 5e-6 wide is missing. Even along
    // half a great circle that is about 1.6e-5, well within the tolerance.
    EXPECT_NEAR(total_area(fragments), k.area, 1e-4) << k.lon[0];
    for (const Fragment &p : fragments) EXPECT_GT(ring_area(p), 0);
  }
}

// The unit vector of the mean of a case's vertices, and a unit normal of a
// great circle through it.
void centre_and_normal(const SphPolyCase &k, double e[3], double n[3]) {
  e[0] = e[1] = e[2] = 0;
  for (int i = 0; i < k.n; ++i) {
    const MAP_POINT p = ll_point(k.lon[i], k.lat[i]);
    for (int c = 0; c < 3; ++c) e[c] += (&p.x)[c] / k.n;
  }
  const double el = std::sqrt(dot3(e, e));
  for (int c = 0; c < 3; ++c) e[c] /= el;
  // The normal is horizontal and perpendicular to e, so the circle is the meridian through e. At a
  // pole tl would be 0, so the cases must not be centred there.
  const double tl = std::hypot(e[0], e[1]);
  n[0] = -e[1] / tl;
  n[1] = e[0] / tl;
  n[2] = 0;
}

TEST_F(MapClipPolygons, HalvesOfAGreatCircleShareTheArea) {
  // Through the centre of the sphere crossings and boundary lie on the
  // polygon's edges and on the circle: the two sides add up exactly.
  for (const SphPolyCase &k : kSphPolyCases) {
    double e[3], n[3], area[2];
    centre_and_normal(k, e, n);
    for (int side = 0; side < 2; ++side) {
      map = lonlat_map();
      const double g = side ? -1 : 1;
      // Negating the normal swaps the side kept while the circle stays the same; with offset 0 no
      // other value changes.
      const double plane[4] = {g * n[0], g * n[1], g * n[2], 0};
      add_plane(map, plane);
      fragments.clear();
      polygon(ring_of(k.lon, k.lat, k.n));
      area[side] = total_area(fragments);
      EXPECT_GT(area[side], 0.01 * k.area);  // the circle does cut the polygon
    }
    EXPECT_NEAR(area[0] + area[1], k.area, 1e-9) << k.lon[0];
  }
}

TEST_F(MapClipPolygons, VerticesOnTheCircleShareTheAreaToo) {
  // crossings through vertices, edges along the circle, vertices touching it
  const std::vector<std::vector<std::array<double, 3>>> rings = {
      {{0, -10, 0}, {20, 0, 0}, {10, 10, 0}, {-10, 0, 0}},
      {{0, -10, 0}, {20, 0, 0}, {30, 0, 0}, {10, 10, 0}, {-10, 0, 0}},
      {{0, -10, 0}, {20, 0, 0}, {25, -5, 0}, {30, 0, 0}, {10, 10, 0}, {-10, 0, 0}},
      {{0, 0, 0}, {10, -10, 0}, {20, 0, 0}, {30, -10, 0}, {40, 0, 0}, {20, 20, 0}},
      {{0, 5, 0}, {10, 0, 0}, {20, 5, 0}, {20, 15, 0}, {0, 15, 0}},
  };
  for (size_t r = 0; r < rings.size(); ++r) {
    Fragment whole;
    for (const auto &q : rings[r]) whole.push_back({q[0] * kD2R, q[1] * kD2R, 0});
    double area[2];
    for (int side = 0; side < 2; ++side) {
      map = lonlat_map();
      // Latitude 0 puts vertices exactly on the circle for both sides. Each side has to decide
      // whether such a vertex crosses, runs along or only touches, without losing area or counting
      // it twice.
      const double plane[4] = {0, 0, side ? -1.0 : 1.0, 0};
      add_plane(map, plane);
      fragments.clear();
      captured().clear();
      polygon(rings[r]);
      area[side] = total_area(fragments);
      for (const Fragment &p : fragments) EXPECT_GT(ring_area(p), 0) << r;
      EXPECT_EQ(captured(), "") << r;
    }
    EXPECT_NEAR(area[0] + area[1], ring_area(whole), 1e-8) << r;  // acos sides: 1e-8 at best
  }
}

TEST_F(MapClipPolygons, VerticesOnTheSplitAreMovedOffIt) {
  add_stage(map, {jix::PIPELINE_SPLIT, 0, 1, 0, 0, 1, 0, 0});  // at 180
  const std::vector<std::array<double, 3>> ring = {{175, -10, 0}, {180, -15, 0}, {-175, -10, 0},
                                                   {-170, 0, 0},  {180, 10, 0},  {170, 0, 0}};
  // The unclipped ring as reference. ring_area works on vectors, so the jump from 180 to -175 in
  // longitude does no harm.
  Fragment whole;
  for (const auto &q : ring) whole.push_back({q[0] * kD2R, q[1] * kD2R, 0});
  captured().clear();
  polygon(ring);
  EXPECT_EQ(captured(), "");
  ASSERT_EQ(fragments.size(), 2u);
  ASSERT_GT(ring_area(whole), 0);
  // Looser than for a plain plane, because the vertices at longitude 180 are moved by 2.5e-6
  // before the cut.
  EXPECT_NEAR(total_area(fragments), ring_area(whole), 1e-5);
  for (const Fragment &p : fragments) {
    EXPECT_GT(ring_area(p), 0);
    // each lies on one side of the date line
    const bool east = p[0][0] > 0;
    for (const auto &q : p) EXPECT_EQ(q[0] > 0, east);
  }
}

TEST_F(MapClipPolygons, SplitThroughAPolygonLeadsItsFragmentsThroughThePolePoint) {
  for (const SphPolyCase &k : kSphPolyCases) {
    // a split plane through the polygon's centre e, and the split point
    // that makes e an end of the split's halves
    double e[3], n[3];
    centre_and_normal(k, e, n);
    // The cross product of e and n lies on the split circle at 90 degrees from e. The near half
    // thus ends at e, where it meets the far half.
    const double s3[3] = {e[1] * n[2] - e[2] * n[1], e[2] * n[0] - e[0] * n[2], e[0] * n[1] - e[1] * n[0]};
    map = lonlat_map();
    add_stage(map, {jix::PIPELINE_SPLIT, n[0], n[1], n[2], 0, s3[0], s3[1], s3[2]});
    // Entries 4 to 6 of map.pole hold, as a unit vector, the point that the fragments are led
    // through.
    for (int c = 0; c < 3; ++c) map.pole[4 + c] = e[c];
    fragments.clear();
    polygon(ring_of(k.lon, k.lat, k.n));
    ASSERT_EQ(fragments.size(), 2u) << k.lon[0];
    EXPECT_NEAR(total_area(fragments), k.area, 1e-4);
    for (const Fragment &p : fragments) {
      EXPECT_GT(ring_area(p), 0);
      double closest = 1;
      // One minus the cosine of the angle to e. Below 1e-9 the angle is under about 4.5e-5
      // radians, so some vertex is practically at e.
      for (const auto &q : p) closest = std::min(closest, 1 - dot3(to_xyz(q).data(), e));
      EXPECT_LT(closest, 1e-9);
    }
  }
}

TEST_F(MapClipPolygons, CapAroundThePoleIsClosedThroughIt) {
  std::vector<std::array<double, 3>> cap;
  // Longitudes run from 175 down to -175 in steps of 10, so no vertex lies on the split at 180.
  for (int i = 0; i < 36; ++i) cap.push_back({180.0 - 10 * i - 5, -70, 0});  // counter-clockwise from outside
  Fragment whole;
  for (const auto &q : cap) whole.push_back({q[0] * kD2R, q[1] * kD2R, 0});
  // A round cap of 20 degrees has an area of 2 pi (1 - cos 20 deg), about 0.38. The ring of 36
  // points is slightly smaller, and a positive value confirms its direction.
  ASSERT_GT(ring_area(whole), 0.3);
  add_stage(map, {jix::PIPELINE_SPLIT, 0, 1, 0, 0, 1, 0, 0});
  map.pole[4] = 0;
  map.pole[5] = 0;
  // The south pole, the end of the split's halves that lies in the cap.
  map.pole[6] = -1;
  polygon(cap);
  ASSERT_FALSE(fragments.empty());
  EXPECT_NEAR(total_area(fragments), ring_area(whole), 1e-4);
  for (const Fragment &p : fragments) {
    bool at_pole = false;
    for (const auto &q : p) at_pole = at_pole || q[1] / kD2R < -89.99;
    EXPECT_TRUE(at_pole);
  }
}

TEST_F(MapClipPolygons, FillMethodTurnsInEqualAngles) {
  map.fill_method = 1;
  map.segment_length = 0.1;
  // The offset is -sin(30 deg), so the points kept have z >= 0.5.
  const double above[4] = {0, 0, 1, -0.5};  // latitudes above 30
  add_plane(map, above);
  polygon({{0, 10, 0}, {120, 10, 0}, {60, 80, 0}});
  ASSERT_EQ(fragments.size(), 1u);
  std::vector<double> steps;
  const Fragment &p = fragments[0];
  for (size_t i = 0; i < p.size(); ++i) {
    const auto &a = p[i], &b = p[(i + 1) % p.size()];
    // Both ends at latitude 30 mean an edge along the circle; its step is the difference in
    // longitude, which is the angle turned about the circle's axis.
    if (std::fabs(a[1] - 30 * kD2R) < 1e-9 && std::fabs(b[1] - 30 * kD2R) < 1e-9) steps.push_back(b[0] - a[0]);
  }
  ASSERT_GE(steps.size(), 3u);
  // Every step but the last is the full segment length as an angle. The last takes what remains of
  // the span, so it may be shorter but not 0.
  for (size_t i = 0; i + 1 < steps.size(); ++i) EXPECT_NEAR(steps[i], 0.1, 1e-9);
  EXPECT_LE(steps.back(), 0.1 + 1e-9);
  EXPECT_GT(steps.back(), 0);
}

TEST_F(MapClipPolygons, AuxIsInterpolatedAlongTheCut) {
  const double above[4] = {0, 0, 1, 0};
  add_plane(map, above);
  // Both edges from the southern vertex are cut halfway by symmetry, so linear interpolation gives
  // 0.5 on one and 1 on the other. The checks below only require values within the range of the
  // vertices.
  polygon({{0, -20, 0}, {40, 20, 1}, {-40, 20, 2}}, true);
  ASSERT_EQ(fragments.size(), 1u);
  int on_circle = 0;
  for (const auto &q : fragments[0]) {
    EXPECT_GE(q[2], 0);
    EXPECT_LE(q[2], 2);
    if (std::fabs(q[1]) < 1e-9) ++on_circle;
  }
  EXPECT_GE(on_circle, 3);  // the two crossings and points between them
}

TEST_F(MapClipPolygons, ManyCrossingsNeedNoFixedPool) {
  const double above[4] = {0, 0, 1, 0};
  add_plane(map, above);
  std::vector<std::array<double, 3>> comb;
  for (int i = 0; i < 300; ++i) {
    // Each tooth goes from latitude 10 to -10 and back, so the 300 teeth cross the equator 600
    // times.
    comb.push_back({-150.0 + i, 10, 0});
    comb.push_back({-149.5 + i, -10, 0});
  }
  // Closes the comb westwards along latitude 40. This joins the teeth above the equator, so one
  // fragment is expected in spite of all the crossings.
  for (int lon = 150; lon >= -150; lon -= 30) comb.push_back({static_cast<double>(lon), 40, 0});
  captured().clear();
  polygon(comb);
  EXPECT_EQ(captured(), "");
  EXPECT_EQ(fragments.size(), 1u);
  // The ring alone has 611 points before any crossing is added.
  EXPECT_GT(pool_used, 256);
}

TEST_F(MapClipPolygons, InconsistentCrossingDropsTheFragment) {
  const double above[4] = {0, 0, 1, 0};
  add_plane(map, above);
  captured().clear();
  // A NaN compares false with everything, so this vertex is on neither side of the plane and the
  // crossings do not add up.
  polygon({{0, 10, 0}, {20, std::nan(""), 0}, {10, 30, 0}});
  EXPECT_TRUE(fragments.empty());
  EXPECT_NE(captured().find("clip_polygon inconsistent"), std::string::npos) << captured();
}

TEST_F(MapClipPolygons, BoundaryThatCannotBeFilledIsReported) {
  jix::MapClipSession session("TEST");
  const double nan3[3] = {std::nan(""), 0, 0};
  MAP_POINT p = ll_point(0, 30), q = xyz_point(nan3);
  // A ring of two local points, enough for a span that should run along the circle from p to its
  // successor.
  p.next = p.prev = &q;
  q.next = q.prev = &p;
  const double above[4] = {0, 0, 1, -0.5};
  captured().clear();
  EXPECT_EQ(jix::fill_plane_span(&p, 0.05, above), -1);
  EXPECT_NE(captured().find("fill_plane_span line/sphere"), std::string::npos) << captured();
  // On failure the ring must be left as it was, with no half-filled span linked in.
  EXPECT_EQ(p.next, &q);
}

TEST_F(MapClipPolygons, CrossingsThatDoNotAlternateCannotLoop) {
  // A ring A c1 B c2 D c3 whose three crossings all enter: no fragment closes.
  jix::MapClipSession session("TEST");
  std::vector<MAP_POINT *> ring;
  const double lons[6] = {0, 10, 20, 30, 40, 50};
  for (double lon : lons) {
    MAP_POINT *p = jix::map_point_alloc();
    jix::map_point_set_ll(*p, lon, 0);
    jix::map_point_convert(*p, jix::MAP_CONV_XYZ);
    ring.push_back(p);
  }
  for (size_t i = 0; i < 6; ++i) {
    ring[i]->next = ring[(i + 1) % 6];
    ring[i]->prev = ring[(i + 5) % 6];
  }
  MAP_POINT *c[3] = {ring[1], ring[3], ring[5]};
  for (int i = 0; i < 3; ++i) {
    // Fragments are closed by pairing a crossing that enters with one that leaves. All three get
    // the same flags here, so no pair exists, and the walk has to end by itself.
    c[i]->flags |= jix::MAP_PT_CROSS | jix::MAP_PT_INSIDE;
    c[i]->lon = i;
    // bnext and bprev chain the crossings in their order along the circle, apart from next and
    // prev, which follow the polygon. The ascending lon values agree with this chain.
    c[i]->bnext = c[(i + 1) % 3];
    c[i]->bprev = c[(i + 2) % 3];
  }
  int emitted = 0;
  jix::map_clip_state().callback = [&](void *, void *, void *, int) { ++emitted; };
  JIX_MAP m = lonlat_map();
  const double plane[4] = {0, 0, 1, 0};
  jix::reassemble_polygons(c[0], 0, true, true, m, plane);
  EXPECT_EQ(emitted, 0);
}

}  // namespace
