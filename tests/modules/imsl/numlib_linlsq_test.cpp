// The constrained linear least-squares exports of the math library against
// oracle/linlsq_oracle.py (active-set enumeration, scipy lsq_linear, numpy
// pinv): bounds only, equality and inequality rows, range rows with
// bounds, a rank-deficient A; infeasible sets and bad types are refused.
#include <algorithm>

#include "numlib_support.hpp"

namespace {

#include "oracle/linlsq_oracle_table.inc"

using numtest::List;

template <class T> jixnum_word ptr(std::vector<T> &v) {
  return jixnum_ptr(v.data(), sizeof(T) == 4 ? JIXNUM_T_FLOAT : JIXNUM_T_DOUBLE, static_cast<int64_t>(v.size()));
}
jixnum_word ptr(std::vector<int32_t> &v) {
  return jixnum_ptr(v.data(), JIXNUM_T_LONG, static_cast<int64_t>(v.size()));
}

// Runs one case; x and the residual come back.
template <class T>
void run(const LinlsqCase &c, std::vector<T> &x, std::vector<T> &res, jixnum_export fn, int64_t iterations = 0) {
  const int m = 8, n = 4, nc = std::max(c.ncon, 1);
  std::vector<T> a(c.a, c.a + m * n), b(c.b, c.b + m), cc(c.c, c.c + nc * n), bl(c.bl, c.bl + nc),
      bu(c.bu, c.bu + nc), lo(c.xlb, c.xlb + n), hi(c.xub, c.xub + n);
  std::vector<int32_t> types(c.types, c.types + nc);
  x.assign(n, T(-9));
  res.assign(m, T(-9));
  List l;
  l.fixed(jixnum_int(m)).fixed(jixnum_int(n)).fixed(jixnum_int(c.ncon)).fixed(ptr(a)).fixed(ptr(b)).fixed(ptr(cc));
  l.fixed(ptr(bl)).fixed(ptr(bu)).fixed(ptr(types)).fixed(ptr(lo)).fixed(ptr(hi));
  l.opt(jixnum_int(10260)).opt(ptr(x)).opt(jixnum_int(10173)).opt(ptr(res));
  l.opt(jixnum_int(10110)).opt(jixnum_dbl(0)).opt(jixnum_int(10290)).opt(jixnum_dbl(0));
  l.opt(jixnum_int(10305)).opt(jixnum_int(iterations));
  numtest::call(fn, l);
}

double rel_error(const std::vector<double> &got, const double *want) {
  double err = 0, scale = 0;
  for (size_t i = 0; i < got.size(); ++i) {
    err = std::max(err, std::fabs(got[i] - want[i]));
    scale = std::max(scale, std::fabs(want[i]));
  }
  return err / scale;
}

class Linlsq : public numtest::NumlibTest {};

TEST_F(Linlsq, AgreesWithTheActiveSetReference) {
  const struct {
    const LinlsqCase *c;
    double tol;
  } cases[] = {{&kBoundsOnly, 1e-12},
               {&kEqualityAndInequalityRows, 1e-12},
               {&kRangeRowAndBounds, 1e-12},
               {&kRankDeficient, 1e-5}};
  for (const auto &k : cases) {
    std::vector<double> x, res;
    run(*k.c, x, res, imsl_20476);
    ASSERT_TRUE(numtest::reports().empty()) << k.c->label << ": " << numtest::reports()[0].text;
    EXPECT_LE(rel_error(x, k.c->x), k.tol) << k.c->label;
    for (int r = 0; r < 8; ++r) {
      double s = k.c->b[r];
      for (int i = 0; i < 4; ++i) s -= k.c->a[r * 4 + i] * x[i];
      EXPECT_NEAR(res[r], s, 1e-14) << k.c->label;
    }
    std::vector<float> xf, rf;
    run(*k.c, xf, rf, imsl_20475);
    std::vector<double> xd(xf.begin(), xf.end());
    EXPECT_LE(rel_error(xd, k.c->x), k.c == &kRankDeficient ? 1e-3 : 2e-5) << "single " << k.c->label;
  }
  EXPECT_TRUE(numtest::reports().empty());
}

// Bounds that cannot all hold, a zero row asked for a nonzero value, a
// lower bound above the upper one, a bad type, and an iteration limit too
// small for the active set.
TEST_F(Linlsq, RefusesWhatHasNoSolution) {
  LinlsqCase infeasible = kEqualityAndInequalityRows;
  // x0 + x1 >= 2 with x0, x1 <= 0.5
  std::fill(infeasible.c, infeasible.c + 16, 0.0);
  infeasible.c[0] = infeasible.c[1] = 1;
  infeasible.ncon = 1;
  infeasible.types[0] = 2;
  infeasible.bl[0] = 2;
  std::fill(infeasible.xub, infeasible.xub + 4, 0.5);
  LinlsqCase zero_row = infeasible;
  std::fill(zero_row.c, zero_row.c + 4, 0.0);
  zero_row.types[0] = 0;
  LinlsqCase crossed = kBoundsOnly;
  crossed.xlb[1] = 1;
  crossed.xub[1] = 0;
  LinlsqCase bad_type = kEqualityAndInequalityRows;
  bad_type.types[2] = 7;
  const struct {
    const LinlsqCase *c;
    int64_t type, code, iterations;
  } cases[] = {{&infeasible, JIXNUM_ERR_FATAL, 8018, 0},
               {&zero_row, JIXNUM_ERR_FATAL, 8018, 0},
               {&crossed, JIXNUM_ERR_FATAL, 8014, 0},
               {&bad_type, JIXNUM_ERR_TERMINAL, 8015, 0},
               {&kRangeRowAndBounds, JIXNUM_ERR_FATAL, 8017, 1}};
  for (const auto &k : cases) {
    numtest::reports().clear();
    std::vector<double> x, res;
    run(*k.c, x, res, imsl_20476, k.iterations);
    ASSERT_EQ(numtest::reports().size(), 1u) << k.code;
    EXPECT_EQ(numtest::reports()[0].type, k.type) << k.code;
    EXPECT_EQ(numtest::reports()[0].code, k.code);
    EXPECT_EQ(x[0], -9.0) << "nothing written, " << k.code;
  }
}

}  // namespace
