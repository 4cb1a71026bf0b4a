// Singular value decomposition by Householder bidiagonalisation and
// implicitly shifted QR sweeps, back-substitution with it, and the
// overflow-safe hypotenuse shared with the eigen-solvers.
#include <algorithm>
#include <cmath>
#include <string>

#include "linalg/linalg.hpp"

namespace jix::nr {
namespace {

// The magnitude of a with the sign of b, a zero b counting as positive, so the result is zero only
// when a is.
template <class T> T sign(T a, T b) { return b >= 0 ? std::fabs(a) : -std::fabs(a); }

// True when t is negligible beside anorm in T's precision.
template <class T> bool negligible(T t, T anorm) {
  // The volatile store forces the sum to be rounded to T; a comparison in a wider register could
  // see a tiny t that T cannot hold.
  volatile T sum = std::fabs(t) + anorm;
  return sum == anorm;
}

}  // namespace

// The ratio and its square are rounded in float, and only the root and the product are taken in
// double.
float JIX_nr_Hypot_f(float a, float b) {
  const float p = std::fabs(a), q = std::fabs(b);
  if (p > q) {
    const float r = q / p, r2 = r * r;
    return static_cast<float>(static_cast<double>(p) * std::sqrt(1.0 + static_cast<double>(r2)));
  }
  if (q == 0) return 0;
  const float r = p / q, r2 = r * r;
  return static_cast<float>(static_cast<double>(q) * std::sqrt(1.0 + static_cast<double>(r2)));
}

// Factoring out the larger magnitude keeps the squares in range: 3e200 and 4e200 give r = 0.75 and
// 4e200 * 1.25 = 5e200, though either square would overflow.
double JIX_nr_Hypot_d(double a, double b) {
  const double p = std::fabs(a), q = std::fabs(b);
  if (p > q) {
    const double r = q / p;
    return p * std::sqrt(1 + r * r);
  }
  if (q == 0) return 0;
  const double r = p / q;
  return q * std::sqrt(1 + r * r);
}

// Factors a as U diag(w) V^T. U replaces a, v receives V itself rather than its transpose, and
// w[1..n] comes out nonnegative but unsorted. rv1 holds the superdiagonal, rv1[i] standing beside
// w[i] in column i.
template <class T> void svdcmp(T **a, i64 m, i64 n, T *w, T **v, int itmax) {
  T *rv1 = vec<T>(1, n);
  T g = 0, scale = 0, anorm = 0;
  i64 l = 1;
  for (i64 i = 1; i <= n; ++i) {
    l = i + 1;
    // Saves the superdiagonal element left by the row reflection of the previous pass; g and scale
    // start at 0, which makes rv1[1] zero.
    rv1[i] = scale * g;
    g = 0;
    T s = 0;
    scale = 0;
    if (i <= m) {
      // Dividing by the sum of magnitudes keeps s from overflowing or vanishing; a zero column
      // needs no reflection.
      for (i64 k = i; k <= m; ++k) scale += std::fabs(a[k][i]);
      if (scale != 0) {
        for (i64 k = i; k <= m; ++k) {
          a[k][i] /= scale;
          s += a[k][i] * a[k][i];
        }
        const T f = a[i][i];
        // g takes the sign opposite to f, so f - g cannot cancel. For a column (3, 4), scale is 7,
        // f = 3/7 and g = -5/7, giving w = -5.
        g = -sign(std::sqrt(s), f);
        const T h = f * g - s;
        a[i][i] = f - g;
        for (i64 j = l; j <= n; ++j) {
          T t = 0;
          for (i64 k = i; k <= m; ++k) t += a[k][i] * a[k][j];
          const T f2 = t / h;
          for (i64 k = i; k <= m; ++k) a[k][j] += f2 * a[k][i];
        }
        for (i64 k = i; k <= m; ++k) a[k][i] *= scale;
      }
    }
    w[i] = scale * g;
    g = 0;
    s = 0;
    scale = 0;
    if (i <= m && i != n) {
      for (i64 k = l; k <= n; ++k) scale += std::fabs(a[i][k]);
      if (scale != 0) {
        for (i64 k = l; k <= n; ++k) {
          a[i][k] /= scale;
          s += a[i][k] * a[i][k];
        }
        const T f = a[i][l];
        g = -sign(std::sqrt(s), f);
        const T h = f * g - s;
        a[i][l] = f - g;
        for (i64 k = l; k <= n; ++k) rv1[k] = a[i][k] / h;
        for (i64 j = l; j <= m; ++j) {
          T t = 0;
          for (i64 k = l; k <= n; ++k) t += a[j][k] * a[i][k];
          for (i64 k = l; k <= n; ++k) a[j][k] += t * rv1[k];
        }
        for (i64 k = l; k <= n; ++k) a[i][k] *= scale;
      }
    }
    // The largest column sum of the bidiagonal form, the yardstick for all later negligible tests.
    anorm = std::max(anorm, std::fabs(w[i]) + std::fabs(rv1[i]));
  }
  // Right-hand transformations.
  for (i64 i = n; i >= 1; --i) {
    if (i < n) {
      if (g != 0) {
        // Two divisions rather than one by the product, which could underflow. Here g and l still
        // belong to the pass before, that is, to row i + 1.
        for (i64 j = l; j <= n; ++j) v[j][i] = (a[i][j] / a[i][l]) / g;
        for (i64 j = l; j <= n; ++j) {
          T t = 0;
          for (i64 k = l; k <= n; ++k) t += a[i][k] * v[k][j];
          for (i64 k = l; k <= n; ++k) v[k][j] += t * v[k][i];
        }
      }
      for (i64 j = l; j <= n; ++j) v[i][j] = v[j][i] = 0;
    }
    v[i][i] = 1;
    g = rv1[i];
    l = i;
  }
  // Left-hand transformations.
  for (i64 i = std::min(m, n); i >= 1; --i) {
    l = i + 1;
    g = w[i];
    for (i64 j = l; j <= n; ++j) a[i][j] = 0;
    if (g != 0) {
      g = 1 / g;
      for (i64 j = l; j <= n; ++j) {
        T t = 0;
        for (i64 k = l; k <= m; ++k) t += a[k][i] * a[k][j];
        const T f = (t / a[i][i]) * g;
        for (i64 k = i; k <= m; ++k) a[k][j] += f * a[k][i];
      }
      for (i64 j = i; j <= m; ++j) a[j][i] *= g;
    } else {
      for (i64 j = i; j <= m; ++j) a[j][i] = 0;
    }
    // Supplies the identity part of the reflection, which the scaled column leaves out.
    ++a[i][i];
  }
  // Diagonalisation of the bidiagonal form.
  for (i64 k = n; k >= 1; --k) {
    for (int its = 1;; ++its) {
      bool cancel = true;
      i64 nm = 0;
      // Looks upwards for a place to split. A negligible rv1[l] isolates the block l..k; a
      // negligible w[l-1] means rv1[l] must first be rotated away.
      for (l = k; l >= 1; --l) {
        nm = l - 1;
        // rv1[1] is 0, so the scan ends at l = 1 even when anorm is NaN.
        if (l == 1 || negligible(rv1[l], anorm)) {
          cancel = false;
          break;
        }
        if (negligible(w[nm], anorm)) break;
      }
      // Rotations between column nm and columns l..k of a remove rv1[l], after which the block
      // stands alone.
      if (cancel) {
        T c = 0, s = 1;
        for (i64 i = l; i <= k; ++i) {
          const T f = s * rv1[i];
          rv1[i] = c * rv1[i];
          if (negligible(f, anorm)) break;
          g = w[i];
          T h = JIX_nr_Hypot(f, g);
          w[i] = h;
          h = 1 / h;
          c = g * h;
          s = -f * h;
          for (i64 j = 1; j <= m; ++j) {
            const T y = a[j][nm], z = a[j][i];
            a[j][nm] = y * c + z * s;
            a[j][i] = z * c - y * s;
          }
        }
      }
      T z = w[k];
      // A block of one element has converged. Negating the column of v along with w[k] leaves the
      // product unchanged.
      if (l == k) {
        if (z < 0) {
          w[k] = -z;
          for (i64 j = 1; j <= n; ++j) v[j][k] = -v[j][k];
        }
        break;
      }
      // Convergence is tested first, so each singular value gets up to itmax sweeps.
      if (its > itmax) JIX_nr_error((std::string("svdcmp") + suffix<T>() + " did not converge").c_str());
      T x = w[l];
      nm = k - 1;
      T y = w[nm];
      g = rv1[nm];
      T h = rv1[k];
      // The shift comes from the trailing 2 by 2 block. h is not negligible here, because the scan
      // would otherwise have stopped at l = k.
      T f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2 * h * y);
      g = JIX_nr_Hypot(f, static_cast<T>(1));
      f = ((x - z) * (x + z) + h * ((y / (f + sign(g, f))) - h)) / x;
      T c = 1, s = 1;
      // Each pass rotates columns j and j + 1 of v, then of a, pushing the unwanted element down
      // until it leaves the block at k.
      for (i64 j = l; j <= nm; ++j) {
        const i64 i = j + 1;
        g = rv1[i];
        y = w[i];
        h = s * g;
        g = c * g;
        z = JIX_nr_Hypot(f, h);
        rv1[j] = z;
        c = f / z;
        s = h / z;
        f = x * c + g * s;
        g = g * c - x * s;
        h = y * s;
        y *= c;
        for (i64 jj = 1; jj <= n; ++jj) {
          x = v[jj][j];
          z = v[jj][i];
          v[jj][j] = x * c + z * s;
          v[jj][i] = z * c - x * s;
        }
        z = JIX_nr_Hypot(f, h);
        w[j] = z;
        // With z zero there is nothing to eliminate, so the previous c and s serve as a valid
        // rotation.
        if (z != 0) {
          z = 1 / z;
          c = f * z;
          s = h * z;
        }
        f = c * g + s * y;
        x = c * y - s * g;
        for (i64 jj = 1; jj <= m; ++jj) {
          y = a[jj][j];
          z = a[jj][i];
          a[jj][j] = y * c + z * s;
          a[jj][i] = z * c - y * s;
        }
      }
      // The first pass stored a meaningless value in rv1[l]; zeroing it restores the split above
      // the block.
      rv1[l] = 0;
      rv1[k] = f;
      w[k] = x;
    }
  }
  free_vec(rv1, 1);
}

// Computes V diag(1/w) U^T b, the least-squares solution, with the factors from svdcmp. Small w
// are divided by as they stand, so the caller sets those to be ignored to zero beforehand.
template <class T> void svbksb(T **u, const T *w, T **v, i64 m, i64 n, const T *b, T *x) {
  T *tmp = vec<T>(1, n);
  for (i64 j = 1; j <= n; ++j) {
    T s = 0;
    // A zero singular value contributes nothing instead of dividing by zero, which gives the
    // solution of minimum length.
    if (w[j] != 0) {
      for (i64 i = 1; i <= m; ++i) s += u[i][j] * b[i];
      s /= w[j];
    }
    tmp[j] = s;
  }
  for (i64 j = 1; j <= n; ++j) {
    T s = 0;
    for (i64 k = 1; k <= n; ++k) s += v[j][k] * tmp[k];
    x[j] = s;
  }
  free_vec(tmp, 1);
}

template void svdcmp<float>(float **, i64, i64, float *, float **, int);
template void svdcmp<double>(double **, i64, i64, double *, double **, int);
template void svbksb<float>(float **, const float *, float **, i64, i64, const float *, float *);
template void svbksb<double>(double **, const double *, double **, i64, i64, const double *, double *);

}  // namespace jix::nr
