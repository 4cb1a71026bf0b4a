// Multivariate analysis of the statistics library: k-means clustering,
// linear and quadratic discriminant analysis, principal components and
// factor analysis with rotations.
//
// R is FLOAT in the single exports and DOUBLE in the double ones, and all
// arithmetic is done in double. Matrices are in row order; a data matrix
// has nobs rows of ncol columns. Integer arrays are LONG (32-bit) unless
// said otherwise; column numbers are 0-based, group and cluster numbers
// 1-based. NaN marks a missing value.
//
//   export               fixed words                 options
//   imsls_20114, 20115   INT nobs, INT nvar, PTR x   15470 INT ncol, the columns of x (default nvar)
//   (k-means)            (R, nobs*ncol), INT k, PTR  14280 PTR membership out (LONG, nobs)
//                        seeds (R, k*nvar)           15400 PTR weights (R, nobs; default 1)
//                                                    11790 PTR frequencies (R, nobs; default 1)
//                                                    15750 PTR the variables' columns (LONG, nvar;
//                                                           default 0 .. nvar-1)
//                                                    15740 PTR cluster means out (R, k*nvar)
//                                                    10670 PTR cluster counts out (LONG, k; the
//                                                           frequency sums)
//                                                    15770 PTR within-cluster sums of squares out
//                                                           (R, k)
//                        -> NONE. Each row goes to its nearest seed, then single rows move
//                        between clusters while a move lowers the total within sum of squares
//                        (Hartigan's exchange criterion w_l d_l^2/(w_l+w) < w_k d_k^2/(w_k-w)),
//                        at most 30 passes (the warning 20084 beyond). A row with a NaN or a
//                        zero weight or frequency takes no part (membership 0). An empty
//                        cluster is 20083; k outside 1 .. nobs 20080.
//   imsls_20036, 20037   INT nrow, INT nvar, PTR x   15470 INT ncol (default nvar + 1)
//   (discriminant        (R, nrow*ncol), INT g       20443 INT group column, PTR the variables'
//   analysis)                                               columns (LONG, nvar), INT frequency
//                                                           column, INT weight column (-1 none);
//                                                           default: variables 0 .. nvar-1, the
//                                                           group in column nvar
//                                                    13170 INT method: 1 linear (default), 2
//                                                           quadratic
//                                                    20460 leave-one-out classification
//                                                    20444 equal priors (default: proportional
//                                                           to the group sizes)
//                                                    20445 PTR priors (R, g)
//                                                    20447 PTR priors used out (R, g)
//                                                    12100 PTR group counts out (LONG, g)
//                                                    13130 PTR group means out (R, g*nvar)
//                                                    20300 PTR covariances out (R, (g+1)*nvar^2):
//                                                           each group's (divisor n_i - 1), then
//                                                           the pooled (divisor n - g)
//                                                    20449 PTR linear coefficients out (R,
//                                                           g*(nvar+1)): constant, then one per
//                                                           variable: log prior - m'S^-1 m / 2
//                                                           and S^-1 m of the pooled S
//                                                    20451 PTR classification out (LONG, nrow)
//                                                    20453 PTR posterior probabilities out (R,
//                                                           nrow*g)
//                                                    20459 PTR classification table out (R, g*g:
//                                                           true group i, assigned j)
//                                                    20455 PTR squared Mahalanobis distances of
//                                                           the group means out (R, g*g; pooled S)
//                                                    20457 PTR log determinants out (R, g+1;
//                                                           the groups', then the pooled)
//                                                    20400 PTR rows not used out (LONG, 1)
//                        -> NONE. Group numbers 1 .. g; a row with another group number, a
//                        NaN or a non-positive frequency or weight is not used (classification
//                        0, probabilities NaN). Posteriors from the normal densities with the
//                        pooled (linear) or the group (quadratic) covariance. A singular
//                        covariance is 20491; an empty group 20488.
//   imsls_20116, 20117   INT nvar, PTR c (R,         14280 PTR eigenvalues out (R, nvar; descending)
//   (principal           nvar*nvar; symmetric)       15820 c is a covariance matrix (the default)
//   components)                                      11030 analyse the correlation matrix of c
//                                                    15780 PTR eigenvectors out (R, nvar*nvar;
//                                                           column j the vector of eigenvalue j,
//                                                           its largest element positive)
//                                                    15790 PTR cumulative proportions of the
//                                                           total variance out (R, nvar)
//                                                    15800 PTR correlations of the components
//                                                           with the variables out (R, nvar*nvar:
//                                                           variable i, component j)
//                                                    15810 INT df, PTR standard errors of the
//                                                           eigenvalues out (R, nvar): l sqrt(2/df)
//                        -> NONE. A negative eigenvalue is the warning 20595.
//   imsls_20118, 20119   INT p, PTR c (R, p*p;       14280 PTR unrotated loadings out (R, p*k;
//   (factor analysis)    covariance or correlation),        each column's largest element
//                        INT k (1 .. p-1)                   positive)
//                                                    11940 INT method: 0 principal components, 1
//                                                           principal factor, 2 unweighted least
//                                                           squares, 3 generalised least squares,
//                                                           4 maximum likelihood (default), 5
//                                                           image, 6 alpha
//                                                    12900 INT df, the degrees of freedom of c
//                                                           (the observations less 1; default
//                                                           100), for the chi-squared test
//                                                    13890 varimax, 13880 quartimax, 15240
//                                                           equamax rotation (orthomax with gamma
//                                                           1, 0, k/2)
//                                                    12280 promax rotation (power 4 on varimax)
//                                                    10070 DBL direct oblimin rotation with this
//                                                           gamma (0: quartimin)
//                                                    15210 PTR starting unique variances (R, p;
//                                                           default from the squared multiple
//                                                           correlations)
//                                                    12970 INT iteration limit (default 200)
//                                                    13080 INT step-halving limit of the line
//                                                           searches (default 30)
//                                                    20015 PTR eigenvalues out (R, p): of c for 0,
//                                                           5, 6, of the final reduced or scaled
//                                                           matrix for the others
//                                                    20016 PTR unique variances out (R, p)
//                                                    15220 PTR rotated loadings (the pattern) out
//                                                           (R, p*k)
//                                                    11310 PTR the matrix R out (R, k*k): rotated
//                                                           = unrotated * R
//                                                    10510 PTR df out (LONG64, 1), PTR chi-squared
//                                                           out (R, 1), PTR p-value out (R, 1): the
//                                                           test of the fit by the likelihood
//                                                           criterion, (df - (2p+5)/6 - 2k/3) F
//                                                           on ((p-k)^2 - p - k)/2 degrees
//                                                    15080 PTR factor structure out (R, p*k)
//                                                    13430 PTR factor correlations out (R, k*k)
//                                                    11860 PTR iterations used out (LONG, 1)
//                                                    12690 PTR the final value of the method's
//                                                           criterion out (R, 1)
//                        -> NONE. Of several rotations the last given decides. Methods 2-4
//                        minimise their criterion over the unique variances (bounded below by
//                        1e-4 times the variances) with the loadings of the largest roots:
//                        ULS 1/2 sum over the other roots of S - U of their squares, GLS
//                        1/2 sum (g - 1)^2 over the other roots g of U^1/2 S^-1 U^1/2, ML
//                        sum (t - log t - 1) over the other roots t of U^-1/2 S U^-1/2.
//                        A matrix that is not positive definite where one is needed is 11205;
//                        no convergence 11200 (a warning).
#include <gsl/gsl_cdf.h>
#include <gsl/gsl_multimin.h>
#include <lapacke.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <limits>
#include <memory>
#include <numeric>
#include <vector>

#include "numlib_common.hpp"
#include "real_option.hpp"
#include "stat_export.hpp"

using namespace jixnum;

namespace {

using Mat = std::vector<double>;

// The column count of option 15470, or `fallback`: it sizes x, so it is
// read ahead of the options.
int64_t column_count(const jixnum_list *list, int64_t fallback) {
  for (int64_t i = list->nfixed; i + 1 < list->n; ++i)
    if (list->w[i].kind == JIXNUM_INT && list->w[i].v.i == 15470 && list->w[i + 1].kind == JIXNUM_INT)
      return list->w[i + 1].v.i;
  return fallback;
}

// Eigenvalues (descending) and eigenvectors (column j of vec, row order) of
// the symmetric n x n matrix a; false when LAPACK fails.
bool sym_eigen(const Mat &a, int64_t n, Mat &val, Mat &vec) {
  Mat w = a;
  val.assign(static_cast<size_t>(n), 0.0);
  Mat z(static_cast<size_t>(n * n));
  std::vector<lapack_int> support(static_cast<size_t>(2 * n));
  lapack_int found = 0;
  const lapack_int info = LAPACKE_dsyevr(LAPACK_ROW_MAJOR, 'V', 'A', 'U', static_cast<lapack_int>(n), w.data(),
                                         static_cast<lapack_int>(n), 0, 0, 0, 0, 0, &found, val.data(), z.data(),
                                         static_cast<lapack_int>(n), support.data());
  if (info != 0) return false;
  // descending order
  vec.assign(static_cast<size_t>(n * n), 0.0);
  Mat v2(static_cast<size_t>(n));
  for (int64_t j = 0; j < n; ++j) {
    v2[j] = val[n - 1 - j];
    for (int64_t i = 0; i < n; ++i) vec[i * n + j] = z[i * n + (n - 1 - j)];
  }
  val = v2;
  return true;
}

// Column j made to have its largest-magnitude element positive.
void fix_signs(Mat &m, int64_t rows, int64_t cols) {
  for (int64_t j = 0; j < cols; ++j) {
    int64_t best = 0;
    for (int64_t i = 1; i < rows; ++i)
      if (std::fabs(m[i * cols + j]) > std::fabs(m[best * cols + j]) + 1e-12) best = i;
    if (m[best * cols + j] < 0)
      for (int64_t i = 0; i < rows; ++i) m[i * cols + j] = -m[i * cols + j];
  }
}

// Inverse and log determinant of a symmetric positive definite matrix by
// Cholesky; false when not positive definite.
bool spd_inverse(Mat &a, int64_t n, double *logdet) {
  lapack_int info =
      LAPACKE_dpotrf(LAPACK_ROW_MAJOR, 'L', static_cast<lapack_int>(n), a.data(), static_cast<lapack_int>(n));
  if (info != 0) return false;
  double ld = 0;
  for (int64_t i = 0; i < n; ++i) ld += 2 * std::log(a[i * n + i]);
  if (logdet) *logdet = ld;
  info = LAPACKE_dpotri(LAPACK_ROW_MAJOR, 'L', static_cast<lapack_int>(n), a.data(), static_cast<lapack_int>(n));
  if (info != 0) return false;
  for (int64_t i = 0; i < n; ++i)
    for (int64_t j = i + 1; j < n; ++j) a[i * n + j] = a[j * n + i];
  return true;
}

// General inverse by LU; false when singular.
bool gen_inverse(Mat &a, int64_t n) {
  std::vector<lapack_int> piv(static_cast<size_t>(n));
  if (LAPACKE_dgetrf(LAPACK_ROW_MAJOR, static_cast<lapack_int>(n), static_cast<lapack_int>(n), a.data(),
                     static_cast<lapack_int>(n), piv.data()) != 0)
    return false;
  return LAPACKE_dgetri(LAPACK_ROW_MAJOR, static_cast<lapack_int>(n), a.data(), static_cast<lapack_int>(n),
                        piv.data()) == 0;
}

Mat matmul(const Mat &a, const Mat &b, int64_t n, int64_t m, int64_t k) {  // (n x m)(m x k)
  Mat c(static_cast<size_t>(n * k), 0.0);
  for (int64_t i = 0; i < n; ++i)
    for (int64_t l = 0; l < m; ++l) {
      const double v = a[i * m + l];
      if (v == 0) continue;
      for (int64_t j = 0; j < k; ++j) c[i * k + j] += v * b[l * k + j];
    }
  return c;
}

Mat transpose(const Mat &a, int64_t n, int64_t m) {
  Mat t(static_cast<size_t>(n * m));
  for (int64_t i = 0; i < n; ++i)
    for (int64_t j = 0; j < m; ++j) t[j * n + i] = a[i * m + j];
  return t;
}

// ---- k-means ----

template <class R> jixnum_value k_means(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 5, 5);
  const int64_t nobs = a.integer(0), nvar = a.integer(1), k = a.integer(3);
  if (!a.ok()) return jixnum_none();
  if (bad_count(nobs) || bad_count(nvar)) {
    fault(call, JIXNUM_ERR_TERMINAL, kInvalidOptionValue, "NOBS and NVAR must be positive.");
    return jixnum_none();
  }
  if (k < 1 || k > nobs) {
    fault(call, JIXNUM_ERR_TERMINAL, 20080, "The number of clusters %lld must lie in 1 .. %lld.",
          static_cast<long long>(k), static_cast<long long>(nobs));
    return jixnum_none();
  }
  const int64_t ncol = column_count(list, nvar);
  if (bad_count(ncol)) {
    fault(call, JIXNUM_ERR_TERMINAL, kInvalidOptionValue, "The column count must be positive.");
    return jixnum_none();
  }
  const R *x = static_cast<const R *>(a.array(2, real_code<R>(), nobs * ncol, "the data"));
  const R *seeds = static_cast<const R *>(a.array(4, real_code<R>(), k * nvar, "the seeds"));
  int32_t *member = nullptr, *counts = nullptr;
  const int32_t *cols = nullptr;
  const R *w = nullptr, *fr = nullptr;
  R *means = nullptr, *ssq = nullptr;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 15470: a.skip(1); break;
      case 14280: member = option_longs(a, nobs, "the membership"); break;
      case 15400: w = option_array<R>(a, nobs, "the weights"); break;
      case 11790: fr = option_array<R>(a, nobs, "the frequencies"); break;
      case 15750: cols = option_longs(a, nvar, "the variables' columns"); break;
      case 15740: means = option_array<R>(a, k * nvar, "the cluster means"); break;
      case 10670: counts = option_longs(a, k, "the cluster counts"); break;
      case 15770: ssq = option_array<R>(a, k, "the within sums of squares"); break;
      default: a.unknown_option(code);
    }
  }
  if (!a.ok()) return jixnum_none();
  std::vector<int64_t> col(static_cast<size_t>(nvar));
  for (int64_t j = 0; j < nvar; ++j) {
    col[j] = cols ? cols[j] : j;
    if (col[j] < 0 || col[j] >= ncol) {
      fault(call, JIXNUM_ERR_TERMINAL, kInvalidOptionValue, "Column %lld is outside the data.",
            static_cast<long long>(col[j]));
      return jixnum_none();
    }
  }
  // the rows taking part, their weight (frequency times weight) and values
  Mat X(static_cast<size_t>(nobs * nvar)), wt(static_cast<size_t>(nobs), 0.0), fq(static_cast<size_t>(nobs), 0.0);
  for (int64_t i = 0; i < nobs; ++i) {
    const double wi = w ? static_cast<double>(w[i]) : 1.0, fi = fr ? static_cast<double>(fr[i]) : 1.0;
    bool ok = wi > 0 && fi > 0;
    for (int64_t j = 0; j < nvar; ++j) {
      X[i * nvar + j] = static_cast<double>(x[i * ncol + col[j]]);
      ok = ok && !std::isnan(X[i * nvar + j]);
    }
    if (ok) wt[i] = wi * fi, fq[i] = fi;
  }
  auto dist2 = [&](int64_t i, const double *c) {
    double s = 0;
    for (int64_t j = 0; j < nvar; ++j) s += (X[i * nvar + j] - c[j]) * (X[i * nvar + j] - c[j]);
    return s;
  };
  std::vector<int64_t> cl(static_cast<size_t>(nobs), -1);
  Mat C(static_cast<size_t>(k * nvar)), W(static_cast<size_t>(k), 0.0);
  for (int64_t i = 0; i < k * nvar; ++i) C[i] = static_cast<double>(seeds[i]);
  for (int64_t i = 0; i < nobs; ++i) {
    if (!(wt[i] > 0)) continue;
    int64_t best = 0;
    double bd = dist2(i, &C[0]);
    for (int64_t l = 1; l < k; ++l) {
      const double d = dist2(i, &C[l * nvar]);
      if (d < bd) bd = d, best = l;
    }
    cl[i] = best;
  }
  auto recompute = [&]() {
    std::fill(C.begin(), C.end(), 0.0);
    std::fill(W.begin(), W.end(), 0.0);
    for (int64_t i = 0; i < nobs; ++i) {
      if (cl[i] < 0) continue;
      W[cl[i]] += wt[i];
      for (int64_t j = 0; j < nvar; ++j) C[cl[i] * nvar + j] += wt[i] * X[i * nvar + j];
    }
    for (int64_t l = 0; l < k; ++l)
      for (int64_t j = 0; j < nvar; ++j) C[l * nvar + j] = W[l] > 0 ? C[l * nvar + j] / W[l] : kNaN;
  };
  recompute();
  for (int64_t l = 0; l < k; ++l)
    if (!(W[l] > 0)) {
      fault(call, JIXNUM_ERR_FATAL, 20083, "Cluster %lld is empty after the first assignment.",
            static_cast<long long>(l + 1));
      return jixnum_none();
    }
  bool moved = true;
  int pass = 0;
  for (; moved && pass < 30; ++pass) {
    moved = false;
    for (int64_t i = 0; i < nobs; ++i) {
      const int64_t from = cl[i];
      if (from < 0 || W[from] - wt[i] <= 0) continue;
      const double cost_out = W[from] * dist2(i, &C[from * nvar]) / (W[from] - wt[i]);
      int64_t to = -1;
      double best = cost_out;
      for (int64_t l = 0; l < k; ++l) {
        if (l == from) continue;
        const double gain = W[l] * dist2(i, &C[l * nvar]) / (W[l] + wt[i]);
        if (gain < best * (1 - 1e-12)) best = gain, to = l;
      }
      if (to < 0) continue;
      // move the row: update both means
      for (int64_t j = 0; j < nvar; ++j) {
        const double v = X[i * nvar + j];
        C[from * nvar + j] = (C[from * nvar + j] * W[from] - wt[i] * v) / (W[from] - wt[i]);
        C[to * nvar + j] = (C[to * nvar + j] * W[to] + wt[i] * v) / (W[to] + wt[i]);
      }
      W[from] -= wt[i];
      W[to] += wt[i];
      cl[i] = to;
      moved = true;
    }
  }
  recompute();
  if (moved) fault(call, JIXNUM_ERR_WARNING, 20084, "The clusters did not settle within 30 passes.");
  Mat S(static_cast<size_t>(k), 0.0);
  std::vector<double> cnt(static_cast<size_t>(k), 0.0);
  for (int64_t i = 0; i < nobs; ++i) {
    if (cl[i] < 0) continue;
    S[cl[i]] += wt[i] * dist2(i, &C[cl[i] * nvar]);
    cnt[cl[i]] += fq[i];
  }
  if (member)
    for (int64_t i = 0; i < nobs; ++i) member[i] = static_cast<int32_t>(cl[i] + 1);
  if (means) narrow(C, means);
  if (ssq) narrow(S, ssq);
  if (counts)
    for (int64_t l = 0; l < k; ++l) counts[l] = static_cast<int32_t>(std::lround(cnt[l]));
  return jixnum_none();
}

// ---- discriminant analysis ----

template <class R> jixnum_value discriminant(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 4, 4);
  const int64_t nrow = a.integer(0), nvar = a.integer(1), g = a.integer(3);
  if (!a.ok()) return jixnum_none();
  if (bad_count(nrow) || bad_count(nvar) || g < 1 || g > 100000) {
    fault(call, JIXNUM_ERR_TERMINAL, kInvalidOptionValue, "NROW, NVAR and the number of groups must be positive.");
    return jixnum_none();
  }
  const int64_t ncol = column_count(list, nvar + 1);
  if (bad_count(ncol)) {
    fault(call, JIXNUM_ERR_TERMINAL, kInvalidOptionValue, "The column count must be positive.");
    return jixnum_none();
  }
  const R *x = static_cast<const R *>(a.array(2, real_code<R>(), nrow * ncol, "the data"));
  int64_t gcol = nvar, fcol = -1, wcol = -1, method = 1;
  const int32_t *vcols = nullptr;
  bool loo = false, equal = false;
  const R *prior_in = nullptr;
  R *prior_out = nullptr, *means_out = nullptr, *cov_out = nullptr, *coef_out = nullptr, *prob_out = nullptr,
    *table_out = nullptr, *dist_out = nullptr, *logdet_out = nullptr;
  int32_t *counts_out = nullptr, *class_out = nullptr, *nmiss_out = nullptr;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 15470: a.skip(1); break;
      case 20443:
        gcol = option_integer(a);
        vcols = option_longs(a, nvar, "the variables' columns");
        fcol = option_integer(a);
        wcol = option_integer(a);
        break;
      case 13170: method = option_integer(a); break;
      case 20460: loo = true; break;
      case 20444: equal = true; break;
      case 20445: prior_in = option_array<R>(a, g, "the priors"); break;
      case 20447: prior_out = option_array<R>(a, g, "the priors used"); break;
      case 12100: counts_out = option_longs(a, g, "the group counts"); break;
      case 13130: means_out = option_array<R>(a, g * nvar, "the group means"); break;
      case 20300: cov_out = option_array<R>(a, (g + 1) * nvar * nvar, "the covariances"); break;
      case 20449: coef_out = option_array<R>(a, g * (nvar + 1), "the coefficients"); break;
      case 20451: class_out = option_longs(a, nrow, "the classification"); break;
      case 20453: prob_out = option_array<R>(a, nrow * g, "the probabilities"); break;
      case 20459: table_out = option_array<R>(a, g * g, "the classification table"); break;
      case 20455: dist_out = option_array<R>(a, g * g, "the distances"); break;
      case 20457: logdet_out = option_array<R>(a, g + 1, "the log determinants"); break;
      case 20400: nmiss_out = option_longs(a, 1, "the rows not used"); break;
      default: a.unknown_option(code);
    }
  }
  if (!a.ok()) return jixnum_none();
  if (method != 1 && method != 2) {
    fault(call, JIXNUM_ERR_TERMINAL, kInvalidOptionValue, "The method %lld must be 1 or 2.",
          static_cast<long long>(method));
    return jixnum_none();
  }
  std::vector<int64_t> col(static_cast<size_t>(nvar));
  for (int64_t j = 0; j < nvar; ++j) col[j] = vcols ? vcols[j] : j;
  bool cols_ok = gcol >= 0 && gcol < ncol && fcol < ncol && wcol < ncol && fcol >= -1 && wcol >= -1;
  for (int64_t c : col) cols_ok = cols_ok && c >= 0 && c < ncol;
  if (!cols_ok) {
    fault(call, JIXNUM_ERR_TERMINAL, kInvalidOptionValue, "A column number lies outside the data.");
    return jixnum_none();
  }
  // the rows used: group, weight (frequency times weight), values
  std::vector<int64_t> grp(static_cast<size_t>(nrow), -1);
  Mat X(static_cast<size_t>(nrow * nvar)), wt(static_cast<size_t>(nrow), 0.0);
  int64_t unused = 0;
  for (int64_t i = 0; i < nrow; ++i) {
    const double gv = static_cast<double>(x[i * ncol + gcol]);
    const double fv = fcol >= 0 ? static_cast<double>(x[i * ncol + fcol]) : 1.0;
    const double wv = wcol >= 0 ? static_cast<double>(x[i * ncol + wcol]) : 1.0;
    bool ok = gv == std::floor(gv) && gv >= 1 && gv <= static_cast<double>(g) && fv > 0 && wv > 0;
    for (int64_t j = 0; j < nvar; ++j) {
      X[i * nvar + j] = static_cast<double>(x[i * ncol + col[j]]);
      ok = ok && !std::isnan(X[i * nvar + j]);
    }
    if (ok)
      grp[i] = static_cast<int64_t>(gv) - 1, wt[i] = fv * wv;
    else
      ++unused;
  }
  const int64_t p = nvar;
  Mat n(static_cast<size_t>(g), 0.0), M(static_cast<size_t>(g * p), 0.0);
  for (int64_t i = 0; i < nrow; ++i) {
    if (grp[i] < 0) continue;
    n[grp[i]] += wt[i];
    for (int64_t j = 0; j < p; ++j) M[grp[i] * p + j] += wt[i] * X[i * p + j];
  }
  double ntot = 0;
  for (int64_t l = 0; l < g; ++l) {
    if (!(n[l] > 0)) {
      fault(call, JIXNUM_ERR_FATAL, 20488, "Group %lld has no observation.", static_cast<long long>(l + 1));
      return jixnum_none();
    }
    ntot += n[l];
    for (int64_t j = 0; j < p; ++j) M[l * p + j] /= n[l];
  }
  // scatter matrices: each group's and the pooled one
  std::vector<Mat> Sg(static_cast<size_t>(g + 1), Mat(static_cast<size_t>(p * p), 0.0));
  for (int64_t i = 0; i < nrow; ++i) {
    if (grp[i] < 0) continue;
    const int64_t l = grp[i];
    for (int64_t r = 0; r < p; ++r)
      for (int64_t c = 0; c < p; ++c) {
        const double v = wt[i] * (X[i * p + r] - M[l * p + r]) * (X[i * p + c] - M[l * p + c]);
        Sg[l][r * p + c] += v;
        Sg[g][r * p + c] += v;
      }
  }
  for (int64_t l = 0; l <= g; ++l) {
    const double div = l < g ? n[l] - 1 : ntot - static_cast<double>(g);
    for (double &v : Sg[l]) v = div > 0 ? v / div : kNaN;
  }
  Mat prior(static_cast<size_t>(g));
  for (int64_t l = 0; l < g; ++l)
    prior[l] = prior_in ? static_cast<double>(prior_in[l]) : equal ? 1.0 / static_cast<double>(g) : n[l] / ntot;
  double psum = 0;
  for (double v : prior) psum += v;
  for (double v : prior)
    if (!(v > 0) || std::fabs(psum - 1) > 1e-6) {
      fault(call, JIXNUM_ERR_TERMINAL, 20485, "The priors must be positive and sum to 1.");
      return jixnum_none();
    }
  // inverses and log determinants of the covariances a method uses
  std::vector<Mat> inv(static_cast<size_t>(g + 1));
  Mat logdet(static_cast<size_t>(g + 1), kNaN);
  for (int64_t l = 0; l <= g; ++l) {
    if (method == 1 && l < g && !logdet_out) continue;
    inv[l] = Sg[l];
    double ld = kNaN;
    const bool needed = l == g ? method == 1 || dist_out || coef_out : method == 2;
    if (!spd_inverse(inv[l], p, &ld)) {
      if (needed) {
        fault(call, JIXNUM_ERR_FATAL, 20491, "The covariance matrix of %s is singular.",
              l == g ? "the pooled groups" : "a group");
        return jixnum_none();
      }
      inv[l].clear();
    }
    logdet[l] = ld;
  }
  // the discriminant score of row values v for group l (log of prior times
  // density, up to a constant), with the group means m
  auto score = [&](const double *v, int64_t l, const Mat &means, const std::vector<Mat> &iv, const Mat &ldet) {
    const int64_t which = method == 1 ? g : l;
    double q = 0;
    for (int64_t r = 0; r < p; ++r)
      for (int64_t c = 0; c < p; ++c)
        q += (v[r] - means[l * p + r]) * iv[which][r * p + c] * (v[c] - means[l * p + c]);
    return std::log(prior[l]) - 0.5 * q - (method == 2 ? 0.5 * ldet[l] : 0.0);
  };
  Mat table(static_cast<size_t>(g * g), 0.0);
  for (int64_t i = 0; i < nrow; ++i) {
    const double *v = &X[i * p];
    bool usable = grp[i] >= 0 || [&] {
      for (int64_t j = 0; j < p; ++j)
        if (std::isnan(v[j])) return false;
      return true;
    }();
    if (!usable) {
      if (class_out) class_out[i] = 0;
      if (prob_out)
        for (int64_t l = 0; l < g; ++l) prob_out[i * g + l] = static_cast<R>(kNaN);
      continue;
    }
    Mat means = M;
    std::vector<Mat> iv = inv;
    Mat ldet = logdet;
    if (loo && grp[i] >= 0) {
      // the row's own group without it: its mean and scatter downdated
      const int64_t l = grp[i];
      const double wi = wt[i], nl = n[l];
      if (nl - wi <= 0) {
        if (class_out) class_out[i] = 0;
        continue;
      }
      Mat d(static_cast<size_t>(p));
      for (int64_t j = 0; j < p; ++j) {
        d[j] = v[j] - M[l * p + j];
        means[l * p + j] = (M[l * p + j] * nl - wi * v[j]) / (nl - wi);
      }
      const double f = wi * nl / (nl - wi);
      const int64_t which = method == 1 ? g : l;
      const double div_old = method == 1 ? ntot - static_cast<double>(g) : nl - 1;
      const double div_new = div_old - wi;
      Mat S = Sg[which];
      for (int64_t r = 0; r < p; ++r)
        for (int64_t c = 0; c < p; ++c) S[r * p + c] = (S[r * p + c] * div_old - f * d[r] * d[c]) / div_new;
      double ld = kNaN;
      if (!(div_new > 0) || !spd_inverse(S, p, &ld)) {
        if (class_out) class_out[i] = 0;
        continue;
      }
      iv[which] = S;
      ldet[which] = ld;
    }
    Mat sc(static_cast<size_t>(g));
    double mx = -std::numeric_limits<double>::infinity();
    for (int64_t l = 0; l < g; ++l) sc[l] = score(v, l, means, iv, ldet), mx = std::max(mx, sc[l]);
    double sum = 0;
    for (double &s : sc) s = std::exp(s - mx), sum += s;
    int64_t best = 0;
    for (int64_t l = 0; l < g; ++l) {
      sc[l] /= sum;
      if (sc[l] > sc[best]) best = l;
    }
    if (class_out) class_out[i] = static_cast<int32_t>(best + 1);
    if (prob_out)
      for (int64_t l = 0; l < g; ++l) prob_out[i * g + l] = static_cast<R>(sc[l]);
    if (grp[i] >= 0) table[grp[i] * g + best] += wt[i];
  }
  if (prior_out) narrow(prior, prior_out);
  if (counts_out)
    for (int64_t l = 0; l < g; ++l) counts_out[l] = static_cast<int32_t>(std::lround(n[l]));
  if (means_out) narrow(M, means_out);
  if (cov_out)
    for (int64_t l = 0; l <= g; ++l)
      for (int64_t e = 0; e < p * p; ++e) cov_out[l * p * p + e] = static_cast<R>(Sg[l][e]);
  if (coef_out) {
    for (int64_t l = 0; l < g; ++l) {
      double quad = 0;
      for (int64_t r = 0; r < p; ++r) {
        double s = 0;
        for (int64_t c = 0; c < p; ++c) s += inv[g][r * p + c] * M[l * p + c];
        coef_out[l * (p + 1) + 1 + r] = static_cast<R>(s);
        quad += M[l * p + r] * s;
      }
      coef_out[l * (p + 1)] = static_cast<R>(std::log(prior[l]) - 0.5 * quad);
    }
  }
  if (table_out) narrow(table, table_out);
  if (dist_out)
    for (int64_t l = 0; l < g; ++l)
      for (int64_t m = 0; m < g; ++m) {
        double q = 0;
        for (int64_t r = 0; r < p; ++r)
          for (int64_t c = 0; c < p; ++c)
            q += (M[l * p + r] - M[m * p + r]) * inv[g][r * p + c] * (M[l * p + c] - M[m * p + c]);
        dist_out[l * g + m] = static_cast<R>(q);
      }
  if (logdet_out) narrow(logdet, logdet_out);
  if (nmiss_out) *nmiss_out = static_cast<int32_t>(unused);
  return jixnum_none();
}

// ---- principal components ----

template <class R> jixnum_value princ_comp(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 2, 2);
  const int64_t p = a.integer(0);
  if (!a.ok()) return jixnum_none();
  if (p < 1 || p > 46340) {
    fault(call, JIXNUM_ERR_TERMINAL, kInvalidOptionValue, "NVAR = %lld must be positive.",
          static_cast<long long>(p));
    return jixnum_none();
  }
  const R *c = static_cast<const R *>(a.array(1, real_code<R>(), p * p, "the matrix"));
  R *val_out = nullptr, *vec_out = nullptr, *cum_out = nullptr, *cor_out = nullptr, *se_out = nullptr;
  bool correlation = false;
  int64_t df = 0;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 14280: val_out = option_array<R>(a, p, "the eigenvalues"); break;
      case 15820: correlation = false; break;
      case 11030: correlation = true; break;
      case 15780: vec_out = option_array<R>(a, p * p, "the eigenvectors"); break;
      case 15790: cum_out = option_array<R>(a, p, "the cumulative proportions"); break;
      case 15800: cor_out = option_array<R>(a, p * p, "the correlations"); break;
      case 15810:
        df = option_integer(a);
        se_out = option_array<R>(a, p, "the standard errors");
        break;
      default: a.unknown_option(code);
    }
  }
  if (!a.ok()) return jixnum_none();
  if (se_out && df < 1) {
    fault(call, JIXNUM_ERR_TERMINAL, kInvalidOptionValue, "The degrees of freedom %lld must be positive.",
          static_cast<long long>(df));
    return jixnum_none();
  }
  Mat S(c, c + p * p);
  for (int64_t i = 0; i < p; ++i) {
    if (!(S[i * p + i] > 0)) {
      fault(call, JIXNUM_ERR_TERMINAL, 11204, "Variance %lld is not positive.", static_cast<long long>(i + 1));
      return jixnum_none();
    }
    for (int64_t j = 0; j < p; ++j)
      if (std::isnan(S[i * p + j]) ||
          std::fabs(S[i * p + j] - S[j * p + i]) > 1e-6 * (std::fabs(S[i * p + j]) + 1e-300)) {
        fault(call, JIXNUM_ERR_TERMINAL, kInvalidOptionValue, "The matrix must be symmetric.");
        return jixnum_none();
      }
  }
  Mat sd(static_cast<size_t>(p));
  for (int64_t i = 0; i < p; ++i) sd[i] = std::sqrt(S[i * p + i]);
  if (correlation)
    for (int64_t i = 0; i < p; ++i)
      for (int64_t j = 0; j < p; ++j) S[i * p + j] /= sd[i] * sd[j];
  Mat val, vec;
  if (!sym_eigen(S, p, val, vec)) {
    fault(call, JIXNUM_ERR_FATAL, 11203, "The eigen-decomposition failed.");
    return jixnum_none();
  }
  fix_signs(vec, p, p);
  if (val[p - 1] < -1e-12 * std::fabs(val[0]))
    fault(call, JIXNUM_ERR_WARNING, 20595, "The matrix has a negative eigenvalue.");
  if (val_out) narrow(val, val_out);
  if (vec_out) narrow(vec, vec_out);
  if (cum_out) {
    double total = 0, acc = 0;
    for (double v : val) total += v;
    for (int64_t j = 0; j < p; ++j) acc += val[j], cum_out[j] = static_cast<R>(acc / total);
  }
  if (cor_out)
    for (int64_t i = 0; i < p; ++i)
      for (int64_t j = 0; j < p; ++j)
        cor_out[i * p + j] =
            static_cast<R>(vec[i * p + j] * std::sqrt(std::max(val[j], 0.0)) / (correlation ? 1.0 : sd[i]));
  if (se_out)
    for (int64_t j = 0; j < p; ++j) se_out[j] = static_cast<R>(val[j] * std::sqrt(2.0 / static_cast<double>(df)));
  return jixnum_none();
}

// ---- factor analysis ----

struct FaProblem {
  int64_t p, k, method;
  const Mat *S, *Sinv;
  Mat lower;  // bounds of the unique variances
};

// For unique variances u: the loadings (p x k) of the method and the value
// of its criterion; false when a matrix is not positive definite.
bool fa_fit(const FaProblem &pr, const Mat &u, Mat &L, double &crit, Mat *roots = nullptr) {
  const int64_t p = pr.p, k = pr.k;
  const Mat &S = *pr.S;
  Mat A(static_cast<size_t>(p * p)), val, vec;
  L.assign(static_cast<size_t>(p * k), 0.0);
  crit = 0;
  if (pr.method == 2) {  // ULS: the largest roots of S - U
    A = S;
    for (int64_t i = 0; i < p; ++i) A[i * p + i] -= u[i];
    if (!sym_eigen(A, p, val, vec)) return false;
    for (int64_t j = 0; j < k; ++j)
      for (int64_t i = 0; i < p; ++i) L[i * k + j] = vec[i * p + j] * std::sqrt(std::max(val[j], 0.0));
    for (int64_t j = k; j < p; ++j) crit += 0.5 * val[j] * val[j];
  } else if (pr.method == 4) {  // ML: U^-1/2 S U^-1/2
    for (int64_t i = 0; i < p; ++i)
      for (int64_t j = 0; j < p; ++j) A[i * p + j] = S[i * p + j] / std::sqrt(u[i] * u[j]);
    if (!sym_eigen(A, p, val, vec)) return false;
    for (int64_t j = 0; j < k; ++j)
      for (int64_t i = 0; i < p; ++i)
        L[i * k + j] = std::sqrt(u[i]) * vec[i * p + j] * std::sqrt(std::max(val[j] - 1, 0.0));
    for (int64_t j = k; j < p; ++j) {
      if (!(val[j] > 0)) return false;
      crit += val[j] - std::log(val[j]) - 1;
    }
  } else {  // GLS: U^1/2 S^-1 U^1/2, its smallest roots
    const Mat &Si = *pr.Sinv;
    for (int64_t i = 0; i < p; ++i)
      for (int64_t j = 0; j < p; ++j) A[i * p + j] = Si[i * p + j] * std::sqrt(u[i] * u[j]);
    if (!sym_eigen(A, p, val, vec)) return false;
    for (int64_t j = 0; j < k; ++j) {
      const int64_t r = p - 1 - j;
      if (!(val[r] > 0)) return false;
      for (int64_t i = 0; i < p; ++i)
        L[i * k + j] = std::sqrt(u[i]) * vec[i * p + r] * std::sqrt(std::max(1 / val[r] - 1, 0.0));
    }
    for (int64_t j = 0; j < p - k; ++j) crit += 0.5 * (val[j] - 1) * (val[j] - 1);
  }
  if (roots) *roots = val;
  return true;
}

double fa_objective(const gsl_vector *v, void *params) {
  const FaProblem &pr = *static_cast<const FaProblem *>(params);
  Mat u(static_cast<size_t>(pr.p)), L;
  for (int64_t i = 0; i < pr.p; ++i) u[i] = pr.lower[i] + std::exp(gsl_vector_get(v, i));
  double crit = 0;
  return fa_fit(pr, u, L, crit) && std::isfinite(crit) ? crit : 1e300;
}

void fa_gradient(const gsl_vector *v, void *params, gsl_vector *g) {
  std::unique_ptr<gsl_vector, decltype(&gsl_vector_free)> w(gsl_vector_alloc(v->size), &gsl_vector_free);
  gsl_vector_memcpy(w.get(), v);
  for (size_t i = 0; i < v->size; ++i) {
    const double x0 = gsl_vector_get(v, i), h = 1e-6;
    gsl_vector_set(w.get(), i, x0 + h);
    const double fp = fa_objective(w.get(), params);
    gsl_vector_set(w.get(), i, x0 - h);
    const double fm = fa_objective(w.get(), params);
    gsl_vector_set(w.get(), i, x0);
    gsl_vector_set(g, i, (fp - fm) / (2 * h));
  }
}

void fa_fdf(const gsl_vector *v, void *params, double *f, gsl_vector *g) {
  *f = fa_objective(v, params);
  fa_gradient(v, params, g);
}

// Orthomax (gamma) or oblimin (gamma) rotation of A (p x k) by gradient
// projection; returns the rotated pattern and the matrix R with
// pattern = A R, and the factor correlations phi.
void gpa_rotate(const Mat &A, int64_t p, int64_t k, bool oblique, double gamma, int64_t maxit, Mat &Lout, Mat &Rout,
                Mat &phi) {
  Mat T(static_cast<size_t>(k * k), 0.0);
  for (int64_t i = 0; i < k; ++i) T[i * k + i] = 1;
  auto criterion = [&](const Mat &L, Mat &G) {
    // G = dQ/dL
    Mat L2(L.size());
    for (size_t i = 0; i < L.size(); ++i) L2[i] = L[i] * L[i];
    G.assign(L.size(), 0.0);
    double q = 0;
    if (!oblique) {
      for (int64_t j = 0; j < k; ++j) {
        double cs = 0;
        for (int64_t i = 0; i < p; ++i) cs += L2[i * k + j];
        for (int64_t i = 0; i < p; ++i) {
          const double d = L2[i * k + j] - gamma / static_cast<double>(p) * cs;
          G[i * k + j] = -L[i * k + j] * d;
          q -= 0.25 * L2[i * k + j] * d;
        }
      }
    } else {
      // X = (I - gamma/p 11') L2 N, N = 11' - I
      Mat C(L2.size());
      for (int64_t j = 0; j < k; ++j) {
        double cs = 0;
        for (int64_t i = 0; i < p; ++i) cs += L2[i * k + j];
        for (int64_t i = 0; i < p; ++i) C[i * k + j] = L2[i * k + j] - gamma / static_cast<double>(p) * cs;
      }
      for (int64_t i = 0; i < p; ++i) {
        double rs = 0;
        for (int64_t j = 0; j < k; ++j) rs += C[i * k + j];
        for (int64_t j = 0; j < k; ++j) {
          const double x = rs - C[i * k + j];
          G[i * k + j] = L[i * k + j] * x;
          q += 0.25 * L2[i * k + j] * x;
        }
      }
    }
    return q;
  };
  auto pattern = [&](const Mat &t) {
    if (!oblique) return matmul(A, t, p, k, k);
    Mat ti = transpose(t, k, k);
    if (!gen_inverse(ti, k)) return Mat();
    return matmul(A, ti, p, k, k);
  };
  Mat L = pattern(T), Gq;
  double f = criterion(L, Gq);
  double alpha = 1;
  for (int64_t it = 0; it < maxit; ++it) {
    Mat G;
    if (!oblique) {
      G = matmul(transpose(A, p, k), Gq, k, p, k);
    } else {
      Mat ti = T;
      gen_inverse(ti, k);
      G = transpose(matmul(matmul(transpose(L, p, k), Gq, k, p, k), ti, k, k, k), k, k);
      for (double &v : G) v = -v;
    }
    Mat Gp(G.size());
    if (!oblique) {
      Mat M = matmul(transpose(T, k, k), G, k, k, k), Ssym(M.size());
      for (int64_t i = 0; i < k; ++i)
        for (int64_t j = 0; j < k; ++j) Ssym[i * k + j] = 0.5 * (M[i * k + j] + M[j * k + i]);
      Mat TS = matmul(T, Ssym, k, k, k);
      for (size_t i = 0; i < G.size(); ++i) Gp[i] = G[i] - TS[i];
    } else {
      for (int64_t j = 0; j < k; ++j) {
        double d = 0;
        for (int64_t i = 0; i < k; ++i) d += T[i * k + j] * G[i * k + j];
        for (int64_t i = 0; i < k; ++i) Gp[i * k + j] = G[i * k + j] - T[i * k + j] * d;
      }
    }
    double s = 0;
    for (double v : Gp) s += v * v;
    if (std::sqrt(s) < 1e-10) break;
    alpha *= 2;
    bool improved = false;
    for (int half = 0; half < 40; ++half) {
      Mat X(T.size());
      for (size_t i = 0; i < T.size(); ++i) X[i] = T[i] - alpha * Gp[i];
      Mat Tn;
      if (!oblique) {
        // the orthogonal polar factor of X
        Mat U(X.size()), Vt(X.size()), sv(static_cast<size_t>(k)), sup(static_cast<size_t>(k));
        Mat work = X;
        LAPACKE_dgesvd(LAPACK_ROW_MAJOR, 'A', 'A', static_cast<lapack_int>(k), static_cast<lapack_int>(k),
                       work.data(), static_cast<lapack_int>(k), sv.data(), U.data(), static_cast<lapack_int>(k),
                       Vt.data(), static_cast<lapack_int>(k), sup.data());
        Tn = matmul(U, Vt, k, k, k);
      } else {
        Tn = X;
        for (int64_t j = 0; j < k; ++j) {
          double nrm = 0;
          for (int64_t i = 0; i < k; ++i) nrm += X[i * k + j] * X[i * k + j];
          nrm = std::sqrt(nrm);
          for (int64_t i = 0; i < k; ++i) Tn[i * k + j] = X[i * k + j] / nrm;
        }
      }
      Mat Ln = pattern(Tn), Gn;
      if (Ln.empty()) {
        alpha /= 2;
        continue;
      }
      const double fn = criterion(Ln, Gn);
      if (fn < f - 0.5 * s * alpha) {
        T = Tn, L = Ln, Gq = Gn, f = fn;
        improved = true;
        break;
      }
      alpha /= 2;
    }
    if (!improved) break;
  }
  Lout = L;
  if (!oblique) {
    Rout = T;
    phi.assign(static_cast<size_t>(k * k), 0.0);
    for (int64_t i = 0; i < k; ++i) phi[i * k + i] = 1;
  } else {
    Rout = transpose(T, k, k);
    gen_inverse(Rout, k);
    phi = matmul(transpose(T, k, k), T, k, k, k);
  }
}

template <class R> jixnum_value factor_analysis(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 3, 3);
  const int64_t p = a.integer(0), k = a.integer(2);
  if (!a.ok()) return jixnum_none();
  if (p < 2 || p > 46340 || k < 1 || k >= p) {
    fault(call, JIXNUM_ERR_TERMINAL, 11210, "NVAR = %lld and NF = %lld need 1 <= NF < NVAR.",
          static_cast<long long>(p), static_cast<long long>(k));
    return jixnum_none();
  }
  const R *c = static_cast<const R *>(a.array(1, real_code<R>(), p * p, "the matrix"));
  R *load_out = nullptr, *eig_out = nullptr, *uniq_out = nullptr, *rot_out = nullptr, *rmat_out = nullptr,
    *chi_out = nullptr, *pv_out = nullptr, *struct_out = nullptr, *phi_out = nullptr, *crit_out = nullptr;
  int64_t *df_out = nullptr;
  int32_t *iter_out = nullptr;
  const R *uniq_in = nullptr;
  int64_t method = 4, df = 100, maxit = 200, max_halvings = 30;
  int rotation = 0;  // 0 none, 1 orthomax, 2 promax, 3 oblimin
  double gamma = 0;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 14280: load_out = option_array<R>(a, p * k, "the loadings"); break;
      case 11940: method = option_integer(a); break;
      case 12900: df = option_integer(a); break;
      case 13890: rotation = 1, gamma = 1; break;
      case 13880: rotation = 1, gamma = 0; break;
      case 15240: rotation = 1, gamma = static_cast<double>(k) / 2; break;
      case 12280: rotation = 2, gamma = 1; break;
      case 10070:
        rotation = 3;
        gamma = a.real(a.cursor(), false);
        a.skip(1);
        break;
      case 15210: uniq_in = option_array<R>(a, p, "the starting unique variances"); break;
      case 12970: maxit = option_integer(a); break;
      case 13080: max_halvings = option_integer(a); break;
      case 20015: eig_out = option_array<R>(a, p, "the eigenvalues"); break;
      case 20016: uniq_out = option_array<R>(a, p, "the unique variances"); break;
      case 15220: rot_out = option_array<R>(a, p * k, "the rotated loadings"); break;
      case 11310: rmat_out = option_array<R>(a, k * k, "the rotation"); break;
      case 10510:
        df_out = static_cast<int64_t *>(a.array(a.cursor(), JIXNUM_T_LONG64, 1, "the degrees of freedom"));
        a.skip(1);
        chi_out = option_array<R>(a, 1, "the chi-squared statistic");
        pv_out = option_array<R>(a, 1, "the p-value");
        break;
      case 15080: struct_out = option_array<R>(a, p * k, "the factor structure"); break;
      case 13430: phi_out = option_array<R>(a, k * k, "the factor correlations"); break;
      case 11860: iter_out = option_longs(a, 1, "the iterations"); break;
      case 12690: crit_out = option_array<R>(a, 1, "the criterion"); break;
      default: a.unknown_option(code);
    }
  }
  if (!a.ok()) return jixnum_none();
  if (method < 0 || method > 6 || maxit < 1 || max_halvings < 1 || df < 1) {
    fault(call, JIXNUM_ERR_TERMINAL, kInvalidOptionValue,
          "The method must lie in 0 .. 6 and the limits and degrees of freedom be positive.");
    return jixnum_none();
  }
  Mat S(c, c + p * p);
  for (int64_t i = 0; i < p; ++i)
    if (!(S[i * p + i] > 0)) {
      fault(call, JIXNUM_ERR_TERMINAL, 11204, "Variance %lld is not positive.", static_cast<long long>(i + 1));
      return jixnum_none();
    }
  Mat Sinv = S;
  double logdetS = kNaN;
  const bool pd = spd_inverse(Sinv, p, &logdetS);
  if (!pd && method != 0) {
    fault(call, JIXNUM_ERR_FATAL, 11205, "The matrix is not positive definite.");
    return jixnum_none();
  }
  Mat u(static_cast<size_t>(p));
  for (int64_t i = 0; i < p; ++i)
    u[i] = uniq_in ? static_cast<double>(uniq_in[i]) : pd ? 1 / Sinv[i * p + i] : 0.5 * S[i * p + i];
  Mat L, roots;
  double crit = 0;
  int64_t iterations = 0;
  bool converged = true;
  if (method == 0 || method == 1 || method == 5) {
    Mat A = S;
    if (method == 1)
      for (int64_t i = 0; i < p; ++i) A[i * p + i] -= u[i];
    if (method == 5)  // the image covariance S + U S^-1 U - 2U
      for (int64_t i = 0; i < p; ++i)
        for (int64_t j = 0; j < p; ++j)
          A[i * p + j] = S[i * p + j] + u[i] * Sinv[i * p + j] * u[j] - (i == j ? 2 * u[i] : 0);
    Mat vec;
    if (!sym_eigen(A, p, roots, vec)) {
      fault(call, JIXNUM_ERR_FATAL, 11203, "The eigen-decomposition failed.");
      return jixnum_none();
    }
    L.assign(static_cast<size_t>(p * k), 0.0);
    for (int64_t j = 0; j < k; ++j)
      for (int64_t i = 0; i < p; ++i) L[i * k + j] = vec[i * p + j] * std::sqrt(std::max(roots[j], 0.0));
    if (method != 1) {
      Mat v2;
      sym_eigen(S, p, roots, v2);
    }
  } else if (method == 6) {
    // alpha factoring: H^-1/2 (S - U) H^-1/2 with the communalities H
    Mat h(static_cast<size_t>(p));
    for (int64_t i = 0; i < p; ++i) h[i] = std::max(S[i * p + i] - u[i], 1e-6 * S[i * p + i]);
    converged = false;
    for (; iterations < maxit && !converged; ++iterations) {
      Mat A(static_cast<size_t>(p * p)), vec;
      for (int64_t i = 0; i < p; ++i)
        for (int64_t j = 0; j < p; ++j)
          A[i * p + j] = (S[i * p + j] - (i == j ? S[i * p + i] - h[i] : 0)) / std::sqrt(h[i] * h[j]);
      if (!sym_eigen(A, p, roots, vec)) break;
      L.assign(static_cast<size_t>(p * k), 0.0);
      double change = 0;
      for (int64_t i = 0; i < p; ++i) {
        double hn = 0;
        for (int64_t j = 0; j < k; ++j) {
          L[i * k + j] = std::sqrt(h[i]) * vec[i * p + j] * std::sqrt(std::max(roots[j], 0.0));
          hn += L[i * k + j] * L[i * k + j];
        }
        hn = std::min(std::max(hn, 1e-6 * S[i * p + i]), S[i * p + i]);
        change = std::max(change, std::fabs(hn - h[i]) / S[i * p + i]);
        h[i] = hn;
      }
      converged = change < 1e-9;
    }
    for (int64_t i = 0; i < p; ++i) u[i] = S[i * p + i] - h[i];
  } else {
    FaProblem pr{p, k, method, &S, &Sinv, Mat(static_cast<size_t>(p))};
    for (int64_t i = 0; i < p; ++i) pr.lower[i] = 1e-4 * S[i * p + i];
    const size_t n = static_cast<size_t>(p);
    std::unique_ptr<gsl_vector, decltype(&gsl_vector_free)> x(gsl_vector_alloc(n), &gsl_vector_free);
    for (int64_t i = 0; i < p; ++i)
      gsl_vector_set(x.get(), i, std::log(std::max(u[i] - pr.lower[i], 1e-3 * S[i * p + i])));
    gsl_multimin_function_fdf fn{&fa_objective, &fa_gradient, &fa_fdf, n, &pr};
    std::unique_ptr<gsl_multimin_fdfminimizer, decltype(&gsl_multimin_fdfminimizer_free)> s(
        gsl_multimin_fdfminimizer_alloc(gsl_multimin_fdfminimizer_vector_bfgs2, n), &gsl_multimin_fdfminimizer_free);
    gsl_multimin_fdfminimizer_set(s.get(), &fn, x.get(), 0.1, 0.1);
    converged = false;
    for (; iterations < maxit; ++iterations) {
      if (gsl_multimin_fdfminimizer_iterate(s.get())) {
        converged = gsl_multimin_test_gradient(s->gradient, 1e-6) == GSL_SUCCESS;
        break;
      }
      if (gsl_multimin_test_gradient(s->gradient, 1e-9) == GSL_SUCCESS) {
        converged = true;
        break;
      }
    }
    // a simplex polish from the quasi-Newton point
    std::unique_ptr<gsl_multimin_fminimizer, decltype(&gsl_multimin_fminimizer_free)> nm(
        gsl_multimin_fminimizer_alloc(gsl_multimin_fminimizer_nmsimplex2, n), &gsl_multimin_fminimizer_free);
    std::unique_ptr<gsl_vector, decltype(&gsl_vector_free)> step(gsl_vector_alloc(n), &gsl_vector_free);
    gsl_vector_set_all(step.get(), 0.01);
    gsl_multimin_function fn0{&fa_objective, n, &pr};
    gsl_multimin_fminimizer_set(nm.get(), &fn0, s->x, step.get());
    for (int64_t it = 0; it < 50 * max_halvings * p; ++it) {
      if (gsl_multimin_fminimizer_iterate(nm.get())) break;
      if (gsl_multimin_test_size(gsl_multimin_fminimizer_size(nm.get()), 1e-11) == GSL_SUCCESS) break;
    }
    const gsl_vector *best = nm->fval <= s->f ? nm->x : s->x;
    for (int64_t i = 0; i < p; ++i) u[i] = pr.lower[i] + std::exp(gsl_vector_get(best, i));
    if (!fa_fit(pr, u, L, crit, &roots)) {
      fault(call, JIXNUM_ERR_FATAL, 11205, "The fitted matrix is not positive definite.");
      return jixnum_none();
    }
  }
  fix_signs(L, p, k);
  if (method <= 1 || method >= 5)
    for (int64_t i = 0; i < p; ++i) {
      double h = 0;
      for (int64_t j = 0; j < k; ++j) h += L[i * k + j] * L[i * k + j];
      u[i] = S[i * p + i] - h;
    }
  // the likelihood criterion of the fit, for the test
  double F = kNaN;
  if (pd) {
    Mat Sig = matmul(L, transpose(L, p, k), p, k, p);
    for (int64_t i = 0; i < p; ++i) Sig[i * p + i] += u[i];
    Mat Si = Sig;
    double ld = 0;
    if (spd_inverse(Si, p, &ld)) {
      double tr = 0;
      for (int64_t i = 0; i < p; ++i)
        for (int64_t j = 0; j < p; ++j) tr += S[i * p + j] * Si[j * p + i];
      F = ld + tr - logdetS - static_cast<double>(p);
    }
  }
  if (method <= 1 || method >= 5) crit = F;
  if (load_out) narrow(L, load_out);
  if (eig_out) narrow(roots, eig_out);
  if (uniq_out) narrow(u, uniq_out);
  if (crit_out) *crit_out = static_cast<R>(crit);
  if (iter_out) *iter_out = static_cast<int32_t>(iterations);
  if (df_out) {
    const int64_t dof = ((p - k) * (p - k) - p - k) / 2;
    const double chi =
        (static_cast<double>(df) - (2.0 * static_cast<double>(p) + 5) / 6 - 2.0 * static_cast<double>(k) / 3) * F;
    *df_out = dof;
    *chi_out = static_cast<R>(chi);
    *pv_out = static_cast<R>(dof > 0 ? gsl_cdf_chisq_Q(chi, static_cast<double>(dof)) : kNaN);
  }
  if (rot_out || rmat_out || struct_out || phi_out) {
    Mat P = L, Rm(static_cast<size_t>(k * k), 0.0), phi(static_cast<size_t>(k * k), 0.0);
    for (int64_t i = 0; i < k; ++i) Rm[i * k + i] = phi[i * k + i] = 1;
    if (rotation == 1 || rotation == 2) gpa_rotate(L, p, k, false, gamma, 1000, P, Rm, phi);
    if (rotation == 3) gpa_rotate(L, p, k, true, gamma, 1000, P, Rm, phi);
    if (rotation == 2) {
      // promax: the target |v|^4 sign(v) of the varimax pattern v
      Mat target(P.size());
      for (size_t i = 0; i < P.size(); ++i) target[i] = P[i] * P[i] * P[i] * std::fabs(P[i]);
      Mat PtP = matmul(transpose(P, p, k), P, k, p, k);
      gen_inverse(PtP, k);
      Mat U = matmul(PtP, matmul(transpose(P, p, k), target, k, p, k), k, k, k);
      Mat UtU = matmul(transpose(U, k, k), U, k, k, k);
      gen_inverse(UtU, k);
      for (int64_t j = 0; j < k; ++j) {
        const double d = std::sqrt(UtU[j * k + j]);
        for (int64_t i = 0; i < k; ++i) U[i * k + j] *= d;
      }
      Rm = matmul(Rm, U, k, k, k);
      P = matmul(L, Rm, p, k, k);
      Mat Ui = U;
      gen_inverse(Ui, k);
      phi = matmul(Ui, transpose(Ui, k, k), k, k, k);
    }
    if (rot_out) narrow(P, rot_out);
    if (rmat_out) narrow(Rm, rmat_out);
    if (phi_out) narrow(phi, phi_out);
    if (struct_out) narrow(matmul(P, phi, p, k, k), struct_out);
  }
  if (!converged) fault(call, JIXNUM_ERR_WARNING, 11200, "The estimation did not converge.");
  return jixnum_none();
}

}  // namespace

extern "C" {
jixnum_value imsls_20114(const jixnum_list *l) { return k_means<float>(l, "imsls_20114"); }
jixnum_value imsls_20115(const jixnum_list *l) { return k_means<double>(l, "imsls_20115"); }
jixnum_value imsls_20036(const jixnum_list *l) { return discriminant<float>(l, "imsls_20036"); }
jixnum_value imsls_20037(const jixnum_list *l) { return discriminant<double>(l, "imsls_20037"); }
jixnum_value imsls_20116(const jixnum_list *l) { return princ_comp<float>(l, "imsls_20116"); }
jixnum_value imsls_20117(const jixnum_list *l) { return princ_comp<double>(l, "imsls_20117"); }
jixnum_value imsls_20118(const jixnum_list *l) { return factor_analysis<float>(l, "imsls_20118"); }
jixnum_value imsls_20119(const jixnum_list *l) { return factor_analysis<double>(l, "imsls_20119"); }
}
