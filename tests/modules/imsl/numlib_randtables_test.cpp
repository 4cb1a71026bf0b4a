// The table-driven draws and the binomial functions of the statistics
// library against oracle/randtables_oracle.py (scipy): the continuous
// inverse table (the monotone cubics, given CDF values, a flat part never
// drawn) and its draws (Kolmogorov-Smirnov and moments of the truncated
// normal); draws from a user CDF kept in their range; the discrete table
// with its guide index (a tail left out, leading zeros skipped, weights
// given in full, the caller's array) and its draws (chi-squared); the
// binomial probability and the exact and log-gamma binomial coefficients;
// the faults of each, in double and single precision.
#include <algorithm>
#include <functional>

#include "numlib_support.hpp"

namespace {

#include "oracle/randtables_oracle_table.inc"

using numtest::List;
using numtest::reports;
using namespace numtest::words;

// Values in a row of the continuous table: the node x, its CDF value, then the three coefficients
// of the cubic that runs from this node to the next.
constexpr int kCols = 5;

// The word points into the vector's own storage, so the vector must outlive the call and must not
// be resized before it.
jixnum_word ptr64(std::vector<int64_t> &v) {
  return jixnum_ptr(v.data(), JIXNUM_T_LONG64, static_cast<int64_t>(v.size()));
}
// The cast drops the signature, so the compiler cannot catch a mismatch: a float callback has to
// go to a single precision export and a double one to its double twin.
template <class T> jixnum_word fn(T *f) { return jixnum_fun(reinterpret_cast<jixnum_fn>(f)); }

// erfc keeps full relative accuracy in the lower tail, where 1 minus a value near 1 would cancel;
// phi(-4) is about 3.2e-5.
double phi(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }
double expo_cdf(double x) { return x <= 0 ? 0 : -std::expm1(-x); }

// The callbacks of a case read these.
std::function<double(double)> g_cdf;
std::function<double(int64_t)> g_prf;
const jixnum_list *g_abort_list = nullptr;
// The exports take plain function pointers, which cannot carry captured state, so the callbacks
// forward to the globals. A test must set g_cdf or g_prf first, since calling an empty
// std::function throws.
double cdf_cb(double x) { return g_cdf(x); }
float cdf_cb_f(float x) { return static_cast<float>(g_cdf(x)); }
double prf_cb(int64_t k) { return g_prf(k); }
float prf_cb_f(int64_t k) { return static_cast<float>(g_prf(k)); }
int g_calls = 0;
// Asks for the abort during its third call and still returns a valid value, so the table code
// stops because of the request and not because of a bad CDF. g_calls and g_abort_list must be set
// beforehand.
double aborting_cdf(double x) {
  if (++g_calls == 3) jixnum_abort_request(g_abort_list);
  return phi(x);
}

// Works in logarithms because k! overflows a double from k = 171 on. Theta must be positive.
double poisson_pmf(double theta, int64_t k) {
  return k < 0
             ? 0
             : std::exp(static_cast<double>(k) * std::log(theta) - theta - std::lgamma(static_cast<double>(k) + 1));
}
// Binomial probabilities for 12 trials with p = 0.3, where lgamma(13) is ln 12!. At k = 0 this
// leaves 0.7^12, about 0.0138.
double binomial12(int64_t k) {
  if (k < 0 || k > 12) return 0;
  return std::exp(std::lgamma(13.0) - std::lgamma(static_cast<double>(k) + 1) -
                  std::lgamma(13.0 - static_cast<double>(k)) + static_cast<double>(k) * std::log(0.3) +
                  static_cast<double>(12 - k) * std::log(0.7));
}

// The floor of 1e-300 avoids dividing by zero. When the wanted value is 0, a result of 0 gives 0
// and practically anything else gives a huge error.
double rel(double got, double want) { return std::fabs(got - want) / std::max(1e-300, std::fabs(want)); }

// The Kolmogorov-Smirnov distance of a sample from a CDF.
double ks_distance(std::vector<double> x, const std::function<double(double)> &F) {
  std::sort(x.begin(), x.end());
  const double n = static_cast<double>(x.size());
  double d = 0;
  for (size_t i = 0; i < x.size(); ++i) {
    const double u = F(x[i]);
    // The empirical CDF jumps from i / n to (i + 1) / n at x[i], so both sides of the step are
    // measured. With n = 2 and u = 0.3 at the first point the gaps are 0.2 and 0.3.
    d = std::max({d, static_cast<double>(i + 1) / n - u, u - static_cast<double>(i) / n});
  }
  return d;
}

// The mean is held to four standard errors and the variance to 5 percent of its value. For 20000
// draws the first is about 0.028 standard deviations. At least two values are needed.
void expect_moments(const std::vector<double> &x, double mean, double var) {
  double m = 0, v = 0;
  for (double a : x) m += a;
  m /= static_cast<double>(x.size());
  for (double a : x) v += (a - m) * (a - m);
  v /= static_cast<double>(x.size() - 1);
  const double se = std::sqrt(var / static_cast<double>(x.size()));
  EXPECT_LT(std::fabs(m - mean), 4 * se);
  EXPECT_LT(std::fabs(v - var), 0.05 * var);
}

class RandTables : public numtest::NumlibTest {
 protected:
  static void seed(int64_t s) {
    List g;
    g.fixed(I(8));
    imsls_20212(g.done());
    List l;
    l.fixed(I(s));
    imsls_20214(l.done());
  }
  // The one report of a failing call (a failure unless exactly one).
  static int64_t only_code() {
    // A non-fatal check, so the return below must handle an empty list; it then gives 0, which
    // matches none of the codes the tests expect.
    EXPECT_EQ(reports().size(), 1u);
    return reports().empty() ? 0 : reports()[0].code;
  }

  // Builds a continuous table with CONT_TABLE: x in column 0 (iopt 0) or
  // F in column 1 as well (iopt 1).
  template <class R>
  static std::vector<R> cont_table(const std::vector<double> &x, const std::vector<double> *F = nullptr) {
    // Columns not filled here start at 0 and are left for the export. In particular column 1 is 0
    // under iopt 0, where the values come from the callback.
    std::vector<R> t(x.size() * kCols, R(0));
    for (size_t i = 0; i < x.size(); ++i) {
      t[i * kCols] = static_cast<R>(x[i]);
      if (F) t[i * kCols + 1] = static_cast<R>((*F)[i]);
    }
    List l;
    // The callback here and the export below are both chosen from R and must agree, as must the
    // element type of the table.
    if constexpr (std::is_same_v<R, float>)
      l.fixed(fn(cdf_cb_f));
    else
      l.fixed(fn(cdf_cb));
    l.fixed(I(F ? 1 : 0)).fixed(I(static_cast<int64_t>(x.size()))).fixed(ptr(t));
    (std::is_same_v<R, float> ? imsls_20405 : imsls_20406)(l.done());
    return t;
  }
  // The number of nodes is worked out from the table, five values to a node: 165 values mean 33
  // nodes. The result is widened to double so that one set of checks serves both precisions.
  template <class R> static std::vector<double> cont_draws(std::vector<R> &t, int64_t n) {
    std::vector<R> out(static_cast<size_t>(n));
    List l;
    l.fixed(I(n)).fixed(I(static_cast<int64_t>(t.size() / kCols))).fixed(ptr(t)).opt(I(14280)).opt(ptr(out));
    (std::is_same_v<R, float> ? imsls_20407 : imsls_20408)(l.done());
    return std::vector<double>(out.begin(), out.end());
  }
  // DISCR_TABLE: the table (the library's block copied out and freed, or
  // the caller's array when `size` > 0), imin and nmass as left.
  template <class R>
  static std::vector<R> discr_table(double del, int64_t nndx, int64_t &imin, int64_t &nmass, int64_t size = 0) {
    // The export reads and writes these two through pointers. They are copied back after the call
    // whether it worked or not, which lets the fault tests see that nothing was written.
    std::vector<int64_t> lo = {imin}, count = {nmass};
    // The fill of -1 can be neither a cumulative probability nor an index, so it marks entries the
    // export left alone.
    std::vector<R> user(static_cast<size_t>(std::max<int64_t>(size, 0)), R(-1));
    List l;
    if constexpr (std::is_same_v<R, float>)
      l.fixed(fn(prf_cb_f)).fixed(jixnum_flt(static_cast<float>(del)));
    else
      l.fixed(fn(prf_cb)).fixed(jixnum_dbl(del));
    l.fixed(I(nndx)).fixed(ptr64(lo)).fixed(ptr64(count));
    // A positive size asks for the caller's array: option 40004, then 14280 with the array, then
    // its length. The order of these words matters because each option is followed by its own
    // values.
    if (size > 0) l.opt(I(40004)).opt(I(14280)).opt(ptr(user)).opt(I(size));
    const jixnum_value v = (std::is_same_v<R, float> ? imsls_20403 : imsls_20404)(l.done());
    imin = lo[0];
    nmass = count[0];
    if (size > 0) {
      EXPECT_EQ(v.kind, JIXNUM_NONE);
      return user;
    }
    // A failed call returns no pointer, so there is no block to read or free and the caller gets
    // an empty table.
    if (v.kind != JIXNUM_PTR) return {};
    EXPECT_EQ(v.type, (std::is_same_v<R, float> ? JIXNUM_T_FLOAT : JIXNUM_T_DOUBLE));
    const R *p = static_cast<const R *>(v.v.p);
    // The values have to be copied before the block is freed below; p is not valid after that.
    std::vector<R> t(p, p + v.count);
    List f;
    f.fixed(jixnum_ptr(v.v.p, JIXNUM_T_UNDEF, -1));
    imsls_free_allocated_memory(f.done());
    return t;
  }
  template <class R>
  static std::vector<int64_t> discr_draws(int64_t n, int64_t imin, int64_t nmass, std::vector<R> &t,
                                          bool probabilities = false) {
    // Filled with -99, which no test expects as a draw, so a refused call can be shown to have
    // written nothing.
    std::vector<int64_t> out(static_cast<size_t>(n), -99);
    List l;
    l.fixed(I(n)).fixed(I(imin)).fixed(I(nmass)).fixed(ptr(t)).opt(I(14280)).opt(ptr64(out));
    // With 14950 the array t holds plain weights; without it, cumulative values followed by the
    // guide index.
    if (probabilities) l.opt(I(14950));
    (std::is_same_v<R, float> ? imsls_20401 : imsls_20402)(l.done());
    return out;
  }
};

// ---- continuous tables ----

TEST_F(RandTables, ContinuousTableIsTheMonotoneCubicOfXOverTheCdf) {
  g_cdf = phi;
  std::vector<double> x(33);
  // The 33 nodes run from -4 to -4 + 0.25 * 32 = 4.
  for (int i = 0; i < 33; ++i) x[static_cast<size_t>(i)] = -4 + 0.25 * i;
  auto t = cont_table<double>(x);
  ASSERT_TRUE(reports().empty()) << reports()[0].text;
  ASSERT_EQ(t.size(), std::size(kNormalTable));
  for (size_t i = 0; i < t.size(); ++i) {
    // Column 1 lies in 0 to 1 and is compared absolutely. The rest is compared relatively because
    // the slope of x over the CDF is one over the density, which ranges from about 2.5 at 0 to
    // about 7500 at -4.
    if (i % kCols == 1)
      EXPECT_NEAR(t[i], kNormalTable[i], 1e-14) << i;
    else
      EXPECT_LT(rel(t[i], kNormalTable[i]), 1e-8) << i;
  }
  // given CDF values at uneven points: column 1 rescaled, the ends' slopes
  // by the three-point formula
  const std::vector<double> gx(std::begin(kGivenX), std::end(kGivenX)), gf(std::begin(kGivenF), std::end(kGivenF));
  // With iopt 1 the CDF comes from column 1, so this callback turns any call into a test failure.
  g_cdf = [](double) -> double {
    ADD_FAILURE() << "the CDF is not called for given values";
    return 0;
  };
  const auto got = cont_table<double>(gx, &gf);
  ASSERT_TRUE(reports().empty()) << reports()[0].text;
  for (size_t i = 0; i < got.size(); ++i)
    EXPECT_LT(std::fabs(got[i] - kGivenTable[i]), 1e-12 * std::max(1.0, std::fabs(kGivenTable[i]))) << i;
  // in single precision the cubics' coefficients are ill-conditioned: the
  // interpolant they give is compared at the quarter points instead
  const auto tf = cont_table<float>(gx, &gf);
  ASSERT_TRUE(reports().empty()) << reports()[0].text;
  // Evaluates the cubic of one row by Horner's rule. s is the distance in CDF units from the row's
  // own value in column 1, so s = 0 gives back the node x.
  auto at = [](const auto &t, size_t row, double s) {
    const size_t r = row * kCols;
    return static_cast<double>(t[r]) + s * (static_cast<double>(t[r + 2]) +
                                            s * (static_cast<double>(t[r + 3]) + s * static_cast<double>(t[r + 4])));
  };
  for (size_t row = 0; row + 1 < gx.size(); ++row) {
    // The width of the interval in CDF units. The last row starts no interval, which is why the
    // loop ends one row early.
    const double h = kGivenTable[(row + 1) * kCols + 1] - kGivenTable[row * kCols + 1];
    EXPECT_NEAR(tf[row * kCols + 1], kGivenTable[row * kCols + 1], 1e-7) << row;
    for (double q : {0.25, 0.5, 0.75})
      EXPECT_NEAR(at(tf, row, q * h), at(kGivenTable, row, q * h), 1e-5) << row << " " << q;
  }
}

TEST_F(RandTables, ContinuousTableFaults) {
  // Each row has one fault. In "short table" two rows are supplied while ndata says 3, which is
  // caught as 614 from the length of the array.
  const struct {
    const char *what;
    std::vector<double> x, F;  // F empty: iopt 0 with the normal CDF
    int64_t iopt, ndata;
    int64_t code;
  } cases[] = {
      {"decreasing", {0, 1, 2}, {0, 0.6, 0.4}, 1, 3, 11092},
      {"above 1", {0, 1, 2}, {0, 0.5, 1.2}, 1, 3, 11092},
      {"NaN", {0, 1, 2}, {0, numtest::kNaN, 1}, 1, 3, 11092},
      {"no growth", {0, 1, 2}, {0.3, 0.3, 0.3}, 1, 3, 11093},
      {"x not increasing", {0, 2, 1}, {}, 0, 3, 109},
      {"iopt", {0, 1, 2}, {}, 2, 3, 109},
      {"one row", {0}, {}, 0, 1, 109},
      {"short table", {0, 1}, {}, 0, 3, 614},
  };
  g_cdf = phi;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    reports().clear();
    std::vector<double> t(c.x.size() * kCols, 0);
    for (size_t i = 0; i < c.x.size(); ++i) t[i * kCols] = c.x[i], t[i * kCols + 1] = c.F.empty() ? 0 : c.F[i];
    const std::vector<double> before = t;
    List l;
    l.fixed(fn(cdf_cb)).fixed(I(c.iopt)).fixed(I(c.ndata)).fixed(ptr(t));
    imsls_20406(l.done());
    EXPECT_EQ(only_code(), c.code);
    // Faults in the arguments must leave the table as it was. Faults in the CDF values, 11092 and
    // 11093, are not held to that here.
    if (c.code != 11092 && c.code != 11093) {
      EXPECT_EQ(t, before);
    }
  }
  // the caller abandons the call: nothing reported, the CDF not called again
  reports().clear();
  std::vector<double> t(5 * kCols, 0);
  for (int i = 0; i < 5; ++i) t[static_cast<size_t>(i) * kCols] = i;
  List l;
  // The flag is a local attached to the argument list, so it has to live until the export returns.
  // jixnum_abort_request gets the same list through g_abort_list.
  volatile int32_t flag = 0;
  l.fixed(fn(aborting_cdf)).fixed(I(0)).fixed(I(5)).fixed(ptr(t));
  jixnum_list *view = const_cast<jixnum_list *>(l.done());
  view->abort_flag = &flag;
  g_abort_list = view;
  g_calls = 0;
  imsls_20406(view);
  // Five nodes would need at least five calls, so a count of exactly 3 shows that the table code
  // stopped right after the request.
  EXPECT_EQ(g_calls, 3);
  EXPECT_TRUE(reports().empty());
}

TEST_F(RandTables, ContinuousDrawsFollowTheTruncatedNormal) {
  g_cdf = phi;
  std::vector<double> x(33);
  for (int i = 0; i < 33; ++i) x[static_cast<size_t>(i)] = -4 + 0.25 * i;
  // The nodes cover -4 to 4 alone, so the draws follow the normal conditioned on that range. F is
  // 0 at -4 and 1 at 4.
  const auto F = [](double v) { return (phi(v) - phi(-4)) / (phi(4) - phi(-4)); };
  for (bool single : {false, true}) {
    SCOPED_TRACE(single ? "single" : "double");
    seed(123457);
    std::vector<double> a, b;
    if (single) {
      auto t = cont_table<float>(x);
      a = cont_draws(t, 20000);
      seed(123457);
      b = cont_draws(t, 20000);
    } else {
      auto t = cont_table<double>(x);
      a = cont_draws(t, 20000);
      // Stream a was drawn after seeding and building the table, b after seeding alone, so their
      // equality also shows that building a table uses up no random numbers.
      seed(123457);
      b = cont_draws(t, 20000);
    }
    ASSERT_TRUE(reports().empty()) << reports()[0].text;
    EXPECT_EQ(a, b);  // the same seed, the same stream
    EXPECT_LT(ks_distance(a, F), kKsCritical);
    expect_moments(a, kNormalMean, kNormalVar);
    EXPECT_GE(*std::min_element(a.begin(), a.end()), -4.0);
    EXPECT_LE(*std::max_element(a.begin(), a.end()), 4.0);
  }
  // no values asked: nothing written
  auto t = cont_table<double>(x);
  std::vector<double> out(3, 7.0);
  List l;
  // A count of 0 is a valid request and not a fault: no report, and the array keeps its 7.0.
  l.fixed(I(0)).fixed(I(33)).fixed(ptr(t)).opt(I(14280)).opt(ptr(out));
  imsls_20408(l.done());
  EXPECT_TRUE(reports().empty());
  EXPECT_EQ(out, std::vector<double>(3, 7.0));
}

TEST_F(RandTables, FlatPartOfTheCdfIsNeverDrawn) {
  const std::vector<double> x = {0, 1, 2, 3}, F = {0, 0.5, 0.5, 1};
  auto t = cont_table<double>(x, &F);
  ASSERT_TRUE(reports().empty()) << reports()[0].text;
  // Row 1 covers the flat stretch from 1 to 2, which has width 0 in the CDF. Zero coefficients
  // make its cubic the constant x = 1, so it cannot yield a point inside the gap.
  for (int c = 2; c < kCols; ++c) EXPECT_EQ(t[1 * kCols + c], 0.0) << c;
  seed(99);
  const auto v = cont_draws(t, 4000);
  int below = 0;
  for (double a : v) {
    EXPECT_FALSE(a > 1 && a < 2) << a;
    below += a <= 1;
  }
  // The CDF is 0.5 at x = 1, so half the draws belong at or below it. The standard error is
  // sqrt(0.25 / 4000), about 0.008, and 0.04 is five of them.
  EXPECT_NEAR(below / 4000.0, 0.5, 0.04);
}

TEST_F(RandTables, ContinuousDrawsRefuseATableNotBuilt) {
  std::vector<double> t(4 * kCols, 0), out(5);
  // The nodes are set but column 1 stays 0 throughout, as in a table whose CDF values were never
  // computed, so it does not rise to 1.
  for (int i = 0; i < 4; ++i) t[static_cast<size_t>(i) * kCols] = i;
  List l;
  l.fixed(I(5)).fixed(I(4)).fixed(ptr(t)).opt(I(14280)).opt(ptr(out));
  imsls_20408(l.done());
  EXPECT_EQ(only_code(), 11092);
  reports().clear();
  List m;  // 14280 is required
  m.fixed(I(5)).fixed(I(4)).fixed(ptr(t));
  imsls_20408(m.done());
  EXPECT_EQ(only_code(), 104);
}

// ---- draws from a user CDF ----

TEST_F(RandTables, CdfDrawsStayInTheirRangeAndFollowTheConditionalDistribution) {
  // The exponential CDF conditioned on 0.5 to 3: it is 0 at 0.5 and 1 at 3. The divisor, about
  // 0.557, is the probability of that range.
  const auto F = [](double v) { return (std::exp(-0.5) - std::exp(-v)) / (std::exp(-0.5) - std::exp(-3.0)); };
  g_cdf = expo_cdf;
  for (bool single : {false, true}) {
    SCOPED_TRACE(single ? "single" : "double");
    seed(8675309);
    std::vector<double> v;
    double mass = 0;
    List l;
    // Arrays exist in both precisions and the flag decides which pair is passed. The one-element
    // array receives the probability mass of the range, checked against kExpoMass.
    std::vector<double> out(20000), m(1);
    std::vector<float> outf(20000), mf(1);
    auto real = [&](double d) { return single ? jixnum_flt(static_cast<float>(d)) : jixnum_dbl(d); };
    l.fixed(real(kExpoSetup[0])).fixed(real(kExpoSetup[1])).fixed(single ? fn(cdf_cb_f) : fn(cdf_cb));
    l.fixed(real(kExpoSetup[2])).fixed(real(kExpoSetup[3])).fixed(I(static_cast<int64_t>(kExpoSetup[4])));
    l.fixed(single ? ptr(mf) : ptr(m)).opt(I(14280)).opt(single ? ptr(outf) : ptr(out));
    (single ? imsls_20415 : imsls_20416)(l.done());
    ASSERT_TRUE(reports().empty()) << reports()[0].text;
    if (single)
      v.assign(outf.begin(), outf.end()), mass = mf[0];
    else
      v = out, mass = m[0];
    EXPECT_LT(rel(mass, kExpoMass), single ? 1e-6 : 1e-12);
    EXPECT_GE(*std::min_element(v.begin(), v.end()), 0.5);
    EXPECT_LE(*std::max_element(v.begin(), v.end()), 3.0);
    EXPECT_LT(ks_distance(v, F), kKsCritical);
    expect_moments(v, kExpoMean, kExpoVar);
  }
}

TEST_F(RandTables, CdfDrawsFaults) {
  // In "CDF above 1" the function x / 5 is still 0.6 at HI = 3 and passes 1 beyond x = 5, so the
  // fault has to be noticed outside the drawing range. In "no mass in range" the CDF is already 1
  // from 5 on, so it is flat between 6 and 9.
  const struct {
    const char *what;
    double a, b, lo, hi;
    int64_t m;
    std::function<double(double)> cdf;
    int64_t code;
  } cases[] = {
      {"range below A", 0, 10, -1, 3, 50, expo_cdf, 109},
      {"LO not below HI", 0, 10, 3, 3, 50, expo_cdf, 109},
      {"A not below B", 1, 1, 1, 1, 50, expo_cdf, 109},
      {"one point", 0, 10, 1, 3, 1, expo_cdf, 109},
      {"CDF above 1", 0, 10, 1, 3, 50, [](double x) { return x / 5; }, 11092},
      {"CDF decreasing", 0, 10, 1, 3, 50, [](double x) { return 1 - x / 10; }, 11092},
      {"no mass in range", 0, 10, 6, 9, 50, [](double x) { return std::min(1.0, x / 5); }, 11093},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    reports().clear();
    g_cdf = c.cdf;
    // Both outputs start at -7, and each fault must leave the draws and the mass untouched.
    std::vector<double> out(10, -7), m(1, -7);
    List l;
    l.fixed(jixnum_dbl(c.a))
        .fixed(jixnum_dbl(c.b))
        .fixed(fn(cdf_cb))
        .fixed(jixnum_dbl(c.lo))
        .fixed(jixnum_dbl(c.hi));
    l.fixed(I(c.m)).fixed(ptr(m)).opt(I(14280)).opt(ptr(out));
    imsls_20416(l.done());
    EXPECT_EQ(only_code(), c.code);
    EXPECT_EQ(out, std::vector<double>(10, -7));
    EXPECT_EQ(m[0], -7);
  }
}

// ---- discrete tables ----

TEST_F(RandTables, DiscreteTableWithATailLeftOutAndItsGuideIndex) {
  g_prf = [](int64_t k) { return poisson_pmf(kPoissonSetup[0], k); };
  const auto nndx = static_cast<int64_t>(kPoissonSetup[2]);
  for (bool single : {false, true}) {
    SCOPED_TRACE(single ? "single" : "double");
    // Single precision has its own expected length, cumulative values and guide index, so its
    // table is not judged against the double one.
    const auto want_n = static_cast<int64_t>(single ? kPoissonSingleSetup[1] : kPoissonSetup[4]);
    const double *cumulative = single ? kPoissonSingleCumulative : kPoissonCumulative;
    const double *guide = single ? kPoissonSingleGuide : kPoissonGuide;
    int64_t imin = 0, nmass = 0;
    std::vector<double> t;
    if (single) {
      auto tf = discr_table<float>(kPoissonSetup[1], nndx, imin, nmass);
      t.assign(tf.begin(), tf.end());
    } else {
      t = discr_table<double>(kPoissonSetup[1], nndx, imin, nmass);
    }
    ASSERT_TRUE(reports().empty()) << reports()[0].text;
    EXPECT_EQ(imin, static_cast<int64_t>(single ? kPoissonSingleSetup[0] : kPoissonSetup[3]));
    ASSERT_EQ(nmass, want_n);
    // The table is the nmass cumulative values followed directly by the nndx entries of the guide
    // index.
    ASSERT_EQ(static_cast<int64_t>(t.size()), want_n + nndx);
    for (int64_t i = 0; i < want_n; ++i)
      EXPECT_NEAR(t[static_cast<size_t>(i)], cumulative[i], single ? 1e-6 : 1e-13);
    // Exactly 1 although a tail was left out, so a uniform number below 1 finds an entry at or
    // before the last.
    EXPECT_EQ(t[static_cast<size_t>(want_n - 1)], 1.0);
    // Guide entries are whole numbers stored as reals, so they are compared exactly in both
    // precisions.
    for (int64_t j = 0; j < nndx; ++j) EXPECT_EQ(t[static_cast<size_t>(want_n + j)], guide[j]) << j;
  }
}

TEST_F(RandTables, DiscreteTableBlockBelongsToTheStatisticsLibrary) {
  g_prf = binomial12;
  std::vector<int64_t> lo = {0}, count = {13};
  List l;
  l.fixed(fn(prf_cb)).fixed(jixnum_dbl(0)).fixed(I(4)).fixed(ptr64(lo)).fixed(ptr64(count));
  const jixnum_value v = imsls_20404(l.done());
  ASSERT_EQ(v.kind, JIXNUM_PTR);
  EXPECT_EQ(v.count, 17);
  // the mathematics library refuses a block it did not hand out
  List m;
  m.fixed(jixnum_ptr(v.v.p, JIXNUM_T_UNDEF, -1));
  // The refused call comes first on purpose: it must leave the block allocated, or the proper free
  // below would fail in its turn.
  imsl_free_allocated_memory(m.done());
  EXPECT_EQ(only_code(), 102);
  reports().clear();
  List f;
  f.fixed(jixnum_ptr(v.v.p, JIXNUM_T_UNDEF, -1));
  imsls_free_allocated_memory(f.done());
  EXPECT_TRUE(reports().empty());
}

TEST_F(RandTables, DiscreteTableLeavesOutBothTails) {
  g_prf = [](int64_t k) { return poisson_pmf(30, k); };
  int64_t imin = 0, nmass = 0;
  // With a mean of 30 the probability of 0 is e^-30, about 1e-13, so low values are negligible too
  // and imin moves up from 0.
  const auto t = discr_table<double>(1e-3, 8, imin, nmass);
  ASSERT_TRUE(reports().empty()) << reports()[0].text;
  EXPECT_EQ(imin, static_cast<int64_t>(kPoisson30Setup[0]));
  ASSERT_EQ(nmass, static_cast<int64_t>(kPoisson30Setup[1]));
  for (int64_t i = 0; i < nmass; ++i) EXPECT_NEAR(t[static_cast<size_t>(i)], kPoisson30Cumulative[i], 1e-13) << i;
}

TEST_F(RandTables, DiscreteTableGivenInFullOrAfterLeadingZeros) {
  // weights given in full: 13 values from 0, scaled to sum 1, no tail
  g_prf = [](int64_t k) { return 2 * binomial12(k); };
  int64_t imin = 0, nmass = 13;
  auto t = discr_table<double>(0.25, 4, imin, nmass);
  ASSERT_TRUE(reports().empty()) << reports()[0].text;
  EXPECT_EQ(imin, 0);
  EXPECT_EQ(nmass, 13);
  ASSERT_EQ(t.size(), 17u);
  for (int i = 0; i < 13; ++i) EXPECT_NEAR(t[static_cast<size_t>(i)], kBinomialCumulative[i], 1e-13) << i;
  for (int j = 0; j < 4; ++j) EXPECT_EQ(t[static_cast<size_t>(13 + j)], kBinomialGuide[j]) << j;
  // growing from 0 over five values of probability 0: imin moves to 5
  g_prf = [](int64_t k) { return binomial12(k - 5); };
  imin = 0, nmass = 0;
  // An nmass of 0 on entry asks the export to find the range itself. The array has room for 40
  // values, of which 13 + 4 = 17 are used.
  auto u = discr_table<double>(0, 4, imin, nmass, 40);
  ASSERT_TRUE(reports().empty()) << reports()[0].text;
  EXPECT_EQ(imin, 5);
  EXPECT_EQ(nmass, 13);
  for (int i = 0; i < 13; ++i) EXPECT_NEAR(u[static_cast<size_t>(i)], kBinomialCumulative[i], 1e-13) << i;
  for (int j = 0; j < 4; ++j) EXPECT_EQ(u[static_cast<size_t>(13 + j)], kBinomialGuide[j]) << j;
  EXPECT_EQ(u[17], -1.0);  // the caller's array beyond the table is untouched
}

TEST_F(RandTables, DiscreteTableFaults) {
  // The columns after the callback are DEL, the guide length, nmass on entry, the length of the
  // caller's array (0 for none) and the expected code. Constant probabilities of 0.6 pass 1 at the
  // second value; an array of 10 cannot hold 13 + 4 entries.
  const struct {
    const char *what;
    std::function<double(int64_t)> prf;
    double del;
    int64_t nndx, nmass, size, code;
  } cases[] = {
      {"probability above 1", [](int64_t) { return 1.5; }, 0, 4, 0, 0, 9059},
      {"negative probability", [](int64_t k) { return k == 2 ? -0.1 : 0.2; }, 0, 4, 5, 0, 9059},
      {"sum above 1", [](int64_t) { return 0.6; }, 0, 4, 0, 0, 20662},
      {"weights all 0", [](int64_t) { return 0.0; }, 0, 4, 6, 0, 20662},
      {"never reaching 1", [](int64_t) { return 1e-9; }, 0, 4, 0, 0, 20456},
      {"caller's array too short", binomial12, 0, 4, 13, 10, 614},
      {"DEL of 1", binomial12, 1, 4, 0, 0, 109},
      {"no guide index", binomial12, 0, 0, 13, 0, 109},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    reports().clear();
    g_prf = c.prf;
    int64_t imin = 0, nmass = c.nmass;
    auto t = discr_table<double>(c.del, c.nndx, imin, nmass, c.size);
    EXPECT_EQ(only_code(), c.code);
    EXPECT_EQ(nmass, c.nmass);  // nothing written back
    if (c.size > 0) {
      EXPECT_EQ(t, std::vector<double>(static_cast<size_t>(c.size), -1.0));
    }
  }
  // 40004 needs the array of 14280
  reports().clear();
  std::vector<int64_t> lo = {0}, count = {13};
  List l;
  l.fixed(fn(prf_cb)).fixed(jixnum_dbl(0)).fixed(I(4)).fixed(ptr64(lo)).fixed(ptr64(count)).opt(I(40004));
  EXPECT_EQ(imsls_20404(l.done()).kind, JIXNUM_NONE);
  EXPECT_EQ(only_code(), 104);
}

// The chi-squared statistic of the draws over the oracle's cells (first
// index, probability).
template <size_t N> double chi_squared(const std::vector<int64_t> &v, int64_t imin, const double (&cells)[N]) {
  // The cells are stored as pairs of first index and probability, so N numbers make N / 2 cells.
  const size_t k = N / 2;
  std::vector<double> counts(k, 0);
  for (int64_t a : v) {
    // Finds the last cell whose first index is not above a - imin. With cells starting at 0, 3 and
    // 5 an offset of 4 goes to the second; the last cell has no upper end.
    size_t c = 0;
    while (c + 1 < k && static_cast<double>(a - imin) >= cells[2 * (c + 1)]) ++c;
    counts[c] += 1;
  }
  double chi = 0;
  for (size_t c = 0; c < k; ++c) {
    const double e = static_cast<double>(v.size()) * cells[2 * c + 1];
    chi += (counts[c] - e) * (counts[c] - e) / e;
  }
  return chi;
}

TEST_F(RandTables, DiscreteDrawsFollowTheTable) {
  g_prf = [](int64_t k) { return poisson_pmf(kPoissonSetup[0], k); };
  for (bool single : {false, true}) {
    SCOPED_TRACE(single ? "single" : "double");
    int64_t imin = 0, nmass = 0;
    seed(31337);
    std::vector<int64_t> v;
    if (single) {
      auto t = discr_table<float>(kPoissonSetup[1], 10, imin, nmass);
      v = discr_draws(50000, imin, nmass, t);
    } else {
      auto t = discr_table<double>(kPoissonSetup[1], 10, imin, nmass);
      v = discr_draws(50000, imin, nmass, t);
    }
    ASSERT_TRUE(reports().empty()) << reports()[0].text;
    EXPECT_GE(*std::min_element(v.begin(), v.end()), imin);
    // The nmass values start at imin, so the largest possible draw is imin + nmass - 1.
    EXPECT_LT(*std::max_element(v.begin(), v.end()), imin + nmass);
    EXPECT_LT(chi_squared(v, imin, kPoissonCells), kPoissonChiCritical);
  }
  // the probabilities themselves (14950): a value of weight 0 never comes
  std::vector<double> w = {1, 0, 3, 2, 4};
  seed(4242);
  const auto v = discr_draws(50000, 10, 5, w, true);
  ASSERT_TRUE(reports().empty()) << reports()[0].text;
  EXPECT_EQ(std::count(v.begin(), v.end(), 11), 0);
  EXPECT_EQ(std::count_if(v.begin(), v.end(), [](int64_t a) { return a < 10 || a > 14; }), 0);
  EXPECT_LT(chi_squared(v, 10, kWeightsCells), kWeightsChiCritical);
}

TEST_F(RandTables, DiscreteDrawsRefuseTablesThatAreNotTheirOwn) {
  // the binomial table: 13 cumulative values and a guide index of 4
  std::vector<double> good(std::begin(kBinomialCumulative), std::end(kBinomialCumulative));
  good.insert(good.end(), std::begin(kBinomialGuide), std::end(kBinomialGuide));
  // Each variant below spoils one thing in a copy of the good table, so the reported code can be
  // traced to that change.
  auto bad_guide = good;
  bad_guide[13 + 2] = 9;  // starts the search beyond its value
  auto fractional = good;
  fractional[13 + 1] = 1.5;
  auto short_of_one = good;
  short_of_one[12] = 0.99;
  auto decreasing = good;
  // The entry before it is about 0.25, the chance of at most 2 successes, so 0.01 makes the
  // sequence fall.
  decreasing[3] = 0.01;
  std::vector<double> no_guide(std::begin(kBinomialCumulative), std::end(kBinomialCumulative));
  std::vector<double> zeros(5, 0.0);
  const struct {
    const char *what;
    std::vector<double> table;
    int64_t nmass;
    bool probabilities;
    int64_t code;
  } cases[] = {
      {"guide beyond its value", bad_guide, 13, false, 11096},
      {"guide not an index", fractional, 13, false, 11096},
      {"cumulative short of 1", short_of_one, 13, false, 11092},
      {"cumulative decreasing", decreasing, 13, false, 11092},
      {"no guide index", no_guide, 13, false, 614},
      {"probabilities all 0", zeros, 5, true, 20662},
      {"NMASS of 0", good, 0, false, 109},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    reports().clear();
    auto t = c.table;
    const auto v = discr_draws(20, 0, c.nmass, t, c.probabilities);
    EXPECT_EQ(only_code(), c.code);
    EXPECT_EQ(v, std::vector<int64_t>(20, -99));
  }
  reports().clear();
  seed(5);
  // The unspoiled table is still accepted after all the refusals. Its 13 values start at 0, so no
  // draw may exceed 12.
  const auto v = discr_draws(2000, 0, 13, good);
  EXPECT_TRUE(reports().empty());
  EXPECT_LE(*std::max_element(v.begin(), v.end()), 12);
}

// ---- binomial functions ----

TEST_F(RandTables, BinomialProbability) {
  // Four numbers to a case: k, n, p and the expected probability.
  const size_t n = std::size(kPdfCases) / 4;
  for (size_t i = 0; i < n; ++i) {
    const double *c = kPdfCases + 4 * i;
    SCOPED_TRACE(i);
    List d;
    d.fixed(I(static_cast<int64_t>(c[0]))).fixed(I(static_cast<int64_t>(c[1]))).fixed(jixnum_dbl(c[2]));
    const jixnum_value v = imsls_20448(d.done());
    ASSERT_EQ(v.kind, JIXNUM_DBL);
    // An expected 0 has to be met exactly, because a relative error against 0 says nothing useful.
    if (c[3] == 0)
      EXPECT_EQ(v.v.d, 0.0);
    else
      EXPECT_LT(rel(v.v.d, c[3]), 1e-12);
    List s;
    s.fixed(I(static_cast<int64_t>(c[0])))
        .fixed(I(static_cast<int64_t>(c[1])))
        .fixed(jixnum_flt(static_cast<float>(c[2])));
    const jixnum_value f = imsls_20447(s.done());
    ASSERT_EQ(f.kind, JIXNUM_FLT);
    // p is rounded to single first: compare with the value at that p
    if (static_cast<double>(static_cast<float>(c[2])) == c[2]) {
      // Reached only when p converts to single without change: 0.5 does, 0.1 does not. The result
      // may then be one unit in the last place off.
      EXPECT_LE(numtest::float_ulps(f.v.f, static_cast<float>(c[3])), 1);
    }
    EXPECT_TRUE(reports().empty());
  }
  const struct {
    int64_t k, n;
    double p;
    // A negative n is reported as 9058 and a p outside 0 to 1 as 9059. NaN has its own row because
    // it compares false with both bounds, so a plain range test would let it through.
    int64_t code;
  } faults[] = {{1, -1, 0.5, 9058}, {1, 4, 1.5, 9059}, {1, 4, -0.1, 9059}, {1, 4, numtest::kNaN, 9059}};
  for (const auto &c : faults) {
    reports().clear();
    List d;
    d.fixed(I(c.k)).fixed(I(c.n)).fixed(jixnum_dbl(c.p));
    EXPECT_TRUE(std::isnan(imsls_20448(d.done()).v.d));
    EXPECT_EQ(only_code(), c.code);
  }
}

// The single export returns its value in the float member and the double one in the double member,
// so the flag must select both the export and the member that is read.
double coef(int64_t n, int64_t m, bool single) {
  List l;
  l.fixed(I(n)).fixed(I(m));
  const jixnum_value v = (single ? imsls_20257 : imsls_20258)(l.done());
  return single ? static_cast<double>(v.v.f) : v.v.d;
}

TEST_F(RandTables, BinomialCoefficientExactThenFromLogGammaWithANote) {
  // Four numbers to a case: n, m, the expected coefficient and its tolerance. A tolerance of 0
  // marks a coefficient that must be exact and come without a note.
  const size_t n = std::size(kCoefCases) / 4;
  for (size_t i = 0; i < n; ++i) {
    const double *c = kCoefCases + 4 * i;
    const auto cn = static_cast<int64_t>(c[0]), cm = static_cast<int64_t>(c[1]);
    SCOPED_TRACE(std::to_string(cn) + " " + std::to_string(cm));
    reports().clear();
    const double v = coef(cn, cm, false);
    if (c[3] == 0) {
      EXPECT_EQ(v, c[2]);  // exact, correctly rounded
      EXPECT_TRUE(reports().empty());
    } else {
      EXPECT_LT(rel(v, c[2]), c[3]);
      ASSERT_EQ(reports().size(), 1u);
      EXPECT_EQ(reports()[0].type, JIXNUM_ERR_NOTE);
      EXPECT_EQ(reports()[0].code, 20514);
    }
    // Coefficients near or beyond the largest float, about 3.4028e38, are left out of the single
    // precision comparison; that edge is tested below.
    if (c[2] < 3.4e38) {
      reports().clear();
      const double f = coef(cn, cm, true);
      EXPECT_LE(numtest::float_ulps(static_cast<float>(f), static_cast<float>(c[2])), c[3] == 0 ? 0 : 4);
      EXPECT_EQ(reports().size(), c[3] == 0 ? 0u : 1u);
    }
  }
  // the largest coefficients each precision holds, and the next one
  const struct {
    bool single;
    int64_t n, m;
  } limits[] = {{false, static_cast<int64_t>(kDoubleOverflowN), static_cast<int64_t>(kDoubleLastFiniteM)},
                {true, static_cast<int64_t>(kSingleOverflowN), static_cast<int64_t>(kSingleLastFiniteM)}};
  for (const auto &c : limits) {
    SCOPED_TRACE(c.single ? "single" : "double");
    reports().clear();
    EXPECT_TRUE(std::isfinite(coef(c.n, c.m, c.single)));
    EXPECT_EQ(reports().size(), 1u);  // the note
    reports().clear();
    EXPECT_TRUE(std::isnan(coef(c.n, c.m + 1, c.single)));
    EXPECT_EQ(only_code(), 20402);
  }
  reports().clear();
  // A negative n gives NaN and the same code, 9058, as in the binomial probability.
  EXPECT_TRUE(std::isnan(coef(-3, 1, false)));
  EXPECT_EQ(only_code(), 9058);
}

}  // namespace
