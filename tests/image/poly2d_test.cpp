// POLY_2D against the references of poly2d_reference.py, the identity warp
// for every type and sampling, the difference table, forward differences
// against direct evaluation, the clamps of cubic results, and the split of
// the rows over the thread pool.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <span>
#include <vector>

#include "image/geom.hpp"
#include "image/image_values.hpp"
#include "support/call.hpp"

namespace {

using imagetest::is_complex;
using imagetest::LD;
using imagetest::make;
using imagetest::same;
using imagetest::values;
using jixtest::Call;

struct Poly2DCase {
  int type;
  int interp;
  float cubic;
  int nodiff;
  int n_dims;
  JIX_MEMINT in[3];
  JIX_MEMINT out[3];
  int n_coef;
  std::span<const LD> p, q, r, data, expected;
};
#include "image/poly2d_reference_table.inc"

const int kAllTypes[] = {JIX_TYP_BYTE,   JIX_TYP_INT,     JIX_TYP_LONG,     JIX_TYP_FLOAT,
                         JIX_TYP_DOUBLE, JIX_TYP_COMPLEX, JIX_TYP_DCOMPLEX, JIX_TYP_UINT,
                         JIX_TYP_ULONG,  JIX_TYP_LONG64,  JIX_TYP_ULONG64};

// The arguments of one call: the array, its coefficient arrays, then Interp
// and the output dimensions when interp is not negative.
struct Warp {
  int type;
  std::vector<JIX_MEMINT> dims;
  std::vector<LD> data;
  std::vector<std::vector<LD>> coefs;
  int interp = -1;
  std::vector<JIX_MEMINT> out;
};

JIX_VPTR run(Call &call, const Warp &w) {
  call.arg(make(call, w.type, w.dims, w.data));
  for (const auto &c : w.coefs) call.arg(make(call, JIX_TYP_FLOAT, {static_cast<JIX_MEMINT>(c.size())}, c));
  if (w.interp >= 0) call.arg(call.own(JIX_GettmpLong(w.interp)));
  for (JIX_MEMINT d : w.out) call.arg(call.own(JIX_GettmpLong64(d)));
  return call.fun(jix::fn_poly_2d);
}

LD tolerance(int type) {
  if (type == JIX_TYP_FLOAT) return 2e-6L;
  if (type == JIX_TYP_DOUBLE) return 1e-12L;
  return 0;
}

TEST(Poly2D, MatchesTheReferenceForEachSampling) {
  for (const Poly2DCase &c : kPoly2DCases) {
    Call call("POLY_2D");
    Warp w{c.type, {c.in, c.in + c.n_dims}, {c.data.begin(), c.data.end()}, {}, c.interp, {c.out, c.out + c.n_dims}};
    w.coefs.emplace_back(c.p.begin(), c.p.end());
    w.coefs.emplace_back(c.q.begin(), c.q.end());
    if (c.n_dims == 3) w.coefs.emplace_back(c.r.begin(), c.r.end());
    if (c.cubic != 0) call.kw("CUBIC", call.own(JIX_GettmpFloat(c.cubic)));
    if (c.nodiff) call.kw("NODIFF", call.own(JIX_GettmpLong(1)));
    JIX_VPTR r = run(call, w);
    ASSERT_EQ(r->type, c.type);
    const std::vector<LD> got = values(r);
    ASSERT_EQ(got.size(), c.expected.size());
    // Integer results are truncated single-precision values: one unit apart
    // where the exact value is an integer.
    const LD abs_tol = tolerance(c.type) == 0 && c.interp != 0 ? 1 : 0;
    for (size_t i = 0; i < got.size(); ++i)
      ASSERT_TRUE(same(got[i], c.expected[i], tolerance(c.type)) || std::fabs(got[i] - c.expected[i]) <= abs_tol)
          << "type " << c.type << " interp " << c.interp << " cubic " << c.cubic << " dims " << c.n_dims
          << " element " << i << ": " << static_cast<double>(got[i]) << " want "
          << static_cast<double>(c.expected[i]);
  }
}

// xi = x and yi = y (zi = z) return the input for every type and sampling.
TEST(Poly2D, IdentityCoefficientsReturnTheInput) {
  const std::vector<LD> p2 = {0, 0, 1, 0}, q2 = {0, 1, 0, 0};
  std::vector<LD> p3(8, 0), q3(8, 0), r3(8, 0);
  p3[4] = 1;  // x
  q3[2] = 1;  // y
  r3[1] = 1;  // z
  for (int type : kAllTypes)
    for (int nd = 2; nd <= 3; ++nd)
      for (int interp = 0; interp <= 2; ++interp) {
        if (interp == 2 && (nd == 3 || is_complex(type))) continue;
        for (int nodiff = 0; nodiff < 2; ++nodiff) {
          Warp w{type, nd == 2 ? std::vector<JIX_MEMINT>{5, 4} : std::vector<JIX_MEMINT>{4, 3, 2}, {}, {}, interp,
                 {}};
          const size_t n = (nd == 2 ? 20 : 24) * (is_complex(type) ? 2 : 1);
          for (size_t i = 0; i < n; ++i) w.data.push_back(static_cast<LD>((i * 37) % 101));
          w.coefs = nd == 2 ? std::vector<std::vector<LD>>{p2, q2} : std::vector<std::vector<LD>>{p3, q3, r3};
          Call call("POLY_2D");
          if (nodiff) call.kw("NODIFF", call.own(JIX_GettmpLong(1)));
          EXPECT_EQ(values(run(call, w)), w.data) << "type " << type << " dims " << nd << " interp " << interp;
        }
      }
}

TEST(Poly2D, DifferenceTableHoldsTheForwardDifferencesOfPowers) {
  // T[b][k] = k! S(b, k): rows of x^0 .. x^4.
  const float want[] = {1, 0, 1, 0, 1, 2, 0, 1, 6, 6, 0, 1, 14, 36, 24};
  float table[15];
  jix::JIX_Poly2DDiffTable(4, table);
  for (int i = 0; i < 15; ++i) EXPECT_EQ(table[i], want[i]) << i;
  // 2x^3 - x + 5 (highest power first) walked from x = 0 by differences.
  const float coeffs[] = {2, 0, -1, 5};
  float d[4];
  jix::JIX_Poly2DToDifferences(coeffs, 3, table, d);
  for (int x = 0; x < 6; ++x) {
    EXPECT_EQ(d[0], 2.0f * x * x * x - x + 5) << x;
    for (int k = 0; k < 3; ++k) d[k] += d[k + 1];
  }
}

// Degree 3: the walk by differences keeps to the directly evaluated
// polynomial along every row.
TEST(Poly2D, ForwardDifferencesFollowDirectEvaluation) {
  std::vector<LD> p(16, 0), q(16, 0);
  p[4] = 0.9L, p[1] = 0.05L, p[8] = 0.002L, p[5] = 0.001L, p[12] = -0.0001L, p[0] = 0.3L;
  q[1] = 0.8L, q[4] = 0.04L, q[2] = 0.003L, q[3] = -0.00005L, q[0] = 0.7L;
  Warp w{JIX_TYP_DOUBLE, {60, 50}, {}, {p, q}, 1, {}};
  for (int i = 0; i < 3000; ++i) w.data.push_back(std::sin(i * 0.01L) * 100);
  std::vector<LD> got[2];
  for (int nodiff = 0; nodiff < 2; ++nodiff) {
    Call call("POLY_2D");
    if (nodiff) call.kw("NODIFF", call.own(JIX_GettmpLong(1)));
    call.kw("MISSING", call.own(JIX_GettmpFloat(-999)));
    got[nodiff] = values(run(call, w));
  }
  for (size_t i = 0; i < got[0].size(); ++i) {
    if (got[0][i] == -999 || got[1][i] == -999) continue;  // the edge, where rounding decides
    EXPECT_NEAR(static_cast<double>(got[0][i]), static_cast<double>(got[1][i]), 0.05) << i;
  }
}

// Cubic overshoot past the range of an integer type is stored as the
// range's end; MISSING keeps the low bits of its truncation.
TEST(Poly2D, CubicResultsOfIntegerTypesAreClamped) {
  struct Clamp {
    int type;
    LD lo, hi;
  } cases[] = {{JIX_TYP_BYTE, 0, 255},
               {JIX_TYP_INT, -32768, 32767},
               {JIX_TYP_UINT, 0, 65535},
               {JIX_TYP_LONG, -2147483648.0L, 2147483647.0L}};
  for (const Clamp &c : cases) {
    // Two rows of a step from lo to hi sampled at xi = 0.3 + 0.75 x: with a = -1 the
    // cubic undershoots at xi = 2.55 and overshoots at 4.05 and 4.8.
    std::vector<LD> step;
    for (int i = 0; i < 16; ++i) step.push_back(i % 8 < 4 ? c.lo : c.hi);
    Warp w{c.type, {8, 2}, step, {{0.3L, 0, 0.75L, 0}, {0, 0, 0, 0}}, 2, {}};
    Call call("POLY_2D");
    call.kw("CUBIC", call.own(JIX_GettmpFloat(-1)));
    const std::vector<LD> got = values(run(call, w));
    for (int x : {0, 1, 2, 3}) EXPECT_EQ(got[x], c.lo) << c.type << " x " << x;
    for (int x : {5, 6, 7}) EXPECT_EQ(got[x], c.hi) << c.type << " x " << x;
  }
  Warp w{JIX_TYP_INT, {2, 2}, {1, 2, 3, 4}, {{-5, 0, 0, 0}, {0, 0, 0, 0}}, -1, {}};
  Call call("POLY_2D");
  call.kw("MISSING", call.own(JIX_GettmpFloat(1e9f)));
  EXPECT_EQ(values(run(call, w)), (std::vector<LD>(4, -13824)));  // 1000000000 mod 2^16, signed
}

// A NaN position is outside: MISSING when given, else the first element.
TEST(Poly2D, NaNPositionsAreOutside) {
  Warp w{JIX_TYP_FLOAT, {3, 2}, {1, 2, 3, 4, 5, 6}, {{0, 0, 1, 0}, {0, 1, 0, 0}}, 1, {}};
  {
    Call call("POLY_2D");
    call.kw("PIXEL_CENTER", call.own(JIX_GettmpDouble(std::nan(""))));
    EXPECT_EQ(values(run(call, w)), (std::vector<LD>(6, 1)));
  }
  Call call("POLY_2D");
  call.kw("PIXEL_CENTER", call.own(JIX_GettmpDouble(std::nan("")))).kw("MISSING", call.own(JIX_GettmpFloat(-7)));
  EXPECT_EQ(values(run(call, w)), (std::vector<LD>(6, -7)));
}

// The rows split over the pool give the bytes of one thread, for every type
// and sampling, in two and three dimensions.
TEST(Poly2D, SplitOverThePoolGivesTheSameBytes) {
  std::mt19937 gen(27);
  std::uniform_int_distribution<int> u(0, 250);
  std::vector<LD> p2 = {0.4L, 0.1L, 0.001L, 0.93L, 0.0005L, 0, 0.0002L, 0, 0};
  std::vector<LD> q2 = {0.2L, 0.95L, 0.0004L, 0.08L, 0.0003L, 0, 0.0001L, 0, 0};
  std::vector<LD> p3(8, 0), q3(8, 0), r3(8, 0);
  p3[0] = 0.3L, p3[4] = 0.9L, p3[2] = 0.05L;
  q3[0] = 0.1L, q3[2] = 0.85L, q3[1] = 0.1L;
  r3[0] = 0.2L, r3[1] = 0.7L, r3[4] = 0.01L;
  JIX_ThreadPoolInit(4);
  for (int nd = 2; nd <= 3; ++nd)
    for (int type : kAllTypes)
      for (int interp = 0; interp <= 2; ++interp) {
        if (interp == 2 && (nd == 3 || is_complex(type))) continue;
        Warp w{type,   nd == 2 ? std::vector<JIX_MEMINT>{41, 37} : std::vector<JIX_MEMINT>{13, 11, 7}, {}, {},
               interp, nd == 2 ? std::vector<JIX_MEMINT>{43, 31} : std::vector<JIX_MEMINT>{15, 9, 6}};
        const size_t n = (nd == 2 ? 41 * 37 : 13 * 11 * 7) * (is_complex(type) ? 2 : 1);
        for (size_t i = 0; i < n; ++i) w.data.push_back(u(gen));
        w.coefs = nd == 2 ? std::vector<std::vector<LD>>{p2, q2} : std::vector<std::vector<LD>>{p3, q3, r3};
        std::vector<std::vector<UCHAR>> bytes;
        for (int nothread = 0; nothread < 2; ++nothread) {
          Call call("POLY_2D");
          call.kw("TPOOL_MIN_ELTS", call.own(JIX_GettmpLong(1)));
          call.kw("TPOOL_NOTHREAD", call.own(JIX_GettmpLong(nothread)));
          JIX_VPTR r = run(call, w);
          bytes.emplace_back(r->value.arr->data, r->value.arr->data + r->value.arr->arr_len);
        }
        EXPECT_EQ(bytes[0], bytes[1]) << "type " << type << " dims " << nd << " interp " << interp;
      }
  JIX_ThreadPoolInit(1);
}

}  // namespace
