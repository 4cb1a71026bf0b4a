// The contour computation on a contour instance without an object, as
// ISOCONTOUR drives it: the instance layout, the triangle operations, the
// isoline tracers, and the engine against matplotlib's triangle contouring
// (contour_reference.py), with the release of the level array.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "export/jix_gcontour.h"
#include "jix_export.h"
#include "support/statements.hpp"

namespace {

struct RefCase {
  const char *name;
  int nx, ny;
  std::vector<double> z;
  std::vector<double> x, y;  // a separate geometry, or empty
  bool has_conn;
  std::vector<JIX_LONG> conn;
  std::vector<double> levels;
  double minval, maxval;
  std::vector<std::vector<std::vector<double>>> lines;  // per level, polylines of (x, y)
  std::vector<double> band_area;                        // per pair of consecutive levels
};

#include "contour_reference_table.inc"

using Point = std::array<double, 3>;
using Polyline = std::vector<Point>;

// A pointer heap variable of our own (automatic counting off) over a copy
// of values, FLOAT or DOUBLE.
JIX_HVID keep_array(const std::vector<double> &values, std::vector<JIX_MEMINT> dims, bool dbl) {
  JIX_VPTR v = nullptr;
  char *data = JIX_MakeTempArray(dbl ? JIX_TYP_DOUBLE : JIX_TYP_FLOAT, static_cast<int>(dims.size()), dims.data(),
                                 JIX_ARR_FILL_ZERO, &v);
  for (size_t i = 0; i < values.size(); ++i) {
    if (dbl) {
      reinterpret_cast<double *>(data)[i] = values[i];
    } else {
      reinterpret_cast<float *>(data)[i] = static_cast<float>(values[i]);
    }
  }
  JIX_HEAPVAR *hv = JIX_HeapVarNew(JIX_TYP_PTR, v, JIX_HEAPVAR_NEW_NOAUTO | JIX_HEAPVAR_NEW_STEAL, MSG_LONGJMP);
  JIX_Deltmp(v);
  return hv->hvid;
}

JIX_HVID keep_longs(const std::vector<JIX_LONG> &values) {
  JIX_VPTR v = nullptr;
  char *data = JIX_MakeTempVector(JIX_TYP_LONG, static_cast<JIX_MEMINT>(values.size()), JIX_ARR_FILL_ZERO, &v);
  std::copy(values.begin(), values.end(), reinterpret_cast<JIX_LONG *>(data));
  JIX_HEAPVAR *hv = JIX_HeapVarNew(JIX_TYP_PTR, v, JIX_HEAPVAR_NEW_NOAUTO | JIX_HEAPVAR_NEW_STEAL, MSG_LONGJMP);
  JIX_Deltmp(v);
  return hv->hvid;
}

// A zeroed instance with the defaults of a new contour, its heap variables
// and level array released at the end.
struct Contour {
  JIX_GR_CONTOUR_DATA c{};
  Contour() {
    c.version = JIX_CONTOUR_VERSION;
    c.anisotropy[0] = c.anisotropy[1] = c.anisotropy[2] = 1;
    c.data_format = c.geom_format = -1;
    c.nlevels = 6;
    c.maxval = DBL_MAX;
    c.minval = -DBL_MAX;
    c.tickinterval = c.ticklen = 0.2;
    c.shaderange[1] = 255;
  }
  ~Contour() {
    EXPECT_EQ(JIX_igContourFreeLevels(&c, MSG_INFO, nullptr), 1);
    for (JIX_HVID *id : {&c.data, &c.geom, &c.polygons, &c.c_value})
      if (*id && JIX_HeapVarHashFind(*id)) JIX_HeapVarDelete(*id, nullptr, 0);
  }
  void grid(int nx, int ny, const std::vector<double> &z, bool dbl = false) {
    c.data = keep_array(z, {nx, ny}, dbl);
    c.data_format = 2;
    c.precisiondata = dbl;
  }
  void values(const std::vector<double> &z, bool dbl = false) {
    c.data = keep_array(z, {static_cast<JIX_MEMINT>(z.size())}, dbl);
    c.data_format = 1;
    c.precisiondata = dbl;
  }
  // A geometry of (x, y, z) triples: [3, n] or [3, nx, ny].
  void geom(const std::vector<double> &xyz, std::vector<JIX_MEMINT> dims, bool dbl = false) {
    c.geom = keep_array(xyz, dims, dbl);
    c.geom_format = dims.size() == 3 ? 4 : 3;
    c.precisiongeom = dbl;
  }
  void polygons(const std::vector<JIX_LONG> &list) { c.polygons = keep_longs(list); }
  void levels(const std::vector<double> &values) {
    c.c_value = keep_array(values, {static_cast<JIX_MEMINT>(values.size())}, true);
    c.contourflags |= JIX_CONTOUR_F_C_VALUE;
    c.nlevels = static_cast<JIX_LONG>(values.size());
  }
  // The reader's rule; true when the contour is not empty.
  bool compute() {
    // Without an object the engine makes a new array, which the caller owns.
    EXPECT_EQ(JIX_igContourFreeLevels(&c, MSG_INFO, nullptr), 1);
    c.contourflags |= JIX_CONTOUR_F_LEVELS_STALE;
    return JIX_igContourEnsure(nullptr, &c, MSG_LONGJMP, nullptr) != 0;
  }
  JIX_GR_CONTOUR_LEVEL &level(int k) { return JIX_igContourLevels(&c)[k]; }
  int records() const { return (c.contourflags & JIX_CONTOUR_F_FILL) ? c.nlevels - 1 : c.nlevels; }
  Point vertex(const JIX_GR_CONTOUR_LEVEL &l, JIX_LONG i) const {
    Point p;
    for (int k = 0; k < 3; ++k)
      p[static_cast<size_t>(k)] = c.precisiongraph ? static_cast<const double *>(l.vertices)[3 * i + k]
                                                   : static_cast<const float *>(l.vertices)[3 * i + k];
    return p;
  }
  // The groups of level k as point lists.
  std::vector<Polyline> lines(int k) {
    const JIX_GR_CONTOUR_LEVEL &l = level(k);
    std::vector<Polyline> out;
    for (JIX_LONG at = 0; at < l.conn_length; at += l.connectivity[at] + 1) {
      Polyline p;
      for (JIX_LONG j = 1; j <= l.connectivity[at]; ++j) p.push_back(vertex(l, l.connectivity[at + j]));
      out.push_back(p);
    }
    return out;
  }
};

class GrContour : public jixtest::StatementTest {};

double signed_area(const Polyline &p) {
  double a = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const Point &u = p[i], &w = p[(i + 1) % p.size()];
    a += u[0] * w[1] - w[0] * u[1];
  }
  return a / 2;
}

bool near(const Point &a, const Point &b, double tol) {
  return std::fabs(a[0] - b[0]) < tol && std::fabs(a[1] - b[1]) < tol;
}

// True when ours equals ref as a point sequence up to start point (closed
// lines) and direction.
bool same_line(const Polyline &ours, const Polyline &ref, double tol) {
  if (ours.size() != ref.size() || ours.empty()) return false;
  const size_t n = ours.size();
  const bool closed = n > 2 && near(ref.front(), ref.back(), tol);
  const size_t m = closed ? n - 1 : n;
  for (int dir : {1, -1}) {
    for (size_t shift = 0; shift < (closed ? m : 1); ++shift) {
      bool ok = true;
      for (size_t i = 0; i < m && ok; ++i) {
        const size_t j = dir > 0 ? (i + shift) % m : (closed ? (shift + m - i) % m : m - 1 - i);
        ok = near(ours[j], ref[i], tol);
      }
      if (ok) return true;
    }
  }
  return false;
}

std::vector<Polyline> ref_lines(const std::vector<std::vector<double>> &level) {
  std::vector<Polyline> out;
  for (const std::vector<double> &flat : level) {
    Polyline p;
    for (size_t i = 0; i + 1 < flat.size(); i += 2) p.push_back({flat[i], flat[i + 1], 0});
    out.push_back(p);
  }
  return out;
}

// The undirected segments of a set of polylines.
std::vector<std::array<Point, 2>> segments(const std::vector<Polyline> &lines) {
  std::vector<std::array<Point, 2>> out;
  for (const Polyline &p : lines)
    for (size_t i = 0; i + 1 < p.size(); ++i) out.push_back({p[i], p[i + 1]});
  return out;
}

void load(Contour &k, const RefCase &rc) {
  const size_t n = rc.z.size();
  if (rc.ny > 1) {
    k.grid(rc.nx, rc.ny, rc.z);
  } else {
    k.values(rc.z);
  }
  if (!rc.x.empty()) {
    std::vector<double> xyz(3 * n);
    for (size_t i = 0; i < n; ++i) {
      xyz[3 * i] = rc.x[i];
      xyz[3 * i + 1] = rc.y[i];
      xyz[3 * i + 2] = rc.z[i];
    }
    if (rc.ny > 1) {
      k.geom(xyz, {3, rc.nx, rc.ny});
    } else {
      k.geom(xyz, {3, static_cast<JIX_MEMINT>(n)});
    }
  }
  if (rc.has_conn) k.polygons(rc.conn);
  k.levels(rc.levels);
  k.c.minval = rc.minval;
  k.c.maxval = rc.maxval;
  k.c.contourflags |= JIX_CONTOUR_F_MIN_VALUE | JIX_CONTOUR_F_MAX_VALUE;
}

// The piecewise-linear interpolant of a grid on the engine's triangles.
double grid_interp(const RefCase &rc, double x, double y) {
  const int p = static_cast<int>(std::floor(x)), i = static_cast<int>(std::floor(y));
  if (p < 0 || i < 0 || p >= rc.nx - 1 || i >= rc.ny - 1) return NAN;
  const double u = x - p, w = y - i;
  auto z = [&rc](int col, int row) {
    const double v = rc.z[static_cast<size_t>(row * rc.nx + col)];
    return v >= rc.minval && v <= rc.maxval ? v : NAN;
  };
  if (u + w <= 1) return z(p, i) + u * (z(p + 1, i) - z(p, i)) + w * (z(p, i + 1) - z(p, i));
  return z(p + 1, i + 1) + (1 - u) * (z(p, i + 1) - z(p + 1, i + 1)) + (1 - w) * (z(p + 1, i) - z(p + 1, i + 1));
}

// ---- Instance layout -----------------------------------------------------------

TEST_F(GrContour, InstanceStructMatchesTheClassDefinition) {
  JIX_STRUCT_DEF *sdef = JIX_StructGetNamedDefByStr("JIXGRCONTOUR");
  ASSERT_NE(sdef, nullptr);
  const JIX_MEMINT top = JIX_StructTagInfoByName(sdef, "JIXGRCONTOUR_TOP", MSG_SUPPRESS, nullptr);
  ASSERT_GE(top, 0);
  const struct {
    const char *tag;
    size_t offset;
  } tags[] = {
      {"JIXGRCONTOURVERSION", offsetof(JIX_GR_CONTOUR_DATA, version)},
      {"AM_PM", offsetof(JIX_GR_CONTOUR_DATA, am_pm)},
      {"ANISOTROPY", offsetof(JIX_GR_CONTOUR_DATA, anisotropy)},
      {"DATA", offsetof(JIX_GR_CONTOUR_DATA, data)},
      {"DAYS_OF_WEEK", offsetof(JIX_GR_CONTOUR_DATA, days_of_week)},
      {"GEOM", offsetof(JIX_GR_CONTOUR_DATA, geom)},
      {"CONTOURFLAGS", offsetof(JIX_GR_CONTOUR_DATA, contourflags)},
      {"C_VALUE", offsetof(JIX_GR_CONTOUR_DATA, c_value)},
      {"LABEL_FONT", offsetof(JIX_GR_CONTOUR_DATA, label_font)},
      {"LABEL_THRESHOLD", offsetof(JIX_GR_CONTOUR_DATA, label_threshold)},
      {"LABEL_UNIT_CODE", offsetof(JIX_GR_CONTOUR_DATA, label_unit_code)},
      {"MAXVAL", offsetof(JIX_GR_CONTOUR_DATA, maxval)},
      {"MONTHS", offsetof(JIX_GR_CONTOUR_DATA, months)},
      {"NLEVELS", offsetof(JIX_GR_CONTOUR_DATA, nlevels)},
      {"SHADERANGE", offsetof(JIX_GR_CONTOUR_DATA, shaderange)},
      {"TICKINTERVAL", offsetof(JIX_GR_CONTOUR_DATA, tickinterval)},
      {"PRECISIONGRAPH", offsetof(JIX_GR_CONTOUR_DATA, precisiongraph)},
      {"LEVELINFO", offsetof(JIX_GR_CONTOUR_DATA, levelinfo)},
      {"MAPINFO", offsetof(JIX_GR_CONTOUR_DATA, mapinfo)},
      {"JIXGRCONTOUR_BOTTOM", offsetof(JIX_GR_CONTOUR_DATA, bottom)},
  };
  for (const auto &t : tags)
    EXPECT_EQ(JIX_StructTagInfoByName(sdef, t.tag, MSG_SUPPRESS, nullptr) - top, static_cast<JIX_MEMINT>(t.offset))
        << t.tag;
}

// ---- Triangle geometry ---------------------------------------------------------

TEST_F(GrContour, EdgeCrossingRule) {
  const struct {
    double a, b, c;
    JIX_LONG p0, p1;
    int crosses;
    double fraction;
    JIX_LONG q0, q1;  // the pair afterwards
  } cases[] = {
      {0, 4, 1, 3, 7, 1, 0.25, 3, 7},  {0, 4, 1, 7, 3, 1, 0.75, 3, 7},  // measured from the lower-numbered vertex
      {2, 4, 2, 0, 1, 0, 0, 0, 1},                                      // a value equal to the level is above it
      {1, 4, 4, 0, 1, 1, 1.0, 0, 1},   {4, 1, 4, 0, 1, 1, 0.0, 0, 1},        {1, 1, 1, 0, 1, 0, 0, 0, 1},
      {0, NAN, 0.5, 0, 1, 0, 0, 0, 1}, {0, INFINITY, 0.5, 0, 1, 0, 0, 0, 1}, {0, 1, NAN, 0, 1, 0, 0, 0, 1},
  };
  for (const auto &k : cases) {
    JIX_LONG pair[2] = {k.p0, k.p1};
    double f = -5;
    EXPECT_EQ(JIX_igContourEdgeCross(k.a, k.b, k.c, &f, pair), k.crosses) << k.a << " " << k.b << " " << k.c;
    if (k.crosses) {
      EXPECT_DOUBLE_EQ(f, k.fraction);
    }
    EXPECT_EQ(pair[0], k.q0);
    EXPECT_EQ(pair[1], k.q1);
  }
}

TEST_F(GrContour, LineTrianglesShareAndLinkTheirCrossings) {
  JIX_GR_CONTOUR_LEVEL r{};
  const int ok[3] = {1, 1, 1};
  // Two triangles sharing the edge (1, 2), the level crossing it.
  const double v1[3] = {0, 2, 0}, v2[3] = {2, 0, 0};
  const JIX_LONG t1[3] = {0, 1, 2}, t2[3] = {1, 2, 3};
  ASSERT_EQ(JIX_igContourLineTriangle(v1, t1, ok, 1.0, &r), 1);
  ASSERT_EQ(JIX_igContourLineTriangle(v2, t2, ok, 1.0, &r), 1);
  // Crossings: (0,1), (1,2) from the first; (1,2) shared, (1,3) from the second.
  ASSERT_EQ(r.raw_count, 3);
  // The shared crossing was stored first (the second of the first segment).
  EXPECT_EQ(r.vertex_sources[0].first, 1);
  EXPECT_EQ(r.vertex_sources[0].second, 2);
  EXPECT_DOUBLE_EQ(r.vertex_sources[0].fraction, 0.5);
  EXPECT_EQ(r.adjacency[0].count, 2);
  // The chain 1 - 0 - 2 has its lowest-numbered vertex inside: two polylines
  // that both begin there.
  JIX_igContourJoinSegments(&r);
  const std::vector<JIX_LONG> got(r.connectivity, r.connectivity + r.conn_length);
  EXPECT_EQ(got, (std::vector<JIX_LONG>{2, 0, 1, 2, 0, 2}));
  // An invalid corner yields nothing.
  JIX_GR_CONTOUR_LEVEL e{};
  const int bad[3] = {1, 0, 1};
  ASSERT_EQ(JIX_igContourLineTriangle(v1, t1, bad, 1.0, &e), 1);
  EXPECT_EQ(e.raw_count, 0);
  JIX_GR_CONTOUR_DATA c{};
  c.nlevels = 2;
  auto *levels = static_cast<JIX_GR_CONTOUR_LEVEL *>(JIX_MemAlloc(2 * sizeof r, "test", MSG_LONGJMP));
  levels[0] = r;
  levels[1] = e;
  c.levelinfo = static_cast<JIX_LONG64>(reinterpret_cast<uintptr_t>(levels));
  EXPECT_EQ(JIX_igContourFreeLevels(&c, MSG_INFO, nullptr), 1);
  EXPECT_EQ(c.levelinfo, 0);
}

// The band polygon of one triangle as (first, second, fraction) records.
std::vector<JIX_GR_CONTOUR_VERTEX> band(JIX_GR_CONTOUR_LEVEL &r, const double v[3], const JIX_LONG t[3], double lo,
                                        double hi) {
  const int ok[3] = {1, 1, 1};
  const JIX_LONG start = r.conn_length;
  EXPECT_EQ(JIX_igContourBandTriangle(v, t, ok, lo, hi, &r), 1);
  std::vector<JIX_GR_CONTOUR_VERTEX> out;
  if (r.conn_length > start)
    for (JIX_LONG j = 1; j <= r.connectivity[start]; ++j) out.push_back(r.vertex_sources[r.connectivity[start + j]]);
  return out;
}

void free_record(JIX_GR_CONTOUR_LEVEL &r) {
  JIX_MemFreeQuiet(r.vertex_sources);
  JIX_MemFreeQuiet(r.sorted_vertices);
  JIX_MemFreeQuiet(r.connectivity);
  r = JIX_GR_CONTOUR_LEVEL{};
}

TEST_F(GrContour, BandPolygonsOfATriangle) {
  const JIX_LONG t[3] = {0, 1, 2};
  struct Case {
    double v[3];
    double lo, hi;
    std::vector<std::array<double, 3>> expect;  // first, second, fraction
  } cases[] = {
      // Inside the band: the triangle itself.
      {{1, 2, 3}, 0, 4, {{0, 0, 0}, {1, 1, 0}, {2, 2, 0}}},
      // Entirely below or above: nothing.
      {{1, 2, 3}, 5, 6, {}},
      {{1, 2, 3}, -3, 0.5, {}},
      // Flat at L: left out of the band above, filled in the band below.
      {{2, 2, 2}, 2, 3, {}},
      {{2, 2, 2}, 1, 2, {{0, 0, 0}, {1, 1, 0}, {2, 2, 0}}},
      // A corner equal to a level belongs to the band, its edges have no
      // crossing of that level.
      {{1, 3, 3}, 1, 2, {{0, 0, 0}, {0, 1, 0.5}, {0, 2, 0.5}}},
      // The edge (0, 1) crossed by both levels: listed in traversal order.
      {{0, 4, 0}, 1, 3, {{0, 1, 0.25}, {0, 1, 0.75}, {1, 2, 0.25}, {1, 2, 0.75}}},
      {{4, 0, 4}, 1, 3, {{0, 1, 0.25}, {0, 1, 0.75}, {1, 2, 0.25}, {1, 2, 0.75}}},
  };
  for (const Case &k : cases) {
    JIX_GR_CONTOUR_LEVEL r{};
    const std::vector<JIX_GR_CONTOUR_VERTEX> got = band(r, k.v, t, k.lo, k.hi);
    ASSERT_EQ(got.size(), k.expect.size()) << k.v[0] << k.v[1] << k.v[2] << " in " << k.lo << ".." << k.hi;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].first, k.expect[i][0]) << i;
      EXPECT_EQ(got[i].second, k.expect[i][1]) << i;
      EXPECT_NEAR(got[i].fraction, k.expect[i][2], 1e-15) << i;
    }
    free_record(r);
  }
  // Traversal order on a reversed edge: from vertex 1 down to vertex 0 the
  // fractions (measured from vertex 0) decrease.
  {
    JIX_GR_CONTOUR_LEVEL r{};
    const double v[3] = {0, 4, 4};
    const JIX_LONG tt[3] = {1, 0, 2};  // edges (1,0), (0,2), (2,1)
    const std::vector<JIX_GR_CONTOUR_VERTEX> got = band(r, v, tt, 1, 3);
    ASSERT_GE(got.size(), 2u);
    // Corner 1 (value 0) is outside; the edge from it to vertex 0 (value 4)
    // carries L then U.
    EXPECT_EQ(got[0].first, 0);
    EXPECT_EQ(got[0].second, 1);
    EXPECT_DOUBLE_EQ(got[0].fraction, 0.75);
    EXPECT_DOUBLE_EQ(got[1].fraction, 0.25);
    free_record(r);
  }
  // Two triangles sharing an edge share its crossings and corners.
  {
    JIX_GR_CONTOUR_LEVEL r{};
    const double a[3] = {0, 4, 0}, b[3] = {4, 0, 4};
    const JIX_LONG ta[3] = {0, 1, 2}, tb[3] = {1, 2, 3};
    band(r, a, ta, 1, 3);
    const JIX_LONG after_first = r.raw_count;
    band(r, b, tb, 1, 3);
    // The second adds only the two crossings of edge (2, 3).
    EXPECT_EQ(after_first, 4);
    EXPECT_EQ(r.raw_count, 6);
    free_record(r);
  }
}

TEST_F(GrContour, VertexStoreNormalisesKeysAndGrows) {
  JIX_GR_CONTOUR_LEVEL r{};
  JIX_LONG n = -1, m = -1;
  const JIX_GR_CONTOUR_VERTEX a = {5, 2, 0.25}, b = {2, 5, 0.75};
  ASSERT_EQ(JIX_igContourAddVertex(&r, &a, &n), 1);
  ASSERT_EQ(JIX_igContourAddVertex(&r, &b, &m), 1);
  EXPECT_EQ(n, m);
  EXPECT_EQ(r.vertex_sources[n].first, 2);
  // Past the first capacity the numbering stays the creation order.
  for (JIX_LONG i = 0; i < 3000; ++i) {
    const JIX_GR_CONTOUR_VERTEX k = {3000 - i, 3001 - i, 0.5};
    ASSERT_EQ(JIX_igContourAddVertex(&r, &k, &n), 1);
    ASSERT_EQ(n, i + 1);
  }
  EXPECT_EQ(r.allocated, 4096);
  for (JIX_LONG i = 1; i < r.raw_count; ++i) {
    const JIX_GR_CONTOUR_VERTEX &p = r.vertex_sources[r.sorted_vertices[i - 1]];
    const JIX_GR_CONTOUR_VERTEX &q = r.vertex_sources[r.sorted_vertices[i]];
    ASSERT_TRUE(p.first < q.first || (p.first == q.first && p.second <= q.second)) << i;
  }
  free_record(r);
}

// ---- Isoline tracing -----------------------------------------------------------

TEST_F(GrContour, CrossingOrderTolerance) {
  const JIX_GR_CONTOUR_VERTEX a = {1, 2, 0.5};
  const struct {
    JIX_GR_CONTOUR_VERTEX b;
    int expect;
  } cases[] = {
      {{1, 2, 0.5009}, 0}, {{1, 2, 0.4991}, 0}, {{1, 2, 0.5011}, -1}, {{1, 2, 0.4989}, 1},
      {{1, 2, -1.0}, 1},   {{1, 3, 0.5}, -1},   {{0, 9, 0.5}, 1},
  };
  for (const auto &k : cases) EXPECT_EQ(JIX_igContourCrossingCompare(&a, &k.b), k.expect) << k.b.fraction;
}

TEST_F(GrContour, ClosedIsolineAroundAPeakRunsCounterClockwise) {
  Contour k;
  std::vector<double> z(25, 0.0);
  z[12] = 4;  // the centre of a 5 x 5 grid
  k.grid(5, 5, z);
  k.levels({1.0});
  ASSERT_TRUE(k.compute());
  const std::vector<Polyline> lines = k.lines(0);
  ASSERT_EQ(lines.size(), 1u);
  const Polyline &p = lines[0];
  ASSERT_GE(p.size(), 5u);
  EXPECT_TRUE(near(p.front(), p.back(), 1e-7));
  EXPECT_GT(signed_area(p), 0);
  // A pit gives the clockwise ring.
  Contour pit;
  for (double &v : z) v = 4 - v;
  pit.grid(5, 5, z);
  pit.levels({1.0});
  ASSERT_TRUE(pit.compute());
  ASSERT_EQ(pit.lines(0).size(), 1u);
  EXPECT_LT(signed_area(pit.lines(0)[0]), 0);
}

TEST_F(GrContour, BorderToBorderIsolineIsOnePolyline) {
  // A ramp along x: the level crosses every row once.
  Contour k;
  std::vector<double> z;
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 5; ++col) z.push_back(col + 0.1 * row);
  k.grid(5, 4, z);
  k.levels({2.5});
  ASSERT_TRUE(k.compute());
  const std::vector<Polyline> lines = k.lines(0);
  ASSERT_EQ(lines.size(), 1u);
  const Polyline &p = lines[0];
  EXPECT_NEAR(std::min(p.front()[1], p.back()[1]), 0, 1e-6);
  EXPECT_NEAR(std::max(p.front()[1], p.back()[1]), 3, 1e-6);
  // Lower values (smaller x) on the right: the line runs downwards.
  EXPECT_GT(p.front()[1], p.back()[1]);
}

TEST_F(GrContour, LevelThroughAGridVertexGivesItOnce) {
  Contour k;
  // Column 2 holds the level exactly.
  std::vector<double> z;
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 5; ++col) z.push_back(col);
  k.grid(5, 3, z);
  k.levels({2.0});
  ASSERT_TRUE(k.compute());
  const std::vector<Polyline> lines = k.lines(0);
  ASSERT_EQ(lines.size(), 1u);
  const Polyline &p = lines[0];
  for (size_t i = 1; i < p.size(); ++i) EXPECT_FALSE(near(p[i - 1], p[i], 1e-9)) << i;
  for (const Point &q : p) EXPECT_NEAR(q[0], 2, 1e-6);
}

TEST_F(GrContour, DeadEndAndEmptyLevels) {
  // A crossing between two NaN-surrounded vertices: the collected edge has
  // valid ends but neither triangle beside it can be left.
  Contour k;
  const double n = NAN;
  k.grid(3, 3, {n, n, n, 0, 2, n, n, n, n});
  k.levels({1.0, 5.0});
  ASSERT_TRUE(k.compute());
  EXPECT_EQ(k.level(0).conn_length, 0);
  EXPECT_EQ(k.level(0).n_polylines, 0);
  EXPECT_EQ(k.level(1).raw_count, 0);
  EXPECT_EQ(k.level(1).n_vertices, 0);
  EXPECT_EQ(k.level(1).conn_length, 0);
}

TEST_F(GrContour, JoiningRingsAndChains) {
  // Vertex adjacency built by hand: a ring 0-1-2-0, and a chain 5-3-4 whose
  // lowest-numbered vertex 3 is inside it.
  JIX_GR_CONTOUR_LEVEL r{};
  r.raw_count = 6;
  r.allocated = 6;
  r.adjacency = static_cast<JIX_GR_CONTOUR_ADJ *>(JIX_MemAlloc(6 * sizeof(JIX_GR_CONTOUR_ADJ), "test", MSG_LONGJMP));
  const JIX_GR_CONTOUR_ADJ adj[6] = {{{1, 2}, 2}, {{0, 2}, 2}, {{1, 0}, 2}, {{5, 4}, 2}, {{3, 0}, 1}, {{3, 0}, 1}};
  std::copy(adj, adj + 6, r.adjacency);
  JIX_igContourJoinSegments(&r);
  const std::vector<JIX_LONG> got(r.connectivity, r.connectivity + r.conn_length);
  EXPECT_EQ(got, (std::vector<JIX_LONG>{4, 0, 1, 2, 0, 2, 3, 5, 2, 3, 4}));
  JIX_MemFreeQuiet(r.adjacency);
  JIX_MemFreeQuiet(r.connectivity);
}

// ---- The engine against the references ---------------------------------------

TEST_F(GrContour, IsolinesAgainstReference) {
  for (const RefCase &rc : kRefCases) {
    SCOPED_TRACE(rc.name);
    Contour k;
    load(k, rc);
    ASSERT_TRUE(k.compute());
    ASSERT_EQ(k.c.nlevels, static_cast<JIX_LONG>(rc.levels.size()));
    const bool grid = rc.ny > 1;
    for (size_t lv = 0; lv < rc.levels.size(); ++lv) {
      SCOPED_TRACE(rc.levels[lv]);
      EXPECT_EQ(k.level(static_cast<int>(lv)).value, rc.levels[lv]);
      const std::vector<Polyline> ours = k.lines(static_cast<int>(lv));
      const std::vector<Polyline> ref = ref_lines(rc.lines[lv]);
      // Range cuts and NaN coordinates are not seen by the grid walk.
      const bool cut = rc.minval > -DBL_MAX || rc.maxval < DBL_MAX || !rc.x.empty();
      if (grid && !cut) {
        // Whole polylines, each matched once.
        ASSERT_EQ(ours.size(), ref.size());
        std::vector<bool> used(ours.size(), false);
        for (const Polyline &r : ref) {
          bool found = false;
          for (size_t i = 0; i < ours.size() && !found; ++i)
            if (!used[i] && same_line(ours[i], r, 1e-4)) used[i] = found = true;
          EXPECT_TRUE(found) << "reference polyline of " << r.size() << " points unmatched";
        }
      } else {
        // Irregular polylines are not oriented and may split: segments. The
        // grid walk asks only for finite values, so a line may bridge a pair
        // of triangles that MIN_VALUE or MAX_VALUE cut: every reference
        // segment is one of ours.
        std::vector<std::array<Point, 2>> a = segments(ours), b = segments(ref);
        if (cut) {
          ASSERT_GE(a.size(), b.size());
        } else {
          ASSERT_EQ(a.size(), b.size());
        }
        std::vector<bool> used(a.size(), false);
        for (const auto &s : b) {
          bool found = false;
          for (size_t i = 0; i < a.size() && !found; ++i) {
            if (used[i] && !cut) continue;
            if ((near(a[i][0], s[0], 1e-4) && near(a[i][1], s[1], 1e-4)) ||
                (near(a[i][0], s[1], 1e-4) && near(a[i][1], s[0], 1e-4)))
              used[i] = found = true;
          }
          EXPECT_TRUE(found) << s[0][0] << "," << s[0][1] << " - " << s[1][0] << "," << s[1][1];
        }
      }
    }
  }
}

TEST_F(GrContour, GridIsolinesHaveLowerValuesOnTheirRight) {
  for (const RefCase &rc : kRefCases) {
    if (rc.ny < 2 || !rc.x.empty()) continue;
    SCOPED_TRACE(rc.name);
    Contour k;
    load(k, rc);
    ASSERT_TRUE(k.compute());
    int checked = 0;
    for (int lv = 0; lv < k.c.nlevels; ++lv) {
      const double c = rc.levels[static_cast<size_t>(lv)];
      for (const Polyline &p : k.lines(lv)) {
        for (size_t i = 0; i + 1 < p.size(); ++i) {
          const double dx = p[i + 1][0] - p[i][0], dy = p[i + 1][1] - p[i][1];
          const double len = std::hypot(dx, dy);
          if (len < 1e-3) continue;
          const double mx = (p[i][0] + p[i + 1][0]) / 2, my = (p[i][1] + p[i + 1][1]) / 2;
          const double e = 1e-4 / len;
          const double right = grid_interp(rc, mx + dy * e, my - dx * e);
          const double left = grid_interp(rc, mx - dy * e, my + dx * e);
          if (std::isnan(right) || std::isnan(left)) continue;
          EXPECT_LT(right, c) << "segment " << i;
          EXPECT_GT(left, c) << "segment " << i;
          ++checked;
        }
      }
    }
    EXPECT_GT(checked, 20);
  }
}

TEST_F(GrContour, BandAreasAgainstReference) {
  for (const RefCase &rc : kRefCases) {
    SCOPED_TRACE(rc.name);
    Contour k;
    load(k, rc);
    k.c.contourflags |= JIX_CONTOUR_F_FILL;
    ASSERT_TRUE(k.compute());
    ASSERT_EQ(k.records(), static_cast<int>(rc.band_area.size()));
    for (int b = 0; b < k.records(); ++b) {
      double area = 0;
      for (const Polyline &p : k.lines(b)) {
        ASSERT_GE(p.size(), 3u);
        const double a = signed_area(p);
        // Band polygons run clockwise in the grid frame (a sheared geometry
        // keeps the orientation).
        if (rc.ny > 1) {
          EXPECT_LE(a, 1e-12);
        }
        area += std::fabs(a);
      }
      EXPECT_NEAR(area, rc.band_area[static_cast<size_t>(b)], 1e-4 * (1 + rc.band_area[static_cast<size_t>(b)]))
          << "band " << b;
    }
  }
}

// ---- Level choice and engine edge cases ---------------------------------------

TEST_F(GrContour, AutomaticLevels) {
  std::vector<double> z;
  for (int i = 0; i <= 10; ++i) z.push_back(i);
  const struct {
    bool n_levels;
    JIX_LONG nlevels;
    std::vector<double> expect;
  } cases[] = {
      {false, 6, {0, 2, 4, 6, 8, 10}},
      {true, 3, {0, 5, 10}},
  };
  for (const auto &t : cases) {
    Contour k;
    k.grid(11, 1, z);
    k.c.minval = 0;
    k.c.maxval = 10;
    k.c.nlevels = t.nlevels;
    if (t.n_levels) k.c.contourflags |= JIX_CONTOUR_F_N_LEVELS;
    k.compute();
    ASSERT_EQ(k.c.nlevels, static_cast<JIX_LONG>(t.expect.size()));
    JIX_VPTR cv = &JIX_HeapVarHashFind(k.c.c_value)->var;
    ASSERT_EQ(cv->type, JIX_TYP_DOUBLE);
    const double *got = reinterpret_cast<const double *>(cv->value.arr->data);
    for (size_t i = 0; i < t.expect.size(); ++i) EXPECT_NEAR(got[i], t.expect[i], 1e-12) << i;
    EXPECT_TRUE(JIX_HeapVarHashFind(k.c.c_value)->flags & JIX_HV_NOAUTO);
  }
}

TEST_F(GrContour, FillWithDecreasingLevels) {
  Contour up, down;
  std::vector<double> z;
  for (int row = 0; row < 6; ++row)
    for (int col = 0; col < 6; ++col) z.push_back(col * 2.0 + row * 0.3);
  up.grid(6, 6, z);
  down.grid(6, 6, z);
  up.levels({1.5, 4.5, 7.5});
  down.levels({7.5, 4.5, 1.5});
  for (Contour *k : {&up, &down}) {
    k->c.contourflags |= JIX_CONTOUR_F_FILL;
    ASSERT_TRUE(k->compute());
    ASSERT_EQ(k->records(), 2);
  }
  for (int b = 0; b < 2; ++b) {
    const JIX_GR_CONTOUR_LEVEL &d = down.level(b);
    EXPECT_LT(d.value, d.upper_value);
    EXPECT_EQ(d.value, up.level(1 - b).value);
    EXPECT_EQ(d.upper_value, up.level(1 - b).upper_value);
    EXPECT_EQ(d.n_polylines, up.level(1 - b).n_polylines);
  }
  // One level gives no band.
  Contour one;
  one.grid(6, 6, z);
  one.levels({3.0});
  one.c.contourflags |= JIX_CONTOUR_F_FILL;
  ASSERT_TRUE(one.compute());
  EXPECT_EQ(one.records(), 0);
}

TEST_F(GrContour, EmptyAndUnusableInput) {
  // A grid of one row has no cells: empty levels, not an empty contour.
  {
    Contour k;
    k.grid(5, 1, {0, 1, 2, 3, 4});
    k.c.data_format = 2;
    k.levels({1.5});
    ASSERT_TRUE(k.compute());
    EXPECT_EQ(k.level(0).raw_count, 0);
    EXPECT_EQ(k.level(0).conn_length, 0);
  }
  // Values without any geometry: nothing to contour, no coordinates left
  // unwritten.
  {
    Contour k;
    std::vector<double> z;
    for (int i = 0; i < 10; ++i) z.push_back(i);
    k.values(z);
    k.levels({2.5, 6.5});
    EXPECT_FALSE(k.compute());
    EXPECT_TRUE(k.c.contourflags & JIX_CONTOUR_F_EMPTY);
    EXPECT_EQ(k.c.levelinfo, 0);
  }
  // No data at all.
  {
    Contour k;
    EXPECT_FALSE(k.compute());
    EXPECT_TRUE(k.c.contourflags & JIX_CONTOUR_F_EMPTY);
    EXPECT_TRUE(k.c.contourflags & JIX_CONTOUR_F_LABELS_STALE);
    EXPECT_TRUE(k.c.contourflags & JIX_CONTOUR_F_TICKS_STALE);
    EXPECT_FALSE(k.c.contourflags & JIX_CONTOUR_F_LEVELS_STALE);
  }
  // A bad POLYGONS list is reported and leaves the contour empty.
  {
    Contour k;
    k.values({0, 1, 2, 3});
    k.geom({0, 0, 0, 1, 0, 1, 0, 1, 2, 1, 1, 3}, {3, 4});
    k.polygons({3, 0, 1, 7});
    k.levels({0.5});
    jixtest::captured().clear();
    EXPECT_FALSE(k.compute());
    EXPECT_NE(jixtest::captured().find("invalid connectivity list detected (invalid vertex reference)"),
              std::string::npos)
        << jixtest::captured();
  }
}

TEST_F(GrContour, IrregularFansSkipInvalidPivotsAndEmptyGroups) {
  // A square split into two polygons; vertex 4 (the last of the second
  // group) is NaN, so the second group fans around vertex 3.
  Contour k;
  k.values({0, 1, 2, 3, NAN});
  k.geom({0, 0, 0, 1, 0, 1, 1, 1, 2, 0, 1, 3, 0.5, 2, NAN}, {3, 5});
  k.polygons({3, 0, 1, 2, 0, 5, 0, 2, 4, 3, 4, -1, 3, 0, 1, 2});
  k.levels({0.5, 2.5});
  ASSERT_TRUE(k.compute());
  k.c.contourflags |= JIX_CONTOUR_F_FILL;
  ASSERT_TRUE(k.compute());
  // Triangles (0,1,2) and, of the second group, (0,2,3) and (2,4,3)->dropped:
  // the band 0.5..2.5 covers part of both valid triangles.
  double area = 0;
  for (const Polyline &p : k.lines(0)) area += std::fabs(signed_area(p));
  // Triangle (0,1,2): area 0.5, band cuts values 0..2 between 0.5 and 2.5;
  // triangle (0,2,3): area 0.5, values 0, 2, 3.
  EXPECT_GT(area, 0.3);
  EXPECT_LT(area, 1.0);
}

TEST_F(GrContour, PrecisionAndScaleFactors) {
  Contour k;
  // A flat grid of 5 x 3: extents x 4, y 2, z 0.
  k.grid(5, 3, std::vector<double>(15, 7.0), true);
  JIX_GR_CONTOUR_GEOM g;
  ASSERT_EQ(JIX_igContourGetGeom(&k.c, 1, &g), 1);
  EXPECT_EQ(g.geom_format, 2);
  EXPECT_DOUBLE_EQ(g.scale[0], 1.0);
  EXPECT_DOUBLE_EQ(g.scale[1], 2.0);
  EXPECT_DOUBLE_EQ(g.scale[2], 1.0);  // ANISOTROPY[2] itself
  EXPECT_DOUBLE_EQ(g.min[2], 7.0);
  EXPECT_DOUBLE_EQ(g.max[0], 4.0);
  k.c.anisotropy[2] = 3;
  ASSERT_EQ(JIX_igContourGetGeom(&k.c, 1, &g), 1);
  EXPECT_DOUBLE_EQ(g.scale[2], 3.0);
  k.levels({7.0});
  k.compute();
  EXPECT_EQ(k.c.precisiongraph, 1);
  // Values from the z of a [3, n] geometry refresh MINVAL and MAXVAL.
  Contour m;
  m.geom({0, 0, 1, 1, 0, -2, 0, 1, NAN, 1, 1, 5}, {3, 4});
  ASSERT_EQ(JIX_igContourGetGeom(&m.c, 1, &g), 1);
  EXPECT_EQ(g.value_format, 3);
  EXPECT_EQ(m.c.minval, -2);
  EXPECT_EQ(m.c.maxval, 5);
  EXPECT_EQ(m.c.precisiongraph, 0);
}

TEST_F(GrContour, RecomputationReusesNothingStale) {
  // The reader's rule: a second read without a change keeps the array; a
  // change in the number of levels gives a new one of the right size.
  Contour k;
  std::vector<double> z;
  for (int i = 0; i < 16; ++i) z.push_back(i % 4 + i / 4);
  k.grid(4, 4, z);
  k.levels({1.5, 2.5, 3.5});
  ASSERT_TRUE(k.compute());
  const JIX_LONG64 first = k.c.levelinfo;
  EXPECT_EQ(JIX_igContourEnsure(nullptr, &k.c, MSG_LONGJMP, nullptr), 1);
  EXPECT_EQ(k.c.levelinfo, first);
  ASSERT_EQ(JIX_igContourFreeLevels(&k.c, MSG_INFO, nullptr), 1);
  JIX_HeapVarDelete(k.c.c_value, nullptr, 0);
  k.levels({1.5, 2.5, 3.5, 4.5, 5.5});
  ASSERT_TRUE(k.compute());
  EXPECT_EQ(k.c.nlevels, 5);
  for (int i = 0; i < 5; ++i) EXPECT_GT(k.level(i).n_polylines, 0) << i;
}

// ---- Object: restore fix-up and session reset ---------------------------------

TEST_F(GrContour, RestoreAndSessionResetClearTheLevelArray) {
  run("o = obj_new('JIXgrContour')");
  if (run("print, obj_valid(o)").find('1') == std::string::npos) FAIL() << "no contour object";
  JIX_HEAPVAR *obj = hv_of("o");
  ASSERT_NE(obj, nullptr);
  JIX_GR_CONTOUR_DATA *c = JIX_igContourPart(obj);
  ASSERT_NE(c, nullptr);
  // A stale address from another session is cleared before any use.
  c->levelinfo = 0x12345678;
  c->c_value = keep_array({1, 2}, {2}, true);
  JIX_HeapVarHashFind(c->c_value)->flags &= ~JIX_HV_NOAUTO;
  obj->flags |= JIX_HV_STALE;
  EXPECT_EQ(JIX_igContourSessionReset(obj), 1);
  c = JIX_igContourPart(obj);
  EXPECT_EQ(c->levelinfo, 0);
  EXPECT_FALSE(obj->flags & JIX_HV_STALE);
  EXPECT_TRUE(JIX_HeapVarHashFind(c->c_value)->flags & JIX_HV_NOAUTO);
  // A computed array is released by the reset.
  c->data = keep_array({0, 1, 2, 3, 4, 5, 6, 7, 8}, {3, 3}, false);
  c->data_format = 2;
  c->nlevels = 2;
  c->contourflags |= JIX_CONTOUR_F_C_VALUE;
  c->maxval = DBL_MAX;
  c->minval = -DBL_MAX;
  c->anisotropy[0] = c->anisotropy[1] = c->anisotropy[2] = 1;
  EXPECT_EQ(JIX_igContourEnsure(obj, c, MSG_LONGJMP, nullptr), 1);
  c = JIX_igContourPart(obj);
  EXPECT_NE(c->levelinfo, 0);
  EXPECT_EQ(JIX_igContourSessionReset(obj), 1);
  EXPECT_EQ(JIX_igContourPart(obj)->levelinfo, 0);
  // Not a contour.
  run("p = obj_new('JIXgrPalette')");
  EXPECT_EQ(JIX_igContourSessionReset(hv_of("p")), 0);
  c = JIX_igContourPart(hv_of("o"));
  for (JIX_HVID *id : {&c->data, &c->c_value}) {
    JIX_HeapVarDelete(*id, nullptr, 0);
    *id = 0;
  }
}

}  // namespace

// ---- Downhill ticks ------------------------------------------------------------

namespace {

Point tick_point(const JIX_GR_CONTOUR_DATA &c, const JIX_GR_CONTOUR_LEVEL &l, JIX_LONG i) {
  Point p;
  for (int k = 0; k < 3; ++k)
    p[static_cast<size_t>(k)] = c.precisiongraph ? static_cast<const double *>(l.ticks)[3 * i + k]
                                                 : static_cast<const float *>(l.ticks)[3 * i + k];
  return p;
}

// A level record of one straight polyline from (0, 0, 0) to (length, 0, 0)
// in double precision, its array owned by the instance.
void one_segment_level(Contour &k, double length) {
  k.grid(2, 2, {0, 1, 0.5, 0.75});  // unit extents: scale factors 1
  k.levels({0.5});
  k.c.contourflags |= JIX_CONTOUR_F_DOWNHILL | JIX_CONTOUR_F_TICKINTERVAL | JIX_CONTOUR_F_TICKLEN;
  k.c.precisiongraph = 1;
  k.c.ticklen = 0.1;
  auto *levels =
      static_cast<JIX_GR_CONTOUR_LEVEL *>(JIX_MemAlloc(sizeof(JIX_GR_CONTOUR_LEVEL), "test", MSG_LONGJMP));
  *levels = JIX_GR_CONTOUR_LEVEL{};
  JIX_GR_CONTOUR_LEVEL &l = *levels;
  l.vertices = JIX_MemAlloc(6 * sizeof(double), "test", MSG_LONGJMP);
  const double xyz[6] = {0, 0, 0, length, 0, 0};
  std::copy(xyz, xyz + 6, static_cast<double *>(l.vertices));
  l.vertex_sources =
      static_cast<JIX_GR_CONTOUR_VERTEX *>(JIX_MemAlloc(2 * sizeof(JIX_GR_CONTOUR_VERTEX), "test", MSG_LONGJMP));
  l.vertex_sources[0] = {0, 1, 0.5};
  l.vertex_sources[1] = {2, 3, 0.5};
  l.allocated = l.raw_count = l.n_vertices = 2;
  l.connectivity = static_cast<JIX_LONG *>(JIX_MemAlloc(3 * sizeof(JIX_LONG), "test", MSG_LONGJMP));
  l.connectivity[0] = 2;
  l.connectivity[1] = 0;
  l.connectivity[2] = 1;
  l.conn_length = l.conn_capacity = 3;
  l.n_polylines = 1;
  k.c.nlevels = 1;
  k.c.levelinfo = static_cast<JIX_LONG64>(reinterpret_cast<uintptr_t>(levels));
}

}  // namespace

TEST_F(GrContour, TickCountStaysInsideItsArray) {
  // 7.499999999999999 / 0.3 truncates to 24, so the array holds 25 ticks,
  // while the summed position stays below the length for a 26th.
  Contour k;
  one_segment_level(k, 7.499999999999999);
  k.c.tickinterval = 0.3;
  k.c.mapinfo = 1;  // the planar method: no data consulted
  JIX_igContourBuildTicks(&k.c);
  const JIX_GR_CONTOUR_LEVEL &l = k.level(0);
  ASSERT_NE(l.ticks, nullptr);
  EXPECT_EQ(l.n_tick_points, 50);
  for (JIX_LONG i = 0; i < l.n_tick_points; i += 2) {
    const Point a = tick_point(k.c, l, i), b = tick_point(k.c, l, i + 1);
    EXPECT_NEAR(a[0], 0.3 * (i / 2), 1e-9);
    // On a map the tick lies to the right of the stored direction.
    EXPECT_NEAR(b[0] - a[0], 0, 1e-12);
    EXPECT_LT(b[1] - a[1], 0);
  }
  k.c.mapinfo = 0;
}

TEST_F(GrContour, TinyTickIntervalIsRefused) {
  Contour k;
  one_segment_level(k, 7.499999999999999);
  k.c.tickinterval = 1e-300;
  jixtest::captured().clear();
  JIX_igContourBuildTicks(&k.c);
  EXPECT_EQ(k.level(0).ticks, nullptr);
  EXPECT_EQ(k.level(0).n_tick_points, 0);
  EXPECT_NE(jixtest::captured().find("Unable to allocate memory: Contour downhill ticks."), std::string::npos)
      << jixtest::captured();
}

TEST_F(GrContour, TicksPointDownhillAtEveryInterval) {
  // A smooth hill on a 21 x 17 grid; the closed isolines around its top.
  const RefCase hill = [] {
    RefCase rc{"hill", 21, 17, {}, {}, {}, false, {}, {5.1, 7.2}, -DBL_MAX, DBL_MAX, {}, {}};
    for (int row = 0; row < 17; ++row)
      for (int col = 0; col < 21; ++col)
        rc.z.push_back(9 - 0.05 * ((col - 10.3) * (col - 10.3) + 1.7 * (row - 7.6) * (row - 7.6)));
    return rc;
  }();
  Contour k;
  load(k, hill);
  k.c.contourflags |= JIX_CONTOUR_F_DOWNHILL;
  ASSERT_TRUE(k.compute());
  JIX_igContourBuildTicks(&k.c);
  JIX_GR_CONTOUR_GEOM g;
  ASSERT_EQ(JIX_igContourGetGeom(&k.c, 0, &g), 1);
  // Defaults: a twentieth of the scaled diagonal.
  double d2 = 0;
  for (int q = 0; q < 3; ++q) d2 += std::pow((g.max[q] - g.min[q]) * g.scale[q], 2);
  EXPECT_NEAR(k.c.tickinterval, std::sqrt(d2) / 20, 1e-12);
  EXPECT_NEAR(k.c.ticklen, std::sqrt(d2) / 20, 1e-12);
  EXPECT_FALSE(k.c.contourflags & JIX_CONTOUR_F_TICKS_STALE);
  for (int lv = 0; lv < 2; ++lv) {
    const JIX_GR_CONTOUR_LEVEL &l = k.level(lv);
    const std::vector<Polyline> lines = k.lines(lv);
    ASSERT_EQ(lines.size(), 1u);
    double total = 0;
    for (size_t i = 1; i < lines[0].size(); ++i)
      total += std::hypot(lines[0][i][0] - lines[0][i - 1][0], lines[0][i][1] - lines[0][i - 1][1]);
    const JIX_LONG expect = static_cast<JIX_LONG>(std::floor(total / k.c.tickinterval)) + 1;
    EXPECT_NEAR(l.n_tick_points, 2 * expect, 2);
    EXPECT_EQ(lines[0].front(), tick_point(k.c, l, 0)) << "the first tick sits at the first vertex";
    for (JIX_LONG i = 0; i < l.n_tick_points; i += 2) {
      const Point a = tick_point(k.c, l, i), b = tick_point(k.c, l, i + 1);
      // Downhill: the value a short step along the tick is below the level.
      const double dx = b[0] - a[0], dy = b[1] - a[1];
      const double len = std::hypot(dx, dy);
      ASSERT_GT(len, 0);
      EXPECT_LT(grid_interp(hill, a[0] + 0.05 * dx / len, a[1] + 0.05 * dy / len), l.value) << i;
    }
  }
  // Every tick perpendicular to its segment in scaled space.
  {
    const JIX_GR_CONTOUR_LEVEL &l = k.level(0);
    for (JIX_LONG at = 1; at + 1 <= l.connectivity[0]; ++at) {
      double start[3], dir[3], down[3];
      JIX_igContourDownhillFromData(&g, &l, l.vertices, k.c.precisiongraph, l.connectivity[at],
                                    l.connectivity[at + 1], start, dir, down);
      double dot = 0;
      for (int q = 0; q < 3; ++q) dot += dir[q] * down[q] * g.scale[q];
      EXPECT_LT(std::fabs(dot), 1e-6) << at;
    }
  }
  // DOWNHILL off: no ticks afterwards.
  k.c.contourflags &= ~JIX_CONTOUR_F_DOWNHILL;
  JIX_igContourBuildTicks(&k.c);
  EXPECT_EQ(k.level(0).ticks, nullptr);
  EXPECT_EQ(k.level(1).n_tick_points, 0);
}

TEST_F(GrContour, TickDefaultsOfAZeroExtent) {
  Contour k;
  k.grid(1, 1, {4});
  k.c.data_format = 2;
  k.levels({4});
  k.c.contourflags |= JIX_CONTOUR_F_DOWNHILL;
  ASSERT_TRUE(k.compute());
  JIX_igContourBuildTicks(&k.c);
  EXPECT_DOUBLE_EQ(k.c.tickinterval, 0.05);
  EXPECT_DOUBLE_EQ(k.c.ticklen, 0.05);
}
