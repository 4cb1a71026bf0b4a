// The least-squares and radial-basis fits of the math library against
// oracle/fit_oracle.py (numpy.linalg.lstsq on the same bases,
// scipy.interpolate.RBFInterpolator for the interpolating case): FCNLSQ
// with weights, intercept and residual sum, RADBF with 0, 1 and d + 1
// extra terms, weights and the QR path, RADBE on the record, both
// precisions, the faults each export reports and the abort flag.
#include <cstring>
#include <functional>

#include "numlib_support.hpp"

namespace {

#include "oracle/fit_oracle_table.inc"

using numtest::List;
using numtest::reports;
using numtest::words::vec;

jixnum_word I(int64_t i) { return jixnum_int(i); }
template <class T> jixnum_word ptr(std::vector<T> &v) { return numtest::words::ptr(v); }
// The cast drops the signature, so nothing checks it later: the caller must pair a double callback
// with a double export and a float callback with a single one.
template <class Fn> jixnum_word fun(Fn *f) { return jixnum_fun(reinterpret_cast<jixnum_fn>(f)); }

class FitNumlib : public numtest::NumlibTest {};

// Counts the evaluations made through power_d and multiquadric_d; the other callbacks leave it
// alone. The refusal test sets it to 0 before each call to show that checks come before any
// evaluation.
int g_calls = 0;
// The basis index k counts from 1, so k = 1 gives x^0 = 1 and the basis holds its own constant
// column.
double power_d(int64_t k, double x) { return ++g_calls, std::pow(x, static_cast<double>(k - 1)); }
float power_f(int64_t k, float x) { return std::pow(x, static_cast<float>(k - 1)); }
// Starts at x^1 and leaves the constant out. Together with an intercept, a constant column would
// appear twice and the coefficients would no longer be unique.
double power1_d(int64_t k, double x) { return std::pow(x, static_cast<double>(k)); }
// The radial callbacks receive only r, so delta reaches them through this global. It must equal
// the delta given in the option list during the fit and also during a later evaluation, which
// calls the function again.
double g_delta = 0.7;
double multiquadric_d(double r) { return ++g_calls, std::sqrt(g_delta * g_delta + r * r); }
float multiquadric_f(float r) { return static_cast<float>(std::sqrt(g_delta * g_delta + double(r) * r)); }

volatile int32_t g_abort = 0;
// Raises the flag from inside the callback, so the library can notice it only after an evaluation
// has begun.
double aborting(double r) { return g_abort = 1, r; }

template <class R> struct Fcnlsq {
  std::vector<R> x = vec<R>(kLsqX), y = vec<R>(kLsqY), w = vec<R>(kLsqW);
  // The outputs start at -99 so that elements the library did not write can be told apart from
  // results.
  std::vector<R> coef = std::vector<R>(4, R(-99)), b = std::vector<R>(1, R(-99)), sse = std::vector<R>(1, R(-99));
};

TEST_F(FitNumlib, LeastSquaresMatchesTheOracle) {
  const struct {
    const char *label;
    bool weights, intercept;
    // The intercept case pairs power1_d with three functions, so intercept and coefficients
    // together still span the same cubic polynomials as the four functions of power_d.
    double (*basis)(int64_t, double);
    int64_t nb;
    const double *coef;
    double sse, b;
  } cases[] = {
      {"plain", false, false, power_d, 4, kLsqCoef, kLsqSse, 0},
      {"weighted", true, false, power_d, 4, kLsqCoefWeighted, kLsqSseWeighted, 0},
      {"intercept", false, true, power1_d, 3, kLsqCoefIntercept, kLsqSseIntercept, kLsqIntercept},
  };
  for (const auto &c : cases) {
    Fcnlsq<double> d;
    List l;
    l.fixed(fun(c.basis)).fixed(I(c.nb)).fixed(I(21)).fixed(ptr(d.x)).fixed(ptr(d.y));
    l.opt(I(10260)).opt(ptr(d.coef)).opt(I(10145)).opt(ptr(d.sse));
    if (c.weights) l.opt(I(10141)).opt(ptr(d.w));
    if (c.intercept) l.opt(I(10144)).opt(ptr(d.b));
    reports().clear();
    EXPECT_EQ(numtest::call(imsl_20075, l).kind, JIXNUM_NONE);
    EXPECT_TRUE(reports().empty()) << c.label;
    for (int64_t k = 0; k < c.nb; ++k) EXPECT_NEAR(d.coef[k], c.coef[k], 1e-10) << c.label << " " << k;
    // With three basis functions the fourth element must still be -99. With four it is a real
    // coefficient, already checked above, and is merely compared with itself.
    EXPECT_EQ(d.coef[3], c.nb == 4 ? d.coef[3] : -99.0) << "only nbasis coefficients are written";
    EXPECT_NEAR(d.sse[0], c.sse, 1e-12) << c.label;
    if (c.intercept) {
      EXPECT_NEAR(d.b[0], c.b, 1e-10) << c.label;
    }
  }
  // Single precision: the same fit to float accuracy.
  Fcnlsq<float> s;
  List l;
  l.fixed(fun(power_f)).fixed(I(4)).fixed(I(21)).fixed(ptr(s.x)).fixed(ptr(s.y));
  l.opt(I(10260)).opt(ptr(s.coef)).opt(I(10141)).opt(ptr(s.w)).opt(I(10145)).opt(ptr(s.sse));
  numtest::call(imsl_20074, l);
  // The bounds are much wider than the 1e-10 used for double, because float rounding passes
  // through the whole solution.
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(s.coef[k], kLsqCoefWeighted[k], 2e-4) << k;
  EXPECT_NEAR(s.sse[0], kLsqSseWeighted, 1e-5);
}

TEST_F(FitNumlib, LeastSquaresRefusesBadInput) {
  Fcnlsq<double> d;
  std::vector<double> negative(21, 1.0);
  negative[5] = -1;
  // Four floats are the right number for four basis functions, so the element type alone causes
  // the 614.
  std::vector<float> wrong_type(4);
  const struct {
    const char *label;
    int64_t nb, nd;
    // Each case adds its options through a function, because the lists differ in length and refer
    // to the local vectors above. Those vectors must outlive the loop.
    std::function<void(List &)> opts;
    int64_t code;
  } cases[] = {
      {"no basis", 0, 21, [&](List &l) { l.opt(I(10260)).opt(ptr(d.coef)); }, 109},
      {"no data", 4, 0, [&](List &l) { l.opt(I(10260)).opt(ptr(d.coef)); }, 109},
      {"negative weight", 4, 21, [&](List &l) { l.opt(I(10260)).opt(ptr(d.coef)).opt(I(10141)).opt(ptr(negative)); },
       109},
      {"no output", 4, 21, [](List &) {}, 104},
      {"output of the wrong type", 4, 21, [&](List &l) { l.opt(I(10260)).opt(ptr(wrong_type)); }, 614},
      {"unknown option", 4, 21, [&](List &l) { l.opt(I(10260)).opt(ptr(d.coef)).opt(I(11111)); }, 103},
  };
  for (const auto &c : cases) {
    List l;
    l.fixed(fun(power_d)).fixed(I(c.nb)).fixed(I(c.nd)).fixed(ptr(d.x)).fixed(ptr(d.y));
    c.opts(l);
    reports().clear();
    g_calls = 0;
    numtest::call(imsl_20075, l);
    ASSERT_EQ(reports().size(), 1u) << c.label;
    EXPECT_EQ(reports()[0].code, c.code) << c.label;
    EXPECT_EQ(reports()[0].type, JIXNUM_ERR_TERMINAL) << c.label;
    EXPECT_EQ(g_calls, 0) << c.label << ": the basis is not evaluated";
  }
}

// A fit record as the library hands it out.
struct Fit {
  const int64_t *slots = nullptr;
  // Frees the record when the test leaves its scope, also when an ASSERT returns early; a fit that
  // gave no record leaves slots null and nothing is freed. A Fit must not be copied, since both
  // copies would free the same record.
  ~Fit() {
    if (!slots) return;
    List l;
    l.fixed(jixnum_ptr(const_cast<int64_t *>(slots), JIXNUM_T_UNDEF, -1));
    imsl_free_allocated_memory(l.done());
  }
};

// The flag and the element type must agree, true with float and false with double, because the
// flag picks the export and R the arrays. The record must come from the fit of the same precision.
template <class R> std::vector<R> evaluate(const int64_t *rec, bool single) {
  std::vector<R> test = vec<R>(kRbfTest), out(7, R(-99));
  List l;
  l.fixed(I(7)).fixed(ptr(test)).fixed(jixnum_ptr(const_cast<int64_t *>(rec), JIXNUM_T_UNDEF, -1));
  l.opt(I(10260)).opt(ptr(out));
  numtest::call(single ? imsl_20082 : imsl_20083, l);
  return out;
}

TEST_F(FitNumlib, RadialFitsMatchTheOracle) {
  std::vector<double> pts = vec<double>(kRbfPoints), vals = vec<double>(kRbfValues),
                      centres = vec<double>(kRbfCentres);
  std::vector<double> weights = vec<double>(kRbfWeights), delta = {kRbfDelta};
  // In two dimensions the extra terms may be 0, 1 or 3, the last being a constant and one linear
  // term for each coordinate. The QR case expects the same numbers as the plain linear one, as
  // both solve the same problem. A null table of values skips the evaluation.
  const struct {
    const char *label;
    int64_t extra;
    bool weighted, qr;
    const double *coef, *at;
  } cases[] = {
      {"no extra terms", 0, false, false, kRbfCoef0, kRbfAtTest0},
      {"constant", 1, false, false, kRbfCoef1, kRbfAtTest1},
      {"linear", 3, false, false, kRbfCoef3, kRbfAtTest3},
      {"linear by QR", 3, false, true, kRbfCoef3, kRbfAtTest3},
      {"weighted", 3, true, false, kRbfCoefWeighted, nullptr},
  };
  // Set before the first fit, because the callback reads it at each evaluation and the record is
  // later compared with the same constant.
  g_delta = kRbfDelta;
  for (const auto &c : cases) {
    List l;
    l.fixed(I(2)).fixed(I(30)).fixed(ptr(pts)).fixed(ptr(vals)).fixed(I(6));
    l.opt(I(11067)).opt(ptr(centres)).opt(I(11064)).opt(ptr(delta)).opt(I(11068)).opt(I(c.extra));
    if (c.weighted) l.opt(I(10141)).opt(ptr(weights));
    // This option stands alone without a value, so the word after it is read as the next option
    // code.
    if (c.qr) l.opt(I(11081));
    l.opt(I(11062)).opt(fun(multiquadric_d));
    reports().clear();
    Fit fit;
    const jixnum_value v = numtest::call(imsl_20081, l);
    ASSERT_EQ(v.kind, JIXNUM_PTR) << c.label;
    // Stored only after the kind is known to be a pointer; from here on the Fit owns the record
    // and frees it at the end of the round.
    fit.slots = static_cast<const int64_t *>(v.v.p);
    EXPECT_TRUE(reports().empty()) << c.label;
    EXPECT_EQ(fit.slots[0], 2);
    EXPECT_EQ(fit.slots[1], 6);
    EXPECT_EQ(fit.slots[2], c.extra);
    double d;
    // Slot 6 is an integer slot that holds the bits of a floating-point number. Copying the bytes
    // reads them without a conversion and without breaking the aliasing rules.
    std::memcpy(&d, &fit.slots[6], sizeof d);
    EXPECT_EQ(d, kRbfDelta);
    const auto *rc = reinterpret_cast<const double *>(fit.slots[3]);
    const auto *rk = reinterpret_cast<const double *>(fit.slots[4]);
    // Slots 3 and 4 hold addresses kept as integers. Six centres of two coordinates make 12
    // values.
    EXPECT_EQ(std::vector<double>(rc, rc + 12), centres) << "the centres are copied into the record";
    // The coefficients are the six centre weights followed by the extra terms, so the linear fit
    // has 9 of them.
    for (int64_t k = 0; k < 6 + c.extra; ++k) EXPECT_NEAR(rk[k], c.coef[k], 1e-8) << c.label << " " << k;
    if (!c.at) continue;
    const std::vector<double> out = evaluate<double>(fit.slots, false);
    for (int i = 0; i < 7; ++i) EXPECT_NEAR(out[i], c.at[i], 1e-9) << c.label << " " << i;
  }
}

TEST_F(FitNumlib, RadialInterpolantMatchesTheOracleInBothPrecisions) {
  g_delta = 1.0;
  // The first 12 points with two coordinates each take 24 values. Using the same points as centres
  // with no extra term gives 12 equations for 12 unknowns, so the fit passes through the data.
  std::vector<double> pts(kRbfPoints, kRbfPoints + 24), vals(kRbfValues, kRbfValues + 12), one = {1.0};
  List l;
  l.fixed(I(2)).fixed(I(12)).fixed(ptr(pts)).fixed(ptr(vals)).fixed(I(12));
  l.opt(I(11067)).opt(ptr(pts)).opt(I(11064)).opt(ptr(one)).opt(I(11068)).opt(I(0));
  l.opt(I(11062)).opt(fun(multiquadric_d));
  Fit fit;
  fit.slots = static_cast<const int64_t *>(numtest::call(imsl_20081, l).v.p);
  ASSERT_NE(fit.slots, nullptr);
  const std::vector<double> out = evaluate<double>(fit.slots, false);
  for (int i = 0; i < 7; ++i) EXPECT_NEAR(out[i], kInterpAtTest[i], 1e-8) << i;

  std::vector<float> fp(pts.begin(), pts.end()), fv(vals.begin(), vals.end()), fone = {1.0f};
  List s;
  s.fixed(I(2)).fixed(I(12)).fixed(ptr(fp)).fixed(ptr(fv)).fixed(I(12));
  s.opt(I(11067)).opt(ptr(fp)).opt(I(11064)).opt(ptr(fone)).opt(I(11068)).opt(I(0));
  s.opt(I(11062)).opt(fun(multiquadric_f));
  Fit sfit;
  sfit.slots = static_cast<const int64_t *>(numtest::call(imsl_20080, s).v.p);
  ASSERT_NE(sfit.slots, nullptr);
  float d;
  // The single record fills only the first four bytes of slot 6, so a float is copied; reading
  // eight bytes as a double would give another number.
  std::memcpy(&d, &sfit.slots[6], sizeof d);
  EXPECT_EQ(d, 1.0f) << "a single record holds a FLOAT delta";
  const std::vector<float> sout = evaluate<float>(sfit.slots, true);
  for (int i = 0; i < 7; ++i) EXPECT_NEAR(sout[i], kInterpAtTest[i], 5e-3) << i;
}

TEST_F(FitNumlib, RadialExportsRefuseBadInputAndStopOnAbort) {
  std::vector<double> pts = vec<double>(kRbfPoints), vals = vec<double>(kRbfValues),
                      centres = vec<double>(kRbfCentres);
  // Six centres in two dimensions need 12 values, so 11 is one short.
  std::vector<double> delta = {1.0}, short_centres(11);
  const struct {
    const char *label;
    int64_t dim, nc, extra;
    std::vector<double> *c;
    bool phi;
    int64_t code;
  } cases[] = {
      {"extra terms 2 in two dimensions", 2, 6, 2, &centres, true, 109},
      {"no centres", 0, 6, 0, &centres, true, 109},
      {"centres too short", 2, 6, 0, &short_centres, true, 614},
      {"no radial function", 2, 6, 0, &centres, false, 104},
  };
  for (const auto &c : cases) {
    List l;
    l.fixed(I(c.dim)).fixed(I(30)).fixed(ptr(pts)).fixed(ptr(vals)).fixed(I(c.nc));
    l.opt(I(11067)).opt(ptr(*c.c)).opt(I(11064)).opt(ptr(delta)).opt(I(11068)).opt(I(c.extra));
    if (c.phi) l.opt(I(11062)).opt(fun(multiquadric_d));
    reports().clear();
    EXPECT_EQ(numtest::call(imsl_20081, l).kind, JIXNUM_NONE) << c.label;
    ASSERT_EQ(reports().size(), 1u) << c.label;
    EXPECT_EQ(reports()[0].code, c.code) << c.label;
  }
  // A record that says more extra terms than the dimension allows.
  int64_t bad[7] = {2,
                    6,
                    2,
                    reinterpret_cast<int64_t>(centres.data()),
                    reinterpret_cast<int64_t>(centres.data()),
                    reinterpret_cast<int64_t>(&multiquadric_d),
                    0};
  // The record lives on the stack and never goes to the free routine. Its 2 extra terms do not fit
  // dimension 2, which allows 0, 1 or 3, and the evaluation must refuse it before using the
  // borrowed addresses.
  reports().clear();
  evaluate<double>(bad, false);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].code, 109);
  // The abort flag stops the fit at the first evaluation; nothing is made.
  List l;
  l.fixed(I(2)).fixed(I(30)).fixed(ptr(pts)).fixed(ptr(vals)).fixed(I(6));
  l.opt(I(11067)).opt(ptr(centres)).opt(I(11062)).opt(fun(aborting));
  const jixnum_list *list = l.done();
  // The finished list is const, so a copy carries the flag. The copy goes straight to the export,
  // and l must stay alive because the words belong to it.
  jixnum_list with_flag = *list;
  // Cleared first so that only the callback can raise it during this call.
  g_abort = 0;
  with_flag.abort_flag = &g_abort;
  reports().clear();
  EXPECT_EQ(imsl_20081(&with_flag).kind, JIXNUM_NONE);
  // An abort is not an error: the call gives no record and the callback hears nothing.
  EXPECT_TRUE(reports().empty());
}

}  // namespace
