// Draws from general distributions through tables, and the binomial
// functions: the interpolated inverse of a continuous CDF (built from a
// callback or from given values, then sampled), draws from a callback CDF
// in one call, the cumulative table of an integer-valued distribution with
// its guide index (built from a callback probability function, then
// sampled), the binomial probability and the binomial coefficient.
//
// R is FLOAT in the single exports and DOUBLE in the double ones; the
// uniforms come from the generator in use (random.cpp), so the seed and the
// generator chosen there fix the stream.
//
// The continuous table has ndata rows of five elements, row i at i*5: x_i,
// G_i, and the coefficients s_i, c_i, d_i of the cubic that gives x on
// [G_i, G_i+1]: x = x_i + t (s_i + t (c_i + t d_i)), t = u - G_i. G is the
// CDF rescaled to 0 at x_0 and 1 at x_last (the distribution on [x_0,
// x_last]); the cubics are the monotone piecewise cubic Hermite interpolant
// of x over G (Fritsch-Carlson slopes: weighted harmonic means inside, the
// shape-preserving three-point formula at the ends); an interval where G
// does not grow is never drawn and has zero coefficients; the last row
// holds the slope at the last node and two zeros.
//
// The discrete table has nmass cumulative probabilities C_0 .. C_last = 1
// of the values imin .. imin + nmass - 1, then the nndx entries of the
// guide index: entry j is the first i with C_i > j / nndx (stored as a
// real). A uniform u starts the search at entry floor(u nndx).
//
//   export             fixed words                 options / result
//   imsls_20405, 20406 FUN cdf (R -> R), INT iopt, no options -> NONE. Column 0 holds the
//   (continuous        INT ndata (>= 2), PTR             x (strictly increasing); iopt 0: the
//   table)             table (R, ndata*5)                cdf gives column 1; iopt 1: column 1
//                                                        holds the CDF values, the cdf is not
//                                                        called. Column 1 becomes G, 2-4 the
//                                                        cubics. A CDF value outside [0, 1] or
//                                                        decreasing: fatal 11092; no growth
//                                                        over the table: fatal 11093
//   imsls_20407, 20408 INT n (>= 0), INT ndata     14280 PTR (R, n) out: the values -> NONE.
//   (table draws)      (>= 2), PTR table (R,             A table whose column 1 is not a
//                      ndata*5) as made above            rescaled CDF: fatal 11092
//   imsls_20415, 20416 R a, R b (a < b), FUN cdf   14280 PTR (R, k) out: k values, k the
//   (draws from a      (R -> R), R lo, R hi (a <=        array's element count -> NONE. The
//   user CDF)          lo < hi <= b), INT m (>=          table of m points evenly spaced on
//                      2), PTR (R, 1) out: the           [a, b] (as iopt 0 builds it), drawn
//                      probability of [lo, hi]           from the distribution on [lo, hi]:
//                      under the distribution            u uniform on (G(lo), G(hi)), values
//                      on [a, b]                         kept in [lo, hi]. The cdf's faults as
//                                                        above; no mass on [lo, hi]: fatal 11093
//   imsls_20403, 20404 FUN prf (INT -> R), R del   40004 (no value): the table goes into
//   (discrete table)   ([0, 1)), INT nndx (>= 1),        the caller's array of 14280 PTR (R)
//                      PTR imin (LONG64, 1; in           INT size (elements the caller gives,
//                      and out), PTR nmass               <= the array's count); a table
//                      (LONG64, 1; in and out)           larger than size: fatal 614
//                                                  -> PTR (R, nmass + nndx) a new block of
//                      nmass > 0: exactly the values     the table (free it with
//                      imin .. imin + nmass - 1, the     imsls_free_allocated_memory); NONE
//                      prf's values weights scaled       with 40004 or after an error.
//                      to sum 1. nmass <= 0: from        A value outside [0, 1]: fatal 9059; a
//                      imin on, the values whose         weight sum of 0, or probabilities
//                      cumulative probability stays      summing above 1: fatal 20662; more
//                      within del / 2 are left out       than 10^7 values: fatal 20456
//                      (imin moves to the first one
//                      kept), and the table ends
//                      where the sum reaches 1 -
//                      del / 2 (or 1 - 1e-6 in
//                      single precision, 1 - 1e-12
//                      in double, when that is
//                      less); imin and nmass are
//                      written back
//   imsls_20401, 20402 INT n (>= 0), INT imin,     14280 PTR (LONG64, n) out: the values
//   (discrete draws)   INT nmass (>= 1), PTR             (required); 14950 (no value): the
//                      table (R): the table above,       table holds the nmass probabilities
//                      the guide index filling the       themselves (non-negative, not all 0)
//                      rest of the array (nndx =   -> NONE. A cumulative part that is not
//                      count - nmass >= 1)               one: fatal 11092; a guide index that
//                                                        is not its own: fatal 11096
//   imsls_20447        INT k, INT n (>= 0), FLT p  -> FLT P(X = k), X binomial(n, p); k
//   imsls_20448        the same with DBL p               outside 0 .. n: 0. n < 0: fatal 9058;
//   (binomial pdf)                                 -> DBL p outside [0, 1]: fatal 9059
//   imsls_20257        INT n (>= 0), INT m         -> FLT C(n, m); m outside 0 .. n: 0
//   imsls_20258        the same                    -> DBL exact (correctly rounded) while
//   (binomial                                            C(n, m) < 2^63; beyond, from log-gamma
//   coefficient)                                         with the note 20514 (about 15 - log10
//                                                        of ln n! correct digits); beyond the
//                                                        precision's range: fatal 20402, NaN;
//                                                        n < 0: fatal 9058
// Bad counts and option faults are the terminal errors of the list reader
// (109 for a value out of its range). The abort flag is tested after every
// evaluation of a callback.
#include <boost/math/distributions/binomial.hpp>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

#include "numlib_common.hpp"
#include "random_state.hpp"
#include "real_option.hpp"
#include "sf_export.hpp"

using namespace jixnum;

namespace {

constexpr int64_t kIncorrectCdf = 11092;      // STAT_INCORRECT_CDF_1
constexpr int64_t kNoMass = 11093;            // STAT_INCORRECT_CDF_2
constexpr int64_t kBadGuide = 11096;          // STAT_INCORRECT_CDF_3
constexpr int64_t kBadSum = 20662;            // STAT_BAD_PROBABILITY
constexpr int64_t kTooManyValues = 20456;     // STAT_NMAX_EXCEEDED
constexpr int64_t kBinomialOverflow = 20402;  // STAT_BINOMIAL_OVERFLOW
constexpr int64_t kLogGammaNote = 20514;      // STAT_NOTE_1
constexpr int64_t kMaxTable = 10000000;
constexpr int kCols = 5;

template <class R> constexpr bool is_single() { return std::is_same_v<R, float>; }

// Sums of probabilities in the precision of the callback may miss 1 by this:
// the smallest right tail a growing table leaves out.
template <class R> constexpr double sum_slack() { return is_single<R>() ? 1e-6 : 1e-12; }

// ---- the continuous table ----

// Fills column 1 with G (the CDF values rescaled) and columns 2-4 with the
// cubics of x over G. F is the CDF at the table's x. False (and the error
// reported) when F is not a CDF over the table.
template <class R> bool build_inverse(ExportCall &call, R *t, int64_t n, const std::vector<double> &F) {
  for (int64_t i = 0; i < n; ++i) {
    const double f = F[static_cast<size_t>(i)];
    if (!(f >= 0 && f <= 1) || (i > 0 && f < F[static_cast<size_t>(i) - 1])) {
      call.report_once(JIXNUM_ERR_FATAL, kIncorrectCdf,
                       "The CDF values must lie in [0, 1] and must not decrease over the table.");
      return false;
    }
  }
  const double f0 = F.front(), span = F.back() - F.front();
  if (!(span > 0)) {
    call.report_once(JIXNUM_ERR_FATAL, kNoMass, "The CDF does not grow over the table: there is nothing to draw.");
    return false;
  }
  std::vector<double> x(static_cast<size_t>(n)), g(static_cast<size_t>(n));
  for (int64_t i = 0; i < n; ++i) {
    x[static_cast<size_t>(i)] = static_cast<double>(t[i * kCols]);
    // in the table's precision, so that the cubics fit the stored nodes
    g[static_cast<size_t>(i)] =
        i == n - 1 ? 1.0 : static_cast<double>(static_cast<R>((F[static_cast<size_t>(i)] - f0) / span));
  }
  g[0] = 0;
  // interval widths and secants; a flat interval has width 0
  const size_t m = static_cast<size_t>(n) - 1;
  std::vector<double> h(m), delta(m, 0), slope(static_cast<size_t>(n), 0);
  for (size_t k = 0; k < m; ++k) {
    h[k] = g[k + 1] - g[k];
    if (h[k] > 0) delta[k] = (x[k + 1] - x[k]) / h[k];
  }
  for (size_t k = 0; k < static_cast<size_t>(n); ++k) {
    const bool left = k > 0 && h[k - 1] > 0, right = k < m && h[k] > 0;
    if (left && right) {
      const double w1 = 2 * h[k] + h[k - 1], w2 = h[k] + 2 * h[k - 1];
      slope[k] = (w1 + w2) / (w1 / delta[k - 1] + w2 / delta[k]);
    } else if (right || left) {
      // an end of a run of growing intervals: the three-point formula when
      // the next interval grows too, else the secant
      const size_t a = right ? k : k - 1;  // the adjacent interval
      const bool next = right ? (k + 1 < m && h[k + 1] > 0) : (k >= 2 && h[k - 2] > 0);
      const size_t b = right ? k + 1 : k - 2;  // the one beyond it
      double d = delta[a];
      if (next) d = ((2 * h[a] + h[b]) * delta[a] - h[a] * delta[b]) / (h[a] + h[b]);
      slope[k] = d > 0 ? d : 0;
    }
  }
  for (size_t k = 0; k < static_cast<size_t>(n); ++k) {
    R *row = t + static_cast<int64_t>(k) * kCols;
    row[1] = static_cast<R>(g[k]);
    row[2] = row[3] = row[4] = 0;
    if (k == m) {
      row[2] = static_cast<R>(slope[k]);
    } else if (h[k] > 0) {
      row[2] = static_cast<R>(slope[k]);
      row[3] = static_cast<R>((3 * delta[k] - 2 * slope[k] - slope[k + 1]) / h[k]);
      row[4] = static_cast<R>((slope[k] + slope[k + 1] - 2 * delta[k]) / (h[k] * h[k]));
    }
  }
  return true;
}

// Whether column 1 of the table is a rescaled CDF (0 first, 1 last, never
// decreasing); reports otherwise.
template <class R> bool check_table(ExportCall &call, const R *t, int64_t n) {
  bool ok = t[1] == 0 && t[(n - 1) * kCols + 1] == 1;
  for (int64_t i = 1; ok && i < n; ++i) ok = t[i * kCols + 1] >= t[(i - 1) * kCols + 1];
  if (!ok)
    call.report_once(JIXNUM_ERR_FATAL, kIncorrectCdf,
                     "Column 2 of the table must rise from 0 to 1: build the table first.");
  return ok;
}

// The value of the table's inverse at u in [0, 1), kept within its interval.
template <class R> double inverse_at(const R *t, int64_t n, double u) {
  // the last row i <= n - 2 with G_i <= u
  int64_t lo = 0, hi = n - 1;
  while (hi - lo > 1) {
    const int64_t mid = lo + (hi - lo) / 2;
    if (static_cast<double>(t[mid * kCols + 1]) <= u)
      lo = mid;
    else
      hi = mid;
  }
  const R *row = t + lo * kCols;
  const double s = u - static_cast<double>(row[1]);
  const double x =
      static_cast<double>(row[0]) +
      s * (static_cast<double>(row[2]) + s * (static_cast<double>(row[3]) + s * static_cast<double>(row[4])));
  return std::clamp(x, static_cast<double>(row[0]), static_cast<double>(row[kCols]));
}

// Evaluates the callback at n points; false when the caller abandons the
// call.
template <class R>
bool evaluate(const jixnum_list *list, R (*cdf)(R), const R *x, int64_t n, int64_t stride, std::vector<double> &F) {
  F.resize(static_cast<size_t>(n));
  for (int64_t i = 0; i < n; ++i) {
    F[static_cast<size_t>(i)] = static_cast<double>(cdf(x[i * stride]));
    if (jixnum_abort_pending(list)) return false;
  }
  return true;
}

int64_t read_count(Args &a, int64_t i, int64_t lo, int64_t hi, const char *what) {
  const int64_t v = a.ok() ? a.integer(i) : 0;
  if (a.ok() && (v < lo || v > hi))
    a.fail(kInvalidOptionValue, "%s = %lld must lie in %lld .. %lld.", what, static_cast<long long>(v),
           static_cast<long long>(lo), static_cast<long long>(hi));
  return v;
}

// An export that takes no options.
bool no_options(Args &a) {
  if (!a.ok()) return false;
  if (const int64_t code = a.next_option()) a.unknown_option(code);
  return a.ok();
}

template <class R> jixnum_value cont_table(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 4, 4);
  using Cdf = R (*)(R);
  const auto cdf = a.ok() ? reinterpret_cast<Cdf>(a.function(0)) : nullptr;
  const int64_t iopt = read_count(a, 1, 0, 1, "IOPT");
  const int64_t n = read_count(a, 2, 2, kMaxTable, "NDATA");
  R *t = a.ok() ? static_cast<R *>(a.array(3, real_code<R>(), n * kCols, "the table")) : nullptr;
  if (!no_options(a) || !t) return jixnum_none();
  for (int64_t i = 1; i < n; ++i)
    if (!(t[i * kCols] > t[(i - 1) * kCols])) {
      a.fail(kInvalidOptionValue, "The points of column 1 must increase.");
      return jixnum_none();
    }
  std::vector<double> F;
  if (iopt == 0) {
    if (!evaluate(list, cdf, t, n, kCols, F)) return jixnum_none();
  } else {
    F.resize(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i) F[static_cast<size_t>(i)] = static_cast<double>(t[i * kCols + 1]);
  }
  build_inverse(call, t, n, F);
  return jixnum_none();
}

// The 14280 array of the draws: the only option of the continuous draws.
template <class R> R *draws_option(Args &a, int64_t need) {
  R *out = nullptr;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    if (code == 14280)
      out = option_array<R>(a, need, "the values");
    else
      a.unknown_option(code);
  }
  if (a.ok() && !out) a.fail(kOptionalArgNull, "Option 14280 (the values) is required.");
  return a.ok() ? out : nullptr;
}

template <class R> jixnum_value cont_draws(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 3, 3);
  const int64_t n = read_count(a, 0, 0, std::numeric_limits<int64_t>::max() / 8, "N");
  const int64_t m = read_count(a, 1, 2, kMaxTable, "NDATA");
  const R *t = a.ok() ? static_cast<const R *>(a.array(2, real_code<R>(), m * kCols, "the table")) : nullptr;
  R *out = draws_option<R>(a, n);
  if (!out || !t || !check_table(call, t, m)) return jixnum_none();
  for (int64_t i = 0; i < n; ++i) out[i] = static_cast<R>(inverse_at(t, m, random_uniform()));
  return jixnum_none();
}

template <class R> jixnum_value cdf_draws(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 7, 7);
  constexpr bool single = is_single<R>();
  using Cdf = R (*)(R);
  const double lo_x = a.ok() ? a.real(0, single) : 0, hi_x = a.ok() ? a.real(1, single) : 0;
  const auto cdf = a.ok() ? reinterpret_cast<Cdf>(a.function(2)) : nullptr;
  const double lo = a.ok() ? a.real(3, single) : 0, hi = a.ok() ? a.real(4, single) : 0;
  const int64_t m = read_count(a, 5, 2, kMaxTable, "M");
  R *mass = a.ok() ? static_cast<R *>(a.array(6, real_code<R>(), 1, "the probability")) : nullptr;
  if (a.ok() && !(std::isfinite(lo_x) && std::isfinite(hi_x) && lo_x < hi_x))
    a.fail(kInvalidOptionValue, "The interval must be finite with A < B.");
  if (a.ok() && !(lo >= lo_x && hi <= hi_x && lo < hi))
    a.fail(kInvalidOptionValue, "The range of the values must lie in [A, B] with LO < HI.");
  // the values fill the whole array
  int64_t k = 0;
  R *out = nullptr;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    if (code == 14280) {
      const jixnum_word *w = a.word(a.cursor());
      k = w && w->kind == JIXNUM_PTR ? std::max<int64_t>(w->count, 0) : 0;
      out = option_array<R>(a, k, "the values");
    } else {
      a.unknown_option(code);
    }
  }
  if (a.ok() && !out) a.fail(kOptionalArgNull, "Option 14280 (the values) is required.");
  if (!a.ok() || !mass || !cdf) return jixnum_none();
  std::vector<R> t(static_cast<size_t>(m) * kCols, R(0));
  for (int64_t i = 0; i < m; ++i)
    t[static_cast<size_t>(i) * kCols] = static_cast<R>(
        i == m - 1 ? hi_x : lo_x + (hi_x - lo_x) * static_cast<double>(i) / static_cast<double>(m - 1));
  std::vector<double> F;
  if (!evaluate(list, cdf, t.data(), m, kCols, F)) return jixnum_none();
  const R ends[2] = {static_cast<R>(lo), static_cast<R>(hi)};
  std::vector<double> Fe;
  if (!evaluate(list, cdf, ends, 2, 1, Fe)) return jixnum_none();
  if (!build_inverse(call, t.data(), m, F)) return jixnum_none();
  const double f0 = F.front(), span = F.back() - F.front();
  const double g_lo = std::clamp((Fe[0] - f0) / span, 0.0, 1.0), g_hi = std::clamp((Fe[1] - f0) / span, 0.0, 1.0);
  if (!(g_hi > g_lo)) {
    call.report_once(JIXNUM_ERR_FATAL, kNoMass, "The distribution has no mass on [LO, HI].");
    return jixnum_none();
  }
  *mass = static_cast<R>(g_hi - g_lo);
  for (int64_t i = 0; i < k; ++i) {
    const double u = g_lo + (g_hi - g_lo) * random_uniform();
    out[i] = static_cast<R>(std::clamp(inverse_at(t.data(), m, std::min(u, 1.0)), lo, hi));
  }
  return jixnum_none();
}

// ---- the discrete table ----

// The cumulative table of n weights (weight(i), summing to sum > 0) into
// c, its last entry exactly 1.
template <class R, class W> void cumulate(W &&weight, int64_t n, double sum, R *c) {
  double run = 0;
  for (int64_t i = 0; i < n; ++i) {
    run += weight(i);
    c[i] = static_cast<R>(i == n - 1 ? 1.0 : std::min(1.0, run / sum));
  }
}

// Writes the guide index of the cumulative table c[0 .. n-1] into g[0 ..
// nndx-1].
template <class R> void build_guide(const R *c, int64_t n, R *g, int64_t nndx) {
  int64_t i = 0;
  for (int64_t j = 0; j < nndx; ++j) {
    const double level = static_cast<double>(j) / static_cast<double>(nndx);
    while (i < n - 1 && static_cast<double>(c[i]) <= level) ++i;
    g[j] = static_cast<R>(i);
  }
}

template <class R> jixnum_value discr_table(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 5, 5);
  constexpr bool single = is_single<R>();
  using Prf = R (*)(int64_t);
  const auto prf = a.ok() ? reinterpret_cast<Prf>(a.function(0)) : nullptr;
  const double del = a.ok() ? a.real(1, single) : 0;
  const int64_t nndx = read_count(a, 2, 1, kMaxTable, "NNDX");
  auto *imin = a.ok() ? static_cast<int64_t *>(a.array(3, JIXNUM_T_LONG64, 1, "IMIN")) : nullptr;
  auto *nmass = a.ok() ? static_cast<int64_t *>(a.array(4, JIXNUM_T_LONG64, 1, "NMASS")) : nullptr;
  if (a.ok() && !(del >= 0 && del < 1)) a.fail(kInvalidOptionValue, "DEL = %g must lie in [0, 1).", del);
  bool given = false;
  R *user = nullptr;
  int64_t size = 0;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    if (code == 40004) {
      given = true;
    } else if (code == 14280) {
      const jixnum_word *sw = a.word(a.cursor() + 1);
      if (sw && sw->kind != JIXNUM_INT) a.fail(kMajorViolation, "The size of option 14280 must be an integer.");
      size = a.ok() && sw ? sw->v.i : 0;
      if (a.ok() && size < 1)
        a.fail(kInvalidOptionValue, "The table's size %lld must be positive.", static_cast<long long>(size));
      user = a.ok() ? static_cast<R *>(a.array(a.cursor(), real_code<R>(), size, "the table")) : nullptr;
      a.skip(2);
    } else {
      a.unknown_option(code);
    }
  }
  if (a.ok() && given != (user != nullptr))
    a.fail(kOptionalArgNull, "Options 40004 and 14280 (the caller's table) go together.");
  if (!a.ok() || !prf || !imin || !nmass) return jixnum_none();
  const int64_t fixed = *nmass;
  if (fixed > kMaxTable) {
    a.fail(kInvalidOptionValue, "NMASS = %lld is too large.", static_cast<long long>(fixed));
    return jixnum_none();
  }
  int64_t first = *imin;
  std::vector<double> p;
  double sum = 0, dropped = 0;
  const double slack = sum_slack<R>();
  for (int64_t k = first;; ++k) {
    if (fixed > 0 && static_cast<int64_t>(p.size()) == fixed) break;
    if (static_cast<int64_t>(p.size()) >= kMaxTable) {
      call.report_once(JIXNUM_ERR_FATAL, kTooManyValues,
                       "The probabilities do not reach 1 - DEL / 2 in 10^7 values.");
      return jixnum_none();
    }
    const double v = static_cast<double>(prf(k));
    if (jixnum_abort_pending(list)) return jixnum_none();
    if (!(v >= 0 && v <= 1)) {
      call.report_once(JIXNUM_ERR_FATAL, kBadProbability, "A probability lies outside [0, 1].");
      return jixnum_none();
    }
    if (fixed <= 0 && p.empty() && dropped + v <= del / 2) {
      dropped += v;  // the left tail left out
      first = k + 1;
      continue;
    }
    p.push_back(v);
    sum += v;
    if (fixed <= 0 && dropped + sum > 1 + slack) {
      call.report_once(JIXNUM_ERR_FATAL, kBadSum, "The probabilities sum to more than 1.");
      return jixnum_none();
    }
    if (fixed <= 0 && dropped + sum >= 1 - std::max(del / 2, slack)) break;
  }
  if (!(sum > 0)) {
    call.report_once(JIXNUM_ERR_FATAL, kBadSum, "The probabilities of the table sum to 0.");
    return jixnum_none();
  }
  const int64_t n = static_cast<int64_t>(p.size()), total = n + nndx;
  R *t = user;
  if (user && total > size) {
    call.report_once(JIXNUM_ERR_FATAL, kLengthOfVectors, "The table needs more elements than the array gives.");
    return jixnum_none();
  }
  if (!t) t = static_cast<R *>(alloc_block(static_cast<size_t>(total) * sizeof(R), BlockKind::memory));
  if (!t) {
    call.report_once(JIXNUM_ERR_FATAL, kTooManyValues, "The table could not be allocated.");
    return jixnum_none();
  }
  cumulate([&](int64_t i) { return p[static_cast<size_t>(i)]; }, n, sum, t);
  build_guide(t, n, t + n, nndx);
  *imin = first;
  *nmass = n;
  return user ? jixnum_none() : jixnum_ptr(t, real_code<R>(), total);
}

// Whether c[0 .. n-1] is a cumulative table ending in 1 and g[0 .. nndx-1]
// a guide index that never starts a search beyond its value.
template <class R> bool check_discrete(ExportCall &call, const R *c, int64_t n, const R *g, int64_t nndx) {
  bool ok = c[n - 1] == 1;
  for (int64_t i = 0; ok && i < n; ++i) ok = c[i] >= 0 && (i == 0 || c[i] >= c[i - 1]);
  if (!ok) {
    call.report_once(JIXNUM_ERR_FATAL, kIncorrectCdf, "The table's cumulative probabilities must rise to 1.");
    return false;
  }
  for (int64_t j = 0; j < nndx; ++j) {
    const double e = static_cast<double>(g[j]);
    const auto i = static_cast<int64_t>(e);
    ok = e == static_cast<double>(i) && i >= 0 && i < n &&
         (i == 0 || static_cast<double>(c[i - 1]) <= static_cast<double>(j) / static_cast<double>(nndx));
    if (!ok) {
      call.report_once(JIXNUM_ERR_FATAL, kBadGuide, "The table's guide index does not belong to its probabilities.");
      return false;
    }
  }
  return true;
}

template <class R> jixnum_value discr_draws(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 4, 4);
  const int64_t n = read_count(a, 0, 0, std::numeric_limits<int64_t>::max() / 8, "N");
  const int64_t imin = a.ok() ? a.integer(1) : 0;
  const int64_t m = read_count(a, 2, 1, kMaxTable, "NMASS");
  const jixnum_word *tw = a.ok() ? a.word(3) : nullptr;
  const R *t = a.ok() ? static_cast<const R *>(a.array(3, real_code<R>(), m, "the table")) : nullptr;
  bool probabilities = false;
  int64_t *out = nullptr;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    if (code == 14280) {
      out = static_cast<int64_t *>(a.array(a.cursor(), JIXNUM_T_LONG64, n, "the values"));
      a.skip(1);
    } else if (code == 14950) {
      probabilities = true;
    } else {
      a.unknown_option(code);
    }
  }
  if (a.ok() && !out) a.fail(kOptionalArgNull, "Option 14280 (the values) is required.");
  if (a.ok() && !probabilities && tw->count <= m)
    a.fail(kLengthOfVectors, "The table holds no guide index after its %lld probabilities.",
           static_cast<long long>(m));
  if (!a.ok() || !t || !out) return jixnum_none();
  std::vector<R> own;
  const R *c = t, *g = t + m;
  int64_t nndx = tw->count - m;
  if (probabilities) {
    double sum = 0;
    for (int64_t i = 0; i < m; ++i) {
      const double v = static_cast<double>(t[i]);
      if (!(v >= 0) || !std::isfinite(v)) sum = NAN;
      sum += v;
    }
    if (!(sum > 0)) {
      call.report_once(JIXNUM_ERR_FATAL, kBadSum, "The probabilities must not be negative and not all 0.");
      return jixnum_none();
    }
    own.resize(static_cast<size_t>(2 * m));
    cumulate([&](int64_t i) { return static_cast<double>(t[i]); }, m, sum, own.data());
    nndx = m;
    build_guide(own.data(), m, own.data() + m, nndx);
    c = own.data();
    g = own.data() + m;
  } else if (!check_discrete(call, c, m, g, nndx)) {
    return jixnum_none();
  }
  for (int64_t i = 0; i < n; ++i) {
    const double u = random_uniform();
    auto j = static_cast<int64_t>(u * static_cast<double>(nndx));
    if (j >= nndx) j = nndx - 1;
    auto k = static_cast<int64_t>(g[j]);
    while (k < m - 1 && static_cast<double>(c[k]) <= u) ++k;
    out[i] = imin + k;
  }
  return jixnum_none();
}

// ---- binomial functions ----

namespace bp = boost::math::policies;
using Pol = bp::policy<bp::domain_error<bp::errno_on_error>, bp::pole_error<bp::errno_on_error>,
                       bp::overflow_error<bp::errno_on_error>, bp::underflow_error<bp::ignore_error>,
                       bp::denorm_error<bp::ignore_error>, bp::evaluation_error<bp::errno_on_error>>;

double binomial_pdf(int64_t k, int64_t n, double p, SfError &e) {
  if (n < 0) {
    e.set(JIXNUM_ERR_FATAL, kNeedNPositive, "The number of trials N = %lld must not be negative.",
          static_cast<long long>(n));
    return NAN;
  }
  if (!(p >= 0 && p <= 1)) {
    e.set(JIXNUM_ERR_FATAL, kBadProbability, "The probability P = %g must lie in [0, 1].", p);
    return NAN;
  }
  if (k < 0 || k > n) return 0;
  try {
    const boost::math::binomial_distribution<double, Pol> b(static_cast<double>(n), p);
    return boost::math::pdf(b, static_cast<double>(k));
  } catch (...) {
    e.set(JIXNUM_ERR_FATAL, kLargeArgOverflow, "The probability could not be evaluated at these arguments.");
    return NAN;
  }
}

// C(n, m) exactly while it fits 63 bits, else from log-gamma with a note;
// beyond `largest`, the overflow error.
double binomial_coef(int64_t n, int64_t m, double largest, SfError &e) {
  if (n < 0) {
    e.set(JIXNUM_ERR_FATAL, kNeedNPositive, "N = %lld must not be negative.", static_cast<long long>(n));
    return NAN;
  }
  if (m < 0 || m > n) return 0;
  const int64_t k = std::min(m, n - m);
  __int128 c = 1;
  int64_t i = 0;
  for (; i < k; ++i) {
    // c C(n, i) times (n - i) / (i + 1) is C(n, i + 1), an integer
    const __int128 next = c * (n - i) / (i + 1);
    if (next > std::numeric_limits<int64_t>::max()) break;
    c = next;
  }
  if (i == k) return static_cast<double>(static_cast<int64_t>(c));
  const double log_c = std::lgamma(static_cast<double>(n) + 1) - std::lgamma(static_cast<double>(m) + 1) -
                       std::lgamma(static_cast<double>(n - m) + 1);
  if (!(log_c < std::log(largest))) {
    e.set(JIXNUM_ERR_FATAL, kBinomialOverflow, "C(%lld, %lld) is too large to be represented.",
          static_cast<long long>(n), static_cast<long long>(m));
    return NAN;
  }
  e.set(JIXNUM_ERR_NOTE, kLogGammaNote,
        "C(%lld, %lld) exceeds 2^63 - 1 and is computed from the log-gamma function: it is not exact.",
        static_cast<long long>(n), static_cast<long long>(m));
  return std::exp(log_c);
}

}  // namespace

extern "C" jixnum_value imsls_20405(const jixnum_list *l) { return cont_table<float>(l, "imsls_20405"); }
extern "C" jixnum_value imsls_20406(const jixnum_list *l) { return cont_table<double>(l, "imsls_20406"); }
extern "C" jixnum_value imsls_20407(const jixnum_list *l) { return cont_draws<float>(l, "imsls_20407"); }
extern "C" jixnum_value imsls_20408(const jixnum_list *l) { return cont_draws<double>(l, "imsls_20408"); }
extern "C" jixnum_value imsls_20415(const jixnum_list *l) { return cdf_draws<float>(l, "imsls_20415"); }
extern "C" jixnum_value imsls_20416(const jixnum_list *l) { return cdf_draws<double>(l, "imsls_20416"); }
extern "C" jixnum_value imsls_20403(const jixnum_list *l) { return discr_table<float>(l, "imsls_20403"); }
extern "C" jixnum_value imsls_20404(const jixnum_list *l) { return discr_table<double>(l, "imsls_20404"); }
extern "C" jixnum_value imsls_20401(const jixnum_list *l) { return discr_draws<float>(l, "imsls_20401"); }
extern "C" jixnum_value imsls_20402(const jixnum_list *l) { return discr_draws<double>(l, "imsls_20402"); }

extern "C" jixnum_value imsls_20447(const jixnum_list *l) {
  return sf_export(l, "imsls_20447", true, "IIR",
                   [](const double *r, const int64_t *i, SfError &e) { return binomial_pdf(i[0], i[1], r[2], e); });
}
extern "C" jixnum_value imsls_20448(const jixnum_list *l) {
  return sf_export(l, "imsls_20448", false, "IIR",
                   [](const double *r, const int64_t *i, SfError &e) { return binomial_pdf(i[0], i[1], r[2], e); });
}
extern "C" jixnum_value imsls_20257(const jixnum_list *l) {
  return sf_export(l, "imsls_20257", true, "II", [](const double *, const int64_t *i, SfError &e) {
    return binomial_coef(i[0], i[1], FLT_MAX, e);
  });
}
extern "C" jixnum_value imsls_20258(const jixnum_list *l) {
  return sf_export(l, "imsls_20258", false, "II", [](const double *, const int64_t *i, SfError &e) {
    return binomial_coef(i[0], i[1], DBL_MAX, e);
  });
}
