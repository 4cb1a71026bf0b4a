// INTERVAL_VOLUME from C: the volume of its tetrahedra against the exact
// volume between two levels of linear fields (interval_volume_reference.py),
// on the grid, on single tetrahedra of every classification and on a mesh
// whose edges mostly share one direction code; the conformity of the output
// (every face inside the region shared by exactly two tetrahedra); the
// secondary data; and the point builder, direction codes and degeneracy test.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "geometry/poly_clip.hpp"
#include "support/call.hpp"
#include "support/statements.hpp"

namespace {

struct GridCase {
  const char *name;
  JIX_MEMINT dims[3];
  double coef[3];
  double d, lo, hi, volume;
};
struct TetraCase {
  const char *name;
  float xyz[12];
  double value[4];
  int code;
  double volume;
};
struct MeshInterval {
  double lo, hi, volume;
};

#include "interval_volume_reference_table.inc"

using jixtest::captured;

JIX_VPTR double_array(std::initializer_list<JIX_MEMINT> dims, const std::vector<double> &values) {
  JIX_MEMINT d[3] = {};
  int n = 0;
  for (JIX_MEMINT x : dims) d[n++] = x;
  JIX_VPTR v = nullptr;
  auto *out = reinterpret_cast<double *>(JIX_MakeTempArray(JIX_TYP_DOUBLE, n, d, JIX_ARR_FILL_NONE, &v));
  std::copy(values.begin(), values.end(), out);
  return v;
}

template <class T> JIX_VPTR vector_of(int type, const T *values, JIX_MEMINT n) {
  JIX_VPTR v = nullptr;
  auto *d = reinterpret_cast<T *>(JIX_MakeTempVector(type, n, JIX_ARR_FILL_NONE, &v));
  std::copy(values, values + n, d);
  return v;
}

// The field f at the points of an index grid, x fastest.
std::vector<double> grid_values(const JIX_MEMINT dims[3], const std::function<double(double, double, double)> &f) {
  std::vector<double> out;
  for (JIX_MEMINT z = 0; z < dims[2]; ++z)
    for (JIX_MEMINT y = 0; y < dims[1]; ++y)
      for (JIX_MEMINT x = 0; x < dims[0]; ++x) out.push_back(f(double(x), double(y), double(z)));
  return out;
}

// The outputs of one run.
struct Volume {
  JIX_VARIABLE verts{}, conn{}, aux{};
  ~Volume() {
    JIX_Delvar(&verts);
    JIX_Delvar(&conn);
    JIX_Delvar(&aux);
  }
  bool empty() const {
    return verts.type == JIX_TYP_LONG && conn.type == JIX_TYP_LONG && conn.value.arr->n_elts == 1 &&
           reinterpret_cast<const JIX_LONG *>(conn.value.arr->data)[0] == -1;
  }
  JIX_MEMINT n_verts() const { return verts.type == JIX_TYP_FLOAT ? verts.value.arr->n_elts / 3 : 0; }
  const float *vertex(JIX_MEMINT i) const { return reinterpret_cast<const float *>(verts.value.arr->data) + 3 * i; }
  std::vector<std::array<JIX_LONG, 4>> tetrahedra() const {
    std::vector<std::array<JIX_LONG, 4>> out;
    if (verts.type != JIX_TYP_FLOAT) return out;
    const JIX_LONG *c = reinterpret_cast<const JIX_LONG *>(conn.value.arr->data);
    for (JIX_MEMINT i = 0; i + 3 < conn.value.arr->n_elts; i += 4)
      out.push_back({c[i], c[i + 1], c[i + 2], c[i + 3]});
    return out;
  }
  double aux_value(JIX_MEMINT i) const { return reinterpret_cast<const double *>(aux.value.arr->data)[i]; }
  // The sum of |det| / 6 over the tetrahedra, in double.
  double measure() const {
    double total = 0.0;
    for (const auto &t : tetrahedra()) {
      const float *p[4] = {vertex(t[0]), vertex(t[1]), vertex(t[2]), vertex(t[3])};
      double e[3][3];
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) e[r][c] = double(p[r + 1][c]) - double(p[0][c]);
      const double det = e[0][0] * (e[1][1] * e[2][2] - e[1][2] * e[2][1]) -
                         e[0][1] * (e[1][0] * e[2][2] - e[1][2] * e[2][0]) +
                         e[0][2] * (e[1][0] * e[2][1] - e[1][1] * e[2][0]);
      total += std::fabs(det) / 6.0;
    }
    return total;
  }
};

struct Interval {
  double lo, hi;
};

// INTERVAL_VOLUME of data between the two values, the data itself passed as
// secondary data so that each output vertex carries its field value.
void extract(Volume &out, JIX_VPTR data, Interval interval, const float *mesh_xyz = nullptr,
             const JIX_LONG *tetra = nullptr, JIX_MEMINT n_tetra = 0) {
  jixtest::Call call("INTERVAL_VOLUME");
  const JIX_MEMINT m = data->value.arr->n_elts;
  call.arg(call.own(data))
      .arg(call.own(JIX_GettmpDouble(interval.lo)))
      .arg(call.own(JIX_GettmpDouble(interval.hi)))
      .arg(&out.verts)
      .arg(&out.conn);
  call.kw("AUXDATA_IN", data).kw("AUXDATA_OUT", &out.aux);
  if (tetra) {
    call.kw("GEOM_XYZ", call.own(vector_of(JIX_TYP_FLOAT, mesh_xyz, 3 * m)));
    call.kw("TETRAHEDRA", call.own(vector_of(JIX_TYP_LONG, tetra, n_tetra)));
  }
  call.pro(jix::pro_interval_volume);
}

// Every face of the output is used by one or two tetrahedra, and a face used
// once lies on the domain's boundary (the box [0, extent]) or on one of the
// two levels (its vertices' field values all lo or all hi).
void expect_conforming(const Volume &v, const double extent[3], Interval interval) {
  std::map<std::array<JIX_LONG, 3>, int> faces;
  for (const auto &t : v.tetrahedra())
    for (int skip = 0; skip < 4; ++skip) {
      std::array<JIX_LONG, 3> f{};
      int n = 0;
      for (int i = 0; i < 4; ++i)
        if (i != skip) f[n++] = t[i];
      std::sort(f.begin(), f.end());
      ++faces[f];
    }
  auto on_level = [&](const std::array<JIX_LONG, 3> &f, double level) {
    return std::all_of(f.begin(), f.end(), [&](JIX_LONG i) {
      return std::fabs(v.aux_value(i) - level) <= 1e-9 * std::max(1.0, std::fabs(level));
    });
  };
  auto on_box = [&](const std::array<JIX_LONG, 3> &f) {
    for (int axis = 0; axis < 3; ++axis)
      for (double side : {0.0, extent[axis]})
        if (std::all_of(f.begin(), f.end(), [&](JIX_LONG i) { return v.vertex(i)[axis] == side; })) return true;
    return false;
  };
  int bad = 0;
  for (const auto &[f, n] : faces)
    if (n > 2 || (n == 1 && !on_box(f) && !on_level(f, interval.lo) && !on_level(f, interval.hi))) ++bad;
  EXPECT_EQ(bad, 0) << "of " << faces.size() << " faces";
}

// Every output vertex lies in the interval (by its carried field value).
void expect_inside(const Volume &v, Interval interval) {
  for (JIX_MEMINT i = 0; i < v.n_verts(); ++i) {
    EXPECT_GE(v.aux_value(i), interval.lo - 1e-9);
    EXPECT_LE(v.aux_value(i), interval.hi + 1e-9);
  }
}

class IntervalVolume : public jixtest::StatementTest {};

TEST_F(IntervalVolume, GridVolumeEqualsTheSlabOfALinearField) {
  for (const GridCase &g : kGridCases) {
    SCOPED_TRACE(g.name);
    const auto f = [&](double x, double y, double z) { return g.coef[0] * x + g.coef[1] * y + g.coef[2] * z + g.d; };
    const std::vector<double> values = grid_values(g.dims, f);
    Volume v;
    captured().clear();
    extract(v, double_array({g.dims[0], g.dims[1], g.dims[2]}, values), {g.lo, g.hi});
    EXPECT_EQ(captured(), "");
    ASSERT_FALSE(v.empty());
    EXPECT_NEAR(v.measure(), g.volume, 1e-5 * g.volume);
    const double extent[3] = {double(g.dims[0] - 1), double(g.dims[1] - 1), double(g.dims[2] - 1)};
    expect_conforming(v, extent, {g.lo, g.hi});
    expect_inside(v, {g.lo, g.hi});
    // The carried values are those of the field at the vertices.
    for (JIX_MEMINT i = 0; i < v.n_verts(); ++i) {
      const float *p = v.vertex(i);
      EXPECT_NEAR(v.aux_value(i), f(p[0], p[1], p[2]), 1e-5 * (1 + std::fabs(v.aux_value(i))));
    }

    // The values in either order give the same output.
    Volume swapped;
    extract(swapped, double_array({g.dims[0], g.dims[1], g.dims[2]}, values), {g.hi, g.lo});
    ASSERT_EQ(swapped.n_verts(), v.n_verts());
    EXPECT_EQ(swapped.tetrahedra(), v.tetrahedra());
  }
}

TEST_F(IntervalVolume, EachClassificationOfATetrahedronGivesItsVolume) {
  // Tetrahedra in general position: no output tetrahedron is degenerate, so
  // each shape is cut into all of its pieces.
  const std::map<int, size_t> pieces = {{40, 1},  {13, 1},  {310, 1}, {22, 3},  {31, 3},  {103, 3}, {130, 3},
                                        {220, 3}, {301, 3}, {121, 5}, {112, 5}, {211, 5}, {202, 6}};
  const JIX_LONG tetra[4] = {0, 1, 2, 3};
  for (const TetraCase &c : kTetraCases) {
    SCOPED_TRACE(c.name);
    Volume v;
    captured().clear();
    extract(v, double_array({4}, {c.value, c.value + 4}), {kTetraLo, kTetraHi}, c.xyz, tetra, 4);
    EXPECT_EQ(captured(), "");
    if (c.volume == 0.0) {
      // A corner tetrahedron whose inside vertex is on the cut level.
      EXPECT_TRUE(v.empty());
      continue;
    }
    ASSERT_FALSE(v.empty());
    EXPECT_NEAR(v.measure(), c.volume, 1e-5 * c.volume);
    EXPECT_EQ(v.tetrahedra().size(), pieces.at(c.code));
    expect_inside(v, {kTetraLo, kTetraHi});
  }
}

TEST_F(IntervalVolume, MeshOffTheGridIsConformingAndHasTheSlabVolume) {
  // Most edges of this mesh have no axis or diagonal direction, so the keys
  // of cut points often tie and only the vertex order keeps the diagonals
  // of neighbouring pieces alike (and no prism's diagonals cyclic).
  const JIX_MEMINT m = static_cast<JIX_MEMINT>(std::size(kMeshXyz) / 3);
  std::vector<double> values;
  for (JIX_MEMINT i = 0; i < m; ++i)
    values.push_back(kMeshCoef[0] * kMeshXyz[3 * i] + kMeshCoef[1] * kMeshXyz[3 * i + 1] +
                     kMeshCoef[2] * kMeshXyz[3 * i + 2] + kMeshD);
  const double extent[3] = {kMeshExtent, kMeshExtent, kMeshExtent};
  for (const MeshInterval &iv : kMeshIntervals) {
    SCOPED_TRACE(iv.lo);
    Volume v;
    captured().clear();
    extract(v, double_array({m}, values), {iv.lo, iv.hi}, kMeshXyz, kMeshTetra,
            static_cast<JIX_MEMINT>(std::size(kMeshTetra)));
    EXPECT_EQ(captured(), "");
    ASSERT_FALSE(v.empty());
    EXPECT_NEAR(v.measure(), iv.volume, 1e-5 * iv.volume);
    expect_conforming(v, extent, {iv.lo, iv.hi});
    expect_inside(v, {iv.lo, iv.hi});
  }
}

TEST_F(IntervalVolume, SphericalShellOnALargeGrid) {
  // A shell 3.5 <= r <= 9 in a 24^3 grid: many vertices, so the store grows
  // past its first capacities; conforming, and close to the shell's volume.
  const JIX_MEMINT dims[3] = {24, 24, 24};
  const auto f = [](double x, double y, double z) {
    return std::sqrt((x - 11.5) * (x - 11.5) + (y - 11.2) * (y - 11.2) + (z - 11.7) * (z - 11.7));
  };
  Volume v;
  captured().clear();
  extract(v, double_array({24, 24, 24}, grid_values(dims, f)), {3.5, 9.0});
  EXPECT_EQ(captured(), "");
  ASSERT_GT(v.n_verts(), 3072 / 3);
  const double exact = 4.0 / 3.0 * M_PI * (9.0 * 9.0 * 9.0 - 3.5 * 3.5 * 3.5);
  EXPECT_NEAR(v.measure(), exact, 0.02 * exact);
  const double extent[3] = {23, 23, 23};
  expect_conforming(v, extent, {3.5, 9.0});
  expect_inside(v, {3.5, 9.0});
}

TEST(IntervalVolumeParts, DirectionCodeOfEachKindOfEdge) {
  struct Row {
    float d[3];
    int code;
  };
  const Row rows[] = {
      {{2, 0, 0}, 0}, {{0, -1, 0}, 1},  {{0, 0, 0.5f}, 2}, {{1, 2, 0}, 3},  {{-1, -2, 0}, 3},
      {{1, 0, 3}, 4}, {{0, -2, -3}, 5}, {{1, -2, 0}, 6},   {{-1, 0, 3}, 7}, {{0, 2, -3}, 8},
      {{1, 1, 1}, 9}, {{0, 0, 0}, 9},   {{1, -1, 1}, 9},
  };
  const float p[3] = {0.25f, -1.5f, 3.0f};
  for (const Row &r : rows) {
    const float q[3] = {p[0] + r.d[0], p[1] + r.d[1], p[2] + r.d[2]};
    EXPECT_EQ(jix::JIX_IvolDirectionCode(p, q), r.code) << r.d[0] << " " << r.d[1] << " " << r.d[2];
    EXPECT_EQ(jix::JIX_IvolDirectionCode(q, p), r.code);
  }
}

TEST(IntervalVolumeParts, DegenerateTetrahedra) {
  const float verts[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 0};
  struct Row {
    JIX_LONG p[4];
    int degenerate;
  };
  const Row rows[] = {
      {{0, 1, 2, 3}, 0}, {{3, 2, 1, 0}, 0}, {{0, 1, 2, 4}, 1},  // all in z = 0
      {{0, 1, 1, 3}, 1},                                        // a repeated index
      {{2, 2, 2, 2}, 1},
  };
  for (const Row &r : rows) EXPECT_EQ(jix::JIX_IvolIsDegenerate(r.p, verts) != 0, r.degenerate != 0);
}

TEST(IntervalVolumeParts, PointsOfASpanningTetrahedron) {
  // Mesh mode, code 202: vertices 0 and 2 below lo = 1, 1 and 3 above hi = 2.
  // Each spanning edge gives its lo cut and then its hi cut.
  jix::JIX_ISO_STATE s;
  const float xyz[] = {0, 0, 0, 4, 0, 0, 0, 4, 0, 0, 0, 4};
  const JIX_MEMINT v[4] = {0, 1, 2, 3};
  const double value[4] = {0.0, 4.0, 0.0, 2.5};
  jix::JIX_IVOL_POINT p[8];
  int mask = -1;
  ASSERT_EQ(jix::JIX_IvolPoints(&s, v, xyz, 0, value, 1.0, 2.0, p, &mask), 8);
  EXPECT_EQ(mask, 0);
  struct Expect {
    int place, side, order_vertex, from, to;
    double t;
    int direction;
    float x, y, z;
  };
  // A lo cut orders by the edge's below vertex, a hi cut by its above one.
  const Expect want[8] = {
      {4, 0, 0, 0, 1, 0.25, 0, 1, 0, 0},      {4, 1, 1, 0, 1, 0.5, 0, 2, 0, 0},        // along x
      {6, 0, 0, 0, 3, 0.4, 2, 0, 0, 1.6f},    {6, 1, 3, 0, 3, 0.8, 2, 0, 0, 3.2f},     // along z
      {7, 0, 2, 1, 2, 0.75, 6, 1, 3, 0},      {7, 1, 1, 1, 2, 0.5, 6, 2, 2, 0},        // x and y of opposite signs
      {9, 0, 2, 2, 3, 0.4, 8, 0, 2.4f, 1.6f}, {9, 1, 3, 2, 3, 0.8, 8, 0, 0.8f, 3.2f},  // y and z likewise
  };
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(p[i].kind, 3);
    EXPECT_EQ(p[i].place, want[i].place);
    EXPECT_EQ(p[i].side, want[i].side);
    EXPECT_EQ(p[i].order_vertex, want[i].order_vertex);
    EXPECT_EQ(p[i].from, want[i].from);
    EXPECT_EQ(p[i].to, want[i].to);
    EXPECT_DOUBLE_EQ(p[i].t, want[i].t);
    EXPECT_EQ(p[i].direction, want[i].direction);
    EXPECT_FLOAT_EQ(p[i].x, want[i].x);
    EXPECT_FLOAT_EQ(p[i].y, want[i].y);
    EXPECT_FLOAT_EQ(p[i].z, want[i].z);
  }
}

}  // namespace
