// PARTICLE_TRACE from C: paths and normals against the numpy transcription
// (particle_trace_reference.py), the radius kept along a rotation, seeds on
// the edge of the grid, outputs left alone without a path, and the refusals
// in their order.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "geometry/poly_clip.hpp"
#include "support/call.hpp"
#include "support/statements.hpp"

namespace {

// dims holds the grid sizes without the leading component count c, so field has c times their
// product elements. conn is a run of paths, each a vertex count followed by that many indices.
struct TraceCase {
  const char *name;
  int c;
  std::vector<JIX_MEMINT> dims;
  std::vector<float> field;
  std::vector<float> seeds;
  int rk4, max_iterations;
  float max_step;
  // A flag of its own tells a TOLERANCE that was not given from one given as zero.
  int tolerance_given;
  float tolerance;
  int uniform;
  std::vector<float> anisotropy;
  int normals;
  std::vector<float> seed_normal;
  std::vector<float> verts;
  std::vector<JIX_LONG64> conn;
  std::vector<float> out_normals;
};

#include "geometry/particle_trace_reference_table.inc"

JIX_VPTR float_array(const std::vector<JIX_MEMINT> &dims, const std::vector<float> &values) {
  JIX_VPTR v = nullptr;
  // JIX_MakeTempArray takes a pointer to non-constant dimensions, so it gets a copy. The product
  // of dims must equal the number of values, as all of them are copied into the block.
  std::vector<JIX_MEMINT> d(dims);
  auto *p = reinterpret_cast<float *>(
      JIX_MakeTempArray(JIX_TYP_FLOAT, static_cast<int>(d.size()), d.data(), JIX_ARR_FILL_NONE, &v));
  std::copy(values.begin(), values.end(), p);
  return v;
}
JIX_VPTR floats(const std::vector<float> &values) {
  return float_array({static_cast<JIX_MEMINT>(values.size())}, values);
}

template <class T> std::vector<T> values_of(const JIX_VARIABLE &v) {
  // An output that is undefined or still a scalar reads as an empty list, so a comparison with
  // expected elements fails instead of following an array pointer that is not there.
  if (!(v.flags & JIX_VAR_ARRAY)) return {};
  const T *d = reinterpret_cast<const T *>(v.value.arr->data);
  return std::vector<T>(d, d + v.value.arr->n_elts);
}

// The outputs of one call, named variables.
struct Outputs {
  // Zeroed variables start out undefined, which lets a test see whether the routine wrote to an
  // output at all.
  JIX_VARIABLE verts{}, conn{}, normals{};
  Outputs() = default;
  Outputs(const Outputs &) = delete;
  Outputs &operator=(const Outputs &) = delete;
  ~Outputs() {
    JIX_Delvar(&verts);
    JIX_Delvar(&conn);
    JIX_Delvar(&normals);
  }
};

// Keyword values of a call, by name.
using Keywords = std::vector<std::pair<const char *, std::function<JIX_VPTR()>>>;

// The call takes over data and seeds, while the outputs go in by address and remain the caller's,
// to be read after the call is gone.
void trace(JIX_VPTR data, JIX_VPTR seeds, Outputs &out, bool with_normals, const Keywords &kw = {}) {
  jixtest::Call call("PARTICLE_TRACE");
  call.arg(call.own(data)).arg(call.own(seeds)).arg(&out.verts).arg(&out.conn);
  if (with_normals) call.arg(&out.normals);
  // Each value is made just before it is passed, so one keyword list can serve several calls
  // without reusing a temporary.
  for (const auto &[name, make] : kw) call.kw(name, call.own(make()));
  call.pro(jix::pro_particle_trace);
}

void run_case(const TraceCase &c, Outputs &out) {
  // The component count comes first: c = 2 on a 9 by 6 grid gives an array of 2, 9, 6.
  std::vector<JIX_MEMINT> dims = {c.c};
  dims.insert(dims.end(), c.dims.begin(), c.dims.end());
  Keywords kw;
  // INTEGRATION is passed even when it is 0. The lambdas hold c by reference, which is enough
  // because trace() runs them before this function returns.
  kw.emplace_back("INTEGRATION", [&] { return JIX_GettmpLong(c.rk4); });
  kw.emplace_back("MAX_ITERATIONS", [&] { return JIX_GettmpLong(c.max_iterations); });
  kw.emplace_back("MAX_STEPSIZE", [&] { return JIX_GettmpFloat(c.max_step); });
  if (c.tolerance_given) kw.emplace_back("TOLERANCE", [&] { return JIX_GettmpFloat(c.tolerance); });
  if (c.uniform) kw.emplace_back("UNIFORM", [] { return JIX_GettmpLong(1); });
  if (!c.anisotropy.empty()) kw.emplace_back("ANISOTROPY", [&] { return floats(c.anisotropy); });
  if (!c.seed_normal.empty()) kw.emplace_back("SEED_NORMALS", [&] { return floats(c.seed_normal); });
  // The seeds are a flat list, so their number is its length over c: six values with c = 3 are two
  // seeds.
  const JIX_MEMINT m = static_cast<JIX_MEMINT>(c.seeds.size()) / c.c;
  trace(float_array(dims, c.field), float_array({c.c, m}, c.seeds), out, c.normals != 0, kw);
}

void expect_near_all(const std::vector<float> &got, const std::vector<float> &want, double tol, const char *what) {
  // A fatal assertion leaves only this helper; the caller carries on with its next check.
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < got.size(); ++i) ASSERT_NEAR(got[i], want[i], tol) << what << " element " << i;
}

class ParticleTrace : public jixtest::StatementTest {};

TEST_F(ParticleTrace, PathsMatchTheReference) {
  for (const TraceCase &c : kTraceCases) {
    SCOPED_TRACE(c.name);
    Outputs out;
    run_case(c, out);
    EXPECT_EQ(out.conn.type, JIX_TYP_LONG64);
    // Connectivity has to match exactly, so a path longer or shorter by one step fails here,
    // before the positions are compared with a tolerance.
    EXPECT_EQ(values_of<JIX_LONG64>(out.conn), c.conn);
    EXPECT_EQ(out.verts.type, JIX_TYP_FLOAT);
    ASSERT_EQ(out.verts.value.arr->dim[0], c.c);
    expect_near_all(values_of<float>(out.verts), c.verts, 2e-4, "vertices");
    if (c.normals) expect_near_all(values_of<float>(out.normals), c.out_normals, 2e-4, "normals");
  }
}

const TraceCase &named_case(const char *name) {
  for (const TraceCase &c : kTraceCases)
    if (std::string(c.name) == name) return c;
  ADD_FAILURE() << name;
  // The failure is already recorded; the first row is returned just so that the reference is
  // valid.
  return kTraceCases[0];
}

// A constant field (0.5, 0.25) gives a straight line with the spacing h v:
// h = 1 / max(1, |v|) for Heun, the fixed 0.5 with UNIFORM, and with
// TOLERANCE every step is exact, so h stays at the largest step, 1.
TEST_F(ParticleTrace, ConstantFieldGivesEvenSteps) {
  // The field's length is about 0.56, below 1, so Heun's h is 1 and neighbouring vertices lie
  // (0.5, 0.25) apart; with h = 0.5 it is (0.25, 0.125).
  const std::pair<const char *, float> cases[] = {
      {"constant heun", 1.0f}, {"constant rk4 uniform", 0.5f}, {"constant rk4 exact steps", 1.0f}};
  for (const auto &[name, h] : cases) {
    SCOPED_TRACE(name);
    Outputs out;
    run_case(named_case(name), out);
    const std::vector<float> v = values_of<float>(out.verts);
    const std::vector<JIX_LONG64> conn = values_of<JIX_LONG64>(out.conn);
    ASSERT_GE(conn.size(), 3u);
    // Guards against an empty proof: at least five vertices mean that the loop below compares four
    // steps or more.
    EXPECT_GE(conn[0], 5);
    const float dx = h * 0.5f, dy = h * 0.25f;
    // conn[0] is the vertex count of the first path, whose vertices are taken to be 0, 1, 2, ...
    // in v. Each k is compared with k - 1, so x is at 2k against 2k - 2 and y at 2k + 1 against 2k
    // - 1.
    for (JIX_LONG64 k = 1; k < conn[0]; ++k) {
      EXPECT_NEAR(v[2 * k] - v[2 * k - 2], dx, 1e-5) << k;
      EXPECT_NEAR(v[2 * k + 1] - v[2 * k - 1], dy, 1e-5) << k;
    }
  }
}

// Along the rotation (-y, x) each step keeps the radius to O(h^3).
TEST_F(ParticleTrace, RotationKeepsTheRadius) {
  for (const char *name : {"rotation heun", "rotation rk4"}) {
    SCOPED_TRACE(name);
    const TraceCase &c = named_case(name);
    Outputs out;
    run_case(c, out);
    const std::vector<float> v = values_of<float>(out.verts);
    const std::vector<JIX_LONG64> conn = values_of<JIX_LONG64>(out.conn);
    const double h = c.max_step;
    // i stands on the count of a path and jumps over it and its indices: in {3, 0, 1, 2, 2, 3, 4}
    // it goes from 0 to 4.
    for (size_t i = 0; i < conn.size(); i += static_cast<size_t>(conn[i]) + 1)
      for (JIX_LONG64 k = 2; k <= conn[i]; ++k) {
        // Positions in a path count from 1, because conn[i] itself is the count; that is why k
        // starts at 2, the first vertex with one before it. The rotation turns about (4, 4).
        auto radius = [&](JIX_LONG64 at) {
          const JIX_LONG64 j = conn[i + static_cast<size_t>(at)];
          return std::hypot(v[2 * j] - 4.0, v[2 * j + 1] - 4.0);
        };
        // The bound scales with the radius: at h = 0.1 a step may change a radius of 2 by at most
        // 0.002.
        EXPECT_LE(std::fabs(radius(k) - radius(k - 1)), h * h * h * radius(k - 1)) << k;
      }
  }
}

// A seed on the far edge of the grid is taken, but its first step leaves the
// grid: the path of one vertex goes, vertex and all. With no path left Conn
// is [-1] and the vertex outputs are left as they were.
TEST_F(ParticleTrace, PathsOfOneVertexAreDropped) {
  const TraceCase &c = named_case("constant heun");
  struct Case {
    const char *what;
    std::vector<float> seeds;
    JIX_LONG max_iterations;
    std::vector<JIX_LONG64> conn;
  };
  // In the first row the seed (9, 1) loses its path, and the one from (0, 1) is numbered from 0 as
  // if it were alone. Steps of (0.5, 0.25) take it to (8, 5) in 16 steps, hence 17 vertices. In
  // the last row a single iteration leaves both seeds with one vertex, so nothing remains.
  const Case cases[] = {
      {"seed at x = nx", {9, 1, 0, 1}, 200, {17, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
      {"seed beyond nx", {9.5f, 1}, 200, {-1}},
      {"one iteration", {0, 1, 1, 1}, 1, {-1}},
  };
  for (const Case &k : cases) {
    Outputs out;
    // The 7 is a marker: if it is still there after the call, Verts was not touched.
    JIX_VarCopy(JIX_GettmpLong(7), &out.verts);
    trace(float_array({2, 9, 6}, c.field), float_array({2, static_cast<JIX_MEMINT>(k.seeds.size() / 2)}, k.seeds),
          out, false, {{"MAX_ITERATIONS", [&] { return JIX_GettmpLong(k.max_iterations); }}});
    EXPECT_EQ(values_of<JIX_LONG64>(out.conn), k.conn) << k.what;
    if (k.conn[0] == -1) {
      EXPECT_FALSE(out.verts.flags & JIX_VAR_ARRAY) << k.what;
      EXPECT_EQ(out.verts.value.l, 7) << k.what;
    } else {
      // Two floats a vertex; conn[0] can stand for the total because these rows leave at most one
      // path.
      EXPECT_EQ(static_cast<size_t>(out.verts.value.arr->n_elts), 2 * static_cast<size_t>(k.conn[0])) << k.what;
    }
  }
}

TEST_F(ParticleTrace, TwoDimensionalFieldGivesNoNormals) {
  const TraceCase &c = named_case("constant heun");
  Outputs out;
  // A plain vector of two elements counts as one seed in a 2-D field.
  trace(float_array({2, 9, 6}, c.field), floats({0, 1}), out, true);
  // The normals variable was passed, yet it must stay undefined rather than become an empty or
  // zero array.
  EXPECT_EQ(out.normals.type, JIX_TYP_UNDEF);
  // One count and 17 indices, the same path as from (0, 1) in the test above.
  EXPECT_EQ(values_of<JIX_LONG64>(out.conn).size(), 18u);
}

TEST_F(ParticleTrace, RefusalsInTheirOrder) {
  const std::vector<float> field2(2 * 4 * 4, 1.0f);
  auto data2 = [&] { return float_array({2, 4, 4}, field2); };
  auto data3 = [] { return float_array({3, 2, 2, 2}, std::vector<float>(24, 1.0f)); };
  auto seeds = [] { return floats({1, 1}); };
  auto seeds3 = [] { return floats({0.5f, 0.5f, 0.5f}); };
  auto scalar = [] { return JIX_GettmpFloat(1); };
  struct Case {
    const char *what;
    // These are std::function and not plain function pointers because data2 captures field2.
    std::function<JIX_VPTR()> data, seeds;
    Keywords kw;
    bool normals;
    int code;
  };
  const Case cases[] = {
      {"Data a scalar", scalar, seeds, {}, false, JIX_M_NOTARRAY},
      {"Data 3 x X x Y",
       [] {
         // Three components on a grid of two dimensions: the component count has to agree with the
         // number of grid dimensions.
         return float_array({3, 4, 4}, std::vector<float>(48));
       },
       seeds,
       {},
       false,
       JIX_M_PTBADGRIDDIMS},
      {"ANISOTROPY a scalar", data2, seeds, {{"ANISOTROPY", scalar}}, false, JIX_M_NOTARRAY},
      {"ANISOTROPY of 3 in 2-D",
       data2,
       seeds,
       {{"ANISOTROPY",
         [] {
           return floats({1, 1, 1});
         }}},
       false,
       JIX_M_VECTOR_WRONGLEN},
      {"ANISOTROPY zero",
       data2,
       seeds,
       {{"ANISOTROPY",
         [] {
           // The length is right for 2-D, so it is the zero factor that is refused.
           return floats({1, 0});
         }}},
       false,
       JIX_M_PTBADANISOTROPY},
      {"Seeds a scalar", data2, scalar, {}, false, JIX_M_NOTARRAY},
      {"Seeds of 3 in 2-D",
       data2,
       [] {
         return floats({1, 1, 1});
       },
       {},
       false,
       JIX_M_PTBADSEEDDIMS},
      {"Seeds 3 x m in 2-D",
       data2,
       [] {
         // Two seeds in a well-formed array, but with three components where the field has two.
         return float_array({3, 2}, {1, 1, 1, 1, 1, 1});
       },
       {},
       false,
       JIX_M_PTBADSEEDDIMS},
      {"SEED_NORMALS a scalar", data3, seeds3, {{"SEED_NORMALS", scalar}}, true, JIX_M_NOTARRAY},
      {"SEED_NORMALS of 2",
       data3,
       seeds3,
       {{"SEED_NORMALS",
         [] {
           return floats({1, 0});
         }}},
       true,
       JIX_M_VECTOR_WRONGLEN},
      {"TOLERANCE negative",
       data2,
       seeds,
       {{"INTEGRATION", [] { return JIX_GettmpLong(1); }}, {"TOLERANCE", [] { return JIX_GettmpFloat(-1); }}},
       false,
       JIX_M_BADARGVAL},
  };
  for (const Case &c : cases) {
    Outputs out;
    // The arguments are created inside the lambda, so the whole call, temporaries included, runs
    // under raised_code().
    EXPECT_EQ(jixtest::raised_code([&] { trace(c.data(), c.seeds(), out, c.normals, c.kw); }), c.code) << c.what;
  }
  // Fewer than four arguments.
  EXPECT_EQ(jixtest::raised_code([&] {
              jixtest::Call call("PARTICLE_TRACE");
              Outputs out;
              call.arg(call.own(data2())).arg(call.own(seeds())).arg(&out.verts);
              call.pro(jix::pro_particle_trace);
            }),
            JIX_M_WRGNUMARGS);
  // An output that is not a variable.
  EXPECT_EQ(jixtest::raised_code([&] {
              jixtest::Call call("PARTICLE_TRACE");
              Outputs out;
              // Verts is a temporary here, which could not carry a result back to the caller; the
              // other three arguments are valid, so the code can come from this one alone.
              call.arg(call.own(data2())).arg(call.own(seeds())).arg(call.own(JIX_GettmpLong(0))).arg(&out.conn);
              call.pro(jix::pro_particle_trace);
            }),
            JIX_M_NOEXPR);
}

}  // namespace
