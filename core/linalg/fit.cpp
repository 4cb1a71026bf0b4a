// Least-squares fitting: Levenberg-Marquardt iterations on the damped normal
// equations (solved by Gauss-Jordan elimination with full pivoting), the
// spreading of the fitted parameters' covariance over all parameters, and the
// linear fit by singular value decomposition with its covariance.
#include "linalg/fit.hpp"

#include <cmath>
#include <exception>
#include <utility>

namespace jix::nr {
namespace {

// The three pivot records of one elimination, freed on every return.
struct PivotWork {
  JIX_MEMINT *ipiv, *indxr, *indxc;
  explicit PivotWork(i64 n) : ipiv(mivector(1, n)), indxr(mivector(1, n)), indxc(mivector(1, n)) {}
  PivotWork(const PivotWork &) = delete;
  PivotWork &operator=(const PivotWork &) = delete;
  ~PivotWork() {
    free_mivector(indxc, 1, 0);
    free_mivector(indxr, 1, 0);
    free_mivector(ipiv, 1, 0);
  }
};

// Held parameters have ia[j] == 0; the count is the order of the compact system that the fit
// solves.
i64 fitted_count(const int *ia, i64 ma) {
  i64 mfit = 0;
  for (i64 j = 1; j <= ma; ++j)
    if (ia[j]) ++mfit;
  return mfit;
}

template <class T> MrqState<T> g_global_state;
// Null selects the process-wide state. Float and double have separate variables, so a fit in one
// type does not disturb a fit in the other.
template <class T> MrqState<T> *g_current_state = nullptr;

// Frees what a state holds and marks it idle.
template <class T> void release(MrqState<T> &s) {
  // The state may be partly or wholly empty, so each pointer is tested. Resetting it afterwards
  // clears active and makes a second release do nothing.
  if (s.oneda) free_mat<T>(s.oneda, 1);
  if (s.da) free_vec<T>(s.da, 1);
  if (s.beta) free_vec<T>(s.beta, 1);
  if (s.atry) free_vec<T>(s.atry, 1);
  s = MrqState<T>{};
}

}  // namespace

template <class T> int gaussjordan(T **a, i64 n, T **b, i64 m) {
  PivotWork w(n);
  JIX_MEMINT *ipiv = w.ipiv, *indxr = w.indxr, *indxc = w.indxc;
  for (i64 j = 1; j <= n; ++j) ipiv[j] = 0;
  for (i64 i = 1; i <= n; ++i) {
    T big = 0;
    i64 irow = 0, icol = 0;
    // Searches the rows and columns not yet used for the largest element; ipiv[k] becomes 1 once
    // column k has supplied a pivot.
    for (i64 j = 1; j <= n; ++j) {
      if (ipiv[j] == 1) continue;
      for (i64 k = 1; k <= n; ++k) {
        if (ipiv[k] == 0) {
          // >=: among equal magnitudes the last one in row order wins.
          if (std::fabs(a[j][k]) >= big) {
            big = std::fabs(a[j][k]);
            irow = j;
            icol = k;
          }
        } else if (ipiv[k] > 1) {
          return 0;
        }
      }
    }
    if (icol == 0) return 0;  // only not-a-number candidates
    ++ipiv[icol];
    // Brings the pivot to the diagonal by a row exchange, which b must follow. The matching column
    // exchange is only recorded in indxr and indxc.
    if (irow != icol) {
      for (i64 l = 1; l <= n; ++l) std::swap(a[irow][l], a[icol][l]);
      for (i64 l = 1; l <= m; ++l) std::swap(b[irow][l], b[icol][l]);
    }
    indxr[i] = irow;
    indxc[i] = icol;
    // The >= above lets an all-zero remainder choose a pivot, and a singular matrix then ends
    // here.
    if (a[icol][icol] == 0) return 0;
    const T pivinv = 1 / a[icol][icol];
    // Writing 1 before the scaling builds the inverse in the same storage: a 1 x 1 matrix holding
    // 4 becomes 1 * 0.25.
    a[icol][icol] = 1;
    for (i64 l = 1; l <= n; ++l) a[icol][l] *= pivinv;
    for (i64 l = 1; l <= m; ++l) b[icol][l] *= pivinv;
    for (i64 ll = 1; ll <= n; ++ll) {
      if (ll == icol) continue;
      const T dum = a[ll][icol];
      a[ll][icol] = 0;
      for (i64 l = 1; l <= n; ++l) a[ll][l] -= a[icol][l] * dum;
      for (i64 l = 1; l <= m; ++l) b[ll][l] -= b[icol][l] * dum;
    }
  }
  // Undoes the recorded exchanges on the columns of the inverse, last one first, because each was
  // made on top of those before it. The solutions in b are already in order.
  for (i64 l = n; l >= 1; --l) {
    if (indxr[l] == indxc[l]) continue;
    for (i64 k = 1; k <= n; ++k) std::swap(a[k][indxr[l]], a[k][indxc[l]]);
  }
  return 1;
}

// Works from the last parameter down, so that a compact row moves out before its place is needed.
// With ia = (1, 0, 1) and mfit = 2, row and column 3 are cleared and then exchanged with 2; the
// zeros end at the held parameter 2.
template <class T> void covexpand(T **covar, i64 ma, const int *ia, i64 mfit) {
  for (i64 i = mfit + 1; i <= ma; ++i)
    for (i64 j = 1; j <= i; ++j) covar[i][j] = covar[j][i] = 0;
  i64 k = mfit;
  for (i64 j = ma; j >= 1; --j) {
    if (!ia[j]) continue;
    for (i64 i = 1; i <= ma; ++i) std::swap(covar[i][k], covar[i][j]);
    for (i64 i = 1; i <= ma; ++i) std::swap(covar[k][i], covar[j][i]);
    --k;
  }
}

template <class T>
void mrq_curvature(const T *x, const T *y, const T *sig, i64 ndata, T *a, const int *ia, i64 ma, T **alpha, T *beta,
                   T *chisq, ModelFn<T> model) {
  T *dyda = vec<T>(1, ma);
  const i64 mfit = fitted_count(ia, ma);
  for (i64 j = 1; j <= mfit; ++j) {
    for (i64 k = 1; k <= j; ++k) alpha[j][k] = 0;
    beta[j] = 0;
  }
  T sum = 0;
  for (i64 i = 1; i <= ndata; ++i) {
    T ymod = 0;
    model(x[i], a, &ymod, dyda, ma);
    const T sig2i = 1 / (sig[i] * sig[i]);
    const T dy = y[i] - ymod;
    // l and m run over all parameters, j and k over the fitted ones only. Just the lower triangle
    // is summed here; the mirror step after the data loop fills the upper one.
    for (i64 l = 1, j = 0; l <= ma; ++l) {
      if (!ia[l]) continue;
      const T wt = dyda[l] * sig2i;
      ++j;
      for (i64 m = 1, k = 0; m <= l; ++m)
        if (ia[m]) alpha[j][++k] += wt * dyda[m];
      beta[j] += dy * wt;
    }
    sum += dy * dy * sig2i;
  }
  *chisq = sum;
  for (i64 j = 2; j <= mfit; ++j)
    for (i64 k = 1; k < j; ++k) alpha[k][j] = alpha[j][k];
  free_vec<T>(dyda, 1);
}

template <class T>
int mrqmin(const T *x, const T *y, const T *sig, i64 ndata, T *a, const int *ia, i64 ma, T **covar, T **alpha,
           T *chisq, ModelFn<T> model, T *alamda) {
  MrqState<T> &s = mrq_state<T>();
  if (*alamda < 0) {
    // A new fit. A state left over by a fit that an error interrupted is
    // stale: its scratch has gone with the error's recovery.
    s = MrqState<T>{};
    s.atry = vec<T>(1, ma);
    s.beta = vec<T>(1, ma);
    s.da = vec<T>(1, ma);
    s.active = true;
    // The count is fixed for the whole fit, so ia must keep the same parameters free until the fit
    // ends.
    s.mfit = fitted_count(ia, ma);
    s.oneda = mat<T>(1, s.mfit, 1, 1);
    *alamda = static_cast<T>(0.001);
    mrq_curvature(x, y, sig, ndata, a, ia, ma, alpha, s.beta, chisq, model);
    s.ochisq = *chisq;
    // Copies held parameters too; later trials overwrite only the fitted ones.
    for (i64 j = 1; j <= ma; ++j) s.atry[j] = a[j];
  } else if (!s.active) {
    return 0;  // no fit in progress: nothing to step or to finish
  }
  const i64 mfit = s.mfit;
  for (i64 j = 1; j <= mfit; ++j) {
    for (i64 k = 1; k <= mfit; ++k) covar[j][k] = alpha[j][k];
    // Damping enlarges the diagonal: 0.001 multiplies it by 1.001. With *alamda at 0 the plain
    // curvature matrix is inverted, and that inverse is the covariance.
    covar[j][j] = alpha[j][j] * (1 + *alamda);
    s.oneda[j][1] = s.beta[j];
  }
  const int ok = gaussjordan(covar, mfit, s.oneda, 1);
  for (i64 j = 1; j <= mfit; ++j) s.da[j] = s.oneda[j][1];
  if (*alamda != 0 && ok) {
    for (i64 l = 1, j = 0; l <= ma; ++l)
      if (ia[l]) {
        ++j;
        s.atry[l] = a[l] + s.da[j];
      }
    // The trial's curvature and gradient go into covar and da, both already used up, so alpha and
    // beta survive a rejected step.
    mrq_curvature(x, y, sig, ndata, s.atry, ia, ma, covar, s.da, chisq, model);
    // A better step lowers the damping, for example 0.001 to 0.0001, and a worse one raises it to
    // 0.01. A chi-square that is not a number fails the comparison and is rejected.
    if (*chisq < s.ochisq) {
      *alamda *= static_cast<T>(0.1);
      s.ochisq = *chisq;
      for (i64 j = 1; j <= mfit; ++j) {
        for (i64 k = 1; k <= mfit; ++k) alpha[j][k] = covar[j][k];
        s.beta[j] = s.da[j];
      }
      for (i64 l = 1; l <= ma; ++l) a[l] = s.atry[l];
    } else {
      *alamda *= 10;
      *chisq = s.ochisq;
    }
    // Rejected steps return 1 as well; the caller recognises them by an unchanged chi-square and a
    // larger *alamda.
    return 1;
  }
  if (*alamda == 0) {
    covexpand(covar, ma, ia, mfit);
    covexpand(alpha, ma, ia, mfit);
  } else {
    *chisq = s.ochisq;
  }
  // Reached on the final call and on a singular matrix. The state is idle afterwards, so another
  // call with a non-negative *alamda returns 0.
  release(s);
  return ok;
}

template <class T> MrqState<T> &mrq_state() { return g_current_state<T> ? *g_current_state<T> : g_global_state<T>; }

// Scopes must end in the reverse order of their creation, since each one puts back the pointer it
// found.
template <class T> MrqScope<T>::MrqScope() : saved_(g_current_state<T>), exceptions_(std::uncaught_exceptions()) {
  g_current_state<T> = &state_;
}

template <class T> MrqScope<T>::~MrqScope() {
  g_current_state<T> = saved_;
  // Compares with the count taken at construction instead of testing for zero, so a scope created
  // while another error is already unwinding still frees its scratch.
  if (state_.active && std::uncaught_exceptions() <= exceptions_) release(state_);
}

template <class T>
void svdfit(const T *x, const T *y, const T *sig, i64 ndata, T *a, i64 ma, T **u, T **v, T *w, T *chisq, T tol,
            BasisFn<T> basis) {
  T *b = vec<T>(1, ndata);
  T *afunc = vec<T>(1, ma);
  for (i64 i = 1; i <= ndata; ++i) {
    basis(x[i], afunc, ma);
    // Dividing row and observation by sig turns the weighted problem into an ordinary
    // least-squares one.
    const T tmp = 1 / sig[i];
    for (i64 j = 1; j <= ma; ++j) u[i][j] = afunc[j] * tmp;
    b[i] = y[i] * tmp;
  }
  svdcmp(u, ndata, ma, w, v, 30);
  T wmax = 0;
  for (i64 j = 1; j <= ma; ++j)
    if (w[j] > wmax) wmax = w[j];
  // With tol = 1e-5 and a largest singular value of 1000, values below 0.01 become 0. Parameter
  // combinations that the data barely determine then drop out and do not blow up the coefficients.
  const T thresh = tol * wmax;
  for (i64 j = 1; j <= ma; ++j)
    if (w[j] < thresh) w[j] = 0;
  svbksb(u, w, v, ndata, ma, b, a);
  T sum = 0;
  // The decomposition has overwritten u, so the basis is evaluated again for the residuals.
  for (i64 i = 1; i <= ndata; ++i) {
    basis(x[i], afunc, ma);
    T model = 0;
    for (i64 j = 1; j <= ma; ++j) model += a[j] * afunc[j];
    const T r = (y[i] - model) / sig[i];
    sum += r * r;
  }
  *chisq = sum;
  free_vec<T>(afunc, 1);
  free_vec<T>(b, 1);
}

template <class T> void svdfit_covar(T **v, i64 ma, const T *w, T **cvm) {
  T *wti = vec<T>(1, ma);
  // A singular value of 2 gives the weight 0.25; the test avoids a division by zero for those
  // svdfit cleared.
  for (i64 i = 1; i <= ma; ++i) wti[i] = w[i] != 0 ? 1 / (w[i] * w[i]) : 0;
  for (i64 i = 1; i <= ma; ++i)
    for (i64 j = 1; j <= i; ++j) {
      T sum = 0;
      for (i64 k = 1; k <= ma; ++k) sum += v[i][k] * v[j][k] * wti[k];
      cvm[j][i] = cvm[i][j] = sum;
    }
  free_vec<T>(wti, 1);
}

#define JIX_FIT_INSTANTIATE(T) \
  template int gaussjordan<T>(T **, i64, T **, i64); \
  template void covexpand<T>(T **, i64, const int *, i64); \
  template void mrq_curvature<T>(const T *, const T *, const T *, i64, T *, const int *, i64, T **, T *, T *, \
                                 ModelFn<T>); \
  template int mrqmin<T>(const T *, const T *, const T *, i64, T *, const int *, i64, T **, T **, T *, ModelFn<T>, \
                         T *); \
  template MrqState<T> &mrq_state<T>(); \
  template class MrqScope<T>; \
  template void svdfit<T>(const T *, const T *, const T *, i64, T *, i64, T **, T **, T *, T *, T, BasisFn<T>); \
  template void svdfit_covar<T>(T **, i64, const T *, T **);
// The templates are defined in this source file, so other units can link only to the float and
// double versions made here.
JIX_FIT_INSTANTIATE(float)
JIX_FIT_INSTANTIATE(double)
#undef JIX_FIT_INSTANTIATE

}  // namespace jix::nr
