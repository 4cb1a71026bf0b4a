// The mesh measures from C: the fan-triangle walker and its malformed lists,
// counts, closedness, areas, volumes and moments against numpy references
// (mesh_measure_reference.py), weights, and the refusals.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "geometry/poly_geom.hpp"
#include "support/call.hpp"
#include "support/statements.hpp"

namespace {

using jixtest::captured;

// One row of kSurfaceCases, declared ahead of the include because that table is built from this
// type. Each row carries the expected results twice, without and with the per-vertex weights in
// aux, so one mesh serves both calls.
struct SurfaceCase {
  const char *name;
  std::vector<float> verts;
  std::vector<JIX_LONG> conn;
  std::vector<float> aux;
  // solid is 1 or 0 and is compared directly with the routine's scalar result. It also decides
  // whether signed_volume is expected at all, since an open surface is expected to measure 0.
  int triangles, solid;
  double area;
  std::array<double, 3> moment;
  double weighted_area;
  std::array<double, 3> weighted_moment;
  double signed_volume;
};

// One row of kTetraCases. Unlike conn above, tetra has no leading counts: each run of four indices
// is one tetrahedron.
struct TetraCase {
  const char *name;
  std::vector<float> verts;
  std::vector<JIX_LONG> tetra;
  std::vector<float> aux;
  double volume;
  std::array<double, 3> moment;
  double weighted_volume;
  std::array<double, 3> weighted_moment;
};

#include "geometry/mesh_measure_reference_table.inc"

using jixtest::floats;
using jixtest::longs;

double scalar_of(JIX_VPTR v) { return JIX_DoubleScalar(v); }

// Widens the three floats of a MOMENT result to doubles and returns them by value, so that they
// can be compared with the references after the variable is gone.
std::array<double, 3> triple(const JIX_VARIABLE &v) {
  EXPECT_EQ(v.type, JIX_TYP_FLOAT);
  EXPECT_TRUE(v.flags & JIX_VAR_ARRAY);
  const float *d = reinterpret_cast<const float *>(v.value.arr->data);
  return {d[0], d[1], d[2]};
}

// A measuring call: the routine with two arguments and the keywords given.
struct Measure {
  // Lives in Measure rather than in the call, so a test can still read it after run() has
  // returned. A run without want_moment leaves it as it was.
  JIX_VARIABLE moment{};
  ~Measure() { JIX_Delvar(&moment); }
  // Makes one call from start to end. The arguments go to the call through own(), so tests build
  // new ones for each run. The scalar is read in the return expression, before the local call
  // object is destroyed.
  double run(const char *name, JIX_SYSRTN_FUN fn, JIX_VPTR verts, JIX_VPTR second, JIX_VPTR aux = nullptr,
             bool want_moment = false, JIX_VPTR is_signed = nullptr) {
    jixtest::Call call(name);
    call.arg(call.own(verts)).arg(call.own(second));
    // A null aux or is_signed means that the keyword is absent from the call, not that it is
    // passed with an empty value.
    if (aux) call.kw("AUXDATA", call.own(aux));
    // Passed without own(), because the destructor of Measure releases this variable.
    if (want_moment) call.kw("MOMENT", &moment);
    if (is_signed) call.kw("SIGNED", call.own(is_signed));
    return scalar_of(call.fun(fn));
  }
};

double one_arg(const char *name, JIX_SYSRTN_FUN fn, const std::vector<JIX_LONG> &conn) {
  jixtest::Call call(name);
  call.arg(call.own(longs(conn)));
  return scalar_of(call.fun(fn));
}

void expect_near3(const std::array<double, 3> &got, const std::array<double, 3> &want, double tol,
                  const char *what) {
  for (int d = 0; d < 3; ++d) EXPECT_NEAR(got[d], want[d], tol) << what << " [" << d << "]";
}

class MeshMeasure : public jixtest::StatementTest {};

// ---- The walker --------------------------------------------------------------

std::vector<std::array<JIX_LONG, 3>> walked(const std::vector<JIX_LONG> &list, int stop_after = -1) {
  // The callback captures nothing, so the collected triangles and the limit reach it through the
  // user pointer.
  struct State {
    std::vector<std::array<JIX_LONG, 3>> seen;
    int stop_after;
  } state{{}, stop_after};
  jix::JIX_ConnListForEachTriangle(
      list.data(), static_cast<JIX_LONG>(list.size()),
      [](const JIX_LONG *t, void *user) {
        auto &s = *static_cast<State *>(user);
        // The indices are copied out, so the result doesn't depend on what t points to after the
        // callback returns.
        s.seen.push_back({t[0], t[1], t[2]});
        // Nonzero asks for the next triangle. The test comes after the push, so the triangle that
        // reaches the limit is kept: with a limit of 2 the answers are 1, then 0. A negative limit
        // never stops the walk.
        return static_cast<int>(s.stop_after < 0 || static_cast<int>(s.seen.size()) < s.stop_after);
      },
      &state);
  return state.seen;
}

TEST_F(MeshMeasure, WalkerVisitsFanTrianglesAndEndsAtMalformedGroups) {
  struct Case {
    const char *what;
    std::vector<JIX_LONG> list;
    std::vector<std::array<JIX_LONG, 3>> triangles;
    // Whether the walk must print the connectivity message. Triangles found before the bad group
    // are expected in either case.
    bool reported;
  };
  // A group of n indices gives n - 2 triangles, all sharing its first index. In the short groups,
  // 0 takes no index, 1 takes the 4, and 2 takes 4 and 5, so the walk has to step over them
  // correctly to reach {1, 2, 3}. In "group past the end" the second 3 has only two indices left.
  const Case cases[] = {
      {"pentagon fan", {5, 7, 8, 9, 10, 11, -1}, {{7, 8, 9}, {7, 9, 10}, {7, 10, 11}}, false},
      {"short groups give nothing", {0, 1, 4, 2, 4, 5, 3, 1, 2, 3}, {{1, 2, 3}}, false},
      {"-1 ends the list", {3, 0, 1, 2, -1, 3, 4, 5, 6}, {{0, 1, 2}}, false},
      {"indices passed unchecked", {3, -5, 99, 2}, {{-5, 99, 2}}, false},
      {"group past the end", {3, 0, 1, 2, 3, 0, 1}, {{0, 1, 2}}, true},
      {"count below -1", {3, 0, 1, 2, -4, 3, 0, 1, 2}, {{0, 1, 2}}, true},
      {"empty list", {}, {}, false},
  };
  for (const Case &c : cases) {
    // Cleared for each case, or the message from one malformed list would count for the cases
    // after it.
    captured().clear();
    EXPECT_EQ(walked(c.list), c.triangles) << c.what;
    EXPECT_EQ(captured().find("Invalid polygon connectivity.") != std::string::npos, c.reported)
        << c.what << ": " << captured();
  }
}

TEST_F(MeshMeasure, WalkerStopsWhenTheCallbackAnswersZero) {
  // The limit falls on the last triangle of the quadrilateral, so the zero has to end the walk
  // over the groups as well as the fan: {4, 5, 6} must not appear.
  EXPECT_EQ(walked({4, 0, 1, 2, 3, 3, 4, 5, 6}, 2), (std::vector<std::array<JIX_LONG, 3>>{{0, 1, 2}, {0, 2, 3}}));
}

// ---- Counting and closedness ---------------------------------------------------

TEST_F(MeshMeasure, CountsAndClosednessOfSmallLists) {
  // Each of the six edges is used by two faces. Taking the first 12 entries drops the face {0, 3,
  // 2} and leaves its three edges used once, which makes the surface open.
  const std::vector<JIX_LONG> tetra_faces = {3, 0, 2, 1, 3, 0, 1, 3, 3, 1, 2, 3, 3, 0, 3, 2};
  struct Case {
    const char *what;
    std::vector<JIX_LONG> list;
    int triangles, solid;
  };
  // Closedness goes by how often an edge is used, whatever its direction: {0, 1, 2} and {2, 1, 0}
  // close each other. An empty list has no edge used oddly, so it counts as solid with 0
  // triangles.
  const Case cases[] = {
      {"quadrilateral", {4, 0, 1, 2, 3, -1}, 2, 0},
      {"tetrahedron", tetra_faces, 4, 1},
      {"three faces", {tetra_faces.begin(), tetra_faces.begin() + 12}, 3, 0},
      {"empty", {-1}, 0, 1},
      {"one triangle twice", {3, 0, 1, 2, 3, 2, 1, 0}, 2, 1},
      // Even in number but an edge used once: the fan {0, 1, 2, 3} beside {0, 1, 2}.
      {"open pair", {3, 0, 1, 2, 3, 0, 2, 3}, 2, 0},
      // An edge used four times counts as closed, as every edge is used evenly.
      {"two tetrahedra on one edge twice", {3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 3, 3, 0, 1, 3}, 4, 1},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(one_arg("MESH_NUMTRIANGLES", jix::fn_mesh_numtriangles, c.list), c.triangles) << c.what;
    EXPECT_EQ(one_arg("MESH_ISSOLID", jix::fn_mesh_issolid, c.list), c.solid) << c.what;
  }
}

TEST_F(MeshMeasure, MalformedListIsReportedAndCountsUpToTheBadGroup) {
  captured().clear();
  // The second group announces three indices and has two, so only the first triangle is counted,
  // and the call still returns a value.
  EXPECT_EQ(one_arg("MESH_NUMTRIANGLES", jix::fn_mesh_numtriangles, {3, 0, 1, 2, 3, 0, 1}), 1);
  // Here the message must also carry the routine's name; the walker test looks for the text alone.
  EXPECT_NE(captured().find("% MESH_NUMTRIANGLES: Invalid polygon connectivity."), std::string::npos) << captured();
}

// ---- Areas, volumes and moments against the references -------------------------

TEST_F(MeshMeasure, SurfacesMatchTheirReferences) {
  for (const SurfaceCase &c : kSurfaceCases) {
    SCOPED_TRACE(c.name);
    // Absolute for small meshes and relative for large ones. An area of 4 gives 1e-4, from which
    // follow 3e-4 for the weighted area, 1e-3 for the moment and 3e-3 for the weighted moment.
    const double tol = 2e-5 * (1 + c.area);
    EXPECT_EQ(one_arg("MESH_NUMTRIANGLES", jix::fn_mesh_numtriangles, c.conn), c.triangles);
    EXPECT_EQ(one_arg("MESH_ISSOLID", jix::fn_mesh_issolid, c.conn), c.solid);
    {
      Measure m;
      EXPECT_NEAR(m.run("MESH_SURFACEAREA", jix::fn_mesh_surfacearea, floats(c.verts), longs(c.conn), nullptr, true),
                  c.area, tol);
      expect_near3(triple(m.moment), c.moment, 10 * tol, "moment");
    }
    {
      // A new Measure, so the weighted moment can't be satisfied by the one left from the
      // unweighted run.
      Measure m;
      EXPECT_NEAR(
          m.run("MESH_SURFACEAREA", jix::fn_mesh_surfacearea, floats(c.verts), longs(c.conn), floats(c.aux), true),
          c.weighted_area, 3 * tol);
      expect_near3(triple(m.moment), c.weighted_moment, 30 * tol, "weighted moment");
    }
    // An open surface has to give 0 with and without SIGNED. For a closed one the plain call gives
    // the magnitude and SIGNED keeps the sign.
    const double volume = c.solid ? c.signed_volume : 0.0;
    Measure m;
    EXPECT_NEAR(m.run("MESH_VOLUME", jix::fn_mesh_volume, floats(c.verts), longs(c.conn)), std::fabs(volume), tol);
    EXPECT_NEAR(
        m.run("MESH_VOLUME", jix::fn_mesh_volume, floats(c.verts), longs(c.conn), nullptr, false, JIX_GettmpLong(1)),
        volume, tol);
  }
}

TEST_F(MeshMeasure, TetrahedraMatchTheirReferences) {
  for (const TetraCase &c : kTetraCases) {
    SCOPED_TRACE(c.name);
    const double tol = 2e-5 * (1 + c.volume);
    // Two objects, since each holds a single moment and both are compared below.
    Measure plain, weighted;
    EXPECT_NEAR(plain.run("TETRA_VOLUME", jix::fn_tetra_volume, floats(c.verts), longs(c.tetra), nullptr, true),
                c.volume, tol);
    expect_near3(triple(plain.moment), c.moment, 10 * tol, "moment");
    EXPECT_NEAR(
        weighted.run("TETRA_VOLUME", jix::fn_tetra_volume, floats(c.verts), longs(c.tetra), floats(c.aux), true),
        c.weighted_volume, 3 * tol);
    expect_near3(triple(weighted.moment), c.weighted_moment, 30 * tol, "weighted moment");
  }
}

// ---- Small cases ------------------------------------------------------------------

const std::vector<float> kUnitCube = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 0, 0, 1, 1, 0, 1, 0, 1, 1, 1, 1, 1};
// Twelve outward triangles of the unit cube (vertex i: x = bit 0, y = bit 1, z = bit 2).
const std::vector<JIX_LONG> kCubeOut = {3, 0, 2, 3, 3, 0, 3, 1, 3, 4, 5, 7, 3, 4, 7, 6, 3, 0, 1, 5, 3, 0, 5, 4,
                                        3, 2, 6, 7, 3, 2, 7, 3, 3, 0, 4, 6, 3, 0, 6, 2, 3, 1, 3, 7, 3, 1, 7, 5};

// Turns every triangle over by swapping its last two indices, as {3, 0, 2, 3} becomes {3, 0, 3,
// 2}. It steps by four entries, so it suits only lists made wholly of triangles. The list is taken
// by value and the caller's stays unchanged.
std::vector<JIX_LONG> reversed(std::vector<JIX_LONG> list) {
  for (size_t i = 0; i + 3 < list.size(); i += 4) std::swap(list[i + 2], list[i + 3]);
  return list;
}

TEST_F(MeshMeasure, UnitCubeVolumeBySignAndClosedness) {
  Measure m;
  EXPECT_FLOAT_EQ(m.run("MESH_VOLUME", jix::fn_mesh_volume, floats(kUnitCube), longs(kCubeOut)), 1.0f);
  const auto in = reversed(kCubeOut);
  EXPECT_FLOAT_EQ(
      m.run("MESH_VOLUME", jix::fn_mesh_volume, floats(kUnitCube), longs(in), nullptr, false, JIX_GettmpLong(1)),
      -1.0f);
  EXPECT_FLOAT_EQ(m.run("MESH_VOLUME", jix::fn_mesh_volume, floats(kUnitCube), longs(in)), 1.0f);
  // Leaves out the first triangle, {0, 2, 3}, so its three edges are used once. The volume must
  // then be exactly 0, not the partial sum of the other eleven.
  const std::vector<JIX_LONG> open(kCubeOut.begin() + 4, kCubeOut.end());
  EXPECT_EQ(m.run("MESH_VOLUME", jix::fn_mesh_volume, floats(kUnitCube), longs(open)), 0.0);
  EXPECT_FLOAT_EQ(m.run("MESH_SURFACEAREA", jix::fn_mesh_surfacearea, floats(kUnitCube), longs(kCubeOut)), 6.0f);
}

TEST_F(MeshMeasure, UnitTriangleAreaAndMoment) {
  Measure m;
  EXPECT_FLOAT_EQ(m.run("MESH_SURFACEAREA", jix::fn_mesh_surfacearea, floats({0, 0, 0, 1, 0, 0, 0, 1, 0}),
                        longs({3, 0, 1, 2}), nullptr, true),
                  0.5f);
  // The moment is the area times the centroid: 0.5 * 1/3 = 1/6 in x and y, and 0 in z.
  expect_near3(triple(m.moment), {1.0 / 6, 1.0 / 6, 0}, 1e-7, "moment");
}

TEST_F(MeshMeasure, MomentsKeepTheirSignAtNegativeCoordinates) {
  // The unit triangle moved to x, y < 0: its moment points there too.
  Measure m;
  m.run("MESH_SURFACEAREA", jix::fn_mesh_surfacearea, floats({-3, -2, -1, -2, -2, -1, -3, -1, -1}),
        longs({3, 0, 1, 2}), nullptr, true);
  // The centroid is (-8/3, -5/3, -1), and the area is still 0.5.
  expect_near3(triple(m.moment), {-0.5 * 8 / 3, -0.5 * 5 / 3, -0.5}, 1e-6, "surface moment");
  Measure t;
  EXPECT_NEAR(t.run("TETRA_VOLUME", jix::fn_tetra_volume, floats({-1, -1, -1, 0, -1, -1, -1, 0, -1, -1, -1, 0}),
                    longs({0, 1, 2, 3}), nullptr, true),
              1.0 / 6, 1e-7);
  // Three of the four vertices have -1 in each coordinate and one has 0, so the centroid is at
  // -0.75 on every axis, times the volume 1/6.
  expect_near3(triple(t.moment), {-0.75 / 6, -0.75 / 6, -0.75 / 6}, 1e-7, "volume moment");
}

TEST_F(MeshMeasure, WeightsOfOneChangeNothingAndByteWeightsAreTakenAsBytes) {
  const std::vector<float> v = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  Measure m;
  EXPECT_FLOAT_EQ(
      m.run("MESH_SURFACEAREA", jix::fn_mesh_surfacearea, floats(v), longs({3, 0, 1, 2}), floats({1, 1, 1})), 0.5f);
  JIX_VPTR bytes = nullptr;
  auto *b = reinterpret_cast<UCHAR *>(JIX_MakeTempVector(JIX_TYP_BYTE, 3, JIX_ARR_FILL_NONE, &bytes));
  // 200 lies above the signed byte range: read as signed it would be -56 and give -28 instead of
  // 0.5 * 200 = 100.
  b[0] = b[1] = b[2] = 200;
  EXPECT_FLOAT_EQ(m.run("MESH_SURFACEAREA", jix::fn_mesh_surfacearea, floats(v), longs({3, 0, 1, 2}), bytes),
                  100.0f);
  EXPECT_NEAR(m.run("TETRA_VOLUME", jix::fn_tetra_volume, floats({0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}),
                    longs({0, 1, 2, 3}), floats({1, 1, 1, 1})),
              1.0 / 6, 1e-7);
}

TEST_F(MeshMeasure, TetrahedronVolumeWhateverTheOrderAndBadIndicesSkipped) {
  const std::vector<float> v = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
  // {1, 0, 2, 3} has the opposite orientation and must still give a positive volume. In the last
  // order the 9 is left over after the group of four and must be ignored.
  for (const std::vector<JIX_LONG> &order :
       std::vector<std::vector<JIX_LONG>>{{0, 1, 2, 3}, {1, 0, 2, 3}, {3, 2, 1, 0}, {2, 3, 0, 1}, {0, 1, 2, 3, 9}}) {
    Measure m;
    EXPECT_NEAR(m.run("TETRA_VOLUME", jix::fn_tetra_volume, floats(v), longs(order)), 1.0 / 6, 1e-7);
  }
  captured().clear();
  Measure m;
  // With four vertices the valid indices are 0 to 3, so 4 is just past the end and -1 just before
  // the start. The good tetrahedron stands between the two bad ones, to show that the loop goes on
  // after a bad one.
  EXPECT_NEAR(m.run("TETRA_VOLUME", jix::fn_tetra_volume, floats(v), longs({0, 1, 2, 4, 0, 1, 2, 3, -1, 0, 1, 2})),
              1.0 / 6, 1e-7);
  std::string out = captured();
  const std::string message = "% TETRA_VOLUME: Invalid tetrahedron connectivity.";
  ASSERT_NE(out.find(message), std::string::npos) << out;
  // The second search starts one character after the first hit, so it succeeds only if the message
  // was printed twice.
  EXPECT_NE(out.find(message, out.find(message) + 1), std::string::npos) << "reported for each: " << out;
}

TEST_F(MeshMeasure, OutOfRangeTrianglesAreSkippedSilently) {
  captured().clear();
  Measure m;
  // The walker hands indices on unchecked, so the measure itself has to drop the triangles with 3
  // and -1. Only the first triangle adds to the area, and unlike for tetrahedra nothing is
  // printed.
  EXPECT_FLOAT_EQ(m.run("MESH_SURFACEAREA", jix::fn_mesh_surfacearea, floats({0, 0, 0, 1, 0, 0, 0, 1, 0}),
                        longs({3, 0, 1, 2, 3, 0, 1, 3, 3, -1, 1, 2})),
                  0.5f);
  EXPECT_EQ(captured(), "");
}

TEST_F(MeshMeasure, Refusals) {
  const std::vector<float> v = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  // Returns the error code raised by one measuring call. The call name is the same for every
  // routine, which doesn't matter here because only codes are compared.
  auto measure = [&](JIX_SYSRTN_FUN fn, JIX_VPTR verts, JIX_VPTR second, JIX_VPTR aux) {
    return jixtest::raised_code([&] {
      Measure m;
      m.run("MESH_SURFACEAREA", fn, verts, second, aux);
    });
  };
  EXPECT_EQ(jixtest::raised_code([] {
              jixtest::Call call("MESH_NUMTRIANGLES");
              call.arg(call.own(JIX_GettmpLong(3)));
              call.fun(jix::fn_mesh_numtriangles);
            }),
            JIX_M_NOTARRAY);
  EXPECT_EQ(jixtest::raised_code([] {
              jixtest::Call call("MESH_ISSOLID");
              call.arg(call.own(JIX_GettmpLong(3)));
              call.fun(jix::fn_mesh_issolid);
            }),
            JIX_M_NOTARRAY);
  // A scalar is tried in each position in turn: vertices, connectivity, then weights.
  EXPECT_EQ(measure(jix::fn_mesh_surfacearea, JIX_GettmpFloat(0), longs({3, 0, 1, 2}), nullptr), JIX_M_NOTARRAY);
  EXPECT_EQ(measure(jix::fn_mesh_volume, floats(v), JIX_GettmpLong(0), nullptr), JIX_M_NOTARRAY);
  EXPECT_EQ(measure(jix::fn_tetra_volume, floats(v), longs({0, 1, 2, 0}), JIX_GettmpFloat(1)), JIX_M_NOTARRAY);
  // Two weights for three vertices: the weights are an array, but their number doesn't match.
  EXPECT_EQ(measure(jix::fn_mesh_surfacearea, floats(v), longs({3, 0, 1, 2}), floats({1, 1})),
            JIX_M_CLIP_BADAUXDATA);
  // Vertex 0 is repeated because v has only three vertices. All the indices stay in range, which
  // leaves the weights as the reason for the refusal.
  EXPECT_EQ(measure(jix::fn_tetra_volume, floats(v), longs({0, 1, 2, 0}), floats({1, 1})), JIX_M_CLIP_BADAUXDATA);
}

}  // namespace
