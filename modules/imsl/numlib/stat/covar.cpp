// Covariance estimation of the statistics library: covariance and
// correlation matrices with missing values, weights and frequencies;
// partial covariances and correlations; the pooled within-group covariance;
// and the robust M-estimate of location and scatter.
//
// R is FLOAT in the single exports and DOUBLE in the double ones; all
// arithmetic is done in double. Data matrices are in row order: row i,
// column j at i*ncol + j. Missing values are NaN. Row weights w and
// frequencies f default to 1; means are sums of f*w*x over sums of f*w,
// and a divisor "count - 1" counts the sum of f.
//
//   export                   fixed words               options
//   imsls_20210, 20211       INT nobs, INT nvar, PTR   14280 PTR matrix out (R, nvar*nvar)
//                            x (R, nobs*nvar)          form (the last given decides):
//                                                            15330 variance-covariance (the
//                                                            default, divisor count - 1),
//                                                            11020 corrected sums of squares
//                                                            and cross products, 11030
//                                                            correlation, 14820 standard
//                                                            deviations on the diagonal and
//                                                            correlations off it
//                                                      15400 PTR weights (R, nobs, >= 0)
//                                                      11790 PTR frequencies (R, nobs, >= 0)
//                                                      16078 INT missing values: 0 listwise
//                                                            (the default: a row with a NaN
//                                                            is not used), 1 pairwise (entry
//                                                            i, j from the rows where both
//                                                            variables are present, with the
//                                                            means of those rows)
//                                                      20800 PTR means out (R, nvar): over
//                                                            the rows used where the
//                                                            variable is present
//                                                      20400 PTR rows used out (LONG, 1):
//                                                            listwise the rows without NaN,
//                                                            pairwise those with any value
//                                                      16082 PTR the sum of f*w over the rows
//                                                            used out (R, 1)
//                                                      13130 PTR rows with a NaN out (LONG, 1)
//                                                      15640 PTR the sum of f of each pair's
//                                                            rows out (R, nvar*nvar)
//                            -> NONE. An entry without enough data (count <= 1, or a
//                            zero variance in a correlation) is NaN. A row whose weight
//                            or frequency is NaN is a row with a NaN.
//   imsls_20356, 20357       INT nindep, INT ndep,     14280 PTR matrix out (R, ndep*ndep)
//                            PTR x (R, m*m with m =    20690 partial covariances out, 20691
//                            nindep + ndep): a               partial correlations out (the
//                            covariance or correlation       default; the last decides)
//                            matrix                    20443 PTR roles (LONG, m): 1 partialled
//                                                            out, 0 of interest (counts as
//                                                            nindep and ndep; default the
//                                                            first nindep partialled out)
//                                                      20693 INT nobs, PTR degrees of freedom
//                                                            out (LONG or LONG64, 1: nobs -
//                                                            nindep - 2 >= 1), PTR p-values
//                                                            out (R, ndep*ndep): two-sided t
//                                                            tests of the partial
//                                                            correlations, t = r sqrt(df / (1
//                                                            - r^2)); NaN on the diagonal
//                            -> NONE. The partial covariance given the variables
//                            partialled out is S11 - S12 S22^-1 S21; a singular S22 is
//                            the fatal error 11206.
//   imsls_20344, 20345       INT nrow, INT nvar, PTR   14280 PTR pooled covariance out (R,
//                            x (R, nrow*ncol), INT           nvar*nvar): the sums of f*w
//                            ngroup                          times the products of deviations
//                                                            from the group means, over
//                                                            count - (groups with rows)
//                                                      15470 INT ncol (default nvar + 1)
//                                                      20443 INT group column, PTR variable
//                                                            columns (LONG, nvar), INT
//                                                            frequency column, INT weight
//                                                            column (-1: none); all 0-based;
//                                                            default group column 0 and the
//                                                            variables in columns 1 .. nvar
//                                                      12100 PTR group counts out (LONG,
//                                                            ngroup: sums of f)
//                                                      20820 PTR group means out (R,
//                                                            ngroup*nvar, group g at g*nvar)
//                                                      15280 PTR the sums of f*w of the
//                                                            groups out (R, ngroup)
//                                                      13130 PTR rows not used out (LONG, 1)
//                                                      20400 PTR rows used out (LONG, 1)
//                            -> NONE. Groups are numbered 1 .. ngroup in the group
//                            column; a row with another group value or with a NaN is
//                            not used. Frequencies must be whole numbers.
//   imsls_20362, 20363       the same fixed words and  the options of imsls_20344 (the counts,
//                            the same data layout            means and sums of the groups;
//                                                            14280 the robust scatter out)
//                                                      13720 DBL a > 0: location weight
//                                                            u1(d) = min(1, a / d)
//                                                            (default sqrt of the 0.9
//                                                            quantile of chi^2 with nvar df)
//                                                      15040 DBL b > 0: scatter weight u2(s)
//                                                            = min(1, b / s) (default that
//                                                            quantile)
//                                                      12970 INT iteration limit (default 100)
//                                                      20870 PTR tolerance (R, 1; default
//                                                            1e-10, 1e-5 in single precision)
//                                                      20850 PTR iterations done, PTR the last
//                                                            relative change, PTR the factor
//                                                            beta out (R, 1 each)
//                                                      start (the last given decides): 20830
//                                                            the classical estimate (group
//                                                            means, pooled scatter with
//                                                            divisor the sum of f*w; the
//                                                            default), 20840 the groups'
//                                                            medians (each row once) with the
//                                                            classical scatter about them,
//                                                            20210 PTR locations (R,
//                                                            ngroup*nvar), PTR scatter (R,
//                                                            nvar*nvar) given
//                                                      25450 INT 1: the scatter's divisor is
//                                                            the sum of f*w*u2 (0: the
//                                                            default below)
//                            -> NONE. With d_i^2 = (x_i - mu_g)' V^-1 (x_i - mu_g) for row i of
//                            group g, the estimate solves
//                              mu_g = sum f w u1(d_i) x_i / sum f w u1(d_i)
//                              V = sum f w u2(d_i^2) (x_i - mu_g)(x_i - mu_g)' / (beta sum f w)
//                            with beta = (nvar P(chi^2_{nvar+2} <= b) + b P(chi^2_nvar > b)) /
//                            nvar, which makes V consistent for Gaussian data. It is
//                            reached by fixed-point steps until the largest change of an
//                            element of mu or V, relative to max(1, the largest element),
//                            is below the tolerance; not reaching it within the limit is
//                            the warning 20677, with the last step's results. A singular
//                            scatter is the fatal error 11206.
// Bad sizes or option values are the terminal error 109.
#include <gsl/gsl_cdf.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "numlib_common.hpp"
#include "real_option.hpp"
#include "stat_export.hpp"

using namespace jixnum;

namespace {

constexpr int64_t kCovSingular = 11206;
constexpr int64_t kNoConvergence = 20677;

// A symmetric positive-definite matrix of order p factored as L L'; false
// when it is not (numerically) positive definite.
struct Cholesky {
  int64_t p = 0;
  std::vector<double> l;
  bool factor(const std::vector<double> &a, int64_t order) {
    p = order;
    l.assign(static_cast<size_t>(p * p), 0.0);
    double scale = 0;
    for (int64_t i = 0; i < p; ++i) scale = std::max(scale, std::fabs(a[static_cast<size_t>(i * p + i)]));
    for (int64_t j = 0; j < p; ++j) {
      double d = a[static_cast<size_t>(j * p + j)];
      for (int64_t k = 0; k < j; ++k) d -= l[static_cast<size_t>(j * p + k)] * l[static_cast<size_t>(j * p + k)];
      if (!(d > 1e-13 * scale) || !std::isfinite(d)) return false;
      const double ljj = std::sqrt(d);
      l[static_cast<size_t>(j * p + j)] = ljj;
      for (int64_t i = j + 1; i < p; ++i) {
        double s = a[static_cast<size_t>(i * p + j)];
        for (int64_t k = 0; k < j; ++k) s -= l[static_cast<size_t>(i * p + k)] * l[static_cast<size_t>(j * p + k)];
        l[static_cast<size_t>(i * p + j)] = s / ljj;
      }
    }
    return true;
  }
  // z' A^-1 z
  double quadratic(const double *z) const {
    double q = 0;
    std::vector<double> y(static_cast<size_t>(p));
    for (int64_t i = 0; i < p; ++i) {
      double s = z[i];
      for (int64_t k = 0; k < i; ++k) s -= l[static_cast<size_t>(i * p + k)] * y[static_cast<size_t>(k)];
      y[static_cast<size_t>(i)] = s / l[static_cast<size_t>(i * p + i)];
      q += y[static_cast<size_t>(i)] * y[static_cast<size_t>(i)];
    }
    return q;
  }
  // A^-1 b in place
  void solve(double *b) const {
    for (int64_t i = 0; i < p; ++i) {
      double s = b[i];
      for (int64_t k = 0; k < i; ++k) s -= l[static_cast<size_t>(i * p + k)] * b[k];
      b[i] = s / l[static_cast<size_t>(i * p + i)];
    }
    for (int64_t i = p - 1; i >= 0; --i) {
      double s = b[i];
      for (int64_t k = i + 1; k < p; ++k) s -= l[static_cast<size_t>(k * p + i)] * b[k];
      b[i] = s / l[static_cast<size_t>(i * p + i)];
    }
  }
};

// An output integer of LONG or LONG64 type.
void store_integer(const jixnum_word *w, int64_t v) {
  if (w->type == JIXNUM_T_LONG)
    *static_cast<int32_t *>(w->v.p) = static_cast<int32_t>(v);
  else
    *static_cast<int64_t *>(w->v.p) = v;
}

// A PTR word of one integer (LONG or LONG64) at the cursor.
const jixnum_word *integer_out(Args &a, const char *what) {
  const jixnum_word *w = a.word(a.cursor());
  a.skip(1);
  if (!w) return nullptr;
  const int32_t type = w->kind == JIXNUM_PTR && w->type == JIXNUM_T_LONG64 ? JIXNUM_T_LONG64 : JIXNUM_T_LONG;
  if (!a.array(a.cursor() - 1, type, 1, what)) return nullptr;
  return w;
}

template <class R> void put(R *out, int64_t i, double v) {
  if (out) out[i] = static_cast<R>(v);
}

// ---- covariance and correlation matrices ----

template <class R> jixnum_value covariances(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 3, 3);
  const int64_t nobs = a.integer(0), nvar = a.integer(1);
  if (!counts_ok(a, nobs, nvar)) return jixnum_none();
  const R *x = static_cast<const R *>(a.array(2, real_code<R>(), nobs * nvar, "the data"));
  R *out = nullptr, *means = nullptr, *sum_w = nullptr, *incidence = nullptr;
  int32_t *used_out = nullptr, *missing_out = nullptr;
  const R *w = nullptr, *fr = nullptr;
  int64_t form = 15330, method = 0;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 14280: out = option_array<R>(a, nvar * nvar, "the matrix"); break;
      case 15330:
      case 11020:
      case 11030:
      case 14820: form = code; break;
      case 15400: w = option_array<R>(a, nobs, "the weights"); break;
      case 11790: fr = option_array<R>(a, nobs, "the frequencies"); break;
      case 16078:
        method = a.integer(a.cursor());
        a.skip(1);
        break;
      case 20800: means = option_array<R>(a, nvar, "the means"); break;
      case 20400: used_out = option_array<int32_t>(a, 1, "the rows used", JIXNUM_T_LONG); break;
      case 16082: sum_w = option_array<R>(a, 1, "the sum of weights"); break;
      case 13130: missing_out = option_array<int32_t>(a, 1, "the rows with a missing value", JIXNUM_T_LONG); break;
      case 15640: incidence = option_array<R>(a, nvar * nvar, "the incidence matrix"); break;
      default: a.unknown_option(code);
    }
  }
  if (a.ok() && method != 0 && method != 1)
    a.fail(kInvalidOptionValue, "The missing-value method %lld must be 0 or 1.", static_cast<long long>(method));
  if (!a.ok()) return jixnum_none();
  auto fw = [&](int64_t i, double &f, double &fwi) {
    f = fr ? static_cast<double>(fr[i]) : 1.0;
    fwi = f * (w ? static_cast<double>(w[i]) : 1.0);
  };
  // rows: 0 not used, 1 complete, 2 partly present (pairwise only)
  std::vector<int> row(static_cast<size_t>(nobs), 0);
  int64_t used = 0, missing = 0;
  double total = 0;
  for (int64_t i = 0; i < nobs; ++i) {
    double f, fwi;
    fw(i, f, fwi);
    if (f < 0 || fwi < 0 || (w && w[i] < 0)) {
      call.report_once(JIXNUM_ERR_TERMINAL, kInvalidOptionValue, "Weights and frequencies must not be negative.");
      return jixnum_none();
    }
    int present = 0;
    for (int64_t j = 0; j < nvar; ++j) present += !std::isnan(static_cast<double>(x[i * nvar + j]));
    const bool bad_fw = std::isnan(f) || std::isnan(fwi);
    if (bad_fw || present < nvar) ++missing;
    int r = 0;
    if (!bad_fw && present == nvar)
      r = 1;
    else if (!bad_fw && method == 1 && present > 0)
      r = 2;
    row[static_cast<size_t>(i)] = r;
    if (r) ++used, total += fwi;
  }
  auto ok = [&](int64_t i, int64_t j) {
    return row[static_cast<size_t>(i)] != 0 && !std::isnan(static_cast<double>(x[i * nvar + j]));
  };
  // the sums of one pair (i, j) over the rows where both are present
  struct Pair {
    double count = 0, wsum = 0, mi = 0, mj = 0, sij = 0, sii = 0, sjj = 0;
  };
  auto pair = [&](int64_t vi, int64_t vj) {
    Pair s;
    for (int64_t r = 0; r < nobs; ++r) {
      if (!ok(r, vi) || !ok(r, vj)) continue;
      double f, fwi;
      fw(r, f, fwi);
      s.count += f, s.wsum += fwi;
      s.mi += fwi * static_cast<double>(x[r * nvar + vi]);
      s.mj += fwi * static_cast<double>(x[r * nvar + vj]);
    }
    if (!(s.wsum > 0)) return s;
    s.mi /= s.wsum, s.mj /= s.wsum;
    for (int64_t r = 0; r < nobs; ++r) {
      if (!ok(r, vi) || !ok(r, vj)) continue;
      double f, fwi;
      fw(r, f, fwi);
      const double di = static_cast<double>(x[r * nvar + vi]) - s.mi,
                   dj = static_cast<double>(x[r * nvar + vj]) - s.mj;
      s.sij += fwi * di * dj, s.sii += fwi * di * di, s.sjj += fwi * dj * dj;
    }
    return s;
  };
  for (int64_t i = 0; i < nvar; ++i) {
    const Pair d = pair(i, i);
    put(means, i, d.wsum > 0 ? d.mi : kNaN);
    for (int64_t j = i; j < nvar; ++j) {
      const Pair s = i == j ? d : pair(i, j);
      double v = kNaN;
      const bool enough = s.count > 1 && s.wsum > 0;
      switch (form) {
        case 15330: v = enough ? s.sij / (s.count - 1) : kNaN; break;
        case 11020: v = s.wsum > 0 ? s.sij : kNaN; break;
        case 11030:
        case 14820:
          if (form == 14820 && i == j)
            v = enough ? std::sqrt(s.sii / (s.count - 1)) : kNaN;
          else
            v = enough && s.sii > 0 && s.sjj > 0 ? s.sij / std::sqrt(s.sii * s.sjj) : kNaN;
          break;
      }
      put(out, i * nvar + j, v);
      put(out, j * nvar + i, v);
      put(incidence, i * nvar + j, s.count);
      put(incidence, j * nvar + i, s.count);
    }
  }
  if (used_out) *used_out = static_cast<int32_t>(used);
  if (missing_out) *missing_out = static_cast<int32_t>(missing);
  put(sum_w, 0, total);
  return jixnum_none();
}

// ---- partial covariances ----

template <class R> jixnum_value partial_cov(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 3, 3);
  const int64_t nindep = a.integer(0), ndep = a.integer(1);
  if (a.ok() && (nindep < 0 || nindep > 0x7fffffff || bad_count(ndep)))
    a.fail(kInvalidOptionValue, "NINDEP = %lld must not be negative and NDEP = %lld must be positive.",
           static_cast<long long>(nindep), static_cast<long long>(ndep));
  if (!a.ok()) return jixnum_none();
  const int64_t m = nindep + ndep;
  const R *x = static_cast<const R *>(a.array(2, real_code<R>(), m * m, "the matrix"));
  R *out = nullptr, *pvalues = nullptr;
  const int32_t *roles = nullptr;
  const jixnum_word *df_out = nullptr;
  bool correlations = true, tests = false;
  int64_t nobs = 0;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 14280: out = option_array<R>(a, ndep * ndep, "the partial matrix"); break;
      case 20690: correlations = false; break;
      case 20691: correlations = true; break;
      case 20443: roles = option_array<int32_t>(a, m, "the roles", JIXNUM_T_LONG); break;
      case 20693:
        tests = true;
        nobs = a.integer(a.cursor());
        a.skip(1);
        df_out = integer_out(a, "the degrees of freedom");
        if (a.ok()) pvalues = option_array<R>(a, ndep * ndep, "the p-values");
        break;
      default: a.unknown_option(code);
    }
  }
  if (!a.ok()) return jixnum_none();
  std::vector<int64_t> dep, indep;
  for (int64_t k = 0; k < m; ++k) {
    const bool out_of = roles ? roles[k] == 1 : k < nindep;
    if (roles && roles[k] != 0 && roles[k] != 1) {
      call.report_once(JIXNUM_ERR_TERMINAL, kInvalidOptionValue, "A role must be 0 or 1.");
      return jixnum_none();
    }
    (out_of ? indep : dep).push_back(k);
  }
  if (static_cast<int64_t>(indep.size()) != nindep) {
    call.report_once(JIXNUM_ERR_TERMINAL, kInvalidOptionValue,
                     "The roles must mark exactly NINDEP variables to partial out.");
    return jixnum_none();
  }
  const int64_t df = nobs - nindep - 2;
  if (tests && df < 1) {
    call.report_once(JIXNUM_ERR_TERMINAL, kInvalidOptionValue,
                     "The observation count leaves no degrees of freedom for the tests.");
    return jixnum_none();
  }
  auto at = [&](int64_t i, int64_t j) { return static_cast<double>(x[i * m + j]); };
  // S11 - S12 S22^-1 S21
  std::vector<double> part(static_cast<size_t>(ndep * ndep));
  Cholesky s22;
  if (nindep > 0) {
    std::vector<double> a22(static_cast<size_t>(nindep * nindep));
    for (int64_t i = 0; i < nindep; ++i)
      for (int64_t j = 0; j < nindep; ++j) a22[static_cast<size_t>(i * nindep + j)] = at(indep[i], indep[j]);
    if (!s22.factor(a22, nindep)) {
      call.report_once(JIXNUM_ERR_FATAL, kCovSingular,
                       "The matrix of the variables partialled out is singular or not positive definite.");
      return jixnum_none();
    }
  }
  std::vector<double> col(static_cast<size_t>(std::max<int64_t>(nindep, 1)));
  for (int64_t j = 0; j < ndep; ++j) {
    for (int64_t k = 0; k < nindep; ++k) col[static_cast<size_t>(k)] = at(indep[k], dep[j]);
    if (nindep > 0) s22.solve(col.data());
    for (int64_t i = 0; i < ndep; ++i) {
      double v = at(dep[i], dep[j]);
      for (int64_t k = 0; k < nindep; ++k) v -= at(dep[i], indep[k]) * col[static_cast<size_t>(k)];
      part[static_cast<size_t>(i * ndep + j)] = v;
    }
  }
  for (int64_t i = 0; i < ndep; ++i)
    for (int64_t j = 0; j < ndep; ++j) {
      const double pii = part[static_cast<size_t>(i * ndep + i)], pjj = part[static_cast<size_t>(j * ndep + j)];
      const double pij = part[static_cast<size_t>(i * ndep + j)];
      const double r = pii > 0 && pjj > 0 ? pij / std::sqrt(pii * pjj) : kNaN;
      put(out, i * ndep + j, correlations ? (i == j && !std::isnan(r) ? 1.0 : r) : pij);
      if (pvalues) {
        double p = kNaN;
        if (i != j && !std::isnan(r)) {
          const double rr = std::min(1.0, r * r);
          p = rr >= 1
                  ? 0.0
                  : 2 * gsl_cdf_tdist_Q(std::sqrt(static_cast<double>(df) * rr / (1 - rr)), static_cast<double>(df));
        }
        put(pvalues, i * ndep + j, p);
      }
    }
  if (df_out) store_integer(df_out, df);
  return jixnum_none();
}

// ---- grouped data: pooled and robust covariances ----

// The rows of a grouped data matrix as the options describe them.
template <class R> struct Grouped {
  int64_t nrow = 0, nvar = 0, ncol = 0, ngroup = 0;
  const R *x = nullptr;
  int64_t igrp = 0, ifrq = -1, iwt = -1;
  const int32_t *ind = nullptr;
  std::vector<int64_t> group;  // per row: 0-based group, or -1 not used
  std::vector<double> f, w;    // per row
  int64_t missing = 0, used = 0;

  double value(int64_t i, int64_t j) const {
    const int64_t c = ind ? ind[j] : (j + 1);
    return static_cast<double>(x[i * ncol + c]);
  }
  // Checks the columns and classifies the rows; false after a report.
  bool prepare(ExportCall &call) {
    auto bad_col = [&](int64_t c, bool may_be_none) { return c >= ncol || c < (may_be_none ? -1 : 0); };
    bool bad = bad_col(igrp, false) || bad_col(ifrq, true) || bad_col(iwt, true);
    for (int64_t j = 0; j < nvar && !bad; ++j) bad = bad_col(ind ? ind[j] : j + 1, false);
    if (bad) {
      call.report_once(JIXNUM_ERR_TERMINAL, kInvalidOptionValue, "A column index lies outside the data matrix.");
      return false;
    }
    group.assign(static_cast<size_t>(nrow), -1);
    f.assign(static_cast<size_t>(nrow), 1.0);
    w.assign(static_cast<size_t>(nrow), 1.0);
    for (int64_t i = 0; i < nrow; ++i) {
      const double g = static_cast<double>(x[i * ncol + igrp]);
      const double fi = ifrq >= 0 ? static_cast<double>(x[i * ncol + ifrq]) : 1.0;
      const double wi = iwt >= 0 ? static_cast<double>(x[i * ncol + iwt]) : 1.0;
      if (fi < 0 || wi < 0 || (!std::isnan(fi) && fi != std::floor(fi))) {
        call.report_once(JIXNUM_ERR_TERMINAL, kInvalidOptionValue,
                         "Frequencies must be whole numbers and weights must not be negative.");
        return false;
      }
      bool good = !std::isnan(fi) && !std::isnan(wi) && g == std::floor(g) && g >= 1 &&
                  g <= static_cast<double>(ngroup);
      for (int64_t j = 0; j < nvar && good; ++j) good = !std::isnan(value(i, j));
      if (!good) {
        ++missing;
        continue;
      }
      ++used;
      group[static_cast<size_t>(i)] = static_cast<int64_t>(g) - 1;
      f[static_cast<size_t>(i)] = fi, w[static_cast<size_t>(i)] = wi;
    }
    return true;
  }
  double fw(int64_t i) const { return f[static_cast<size_t>(i)] * w[static_cast<size_t>(i)]; }
};

// The outputs and the common options of both grouped exports.
template <class R> struct GroupedOut {
  R *matrix = nullptr, *means = nullptr, *sums = nullptr;
  int32_t *counts = nullptr, *missing = nullptr, *used = nullptr;
};

// Reads one option common to both grouped exports; false when the code is
// not one of them.
template <class R> bool grouped_option(Args &a, int64_t code, Grouped<R> &d, GroupedOut<R> &o) {
  switch (code) {
    case 14280: o.matrix = option_array<R>(a, d.nvar * d.nvar, "the matrix"); return true;
    case 15470:
      d.ncol = a.integer(a.cursor());
      a.skip(1);
      return true;
    case 20443:
      d.igrp = a.integer(a.cursor());
      d.ind = static_cast<const int32_t *>(a.array(a.cursor() + 1, JIXNUM_T_LONG, d.nvar, "the variable columns"));
      d.ifrq = a.integer(a.cursor() + 2);
      d.iwt = a.integer(a.cursor() + 3);
      a.skip(4);
      return true;
    case 12100: o.counts = option_array<int32_t>(a, d.ngroup, "the group counts", JIXNUM_T_LONG); return true;
    case 20820: o.means = option_array<R>(a, d.ngroup * d.nvar, "the group means"); return true;
    case 15280: o.sums = option_array<R>(a, d.ngroup, "the sums of weights"); return true;
    case 13130: o.missing = option_array<int32_t>(a, 1, "the rows not used", JIXNUM_T_LONG); return true;
    case 20400: o.used = option_array<int32_t>(a, 1, "the rows used", JIXNUM_T_LONG); return true;
    default: return false;
  }
}

// The fixed words of both grouped exports; the data are checked once the
// column count is known.
template <class R> bool grouped_fixed(Args &a, Grouped<R> &d) {
  d.nrow = a.integer(0), d.nvar = a.integer(1), d.ngroup = a.integer(3);
  if (a.ok() && (bad_count(d.nrow) || bad_count(d.nvar) || bad_count(d.ngroup)))
    a.fail(kInvalidOptionValue, "NROW = %lld, NVAR = %lld and NGROUP = %lld must be positive.",
           static_cast<long long>(d.nrow), static_cast<long long>(d.nvar), static_cast<long long>(d.ngroup));
  d.ncol = d.nvar + 1;
  return a.ok();
}

template <class R> bool grouped_data(Args &a, Grouped<R> &d) {
  if (!a.ok()) return false;
  if (bad_count(d.ncol)) {
    a.fail(kInvalidOptionValue, "The column count %lld must be positive.", static_cast<long long>(d.ncol));
    return false;
  }
  d.x = static_cast<const R *>(a.array(2, real_code<R>(), d.nrow * d.ncol, "the data"));
  return a.ok();
}

// Group means (each group's sum of f*w*x over its sum of f*w) and the
// groups' sums; count: the sum of f over all used rows.
template <class R>
void group_means(const Grouped<R> &d, std::vector<double> &mean, std::vector<double> &sum,
                 std::vector<double> &count) {
  mean.assign(static_cast<size_t>(d.ngroup * d.nvar), 0.0);
  sum.assign(static_cast<size_t>(d.ngroup), 0.0);
  count.assign(static_cast<size_t>(d.ngroup), 0.0);
  for (int64_t i = 0; i < d.nrow; ++i) {
    const int64_t g = d.group[static_cast<size_t>(i)];
    if (g < 0) continue;
    sum[static_cast<size_t>(g)] += d.fw(i), count[static_cast<size_t>(g)] += d.f[static_cast<size_t>(i)];
    for (int64_t j = 0; j < d.nvar; ++j) mean[static_cast<size_t>(g * d.nvar + j)] += d.fw(i) * d.value(i, j);
  }
  for (int64_t g = 0; g < d.ngroup; ++g)
    for (int64_t j = 0; j < d.nvar; ++j)
      mean[static_cast<size_t>(g * d.nvar + j)] =
          sum[static_cast<size_t>(g)] > 0 ? mean[static_cast<size_t>(g * d.nvar + j)] / sum[static_cast<size_t>(g)]
                                          : kNaN;
}

// The sums of f*w*u(i) times the products of deviations from mean.
template <class R, class U>
std::vector<double> scatter_sums(const Grouped<R> &d, const std::vector<double> &mean, U &&u) {
  std::vector<double> s(static_cast<size_t>(d.nvar * d.nvar), 0.0), dev(static_cast<size_t>(d.nvar));
  for (int64_t i = 0; i < d.nrow; ++i) {
    const int64_t g = d.group[static_cast<size_t>(i)];
    if (g < 0) continue;
    const double wi = d.fw(i) * u(i);
    for (int64_t j = 0; j < d.nvar; ++j)
      dev[static_cast<size_t>(j)] = d.value(i, j) - mean[static_cast<size_t>(g * d.nvar + j)];
    for (int64_t j = 0; j < d.nvar; ++j)
      for (int64_t k = 0; k < d.nvar; ++k)
        s[static_cast<size_t>(j * d.nvar + k)] += wi * dev[static_cast<size_t>(j)] * dev[static_cast<size_t>(k)];
  }
  return s;
}

template <class R>
void store_grouped(const Grouped<R> &d, const GroupedOut<R> &o, const std::vector<double> &matrix,
                   const std::vector<double> &mean, const std::vector<double> &sum,
                   const std::vector<double> &count) {
  for (int64_t k = 0; k < d.nvar * d.nvar; ++k) put(o.matrix, k, matrix[static_cast<size_t>(k)]);
  for (int64_t k = 0; k < d.ngroup * d.nvar; ++k) put(o.means, k, mean[static_cast<size_t>(k)]);
  for (int64_t g = 0; g < d.ngroup; ++g) {
    put(o.sums, g, sum[static_cast<size_t>(g)]);
    if (o.counts) o.counts[g] = static_cast<int32_t>(count[static_cast<size_t>(g)]);
  }
  if (o.missing) *o.missing = static_cast<int32_t>(d.missing);
  if (o.used) *o.used = static_cast<int32_t>(d.used);
}

template <class R> jixnum_value pooled_cov(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 4, 4);
  Grouped<R> d;
  GroupedOut<R> o;
  if (!grouped_fixed(a, d)) return jixnum_none();
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;)
    if (!grouped_option(a, code, d, o)) a.unknown_option(code);
  if (!grouped_data(a, d) || !d.prepare(call)) return jixnum_none();
  std::vector<double> mean, sum, count;
  group_means(d, mean, sum, count);
  std::vector<double> s = scatter_sums(d, mean, [](int64_t) { return 1.0; });
  double n = 0, groups = 0;
  for (int64_t g = 0; g < d.ngroup; ++g)
    n += count[static_cast<size_t>(g)], groups += count[static_cast<size_t>(g)] > 0;
  for (double &v : s) v = n - groups > 0 ? v / (n - groups) : kNaN;
  store_grouped(d, o, s, mean, sum, count);
  return jixnum_none();
}

double median(std::vector<double> v) {
  if (v.empty()) return kNaN;
  const size_t h = v.size() / 2;
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(h), v.end());
  const double hi = v[h];
  if (v.size() % 2) return hi;
  return (*std::max_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(h)) + hi) / 2;
}

template <class R> jixnum_value robust_cov(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 4, 4);
  Grouped<R> d;
  GroupedOut<R> o;
  if (!grouped_fixed(a, d)) return jixnum_none();
  const double p = static_cast<double>(d.nvar);
  double ca = std::sqrt(gsl_cdf_chisq_Pinv(0.9, p)), cb = gsl_cdf_chisq_Pinv(0.9, p);
  double tol = std::is_same_v<R, float> ? 1e-5 : 1e-10;
  int64_t limit = 100, divisor = 0, start = 20830;
  R *info[3] = {nullptr, nullptr, nullptr};
  const R *mu0 = nullptr, *v0 = nullptr;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    if (grouped_option(a, code, d, o)) continue;
    switch (code) {
      case 13720:
        ca = a.real(a.cursor(), false);
        a.skip(1);
        break;
      case 15040:
        cb = a.real(a.cursor(), false);
        a.skip(1);
        break;
      case 12970:
        limit = a.integer(a.cursor());
        a.skip(1);
        break;
      case 20870: tol = static_cast<double>(*option_array<R>(a, 1, "the tolerance")); break;
      case 20850:
        for (R *&r : info) r = a.ok() ? option_array<R>(a, 1, "the iteration record") : nullptr;
        break;
      case 20830:
      case 20840: start = code; break;
      case 20210:
        start = code;
        mu0 = option_array<R>(a, d.ngroup * d.nvar, "the starting locations");
        if (a.ok()) v0 = option_array<R>(a, d.nvar * d.nvar, "the starting scatter");
        break;
      case 25450:
        divisor = a.integer(a.cursor());
        a.skip(1);
        break;
      default: a.unknown_option(code);
    }
  }
  if (a.ok() && (!(ca > 0) || !(cb > 0) || limit < 1 || !(tol > 0) || (divisor != 0 && divisor != 1)))
    a.fail(kInvalidOptionValue, "The weight constants, the tolerance and the iteration limit must be positive.");
  if (!grouped_data(a, d) || !d.prepare(call)) return jixnum_none();
  const int64_t nv = d.nvar, n2 = nv * nv;
  std::vector<double> mean, sum, count, scatter;
  group_means(d, mean, sum, count);
  double total = 0;
  for (double s : sum) total += s;
  if (!(total > 0)) {
    call.report_once(JIXNUM_ERR_FATAL, kCovSingular, "No row is left to estimate the scatter from.");
    return jixnum_none();
  }
  if (start == 20840) {
    for (int64_t g = 0; g < d.ngroup; ++g)
      for (int64_t j = 0; j < nv; ++j) {
        std::vector<double> v;
        for (int64_t i = 0; i < d.nrow; ++i)
          if (d.group[static_cast<size_t>(i)] == g) v.push_back(d.value(i, j));
        mean[static_cast<size_t>(g * nv + j)] = median(std::move(v));
      }
  } else if (start == 20210) {
    mean.assign(mu0, mu0 + d.ngroup * nv);
  }
  if (start == 20210) {
    scatter.assign(v0, v0 + n2);
  } else {
    scatter = scatter_sums(d, mean, [](int64_t) { return 1.0; });
    for (double &v : scatter) v /= total;
  }
  const double beta = divisor == 1 ? 1.0 : (p * gsl_cdf_chisq_P(cb, p + 2) + cb * gsl_cdf_chisq_Q(cb, p)) / p;
  std::vector<double> u1(static_cast<size_t>(d.nrow)), u2(static_cast<size_t>(d.nrow)), dev(static_cast<size_t>(nv));
  int64_t iter = 0;
  double change = 0;
  bool converged = false;
  while (iter < limit) {
    Cholesky c;
    if (!c.factor(scatter, nv)) {
      call.report_once(JIXNUM_ERR_FATAL, kCovSingular, "The scatter matrix became singular.");
      return jixnum_none();
    }
    for (int64_t i = 0; i < d.nrow; ++i) {
      const int64_t g = d.group[static_cast<size_t>(i)];
      if (g < 0) continue;
      for (int64_t j = 0; j < nv; ++j)
        dev[static_cast<size_t>(j)] = d.value(i, j) - mean[static_cast<size_t>(g * nv + j)];
      const double s = c.quadratic(dev.data()), dist = std::sqrt(s);
      u1[static_cast<size_t>(i)] = dist > ca ? ca / dist : 1.0;
      u2[static_cast<size_t>(i)] = s > cb ? cb / s : 1.0;
    }
    std::vector<double> next(static_cast<size_t>(d.ngroup * nv), 0.0), den(static_cast<size_t>(d.ngroup), 0.0);
    for (int64_t i = 0; i < d.nrow; ++i) {
      const int64_t g = d.group[static_cast<size_t>(i)];
      if (g < 0) continue;
      const double wi = d.fw(i) * u1[static_cast<size_t>(i)];
      den[static_cast<size_t>(g)] += wi;
      for (int64_t j = 0; j < nv; ++j) next[static_cast<size_t>(g * nv + j)] += wi * d.value(i, j);
    }
    for (int64_t g = 0; g < d.ngroup; ++g)
      for (int64_t j = 0; j < nv; ++j)
        next[static_cast<size_t>(g * nv + j)] =
            den[static_cast<size_t>(g)] > 0 ? next[static_cast<size_t>(g * nv + j)] / den[static_cast<size_t>(g)]
                                            : kNaN;
    std::vector<double> nscatter = scatter_sums(d, next, [&](int64_t i) { return u2[static_cast<size_t>(i)]; });
    double div = beta * total;
    if (divisor == 1) {
      div = 0;
      for (int64_t i = 0; i < d.nrow; ++i)
        if (d.group[static_cast<size_t>(i)] >= 0) div += d.fw(i) * u2[static_cast<size_t>(i)];
    }
    for (double &v : nscatter) v /= div;
    double diff = 0, size = 1;
    for (size_t k = 0; k < next.size(); ++k)
      if (!std::isnan(next[k]))
        diff = std::max(diff, std::fabs(next[k] - mean[k])), size = std::max(size, std::fabs(next[k]));
    for (size_t k = 0; k < nscatter.size(); ++k)
      diff = std::max(diff, std::fabs(nscatter[k] - scatter[k])), size = std::max(size, std::fabs(nscatter[k]));
    mean.swap(next);
    scatter.swap(nscatter);
    ++iter;
    change = diff / size;
    if (change < tol) {
      converged = true;
      break;
    }
  }
  if (!converged)
    call.report_once(
        JIXNUM_ERR_WARNING, kNoConvergence,
        "The fixed-point steps did not converge within the iteration limit; the last step is returned.");
  store_grouped(d, o, scatter, mean, sum, count);
  put(info[0], 0, static_cast<double>(iter));
  put(info[1], 0, change);
  put(info[2], 0, beta);
  return jixnum_none();
}

}  // namespace

extern "C" jixnum_value imsls_20210(const jixnum_list *l) { return covariances<float>(l, "imsls_20210"); }
extern "C" jixnum_value imsls_20211(const jixnum_list *l) { return covariances<double>(l, "imsls_20211"); }
extern "C" jixnum_value imsls_20356(const jixnum_list *l) { return partial_cov<float>(l, "imsls_20356"); }
extern "C" jixnum_value imsls_20357(const jixnum_list *l) { return partial_cov<double>(l, "imsls_20357"); }
extern "C" jixnum_value imsls_20344(const jixnum_list *l) { return pooled_cov<float>(l, "imsls_20344"); }
extern "C" jixnum_value imsls_20345(const jixnum_list *l) { return pooled_cov<double>(l, "imsls_20345"); }
extern "C" jixnum_value imsls_20362(const jixnum_list *l) { return robust_cov<float>(l, "imsls_20362"); }
extern "C" jixnum_value imsls_20363(const jixnum_list *l) { return robust_cov<double>(l, "imsls_20363"); }
