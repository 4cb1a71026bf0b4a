// Regressor matrices, stepwise and all-best-subsets regression and the
// L-norm fits of the statistics library.
//
// R is FLOAT in the single exports and DOUBLE in the double ones; all
// arithmetic is in double. Matrices are in row order; integer arrays are
// LONG. A row with a NaN in a variable it uses, its weight or its frequency
// is left out (REGRESSORS passes NaNs through instead).
//
//   export                   fixed words               options
//   imsls_20122, 20123       INT nobs, PTR x (R, nobs  16000 PTR the address of a pointer that
//   (regressors)             rows), INT the class            receives the nobs x C regressor
//                            variables nc, INT the           matrix (row order)
//                            continuous variables nv   16030 PTR the columns of x of the nc + nv
//                                                            variables (LONG, nc + nv; class
//                                                            variables first); default 0 ..
//                                                            nc + nv - 1, x then has nc + nv
//                                                            columns, else as many as its
//                                                            length over nobs
//                                                      12300 INT the effects ne, PTR the
//                                                            variables of each effect (LONG,
//                                                            ne), PTR their indices into the
//                                                            variables (LONG, the sum; 0 based)
//                                                      13210 INT without 12300: every effect of
//                                                            1 up to this many distinct
//                                                            variables, lower orders first and
//                                                            in index order within (default 1,
//                                                            the main effects)
//                                                      11270 INT the coding of class variables:
//                                                            2 indicators of every class but the
//                                                            last, 3 effects coding (the last
//                                                            class -1 in every column); default
//                                                            indicators of every class
//                            -> INT C, the regressor columns. Classes are the distinct values of
//                            a class column in increasing order. An effect's columns are the
//                            products of one column of each of its variables, the first
//                            variable's column varying fastest.
//   imsls_20112, 20113       INT nobs, INT m the       10060 x holds the (m+1)^2 matrix of sums of
//   (stepwise)               candidates, PTR x (R,           squares and cross-products about
//                            nobs*m), PTR y (R, nobs)        the means of the candidates and y
//                                                            (last) from nobs observations; y is
//                                                            not read, no intercept is estimated
//                                                      11630 forward selection; 12410 backward
//                                                            elimination; 12680 stepwise (the
//                                                            default): a removal is tried before
//                                                            every entry
//                                                      11770 a single step from the start
//                                                      10200 no intercept (cross-products about 0)
//                                                      14860 accepted (the library prints nothing)
//                                                      15400 PTR weights, 11790 PTR frequencies
//                                                            (R, nobs)
//                                                      15670 INT nf, PTR candidates always in the
//                                                            model (LONG, nf)
//                                                      11760 INT the largest model size
//                                                      13490 INT the step limit (default 4*m)
//                                                      20007 PTR the level to enter (R, 1; 0.05)
//                                                      20008 PTR the level to remove (R, 1; 0.10)
//                                                      15680 PTR the final model out (LONG, m; 1 in)
//                                                      15050 PTR fitted values out (R, nobs)
//                                                      10090 PTR analysis of variance out (R, 15,
//                                                            as in the multiple regression)
//                                                      10720 PTR coefficient table out (R, m*4:
//                                                            estimate, standard error, t, p;
//                                                            NaN for a candidate out)
//                                                      10740 PTR partial tests out (R, m*2: F and
//                                                            p to remove for a candidate in, to
//                                                            enter for one out)
//                                                      15910 PTR the steps taken out (LONG, 1)
//                                                      15900 PTR the step each candidate last
//                                                            entered out (LONG, m; 0 never)
//                                                      15880 PTR the intercept out (R, 1)
//                                                      15890 PTR the (m+1)^2 cross-products out (R)
//                            -> NONE. Partial F tests of one candidate (1 and the error df).
//   imsls_20108, 20109       INT nobs, INT m (at most  15660 x and y hold the data (always)
//   (all best subsets)       24), PTR x (R, nobs*m),   15400 PTR weights, 11790 PTR frequencies
//                            PTR y (R, nobs)           14370 INT the best subsets kept per size (1)
//                                                      10050 by adjusted R^2; 12890 by Mallows' Cp
//                                                            (default R^2)
//                                                      13040 INT the smallest, 13050 INT the
//                                                            largest size (1, m)
//                                                      15670 INT nf, PTR forced candidates (LONG)
//                                                      16065 PTR the criteria out (R, T), PTR the
//                                                            subset sizes out (LONG, T)
//                                                      16066 PTR the subsets' candidates out
//                                                            (LONG, T*hi; -1 after the last),
//                                                            PTR the subsets reported T out
//                                                            (LONG, 1)
//                                                      16067 PTR coefficients out (R, T*(hi+1):
//                                                            intercept, then the subset's in
//                                                            order; NaN after), PTR their
//                                                            standard errors out (R, the same)
//                            -> NONE. T is the sum over the sizes of the subsets kept, by size
//                            and best first; arrays are checked against their length for T.
//                            Leaps and bounds: a branch is left when the residual sum of squares
//                            of all its candidates together cannot beat a kept subset.
//   imsls_20324, 20325       INT nobs, INT nind, PTR   30009 least absolute values (linear
//   (L-norm)                 x (R, nobs*nind), PTR y         programming); 30010 DBL p >= 1, the
//                            (R, nobs)                       Lp norm by iteratively reweighted
//                                                            least squares; 30011 the Chebyshev
//                                                            fit (linear programming); one of
//                                                            them is required
//                                                      14280 PTR the coefficients out (R, K =
//                                                            nind + 1, the intercept first)
//                                                      13350 no intercept (K = nind)
//                                                      15040 DBL the relative change that ends
//                                                            the iterations (Lp; default 1e-10,
//                                                            single 1e-5)
//                                                      11370 DBL the absolute residual taken as
//                                                            zero (Lp weights; 0: 1e-10 times
//                                                            the largest |y|)
//                                                      15400 PTR weights, 11790 PTR frequencies
//                                                            (R, nobs; multiply |r|^p; the
//                                                            Chebyshev fit takes weight * |r|)
//                                                      14110 PTR the rank out (LONG, 1)
//                                                      20681 PTR iterations out (LONG, 1)
//                                                      20400 PTR the rows left out (LONG, 1)
//                                                      30012 PTR the weighted sum of |r| out (R, 1)
//                                                      30013 PTR the largest weighted |r| out (R, 1)
//                                                      30014 PTR the method's norm of the
//                                                            residuals out (R, 1)
//                                                      16069 PTR the final weights out (R, nobs;
//                                                            1 but for the Lp norm)
//                                                      11140 PTR the scale out (R, 1): the norm
//                                                            over (rows - rank)^(1/p); the largest
//                                                            |r| for the Chebyshev fit
//                                                      25580 PTR residuals out (R, nobs)
//                                                      14400 PTR the residuals at most the zero
//                                                            level out (LONG, 1)
//                            -> NONE. An Lp fit that has not converged in 500 iterations is
//                            warning 30027; p < 1 is fatal 30022.
#include <glpk.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "numlib_common.hpp"
#include "real_option.hpp"
#include "stat_export.hpp"
#include "regress_record.hpp"

#include <lapacke.h>

using namespace jixnum;

namespace {

constexpr int64_t kBadP = 30022, kNoConvergence = 30027;

using regress::f_pvalue;
using regress::t_pvalue;

// The inverse of the symmetric positive definite submatrix of A (n x n) on
// the indices idx, by Cholesky; false when it is singular within tol.
bool inverse_sub(const std::vector<double> &A, size_t n, const std::vector<size_t> &idx, std::vector<double> &inv) {
  const size_t k = idx.size();
  std::vector<double> L(k * k, 0);
  for (size_t i = 0; i < k; ++i)
    for (size_t j = 0; j <= i; ++j) {
      double s = A[idx[i] * n + idx[j]];
      for (size_t p = 0; p < j; ++p) s -= L[i * k + p] * L[j * k + p];
      if (i == j) {
        const double d = A[idx[i] * n + idx[i]];
        if (!(s > 1e-12 * d) || !(d > 0)) return false;
        L[i * k + i] = std::sqrt(s);
      } else {
        L[i * k + j] = s / L[j * k + j];
      }
    }
  // inverse of L, then L^-T L^-1
  std::vector<double> Li(k * k, 0);
  for (size_t j = 0; j < k; ++j) {
    Li[j * k + j] = 1 / L[j * k + j];
    for (size_t i = j + 1; i < k; ++i) {
      double s = 0;
      for (size_t p = j; p < i; ++p) s -= L[i * k + p] * Li[p * k + j];
      Li[i * k + j] = s / L[i * k + i];
    }
  }
  inv.assign(k * k, 0);
  for (size_t i = 0; i < k; ++i)
    for (size_t j = 0; j < k; ++j) {
      double s = 0;
      for (size_t p = std::max(i, j); p < k; ++p) s += Li[p * k + i] * Li[p * k + j];
      inv[i * k + j] = s;
    }
  return true;
}

// The cross-products of the candidates and y (y last), their means and the
// observations they came from.
struct CrossProducts {
  size_t m = 0;
  std::vector<double> S;  // (m+1)^2
  std::vector<double> mean;
  double count = 0;  // sum of frequencies
  double wsum = 0;   // sum of weights times frequencies
  bool intercept = true;
  bool have_means = true;
  std::vector<int64_t> rows;  // rows used (data input)

  double syy() const { return S[m * (m + 1) + m]; }
  // The residual sum of squares of the subset (HUGE_VAL when singular) and,
  // when asked, its coefficients and the inverse.
  double rss(const std::vector<size_t> &set, std::vector<double> *beta = nullptr,
             std::vector<double> *inv_out = nullptr) const {
    if (set.empty()) {
      if (beta) beta->clear();
      if (inv_out) inv_out->clear();
      return syy();
    }
    std::vector<double> inv;
    if (!inverse_sub(S, m + 1, set, inv)) return HUGE_VAL;
    const size_t k = set.size();
    std::vector<double> b(k, 0);
    for (size_t i = 0; i < k; ++i)
      for (size_t j = 0; j < k; ++j) b[i] += inv[i * k + j] * S[set[j] * (m + 1) + m];
    double r = syy();
    for (size_t i = 0; i < k; ++i) r -= b[i] * S[set[i] * (m + 1) + m];
    if (beta) *beta = b;
    if (inv_out) *inv_out = inv;
    return std::max(r, 0.0);
  }
  double dfe(size_t k) const { return count - static_cast<double>(k) - (intercept ? 1.0 : 0.0); }
};

template <class R>
bool cross_products(Args &a, int64_t nobs, int64_t m, const R *x, const R *y, const R *w, const R *fr,
                    bool intercept, CrossProducts &cp) {
  const size_t m_ = static_cast<size_t>(m), p = m_ + 1;
  cp.m = m_, cp.intercept = intercept;
  cp.S.assign(p * p, 0), cp.mean.assign(p, 0);
  std::vector<double> row(p);
  double wsum = 0;
  // two passes: means, then products about them
  for (int64_t i = 0; i < nobs; ++i) {
    const double wi = w ? static_cast<double>(w[i]) : 1.0, fi = fr ? static_cast<double>(fr[i]) : 1.0;
    bool ok = !(std::isnan(wi) || std::isnan(fi) || wi < 0 || fi < 0) && !std::isnan(static_cast<double>(y[i]));
    for (int64_t j = 0; ok && j < m; ++j) ok = !std::isnan(static_cast<double>(x[i * m + j]));
    if (!ok) continue;
    cp.rows.push_back(i);
    cp.count += fi, wsum += wi * fi;
    for (size_t j = 0; j < m_; ++j) cp.mean[j] += wi * fi * static_cast<double>(x[i * m + static_cast<int64_t>(j)]);
    cp.mean[m_] += wi * fi * static_cast<double>(y[i]);
  }
  if (!(wsum > 0)) {
    a.fail(kInvalidOptionValue, "No row with a positive weight and frequency and no missing value is left.");
    return false;
  }
  for (auto &v : cp.mean) v /= wsum;
  cp.wsum = wsum;
  for (int64_t i : cp.rows) {
    const double wf = (w ? static_cast<double>(w[i]) : 1.0) * (fr ? static_cast<double>(fr[i]) : 1.0);
    for (size_t j = 0; j < m_; ++j)
      row[j] = static_cast<double>(x[i * m + static_cast<int64_t>(j)]) - (intercept ? cp.mean[j] : 0.0);
    row[m_] = static_cast<double>(y[i]) - (intercept ? cp.mean[m_] : 0.0);
    for (size_t r = 0; r < p; ++r)
      for (size_t c = 0; c <= r; ++c) cp.S[r * p + c] += wf * row[r] * row[c];
  }
  for (size_t r = 0; r < p; ++r)
    for (size_t c = r + 1; c < p; ++c) cp.S[r * p + c] = cp.S[c * p + r];
  return true;
}


// The 15 analysis-of-variance entries of a model with k candidates, as the
// multiple regression gives them.
void anova(double *o, const CrossProducts &cp, size_t k, double sse) {
  regress::anova_entries(o, static_cast<double>(k), cp.dfe(k), cp.syy(), sse, cp.have_means ? cp.mean[cp.m] : kNaN);
}

// A LONG index array of n entries, each in [0, limit).
const int32_t *index_array(Args &a, int64_t at, int64_t n, int64_t limit, const char *what) {
  const auto *p = static_cast<const int32_t *>(a.array(at, JIXNUM_T_LONG, n, what));
  for (int64_t i = 0; p && a.ok() && i < n; ++i)
    if (p[i] < 0 || p[i] >= limit)
      a.fail(kInvalidOptionValue, "Entry %lld of %s is %d, not within 0 .. %lld.", static_cast<long long>(i), what,
             p[i], static_cast<long long>(limit - 1));
  return a.ok() ? p : nullptr;
}

// ---- regressors ----

template <class R> jixnum_value regressors(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 4, 4);
  const int64_t nobs = a.integer(0), nc = a.integer(2), nv = a.integer(3);
  if (a.ok() && (bad_count(nobs) || nc < 0 || nv < 0 || nc + nv < 1 || nc + nv > 0xffff))
    a.fail(kInvalidOptionValue,
           "NOBS = %lld must be positive and the variables (%lld class, %lld continuous) at least one.",
           static_cast<long long>(nobs), static_cast<long long>(nc), static_cast<long long>(nv));
  if (!a.ok()) return jixnum_int(0);
  const int64_t nvar = nc + nv;
  void **slot = nullptr;
  int64_t cols_at = -1, ne = 0, nve_at = -1, ind_at = -1, order = 1, coding = 1;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 16000: {
        const jixnum_word *w = a.word(a.cursor());
        a.skip(1);
        if (w && (w->kind != JIXNUM_PTR || !w->v.p))
          a.fail(kNullPointer, "The slot for the regressors must be a non-null address.");
        if (w) slot = static_cast<void **>(w->v.p);
        break;
      }
      case 16030: cols_at = a.cursor(), a.skip(1); break;
      case 12300: ne = a.integer(a.cursor()), nve_at = a.cursor() + 1, ind_at = a.cursor() + 2, a.skip(3); break;
      case 13210: order = a.integer(a.cursor()), a.skip(1); break;
      case 11270: coding = a.integer(a.cursor()), a.skip(1); break;
      default: a.unknown_option(code);
    }
  }
  if (a.ok() && coding != 1 && coding != 2 && coding != 3)
    a.fail(kInvalidOptionValue, "The coding of class variables is %lld; it must be 2 or 3.",
           static_cast<long long>(coding));
  if (a.ok() && nve_at < 0 && (order < 1 || order > nvar))
    a.fail(kInvalidOptionValue, "The order of the effects %lld must be within 1 .. %lld.",
           static_cast<long long>(order), static_cast<long long>(nvar));
  if (a.ok() && nve_at >= 0 && (ne < 1 || ne > 0xffff))
    a.fail(kInvalidOptionValue, "The number of effects %lld must be positive.", static_cast<long long>(ne));
  if (!a.ok()) return jixnum_int(0);
  // the variables' columns and the width of x
  std::vector<int64_t> col(static_cast<size_t>(nvar));
  int64_t ncol = nvar;
  if (cols_at >= 0) {
    const jixnum_word *xw = a.word(1);
    ncol = xw && xw->count > 0 ? xw->count / nobs : 0;
    const int32_t *c = index_array(a, cols_at, nvar, std::max<int64_t>(ncol, 1), "the variables' columns");
    if (!c) return jixnum_int(0);
    for (int64_t j = 0; j < nvar; ++j) col[static_cast<size_t>(j)] = c[j];
  } else {
    for (int64_t j = 0; j < nvar; ++j) col[static_cast<size_t>(j)] = j;
  }
  const R *x = static_cast<const R *>(a.array(1, real_code<R>(), nobs * ncol, "the data"));
  if (!a.ok()) return jixnum_int(0);
  // the effects
  std::vector<std::vector<int64_t>> effects;
  if (nve_at >= 0) {
    const int32_t *nve = index_array(a, nve_at, ne, nvar + 1, "the variables of each effect");
    if (!nve) return jixnum_int(0);
    int64_t total = 0;
    for (int64_t e = 0; e < ne; ++e) {
      if (nve[e] < 1) {
        a.fail(kInvalidOptionValue, "Effect %lld has no variable.", static_cast<long long>(e));
        return jixnum_int(0);
      }
      total += nve[e];
    }
    const int32_t *ind = index_array(a, ind_at, total, nvar, "the variables' indices");
    if (!ind) return jixnum_int(0);
    for (int64_t e = 0, at = 0; e < ne; ++e) {
      effects.emplace_back(ind + at, ind + at + nve[e]);
      at += nve[e];
    }
  } else {
    // every combination of 1 .. order variables, lower orders first
    for (int64_t k = 1; k <= order; ++k) {
      std::vector<int64_t> c(static_cast<size_t>(k));
      for (int64_t i = 0; i < k; ++i) c[static_cast<size_t>(i)] = i;
      while (true) {
        effects.push_back(c);
        int64_t i = k - 1;
        while (i >= 0 && c[static_cast<size_t>(i)] == nvar - k + i) --i;
        if (i < 0) break;
        ++c[static_cast<size_t>(i)];
        for (int64_t j = i + 1; j < k; ++j) c[static_cast<size_t>(j)] = c[static_cast<size_t>(j - 1)] + 1;
      }
    }
  }
  // the classes of each class variable and the coding columns of each variable
  std::vector<std::vector<double>> classes(static_cast<size_t>(nc));
  for (int64_t j = 0; j < nc; ++j) {
    auto &c = classes[static_cast<size_t>(j)];
    for (int64_t i = 0; i < nobs; ++i) {
      const double v = static_cast<double>(x[i * ncol + col[static_cast<size_t>(j)]]);
      if (!std::isnan(v)) c.push_back(v);
    }
    std::sort(c.begin(), c.end());
    c.erase(std::unique(c.begin(), c.end()), c.end());
    if (c.empty() || (coding != 1 && c.size() < 2)) {
      a.fail(kInvalidOptionValue, "Class variable %lld has %zu classes; the coding needs %s.",
             static_cast<long long>(j), c.size(), coding == 1 ? "one" : "two");
      return jixnum_int(0);
    }
  }
  auto width = [&](int64_t v) -> int64_t {
    if (v >= nc) return 1;
    const auto n = static_cast<int64_t>(classes[static_cast<size_t>(v)].size());
    return coding == 1 ? n : n - 1;
  };
  // value of column c of variable v in row i
  auto coded = [&](int64_t v, int64_t c, int64_t i) -> double {
    const double xv = static_cast<double>(x[i * ncol + col[static_cast<size_t>(v)]]);
    if (v >= nc || std::isnan(xv)) return xv;
    const auto &cl = classes[static_cast<size_t>(v)];
    const auto k = static_cast<int64_t>(std::lower_bound(cl.begin(), cl.end(), xv) - cl.begin());
    if (coding == 3 && k == static_cast<int64_t>(cl.size()) - 1) return -1.0;
    return k == c ? 1.0 : 0.0;
  };
  int64_t C = 0;
  for (const auto &e : effects) {
    int64_t w = 1;
    for (int64_t v : e) w *= width(v);
    C += w;
    if (C > 0x7fffffff / nobs) {
      a.fail(kInvalidOptionValue, "The regressor matrix would be too large.");
      return jixnum_int(0);
    }
  }
  if (!slot) return jixnum_int(C);
  auto *out = static_cast<R *>(alloc_block(static_cast<size_t>(C * nobs) * sizeof(R), BlockKind::memory));
  if (!out) {
    call.report_once(JIXNUM_ERR_FATAL, kInvalidOptionValue, "The regressor matrix could not be allocated.");
    return jixnum_int(0);
  }
  for (int64_t i = 0; i < nobs; ++i) {
    int64_t at = i * C;
    for (const auto &e : effects) {
      std::vector<int64_t> idx(e.size(), 0);
      while (true) {
        double v = 1;
        for (size_t q = 0; q < e.size(); ++q) v *= coded(e[q], idx[q], i);
        out[at++] = static_cast<R>(v);
        size_t q = 0;
        while (q < e.size() && ++idx[q] == width(e[q])) idx[q++] = 0;
        if (q == e.size()) break;
      }
    }
  }
  *slot = out;
  return jixnum_int(C);
}

// ---- stepwise ----

// Reads the data or the cross-products of the two selection exports.
template <class R>
bool selection_input(Args &a, int64_t nobs, int64_t m, bool covariance, bool intercept, const R *w, const R *fr,
                     CrossProducts &cp) {
  if (covariance) {
    const R *x = static_cast<const R *>(a.array(2, real_code<R>(), (m + 1) * (m + 1), "the cross-products"));
    if (!x) return false;
    const size_t p = static_cast<size_t>(m) + 1;
    cp.m = static_cast<size_t>(m), cp.intercept = true, cp.have_means = false, cp.count = static_cast<double>(nobs);
    cp.wsum = cp.count;
    cp.S.resize(p * p), cp.mean.assign(p, kNaN);
    for (size_t i = 0; i < p * p; ++i) cp.S[i] = static_cast<double>(x[i]);
    return true;
  }
  const R *x = static_cast<const R *>(a.array(2, real_code<R>(), nobs * m, "the candidates"));
  const R *y = static_cast<const R *>(a.array(3, real_code<R>(), nobs, "the responses"));
  if (!a.ok()) return false;
  return cross_products(a, nobs, m, x, y, w, fr, intercept, cp);
}

std::vector<size_t> members(const std::vector<char> &in) {
  std::vector<size_t> s;
  for (size_t j = 0; j < in.size(); ++j)
    if (in[j]) s.push_back(j);
  return s;
}

template <class R> jixnum_value stepwise(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 4, 4);
  const int64_t nobs = a.integer(0), m = a.integer(1);
  if (a.ok() && (bad_count(nobs) || bad_count(m) || m > 4096))
    a.fail(kInvalidOptionValue, "NOBS = %lld and the candidates %lld must be positive.",
           static_cast<long long>(nobs), static_cast<long long>(m));
  if (!a.ok()) return jixnum_none();
  enum { kStepwise, kForward, kBackward } method = kStepwise;
  bool covariance = false, intercept = true, one_step = false;
  const R *w = nullptr, *fr = nullptr, *enter = nullptr, *remove = nullptr;
  const int32_t *forced = nullptr;
  int64_t nf = 0, max_size = m, max_steps = 4 * m;
  int32_t *model = nullptr, *steps_out = nullptr, *entered_out = nullptr;
  R *fitted = nullptr, *aov = nullptr, *table = nullptr, *partial = nullptr, *icpt = nullptr, *cp_out = nullptr;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 10060: covariance = true; break;
      case 11630: method = kForward; break;
      case 12410: method = kBackward; break;
      case 12680: method = kStepwise; break;
      case 11770: one_step = true; break;
      case 10200: intercept = false; break;
      case 14860: break;
      case 15400: w = option_array<R>(a, nobs, "the weights"); break;
      case 11790: fr = option_array<R>(a, nobs, "the frequencies"); break;
      case 15670:
        nf = a.integer(a.cursor());
        if (a.ok() && (nf < 0 || nf > m))
          a.fail(kInvalidOptionValue, "The forced candidates %lld must be within 0 .. %lld.",
                 static_cast<long long>(nf), static_cast<long long>(m));
        if (a.ok() && nf > 0) forced = index_array(a, a.cursor() + 1, nf, m, "the forced candidates");
        a.skip(2);
        break;
      case 11760: max_size = a.integer(a.cursor()), a.skip(1); break;
      case 13490: max_steps = a.integer(a.cursor()), a.skip(1); break;
      case 20007: enter = option_array<R>(a, 1, "the level to enter"); break;
      case 20008: remove = option_array<R>(a, 1, "the level to remove"); break;
      case 15680: model = option_array<int32_t>(a, m, "the final model", JIXNUM_T_LONG); break;
      case 15050: fitted = option_array<R>(a, nobs, "the fitted values"); break;
      case 10090: aov = option_array<R>(a, 15, "the analysis of variance"); break;
      case 10720: table = option_array<R>(a, m * 4, "the coefficient table"); break;
      case 10740: partial = option_array<R>(a, m * 2, "the partial tests"); break;
      case 15910: steps_out = option_array<int32_t>(a, 1, "the steps taken", JIXNUM_T_LONG); break;
      case 15900: entered_out = option_array<int32_t>(a, m, "the steps of entry", JIXNUM_T_LONG); break;
      case 15880: icpt = option_array<R>(a, 1, "the intercept"); break;
      case 15890: cp_out = option_array<R>(a, (m + 1) * (m + 1), "the cross-products"); break;
      default: a.unknown_option(code);
    }
  }
  if (a.ok() && covariance && fitted)
    a.fail(kInvalidOptionValue, "Fitted values need the data, not their cross-products.");
  if (a.ok() && (max_size < 0 || max_steps < 0))
    a.fail(kInvalidOptionValue, "The largest model and the step limit must not be negative.");
  const double p_enter = enter ? static_cast<double>(*enter) : 0.05,
               p_remove = remove ? static_cast<double>(*remove) : 0.10;
  if (a.ok() && !(p_enter > 0 && p_enter <= p_remove && p_remove < 1))
    a.fail(kInvalidOptionValue, "The levels to enter (%g) and to remove (%g) must satisfy 0 < enter <= remove < 1.",
           p_enter, p_remove);
  if (!a.ok()) return jixnum_none();
  CrossProducts cp;
  if (!selection_input<R>(a, nobs, m, covariance, intercept, w, fr, cp)) return jixnum_none();
  const size_t m_ = static_cast<size_t>(m);
  std::vector<char> in(m_, 0), fixed(m_, 0);
  std::vector<int32_t> entered_at(m_, 0);
  for (int64_t i = 0; i < nf; ++i) fixed[static_cast<size_t>(forced[i])] = 1, in[static_cast<size_t>(forced[i])] = 1;
  if (method == kBackward) std::fill(in.begin(), in.end(), 1);
  // F and p of entering j (out) or removing j (in)
  auto test = [&](size_t j, double &f, double &p) {
    std::vector<size_t> s = members(in);
    const double here = cp.rss(s);
    if (in[j]) {
      s.erase(std::find(s.begin(), s.end(), j));
      const double without = cp.rss(s), dfe = cp.dfe(s.size() + 1);
      f = (without - here) / (here / dfe), p = f_pvalue(f, 1, dfe);
    } else {
      s.push_back(j);
      std::sort(s.begin(), s.end());
      const double with = cp.rss(s), dfe = cp.dfe(s.size());
      if (with == HUGE_VAL || !(dfe > 0)) {
        f = kNaN, p = kNaN;
        return;
      }
      f = (here - with) / (with / dfe), p = f_pvalue(f, 1, dfe);
    }
    if (!std::isfinite(f) && !std::isnan(f)) p = 0;
  };
  int32_t steps = 0;
  size_t last_entered = m_;
  while (steps < max_steps) {
    bool changed = false;
    if (method != kForward) {  // the worst candidate in, above the level to remove
      double worst = -1;
      size_t at = m_;
      for (size_t j = 0; j < m_; ++j) {
        if (!in[j] || fixed[j] || j == last_entered) continue;
        double f, p;
        test(j, f, p);
        if (!std::isnan(p) && p > worst) worst = p, at = j;
      }
      if (at < m_ && worst > p_remove) {
        in[at] = 0, changed = true, last_entered = m_;
      }
    }
    if (!changed && method != kBackward && static_cast<int64_t>(members(in).size()) < max_size) {
      double best = 2;
      size_t at = m_;
      for (size_t j = 0; j < m_; ++j) {
        if (in[j]) continue;
        double f, p;
        test(j, f, p);
        if (!std::isnan(p) && p < best) best = p, at = j;
      }
      if (at < m_ && best <= p_enter) in[at] = 1, changed = true, last_entered = at, entered_at[at] = steps + 1;
    }
    if (!changed) break;
    ++steps;
    if (one_step) break;
  }
  // the final model
  const std::vector<size_t> s = members(in);
  std::vector<double> beta, inv;
  double sse = cp.rss(s, &beta, &inv);
  if (sse == HUGE_VAL) {
    call.report_once(JIXNUM_ERR_WARNING, kInvalidOptionValue,
                     "The final model's candidates are linearly dependent.");
    sse = kNaN;
  }
  const double dfe = cp.dfe(s.size()), mse = dfe > 0 ? sse / dfe : kNaN;
  if (model)
    for (size_t j = 0; j < m_; ++j) model[j] = in[j];
  if (entered_out)
    for (size_t j = 0; j < m_; ++j) entered_out[j] = entered_at[j];
  if (steps_out) *steps_out = steps;
  if (aov) {
    double o[15];
    anova(o, cp, s.size(), sse);
    for (int i = 0; i < 15; ++i) aov[i] = static_cast<R>(o[i]);
  }
  double b0 = intercept && cp.have_means ? cp.mean[m_] : (intercept ? kNaN : 0.0);
  for (size_t q = 0; q < s.size() && intercept && cp.have_means && !beta.empty(); ++q) b0 -= beta[q] * cp.mean[s[q]];
  if (icpt) *icpt = static_cast<R>(b0);
  if (table)
    for (size_t j = 0; j < m_; ++j) {
      R *row = table + j * 4;
      const auto it = std::find(s.begin(), s.end(), j);
      if (it == s.end() || beta.empty()) {
        std::fill(row, row + 4, static_cast<R>(kNaN));
        continue;
      }
      const size_t q = static_cast<size_t>(it - s.begin());
      const double se = std::sqrt(mse * inv[q * s.size() + q]), t = beta[q] / se;
      row[0] = static_cast<R>(beta[q]), row[1] = static_cast<R>(se), row[2] = static_cast<R>(t);
      row[3] = static_cast<R>(t_pvalue(t, dfe));
    }
  if (partial)
    for (size_t j = 0; j < m_; ++j) {
      double f, p;
      test(j, f, p);
      partial[j * 2] = static_cast<R>(f), partial[j * 2 + 1] = static_cast<R>(p);
    }
  if (cp_out)
    for (size_t i = 0; i < cp.S.size(); ++i) cp_out[i] = static_cast<R>(cp.S[i]);
  if (fitted) {
    const R *x = static_cast<const R *>(a.word(2)->v.p);
    for (int64_t i = 0; i < nobs; ++i) fitted[i] = static_cast<R>(kNaN);
    for (int64_t i : cp.rows) {
      double v = intercept ? b0 : 0.0;
      for (size_t q = 0; q < s.size() && !beta.empty(); ++q)
        v += beta[q] * static_cast<double>(x[i * m + static_cast<int64_t>(s[q])]);
      fitted[i] = static_cast<R>(v);
    }
  }
  return jixnum_none();
}

// ---- all best subsets ----

struct Subset {
  double rss;
  std::vector<size_t> vars;  // in increasing order
};

template <class R> jixnum_value all_best(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 4, 4);
  const int64_t nobs = a.integer(0), m = a.integer(1);
  if (a.ok() && (bad_count(nobs) || bad_count(m)))
    a.fail(kInvalidOptionValue, "NOBS = %lld and the candidates %lld must be positive.",
           static_cast<long long>(nobs), static_cast<long long>(m));
  if (!a.ok()) return jixnum_none();
  if (m > 24) {
    call.report_once(JIXNUM_ERR_FATAL, kInvalidOptionValue,
                     "All best subsets are searched among at most 24 candidates.");
    return jixnum_none();
  }
  const R *w = nullptr, *fr = nullptr;
  const int32_t *forced = nullptr;
  int64_t nbest = 1, lo = 1, hi = m, nf = 0, crit = 0;  // 0 R^2, 1 adjusted R^2, 2 Cp
  int64_t crit_at = -1, size_at = -1, vars_at = -1, count_at = -1, coef_at = -1, se_at = -1;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 15660: break;
      case 15400: w = option_array<R>(a, nobs, "the weights"); break;
      case 11790: fr = option_array<R>(a, nobs, "the frequencies"); break;
      case 14370: nbest = a.integer(a.cursor()), a.skip(1); break;
      case 10050: crit = 1; break;
      case 12890: crit = 2; break;
      case 13040: lo = a.integer(a.cursor()), a.skip(1); break;
      case 13050: hi = a.integer(a.cursor()), a.skip(1); break;
      case 15670:
        nf = a.integer(a.cursor());
        if (a.ok() && (nf < 0 || nf > m))
          a.fail(kInvalidOptionValue, "The forced candidates %lld must be within 0 .. %lld.",
                 static_cast<long long>(nf), static_cast<long long>(m));
        if (a.ok() && nf > 0) forced = index_array(a, a.cursor() + 1, nf, m, "the forced candidates");
        a.skip(2);
        break;
      case 16065: crit_at = a.cursor(), size_at = a.cursor() + 1, a.skip(2); break;
      case 16066: vars_at = a.cursor(), count_at = a.cursor() + 1, a.skip(2); break;
      case 16067: coef_at = a.cursor(), se_at = a.cursor() + 1, a.skip(2); break;
      default: a.unknown_option(code);
    }
  }
  if (a.ok() && (nbest < 1 || nbest > 0xffff))
    a.fail(kInvalidOptionValue, "The subsets kept per size %lld must be positive.", static_cast<long long>(nbest));
  if (a.ok() && (lo < std::max<int64_t>(nf, 1) || hi < lo || hi > m))
    a.fail(kInvalidOptionValue, "The sizes %lld .. %lld must lie within %lld .. %lld.", static_cast<long long>(lo),
           static_cast<long long>(hi), static_cast<long long>(std::max<int64_t>(nf, 1)), static_cast<long long>(m));
  if (!a.ok()) return jixnum_none();
  CrossProducts cp;
  if (!selection_input<R>(a, nobs, m, false, true, w, fr, cp)) return jixnum_none();
  const size_t m_ = static_cast<size_t>(m);
  std::vector<char> is_forced(m_, 0);
  for (int64_t i = 0; i < nf; ++i) is_forced[static_cast<size_t>(forced[i])] = 1;
  std::vector<size_t> base, pool;
  for (size_t j = 0; j < m_; ++j) (is_forced[j] ? base : pool).push_back(j);
  // the kept subsets of each size, best (smallest RSS) first
  std::vector<std::vector<Subset>> kept(m_ + 1);
  auto worst_kept = [&](size_t k) {
    return kept[k].size() < static_cast<size_t>(nbest) ? HUGE_VAL : kept[k].back().rss;
  };
  auto keep = [&](std::vector<size_t> vars, double r) {
    const size_t k = vars.size();
    if (r >= worst_kept(k)) return;
    std::sort(vars.begin(), vars.end());
    auto &v = kept[k];
    auto at = std::upper_bound(v.begin(), v.end(), r, [](double x, const Subset &s) { return x < s.rss; });
    v.insert(at, Subset{r, std::move(vars)});
    if (v.size() > static_cast<size_t>(nbest)) v.pop_back();
  };
  const auto ulo = static_cast<size_t>(lo), uhi = static_cast<size_t>(hi);
  // depth first over the pool in index order; a branch holds cur and may add
  // any of pool[t..]
  std::vector<size_t> cur = base;
  auto search = [&](auto &&self, size_t t) -> void {
    if (cur.size() >= ulo && cur.size() <= uhi) keep(cur, cp.rss(cur));
    if (cur.size() >= uhi || t >= pool.size()) return;
    // the bound: everything left added
    std::vector<size_t> all = cur;
    all.insert(all.end(), pool.begin() + static_cast<std::ptrdiff_t>(t), pool.end());
    const double bound = cp.rss(all);
    bool hopeless = bound != HUGE_VAL;
    for (size_t k = std::max(cur.size() + 1, ulo); hopeless && k <= std::min(uhi, all.size()); ++k)
      hopeless = bound >= worst_kept(k);
    if (hopeless) return;
    for (size_t j = t; j < pool.size(); ++j) {
      cur.push_back(pool[j]);
      self(self, j + 1);
      cur.pop_back();
    }
  };
  search(search, 0);
  // the criteria against the full model's error mean square (Cp)
  std::vector<size_t> full(m_);
  for (size_t j = 0; j < m_; ++j) full[j] = j;
  const double rss_full = cp.rss(full), s2 = rss_full / cp.dfe(m_);
  auto criterion = [&](const Subset &s) {
    const double k = static_cast<double>(s.vars.size());
    const double r2 = 1 - s.rss / cp.syy();
    if (crit == 0) return r2;
    if (crit == 1) return 1 - (1 - r2) * (cp.count - 1) / cp.dfe(s.vars.size());
    return s.rss / s2 - (cp.count - 2 * (k + 1));
  };
  int64_t T = 0;
  for (size_t k = ulo; k <= uhi; ++k) T += static_cast<int64_t>(kept[k].size());
  R *crit_out = crit_at >= 0 ? static_cast<R *>(a.array(crit_at, real_code<R>(), T, "the criteria")) : nullptr;
  auto *size_out = size_at >= 0 ? static_cast<int32_t *>(a.array(size_at, JIXNUM_T_LONG, T, "the subset sizes"))
                                : nullptr;
  auto *vars_out = vars_at >= 0 ? static_cast<int32_t *>(a.array(vars_at, JIXNUM_T_LONG, T * hi, "the subsets"))
                                : nullptr;
  auto *count_out =
      count_at >= 0 ? static_cast<int32_t *>(a.array(count_at, JIXNUM_T_LONG, 1, "the subsets reported")) : nullptr;
  R *coef_out = coef_at >= 0 ? static_cast<R *>(a.array(coef_at, real_code<R>(), T * (hi + 1), "the coefficients"))
                             : nullptr;
  R *se_out = se_at >= 0 ? static_cast<R *>(a.array(se_at, real_code<R>(), T * (hi + 1), "the standard errors"))
                         : nullptr;
  if (!a.ok()) return jixnum_none();
  int64_t row = 0;
  for (size_t k = ulo; k <= uhi; ++k)
    for (const Subset &s : kept[k]) {
      if (crit_out) crit_out[row] = static_cast<R>(criterion(s));
      if (size_out) size_out[row] = static_cast<int32_t>(k);
      if (vars_out)
        for (int64_t q = 0; q < hi; ++q)
          vars_out[row * hi + q] = q < static_cast<int64_t>(k) ? static_cast<int32_t>(s.vars[static_cast<size_t>(q)])
                                                               : -1;
      if (coef_out || se_out) {
        std::vector<double> beta, inv;
        cp.rss(s.vars, &beta, &inv);
        const double mse = s.rss / cp.dfe(k);
        double b0 = cp.mean[m_];
        for (size_t q = 0; q < k; ++q) b0 -= beta[q] * cp.mean[s.vars[q]];
        // the intercept's variance: mse (1/n + m' inv m)
        double vb0 = 1 / cp.wsum;
        for (size_t p = 0; p < k; ++p)
          for (size_t q = 0; q < k; ++q) vb0 += cp.mean[s.vars[p]] * inv[p * k + q] * cp.mean[s.vars[q]];
        for (int64_t q = 0; q <= hi; ++q) {
          const size_t uq = static_cast<size_t>(q);
          double b = kNaN, se = kNaN;
          if (q == 0)
            b = b0, se = std::sqrt(mse * vb0);
          else if (uq <= k)
            b = beta[uq - 1], se = std::sqrt(mse * inv[(uq - 1) * k + uq - 1]);
          if (coef_out) coef_out[row * (hi + 1) + q] = static_cast<R>(b);
          if (se_out) se_out[row * (hi + 1) + q] = static_cast<R>(se);
        }
      }
      ++row;
    }
  if (count_out) *count_out = static_cast<int32_t>(T);
  return jixnum_none();
}

// ---- L-norm fits ----

struct GlpProblem {
  glp_prob *p = glp_create_prob();
  GlpProblem() { glp_term_out(GLP_OFF); }
  ~GlpProblem() { glp_delete_prob(p); }
  GlpProblem(const GlpProblem &) = delete;
  GlpProblem &operator=(const GlpProblem &) = delete;
};

// Solves the linear program by the simplex method (presolve off); false
// when it has no optimal solution.
bool solve(GlpProblem &lp, int64_t &iterations) {
  glp_smcp parm;
  glp_init_smcp(&parm);
  parm.msg_lev = GLP_MSG_OFF;
  parm.presolve = GLP_OFF;
  if (glp_simplex(lp.p, &parm) != 0) return false;
  iterations = glp_get_it_cnt(lp.p);
  return glp_get_status(lp.p) == GLP_OPT;
}

// The design: n rows of K columns (row order), the intercept first.
struct Design {
  size_t n = 0, K = 0;
  std::vector<double> X, y, c, w;  // c weight times frequency, w weight alone
  std::vector<int64_t> rows;
};

bool fit_l1(const Design &d, std::vector<double> &beta, int64_t &it) {
  GlpProblem lp;
  const int n = static_cast<int>(d.n), K = static_cast<int>(d.K);
  glp_set_obj_dir(lp.p, GLP_MIN);
  glp_add_rows(lp.p, n);
  glp_add_cols(lp.p, K + 2 * n);
  for (int j = 1; j <= K; ++j) glp_set_col_bnds(lp.p, j, GLP_FR, 0, 0);
  for (int i = 1; i <= n; ++i) {
    glp_set_row_bnds(lp.p, i, GLP_FX, d.y[static_cast<size_t>(i - 1)], d.y[static_cast<size_t>(i - 1)]);
    for (int s = 0; s < 2; ++s) {
      const int col = K + 2 * (i - 1) + 1 + s;
      glp_set_col_bnds(lp.p, col, GLP_LO, 0, 0);
      glp_set_obj_coef(lp.p, col, d.c[static_cast<size_t>(i - 1)]);
    }
    std::vector<int> ind(static_cast<size_t>(K) + 3);
    std::vector<double> val(static_cast<size_t>(K) + 3);
    for (int j = 1; j <= K; ++j)
      ind[static_cast<size_t>(j)] = j, val[static_cast<size_t>(j)] = d.X[static_cast<size_t>((i - 1) * K + j - 1)];
    ind[static_cast<size_t>(K) + 1] = K + 2 * (i - 1) + 1, val[static_cast<size_t>(K) + 1] = 1;
    ind[static_cast<size_t>(K) + 2] = K + 2 * (i - 1) + 2, val[static_cast<size_t>(K) + 2] = -1;
    glp_set_mat_row(lp.p, i, K + 2, ind.data(), val.data());
  }
  if (!solve(lp, it)) return false;
  beta.resize(d.K);
  for (int j = 1; j <= K; ++j) beta[static_cast<size_t>(j - 1)] = glp_get_col_prim(lp.p, j);
  return true;
}

bool fit_chebyshev(const Design &d, std::vector<double> &beta, int64_t &it) {
  GlpProblem lp;
  const int n = static_cast<int>(d.n), K = static_cast<int>(d.K);
  glp_set_obj_dir(lp.p, GLP_MIN);
  glp_add_rows(lp.p, 2 * n);
  glp_add_cols(lp.p, K + 1);
  for (int j = 1; j <= K; ++j) glp_set_col_bnds(lp.p, j, GLP_FR, 0, 0);
  glp_set_col_bnds(lp.p, K + 1, GLP_LO, 0, 0);
  glp_set_obj_coef(lp.p, K + 1, 1);
  std::vector<int> ind(static_cast<size_t>(K) + 2);
  std::vector<double> val(static_cast<size_t>(K) + 2);
  for (int i = 0; i < n; ++i) {
    const double wi = d.w[static_cast<size_t>(i)], yi = d.y[static_cast<size_t>(i)];
    for (int s = 0; s < 2; ++s) {
      const double sign = s == 0 ? 1 : -1;  // sign * w (y - x b) <= t
      for (int j = 1; j <= K; ++j)
        ind[static_cast<size_t>(j)] = j,
        val[static_cast<size_t>(j)] = sign * wi * d.X[static_cast<size_t>(i * K + j - 1)];
      ind[static_cast<size_t>(K) + 1] = K + 1, val[static_cast<size_t>(K) + 1] = 1;
      glp_set_mat_row(lp.p, 2 * i + 1 + s, K + 1, ind.data(), val.data());
      glp_set_row_bnds(lp.p, 2 * i + 1 + s, GLP_LO, sign * wi * yi, 0);
    }
  }
  if (!solve(lp, it)) return false;
  beta.resize(d.K);
  for (int j = 1; j <= K; ++j) beta[static_cast<size_t>(j - 1)] = glp_get_col_prim(lp.p, j);
  return true;
}

// Weighted least squares by the normal equations (K is small); false when
// singular.
bool weighted_ls(const Design &d, const std::vector<double> &wt, std::vector<double> &beta) {
  std::vector<double> A(d.K * d.K, 0), b(d.K, 0), inv;
  for (size_t i = 0; i < d.n; ++i)
    for (size_t p = 0; p < d.K; ++p) {
      b[p] += wt[i] * d.X[i * d.K + p] * d.y[i];
      for (size_t q = 0; q < d.K; ++q) A[p * d.K + q] += wt[i] * d.X[i * d.K + p] * d.X[i * d.K + q];
    }
  std::vector<size_t> idx(d.K);
  for (size_t k = 0; k < d.K; ++k) idx[k] = k;
  if (!inverse_sub(A, d.K, idx, inv)) return false;
  beta.assign(d.K, 0);
  for (size_t p = 0; p < d.K; ++p)
    for (size_t q = 0; q < d.K; ++q) beta[p] += inv[p * d.K + q] * b[q];
  return true;
}

// Returns false without convergence.
bool fit_lp(const Design &d, double p, double eps, double zero, int64_t max_it, std::vector<double> &beta,
            std::vector<double> &wt, int64_t &it) {
  wt = d.c;
  if (!weighted_ls(d, wt, beta)) return true;
  for (it = 1; it <= max_it; ++it) {
    for (size_t i = 0; i < d.n; ++i) {
      double r = d.y[i];
      for (size_t q = 0; q < d.K; ++q) r -= d.X[i * d.K + q] * beta[q];
      wt[i] = d.c[i] * std::pow(std::max(std::fabs(r), zero), p - 2);
    }
    std::vector<double> next;
    if (!weighted_ls(d, wt, next)) return true;
    double change = 0, size = 0;
    for (size_t q = 0; q < d.K; ++q)
      change = std::max(change, std::fabs(next[q] - beta[q])), size = std::max(size, std::fabs(next[q]));
    beta.swap(next);
    if (change <= eps * std::max(size, 1.0)) return true;
  }
  it = max_it;
  return false;
}

template <class R> jixnum_value lnorm(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 4, 4);
  const int64_t nobs = a.integer(0), nind = a.integer(1);
  if (a.ok() && (bad_count(nobs) || bad_count(nind) || nind > 4096))
    a.fail(kInvalidOptionValue, "NOBS = %lld and the independent variables %lld must be positive.",
           static_cast<long long>(nobs), static_cast<long long>(nind));
  if (!a.ok()) return jixnum_none();
  constexpr bool single = std::is_same_v<R, float>;
  int method = 0;  // 1 L1, 2 Lp, 3 Chebyshev
  double p = 2, eps = single ? 1e-5 : 1e-10, zero = 0;
  bool intercept = true;
  const R *w = nullptr, *fr = nullptr;
  int64_t coef_at = -1;
  int32_t *rank_out = nullptr, *it_out = nullptr, *left_out = nullptr, *zeros_out = nullptr;
  R *sabs = nullptr, *smax = nullptr, *norm_out = nullptr, *wt_out = nullptr, *scale_out = nullptr,
    *res_out = nullptr;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 30009: method = 1; break;
      case 30010: method = 2, p = a.real(a.cursor(), false), a.skip(1); break;
      case 30011: method = 3; break;
      case 14280: coef_at = a.cursor(), a.skip(1); break;
      case 13350: intercept = false; break;
      case 15040: {
        const double v = a.real(a.cursor(), false);
        a.skip(1);
        if (v > 0) eps = v;
        break;
      }
      case 11370: {
        const double v = a.real(a.cursor(), false);
        a.skip(1);
        if (v > 0) zero = v;
        break;
      }
      case 15400: w = option_array<R>(a, nobs, "the weights"); break;
      case 11790: fr = option_array<R>(a, nobs, "the frequencies"); break;
      case 14110: rank_out = option_array<int32_t>(a, 1, "the rank", JIXNUM_T_LONG); break;
      case 20681: it_out = option_array<int32_t>(a, 1, "the iterations", JIXNUM_T_LONG); break;
      case 20400: left_out = option_array<int32_t>(a, 1, "the rows left out", JIXNUM_T_LONG); break;
      case 30012: sabs = option_array<R>(a, 1, "the sum of absolute residuals"); break;
      case 30013: smax = option_array<R>(a, 1, "the largest absolute residual"); break;
      case 30014: norm_out = option_array<R>(a, 1, "the norm of the residuals"); break;
      case 16069: wt_out = option_array<R>(a, nobs, "the final weights"); break;
      case 11140: scale_out = option_array<R>(a, 1, "the scale"); break;
      case 25580: res_out = option_array<R>(a, nobs, "the residuals"); break;
      case 14400: zeros_out = option_array<int32_t>(a, 1, "the zero residuals", JIXNUM_T_LONG); break;
      default: a.unknown_option(code);
    }
  }
  if (a.ok() && method == 0) a.fail(kOptionalArgNull, "One of the methods 30009, 30010 and 30011 is required.");
  if (a.ok() && coef_at < 0) a.fail(kOptionalArgNull, "The coefficients (option 14280) are required.");
  const int64_t K = nind + (intercept ? 1 : 0);
  R *coef = a.ok() ? static_cast<R *>(a.array(coef_at, real_code<R>(), K, "the coefficients")) : nullptr;
  const R *x = static_cast<const R *>(a.array(2, real_code<R>(), nobs * nind, "the independent variables"));
  const R *y = static_cast<const R *>(a.array(3, real_code<R>(), nobs, "the responses"));
  if (!a.ok()) return jixnum_none();
  if (method == 2 && !(p >= 1)) {
    call.report_once(JIXNUM_ERR_FATAL, kBadP, "The power of the Lp norm must be at least 1.");
    return jixnum_none();
  }
  Design d;
  d.K = static_cast<size_t>(K);
  double ymax = 0, csum = 0;
  for (int64_t i = 0; i < nobs; ++i) {
    const double wi = w ? static_cast<double>(w[i]) : 1.0, fi = fr ? static_cast<double>(fr[i]) : 1.0;
    bool ok = !(std::isnan(wi) || std::isnan(fi) || wi < 0 || fi < 0) && !std::isnan(static_cast<double>(y[i]));
    for (int64_t j = 0; ok && j < nind; ++j) ok = !std::isnan(static_cast<double>(x[i * nind + j]));
    if (!ok) continue;
    d.rows.push_back(i);
    if (intercept) d.X.push_back(1.0);
    for (int64_t j = 0; j < nind; ++j) d.X.push_back(static_cast<double>(x[i * nind + j]));
    d.y.push_back(static_cast<double>(y[i])), d.c.push_back(wi * fi), d.w.push_back(wi);
    ymax = std::max(ymax, std::fabs(static_cast<double>(y[i]))), csum += fi;
  }
  d.n = d.rows.size();
  if (left_out) *left_out = static_cast<int32_t>(nobs - static_cast<int64_t>(d.n));
  if (d.n < d.K) {
    call.report_once(JIXNUM_ERR_FATAL, kInvalidOptionValue, "Fewer rows without missing values than coefficients.");
    return jixnum_none();
  }
  if (zero <= 0) zero = 1e-10 * std::max(ymax, 1.0);
  // the rank of the design
  int64_t rank = 0;
  {
    std::vector<double> G(d.K * d.K, 0), ev(d.K);
    for (size_t i = 0; i < d.n; ++i)
      for (size_t r = 0; r < d.K; ++r)
        for (size_t c = 0; c < d.K; ++c) G[r * d.K + c] += d.X[i * d.K + r] * d.X[i * d.K + c];
    if (LAPACKE_dsyev(LAPACK_ROW_MAJOR, 'N', 'U', static_cast<lapack_int>(d.K), G.data(),
                      static_cast<lapack_int>(d.K), ev.data()) == 0) {
      const double top = ev[d.K - 1];
      for (double e : ev) rank += e > (single ? 1e-10 : 1e-20) * top * static_cast<double>(d.K) ? 1 : 0;
    }
  }
  std::vector<double> beta, wt(d.n, 1.0);
  int64_t it = 0;
  bool solved = true;
  if (method == 1) solved = fit_l1(d, beta, it);
  if (method == 3) solved = fit_chebyshev(d, beta, it);
  if (method == 2) {
    if (!fit_lp(d, p, eps, zero, 500, beta, wt, it))
      call.report_once(JIXNUM_ERR_WARNING, kNoConvergence, "The Lp fit has not converged in 500 iterations.");
    if (!d.c.empty())
      for (size_t i = 0; i < d.n; ++i) wt[i] = d.c[i] > 0 ? wt[i] / d.c[i] : 0;
  }
  if (!solved || beta.size() != d.K) {
    call.report_once(JIXNUM_ERR_FATAL, kInvalidOptionValue,
                     "The fit has no solution: the design is singular or the problem unbounded.");
    return jixnum_none();
  }
  const double pp = method == 1 ? 1 : p;
  double sum_abs = 0, max_abs = 0, sum_p = 0;
  int64_t zeros = 0;
  std::vector<double> resid(d.n);
  for (size_t i = 0; i < d.n; ++i) {
    double r = d.y[i];
    for (size_t q = 0; q < d.K; ++q) r -= d.X[i * d.K + q] * beta[q];
    resid[i] = r;
    sum_abs += d.c[i] * std::fabs(r), max_abs = std::max(max_abs, d.w[i] * std::fabs(r));
    sum_p += d.c[i] * std::pow(std::fabs(r), pp);
    zeros += std::fabs(r) <= zero ? 1 : 0;
  }
  const double norm = method == 3 ? max_abs : std::pow(sum_p, 1 / pp);
  const double df = csum - static_cast<double>(rank);
  const double scale = method == 3 ? max_abs : (df > 0 ? std::pow(sum_p / df, 1 / pp) : kNaN);
  for (size_t q = 0; q < d.K; ++q) coef[q] = static_cast<R>(beta[q]);
  if (rank_out) *rank_out = static_cast<int32_t>(rank);
  if (it_out) *it_out = static_cast<int32_t>(it);
  if (sabs) *sabs = static_cast<R>(sum_abs);
  if (smax) *smax = static_cast<R>(max_abs);
  if (norm_out) *norm_out = static_cast<R>(norm);
  if (scale_out) *scale_out = static_cast<R>(scale);
  if (zeros_out) *zeros_out = static_cast<int32_t>(zeros);
  if (res_out || wt_out) {
    for (int64_t i = 0; i < nobs; ++i) {
      if (res_out) res_out[i] = static_cast<R>(kNaN);
      if (wt_out) wt_out[i] = static_cast<R>(kNaN);
    }
    for (size_t i = 0; i < d.n; ++i) {
      if (res_out) res_out[d.rows[i]] = static_cast<R>(resid[i]);
      if (wt_out) wt_out[d.rows[i]] = static_cast<R>(wt[i]);
    }
  }
  return jixnum_none();
}

}  // namespace

extern "C" jixnum_value imsls_20122(const jixnum_list *l) { return regressors<float>(l, "imsls_20122"); }
extern "C" jixnum_value imsls_20123(const jixnum_list *l) { return regressors<double>(l, "imsls_20123"); }
extern "C" jixnum_value imsls_20112(const jixnum_list *l) { return stepwise<float>(l, "imsls_20112"); }
extern "C" jixnum_value imsls_20113(const jixnum_list *l) { return stepwise<double>(l, "imsls_20113"); }
extern "C" jixnum_value imsls_20108(const jixnum_list *l) { return all_best<float>(l, "imsls_20108"); }
extern "C" jixnum_value imsls_20109(const jixnum_list *l) { return all_best<double>(l, "imsls_20109"); }
extern "C" jixnum_value imsls_20324(const jixnum_list *l) { return lnorm<float>(l, "imsls_20324"); }
extern "C" jixnum_value imsls_20325(const jixnum_list *l) { return lnorm<double>(l, "imsls_20325"); }
