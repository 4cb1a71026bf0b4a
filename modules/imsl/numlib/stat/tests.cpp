// One- and two-sample tests of the statistics library: Pearson's
// goodness-of-fit test of a user CDF, the normal one- and two-sample tests,
// contingency tables, the sign test, Wilcoxon's rank-sum and signed-rank
// tests and the tests of normality.
//
// R is FLOAT in the single exports and DOUBLE in the double ones; all
// arithmetic is done in double. NaN observations are left out. "Cells" are
// output places of one element each (an INT cell is LONG64). Every export
// returns R: the p-value of its principal test. Two-sided p-values unless
// said otherwise.
//
//   export                   fixed words               options
//   imsls_20208, 20209       FUN cdf (R -> R), INT     11110 PTR (R, 3) out: the statistic,
//   (goodness of fit)        nobs, INT ncat, PTR x           its degrees of freedom and the
//                            (R, nobs)                       p-value (upper tail)
//                                                      10300 PTR cut points (R, ncat - 1,
//                                                            increasing), PTR the class
//                                                            counts out (R, ncat); without it
//                                                            the ncat classes are equiprobable
//                                                            under the cdf
//                                                      11100 classes closed on the left (a
//                                                            value on a cut point goes up);
//                                                            default: closed on the right
//                                                      11790 PTR frequencies (R, nobs)
//                                                      13450 PTR (R, 1): parameters estimated
//                                                            from the data (taken from the df)
//                                                      10350 PTR observed counts out (R, ncat)
//                                                      10370 PTR expected counts out (R, ncat)
//                                                      10390 PTR contributions (o - e)^2 / e
//                                                            out (R, ncat)
//                                                      10450 PTR cdf(x) of each observation out
//                                                            (R, nobs)
//                                                      11140 PTR the observations counted out
//                                                            (R, 1)
//                            -> R. df = ncat - 1 - parameters. Classes: (-inf, c1], (c1,
//                            c2], ... (c(ncat-1), inf); equiprobable: class floor(cdf(x) *
//                            ncat). A cdf value outside [0, 1] is the fatal error 11092.
//   imsls_20134, 20135       INT n, PTR x (R, n)       20004 PTR (R, 1) the mean of the null
//   (one normal sample)                                      hypothesis (default 0)
//                                                      10510 INT, R, R cells: the t test
//                                                            (df, t, p)
//                                                      10560 PTR, PTR (R, 1 each) out: the
//                                                            confidence limits of the mean
//                                                      10590 PTR, PTR out: those of the variance
//                                                      20001 PTR (R, 1) confidence in percent
//                                                            (default 95)
//                                                      20003 PTR (R, 1) out: the standard
//                                                            deviation
//                                                      14830 PTR (R, 1) the variance of the
//                                                            null hypothesis (default 1)
//                                                      20002 PTR (R, 1) out: NaN observations
//                                                      15130 INT, R, R cells: the chi^2 test of
//                                                            the variance (df, statistic, p)
//                            -> R the t test's p-value
//   imsls_20136, 20137       INT n1, PTR x1 (R, n1),   20001 PTR confidence in percent (95)
//   (two normal samples)     INT n2, PTR x2 (R, n2)    20002 PTR (R, 1) the difference of the
//                                                            means of the null hypothesis (0)
//                                                      20003 PTR (R, 1) the common variance of
//                                                            the null hypothesis (1)
//                                                      20004 PTR (R, 1) out: the pooled variance
//                                                      13120 R, R cells: the two means
//                                                      16076 PTR, PTR out: confidence limits
//                                                            of mu1 - mu2, equal variances
//                                                      16077 PTR, PTR out: the same, unequal
//                                                            variances (Satterthwaite)
//                                                      16073 INT, R, R cells: the pooled t test
//                                                            (df, t, p)
//                                                      16074 R, R, R cells: Satterthwaite's t
//                                                            test (df, t, p)
//                                                      13850 PTR (R, 1) out: the pooled sd
//                                                      10530 PTR, PTR out: confidence limits
//                                                            of the common variance
//                                                      10510 INT, R, R cells: chi^2 test of the
//                                                            common variance (df, stat, p)
//                                                      14840 R, R cells: the two variances
//                                                      16075 PTR, PTR out: confidence limits
//                                                            of the ratio var1 / var2
//                                                      11920 INT, INT, R, R cells: the F test
//                                                            of equal variances (df1, df2, F,
//                                                            p)
//                            -> R the pooled t test's p-value
//   imsls_20096, 20097       INT nrow, INT ncol, PTR   10450 INT, R, R cells: Pearson's chi^2
//   (contingency table)      table (R, nrow*ncol,            (df, statistic, p)
//                            row order)                12880 INT, R, R cells: the likelihood
//                                                            ratio G^2 (df, G^2, p)
//                                                      11570 PTR expected values out (R,
//                                                            nrow*ncol)
//                                                      10480 PTR contributions to chi^2 out
//                                                      10500 PTR (R, 5) out: phi, the
//                                                            contingency coefficient,
//                                                            Cramer's V, the chi^2 with Yates'
//                                                            correction (2 x 2 tables; others
//                                                            the plain one) and its p-value
//                                                      14790 PTR standardised residuals
//                                                            (o - e) / sqrt(e) out
//                            -> R Pearson's p-value. A zero row or column: fatal 11111.
//   imsls_20098, 20099       INT n, PTR x (R, n)       13460 PTR (R, 1) out: observations above
//   (sign test)                                              the quantile
//                                                      15830 PTR (R, 1) out: observations equal
//                                                            to it (left out)
//                                                      20006 PTR (R, 1) the probability of the
//                                                            quantile (default 0.5)
//                                                      20005 PTR (R, 1) the quantile of the
//                                                            null hypothesis (default 0)
//                            -> R the binomial test's two-sided p-value of the count above
//                            among the others, with success probability 1 - probability
//                            (the sum of the outcomes no more likely than the one seen)
//   imsls_20082, 20083       INT n1, PTR x1, INT n2,   11880 PTR (R, 1) fuzz: values closer
//   (rank sum)               PTR x2                          than it are tied (default 0)
//                                                      14810 PTR (R, 4) out: the rank sum of
//                                                            x1, its mean and standard
//                                                            deviation (ties corrected), z
//                            -> R p by the normal approximation, no continuity correction
//   imsls_20336, 20337       INT n, PTR x (R, n)       14280 PTR (R, 2) out: T+ (the sum of
//   (signed rank)                                            the ranks of the positive
//                                                            values) and the p-value
//                                                      11870 DBL fuzz (default 0): |x| below it
//                                                            counts as 0 (left out)
//                                                      14810 PTR (R, 4) out: T+, its mean,
//                                                            standard deviation, z
//                            -> R the p-value (normal approximation, ties corrected)
//   imsls_20124, 20125       INT n, PTR x (R, n)       12780 PTR (R, 2) out: Lilliefors'
//   (normality)                                              D and its p-value (Dallal and
//                                                            Wilkinson's approximation)
//                                                      14550 PTR (R, 3) out: the chi^2 test
//                                                            over k = max(3, round(2 n^0.4))
//                                                            equiprobable classes of the
//                                                            fitted normal: statistic, df =
//                                                            k - 3, p
//                            -> R the p-value of Shapiro and Wilk's W (Royston's algorithm;
//                            3 <= n <= 5000, else fatal 11072); W itself is not returned.
#include <gsl/gsl_cdf.h>
#include <gsl/gsl_randist.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

#include "numlib_common.hpp"
#include "real_option.hpp"
#include "regress_record.hpp"
#include "stat_export.hpp"

using namespace jixnum;

namespace {

constexpr int64_t kZeroMargin = 11111;  // STAT_CONSTANT_VARIABLE

template <class R> std::vector<double> values(const R *x, int64_t n, int64_t *missing = nullptr) {
  std::vector<double> v;
  int64_t m = 0;
  for (int64_t i = 0; i < n; ++i) {
    const double d = static_cast<double>(x[i]);
    if (std::isnan(d))
      ++m;
    else
      v.push_back(d);
  }
  if (missing) *missing = m;
  return v;
}

double mean_of(const std::vector<double> &v) {
  return std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
}
double var_of(const std::vector<double> &v, double m) {
  double s = 0;
  for (double d : v) s += (d - m) * (d - m);
  return s / static_cast<double>(v.size() - 1);
}

double chi2_two(double x, double df) {
  if (!(df > 0) || std::isnan(x)) return kNaN;
  return std::min(1.0, 2 * std::min(gsl_cdf_chisq_P(x, df), gsl_cdf_chisq_Q(x, df)));
}
double f_two(double f, double d1, double d2) {
  if (!(d1 > 0) || !(d2 > 0) || std::isnan(f)) return kNaN;
  return std::min(1.0, 2 * std::min(gsl_cdf_fdist_P(f, d1, d2), gsl_cdf_fdist_Q(f, d1, d2)));
}

// The upper alpha quantile of Student's t, refined by Newton steps on the
// tail (the library's own inverse is good to about 1e-8 only).
double t_upper(double alpha, double df) {
  double q = gsl_cdf_tdist_Qinv(alpha, df);
  for (int i = 0; i < 3 && std::isfinite(q); ++i) {
    const double d = gsl_ran_tdist_pdf(q, df);
    if (!(d > 0)) break;
    q += (gsl_cdf_tdist_Q(q, df) - alpha) / d;
  }
  return q;
}

// Option helpers: an input real (default when not given) and outputs.
template <class R> double in_real(Args &a, const char *what) {
  const R *p = option_array<R>(a, 1, what);
  return p ? static_cast<double>(*p) : kNaN;
}
template <class R> R *out1(Args &a, const char *what) { return option_array<R>(a, 1, what); }

// ---- goodness of fit ----

template <class R> jixnum_value chisq_export(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 4, 4);
  using Cdf = R (*)(R);
  const auto cdf = reinterpret_cast<Cdf>(a.function(0));
  const int64_t nobs = a.integer(1), ncat = a.integer(2);
  if (a.ok() && (bad_count(nobs) || ncat < 2 || ncat > 0x7fffffff))
    a.fail(kInvalidOptionValue, "NOBS = %lld must be positive and NCAT = %lld at least 2.",
           static_cast<long long>(nobs), static_cast<long long>(ncat));
  if (!a.ok()) return real_value<R>(kNaN);
  const R *x = static_cast<const R *>(a.array(3, real_code<R>(), nobs, "the observations"));
  R *result = nullptr, *counts_out = nullptr, *obs = nullptr, *expd = nullptr, *contrib = nullptr, *px = nullptr,
    *used = nullptr;
  const R *cuts = nullptr, *freq = nullptr;
  bool left_closed = false;
  double nparam = 0;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 11110: result = option_array<R>(a, 3, "the result"); break;
      case 10300:
        cuts = option_array<R>(a, ncat - 1, "the cut points");
        counts_out = option_array<R>(a, ncat, "the class counts");
        break;
      case 11100: left_closed = true; break;
      case 11790: freq = option_array<R>(a, nobs, "the frequencies"); break;
      case 13450: nparam = in_real<R>(a, "the parameters estimated"); break;
      case 10350: obs = option_array<R>(a, ncat, "the observed counts"); break;
      case 10370: expd = option_array<R>(a, ncat, "the expected counts"); break;
      case 10390: contrib = option_array<R>(a, ncat, "the contributions"); break;
      case 10450: px = option_array<R>(a, nobs, "the cdf values"); break;
      case 11140: used = out1<R>(a, "the observations counted"); break;
      default: a.unknown_option(code);
    }
  }
  if (!a.ok() || !cdf) return real_value<R>(kNaN);
  if (cuts)
    for (int64_t k = 1; k + 1 < ncat; ++k)
      if (!(cuts[k] > cuts[k - 1])) {
        a.fail(kInvalidOptionValue, "The cut points must increase.");
        return real_value<R>(kNaN);
      }
  const size_t nc = static_cast<size_t>(ncat);
  std::vector<double> o(nc, 0), p(nc, 0);
  double total = 0;
  auto F = [&](double v) -> double {
    const double u = static_cast<double>(cdf(static_cast<R>(v)));
    return u;
  };
  bool bad = false;
  for (int64_t i = 0; i < nobs && !bad; ++i) {
    const double xi = static_cast<double>(x[i]), fi = freq ? static_cast<double>(freq[i]) : 1.0;
    if (std::isnan(xi) || std::isnan(fi)) {
      put(px, kNaN);
      continue;
    }
    const double u = F(xi);
    if (jixnum_abort_pending(list)) return real_value<R>(kNaN);
    if (!(u >= 0 && u <= 1)) bad = true;
    if (px) px[i] = static_cast<R>(u);
    size_t k = 0;
    if (cuts) {
      while (k + 1 < nc && (left_closed ? xi >= static_cast<double>(cuts[k]) : xi > static_cast<double>(cuts[k])))
        ++k;
    } else {
      k = std::min(nc - 1, static_cast<size_t>(std::floor(u * static_cast<double>(ncat))));
    }
    o[k] += fi, total += fi;
  }
  if (cuts) {
    double prev = 0;
    for (size_t k = 0; k + 1 < nc && !bad; ++k) {
      const double u = F(static_cast<double>(cuts[k]));
      if (jixnum_abort_pending(list)) return real_value<R>(kNaN);
      if (!(u >= prev && u <= 1)) bad = true;
      p[k] = u - prev, prev = u;
    }
    p[nc - 1] = 1 - prev;
  } else {
    std::fill(p.begin(), p.end(), 1.0 / static_cast<double>(ncat));
  }
  if (bad) {
    call.report_once(JIXNUM_ERR_FATAL, kIncorrectCdf, "The CDF function gave a value outside [0, 1] or decreased.");
    return real_value<R>(kNaN);
  }
  double stat = 0;
  for (size_t k = 0; k < nc; ++k) {
    const double e = total * p[k], c = e > 0 ? (o[k] - e) * (o[k] - e) / e : kNaN;
    stat += c;
    if (obs) obs[k] = static_cast<R>(o[k]);
    if (counts_out) counts_out[k] = static_cast<R>(o[k]);
    if (expd) expd[k] = static_cast<R>(e);
    if (contrib) contrib[k] = static_cast<R>(c);
  }
  const double df = static_cast<double>(ncat) - 1 - (std::isnan(nparam) ? 0 : nparam);
  const double pv = df > 0 && !std::isnan(stat) ? gsl_cdf_chisq_Q(stat, df) : kNaN;
  if (result) result[0] = static_cast<R>(stat), result[1] = static_cast<R>(df), result[2] = static_cast<R>(pv);
  put(used, total);
  return real_value<R>(pv);
}

// ---- one and two normal samples ----

template <class R> jixnum_value norm1_export(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 2, 2);
  const int64_t n = a.integer(0);
  if (!count_ok(a, n)) return real_value<R>(kNaN);
  const R *x = static_cast<const R *>(a.array(1, real_code<R>(), n, "the sample"));
  double mu0 = 0, conf = 95, var0 = 1;
  int64_t *t_df = nullptr, *c_df = nullptr;
  R *t_cells[2] = {}, *c_cells[2] = {}, *ml = nullptr, *mu = nullptr, *vl = nullptr, *vu = nullptr, *sd = nullptr,
    *nmiss = nullptr;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 20004: mu0 = in_real<R>(a, "the mean of the hypothesis"); break;
      case 10510:
        t_df = option_int64s(a, 1, "the t test"), t_cells[0] = out1<R>(a, "the t test"),
        t_cells[1] = out1<R>(a, "the t test");
        break;
      case 10560: ml = out1<R>(a, "the mean limits"), mu = out1<R>(a, "the mean limits"); break;
      case 10590: vl = out1<R>(a, "the variance limits"), vu = out1<R>(a, "the variance limits"); break;
      case 20001: conf = in_real<R>(a, "the confidence"); break;
      case 20003: sd = out1<R>(a, "the standard deviation"); break;
      case 14830: var0 = in_real<R>(a, "the variance of the hypothesis"); break;
      case 20002: nmiss = out1<R>(a, "the missing count"); break;
      case 15130:
        c_df = option_int64s(a, 1, "the variance test"), c_cells[0] = out1<R>(a, "the variance test"),
        c_cells[1] = out1<R>(a, "the variance test");
        break;
      default: a.unknown_option(code);
    }
  }
  if (a.ok() && !(conf > 0 && conf < 100)) a.fail(kInvalidOptionValue, "The confidence must lie between 0 and 100.");
  if (!a.ok()) return real_value<R>(kNaN);
  int64_t missing = 0;
  const std::vector<double> v = values(x, n, &missing);
  put(nmiss, missing);
  if (v.size() < 2) {
    call.report_once(JIXNUM_ERR_FATAL, kTooFew, "At least two observations are needed.");
    return real_value<R>(kNaN);
  }
  const double m = mean_of(v), s2 = var_of(v, m), s = std::sqrt(s2), df = static_cast<double>(v.size() - 1);
  const double alpha = 1 - conf / 100, se = s / std::sqrt(static_cast<double>(v.size()));
  const double tq = t_upper(alpha / 2, df);
  const double t = (m - mu0) / se, p = regress::t_pvalue(t, df);
  const double chi = df * s2 / var0;
  put(sd, s), put(ml, m - tq * se), put(mu, m + tq * se);
  put(vl, df * s2 / gsl_cdf_chisq_Qinv(alpha / 2, df)), put(vu, df * s2 / gsl_cdf_chisq_Pinv(alpha / 2, df));
  put(t_df, df), put(t_cells[0], t), put(t_cells[1], p);
  put(c_df, df), put(c_cells[0], chi), put(c_cells[1], chi2_two(chi, df));
  return real_value<R>(p);
}

template <class R> jixnum_value norm2_export(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 4, 4);
  const int64_t n1 = a.integer(0), n2 = a.integer(2);
  if (a.ok() && (bad_count(n1) || bad_count(n2)))
    a.fail(kInvalidOptionValue, "N1 = %lld and N2 = %lld must be positive.", static_cast<long long>(n1),
           static_cast<long long>(n2));
  if (!a.ok()) return real_value<R>(kNaN);
  const R *x1 = static_cast<const R *>(a.array(1, real_code<R>(), n1, "the first sample"));
  const R *x2 = static_cast<const R *>(a.array(3, real_code<R>(), n2, "the second sample"));
  double conf = 95, d0 = 0, var0 = 1;
  R *pooled_var = nullptr, *means[2] = {}, *eq[2] = {}, *ne[2] = {}, *pt[2] = {}, *st[3] = {}, *psd = nullptr,
    *vlim[2] = {}, *vc[2] = {}, *vars[2] = {}, *rl[2] = {}, *fc[2] = {};
  int64_t *pt_df = nullptr, *vc_df = nullptr, *f_df[2] = {};
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 20001: conf = in_real<R>(a, "the confidence"); break;
      case 20002: d0 = in_real<R>(a, "the difference of the hypothesis"); break;
      case 20003: var0 = in_real<R>(a, "the variance of the hypothesis"); break;
      case 20004: pooled_var = out1<R>(a, "the pooled variance"); break;
      case 13120: means[0] = out1<R>(a, "the means"), means[1] = out1<R>(a, "the means"); break;
      case 16076: eq[0] = out1<R>(a, "the limits"), eq[1] = out1<R>(a, "the limits"); break;
      case 16077: ne[0] = out1<R>(a, "the limits"), ne[1] = out1<R>(a, "the limits"); break;
      case 16073:
        pt_df = option_int64s(a, 1, "the t test"), pt[0] = out1<R>(a, "the t test"),
        pt[1] = out1<R>(a, "the t test");
        break;
      case 16074:
        for (auto &c : st) c = out1<R>(a, "the t test");
        break;
      case 13850: psd = out1<R>(a, "the pooled sd"); break;
      case 10530: vlim[0] = out1<R>(a, "the limits"), vlim[1] = out1<R>(a, "the limits"); break;
      case 10510:
        vc_df = option_int64s(a, 1, "the variance test"), vc[0] = out1<R>(a, "the variance test"),
        vc[1] = out1<R>(a, "the variance test");
        break;
      case 14840: vars[0] = out1<R>(a, "the variances"), vars[1] = out1<R>(a, "the variances"); break;
      case 16075: rl[0] = out1<R>(a, "the limits"), rl[1] = out1<R>(a, "the limits"); break;
      case 11920:
        f_df[0] = option_int64s(a, 1, "the F test"), f_df[1] = option_int64s(a, 1, "the F test");
        fc[0] = out1<R>(a, "the F test"), fc[1] = out1<R>(a, "the F test");
        break;
      default: a.unknown_option(code);
    }
  }
  if (a.ok() && !(conf > 0 && conf < 100)) a.fail(kInvalidOptionValue, "The confidence must lie between 0 and 100.");
  if (!a.ok()) return real_value<R>(kNaN);
  const std::vector<double> v1 = values(x1, n1), v2 = values(x2, n2);
  if (v1.size() < 2 || v2.size() < 2) {
    call.report_once(JIXNUM_ERR_FATAL, kTooFew, "Each sample needs at least two observations.");
    return real_value<R>(kNaN);
  }
  const double m1 = mean_of(v1), m2 = mean_of(v2), s1 = var_of(v1, m1), s2 = var_of(v2, m2);
  const double a1 = static_cast<double>(v1.size()), a2 = static_cast<double>(v2.size());
  const double df = a1 + a2 - 2, sp2 = ((a1 - 1) * s1 + (a2 - 1) * s2) / df;
  const double alpha = 1 - conf / 100, diff = m1 - m2;
  const double se_p = std::sqrt(sp2 * (1 / a1 + 1 / a2)), tp = (diff - d0) / se_p;
  const double q1 = s1 / a1, q2 = s2 / a2, se_u = std::sqrt(q1 + q2);
  const double dfu = (q1 + q2) * (q1 + q2) / (q1 * q1 / (a1 - 1) + q2 * q2 / (a2 - 1)), tu = (diff - d0) / se_u;
  const double tqp = t_upper(alpha / 2, df), tqu = t_upper(alpha / 2, dfu);
  const double p_pooled = regress::t_pvalue(tp, df);
  put(pooled_var, sp2), put(psd, std::sqrt(sp2));
  put(means[0], m1), put(means[1], m2), put(vars[0], s1), put(vars[1], s2);
  put(eq[0], diff - tqp * se_p), put(eq[1], diff + tqp * se_p);
  put(ne[0], diff - tqu * se_u), put(ne[1], diff + tqu * se_u);
  put(pt_df, df), put(pt[0], tp), put(pt[1], p_pooled);
  put(st[0], dfu), put(st[1], tu), put(st[2], regress::t_pvalue(tu, dfu));
  put(vlim[0], df * sp2 / gsl_cdf_chisq_Qinv(alpha / 2, df)),
      put(vlim[1], df * sp2 / gsl_cdf_chisq_Pinv(alpha / 2, df));
  const double chi = df * sp2 / var0;
  put(vc_df, df), put(vc[0], chi), put(vc[1], chi2_two(chi, df));
  const double F = s1 / s2, d1 = a1 - 1, d2 = a2 - 1;
  put(f_df[0], d1), put(f_df[1], d2), put(fc[0], F), put(fc[1], f_two(F, d1, d2));
  put(rl[0], F / gsl_cdf_fdist_Qinv(alpha / 2, d1, d2)), put(rl[1], F / gsl_cdf_fdist_Pinv(alpha / 2, d1, d2));
  return real_value<R>(p_pooled);
}

// ---- contingency tables ----

template <class R> jixnum_value contingency_export(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 3, 3);
  const int64_t nr = a.integer(0), nc = a.integer(1);
  if (a.ok() && (nr < 2 || nc < 2 || nr > 0xffff || nc > 0xffff))
    a.fail(kInvalidOptionValue, "The table of %lld x %lld must have at least two rows and columns.",
           static_cast<long long>(nr), static_cast<long long>(nc));
  if (!a.ok()) return real_value<R>(kNaN);
  const int64_t cells = nr * nc;
  const R *t = static_cast<const R *>(a.array(2, real_code<R>(), cells, "the table"));
  int64_t *pc_df = nullptr, *g_df = nullptr;
  R *pc[2] = {}, *g[2] = {}, *expd = nullptr, *contrib = nullptr, *assoc = nullptr, *stdres = nullptr;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 10450:
        pc_df = option_int64s(a, 1, "the chi^2 test"), pc[0] = out1<R>(a, "the chi^2 test"),
        pc[1] = out1<R>(a, "the chi^2 test");
        break;
      case 12880:
        g_df = option_int64s(a, 1, "the G^2 test"), g[0] = out1<R>(a, "the G^2 test"),
        g[1] = out1<R>(a, "the G^2 test");
        break;
      case 11570: expd = option_array<R>(a, cells, "the expected values"); break;
      case 10480: contrib = option_array<R>(a, cells, "the contributions"); break;
      case 10500: assoc = option_array<R>(a, 5, "the association measures"); break;
      case 14790: stdres = option_array<R>(a, cells, "the standardised residuals"); break;
      default: a.unknown_option(code);
    }
  }
  if (!a.ok()) return real_value<R>(kNaN);
  std::vector<double> rs(static_cast<size_t>(nr), 0), cs(static_cast<size_t>(nc), 0);
  double total = 0;
  for (int64_t i = 0; i < nr; ++i)
    for (int64_t j = 0; j < nc; ++j) {
      const double v = static_cast<double>(t[i * nc + j]);
      if (!(v >= 0)) {
        call.report_once(JIXNUM_ERR_FATAL, kInvalidOptionValue, "The table's counts must be nonnegative.");
        return real_value<R>(kNaN);
      }
      rs[static_cast<size_t>(i)] += v, cs[static_cast<size_t>(j)] += v, total += v;
    }
  for (double m : rs)
    if (m == 0) {
      call.report_once(JIXNUM_ERR_FATAL, kZeroMargin, "A row or column of the table sums to zero.");
      return real_value<R>(kNaN);
    }
  for (double m : cs)
    if (m == 0) {
      call.report_once(JIXNUM_ERR_FATAL, kZeroMargin, "A row or column of the table sums to zero.");
      return real_value<R>(kNaN);
    }
  double chi = 0, g2 = 0, yates = 0;
  for (int64_t i = 0; i < nr; ++i)
    for (int64_t j = 0; j < nc; ++j) {
      const double o = static_cast<double>(t[i * nc + j]);
      const double e = rs[static_cast<size_t>(i)] * cs[static_cast<size_t>(j)] / total;
      const double c = (o - e) * (o - e) / e;
      chi += c;
      if (o > 0) g2 += 2 * o * std::log(o / e);
      const double dy = std::max(0.0, std::fabs(o - e) - 0.5);
      yates += std::min(dy * dy / e, c);
      const int64_t k = i * nc + j;
      if (expd) expd[k] = static_cast<R>(e);
      if (contrib) contrib[k] = static_cast<R>(c);
      if (stdres) stdres[k] = static_cast<R>((o - e) / std::sqrt(e));
    }
  const double df = static_cast<double>((nr - 1) * (nc - 1));
  const double p = gsl_cdf_chisq_Q(chi, df);
  put(pc_df, df), put(pc[0], chi), put(pc[1], p);
  put(g_df, df), put(g[0], g2), put(g[1], gsl_cdf_chisq_Q(g2, df));
  if (assoc) {
    const double k = static_cast<double>(std::min(nr, nc) - 1);
    const double yc = df == 1 ? yates : chi;
    const double v[5] = {std::sqrt(chi / total), std::sqrt(chi / (chi + total)), std::sqrt(chi / (total * k)), yc,
                         gsl_cdf_chisq_Q(yc, df)};
    for (int i = 0; i < 5; ++i) assoc[i] = static_cast<R>(v[i]);
  }
  return real_value<R>(p);
}

// ---- sign test ----

double binom_two_sided(int64_t k, int64_t n, double p) {
  if (n == 0) return 1;
  const double pk = gsl_ran_binomial_pdf(static_cast<unsigned>(k), p, static_cast<unsigned>(n));
  double s = 0;
  for (int64_t i = 0; i <= n; ++i) {
    const double pi = gsl_ran_binomial_pdf(static_cast<unsigned>(i), p, static_cast<unsigned>(n));
    if (pi <= pk * (1 + 1e-7)) s += pi;
  }
  return std::min(1.0, s);
}

template <class R> jixnum_value sign_export(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 2, 2);
  const int64_t n = a.integer(0);
  if (!count_ok(a, n)) return real_value<R>(kNaN);
  const R *x = static_cast<const R *>(a.array(1, real_code<R>(), n, "the sample"));
  double q = 0, prob = 0.5;
  R *above = nullptr, *ties = nullptr;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 13460: above = out1<R>(a, "the count above"); break;
      case 15830: ties = out1<R>(a, "the count of ties"); break;
      case 20006: prob = in_real<R>(a, "the probability"); break;
      case 20005: q = in_real<R>(a, "the quantile"); break;
      default: a.unknown_option(code);
    }
  }
  if (a.ok() && !(prob > 0 && prob < 1)) a.fail(kInvalidOptionValue, "The probability must lie between 0 and 1.");
  if (!a.ok()) return real_value<R>(kNaN);
  int64_t up = 0, eq = 0, m = 0;
  for (double v : values(x, n)) {
    if (v > q)
      ++up, ++m;
    else if (v == q)
      ++eq;
    else
      ++m;
  }
  put(above, up), put(ties, eq);
  return real_value<R>(binom_two_sided(up, m, 1 - prob));
}

// ---- Wilcoxon ----

// Average ranks (1-based) of v with values within fuzz of their neighbour
// tied; the tie term sum(t^3 - t).
std::vector<double> ranks_of(const std::vector<double> &v, double fuzz, double &tie_term) {
  const size_t n = v.size();
  std::vector<size_t> order(n);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](size_t l, size_t r) { return v[l] < v[r]; });
  std::vector<double> rank(n);
  tie_term = 0;
  for (size_t i = 0; i < n;) {
    size_t j = i + 1;
    while (j < n && v[order[j]] - v[order[j - 1]] <= fuzz) ++j;
    const double r = (static_cast<double>(i + 1) + static_cast<double>(j)) / 2;
    for (size_t k = i; k < j; ++k) rank[order[k]] = r;
    const double t = static_cast<double>(j - i);
    tie_term += t * t * t - t;
    i = j;
  }
  return rank;
}

template <class R> jixnum_value ranksum_export(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 4, 4);
  const int64_t n1 = a.integer(0), n2 = a.integer(2);
  if (a.ok() && (bad_count(n1) || bad_count(n2)))
    a.fail(kInvalidOptionValue, "N1 = %lld and N2 = %lld must be positive.", static_cast<long long>(n1),
           static_cast<long long>(n2));
  if (!a.ok()) return real_value<R>(kNaN);
  const R *x1 = static_cast<const R *>(a.array(1, real_code<R>(), n1, "the first sample"));
  const R *x2 = static_cast<const R *>(a.array(3, real_code<R>(), n2, "the second sample"));
  double fuzz = 0;
  R *stats = nullptr;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 11880: fuzz = in_real<R>(a, "the fuzz"); break;
      case 14810: stats = option_array<R>(a, 4, "the statistics"); break;
      default: a.unknown_option(code);
    }
  }
  if (!a.ok()) return real_value<R>(kNaN);
  std::vector<double> v1 = values(x1, n1), v2 = values(x2, n2), all(v1);
  all.insert(all.end(), v2.begin(), v2.end());
  double ties = 0;
  const std::vector<double> r = ranks_of(all, std::max(0.0, fuzz), ties);
  const double a1 = static_cast<double>(v1.size()), a2 = static_cast<double>(v2.size()), N = a1 + a2;
  double w = 0;
  for (size_t i = 0; i < v1.size(); ++i) w += r[i];
  const double mean = a1 * (N + 1) / 2;
  const double sd = std::sqrt(a1 * a2 / 12 * ((N + 1) - ties / (N * (N - 1))));
  const double z = (w - mean) / sd, p = 2 * gsl_cdf_ugaussian_Q(std::fabs(z));
  if (stats)
    stats[0] = static_cast<R>(w), stats[1] = static_cast<R>(mean), stats[2] = static_cast<R>(sd),
    stats[3] = static_cast<R>(z);
  return real_value<R>(p);
}

template <class R> jixnum_value signedrank_export(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 2, 2);
  const int64_t n = a.integer(0);
  if (!count_ok(a, n)) return real_value<R>(kNaN);
  const R *x = static_cast<const R *>(a.array(1, real_code<R>(), n, "the sample"));
  double fuzz = 0;
  R *res = nullptr, *stats = nullptr;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 14280: res = option_array<R>(a, 2, "the result"); break;
      case 11870:
        fuzz = a.real(a.cursor(), false);
        a.skip(1);
        break;
      case 14810: stats = option_array<R>(a, 4, "the statistics"); break;
      default: a.unknown_option(code);
    }
  }
  if (!a.ok()) return real_value<R>(kNaN);
  std::vector<double> d, mag;
  for (double v : values(x, n))
    if (std::fabs(v) > std::max(0.0, fuzz) || (fuzz <= 0 && v != 0)) d.push_back(v), mag.push_back(std::fabs(v));
  if (d.empty()) {
    call.report_once(JIXNUM_ERR_FATAL, kTooFew, "Every observation is zero.");
    return real_value<R>(kNaN);
  }
  double ties = 0;
  const std::vector<double> r = ranks_of(mag, 0.0, ties);
  double tplus = 0;
  for (size_t i = 0; i < d.size(); ++i)
    if (d[i] > 0) tplus += r[i];
  const double m = static_cast<double>(d.size());
  const double mean = m * (m + 1) / 4, sd = std::sqrt(m * (m + 1) * (2 * m + 1) / 24 - ties / 48);
  const double z = (tplus - mean) / sd, p = 2 * gsl_cdf_ugaussian_Q(std::fabs(z));
  if (res) res[0] = static_cast<R>(tplus), res[1] = static_cast<R>(p);
  if (stats)
    stats[0] = static_cast<R>(tplus), stats[1] = static_cast<R>(mean), stats[2] = static_cast<R>(sd),
    stats[3] = static_cast<R>(z);
  return real_value<R>(p);
}

// ---- normality ----

double poly(const double *c, int n, double x) {
  double r = c[n - 1];
  for (int i = n - 2; i >= 0; --i) r = r * x + c[i];
  return r;
}

// Shapiro and Wilk's W and Royston's p-value for sorted x (n >= 3).
void shapiro_wilk(const std::vector<double> &x, double &w, double &pw) {
  const size_t n = x.size(), nn2 = n / 2;
  const double an = static_cast<double>(n);
  static const double c1[6] = {0, 0.221157, -0.147981, -2.07119, 4.434685, -2.706056};
  static const double c2[6] = {0, 0.042981, -0.293762, -1.752461, 5.682633, -3.582633};
  std::vector<double> a(nn2 + 1, 0);  // 1-based
  if (n == 3) {
    a[1] = std::sqrt(0.5);
  } else {
    const double an25 = an + 0.25;
    double summ2 = 0;
    for (size_t i = 1; i <= nn2; ++i) {
      a[i] = gsl_cdf_ugaussian_Pinv((static_cast<double>(i) - 0.375) / an25);
      summ2 += a[i] * a[i];
    }
    summ2 *= 2;
    const double ssumm2 = std::sqrt(summ2), rsn = 1 / std::sqrt(an);
    const double a1 = poly(c1, 6, rsn) - a[1] / ssumm2;
    size_t i1;
    double fac;
    if (n > 5) {
      i1 = 3;
      const double a2 = -a[2] / ssumm2 + poly(c2, 6, rsn);
      fac = std::sqrt((summ2 - 2 * a[1] * a[1] - 2 * a[2] * a[2]) / (1 - 2 * a1 * a1 - 2 * a2 * a2));
      a[2] = a2;
    } else {
      i1 = 2;
      fac = std::sqrt((summ2 - 2 * a[1] * a[1]) / (1 - 2 * a1 * a1));
    }
    a[1] = a1;
    for (size_t i = i1; i <= nn2; ++i) a[i] /= -fac;
  }
  const double m = mean_of(x);
  double ss = 0, num = 0;
  for (double v : x) ss += (v - m) * (v - m);
  for (size_t i = 1; i <= nn2; ++i) num += a[i] * (x[n - i] - x[i - 1]);
  w = std::min(1.0, num * num / ss);
  if (n == 3) {
    const double pi6 = 1.90985931710274, stqr = 1.04719755119660;
    pw = std::clamp(pi6 * (std::asin(std::sqrt(w)) - stqr), 0.0, 1.0);
    return;
  }
  double y = std::log(1 - w);
  const double xx = std::log(an);
  double mu, s;
  if (n <= 11) {
    static const double g[2] = {-2.273, 0.459};
    static const double c3[4] = {0.544, -0.39978, 0.025054, -6.714e-4};
    static const double c4[4] = {1.3822, -0.77857, 0.062767, -0.0020322};
    const double gamma = poly(g, 2, an);
    if (y >= gamma) {
      pw = 1e-99;
      return;
    }
    y = -std::log(gamma - y);
    mu = poly(c3, 4, an), s = std::exp(poly(c4, 4, an));
  } else {
    static const double c5[4] = {-1.5861, -0.31082, -0.083751, 0.0038915};
    static const double c6[3] = {-0.4803, -0.082676, 0.0030302};
    mu = poly(c5, 4, xx), s = std::exp(poly(c6, 3, xx));
  }
  pw = gsl_cdf_gaussian_Q(y - mu, s);
}

template <class R> jixnum_value normality_export(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 2, 2);
  const int64_t n = a.integer(0);
  if (!count_ok(a, n)) return real_value<R>(kNaN);
  const R *x = static_cast<const R *>(a.array(1, real_code<R>(), n, "the sample"));
  R *lil = nullptr, *chi = nullptr;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 12780: lil = option_array<R>(a, 2, "the Lilliefors test"); break;
      case 14550: chi = option_array<R>(a, 3, "the chi^2 test"); break;
      default: a.unknown_option(code);
    }
  }
  if (!a.ok()) return real_value<R>(kNaN);
  std::vector<double> v = values(x, n);
  std::sort(v.begin(), v.end());
  if (v.size() < 3 || v.size() > 5000 || v.front() == v.back()) {
    call.report_once(JIXNUM_ERR_FATAL, kTooFew,
                     "Shapiro and Wilk's test needs 3 to 5000 observations, not all equal.");
    return real_value<R>(kNaN);
  }
  double w = 0, pw = 0;
  shapiro_wilk(v, w, pw);
  const double m = mean_of(v), s = std::sqrt(var_of(v, m)), nn = static_cast<double>(v.size());
  if (lil) {
    double d = 0;
    for (size_t i = 0; i < v.size(); ++i) {
      const double F = gsl_cdf_ugaussian_P((v[i] - m) / s);
      d = std::max({d, static_cast<double>(i + 1) / nn - F, F - static_cast<double>(i) / nn});
    }
    double dd = d, an = nn;
    if (an > 100) dd *= std::pow(an / 100, 0.49), an = 100;
    const double p = std::exp(-7.01256 * dd * dd * (an + 2.78019) + 2.99587 * dd * std::sqrt(an + 2.78019) -
                              0.122119 + 0.974598 / std::sqrt(an) + 1.67997 / an);
    lil[0] = static_cast<R>(d), lil[1] = static_cast<R>(std::min(1.0, p));
  }
  if (chi) {
    const int64_t k = std::max<int64_t>(3, std::llround(2 * std::pow(nn, 0.4)));
    std::vector<double> o(static_cast<size_t>(k), 0);
    for (double vi : v) {
      const double u = gsl_cdf_ugaussian_P((vi - m) / s);
      ++o[std::min(static_cast<size_t>(k - 1), static_cast<size_t>(std::floor(u * static_cast<double>(k))))];
    }
    double st = 0;
    const double e = nn / static_cast<double>(k);
    for (double c : o) st += (c - e) * (c - e) / e;
    const double df = static_cast<double>(k - 3);
    chi[0] = static_cast<R>(st), chi[1] = static_cast<R>(df),
    chi[2] = static_cast<R>(df > 0 ? gsl_cdf_chisq_Q(st, df) : kNaN);
  }
  return real_value<R>(pw);
}

}  // namespace

extern "C" jixnum_value imsls_20208(const jixnum_list *l) { return chisq_export<float>(l, "imsls_20208"); }
extern "C" jixnum_value imsls_20209(const jixnum_list *l) { return chisq_export<double>(l, "imsls_20209"); }
extern "C" jixnum_value imsls_20134(const jixnum_list *l) { return norm1_export<float>(l, "imsls_20134"); }
extern "C" jixnum_value imsls_20135(const jixnum_list *l) { return norm1_export<double>(l, "imsls_20135"); }
extern "C" jixnum_value imsls_20136(const jixnum_list *l) { return norm2_export<float>(l, "imsls_20136"); }
extern "C" jixnum_value imsls_20137(const jixnum_list *l) { return norm2_export<double>(l, "imsls_20137"); }
extern "C" jixnum_value imsls_20096(const jixnum_list *l) { return contingency_export<float>(l, "imsls_20096"); }
extern "C" jixnum_value imsls_20097(const jixnum_list *l) { return contingency_export<double>(l, "imsls_20097"); }
extern "C" jixnum_value imsls_20098(const jixnum_list *l) { return sign_export<float>(l, "imsls_20098"); }
extern "C" jixnum_value imsls_20099(const jixnum_list *l) { return sign_export<double>(l, "imsls_20099"); }
extern "C" jixnum_value imsls_20082(const jixnum_list *l) { return ranksum_export<float>(l, "imsls_20082"); }
extern "C" jixnum_value imsls_20083(const jixnum_list *l) { return ranksum_export<double>(l, "imsls_20083"); }
extern "C" jixnum_value imsls_20336(const jixnum_list *l) { return signedrank_export<float>(l, "imsls_20336"); }
extern "C" jixnum_value imsls_20337(const jixnum_list *l) { return signedrank_export<double>(l, "imsls_20337"); }
extern "C" jixnum_value imsls_20124(const jixnum_list *l) { return normality_export<float>(l, "imsls_20124"); }
extern "C" jixnum_value imsls_20125(const jixnum_list *l) { return normality_export<double>(l, "imsls_20125"); }
