// The random-number exports of the statistics library against
// oracle/random_oracle.py (scipy.stats): every distribution in both
// precisions with a fixed seed, by Kolmogorov-Smirnov at nine points
// (continuous) or chi-squared (discrete) at n = 100000, with the mean and
// variance; the multivariate normal's covariance, points on the sphere,
// permutations, multinomial counts; the generators and their seeds.
#include <algorithm>
#include <map>
#include <set>

#include "numlib_support.hpp"

namespace {

// One row of the oracle table. The selector picks both the export pair in kExports and the
// argument layout in draw; p holds up to three parameters, and a distribution with fewer leaves
// the rest unread.
struct RandomCase {
  const char *name;
  int selector;
  double p[3];
  bool discrete;
  // A NaN mean switches off both moment checks in expect_moments, while a NaN mu4 switches off the
  // variance check alone.
  double mean, var, mu4;
  // Continuous rows are judged by x, F and ks: nine abscissas, the exact CDF there, and the
  // largest distance allowed.
  double x[9], F[9];
  double ks;
  int64_t lo;
  // Discrete rows count value lo + i in bin i. Draws of lo + 39 or more all land in the last bin,
  // so pmf[39] is compared with the whole upper tail.
  double pmf[40];
  double chi2;
};

#include "oracle/random_oracle_table.inc"

using numtest::List;

jixnum_word I(int64_t i) { return jixnum_int(i); }
jixnum_word R(double v, bool single) { return single ? jixnum_flt(static_cast<float>(v)) : jixnum_dbl(v); }

struct Exports {
  jixnum_export single, dbl;
};

// The exports of each selector (one export for both where there is one).
const std::map<int, Exports> kExports = {
    {1, {imsls_20215, imsls_20216}},  {2, {imsls_20218, imsls_20219}},  {3, {imsls_20084, imsls_20085}},
    {4, {imsls_20217, imsls_20217}},  {5, {imsls_20222, imsls_20223}},  {6, {imsls_20224, imsls_20225}},
    {8, {imsls_20056, imsls_20057}},  {9, {imsls_20062, imsls_20063}},  {10, {imsls_20050, imsls_20051}},
    {11, {imsls_20058, imsls_20059}}, {12, {imsls_20052, imsls_20053}}, {13, {imsls_20060, imsls_20061}},
    {14, {imsls_20054, imsls_20055}}, {15, {imsls_20245, imsls_20246}}, {16, {imsls_20048, imsls_20049}},
    {17, {imsls_20040, imsls_20041}}, {18, {imsls_20038, imsls_20039}}, {19, {imsls_20045, imsls_20045}},
    {20, {imsls_20042, imsls_20043}}, {21, {imsls_20046, imsls_20047}}, {25, {imsls_20409, imsls_20410}},
};

// These selectors deliver 64-bit integers in either precision, so draw must hand them the integer
// array and convert afterwards.
bool integer_valued(int sel) { return sel == 4 || sel == 16 || sel == 17 || sel == 20 || sel == 21; }

class RandomNumbers : public numtest::NumlibTest {
 protected:
  // Selects the generator first and then seeds it, so a test starts from a known state whatever
  // generator an earlier one left selected.
  static void seed(int64_t s, int64_t generator = 8) {
    List g;
    g.fixed(I(generator));
    imsls_20212(g.done());
    List l;
    l.fixed(I(s));
    imsls_20214(l.done());
  }
  // Draws n values of a case as doubles (alt: option 20430).
  static std::vector<double> draw(const RandomCase &c, bool single, int64_t n, bool alt = false) {
    const Exports &e = kExports.at(c.selector);
    List l;
    l.fixed(I(n));
    // The arguments after the count depend on the selector. Selector 19 takes doubles even in the
    // single run because kExports gives it the same export for both, and selector 13 passes its
    // second parameter as option 20670 and as a double in both precisions.
    switch (c.selector) {
      case 1:
      case 2:
      case 3:
      case 8:
      case 9: break;
      case 16: l.fixed(I(static_cast<int64_t>(c.p[0]))); break;
      case 19: l.fixed(jixnum_dbl(c.p[0])).fixed(jixnum_dbl(c.p[1])); break;
      case 20:
        l.fixed(I(static_cast<int64_t>(c.p[0])))
            .fixed(I(static_cast<int64_t>(c.p[1])))
            .fixed(I(static_cast<int64_t>(c.p[2])));
        break;
      case 21: l.fixed(I(static_cast<int64_t>(c.p[0]))).fixed(R(c.p[1], single)); break;
      case 13: l.fixed(R(c.p[0], single)).opt(I(20670)).opt(jixnum_dbl(c.p[1])); break;
      case 6:
      case 12:
      case 25: l.fixed(R(c.p[0], single)).fixed(R(c.p[1], single)); break;
      case 15: l.fixed(R(c.p[0], single)).fixed(R(c.p[1], single)).fixed(R(c.p[2], single)); break;
      default: l.fixed(R(c.p[0], single)); break;
    }
    // One of these three arrays is handed to the export, chosen by the result type; the integer
    // and float ones are then widened into out.
    std::vector<double> out(static_cast<size_t>(n));
    std::vector<float> f(static_cast<size_t>(n));
    std::vector<int64_t> k(static_cast<size_t>(n));
    // The export of selector 19 writes doubles in the single run too; a float array there is a
    // terminal error, as the case "F into floats" shows.
    const bool dbl_out = !single || c.selector == 19;
    l.opt(I(14280));
    if (integer_valued(c.selector))
      l.opt(jixnum_ptr(k.data(), JIXNUM_T_LONG64, n));
    else if (dbl_out)
      l.opt(jixnum_ptr(out.data(), JIXNUM_T_DOUBLE, n));
    else
      l.opt(jixnum_ptr(f.data(), JIXNUM_T_FLOAT, n));
    if (alt) l.opt(I(20430));
    numtest::call(single ? e.single : e.dbl, l);
    // Doubles were written straight into out, so neither branch applies to them and the loop
    // leaves them alone.
    for (int64_t i = 0; i < n; ++i) {
      if (integer_valued(c.selector))
        out[static_cast<size_t>(i)] = static_cast<double>(k[static_cast<size_t>(i)]);
      else if (!dbl_out)
        out[static_cast<size_t>(i)] = f[static_cast<size_t>(i)];
    }
    return out;
  }
};

// Sample mean within 5 standard errors; variance within 5 standard errors
// of the sample variance (from the fourth central moment).
void expect_moments(const RandomCase &c, const std::vector<double> &v, const std::string &label) {
  if (std::isnan(c.mean)) return;
  const double n = static_cast<double>(v.size());
  double mean = 0, var = 0;
  for (double x : v) mean += x;
  mean /= n;
  for (double x : v) var += (x - mean) * (x - mean);
  var /= n - 1;
  // The standard error of the mean is sqrt(var / n): with variance 1 and 100000 draws the
  // tolerance is 5 * 0.00316, about 0.016.
  EXPECT_NEAR(mean, c.mean, 5 * std::sqrt(c.var / n)) << label;
  if (!std::isnan(c.mu4)) {
    // For large n the sample variance itself has variance near (mu4 - var^2) / n. A standard
    // normal has mu4 = 3, which gives 5 * sqrt(2 / 100000), about 0.022.
    EXPECT_NEAR(var, c.var, 5 * std::sqrt((c.mu4 - c.var * c.var) / n)) << label;
  }
}

TEST_F(RandomNumbers, EveryDistributionFitsScipyInBothPrecisions) {
  for (const RandomCase &c : kRandomCases) {
    for (bool single : {false, true}) {
      for (bool alt : {false, true}) {
        // Option 20430 is tried with selectors 1 to 3; the others run once per precision.
        if (alt && c.selector > 3) continue;
        const std::string label = std::string(c.name) + (single ? " single" : " double") +
                                  (alt ? " alternative" : "");
        // The seed depends on the selector alone, so a failing row can be repeated by itself and
        // does not shift when rows are added before it.
        seed(20260 + c.selector);
        std::vector<double> v = draw(c, single, kRandomN, alt);
        ASSERT_TRUE(numtest::reports().empty()) << label << ": " << numtest::reports()[0].text;
        if (!c.discrete) {
          std::sort(v.begin(), v.end());
          double d = 0;
          for (int j = 0; j < 9; ++j) {
            // upper_bound on the sorted sample counts the draws that are <= x[j], which makes Fn
            // the empirical CDF. Without the sort above the count would mean nothing.
            const double Fn = static_cast<double>(std::upper_bound(v.begin(), v.end(), c.x[j]) - v.begin()) /
                              kRandomN;
            // The gap is taken at nine points, so d can never exceed the full Kolmogorov-Smirnov
            // distance of the same sample.
            d = std::max(d, std::fabs(Fn - c.F[j]));
          }
          EXPECT_LT(d, c.ks) << label;
        } else {
          std::vector<double> counts(40, 0);
          for (double x : v) {
            // A draw below lo gives a negative index, which would wrap to a huge one in the size_t
            // cast below, so the assertion has to stop the test first.
            const int64_t i = static_cast<int64_t>(x) - c.lo;
            ASSERT_GE(i, 0) << label << ": " << x;
            counts[static_cast<size_t>(std::min<int64_t>(i, 39))] += 1;
          }
          // the bins of the oracle: expected >= 5, leftovers in the last
          std::vector<double> e, o;
          double ea = 0, oa = 0;
          // Neighbouring bins are merged until their expected count reaches 5. Expected counts 2,
          // 2, 3, 6 become two bins, 7 and 6, and the observed counts are merged in step with
          // them.
          for (int i = 0; i < 40; ++i) {
            ea += c.pmf[i] * kRandomN, oa += counts[static_cast<size_t>(i)];
            if (ea >= 5) e.push_back(ea), o.push_back(oa), ea = oa = 0;
          }
          // What is left at the end expects fewer than 5, so it joins the last closed bin instead
          // of forming a weak one. This needs at least one closed bin.
          e.back() += ea, o.back() += oa;
          double chi2 = 0;
          for (size_t i = 0; i < e.size(); ++i) chi2 += (o[i] - e[i]) * (o[i] - e[i]) / e[i];
          EXPECT_LT(chi2, c.chi2) << label;
        }
        expect_moments(c, v, label);
      }
    }
  }
}

TEST_F(RandomNumbers, SameSeedSameStreamAndGeneratorsDiffer) {
  const RandomCase &u = kRandomCases[0];
  // Holds whole streams, so its size reaches 8 only if no two generators gave the same 50 values.
  std::set<std::vector<double>> streams;
  for (int g = 1; g <= 8; ++g) {
    seed(4711, g);
    const std::vector<double> a = draw(u, false, 50);
    seed(4711, g);
    EXPECT_EQ(draw(u, false, 50), a) << "generator " << g;
    for (double x : a) {
      EXPECT_GT(x, 0) << g;
      EXPECT_LT(x, 1) << g;
    }
    streams.insert(a);
    List w;
    // Export 20461 reads back the generator in use, which must be the one just selected.
    EXPECT_EQ(imsls_20461(w.done()).v.i, g);
  }
  EXPECT_EQ(streams.size(), 8u);
  // the minimal standard generator: 16807^k mod (2^31 - 1) from seed 1
  seed(1, 1);
  const std::vector<double> v = draw(u, false, 3);
  EXPECT_DOUBLE_EQ(v[0], 16807.0 / 2147483647.0);
  // 16807^2 = 282475249 is still below 2^31 - 1; the third value is the first one for which the
  // modulus matters.
  EXPECT_DOUBLE_EQ(v[1], 282475249.0 / 2147483647.0);
  EXPECT_DOUBLE_EQ(v[2], 1622650073.0 / 2147483647.0);
  List s;
  // The seed read back after three draws is the numerator of the last one, so it is the current
  // state of the generator and not the seed that was set.
  EXPECT_EQ(imsls_20213(s.done()).v.i, 1622650073);
  EXPECT_TRUE(numtest::reports().empty());
}

TEST_F(RandomNumbers, TwisterSeedOf64Bits) {
  // Returns what the export hands back, the seed now in force, so that the tests can compare it
  // with the one requested.
  auto seed64 = [](int64_t s) {
    List l;
    l.fixed(I(s));
    return imsls_20459(l.done()).v.i;
  };
  seed(1, 8);
  const RandomCase &u = kRandomCases[0];
  // 0x100000005 is 2^32 + 5. A seed cut to 32 bits would become 5 and give the stream that the
  // next check requires to be different.
  EXPECT_EQ(seed64(0x100000005LL), 0x100000005LL);
  const std::vector<double> a = draw(u, false, 20);
  seed64(5);  // the low half alone is another seed
  EXPECT_NE(draw(u, false, 20), a);
  seed64(0x100000005LL);
  EXPECT_EQ(draw(u, false, 20), a);
  EXPECT_NE(seed64(0), 0);  // from the clock, and told
}

TEST_F(RandomNumbers, StructuredResults) {
  seed(99);
  // multivariate normal: covariance R'R of the factor
  const int64_t n = 40000, k = 2;
  // Stored by rows the factor is R = (2 1; 0 3), so R'R = (4 2; 2 1 + 9), which gives the expected
  // 4, 2 and 10 below.
  std::vector<double> factor = {2, 1, 0, 3}, x(static_cast<size_t>(n * k));
  {
    List l;
    l.fixed(I(n)).fixed(I(k)).fixed(jixnum_ptr(factor.data(), JIXNUM_T_DOUBLE, 4));
    l.opt(I(14280)).opt(jixnum_ptr(x.data(), JIXNUM_T_DOUBLE, n * k));
    numtest::call(imsls_20221, l);
    // Plain second moments with no sample mean taken off, which equal the covariances because the
    // expected mean is zero.
    double s00 = 0, s01 = 0, s11 = 0;
    for (int64_t i = 0; i < n; ++i)
      s00 += x[i * 2] * x[i * 2], s01 += x[i * 2] * x[i * 2 + 1], s11 += x[i * 2 + 1] * x[i * 2 + 1];
    // The estimate of a variance s has standard error s * sqrt(2 / n), here 4 * 0.0071 = 0.028, so
    // 0.15 is a little over five of them.
    EXPECT_NEAR(s00 / n, 4, 0.15);
    EXPECT_NEAR(s01 / n, 2, 0.15);
    EXPECT_NEAR(s11 / n, 10, 0.35);
  }
  // points on the sphere in 3 dimensions: norm 1, coordinates uniform on (-1, 1)
  {
    std::vector<float> p(static_cast<size_t>(3 * kRandomN));
    List l;
    l.fixed(I(kRandomN)).fixed(I(3)).opt(I(14280)).opt(jixnum_ptr(p.data(), JIXNUM_T_FLOAT, 3 * kRandomN));
    numtest::call(imsls_20427, l);
    std::vector<double> z;
    for (int64_t i = 0; i < kRandomN; ++i) {
      const double r = std::hypot(p[i * 3], p[i * 3 + 1], p[i * 3 + 2]);
      ASSERT_NEAR(r, 1, 1e-6);
      z.push_back(p[i * 3 + 2]);
    }
    std::sort(z.begin(), z.end());
    double d = 0;
    for (int j = 1; j < 10; ++j) {
      // A coordinate uniform on (-1, 1) has the CDF (t + 1) / 2: j = 1 gives t = -0.8 and an
      // expected share of 0.1.
      const double t = -1 + 0.2 * j;
      d = std::max(d, std::fabs(static_cast<double>(std::upper_bound(z.begin(), z.end(), t) - z.begin()) / kRandomN -
                                (t + 1) / 2));
    }
    EXPECT_LT(d, kSphereCoordinateKs);
  }
  // permutations are permutations; a shorter count is a sample without
  // replacement
  for (int64_t m : {10, 4, 0}) {
    // The fill of -1 lies outside 1 to 10, so an entry the call did not write can be told apart.
    // With m = 0 all ten must keep it.
    std::vector<int64_t> q(10, -1);
    List l;
    l.fixed(I(m)).fixed(I(10)).opt(I(14280)).opt(jixnum_ptr(q.data(), JIXNUM_T_LONG64, 10));
    numtest::call(imsls_20464, l);
    std::set<int64_t> seen(q.begin(), q.begin() + m);
    // A set drops repeats, so it has m members only if the m values are distinct.
    EXPECT_EQ(seen.size(), static_cast<size_t>(m));
    for (int64_t v : seen) EXPECT_TRUE(v >= 1 && v <= 10) << v;
    for (int64_t i = m; i < 10; ++i) EXPECT_EQ(q[static_cast<size_t>(i)], -1);
  }
  // multinomial: rows sum to the trials, column means t p_j (p scaled)
  {
    const int64_t rows = 20000;
    // The weights sum to 8, so 16 trials give column means of 2, 4 and 10. The middle one needs no
    // check of its own, because each row must sum to 16.
    std::vector<float> prob = {1, 2, 5};
    std::vector<int64_t> c(static_cast<size_t>(rows * 3));
    List l;
    l.fixed(I(rows)).fixed(I(16)).fixed(I(3)).fixed(jixnum_ptr(prob.data(), JIXNUM_T_FLOAT, 3));
    l.opt(I(14280)).opt(jixnum_ptr(c.data(), JIXNUM_T_LONG64, rows * 3));
    numtest::call(imsls_20460, l);
    double col[3] = {0, 0, 0};
    for (int64_t i = 0; i < rows; ++i) {
      ASSERT_EQ(c[i * 3] + c[i * 3 + 1] + c[i * 3 + 2], 16);
      for (int j = 0; j < 3; ++j) col[j] += static_cast<double>(c[i * 3 + j]);
    }
    EXPECT_NEAR(col[0] / rows, 2, 0.05);
    EXPECT_NEAR(col[2] / rows, 10, 0.05);
  }
  // raw integers in [1, 2^31 - 2], uniform
  for (int g : {1, 2, 8}) {
    seed(3, g);
    std::vector<int64_t> r(static_cast<size_t>(kRandomN));
    List l;
    l.fixed(I(kRandomN)).opt(I(14280)).opt(jixnum_ptr(r.data(), JIXNUM_T_LONG64, kRandomN));
    numtest::call(imsls_20463, l);
    double mean = 0;
    for (int64_t v : r) {
      ASSERT_TRUE(v >= 1 && v <= 2147483646) << v;
      mean += static_cast<double>(v) / 2147483647.0;
    }
    // A uniform value on (0, 1) has variance 1/12, so five standard errors at 100000 draws are
    // about 0.0046.
    EXPECT_NEAR(mean / kRandomN, 0.5, 5 * std::sqrt(1.0 / 12 / kRandomN)) << g;
  }
  EXPECT_TRUE(numtest::reports().empty());
}

// Bad settings and parameters are terminal errors; nothing is written.
TEST_F(RandomNumbers, BadParametersAreTerminalErrors) {
  // One faulty call: its fixed arguments in order and the element type of the output array. An
  // out_type of -1 marks a setter, which gets no array.
  struct Bad {
    const char *label;
    jixnum_export fn;
    std::vector<jixnum_word> fixed;
    int32_t out_type;
  };
  const Bad cases[] = {
      {"generator 9", imsls_20212, {I(9)}, -1},
      {"generator 0", imsls_20212, {I(0)}, -1},
      {"negative seed", imsls_20214, {I(-2)}, -1},
      {"gamma a = 0", imsls_20223, {I(5), jixnum_dbl(0)}, JIXNUM_T_DOUBLE},
      {"geometric p = 0", imsls_20217, {I(5), jixnum_flt(0)}, JIXNUM_T_LONG64},
      {"triangular mode outside", imsls_20246, {I(5), jixnum_dbl(0), jixnum_dbl(3), jixnum_dbl(2)}, JIXNUM_T_DOUBLE},
      {"F into floats", imsls_20045, {I(5), jixnum_dbl(2), jixnum_dbl(3)}, JIXNUM_T_FLOAT},
      {"poisson into doubles", imsls_20041, {I(5), jixnum_dbl(2)}, JIXNUM_T_DOUBLE},
      {"negative count", imsls_20216, {I(-1)}, JIXNUM_T_DOUBLE},
      {"permutation longer than k", imsls_20464, {I(5), I(4)}, JIXNUM_T_LONG64},
  };
  for (const Bad &b : cases) {
    numtest::reports().clear();
    // Eight doubles hold five elements of any type used in the table. Read back as doubles, they
    // stay -7 only if no byte was changed to another value.
    std::vector<double> out(8, -7);
    List l;
    for (const jixnum_word &w : b.fixed) l.fixed(w);
    if (b.out_type >= 0) l.opt(I(14280)).opt(jixnum_ptr(out.data(), b.out_type, 5));
    numtest::call(b.fn, l);
    ASSERT_EQ(numtest::reports().size(), 1u) << b.label;
    EXPECT_EQ(numtest::reports()[0].type, JIXNUM_ERR_TERMINAL) << b.label;
    EXPECT_EQ(numtest::n1rty_stat(), JIXNUM_ERR_TERMINAL) << b.label;
    for (double v : out) EXPECT_EQ(v, -7) << b.label;
  }
  // the generator stays what it was
  seed(5, 3);
  List g;
  g.fixed(I(11));
  imsls_20212(g.done());
  List w;
  EXPECT_EQ(imsls_20461(w.done()).v.i, 3);
}

}  // namespace
