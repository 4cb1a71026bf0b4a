// Multiple and polynomial regression of the statistics library, with the
// regression records that a later call (the second call, the partial
// hypothesis, the prediction readers) takes back.
//
// R is FLOAT in the single exports and DOUBLE in the double ones; all
// arithmetic is done in double. Matrices are in row order. A row with a
// NaN in any of its variables, weight or frequency is left out.
//
//   export                   fixed words               options
//   imsls_20202, 20203       INT nobs, INT W, PTR x    14280 PTR coefficients out (R, D*K:
//   (fit; single, double)    (R, nobs*W), PTR y (R,          dependent d, coefficient k at
//                            nobs*D)                         d*K + k; the intercept first)
//                                                      13350 no intercept (K = W; else W + 1)
//                                                      20900 INT D (default 1)
//                                                      15400 PTR weights (R, nobs)
//                                                      11790 PTR frequencies (R, nobs)
//                                                      15050 PTR fitted values out (R, nobs*D)
//                                                      14220 PTR residuals out (R, nobs*D)
//                                                      10090 PTR analysis of variance out (R,
//                                                            15*D; dependent d at d*15 + i): 0
//                                                            df regression, 1 df error, 2 df
//                                                            total, 3-5 SS regression, error,
//                                                            total, 6, 7 mean squares, 8 F, 9
//                                                            p-value, 10 R^2, 11 adjusted R^2,
//                                                            12 s (root error mean square), 13
//                                                            mean of y, 14 coefficient of
//                                                            variation in percent
//                                                      15490 PTR residual sums of squares and
//                                                            cross-products out (R, D*D)
//                                                      10700 PTR (X'X)^-1 of the weighted
//                                                            design out (R, K*K; rows and
//                                                            columns of dropped columns 0)
//                                                      14110 PTR rank of the design out (LONG, 1)
//                                                      14140 PTR the address of a pointer that
//                                                            receives the regression record
//                            -> NONE. Total sums of squares are about the mean with an
//                            intercept and about 0 without. Columns are taken in order; a
//                            column whose remaining norm is below tol times its own norm
//                            (tol 1e-10 double, 1e-5 single) is collinear with those before
//                            it: it is dropped and its coefficient is 0.
//   imsls_20104, 20105       PTR the record            10720 PTR coefficient table out (R,
//   (second call)                                            D*K*4: row d*K + k holds the
//                                                            estimate, standard error, t and
//                                                            two-sided p-value; NaN for a
//                                                            dropped column)
//                                                      10740 PTR sequential (type I) sums of
//                                                            squares out (R, D*K)
//                            -> NONE.
//   imsls_20342, 20343       PTR the record, INT nh,   20944 PTR the partial sums of squares
//   (partial hypothesis)     PTR H (R, nh*K)                 of H*b = 0 out (R, D)
//                                                      20945 PTR its degrees of freedom out (R, 1)
//                                                      20946 PTR the F statistics out (R, D)
//                                                      20947 PTR their p-values out (R, D)
//                            -> INT the rank of the hypothesis (its degrees of freedom).
//   imsls_20102, 20103       INT degree, PTR x, PTR y  14280 PTR coefficients out (R, degree + 1,
//   (polynomial)             (R, nobs each), INT nobs        increasing powers)
//                                                      15400 PTR weights (R, nobs)
//                                                      14220 PTR residuals out (R, nobs)
//                                                      14690 PTR fitted values out (R, nobs)
//                                                      10090 PTR analysis of variance out (R,
//                                                            15, as for the multiple fit)
//                                                      14720 PTR coefficient table out (R,
//                                                            (degree + 1)*4, as 10720)
//                                                      14730 PTR covariance of the coefficients
//                                                            out (R, (degree + 1)^2)
//                                                      15490 PTR the residual sum of squares
//                                                            out (R, 1)
//                                                      15520 PTR the leverages out (R, nobs)
//                                                      11210 PTR sequential table out (R,
//                                                            degree*3: for power k = 1 ..
//                                                            degree the sum of squares it
//                                                            adds, its F and p-value against
//                                                            the full fit's error)
//                                                      13840 PTR the address of a pointer that
//                                                            receives the polynomial record
//                            -> NONE. The fit is by orthogonal polynomials of the weighted
//                            data (Forsythe's three-term recurrence).
//
// The multiple-regression record (one block of 144 + S bytes, S as below;
// E-byte reals, E = 4 single, 8 double):
//   0  INT64 the tag 0x4a58524547, 8 INT64 E, 16 D, 24 K, 32 K - W, 40 the
//   rows used, 48 the rank, 56 .. 136 the addresses of the arrays, then from
//   144 the arrays: 1 coefficients (D*K), 2 residual SSCP (D*D), 3 the
//   upper-triangular factor of the weighted design (K*K; the row of a dropped
//   column 0), 4 kept flags of the columns (K; 1 or 0), 5 the effects Q'y
//   (D*K), 6-8 mean, minimum and maximum of each independent variable (W
//   each), 9 mean of each dependent variable (D), 10 its total sum of
//   squares (D), 11 the error degrees of freedom then the error mean square
//   of each dependent variable (D + 1).
//   S = (K*K + K + 2*D*K + D*D + 3*W + 3*D + 1) * E.
// The polynomial record (degree P):
//   0 INT64 the tag 0x4a58504f4c, 8 INT64 E, 16 DOUBLE s^2, 24 DOUBLE the
//   error degrees of freedom; in double precision also 32 DOUBLE the sum of
//   weights, 40 DOUBLE the weighted mean of y, 48, 56 0; then four array
//   addresses (32 .. 56 single, 64 .. 88 double), P as INT64 (64 single, 96
//   double) and from 72 (single) or 104 (double) the arrays: alpha (P),
//   beta (P), the coefficients of the orthogonal polynomials (P + 1) and
//   their weighted squared norms (P + 1) followed by 2 (single) or 1
//   (double) unused elements.
// The readers check the tag and that every address word points where its
// array lies in the block: a record copied without rewriting them is
// refused (fatal error 109).
#include <gsl/gsl_cdf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "numlib_common.hpp"
#include "real_option.hpp"
#include "stat_export.hpp"
#include "regress_record.hpp"

using namespace jixnum;

namespace {

// The pointer slot that receives an allocated record.
void **option_slot(Args &a, const char *what) {
  const jixnum_word *w = a.word(a.cursor());
  a.skip(1);
  if (!w) return nullptr;
  if (w->kind != JIXNUM_PTR || !w->v.p) {
    a.fail(kNullPointer, "The slot for %s must be a non-null address.", what);
    return nullptr;
  }
  return static_cast<void **>(w->v.p);
}

using regress::anova_entries;
using regress::f_pvalue;
using regress::t_pvalue;
using regress::view_multi;

// ---- multiple regression ----

template <class R> jixnum_value multi_fit(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 4, 4);
  const int64_t nobs = a.integer(0), W = a.integer(1);
  if (a.ok() && (bad_count(nobs) || bad_count(W)))
    a.fail(kInvalidOptionValue, "NOBS = %lld and the number of independent variables %lld must be positive.",
           static_cast<long long>(nobs), static_cast<long long>(W));
  if (!a.ok()) return jixnum_none();
  // the options first: D sizes y
  int64_t D = 1;
  bool intercept = true;
  R *coef = nullptr, *fit = nullptr, *res = nullptr, *aov = nullptr, *sscp = nullptr, *xtxi = nullptr;
  const R *w = nullptr, *fr = nullptr;
  int32_t *rank_out = nullptr;
  void **slot = nullptr;
  std::vector<int64_t> deferred;  // option cursors whose sizes need D
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 13350: intercept = false; break;
      case 20900:
        D = a.integer(a.cursor());
        a.skip(1);
        break;
      case 14280:
      case 15050:
      case 14220:
      case 10090:
      case 15490:
      case 10700: deferred.push_back(code), deferred.push_back(a.cursor()), a.skip(1); break;
      case 15400: w = option_array<R>(a, nobs, "the weights"); break;
      case 11790: fr = option_array<R>(a, nobs, "the frequencies"); break;
      case 14110: rank_out = option_array<int32_t>(a, 1, "the rank", JIXNUM_T_LONG); break;
      case 14140: slot = option_slot(a, "the regression record"); break;
      default: a.unknown_option(code);
    }
  }
  if (a.ok() && bad_count(D))
    a.fail(kInvalidOptionValue, "The number of dependent variables %lld must be positive.",
           static_cast<long long>(D));
  if (!a.ok()) return jixnum_none();
  const int64_t K = W + (intercept ? 1 : 0);
  for (size_t i = 0; a.ok() && i < deferred.size(); i += 2) {
    const int64_t at = deferred[i + 1];
    switch (deferred[i]) {
      case 14280: coef = static_cast<R *>(a.array(at, real_code<R>(), D * K, "the coefficients")); break;
      case 15050: fit = static_cast<R *>(a.array(at, real_code<R>(), nobs * D, "the fitted values")); break;
      case 14220: res = static_cast<R *>(a.array(at, real_code<R>(), nobs * D, "the residuals")); break;
      case 10090: aov = static_cast<R *>(a.array(at, real_code<R>(), 15 * D, "the analysis of variance")); break;
      case 15490: sscp = static_cast<R *>(a.array(at, real_code<R>(), D * D, "the residual SSCP")); break;
      case 10700: xtxi = static_cast<R *>(a.array(at, real_code<R>(), K * K, "the inverse of X'X")); break;
    }
  }
  const R *x = static_cast<const R *>(a.array(2, real_code<R>(), nobs * W, "the independent variables"));
  const R *y = static_cast<const R *>(a.array(3, real_code<R>(), nobs * D, "the dependent variables"));
  if (!a.ok()) return jixnum_none();

  const size_t k_ = static_cast<size_t>(K), d_ = static_cast<size_t>(D), w_ = static_cast<size_t>(W);
  // the rows used and their weights (frequency times weight)
  std::vector<int64_t> rows;
  std::vector<double> wt;
  double count = 0;
  for (int64_t i = 0; i < nobs; ++i) {
    const double wi = w ? static_cast<double>(w[i]) : 1.0, fi = fr ? static_cast<double>(fr[i]) : 1.0;
    bool ok = !(std::isnan(wi) || std::isnan(fi) || wi < 0 || fi < 0);
    for (int64_t j = 0; ok && j < W; ++j) ok = !std::isnan(static_cast<double>(x[i * W + j]));
    for (int64_t j = 0; ok && j < D; ++j) ok = !std::isnan(static_cast<double>(y[i * D + j]));
    if (!ok) continue;
    rows.push_back(i), wt.push_back(wi * fi), count += fi;
  }
  const size_t n = rows.size();
  // weighted design (column-major) and responses
  std::vector<double> A(n * k_), B(n * d_);
  std::vector<double> xmean(w_, 0), xmin(w_, kNaN), xmax(w_, kNaN), ymean(d_, 0), sst(d_, 0);
  double wsum = 0;
  for (size_t r = 0; r < n; ++r) {
    const int64_t i = rows[r];
    const double sw = std::sqrt(wt[r]);
    wsum += wt[r];
    size_t c = 0;
    if (intercept) A[c++ * n + r] = sw;
    for (size_t j = 0; j < w_; ++j, ++c) {
      const double v = static_cast<double>(x[i * W + static_cast<int64_t>(j)]);
      A[c * n + r] = sw * v;
      xmean[j] += wt[r] * v;
      xmin[j] = std::isnan(xmin[j]) ? v : std::min(xmin[j], v);
      xmax[j] = std::isnan(xmax[j]) ? v : std::max(xmax[j], v);
    }
    for (size_t d = 0; d < d_; ++d) {
      const double v = static_cast<double>(y[i * D + static_cast<int64_t>(d)]);
      B[d * n + r] = sw * v;
      ymean[d] += wt[r] * v;
    }
  }
  for (auto &m : xmean) m = wsum > 0 ? m / wsum : kNaN;
  for (auto &m : ymean) m = wsum > 0 ? m / wsum : kNaN;
  for (size_t r = 0; r < n; ++r)
    for (size_t d = 0; d < d_; ++d) {
      const double v = static_cast<double>(y[rows[r] * D + static_cast<int64_t>(d)]) - (intercept ? ymean[d] : 0.0);
      sst[d] += wt[r] * v * v;
    }

  // Householder QR, columns in order, collinear columns dropped.
  const double tol = std::is_same_v<R, float> ? 1e-5 : 1e-10;
  std::vector<double> Rm(k_ * k_, 0), eff(d_ * k_, 0), keep(k_, 0);
  size_t rank = 0;
  std::vector<double> v(n);
  for (size_t k = 0; k < k_; ++k) {
    double *col = &A[k * n];
    double full = 0, rest = 0;
    for (size_t r = 0; r < n; ++r) full += col[r] * col[r];
    for (size_t r = rank; r < n; ++r) rest += col[r] * col[r];
    full = std::sqrt(full), rest = std::sqrt(rest);
    for (size_t r = 0; r < rank; ++r) Rm[r * k_ + k] = col[r];
    if (rank >= n || !(rest > tol * full) || full == 0) continue;
    // the reflector that maps col[rank..] onto alpha * e_rank
    const double alpha = col[rank] > 0 ? -rest : rest;
    std::fill(v.begin(), v.end(), 0.0);
    for (size_t r = rank; r < n; ++r) v[r] = col[r];
    v[rank] -= alpha;
    double vv = 0;
    for (size_t r = rank; r < n; ++r) vv += v[r] * v[r];
    auto reflect = [&](double *c) {
      double s = 0;
      for (size_t r = rank; r < n; ++r) s += v[r] * c[r];
      s = 2 * s / vv;
      for (size_t r = rank; r < n; ++r) c[r] -= s * v[r];
    };
    for (size_t j = k; j < k_; ++j) reflect(&A[j * n]);
    for (size_t d = 0; d < d_; ++d) reflect(&B[d * n]);
    Rm[rank * k_ + k] = A[k * n + rank];
    keep[k] = 1;
    // the row of this column in R is its own index k: remember the rank row
    for (size_t d = 0; d < d_; ++d) eff[d * k_ + k] = B[d * n + rank];
    ++rank;
  }
  // Rm rows are rank-ordered; place row q (of kept column k_q) at row k_q.
  {
    std::vector<double> placed(k_ * k_, 0);
    size_t q = 0;
    for (size_t k = 0; k < k_; ++k)
      if (keep[k] > 0) {
        for (size_t j = 0; j < k_; ++j) placed[k * k_ + j] = Rm[q * k_ + j];
        ++q;
      }
    // dropped columns keep no entries in the rows
    for (size_t k = 0; k < k_; ++k)
      for (size_t j = 0; j < k_; ++j)
        if (keep[j] == 0) placed[k * k_ + j] = 0;
    Rm.swap(placed);
  }
  const double dfe = count - static_cast<double>(rank);
  const double dfr = static_cast<double>(rank) - (intercept && rank > 0 ? 1.0 : 0.0);
  // coefficients by back substitution over the kept columns
  std::vector<double> beta(d_ * k_, 0);
  for (size_t d = 0; d < d_; ++d)
    for (size_t kk = k_; kk-- > 0;) {
      if (keep[kk] == 0) continue;
      double s = eff[d * k_ + kk];
      for (size_t j = kk + 1; j < k_; ++j) s -= Rm[kk * k_ + j] * beta[d * k_ + j];
      beta[d * k_ + kk] = s / Rm[kk * k_ + kk];
    }
  // residuals and SSCP on the original scale
  std::vector<double> resid(n * d_), ss(d_ * d_, 0);
  for (size_t r = 0; r < n; ++r) {
    const int64_t i = rows[r];
    for (size_t d = 0; d < d_; ++d) {
      double f = intercept ? beta[d * k_] : 0.0;
      for (size_t j = 0; j < w_; ++j)
        f += beta[d * k_ + j + (intercept ? 1 : 0)] * static_cast<double>(x[i * W + static_cast<int64_t>(j)]);
      resid[r * d_ + d] = static_cast<double>(y[i * D + static_cast<int64_t>(d)]) - f;
      if (fit) fit[i * D + static_cast<int64_t>(d)] = static_cast<R>(f);
      if (res) res[i * D + static_cast<int64_t>(d)] = static_cast<R>(resid[r * d_ + d]);
    }
    for (size_t d = 0; d < d_; ++d)
      for (size_t e = 0; e < d_; ++e) ss[d * d_ + e] += wt[r] * resid[r * d_ + d] * resid[r * d_ + e];
  }
  if (fit || res)  // rows left out
    for (int64_t i = 0, r = 0; i < nobs; ++i) {
      if (static_cast<size_t>(r) < n && rows[static_cast<size_t>(r)] == i) {
        ++r;
        continue;
      }
      for (int64_t d = 0; d < D; ++d) {
        if (fit) fit[i * D + d] = static_cast<R>(kNaN);
        if (res) res[i * D + d] = static_cast<R>(kNaN);
      }
    }
  if (coef)
    for (size_t i = 0; i < d_ * k_; ++i) coef[i] = static_cast<R>(beta[i]);
  if (sscp)
    for (size_t i = 0; i < d_ * d_; ++i) sscp[i] = static_cast<R>(ss[i]);
  if (aov)
    for (size_t d = 0; d < d_; ++d) {
      double o[15];
      anova_entries(o, dfr, dfe, sst[d], ss[d * d_ + d], ymean[d]);
      for (int i = 0; i < 15; ++i) aov[d * 15 + static_cast<size_t>(i)] = static_cast<R>(o[i]);
    }
  if (xtxi) {
    const std::vector<double> vi = regress::inverse_xtx(Rm.data(), keep.data(), k_);
    for (size_t i = 0; i < k_ * k_; ++i) xtxi[i] = static_cast<R>(vi[i]);
  }
  if (rank_out) *rank_out = static_cast<int32_t>(rank);
  if (slot) {
    regress::MultiView<R> rec;
    unsigned char *block = regress::make_multi<R>(D, K, W, rec);
    if (!block) {
      call.report_once(JIXNUM_ERR_FATAL, kInvalidOptionValue, "The regression record could not be allocated.");
      return jixnum_none();
    }
    rec.head->rows = static_cast<int64_t>(n);
    rec.head->rank = static_cast<int64_t>(rank);
    for (size_t i = 0; i < d_ * k_; ++i) rec.a[0][i] = static_cast<R>(beta[i]), rec.a[4][i] = static_cast<R>(eff[i]);
    for (size_t i = 0; i < d_ * d_; ++i) rec.a[1][i] = static_cast<R>(ss[i]);
    for (size_t i = 0; i < k_ * k_; ++i) rec.a[2][i] = static_cast<R>(Rm[i]);
    for (size_t i = 0; i < k_; ++i) rec.a[3][i] = static_cast<R>(keep[i]);
    for (size_t j = 0; j < w_; ++j)
      rec.a[5][j] = static_cast<R>(xmean[j]), rec.a[6][j] = static_cast<R>(xmin[j]),
      rec.a[7][j] = static_cast<R>(xmax[j]);
    for (size_t d = 0; d < d_; ++d)
      rec.a[8][d] = static_cast<R>(ymean[d]), rec.a[9][d] = static_cast<R>(sst[d]),
      rec.a[10][d + 1] = static_cast<R>(dfe > 0 ? ss[d * d_ + d] / dfe : kNaN);
    rec.a[10][0] = static_cast<R>(dfe);
    *slot = block;
  }
  return jixnum_none();
}

template <class R> jixnum_value multi_second(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 1, 1);
  regress::MultiView<R> rec;
  if (!view_multi<R>(a, a.word(0), rec)) return jixnum_none();
  const int64_t D = rec.head->D, K = rec.head->K;
  R *table = nullptr, *seq = nullptr;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 10720: table = option_array<R>(a, D * K * 4, "the coefficient table"); break;
      case 10740: seq = option_array<R>(a, D * K, "the sequential sums of squares"); break;
      default: a.unknown_option(code);
    }
  }
  if (!a.ok()) return jixnum_none();
  const size_t k_ = static_cast<size_t>(K);
  std::vector<double> Rm(k_ * k_), keep(k_);
  for (size_t i = 0; i < k_ * k_; ++i) Rm[i] = static_cast<double>(rec.a[2][i]);
  for (size_t i = 0; i < k_; ++i) keep[i] = static_cast<double>(rec.a[3][i]);
  const std::vector<double> vi = regress::inverse_xtx(Rm.data(), keep.data(), k_);
  const double dfe = static_cast<double>(rec.a[10][0]);
  for (int64_t d = 0; d < D; ++d) {
    const double mse = static_cast<double>(rec.a[10][d + 1]);
    for (int64_t k = 0; k < K; ++k) {
      const bool kept = keep[static_cast<size_t>(k)] > 0;
      const double b = static_cast<double>(rec.a[0][d * K + k]);
      const double se = kept ? std::sqrt(mse * vi[static_cast<size_t>(k * K + k)]) : kNaN;
      const double t = b / se;
      if (table) {
        R *row = table + (d * K + k) * 4;
        row[0] = static_cast<R>(b), row[1] = static_cast<R>(se), row[2] = static_cast<R>(t);
        row[3] = static_cast<R>(t_pvalue(t, dfe));
      }
      if (seq) {
        const double e = static_cast<double>(rec.a[4][d * K + k]);
        // the intercept's own sum of squares is about 0; the others follow it
        seq[d * K + k] = static_cast<R>(kept ? e * e : 0.0);
      }
    }
  }
  return jixnum_none();
}

template <class R> jixnum_value partial_hypothesis(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 3, 3);
  regress::MultiView<R> rec;
  if (!view_multi<R>(a, a.word(0), rec)) return jixnum_int(0);
  const int64_t D = rec.head->D, K = rec.head->K;
  const int64_t nh = a.integer(1);
  if (a.ok() && bad_count(nh))
    a.fail(kInvalidOptionValue, "The number of hypothesis rows %lld must be positive.", static_cast<long long>(nh));
  if (!a.ok()) return jixnum_int(0);
  const R *H = static_cast<const R *>(a.array(2, real_code<R>(), nh * K, "the hypothesis"));
  R *ssh = nullptr, *dfh = nullptr, *fs = nullptr, *ps = nullptr;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 20944: ssh = option_array<R>(a, D, "the partial sums of squares"); break;
      case 20945: dfh = option_array<R>(a, 1, "the degrees of freedom"); break;
      case 20946: fs = option_array<R>(a, D, "the F statistics"); break;
      case 20947: ps = option_array<R>(a, D, "the p-values"); break;
      default: a.unknown_option(code);
    }
  }
  if (!a.ok()) return jixnum_int(0);
  const size_t k_ = static_cast<size_t>(K), h_ = static_cast<size_t>(nh);
  std::vector<double> Rm(k_ * k_), keep(k_), Hd(h_ * k_);
  for (size_t i = 0; i < k_ * k_; ++i) Rm[i] = static_cast<double>(rec.a[2][i]);
  for (size_t i = 0; i < k_; ++i) keep[i] = static_cast<double>(rec.a[3][i]);
  for (size_t i = 0; i < h_ * k_; ++i) Hd[i] = static_cast<double>(H[i]);
  const std::vector<double> vi = regress::inverse_xtx(Rm.data(), keep.data(), k_);
  // M = H V H', pseudo-inverted through its eigen decomposition
  std::vector<double> M(h_ * h_, 0);
  for (size_t i = 0; i < h_; ++i)
    for (size_t j = 0; j < h_; ++j) {
      double s = 0;
      for (size_t p = 0; p < k_; ++p)
        for (size_t q = 0; q < k_; ++q) s += Hd[i * k_ + p] * vi[p * k_ + q] * Hd[j * k_ + q];
      M[i * h_ + j] = s;
    }
  std::vector<double> Mp;
  const int64_t q = regress::pseudo_inverse_sym(M, h_, std::is_same_v<R, float> ? 1e-5 : 1e-10, Mp);
  const double dfe = static_cast<double>(rec.a[10][0]);
  for (int64_t d = 0; d < D; ++d) {
    std::vector<double> hb(h_, 0);
    for (size_t i = 0; i < h_; ++i)
      for (size_t p = 0; p < k_; ++p)
        hb[i] += Hd[i * k_ + p] * static_cast<double>(rec.a[0][static_cast<size_t>(d) * k_ + p]);
    double s = 0;
    for (size_t i = 0; i < h_; ++i)
      for (size_t j = 0; j < h_; ++j) s += hb[i] * Mp[i * h_ + j] * hb[j];
    const double mse = static_cast<double>(rec.a[10][d + 1]);
    const double f = q > 0 ? (s / static_cast<double>(q)) / mse : kNaN;
    if (ssh) ssh[d] = static_cast<R>(s);
    if (fs) fs[d] = static_cast<R>(f);
    if (ps) ps[d] = static_cast<R>(f_pvalue(f, static_cast<double>(q), dfe));
  }
  if (dfh) *dfh = static_cast<R>(q);
  return jixnum_int(q);
}

// ---- polynomial regression ----

template <class R> jixnum_value poly_fit(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 4, 4);
  const int64_t P = a.integer(0), nobs = a.integer(3);
  if (a.ok() && (bad_count(P) || bad_count(nobs)))
    a.fail(kInvalidOptionValue, "The degree %lld and NOBS = %lld must be positive.", static_cast<long long>(P),
           static_cast<long long>(nobs));
  if (!a.ok()) return jixnum_none();
  const R *x = static_cast<const R *>(a.array(1, real_code<R>(), nobs, "the x values"));
  const R *y = static_cast<const R *>(a.array(2, real_code<R>(), nobs, "the y values"));
  R *coef = nullptr, *res = nullptr, *fit = nullptr, *aov = nullptr, *table = nullptr, *cov = nullptr,
    *sse_out = nullptr, *lev = nullptr, *seq = nullptr;
  const R *w = nullptr;
  void **slot = nullptr;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 14280: coef = option_array<R>(a, P + 1, "the coefficients"); break;
      case 15400: w = option_array<R>(a, nobs, "the weights"); break;
      case 14220: res = option_array<R>(a, nobs, "the residuals"); break;
      case 14690: fit = option_array<R>(a, nobs, "the fitted values"); break;
      case 10090: aov = option_array<R>(a, 15, "the analysis of variance"); break;
      case 14720: table = option_array<R>(a, (P + 1) * 4, "the coefficient table"); break;
      case 14730: cov = option_array<R>(a, (P + 1) * (P + 1), "the covariance of the coefficients"); break;
      case 15490: sse_out = option_array<R>(a, 1, "the residual sum of squares"); break;
      case 15520: lev = option_array<R>(a, nobs, "the leverages"); break;
      case 11210: seq = option_array<R>(a, P * 3, "the sequential table"); break;
      case 13840: slot = option_slot(a, "the polynomial record"); break;
      default: a.unknown_option(code);
    }
  }
  if (!a.ok()) return jixnum_none();
  std::vector<int64_t> rows;
  std::vector<double> xs, ys, ws;
  for (int64_t i = 0; i < nobs; ++i) {
    const double xi = static_cast<double>(x[i]), yi = static_cast<double>(y[i]),
                 wi = w ? static_cast<double>(w[i]) : 1.0;
    if (std::isnan(xi) || std::isnan(yi) || std::isnan(wi) || wi < 0) continue;
    rows.push_back(i), xs.push_back(xi), ys.push_back(yi), ws.push_back(wi);
  }
  const size_t n = rows.size(), p_ = static_cast<size_t>(P);
  size_t distinct = 0;
  {
    std::vector<double> s;
    for (size_t r = 0; r < n; ++r)
      if (ws[r] > 0) s.push_back(xs[r]);
    std::sort(s.begin(), s.end());
    distinct = static_cast<size_t>(std::unique(s.begin(), s.end()) - s.begin());
  }
  if (distinct <= p_) {
    call.report_once(JIXNUM_ERR_FATAL, kInvalidOptionValue,
                     "The degree must be less than the number of distinct x values with positive weight.");
    return jixnum_none();
  }
  regress::PolyFit pf = regress::fit_orthogonal(xs, ys, ws, p_);
  const double dfe = static_cast<double>(n) - static_cast<double>(p_) - 1;
  const double s2 = dfe > 0 ? pf.sse / dfe : kNaN;
  const std::vector<double> T =
      regress::orth_to_power(pf, p_);  // (P+1) x (P+1): power coef i of poly k at k*(P+1)+i
  std::vector<double> beta(p_ + 1, 0), covm((p_ + 1) * (p_ + 1), 0);
  for (size_t k = 0; k <= p_; ++k)
    for (size_t i = 0; i <= p_; ++i) beta[i] += pf.gamma[k] * T[k * (p_ + 1) + i];
  for (size_t i = 0; i <= p_; ++i)
    for (size_t j = 0; j <= p_; ++j) {
      double s = 0;
      for (size_t k = 0; k <= p_; ++k) s += T[k * (p_ + 1) + i] * T[k * (p_ + 1) + j] / pf.norm[k];
      covm[i * (p_ + 1) + j] = s * s2;
    }
  if (coef)
    for (size_t i = 0; i <= p_; ++i) coef[i] = static_cast<R>(beta[i]);
  if (cov)
    for (size_t i = 0; i < covm.size(); ++i) cov[i] = static_cast<R>(covm[i]);
  if (table)
    for (size_t i = 0; i <= p_; ++i) {
      const double se = std::sqrt(covm[i * (p_ + 1) + i]), t = beta[i] / se;
      table[i * 4] = static_cast<R>(beta[i]), table[i * 4 + 1] = static_cast<R>(se),
                table[i * 4 + 2] = static_cast<R>(t);
      table[i * 4 + 3] = static_cast<R>(t_pvalue(t, dfe));
    }
  if (aov) {
    double o[15];
    anova_entries(o, static_cast<double>(p_), dfe, pf.sst, pf.sse, pf.ymean);
    for (int i = 0; i < 15; ++i) aov[i] = static_cast<R>(o[i]);
  }
  if (sse_out) *sse_out = static_cast<R>(pf.sse);
  if (seq)
    for (size_t k = 1; k <= p_; ++k) {
      const double ssk = pf.gamma[k] * pf.gamma[k] * pf.norm[k], f = ssk / s2;
      seq[(k - 1) * 3] = static_cast<R>(ssk), seq[(k - 1) * 3 + 1] = static_cast<R>(f);
      seq[(k - 1) * 3 + 2] = static_cast<R>(f_pvalue(f, 1, dfe));
    }
  if (fit || res || lev) {
    for (int64_t i = 0; i < nobs; ++i) {
      if (fit) fit[i] = static_cast<R>(kNaN);
      if (res) res[i] = static_cast<R>(kNaN);
      if (lev) lev[i] = static_cast<R>(kNaN);
    }
    for (size_t r = 0; r < n; ++r) {
      const std::vector<double> pk = regress::orth_values(pf, p_, xs[r]);
      double f = 0, h = 0;
      for (size_t k = 0; k <= p_; ++k) f += pf.gamma[k] * pk[k], h += pk[k] * pk[k] / pf.norm[k];
      if (fit) fit[rows[r]] = static_cast<R>(f);
      if (res) res[rows[r]] = static_cast<R>(ys[r] - f);
      if (lev) lev[rows[r]] = static_cast<R>(ws[r] * h);
    }
  }
  if (slot) {
    regress::PolyView<R> rec;
    unsigned char *block = regress::make_poly<R>(P, rec);
    if (!block) {
      call.report_once(JIXNUM_ERR_FATAL, kInvalidOptionValue, "The polynomial record could not be allocated.");
      return jixnum_none();
    }
    rec.stats[0] = s2, rec.stats[1] = dfe;
    if (!std::is_same_v<R, float>) rec.stats[2] = pf.wsum, rec.stats[3] = pf.ymean;
    for (size_t k = 0; k < p_; ++k)
      rec.a[0][k] = static_cast<R>(pf.alpha[k]), rec.a[1][k] = static_cast<R>(pf.beta[k]);
    for (size_t k = 0; k <= p_; ++k)
      rec.a[2][k] = static_cast<R>(pf.gamma[k]), rec.a[3][k] = static_cast<R>(pf.norm[k]);
    *slot = block;
  }
  return jixnum_none();
}

}  // namespace

extern "C" jixnum_value imsls_20202(const jixnum_list *l) { return multi_fit<float>(l, "imsls_20202"); }
extern "C" jixnum_value imsls_20203(const jixnum_list *l) { return multi_fit<double>(l, "imsls_20203"); }
extern "C" jixnum_value imsls_20104(const jixnum_list *l) { return multi_second<float>(l, "imsls_20104"); }
extern "C" jixnum_value imsls_20105(const jixnum_list *l) { return multi_second<double>(l, "imsls_20105"); }
extern "C" jixnum_value imsls_20342(const jixnum_list *l) { return partial_hypothesis<float>(l, "imsls_20342"); }
extern "C" jixnum_value imsls_20343(const jixnum_list *l) { return partial_hypothesis<double>(l, "imsls_20343"); }
extern "C" jixnum_value imsls_20102(const jixnum_list *l) { return poly_fit<float>(l, "imsls_20102"); }
extern "C" jixnum_value imsls_20103(const jixnum_list *l) { return poly_fit<double>(l, "imsls_20103"); }
// The records this library hands out are freed here.
extern "C" jixnum_value imsls_free_allocated_memory(const jixnum_list *l) {
  return free_block(l, "imsls_free_allocated_memory", BlockKind::memory);
}
