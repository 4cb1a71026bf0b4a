// Newton's and Broyden's methods for nonlinear systems, with the line search
// they share with the variable-metric minimiser.
//
// The merit function of a solve takes its function vector, size and system
// from the solve's own context, so a solve started from inside the system
// (a language function that calls the solver again) leaves the outer one
// intact.
#include "linalg/nonlin.hpp"

#include <algorithm>
#include <cmath>

namespace jix::nr {

namespace {

// A zero b counts as positive, so qrdecomp still gets a nonzero sigma when the pivot is zero.
template <class T> T sign_of(T a, T b) { return b >= 0 ? std::fabs(a) : -std::fabs(a); }

template <class T> T max_abs(const T *v, i64 n) {
  T m = 0;
  for (i64 i = 1; i <= n; ++i) m = std::max(m, std::fabs(v[i]));
  return m;
}

// Largest relative component max |a[i]| / max(|scale[i]|, 1).
template <class T> T max_relative(const T *a, const T *scale, i64 n) {
  T m = 0;
  for (i64 i = 1; i <= n; ++i) m = std::max(m, std::fabs(a[i]) / std::max(std::fabs(scale[i]), T(1)));
  return m;
}

// Largest relative change max |x[i] - xold[i]| / max(|x[i]|, 1).
template <class T> T max_change(const T *x, const T *xold, i64 n) {
  T m = 0;
  for (i64 i = 1; i <= n; ++i) m = std::max(m, std::fabs(x[i] - xold[i]) / std::max(std::fabs(x[i]), T(1)));
  return m;
}

template <class T> T norm2(const T *v, i64 n) {
  T s = 0;
  for (i64 i = 1; i <= n; ++i) s += v[i] * v[i];
  return s;
}

// f = 1/2 |F(x)|^2, with F(x) left in fvec.
template <class T> struct Merit {
  i64 n;
  T *fvec;
  SystemFn<T> vecfunc;
  // An evaluation overwrites fvec, so after lnsrch the solver tests F at the last point tried
  // without calling the system again.
  static T call(void *ctx, T *x) {
    auto *m = static_cast<Merit *>(ctx);
    m->vecfunc(m->n, x, m->fvec);
    T sum = 0;
    for (i64 i = 1; i <= m->n; ++i) sum += m->fvec[i] * m->fvec[i];
    return static_cast<T>(0.5) * sum;
  }
};

// The gradient test for a spurious minimum of f after a failed line search.
template <class T> T scaled_gradient(const T *g, const T *x, T f, i64 n) {
  // The floor of n / 2 keeps the test from dividing by a tiny f near a root.
  const T den = std::max(f, static_cast<T>(0.5) * static_cast<T>(n));
  T test = 0;
  for (i64 i = 1; i <= n; ++i) test = std::max(test, std::fabs(g[i]) * std::max(std::fabs(x[i]), T(1)) / den);
  return test;
}

}  // namespace

// Tries the full step first, then shrinks lambda by fitting a quadratic and after that a cubic to
// the values seen. p is rescaled in place when it is longer than stpmax, and g must be the
// gradient at xold, where func has the value fold.
template <class T> void lnsrch(i64 n, T *xold, T fold, T *g, T *p, T *x, T *f, T stpmax, int *check, VecFn<T> func) {
  constexpr T kAlf = static_cast<T>(1.0e-4);
  constexpr T kTolx = sizeof(T) == 4 ? static_cast<T>(1.0e-7) : static_cast<T>(1.0e-14);
  *check = 0;
  const T len = std::sqrt(norm2(p, n));
  if (len > stpmax)
    for (i64 i = 1; i <= n; ++i) p[i] *= stpmax / len;
  T slope = 0;
  for (i64 i = 1; i <= n; ++i) slope += g[i] * p[i];
  // The search needs a descent direction. A negative slope also means p is not all zero, so the
  // division for alamin below has a nonzero divisor.
  if (slope >= 0) JIX_nr_error(sizeof(T) == 4 ? "Roundoff problem in lnsrch_f" : "Roundoff problem in lnsrch_d");
  // Below this lambda no component of x moves by more than kTolx relative to max(|xold[i]|, 1).
  const T alamin = kTolx / max_relative(p, xold, n);
  T alam = 1, alam2 = 0, f2 = 0, tmplam = 0;
  for (;;) {
    for (i64 i = 1; i <= n; ++i) x[i] = xold[i] + alam * p[i];
    *f = func(x);
    if (alam < alamin) {
      for (i64 i = 1; i <= n; ++i) x[i] = xold[i];
      *check = 1;
      return;
    }
    // Accepts only a decrease of at least kAlf times what the initial slope predicts; a merely
    // lower value is not enough.
    if (*f <= fold + kAlf * alam * slope) return;
    if (alam == 1) {
      // Minimum of the quadratic matching fold, slope and the value at lambda 1. With fold = 1,
      // slope = -2 and *f = 3 it is 2 / (2 * 4) = 0.25.
      tmplam = -slope / (2 * (*f - fold - slope));
    } else {
      const T rhs1 = *f - fold - alam * slope;
      const T rhs2 = f2 - fold - alam2 * slope;
      // a and b are the cubic and quadratic coefficients of the model a l^3 + b l^2 + slope l +
      // fold through the last two trials.
      const T a = (rhs1 / (alam * alam) - rhs2 / (alam2 * alam2)) / (alam - alam2);
      const T b = (-alam2 * rhs1 / (alam * alam) + alam * rhs2 / (alam2 * alam2)) / (alam - alam2);
      if (a == 0) {
        tmplam = -slope / (2 * b);
      } else {
        // With no real stationary point lambda is halved. Otherwise the form of the root is picked
        // by the sign of b, so that two nearly equal numbers are not subtracted.
        const T disc = b * b - 3 * a * slope;
        if (disc < 0)
          tmplam = static_cast<T>(0.5) * alam;
        else if (b <= 0)
          tmplam = (-b + std::sqrt(disc)) / (3 * a);
        else
          tmplam = -slope / (b + std::sqrt(disc));
      }
      tmplam = std::min(tmplam, static_cast<T>(0.5) * alam);
    }
    alam2 = alam;
    f2 = *f;
    // With the cap of half above, later steps shrink to between 0.1 and 0.5 of the last lambda, so
    // the search neither stalls nor collapses at once.
    alam = std::max(tmplam, static_cast<T>(0.1) * alam);
  }
}

// Calls the system n times, once per column. x is shifted one component at a time and put back, so
// it leaves unchanged.
template <class T> void jacobian_fd(i64 n, T *x, T *fvec, T **df, SystemFn<T> vecfunc) {
  constexpr T kEps = static_cast<T>(1.0e-4);
  ScratchVec<T> f(n);
  for (i64 j = 1; j <= n; ++j) {
    const T temp = x[j];
    T h = kEps * std::fabs(temp);
    // A zero component has no scale of its own and takes the absolute step kEps.
    if (h == 0) h = kEps;
    x[j] = temp + h;
    h = x[j] - temp;  // the step actually representable
    vecfunc(n, x, f);
    x[j] = temp;
    for (i64 i = 1; i <= n; ++i) df[i][j] = (f[i] - fvec[i]) / h;
  }
}

// Overwrites a: the strict upper triangle becomes R without its diagonal, which goes to d, and the
// columns from the diagonal down hold the Householder vectors. Both rsolve and the forming of Q^T
// in broydn depend on this layout.
template <class T> void qrdecomp(T **a, i64 n, T *c, T *d, int *sing) {
  *sing = 0;
  for (i64 k = 1; k < n; ++k) {
    T scale = 0;
    for (i64 i = k; i <= n; ++i) scale = std::max(scale, std::fabs(a[i][k]));
    if (scale == 0) {
      *sing = 1;
      // c[k] = 0 marks a column without a reflection; broydn skips it when forming Q^T.
      c[k] = d[k] = 0;
      continue;
    }
    for (i64 i = k; i <= n; ++i) a[i][k] /= scale;
    T sum = 0;
    for (i64 i = k; i <= n; ++i) sum += a[i][k] * a[i][k];
    // sigma takes the pivot's sign so the sum below cannot cancel. For a column (3, 4): scale 4,
    // entries 0.75 and 1, sigma 1.25, pivot 2, c = 2.5 and d = -5, minus the column's length.
    const T sigma = sign_of(std::sqrt(sum), a[k][k]);
    a[k][k] += sigma;
    c[k] = sigma * a[k][k];
    d[k] = -scale * sigma;
    for (i64 j = k + 1; j <= n; ++j) {
      T s = 0;
      for (i64 i = k; i <= n; ++i) s += a[i][k] * a[i][j];
      const T tau = s / c[k];
      for (i64 i = k; i <= n; ++i) a[i][j] -= tau * a[i][k];
    }
  }
  // The last column needs no reflection, so its diagonal is copied and checked for zero here.
  d[n] = a[n][n];
  if (d[n] == 0) *sing = 1;
}

template <class T> void qrrotate(T **r, T **qt, i64 n, i64 i, T a, T b) {
  T c, s;
  // Computes c = a / sqrt(a^2 + b^2) and s = b / sqrt(a^2 + b^2) from the ratio of smaller to
  // larger, so squaring large values cannot overflow. a = 3, b = 4 gives q = 0.75, s = 0.8, c =
  // 0.6.
  if (a == 0) {
    c = 0;
    s = b >= 0 ? T(1) : T(-1);
  } else if (std::fabs(a) > std::fabs(b)) {
    const T q = b / a;
    c = sign_of(1 / std::sqrt(1 + q * q), a);
    s = q * c;
  } else {
    const T q = a / b;
    s = sign_of(1 / std::sqrt(1 + q * q), b);
    c = q * s;
  }
  // Starts at column i because both rows must already be zero to its left; qt is full and is
  // rotated over all columns.
  for (i64 j = i; j <= n; ++j) {
    const T y = r[i][j], w = r[i + 1][j];
    r[i][j] = c * y - s * w;
    r[i + 1][j] = s * y + c * w;
  }
  for (i64 j = 1; j <= n; ++j) {
    const T y = qt[i][j], w = qt[i + 1][j];
    qt[i][j] = c * y - s * w;
    qt[i + 1][j] = s * y + c * w;
  }
}

// Rotates u onto its first component from the bottom up, which leaves r with one extra
// subdiagonal, adds the rank-one term to row 1 alone, then rotates that subdiagonal away from the
// top down.
template <class T> void qrupdate(T **r, T **qt, i64 n, T *u, T *v) {
  // Trailing zeros of u need no rotation, so work starts at its last nonzero entry; an all-zero u
  // leaves k at 1 and both sweeps empty.
  i64 k = n;
  while (k >= 1 && u[k] == 0) --k;
  if (k < 1) k = 1;
  for (i64 i = k - 1; i >= 1; --i) {
    qrrotate(r, qt, n, i, u[i], -u[i + 1]);
    if (u[i] == 0)
      u[i] = std::fabs(u[i + 1]);
    else if (std::fabs(u[i]) > std::fabs(u[i + 1]))
      u[i] = std::fabs(u[i]) * std::sqrt(1 + (u[i + 1] / u[i]) * (u[i + 1] / u[i]));
    else
      u[i] = std::fabs(u[i + 1]) * std::sqrt(1 + (u[i] / u[i + 1]) * (u[i] / u[i + 1]));
  }
  for (i64 j = 1; j <= n; ++j) r[1][j] += u[1] * v[j];
  for (i64 i = 1; i < k; ++i) qrrotate(r, qt, n, i, r[i][i], -r[i + 1][i]);
}

// Back substitution from the last row up, with the solution replacing b. Entries of d must be
// nonzero.
template <class T> void rsolve(T **a, i64 n, T *d, T *b) {
  b[n] /= d[n];
  for (i64 i = n - 1; i >= 1; --i) {
    T sum = 0;
    for (i64 j = i + 1; j <= n; ++j) sum += a[i][j] * b[j];
    b[i] = (b[i] - sum) / d[i];
  }
}

template <class T>
void newt(T *x, i64 n, int *check, SystemFn<T> vecfunc, int itmax, T tolf, T tolmin, T tolx, T stepmax) {
  ScratchVec<T> fvec(n), g(n), p(n), xold(n);
  ScratchMat<T> fjac(n);
  i64 *indx = mivector(1, n);
  struct IndxFree {
    i64 *v;
    ~IndxFree() { free_mivector(v, 1, 0); }
  } indx_free{indx};
  Merit<T> merit{n, fvec, vecfunc};
  const VecFn<T> fmin{Merit<T>::call, &merit};
  T f = fmin(x);
  // The starting guess must be a hundred times closer than tolf to be accepted without any
  // iteration.
  if (max_abs<T>(fvec, n) < static_cast<T>(0.01) * tolf) {
    *check = 0;
    return;
  }
  const T stpmax = stepmax * std::max(std::sqrt(norm2<T>(x, n)), static_cast<T>(n));
  for (int its = 1; its <= itmax; ++its) {
    jacobian_fd<T>(n, x, fvec, fjac, vecfunc);
    for (i64 i = 1; i <= n; ++i) {
      T sum = 0;
      // g = J^T F, the gradient of f. It has to be formed before ludcmp, which replaces fjac by
      // its factors.
      for (i64 j = 1; j <= n; ++j) sum += fjac[j][i] * fvec[j];
      g[i] = sum;
    }
    for (i64 i = 1; i <= n; ++i) xold[i] = x[i];
    const T fold = f;
    for (i64 i = 1; i <= n; ++i) p[i] = -fvec[i];
    T d;
    ludcmp<T>(fjac, n, indx, &d);
    lubksb<T>(fjac, n, indx, p);
    lnsrch<T>(n, xold, fold, g, p, x, &f, stpmax, check, fmin);
    if (max_abs<T>(fvec, n) < tolf) {
      *check = 0;
      return;
    }
    if (*check) {
      *check = scaled_gradient<T>(g, x, f, n) < tolmin ? 1 : 0;
      return;
    }
    // check is 0 here, as lnsrch succeeded, even though F has not met tolf.
    if (max_change<T>(x, xold, n) < tolx) return;
  }
  JIX_nr_error("MAXITS exceeded in newt");
}

template <class T>
void broydn(T *x, i64 n, int *check, SystemFn<T> vecfunc, T eps, int itmax, T tolf, T tolmin, T tolx, T stepmax) {
  // r and qt hold R and Q^T between passes, and d repeats the diagonal of R for rsolve. xold and
  // fvcold carry the previous point and its F into the next update.
  ScratchVec<T> c(n), d(n), fvcold(n), g(n), p(n), s(n), t(n), w(n), xold(n), fvec(n);
  ScratchMat<T> qt(n), r(n);
  Merit<T> merit{n, fvec, vecfunc};
  const VecFn<T> fmin{Merit<T>::call, &merit};
  T f = fmin(x);
  if (max_abs<T>(fvec, n) < static_cast<T>(0.01) * tolf) {
    *check = 0;
    return;
  }
  const T stpmax = stepmax * std::max(std::sqrt(norm2<T>(x, n)), static_cast<T>(n));
  bool restart = true;
  for (int its = 1; its <= itmax; ++its) {
    if (restart) {
      // A fresh Jacobian, its QR factorisation and Q^T formed explicitly.
      jacobian_fd<T>(n, x, fvec, r, vecfunc);
      int sing = 0;
      qrdecomp<T>(r, n, c, d, &sing);
      if (sing) JIX_nr_error("singular Jacobian in broydn");
      for (i64 i = 1; i <= n; ++i)
        for (i64 j = 1; j <= n; ++j) qt[i][j] = i == j ? T(1) : T(0);
      for (i64 k = 1; k < n; ++k) {
        if (c[k] == 0) continue;
        for (i64 j = 1; j <= n; ++j) {
          T sum = 0;
          // Applies the stored reflections to the identity in the order qrdecomp made them. This
          // has to precede the clearing of r's lower part, which still holds their vectors.
          for (i64 i = k; i <= n; ++i) sum += r[i][k] * qt[i][j];
          sum /= c[k];
          for (i64 i = k; i <= n; ++i) qt[i][j] -= sum * r[i][k];
        }
      }
      for (i64 i = 1; i <= n; ++i) {
        r[i][i] = d[i];
        for (i64 j = 1; j < i; ++j) r[i][j] = 0;
      }
    } else {
      // Broyden's rank-one update of the factorisation.
      for (i64 i = 1; i <= n; ++i) s[i] = x[i] - xold[i];
      for (i64 i = 1; i <= n; ++i) {
        T sum = 0;
        for (i64 j = i; j <= n; ++j) sum += r[i][j] * s[j];
        t[i] = sum;
      }
      bool skip = true;
      for (i64 i = 1; i <= n; ++i) {
        // w is the part of the change in F that the current Jacobian fails to predict, since Q (R
        // s) is its prediction.
        T sum = 0;
        for (i64 j = 1; j <= n; ++j) sum += qt[j][i] * t[j];
        w[i] = fvec[i] - fvcold[i] - sum;
        // Components within rounding noise are zeroed; if all are, the factorisation is kept as it
        // is.
        if (std::fabs(w[i]) >= eps * (std::fabs(fvec[i]) + std::fabs(fvcold[i])))
          skip = false;
        else
          w[i] = 0;
      }
      if (!skip) {
        for (i64 i = 1; i <= n; ++i) {
          T sum = 0;
          for (i64 j = 1; j <= n; ++j) sum += qt[i][j] * w[j];
          t[i] = sum;
        }
        const T den = norm2<T>(s, n);
        // Dividing by |s|^2 makes the updated matrix map the last step exactly onto the observed
        // change in F, apart from components zeroed above.
        for (i64 i = 1; i <= n; ++i) s[i] /= den;
        qrupdate<T>(r, qt, n, t, s);
        for (i64 i = 1; i <= n; ++i) {
          if (r[i][i] == 0) JIX_nr_error("r singular in broydn");
          d[i] = r[i][i];
        }
      }
    }
    // g = R^T (Q^T F), the gradient of f.
    for (i64 i = 1; i <= n; ++i) {
      T sum = 0;
      for (i64 j = 1; j <= n; ++j) sum += qt[i][j] * fvec[j];
      g[i] = sum;
    }
    // Runs from n down because g[i] needs only entries 1 to i, which are then still the values of
    // Q^T F.
    for (i64 i = n; i >= 1; --i) {
      T sum = 0;
      for (i64 j = 1; j <= i; ++j) sum += r[j][i] * g[j];
      g[i] = sum;
    }
    for (i64 i = 1; i <= n; ++i) {
      xold[i] = x[i];
      fvcold[i] = fvec[i];
    }
    const T fold = f;
    for (i64 i = 1; i <= n; ++i) {
      T sum = 0;
      for (i64 j = 1; j <= n; ++j) sum += qt[i][j] * fvec[j];
      p[i] = -sum;
    }
    rsolve<T>(r, n, d, p);
    lnsrch<T>(n, xold, fold, g, p, x, &f, stpmax, check, fmin);
    if (max_abs<T>(fvec, n) < tolf) {
      *check = 0;
      return;
    }
    if (*check) {
      // A failure right after a fresh Jacobian ends the solve; after an
      // update the Jacobian is recomputed unless f is at a spurious minimum.
      if (restart) return;
      if (scaled_gradient<T>(g, x, f, n) < tolmin) return;
      // The next pass starts again from xold with a new Jacobian, and the retry uses up one of the
      // itmax iterations.
      restart = true;
    } else {
      restart = false;
      if (max_change<T>(x, xold, n) < tolx) return;
    }
  }
  JIX_nr_error("MAXITS exceeded in broydn");
}

// The template bodies live in this source file, so another element type needs its own line here to
// link.
#define JIX_NR_NONLIN(T) \
  template void lnsrch<T>(i64, T *, T, T *, T *, T *, T *, T, int *, VecFn<T>); \
  template void jacobian_fd<T>(i64, T *, T *, T **, SystemFn<T>); \
  template void qrdecomp<T>(T **, i64, T *, T *, int *); \
  template void qrupdate<T>(T **, T **, i64, T *, T *); \
  template void qrrotate<T>(T **, T **, i64, i64, T, T); \
  template void rsolve<T>(T **, i64, T *, T *); \
  template void newt<T>(T *, i64, int *, SystemFn<T>, int, T, T, T, T); \
  template void broydn<T>(T *, i64, int *, SystemFn<T>, T, int, T, T, T, T);
JIX_NR_NONLIN(float)
JIX_NR_NONLIN(double)
#undef JIX_NR_NONLIN

}  // namespace jix::nr
