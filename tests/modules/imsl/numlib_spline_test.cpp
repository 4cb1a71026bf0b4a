// Scattered interpolation of the math library against
// oracle/spline_oracle.py (scipy's thin-plate-spline RBFInterpolator with
// linear terms): the surface on a grid in both precisions, the
// interpolation conditions, linear data reproduced exactly, and the
// refusals of degenerate data and grids.
#include <algorithm>
#include <cmath>

#include "numlib_support.hpp"

namespace {

#include "oracle/spline_oracle_table.inc"

using numtest::List;

// The count, option number and order arguments below go through this integer word. A real argument
// needs real_word or jixnum_dbl instead, because each word carries its type.
jixnum_word I(int64_t i) { return jixnum_int(i); }
// The word holds the vector's own storage and its length, with no copy, so the vector must outlive
// the call and must not be resized before it. The length is what lets an export refuse a count
// larger than the array. The type is passed by hand, so a test can also state a precision on
// purpose.
template <class T> jixnum_word ptr(std::vector<T> &v, int32_t type) {
  return jixnum_ptr(v.data(), type, static_cast<int64_t>(v.size()));
}

// Any type other than float gets the double code, so R is meant to be float or double only.
template <class R> constexpr int32_t code() { return std::is_same_v<R, float> ? JIXNUM_T_FLOAT : JIXNUM_T_DOUBLE; }

// Adds nothing to NumlibTest, but the tests rely on its SetUp, which installs the recording
// callback and empties reports() before each test. Without it the checks on reports() would mean
// nothing.
class Scat2d : public numtest::NumlibTest {};

// SCAT2DINTERP's export on the data; the surface starts at -99.
template <class R>
std::vector<R> interpolate(std::vector<R> xy, std::vector<R> f, std::vector<R> xo, std::vector<R> yo, int64_t n = -1,
                           int64_t surface_size = -1) {
  // The vectors are taken by value because ptr() needs non-const references. The local copies live
  // until the return, which covers the call.
  const int64_t nx = static_cast<int64_t>(xo.size()), ny = static_cast<int64_t>(yo.size());
  // A negative surface_size means the exact nx * ny. With 3 x values and 2 y values that is 6, so
  // passing 5 makes a buffer one element short. A grid with an empty side would give 0 elements,
  // so those cases pass 1 to keep one element whose -99 can be checked.
  std::vector<R> s(static_cast<size_t>(surface_size < 0 ? nx * ny : surface_size), R(-99));
  List l;
  // A negative n takes the count from f. Any other n is sent as it is while the array words keep
  // their true lengths, which is how a count of 5 is declared over 4 values.
  l.fixed(I(n < 0 ? static_cast<int64_t>(f.size()) : n)).fixed(ptr(xy, code<R>())).fixed(ptr(f, code<R>()));
  l.fixed(I(nx)).fixed(I(ny)).fixed(ptr(xo, code<R>())).fixed(ptr(yo, code<R>()));
  // Option 10260 is followed by the caller's buffer, and the result is written there. The call's
  // return value is therefore ignored and s is read instead.
  l.opt(I(10260)).opt(ptr(s, code<R>()));
  numtest::call(std::is_same_v<R, float> ? imsl_20078 : imsl_20079, l);
  return s;
}

// The reference tables are stored in double, so for float each entry is rounded once here, before
// it reaches the export.
template <class R, size_t N> std::vector<R> vec(const double (&a)[N]) {
  return std::vector<R>(std::begin(a), std::end(a));
}

TEST_F(Scat2d, SurfaceAgreesWithScipyInBothPrecisions) {
  const struct {
    const char *label;
    const double *pts, *vals, *surface;
    size_t n;
  } cases[] = {
      {"50 points", kScat50Points, kScat50Values, kScat50Surface, std::size(kScat50Values)},
      {"5 points", kScat5Points, kScat5Values, kScat5Surface, std::size(kScat5Values)},
  };
  // Each data set runs through both precisions against the same double reference, and only the
  // tolerance differs.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.label);
    // Points are stored as x, y pairs, so n points take 2 * n numbers: 50 points are 100 entries
    // of pts and 50 of vals.
    const std::vector<double> xy(c.pts, c.pts + 2 * c.n), f(c.vals, c.vals + c.n);
    const auto sd = interpolate<double>(xy, f, vec<double>(kScatXout), vec<double>(kScatYout));
    EXPECT_TRUE(numtest::reports().empty());
    // This has to stop the test on failure, since the loop below indexes the reference table by
    // the size of the result. The tolerance there is absolute near zero and relative for large
    // values: a reference of 3 allows 4e-9.
    ASSERT_EQ(sd.size(), std::size(kScatXout) * std::size(kScatYout));
    for (size_t i = 0; i < sd.size(); ++i)
      EXPECT_NEAR(sd[i], c.surface[i], 1e-9 * (1 + std::fabs(c.surface[i]))) << i;
    // The float run starts from the same data narrowed to float, so its error includes the
    // rounding of the input as well as that of the solve. That is why the bound is 2e-4.
    const auto sf = interpolate<float>(std::vector<float>(xy.begin(), xy.end()),
                                       std::vector<float>(f.begin(), f.end()), vec<float>(kScatXout),
                                       vec<float>(kScatYout));
    EXPECT_TRUE(numtest::reports().empty());
    for (size_t i = 0; i < sf.size(); ++i)
      EXPECT_NEAR(sf[i], c.surface[i], 2e-4 * (1 + std::fabs(c.surface[i]))) << i;
  }
}

TEST_F(Scat2d, InterpolatesTheDataAndReproducesPlanes) {
  // Evaluated one point at a time at the data, the interpolant returns the
  // data; on data from a plane it is the plane everywhere.
  const std::vector<double> xy(kScat50Points, kScat50Points + 100);
  std::vector<double> f(kScat50Values, kScat50Values + 50), plane(50);
  // The plane is 2 - 3x + 0.5y, with x at the even entries of xy and y at the odd ones. The check
  // on the grid further down repeats these coefficients and must change with them.
  for (int k = 0; k < 50; ++k) plane[k] = 2 - 3 * xy[2 * k] + 0.5 * xy[2 * k + 1];
  // The export evaluates on the product of the x and y lists, so passing all the data points at
  // once would give a 50 by 50 grid. A 1 by 1 grid for each point avoids that. The step of 7
  // visits points 0, 7, ... 49, eight solves in all.
  for (int k = 0; k < 50; k += 7) {
    const auto s = interpolate<double>(xy, f, {xy[2 * k]}, {xy[2 * k + 1]});
    EXPECT_NEAR(s[0], f[k], 1e-9) << k;
  }
  const auto p = interpolate<double>(xy, plane, vec<double>(kScatXout), vec<double>(kScatYout));
  // The surface is stored with y varying fastest, so the value at (xout[i], yout[j]) is at i *
  // (number of y values) + j. With 2 y values, i = 1 and j = 0 is element 2.
  for (size_t i = 0; i < std::size(kScatXout); ++i)
    for (size_t j = 0; j < std::size(kScatYout); ++j)
      EXPECT_NEAR(p[i * std::size(kScatYout) + j], 2 - 3 * kScatXout[i] + 0.5 * kScatYout[j], 1e-9);
  EXPECT_TRUE(numtest::reports().empty());
}

TEST_F(Scat2d, RefusesDegenerateDataAndGrids) {
  // The valid base case is the four corners of the unit square with one value each. Each row below
  // departs from it in one respect, so the expected code can be tied to that departure.
  const std::vector<double> xy = {0, 0, 1, 0, 0, 1, 1, 1}, f = {1, 2, 3, 4};
  const std::vector<double> xo = {0, 0.5, 1}, yo = {0, 1};
  // In n and surface, -1 keeps the default of interpolate(). The row with 4097 points also exceeds
  // the four given values, yet it expects 109 and not 614, so the size limit has to be tested
  // before the array lengths.
  const struct {
    const char *label;
    std::vector<double> xy, f, xo, yo;
    int64_t n, surface, type, code;
  } cases[] = {
      {"two points", {0, 0, 1, 1}, {1, 2}, xo, yo, -1, -1, JIXNUM_ERR_TERMINAL, 3071},
      {"no x output", xy, f, {}, yo, -1, 1, JIXNUM_ERR_TERMINAL, 3082},
      {"no y output", xy, f, xo, {}, -1, 1, JIXNUM_ERR_TERMINAL, 3083},
      {"x output decreasing", xy, f, {0, 1, 0.5}, yo, -1, -1, JIXNUM_ERR_TERMINAL, 3085},
      {"y output repeated", xy, f, xo, {1, 1}, -1, -1, JIXNUM_ERR_TERMINAL, 3086},
      {"collinear", {0, 0, 1, 1, 2, 2, 3, 3}, f, xo, yo, -1, -1, JIXNUM_ERR_TERMINAL, 3087},
      {"duplicate", {0, 0, 1, 0, 0, 1, 1, 0}, f, xo, yo, -1, -1, JIXNUM_ERR_TERMINAL, 3088},
      // a count beyond the arrays and a surface too short are refused,
      // never read or written past their ends
      {"count beyond the data", xy, f, xo, yo, 5, -1, JIXNUM_ERR_TERMINAL, 614},
      {"surface too short", xy, f, xo, yo, -1, 5, JIXNUM_ERR_TERMINAL, 614},
      // the bordered system would not fit: refused before anything is made
      {"too many points", xy, f, xo, yo, 4097, -1, JIXNUM_ERR_TERMINAL, 109},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.label);
    // The fixture empties the record only once for the whole test, so each row must do it again or
    // the count of one report would fail from the second row on.
    numtest::reports().clear();
    const auto s = interpolate<double>(c.xy, c.f, c.xo, c.yo, c.n, c.surface);
    ASSERT_EQ(numtest::reports().size(), 1u);
    EXPECT_EQ(numtest::reports()[0].type, c.type);
    EXPECT_EQ(numtest::reports()[0].code, c.code);
    // A refusal must leave the output alone: every element still holds the -99 that interpolate()
    // put there.
    EXPECT_TRUE(std::all_of(s.begin(), s.end(), [](double v) { return v == -99; }));
  }
}

TEST_F(Scat2d, RefusesAnArrayOfTheWrongPrecision) {
  // Counts and lengths all agree here, and only f is float while the double export is called. The
  // code is the same 614 as for an array that is too short.
  std::vector<double> xy = {0, 0, 1, 0, 0, 1}, xo = {0}, yo = {0}, s = {-99};
  std::vector<float> f = {1, 2, 3};
  List l;
  l.fixed(I(3)).fixed(ptr(xy, JIXNUM_T_DOUBLE)).fixed(ptr(f, JIXNUM_T_FLOAT)).fixed(I(1)).fixed(I(1));
  l.fixed(ptr(xo, JIXNUM_T_DOUBLE)).fixed(ptr(yo, JIXNUM_T_DOUBLE)).opt(I(10260)).opt(ptr(s, JIXNUM_T_DOUBLE));
  numtest::call(imsl_20079, l);
  ASSERT_EQ(numtest::reports().size(), 1u);
  EXPECT_EQ(numtest::reports()[0].code, 614);
  EXPECT_EQ(s[0], -99);
}

}  // namespace

// ---- spline fits, values and integrals against the same table ----------

namespace {

using numtest::List;

// A record handed out by the library, freed at the end of its scope.
struct Rec {
  // Stays null when the export returned something other than a pointer or a null one, as after a
  // refusal. Tests check it before using the record, and the destructor then has nothing to
  // release.
  void *p = nullptr;
  explicit Rec(jixnum_value v) : p(v.kind == JIXNUM_PTR ? v.v.p : nullptr) {}
  ~Rec() {
    if (!p) return;
    // The release goes through the library's own export and not free() or delete, because the
    // library allocated the record.
    List l;
    l.fixed(jixnum_ptr(p, JIXNUM_T_UNDEF, -1));
    numtest::call(imsl_free_allocated_memory, l);
  }
  // Two copies would release the same record twice.
  Rec(const Rec &) = delete;
  Rec &operator=(const Rec &) = delete;
  // Lends the record to another export without giving up ownership. The length of -1 and the
  // undefined type mark an address with no element count or type stated, unlike the words made by
  // ptr().
  jixnum_word word() const { return jixnum_ptr(p, JIXNUM_T_UNDEF, -1); }
};

// Scalars must match the export's precision just as arrays do, so the double given by the test is
// narrowed for the single exports.
template <class R> jixnum_word real_word(double v) {
  return std::is_same_v<R, float> ? jixnum_flt(static_cast<float>(v)) : jixnum_dbl(v);
}

// Values (or derivatives) of a 1-D record at xs through the export pair of
// its form.
template <class R>
std::vector<double> values(const Rec &r, bool breakpoints, const std::vector<double> &xs, int64_t der = 0) {
  // Points are narrowed to R and results widened back to double, so that both precisions compare
  // with the same table. Outputs start at -99, which makes a value the export never wrote stand
  // out.
  std::vector<R> x(xs.begin(), xs.end()), out(xs.size(), R(-99));
  List l;
  // The leading 0 fills the place of the single evaluation point. Option 11051 then supplies the
  // count, the points and the output array, and the results are read from that array and not from
  // the return value.
  l.fixed(real_word<R>(0)).fixed(r.word());
  l.opt(I(11051)).opt(I(static_cast<int64_t>(x.size()))).opt(ptr(x, code<R>())).opt(ptr(out, code<R>()));
  // Option 10028 takes the order of the derivative, where 0 asks for the value itself.
  l.opt(I(10028)).opt(I(der));
  const bool single = std::is_same_v<R, float>;
  // Records in breakpoint form and in B-spline form have separate evaluators, so the flag must
  // match the export that made the record: true for the cubic, Akima and smoothing fits, false for
  // those with knots.
  numtest::call(breakpoints ? (single ? imsl_20044 : imsl_20045) : (single ? imsl_20054 : imsl_20055), l);
  return std::vector<double>(out.begin(), out.end());
}

template <class R> double integral(const Rec &r, bool breakpoints, double a, double b) {
  List l;
  l.fixed(real_word<R>(a)).fixed(real_word<R>(b)).fixed(r.word());
  const bool single = std::is_same_v<R, float>;
  // Here the result is the return value, and it must be read from the member of the same precision
  // as the export that was called.
  const jixnum_value v =
      numtest::call(breakpoints ? (single ? imsl_20046 : imsl_20047) : (single ? imsl_20056 : imsl_20057), l);
  return single ? v.v.f : v.v.d;
}

template <size_t N> std::vector<double> dv(const double (&a)[N]) {
  return std::vector<double>(std::begin(a), std::end(a));
}

// A failed size check returns only from this helper, so the calling test goes on. With skip_ends =
// 1 and n = 10, elements 1 to 8 are compared. The loop adds skip_ends to i instead of subtracting
// it from n, since an unsigned difference could wrap.
void expect_near_all(const std::vector<double> &got, const double *want, size_t n, double tol, const char *what,
                     size_t skip_ends = 0) {
  ASSERT_EQ(got.size(), n) << what;
  for (size_t i = skip_ends; i + skip_ends < n; ++i)
    EXPECT_NEAR(got[i], want[i], tol * (1 + std::fabs(want[i]))) << what << " at " << i;
}

// A 1-D fit of the data through an export: fixed words n, x, f (plus
// extra fixed words), then the options.
template <class R>
jixnum_value fit1(jixnum_export fn, const std::vector<double> &xd, const std::vector<double> &fd,
                  const std::vector<jixnum_word> &extra, const std::vector<jixnum_word> &opts,
                  std::vector<R> *keep) {
  // keep points to two vectors owned by the caller, for x and f. They hold the data in R's
  // precision and remain valid after this function returns. Each new fit overwrites them, so
  // several fits can share one pair.
  keep[0].assign(xd.begin(), xd.end());
  keep[1].assign(fd.begin(), fd.end());
  List l;
  l.fixed(I(static_cast<int64_t>(xd.size()))).fixed(ptr(keep[0], code<R>())).fixed(ptr(keep[1], code<R>()));
  // Fixed words must come before the options, because List counts them and the export uses that
  // count to tell where options start. Addresses in extra and opts already carry a type, so the
  // caller must build them for the precision of fn.
  for (const jixnum_word &w : extra) l.fixed(w);
  for (const jixnum_word &w : opts) l.opt(w);
  return numtest::call(fn, l);
}

class Splines : public numtest::NumlibTest {};

TEST_F(Splines, CubicInterpolationEndConditionsAgreeWithScipy) {
  // Each vector holds a left and a right end value. The per-end case passes the same 0.5 and -1.0
  // one at a time through v1 and v2, which is why it shares its reference tables with the
  // first-derivative case.
  std::vector<double> lr1 = {0.5, -1.0}, lr2 = {0.3, -0.2};
  std::vector<int64_t> one = {1}, two = {2};
  std::vector<double> v1 = {0.5}, v2 = {-1.0};
  const struct {
    const char *label;
    const double *y, *value, *deriv, *integral;
    std::vector<jixnum_word> opts;
  } cases[] = {
      {"not-a-knot", kSplY, kCubicNotAKnotValue, kCubicNotAKnotDeriv, kCubicNotAKnotIntegral, {}},
      {"first derivatives",
       kSplY,
       kCubicClampedValue,
       kCubicClampedDeriv,
       kCubicClampedIntegral,
       {I(10141), ptr(lr1, JIXNUM_T_DOUBLE)}},
      {"per end",
       kSplY,
       kCubicClampedValue,
       kCubicClampedDeriv,
       kCubicClampedIntegral,
       {I(11009), jixnum_ptr(one.data(), JIXNUM_T_LONG64, 1), ptr(v1, JIXNUM_T_DOUBLE), I(11010),
        jixnum_ptr(one.data(), JIXNUM_T_LONG64, 1), ptr(v2, JIXNUM_T_DOUBLE)}},
      {"second derivatives",
       kSplY,
       kCubicSecondValue,
       kCubicSecondDeriv,
       kCubicSecondIntegral,
       {I(10145), ptr(lr2, JIXNUM_T_DOUBLE)}},
      {"natural", kSplY, kCubicNaturalValue, kCubicNaturalDeriv, kCubicNaturalIntegral, {I(10029)}},
      {"periodic", kSplYPeriodic, kCubicPeriodicValue, kCubicPeriodicDeriv, kCubicPeriodicIntegral, {I(10030)}},
  };
  // For each case the fit is made in double, then compared in values, slopes and integral. After
  // that it is repeated in float for the values alone.
  const auto xe = dv(kSplEval);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.label);
    numtest::reports().clear();
    std::vector<double> keep[2];
    // the data given in reverse order: the pairs are sorted
    std::vector<double> x = dv(kSplX), y(c.y, c.y + 10);
    std::reverse(x.begin(), x.end());
    std::reverse(y.begin(), y.end());
    Rec r(fit1<double>(imsl_20041, x, y, {}, c.opts, keep));
    ASSERT_TRUE(r.p);
    // outside the data the end pieces continue (not the period)
    const size_t ends = c.opts.size() == 1 && c.opts[0].v.i == 10030 ? 1 : 0;
    // For the periodic case ends is 1, so the first and last evaluation points are left out. For
    // the others it is 0 and all points count. Slopes get ten times the tolerance of the values.
    expect_near_all(values<double>(r, true, xe), c.value, xe.size(), 1e-12, "values", ends);
    expect_near_all(values<double>(r, true, xe, 1), c.deriv, xe.size(), 1e-11, "derivatives", ends);
    EXPECT_NEAR(integral<double>(r, true, 0.05, 0.93), c.integral[0], 1e-13);
    EXPECT_TRUE(numtest::reports().empty());
    std::vector<float> keepf[2];
    // The option words in the table hold addresses of double arrays, which a single export cannot
    // take, so the end values are repeated here in float.
    std::vector<float> l1f = {0.5f, -1.0f}, l2f = {0.3f, -0.2f};
    std::vector<jixnum_word> optsf;
    // Options without an address, such as 10029 and 10030, are reused as they are, and an empty
    // list leaves optsf empty. The per-end case has no float twin, so it skips the single run.
    if (!c.opts.empty() && c.opts[0].v.i == 10141)
      optsf = {I(10141), ptr(l1f, JIXNUM_T_FLOAT)};
    else if (!c.opts.empty() && c.opts[0].v.i == 10145)
      optsf = {I(10145), ptr(l2f, JIXNUM_T_FLOAT)};
    else if (!c.opts.empty() && c.opts[0].v.i != 11009)
      optsf = c.opts;
    else if (!c.opts.empty())
      continue;
    Rec rf(fit1<float>(imsl_20040, x, y, {}, optsf, keepf));
    ASSERT_TRUE(rf.p);
    expect_near_all(values<float>(rf, true, xe), c.value, xe.size(), 2e-5, "single values", ends);
  }
}

TEST_F(Splines, AkimaAndBsplineInterpolationAgreeWithScipy) {
  std::vector<double> keep[2];
  const auto xin = dv(kSplInside), xe = dv(kSplEval);
  {
    Rec r(fit1<double>(imsl_20043, dv(kSplX), dv(kSplY), {}, {}, keep));
    ASSERT_TRUE(r.p);
    expect_near_all(values<double>(r, true, xin), kAkimaValue, xin.size(), 1e-12, "akima");
    expect_near_all(values<double>(r, true, xin, 1), kAkimaDeriv, xin.size(), 1e-11, "akima slopes");
  }
  const struct {
    int64_t order;
    const double *knots, *value, *deriv, *integral;
  } orders[] = {
      {2, kBspOrder2Knots, kBspOrder2Value, kBspOrder2Deriv, kBspOrder2Integral},
      {3, kBspOrder3Knots, kBspOrder3Value, kBspOrder3Deriv, kBspOrder3Integral},
      {4, kBspOrder4Knots, kBspOrder4Value, kBspOrder4Deriv, kBspOrder4Integral},
      {5, kBspOrder5Knots, kBspOrder5Value, kBspOrder5Deriv, kBspOrder5Integral},
      {6, kBspOrder6Knots, kBspOrder6Value, kBspOrder6Deriv, kBspOrder6Integral},
  };
  for (const auto &o : orders) {
    SCOPED_TRACE(o.order);
    // default knots, and the same knots given
    std::vector<double> t(o.knots, o.knots + 10 + o.order);
    // A spline of order k on n points has n + k knots, so with 10 points and order 4 the table
    // holds 14. Both passes must give the same results, which ties the default knots to the
    // reference ones.
    for (int given = 0; given < 2; ++given) {
      std::vector<jixnum_word> opts = {I(10036), I(o.order)};
      if (given) opts.push_back(I(10035)), opts.push_back(ptr(t, JIXNUM_T_DOUBLE));
      Rec r(fit1<double>(imsl_20051, dv(kSplX), dv(kSplY), {}, opts, keep));
      ASSERT_TRUE(r.p);
      expect_near_all(values<double>(r, false, xe), o.value, xe.size(), 1e-10, "values");
      expect_near_all(values<double>(r, false, xe, 1), o.deriv, xe.size(), 1e-9, "derivatives");
      EXPECT_NEAR(integral<double>(r, false, -0.02, 0.97), o.integral[0], 1e-12);
      // the record's knots are the not-a-knot ones
      const auto *slots = static_cast<const int64_t *>(r.p);
      // The slot stores an address as an integer. It leads to an array of knot pointers, and entry
      // 0 is the first dimension. The comparison that follows is exact, with no tolerance, so
      // default knots must be computed without rounding differences.
      const auto *knots = reinterpret_cast<const double *const *>(static_cast<intptr_t>(slots[5]))[0];
      for (int64_t i = 0; i < 10 + o.order; ++i) EXPECT_EQ(knots[i], o.knots[i]) << i;
    }
  }
  EXPECT_TRUE(numtest::reports().empty());
}

// Values of a 2-D record on a grid (2-D export), row order.
template <class R>
std::vector<double> grid_values(const Rec &r, const std::vector<double> &xs, const std::vector<double> &ys,
                                int64_t dx, int64_t dy) {
  // The output is row by row: the value for xs[i] and ys[j] is at i * ys.size() + j, as in the
  // reference tables.
  std::vector<R> x(xs.begin(), xs.end()), y(ys.begin(), ys.end()), out(xs.size() * ys.size(), R(-99));
  List l;
  // Two placeholder coordinates come before the record, one for each dimension, where the 1-D
  // evaluators take one. Option 10028 likewise takes two derivative orders here.
  l.fixed(real_word<R>(0)).fixed(real_word<R>(0)).fixed(r.word());
  l.opt(I(11051))
      .opt(I(static_cast<int64_t>(x.size())))
      .opt(ptr(x, code<R>()))
      .opt(I(static_cast<int64_t>(y.size())));
  l.opt(ptr(y, code<R>())).opt(ptr(out, code<R>())).opt(I(10028)).opt(I(dx)).opt(I(dy));
  numtest::call(std::is_same_v<R, float> ? imsl_20060 : imsl_20061, l);
  return std::vector<double>(out.begin(), out.end());
}

TEST_F(Splines, TensorInterpolationAndLeastSquaresAgreeWithScipy) {
  std::vector<double> gx = dv(kGridX), gy = dv(kGridY), F = dv(kGridF);
  const auto ex = dv(kGridEvalX), ey = dv(kGridEvalY);
  {
    List l;
    // The values form a 7 by 9 table, and each axis is given as its count followed by its points.
    l.fixed(I(7))
        .fixed(ptr(gx, JIXNUM_T_DOUBLE))
        .fixed(I(9))
        .fixed(ptr(gy, JIXNUM_T_DOUBLE))
        .fixed(ptr(F, JIXNUM_T_DOUBLE));
    Rec r(numtest::call(imsl_20059, l));
    ASSERT_TRUE(r.p);
    expect_near_all(grid_values<double>(r, ex, ey, 0, 0), kTensorValue, 20, 1e-10, "values");
    expect_near_all(grid_values<double>(r, ex, ey, 1, 1), kTensorDxy, 20, 1e-9, "mixed derivative");
    List li;
    // The four limits come first and the record last, the same order as in the 1-D integral.
    li.fixed(jixnum_dbl(0.2)).fixed(jixnum_dbl(1.7)).fixed(jixnum_dbl(-0.5)).fixed(jixnum_dbl(0.9)).fixed(r.word());
    EXPECT_NEAR(numtest::call(imsl_20063, li).v.d, kTensorIntegral[0], 1e-11);
  }
  {
    // sse starts at -1, which no sum of squares can equal, so a result that was never stored would
    // fail the check.
    std::vector<double> wx = dv(kGridWx), wy = dv(kGridWy), sse = {-1};
    List l;
    l.fixed(I(7))
        .fixed(ptr(gx, JIXNUM_T_DOUBLE))
        .fixed(I(9))
        .fixed(ptr(gy, JIXNUM_T_DOUBLE))
        .fixed(ptr(F, JIXNUM_T_DOUBLE));
    // Option numbers mean different things to different exports. For the cubic fit, 10141 and
    // 10145 set end derivatives, but here they pass the weights and receive the error sum. The
    // fixed 5 and 6 are the coefficient counts, and 10036 takes one order for each axis.
    l.fixed(I(5)).fixed(I(6)).opt(I(10036)).opt(I(3)).opt(I(4)).opt(I(10141)).opt(ptr(wx, JIXNUM_T_DOUBLE));
    l.opt(ptr(wy, JIXNUM_T_DOUBLE)).opt(I(10145)).opt(ptr(sse, JIXNUM_T_DOUBLE));
    Rec r(numtest::call(imsl_20065, l));
    ASSERT_TRUE(r.p);
    // The reference for this fit leaves out the last x value. The full grid is 5 by 4, or 20
    // values, and without that row 16 remain.
    const std::vector<double> ex4(ex.begin(), ex.end() - 1);
    expect_near_all(grid_values<double>(r, ex4, ey, 0, 0), kTensorLsqValue, 16, 1e-8, "least squares");
    EXPECT_NEAR(sse[0], kTensorLsqSse[0], 1e-8 * (1 + kTensorLsqSse[0]));
  }
  {
    std::vector<double> x = dv(kLsqX), y = dv(kLsqY), w = dv(kLsqW), sse = {-1}, keep[2];
    // The extra fixed word 8 is the number of coefficients. It may not exceed the number of data
    // points, which a refusal case further down checks.
    Rec r(fit1<double>(imsl_20067, x, y, {I(8)},
                       {I(10141), ptr(w, JIXNUM_T_DOUBLE), I(10145), ptr(sse, JIXNUM_T_DOUBLE)}, keep));
    ASSERT_TRUE(r.p);
    expect_near_all(values<double>(r, false, dv(kLsqEval)), kLsqValue, std::size(kLsqEval), 1e-10,
                    "1-D least squares");
    EXPECT_NEAR(sse[0], kLsqSse[0], 1e-10);
    // Only the weights need a float copy made here, because fit1() narrows x and y itself.
    std::vector<float> xf(x.begin(), x.end()), yf(y.begin(), y.end()), wf(w.begin(), w.end()), keepf[2];
    Rec rf(fit1<float>(imsl_20066, x, y, {I(8)}, {I(10141), ptr(wf, JIXNUM_T_FLOAT)}, keepf));
    expect_near_all(values<float>(rf, false, dv(kLsqEval)), kLsqValue, std::size(kLsqEval), 1e-4, "single");
  }
  EXPECT_TRUE(numtest::reports().empty());
}

TEST_F(Splines, SmoothingWithLambdaAndByCrossValidation) {
  std::vector<double> x = dv(kSmoothX), y = dv(kSmoothY), w = dv(kSmoothW), lam = {-1}, keep[2];
  const auto xe = dv(kSmoothEval);
  {
    // Option 10149 is followed by lambda as a real word, not as an address.
    Rec r(fit1<double>(imsl_20077, x, y, {}, {I(10149), jixnum_dbl(1e-4), I(10141), ptr(w, JIXNUM_T_DOUBLE)}, keep));
    ASSERT_TRUE(r.p);
    expect_near_all(values<double>(r, true, xe), kSmoothLambdaValue, xe.size(), 1e-9, "given lambda");
  }
  {
    // With option 11012 the export chooses lambda by cross-validation and writes it to lam. The
    // start value of -1 means that the check for a positive lambda also shows that it was stored.
    Rec r(fit1<double>(imsl_20077, x, y, {}, {I(11012), ptr(lam, JIXNUM_T_DOUBLE)}, keep));
    ASSERT_TRUE(r.p);
    // scipy's search for lambda stops at a coarser tolerance
    expect_near_all(values<double>(r, true, xe), kSmoothGcvValue, xe.size(), 1e-3, "cross-validation");
    EXPECT_GT(lam[0], 0);
  }
  // a huge lambda gives the weighted regression line, lambda 0 interpolates
  {
    Rec r(fit1<double>(imsl_20077, x, y, {}, {I(10149), jixnum_dbl(0.0)}, keep));
    const auto at = values<double>(r, true, x);
    for (size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(at[i], y[i], 1e-9) << i;
    // The second derivative must vanish at both ends of the data, as in a natural spline. Its
    // bound is looser than that of the values, since differentiating twice magnifies rounding.
    const auto second = values<double>(r, true, {x.front(), x.back()}, 2);
    EXPECT_NEAR(second[0], 0, 1e-6);
    EXPECT_NEAR(second[1], 0, 1e-6);
  }
  EXPECT_TRUE(numtest::reports().empty());
}

TEST_F(Splines, ConstrainedFitKeepsTheSlopeNonNegative) {
  std::vector<double> x = dv(kConX), y = dv(kConY), cons, keep[2];
  // A constraint is five numbers: the point, the derivative order, the kind, and two bounds. Here
  // order 1 with kind 3 and bound 0 asks for a slope of at least 0 at p. In the rows of eq below,
  // kind 1 is an equality, and order -1 stands for the integral up to the point.
  for (double p : kConPoints) cons.insert(cons.end(), {p, 1, 3, 0, 0});
  const int64_t ncon = static_cast<int64_t>(std::size(kConPoints));
  // Option 11080 says how many of the constraints are hard, counted from the first. Passing ncon
  // makes all of them hard.
  Rec r(fit1<double>(imsl_20087, x, y, {I(9), I(ncon), ptr(cons, JIXNUM_T_DOUBLE)},
                     {I(11080), I(ncon), I(10036), I(4)}, keep));
  ASSERT_TRUE(r.p);
  EXPECT_TRUE(numtest::reports().empty());
  expect_near_all(values<double>(r, false, dv(kConEval)), kConValue, std::size(kConEval), 1e-6, "constrained");
  // The slope is tested only at the constrained points, where a bound that is active may fall
  // below 0 by rounding.
  for (double s : values<double>(r, false, dv(kConPoints), 1)) EXPECT_GE(s, -1e-9);
  // an equality on the value and one on the integral from the first knot
  std::vector<double> eq = {0.5, 0, 1, 0.7, 0, 1.0, -1, 1, 0.4, 0};
  Rec e(fit1<double>(imsl_20087, x, y, {I(9), I(2), ptr(eq, JIXNUM_T_DOUBLE)}, {I(11080), I(2), I(10036), I(4)},
                     keep));
  ASSERT_TRUE(e.p);
  EXPECT_NEAR(values<double>(e, false, {0.5})[0], 0.7, 1e-9);
  EXPECT_NEAR(integral<double>(e, false, 0.0, 1.0), 0.4, 1e-9);
  // contradictory soft constraints are dropped with a warning; hard ones
  // that contradict are the fatal error
  std::vector<double> clash = {0.5, 0, 1, 0.7, 0, 0.5, 0, 1, 0.9, 0};
  {
    // Both rows fix the value at 0.5, one to 0.7 and the other to 0.9. With one hard constraint
    // the second is soft and gives way, so a record is still returned and it takes the value 0.7.
    numtest::reports().clear();
    Rec s(fit1<double>(imsl_20087, x, y, {I(9), I(2), ptr(clash, JIXNUM_T_DOUBLE)}, {I(11080), I(1), I(10036), I(4)},
                       keep));
    ASSERT_EQ(numtest::reports().size(), 1u);
    EXPECT_EQ(numtest::reports()[0].code, 3138);
    EXPECT_NEAR(values<double>(s, false, {0.5})[0], 0.7, 1e-9);
  }
  {
    numtest::reports().clear();
    // With both rows hard no fit can meet them, so no record comes back and s has nothing to free.
    Rec s(fit1<double>(imsl_20087, x, y, {I(9), I(2), ptr(clash, JIXNUM_T_DOUBLE)}, {I(11080), I(2), I(10036), I(4)},
                       keep));
    EXPECT_FALSE(s.p);
    ASSERT_EQ(numtest::reports().size(), 1u);
    EXPECT_EQ(numtest::reports()[0].type, JIXNUM_ERR_FATAL);
    EXPECT_EQ(numtest::reports()[0].code, 3139);
  }
}

TEST_F(Splines, KnotsNotAKnotAndOptimal) {
  std::vector<double> tau = dv(kOptTau), out(13, -1);
  List l;
  // 9 points and the default order 4 need 13 knots, the size of out. Option 10037 selects the
  // optimal knots and takes no value.
  l.fixed(I(9)).fixed(ptr(tau, JIXNUM_T_DOUBLE)).opt(I(10260)).opt(ptr(out, JIXNUM_T_DOUBLE)).opt(I(10037));
  numtest::call(imsl_20053, l);
  EXPECT_TRUE(numtest::reports().empty());
  // Each end knot is repeated four times, the order of the spline: out[0] to out[3] are 0 and
  // out[9] to out[12] are 1. That leaves the five interior knots out[4] to out[8].
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(out[i], 0.0);
    EXPECT_EQ(out[9 + i], 1.0);
  }
  for (int j = 0; j < 5; ++j) EXPECT_NEAR(out[4 + j], kOptKnots[j], 1e-9) << j;
  // not-a-knot of order 3 (midpoints) on reversed data
  std::vector<double> rev(tau.rbegin(), tau.rend()), t3(12, -1);
  List m;
  m.fixed(I(9)).fixed(ptr(rev, JIXNUM_T_DOUBLE)).opt(I(10036)).opt(I(3)).opt(I(10260)).opt(ptr(t3, JIXNUM_T_DOUBLE));
  numtest::call(imsl_20053, m);
  // Order 3 has 12 knots, three at each end and six inside. The first interior knot is the
  // midpoint of tau[1] and tau[2], the last that of tau[6] and tau[7], so the outermost intervals
  // get none. The expected values use tau in its original order although the export was given rev.
  for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(t3[3 + i], 0.5 * (tau[1 + i] + tau[2 + i])) << i;
}

TEST_F(Splines, RecordsFromCountsAndRefusals) {
  // a record made from counts holds zero knots and coefficients; a record
  // of the other form or precision is refused by the evaluators
  std::vector<int64_t> order = {4, 3}, ncoef = {6, 5};
  List l;
  l.fixed(I(2))
      .fixed(I(1))
      .fixed(jixnum_ptr(order.data(), JIXNUM_T_LONG64, 2))
      .fixed(jixnum_ptr(ncoef.data(), JIXNUM_T_LONG64, 2));
  Rec r(numtest::call(imsl_20049, l));
  ASSERT_TRUE(r.p);
  const auto *slots = static_cast<const int64_t *>(r.p);
  // Slot 0 is the number of dimensions, and slot 4 leads to the knot count of each. A count is
  // coefficients plus order: 6 + 4 = 10 and 5 + 3 = 8.
  EXPECT_EQ(slots[0], 2);
  EXPECT_EQ(reinterpret_cast<const int64_t *>(static_cast<intptr_t>(slots[4]))[0], 10);
  EXPECT_EQ(reinterpret_cast<const int64_t *>(static_cast<intptr_t>(slots[4]))[1], 8);
  numtest::reports().clear();
  values<double>(r, false, {0.5});  // a 2-D record to a 1-D evaluator
  ASSERT_EQ(numtest::reports().size(), 1u);
  EXPECT_EQ(numtest::reports()[0].code, 102);
  numtest::reports().clear();
  values<float>(r, false, {0.5});  // the other precision
  ASSERT_EQ(numtest::reports().size(), 1u);
  // Memory that was never made by the library must be refused before any address is taken from it.
  // It is a local array, so it is not wrapped in Rec, which would try to free it.
  double not_a_record[8] = {};
  numtest::reports().clear();
  List v;
  v.fixed(jixnum_dbl(0)).fixed(jixnum_ptr(not_a_record, JIXNUM_T_UNDEF, -1));
  numtest::call(imsl_20055, v);
  ASSERT_EQ(numtest::reports().size(), 1u);
  // data refusals
  std::vector<double> keep[2];
  // Each row names its export, since the refusals are spread over several fits. The last row gives
  // the Akima fit the order option 10036, which the B-spline fits accept, and expects 103 because
  // each export knows only its own options.
  const struct {
    const char *label;
    jixnum_export fn;
    std::vector<double> x, f;
    std::vector<jixnum_word> extra, opts;
    int64_t code;
  } cases[] = {
      {"one point", imsl_20041, {0}, {1}, {}, {}, 3066},
      {"repeated abscissa", imsl_20041, {0, 1, 1}, {1, 2, 3}, {}, {}, 3034},
      {"not periodic", imsl_20041, {0, 1, 2}, {1, 2, 3}, {}, {I(10030)}, 3070},
      {"Akima with two", imsl_20043, {0, 1}, {1, 2}, {}, {}, 3071},
      {"order 0", imsl_20051, {0, 1, 2}, {1, 2, 3}, {}, {I(10036), I(0)}, 3031},
      {"more coefficients than data", imsl_20067, {0, 1, 2}, {1, 2, 3}, {I(4)}, {}, 3044},
      {"negative smoothing", imsl_20077, {0, 1, 2}, {1, 2, 3}, {}, {I(10149), jixnum_dbl(-1)}, 3075},
      {"unknown option", imsl_20043, {0, 1, 2}, {1, 2, 3}, {}, {I(10036), I(4)}, 103},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.label);
    numtest::reports().clear();
    // A refused fit must return no record and report exactly one error, so a second message caused
    // by the first would fail the test too.
    Rec bad(fit1<double>(c.fn, c.x, c.f, c.extra, c.opts, keep));
    EXPECT_FALSE(bad.p);
    ASSERT_EQ(numtest::reports().size(), 1u);
    EXPECT_EQ(numtest::reports()[0].code, c.code);
  }
}

}  // namespace
