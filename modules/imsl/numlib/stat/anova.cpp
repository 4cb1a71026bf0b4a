// Analysis of variance, multiple comparisons and categorical generalized
// linear models of the statistics library.
//
// R is FLOAT in the single exports and DOUBLE in the double ones; all
// arithmetic is done in double. INT arrays are LONG64. Tables are in row
// order. Confidence levels are in percent. "p" is an upper-tail p-value.
//
//   export                   fixed words               options
//   imsls_20092, 20093       INT k groups, PTR n       18000 PTR (R, 1) the confidence of the
//   (one-way analysis of     (INT, k) group sizes,           intervals (default 95)
//   variance)                PTR y (R, sum n) the      10090 PTR (R, 15) out: the table: df
//                            responses group after           among groups, within, total; sums
//                            group; NaN responses are        of squares in the same order; mean
//                            left out                        squares among and within; F; p;
//                                                            R^2 and adjusted R^2 (percent);
//                                                            the root mean square error; the
//                                                            grand mean; the coefficient of
//                                                            variation (percent)
//                                                      16059 PTR (R, k) out: the group means
//                                                      16058 PTR (R, k) out: the group standard
//                                                            deviations
//                                                      12100 PTR (R, 5 * k(k-1)/2) out: Tukey-
//                                                            Kramer intervals, one row per pair
//                                                            i < j (1-based): i, j, mean i -
//                                                            mean j, lower, upper
//                                                      12120 the same by Bonferroni
//                                                      12140 the same by Scheffe
//                                                      16061 the same by Fisher's LSD
//                                                      14440 PTR (R, 1) out: responses left out
//                                                      16057 PTR (R, k) out: the responses used
//                                                            per group
//                            -> R p of the F test. Fewer than k + 1 responses or a group
//                            without any: fatal 11072.
//   imsls_20094, 20095       INT s subscripts, PTR     13210 INT m: the m highest orders of
//   (balanced factorial)     levels (INT, s), PTR y          interaction are pooled into the
//                            (R, prod levels) the            error (default 0)
//                            responses, the last       15620 no replicate subscript: all s
//                            subscript running               subscripts are factors (the error
//                            fastest                         is then the pooled interactions)
//                                                      13980 the error is the replicates alone:
//                                                            pooled effects are left out
//                                                      10090 PTR (R, 15) out: the table as for
//                                                            the one-way export, the model
//                                                            (all effects not pooled) in place
//                                                            of the groups
//                                                      13130 PTR (R, e x 4) out: each effect not
//                                                            pooled: df, sum of squares, F, p;
//                                                            effects by order, then in
//                                                            lexicographic order of factors (A,
//                                                            B, C, AB, AC, BC, ABC)
//                                                      14980 PTR out: the grand mean, then each
//                                                            effect's cell means in the same
//                                                            order (last factor fastest)
//                            -> R p of the model's F test. Without replicates the error needs
//                            m >= 1; no error degrees of freedom: fatal 11219.
//   imsls_20306, 20307       INT f factors, INT kind   10090 PTR (R, 15) out: the table as for
//   (nested, balanced)       (1: balanced, other             the one-way export, the top
//                            kinds fatal 109), PTR           factor with everything nested in
//                            levels (INT, f + 1): the        it as the model
//                            levels of each factor     15320 PTR (R, (f + 1) x 5) out: each
//                            within the one above,           factor, then the error: df, sum of
//                            the replicates last,            squares, mean square, F (against
//                            PTR y (R, prod levels),         the level below), p
//                            10860 DBL confidence      11360 PTR (R, (f + 1) x 4) out: the
//                                                            variance components: estimate,
//                                                            percent of their sum, the
//                                                            interval (the error's by chi^2,
//                                                            the others by Satterthwaite's
//                                                            degrees of freedom; negative
//                                                            estimates give NaN limits)
//                                                      30034 PTR out: the grand mean, then the
//                                                            means of every node of factors
//                                                            1..f in order
//                            -> R p of the top factor's F test. Fewer than 2 replicates:
//                            fatal 11219.
//   imsls_20302, 20303       INT f factors, PTR random (INT, f: 1 random, 0 fixed), PTR
//   (balanced complete       levels (INT, f), INT e effects, PTR nfef (INT, e: factors of
//   design, mixed model)     each effect), INT N, PTR indef (INT, sum nfef: their 1-based
//                            factor numbers, increasing within an effect), PTR y (R, N =
//                            prod levels, the last factor fastest), 10860 DBL confidence.
//                            The error is what the model leaves.
//                                                      20100 PTR (R, (e + 1) x (e + 1)) out:
//                                                            the expected mean squares: row i
//                                                            the coefficients of the variance
//                                                            components of the effects and the
//                                                            error (fixed effects: of their
//                                                            quadratic form)
//                                                      10090, 15320, 11360 as for the nested
//                                                            export, one row per effect and the
//                                                            error; F of each effect against
//                                                            the mean square with its expected
//                                                            value under the hypothesis
//                                                            (Satterthwaite's df when a
//                                                            combination is needed)
//                                                            (components of fixed effects: the
//                                                            estimate only, NaN percent and
//                                                            limits)
//                                                      30034 PTR out: the grand mean, then the
//                                                            cell means of each effect
//                            -> R p of the model's F test. A model with no error degrees of
//                            freedom: fatal 11219.
//   imsls_20100, 20101       INT k means, PTR means    14280 PTR (INT, 6 x k) out: row 0 the
//   (multiple comparisons)   (R, k), INT df, R the           group numbers (1-based) in
//                            variance of a mean (the         increasing order of their means;
//                            error mean square over          rows 1-5 for Student-Newman-Keuls,
//                            the common group size)          Duncan, Tukey, Bonferroni and
//                                                            Scheffe: for the i-th smallest
//                                                            mean, the rank (1-based) of the
//                                                            largest mean in one homogeneous
//                                                            set with it
//                                                      10070 DBL the level of significance
//                                                            (default 0.05)
//                            -> NONE.
//   imsls_20076, 20077       INT model (0 Poisson,     20130 INT the column of binomial trials
//   (categorical GLM)        log link; 1, 2, 3               (default: each trial binary)
//                            binomial with the logit,  20120 INT the column of an offset added
//                            probit and complementary        to the linear predictor
//                            log-log links), INT n     20150 INT the response column (default:
//                            observations, INT c             the last)
//                            class variables, INT v    11380 PTR (R, 1) the convergence
//                            continuous ones, PTR x          tolerance on the deviance
//                            (R, n x ldx), 15470 INT         (default 1e-10, relative)
//                            ldx the columns of x      12970 INT iteration limit (default 50)
//                                                      13350 no intercept
//                                                      20200 INT e, PTR (INT, e) variables of
//                                                            each effect, PTR (INT) their
//                                                            0-based variable numbers (class
//                                                            variables first): the model's
//                                                            effects (default: each variable)
//                                                      20210 INT c, PTR (INT, c) class columns
//                                                            (0-based; default 0..c-1)
//                                                      20230 INT v, PTR (INT, v) continuous
//                                                            columns (default c..c+v-1)
//                                                      20240 PTR (INT, 1) the number of
//                                                            starting values (0: none), PTR
//                                                            (R) them
//                                                      20260 PTR (R, p x 4) out: estimate,
//                                                            standard error, z, two-sided p
//                                                      20290 PTR (R, 1) out: the log-likelihood
//                                                      20300 PTR (R, p x p) out: covariance
//                                                      13130 PTR (R, p) out: design column
//                                                            means
//                                                      20330 PTR (R, n x 3) out: fitted mean,
//                                                            raw and Pearson residual
//                                                      12690 PTR (INT, 1) out: iterations
//                                                      20370 PTR (R, 2) out: deviance, its df
//                                                      20400 PTR (INT, n) out: 1 for rows left
//                                                            out (a NaN in a used column)
//                            -> INT p, the number of estimated coefficients. Class levels are
//                            the distinct values of the column in increasing order, coded
//                            by indicators of all levels but the last; an interaction is
//                            the product of its variables' codings (first variable slowest).
//                            No convergence within the limit: fatal 11200; a singular
//                            information matrix: fatal 11206.
#include <gsl/gsl_cdf.h>
#include <gsl/gsl_integration.h>
#include <gsl/gsl_randist.h>
#include <gsl/gsl_sf_gamma.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numeric>
#include <vector>

#include "numlib_common.hpp"
#include "real_option.hpp"
#include "stat_export.hpp"

using namespace jixnum;

namespace {

constexpr int64_t kNoErrorDf = 11219;   // STAT_NO_DEG_FREEDOM
constexpr int64_t kSingular = 11206;    // STAT_COV_IS_SINGULAR
constexpr int64_t kNoConverge = 11200;  // STAT_TOO_MANY_ITERATIONS

double f_upper(double f, double d1, double d2) {
  if (!(d1 > 0) || !(d2 > 0) || std::isnan(f)) return kNaN;
  return gsl_cdf_fdist_Q(f, d1, d2);
}

// ---- the studentized range distribution ----

// Fixed Gauss-Legendre rules over equal pieces of [a, b].
class Legendre {
 public:
  Legendre() : t_(gsl_integration_glfixed_table_alloc(20)) {}
  ~Legendre() { gsl_integration_glfixed_table_free(t_); }
  Legendre(const Legendre &) = delete;
  Legendre &operator=(const Legendre &) = delete;
  template <class F> double integrate(F &&f, double a, double b, int pieces) const {
    double sum = 0;
    const double h = (b - a) / pieces;
    for (int i = 0; i < pieces; ++i) {
      const double lo = a + i * h;
      for (size_t j = 0; j < t_->n; ++j) {
        double x = 0, w = 0;
        gsl_integration_glfixed_point(lo, lo + h, j, &x, &w, t_);
        sum += w * f(x);
      }
    }
    return sum;
  }

 private:
  gsl_integration_glfixed_table *t_;
};

// P(range of k standard normals < w) = k * int phi(z) (Phi(z) - Phi(z - w))^(k-1) dz
double range_normal_cdf(const Legendre &gl, double w, int k) {
  if (!(w > 0)) return 0;
  auto f = [w, k](double z) {
    const double d = gsl_cdf_ugaussian_P(z) - gsl_cdf_ugaussian_P(z - w);
    return d > 0 ? gsl_ran_ugaussian_pdf(z) * std::pow(d, k - 1) : 0.0;
  };
  const double v = k * gl.integrate(f, -8.5, 8.5, 8);
  return std::min(1.0, std::max(0.0, v));
}

// P(Q < q) of the studentized range of k means with df degrees of freedom:
// the normal range at q s averaged over s = sqrt(chi^2_df / df).
double range_cdf(const Legendre &gl, double q, int k, double df) {
  if (!(q > 0)) return 0;
  if (df > 1e5) return range_normal_cdf(gl, q, k);
  const double lognorm = (df / 2) * std::log(df) - gsl_sf_lngamma(df / 2) - (df / 2 - 1) * std::log(2.0);
  const double lo = std::sqrt(gsl_cdf_chisq_Pinv(1e-15, df) / df),
               hi = std::sqrt(gsl_cdf_chisq_Qinv(1e-15, df) / df);
  auto f = [&](double s) {
    if (!(s > 0)) return 0.0;
    return std::exp(lognorm + (df - 1) * std::log(s) - df * s * s / 2) * range_normal_cdf(gl, q * s, k);
  };
  return std::min(1.0, std::max(0.0, gl.integrate(f, lo, hi, 6)));
}

// The upper alpha quantile of the studentized range, by bisection refined
// with the secant rule on the cdf.
double range_upper(double alpha, int k, double df) {
  if (k < 2 || !(df > 0) || !(alpha > 0) || !(alpha < 1)) return kNaN;
  const Legendre gl;
  const double target = 1 - alpha;
  double lo = 0, hi = 4;
  while (range_cdf(gl, hi, k, df) < target && hi < 1e6) lo = hi, hi *= 2;
  double flo = -target, fhi = range_cdf(gl, hi, k, df) - target;
  for (int i = 0; i < 100 && hi - lo > 1e-11 * hi; ++i) {
    double m = lo - flo * (hi - lo) / (fhi - flo);
    if (!(m > lo && m < hi) || i % 3 == 2) m = (lo + hi) / 2;
    const double fm = range_cdf(gl, m, k, df) - target;
    if (fm < 0)
      lo = m, flo = fm;
    else
      hi = m, fhi = fm;
  }
  return (lo + hi) / 2;
}

// ---- one-way analysis of variance ----

// The 15-element table from the model and error sums of squares.
std::vector<double> anova_table(double dfm, double dfe, double ssm, double sse, double mean) {
  const double dft = dfm + dfe, sst = ssm + sse;
  const double msm = dfm > 0 ? ssm / dfm : kNaN, mse = dfe > 0 ? sse / dfe : kNaN;
  const double F = msm / mse;
  const double r2 = 100 * ssm / sst, adj = 100 * (1 - (sse / dfe) / (sst / dft));
  const double rmse = std::sqrt(mse);
  return {dfm, dfe, dft, ssm, sse, sst, msm, mse, F, f_upper(F, dfm, dfe), r2, adj, rmse, mean, 100 * rmse / mean};
}

template <class R> jixnum_value oneway_export(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 3, 3);
  const int64_t k = a.integer(0);
  if (a.ok() && (k < 2 || k > 100000))
    a.fail(kInvalidOptionValue, "N_GROUPS = %lld must be at least 2.", static_cast<long long>(k));
  if (!a.ok()) return real_value<R>(kNaN);
  const auto *n = static_cast<const int64_t *>(a.array(1, JIXNUM_T_LONG64, k, "the group sizes"));
  int64_t total = 0;
  for (int64_t i = 0; a.ok() && i < k; ++i) {
    if (n[i] < 0)
      a.fail(kInvalidOptionValue, "N_I(%lld) = %lld must not be negative.", static_cast<long long>(i),
             static_cast<long long>(n[i]));
    total += a.ok() ? n[i] : 0;
  }
  if (!a.ok()) return real_value<R>(kNaN);
  const R *y = static_cast<const R *>(a.array(2, real_code<R>(), total, "the responses"));
  double conf = 95;
  R *table = nullptr, *means_out = nullptr, *sds_out = nullptr, *missing_out = nullptr, *counts_out = nullptr;
  R *intervals[4] = {};
  const int64_t pairs = k * (k - 1) / 2;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 18000: {
        const R *c = option_array<R>(a, 1, "the confidence");
        if (c) conf = static_cast<double>(*c);
        break;
      }
      case 10090: table = option_array<R>(a, 15, "the table"); break;
      case 16059: means_out = option_array<R>(a, k, "the group means"); break;
      case 16058: sds_out = option_array<R>(a, k, "the group standard deviations"); break;
      case 12100: intervals[0] = option_array<R>(a, 5 * pairs, "the Tukey-Kramer intervals"); break;
      case 12120: intervals[1] = option_array<R>(a, 5 * pairs, "the Bonferroni intervals"); break;
      case 12140: intervals[2] = option_array<R>(a, 5 * pairs, "the Scheffe intervals"); break;
      case 16061: intervals[3] = option_array<R>(a, 5 * pairs, "the LSD intervals"); break;
      case 14440: missing_out = option_array<R>(a, 1, "the responses left out"); break;
      case 16057: counts_out = option_array<R>(a, k, "the responses used"); break;
      default: a.unknown_option(code);
    }
  }
  if (a.ok() && !(conf > 0 && conf < 100))
    a.fail(kInvalidOptionValue, "The confidence %g must lie in (0, 100).", conf);
  if (!a.ok()) return real_value<R>(kNaN);
  std::vector<double> sum(k, 0), cnt(k, 0), mean(k, kNaN), sd(k, kNaN);
  int64_t missing = 0, at = 0;
  double grand = 0, used = 0;
  for (int64_t i = 0; i < k; ++i)
    for (int64_t j = 0; j < n[i]; ++j, ++at) {
      const double v = static_cast<double>(y[at]);
      if (std::isnan(v)) {
        ++missing;
        continue;
      }
      sum[i] += v, cnt[i] += 1, grand += v, used += 1;
    }
  put(missing_out, missing);
  put_all(counts_out, cnt);
  bool empty = false;
  for (int64_t i = 0; i < k; ++i) {
    if (cnt[i] > 0) mean[i] = sum[i] / cnt[i];
    empty = empty || cnt[i] == 0;
  }
  grand /= used;
  std::vector<double> ss(k, 0);
  at = 0;
  double sse = 0, ssm = 0;
  for (int64_t i = 0; i < k; ++i)
    for (int64_t j = 0; j < n[i]; ++j, ++at) {
      const double v = static_cast<double>(y[at]);
      if (!std::isnan(v)) ss[i] += (v - mean[i]) * (v - mean[i]);
    }
  for (int64_t i = 0; i < k; ++i) {
    if (cnt[i] > 1) sd[i] = std::sqrt(ss[i] / (cnt[i] - 1));
    sse += ss[i];
    if (cnt[i] > 0) ssm += cnt[i] * (mean[i] - grand) * (mean[i] - grand);
  }
  put_all(means_out, mean);
  put_all(sds_out, sd);
  const double dfm = static_cast<double>(k - 1), dfe = used - static_cast<double>(k);
  if (empty || !(dfe > 0)) {
    call.report_once(JIXNUM_ERR_FATAL, kTooFew,
                     "Every group needs a response and the error at least one degree of freedom.");
    return real_value<R>(kNaN);
  }
  const std::vector<double> t = anova_table(dfm, dfe, ssm, sse, grand);
  put_all(table, t);
  const double mse = t[7], alpha = 1 - conf / 100;
  // the critical value of each method, computed only for the intervals
  // asked for (the studentized range quantile is a root search over a
  // double quadrature)
  const auto critical = [&](int m) {
    switch (m) {
      case 0: return range_upper(alpha, static_cast<int>(k), dfe) / std::sqrt(2.0);
      case 1: return gsl_cdf_tdist_Qinv(alpha / (2 * static_cast<double>(pairs)), dfe);
      case 2: return std::sqrt(dfm * gsl_cdf_fdist_Qinv(alpha, dfm, dfe));
      default: return gsl_cdf_tdist_Qinv(alpha / 2, dfe);
    }
  };
  for (int m = 0; m < 4; ++m) {
    if (!intervals[m]) continue;
    const double crit = critical(m);
    if (m == 0 && crit != crit) continue;
    R *row = intervals[m];
    for (int64_t i = 0; i < k; ++i)
      for (int64_t j = i + 1; j < k; ++j, row += 5) {
        const double d = mean[i] - mean[j], h = crit * std::sqrt(mse * (1 / cnt[i] + 1 / cnt[j]));
        row[0] = static_cast<R>(i + 1), row[1] = static_cast<R>(j + 1), row[2] = static_cast<R>(d);
        row[3] = static_cast<R>(d - h), row[4] = static_cast<R>(d + h);
      }
  }
  return real_value<R>(t[9]);
}

// ---- multiple comparisons ----

template <class R> jixnum_value multicomp_export(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 4, 4);
  const int64_t k = a.integer(0);
  const int64_t df = a.integer(2);
  const double var = a.real(3, std::is_same_v<R, float>);
  if (a.ok() && (k < 2 || k > 100000))
    a.fail(kInvalidOptionValue, "N_GROUPS = %lld must be at least 2.", static_cast<long long>(k));
  if (a.ok() && df < 1) a.fail(kInvalidOptionValue, "DF_ERROR = %lld must be positive.", static_cast<long long>(df));
  if (a.ok() && !(var > 0)) a.fail(kInvalidOptionValue, "The variance of a mean %g must be positive.", var);
  if (!a.ok()) return jixnum_none();
  const R *means = static_cast<const R *>(a.array(1, real_code<R>(), k, "the means"));
  int64_t *out = nullptr;
  double alpha = 0.05;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 14280:
        out = static_cast<int64_t *>(a.array(a.cursor(), JIXNUM_T_LONG64, 6 * k, "the groupings"));
        a.skip(1);
        break;
      case 10070: {
        const jixnum_word *w = a.word(a.cursor());
        a.skip(1);
        if (w && w->kind == JIXNUM_DBL)
          alpha = w->v.d;
        else if (w)
          a.fail(kMajorViolation, "The level of significance must be a double.");
        break;
      }
      default: a.unknown_option(code);
    }
  }
  if (a.ok() && !(alpha > 0 && alpha < 1))
    a.fail(kInvalidOptionValue, "The level of significance %g must lie in (0, 1).", alpha);
  if (!a.ok() || !out) return jixnum_none();
  std::vector<int64_t> order(k);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int64_t x, int64_t y) { return means[x] < means[y]; });
  std::vector<double> m(k);
  for (int64_t i = 0; i < k; ++i) m[i] = static_cast<double>(means[order[i]]), out[i] = order[i] + 1;
  const double se = std::sqrt(var), d = static_cast<double>(df);
  const int64_t pairs = k * (k - 1) / 2;
  const int kk = static_cast<int>(k);
  for (int method = 0; method < 5; ++method) {
    // the critical range of p adjacent means
    std::vector<double> crit(k + 1, 0);
    for (int p = 2; p <= kk; ++p) {
      switch (method) {
        case 0: crit[p] = range_upper(alpha, p, d); break;
        case 1: crit[p] = range_upper(1 - std::pow(1 - alpha, p - 1), p, d); break;
        case 2: crit[p] = p == 2 ? range_upper(alpha, kk, d) : crit[2]; break;
        case 3:
          crit[p] = p == 2 ? std::sqrt(2.0) * gsl_cdf_tdist_Qinv(alpha / (2 * static_cast<double>(pairs)), d)
                           : crit[2];
          break;
        default:
          crit[p] = p == 2 ? std::sqrt(2 * (k - 1) * gsl_cdf_fdist_Qinv(alpha, static_cast<double>(k - 1), d))
                           : crit[2];
      }
    }
    // step down: a range inside one found homogeneous is homogeneous
    std::vector<int64_t> end(k);
    for (int64_t i = 0; i < k; ++i) end[i] = i;
    std::vector<std::vector<char>> same(k, std::vector<char>(k, 0));
    for (int64_t p = k; p >= 2; --p)
      for (int64_t i = 0; i + p - 1 < k; ++i) {
        const int64_t j = i + p - 1;
        bool inside = false;
        for (int64_t a0 = 0; a0 <= i && !inside; ++a0)
          for (int64_t b0 = j; b0 < k && !inside; ++b0)
            if ((a0 != i || b0 != j) && same[a0][b0]) inside = true;
        if (inside || m[j] - m[i] <= crit[p] * se) {
          same[i][j] = 1;
          end[i] = std::max(end[i], j);
        }
      }
    for (int64_t i = 0; i < k; ++i) out[(method + 1) * k + i] = end[i] + 1;
  }
  return jixnum_none();
}

// ---- balanced factorial ----

// Means over the factors in mask of a balanced table (factor 0 slowest):
// the marginal table of the factors in mask, the others averaged.
std::vector<double> margin(const std::vector<double> &y, const std::vector<int64_t> &lev, unsigned mask) {
  const int f = static_cast<int>(lev.size());
  int64_t cells = 1;
  for (int i = 0; i < f; ++i)
    if (mask >> i & 1) cells *= lev[i];
  std::vector<double> out(cells, 0);
  const double per = static_cast<double>(y.size()) / static_cast<double>(cells);
  std::vector<int64_t> idx(f, 0);
  for (size_t c = 0; c < y.size(); ++c) {
    int64_t at = 0;
    for (int i = 0; i < f; ++i)
      if (mask >> i & 1) at = at * lev[i] + idx[i];
    out[at] += y[c];
    for (int i = f - 1; i >= 0; --i) {
      if (++idx[i] < lev[i]) break;
      idx[i] = 0;
    }
  }
  for (double &v : out) v /= per;
  return out;
}

// The sum of squares of the effect of the factors in mask (over all cells):
// the inclusion-exclusion of the margins of its subsets.
double effect_ss(const std::vector<double> &y, const std::vector<int64_t> &lev, unsigned mask) {
  const int f = static_cast<int>(lev.size());
  std::vector<double> eff(y.size(), 0);
  for (unsigned sub = mask;; sub = (sub - 1) & mask) {
    const std::vector<double> mg = margin(y, lev, sub);
    const double sign = (__builtin_popcount(mask) - __builtin_popcount(sub)) % 2 ? -1 : 1;
    std::vector<int64_t> idx(f, 0);
    for (size_t c = 0; c < y.size(); ++c) {
      int64_t at = 0;
      for (int i = 0; i < f; ++i)
        if (sub >> i & 1) at = at * lev[i] + idx[i];
      eff[c] += sign * mg[at];
      for (int i = f - 1; i >= 0; --i) {
        if (++idx[i] < lev[i]) break;
        idx[i] = 0;
      }
    }
    if (sub == 0) break;
  }
  double s = 0;
  for (double e : eff) s += e * e;
  return s;
}

double effect_df(const std::vector<int64_t> &lev, unsigned mask) {
  double d = 1;
  for (size_t i = 0; i < lev.size(); ++i)
    if (mask >> i & 1) d *= static_cast<double>(lev[i] - 1);
  return d;
}

// Effects of f factors by order, then lexicographically.
std::vector<unsigned> effect_order(int f) {
  std::vector<unsigned> e;
  for (unsigned m = 1; m < (1u << f); ++m) e.push_back(m);
  auto lex = [](unsigned m) {
    std::vector<int> v;
    for (int i = 0; i < 32; ++i)
      if (m >> i & 1) v.push_back(i);
    return v;
  };
  std::stable_sort(e.begin(), e.end(), [&](unsigned x, unsigned y) {
    const int px = __builtin_popcount(x), py = __builtin_popcount(y);
    return px != py ? px < py : lex(x) < lex(y);
  });
  return e;
}

template <class R> jixnum_value factorial_export(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 3, 3);
  const int64_t s = a.integer(0);
  if (a.ok() && (s < 2 || s > 16))
    a.fail(kInvalidOptionValue, "N_SUBSCRIPTS = %lld must lie in 2..16.", static_cast<long long>(s));
  if (!a.ok()) return real_value<R>(kNaN);
  const auto *lv = static_cast<const int64_t *>(a.array(1, JIXNUM_T_LONG64, s, "the levels"));
  int64_t total = 1;
  for (int64_t i = 0; a.ok() && i < s; ++i) {
    if (lv[i] < 1 || lv[i] > 1000000 || total > (int64_t{1} << 40) / lv[i])
      a.fail(kInvalidOptionValue, "N_LEVELS(%lld) = %lld is out of range.", static_cast<long long>(i),
             static_cast<long long>(lv[i]));
    else
      total *= lv[i];
  }
  if (!a.ok()) return real_value<R>(kNaN);
  const R *y = static_cast<const R *>(a.array(2, real_code<R>(), total, "the responses"));
  int64_t npool = 0;
  bool no_reps = false, pure = false;
  R *table = nullptr, *effects_out = nullptr, *means_out = nullptr;
  int64_t eff_at = -1, means_at = -1;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 13210: npool = a.integer(a.cursor()), a.skip(1); break;
      case 15620: no_reps = true; break;
      case 13980: pure = true; break;
      case 10090: table = option_array<R>(a, 15, "the table"); break;
      case 13130: eff_at = a.cursor(), a.skip(1); break;
      case 14980: means_at = a.cursor(), a.skip(1); break;
      default: a.unknown_option(code);
    }
  }
  const int f = static_cast<int>(no_reps ? s : s - 1);
  if (a.ok() && (npool < 0 || npool > f))
    a.fail(kInvalidOptionValue, "N_POOLED = %lld must lie in 0..%d.", static_cast<long long>(npool), f);
  if (a.ok() && f < 1) a.fail(kInvalidOptionValue, "The design needs a factor.");
  if (!a.ok()) return real_value<R>(kNaN);
  std::vector<int64_t> lev(lv, lv + f);
  const int64_t reps = no_reps ? 1 : lv[s - 1];
  std::vector<unsigned> effects = effect_order(f), kept;
  for (unsigned e : effects)
    if (__builtin_popcount(e) <= f - npool) kept.push_back(e);
  int64_t nmeans = 1;
  for (unsigned e : kept) {
    int64_t c = 1;
    for (int i = 0; i < f; ++i)
      if (e >> i & 1) c *= lev[i];
    nmeans += c;
  }
  if (eff_at >= 0)
    effects_out =
        static_cast<R *>(a.array(eff_at, real_code<R>(), 4 * static_cast<int64_t>(kept.size()), "the effects"));
  if (means_at >= 0) means_out = static_cast<R *>(a.array(means_at, real_code<R>(), nmeans, "the means"));
  if (!a.ok()) return real_value<R>(kNaN);
  // cell means (over replicates) and the pure error
  const int64_t cells = total / reps;
  std::vector<double> cell(cells, 0);
  double pure_ss = 0, grand = 0;
  for (int64_t c = 0; c < cells; ++c) {
    double m = 0;
    for (int64_t r = 0; r < reps; ++r) m += static_cast<double>(y[c * reps + r]);
    m /= static_cast<double>(reps);
    cell[c] = m, grand += m;
    for (int64_t r = 0; r < reps; ++r)
      pure_ss += (static_cast<double>(y[c * reps + r]) - m) * (static_cast<double>(y[c * reps + r]) - m);
  }
  grand /= static_cast<double>(cells);
  const double r = static_cast<double>(reps);
  double sse = pure_ss, dfe = static_cast<double>(cells) * (r - 1);
  if (!pure)
    for (unsigned e : effects)
      if (__builtin_popcount(e) > f - npool) sse += r * effect_ss(cell, lev, e), dfe += effect_df(lev, e);
  if (!(dfe > 0) || std::isnan(sse)) {
    call.report_once(JIXNUM_ERR_FATAL, kNoErrorDf,
                     "The error has no degrees of freedom: pool interactions or give replicates.");
    return real_value<R>(kNaN);
  }
  const double mse = sse / dfe;
  double ssm = 0, dfm = 0;
  std::vector<double> eff_rows;
  for (unsigned e : kept) {
    const double ss = r * effect_ss(cell, lev, e), d = effect_df(lev, e);
    ssm += ss, dfm += d;
    const double F = ss / d / mse;
    eff_rows.insert(eff_rows.end(), {d, ss, F, f_upper(F, d, dfe)});
  }
  put_all(effects_out, eff_rows);
  if (means_out) {
    std::vector<double> mv{grand};
    for (unsigned e : kept) {
      const std::vector<double> mg = margin(cell, lev, e);
      mv.insert(mv.end(), mg.begin(), mg.end());
    }
    put_all(means_out, mv);
  }
  const std::vector<double> t = anova_table(dfm, dfe, ssm, sse, grand);
  put_all(table, t);
  return real_value<R>(t[9]);
}


// ---- nested designs ----

template <class R> jixnum_value nested_export(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 6, 6);
  const int64_t f = a.integer(0), kind = a.integer(1);
  if (a.ok() && (f < 1 || f > 16))
    a.fail(kInvalidOptionValue, "N_FACTORS = %lld must lie in 1..16.", static_cast<long long>(f));
  if (a.ok() && kind != 1)
    a.fail(kInvalidOptionValue, "Only balanced nested designs (kind 1) are available, not %lld.",
           static_cast<long long>(kind));
  if (a.ok() && a.integer(4) != 10860) a.fail(kMajorViolation, "Word 5 must be the code 10860 of the confidence.");
  const double conf = a.real(5, false);
  if (a.ok() && !(conf > 0 && conf < 100))
    a.fail(kInvalidOptionValue, "The confidence %g must lie in (0, 100).", conf);
  if (!a.ok()) return real_value<R>(kNaN);
  const auto *lv = static_cast<const int64_t *>(a.array(2, JIXNUM_T_LONG64, f + 1, "the levels"));
  int64_t total = 1;
  for (int64_t i = 0; a.ok() && i <= f; ++i) {
    if (lv[i] < 1 || lv[i] > 1000000 || total > (int64_t{1} << 40) / lv[i])
      a.fail(kInvalidOptionValue, "N_LEVELS(%lld) = %lld is out of range.", static_cast<long long>(i),
             static_cast<long long>(lv[i]));
    else
      total *= lv[i];
  }
  if (!a.ok()) return real_value<R>(kNaN);
  const R *y = static_cast<const R *>(a.array(3, real_code<R>(), total, "the responses"));
  // nodes[d]: the number of nodes at depth d (0 the grand mean, f + 1 the observations)
  std::vector<int64_t> nodes(f + 2, 1);
  for (int64_t d = 1; d <= f + 1; ++d) nodes[d] = nodes[d - 1] * lv[d - 1];
  int64_t nmeans = 0;
  for (int64_t d = 0; d <= f; ++d) nmeans += nodes[d];
  R *table = nullptr, *effects = nullptr, *comps = nullptr, *means_out = nullptr;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 10090: table = option_array<R>(a, 15, "the table"); break;
      case 15320: effects = option_array<R>(a, 5 * (f + 1), "the effects"); break;
      case 11360: comps = option_array<R>(a, 4 * (f + 1), "the variance components"); break;
      case 30034: means_out = option_array<R>(a, nmeans, "the means"); break;
      default: a.unknown_option(code);
    }
  }
  if (!a.ok()) return real_value<R>(kNaN);
  if (lv[f] < 2) {
    call.report_once(JIXNUM_ERR_FATAL, kNoErrorDf, "The error needs at least two replicates per cell.");
    return real_value<R>(kNaN);
  }
  // the means of every depth
  std::vector<std::vector<double>> mean(f + 2);
  mean[f + 1].resize(total);
  for (int64_t i = 0; i < total; ++i) mean[f + 1][i] = static_cast<double>(y[i]);
  for (int64_t d = f; d >= 0; --d) {
    mean[d].assign(nodes[d], 0);
    const int64_t per = lv[d];
    for (int64_t i = 0; i < nodes[d + 1]; ++i) mean[d][i / per] += mean[d + 1][i] / static_cast<double>(per);
  }
  std::vector<double> ss(f + 2, 0), df(f + 2, 0), ms(f + 2, 0);
  for (int64_t d = 1; d <= f + 1; ++d) {
    const double weight = static_cast<double>(total / nodes[d]);
    for (int64_t i = 0; i < nodes[d]; ++i) {
      const double e = mean[d][i] - mean[d - 1][i / lv[d - 1]];
      ss[d] += weight * e * e;
    }
    df[d] = static_cast<double>(nodes[d - 1] * (lv[d - 1] - 1));
    ms[d] = ss[d] / df[d];
  }
  const double alpha = 1 - conf / 100;
  std::vector<double> eff, comp, est(f + 2, 0);
  double ssm = 0, dfm = 0, sum_pos = 0;
  for (int64_t d = 1; d <= f + 1; ++d) {
    const bool err = d == f + 1;
    const double F = err ? kNaN : ms[d] / ms[d + 1];
    eff.insert(eff.end(), {df[d], ss[d], ms[d], F, err ? kNaN : f_upper(F, df[d], df[d + 1])});
    if (!err) ssm += ss[d], dfm += df[d];
    est[d] = err ? ms[d] : (ms[d] - ms[d + 1]) / static_cast<double>(total / nodes[d]);
    sum_pos += std::max(0.0, est[d]);
  }
  for (int64_t d = 1; d <= f + 1; ++d) {
    const bool err = d == f + 1;
    double lo = kNaN, hi = kNaN;
    const double nu =
        err ? df[d] : std::pow(ms[d] - ms[d + 1], 2) / (ms[d] * ms[d] / df[d] + ms[d + 1] * ms[d + 1] / df[d + 1]);
    if (est[d] > 0 && nu > 0) {
      lo = nu * est[d] / gsl_cdf_chisq_Qinv(alpha / 2, nu);
      hi = nu * est[d] / gsl_cdf_chisq_Pinv(alpha / 2, nu);
    }
    comp.insert(comp.end(), {est[d], sum_pos > 0 ? 100 * std::max(0.0, est[d]) / sum_pos : kNaN, lo, hi});
  }
  put_all(effects, eff);
  put_all(comps, comp);
  if (means_out) {
    std::vector<double> mv;
    for (int64_t d = 0; d <= f; ++d) mv.insert(mv.end(), mean[d].begin(), mean[d].end());
    put_all(means_out, mv);
  }
  put_all(table, anova_table(dfm, df[f + 1], ssm, ss[f + 1], mean[0][0]));
  return real_value<R>(eff[4]);
}


// ---- balanced complete designs with fixed and random factors ----

// Satterthwaite's degrees of freedom of the combination sum g_i ms_i.
double satterthwaite(const std::vector<double> &g, const std::vector<double> &ms, const std::vector<double> &df) {
  double num = 0, den = 0;
  for (size_t i = 0; i < g.size(); ++i) {
    if (g[i] == 0) continue;
    num += g[i] * ms[i];
    den += (g[i] * ms[i]) * (g[i] * ms[i]) / df[i];
  }
  return den > 0 ? num * num / den : kNaN;
}

template <class R> jixnum_value balanced_export(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 10, 10);
  const int64_t f = a.integer(0);
  if (a.ok() && (f < 1 || f > 16))
    a.fail(kInvalidOptionValue, "N_FACTORS = %lld must lie in 1..16.", static_cast<long long>(f));
  if (!a.ok()) return real_value<R>(kNaN);
  const auto *random = static_cast<const int64_t *>(a.array(1, JIXNUM_T_LONG64, f, "the random-factor flags"));
  const auto *lv = static_cast<const int64_t *>(a.array(2, JIXNUM_T_LONG64, f, "the levels"));
  const int64_t e = a.integer(3);
  if (a.ok() && (e < 1 || e >= (int64_t{1} << f)))
    a.fail(kInvalidOptionValue, "N_MODEL_EFFECTS = %lld is out of range.", static_cast<long long>(e));
  if (!a.ok()) return real_value<R>(kNaN);
  const auto *nfef = static_cast<const int64_t *>(a.array(4, JIXNUM_T_LONG64, e, "the factors of each effect"));
  const int64_t N = a.integer(5);
  int64_t total = 1, nind = 0;
  for (int64_t i = 0; a.ok() && i < f; ++i) {
    if (lv[i] < 2 || lv[i] > 1000000 || total > (int64_t{1} << 40) / lv[i])
      a.fail(kInvalidOptionValue, "N_LEVELS(%lld) = %lld is out of range.", static_cast<long long>(i),
             static_cast<long long>(lv[i]));
    else
      total *= lv[i];
  }
  for (int64_t i = 0; a.ok() && i < e; ++i) {
    if (nfef[i] < 1 || nfef[i] > f)
      a.fail(kInvalidOptionValue, "Effect %lld has %lld factors.", static_cast<long long>(i),
             static_cast<long long>(nfef[i]));
    nind += a.ok() ? nfef[i] : 0;
  }
  if (a.ok() && N != total)
    a.fail(kInvalidOptionValue, "N = %lld is not the %lld cells of the design.", static_cast<long long>(N),
           static_cast<long long>(total));
  if (!a.ok()) return real_value<R>(kNaN);
  const auto *indef = static_cast<const int64_t *>(a.array(6, JIXNUM_T_LONG64, nind, "the factors of the effects"));
  const R *y = static_cast<const R *>(a.array(7, real_code<R>(), N, "the responses"));
  if (a.ok() && a.integer(8) != 10860) a.fail(kMajorViolation, "Word 9 must be the code 10860 of the confidence.");
  const double conf = a.real(9, false);
  if (a.ok() && !(conf > 0 && conf < 100))
    a.fail(kInvalidOptionValue, "The confidence %g must lie in (0, 100).", conf);
  if (!a.ok()) return real_value<R>(kNaN);
  // the effects as factor masks
  std::vector<unsigned> eff(e, 0);
  for (int64_t i = 0, k = 0; i < e && a.ok(); ++i) {
    for (int64_t j = 0; j < nfef[i]; ++j, ++k) {
      const int64_t fac = indef[k];
      if (fac < 1 || fac > f || (eff[i] >> (fac - 1) & 1)) {
        a.fail(kInvalidOptionValue, "Effect %lld names factor %lld.", static_cast<long long>(i),
               static_cast<long long>(fac));
        break;
      }
      eff[i] |= 1u << (fac - 1);
    }
    for (int64_t j = 0; j < i && a.ok(); ++j)
      if (eff[j] == eff[i])
        a.fail(kInvalidOptionValue, "Effect %lld repeats effect %lld.", static_cast<long long>(i),
               static_cast<long long>(j));
  }
  std::vector<int64_t> lev(lv, lv + f);
  int64_t nmeans = 1;
  for (unsigned m : eff) {
    int64_t c = 1;
    for (int64_t i = 0; i < f; ++i)
      if (m >> i & 1) c *= lev[i];
    nmeans += c;
  }
  const int64_t rows = e + 1;
  R *ems_out = nullptr, *table = nullptr, *effects = nullptr, *comps = nullptr, *means_out = nullptr;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 20100: ems_out = option_array<R>(a, rows * rows, "the expected mean squares"); break;
      case 10090: table = option_array<R>(a, 15, "the table"); break;
      case 15320: effects = option_array<R>(a, 5 * rows, "the effects"); break;
      case 11360: comps = option_array<R>(a, 4 * rows, "the variance components"); break;
      case 30034: means_out = option_array<R>(a, nmeans, "the means"); break;
      default: a.unknown_option(code);
    }
  }
  if (!a.ok()) return real_value<R>(kNaN);
  const std::vector<double> cell(y, y + N);
  double grand = 0;
  for (double v : cell) grand += v;
  grand /= static_cast<double>(N);
  double sst = 0;
  for (double v : cell) sst += (v - grand) * (v - grand);
  std::vector<double> ss(rows), df(rows), ms(rows);
  double ssm = 0, dfm = 0;
  for (int64_t i = 0; i < e; ++i) {
    ss[i] = effect_ss(cell, lev, eff[i]), df[i] = effect_df(lev, eff[i]);
    ssm += ss[i], dfm += df[i];
  }
  df[e] = static_cast<double>(N - 1) - dfm, ss[e] = std::max(0.0, sst - ssm);
  if (!(df[e] > 0)) {
    call.report_once(JIXNUM_ERR_FATAL, kNoErrorDf, "The model leaves the error no degrees of freedom.");
    return real_value<R>(kNaN);
  }
  for (int64_t i = 0; i < rows; ++i) ms[i] = ss[i] / df[i];
  // expected mean squares: effect T enters the one of S when T contains S
  // and the factors of T outside S are all random
  auto is_random = [&](unsigned m) {
    for (int64_t i = 0; i < f; ++i)
      if ((m >> i & 1) && random[i]) return true;
    return false;
  };
  std::vector<double> ems(rows * rows, 0);
  for (int64_t i = 0; i < e; ++i) {
    for (int64_t j = 0; j < e; ++j) {
      const unsigned S = eff[i], T = eff[j];
      if ((T & S) != S) continue;
      bool enters = T == S;
      if (!enters) {
        enters = true;
        for (int64_t b = 0; b < f; ++b)
          if (((T & ~S) >> b & 1) && !random[b]) enters = false;
      }
      if (!enters) continue;
      int64_t c = 1;
      for (int64_t b = 0; b < f; ++b)
        if (T >> b & 1) c *= lev[b];
      ems[i * rows + j] = static_cast<double>(N / c);
    }
    ems[i * rows + e] = 1;
  }
  ems[e * rows + e] = 1;
  // each component as a combination of mean squares: solve the triangular
  // system from the largest effects down (a superset has more factors)
  std::vector<int64_t> order(e);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](int64_t x, int64_t z) { return __builtin_popcount(eff[x]) > __builtin_popcount(eff[z]); });
  std::vector<std::vector<double>> comb(rows, std::vector<double>(rows, 0));
  comb[e][e] = 1;
  for (int64_t i : order) {
    std::vector<double> g(rows, 0);
    g[i] = 1;
    for (int64_t j = 0; j < rows; ++j) {
      if (j == i || ems[i * rows + j] == 0) continue;
      for (int64_t v = 0; v < rows; ++v) g[v] -= ems[i * rows + j] * comb[j][v];
    }
    for (double &v : g) v /= ems[i * rows + i];
    comb[i] = g;
  }
  const double alpha = 1 - conf / 100;
  std::vector<double> eff_rows, comp_rows, est(rows);
  double pos = 0;
  for (int64_t i = 0; i < rows; ++i) {
    double v = 0;
    for (int64_t j = 0; j < rows; ++j) v += comb[i][j] * ms[j];
    est[i] = v;
    if (i == e || is_random(eff[i])) pos += std::max(0.0, v);
  }
  for (int64_t i = 0; i < rows; ++i) {
    double F = kNaN, p = kNaN;
    if (i < e) {
      // the denominator: the expected mean square without the effect's own term
      std::vector<double> g(rows, 0);
      for (int64_t j = 0; j < rows; ++j) {
        if (j == i || ems[i * rows + j] == 0) continue;
        for (int64_t v = 0; v < rows; ++v) g[v] += ems[i * rows + j] * comb[j][v];
      }
      double den = 0;
      for (int64_t v = 0; v < rows; ++v) den += g[v] * ms[v];
      F = ms[i] / den;
      p = f_upper(F, df[i], satterthwaite(g, ms, df));
    }
    eff_rows.insert(eff_rows.end(), {df[i], ss[i], ms[i], F, p});
    const bool component = i == e || is_random(eff[i]);
    double lo = kNaN, hi = kNaN;
    const double nu = satterthwaite(comb[i], ms, df);
    if (component && est[i] > 0 && nu > 0)
      lo = nu * est[i] / gsl_cdf_chisq_Qinv(alpha / 2, nu), hi = nu * est[i] / gsl_cdf_chisq_Pinv(alpha / 2, nu);
    comp_rows.insert(comp_rows.end(),
                     {est[i], component && pos > 0 ? 100 * std::max(0.0, est[i]) / pos : kNaN, lo, hi});
  }
  put_all(ems_out, ems);
  put_all(effects, eff_rows);
  put_all(comps, comp_rows);
  if (means_out) {
    std::vector<double> mv{grand};
    for (unsigned m : eff) {
      const std::vector<double> mg = margin(cell, lev, m);
      mv.insert(mv.end(), mg.begin(), mg.end());
    }
    put_all(means_out, mv);
  }
  const std::vector<double> t = anova_table(dfm, df[e], ssm, ss[e], grand);
  put_all(table, t);
  return real_value<R>(t[9]);
}

// ---- categorical generalized linear models ----

// Cholesky factor of the p x p matrix a in place (lower); false when not
// positive definite.
bool cholesky(std::vector<double> &a, int64_t p) {
  for (int64_t j = 0; j < p; ++j) {
    double d = a[j * p + j];
    for (int64_t k = 0; k < j; ++k) d -= a[j * p + k] * a[j * p + k];
    if (!(d > 1e-13 * std::max(1.0, std::fabs(a[j * p + j])))) return false;
    d = std::sqrt(d);
    a[j * p + j] = d;
    for (int64_t i = j + 1; i < p; ++i) {
      double s = a[i * p + j];
      for (int64_t k = 0; k < j; ++k) s -= a[i * p + k] * a[j * p + k];
      a[i * p + j] = s / d;
    }
  }
  return true;
}

void chol_solve(const std::vector<double> &l, int64_t p, std::vector<double> &b) {
  for (int64_t i = 0; i < p; ++i) {
    double s = b[i];
    for (int64_t k = 0; k < i; ++k) s -= l[i * p + k] * b[k];
    b[i] = s / l[i * p + i];
  }
  for (int64_t i = p - 1; i >= 0; --i) {
    double s = b[i];
    for (int64_t k = i + 1; k < p; ++k) s -= l[k * p + i] * b[k];
    b[i] = s / l[i * p + i];
  }
}

struct Link {
  int model;
  // mean of one trial and its derivative at eta
  void eval(double eta, double &pi, double &dpi) const {
    switch (model) {
      case 0: pi = std::exp(eta), dpi = pi; return;
      case 1: pi = 1 / (1 + std::exp(-eta)), dpi = pi * (1 - pi); return;
      case 2: pi = gsl_cdf_ugaussian_P(eta), dpi = gsl_ran_ugaussian_pdf(eta); return;
      default: {
        const double e = std::exp(eta);
        pi = -std::expm1(-e), dpi = std::exp(eta - e);
      }
    }
  }
  double inverse(double pi) const {
    switch (model) {
      case 0: return std::log(pi);
      case 1: return std::log(pi / (1 - pi));
      case 2: return gsl_cdf_ugaussian_Pinv(pi);
      default: return std::log(-std::log1p(-pi));
    }
  }
};

double xlogy(double x, double y) { return x == 0 ? 0 : x * std::log(y); }

template <class R> jixnum_value catglm_export(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 7, 7);
  const jixnum_value none = jixnum_int(0);
  const int64_t model = a.integer(0), n = a.integer(1), nc = a.integer(2), nv = a.integer(3);
  if (a.ok() && a.integer(5) != 15470) a.fail(kMajorViolation, "Word 6 must be the code 15470 of the column count.");
  const int64_t ldx = a.integer(6);
  if (a.ok() && (model < 0 || model > 3))
    a.fail(kInvalidOptionValue, "MODEL = %lld must lie in 0..3.", static_cast<long long>(model));
  if (a.ok() && (n < 1 || n > 0x7fffffff || nc < 0 || nv < 0 || nc + nv > 64 || ldx < 1 || ldx > 100000))
    a.fail(kInvalidOptionValue,
           "The counts N_OBSERVATIONS = %lld, N_CLASS = %lld, N_CONTINUOUS = %lld and the %lld columns do not fit.",
           static_cast<long long>(n), static_cast<long long>(nc), static_cast<long long>(nv),
           static_cast<long long>(ldx));
  if (!a.ok()) return none;
  const R *x = static_cast<const R *>(a.array(4, real_code<R>(), n * ldx, "the data"));
  int64_t trials_col = -1, offset_col = -1, y_col = ldx - 1, maxit = 50;
  double tol = 1e-10;
  bool intercept = true;
  std::vector<int64_t> class_cols(nc), cont_cols(nv), nvef, indef;
  std::iota(class_cols.begin(), class_cols.end(), 0);
  std::iota(cont_cols.begin(), cont_cols.end(), nc);
  const R *start = nullptr;
  int64_t nstart = 0;
  int64_t at_coef = -1, at_cov = -1, at_means = -1, at_case = -1, at_dev = -1, at_missing = -1;
  R *llf_out = nullptr;
  int64_t *iter_out = nullptr;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 20130: trials_col = a.integer(a.cursor()), a.skip(1); break;
      case 20120: offset_col = a.integer(a.cursor()), a.skip(1); break;
      case 20150: y_col = a.integer(a.cursor()), a.skip(1); break;
      case 11380: {
        const R *t = option_array<R>(a, 1, "the tolerance");
        if (t) tol = static_cast<double>(*t);
        break;
      }
      case 12970: maxit = a.integer(a.cursor()), a.skip(1); break;
      case 13350: intercept = false; break;
      case 20200: {
        const int64_t e = a.integer(a.cursor());
        a.skip(1);
        if (a.ok() && (e < 1 || e > 1000)) {
          a.fail(kInvalidOptionValue, "N_EFFECTS = %lld must lie in 1..1000.", static_cast<long long>(e));
          break;
        }
        const int64_t *nve = option_int64s(a, e, "the variables of each effect");
        int64_t sum = 0;
        for (int64_t i = 0; a.ok() && i < e; ++i) {
          if (nve[i] < 1 || nve[i] > nc + nv)
            a.fail(kInvalidOptionValue, "Effect %lld has %lld variables.", static_cast<long long>(i),
                   static_cast<long long>(nve[i]));
          sum += a.ok() ? nve[i] : 0;
        }
        if (!a.ok()) break;
        const int64_t *ind = option_int64s(a, sum, "the variables of the effects");
        if (!a.ok()) break;
        nvef.assign(nve, nve + e), indef.assign(ind, ind + sum);
        for (int64_t v : indef)
          if (v < 0 || v >= nc + nv)
            a.fail(kInvalidOptionValue, "Variable %lld does not exist.", static_cast<long long>(v));
        break;
      }
      case 20210: {
        const int64_t c = a.integer(a.cursor());
        a.skip(1);
        if (a.ok() && c != nc)
          a.fail(kInvalidOptionValue, "%lld class columns for N_CLASS = %lld.", static_cast<long long>(c),
                 static_cast<long long>(nc));
        const int64_t *p = option_int64s(a, c, "the class columns");
        if (a.ok()) class_cols.assign(p, p + c);
        break;
      }
      case 20230: {
        const int64_t c = a.integer(a.cursor());
        a.skip(1);
        if (a.ok() && c != nv)
          a.fail(kInvalidOptionValue, "%lld continuous columns for N_CONTINUOUS = %lld.", static_cast<long long>(c),
                 static_cast<long long>(nv));
        const int64_t *p = option_int64s(a, c, "the continuous columns");
        if (a.ok()) cont_cols.assign(p, p + c);
        break;
      }
      case 20240: {
        const int64_t *k = option_int64s(a, 1, "the number of starting values");
        nstart = k ? *k : 0;
        const jixnum_word *w = a.word(a.cursor());
        a.skip(1);
        if (nstart > 0 && w)
          start = static_cast<const R *>(a.array(a.cursor() - 1, real_code<R>(), nstart, "the starting values"));
        break;
      }
      case 20260: at_coef = a.cursor(), a.skip(1); break;
      case 20290: llf_out = option_array<R>(a, 1, "the log-likelihood"); break;
      case 20300: at_cov = a.cursor(), a.skip(1); break;
      case 13130: at_means = a.cursor(), a.skip(1); break;
      case 20330: at_case = a.cursor(), a.skip(1); break;
      case 12690:
        iter_out = static_cast<int64_t *>(const_cast<int64_t *>(option_int64s(a, 1, "the iterations")));
        break;
      case 20370: at_dev = a.cursor(), a.skip(1); break;
      case 20400: at_missing = a.cursor(), a.skip(1); break;
      default: a.unknown_option(code);
    }
  }
  for (int64_t c : {trials_col, offset_col})
    if (a.ok() && (c < -1 || c >= ldx))
      a.fail(kInvalidOptionValue, "Column %lld does not exist.", static_cast<long long>(c));
  for (const auto *cols : {&class_cols, &cont_cols})
    for (int64_t c : *cols)
      if (a.ok() && (c < 0 || c >= ldx))
        a.fail(kInvalidOptionValue, "Column %lld does not exist.", static_cast<long long>(c));
  if (a.ok() && (y_col < 0 || y_col >= ldx))
    a.fail(kInvalidOptionValue, "The response column %lld does not exist.", static_cast<long long>(y_col));
  if (a.ok() && (maxit < 1 || !(tol > 0)))
    a.fail(kInvalidOptionValue, "The iteration limit and the tolerance must be positive.");
  if (!a.ok()) return none;
  if (nvef.empty())
    for (int64_t v = 0; v < nc + nv; ++v) nvef.push_back(1), indef.push_back(v);
  // rows used and the class levels
  auto cell = [&](int64_t i, int64_t c) { return static_cast<double>(x[i * ldx + c]); };
  std::vector<char> left(n, 0);
  std::vector<int64_t> rows;
  for (int64_t i = 0; i < n; ++i) {
    bool bad = std::isnan(cell(i, y_col)) || (trials_col >= 0 && std::isnan(cell(i, trials_col))) ||
               (offset_col >= 0 && std::isnan(cell(i, offset_col)));
    for (int64_t c : class_cols) bad = bad || std::isnan(cell(i, c));
    for (int64_t c : cont_cols) bad = bad || std::isnan(cell(i, c));
    left[i] = bad;
    if (!bad) rows.push_back(i);
  }
  std::vector<std::vector<double>> levels(nc);
  for (int64_t j = 0; j < nc; ++j) {
    for (int64_t i : rows) levels[j].push_back(cell(i, class_cols[j]));
    std::sort(levels[j].begin(), levels[j].end());
    levels[j].erase(std::unique(levels[j].begin(), levels[j].end()), levels[j].end());
  }
  // the coding of variable v in row i
  auto coding = [&](int64_t i, int64_t v) {
    if (v >= nc) return std::vector<double>{cell(i, cont_cols[v - nc])};
    const auto &lv = levels[v];
    std::vector<double> c(lv.empty() ? 0 : lv.size() - 1, 0);
    const size_t at =
        static_cast<size_t>(std::lower_bound(lv.begin(), lv.end(), cell(i, class_cols[v])) - lv.begin());
    if (at < c.size()) c[at] = 1;
    return c;
  };
  auto design_row = [&](int64_t i) {
    std::vector<double> r;
    if (intercept) r.push_back(1);
    size_t k = 0;
    for (int64_t e : nvef) {
      std::vector<double> prod{1};
      for (int64_t m = 0; m < e; ++m, ++k) {
        const std::vector<double> c = coding(i, indef[k]);
        std::vector<double> next;
        for (double p : prod)
          for (double q : c) next.push_back(p * q);
        prod.swap(next);
      }
      r.insert(r.end(), prod.begin(), prod.end());
    }
    return r;
  };
  int64_t p = static_cast<int64_t>(design_row(0).size());
  const jixnum_value count = jixnum_int(p);
  R *coef_out = at_coef >= 0 ? static_cast<R *>(a.array(at_coef, real_code<R>(), 4 * p, "the coefficients"))
                             : nullptr;
  R *cov_out = at_cov >= 0 ? static_cast<R *>(a.array(at_cov, real_code<R>(), p * p, "the covariance")) : nullptr;
  R *means_out = at_means >= 0 ? static_cast<R *>(a.array(at_means, real_code<R>(), p, "the design means"))
                               : nullptr;
  R *case_out = at_case >= 0 ? static_cast<R *>(a.array(at_case, real_code<R>(), 3 * n, "the case statistics"))
                             : nullptr;
  R *dev_out = at_dev >= 0 ? static_cast<R *>(a.array(at_dev, real_code<R>(), 2, "the deviance")) : nullptr;
  int64_t *missing_out = at_missing >= 0
                             ? static_cast<int64_t *>(a.array(at_missing, JIXNUM_T_LONG64, n, "the rows left out"))
                             : nullptr;
  if (a.ok() && start && nstart != p)
    a.fail(kInvalidOptionValue, "%lld starting values for %lld coefficients.", static_cast<long long>(nstart),
           static_cast<long long>(p));
  if (!a.ok()) return count;
  if (missing_out)
    for (int64_t i = 0; i < n; ++i) missing_out[i] = left[i];
  const int64_t m = static_cast<int64_t>(rows.size());
  if (m <= p) {
    call.report_once(JIXNUM_ERR_FATAL, kTooFew, "There are not more observations than coefficients.");
    return count;
  }
  std::vector<double> X(m * p), y(m), trials(m, 1), offset(m, 0);
  for (int64_t r = 0; r < m; ++r) {
    const int64_t i = rows[r];
    const std::vector<double> d = design_row(i);
    std::copy(d.begin(), d.end(), X.begin() + r * p);
    y[r] = cell(i, y_col);
    if (trials_col >= 0) trials[r] = cell(i, trials_col);
    if (offset_col >= 0) offset[r] = cell(i, offset_col);
    const bool bad_y = y[r] < 0 || (model > 0 && (y[r] > trials[r] || !(trials[r] > 0)));
    if (bad_y) {
      call.report_once(JIXNUM_ERR_FATAL, kInvalidOptionValue,
                       "A response is negative or exceeds its number of trials.");
      return count;
    }
  }
  const Link link{static_cast<int>(model)};
  std::vector<double> beta(p, 0), eta(m), mu(m), w(m), info(p * p), chol;
  if (start) {
    for (int64_t j = 0; j < p; ++j) beta[j] = static_cast<double>(start[j]);
    for (int64_t r = 0; r < m; ++r) {
      double s = offset[r];
      for (int64_t j = 0; j < p; ++j) s += X[r * p + j] * beta[j];
      eta[r] = s;
    }
  } else {
    double ybar = 0;
    for (double v : y) ybar += v;
    ybar /= static_cast<double>(m);
    for (int64_t r = 0; r < m; ++r)
      eta[r] = model == 0 ? link.inverse((y[r] + ybar) / 2 + 1e-8) : link.inverse((y[r] + 0.5) / (trials[r] + 1));
  }
  auto deviance = [&](const std::vector<double> &mean) {
    double dv = 0;
    for (int64_t r = 0; r < m; ++r) {
      if (model == 0)
        dv += 2 * (xlogy(y[r], y[r] / mean[r]) - (y[r] - mean[r]));
      else
        dv += 2 *
              (xlogy(y[r], y[r] / mean[r]) + xlogy(trials[r] - y[r], (trials[r] - y[r]) / (trials[r] - mean[r])));
    }
    return dv;
  };
  double dev_old = kNaN, dev = kNaN, step = start ? 1.0 : 0.0;
  int64_t it = 0;
  bool converged = false;
  for (; it < maxit && !converged; ++it) {
    // working weights and response at the current eta (offset included)
    std::vector<double> z(m);
    for (int64_t r = 0; r < m; ++r) {
      double pi, dpi;
      link.eval(eta[r], pi, dpi);
      if (model > 0) pi = std::min(std::max(pi, 1e-300), 1 - 1e-16);
      const double mean = model == 0 ? pi : trials[r] * pi, dmu = model == 0 ? dpi : trials[r] * dpi;
      const double var = model == 0 ? mean : trials[r] * pi * (1 - pi);
      mu[r] = mean;
      w[r] = dmu * dmu / var;
      z[r] = eta[r] - offset[r] + (y[r] - mean) / dmu;
    }
    if (it > 0 || start) {
      dev = deviance(mu);
      // the deviance settles long before the estimates under a link that
      // is not canonical: the step must be negligible as well
      if (std::isfinite(dev_old) && std::fabs(dev - dev_old) <= tol * (std::fabs(dev) + 0.1) && step <= 1e-10) {
        converged = true;
        break;
      }
      dev_old = dev;
    }
    std::fill(info.begin(), info.end(), 0);
    std::vector<double> rhs(p, 0);
    for (int64_t r = 0; r < m; ++r)
      for (int64_t j = 0; j < p; ++j) {
        const double xw = X[r * p + j] * w[r];
        rhs[j] += xw * z[r];
        for (int64_t k = 0; k <= j; ++k) info[j * p + k] += xw * X[r * p + k];
      }
    for (int64_t j = 0; j < p; ++j)
      for (int64_t k = j + 1; k < p; ++k) info[j * p + k] = info[k * p + j];
    chol = info;
    if (!cholesky(chol, p) || !std::all_of(w.begin(), w.end(), [](double v) { return std::isfinite(v); })) {
      call.report_once(JIXNUM_ERR_FATAL, kSingular,
                       "The information matrix is singular: the design has dependent columns.");
      return count;
    }
    chol_solve(chol, p, rhs);
    step = 0;
    for (int64_t j = 0; j < p; ++j) step = std::max(step, std::fabs(rhs[j] - beta[j]) / (1 + std::fabs(rhs[j])));
    beta = rhs;
    for (int64_t r = 0; r < m; ++r) {
      double s = offset[r];
      for (int64_t j = 0; j < p; ++j) s += X[r * p + j] * beta[j];
      eta[r] = s;
    }
  }
  put(iter_out, it);
  if (!converged) {
    call.report_once(JIXNUM_ERR_FATAL, kNoConverge, "The fit did not converge within the iteration limit.");
    return count;
  }
  // the covariance: the inverse information at the estimates
  std::vector<double> cov(p * p, 0);
  {
    std::fill(info.begin(), info.end(), 0);
    for (int64_t r = 0; r < m; ++r)
      for (int64_t j = 0; j < p; ++j)
        for (int64_t k = 0; k <= j; ++k) info[j * p + k] += X[r * p + j] * w[r] * X[r * p + k];
    for (int64_t j = 0; j < p; ++j)
      for (int64_t k = j + 1; k < p; ++k) info[j * p + k] = info[k * p + j];
    chol = info;
    if (!cholesky(chol, p)) {
      call.report_once(JIXNUM_ERR_FATAL, kSingular, "The information matrix is singular at the estimates.");
      return count;
    }
    for (int64_t j = 0; j < p; ++j) {
      std::vector<double> e(p, 0);
      e[j] = 1;
      chol_solve(chol, p, e);
      for (int64_t k = 0; k < p; ++k) cov[k * p + j] = e[k];
    }
  }
  if (coef_out)
    for (int64_t j = 0; j < p; ++j) {
      const double se = std::sqrt(cov[j * p + j]), zv = beta[j] / se;
      coef_out[4 * j] = static_cast<R>(beta[j]), coef_out[4 * j + 1] = static_cast<R>(se);
      coef_out[4 * j + 2] = static_cast<R>(zv),
                       coef_out[4 * j + 3] = static_cast<R>(2 * gsl_cdf_ugaussian_Q(std::fabs(zv)));
    }
  put_all(cov_out, cov);
  if (means_out)
    for (int64_t j = 0; j < p; ++j) {
      double s = 0;
      for (int64_t r = 0; r < m; ++r) s += X[r * p + j];
      means_out[j] = static_cast<R>(s / static_cast<double>(m));
    }
  double llf = 0;
  for (int64_t r = 0; r < m; ++r) {
    if (model == 0) {
      llf += xlogy(y[r], mu[r]) - mu[r] - std::lgamma(y[r] + 1);
    } else {
      const double pi = mu[r] / trials[r];
      llf += std::lgamma(trials[r] + 1) - std::lgamma(y[r] + 1) - std::lgamma(trials[r] - y[r] + 1) +
             xlogy(y[r], pi) + xlogy(trials[r] - y[r], 1 - pi);
    }
  }
  put(llf_out, llf);
  if (dev_out) dev_out[0] = static_cast<R>(dev), dev_out[1] = static_cast<R>(m - p);
  if (case_out) {
    for (int64_t i = 0; i < 3 * n; ++i) case_out[i] = static_cast<R>(kNaN);
    for (int64_t r = 0; r < m; ++r) {
      const double var = model == 0 ? mu[r] : mu[r] * (1 - mu[r] / trials[r]);
      R *c = case_out + 3 * rows[r];
      c[0] = static_cast<R>(mu[r]), c[1] = static_cast<R>(y[r] - mu[r]),
      c[2] = static_cast<R>((y[r] - mu[r]) / std::sqrt(var));
    }
  }
  return count;
}

}  // namespace

extern "C" jixnum_value imsls_20092(const jixnum_list *l) { return oneway_export<float>(l, "imsls_20092"); }
extern "C" jixnum_value imsls_20093(const jixnum_list *l) { return oneway_export<double>(l, "imsls_20093"); }
extern "C" jixnum_value imsls_20094(const jixnum_list *l) { return factorial_export<float>(l, "imsls_20094"); }
extern "C" jixnum_value imsls_20095(const jixnum_list *l) { return factorial_export<double>(l, "imsls_20095"); }
extern "C" jixnum_value imsls_20100(const jixnum_list *l) { return multicomp_export<float>(l, "imsls_20100"); }
extern "C" jixnum_value imsls_20101(const jixnum_list *l) { return multicomp_export<double>(l, "imsls_20101"); }
extern "C" jixnum_value imsls_20306(const jixnum_list *l) { return nested_export<float>(l, "imsls_20306"); }
extern "C" jixnum_value imsls_20307(const jixnum_list *l) { return nested_export<double>(l, "imsls_20307"); }
extern "C" jixnum_value imsls_20076(const jixnum_list *l) { return catglm_export<float>(l, "imsls_20076"); }
extern "C" jixnum_value imsls_20077(const jixnum_list *l) { return catglm_export<double>(l, "imsls_20077"); }
extern "C" jixnum_value imsls_20302(const jixnum_list *l) { return balanced_export<float>(l, "imsls_20302"); }
extern "C" jixnum_value imsls_20303(const jixnum_list *l) { return balanced_export<double>(l, "imsls_20303"); }
