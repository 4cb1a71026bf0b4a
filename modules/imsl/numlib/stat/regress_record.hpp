// The regression records of the statistics library (layouts in
// regress.cpp): making them, checking and viewing a record handed back, and
// the linear algebra the fit and its readers share.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include <gsl/gsl_cdf.h>
#include <lapacke.h>

#include "numlib_common.hpp"

namespace regress {

constexpr int64_t kMultiTag = 0x4a58524547;
constexpr int64_t kPolyTag = 0x4a58504f4c;

struct MultiHead {
  int64_t tag, elem, D, K, intercept, rows, rank;
  void *addr[11];
};
static_assert(sizeof(MultiHead) == 144, "the multiple-regression record's fixed part is 144 bytes");

template <class R> struct MultiView {
  MultiHead *head = nullptr;
  R *a[11] = {};
};

inline void multi_lengths(int64_t D, int64_t K, int64_t W, int64_t len[11]) {
  const int64_t l[11] = {D * K, D * D, K * K, K, D * K, W, W, W, D, D, D + 1};
  std::copy(l, l + 11, len);
}

// Allocates a record (144 + S bytes) with its tag, sizes and addresses.
template <class R> unsigned char *make_multi(int64_t D, int64_t K, int64_t W, MultiView<R> &v) {
  int64_t len[11], total = 0;
  multi_lengths(D, K, W, len);
  for (int64_t l : len) total += l;
  auto *block = static_cast<unsigned char *>(
      jixnum::alloc_block(sizeof(MultiHead) + static_cast<size_t>(total) * sizeof(R), jixnum::BlockKind::memory));
  if (!block) return nullptr;
  std::memset(block, 0, sizeof(MultiHead) + static_cast<size_t>(total) * sizeof(R));
  v.head = reinterpret_cast<MultiHead *>(block);
  v.head->tag = kMultiTag, v.head->elem = sizeof(R), v.head->D = D, v.head->K = K, v.head->intercept = K - W;
  R *p = reinterpret_cast<R *>(block + sizeof(MultiHead));
  for (int i = 0; i < 11; ++i) v.head->addr[i] = p, v.a[i] = p, p += len[i];
  return block;
}

// Views a record handed back: the tag, the element size and every address
// word where its array lies (a stale copy is refused).
template <class R> bool open_multi(unsigned char *block, MultiView<R> &v) {
  auto *h = reinterpret_cast<MultiHead *>(block);
  if (h->tag != kMultiTag || h->elem != static_cast<int64_t>(sizeof(R))) return false;
  if (h->D < 1 || h->K < 1 || (h->intercept != 0 && h->intercept != 1) || h->K - h->intercept < 1) return false;
  int64_t len[11];
  multi_lengths(h->D, h->K, h->K - h->intercept, len);
  R *p = reinterpret_cast<R *>(block + sizeof(MultiHead));
  for (int i = 0; i < 11; ++i) {
    if (h->addr[i] != p) return false;
    v.a[i] = p, p += len[i];
  }
  v.head = h;
  return true;
}

// The record view over the block of a list word, a terminal error reported
// unless the word addresses a valid multiple-regression record of R.
template <class R> bool view_multi(jixnum::Args &a, const jixnum_word *w, MultiView<R> &v) {
  if (!a.ok()) return false;
  if (!w || w->kind != JIXNUM_PTR || !w->v.p) {
    a.fail(jixnum::kNullPointer, "The regression record is a null address.");
    return false;
  }
  if (!open_multi<R>(static_cast<unsigned char *>(w->v.p), v)) {
    a.fail(jixnum::kInvalidOptionValue,
           "The regression record is not a valid multiple-regression record of this precision.");
    return false;
  }
  return true;
}

// (X'X)^-1 from the factor R (row k the row of column k; dropped columns
// have keep 0 and give zero rows and columns).
inline std::vector<double> inverse_xtx(const double *Rm, const double *keep, size_t K) {
  std::vector<size_t> idx;
  for (size_t k = 0; k < K; ++k)
    if (keep[k] > 0) idx.push_back(k);
  const size_t r = idx.size();
  // inverse of the kept upper-triangular block
  std::vector<double> Ri(r * r, 0);
  for (size_t j = 0; j < r; ++j) {
    Ri[j * r + j] = 1 / Rm[idx[j] * K + idx[j]];
    for (size_t i = j; i-- > 0;) {
      double s = 0;
      for (size_t m = i + 1; m <= j; ++m) s += Rm[idx[i] * K + idx[m]] * Ri[m * r + j];
      Ri[i * r + j] = -s / Rm[idx[i] * K + idx[i]];
    }
  }
  std::vector<double> V(K * K, 0);
  for (size_t i = 0; i < r; ++i)
    for (size_t j = 0; j < r; ++j) {
      double s = 0;
      for (size_t m = std::max(i, j); m < r; ++m) s += Ri[i * r + m] * Ri[j * r + m];
      V[idx[i] * K + idx[j]] = s;
    }
  return V;
}

// Pseudo-inverse of a symmetric n x n matrix; returns its rank (eigenvalues
// above tol times the largest).
inline int64_t pseudo_inverse_sym(std::vector<double> M, size_t n, double tol, std::vector<double> &out) {
  std::vector<double> ev(n);
  out.assign(n * n, 0);
  if (LAPACKE_dsyev(LAPACK_ROW_MAJOR, 'V', 'U', static_cast<lapack_int>(n), M.data(), static_cast<lapack_int>(n),
                    ev.data()) != 0)
    return 0;
  const double top = n ? std::max(std::fabs(ev[n - 1]), std::fabs(ev[0])) : 0;
  int64_t rank = 0;
  for (size_t k = 0; k < n; ++k) {
    if (!(ev[k] > tol * top)) continue;
    ++rank;
    for (size_t i = 0; i < n; ++i)
      for (size_t j = 0; j < n; ++j) out[i * n + j] += M[i * n + k] * M[j * n + k] / ev[k];
  }
  return rank;
}

// The upper tail of F(df1, df2) at f and the two-sided p-value of t with df
// degrees of freedom; NaN where they are undefined.
inline double f_pvalue(double f, double df1, double df2) {
  if (!(df1 > 0) || !(df2 > 0) || std::isnan(f)) return std::numeric_limits<double>::quiet_NaN();
  return gsl_cdf_fdist_Q(std::max(f, 0.0), df1, df2);
}

inline double t_pvalue(double t, double df) {
  if (!(df > 0) || std::isnan(t)) return std::numeric_limits<double>::quiet_NaN();
  return 2 * gsl_cdf_tdist_Q(std::fabs(t), df);
}

// Fills the 15 analysis-of-variance entries of a fit: the degrees of
// freedom, sums of squares and mean squares of the regression, the error and
// the total, F and its p-value, R^2, the adjusted R^2, the error's standard
// deviation, the mean of y and the coefficient of variation (percent).
inline void anova_entries(double *o, double dfr, double dfe, double sst, double sse, double ymean) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  const double ssr = sst - sse, dft = dfr + dfe;
  const double msr = dfr > 0 ? ssr / dfr : nan, mse = dfe > 0 ? sse / dfe : nan;
  const double f = msr / mse;
  const double r2 = sst > 0 ? ssr / sst : nan;
  const double adj = (dfe > 0 && dft > 0) ? 1 - (1 - r2) * dft / dfe : nan;
  const double s = std::sqrt(mse);
  const double v[15] = {
      dfr, dfe, dft, ssr, sse, sst, msr, mse, f, f_pvalue(f, dfr, dfe), r2, adj, s, ymean, 100 * s / ymean};
  std::copy(v, v + 15, o);
}

// ---- polynomial ----

struct PolyFit {
  std::vector<double> alpha, beta, gamma, norm;
  double sse = 0, sst = 0, ymean = 0, wsum = 0;
};

// p_0 = 1, p_1 = x - alpha_0, p_{k+1} = (x - alpha_k) p_k - beta_k p_{k-1}
// (beta_0 = 0).
inline std::vector<double> orth_values(const PolyFit &f, size_t P, double x) {
  std::vector<double> p(P + 1);
  p[0] = 1;
  if (P >= 1) p[1] = x - f.alpha[0];
  for (size_t k = 1; k < P; ++k) p[k + 1] = (x - f.alpha[k]) * p[k] - f.beta[k] * p[k - 1];
  return p;
}

inline PolyFit fit_orthogonal(const std::vector<double> &x, const std::vector<double> &y,
                              const std::vector<double> &w, size_t P) {
  PolyFit f;
  const size_t n = x.size();
  f.alpha.assign(P, 0), f.beta.assign(P, 0), f.gamma.assign(P + 1, 0), f.norm.assign(P + 1, 0);
  std::vector<double> prev(n, 0), cur(n, 1), next(n);
  std::vector<double> r(y);
  for (size_t i = 0; i < n; ++i) f.wsum += w[i], f.ymean += w[i] * y[i];
  f.ymean /= f.wsum;
  for (size_t i = 0; i < n; ++i) f.sst += w[i] * (y[i] - f.ymean) * (y[i] - f.ymean);
  for (size_t k = 0; k <= P; ++k) {
    double nk = 0, xk = 0, gy = 0;
    for (size_t i = 0; i < n; ++i)
      nk += w[i] * cur[i] * cur[i], xk += w[i] * x[i] * cur[i] * cur[i], gy += w[i] * r[i] * cur[i];
    f.norm[k] = nk;
    f.gamma[k] = gy / nk;
    // residual after this term (modified Gram-Schmidt for stability)
    for (size_t i = 0; i < n; ++i) r[i] -= f.gamma[k] * cur[i];
    if (k == P) break;
    f.alpha[k] = xk / nk;
    f.beta[k] = k > 0 ? nk / f.norm[k - 1] : 0;
    for (size_t i = 0; i < n; ++i) next[i] = (x[i] - f.alpha[k]) * cur[i] - f.beta[k] * prev[i];
    prev.swap(cur), cur.swap(next);
  }
  for (size_t i = 0; i < n; ++i) f.sse += w[i] * r[i] * r[i];
  return f;
}

// Power-form coefficients of each orthogonal polynomial: row k holds p_k.
inline std::vector<double> orth_to_power(const PolyFit &f, size_t P) {
  const size_t m = P + 1;
  std::vector<double> T(m * m, 0);
  T[0] = 1;
  if (P >= 1) T[m + 0] = -f.alpha[0], T[m + 1] = 1;
  for (size_t k = 1; k < P; ++k)
    for (size_t i = 0; i <= k + 1; ++i) {
      double v = -f.alpha[k] * T[k * m + i] - f.beta[k] * T[(k - 1) * m + i];
      if (i > 0) v += T[k * m + i - 1];
      T[(k + 1) * m + i] = v;
    }
  return T;
}

// The polynomial record: fixed part (32 bytes single, 64 double), four
// addresses, P, the arrays.
template <class R> struct PolyView {
  unsigned char *block = nullptr;
  double *stats = nullptr;  // from offset 16: s^2, df (and two more in double)
  R *a[4] = {};
  int64_t P = 0;
};

template <class R> constexpr size_t poly_fixed() { return std::is_same_v<R, float> ? 32 : 64; }

template <class R> size_t poly_bytes(int64_t P) {
  return poly_fixed<R>() + 40 + static_cast<size_t>(4 * P + (std::is_same_v<R, float> ? 4 : 3)) * sizeof(R);
}

template <class R> unsigned char *make_poly(int64_t P, PolyView<R> &v) {
  const size_t bytes = poly_bytes<R>(P);
  auto *block = static_cast<unsigned char *>(jixnum::alloc_block(bytes, jixnum::BlockKind::memory));
  if (!block) return nullptr;
  std::memset(block, 0, bytes);
  const int64_t tag = kPolyTag, elem = sizeof(R);
  std::memcpy(block, &tag, 8), std::memcpy(block + 8, &elem, 8);
  std::memcpy(block + poly_fixed<R>() + 32, &P, 8);
  R *p = reinterpret_cast<R *>(block + poly_fixed<R>() + 40);
  const int64_t len[4] = {P, P, P + 1, P + 1};
  for (int i = 0; i < 4; ++i) {
    void *addr = p;
    std::memcpy(block + poly_fixed<R>() + 8 * static_cast<size_t>(i), &addr, 8);
    v.a[i] = p, p += len[i];
  }
  v.block = block, v.stats = reinterpret_cast<double *>(block + 16), v.P = P;
  return block;
}

template <class R> bool open_poly(unsigned char *block, PolyView<R> &v) {
  int64_t tag, elem, P;
  std::memcpy(&tag, block, 8), std::memcpy(&elem, block + 8, 8), std::memcpy(&P, block + poly_fixed<R>() + 32, 8);
  if (tag != kPolyTag || elem != static_cast<int64_t>(sizeof(R)) || P < 1) return false;
  R *p = reinterpret_cast<R *>(block + poly_fixed<R>() + 40);
  const int64_t len[4] = {P, P, P + 1, P + 1};
  for (int i = 0; i < 4; ++i) {
    void *addr;
    std::memcpy(&addr, block + poly_fixed<R>() + 8 * static_cast<size_t>(i), 8);
    if (addr != p) return false;
    v.a[i] = p, p += len[i];
  }
  v.block = block, v.stats = reinterpret_cast<double *>(block + 16), v.P = P;
  return true;
}

}  // namespace regress
