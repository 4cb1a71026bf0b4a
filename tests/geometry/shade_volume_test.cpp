// SHADE_VOLUME from C: the cube tables, vertices and shades of sub-boxes
// against numpy, the single cut corner and its reversal, a sphere that is
// closed, oriented and as large as ISOSURFACE's, vertices shared on grid
// points, non-finite samples, and the caller's variables kept on failure.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "geometry/poly_clip.hpp"
#include "geometry/poly_geom.hpp"
#include "geometry/shade_v.hpp"
#include "support/call.hpp"

namespace {

struct ShadeCase {
  const char *name;
  int type;
  JIX_MEMINT dims[3];
  std::vector<float> volume;
  double value;
  JIX_LONG lo[3], hi[3];
  std::vector<int> shades;
  std::vector<float> verts;
  std::vector<int> vertex_shades;
};
#include "shade_volume_reference_table.inc"

// A temporary array of type (converted from FLOAT) with dims.
JIX_VPTR volume_of(int type, const JIX_MEMINT dims[3], const std::vector<float> &values) {
  JIX_MEMINT d[3] = {dims[0], dims[1], dims[2]};
  JIX_VPTR v = nullptr;
  auto *p = reinterpret_cast<float *>(JIX_MakeTempArray(JIX_TYP_FLOAT, 3, d, JIX_ARR_FILL_NONE, &v));
  std::copy(values.begin(), values.end(), p);
  if (type == JIX_TYP_FLOAT) return v;
  JIX_VPTR c = JIX_VarTypeConvert(v, type);
  JIX_Deltmp(v);
  return c;
}

// One cell of eight samples equal to fill but corner `at` (0-based), which
// holds value.
JIX_VPTR cell(float fill, int at, float value) {
  const JIX_MEMINT dims[3] = {2, 2, 2};
  std::vector<float> d(8, fill);
  d[size_t(at)] = value;
  return volume_of(JIX_TYP_FLOAT, dims, d);
}

JIX_VPTR field(JIX_MEMINT n, const std::function<double(double, double, double)> &f) {
  const JIX_MEMINT dims[3] = {n, n, n};
  std::vector<float> values;
  for (JIX_MEMINT z = 0; z < n; ++z)
    for (JIX_MEMINT y = 0; y < n; ++y)
      for (JIX_MEMINT x = 0; x < n; ++x) values.push_back(static_cast<float>(f(double(x), double(y), double(z))));
  return volume_of(JIX_TYP_FLOAT, dims, values);
}

template <class T> JIX_VPTR vector_of(int type, const std::vector<T> &values) {
  JIX_VPTR v = nullptr;
  auto *d =
      reinterpret_cast<T *>(JIX_MakeTempVector(type, static_cast<JIX_MEMINT>(values.size()), JIX_ARR_FILL_NONE, &v));
  std::copy(values.begin(), values.end(), d);
  return v;
}

// The outputs of one run.
struct Shaded {
  JIX_VARIABLE verts{}, poly{}, shades{};
  ~Shaded() {
    JIX_Delvar(&verts);
    JIX_Delvar(&poly);
    JIX_Delvar(&shades);
  }
  JIX_MEMINT n_verts() const { return verts.type == JIX_TYP_FLOAT ? verts.value.arr->n_elts / 3 : 0; }
  const float *vertex(JIX_MEMINT i) const { return reinterpret_cast<const float *>(verts.value.arr->data) + 3 * i; }
  // The polygon groups as index lists.
  std::vector<std::vector<JIX_LONG>> polygons() const {
    std::vector<std::vector<JIX_LONG>> out;
    if (poly.type != JIX_TYP_LONG) return out;
    const auto *c = reinterpret_cast<const JIX_LONG *>(poly.value.arr->data);
    const JIX_MEMINT n = poly.value.arr->n_elts;
    for (JIX_MEMINT i = 0; i < n; i += c[i] + 1) out.emplace_back(c + i + 1, c + i + 1 + c[i]);
    return out;
  }
};

void run(Shaded &s, JIX_VPTR volume, double value, std::vector<std::pair<const char *, JIX_VPTR>> keywords = {}) {
  jixtest::Call call("SHADE_VOLUME");
  call.arg(call.own(volume)).arg(call.own(JIX_GettmpDouble(value))).arg(&s.verts).arg(&s.poly);
  for (auto &[name, v] : keywords) call.kw(name, v == &s.shades ? v : call.own(v));
  call.pro(jix::pro_shade_volume);
}

// How often each directed edge (a, b) of the polygons is used.
std::map<std::pair<JIX_LONG, JIX_LONG>, int> directed_edges(const Shaded &s) {
  std::map<std::pair<JIX_LONG, JIX_LONG>, int> directed;
  for (const auto &p : s.polygons())
    for (size_t j = 0; j < p.size(); ++j) ++directed[{p[j], p[(j + 1) % p.size()]}];
  return directed;
}

double signed_volume(const Shaded &s) {
  double total = 0;
  for (const auto &p : s.polygons())
    for (size_t j = 1; j + 1 < p.size(); ++j) {
      const float *a = s.vertex(p[0]), *b = s.vertex(p[j]), *c = s.vertex(p[j + 1]);
      total += (a[0] * (double(b[1]) * c[2] - double(b[2]) * c[1]) +
                a[1] * (double(b[2]) * c[0] - double(b[0]) * c[2]) +
                a[2] * (double(b[0]) * c[1] - double(b[1]) * c[0])) /
               6;
    }
  return total;
}

float mesh_volume(JIX_VARIABLE &verts, JIX_VARIABLE &conn) {
  jixtest::Call call("MESH_VOLUME");
  call.arg(&verts).arg(&conn);
  return static_cast<float>(JIX_DoubleScalar(call.fun(jix::fn_mesh_volume)));
}

// ---- The cube tables ------------------------------------------------------------

TEST(ShadeVolumeTables, EdgesRunUpOneAxisAndFacesHoldEveryDirectedEdgeOnce) {
  std::map<int, int> seen;  // directed code -> occurrences
  for (const auto &e : jix::JIX_ShadeVolEdgeCorners) {
    const int d = e[1] - e[0];
    EXPECT_TRUE(d == 1 || d == 2 || d == 4) << e[0] << "-" << e[1];
    EXPECT_EQ((e[0] - 1) & d, 0) << "first corner at the lower end of " << e[0] << "-" << e[1];
    seen[10 * e[0] + e[1]] = 0;
    seen[10 * e[1] + e[0]] = 0;
  }
  for (int face = 0; face < 6; ++face) {
    EXPECT_EQ(jix::JIX_ShadeVolFaceCycles[5 * face + 4], 0);
    for (int k = 0; k < 4; ++k) {
      const int code = jix::JIX_ShadeVolFaceCycles[5 * face + k];
      const int next = jix::JIX_ShadeVolFaceCycles[5 * face + (k + 1) % 4];
      ASSERT_TRUE(seen.count(code)) << code;
      ++seen[code];
      EXPECT_EQ(code % 10, next / 10) << "cycle of face " << face << " is connected";
    }
  }
  for (const auto &[code, n] : seen) EXPECT_EQ(n, 1) << code;
}

// ---- Against numpy -----------------------------------------------------------------

TEST(ShadeVolume, VerticesAndShadesOfBoxesMatchTheReference) {
  for (const ShadeCase &c : kShadeCases) {
    SCOPED_TRACE(c.name);
    Shaded s;
    std::vector<std::pair<const char *, JIX_VPTR>> kw = {
        {"XRANGE", vector_of<JIX_LONG>(JIX_TYP_LONG, {c.lo[0], c.hi[0]})},
        {"YRANGE", vector_of<JIX_LONG>(JIX_TYP_LONG, {c.lo[1], c.hi[1]})},
        {"ZRANGE", vector_of<JIX_LONG>(JIX_TYP_LONG, {c.lo[2], c.hi[2]})}};
    // SHADES exactly the size of the box, as INT: converted to BYTE.
    JIX_VPTR shades = vector_of<JIX_INT>(JIX_TYP_INT, std::vector<JIX_INT>(c.shades.begin(), c.shades.end()));
    JIX_VarCopy(shades, &s.shades);
    kw.emplace_back("SHADES", &s.shades);
    run(s, volume_of(c.type, c.dims, c.volume), c.value, kw);
    const auto nv = static_cast<JIX_MEMINT>(c.verts.size() / 3);
    ASSERT_EQ(s.n_verts(), nv);
    for (JIX_MEMINT i = 0; i < 3 * nv; ++i) ASSERT_EQ(s.vertex(0)[i], c.verts[size_t(i)]) << "element " << i;
    ASSERT_EQ(s.shades.type, JIX_TYP_BYTE);
    ASSERT_EQ(s.shades.value.arr->n_elts, nv);
    for (JIX_MEMINT i = 0; i < nv; ++i) EXPECT_EQ(s.shades.value.arr->data[i], c.vertex_shades[size_t(i)]) << i;
    // Every vertex is used, every polygon has distinct vertices of one cell.
    std::set<JIX_LONG> used;
    for (const auto &p : s.polygons()) {
      ASSERT_GE(p.size(), 3u);
      EXPECT_EQ(std::set<JIX_LONG>(p.begin(), p.end()).size(), p.size());
      for (JIX_LONG v : p) {
        ASSERT_GE(v, 0);
        ASSERT_LT(v, nv);
        used.insert(v);
        for (int d = 0; d < 3; ++d)
          EXPECT_LE(std::fabs(s.vertex(v)[d] - s.vertex(p[0])[d]), 1.0f) << "polygon spans more than a cell";
      }
    }
    EXPECT_EQ(static_cast<JIX_MEMINT>(used.size()), nv);
  }
}

// ---- One cell --------------------------------------------------------------------

TEST(ShadeVolume, OneCornerAboveGivesOneTriangleFacingIt) {
  Shaded s;
  run(s, cell(0, 7, 1), 0.5);
  ASSERT_EQ(s.n_verts(), 3);
  const std::vector<float> expected = {1, 1, 0.5f, 1, 0.5f, 1, 0.5f, 1, 1};
  EXPECT_EQ(std::vector<float>(s.vertex(0), s.vertex(0) + 9), expected);
  ASSERT_EQ(s.polygons(), (std::vector<std::vector<JIX_LONG>>{{2, 1, 0}}));
  // Its normal points to the corner above the value.
  const float *a = s.vertex(2), *b = s.vertex(1), *c = s.vertex(0);
  const double n[3] = {(b[1] - a[1]) * (c[2] - a[2]) - (b[2] - a[2]) * (c[1] - a[1]),
                       (b[2] - a[2]) * (c[0] - a[0]) - (b[0] - a[0]) * (c[2] - a[2]),
                       (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0])};
  EXPECT_GT(n[0], 0);
  EXPECT_GT(n[1], 0);
  EXPECT_GT(n[2], 0);

  Shaded low;
  run(low, cell(0, 7, 1), 0.5, {{"LOW", JIX_GettmpLong(1)}});
  EXPECT_EQ(std::vector<float>(low.vertex(0), low.vertex(0) + 9), expected);
  EXPECT_EQ(low.polygons(), (std::vector<std::vector<JIX_LONG>>{{1, 2, 0}}));
}

TEST(ShadeVolume, EveryCornerPatternMakesPolygonsThatCloseOverTheCube) {
  // Each of the 256 patterns of one cell, the value between 0 and 1: the
  // polygons' directed edges pair up on the cube's faces, so that the cells
  // of a larger volume join without gaps.
  const JIX_MEMINT dims[3] = {2, 2, 2};
  for (int pattern = 1; pattern < 255; ++pattern) {
    std::vector<float> d(8);
    for (int c = 0; c < 8; ++c) d[size_t(c)] = (pattern >> c) & 1 ? 1.0f : 0.0f;
    Shaded s;
    run(s, volume_of(JIX_TYP_FLOAT, dims, d), 0.5);
    // An edge between two cut points lies on a cube face, and the boundary
    // of the surface within the cube uses each face segment once.
    const auto directed = directed_edges(s);
    for (const auto &[e, n] : directed) {
      EXPECT_EQ(n, 1) << "pattern " << pattern;
      EXPECT_EQ(directed.count({e.second, e.first}), 0u) << "pattern " << pattern << " folds back";
      const float *a = s.vertex(e.first), *b = s.vertex(e.second);
      int shared = 0;
      for (int k = 0; k < 3; ++k) shared += a[k] == b[k] && (a[k] == 0.0f || a[k] == 1.0f);
      EXPECT_GE(shared, 1) << "pattern " << pattern << ": segment off the faces";
    }
  }
}

// ---- A sphere ----------------------------------------------------------------------

TEST(ShadeVolume, SphereIsClosedOrientedAndAsLargeAsTheIsosurface) {
  const double c = 9.5, radius = 6.3;
  auto dist = [&](double x, double y, double z) {
    return std::sqrt((x - c) * (x - c) + (y - c) * (y - c) + (z - c) * (z - c));
  };
  Shaded s;
  run(s, field(20, dist), radius);
  ASSERT_GT(s.n_verts(), 100);
  // Closed and consistently oriented: each directed edge once, its reverse once.
  const auto directed = directed_edges(s);
  for (const auto &[e, n] : directed) {
    ASSERT_EQ(n, 1);
    ASSERT_EQ(directed.count({e.second, e.first}), 1u);
  }
  // Vertices where the linear interpolant along their edge equals the value.
  for (JIX_MEMINT i = 0; i < s.n_verts(); ++i) {
    const float *v = s.vertex(i);
    int axis = -1;
    for (int d = 0; d < 3; ++d)
      if (v[d] != std::floor(v[d])) axis = d;
    ASSERT_GE(axis, 0);
    double p[3] = {v[0], v[1], v[2]}, q[3] = {v[0], v[1], v[2]};
    p[axis] = std::floor(v[axis]);
    q[axis] = p[axis] + 1;
    const double fp = float(dist(p[0], p[1], p[2])), fq = float(dist(q[0], q[1], q[2]));
    EXPECT_NEAR(fp + (fq - fp) * (v[axis] - p[axis]), radius, 1e-5);
  }
  // The values grow outwards: the polygons face out, the volume is positive.
  const double sv = signed_volume(s);
  EXPECT_GT(sv, 0);
  EXPECT_NEAR(sv, 4.0 / 3.0 * M_PI * radius * radius * radius, 0.03 * sv);

  JIX_VARIABLE iv{}, ic{};
  {
    jixtest::Call call("ISOSURFACE");
    call.arg(call.own(field(20, dist))).arg(call.own(JIX_GettmpDouble(radius))).arg(&iv).arg(&ic);
    call.pro(jix::pro_isosurface);
  }
  EXPECT_NEAR(mesh_volume(s.verts, s.poly), mesh_volume(iv, ic), 0.01 * sv);
  EXPECT_NEAR(mesh_volume(s.verts, s.poly), sv, 1e-3 * sv);
  JIX_Delvar(&iv);
  JIX_Delvar(&ic);

  // LOW reverses every polygon (and joins the cuts of faces with four the
  // other way, which moves the surface a little).
  Shaded low;
  run(low, field(20, dist), radius, {{"LOW", JIX_GettmpLong(1)}});
  EXPECT_NEAR(signed_volume(low), -sv, 1e-3 * sv);
}

// ---- Grid points and odd samples ------------------------------------------------------

TEST(ShadeVolume, VertexOnAGridPointIsSharedByItsEdges) {
  // The value 0 at the first corner, 1 elsewhere: the three edges of that
  // corner cross with t = 0 and share one vertex, so no polygon remains.
  Shaded s;
  run(s, cell(1, 0, 0), 0.0);
  EXPECT_EQ(s.verts.type, JIX_TYP_UNDEF);
  EXPECT_EQ(s.poly.type, JIX_TYP_UNDEF);

  // x + y at the value 2 on a 3 x 3 x 2 grid: the surface runs through the
  // grid points (0, 2), (1, 1) and (2, 0) of both slices; (1, 1) is reached
  // by an x-edge and a y-edge and is one vertex. Two quadrilaterals share it.
  const JIX_MEMINT plane_dims[3] = {3, 3, 2};
  std::vector<float> f;
  for (int z = 0; z < 2; ++z)
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 3; ++x) f.push_back(float(x + y));
  Shaded on;
  run(on, volume_of(JIX_TYP_FLOAT, plane_dims, f), 2.0);
  ASSERT_EQ(on.n_verts(), 6);
  for (JIX_MEMINT i = 0; i < 6; ++i) EXPECT_EQ(on.vertex(i)[0] + on.vertex(i)[1], 2.0f);
  const auto polys = on.polygons();
  ASSERT_EQ(polys.size(), 2u);
  std::set<JIX_LONG> first(polys[0].begin(), polys[0].end()), common;
  for (JIX_LONG v : polys[1])
    if (first.count(v)) common.insert(v);
  ASSERT_EQ(polys[0].size(), 4u);
  ASSERT_EQ(common.size(), 2u);
  for (JIX_LONG v : common) {
    EXPECT_EQ(on.vertex(v)[0], 1.0f);
    EXPECT_EQ(on.vertex(v)[1], 1.0f);
  }
}

TEST(ShadeVolume, NonFiniteSamplesCountAsAboveAndKeepVerticesOnTheirEdges) {
  // The last corner NaN or +Inf: above the value, and the cuts of its three
  // edges lie at their finite ends. -Inf is below every value.
  for (float odd : {std::nanf(""), INFINITY, -INFINITY}) {
    Shaded s;
    run(s, cell(0, 7, odd), 0.5);
    if (odd < 0) {
      EXPECT_EQ(s.poly.type, JIX_TYP_UNDEF);
      continue;
    }
    ASSERT_EQ(s.polygons().size(), 1u) << odd;
    const std::vector<float> corners = {1, 1, 0, 1, 0, 1, 0, 1, 1};
    EXPECT_EQ(std::vector<float>(s.vertex(0), s.vertex(0) + 9), corners) << odd;
  }
}

TEST(ShadeVolume, IntegerVolumesAreClassifiedAgainstTheValueItself) {
  // A negative value lies below every BYTE and UINT sample: nothing crosses.
  // An INT volume of 0 and 1 with the value -0.5 neither.
  const JIX_MEMINT dims[3] = {2, 2, 2};
  std::vector<float> d = {0, 1, 0, 1, 0, 1, 0, 1};
  for (int type : {JIX_TYP_BYTE, JIX_TYP_UINT, JIX_TYP_INT, JIX_TYP_LONG64}) {
    Shaded s;
    run(s, volume_of(type, dims, d), -0.5);
    EXPECT_EQ(s.poly.type, JIX_TYP_UNDEF) << type;
    Shaded cut;
    run(cut, volume_of(type, dims, d), 0.25);
    ASSERT_EQ(cut.n_verts(), 4) << type;
    for (JIX_MEMINT i = 0; i < 4; ++i) EXPECT_EQ(cut.vertex(i)[0], 0.25f) << type;
  }
}

// ---- Failures leave the caller's variables -----------------------------------------

TEST(ShadeVolume, OutputsAreReplacedOnlyWhenTheCallSucceeds) {
  const JIX_MEMINT dims[3] = {3, 3, 3};
  std::vector<float> d(27, 0.0f);
  d[13] = 1.0f;
  struct Bad {
    const char *what;
    int code;
    std::vector<std::pair<const char *, std::function<JIX_VPTR()>>> kw;
  };
  const std::vector<Bad> bad = {
      {"short shades", JIX_M_SHADE_BADSHADES, {}},
      {"range at the dimension",
       JIX_M_BADARGVAL,
       {{"ZRANGE",
         [] {
           return vector_of<JIX_LONG>(JIX_TYP_LONG, {1, 3});
         }}}},
  };
  for (const Bad &b : bad) {
    SCOPED_TRACE(b.what);
    Shaded s;
    JIX_VarCopy(JIX_GettmpLong(7), &s.verts);
    JIX_VarCopy(JIX_GettmpLong(8), &s.poly);
    // FLOAT shades, one too few: their BYTE copy is checked, they stay.
    JIX_VarCopy(vector_of<float>(JIX_TYP_FLOAT, std::vector<float>(26, 5.0f)), &s.shades);
    const int code = jixtest::raised_code([&] {
      jixtest::Call call("SHADE_VOLUME");
      call.arg(call.own(volume_of(JIX_TYP_FLOAT, dims, d))).arg(call.own(JIX_GettmpDouble(0.5)));
      call.arg(&s.verts).arg(&s.poly).kw("SHADES", &s.shades);
      for (const auto &[name, make] : b.kw) call.kw(name, call.own(make()));
      call.pro(jix::pro_shade_volume);
    });
    EXPECT_EQ(code, b.code);
    EXPECT_EQ(s.verts.type, JIX_TYP_LONG);
    EXPECT_EQ(s.verts.value.l, 7);
    EXPECT_EQ(s.poly.value.l, 8);
    ASSERT_EQ(s.shades.type, JIX_TYP_FLOAT);
    EXPECT_EQ(s.shades.value.arr->n_elts, 26);
  }
  // SHADES of another type stays as it was until the result replaces it.
  Shaded s;
  JIX_VarCopy(vector_of<float>(JIX_TYP_FLOAT, std::vector<float>(27, 200.0f)), &s.shades);
  run(s, volume_of(JIX_TYP_FLOAT, dims, d), 0.5, {{"SHADES", &s.shades}});
  ASSERT_EQ(s.shades.type, JIX_TYP_BYTE);
  EXPECT_EQ(s.shades.value.arr->n_elts, s.n_verts());
  EXPECT_EQ(s.shades.value.arr->data[0], 200);
}

TEST(ShadeVolume, TheVolumeMayBeAnOutputVariable) {
  // Vertex names the volume itself: it is read to the end before it is replaced.
  JIX_VARIABLE volume{}, poly{};
  JIX_VarCopy(cell(0, 7, 1), &volume);
  {
    jixtest::Call call("SHADE_VOLUME");
    call.arg(&volume).arg(call.own(JIX_GettmpDouble(0.5))).arg(&volume).arg(&poly);
    call.pro(jix::pro_shade_volume);
  }
  ASSERT_EQ(volume.type, JIX_TYP_FLOAT);
  EXPECT_EQ(volume.value.arr->n_elts, 9);
  EXPECT_EQ(poly.value.arr->n_elts, 4);
  JIX_Delvar(&volume);
  JIX_Delvar(&poly);
}

}  // namespace
