// Time series of the statistics library: a Kalman filtering step, GARCH
// estimation, the lack-of-fit test, partial autocorrelations,
// autocorrelations, the Box-Cox transformation, differencing, and ARMA
// estimation with its forecasts.
//
// R is FLOAT in the single exports and DOUBLE in the double ones, and all
// arithmetic is done in double. Matrices are in row order. Integer arrays
// are LONG (32-bit). NaN marks a missing value.
//
//   export               fixed words                 options
//   imsls_20455, 20456   INT nb, PTR b (R, nb; the   15040 DBL tolerance of the singularity test of
//   (one Kalman step)    state, updated), PTR covb          the innovation covariance (a pivot below
//                        (R, nb*nb; its covariance          tol times its diagonal is singular)
//                        up to the factor sigma^2,   25920 INT ny, PTR y (R, ny), PTR z (R, ny*nb),
//                        updated), PTR n (LONG, 1;          PTR r (R, ny*ny): the update by the
//                        observations so far, += ny),       observation y = z b + e, cov(e) = r:
//                        PTR ss (R, 1; the residual         v = y - z b, C = z covb z' + r,
//                        sum of squares, += v'C^-1 v),      b += covb z' C^-1 v, covb -= covb z'
//                        PTR alndet (R, 1; += the           C^-1 z covb
//                        log of det C)               40015 PTR t (R, nb*nb): the prediction after
//                                                           the update: b = t b, covb = t covb t' + q
//                                                    14000 PTR q (R, nb*nb; default 0)
//                                                    15380 PTR v out (R, ny): the innovation
//                                                    40013 PTR C out (R, ny*ny)
//                        -> NONE. Without 25920 only the prediction is made; without 40015 only
//                        the update. A singular C is the fatal error 50099 (nothing updated).
//   imsls_20376, 20377   INT p, INT q, INT m, PTR y  30043 DBL the largest value of the constant w
//   (GARCH(p, q))        (R, m), PTR xguess (R,      30041 PTR log-likelihood out (R, 1)
//                        1+p+q; w, beta_1..p,        30042 PTR AIC out (R, 1): -2 lnL + 2(1+p+q)
//                        alpha_1..q)                 30039 PTR covariance of the estimates out
//                                                           (R, (1+p+q)^2): the inverse of the
//                                                           negative Hessian of lnL
//                                                    14280 PTR estimates out (R, 1+p+q)
//                        -> NONE. The model: s2_t = w + sum beta_i s2_{t-i} + sum alpha_j
//                        y^2_{t-j}, y_t ~ N(0, s2_t); values before the series are the mean of
//                        y^2. lnL = -1/2 sum_t (log 2 pi + log s2_t + y_t^2 / s2_t) over all m
//                        observations, maximised over 0 < w < max, beta, alpha >= 0 with
//                        sum beta + sum alpha < 1 (Nelder-Mead on transformed parameters from
//                        xguess, which must be feasible: 30116). m <= max(p, q) is 30113.
//   imsls_20326, 20327   INT n (observations), PTR   30008 INT lagmin (default 1)
//   (lack of fit)        cf (R, lagmax+1;            14280 PTR out (R, 2): the Ljung-Box statistic
//                        autocorrelations of lags           Q = n(n+2) sum_{k=lagmin}^{lagmax}
//                        0..lagmax), INT lagmax,            cf_k^2/(n-k) and its p-value from
//                        INT npfree                         chi^2 with lagmax-lagmin+1-npfree df
//                        -> NONE. Bad lags 30004, npfree outside [0, lagmax-lagmin] 30005.
//   imsls_20332, 20333   INT lagmax, PTR cf (R,      14280 PTR partial autocorrelations of lags
//   (partial autocorr.)  lagmax+1; lags 0..lagmax)          1..lagmax out (R, lagmax), by
//                                                           Durbin-Levinson
//   imsls_20300, 20301   INT n, PTR x (R, n), INT    14280 PTR autocorrelations of lags 0..lagmax
//   (autocorrelation)    lagmax (1 .. n-1)                  out (R, lagmax+1)
//                                                    30045 PTR autocovariances out (R, lagmax+1;
//                                                           divisor n)
//                                                    30006 PTR the mean used out (R, 1)
//                                                    30002 PTR the mean to use (R, 1; default the
//                                                           sample mean)
//                                                    30004 PTR standard errors of lags 1..lagmax
//                                                           out (R, lagmax), INT method: 1
//                                                           Bartlett's sqrt((1 + 2 sum_{j<k}
//                                                           r_j^2)/n), 2 Moran's sqrt((n-k)/(n(n+2)))
//                        -> NONE. NaN in x is 11227; a constant series 11232.
//   imsls_20074, 20075   INT n, PTR x (R, n), R      14280 PTR out (R, n)
//   (Box-Cox)            power lambda                14560 DBL shift (default 0)
//                                                    25000 the inverse: x = (lambda z + 1)^(1/lambda)
//                                                           - shift (exp(z) - shift for 0)
//                        -> NONE. Forward: ((x+shift)^lambda - 1)/lambda, log(x+shift) for
//                        lambda 0; x+shift <= 0 is the fatal error 50002 (NaN stored there).
//   imsls_20130, 20131   INT nobs, PTR z (R, nobs),  14280 PTR out (R, nobs, or nobs - nlost with
//   (difference)         INT ndiff, PTR periods             11540)
//                        (LONG, ndiff; >= 1)         11540 drop the nlost leading rows
//                                                    14500 mark them NaN (the default; of the two
//                                                           the last decides)
//                                                    12840 PTR nlost out (LONG, 1)
//                                                    13620 PTR orders (LONG, ndiff; default 1
//                                                           each; >= 0)
//                        -> NONE. Each period s is applied order times: w_t = w_t - w_{t-s};
//                        nlost = sum period*order (nlost >= nobs is 50089).
//   imsls_20126, 20127   INT n, PTR z (R, n), INT    14280 PTR const out (R, 1), PTR ar out (R,
//   (ARMA estimation)    p, INT q (p, q >= 0,               max(p,1)), PTR ma out (R, max(q,1))
//                        p + q >= 1)                 10110 PTR ar lags (LONG, p; distinct, >= 1;
//                                                           default 1..p)
//                                                    13110 PTR ma lags (LONG, q; default 1..q)
//                                                    10930 with a constant (the default)
//                                                    13340 without: the constant is 0 and the
//                                                           series is not centred
//                                                    12700 method of moments (the default)
//                                                    13180 conditional least squares
//                                                    12970 INT iteration limit (default 200)
//                                                    20019 PTR initial ar (R, p), 20018 PTR initial
//                                                           ma (R, q): the start of least squares
//                                                           (default: the moment estimates)
//                                                    16051 PTR relative tolerance (R, 1; default
//                                                           1e-10)
//                                                    20017 INT kind, PTR mean (R, 1): kind 0 the
//                                                           mean is read from it, otherwise the
//                                                           sample mean is written into it
//                                                    16055 PTR residuals out (R, n - P)
//                                                    16053 PTR covariance of the estimates out
//                                                           (R, k*k; k = const + p + q)
//                                                    14220 PTR autocovariances of lags 0..P+Q out
//                                                           (R, P+Q+1)
//                                                    14740 PTR residual sum of squares out (R, 1)
//                                                    16056 PTR a pointer slot: receives the model
//                                                           block for the forecast export, freed
//                                                           with imsls_free_allocated_memory
//                        -> NONE. The model (signs of Box and Jenkins):
//                        z_t = const + sum phi_i z_{t-lag_i} + a_t - sum theta_j a_{t-mlag_j};
//                        P, Q the largest lags. Moments: the mean, autocovariances c_k
//                        (divisor n), phi from the extended Yule-Walker equations
//                        c_{Q+k} = sum phi_i c_{Q+k-lag_i}, theta and the innovation variance
//                        by the Box-Jenkins iteration on the autocovariances of the AR-filtered
//                        series, const = mean (1 - sum phi). Least squares minimises the
//                        conditional residuals a_t, t = P..n-1 (earlier a = 0), by
//                        Levenberg-Marquardt; the variance is their mean square. The
//                        covariance is s^2 (J'J)^-1 of those residuals. A singular
//                        Yule-Walker system is 11225, no convergence 11247 (a warning).
//   imsls_20132, 20133   PTR model block, INT        14280 PTR out (R, nf*(b+3)): row l-1 (lead
//   (ARMA forecast)      nf (>= 1)                          l): columns 0..b the forecasts from
//                                                           the origins n-1-b .. n-1, column b+1
//                                                           the half-width of the probability
//                                                           limits z_{(1+c)/2} s sqrt(sum_{j<l}
//                                                           psi_j^2), column b+2 psi_l
//                                                    18000 PTR probability c in percent (R, 1;
//                                                           default 95)
//                                                    10210 INT b, the backward origin (0 .. n-P-1;
//                                                           default 0)
//                        -> NONE. Forecasts continue the recursion with future a = 0.
#include <gsl/gsl_cdf.h>
#include <gsl/gsl_multifit_nlinear.h>
#include <gsl/gsl_multimin.h>
#include <gsl/gsl_vector.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "numlib_common.hpp"
#include "real_option.hpp"
#include "stat_export.hpp"

using namespace jixnum;

namespace {

// An output array whose size is known only after the option list: null
// (and the terminal error reported) unless w is an address of R with need
// elements.
template <class R> R *sized_out(ExportCall &call, const jixnum_word *w, int64_t need, const char *what) {
  if (w->kind != JIXNUM_PTR || !w->v.p || w->type != real_code<R>() || w->count < need) {
    fault(call, JIXNUM_ERR_TERMINAL, kLengthOfVectors,
          "The array for %s must hold %lld elements of the routine's type.", what, static_cast<long long>(need));
    return nullptr;
  }
  return static_cast<R *>(w->v.p);
}

// In place inverse of the symmetric positive definite n x n matrix a by
// Cholesky; false when a pivot falls below tol times its diagonal element.
// logdet receives log det a.
bool spd_inverse(std::vector<double> &a, int64_t n, double tol, double &logdet) {
  std::vector<double> l(static_cast<size_t>(n * n), 0.0);
  logdet = 0;
  for (int64_t j = 0; j < n; ++j) {
    double d = a[j * n + j];
    for (int64_t k = 0; k < j; ++k) d -= l[j * n + k] * l[j * n + k];
    if (!(d > tol * std::fabs(a[j * n + j])) || !(d > 0)) return false;
    const double ljj = std::sqrt(d);
    l[j * n + j] = ljj;
    logdet += 2 * std::log(ljj);
    for (int64_t i = j + 1; i < n; ++i) {
      double s = a[i * n + j];
      for (int64_t k = 0; k < j; ++k) s -= l[i * n + k] * l[j * n + k];
      l[i * n + j] = s / ljj;
    }
  }
  // inverse of L, then L^-T L^-1
  std::vector<double> li(static_cast<size_t>(n * n), 0.0);
  for (int64_t j = 0; j < n; ++j) {
    li[j * n + j] = 1 / l[j * n + j];
    for (int64_t i = j + 1; i < n; ++i) {
      double s = 0;
      for (int64_t k = j; k < i; ++k) s -= l[i * n + k] * li[k * n + j];
      li[i * n + j] = s / l[i * n + i];
    }
  }
  for (int64_t i = 0; i < n; ++i)
    for (int64_t j = 0; j < n; ++j) {
      double s = 0;
      for (int64_t k = std::max(i, j); k < n; ++k) s += li[k * n + i] * li[k * n + j];
      a[i * n + j] = s;
    }
  return true;
}

// Solves the general n x n system a x = b by Gaussian elimination with
// partial pivoting; false when singular.
bool solve(std::vector<double> a, std::vector<double> &b, int64_t n) {
  for (int64_t c = 0; c < n; ++c) {
    int64_t piv = c;
    for (int64_t r = c + 1; r < n; ++r)
      if (std::fabs(a[r * n + c]) > std::fabs(a[piv * n + c])) piv = r;
    double scale = 0;
    for (int64_t r = 0; r < n; ++r) scale = std::max(scale, std::fabs(a[r * n + c]));
    if (!(std::fabs(a[piv * n + c]) > 1e-13 * scale) || scale == 0) return false;
    if (piv != c) {
      for (int64_t k = 0; k < n; ++k) std::swap(a[c * n + k], a[piv * n + k]);
      std::swap(b[c], b[piv]);
    }
    for (int64_t r = c + 1; r < n; ++r) {
      const double f = a[r * n + c] / a[c * n + c];
      for (int64_t k = c; k < n; ++k) a[r * n + k] -= f * a[c * n + k];
      b[r] -= f * b[c];
    }
  }
  for (int64_t r = n - 1; r >= 0; --r) {
    double s = b[r];
    for (int64_t k = r + 1; k < n; ++k) s -= a[r * n + k] * b[k];
    b[r] = s / a[r * n + r];
  }
  return true;
}

// Inverse of a general matrix column by column; false when singular.
bool inverse(std::vector<double> &a, int64_t n) {
  std::vector<double> inv(static_cast<size_t>(n * n));
  for (int64_t j = 0; j < n; ++j) {
    std::vector<double> e(static_cast<size_t>(n), 0.0);
    e[j] = 1;
    if (!solve(a, e, n)) return false;
    for (int64_t i = 0; i < n; ++i) inv[i * n + j] = e[i];
  }
  a.swap(inv);
  return true;
}

// ---- Kalman ----

template <class R> jixnum_value kalman(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 6, 6);
  const int64_t nb = a.integer(0);
  if (a.ok() && (nb < 1 || nb > 100000))
    a.fail(kInvalidOptionValue, "NB = %lld must be positive.", static_cast<long long>(nb));
  if (!a.ok()) return jixnum_none();
  R *b = static_cast<R *>(a.array(1, real_code<R>(), nb, "the state"));
  R *covb = static_cast<R *>(a.array(2, real_code<R>(), nb * nb, "the state covariance"));
  int32_t *nobs = static_cast<int32_t *>(a.array(3, JIXNUM_T_LONG, 1, "the observation count"));
  R *ss = static_cast<R *>(a.array(4, real_code<R>(), 1, "the residual sum of squares"));
  R *alndet = static_cast<R *>(a.array(5, real_code<R>(), 1, "the log determinant"));
  double tol = 100 * std::numeric_limits<R>::epsilon();
  int64_t ny = 0;
  const R *y = nullptr, *z = nullptr, *r = nullptr, *t = nullptr, *q = nullptr;
  const jixnum_word *v_word = nullptr, *c_word = nullptr;
  bool update = false;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 15040: tol = option_double(a); break;
      case 25920:
        ny = option_integer(a);
        if (a.ok() && (ny < 1 || ny > 100000)) {
          a.fail(kInvalidOptionValue, "NY = %lld must be positive.", static_cast<long long>(ny));
          break;
        }
        y = option_array<R>(a, ny, "the observation");
        z = option_array<R>(a, ny * nb, "the observation matrix");
        r = option_array<R>(a, ny * ny, "the observation covariance");
        update = true;
        break;
      case 40015: t = option_array<R>(a, nb * nb, "the transition matrix"); break;
      case 14000: q = option_array<R>(a, nb * nb, "the state noise covariance"); break;
      case 15380: v_word = option_word(a); break;
      case 40013: c_word = option_word(a); break;
      default: a.unknown_option(code);
    }
  }
  if (!a.ok()) return jixnum_none();
  if (!(tol >= 0)) {
    fault(call, JIXNUM_ERR_TERMINAL, kInvalidOptionValue, "The tolerance must not be negative.");
    return jixnum_none();
  }
  std::vector<double> B = widen(b, nb), P = widen(covb, nb * nb);
  for (double x : P)
    if (std::isnan(x)) {
      fault(call, JIXNUM_ERR_FATAL, 50104, "The state covariance contains NaN.");
      return jixnum_none();
    }
  if (update) {
    R *v_out = v_word ? sized_out<R>(call, v_word, ny, "the innovation") : nullptr;
    R *c_out = c_word ? sized_out<R>(call, c_word, ny * ny, "the innovation covariance") : nullptr;
    if ((v_word && !v_out) || (c_word && !c_out)) return jixnum_none();
    std::vector<double> ZP(static_cast<size_t>(ny * nb), 0.0), C(static_cast<size_t>(ny * ny)),
        v(static_cast<size_t>(ny));
    for (int64_t i = 0; i < ny; ++i) {
      double s = static_cast<double>(y[i]);
      for (int64_t k = 0; k < nb; ++k) s -= static_cast<double>(z[i * nb + k]) * B[k];
      v[i] = s;
      for (int64_t j = 0; j < nb; ++j) {
        double zp = 0;
        for (int64_t k = 0; k < nb; ++k) zp += static_cast<double>(z[i * nb + k]) * P[k * nb + j];
        ZP[i * nb + j] = zp;
      }
    }
    for (int64_t i = 0; i < ny; ++i)
      for (int64_t j = 0; j < ny; ++j) {
        double s = static_cast<double>(r[i * ny + j]);
        for (int64_t k = 0; k < nb; ++k) s += ZP[i * nb + k] * static_cast<double>(z[j * nb + k]);
        C[i * ny + j] = s;
      }
    if (v_out) narrow(v, v_out);
    if (c_out) narrow(C, c_out);
    std::vector<double> Ci = C;
    double logdet = 0;
    if (!spd_inverse(Ci, ny, tol, logdet)) {
      fault(call, JIXNUM_ERR_FATAL, 50099, "The covariance of the innovation is not positive definite.");
      return jixnum_none();
    }
    // K' = C^-1 Z P  (ny x nb)
    std::vector<double> Kt(static_cast<size_t>(ny * nb), 0.0);
    for (int64_t i = 0; i < ny; ++i)
      for (int64_t j = 0; j < nb; ++j) {
        double s = 0;
        for (int64_t k = 0; k < ny; ++k) s += Ci[i * ny + k] * ZP[k * nb + j];
        Kt[i * nb + j] = s;
      }
    for (int64_t j = 0; j < nb; ++j)
      for (int64_t i = 0; i < ny; ++i) B[j] += Kt[i * nb + j] * v[i];
    for (int64_t i = 0; i < nb; ++i)
      for (int64_t j = 0; j < nb; ++j) {
        double s = 0;
        for (int64_t k = 0; k < ny; ++k) s += ZP[k * nb + i] * Kt[k * nb + j];
        P[i * nb + j] -= s;
      }
    double quad = 0;
    for (int64_t i = 0; i < ny; ++i)
      for (int64_t k = 0; k < ny; ++k) quad += v[i] * Ci[i * ny + k] * v[k];
    *ss = static_cast<R>(static_cast<double>(*ss) + quad);
    *alndet = static_cast<R>(static_cast<double>(*alndet) + logdet);
    *nobs = static_cast<int32_t>(*nobs + ny);
  }
  if (t) {
    std::vector<double> B2(static_cast<size_t>(nb), 0.0), TP(static_cast<size_t>(nb * nb), 0.0);
    for (int64_t i = 0; i < nb; ++i)
      for (int64_t k = 0; k < nb; ++k) {
        B2[i] += static_cast<double>(t[i * nb + k]) * B[k];
        for (int64_t j = 0; j < nb; ++j) TP[i * nb + j] += static_cast<double>(t[i * nb + k]) * P[k * nb + j];
      }
    for (int64_t i = 0; i < nb; ++i)
      for (int64_t j = 0; j < nb; ++j) {
        double s = q ? static_cast<double>(q[i * nb + j]) : 0.0;
        for (int64_t k = 0; k < nb; ++k) s += TP[i * nb + k] * static_cast<double>(t[j * nb + k]);
        P[i * nb + j] = s;
      }
    B.swap(B2);
  }
  narrow(B, b);
  narrow(P, covb);
  return jixnum_none();
}

// ---- GARCH ----

struct GarchData {
  int64_t p, q;
  const std::vector<double> *y;
  double y2mean;
  double wmax;
};

// The log-likelihood at the parameters x = (w, beta_1..p, alpha_1..q).
double garch_loglik(const GarchData &d, const double *x) {
  const std::vector<double> &y = *d.y;
  const int64_t m = static_cast<int64_t>(y.size());
  std::vector<double> s2(static_cast<size_t>(m));
  double ll = 0;
  for (int64_t t = 0; t < m; ++t) {
    double s = x[0];
    for (int64_t i = 1; i <= d.p; ++i) s += x[i] * (t - i >= 0 ? s2[t - i] : d.y2mean);
    for (int64_t j = 1; j <= d.q; ++j) s += x[d.p + j] * (t - j >= 0 ? y[t - j] * y[t - j] : d.y2mean);
    if (!(s > 0)) return -std::numeric_limits<double>::infinity();
    s2[t] = s;
    ll += std::log(2 * M_PI) + std::log(s) + y[t] * y[t] / s;
  }
  return -0.5 * ll;
}

// From the unconstrained u to x: w = wmax / (1 + e^-u0) (or e^u0 without a
// bound), the others e^ui / (1 + sum e^uk).
void garch_from_u(const GarchData &d, const double *u, double *x) {
  const int64_t k = d.p + d.q;
  x[0] = std::isfinite(d.wmax) ? d.wmax / (1 + std::exp(-u[0])) : std::exp(u[0]);
  double s = 1;
  for (int64_t i = 1; i <= k; ++i) s += std::exp(std::min(u[i], 700.0));
  for (int64_t i = 1; i <= k; ++i) x[i] = std::exp(std::min(u[i], 700.0)) / s;
}

void garch_to_u(const GarchData &d, const double *x, double *u) {
  const int64_t k = d.p + d.q;
  u[0] = std::isfinite(d.wmax) ? std::log(x[0] / (d.wmax - x[0])) : std::log(x[0]);
  double rest = 1;
  for (int64_t i = 1; i <= k; ++i) rest -= x[i];
  for (int64_t i = 1; i <= k; ++i) u[i] = std::log(std::max(x[i], 1e-300) / rest);
}

double garch_objective(const gsl_vector *u, void *params) {
  const GarchData &d = *static_cast<const GarchData *>(params);
  std::vector<double> x(u->size);
  garch_from_u(d, u->data, x.data());
  const double ll = garch_loglik(d, x.data());
  return std::isfinite(ll) ? -ll : 1e300;
}

template <class R> jixnum_value garch(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 5, 5);
  const int64_t p = a.integer(0), q = a.integer(1), m = a.integer(2);
  if (!a.ok()) return jixnum_none();
  if (p < 0 || p > 1000) {
    fault(call, JIXNUM_ERR_TERMINAL, 30114, "P = %lld must not be negative.", static_cast<long long>(p));
    return jixnum_none();
  }
  if (q < 0 || q > 1000) {
    fault(call, JIXNUM_ERR_TERMINAL, 30115, "Q = %lld must not be negative.", static_cast<long long>(q));
    return jixnum_none();
  }
  if (m <= std::max(p, q) || m > 0x7fffffff) {
    fault(call, JIXNUM_ERR_TERMINAL, 30113, "M = %lld must be larger than P and Q.", static_cast<long long>(m));
    return jixnum_none();
  }
  const int64_t k = 1 + p + q;
  const R *y = static_cast<const R *>(a.array(3, real_code<R>(), m, "the series"));
  const R *xg = static_cast<const R *>(a.array(4, real_code<R>(), k, "the initial estimates"));
  double wmax = std::numeric_limits<double>::infinity();
  R *ll_out = nullptr, *aic_out = nullptr, *var_out = nullptr, *est = nullptr;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 30043: wmax = option_double(a); break;
      case 30041: ll_out = option_array<R>(a, 1, "the log-likelihood"); break;
      case 30042: aic_out = option_array<R>(a, 1, "the AIC"); break;
      case 30039: var_out = option_array<R>(a, k * k, "the covariance of the estimates"); break;
      case 14280: est = option_array<R>(a, k, "the estimates"); break;
      default: a.unknown_option(code);
    }
  }
  if (!a.ok()) return jixnum_none();
  std::vector<double> Y = widen(y, m), x0 = widen(xg, k);
  double y2 = 0;
  for (double v : Y) {
    if (std::isnan(v)) {
      fault(call, JIXNUM_ERR_TERMINAL, 50106, "The series contains NaN.");
      return jixnum_none();
    }
    y2 += v * v;
  }
  y2 /= static_cast<double>(m);
  if (!(wmax > 0)) {
    fault(call, JIXNUM_ERR_TERMINAL, kInvalidOptionValue, "The bound of the constant must be positive.");
    return jixnum_none();
  }
  double sum = 0;
  bool feasible = x0[0] > 0 && x0[0] < wmax;
  for (int64_t i = 1; i < k; ++i) feasible = feasible && x0[i] >= 0, sum += x0[i];
  if (!feasible || !(sum < 1)) {
    fault(call, JIXNUM_ERR_TERMINAL, 30116,
          "The initial estimates must have 0 < w < its bound, non-negative coefficients and a coefficient sum below "
          "1.");
    return jixnum_none();
  }
  const GarchData d{p, q, &Y, y2, wmax};
  // zero starting coefficients are moved inside the region
  for (int64_t i = 1; i < k; ++i) x0[i] = std::max(x0[i], 1e-4);
  std::vector<double> u(static_cast<size_t>(k)), x(static_cast<size_t>(k));
  garch_to_u(d, x0.data(), u.data());
  gsl_multimin_function fn{&garch_objective, static_cast<size_t>(k), const_cast<GarchData *>(&d)};
  double best = 0;
  for (int restart = 0; restart < 4; ++restart) {
    std::unique_ptr<gsl_multimin_fminimizer, decltype(&gsl_multimin_fminimizer_free)> s(
        gsl_multimin_fminimizer_alloc(gsl_multimin_fminimizer_nmsimplex2, static_cast<size_t>(k)),
        &gsl_multimin_fminimizer_free);
    std::unique_ptr<gsl_vector, decltype(&gsl_vector_free)> start(gsl_vector_alloc(static_cast<size_t>(k)),
                                                                  &gsl_vector_free),
        step(gsl_vector_alloc(static_cast<size_t>(k)), &gsl_vector_free);
    for (int64_t i = 0; i < k; ++i) gsl_vector_set(start.get(), i, u[i]);
    gsl_vector_set_all(step.get(), restart == 0 ? 0.5 : 0.05);
    gsl_multimin_fminimizer_set(s.get(), &fn, start.get(), step.get());
    for (int it = 0; it < 20000; ++it) {
      if (gsl_multimin_fminimizer_iterate(s.get())) break;
      if (gsl_multimin_test_size(gsl_multimin_fminimizer_size(s.get()), 1e-10) == GSL_SUCCESS) break;
    }
    for (int64_t i = 0; i < k; ++i) u[i] = gsl_vector_get(s->x, i);
    const double f = s->fval;
    if (restart > 0 && std::fabs(best - f) < 1e-10 * (1 + std::fabs(f))) break;
    best = f;
  }
  garch_from_u(d, u.data(), x.data());
  const double ll = garch_loglik(d, x.data());
  if (est) narrow(x, est);
  if (ll_out) *ll_out = static_cast<R>(ll);
  if (aic_out) *aic_out = static_cast<R>(-2 * ll + 2 * static_cast<double>(k));
  if (var_out) {
    // the Hessian of lnL by central differences in the parameters
    std::vector<double> H(static_cast<size_t>(k * k));
    std::vector<double> h(static_cast<size_t>(k));
    for (int64_t i = 0; i < k; ++i) h[i] = 1e-4 * std::max(std::fabs(x[i]), 1e-3);
    auto f = [&](int64_t i, double di, int64_t j, double dj) {
      std::vector<double> xx = x;
      xx[i] += di;
      xx[j] += dj;
      return garch_loglik(d, xx.data());
    };
    for (int64_t i = 0; i < k; ++i)
      for (int64_t j = i; j < k; ++j) {
        const double v =
            (f(i, h[i], j, h[j]) - f(i, h[i], j, -h[j]) - f(i, -h[i], j, h[j]) + f(i, -h[i], j, -h[j])) /
            (4 * h[i] * h[j]);
        H[i * k + j] = H[j * k + i] = -v;
      }
    std::vector<double> V = H;
    if (!inverse(V, k)) std::fill(V.begin(), V.end(), kNaN);
    narrow(V, var_out);
  }
  return jixnum_none();
}

// ---- lack of fit, partial autocorrelations ----

template <class R> jixnum_value lack_of_fit(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 4, 4);
  const int64_t n = a.integer(0), lagmax = a.integer(2), npfree = a.integer(3);
  if (!a.ok()) return jixnum_none();
  if (lagmax < 1 || lagmax >= n || n > 0x7fffffff) {
    fault(call, JIXNUM_ERR_TERMINAL, 30004, "LAGMAX = %lld must lie in 1 .. N - 1 = %lld.",
          static_cast<long long>(lagmax), static_cast<long long>(n - 1));
    return jixnum_none();
  }
  const R *cf = static_cast<const R *>(a.array(1, real_code<R>(), lagmax + 1, "the autocorrelations"));
  int64_t lagmin = 1;
  R *out = nullptr;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 30008: lagmin = option_integer(a); break;
      case 14280: out = option_array<R>(a, 2, "the statistic"); break;
      default: a.unknown_option(code);
    }
  }
  if (!a.ok()) return jixnum_none();
  if (lagmin < 1 || lagmin > lagmax) {
    fault(call, JIXNUM_ERR_TERMINAL, 30004, "LAGMIN = %lld must lie in 1 .. LAGMAX.",
          static_cast<long long>(lagmin));
    return jixnum_none();
  }
  const int64_t df = lagmax - lagmin + 1 - npfree;
  if (npfree < 0 || df < 1) {
    fault(call, JIXNUM_ERR_TERMINAL, 30005, "NPFREE = %lld leaves no degree of freedom.",
          static_cast<long long>(npfree));
    return jixnum_none();
  }
  const double nn = static_cast<double>(n);
  double qs = 0;
  for (int64_t k = lagmin; k <= lagmax; ++k) {
    const double r = static_cast<double>(cf[k]);
    qs += r * r / (nn - static_cast<double>(k));
  }
  qs *= nn * (nn + 2);
  if (out) {
    out[0] = static_cast<R>(qs);
    out[1] = static_cast<R>(gsl_cdf_chisq_Q(qs, static_cast<double>(df)));
  }
  return jixnum_none();
}

// Durbin-Levinson: partial autocorrelations 1..lagmax of the
// autocorrelations r (r[0] = 1); false when the recursion breaks down.
bool durbin_levinson(const std::vector<double> &r, int64_t lagmax, std::vector<double> &pac) {
  std::vector<double> phi(static_cast<size_t>(lagmax + 1), 0.0), prev;
  pac.assign(static_cast<size_t>(lagmax), 0.0);
  double v = r[0];
  for (int64_t k = 1; k <= lagmax; ++k) {
    double num = r[k];
    for (int64_t j = 1; j < k; ++j) num -= phi[j] * r[k - j];
    if (!(std::fabs(v) > 0)) return false;
    const double kk = num / v;
    prev = phi;
    phi[k] = kk;
    for (int64_t j = 1; j < k; ++j) phi[j] = prev[j] - kk * prev[k - j];
    v *= 1 - kk * kk;
    pac[k - 1] = kk;
  }
  return true;
}

template <class R> jixnum_value partial_ac(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 2, 2);
  const int64_t lagmax = a.integer(0);
  if (!a.ok()) return jixnum_none();
  if (lagmax < 1 || lagmax > 0x7fffffff) {
    fault(call, JIXNUM_ERR_TERMINAL, 11222, "LAGMAX = %lld must be positive.", static_cast<long long>(lagmax));
    return jixnum_none();
  }
  const R *cf = static_cast<const R *>(a.array(1, real_code<R>(), lagmax + 1, "the autocorrelations"));
  R *out = nullptr;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    if (code == 14280)
      out = option_array<R>(a, lagmax, "the partial autocorrelations");
    else
      a.unknown_option(code);
  }
  if (!a.ok()) return jixnum_none();
  std::vector<double> pac;
  if (!durbin_levinson(widen(cf, lagmax + 1), lagmax, pac)) {
    fault(call, JIXNUM_ERR_FATAL, 11225, "The autocorrelations are not those of a stationary series.");
    return jixnum_none();
  }
  if (out) narrow(pac, out);
  return jixnum_none();
}

// ---- autocorrelations ----

std::vector<double> autocovariances(const std::vector<double> &x, double mean, int64_t lagmax) {
  const int64_t n = static_cast<int64_t>(x.size());
  std::vector<double> c(static_cast<size_t>(lagmax + 1), 0.0);
  for (int64_t k = 0; k <= lagmax; ++k) {
    double s = 0;
    for (int64_t t = k; t < n; ++t) s += (x[t] - mean) * (x[t - k] - mean);
    c[k] = s / static_cast<double>(n);
  }
  return c;
}

template <class R> jixnum_value autocorrelation(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 3, 3);
  const int64_t n = a.integer(0), lagmax = a.integer(2);
  if (!a.ok()) return jixnum_none();
  if (n < 2 || n > 0x7fffffff || lagmax < 1 || lagmax >= n) {
    fault(call, JIXNUM_ERR_TERMINAL, 11226, "LAGMAX = %lld must lie in 1 .. N - 1 (N = %lld).",
          static_cast<long long>(lagmax), static_cast<long long>(n));
    return jixnum_none();
  }
  const R *x = static_cast<const R *>(a.array(1, real_code<R>(), n, "the series"));
  R *acf = nullptr, *acv = nullptr, *mean_out = nullptr, *se = nullptr;
  const R *mean_in = nullptr;
  int64_t se_method = 1;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 14280: acf = option_array<R>(a, lagmax + 1, "the autocorrelations"); break;
      case 30045: acv = option_array<R>(a, lagmax + 1, "the autocovariances"); break;
      case 30006: mean_out = option_array<R>(a, 1, "the mean"); break;
      case 30002: mean_in = option_array<R>(a, 1, "the mean"); break;
      case 30004:
        se = option_array<R>(a, lagmax, "the standard errors");
        se_method = option_integer(a);
        break;
      default: a.unknown_option(code);
    }
  }
  if (!a.ok()) return jixnum_none();
  if (se && se_method != 1 && se_method != 2) {
    fault(call, JIXNUM_ERR_TERMINAL, kInvalidOptionValue, "The standard-error method %lld must be 1 or 2.",
          static_cast<long long>(se_method));
    return jixnum_none();
  }
  std::vector<double> X = widen(x, n);
  double mean = 0;
  for (double v : X) {
    if (std::isnan(v)) {
      fault(call, JIXNUM_ERR_TERMINAL, 11227, "The series contains missing values.");
      return jixnum_none();
    }
    mean += v;
  }
  mean = mean_in ? static_cast<double>(*mean_in) : mean / static_cast<double>(n);
  const std::vector<double> c = autocovariances(X, mean, lagmax);
  if (mean_out) *mean_out = static_cast<R>(mean);
  if (acv) narrow(c, acv);
  if (!(c[0] > 0)) {
    fault(call, JIXNUM_ERR_FATAL, 11232, "The series is constant: no autocorrelation is defined.");
    return jixnum_none();
  }
  std::vector<double> r(c.size());
  for (size_t k = 0; k < c.size(); ++k) r[k] = c[k] / c[0];
  if (acf) narrow(r, acf);
  if (se) {
    const double nn = static_cast<double>(n);
    double acc = 1;
    for (int64_t k = 1; k <= lagmax; ++k) {
      se[k - 1] = static_cast<R>(se_method == 1 ? std::sqrt(acc / nn)
                                                : std::sqrt((nn - static_cast<double>(k)) / (nn * (nn + 2))));
      acc += 2 * r[k] * r[k];
    }
  }
  return jixnum_none();
}

// ---- Box-Cox ----

template <class R> jixnum_value boxcox(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  constexpr bool single = std::is_same_v<R, float>;
  Args a(list, routine, 3, 3);
  const int64_t n = a.integer(0);
  const double lambda = a.real(2, single);
  if (!a.ok()) return jixnum_none();
  if (n < 1 || n > 0x7fffffff) {
    fault(call, JIXNUM_ERR_TERMINAL, 11267, "N = %lld must be positive.", static_cast<long long>(n));
    return jixnum_none();
  }
  const R *x = static_cast<const R *>(a.array(1, real_code<R>(), n, "the data"));
  R *out = nullptr;
  double shift = 0;
  bool inverse_transform = false;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 14280: out = option_array<R>(a, n, "the transformed data"); break;
      case 14560: shift = option_double(a); break;
      case 25000: inverse_transform = true; break;
      default: a.unknown_option(code);
    }
  }
  if (!a.ok() || !out) return jixnum_none();
  bool bad = false;
  for (int64_t i = 0; i < n; ++i) {
    const double v = static_cast<double>(x[i]);
    double r;
    if (inverse_transform) {
      r = lambda == 0 ? std::exp(v) - shift : std::pow(lambda * v + 1, 1 / lambda) - shift;
    } else {
      const double s = v + shift;
      if (!(s > 0)) {
        bad = bad || !std::isnan(v);
        r = kNaN;
      } else {
        r = lambda == 0 ? std::log(s) : (std::pow(s, lambda) - 1) / lambda;
      }
    }
    out[i] = static_cast<R>(r);
  }
  if (bad) fault(call, JIXNUM_ERR_FATAL, 50002, "X + SHIFT must be positive for this power; NaN is stored there.");
  return jixnum_none();
}

// ---- differencing ----

template <class R> jixnum_value difference(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 4, 4);
  const int64_t nobs = a.integer(0), ndiff = a.integer(2);
  if (!a.ok()) return jixnum_none();
  if (nobs < 1 || nobs > 0x7fffffff || ndiff < 1 || ndiff > 1000) {
    fault(call, JIXNUM_ERR_TERMINAL, 11267, "NOBS = %lld and NDIFF = %lld must be positive.",
          static_cast<long long>(nobs), static_cast<long long>(ndiff));
    return jixnum_none();
  }
  const R *z = static_cast<const R *>(a.array(1, real_code<R>(), nobs, "the series"));
  const int32_t *period = static_cast<const int32_t *>(a.array(3, JIXNUM_T_LONG, ndiff, "the periods"));
  const jixnum_word *out_word = nullptr;
  int32_t *nlost_out = nullptr;
  const int32_t *order = nullptr;
  bool drop = false;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 14280: out_word = option_word(a); break;
      case 11540: drop = true; break;
      case 14500: drop = false; break;
      case 12840: nlost_out = option_longs(a, 1, "the number lost"); break;
      case 13620: order = option_longs(a, ndiff, "the orders"); break;
      default: a.unknown_option(code);
    }
  }
  if (!a.ok()) return jixnum_none();
  int64_t nlost = 0;
  for (int64_t k = 0; k < ndiff; ++k) {
    const int64_t o = order ? order[k] : 1;
    if (period[k] < 1 || o < 0) {
      fault(call, JIXNUM_ERR_TERMINAL, 11233, "Periods must be positive and orders not negative.");
      return jixnum_none();
    }
    nlost += static_cast<int64_t>(period[k]) * o;
    if (nlost >= nobs) break;
  }
  if (nlost >= nobs) {
    fault(call, JIXNUM_ERR_TERMINAL, 50089, "The differences lose all %lld observations.",
          static_cast<long long>(nobs));
    return jixnum_none();
  }
  if (nlost_out) *nlost_out = static_cast<int32_t>(nlost);
  if (!out_word) return jixnum_none();
  const int64_t nout = drop ? nobs - nlost : nobs;
  R *out = sized_out<R>(call, out_word, nout, "the differenced series");
  if (!out) return jixnum_none();
  std::vector<double> w = widen(z, nobs);
  for (int64_t k = 0; k < ndiff; ++k) {
    const int64_t s = period[k], o = order ? order[k] : 1;
    for (int64_t rep = 0; rep < o; ++rep)
      for (int64_t t = nobs - 1; t >= 0; --t) w[t] = t >= s ? w[t] - w[t - s] : kNaN;
  }
  for (int64_t t = 0; t < nout; ++t) out[t] = static_cast<R>(w[drop ? t + nlost : t]);
  return jixnum_none();
}

// ---- ARMA ----

// The model block the estimation hands to the forecast export.
struct ArmaModel {
  int32_t precision;  // 4 or 5: the export pair that made it
  int32_t p, q;
  int64_t n;
  double constant, variance;
  // then: arlag[p], malag[q] (int64), phi[p], theta[q], z[n], a[n] (double)
};

struct ArmaSpec {
  int64_t p, q, P, Q;
  std::vector<int64_t> arlag, malag;
  bool constant;
};

// Conditional residuals a_t, t = P..n-1 (earlier a taken as 0) of the
// parameters x = ([const], phi, theta) on the series z.
void arma_residuals(const ArmaSpec &s, const std::vector<double> &z, const double *x, std::vector<double> &a) {
  const int64_t n = static_cast<int64_t>(z.size());
  a.assign(static_cast<size_t>(n), 0.0);
  const double c = s.constant ? x[0] : 0.0;
  const double *phi = x + (s.constant ? 1 : 0), *theta = phi + s.p;
  for (int64_t t = s.P; t < n; ++t) {
    double v = z[t] - c;
    for (int64_t i = 0; i < s.p; ++i) v -= phi[i] * z[t - s.arlag[i]];
    for (int64_t j = 0; j < s.q; ++j)
      if (t - s.malag[j] >= s.P) v += theta[j] * a[t - s.malag[j]];
    a[t] = v;
  }
}

struct ArmaFit {
  const ArmaSpec *spec;
  const std::vector<double> *z;
};

int arma_f(const gsl_vector *x, void *params, gsl_vector *f) {
  const ArmaFit &d = *static_cast<const ArmaFit *>(params);
  std::vector<double> a;
  arma_residuals(*d.spec, *d.z, x->data, a);
  for (size_t i = 0; i < f->size; ++i) gsl_vector_set(f, i, a[static_cast<size_t>(d.spec->P) + i]);
  return GSL_SUCCESS;
}

// The Jacobian of the residuals by central differences (rows t = P..n-1).
std::vector<double> arma_jacobian(const ArmaSpec &s, const std::vector<double> &z, std::vector<double> x) {
  const int64_t n = static_cast<int64_t>(z.size()), m = n - s.P, k = static_cast<int64_t>(x.size());
  std::vector<double> J(static_cast<size_t>(m * k)), ap, am;
  for (int64_t j = 0; j < k; ++j) {
    const double h = 1e-6 * std::max(1.0, std::fabs(x[j])), x0 = x[j];
    x[j] = x0 + h;
    arma_residuals(s, z, x.data(), ap);
    x[j] = x0 - h;
    arma_residuals(s, z, x.data(), am);
    x[j] = x0;
    for (int64_t t = 0; t < m; ++t) J[t * k + j] = (ap[s.P + t] - am[s.P + t]) / (2 * h);
  }
  return J;
}

// The moving-average parameters and innovation variance of the
// autocovariances g[0..Q] by the Box-Jenkins iteration; the parameters at
// lags not in the model are held at 0. False without convergence.
bool ma_iteration(const std::vector<double> &g, const ArmaSpec &s, int64_t maxit, double tol,
                  std::vector<double> &theta, double &var) {
  const int64_t Q = s.Q;
  std::vector<double> th(static_cast<size_t>(Q + 1), 0.0);  // th[j] for lag j
  std::vector<bool> free(static_cast<size_t>(Q + 1), false);
  for (int64_t j = 0; j < s.q; ++j) free[s.malag[j]] = true;
  var = g[0];
  bool converged = false;
  for (int64_t it = 0; it < maxit && !converged; ++it) {
    double ss = 1;
    for (int64_t j = 1; j <= Q; ++j) ss += th[j] * th[j];
    const double v = g[0] / ss;
    if (!(v > 0)) return false;
    std::vector<double> old = th;
    for (int64_t j = Q; j >= 1; --j) {
      if (!free[j]) continue;
      double sum = 0;
      for (int64_t k = 1; k + j <= Q; ++k) sum += th[k] * th[k + j];
      th[j] = -(g[j] / v - sum);
    }
    double change = std::fabs(v - var) / v;
    for (int64_t j = 1; j <= Q; ++j) change = std::max(change, std::fabs(th[j] - old[j]));
    var = v;
    if (!std::isfinite(change)) return false;
    converged = change < tol;
  }
  theta.assign(static_cast<size_t>(s.q), 0.0);
  for (int64_t j = 0; j < s.q; ++j) theta[j] = th[s.malag[j]];
  return converged;
}

template <class R> jixnum_value arma(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  constexpr int32_t precision = std::is_same_v<R, float> ? 4 : 5;
  Args a(list, routine, 4, 4);
  const int64_t n = a.integer(0), p = a.integer(2), q = a.integer(3);
  if (!a.ok()) return jixnum_none();
  if (p < 0 || q < 0 || p + q < 1 || p > 10000 || q > 10000) {
    fault(call, JIXNUM_ERR_TERMINAL, 50124, "P = %lld and Q = %lld must not be negative, nor both 0.",
          static_cast<long long>(p), static_cast<long long>(q));
    return jixnum_none();
  }
  if (n < 3 || n > 0x7fffffff) {
    fault(call, JIXNUM_ERR_TERMINAL, 30118, "The series of %lld values is too short.", static_cast<long long>(n));
    return jixnum_none();
  }
  const R *z = static_cast<const R *>(a.array(1, real_code<R>(), n, "the series"));
  R *c_out = nullptr, *ar_out = nullptr, *ma_out = nullptr, *res_out = nullptr, *cov_out = nullptr,
    *acv_out = nullptr, *ss_out = nullptr, *mean_cell = nullptr;
  const int32_t *arlag = nullptr, *malag = nullptr;
  const R *ar0 = nullptr, *ma0 = nullptr, *tol_cell = nullptr;
  bool constant = true, least_squares = false;
  int64_t maxit = 200, mean_kind = 1;
  void **model_slot = nullptr;
  const jixnum_word *res_word = nullptr, *cov_word = nullptr, *acv_word = nullptr;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 14280:
        c_out = option_array<R>(a, 1, "the constant");
        ar_out = option_array<R>(a, std::max<int64_t>(p, 1), "the autoregressive estimates");
        ma_out = option_array<R>(a, std::max<int64_t>(q, 1), "the moving-average estimates");
        break;
      case 10110: arlag = option_longs(a, p, "the autoregressive lags"); break;
      case 13110: malag = option_longs(a, q, "the moving-average lags"); break;
      case 10930: constant = true; break;
      case 13340: constant = false; break;
      case 12700: least_squares = false; break;
      case 13180: least_squares = true; break;
      case 12970: maxit = option_integer(a); break;
      case 20019: ar0 = option_array<R>(a, p, "the initial autoregressive estimates"); break;
      case 20018: ma0 = option_array<R>(a, q, "the initial moving-average estimates"); break;
      case 16051: tol_cell = option_array<R>(a, 1, "the tolerance"); break;
      case 20017:
        mean_kind = option_integer(a);
        mean_cell = option_array<R>(a, 1, "the mean");
        break;
      case 16055: res_word = option_word(a); break;
      case 16053: cov_word = option_word(a); break;
      case 14220: acv_word = option_word(a); break;
      case 14740: ss_out = option_array<R>(a, 1, "the residual sum of squares"); break;
      case 16056: {
        const jixnum_word *w = a.word(a.cursor());
        a.skip(1);
        if (w && (w->kind != JIXNUM_PTR || !w->v.p))
          a.fail(kNullPointer, "The model slot must be a non-null address.");
        else if (w)
          model_slot = static_cast<void **>(w->v.p);
        break;
      }
      default: a.unknown_option(code);
    }
  }
  if (!a.ok()) return jixnum_none();
  ArmaSpec s{p, q, 0, 0, {}, {}, constant};
  for (int64_t i = 0; i < p; ++i) s.arlag.push_back(arlag ? arlag[i] : i + 1);
  for (int64_t j = 0; j < q; ++j) s.malag.push_back(malag ? malag[j] : j + 1);
  for (int pass = 0; pass < 2; ++pass) {
    const std::vector<int64_t> &lags = pass == 0 ? s.arlag : s.malag;
    for (size_t i = 0; i < lags.size(); ++i) {
      bool dup = false;
      for (size_t j = 0; j < i; ++j) dup = dup || lags[j] == lags[i];
      if (lags[i] < 1 || lags[i] >= n || dup) {
        fault(call, JIXNUM_ERR_TERMINAL, pass == 0 ? 50081 : 50082,
              "The %s lags must be distinct and in 1 .. N - 1.", pass == 0 ? "autoregressive" : "moving-average");
        return jixnum_none();
      }
    }
  }
  for (int64_t l : s.arlag) s.P = std::max(s.P, l);
  for (int64_t l : s.malag) s.Q = std::max(s.Q, l);
  if (s.P + s.Q >= n - 1) {
    fault(call, JIXNUM_ERR_TERMINAL, 30118, "The series of %lld values is too short for the lags.",
          static_cast<long long>(n));
    return jixnum_none();
  }
  const int64_t k = (constant ? 1 : 0) + p + q;
  // the output arrays whose sizes follow from the lags
  auto sized = [&](const jixnum_word *w, int64_t need, const char *what) -> R * {
    return w ? sized_out<R>(call, w, need, what) : nullptr;
  };
  res_out = sized(res_word, n - s.P, "the residuals");
  cov_out = sized(cov_word, k * k, "the covariance");
  acv_out = sized(acv_word, s.P + s.Q + 1, "the autocovariances");
  if ((res_word && !res_out) || (cov_word && !cov_out) || (acv_word && !acv_out)) return jixnum_none();
  const double tol = tol_cell ? static_cast<double>(*tol_cell) : 1e-10;
  if (!(tol > 0) || maxit < 1) {
    fault(call, JIXNUM_ERR_TERMINAL, 11244, "The tolerance must be positive and the iteration limit at least 1.");
    return jixnum_none();
  }

  std::vector<double> Z = widen(z, n);
  double mean = 0;
  for (double v : Z) {
    if (std::isnan(v)) {
      fault(call, JIXNUM_ERR_TERMINAL, 11227, "The series contains missing values.");
      return jixnum_none();
    }
    mean += v;
  }
  mean /= static_cast<double>(n);
  if (mean_cell && mean_kind == 0)
    mean = static_cast<double>(*mean_cell);
  else if (mean_cell)
    *mean_cell = static_cast<R>(mean);
  if (!constant) mean = 0;
  const std::vector<double> c = autocovariances(Z, mean, s.P + s.Q);
  if (acv_out) narrow(c, acv_out);
  if (!(c[0] > 0)) {
    fault(call, JIXNUM_ERR_FATAL, 11232, "The series is constant.");
    return jixnum_none();
  }

  // method of moments: phi from the extended Yule-Walker equations
  std::vector<double> phi(static_cast<size_t>(p), 0.0), theta;
  auto cov = [&](int64_t lag) { return c[static_cast<size_t>(lag < 0 ? -lag : lag)]; };
  if (p > 0) {
    std::vector<double> A(static_cast<size_t>(p * p)), b(static_cast<size_t>(p));
    for (int64_t r = 0; r < p; ++r) {
      const int64_t lr = s.Q + s.arlag[r];
      b[r] = cov(lr);
      for (int64_t i = 0; i < p; ++i) A[r * p + i] = cov(lr - s.arlag[i]);
    }
    if (!solve(A, b, p)) {
      fault(call, JIXNUM_ERR_FATAL, 11225, "The Yule-Walker equations are singular.");
      return jixnum_none();
    }
    phi = b;
  }
  double variance = 0;
  bool converged = true;
  if (q > 0) {
    // autocovariances of w_t = z_t - sum phi_i z_{t-lag_i}
    std::vector<double> coef(static_cast<size_t>(s.P + 1), 0.0);
    coef[0] = 1;
    for (int64_t i = 0; i < p; ++i) coef[s.arlag[i]] -= phi[i];
    std::vector<double> g(static_cast<size_t>(s.Q + 1), 0.0);
    for (int64_t j = 0; j <= s.Q; ++j)
      for (int64_t u = 0; u <= s.P; ++u)
        for (int64_t v = 0; v <= s.P; ++v) g[j] += coef[u] * coef[v] * cov(j + u - v);
    converged = ma_iteration(g, s, maxit, tol, theta, variance);
  } else {
    variance = c[0];
    for (int64_t i = 0; i < p; ++i) variance -= phi[i] * cov(s.arlag[i]);
  }
  double constant_value = 0;
  if (constant) {
    double sp = 1;
    for (double f : phi) sp -= f;
    constant_value = mean * sp;
  }
  std::vector<double> x;
  if (constant) x.push_back(constant_value);
  for (int64_t i = 0; i < p; ++i) x.push_back(ar0 ? static_cast<double>(ar0[i]) : phi[i]);
  for (int64_t j = 0; j < q; ++j)
    x.push_back(ma0 ? static_cast<double>(ma0[j]) : (j < static_cast<int64_t>(theta.size()) ? theta[j] : 0.0));
  for (double &v : x)
    if (!std::isfinite(v)) v = 0;
  const int64_t m = n - s.P;
  std::vector<double> res;
  if (least_squares) {
    if (constant && ar0) {
      double sp = 1;
      for (int64_t i = 0; i < p; ++i) sp -= x[1 + i];
      x[0] = mean * sp;
    }
    ArmaFit fit{&s, &Z};
    gsl_multifit_nlinear_fdf fdf{};
    fdf.f = &arma_f;
    fdf.df = nullptr;
    fdf.fvv = nullptr;
    fdf.n = static_cast<size_t>(m);
    fdf.p = static_cast<size_t>(k);
    fdf.params = &fit;
    gsl_multifit_nlinear_parameters params = gsl_multifit_nlinear_default_parameters();
    std::unique_ptr<gsl_multifit_nlinear_workspace, decltype(&gsl_multifit_nlinear_free)> w(
        gsl_multifit_nlinear_alloc(gsl_multifit_nlinear_trust, &params, fdf.n, fdf.p), &gsl_multifit_nlinear_free);
    gsl_vector_view xv = gsl_vector_view_array(x.data(), static_cast<size_t>(k));
    int info = 0;
    gsl_error_handler_t *old_handler = gsl_set_error_handler_off();
    int status = gsl_multifit_nlinear_init(&xv.vector, &fdf, w.get());
    if (status == GSL_SUCCESS)
      status =
          gsl_multifit_nlinear_driver(static_cast<size_t>(maxit), tol, tol, tol, nullptr, nullptr, &info, w.get());
    gsl_set_error_handler(old_handler);
    const gsl_vector *xs = gsl_multifit_nlinear_position(w.get());
    for (int64_t i = 0; i < k; ++i) x[i] = gsl_vector_get(xs, i);
    converged = status == GSL_SUCCESS;
    arma_residuals(s, Z, x.data(), res);
    double ss = 0;
    for (int64_t t = s.P; t < n; ++t) ss += res[t] * res[t];
    variance = ss / static_cast<double>(m);
  } else {
    arma_residuals(s, Z, x.data(), res);
  }
  double ss = 0;
  for (int64_t t = s.P; t < n; ++t) ss += res[t] * res[t];
  const int64_t off = constant ? 1 : 0;
  if (c_out) *c_out = static_cast<R>(constant ? x[0] : 0.0);
  for (int64_t i = 0; i < p; ++i) ar_out[i] = static_cast<R>(x[off + i]);
  for (int64_t j = 0; j < q; ++j) ma_out[j] = static_cast<R>(x[off + p + j]);
  if (res_out)
    for (int64_t t = 0; t < m; ++t) res_out[t] = static_cast<R>(res[s.P + t]);
  if (ss_out) *ss_out = static_cast<R>(ss);
  if (cov_out) {
    const std::vector<double> J = arma_jacobian(s, Z, x);
    std::vector<double> JtJ(static_cast<size_t>(k * k), 0.0);
    for (int64_t i = 0; i < k; ++i)
      for (int64_t j = 0; j < k; ++j) {
        double sum = 0;
        for (int64_t t = 0; t < m; ++t) sum += J[t * k + i] * J[t * k + j];
        JtJ[i * k + j] = sum;
      }
    if (!inverse(JtJ, k)) std::fill(JtJ.begin(), JtJ.end(), kNaN);
    const double s2 = ss / static_cast<double>(m);
    for (double &v : JtJ) v *= s2;
    narrow(JtJ, cov_out);
  }
  if (model_slot) {
    const size_t bytes = sizeof(ArmaModel) + static_cast<size_t>(p + q) * sizeof(int64_t) +
                         static_cast<size_t>(p + q + 2 * n) * sizeof(double);
    auto *block = static_cast<unsigned char *>(alloc_block(bytes, BlockKind::memory));
    if (!block) {
      fault(call, JIXNUM_ERR_FATAL, 200, "Not enough memory for the model.");
      return jixnum_none();
    }
    ArmaModel head{precision, static_cast<int32_t>(p), static_cast<int32_t>(q), n, constant ? x[0] : 0.0, variance};
    std::memcpy(block, &head, sizeof head);
    unsigned char *at = block + sizeof head;
    auto put = [&at](const void *src, size_t bytes) {
      if (bytes) std::memcpy(at, src, bytes);
      at += bytes;
    };
    put(s.arlag.data(), static_cast<size_t>(p) * sizeof(int64_t));
    put(s.malag.data(), static_cast<size_t>(q) * sizeof(int64_t));
    put(x.data() + off, static_cast<size_t>(p + q) * sizeof(double));
    put(Z.data(), static_cast<size_t>(n) * sizeof(double));
    put(res.data(), static_cast<size_t>(n) * sizeof(double));
    *model_slot = block;
  }
  if (!converged)
    fault(call, JIXNUM_ERR_WARNING, 11247, "The estimation did not converge within %lld iterations.",
          static_cast<long long>(maxit));
  return jixnum_none();
}

template <class R> jixnum_value arma_forecast(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  constexpr int32_t precision = std::is_same_v<R, float> ? 4 : 5;
  Args a(list, routine, 2, 2);
  const jixnum_word *mw = a.word(0);
  const int64_t nf = a.integer(1);
  if (!a.ok()) return jixnum_none();
  if (mw->kind != JIXNUM_PTR || !mw->v.p) {
    fault(call, JIXNUM_ERR_TERMINAL, kNullPointer, "The model is missing.");
    return jixnum_none();
  }
  ArmaModel head;
  std::memcpy(&head, mw->v.p, sizeof head);
  if (head.precision != precision) {
    fault(call, JIXNUM_ERR_TERMINAL, kMajorViolation, "The model was made in the other precision.");
    return jixnum_none();
  }
  if (nf < 1 || nf > 0x7fffffff) {
    fault(call, JIXNUM_ERR_TERMINAL, 11269, "The number of forecasts %lld must be positive.",
          static_cast<long long>(nf));
    return jixnum_none();
  }
  const int64_t p = head.p, q = head.q, n = head.n;
  const unsigned char *at = static_cast<const unsigned char *>(mw->v.p) + sizeof head;
  std::vector<int64_t> arlag(static_cast<size_t>(p)), malag(static_cast<size_t>(q));
  std::vector<double> phi(static_cast<size_t>(p)), theta(static_cast<size_t>(q)), z(static_cast<size_t>(n)),
      res(static_cast<size_t>(n));
  auto get = [&at](void *dst, size_t bytes) {
    if (bytes) std::memcpy(dst, at, bytes);
    at += bytes;
  };
  get(arlag.data(), arlag.size() * sizeof(int64_t));
  get(malag.data(), malag.size() * sizeof(int64_t));
  get(phi.data(), phi.size() * sizeof(double));
  get(theta.data(), theta.size() * sizeof(double));
  get(z.data(), z.size() * sizeof(double));
  get(res.data(), res.size() * sizeof(double));
  int64_t P = 0;
  for (int64_t l : arlag) P = std::max(P, l);
  const jixnum_word *out_word = nullptr;
  const R *conf = nullptr;
  int64_t back = 0;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 14280: out_word = option_word(a); break;
      case 18000: conf = option_array<R>(a, 1, "the probability"); break;
      case 10210: back = option_integer(a); break;
      default: a.unknown_option(code);
    }
  }
  if (!a.ok()) return jixnum_none();
  if (back < 0 || back > n - P - 1) {
    fault(call, JIXNUM_ERR_TERMINAL, kInvalidOptionValue, "The backward origin %lld must lie in 0 .. %lld.",
          static_cast<long long>(back), static_cast<long long>(n - P - 1));
    return jixnum_none();
  }
  const double c = conf ? static_cast<double>(*conf) : 95.0;
  if (!(c > 0 && c < 100)) {
    fault(call, JIXNUM_ERR_TERMINAL, 50088, "The probability must lie strictly between 0 and 100.");
    return jixnum_none();
  }
  const int64_t cols = back + 3;
  if (!out_word) return jixnum_none();
  R *out = sized_out<R>(call, out_word, nf * cols, "the forecasts");
  if (!out) return jixnum_none();
  std::vector<double> psi(static_cast<size_t>(nf + 1), 0.0);
  psi[0] = 1;
  for (int64_t j = 1; j <= nf; ++j) {
    double v = 0;
    for (int64_t i = 0; i < p; ++i)
      if (j - arlag[i] >= 0) v += phi[i] * psi[j - arlag[i]];
    for (int64_t i = 0; i < q; ++i)
      if (malag[i] == j) v -= theta[i];
    psi[j] = v;
  }
  for (int64_t col = 0; col <= back; ++col) {
    const int64_t origin = n - 1 - back + col;
    std::vector<double> zz(z.begin(), z.begin() + origin + 1), aa(res.begin(), res.begin() + origin + 1);
    for (int64_t l = 1; l <= nf; ++l) {
      const int64_t t = origin + l;
      double v = head.constant;
      for (int64_t i = 0; i < p; ++i) v += phi[i] * zz[t - arlag[i]];
      for (int64_t j = 0; j < q; ++j)
        if (t - malag[j] <= origin) v -= theta[j] * aa[t - malag[j]];
      zz.push_back(v);
      aa.push_back(0.0);
      out[(l - 1) * cols + col] = static_cast<R>(v);
    }
  }
  const double zq = gsl_cdf_ugaussian_Pinv(0.5 + c / 200);
  double acc = 0;
  for (int64_t l = 1; l <= nf; ++l) {
    acc += psi[l - 1] * psi[l - 1];
    out[(l - 1) * cols + back + 1] = static_cast<R>(zq * std::sqrt(head.variance * acc));
    out[(l - 1) * cols + back + 2] = static_cast<R>(psi[l]);
  }
  return jixnum_none();
}

}  // namespace

extern "C" {
jixnum_value imsls_20455(const jixnum_list *l) { return kalman<float>(l, "imsls_20455"); }
jixnum_value imsls_20456(const jixnum_list *l) { return kalman<double>(l, "imsls_20456"); }
jixnum_value imsls_20376(const jixnum_list *l) { return garch<float>(l, "imsls_20376"); }
jixnum_value imsls_20377(const jixnum_list *l) { return garch<double>(l, "imsls_20377"); }
jixnum_value imsls_20326(const jixnum_list *l) { return lack_of_fit<float>(l, "imsls_20326"); }
jixnum_value imsls_20327(const jixnum_list *l) { return lack_of_fit<double>(l, "imsls_20327"); }
jixnum_value imsls_20332(const jixnum_list *l) { return partial_ac<float>(l, "imsls_20332"); }
jixnum_value imsls_20333(const jixnum_list *l) { return partial_ac<double>(l, "imsls_20333"); }
jixnum_value imsls_20300(const jixnum_list *l) { return autocorrelation<float>(l, "imsls_20300"); }
jixnum_value imsls_20301(const jixnum_list *l) { return autocorrelation<double>(l, "imsls_20301"); }
jixnum_value imsls_20074(const jixnum_list *l) { return boxcox<float>(l, "imsls_20074"); }
jixnum_value imsls_20075(const jixnum_list *l) { return boxcox<double>(l, "imsls_20075"); }
jixnum_value imsls_20130(const jixnum_list *l) { return difference<float>(l, "imsls_20130"); }
jixnum_value imsls_20131(const jixnum_list *l) { return difference<double>(l, "imsls_20131"); }
jixnum_value imsls_20126(const jixnum_list *l) { return arma<float>(l, "imsls_20126"); }
jixnum_value imsls_20127(const jixnum_list *l) { return arma<double>(l, "imsls_20127"); }
jixnum_value imsls_20132(const jixnum_list *l) { return arma_forecast<float>(l, "imsls_20132"); }
jixnum_value imsls_20133(const jixnum_list *l) { return arma_forecast<double>(l, "imsls_20133"); }
}
