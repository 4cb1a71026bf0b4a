// Eigen-systems of real matrices: Householder tridiagonalisation, the QL
// algorithm with implicit shifts, balancing, reduction to upper Hessenberg
// form by elimination and the double-shift QR algorithm.
#include <algorithm>
#include <cmath>
#include <utility>

#include "linalg/linalg.hpp"

namespace jix::nr {
namespace {

// A zero b counts as positive, so the result has the full magnitude of a. The shift formulas rely
// on this: g + sign(r, g) adds two terms of one sign and cannot cancel.
template <class T> T sign(T a, T b) { return b >= 0 ? std::fabs(a) : -std::fabs(a); }

// (t + s) == s as stored in T: t negligible beside s.
template <class T> bool same_sum(T t, T s) {
  // The volatile store rounds the sum to T. Held in a wider register, a tiny t could still make a
  // difference and the iterations would run on. In float, 1e-9 beside 1 gives 1 and counts as
  // negligible.
  volatile T sum = t + s;
  return sum == s;
}

// The QL iteration; z null for eigenvalues only.
template <class T> void ql(T *d, T *e, i64 n, T **z) {
  // On entry e[2..n] holds the subdiagonal, as tred2 leaves it. After the shift e[i] couples d[i]
  // and d[i + 1], and e[n] is a zero end mark.
  for (i64 i = 2; i <= n; ++i) e[i - 1] = e[i];
  e[n] = 0;
  for (i64 l = 1; l <= n; ++l) {
    int iter = 0;
    i64 m;
    do {
      // Finds the end m of the unreduced block that starts at l; without a negligible element m
      // ends at n. When m equals l, d[l] has converged.
      for (m = l; m <= n - 1; ++m) {
        const T dd = std::fabs(d[m]) + std::fabs(d[m + 1]);
        if (same_sum(std::fabs(e[m]), dd)) break;
      }
      if (m != l) {
        if (iter++ == 30) JIX_nr_error("Too many iterations in tqli");
        // The shift is the eigenvalue of the leading 2 x 2 block nearer d[l]. With d[l] = d[l + 1]
        // = 2 and e[l] = 1, g is 0 and r is 1, so g becomes d[m] - 1; the block's eigenvalues are
        // 1 and 3. e[l] is not zero here, or the search would have stopped at l.
        T g = (d[l + 1] - d[l]) / (2 * e[l]);
        T r = JIX_nr_Hypot(g, static_cast<T>(1));
        g = d[m] - d[l] + e[l] / (g + sign(r, g));
        T s = 1, c = 1, p = 0;
        i64 i;
        for (i = m - 1; i >= l; --i) {
          T f = s * e[i];
          const T b = c * e[i];
          r = JIX_nr_Hypot(f, g);
          e[i + 1] = r;
          // f and g have both vanished, so the matrix splits here. The pending correction p is
          // taken off d[i + 1] before the block is searched again.
          if (r == 0) {
            d[i + 1] -= p;
            e[m] = 0;
            break;
          }
          s = f / r;
          c = g / r;
          g = d[i + 1] - p;
          r = (d[i] - g) * s + 2 * c * b;
          p = s * r;
          d[i + 1] = g + p;
          g = c * r - b;
          // Rotates columns i and i + 1 of z. Starting from the identity, the columns end as
          // eigenvectors of the tridiagonal matrix; starting from the matrix tred2 leaves in a, as
          // those of the original one.
          if (z)
            for (i64 k = 1; k <= n; ++k) {
              f = z[k][i + 1];
              z[k][i + 1] = s * z[k][i] + c * f;
              z[k][i] = c * z[k][i] - s * f;
            }
        }
        // r is reused inside the loop and may be 0 after a complete sweep, so i >= l is what
        // identifies the early break.
        if (r == 0 && i >= l) continue;
        d[l] -= p;
        e[l] = g;
        e[m] = 0;
      }
    } while (m != l);
  }
}

}  // namespace

// Reduces symmetric a to diagonal d and subdiagonal e[2..n], and replaces a by the orthogonal
// transformation. Only the lower triangle is read as input; the upper one stores the scaled
// Householder vectors until the second pass needs them.
template <class T> void tred2(T **a, i64 n, T *d, T *e) {
  for (i64 i = n; i >= 2; --i) {
    const i64 l = i - 1;
    T h = 0, scale = 0;
    if (l > 1) {
      for (i64 k = 1; k <= l; ++k) scale += std::fabs(a[i][k]);
      if (scale == 0) {
        e[i] = a[i][l];
      } else {
        for (i64 k = 1; k <= l; ++k) {
          a[i][k] /= scale;
          h += a[i][k] * a[i][k];
        }
        T f = a[i][l];
        // g takes the sign opposite to f so that f - g does not cancel. Leaving the scaling aside,
        // the row (3, 4) gives h = 25 and g = -5, the vector (3, 9) and a new h of 45, half its
        // squared length.
        T g = -sign(std::sqrt(h), f);
        e[i] = scale * g;
        h -= f * g;
        a[i][l] = f - g;
        f = 0;
        for (i64 j = 1; j <= l; ++j) {
          a[j][i] = a[i][j] / h;
          g = 0;
          for (i64 k = 1; k <= j; ++k) g += a[j][k] * a[i][k];
          for (i64 k = j + 1; k <= l; ++k) g += a[k][j] * a[i][k];
          e[j] = g / h;
          f += e[j] * a[i][j];
        }
        const T hh = f / (h + h);
        for (i64 j = 1; j <= l; ++j) {
          f = a[i][j];
          e[j] = g = e[j] - hh * f;
          for (i64 k = 1; k <= j; ++k) a[j][k] -= (f * e[k] + g * a[i][k]);
        }
      }
    } else {
      e[i] = a[i][l];
    }
    // Keeps h for the second pass, where 0 means that row i needed no transformation.
    d[i] = h;
  }
  d[1] = 0;
  e[1] = 0;
  for (i64 i = 1; i <= n; ++i) {
    const i64 l = i - 1;
    if (d[i] != 0) {
      for (i64 j = 1; j <= l; ++j) {
        T g = 0;
        // Row i holds the Householder vector and column i the same vector divided by h, so these
        // two loops apply the reflection to the block accumulated so far.
        for (i64 k = 1; k <= l; ++k) g += a[i][k] * a[k][j];
        for (i64 k = 1; k <= l; ++k) a[k][j] -= g * a[k][i];
      }
    }
    // The true diagonal element must be saved before row and column i become those of the identity
    // for the next pass.
    d[i] = a[i][i];
    a[i][i] = 1;
    for (i64 j = 1; j <= l; ++j) a[j][i] = a[i][j] = 0;
  }
}

template <class T> void tqli(T *d, T *e, i64 n, T **z) { ql(d, e, n, z); }
template <class T> void tqli_novec(T *d, T *e, i64 n) { ql<T>(d, e, n, nullptr); }

// Scales rows and columns by inverse powers of two until their norms are comparable. This is a
// similarity transformation, so eigenvalues stay the same, and powers of two add no rounding error
// within the exponent range.
template <class T> void balance(T **a, i64 n) {
  const T sqrdx = 4;
  bool last = false;
  while (!last) {
    last = true;
    for (i64 i = 1; i <= n; ++i) {
      T r = 0, c = 0;
      for (i64 j = 1; j <= n; ++j)
        if (j != i) {
          c += std::fabs(a[j][i]);
          r += std::fabs(a[i][j]);
        }
      // A zero column sum would keep the first loop below running for ever, since multiplying it
      // by 4 leaves it zero.
      if (c != 0 && r != 0) {
        T g = r / 2, f = 1;
        const T s = c + r;
        // c carries the column sum times f squared. With c = 1 and r = 64 it goes 1, 4, 16, 64 and
        // f ends at 8; the new sum (64 + 64) / 8 = 16 is well under 0.95 * 65, so the scaling is
        // applied.
        while (c < g) {
          f *= 2;
          c *= sqrdx;
        }
        g = r * 2;
        while (c > g) {
          f /= 2;
          c /= sqrdx;
        }
        if ((c + r) / f < static_cast<T>(0.95) * s) {
          last = false;
          g = 1 / f;
          for (i64 j = 1; j <= n; ++j) a[i][j] *= g;
          for (i64 j = 1; j <= n; ++j) a[j][i] *= f;
        }
      }
    }
  }
}

// Elimination with row pivoting, each row operation paired with the inverse column operation to
// preserve the eigenvalues. The multipliers stay below the subdiagonal; hqr clears the positions
// it reads there.
template <class T> void elmhes(T **a, i64 n) {
  for (i64 m = 2; m < n; ++m) {
    T x = 0;
    i64 i = m;
    for (i64 j = m; j <= n; ++j)
      if (std::fabs(a[j][m - 1]) > std::fabs(x)) {
        x = a[j][m - 1];
        i = j;
      }
    if (i != m) {
      for (i64 j = m - 1; j <= n; ++j) std::swap(a[i][j], a[m][j]);
      for (i64 j = 1; j <= n; ++j) std::swap(a[j][i], a[j][m]);
    }
    if (x != 0)
      for (i = m + 1; i <= n; ++i) {
        T y = a[i][m - 1];
        if (y != 0) {
          y /= x;
          a[i][m - 1] = y;
          for (i64 j = m; j <= n; ++j) a[i][j] -= y * a[m][j];
          for (i64 j = 1; j <= n; ++j) a[j][m] += y * a[j][i];
        }
      }
  }
}

// Finds the eigenvalues from the bottom of the Hessenberg matrix upwards, destroying a. Each
// converged row or pair shrinks nn and restarts the iteration count.
template <class T> void hqr(T **a, i64 n, T *wr, T *wi) {
  T anorm = 0;
  for (i64 i = 1; i <= n; ++i)
    for (i64 j = std::max<i64>(i - 1, 1); j <= n; ++j) anorm += std::fabs(a[i][j]);
  i64 nn = n;
  T t = 0, p = 0, q = 0, r = 0, x, y, z, w, s;
  while (nn >= 1) {
    int its = 0;
    i64 l;
    do {
      for (l = nn; l >= 2; --l) {
        s = std::fabs(a[l - 1][l - 1]) + std::fabs(a[l][l]);
        if (s == 0) s = anorm;
        if (same_sum(std::fabs(a[l][l - 1]), s)) break;
      }
      if (l < 1) l = 1;
      x = a[nn][nn];
      if (l == nn) {
        // t sums the exceptional shifts already taken off the diagonal, so it must be added back.
        wr[nn] = x + t;
        wi[nn--] = 0;
      } else {
        y = a[nn - 1][nn - 1];
        w = a[nn][nn - 1] * a[nn - 1][nn];
        if (l == nn - 1) {
          // Solves the trailing 2 x 2 block. For rows (4, 1) and (2, 3), p = 0.5, q = 2.25 and z
          // becomes 2, giving 3 + 2 = 5 and 3 - 2 / 2 = 2. A negative q means a conjugate pair,
          // with the positive imaginary part at nn.
          p = static_cast<T>(0.5) * (y - x);
          q = p * p + w;
          z = std::sqrt(std::fabs(q));
          x += t;
          if (q >= 0) {
            z = p + sign(z, p);
            wr[nn - 1] = wr[nn] = x + z;
            if (z != 0) wr[nn] = x - w / z;
            wi[nn - 1] = wi[nn] = 0;
          } else {
            wr[nn - 1] = wr[nn] = x + p;
            wi[nn - 1] = -(wi[nn] = z);
          }
          nn -= 2;
        } else {
          if (its == 30) JIX_nr_error("Too many iterations in hqr");
          // After 10 and 20 sweeps without convergence an exceptional shift breaks a possible
          // cycle.
          if (its == 10 || its == 20) {
            t += x;
            for (i64 i = 1; i <= nn; ++i) a[i][i] -= x;
            s = std::fabs(a[nn][nn - 1]) + std::fabs(a[nn - 1][nn - 2]);
            y = x = static_cast<T>(0.75) * s;
            w = static_cast<T>(-0.4375) * s * s;
          }
          ++its;
          i64 m;
          // Looks upwards for the lowest row where a sweep can start because two consecutive
          // subdiagonal elements are small; p, q and r are the scaled first column of the
          // double-shift product.
          for (m = nn - 2; m >= l; --m) {
            z = a[m][m];
            r = x - z;
            s = y - z;
            p = (r * s - w) / a[m + 1][m] + a[m][m + 1];
            q = a[m + 1][m + 1] - z - r - s;
            r = a[m + 2][m + 1];
            s = std::fabs(p) + std::fabs(q) + std::fabs(r);
            p /= s;
            q /= s;
            r /= s;
            if (m == l) break;
            const T u = std::fabs(a[m][m - 1]) * (std::fabs(q) + std::fabs(r));
            const T v = std::fabs(p) * (std::fabs(a[m - 1][m - 1]) + std::fabs(z) + std::fabs(a[m + 1][m + 1]));
            if (same_sum(u, v)) break;
          }
          for (i64 i = m + 2; i <= nn; ++i) {
            a[i][i - 2] = 0;
            if (i != m + 2) a[i][i - 3] = 0;
          }
          // Pushes the bulge down with reflections of three rows, or two at the last step, where k
          // + 2 would lie outside the block.
          for (i64 k = m; k <= nn - 1; ++k) {
            if (k != m) {
              p = a[k][k - 1];
              q = a[k + 1][k - 1];
              r = 0;
              if (k != nn - 1) r = a[k + 2][k - 1];
              if ((x = std::fabs(p) + std::fabs(q) + std::fabs(r)) != 0) {
                p /= x;
                q /= x;
                r /= x;
              }
            }
            if ((s = sign(std::sqrt(p * p + q * q + r * r), p)) != 0) {
              if (k == m) {
                if (l != m) a[k][k - 1] = -a[k][k - 1];
              } else {
                a[k][k - 1] = -s * x;
              }
              p += s;
              x = p / s;
              y = q / s;
              z = r / s;
              q /= p;
              r /= p;
              for (i64 j = k; j <= nn; ++j) {
                p = a[k][j] + q * a[k + 1][j];
                if (k != nn - 1) {
                  p += r * a[k + 2][j];
                  a[k + 2][j] -= p * z;
                }
                a[k + 1][j] -= p * y;
                a[k][j] -= p * x;
              }
              const i64 mmin = nn < k + 3 ? nn : k + 3;
              for (i64 i = l; i <= mmin; ++i) {
                p = x * a[i][k] + y * a[i][k + 1];
                if (k != nn - 1) {
                  p += z * a[i][k + 2];
                  a[i][k + 2] -= p * r;
                }
                a[i][k + 1] -= p * q;
                a[i][k] -= p;
              }
            }
          }
        }
      }
    } while (l < nn - 1);
  }
}

#define JIX_NR_EIGEN(T) \
  template void tred2<T>(T **, i64, T *, T *); \
  template void tqli<T>(T *, T *, i64, T **); \
  template void tqli_novec<T>(T *, T *, i64); \
  template void balance<T>(T **, i64); \
  template void elmhes<T>(T **, i64); \
  template void hqr<T>(T **, i64, T *, T *);
JIX_NR_EIGEN(float)
JIX_NR_EIGEN(double)
#undef JIX_NR_EIGEN

}  // namespace jix::nr
