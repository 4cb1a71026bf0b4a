// The single-point projections: indices 1-19 against the proj program (the
// table of maps_reference.py), forward then inverse on a grid for every
// index in its aspects, the ellipsoidal transverse Mercator against GCTP's,
// Goode's lobes, the user-defined projection, and the points that cannot be
// projected.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "geometry/maps.hpp"
#include "geometry/maps_draw.hpp"
#include "jix_export.h"
#include "support/call.hpp"
#include "support/statements.hpp"

extern "C" {
long tmforint(double r_maj, double r_min, double scale_fact, double center_lon, double center_lat, double false_east,
              double false_north);
long tmfor(double lon, double lat, double *x, double *y);
long tminvint(double r_maj, double r_min, double scale_fact, double center_lon, double center_lat, double false_east,
              double false_north);
long tminv(double x, double y, double *lon, double *lat);
}

namespace {

using jixtest::raised_code;

constexpr double kD2R = 0.017453292519943295;
constexpr double kPi = 3.141592653589793;

struct ProjPoint {
  double lon, lat, u, v;
};
struct ProjCase {
  const char *name;
  int index;
  double lon0, lat0;
  double p[4];
  double e2;
  double tolerance;
  std::vector<ProjPoint> points;
};

#include "geometry/maps_reference_table.inc"

// A record of projection index centred on (lon0, lat0) degrees, in the normal
// aspect, on the unit sphere.
JIX_MAP make_map(int index, double lon0 = 0, double lat0 = 0) {
  JIX_MAP m{};
  m.projection = index;
  m.simple = 1;
  m.p0lon = lon0;
  m.p0lat = lat0;
  m.u0 = lon0 * kD2R;
  m.v0 = lat0 * kD2R;
  m.sino = std::sin(m.v0);
  m.coso = std::cos(m.v0);
  m.cosr = 1;
  m.a = 1;
  return m;
}

void set_rotation(JIX_MAP &m, double degrees) {
  m.rotation = degrees;
  m.sinr = std::sin(degrees * kD2R);
  m.cosr = std::cos(degrees * kD2R);
}

// The oblique frame of the cylindrical kernels about the pole (lon, lat).
void set_pole(JIX_MAP &m, double lon, double lat, double offset) {
  m.simple = 0;
  m.pole[0] = lon * kD2R;
  m.pole[1] = lat * kD2R;
  m.pole[2] = std::sin(m.pole[1]);
  m.pole[3] = std::cos(m.pole[1]);
  m.p[0] = offset * kD2R;
}

struct Result {
  int ok;
  double a, b;
};

Result forward(JIX_MAP &m, double lon, double lat) {
  const double in[2] = {lon, lat};
  double out[2];
  const int ok = jix::JIX_MapProjForwardPoint(in, out, 1, &m);
  return {ok, out[0], out[1]};
}

Result inverse(JIX_MAP &m, double u, double v) {
  const double in[2] = {u, v};
  double out[2];
  const int ok = jix::JIX_MapProjInversePoint(in, out, 1, &m);
  return {ok, out[0], out[1]};
}

// Longitudes compared on the circle.
double lon_difference(double a, double b) { return std::fabs(jix::angle_wrap(a - b, 180)); }

class MapProjection : public jixtest::StatementTest {};

// ---- Against the proj program -------------------------------------------------------------

TEST_F(MapProjection, MatchesTheReferenceProjections) {
  for (const ProjCase &c : kProjCases) {
    JIX_MAP m = make_map(c.index, c.lon0, c.lat0);
    std::memcpy(m.p, c.p, sizeof c.p);
    m.e2 = c.e2;
    for (const ProjPoint &pt : c.points) {
      const Result f = forward(m, pt.lon, pt.lat);
      ASSERT_EQ(f.ok, 1) << c.name << " at " << pt.lon << ", " << pt.lat;
      EXPECT_NEAR(f.a, pt.u, c.tolerance * (1 + std::fabs(pt.u))) << c.name << " u at " << pt.lon << ", " << pt.lat;
      EXPECT_NEAR(f.b, pt.v, c.tolerance * (1 + std::fabs(pt.v))) << c.name << " v at " << pt.lon << ", " << pt.lat;
      if (c.index <= 18) {
        EXPECT_EQ(m.uv[0], f.a) << c.name;
        EXPECT_EQ(m.uv[1], f.b) << c.name;
      }
      const Result back = inverse(m, f.a, f.b);
      // The stereographic map ends at the hemisphere's edge (radius 2), the
      // gnomonic one at the square of half-width 2.
      const bool beyond = (c.index == 1 && std::hypot(f.a, f.b) > 2) ||
                          (c.index == 5 && (std::fabs(f.a) > 2 || std::fabs(f.b) > 2));
      if (beyond) {
        EXPECT_EQ(back.ok, 0) << c.name << " inverse at " << pt.lon << ", " << pt.lat;
        continue;
      }
      ASSERT_EQ(back.ok, 1) << c.name << " inverse at " << pt.lon << ", " << pt.lat;
      EXPECT_NEAR(back.b, pt.lat, 1e-6) << c.name << " at " << pt.lon << ", " << pt.lat;
      if (std::fabs(pt.lat) < 89.9) {
        EXPECT_LT(lon_difference(back.a, pt.lon), 1e-6) << c.name << " at " << pt.lon << ", " << pt.lat;
      }
    }
  }
}

// ---- Forward then inverse -------------------------------------------------------------

struct Aspect {
  const char *name;
  int index;
  double lon0, lat0;
  double rotation;
  bool oblique;  // cylindrical kernels about a pole
  double lat_limit;
  double near_centre;       // only points whose angular distance has a cosine above this
  double tolerance = 1e-6;  // degrees
};

JIX_MAP aspect_map(const Aspect &a) {
  JIX_MAP m = make_map(a.index, a.lon0, a.lat0);
  set_rotation(m, a.rotation);
  if (a.oblique) set_pole(m, 40, 30, 25);
  switch (a.index) {
    case 3: {  // secants at 20 and 60
      const double f1 = 20 * kD2R, f2 = 60 * kD2R, f0 = a.lat0 * kD2R;
      auto t = [](double f) { return std::tan(kPi / 4 + f / 2); };
      m.p[0] = std::log(std::cos(f1) / std::cos(f2)) / std::log(t(f2) / t(f1));
      m.p[1] = std::cos(f1) * std::pow(t(f1), m.p[0]) / m.p[0];
      m.p[2] = m.p[1] / std::pow(t(f0), m.p[0]);
      break;
    }
    case 14: {
      const double f1 = 20 * kD2R, f2 = 60 * kD2R;
      m.p[0] = (std::sin(f1) + std::sin(f2)) / 2;
      m.p[1] = std::cos(f1) * std::cos(f1) + 2 * m.p[0] * std::sin(f1);
      m.p[2] = std::sqrt(m.p[1] - 2 * m.p[0] * m.sino) / m.p[0];
      break;
    }
    case 18:
      m.e2 = 0.00669438;
      m.p[0] = 0.63;
      m.p[1] = 1.8;
      m.p[2] = 1.2;
      break;
    case 7: m.p[0] = 3; break;
    case 15:
      m.a = 6378137;
      m.e2 = 0.00669438;
      m.p[0] = 0.9996;
      m.p[1] = m.e2 / (1 - m.e2);
      break;
  }
  return m;
}

double cos_distance(double lon, double lat, double lon0, double lat0) {
  const double p = lat * kD2R, p0 = lat0 * kD2R, d = (lon - lon0) * kD2R;
  return std::sin(p) * std::sin(p0) + std::cos(p) * std::cos(p0) * std::cos(d);
}

TEST_F(MapProjection, ForwardThenInverseReturnsThePoint) {
  const Aspect aspects[] = {
      {"stereographic", 1, 20, 40, 0, false, 89, 0},
      {"stereographic rotated", 1, 20, 40, 30, false, 89, 0},
      {"orthographic", 2, -50, -20, 0, false, 89, 0.05},
      {"orthographic rotated", 2, -50, -20, -75, false, 89, 0.05},
      {"lambert conic", 3, 10, 40, 0, false, 85, -2},
      {"lambert conic rotated", 3, 10, 40, 20, false, 85, -2},
      {"lambert azimuthal", 4, 100, 10, 0, false, 89, -0.99},
      {"gnomonic", 5, 0, 70, 0, false, 89, 0.45},
      {"azimuthal equidistant", 6, -120, -35, 12, false, 89, -0.99},
      {"satellite", 7, 0, 0, 0, false, 89, 0.4},
      {"satellite rotated", 7, 0, 45, 45, false, 89, 0.4},
      {"cylindrical", 8, 30, 0, 0, false, 89, -2},
      {"cylindrical oblique", 8, 0, 0, 0, true, 89, -2},
      {"mercator", 9, -30, 0, 10, false, 85, -2},
      {"mercator oblique", 9, 0, 0, 0, true, 85, -2},
      {"mollweide", 10, 0, 0, 0, false, 89, -2},
      {"mollweide oblique", 10, 0, 0, 0, true, 89, -2},
      {"sinusoidal", 11, 170, 0, 0, false, 89, -2},
      {"sinusoidal oblique", 11, 0, 0, 0, true, 89, -2},
      {"aitoff", 12, 0, 0, 0, false, 89, -2},
      {"aitoff oblique", 12, 20, 35, 0, false, 89, -2},
      {"aitoff oblique south", 12, 20, -35, 15, false, 89, -2},
      {"hammer", 13, 0, 0, 0, false, 89, -2},
      {"hammer oblique south", 13, -60, -50, 0, false, 89, -2},
      {"albers", 14, -96, 23, 0, false, 89, -2},
      {"miller", 16, 0, 0, 0, false, 89, -2},
      {"miller oblique", 16, 0, 0, 0, true, 89, -2},
      {"robinson", 17, -150, 0, 0, false, 89, -2},
      {"robinson oblique", 17, 0, 0, 0, true, 89, -2},
      {"lambert conic ellipsoid", 18, -96, 23, 0, false, 85, -2},
      {"goode", 19, 0, 0, 0, false, 89, -2},
      {"goode shifted", 19, 70, 0, 0, false, 89, -2},
  };
  for (const Aspect &a : aspects) {
    JIX_MAP m = aspect_map(a);
    int projected = 0;
    for (double lat = -a.lat_limit; lat <= a.lat_limit; lat += a.lat_limit / 6)
      for (double lon = -177.5; lon < 180; lon += 12.5) {
        if (cos_distance(lon, lat, a.lon0, a.lat0) <= a.near_centre) continue;
        const Result f = forward(m, lon, lat);
        if (!f.ok) {
          EXPECT_TRUE(std::isnan(f.a) && std::isnan(f.b)) << a.name;
          EXPECT_TRUE(std::isnan(m.uv[0]) && std::isnan(m.uv[1])) << a.name;
          continue;
        }
        ++projected;
        const Result back = inverse(m, f.a, f.b);
        ASSERT_EQ(back.ok, 1) << a.name << " at " << lon << ", " << lat;
        EXPECT_NEAR(back.b, lat, a.tolerance) << a.name << " at " << lon << ", " << lat;
        EXPECT_LT(lon_difference(back.a, lon), a.tolerance) << a.name << " at " << lon << ", " << lat;
        EXPECT_GE(back.a, -180) << a.name;
        EXPECT_LE(back.a, 180) << a.name;
      }
    // The grid has 391 points; the azimuthal kernels see a hemisphere or less.
    EXPECT_GT(projected, a.index == 7 ? 20 : a.index == 5 ? 90 : 150) << a.name;
  }
}

TEST_F(MapProjection, RotationTurnsTheResult) {
  for (int index : {1, 3, 8, 12, 17}) {
    JIX_MAP plain = aspect_map({"", index, 10, 30, 0, false, 0, 0});
    JIX_MAP turned = plain;
    set_rotation(turned, 30);
    const Result p = forward(plain, 40, 50), t = forward(turned, 40, 50);
    ASSERT_TRUE(p.ok && t.ok) << index;
    // The conic kernels turn the angle about the apex, the others the plane.
    EXPECT_NEAR(std::hypot(t.a, index == 3 ? plain.p[2] - t.b : t.b),
                std::hypot(p.a, index == 3 ? plain.p[2] - p.b : p.b), 1e-12)
        << index;
    EXPECT_GT(std::hypot(t.a - p.a, t.b - p.b), 1e-3) << index;
  }
}

// ---- Single kernels -------------------------------------------------------------

TEST_F(MapProjection, PointsThatCannotBeProjected) {
  struct Case {
    const char *what;
    int index;
    double lon0, lat0, lon, lat;
    int ok;
    double u, v;  // when projected (NaN: not compared)
  };
  const double nan = std::nan("");
  const Case cases[] = {
      {"stereographic antipode", 1, 20, 40, -160, -40, 0, nan, nan},
      {"stereographic centre", 1, 20, 40, 20, 40, 1, 0, 0},
      {"orthographic beyond the horizon", 2, 0, 0, 90.001, 0, 0, nan, nan},
      {"orthographic on the horizon", 2, 0, 0, 90, 0, 1, 1, 0},
      {"gnomonic at 90 degrees", 5, 0, 0, 90, 0, 0, nan, nan},
      {"mercator north pole", 9, 0, 0, 10, 90, 0, nan, nan},
      {"mercator south pole", 9, 0, 0, 10, -90, 0, nan, nan},
      {"cylindrical north pole", 8, 0, 0, 10, 90, 1, 10 * kD2R, kPi / 2},
      {"cylindrical south pole", 8, 0, 0, 10, -90, 1, 10 * kD2R, -kPi / 2},
      {"latitude 95 is 90", 8, 0, 0, 10, 95, 1, 10 * kD2R, kPi / 2},
      {"latitude -100 is -90", 11, 0, 0, 10, -100, 1, 0, -kPi / 2},
      {"robinson north pole", 17, 0, 0, 180, 90, 1, 1.399, 1.349},
      {"robinson south pole", 17, 0, 0, -90, -90, 1, -1.399 / 2, -1.349},
      {"mollweide north pole", 10, 0, 0, 0, 90, 1, 0, std::sqrt(2.0)},
      {"lambert conic pole", 3, 0, 0, 0, 90, 0, nan, nan},
      {"not a number", 4, 0, 0, nan, 10, 0, nan, nan},
      // The Mollweide iteration stops on a step that is not a number.
      {"mollweide latitude not a number", 10, 0, 0, 10, nan, 0, nan, nan},
  };
  for (const Case &c : cases) {
    JIX_MAP m = aspect_map({"", c.index, c.lon0, c.lat0, 0, false, 0, 0});
    m.a = 2;  // results scale with A
    const Result r = forward(m, c.lon, c.lat);
    EXPECT_EQ(r.ok, c.ok) << c.what;
    if (!c.ok) {
      EXPECT_TRUE(std::isnan(r.a) && std::isnan(r.b)) << c.what;
      EXPECT_TRUE(std::isnan(m.uv[0]) && std::isnan(m.uv[1])) << c.what;
    } else {
      EXPECT_NEAR(r.a, 2 * c.u, 1e-6) << c.what;
      EXPECT_NEAR(r.b, 2 * c.v, 1e-6) << c.what;
    }
  }
  // The orthographic takes the horizon up to cos c = -1e-10, not beyond.
  JIX_MAP ortho = make_map(2);
  EXPECT_EQ(forward(ortho, 90 + 0.5e-10 / kD2R, 0).ok, 1);
  EXPECT_EQ(forward(ortho, 90 + 2e-10 / kD2R, 0).ok, 0);
}

TEST_F(MapProjection, InverseOutsideTheMapFails) {
  struct Case {
    int index;
    double u, v;
  };
  // clang-format off
  const Case cases[] = {{1, 2.1, 0}, {2, 0.8, 0.8},   {4, 0, 2.01},   {5, 2.5, 0}, {6, 3.2, 0},
                        {8, 3.2, 0}, {8, 0, 1.6},     {9, -3.2, 0},   {10, 0, 1.5}, {10, 2.7, 0.5},
                        {11, 3, 1}, {11, 0, 1.6},     {12, 0, 1.58},  {13, 2.9, 0}, {16, 0, 3},
                        {17, 0, 1.35}, {17, 2.7, 0}, {14, 0, -5},
                        // the iteration of the ellipsoidal conic stops
                        {18, std::nan(""), 0}};
  // clang-format on
  for (const Case &c : cases) {
    JIX_MAP m = aspect_map({"", c.index, 0, 0, 0, false, 0, 0});
    const Result r = inverse(m, c.u, c.v);
    EXPECT_EQ(r.ok, 0) << c.index << " at " << c.u << ", " << c.v;
    EXPECT_TRUE(std::isnan(r.a) && std::isnan(r.b)) << c.index;
  }
}

TEST_F(MapProjection, FloatPointsAndTheUvRecord) {
  JIX_MAP m = make_map(8, 0, 0);
  m.a = 3;
  const float in[2] = {90.0f, 45.0f};
  float out[2];
  ASSERT_EQ(jix::JIX_MapProjForwardPoint(in, out, 0, &m), 1);
  EXPECT_FLOAT_EQ(out[0], static_cast<float>(3 * kPi / 2));
  EXPECT_FLOAT_EQ(out[1], static_cast<float>(3 * kPi / 4));
  EXPECT_DOUBLE_EQ(m.uv[0], 3 * kPi / 2);
  float back[2];
  ASSERT_EQ(jix::JIX_MapProjInversePoint(out, back, 0, &m), 1);
  EXPECT_NEAR(back[0], 90, 1e-4);
  EXPECT_NEAR(back[1], 45, 1e-4);
  // Goode (19) does not keep its result in UV.
  JIX_MAP g = make_map(19);
  g.uv[0] = g.uv[1] = 7;
  ASSERT_EQ(forward(g, 10, 10).ok, 1);
  EXPECT_EQ(g.uv[0], 7);
}

TEST_F(MapProjection, AnIndexOutsideTheTableIsRefused) {
  for (int index : {0, 22, -1}) {
    JIX_MAP m = make_map(index);
    EXPECT_EQ(raised_code([&] { forward(m, 0, 0); }), JIX_M_BADARGVAL) << index;
    EXPECT_EQ(raised_code([&] { inverse(m, 0, 0); }), JIX_M_BADARGVAL) << index;
  }
}

TEST_F(MapProjection, DegreesPassStraightThroughWithoutAGctpCode) {
  JIX_MAP m = make_map(20);
  m.simple = 0;
  Result f = forward(m, -170.25, 95);
  ASSERT_EQ(f.ok, 1);
  EXPECT_EQ(f.a, -170.25);
  EXPECT_EQ(f.b, 90);
  Result b = inverse(m, 200, -12.5);
  ASSERT_EQ(b.ok, 1);
  EXPECT_EQ(b.a, -160);
  EXPECT_EQ(b.b, -12.5);
  // A map from 0 to 360 degrees keeps its longitudes in that range.
  m.ll_box[1] = 0;
  m.ll_box[3] = 360;
  f = forward(m, -170.25, 10);
  EXPECT_EQ(f.a, 189.75);
  b = inverse(m, -90, 10);
  EXPECT_EQ(b.a, 270);
  EXPECT_EQ(inverse(m, 10, 10).a, 10);
}

TEST_F(MapProjection, TransverseMercatorMatchesGctp) {
  const double a = 6378137, e2 = 0.0066943799901413165, b = a * std::sqrt(1 - e2), k0 = 0.9996;
  const double lon0 = 9, lat0 = 10;
  JIX_MAP m = make_map(15, lon0, lat0);
  m.a = a;
  m.e2 = e2;
  m.p[0] = k0;
  m.p[1] = e2 / (1 - e2);
  // The meridional distance of the origin comes back in P[4].
  ASSERT_EQ(forward(m, lon0, lat0).ok, 1);
  m.p[3] = m.p[4];
  ASSERT_EQ(tmforint(a, b, k0, lon0 * kD2R, lat0 * kD2R, 0, 0), 0);
  int compared = 0;
  for (double lat = -60; lat <= 60; lat += 7.5)
    for (double lon = lon0 - 30; lon <= lon0 + 30; lon += 5) {
      const Result r = forward(m, lon, lat);
      if (!r.ok) continue;
      ++compared;
      double x = 0, y = 0;
      ASSERT_EQ(tmfor(lon * kD2R, lat * kD2R, &x, &y), 0);
      EXPECT_NEAR(r.a, x, 1e-6) << lon << ", " << lat;
      EXPECT_NEAR(r.b, y, 1e-6) << lon << ", " << lat;
    }
  EXPECT_GT(compared, 100);
  // Back from the map as GCTP goes back, also rotated: the series lose up to
  // 3e-5 degrees at 10 degrees from the central meridian.
  ASSERT_EQ(tminvint(a, b, k0, lon0 * kD2R, lat0 * kD2R, 0, 0), 0);
  for (double rotation : {0.0, 33.0}) {
    set_rotation(m, rotation);
    for (double lat = -75; lat <= 75; lat += 5)
      for (double lon = lon0 - 10; lon <= lon0 + 10; lon += 2.5) {
        const Result r = forward(m, lon, lat);
        if (!r.ok) continue;
        const Result back = inverse(m, r.a, r.b);
        ASSERT_EQ(back.ok, 1) << lon << ", " << lat;
        EXPECT_NEAR(back.a, lon, 5e-5) << lon << ", " << lat << " rotated " << rotation;
        EXPECT_NEAR(back.b, lat, 5e-5) << lon << ", " << lat << " rotated " << rotation;
        if (rotation != 0) continue;
        double glon = 0, glat = 0;
        ASSERT_EQ(tminv(r.a, r.b, &glon, &glat), 0);
        EXPECT_NEAR(back.a, glon / kD2R, 1e-8) << lon << ", " << lat;
        EXPECT_NEAR(back.b, glat / kD2R, 1e-8) << lon << ", " << lat;
      }
  }
  set_rotation(m, 0);
  // More than one semi-major axis from the origin, and the poles, fail.
  EXPECT_EQ(forward(m, lon0 + 80, 0).ok, 0);
  EXPECT_EQ(forward(m, lon0, 90).ok, 0);
  EXPECT_EQ(forward(m, lon0, -90).ok, 0);
}

// ---- Goode's lobes -------------------------------------------------------------

TEST_F(MapProjection, GoodeLobesMeetAtTheirEdges) {
  JIX_MAP m = make_map(19);
  const double band = 0.710987989993 / kD2R;
  // The band of Mollweide lobes starts at its latitude: the sinusoidal and
  // Mollweide formulas meet there.
  const Result at = forward(m, 10, band), below = forward(m, 10, band - 1e-9);
  ASSERT_TRUE(at.ok && below.ok);
  EXPECT_NEAR(at.b, below.b, 1e-8);
  EXPECT_NEAR(at.b, band * kD2R, 1e-9);
  // At the edge between the northern lobes the western lobe holds the point
  // (its central meridian is -100: u = (dlon + 100) cos phi - 100 degrees).
  double edge = -0.698131700798 / kD2R;
  while (edge * kD2R > -0.698131700798) edge = std::nextafter(edge, -180.0);
  const Result w = forward(m, edge, 20);
  ASSERT_EQ(w.ok, 1);
  EXPECT_NEAR(w.a, ((edge + 100) * std::cos(20 * kD2R) - 100) * kD2R, 1e-9);
  // A point in the gap between two southern lobes is off the map.
  const Result east = forward(m, -100 + 1e-6, -60);
  ASSERT_EQ(east.ok, 1);
  EXPECT_EQ(inverse(m, east.a - 0.02, east.b).ok, 0);
  EXPECT_EQ(inverse(m, east.a + 0.02, east.b).ok, 1);
  // Each lobe's interior comes back.
  for (double lon : {-150.0, -120.0, -80.0, -50.0, -10.0, 30.0, 100.0, 160.0})
    for (double lat : {-70.0, -45.0, -20.0, 20.0, 45.0, 70.0}) {
      const Result f = forward(m, lon, lat);
      ASSERT_EQ(f.ok, 1) << lon << ", " << lat;
      const Result back = inverse(m, f.a, f.b);
      ASSERT_EQ(back.ok, 1) << lon << ", " << lat;
      EXPECT_NEAR(back.a, lon, 1e-7);
      EXPECT_NEAR(back.b, lat, 1e-7);
    }
}

// ---- The user-defined projection ---------------------------------------------------------

const char *const kUserProjections =
    "function user_defined_projection, x, y, inverse\n"
    "  if inverse then begin\n"
    "    x = x / 2 & y = y / 3\n"
    "  endif else begin\n"
    "    x = x * 2 & y = y * 3\n"
    "  endelse\n"
    "  return, 1\n"
    "end\n"
    "function half_world, x, y, inverse\n"
    "  if ~inverse && x lt 0 then return, 0\n"
    "  x = x + 1\n"
    "  return, 1\n"
    "end\n";

std::string up_name(const JIX_MAP &m) {
  return m.up_name.slen ? std::string(m.up_name.s, static_cast<size_t>(m.up_name.slen)) : "";
}

TEST_F(MapProjection, UserFunctionProjectsThePoint) {
  jixtest::compile_text_once(kUserProjections);
  JIX_MAP m = make_map(21);
  m.uv[0] = 5;
  Result f = forward(m, 90, 30);
  ASSERT_EQ(f.ok, 1);
  EXPECT_DOUBLE_EQ(f.a, kPi);
  EXPECT_DOUBLE_EQ(f.b, kPi / 2);
  EXPECT_EQ(up_name(m), "USER_DEFINED_PROJECTION");
  EXPECT_EQ(m.uv[0], 5) << "index 21 does not keep UV";
  Result b = inverse(m, kPi, kPi / 2);
  ASSERT_EQ(b.ok, 1);
  EXPECT_DOUBLE_EQ(b.a, 90);
  EXPECT_DOUBLE_EQ(b.b, 30);

  // Another name, written in lower case, is upper-cased in the record; the
  // function's 0 fails the point.
  JIX_StrDelete(&m.up_name, 1);
  JIX_StrStore(&m.up_name, "half_world");
  f = forward(m, 10, 0);
  ASSERT_EQ(f.ok, 1);
  EXPECT_DOUBLE_EQ(f.a, 10 * kD2R + 1);
  EXPECT_EQ(up_name(m), "HALF_WORLD");
  f = forward(m, -10, 0);
  EXPECT_EQ(f.ok, 0);
  EXPECT_TRUE(std::isnan(f.a) && std::isnan(f.b));
  JIX_StrDelete(&m.up_name, 1);
}


// ---- MAP_PROJ_FORWARD and MAP_PROJ_INVERSE -------------------------------------------------

// The DOUBLE data of the main-level variable name.
std::vector<double> doubles_of(const char *name) {
  JIX_VPTR v = JIX_GetVarAddr1(name, 0);
  if (!v || v->type != JIX_TYP_DOUBLE || !(v->flags & JIX_VAR_ARRAY)) return {};
  const double *d = reinterpret_cast<const double *>(v->value.arr->data);
  return std::vector<double>(d, d + v->value.arr->n_elts);
}

// Split over the pool, every slice with its own copy of the record, the
// points come out byte for byte as on one thread, and the record keeps the
// last point's side effects (UV; P[4] of the ellipsoidal transverse
// Mercator) as one thread leaves them.
TEST_F(MapProjection, ThreadedProjectionEqualsOneThread) {
  JIX_ThreadPoolInit(4);
  run("x = randomu(7, 5001) * 360 - 180 & y = randomu(8, 5001) * 170 - 85");
  // The reference cases, and the ellipsoidal transverse Mercator, which
  // writes P[4].
  std::vector<ProjCase> cases(std::begin(kProjCases), std::end(kProjCases));
  ProjCase tm{};
  tm.name = "transverse mercator ellipsoid";
  tm.index = 15;
  tm.lon0 = 9;
  tm.lat0 = 10;
  tm.p[0] = 0.9996;
  tm.e2 = 0.0066943799901413165;
  tm.p[1] = tm.e2 / (1 - tm.e2);
  cases.push_back(tm);
  for (const ProjCase &c : cases) {
    JIX_MAP &m = jix::map_sysv_record();
    m = make_map(c.index, c.lon0, c.lat0);
    std::memcpy(m.p, c.p, sizeof c.p);
    m.e2 = c.e2;
    if (c.index == 15) m.a = 6378137;
    run("a = map_proj_forward(x, y, /tpool_nothread)");
    const double uv[2] = {m.uv[0], m.uv[1]}, p4 = m.p[4];
    run("b = map_proj_forward(x, y, tpool_min_elts=1)");
    std::vector<double> a = doubles_of("A"), b = doubles_of("B");
    ASSERT_EQ(a.size(), 10002u) << c.name;
    ASSERT_EQ(b.size(), a.size()) << c.name;
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(double)), 0) << c.name;
    EXPECT_EQ(std::memcmp(uv, m.uv, sizeof uv), 0) << c.name;
    EXPECT_EQ(std::memcmp(&p4, &m.p[4], sizeof p4), 0) << c.name;
    run("a = map_proj_inverse(b, /tpool_nothread) & b = map_proj_inverse(b, tpool_min_elts=1)");
    a = doubles_of("A");
    b = doubles_of("B");
    ASSERT_EQ(b.size(), a.size()) << c.name;
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(double)), 0) << c.name;
  }
}

// The reference points through the routine, in degrees and in radians, and
// back.
TEST_F(MapProjection, RoutinesMatchTheReferenceProjections) {
  for (const ProjCase &c : kProjCases) {
    JIX_MAP &m = jix::map_sysv_record();
    m = make_map(c.index, c.lon0, c.lat0);
    std::memcpy(m.p, c.p, sizeof c.p);
    m.e2 = c.e2;
    std::string lon = "lon = [", lat = "lat = [";
    for (size_t i = 0; i < c.points.size(); ++i) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "%s%.17gd", i ? ", " : "", c.points[i].lon);
      lon += buf;
      std::snprintf(buf, sizeof buf, "%s%.17gd", i ? ", " : "", c.points[i].lat);
      lat += buf;
    }
    run((lon + "] & " + lat + "]").c_str());
    run("uv = map_proj_forward(lon, lat) & uvr = map_proj_forward(lon * (!dpi / 180), lat * (!dpi / 180), "
        "/radians)");
    run("ll = map_proj_inverse(uv) & llr = map_proj_inverse(uv[0, *], uv[1, *], /radians)");
    const std::vector<double> uv = doubles_of("UV"), uvr = doubles_of("UVR");
    const std::vector<double> ll = doubles_of("LL"), llr = doubles_of("LLR");
    ASSERT_EQ(uv.size(), 2 * c.points.size()) << c.name;
    for (size_t i = 0; i < c.points.size(); ++i) {
      const ProjPoint &pt = c.points[i];
      EXPECT_NEAR(uv[2 * i], pt.u, c.tolerance * (1 + std::fabs(pt.u))) << c.name;
      EXPECT_NEAR(uv[2 * i + 1], pt.v, c.tolerance * (1 + std::fabs(pt.v))) << c.name;
      EXPECT_NEAR(uvr[2 * i], uv[2 * i], 1e-9 * (1 + std::fabs(pt.u))) << c.name;
      EXPECT_NEAR(uvr[2 * i + 1], uv[2 * i + 1], 1e-9 * (1 + std::fabs(pt.v))) << c.name;
      const Result back = inverse(m, uv[2 * i], uv[2 * i + 1]);
      if (!back.ok) continue;
      EXPECT_EQ(ll[2 * i], back.a) << c.name;
      EXPECT_EQ(ll[2 * i + 1], back.b) << c.name;
      EXPECT_NEAR(llr[2 * i], back.a * 0.017453292519943295, 1e-12) << c.name;
    }
  }
}

}  // namespace

namespace {

// The chord point between two points at a fraction, pushed onto the sphere:
// not the arc's (a quarter of the chord from (0, 0) to (90, 0) is at
// atan(1/3)).
TEST(MapGreatCircle, ChordPointsOnTheSphere) {
  struct Case {
    double p0[2], p1[2], f, lon, lat;
  } cases[] = {
      {{0, 0}, {90, 0}, 0.5, 45, 0},
      {{0, 0}, {0, 90}, 0.5, 0, 45},
      {{0, 0}, {90, 0}, 0.25, 18.434948822922010, 0},
      {{10, 20}, {30, 40}, 0, 10, 20},
      {{10, 20}, {30, 40}, 1, 30, 40},
      {{170, 0}, {-170, 0}, 0.5, 180, 0},
      {{0, 0}, {180, 0}, 0.5, 0, 0},  // the chord's middle is the centre: it stays
  };
  for (const Case &c : cases) {
    double out[2];
    JIX_MapGreatCircleInterp(c.p0, c.p1, c.f, out, 1);
    EXPECT_NEAR(std::fabs(jix::angle_wrap(out[0] - c.lon, 180)), 0, 1e-12) << c.f;
    EXPECT_NEAR(out[1], c.lat, 1e-12) << c.f;
    // Float points, written over the first.
    float f0[2] = {static_cast<float>(c.p0[0]), static_cast<float>(c.p0[1])};
    const float f1[2] = {static_cast<float>(c.p1[0]), static_cast<float>(c.p1[1])};
    JIX_MapGreatCircleInterp(f0, f1, c.f, f0, 0);
    EXPECT_NEAR(std::fabs(jix::angle_wrap(f0[0] - c.lon, 180)), 0, 1e-4);
    EXPECT_NEAR(f0[1], c.lat, 1e-4);
  }
}

}  // namespace
