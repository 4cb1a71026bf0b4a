// RANDOMU and RANDOMN: the generators against independent references (the
// standard library's MT19937, the published init-by-array outputs, a plain
// 64-bit form of the Park-Miller step), the sequence kept in SEED, and the
// distributions' moments and bins with fixed seeds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "math/random.hpp"
#include "support/statements.hpp"

namespace {

using jixtest::StatementTest;

class RandomTest : public StatementTest {
 protected:
  // Runs statement and returns the elements of the $MAIN$ variable name as
  // doubles.
  static std::vector<double> values(const char *statement, const char *name = "r") {
    run(statement);
    JIX_VPTR v = JIX_GetVarAddr(name);
    EXPECT_NE(v, nullptr) << statement;
    std::vector<double> out;
    if (!v) return out;
    JIX_VPTR d = JIX_VarTypeConvert(v, JIX_TYP_DOUBLE);
    JIX_MEMINT n;
    char *data;
    JIX_VarGetData(d, &n, &data, 1);
    const double *p = reinterpret_cast<const double *>(data);
    out.assign(p, p + n);
    if (d != v) JIX_Deltmp(d);
    return out;
  }
  // The code of the error the statement raised, 0 when none.
  static int code_of(const char *statement) { return JIX_ExecuteStr(statement); }
};

// A named scalar seed gives the reference MT19937 sequence for that seed.
TEST_F(RandomTest, NamedSeedFollowsReferenceMersenneTwister) {
  std::mt19937 ref(5);
  std::vector<double> u = values("s = 5 & r = randomu(s, 1000, /double)");
  ASSERT_EQ(u.size(), 1000u);
  for (double x : u) {
    uint32_t a = ref() >> 5, b = ref() >> 6;
    ASSERT_EQ(x, (a * 67108864.0 + b) / 9007199254740992.0);
  }
  std::mt19937 ref2(5);
  std::vector<double> w = values("s = 5 & r = randomu(s, 700, /ulong)");
  for (double x : w) ASSERT_EQ(x, double(ref2()));
  std::vector<double> f = values("s = 5 & r = randomu(s, 3)");
  std::mt19937 ref3(5);
  for (double x : f) EXPECT_EQ(float(x), float(ref3() * (1.0 / 4294967296.0)));
  // SEED then holds the whole state.
  EXPECT_EQ(values("n = n_elements(s)", "n").at(0), 628);
}

// An array seed goes through the reference initialisation by an array.
TEST_F(RandomTest, ArraySeedUsesInitializationByArray) {
  std::vector<double> w = values("s = [291UL, 564UL, 837UL, 1110UL] & r = randomu(s, 5, /ulong)");
  const double published[] = {1067595299, 955945823, 477289528, 4107218783.0, 4228976476.0};
  ASSERT_EQ(w.size(), 5u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(w[static_cast<size_t>(i)], published[i]);
}

// The shuffled Park-Miller generator against a 64-bit form of its step.
TEST_F(RandomTest, Ran1MatchesShuffledMinimalStandard) {
  auto step = [](int64_t x) { return x * 16807 % 2147483647; };
  int64_t lcg = 7;  // seed -7 -> state 7 after the sign flip
  int64_t table[32];
  for (int j = 39; j >= 0; --j) {
    lcg = step(lcg);
    if (j < 32) table[j] = lcg;
  }
  int64_t last = table[0];
  std::vector<double> r = values("s = -7L & r = randomu(s, 200, /long, /ran1)");
  ASSERT_EQ(r.size(), 200u);
  for (double x : r) {
    lcg = step(lcg);
    int64_t j = last / 67108864;
    last = table[j];
    table[j] = lcg;
    ASSERT_EQ(x, double(last));
  }
  EXPECT_EQ(values("n = n_elements(s)", "n").at(0), 36);
}

// Two calls on one SEED continue the sequence of one longer call.
TEST_F(RandomTest, SeedVariableContinuesTheSequence) {
  for (const char *gen : {"", ", /ran1"}) {
    std::string a = std::string("s = 11 & r1 = randomu(s, 3") + gen + ") & r2 = randomu(s, 3" + gen +
                    ") & r = [r1, r2]";
    std::string b = std::string("s = 11 & r = randomu(s, 6") + gen + ")";
    EXPECT_EQ(values(a.c_str()), values(b.c_str())) << gen;
  }
  // An undefined SEED draws from the global state and receives it.
  EXPECT_EQ(values("r1 = randomu(q_never_set, 4) & r = randomu(q_never_set, 4)").size(), 4u);
  EXPECT_EQ(values("n = n_elements(q_never_set)", "n").at(0), 628);
  // A literal seed reseeds the global state and stores nothing: the same
  // literal gives the same numbers again.
  EXPECT_EQ(values("r = randomu(42, 5)"), values("r = randomu(42, 5)"));
  EXPECT_EQ(values("s = 42 & r = randomu(s, 5)"), values("r = randomu(42, 5)"));
}

// Single-precision normals carry the second deviate of a pair to the next
// call; double precision starts a new pair on every call.
TEST_F(RandomTest, NormalPairsAcrossCalls) {
  std::vector<double> two = values("s = 3 & r = randomn(s, 2)");
  std::vector<double> split = values("s = 3 & a = randomn(s, 1) & b = randomn(s, 1) & r = [a, b]");
  EXPECT_EQ(two, split);
  std::vector<double> d2 = values("s = 3 & a = randomn(s, 1, /double) & b = randomn(s, 1, /double) & r = [a, b]");
  std::vector<double> d4 = values("s = 3 & r = randomn(s, 3, /double)");
  EXPECT_EQ(d2[0], d4[0]);
  EXPECT_EQ(d2[1], d4[2]);  // the second value of the first pair was discarded
  EXPECT_EQ(values("s = 9 & r = randomu(s, 5, /normal)"), values("s = 9 & r = randomn(s, 5)"));
}

struct Moments {
  double mean, var;
};
Moments moments(const std::vector<double> &x) {
  double m = 0, v = 0;
  for (double a : x) m += a;
  m /= double(x.size());
  for (double a : x) v += (a - m) * (a - m);
  return {m, v / double(x.size() - 1)};
}

// Mean and variance of each distribution within five standard errors, for
// both generators and precisions.
TEST_F(RandomTest, DistributionMoments) {
  struct Case {
    const char *keywords;
    double mean, var;
  } cases[] = {
      {"", 0.5, 1.0 / 12},
      {"/normal", 0, 1},
      {"poisson=3.5", 3.5, 3.5},
      {"poisson=40", 40, 40},
      {"gamma=3", 3, 3},
      {"gamma=10.9", 10, 10},
      {"gamma=0.5", 1, 1},
      {"binomial=[20, 0.3]", 6, 4.2},
      {"binomial=[100, 0.005]", 0.5, 0.4975},
      {"binomial=[200, 0.7]", 140, 42},
  };
  const int n = 40000;
  for (const Case &c : cases) {
    for (const char *extra : {"", ", /double", ", /ran1", ", /double, /ran1"}) {
      std::string stmt = "s = 1234 & r = randomu(s, " + std::to_string(n) + (c.keywords[0] ? ", " : "") +
                         c.keywords + extra + ")";
      Moments m = moments(values(stmt.c_str()));
      EXPECT_NEAR(m.mean, c.mean, 5 * std::sqrt(c.var / n)) << stmt;
      EXPECT_NEAR(m.var, c.var, 0.05 * c.var + 1e-3) << stmt;
    }
  }
}

// Chi-square of uniform and normal deviates over equal-probability bins.
TEST_F(RandomTest, ChiSquareOnBins) {
  const int bins = 20, n = 100000;
  for (const char *gen : {"", ", /ran1"}) {
    for (bool normal : {false, true}) {
      std::string stmt = std::string("s = 77 & r = ") + (normal ? "randomn" : "randomu") + "(s, " +
                         std::to_string(n) + gen + ", /double)";
      std::vector<double> x = values(stmt.c_str());
      std::vector<int> count(bins, 0);
      for (double v : x) {
        double p = normal ? 0.5 * std::erfc(-v / std::sqrt(2.0)) : v;
        int k = std::min(bins - 1, static_cast<int>(p * bins));
        ++count[static_cast<size_t>(k)];
      }
      double chi = 0, e = double(n) / bins;
      for (int c : count) chi += (c - e) * (c - e) / e;
      EXPECT_LT(chi, 43.8) << stmt;  // 99.9% point of chi-square with 19 degrees
    }
  }
}

TEST_F(RandomTest, RangesOfIntegerResults) {
  std::vector<double> l = values("s = 2 & r = randomu(s, 5000, /long)");
  std::vector<double> l1 = values("s = 2 & r = randomu(s, 5000, /long, /ran1)");
  for (double v : l) ASSERT_TRUE(v >= 0 && v <= 2147483647);
  for (double v : l1) ASSERT_TRUE(v >= 1 && v <= 2147483646);
  double top = 0;
  for (double v : values("s = 2 & r = randomu(s, 5000, /ulong)")) top = std::max(top, v);
  EXPECT_GT(top, 2147483647.0);
  for (double v : values("s = 2 & r = randomu(s, 5000, binomial=[30, 0.7])")) ASSERT_TRUE(v >= 0 && v <= 30);
  EXPECT_EQ(values("s = 2 & r = randomu(s)").size(), 1u);
  EXPECT_EQ(values("s = 2 & r = randomu(s, 2, 3)").size(), 6u);
}

TEST_F(RandomTest, RefusedKeywordsAndValues) {
  struct Case {
    const char *statement;
    int code;
    const char *setup = "s = 0";
  } cases[] = {
      {"r = randomu(s, 3, /ulong, /long)", JIX_M_KEYWORD_CONFLICT},
      {"r = randomu(s, 3, /ulong, /ran1)", JIX_M_KEYWORD_CONFLICT},
      {"r = randomu(s, 3, /normal, /uniform)", JIX_M_KEYWORD_CONFLICT},
      {"r = randomu(s, 3, /uniform, poisson=2)", JIX_M_KEYWORD_CONFLICT},
      {"r = randomu(s, 3, poisson=0)", JIX_M_BADARGVAL2},
      {"r = randomu(s, 3, poisson=2e7)", JIX_M_BADARGVAL2},
      {"r = randomu(s, 3, gamma=0)", JIX_M_BADARGVAL2},
      {"r = randomu(s, 3, binomial=[10, 1.5])", JIX_M_BADARGVAL2},
      {"r = randomu(s, 3, binomial=[0.5, 0.3])", JIX_M_BADARGVAL2},
      // A RAN1 state whose last output selects no table entry.
      {"r = randomu(s, 1, /ran1)", JIX_M_RANDOM_BADSEED, "s = lonarr(36) - 67108864L & s[0] = 5"},
  };
  for (const Case &c : cases) {
    run(c.setup);
    EXPECT_EQ(code_of(c.statement), c.code) << c.statement;
  }
  EXPECT_EQ(values("s = 1 & r = randomu(s, 2, poisson=2e7, /double)").size(), 2u);
}

// The deviate operations draw the same numbers as the routine from a copy of
// the state; the constants a Poisson or binomial operation keeps for its last
// parameters never change what a later draw with other parameters gives.
TEST_F(RandomTest, DeviateOperationsFollowTheRoutine) {
  auto state_of = [](const char *name) {
    JIX_MT_STATE st;
    JIX_VPTR v = JIX_GetVarAddr(name);
    EXPECT_TRUE(v && v->type == JIX_TYP_ULONG && v->value.arr->n_elts == 628);
    std::memcpy(&st, v->value.arr->data, sizeof st);
    return st;
  };
  run("s = 11 & t = randomu(s, 1)");
  const JIX_MT_STATE start = state_of("s");

  JIX_MT_STATE st = start;
  const double none = 1e30;
  std::memcpy(&st.normal_flag, &none, sizeof none);  // no saved double deviate, as the routine starts
  std::vector<double> normal = values("s2 = s & r = randomn(s2, 5, /double)");
  for (double x : normal) EXPECT_EQ(x, JIX_MTNormalDouble(&st));

  JIX_MT_STATE a = start, b = start;
  std::vector<double> big = values("s2 = s & r = randomu(s2, 4, poisson=20.5, /double)");
  std::vector<double> small = values("s2 = s & r = randomu(s2, 4, poisson=3, /double)");
  for (size_t i = 0; i < big.size(); ++i) {
    EXPECT_EQ(big[i], JIX_MTPoissonDouble(20.5, &a)) << i;
    EXPECT_EQ(small[i], JIX_MTPoissonDouble(3, &b)) << i;
  }
  a = start, b = start;
  std::vector<double> binom = values("s2 = s & r = randomu(s2, 3, binomial=[40, 0.7], /double)");
  std::vector<double> binom2 = values("s2 = s & r = randomu(s2, 3, binomial=[30, 0.2], /double)");
  for (size_t i = 0; i < binom.size(); ++i) {
    EXPECT_EQ(binom[i], JIX_MTBinomialDouble(0.7, 40, &a)) << i;
    EXPECT_EQ(binom2[i], JIX_MTBinomialDouble(0.2, 30, &b)) << i;
  }
  a = start;
  std::vector<double> gamma = values("s2 = s & r = randomu(s2, 3, gamma=7.9)");
  for (double x : gamma) EXPECT_EQ(float(x), JIX_MTGammaFloat(7, &a)) << "the order is floor(GAMMA)";
}

}  // namespace
