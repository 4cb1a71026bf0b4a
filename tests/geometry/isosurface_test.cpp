// ISOSURFACE from C: planes and spheres against their analytic areas and
// volumes, the closedness and orientation of the surfaces, mesh mode on the
// grid's own tetrahedra against grid mode, and the element reader.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "geometry/poly_clip.hpp"
#include "support/call.hpp"

namespace {

using Vec = std::array<double, 3>;

// A temporary FLOAT array of dims holding f(x, y, z) at the grid points.
JIX_VPTR grid_field(JIX_MEMINT n, const std::function<double(double, double, double)> &f) {
  JIX_MEMINT dims[3] = {n, n, n};
  JIX_VPTR v = nullptr;
  auto *d = reinterpret_cast<float *>(JIX_MakeTempArray(JIX_TYP_FLOAT, 3, dims, JIX_ARR_FILL_NONE, &v));
  for (JIX_MEMINT z = 0; z < n; ++z)
    for (JIX_MEMINT y = 0; y < n; ++y)
      for (JIX_MEMINT x = 0; x < n; ++x)
        d[x + n * (y + n * z)] = static_cast<float>(f(double(x), double(y), double(z)));
  return v;
}

template <class T> JIX_VPTR vector_of(int type, const std::vector<T> &values) {
  JIX_VPTR v = nullptr;
  auto *d =
      reinterpret_cast<T *>(JIX_MakeTempVector(type, static_cast<JIX_MEMINT>(values.size()), JIX_ARR_FILL_NONE, &v));
  std::copy(values.begin(), values.end(), d);
  return v;
}

// The outputs of one run, read back as triangles.
struct Surface {
  JIX_VARIABLE verts{}, conn{};
  ~Surface() {
    JIX_Delvar(&verts);
    JIX_Delvar(&conn);
  }
  JIX_MEMINT n_verts() const { return verts.type == JIX_TYP_FLOAT ? verts.value.arr->n_elts / 3 : 0; }
  Vec vertex(JIX_MEMINT i) const {
    const float *p = reinterpret_cast<const float *>(verts.value.arr->data) + 3 * i;
    return {p[0], p[1], p[2]};
  }
  std::vector<std::array<JIX_LONG, 3>> triangles() const {
    std::vector<std::array<JIX_LONG, 3>> out;
    const JIX_LONG *c = reinterpret_cast<const JIX_LONG *>(conn.value.arr->data);
    const JIX_MEMINT n = conn.value.arr->n_elts;
    for (JIX_MEMINT i = 0; i + 3 < n && c[i] == 3; i += 4) out.push_back({c[i + 1], c[i + 2], c[i + 3]});
    return out;
  }
};

void run(Surface &s, JIX_VPTR data, double value, std::vector<std::pair<const char *, JIX_VPTR>> keywords = {}) {
  jixtest::Call call("ISOSURFACE");
  call.arg(call.own(data)).arg(call.own(JIX_GettmpDouble(value))).arg(&s.verts).arg(&s.conn);
  for (auto &[name, v] : keywords) call.kw(name, call.own(v));
  call.pro(jix::pro_isosurface);
}

Vec sub(const Vec &a, const Vec &b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec cross(const Vec &a, const Vec &b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double dot(const Vec &a, const Vec &b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

TEST(Isosurface, PlaneOfALinearFieldHasTheCrossSectionArea) {
  // x + y = 3.5 across the box [0, 5]^3: a rectangle 3.5 * sqrt(2) by 5,
  // its normals pointing from the larger values towards the smaller.
  Surface s;
  run(s, grid_field(6, [](double x, double y, double) { return x + y; }), 3.5);
  ASSERT_GT(s.n_verts(), 0);
  for (JIX_MEMINT i = 0; i < s.n_verts(); ++i) {
    const Vec v = s.vertex(i);
    EXPECT_NEAR(v[0] + v[1], 3.5, 1e-5) << i;
  }
  double area = 0;
  for (const auto &t : s.triangles()) {
    const Vec n = cross(sub(s.vertex(t[1]), s.vertex(t[0])), sub(s.vertex(t[2]), s.vertex(t[0])));
    EXPECT_LT(dot(n, {1, 1, 0}), 0);
    area += 0.5 * std::sqrt(dot(n, n));
  }
  EXPECT_NEAR(area, 3.5 * std::sqrt(2.0) * 5, 1e-4);
}

TEST(Isosurface, SphereIsClosedOrientedAndEnclosesItsVolume) {
  for (const bool inside_high : {false, true}) {
    // Radius 7.3 about (10, 10, 10) on a 21^3 grid; the value inside is the
    // larger (inside_high) or the smaller one.
    const double r = 7.3, sign = inside_high ? -1 : 1;
    Surface s;
    run(s,
        grid_field(21,
                   [&](double x, double y, double z) {
                     return sign * std::sqrt((x - 10) * (x - 10) + (y - 10) * (y - 10) + (z - 10) * (z - 10));
                   }),
        sign * r);
    const auto tris = s.triangles();
    ASSERT_GT(tris.size(), 1000u);
    // Every directed edge once and its reverse once: closed and oriented.
    std::map<std::pair<JIX_LONG, JIX_LONG>, int> directed;
    for (const auto &t : tris)
      for (int e = 0; e < 3; ++e) directed[{t[e], t[(e + 1) % 3]}]++;
    for (const auto &[edge, count] : directed) {
      ASSERT_EQ(count, 1) << edge.first << "-" << edge.second;
      ASSERT_EQ(directed.count({edge.second, edge.first}), 1u) << edge.first << "-" << edge.second;
    }
    // The divergence theorem: the signed volume is negative when the normals
    // point inwards, from the larger values outside.
    double volume = 0;
    for (const auto &t : tris) volume += dot(s.vertex(t[0]), cross(s.vertex(t[1]), s.vertex(t[2]))) / 6;
    const double sphere = 4.0 / 3.0 * M_PI * r * r * r;
    EXPECT_NEAR(inside_high ? volume : -volume, sphere, 0.01 * sphere);
  }
}

TEST(Isosurface, MeshModeOnTheGridsTetrahedraEqualsGridMode) {
  // The tetrahedra of each cell by its parity, as the grid is cut.
  static const int cut[2][5][4] = {
      {{0, 1, 2, 4}, {4, 7, 5, 1}, {1, 3, 2, 7}, {2, 6, 4, 7}, {1, 2, 4, 7}},
      {{0, 1, 3, 5}, {3, 6, 5, 7}, {0, 5, 6, 4}, {6, 0, 2, 3}, {6, 5, 0, 3}},
  };
  const JIX_MEMINT n = 7;
  auto f = [](double x, double y, double z) { return std::sin(0.7 * x) + std::cos(0.5 * y) * z / 3; };
  std::vector<JIX_LONG> tetra;
  std::vector<float> xyz;
  for (JIX_MEMINT z = 0; z < n; ++z)
    for (JIX_MEMINT y = 0; y < n; ++y)
      for (JIX_MEMINT x = 0; x < n; ++x) xyz.insert(xyz.end(), {float(x), float(y), float(z)});
  for (JIX_MEMINT z = 0; z + 1 < n; ++z)
    for (JIX_MEMINT y = 0; y + 1 < n; ++y)
      for (JIX_MEMINT x = 0; x + 1 < n; ++x)
        for (const auto &t : cut[(x + y + z) & 1])
          for (int c : t)
            tetra.push_back(static_cast<JIX_LONG>((x + (c & 1)) + n * ((y + ((c >> 1) & 1)) + n * (z + (c >> 2)))));
  Surface grid, mesh;
  run(grid, grid_field(n, f), 0.4);
  run(mesh, grid_field(n, f), 0.4,
      {{"TETRAHEDRA", vector_of<JIX_LONG>(JIX_TYP_LONG, tetra)},
       {"GEOM_XYZ", vector_of<float>(JIX_TYP_FLOAT, xyz)}});
  ASSERT_GT(grid.n_verts(), 0);
  EXPECT_EQ(grid.n_verts(), mesh.n_verts());
  const auto a = grid.triangles(), b = mesh.triangles();
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i)
    for (int k = 0; k < 3; ++k) ASSERT_EQ(grid.vertex(a[i][k]), mesh.vertex(b[i][k])) << i;
}

TEST(Isosurface, MeshModeWindsANegativelyOrientedTetrahedronTheOtherWay) {
  // Value 1 at vertex 0 only; swapping two vertices reverses the orientation.
  const std::vector<float> xyz = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
  double normal_x[2];
  for (int flip = 0; flip < 2; ++flip) {
    Surface s;
    const std::vector<JIX_LONG> t = flip ? std::vector<JIX_LONG>{0, 2, 1, 3} : std::vector<JIX_LONG>{0, 1, 2, 3};
    run(s, vector_of<float>(JIX_TYP_FLOAT, {1, 0, 0, 0}), 0.5,
        {{"TETRAHEDRA", vector_of<JIX_LONG>(JIX_TYP_LONG, t)}, {"GEOM_XYZ", vector_of<float>(JIX_TYP_FLOAT, xyz)}});
    const auto tri = s.triangles().at(0);
    normal_x[flip] =
        dot(cross(sub(s.vertex(tri[1]), s.vertex(tri[0])), sub(s.vertex(tri[2]), s.vertex(tri[0]))), {1, 1, 1});
  }
  EXPECT_GT(normal_x[0], 0);  // from the corner at 1 outwards, to the lower values
  EXPECT_LT(normal_x[1], 0);
}

TEST(Isosurface, MeshModeMergesEqualPointsAnywhere) {
  // Two tetrahedra far apart in the list that share a face give one vertex
  // for each shared cut point, whatever the x order of the points met.
  jix::JIX_ISO_STATE s;
  s.sorted.grow_to(s.verts.capacity() / 3, 0);
  const float pts[][3] = {{2, 0, 0}, {1, 5, 5}, {2, 1, 0}, {0, 0, 0}, {2, 0, 0}, {1, 5, 5}, {2, 1, 0}, {0, 0, 0}};
  std::vector<JIX_MEMINT> got;
  for (const auto &p : pts) {
    JIX_MEMINT i = jix::JIX_IsoFindVertexMesh(&s, p);
    if (i < 0) {
      i = s.nverts++;
      std::copy(p, p + 3, s.verts.data() + 3 * i);
    }
    got.push_back(i);
  }
  EXPECT_EQ(got, (std::vector<JIX_MEMINT>{0, 1, 2, 3, 0, 1, 2, 3}));
  // sorted lists the vertices by ascending x.
  for (JIX_MEMINT i = 1; i < s.nverts; ++i)
    EXPECT_LE(s.verts.data()[3 * s.sorted.data()[i - 1]], s.verts.data()[3 * s.sorted.data()[i]]);
}

TEST(Isosurface, ReadValueTakesEveryNumericTypeAndUnsigned64BitValues) {
  const UCHAR b[] = {200};
  const JIX_INT i[] = {-300};
  const JIX_LONG l[] = {-70000};
  const float f[] = {1.5f};
  const double d[] = {-2.25};
  const JIX_UINT ui[] = {65535};
  const JIX_ULONG ul[] = {4000000000u};
  const JIX_LONG64 l64[] = {-(JIX_LONG64{1} << 40)};
  const JIX_ULONG64 ul64[] = {(JIX_ULONG64{1} << 63) + 4096};
  const JIX_STRING s[] = {{1, 0, const_cast<char *>("7")}};
  const struct {
    int type;
    const void *data;
    double want;
  } cases[] = {
      {JIX_TYP_BYTE, b, 200},
      {JIX_TYP_INT, i, -300},
      {JIX_TYP_LONG, l, -70000},
      {JIX_TYP_FLOAT, f, 1.5},
      {JIX_TYP_DOUBLE, d, -2.25},
      {JIX_TYP_UINT, ui, 65535},
      {JIX_TYP_ULONG, ul, 4e9},
      {JIX_TYP_LONG64, l64, -std::ldexp(1.0, 40)},
      {JIX_TYP_ULONG64, ul64, std::ldexp(1.0, 63) + 4096},
      {JIX_TYP_STRING, s, 0},
  };
  for (const auto &c : cases) EXPECT_EQ(jix::JIX_IsoReadValue(c.data, c.type, 0), c.want) << c.type;
}

TEST(Isosurface, StoreGrowsPastItsFirstCapacities) {
  // A fine sphere needs more than 1024 vertices and 1024 connectivity entries,
  // with secondary DOUBLE data following every vertex.
  const JIX_MEMINT n = 30;
  Surface s;
  JIX_VARIABLE aux_out{};
  {
    JIX_VPTR field = grid_field(n, [](double x, double y, double z) {
      return (x - 14.5) * (x - 14.5) + (y - 14.5) * (y - 14.5) + (z - 14.5) * (z - 14.5);
    });
    JIX_VPTR aux = nullptr;
    JIX_MEMINT dims[3] = {n, n, n};
    JIX_MakeTempArray(JIX_TYP_DOUBLE, 3, dims, JIX_ARR_FILL_INDEX, &aux);
    jixtest::Call call("ISOSURFACE");
    call.arg(call.own(field)).arg(call.own(JIX_GettmpDouble(144))).arg(&s.verts).arg(&s.conn);
    call.kw("AUXDATA_IN", call.own(aux)).kw("AUXDATA_OUT", &aux_out);
    call.pro(jix::pro_isosurface);
  }
  ASSERT_GT(s.n_verts(), 1024);
  ASSERT_EQ(aux_out.type, JIX_TYP_DOUBLE);
  ASSERT_EQ(aux_out.value.arr->n_elts, s.n_verts());
  // The index field is linear: each vertex carries x + n y + n^2 z of itself.
  const double *a = reinterpret_cast<const double *>(aux_out.value.arr->data);
  for (JIX_MEMINT i = 0; i < s.n_verts(); ++i) {
    const Vec v = s.vertex(i);
    ASSERT_NEAR(a[i], v[0] + n * v[1] + n * n * v[2], 1e-2) << i;
  }
  JIX_Delvar(&aux_out);
}

}  // namespace
