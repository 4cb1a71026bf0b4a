// Least-squares fitting of the numerical routines (fit.cpp): one
// Levenberg-Marquardt iteration of a nonlinear fit with held parameters, and
// the linear fit by singular value decomposition with its covariance. Float
// and double members on 1-based vectors and row-pointer matrices.
#pragma once

#include "linalg/linalg.hpp"

namespace jix::nr {

// Model of a nonlinear fit: the value at x into *ymod, dy/da[k] into
// dyda[k] (k = 1..ma). dyda is made over 1..ma, so dyda[0] exists as well.
template <class T> using ModelFn = void (*)(T x, T *a, T *ymod, T *dyda, i64 ma);
// Basis of a linear fit: the ma basis functions at x into afunc[1..ma].
template <class T> using BasisFn = void (*)(T x, T *afunc, i64 ma);

// Gauss-Jordan elimination with full pivoting: a (n x n) becomes its inverse,
// b (n x m) the solutions. 1 on success, 0 for a singular matrix (a and b
// then partly eliminated); no message.
template <class T> int gaussjordan(T **a, i64 n, T **b, i64 m);

// Moves the leading mfit x mfit block of covar to the rows and columns of the
// fitted parameters (ia[j] != 0) and clears those of the held ones.
template <class T> void covexpand(T **covar, i64 ma, const int *ia, i64 mfit);

// Curvature matrix alpha (mfit x mfit), gradient beta (1..mfit) and the
// chi-square of the model at a.
template <class T>
void mrq_curvature(const T *x, const T *y, const T *sig, i64 ndata, T *a, const int *ia, i64 ma, T **alpha, T *beta,
                   T *chisq, ModelFn<T> model);

// One Levenberg-Marquardt step. A negative *alamda starts a fit, zero ends
// it with the covariance in covar and the curvature in alpha (ma x ma).
// Returns 1, or 0 when the damped matrix is singular (the fit then ends).
template <class T>
int mrqmin(const T *x, const T *y, const T *sig, i64 ndata, T *a, const int *ia, i64 ma, T **covar, T **alpha,
           T *chisq, ModelFn<T> model, T *alamda);

// The work state of a Levenberg-Marquardt fit between its calls.
template <class T> struct MrqState {
  T *atry = nullptr;
  T *beta = nullptr;
  T *da = nullptr;
  T **oneda = nullptr;
  i64 mfit = 0;
  T ochisq = 0;
  bool active = false;
};

// Gives the fits made while it lives a state of their own, so that a fit
// started from inside a model callback leaves the calling fit's state
// alone. Restores the previous state when it goes. The scratch of a fit left
// unfinished is freed on a normal exit; when an error unwinds through the
// scope it is left to the error's recovery of temporaries, like all scratch
// of the numerical routines.
template <class T> class MrqScope {
 public:
  MrqScope();
  MrqScope(const MrqScope &) = delete;
  MrqScope &operator=(const MrqScope &) = delete;
  ~MrqScope();

 private:
  MrqState<T> state_;
  MrqState<T> *saved_;
  int exceptions_;
};

// The state mrqmin works on: the innermost MrqScope's, else a process-wide one.
template <class T> MrqState<T> &mrq_state();

// Linear fit by SVD of the weighted design matrix u (ndata x ma): the
// coefficients into a, the decomposition into u, v and w (singular values
// below tol times the largest set to 0), and the chi-square.
template <class T>
void svdfit(const T *x, const T *y, const T *sig, i64 ndata, T *a, i64 ma, T **u, T **v, T *w, T *chisq, T tol,
            BasisFn<T> basis);

// Covariance cvm (ma x ma) of an SVD fit from v and w; a zeroed singular
// value has no weight.
template <class T> void svdfit_covar(T **v, i64 ma, const T *w, T **cvm);

}  // namespace jix::nr
