// The ODE integrator's iteration matrix P = I - h coef1 J, full or banded,
// from the user's Jacobian or difference quotients, its norm, and its LU
// factorisation and solves in the LINPACK form on the level-1 BLAS.
#include <algorithm>
#include <cmath>

#include "math/lsodar_state.hpp"

extern "C" {
void daxpy_(const int *n, const double *a, const double *x, const int *incx, double *y, const int *incy);
void dscal_(const int *n, const double *a, double *x, const int *incx);
int idamax_(const int *n, const double *x, const int *incx);
}

namespace jix::ode {
namespace {

const int kOne = 1;

// The wrappers narrow 64-bit counts to the int that this BLAS interface takes. An empty range
// returns early, so the pointer passed with it is never read.
void axpy(OdeInt n, double a, const double *x, double *y) {
  if (n <= 0) return;
  int m = static_cast<int>(n);
  daxpy_(&m, &a, x, &kOne, y, &kOne);
}
void scal(OdeInt n, double a, double *x) {
  if (n <= 0) return;
  int m = static_cast<int>(n);
  dscal_(&m, &a, x, &kOne);
}
// The result is 1-based and relative to x, so callers add their own offset. n must be at least 1.
OdeInt iamax(OdeInt n, const double *x) {
  int m = static_cast<int>(n);
  return idamax_(&m, x, &kOne);
}

// max_i w(i) sum_j |a(i, j)| / w(j), full n x n column-major.
double matrix_norm(OdeInt n, const double *a, const double *w) {
  double an = 0;
  for (OdeInt i = 0; i < n; ++i) {
    double sum = 0;
    // This is the matrix norm that belongs to the weighted max-norm. With w = (1, 4) a first row
    // (1, 2) gives (1/1 + 2/4) * 1 = 1.5. No weight may be zero.
    for (OdeInt j = 0; j < n; ++j) sum += std::fabs(a[i + j * n]) / w[j];
    an = std::max(an, sum * w[i]);
  }
  return an;
}

// The same for a band addressed as stored: a(i, j) at row i - j + mu + 1.
double band_norm(OdeInt n, const double *a, OdeInt nra, OdeInt ml, OdeInt mu, const double *w) {
  double an = 0;
  for (OdeInt i = 1; i <= n; ++i) {
    double sum = 0;
    const OdeInt i1 = i + mu + 1;
    // Clips the row to the columns that exist: ml = mu = 1 and n = 5 give columns 1 to 2 for row 1
    // and 4 to 5 for row 5.
    const OdeInt jlo = std::max<OdeInt>(i - ml, 1), jhi = std::min<OdeInt>(i + mu, n);
    for (OdeInt j = jlo; j <= jhi; ++j) sum += std::fabs(a[(i1 - j - 1) + (j - 1) * nra]) / w[j - 1];
    an = std::max(an, sum * w[i - 1]);
  }
  return an;
}

}  // namespace

// Overwrites a with U and, below the diagonal, the negated multipliers, so that lu_solve only
// adds. A zero pivot does not stop the work: info keeps the last such column, and the factors must
// then not be used for a solve.
void lu_factor(double *a, OdeInt lda, OdeInt n, OdeInt *ipvt, OdeInt *info) {
  auto A = [&](OdeInt i, OdeInt j) -> double & { return a[(i - 1) + (j - 1) * lda]; };
  *info = 0;
  for (OdeInt k = 1; k <= n - 1; ++k) {
    OdeInt l = iamax(n - k + 1, &A(k, k)) + k - 1;
    ipvt[k - 1] = l;
    if (A(l, k) == 0) {
      *info = k;
      continue;
    }
    if (l != k) std::swap(A(l, k), A(k, k));
    // The pivot is already on the diagonal here. A column (2, 4) is swapped to (4, 2) and stores
    // -2/4 = -0.5.
    scal(n - k, -1 / A(k, k), &A(k + 1, k));
    for (OdeInt j = k + 1; j <= n; ++j) {
      // t must be read before the swap, as it is the pivot row's element in column j and the
      // factor for the whole column update.
      double t = A(l, j);
      if (l != k) {
        A(l, j) = A(k, j);
        A(k, j) = t;
      }
      axpy(n - k, t, &A(k + 1, k), &A(k + 1, j));
    }
  }
  // The last column has nothing to eliminate, so the loop leaves it out and its pivot is tested
  // here.
  ipvt[n - 1] = n;
  if (A(n, n) == 0) *info = n;
}

void lu_solve(const double *a, OdeInt lda, OdeInt n, const OdeInt *ipvt, double *b) {
  auto A = [&](OdeInt i, OdeInt j) { return a + (i - 1) + (j - 1) * lda; };
  // Forward pass: each row exchange is applied just before its elimination step, in the order
  // lu_factor made them. The loop after it solves with U column by column.
  for (OdeInt k = 1; k <= n - 1; ++k) {
    OdeInt l = ipvt[k - 1];
    double t = b[l - 1];
    if (l != k) {
      b[l - 1] = b[k - 1];
      b[k - 1] = t;
    }
    axpy(n - k, t, A(k + 1, k), &b[k]);
  }
  for (OdeInt k = n; k >= 1; --k) {
    b[k - 1] /= *A(k, k);
    axpy(k - 1, -b[k - 1], A(1, k), b);
  }
}

// The top ml rows of abd are room for the fill that row exchanges cause, so lda must be at least 2
// ml + mu + 1. The diagonal is in row m = ml + mu + 1. Multipliers and info are as in lu_factor.
void band_lu_factor(double *abd, OdeInt lda, OdeInt n, OdeInt ml, OdeInt mu, OdeInt *ipvt, OdeInt *info) {
  auto B = [&](OdeInt i, OdeInt j) -> double & { return abd[(i - 1) + (j - 1) * lda]; };
  const OdeInt m = ml + mu + 1;
  *info = 0;
  // Clears the fill places of the first columns; the main loop clears those of one further column
  // per step, before an elimination can reach it.
  const OdeInt j0 = mu + 2, j1 = std::min(n, m) - 1;
  for (OdeInt jz = j0; jz <= j1; ++jz)
    for (OdeInt i = m + 1 - jz; i <= ml; ++i) B(i, jz) = 0;
  OdeInt jz = j1, ju = 0;
  for (OdeInt k = 1; k <= n - 1; ++k) {
    ++jz;
    if (jz <= n)
      for (OdeInt i = 1; i <= ml; ++i) B(i, jz) = 0;
    const OdeInt lm = std::min(ml, n - k);
    OdeInt l = iamax(lm + 1, &B(m, k)) + m - 1;
    // Turns the band row into a true row number: with m = 3 and k = 5, band row 4 is matrix row 6.
    ipvt[k - 1] = l + k - m;
    if (B(l, k) == 0) {
      *info = k;
      continue;
    }
    if (l != m) std::swap(B(l, k), B(m, k));
    scal(lm, -1 / B(m, k), &B(m + 1, k));
    // ju is the last column that any pivot row so far reaches. A pivot from further down reaches
    // further right, so ju can grow but never shrinks.
    ju = std::min(std::max(ju, mu + ipvt[k - 1]), n);
    OdeInt mm = m;
    for (OdeInt j = k + 1; j <= ju; ++j) {
      // In band storage a matrix row moves up by one place for each column to the right, so both
      // row positions step back along with j.
      --l;
      --mm;
      double t = B(l, j);
      if (l != mm) {
        B(l, j) = B(mm, j);
        B(mm, j) = t;
      }
      axpy(lm, t, &B(m + 1, k), &B(mm + 1, j));
    }
  }
  ipvt[n - 1] = n;
  if (B(m, n) == 0) *info = n;
}

void band_lu_solve(const double *abd, OdeInt lda, OdeInt n, OdeInt ml, OdeInt mu, const OdeInt *ipvt, double *b) {
  auto B = [&](OdeInt i, OdeInt j) { return abd + (i - 1) + (j - 1) * lda; };
  const OdeInt m = mu + ml + 1;
  // With ml = 0 there are no multipliers and no exchanges, so only the back substitution remains.
  if (ml != 0)
    for (OdeInt k = 1; k <= n - 1; ++k) {
      const OdeInt lm = std::min(ml, n - k);
      OdeInt l = ipvt[k - 1];
      double t = b[l - 1];
      if (l != k) {
        b[l - 1] = b[k - 1];
        b[k - 1] = t;
      }
      axpy(lm, t, B(m + 1, k), &b[k]);
    }
  for (OdeInt k = n; k >= 1; --k) {
    b[k - 1] /= *B(m, k);
    // Exchanges can widen U to ml + mu places above the diagonal. For ml = mu = 1 and k = 5, m is
    // 3, so lm = 2, la = 1 and lb = 3.
    const OdeInt lm = std::min(k, m) - 1, la = m - lm, lb = k - lm;
    axpy(lm, -b[k - 1], B(la, k), &b[lb - 1]);
  }
}

// Needs the reciprocal weights, the saved f and, for difference quotients, wm[0] to be in place.
// It leaves the factors and pivots for ode_solve; a zero pivot is reported through matrix_failure.
void ode_form_matrix(OdeInt *neq, double *y, double *ftemp, OdeDerivFn f, OdeJacFn jac) {
  State &g = state();
  const OdeInt n = g.n;
  double *wm = g.rwork + g.pos_matrix - 1;  // wm[0]: srur; the matrix from wm[2]
  double *pm = wm + 2;
  double *ewt = g.rwork + g.pos_ewt - 1;
  double *saved_f = g.rwork + g.pos_saved_f - 1;
  OdeInt *pivots = g.iwork + 20;
  ++g.matrix_evals;
  g.matrix_failure = 0;
  g.jac_current = 1;
  const double hl0 = g.h * g.coef1;
  const OdeInt kind = g.iteration_kind;
  OdeInt info = 0;
  if (kind == 1 || kind == 2) {
    if (kind == 1) {
      std::fill(pm, pm + n * n, 0.0);
      OdeInt zero = 0, rows = n;
      jac(neq, &g.tcur, y, &zero, &zero, pm, &rows);
      for (OdeInt i = 0; i < n * n; ++i) pm[i] *= -hl0;
    } else {
      OdeInt nn = n;
      const double fac = ode_weighted_norm(&nn, saved_f, ewt);
      // r0 sets a smallest increment from the size of h f; if f is zero throughout, 1 is used so
      // that the increment cannot vanish.
      double r0 = 1000 * std::fabs(g.h) * g.round_unit * static_cast<double>(n) * fac;
      if (r0 == 0) r0 = 1;
      const double srur = wm[0];
      for (OdeInt j = 0; j < n; ++j) {
        const double yj = y[j];
        // ewt holds reciprocals, so r0 / ewt[j] is r0 times the weight. This bound keeps the
        // increment nonzero where y[j] is 0.
        const double r = std::max(srur * std::fabs(yj), r0 / ewt[j]);
        y[j] += r;
        f(neq, &g.tcur, y, ftemp);
        const double fac2 = -hl0 / r;
        for (OdeInt i = 0; i < n; ++i) pm[i + j * n] = (ftemp[i] - saved_f[i]) * fac2;
        // Puts the saved value back, as subtracting r could leave a rounding error in y.
        y[j] = yj;
      }
      g.f_evals += n;
    }
    // Taken while pm is still -hl0 J, so dividing by |hl0| gives the norm of J itself. Adding the
    // identity or factorising first would spoil it.
    g.jac_norm = matrix_norm(n, pm, ewt) / std::fabs(hl0);
    for (OdeInt i = 0; i < n; ++i) pm[i + i * n] += 1;
    lu_factor(pm, n, n, pivots, &info);
    if (info != 0) g.matrix_failure = 1;
    return;
  }
  OdeInt ml = g.iwork[0], mu = g.iwork[1];
  const OdeInt mband = ml + mu + 1, meband = mband + ml;
  std::fill(pm, pm + meband * n, 0.0);
  if (kind == 4) {
    OdeInt rows = meband;
    // The callback gets the matrix from row ml + 1 on, with the full column length as its stride,
    // so the fill rows above stay untouched.
    jac(neq, &g.tcur, y, &ml, &mu, pm + ml, &rows);
    for (OdeInt i = 0; i < meband * n; ++i) pm[i] *= -hl0;
  } else {
    const OdeInt mba = std::min(mband, n);
    OdeInt nn = n;
    const double fac = ode_weighted_norm(&nn, saved_f, ewt);
    double r0 = 1000 * std::fabs(g.h) * g.round_unit * static_cast<double>(n) * fac;
    if (r0 == 0) r0 = 1;
    const double srur = wm[0];
    // Columns mband apart share no row, so one evaluation of f serves them all. With ml = mu = 1
    // and n = 7 the first pass shifts y(1), y(4) and y(7), and 3 evaluations replace 7.
    for (OdeInt j = 1; j <= mba; ++j) {
      for (OdeInt i = j; i <= n; i += mband) {
        const double r = std::max(srur * std::fabs(y[i - 1]), r0 / ewt[i - 1]);
        y[i - 1] += r;
      }
      f(neq, &g.tcur, y, ftemp);
      for (OdeInt jj = j; jj <= n; jj += mband) {
        // y is restored from history column 1 and r is computed again from it. This matches the
        // increment applied only if y equalled that column on entry.
        y[jj - 1] = yh(jj, 1);
        const double r = std::max(srur * std::fabs(y[jj - 1]), r0 / ewt[jj - 1]);
        const double fac2 = -hl0 / r;
        const OdeInt i1 = std::max<OdeInt>(jj - mu, 1), i2 = std::min(jj + ml, n);
        // Band element (i, jj) at row i - jj + ml + mu + 1 of column jj.
        for (OdeInt i = i1; i <= i2; ++i)
          pm[(i - jj + ml + mu) + (jj - 1) * meband] = (ftemp[i - 1] - saved_f[i - 1]) * fac2;
      }
    }
    g.f_evals += mba;
  }
  g.jac_norm = band_norm(n, pm + ml, meband, ml, mu, ewt) / std::fabs(hl0);
  for (OdeInt j = 1; j <= n; ++j) pm[(mband - 1) + (j - 1) * meband] += 1;
  band_lu_factor(pm, meband, n, ml, mu, pivots, &info);
  if (info != 0) g.matrix_failure = 1;
}

// Solves in place: x enters as the right-hand side and leaves as the solution. The matrix kind,
// ml, mu and the pivots must be those of the last ode_form_matrix call.
void ode_solve(double *x) {
  State &g = state();
  const double *pm = g.rwork + g.pos_matrix + 1;
  const OdeInt *pivots = g.iwork + 20;
  if (g.iteration_kind == 4 || g.iteration_kind == 5) {
    const OdeInt ml = g.iwork[0], mu = g.iwork[1];
    band_lu_solve(pm, 2 * ml + mu + 1, g.n, ml, mu, pivots, x);
  } else {
    lu_solve(pm, g.n, g.n, pivots, x);
  }
}

}  // namespace jix::ode
