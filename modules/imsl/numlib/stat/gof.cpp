// Goodness-of-fit tests of the statistics library: Mardia's tests of
// multivariate normality, the tests of randomness (runs up and down, pairs,
// d^2 and triplets) and the one- and two-sample Kolmogorov-Smirnov tests.
//
// R is FLOAT in the single exports and DOUBLE in the double ones; all
// arithmetic is done in double.
//
//   export                   fixed words               options
//   imsls_20304, 20305       INT nobs, INT nvar, PTR   14280 PTR (R, 6) out: Mardia's skewness
//   (Mardia)                 x (R, nobs*nvar,                b1, n b1 / 6 and its chi^2 p-value
//                            observation i in                (p (p + 1)(p + 2) / 6 df), the
//                            elements i*nvar ..)             kurtosis b2, z = (b2 - p (p + 2)) /
//                                                            sqrt(8 p (p + 2) / n) and its
//                                                            two-sided p-value
//                                                      11790 PTR (R, nobs) frequencies (>= 0)
//                                                      20800 PTR (R, nobs) weights (>= 0);
//                                                            observation i counts f_i w_i times
//                                                      15400 PTR (R, 1) out: n = sum f w
//                                                      30035 PTR (R, 1) out: the observations
//                                                            left out (a NaN)
//                                                      13130 PTR (R, nvar) out: the means
//                                                      16069 PTR (R, nvar*nvar) out: the
//                                                            covariance matrix (divisor n)
//                                                      20400 PTR (R, nvar*nvar) out: its upper
//                                                            Cholesky factor R (R'R = S, zero
//                                                            below the diagonal)
//                            -> NONE. A singular covariance: fatal 20462; n <= nvar: 11072;
//                            a negative frequency or weight: 109.
//   imsls_20316, 20317       FUN cdf (R -> R), INT n,  14280 PTR (R, 3) out: D, D+ = max(i / n -
//   (one sample)             PTR x (R, n)                    F(x(i))), D- = max(F(x(i)) - (i -
//                                                            1) / n)
//                                                      30019 PTR (R, 3) out: the p-values of D
//                                                            (two-sided), D+ and D- (one-sided):
//                                                            exact for n <= 80 (Marsaglia, Tsang
//                                                            and Wang; Birnbaum and Tingey),
//                                                            beyond it the limiting
//                                                            distributions (Kolmogorov's; exp(-2
//                                                            n d^2))
//                                                      13440 PTR (R, 1) out: NaN values left out
//                            -> NONE. A cdf value outside [0, 1]: fatal 11092. The abort flag
//                            is tested after every evaluation.
//   imsls_20320, 20321       INT nx, PTR x (R, nx),    14280 PTR (R, 3) out: D, D+ = max(Fx -
//   (two samples)            INT ny, PTR y (R, ny)           Fy), D- = max(Fy - Fx)
//                                                      30019 PTR (R, 3) out: the p-values of D,
//                                                            D+ and D-: exact (the lattice paths
//                                                            between the two empirical
//                                                            functions) when nx ny <= 10^6,
//                                                            otherwise the limiting
//                                                            distributions at sqrt(nx ny / (nx
//                                                            + ny)) d
//                                                      30020 PTR (R, 1) out: NaN values left out
//                                                            of x
//                                                      30021 PTR (R, 1) out: those of y
//                            -> NONE. A sample without values: fatal 11072.
//   imsls_20308, 20309       INT n, PTR x (R, n), INT  exactly one test (none: fatal 104; two: 109):
//   (randomness)             k the classes             30029 PTR (R, k) out: the runs up and down
//                                                            of length 1 .. k - 1 and >= k, PTR
//                                                            (R, 2) out: the number of runs r
//                                                            and z = (r - (2n - 1) / 3) /
//                                                            sqrt((16 n - 29) / 90); two equal
//                                                            neighbours: fatal 11123
//                                                      30027 INT lag >= 1, PTR (R, k*k) out: the
//                                                            pairs (x[i], x[i + lag]) counted in
//                                                            the k x k cells (floor(k x[i]) k +
//                                                            floor(k x[i + lag]))
//                                                      30025 PTR (R, k) out: d^2 of the points
//                                                            (x[4i], x[4i+1]), (x[4i+2],
//                                                            x[4i+3]) counted in k classes that
//                                                            are equiprobable for uniform points
//                                                      30023 PTR (R, k*k*k) out: the triplets
//                                                            (x[3i], x[3i+1], x[3i+2]) counted
//                                                            in the k^3 cells
//                                                      30032 PTR (R, 1) out: the statistic: z^2
//                                                            (runs), chi^2 (the others)
//                                                      10450 PTR (R, 1) out: its degrees of
//                                                            freedom: 1 (runs), cells - 1
//                                                      30030 PTR (R, c) out: the expected counts
//                                                            of the c classes (runs: Levene and
//                                                            Wolfowitz)
//                                                      11185 PTR (R, c*c) out: the covariances of
//                                                            the counts (multinomial; runs: (R,
//                                                            1) the variance of r)
//                            -> R the p-value (upper tail of chi^2). The pairs, d^2 and
//                            triplets tests need 0 <= x < 1 (else fatal 11094); k >= 2.
#include <gsl/gsl_cdf.h>
#include <gsl/gsl_integration.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "numlib_common.hpp"
#include "real_option.hpp"
#include "stat_export.hpp"

using namespace jixnum;

namespace {

constexpr int64_t kSingular = 20462;    // STAT_SINGULAR_MATRIX
constexpr int64_t kOutOfRange = 11094;  // STAT_X_VALUE_OUT_OF_RANGE
constexpr int64_t kTie = 11123;         // STAT_AT_LEAST_ONE_TIE

// ---- Mardia ----

template <class R> jixnum_value mardia_export(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 3, 3);
  const int64_t nobs = a.integer(0), nvar = a.integer(1);
  if (a.ok() && (bad_count(nobs, 1) || bad_count(nvar, 1) || nobs * nvar > 0x7fffffff))
    a.fail(kInvalidOptionValue, "NOBS = %lld and NVAR = %lld must be positive.", static_cast<long long>(nobs),
           static_cast<long long>(nvar));
  if (!a.ok()) return jixnum_none();
  const R *x = static_cast<const R *>(a.array(2, real_code<R>(), nobs * nvar, "the data"));
  R *out = nullptr, *n_out = nullptr, *left = nullptr, *means = nullptr, *cov = nullptr, *chol = nullptr;
  const R *freq = nullptr, *wt = nullptr;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 14280: out = option_array<R>(a, 6, "the statistics"); break;
      case 11790: freq = option_array<R>(a, nobs, "the frequencies"); break;
      case 20800: wt = option_array<R>(a, nobs, "the weights"); break;
      case 15400: n_out = option_array<R>(a, 1, "the sum of the weights"); break;
      case 30035: left = option_array<R>(a, 1, "the observations left out"); break;
      case 13130: means = option_array<R>(a, nvar, "the means"); break;
      case 16069: cov = option_array<R>(a, nvar * nvar, "the covariance matrix"); break;
      case 20400: chol = option_array<R>(a, nvar * nvar, "the Cholesky factor"); break;
      default: a.unknown_option(code);
    }
  }
  if (!a.ok()) return jixnum_none();
  const size_t p = static_cast<size_t>(nvar);
  std::vector<std::vector<double>> rows;
  std::vector<double> c;
  double missing = 0;
  for (int64_t i = 0; i < nobs; ++i) {
    const double f = freq ? static_cast<double>(freq[i]) : 1.0, w = wt ? static_cast<double>(wt[i]) : 1.0;
    if (f < 0 || w < 0) {
      a.fail(kInvalidOptionValue, "Frequencies and weights must not be negative.");
      return jixnum_none();
    }
    std::vector<double> r(p);
    bool nan = std::isnan(f) || std::isnan(w);
    for (size_t j = 0; j < p; ++j) {
      r[j] = static_cast<double>(x[static_cast<size_t>(i) * p + j]);
      nan = nan || std::isnan(r[j]);
    }
    if (nan) {
      missing += 1;
      continue;
    }
    if (f * w == 0) continue;
    rows.push_back(std::move(r));
    c.push_back(f * w);
  }
  put(left, missing);
  double n = 0;
  for (double v : c) n += v;
  put(n_out, n);
  if (!(n > static_cast<double>(nvar)) || rows.size() <= p) {
    call.report_once(JIXNUM_ERR_FATAL, kTooFew, "Mardia's tests need more observations than variables.");
    return jixnum_none();
  }
  std::vector<double> m(p, 0), S(p * p, 0);
  for (size_t i = 0; i < rows.size(); ++i)
    for (size_t j = 0; j < p; ++j) m[j] += c[i] * rows[i][j] / n;
  for (size_t i = 0; i < rows.size(); ++i)
    for (size_t j = 0; j < p; ++j)
      for (size_t k = 0; k < p; ++k) S[j * p + k] += c[i] * (rows[i][j] - m[j]) * (rows[i][k] - m[k]) / n;
  // Cholesky S = R'R, R upper
  std::vector<double> U(p * p, 0);
  for (size_t j = 0; j < p; ++j) {
    double d = S[j * p + j];
    for (size_t k = 0; k < j; ++k) d -= U[k * p + j] * U[k * p + j];
    if (!(d > 1e-13 * std::max(1.0, std::fabs(S[j * p + j])))) {
      call.report_once(JIXNUM_ERR_FATAL, kSingular, "The covariance matrix is singular.");
      return jixnum_none();
    }
    U[j * p + j] = std::sqrt(d);
    for (size_t l = j + 1; l < p; ++l) {
      double s = S[j * p + l];
      for (size_t k = 0; k < j; ++k) s -= U[k * p + j] * U[k * p + l];
      U[j * p + l] = s / U[j * p + j];
    }
  }
  // z_i = R'^-1 (x_i - m): then d_ij = z_i . z_j
  std::vector<std::vector<double>> z(rows.size(), std::vector<double>(p));
  for (size_t i = 0; i < rows.size(); ++i)
    for (size_t j = 0; j < p; ++j) {
      double s = rows[i][j] - m[j];
      for (size_t k = 0; k < j; ++k) s -= U[k * p + j] * z[i][k];
      z[i][j] = s / U[j * p + j];
    }
  double b1 = 0, b2 = 0;
  for (size_t i = 0; i < z.size(); ++i) {
    for (size_t j = 0; j < z.size(); ++j) {
      double d = 0;
      for (size_t k = 0; k < p; ++k) d += z[i][k] * z[j][k];
      b1 += c[i] * c[j] * d * d * d;
      if (i == j) b2 += c[i] * d * d;
    }
  }
  b1 /= n * n, b2 /= n;
  const double pp = static_cast<double>(p), df = pp * (pp + 1) * (pp + 2) / 6;
  const double chi = n * b1 / 6, zk = (b2 - pp * (pp + 2)) / std::sqrt(8 * pp * (pp + 2) / n);
  put_all(out, {b1, chi, gsl_cdf_chisq_Q(chi, df), b2, zk, 2 * gsl_cdf_ugaussian_Q(std::fabs(zk))});
  for (size_t j = 0; j < p && means; ++j) means[j] = static_cast<R>(m[j]);
  for (size_t j = 0; j < p * p && cov; ++j) cov[j] = static_cast<R>(S[j]);
  for (size_t j = 0; j < p * p && chol; ++j) chol[j] = static_cast<R>(U[j]);
  return jixnum_none();
}

// ---- Kolmogorov-Smirnov distributions ----

// The limiting distribution: P(sqrt(n) D > t).
double kolmogorov_q(double t) {
  if (t <= 0) return 1;
  if (t < 1) {  // the theta form converges fast for small t
    const double y = -M_PI * M_PI / (8 * t * t);
    double s = 0;
    for (int k = 1; k <= 41; k += 2) s += std::exp(y * k * k);
    return 1 - std::sqrt(2 * M_PI) / t * s;
  }
  double s = 0;
  for (int k = 1; k <= 100; ++k) {
    const double term = std::exp(-2.0 * k * k * t * t);
    s += (k % 2 ? 2 : -2) * term;
    if (term < 1e-300) break;
  }
  return std::min(1.0, std::max(0.0, s));
}

// Marsaglia, Tsang and Wang: P(D_n < d), by the m x m matrix H to the
// power n with decimal exponents kept apart.
struct Scaled {
  std::vector<double> m;
  int e = 0;
};

Scaled mat_mul(const Scaled &a, const Scaled &b, size_t k) {
  Scaled c;
  c.m.assign(k * k, 0);
  for (size_t i = 0; i < k; ++i)
    for (size_t l = 0; l < k; ++l) {
      const double v = a.m[i * k + l];
      if (v == 0) continue;
      for (size_t j = 0; j < k; ++j) c.m[i * k + j] += v * b.m[l * k + j];
    }
  c.e = a.e + b.e;
  return c;
}

Scaled mat_pow(const Scaled &a, int n, size_t k) {
  if (n == 1) return a;
  Scaled v = mat_pow(a, n / 2, k);
  Scaled b = mat_mul(v, v, k);
  if (n % 2) b = mat_mul(a, b, k);
  if (b.m[(k / 2) * k + k / 2] > 1e140) {
    for (double &x : b.m) x *= 1e-140;
    b.e += 140;
  }
  return b;
}

double mtw_cdf(int n, double d) {
  if (d <= 0) return 0;
  if (d >= 1) return 1;
  const int k = static_cast<int>(n * d) + 1, m = 2 * k - 1;
  const double h = k - n * d;
  const size_t M = static_cast<size_t>(m);
  Scaled H;
  H.m.assign(M * M, 0);
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < m; ++j) H.m[static_cast<size_t>(i * m + j)] = i - j + 1 < 0 ? 0 : 1;
  for (int i = 0; i < m; ++i) {
    H.m[static_cast<size_t>(i * m)] -= std::pow(h, i + 1);
    H.m[static_cast<size_t>((m - 1) * m + i)] -= std::pow(h, m - i);
  }
  H.m[static_cast<size_t>((m - 1) * m)] += 2 * h - 1 > 0 ? std::pow(2 * h - 1, m) : 0;
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < m; ++j)
      if (i - j + 1 > 0)
        for (int g = 1; g <= i - j + 1; ++g) H.m[static_cast<size_t>(i * m + j)] /= g;
  Scaled Q = mat_pow(H, n, M);
  double s = Q.m[static_cast<size_t>((k - 1) * m + k - 1)];
  int e = Q.e;
  for (int i = 1; i <= n; ++i) {
    s = s * i / n;
    if (s < 1e-140) {
      s *= 1e140;
      e -= 140;
    }
  }
  return s * std::pow(10.0, e);
}

// Birnbaum and Tingey: P(D+_n >= d).
double smirnov_upper(int n, double d) {
  if (d <= 0) return 1;
  if (d >= 1) return 0;
  double s = 0;
  const int jmax = static_cast<int>(std::floor(n * (1 - d) + 1e-12));
  for (int j = 0; j <= jmax; ++j) {
    const double a = 1 - d - static_cast<double>(j) / n, b = d + static_cast<double>(j) / n;
    if (a <= 0) continue;
    const double lc = std::lgamma(n + 1.0) - std::lgamma(j + 1.0) - std::lgamma(n - j + 1.0);
    s += std::exp(lc + (n - j) * std::log(a) + (j - 1) * std::log(b));
  }
  return std::min(1.0, d * s);
}

template <class R> jixnum_value ks1_export(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 3, 3);
  using Cdf = R (*)(R);
  const auto cdf = reinterpret_cast<Cdf>(a.function(0));
  const int64_t n = a.integer(1);
  if (!count_ok(a, n)) return jixnum_none();
  const R *x = static_cast<const R *>(a.array(2, real_code<R>(), n, "the data"));
  R *out = nullptr, *pv = nullptr, *nmiss = nullptr;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 14280: out = option_array<R>(a, 3, "the statistics"); break;
      case 30019: pv = option_array<R>(a, 3, "the p-values"); break;
      case 13440: nmiss = option_array<R>(a, 1, "the missing values"); break;
      default: a.unknown_option(code);
    }
  }
  if (!a.ok() || !cdf) return jixnum_none();
  std::vector<double> v;
  for (int64_t i = 0; i < n; ++i)
    if (!std::isnan(static_cast<double>(x[i]))) v.push_back(static_cast<double>(x[i]));
  put(nmiss, static_cast<double>(n) - static_cast<double>(v.size()));
  if (v.empty()) {
    call.report_once(JIXNUM_ERR_FATAL, kTooFew, "Every value is missing.");
    return jixnum_none();
  }
  std::sort(v.begin(), v.end());
  const double m = static_cast<double>(v.size());
  double dp = 0, dm = 0, prev = 0;
  for (size_t i = 0; i < v.size(); ++i) {
    const double u = static_cast<double>(cdf(static_cast<R>(v[i])));
    if (jixnum_abort_pending(list)) return jixnum_none();
    if (!(u >= 0 && u <= 1) || u < prev) {
      call.report_once(JIXNUM_ERR_FATAL, kIncorrectCdf,
                       "The CDF function gave a value outside [0, 1] or decreased.");
      return jixnum_none();
    }
    prev = u;
    dp = std::max(dp, static_cast<double>(i + 1) / m - u);
    dm = std::max(dm, u - static_cast<double>(i) / m);
  }
  const double d = std::max(dp, dm);
  put_all(out, {d, dp, dm});
  const int nn = static_cast<int>(v.size());
  if (nn <= 80) {
    put_all(pv, {std::max(0.0, 1 - mtw_cdf(nn, d)), smirnov_upper(nn, dp), smirnov_upper(nn, dm)});
  } else {
    put_all(pv, {kolmogorov_q(std::sqrt(m) * d), std::exp(-2 * m * dp * dp), std::exp(-2 * m * dm * dm)});
  }
  return jixnum_none();
}

// The probability that a random path of the two samples stays inside the
// band: steps of x (i) and y (j) with keep(i, j) true all along.
template <class Keep> double path_probability(int64_t nx, int64_t ny, Keep keep) {
  std::vector<double> u(static_cast<size_t>(ny) + 1, 0);
  for (int64_t i = 0; i <= nx; ++i)
    for (int64_t j = 0; j <= ny; ++j) {
      double &cell = u[static_cast<size_t>(j)];
      if (!keep(i, j)) {
        cell = 0;
        continue;
      }
      if (i == 0 && j == 0) {
        cell = 1;
        continue;
      }
      const double t = static_cast<double>(i + j);
      const double from_x = i > 0 ? cell * static_cast<double>(i) / t : 0;
      const double from_y = j > 0 ? u[static_cast<size_t>(j - 1)] * static_cast<double>(j) / t : 0;
      cell = from_x + from_y;
    }
  return u[static_cast<size_t>(ny)];
}

template <class R> jixnum_value ks2_export(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 4, 4);
  const int64_t nx = a.integer(0), ny = a.integer(2);
  if (a.ok() && (bad_count(nx, 1) || bad_count(ny, 1)))
    a.fail(kInvalidOptionValue, "NX = %lld and NY = %lld must be positive.", static_cast<long long>(nx),
           static_cast<long long>(ny));
  if (!a.ok()) return jixnum_none();
  const R *x = static_cast<const R *>(a.array(1, real_code<R>(), nx, "the first sample"));
  const R *y = static_cast<const R *>(a.array(3, real_code<R>(), ny, "the second sample"));
  R *out = nullptr, *pv = nullptr, *mx = nullptr, *my = nullptr;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 14280: out = option_array<R>(a, 3, "the statistics"); break;
      case 30019: pv = option_array<R>(a, 3, "the p-values"); break;
      case 30020: mx = option_array<R>(a, 1, "the missing values of x"); break;
      case 30021: my = option_array<R>(a, 1, "the missing values of y"); break;
      default: a.unknown_option(code);
    }
  }
  if (!a.ok()) return jixnum_none();
  std::vector<double> u, w;
  for (int64_t i = 0; i < nx; ++i)
    if (!std::isnan(static_cast<double>(x[i]))) u.push_back(static_cast<double>(x[i]));
  for (int64_t i = 0; i < ny; ++i)
    if (!std::isnan(static_cast<double>(y[i]))) w.push_back(static_cast<double>(y[i]));
  put(mx, static_cast<double>(nx) - static_cast<double>(u.size()));
  put(my, static_cast<double>(ny) - static_cast<double>(w.size()));
  if (u.empty() || w.empty()) {
    call.report_once(JIXNUM_ERR_FATAL, kTooFew, "A sample has no values.");
    return jixnum_none();
  }
  std::sort(u.begin(), u.end());
  std::sort(w.begin(), w.end());
  const int64_t m = static_cast<int64_t>(u.size()), n = static_cast<int64_t>(w.size());
  // the differences in units of 1 / (m n): i n - j m after each distinct value
  int64_t hp = 0, hm = 0;
  for (size_t i = 0, j = 0; i < u.size() || j < w.size();) {
    const double t = j == w.size() || (i < u.size() && u[i] <= w[j]) ? u[i] : w[j];
    while (i < u.size() && u[i] == t) ++i;
    while (j < w.size() && w[j] == t) ++j;
    const int64_t diff = static_cast<int64_t>(i) * n - static_cast<int64_t>(j) * m;
    hp = std::max(hp, diff), hm = std::max(hm, -diff);
  }
  const double mn = static_cast<double>(m) * static_cast<double>(n);
  const int64_t h = std::max(hp, hm);
  put_all(out, {static_cast<double>(h) / mn, static_cast<double>(hp) / mn, static_cast<double>(hm) / mn});
  if (mn <= 1e6) {
    const double p2 = 1 -
                      path_probability(m, n, [&](int64_t i, int64_t j) { return std::llabs(i * n - j * m) < h; });
    const double pp = 1 - path_probability(m, n, [&](int64_t i, int64_t j) { return i * n - j * m < hp; });
    const double pm = 1 - path_probability(m, n, [&](int64_t i, int64_t j) { return j * m - i * n < hm; });
    put_all(pv, {std::max(0.0, p2), std::max(0.0, pp), std::max(0.0, pm)});
  } else {
    const double en = mn / static_cast<double>(m + n);
    const double dp = static_cast<double>(hp) / mn, dm = static_cast<double>(hm) / mn;
    put_all(pv, {kolmogorov_q(std::sqrt(en) * static_cast<double>(h) / mn), std::exp(-2 * en * dp * dp),
                 std::exp(-2 * en * dm * dm)});
  }
  return jixnum_none();
}

// ---- randomness ----

// P(d^2 <= s) for two uniform points of the unit square: the coordinate
// differences have the density 2 (1 - u) on [0, 1].
double d2_cdf(double s) {
  if (s <= 0) return 0;
  if (s >= 2) return 1;
  if (s <= 1) return M_PI * s - 8.0 / 3 * s * std::sqrt(s) + s * s / 2;
  struct P {
    double s;
  } par{s};
  gsl_function fn;
  fn.function = [](double u, void *p) {
    const double t = std::sqrt(std::max(0.0, static_cast<P *>(p)->s - u * u));
    return 2 * (1 - u) * (t >= 1 ? 1.0 : 2 * t - t * t);
  };
  fn.params = &par;
  gsl_integration_workspace *w = gsl_integration_workspace_alloc(200);
  double r = 0, err = 0;
  gsl_integration_qags(&fn, 0, 1, 1e-14, 1e-13, 200, w, &r, &err);
  gsl_integration_workspace_free(w);
  return std::min(1.0, r);
}

// The upper bound of class c of k equiprobable d^2 classes.
double d2_bound(int c, int k) {
  const double target = static_cast<double>(c) / k;
  double lo = 0, hi = 2;
  for (int i = 0; i < 100; ++i) {
    const double mid = (lo + hi) / 2;
    (d2_cdf(mid) < target ? lo : hi) = mid;
  }
  return (lo + hi) / 2;
}

// Expected runs up and down of length exactly len, and of len or more.
double runs_exact(double n, double k) {
  return 2 * ((k * k + 3 * k + 1) * n - (k * k * k + 3 * k * k - k - 4)) / std::tgamma(k + 4);
}
double runs_at_least(double n, double k) { return 2 * ((k + 1) * n - (k * k + k - 1)) / std::tgamma(k + 3); }

template <class R> jixnum_value randomness_export(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 3, 3);
  const int64_t n = a.integer(0), k = a.integer(2);
  if (a.ok() && (bad_count(n, 1) || k < 2 || k > 1000))
    a.fail(kInvalidOptionValue, "N = %lld must be positive and K = %lld between 2 and 1000.",
           static_cast<long long>(n), static_cast<long long>(k));
  if (!a.ok()) return real_value<R>(kNaN);
  const R *x = static_cast<const R *>(a.array(1, real_code<R>(), n, "the data"));
  int mode = 0, tests = 0;
  int64_t lag = 0;
  R *counts = nullptr, *runs = nullptr, *stat = nullptr, *df_out = nullptr, *expd = nullptr, *cov = nullptr;
  // the words of the expected counts and the covariances: their sizes are
  // checked once the test, and so the sizes they need, are known
  const jixnum_word *we = nullptr, *wc = nullptr;
  const int64_t cells2 = k * k, cells3 = k * k * k;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 30029:
        mode = 1, ++tests;
        counts = option_array<R>(a, k, "the run counts");
        runs = option_array<R>(a, 2, "the number of runs");
        break;
      case 30027:
        mode = 2, ++tests;
        lag = a.integer(a.cursor());
        a.skip(1);
        counts = option_array<R>(a, cells2, "the pair counts");
        break;
      case 30025:
        mode = 3, ++tests;
        counts = option_array<R>(a, k, "the d^2 counts");
        break;
      case 30023:
        mode = 4, ++tests;
        counts = option_array<R>(a, cells3, "the triplet counts");
        break;
      case 30032: stat = option_array<R>(a, 1, "the statistic"); break;
      case 10450: df_out = option_array<R>(a, 1, "the degrees of freedom"); break;
      case 30030:
        we = a.word(a.cursor());
        expd = static_cast<R *>(a.array(a.cursor(), real_code<R>(), 1, "the expected counts"));
        a.skip(1);
        break;
      case 11185:
        wc = a.word(a.cursor());
        cov = static_cast<R *>(a.array(a.cursor(), real_code<R>(), 1, "the covariances"));
        a.skip(1);
        break;
      default: a.unknown_option(code);
    }
  }
  if (!a.ok()) return real_value<R>(kNaN);
  if (tests == 0) {
    a.fail(kOptionalArgNull, "One of the tests 30023, 30025, 30027 and 30029 must be chosen.");
    return real_value<R>(kNaN);
  }
  if (tests > 1 || (mode == 2 && (lag < 1 || lag >= n))) {
    a.fail(kInvalidOptionValue, "Choose one test; the lag must lie between 1 and N - 1.");
    return real_value<R>(kNaN);
  }
  // the sizes the expected counts and covariances need
  const int64_t classes = mode == 1 || mode == 3 ? k : (mode == 2 ? cells2 : cells3);
  const int64_t cov_len = mode == 1 ? 1 : classes * classes;
  if ((we && we->count < classes) || (wc && wc->count < cov_len)) {
    a.fail(kLengthOfVectors, "The expected counts need %lld elements and the covariances %lld.",
           static_cast<long long>(classes), static_cast<long long>(cov_len));
    return real_value<R>(kNaN);
  }
  std::vector<double> v(static_cast<size_t>(n));
  for (int64_t i = 0; i < n; ++i) v[static_cast<size_t>(i)] = static_cast<double>(x[i]);
  if (mode != 1)
    for (double d : v)
      if (!(d >= 0 && d < 1)) {
        call.report_once(JIXNUM_ERR_FATAL, kOutOfRange, "The values must lie in [0, 1).");
        return real_value<R>(kNaN);
      }
  const double dk = static_cast<double>(k), dn = static_cast<double>(n);
  auto cell = [&](double u) { return std::min(k - 1, static_cast<int64_t>(u * dk)); };
  std::vector<double> o(static_cast<size_t>(classes), 0), e(static_cast<size_t>(classes), 0);
  double statistic = 0, df = 0;
  if (mode == 1) {
    double r = 0;
    for (size_t i = 0; i + 1 < v.size();) {
      if (v[i + 1] == v[i]) {
        call.report_once(JIXNUM_ERR_FATAL, kTie, "Two neighbouring values are equal.");
        return real_value<R>(kNaN);
      }
      const bool up = v[i + 1] > v[i];
      size_t j = i + 1;
      while (j + 1 < v.size() && v[j + 1] != v[j] && (v[j + 1] > v[j]) == up) ++j;
      const size_t len = j - i;
      o[std::min(len, static_cast<size_t>(k)) - 1] += 1;
      r += 1;
      i = j;
    }
    for (int64_t c = 1; c < k; ++c)
      e[static_cast<size_t>(c - 1)] = c <= n - 2 ? runs_exact(dn, static_cast<double>(c)) : 0;
    e[static_cast<size_t>(k - 1)] = k <= n - 1 ? runs_at_least(dn, dk) : 0;
    const double mean = (2 * dn - 1) / 3, var = (16 * dn - 29) / 90;
    const double z = var > 0 ? (r - mean) / std::sqrt(var) : kNaN;
    put_all(runs, {r, z});
    statistic = z * z, df = 1;
    if (cov) cov[0] = static_cast<R>(var);
  } else {
    double total = 0;
    if (mode == 2) {
      for (int64_t i = 0; i + lag < n; ++i)
        o[static_cast<size_t>(cell(v[i]) * k + cell(v[i + lag]))] += 1, total += 1;
    } else if (mode == 4) {
      for (int64_t i = 0; i + 3 <= n; i += 3)
        o[static_cast<size_t>((cell(v[i]) * k + cell(v[i + 1])) * k + cell(v[i + 2]))] += 1, total += 1;
    } else {
      std::vector<double> bounds;
      for (int c = 1; c < k; ++c) bounds.push_back(d2_bound(c, static_cast<int>(k)));
      for (int64_t i = 0; i + 4 <= n; i += 4) {
        const double dx = v[i] - v[i + 2], dy = v[i + 1] - v[i + 3], d2 = dx * dx + dy * dy;
        const size_t c = static_cast<size_t>(std::upper_bound(bounds.begin(), bounds.end(), d2) - bounds.begin());
        o[c] += 1, total += 1;
      }
    }
    if (total < 1) {
      call.report_once(JIXNUM_ERR_FATAL, kTooFew, "Too few values for the test.");
      return real_value<R>(kNaN);
    }
    const double pc = 1.0 / static_cast<double>(classes);
    for (size_t c = 0; c < o.size(); ++c) {
      e[c] = total * pc;
      statistic += (o[c] - e[c]) * (o[c] - e[c]) / e[c];
    }
    df = static_cast<double>(classes) - 1;
    for (int64_t i = 0; cov && i < classes; ++i)
      for (int64_t j = 0; j < classes; ++j)
        cov[i * classes + j] = static_cast<R>(total * pc * ((i == j ? 1 : 0) - pc));
  }
  for (size_t c = 0; c < o.size(); ++c) {
    counts[c] = static_cast<R>(o[c]);
    if (expd) expd[c] = static_cast<R>(e[c]);
  }
  put(stat, statistic);
  put(df_out, df);
  return real_value<R>(std::isnan(statistic) ? kNaN : gsl_cdf_chisq_Q(statistic, df));
}

}  // namespace

extern "C" jixnum_value imsls_20304(const jixnum_list *l) { return mardia_export<float>(l, "imsls_20304"); }
extern "C" jixnum_value imsls_20305(const jixnum_list *l) { return mardia_export<double>(l, "imsls_20305"); }
extern "C" jixnum_value imsls_20316(const jixnum_list *l) { return ks1_export<float>(l, "imsls_20316"); }
extern "C" jixnum_value imsls_20317(const jixnum_list *l) { return ks1_export<double>(l, "imsls_20317"); }
extern "C" jixnum_value imsls_20320(const jixnum_list *l) { return ks2_export<float>(l, "imsls_20320"); }
extern "C" jixnum_value imsls_20321(const jixnum_list *l) { return ks2_export<double>(l, "imsls_20321"); }
extern "C" jixnum_value imsls_20308(const jixnum_list *l) { return randomness_export<float>(l, "imsls_20308"); }
extern "C" jixnum_value imsls_20309(const jixnum_list *l) { return randomness_export<double>(l, "imsls_20309"); }
