// MESH_SMOOTH from C: meshes against the scipy.sparse Laplacian reference
// (mesh_smooth_reference.py), the same result from X, Y and Z, a vertex of
// high degree, and the order of the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "geometry/poly_clip.hpp"
#include "support/call.hpp"
#include "support/statements.hpp"

namespace {

struct SmoothCase {
  const char *name;
  std::vector<float> verts;
  std::vector<JIX_LONG> conn;
  int iterations;
  float lambda;
  std::vector<JIX_LONG> fixed;
  int fixed_edges;
  std::vector<float> result;
};

#include "geometry/mesh_smooth_reference_table.inc"

using jixtest::floats;
using jixtest::longs;
// The first dimension varies fastest, so a list x0, y0, z0, x1, ... is already in the order of a 3
// by n array and can be copied straight. The length must be a multiple of three, since the
// division by 3 rounds down while the copy takes the whole list.
JIX_VPTR verts_3n(const std::vector<float> &v) {
  JIX_VPTR out = nullptr;
  JIX_MEMINT dims[2] = {3, static_cast<JIX_MEMINT>(v.size() / 3)};
  auto *d = reinterpret_cast<float *>(JIX_MakeTempArray(JIX_TYP_FLOAT, 2, dims, JIX_ARR_FILL_NONE, &out));
  std::copy(v.begin(), v.end(), d);
  return out;
}

std::vector<float> values_of(JIX_VPTR v) {
  EXPECT_EQ(v->type, JIX_TYP_FLOAT);
  EXPECT_EQ(v->value.arr->n_dim, 2);
  EXPECT_EQ(v->value.arr->dim[0], 3);
  const float *d = reinterpret_cast<const float *>(v->value.arr->data);
  return std::vector<float>(d, d + v->value.arr->n_elts);
}

// MESH_SMOOTH with the positions given as Verts, or as X, Y, Z.
std::vector<float> smoothed(const SmoothCase &c, bool apart) {
  jixtest::Call call("MESH_SMOOTH");
  if (apart) {
    const size_t n = c.verts.size() / 3;
    for (int d = 0; d < 3; ++d) {
      std::vector<float> x(n);
      // Picks one coordinate out of the triples: for d = 1 and i = 2 it reads element 7, the y of
      // vertex 2.
      for (size_t i = 0; i < n; ++i) x[i] = c.verts[3 * i + d];
      call.arg(call.own(floats(x)));
    }
  } else {
    call.arg(call.own(verts_3n(c.verts)));
  }
  call.arg(call.own(longs(c.conn)));
  call.kw("ITERATIONS", call.own(JIX_GettmpLong(c.iterations)));
  call.kw("LAMBDA", call.own(JIX_GettmpFloat(c.lambda)));
  // An empty list stands for the keyword being absent, so a case cannot pass an empty
  // FIXED_VERTICES.
  if (!c.fixed.empty()) call.kw("FIXED_VERTICES", call.own(longs(c.fixed)));
  if (c.fixed_edges) call.kw("FIXED_EDGE_VERTICES", call.own(JIX_GettmpLong(1)));
  return values_of(call.fun(jix::fn_mesh_smooth));
}

class MeshSmooth : public jixtest::StatementTest {};

TEST_F(MeshSmooth, MeshesMatchTheSparseLaplacian) {
  for (const SmoothCase &c : kSmoothCases) {
    SCOPED_TRACE(c.name);
    const std::vector<float> got = smoothed(c, false);
    // Sizes are compared first because the loop indexes both lists with one counter. The bound
    // inside it is absolute near zero and relative for large values: 2e-5 at 0, 2e-4 at 9.
    ASSERT_EQ(got.size(), c.result.size());
    for (size_t i = 0; i < got.size(); ++i)
      ASSERT_NEAR(got[i], c.result[i], 2e-5 * (1 + std::fabs(c.result[i]))) << "element " << i;
    // No tolerance here: giving X, Y and Z apart must lead to exactly the same floats as the 3 by
    // n array.
    EXPECT_EQ(smoothed(c, true), got);
  }
}

// The centre of a fan of 300 triangles has 300 distinct edges: the one-step
// move is a fraction LAMBDA towards the mean of all 300 rim vertices.
TEST_F(MeshSmooth, HighDegreeVertexMovesTowardsAllItsNeighbours) {
  const SmoothCase *fan = nullptr;
  for (const SmoothCase &c : kSmoothCases)
    if (std::string(c.name) == "fan of 300") fan = &c;
  ASSERT_NE(fan, nullptr);
  // The table row is constant, so the iteration count is changed in a copy. One step is needed
  // because after it the rim has moved as well and the simple formula below would no longer hold.
  SmoothCase one = *fan;
  one.iterations = 1;
  double mean[3] = {};
  const size_t n = one.verts.size() / 3;
  // Vertex 0 is the centre, so the sum runs over the rim alone and divides by n - 1, the number of
  // rim vertices.
  for (size_t i = 1; i < n; ++i)
    for (int d = 0; d < 3; ++d) mean[d] += one.verts[3 * i + d] / static_cast<double>(n - 1);
  const std::vector<float> got = smoothed(one, false);
  // The first three results are the centre's. With a centre at 0, a rim mean of 1 and LAMBDA 0.5,
  // it would land on 0.5; a neighbour lost or counted twice would shift the mean.
  for (int d = 0; d < 3; ++d) EXPECT_NEAR(got[d], one.verts[d] + one.lambda * (mean[d] - one.verts[d]), 1e-5) << d;
}

TEST_F(MeshSmooth, RefusalsInTheirOrder) {
  struct Case {
    const char *what;
    // Two entries are Verts and Conn, four are X, Y, Z and Conn; three fit neither form and must
    // be refused.
    std::vector<JIX_VPTR (*)()> args;
    JIX_LONG iterations;  // 0: not given
    JIX_VPTR (*fixed)();
    int code;
  };
  auto verts = []() { return verts_3n({0, 0, 0, 1, 0, 0, 0, 1, 0}); };
  auto conn = []() { return longs({3, 0, 1, 2}); };
  auto scalar = []() { return JIX_GettmpLong(2); };
  auto flat = []() { return floats({0, 0, 0, 1, 0, 0}); };
  // Six elements, as in flat, but 2 by 3: the first dimension has to be 3, whatever the total.
  auto two_by = []() {
    JIX_VPTR out = nullptr;
    JIX_MEMINT dims[2] = {2, 3};
    JIX_MakeTempArray(JIX_TYP_FLOAT, 2, dims, JIX_ARR_FILL_ZERO, &out);
    return out;
  };
  auto x3 = []() { return floats({0, 1, 0}); };
  auto x2 = []() { return floats({0, 1}); };
  // Three vertices allow the indices 0 to 2, so 3 is the first one out of range.
  auto bad_index = []() { return longs({3, 0, 1, 3}); };
  auto short_group = []() { return longs({2, 0, 1}); };
  // The group announces three indices and the list ends after two.
  auto past_end = []() { return longs({3, 0, 1}); };
  auto fixed_out = []() { return longs({0, 3}); };
  // Rows with two faults fix the order of the checks: the code expected is that of the fault found
  // first, such as a scalar Conn before the wrong shape of Verts.
  const Case cases[] = {
      {"ITERATIONS 0 before the argument count", {verts}, -1, nullptr, JIX_M_SMOOTH_BADITERATIONS},
      {"three arguments", {verts, verts, conn}, 0, nullptr, JIX_M_WRGNUMARGS},
      {"Verts a scalar", {scalar, conn}, 0, nullptr, JIX_M_NOTARRAY},
      {"Verts a vector", {flat, conn}, 0, nullptr, JIX_M_DECIM_BADSMOOTHDIMS},
      {"Verts 2 by n", {two_by, conn}, 0, nullptr, JIX_M_DECIM_BADSMOOTHDIMS},
      {"Z a scalar", {x3, x3, scalar, conn}, 0, nullptr, JIX_M_NOTARRAY},
      {"Z shorter", {x3, x3, x2, conn}, 0, nullptr, JIX_M_SMOOTH_BADXYZSIZE},
      {"FIXED_VERTICES a scalar", {verts, conn}, 0, scalar, JIX_M_NOTARRAY},
      {"FIXED_VERTICES out of range", {verts, conn}, 0, fixed_out, JIX_M_SMOOTH_BADVINDEX},
      {"Conn a scalar", {verts, scalar}, 0, nullptr, JIX_M_NOTARRAY},
      // A scalar is refused before anything else is looked at.
      {"Conn a scalar, Verts 2 by n", {two_by, scalar}, 0, nullptr, JIX_M_NOTARRAY},
      {"Conn a scalar, FIXED_VERTICES out of range", {verts, scalar}, 0, fixed_out, JIX_M_NOTARRAY},
      {"X a scalar, Z shorter", {scalar, x3, x2, conn}, 0, nullptr, JIX_M_NOTARRAY},
      {"group of two", {verts, short_group}, 0, nullptr, JIX_M_CLIP_BADCONN},
      {"group past the end", {verts, past_end}, 0, nullptr, JIX_M_CLIP_BADCONN},
      {"index n", {verts, bad_index}, 0, nullptr, JIX_M_SMOOTH_BADVINDEX},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(jixtest::raised_code([&] {
                jixtest::Call call("MESH_SMOOTH");
                for (auto make : c.args) call.arg(call.own(make()));
                // Since 0 already means that the keyword is left out, a row writes -1 to pass an
                // explicit ITERATIONS of 0.
                if (c.iterations)
                  call.kw("ITERATIONS", call.own(JIX_GettmpLong(c.iterations < 0 ? 0 : c.iterations)));
                if (c.fixed) call.kw("FIXED_VERTICES", call.own(c.fixed()));
                call.fun(jix::fn_mesh_smooth);
              }),
              c.code)
        << c.what;
  }
}

}  // namespace
