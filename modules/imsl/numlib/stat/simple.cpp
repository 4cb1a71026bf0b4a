// Basic descriptive statistics of the statistics library: simple
// statistics, one- and two-way frequency tables, ranks and scores, and
// sorting by keys.
//
// R is FLOAT in the single exports and DOUBLE in the double ones, and all
// arithmetic is done in double. Data matrices are in row order: observation
// i, variable j at i*nvar + j. Missing values are NaN.
//
//   export                   fixed words               options
//   imsls_20206, 20207       INT nobs, INT nvar, PTR   14280 PTR statistics out (R, 14*nvar):
//                            x (R, nobs*nvar)                row r, variable j at r*nvar + j:
//                                                            0 mean, 1 variance (divisor
//                                                            count - 1), 2 standard deviation,
//                                                            3 skewness, 4 excess kurtosis
//                                                            (both from moments about the
//                                                            mean with divisor the weight
//                                                            sum), 5 minimum, 6 maximum, 7
//                                                            range, 8 coefficient of
//                                                            variation, 9 count (sum of
//                                                            frequencies), 10, 11 lower and
//                                                            upper confidence limits of the
//                                                            mean (t), 12, 13 lower and upper
//                                                            limits of the variance (chi^2)
//                                                      10890 PTR confidence of the mean
//                                                            limits (R, 1; percent, default 95)
//                                                      10920 PTR the same for the variance
//                                                      15400 PTR weights (R, nobs; default 1)
//                                                      11790 PTR frequencies (R, nobs; default 1)
//                                                      13150 listwise deletion: a row with a
//                                                            NaN counts for no variable
//                                                      13160 elementwise deletion (the default)
//                                                      18011 the statistics one row per
//                                                            variable: variable j, row r at
//                                                            j*14 + r
//                            -> NONE. A statistic without enough data is NaN. Mean and
//                            moments are weighted by frequency * weight; the limits of the
//                            mean use sd / sqrt(weight sum).
//   imsls_20078, 20079       INT nint, PTR x (R,       14280 PTR counts out (R, nint)
//                            nobs), INT nobs           12620 DBL lo, DBL hi: nint equal
//                                                            classes over [lo, hi]
//                                                      11090 PTR class marks (R, nint,
//                                                            equally spaced): classes of the
//                                                            marks' spacing centred on them
//                                                      10630 PTR cut points (R, nint - 1,
//                                                            increasing): classes (-inf, c0],
//                                                            (c0, c1], ..., (c_last, inf)
//                            -> NONE. Without an option nint equal classes over [min, max]
//                            of the data. Equal classes are closed on the left, the last
//                            also on the right; values outside them and NaN are not
//                            counted. With more than one option the last one decides.
//   imsls_20370, 20371       INT nx, PTR x, PTR y (R,  14280 PTR counts out (R, nx*ny: x class
//                            nobs each), INT nobs,           i, y class j at i*ny + j)
//                            INT ny                    20954 PTR xlo, PTR ylo, PTR xhi, PTR
//                                                            yhi (R, 1 each): equal classes
//                                                            over [xlo, xhi] and [ylo, yhi]
//                                                      11090 PTR x marks (R, nx), PTR y marks
//                                                            (R, ny)
//                                                      10630 PTR x cut points (R, nx - 1), PTR
//                                                            y cut points (R, ny - 1)
//                            -> NONE. The classes of each variable as in the one-way
//                            table; an observation outside either is not counted.
//   imsls_20204, 20205       INT nobs, PTR x (R, nobs) 14280 PTR ranks or scores out (R, nobs)
//                                                      11880 PTR fuzz (R, 1; default 0): values
//                                                            within fuzz of each other tie
//                                                      ties: 10160 average (default), 11560
//                                                            highest, 12190 lowest, 14120
//                                                            random (a fixed-seed shuffle of
//                                                            the tied ranks)
//                                                      scores: 10260 ranks (default), 12860
//                                                            Blom, 15300 Tukey, 15100 van der
//                                                            Waerden, 14080 expected normal
//                                                            scores, 14390 Savage
//                            -> NONE. Of several switches of one kind the last decides. A
//                            score of tied values follows the tie rule over the scores of
//                            their ranks (average: the mean of those scores). NaN is not
//                            ranked and gives NaN.
//   imsls_20080, 20081       INT nobs, INT ncol, PTR   12310 PTR key columns (LONG, nkey,
//                            x (R, nobs*ncol; sorted         0-based; default 0 .. nkey-1)
//                            in place), INT nkey       10120 descending, 11180 ascending (the
//                                                            default; the last decides)
//                                                      11790 PTR frequencies (R, nobs),
//                                                            reordered with the rows
//                                                      13760 PTR permutation out (LONG, nobs):
//                                                            sorted row i was row p[i]
//                                                      13510 PTR key-set index of each sorted
//                                                            row out (LONG, nobs), PTR number
//                                                            of distinct key sets out (LONG, 1)
//                                                      12810 PTR number of distinct key sets
//                                                            out (LONG, 1), PTR the sets (R,
//                                                            nobs*nkey), PTR their frequencies
//                                                            (R, nobs)
//                                                      14960 PTR distinct values of each key
//                                                            out (LONG, nkey), PTR the values,
//                                                            key after key (R, nkey*nobs), PTR
//                                                            the frequency table over every
//                                                            combination in row order (R, the
//                                                            product of the counts)
//                            -> NONE. A stable sort, keys compared in the order given.
//                            Frequencies count 1 per row without 11790.
// Bad sizes or option values are the terminal error 109.
#include <gsl/gsl_cdf.h>
#include <gsl/gsl_errno.h>
#include <gsl/gsl_integration.h>
#include <gsl/gsl_randist.h>
#include <gsl/gsl_sf_gamma.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

#include "numlib_common.hpp"
#include "real_option.hpp"
#include "stat_export.hpp"

using namespace jixnum;

namespace {

// ---- simple statistics ----

// Quantiles of t and chi^2, polished by Newton steps on the distribution
// function (GSL's inverses alone are good to about 1e-11).
double t_quantile(double p, double df) {
  double t = gsl_cdf_tdist_Pinv(p, df);
  for (int i = 0; i < 3; ++i) {
    const double d = gsl_ran_tdist_pdf(t, df);
    if (!(d > 0)) break;
    t -= (gsl_cdf_tdist_P(t, df) - p) / d;
  }
  return t;
}

double chisq_quantile(double p, double df) {
  double c = gsl_cdf_chisq_Pinv(p, df);
  for (int i = 0; i < 3; ++i) {
    const double d = gsl_ran_chisq_pdf(c, df);
    if (!(d > 0)) break;
    c -= (p < 0.5 ? gsl_cdf_chisq_P(c, df) - p : (1 - p) - gsl_cdf_chisq_Q(c, df)) / d;
  }
  return c;
}

template <class R> jixnum_value simple_stats(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 3, 3);
  const int64_t nobs = a.integer(0), nvar = a.integer(1);
  if (!counts_ok(a, nobs, nvar)) return jixnum_none();
  const R *x = static_cast<const R *>(a.array(2, real_code<R>(), nobs * nvar, "the data"));
  R *stats = nullptr;
  const R *w = nullptr, *fr = nullptr, *cm = nullptr, *cv = nullptr;
  bool listwise = false, by_variable = false;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 14280: stats = option_array<R>(a, 14 * nvar, "the statistics"); break;
      case 10890: cm = option_array<R>(a, 1, "the confidence of the mean"); break;
      case 10920: cv = option_array<R>(a, 1, "the confidence of the variance"); break;
      case 15400: w = option_array<R>(a, nobs, "the weights"); break;
      case 11790: fr = option_array<R>(a, nobs, "the frequencies"); break;
      case 13150: listwise = true; break;
      case 13160: listwise = false; break;
      case 18011: by_variable = true; break;
      default: a.unknown_option(code);
    }
  }
  if (!a.ok()) return jixnum_none();
  const double conf_mean = cm ? static_cast<double>(*cm) : 95.0, conf_var = cv ? static_cast<double>(*cv) : 95.0;
  if (!(conf_mean > 0 && conf_mean < 100) || !(conf_var > 0 && conf_var < 100)) {
    call.report_once(JIXNUM_ERR_TERMINAL, kInvalidOptionValue,
                     "A confidence level must lie strictly between 0 and 100.");
    return jixnum_none();
  }
  if (!stats) return jixnum_none();
  std::vector<bool> row_ok(static_cast<size_t>(nobs), true);
  for (int64_t i = 0; i < nobs; ++i) {
    const double wi = w ? static_cast<double>(w[i]) : 1.0, fi = fr ? static_cast<double>(fr[i]) : 1.0;
    if (std::isnan(wi) || std::isnan(fi) || wi < 0 || fi < 0) row_ok[static_cast<size_t>(i)] = false;
    if (listwise)
      for (int64_t j = 0; j < nvar; ++j)
        if (std::isnan(static_cast<double>(x[i * nvar + j]))) row_ok[static_cast<size_t>(i)] = false;
  }
  for (int64_t j = 0; j < nvar; ++j) {
    double count = 0, wsum = 0, mean = 0, lo = kNaN, hi = kNaN;
    for (int pass = 0; pass < 2; ++pass) {
      for (int64_t i = 0; i < nobs; ++i) {
        const double v = static_cast<double>(x[i * nvar + j]);
        if (!row_ok[static_cast<size_t>(i)] || std::isnan(v)) continue;
        const double fi = fr ? static_cast<double>(fr[i]) : 1.0, wi = (w ? static_cast<double>(w[i]) : 1.0) * fi;
        if (pass == 0) {
          count += fi, wsum += wi, mean += wi * v;
          if (fi > 0) lo = std::isnan(lo) ? v : std::min(lo, v), hi = std::isnan(hi) ? v : std::max(hi, v);
        }
      }
      if (pass == 0) mean = wsum > 0 ? mean / wsum : kNaN;
    }
    double m2 = 0, m3 = 0, m4 = 0;
    for (int64_t i = 0; i < nobs; ++i) {
      const double v = static_cast<double>(x[i * nvar + j]);
      if (!row_ok[static_cast<size_t>(i)] || std::isnan(v)) continue;
      const double wi = (w ? static_cast<double>(w[i]) : 1.0) * (fr ? static_cast<double>(fr[i]) : 1.0);
      const double d = v - mean;
      m2 += wi * d * d, m3 += wi * d * d * d, m4 += wi * d * d * d * d;
    }
    const double var = count > 1 ? m2 / (count - 1) : kNaN, sd = std::sqrt(var);
    const double mm2 = wsum > 0 ? m2 / wsum : kNaN;
    const double skew = mm2 > 0 ? (m3 / wsum) / std::pow(mm2, 1.5) : kNaN;
    const double kurt = mm2 > 0 ? (m4 / wsum) / (mm2 * mm2) - 3 : kNaN;
    double lcm = kNaN, ucm = kNaN, lcv = kNaN, ucv = kNaN;
    if (count > 1) {
      const double df = count - 1;
      const double t = t_quantile(0.5 + conf_mean / 200, df), se = sd / std::sqrt(wsum);
      lcm = mean - t * se, ucm = mean + t * se;
      const double a2 = (1 - conf_var / 100) / 2;
      lcv = df * var / chisq_quantile(1 - a2, df);
      ucv = df * var / chisq_quantile(a2, df);
    }
    const double values[14] = {mean, var, sd, skew, kurt, lo, hi, hi - lo, sd / mean, count, lcm, ucm, lcv, ucv};
    for (int r = 0; r < 14; ++r) stats[by_variable ? j * 14 + r : r * nvar + j] = static_cast<R>(values[r]);
  }
  return jixnum_none();
}

// ---- frequency tables ----

// The classes of one variable: a class index, or -1 for not counted.
struct Classes {
  enum Kind { equal, cuts } kind = equal;
  double lo = 0, hi = 0;
  std::vector<double> cut;
  int64_t n = 0;
  int64_t index(double v) const {
    if (std::isnan(v)) return -1;
    if (kind == cuts) return std::lower_bound(cut.begin(), cut.end(), v) - cut.begin();
    if (v < lo || v > hi) return -1;
    if (hi == lo) return 0;
    const int64_t k = static_cast<int64_t>(std::floor((v - lo) / (hi - lo) * static_cast<double>(n)));
    return std::min(k, n - 1);
  }
};

template <class R> bool marks_classes(Classes &c, const R *marks, int64_t n) {
  if (n < 2) return false;
  const double width = (static_cast<double>(marks[n - 1]) - static_cast<double>(marks[0])) /
                       static_cast<double>(n - 1);
  if (!(width > 0)) return false;
  c.kind = Classes::equal;
  c.lo = static_cast<double>(marks[0]) - width / 2;
  c.hi = static_cast<double>(marks[n - 1]) + width / 2;
  return true;
}

template <class R> bool cut_classes(Classes &c, const R *cuts, int64_t n) {
  c.kind = Classes::cuts;
  c.cut.assign(cuts, cuts + (n - 1));
  for (size_t i = 1; i < c.cut.size(); ++i)
    if (!(c.cut[i] > c.cut[i - 1])) return false;
  return true;
}

template <class R> void data_range(Classes &c, const R *x, int64_t nobs) {
  c.kind = Classes::equal;
  c.lo = std::numeric_limits<double>::infinity(), c.hi = -c.lo;
  for (int64_t i = 0; i < nobs; ++i) {
    const double v = static_cast<double>(x[i]);
    if (!std::isnan(v)) c.lo = std::min(c.lo, v), c.hi = std::max(c.hi, v);
  }
}

template <class R> jixnum_value one_way(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 3, 3);
  Classes c;
  c.n = a.integer(0);
  const int64_t nobs = a.integer(2);
  if (a.ok() && (bad_count(c.n) || bad_count(nobs)))
    a.fail(kInvalidOptionValue, "NINT = %lld and NOBS = %lld must be positive.", static_cast<long long>(c.n),
           static_cast<long long>(nobs));
  if (!a.ok()) return jixnum_none();
  const R *x = static_cast<const R *>(a.array(1, real_code<R>(), nobs, "the data"));
  R *table = nullptr;
  enum { range, bounds, marks, cuts } how = range;
  const R *given = nullptr;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 14280: table = option_array<R>(a, c.n, "the table"); break;
      case 12620:
        c.lo = a.real(a.cursor(), false), c.hi = a.real(a.cursor() + 1, false);
        a.skip(2);
        how = bounds;
        break;
      case 11090: given = option_array<R>(a, c.n, "the class marks"), how = marks; break;
      case 10630: given = option_array<R>(a, c.n - 1, "the cut points"), how = cuts; break;
      default: a.unknown_option(code);
    }
  }
  if (!a.ok()) return jixnum_none();
  bool ok = true;
  if (how == range) data_range(c, x, nobs);
  if (how == bounds) c.kind = Classes::equal, ok = c.hi > c.lo;
  if (how == marks) ok = marks_classes(c, given, c.n);
  if (how == cuts) ok = cut_classes(c, given, c.n);
  if (!ok) {
    call.report_once(JIXNUM_ERR_TERMINAL, kInvalidOptionValue,
                     "The class bounds, marks or cut points must increase.");
    return jixnum_none();
  }
  if (!table) return jixnum_none();
  std::vector<double> counts(static_cast<size_t>(c.n), 0.0);
  for (int64_t i = 0; i < nobs; ++i) {
    const int64_t k = c.index(static_cast<double>(x[i]));
    if (k >= 0) counts[static_cast<size_t>(k)] += 1;
  }
  for (int64_t k = 0; k < c.n; ++k) table[k] = static_cast<R>(counts[static_cast<size_t>(k)]);
  return jixnum_none();
}

template <class R> jixnum_value two_way(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 5, 5);
  Classes cx, cy;
  cx.n = a.integer(0);
  const int64_t nobs = a.integer(3);
  cy.n = a.integer(4);
  if (a.ok() && (bad_count(cx.n) || bad_count(cy.n) || bad_count(nobs)))
    a.fail(kInvalidOptionValue, "NX = %lld, NY = %lld and NOBS = %lld must be positive.",
           static_cast<long long>(cx.n), static_cast<long long>(cy.n), static_cast<long long>(nobs));
  if (!a.ok()) return jixnum_none();
  const R *x = static_cast<const R *>(a.array(1, real_code<R>(), nobs, "the x data"));
  const R *y = static_cast<const R *>(a.array(2, real_code<R>(), nobs, "the y data"));
  R *table = nullptr;
  enum { range, bounds, marks, cuts } how = range;
  const R *gx = nullptr, *gy = nullptr;
  const R *b[4] = {};
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 14280: table = option_array<R>(a, cx.n * cy.n, "the table"); break;
      case 20954:
        for (auto &p : b) p = option_array<R>(a, 1, "a class bound");
        how = bounds;
        break;
      case 11090:
        gx = option_array<R>(a, cx.n, "the x class marks"), gy = option_array<R>(a, cy.n, "the y class marks");
        how = marks;
        break;
      case 10630:
        gx = option_array<R>(a, cx.n - 1, "the x cut points"), gy = option_array<R>(a, cy.n - 1, "the y cut points");
        how = cuts;
        break;
      default: a.unknown_option(code);
    }
  }
  if (!a.ok()) return jixnum_none();
  bool ok = true;
  if (how == range) data_range(cx, x, nobs), data_range(cy, y, nobs);
  if (how == bounds) {
    cx.lo = static_cast<double>(*b[0]), cy.lo = static_cast<double>(*b[1]);
    cx.hi = static_cast<double>(*b[2]), cy.hi = static_cast<double>(*b[3]);
    ok = cx.hi > cx.lo && cy.hi > cy.lo;
  }
  if (how == marks) ok = marks_classes(cx, gx, cx.n) && marks_classes(cy, gy, cy.n);
  if (how == cuts) ok = cut_classes(cx, gx, cx.n) && cut_classes(cy, gy, cy.n);
  if (!ok) {
    call.report_once(JIXNUM_ERR_TERMINAL, kInvalidOptionValue,
                     "The class bounds, marks or cut points must increase.");
    return jixnum_none();
  }
  if (!table) return jixnum_none();
  std::vector<double> counts(static_cast<size_t>(cx.n * cy.n), 0.0);
  for (int64_t i = 0; i < nobs; ++i) {
    const int64_t kx = cx.index(static_cast<double>(x[i])), ky = cy.index(static_cast<double>(y[i]));
    if (kx >= 0 && ky >= 0) counts[static_cast<size_t>(kx * cy.n + ky)] += 1;
  }
  for (size_t k = 0; k < counts.size(); ++k) table[k] = static_cast<R>(counts[k]);
  return jixnum_none();
}

// ---- ranks and scores ----

// The expected value of the r-th of n ordered standard normal values.
double expected_normal_score(int64_t r, int64_t n) {
  struct P {
    double r, n, logc;
  } p{static_cast<double>(r), static_cast<double>(n),
      gsl_sf_lnfact(static_cast<unsigned>(n)) - gsl_sf_lnfact(static_cast<unsigned>(r - 1)) -
          gsl_sf_lnfact(static_cast<unsigned>(n - r))};
  gsl_function f;
  f.function = [](double x, void *params) {
    const P &q = *static_cast<P *>(params);
    const double lp = std::log(gsl_cdf_ugaussian_P(x)), lq = std::log(gsl_cdf_ugaussian_Q(x));
    const double e = q.logc + (q.r - 1) * lp + (q.n - q.r) * lq - 0.5 * x * x - 0.5 * std::log(2 * M_PI);
    return x * std::exp(e);
  };
  f.params = &p;
  // The density of an order statistic is below 1e-30 beyond |x| = 12.
  gsl_error_handler_t *old = gsl_set_error_handler_off();
  gsl_integration_workspace *ws = gsl_integration_workspace_alloc(1000);
  double value = kNaN, err = 0;
  gsl_integration_qags(&f, -12, 12, 1e-15, 1e-12, 1000, ws, &value, &err);
  gsl_integration_workspace_free(ws);
  gsl_set_error_handler(old);
  return value;
}

template <class R> jixnum_value ranks(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 2, 2);
  const int64_t nobs = a.integer(0);
  if (a.ok() && bad_count(nobs))
    a.fail(kInvalidOptionValue, "NOBS = %lld must be positive.", static_cast<long long>(nobs));
  if (!a.ok()) return jixnum_none();
  const R *x = static_cast<const R *>(a.array(1, real_code<R>(), nobs, "the data"));
  R *out = nullptr;
  double fuzz = 0;
  enum Tie { average, highest, lowest, random } tie = average;
  enum Score { rank, blom, tukey, waerden, expected, savage } score = rank;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 14280: out = option_array<R>(a, nobs, "the ranks"); break;
      case 11880: {
        const R *p = option_array<R>(a, 1, "the fuzz");
        if (p) fuzz = static_cast<double>(*p);
        break;
      }
      case 10160: tie = average; break;
      case 11560: tie = highest; break;
      case 12190: tie = lowest; break;
      case 14120: tie = random; break;
      case 10260: score = rank; break;
      case 12860: score = blom; break;
      case 15300: score = tukey; break;
      case 15100: score = waerden; break;
      case 14080: score = expected; break;
      case 14390: score = savage; break;
      default: a.unknown_option(code);
    }
  }
  if (!a.ok()) return jixnum_none();
  if (!(fuzz >= 0)) {
    call.report_once(JIXNUM_ERR_TERMINAL, kInvalidOptionValue, "The fuzz must not be negative.");
    return jixnum_none();
  }
  if (!out) return jixnum_none();
  std::vector<int64_t> order;
  for (int64_t i = 0; i < nobs; ++i)
    if (!std::isnan(static_cast<double>(x[i]))) order.push_back(i);
  std::stable_sort(order.begin(), order.end(), [x](int64_t i, int64_t j) { return x[i] < x[j]; });
  const int64_t n = static_cast<int64_t>(order.size());
  auto score_of = [&](int64_t r) {  // r: 1-based rank
    const double rr = static_cast<double>(r), nn = static_cast<double>(n);
    switch (score) {
      case rank: return rr;
      case blom: return gsl_cdf_ugaussian_Pinv((rr - 0.375) / (nn + 0.25));
      case tukey: return gsl_cdf_ugaussian_Pinv((rr - 1.0 / 3) / (nn + 1.0 / 3));
      case waerden: return gsl_cdf_ugaussian_Pinv(rr / (nn + 1));
      case expected: return expected_normal_score(r, n);
      case savage: {
        double s = 0;
        for (int64_t j = n - r + 1; j <= n; ++j) s += 1.0 / static_cast<double>(j);
        return s - 1;
      }
    }
    return rr;
  };
  std::vector<double> result(static_cast<size_t>(nobs), kNaN);
  std::mt19937_64 shuffle(20204);
  for (int64_t s = 0; s < n;) {
    int64_t e = s + 1;  // [s, e): one tie group
    while (e < n && static_cast<double>(x[order[e]]) - static_cast<double>(x[order[e - 1]]) <= fuzz) ++e;
    std::vector<int64_t> ranks_of_group(static_cast<size_t>(e - s));
    std::iota(ranks_of_group.begin(), ranks_of_group.end(), s + 1);
    if (tie == random) std::shuffle(ranks_of_group.begin(), ranks_of_group.end(), shuffle);
    double mean = 0;
    for (int64_t r : ranks_of_group) mean += score_of(r);
    mean /= static_cast<double>(e - s);
    for (int64_t k = s; k < e; ++k) {
      double v;
      switch (tie) {
        case average: v = mean; break;
        case highest: v = score_of(e); break;
        case lowest: v = score_of(s + 1); break;
        default: v = score_of(ranks_of_group[static_cast<size_t>(k - s)]);
      }
      result[static_cast<size_t>(order[k])] = v;
    }
    s = e;
  }
  for (int64_t i = 0; i < nobs; ++i) out[i] = static_cast<R>(result[static_cast<size_t>(i)]);
  return jixnum_none();
}

// ---- sorting by keys ----

template <class R> jixnum_value sort_data(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 4, 4);
  const int64_t nobs = a.integer(0), ncol = a.integer(1), nkey = a.integer(3);
  if (a.ok() && (bad_count(nobs) || bad_count(ncol) || bad_count(nkey) || nkey > ncol))
    a.fail(kInvalidOptionValue, "NOBS = %lld, NCOL = %lld and NKEY = %lld must be positive, NKEY at most NCOL.",
           static_cast<long long>(nobs), static_cast<long long>(ncol), static_cast<long long>(nkey));
  if (!a.ok()) return jixnum_none();
  R *x = static_cast<R *>(a.array(2, real_code<R>(), nobs * ncol, "the data"));
  const int32_t *keycols = nullptr;
  bool descending = false;
  R *freq = nullptr, *sets = nullptr, *set_freq = nullptr, *values = nullptr, *table = nullptr;
  int32_t *perm = nullptr, *group = nullptr, *ngroups1 = nullptr, *ngroups2 = nullptr, *nvalues = nullptr;
  int64_t table_at = -1;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 12310: keycols = option_array<int32_t>(a, nkey, "the key columns", JIXNUM_T_LONG); break;
      case 10120: descending = true; break;
      case 11180: descending = false; break;
      case 11790: freq = option_array<R>(a, nobs, "the frequencies"); break;
      case 13760: perm = option_array<int32_t>(a, nobs, "the permutation", JIXNUM_T_LONG); break;
      case 13510:
        group = option_array<int32_t>(a, nobs, "the key-set indices", JIXNUM_T_LONG);
        ngroups1 = option_array<int32_t>(a, 1, "the number of key sets", JIXNUM_T_LONG);
        break;
      case 12810:
        ngroups2 = option_array<int32_t>(a, 1, "the number of key sets", JIXNUM_T_LONG);
        sets = option_array<R>(a, nobs * nkey, "the key sets");
        set_freq = option_array<R>(a, nobs, "the key-set frequencies");
        break;
      case 14960:
        nvalues = option_array<int32_t>(a, nkey, "the value counts", JIXNUM_T_LONG);
        values = option_array<R>(a, nkey * nobs, "the values");
        table_at = a.cursor();
        a.skip(1);
        break;
      default: a.unknown_option(code);
    }
  }
  if (!a.ok()) return jixnum_none();
  std::vector<int64_t> keys(static_cast<size_t>(nkey));
  for (int64_t k = 0; k < nkey; ++k) {
    keys[static_cast<size_t>(k)] = keycols ? keycols[k] : k;
    if (keys[static_cast<size_t>(k)] < 0 || keys[static_cast<size_t>(k)] >= ncol) {
      call.report_once(JIXNUM_ERR_TERMINAL, kInvalidOptionValue, "A key column lies outside the data.");
      return jixnum_none();
    }
  }
  auto key = [&](int64_t row, int64_t k) {
    return static_cast<double>(x[row * ncol + keys[static_cast<size_t>(k)]]);
  };
  auto less = [&](int64_t i, int64_t j) {
    for (int64_t k = 0; k < nkey; ++k) {
      const double a1 = key(i, k), b1 = key(j, k);
      if (a1 != b1) return descending ? a1 > b1 : a1 < b1;
    }
    return false;
  };
  std::vector<int64_t> order(static_cast<size_t>(nobs));
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), less);
  // The distinct value lists and the table need every count first.
  std::vector<std::vector<double>> distinct(static_cast<size_t>(nkey));
  int64_t cells = 1;
  if (nvalues) {
    for (int64_t k = 0; k < nkey; ++k) {
      auto &d = distinct[static_cast<size_t>(k)];
      for (int64_t i = 0; i < nobs; ++i) d.push_back(key(i, k));
      std::sort(d.begin(), d.end());
      d.erase(std::unique(d.begin(), d.end()), d.end());
      cells *= static_cast<int64_t>(d.size());
      if (cells > (int64_t{1} << 40)) {
        call.report_once(JIXNUM_ERR_TERMINAL, kInvalidOptionValue, "The table of the key values is too large.");
        return jixnum_none();
      }
    }
    table = static_cast<R *>(a.array(table_at, real_code<R>(), cells, "the table"));
    if (!a.ok()) return jixnum_none();
  }
  std::vector<R> sorted(static_cast<size_t>(nobs * ncol)), fsorted;
  for (int64_t i = 0; i < nobs; ++i)
    std::copy(x + order[static_cast<size_t>(i)] * ncol, x + (order[static_cast<size_t>(i)] + 1) * ncol,
              sorted.begin() + i * ncol);
  auto fr = [&](int64_t row) { return freq ? static_cast<double>(freq[row]) : 1.0; };
  if (nvalues) {
    std::vector<double> t(static_cast<size_t>(cells), 0.0);
    for (int64_t i = 0; i < nobs; ++i) {
      int64_t cell = 0;
      for (int64_t k = 0; k < nkey; ++k) {
        const auto &d = distinct[static_cast<size_t>(k)];
        cell = cell * static_cast<int64_t>(d.size()) + (std::lower_bound(d.begin(), d.end(), key(i, k)) - d.begin());
      }
      t[static_cast<size_t>(cell)] += fr(i);
    }
    int64_t at = 0;
    for (int64_t k = 0; k < nkey; ++k) {
      const auto &d = distinct[static_cast<size_t>(k)];
      nvalues[k] = static_cast<int32_t>(d.size());
      for (double v : d) values[at++] = static_cast<R>(v);
    }
    for (int64_t c = 0; c < cells; ++c) table[c] = static_cast<R>(t[static_cast<size_t>(c)]);
  }
  // Key sets along the sorted rows.
  int64_t nsets = 0;
  for (int64_t i = 0; i < nobs; ++i) {
    const int64_t row = order[static_cast<size_t>(i)];
    const bool fresh = i == 0 || less(order[static_cast<size_t>(i - 1)], row) ||
                       less(row, order[static_cast<size_t>(i - 1)]);
    if (fresh) {
      if (sets)
        for (int64_t k = 0; k < nkey; ++k) sets[nsets * nkey + k] = static_cast<R>(key(row, k));
      if (set_freq) set_freq[nsets] = R(0);
      ++nsets;
    }
    if (set_freq) set_freq[nsets - 1] = static_cast<R>(static_cast<double>(set_freq[nsets - 1]) + fr(row));
    if (group) group[i] = static_cast<int32_t>(nsets - 1);
  }
  if (ngroups1) *ngroups1 = static_cast<int32_t>(nsets);
  if (ngroups2) *ngroups2 = static_cast<int32_t>(nsets);
  if (freq) {
    fsorted.resize(static_cast<size_t>(nobs));
    for (int64_t i = 0; i < nobs; ++i) fsorted[static_cast<size_t>(i)] = freq[order[static_cast<size_t>(i)]];
    std::copy(fsorted.begin(), fsorted.end(), freq);
  }
  if (perm)
    for (int64_t i = 0; i < nobs; ++i) perm[i] = static_cast<int32_t>(order[static_cast<size_t>(i)]);
  std::copy(sorted.begin(), sorted.end(), x);
  return jixnum_none();
}

}  // namespace

extern "C" jixnum_value imsls_20206(const jixnum_list *l) { return simple_stats<float>(l, "imsls_20206"); }
extern "C" jixnum_value imsls_20207(const jixnum_list *l) { return simple_stats<double>(l, "imsls_20207"); }
extern "C" jixnum_value imsls_20078(const jixnum_list *l) { return one_way<float>(l, "imsls_20078"); }
extern "C" jixnum_value imsls_20079(const jixnum_list *l) { return one_way<double>(l, "imsls_20079"); }
extern "C" jixnum_value imsls_20370(const jixnum_list *l) { return two_way<float>(l, "imsls_20370"); }
extern "C" jixnum_value imsls_20371(const jixnum_list *l) { return two_way<double>(l, "imsls_20371"); }
extern "C" jixnum_value imsls_20204(const jixnum_list *l) { return ranks<float>(l, "imsls_20204"); }
extern "C" jixnum_value imsls_20205(const jixnum_list *l) { return ranks<double>(l, "imsls_20205"); }
extern "C" jixnum_value imsls_20080(const jixnum_list *l) { return sort_data<float>(l, "imsls_20080"); }
extern "C" jixnum_value imsls_20081(const jixnum_list *l) { return sort_data<double>(l, "imsls_20081"); }
