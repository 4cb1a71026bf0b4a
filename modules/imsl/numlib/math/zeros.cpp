// Zeros of a real function of one variable, of a system of nonlinear
// equations and of a polynomial.
//
// R is FLOAT in the single exports and DOUBLE in the double ones; C is
// COMPLEX or DCOMPLEX (interleaved pairs). Real values after an option come
// through addresses of one element of R.
//
//   export                   fixed words               options
//   imsl_20138, 20139        FUN f: R f(R x)           10260 PTR roots out (R, nroot)
//                                                      10018 INT nroot (default 1)
//                                                      11023 PTR guesses (R, nroot; default 0)
//                                                      11024 PTR errabs: stop when |f(x)| <=
//                                                            errabs (default 100*eps)
//                                                      11036 PTR errrel: or when the step is at
//                                                            most errrel*|x| (default 100*eps)
//                                                      11035 PTR eps: a starting point closer
//                                                            than eps to a root found
//                                                            (default 1e-5) ...
//                                                      10099 PTR eta: ... is moved by eta
//                                                            (default 0.01)
//                                                      10113 INT iteration limit per root
//                                                            (default 100)
//                                                      10100 PTR iterations out (LONG, nroot)
//                            -> NONE. Mueller's method on f deflated by the roots already
//                            found, each root started from its guess. A root not found
//                            within the limit is the warning 7001 (its last iterate is
//                            kept). nroot < 1: terminal 109.
//   imsl_20140, 20141        FUN f: void f(INT n,      10260 PTR x out (R, n)
//                            R *x, R *out), INT n      11035 PTR guess (R, n; default 0)
//                                                      10113 INT iteration limit (default 200)
//                                                      10100 PTR errrel: the relative step
//                                                            that ends (default 100*eps)
//                                                      10119 PTR out: 2-norm of f at x (R, 1)
//                                                      10118 FUN Jacobian: void j(INT n, R *x,
//                                                            R *out), out[i*n + j] = dfi/dxj
//                            -> NONE. Powell's hybrid method (GSL hybridsj) with the
//                            Jacobian, or without one with forward differences of steps
//                            sqrt(eps)*max(|x|, 1) in the export's precision (so that a
//                            single-precision f is resolved). Computed in double.
//                            n < 1: terminal 7008; the limit reached: fatal
//                            7011; no progress: fatal 7013 (x and the norm are written).
//   imsl_20134, 20135 (R)    INT degree, PTR           10260 PTR roots out (COMPLEX for
//   imsl_20136, 20137 (C)    coefficients (degree + 1,       20134 and 20136, DCOMPLEX for
//                            increasing powers)              20135 and 20137; degree)
//                                                      11082 the eigenvalues of the
//                                                            companion matrix (geev); without
//                                                            it Laguerre's method with
//                                                            deflation and polishing
//                            -> NONE. Roots sorted by real, then imaginary part. Computed
//                            in double. A degree outside 1 to 4096: terminal 7002; a
//                            zero leading coefficient: fatal 7004.
//
// The exports that call back stop at once, reporting nothing, when the
// list's abort flag is set after an evaluation.
#include <complex>
#define lapack_complex_float std::complex<float>
#define lapack_complex_double std::complex<double>
#include <gsl/gsl_errno.h>
#include <gsl/gsl_multiroots.h>
#include <lapacke.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "numlib_common.hpp"
#include "real_option.hpp"

using namespace jixnum;

namespace {

constexpr int64_t kNoConvergeMaxIter = 7001;
constexpr int64_t kPolynomialDegree = 7002;
constexpr int64_t kZeroCoeff = 7004;
constexpr int64_t kNumberEqunLt1 = 7008;
constexpr int64_t kTooManyFcnEvals = 7011;
constexpr int64_t kMaxDegree = 4096;  // the companion matrix holds degree^2 values
constexpr int64_t kNoProgress = 7013;

// One R read through the option's address.
template <class R> double option_real(Args &a, const char *what) {
  const R *p = static_cast<const R *>(a.array(a.cursor(), real_code<R>(), 1, what));
  a.skip(1);
  return p ? static_cast<double>(*p) : 0.0;
}

// ---- one variable: Mueller's method with deflation ----

template <class R> jixnum_value zero_fcn(const jixnum_list *list, const char *routine) {
  using Fn = R (*)(R);
  constexpr double eps_r = std::numeric_limits<R>::epsilon();
  ExportCall call(routine);
  Args a(list, routine, 1, 1);
  Fn fn = reinterpret_cast<Fn>(a.function(0));
  R *roots = nullptr;
  const R *guesses = nullptr;
  int32_t *info = nullptr;
  int64_t nroot = 1, itmax = 100;
  double errabs = 100 * eps_r, errrel = 100 * eps_r, spread = 1e-5, eta = 1e-2;
  int64_t roots_at = -1, guesses_at = -1, info_at = -1;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 10260:
        roots_at = a.cursor();
        a.skip(1);
        break;
      case 10018:
        nroot = a.integer(a.cursor());
        a.skip(1);
        break;
      case 11023:
        guesses_at = a.cursor();
        a.skip(1);
        break;
      case 11024: errabs = option_real<R>(a, "errabs"); break;
      case 11036: errrel = option_real<R>(a, "errrel"); break;
      case 11035: spread = option_real<R>(a, "eps"); break;
      case 10099: eta = option_real<R>(a, "eta"); break;
      case 10113:
        itmax = a.integer(a.cursor());
        a.skip(1);
        break;
      case 10100:
        info_at = a.cursor();
        a.skip(1);
        break;
      default: a.unknown_option(code);
    }
  }
  if (a.ok() && (nroot < 1 || nroot > 0x7fffffff))
    a.fail(kInvalidOptionValue, "The number of roots %lld must be positive.", static_cast<long long>(nroot));
  if (a.ok() && itmax < 1) a.fail(kInvalidOptionValue, "The iteration limit must be positive.");
  if (a.ok() && roots_at < 0) a.fail(kOptionalArgNull, "The roots need option 10260.");
  if (a.ok()) roots = static_cast<R *>(a.array(roots_at, real_code<R>(), nroot, "the roots"));
  if (a.ok() && guesses_at >= 0)
    guesses = static_cast<const R *>(a.array(guesses_at, real_code<R>(), nroot, "the guesses"));
  if (a.ok() && info_at >= 0)
    info = static_cast<int32_t *>(a.array(info_at, JIXNUM_T_LONG, nroot, "the iteration counts"));
  if (!a.ok() || !fn) return jixnum_none();

  std::vector<double> found;
  bool aborted = false;
  // f itself, and f deflated by the roots found.
  auto f = [&](double x) {
    const double v = static_cast<double>(fn(static_cast<R>(x)));
    if (jixnum_abort_pending(list)) aborted = true;
    return v;
  };
  auto deflate = [&](double x, double fx) {
    for (double r : found) fx /= (x - r);
    return fx;
  };
  auto away = [&](double x) {  // the spread rule
    for (int tries = 0; tries < 10; ++tries) {
      bool moved = false;
      for (double r : found)
        if (std::fabs(x - r) < spread) x += eta, moved = true;
      if (!moved) break;
    }
    return x;
  };
  bool all_converged = true;
  for (int64_t k = 0; k < nroot && !aborted; ++k) {
    const double g = guesses ? static_cast<double>(guesses[k]) : 0.0;
    const double h = 0.5 * std::max(std::fabs(g), 0.2);
    double x[3] = {away(g - h), away(g + h), away(g)};
    double fx[3], gx[3];
    for (int i = 0; i < 3; ++i) {
      fx[i] = f(x[i]);
      if (aborted) return jixnum_none();
      gx[i] = deflate(x[i], fx[i]);
    }
    int64_t it = 0;
    bool converged = fx[2] == 0;
    while (!converged && it < itmax) {
      ++it;
      const double h1 = x[1] - x[0], h2 = x[2] - x[1];
      double dx;
      if (h1 == 0 || h2 == 0 || h1 + h2 == 0) {
        dx = (1 + std::fabs(x[2])) * 1e-3;
      } else {
        const double d1 = (gx[1] - gx[0]) / h1, d2 = (gx[2] - gx[1]) / h2;
        const double qa = (d2 - d1) / (h2 + h1), qb = qa * h2 + d2, qc = gx[2];
        const double disc = std::sqrt(std::max(0.0, qb * qb - 4 * qa * qc));
        const double den = std::fabs(qb + disc) >= std::fabs(qb - disc) ? qb + disc : qb - disc;
        dx = den != 0 ? -2 * qc / den : (1 + std::fabs(x[2])) * 1e-3;
        if (!std::isfinite(dx)) dx = (1 + std::fabs(x[2])) * 1e-3;
      }
      const double xn = x[2] + dx;
      const double fn_ = f(xn);
      if (aborted) return jixnum_none();
      x[0] = x[1], fx[0] = fx[1], gx[0] = gx[1];
      x[1] = x[2], fx[1] = fx[2], gx[1] = gx[2];
      x[2] = xn, fx[2] = fn_;
      // A repeated root is found again: only f itself decides.
      converged = std::fabs(fn_) <= errabs || std::fabs(x[2] - x[1]) <= errrel * std::fabs(x[2]);
      if (!converged) {
        gx[2] = deflate(xn, fn_);
        if (!std::isfinite(gx[2])) {  // on a root found before, but f not small: step off it
          x[2] = away(xn);
          fx[2] = f(x[2]);
          if (aborted) return jixnum_none();
          gx[2] = deflate(x[2], fx[2]);
        }
      }
    }
    if (!converged) all_converged = false;
    found.push_back(x[2]);
    roots[k] = static_cast<R>(x[2]);
    if (info) info[k] = static_cast<int32_t>(it);
  }
  if (!all_converged)
    call.report_once(JIXNUM_ERR_WARNING, kNoConvergeMaxIter,
                     "A root was not found within the iteration limit; its last iterate is returned.");
  return jixnum_none();
}

// ---- systems: Powell's hybrid method ----

template <class R> struct SystemData {
  using Fn = void (*)(int64_t, R *, R *);
  Fn f = nullptr, jac = nullptr;
  int64_t n = 0;
  const jixnum_list *list = nullptr;
  std::vector<R> x, out;
  bool aborted = false;
};

template <class R> int system_f(const gsl_vector *x, void *params, gsl_vector *fv) {
  auto *d = static_cast<SystemData<R> *>(params);
  if (d->aborted) return GSL_EBADFUNC;
  for (int64_t i = 0; i < d->n; ++i) d->x[i] = static_cast<R>(gsl_vector_get(x, i));
  d->out.assign(static_cast<size_t>(d->n), R(0));
  d->f(d->n, d->x.data(), d->out.data());
  if (jixnum_abort_pending(d->list)) {
    d->aborted = true;
    return GSL_EBADFUNC;
  }
  for (int64_t i = 0; i < d->n; ++i) gsl_vector_set(fv, i, static_cast<double>(d->out[i]));
  return GSL_SUCCESS;
}

template <class R> int system_f(const gsl_vector *x, void *params, gsl_vector *fv);

// Forward differences with steps sqrt(eps) of the precision, scaled.
template <class R> int difference_df(const gsl_vector *x, void *params, gsl_matrix *jm) {
  auto *d = static_cast<SystemData<R> *>(params);
  const size_t n = static_cast<size_t>(d->n);
  gsl_vector *f0 = gsl_vector_alloc(n), *f1 = gsl_vector_alloc(n), *xs = gsl_vector_alloc(n);
  gsl_vector_memcpy(xs, x);
  int s = system_f<R>(x, params, f0);
  const double h0 = std::sqrt(static_cast<double>(std::numeric_limits<R>::epsilon()));
  for (size_t j = 0; j < n && s == GSL_SUCCESS; ++j) {
    const double xj = gsl_vector_get(x, j);
    double h = h0 * std::max(std::fabs(xj), 1.0);
    h = static_cast<double>(static_cast<R>(xj + h)) - xj;  // a step the precision can represent
    gsl_vector_set(xs, j, xj + h);
    s = system_f<R>(xs, params, f1);
    gsl_vector_set(xs, j, xj);
    for (size_t i = 0; i < n && s == GSL_SUCCESS; ++i)
      gsl_matrix_set(jm, i, j, (gsl_vector_get(f1, i) - gsl_vector_get(f0, i)) / h);
  }
  gsl_vector_free(f0);
  gsl_vector_free(f1);
  gsl_vector_free(xs);
  return s;
}

template <class R> int system_df(const gsl_vector *x, void *params, gsl_matrix *jm) {
  auto *d = static_cast<SystemData<R> *>(params);
  if (d->aborted) return GSL_EBADFUNC;
  if (!d->jac) return difference_df<R>(x, params, jm);
  const int64_t n = d->n;
  for (int64_t i = 0; i < n; ++i) d->x[i] = static_cast<R>(gsl_vector_get(x, i));
  std::vector<R> j(static_cast<size_t>(n * n), R(0));
  d->jac(n, d->x.data(), j.data());
  if (jixnum_abort_pending(d->list)) {
    d->aborted = true;
    return GSL_EBADFUNC;
  }
  for (int64_t r = 0; r < n; ++r)
    for (int64_t c = 0; c < n; ++c) gsl_matrix_set(jm, r, c, static_cast<double>(j[static_cast<size_t>(r * n + c)]));
  return GSL_SUCCESS;
}

template <class R> int system_fdf(const gsl_vector *x, void *params, gsl_vector *fv, gsl_matrix *jm) {
  const int s = system_f<R>(x, params, fv);
  return s != GSL_SUCCESS ? s : system_df<R>(x, params, jm);
}

template <class R> jixnum_value zero_sys(const jixnum_list *list, const char *routine) {
  constexpr double eps_r = std::numeric_limits<R>::epsilon();
  ExportCall call(routine);
  Args a(list, routine, 2, 2);
  SystemData<R> d;
  d.list = list;
  d.f = reinterpret_cast<typename SystemData<R>::Fn>(a.function(0));
  d.n = a.integer(1);
  if (a.ok() && (d.n < 1 || d.n > 0x7fffffff)) {
    call.report_once(JIXNUM_ERR_TERMINAL, kNumberEqunLt1, "The number of equations must be at least 1.");
    return jixnum_none();
  }
  R *xout = nullptr, *fnorm = nullptr;
  const R *guess = nullptr;
  int64_t itmax = 200;
  double errrel = 100 * eps_r;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 10260:
        xout = static_cast<R *>(a.array(a.cursor(), real_code<R>(), d.n, "the solution"));
        a.skip(1);
        break;
      case 11035:
        guess = static_cast<const R *>(a.array(a.cursor(), real_code<R>(), d.n, "the guess"));
        a.skip(1);
        break;
      case 10113:
        itmax = a.integer(a.cursor());
        a.skip(1);
        break;
      case 10100: errrel = option_real<R>(a, "errrel"); break;
      case 10119:
        fnorm = static_cast<R *>(a.array(a.cursor(), real_code<R>(), 1, "the norm"));
        a.skip(1);
        break;
      case 10118:
        d.jac = reinterpret_cast<typename SystemData<R>::Fn>(a.function(a.cursor()));
        a.skip(1);
        break;
      default: a.unknown_option(code);
    }
  }
  if (a.ok() && itmax < 1) a.fail(kInvalidOptionValue, "The iteration limit must be positive.");
  if (a.ok() && !xout) a.fail(kOptionalArgNull, "The solution needs option 10260.");
  if (!a.ok() || !d.f) return jixnum_none();
  const size_t n = static_cast<size_t>(d.n);
  d.x.resize(n);
  gsl_vector *x0 = gsl_vector_alloc(n);
  for (size_t i = 0; i < n; ++i) gsl_vector_set(x0, i, guess ? static_cast<double>(guess[i]) : 0.0);
  gsl_error_handler_t *old = gsl_set_error_handler_off();
  gsl_multiroot_function_fdf mfdf{&system_f<R>, &system_df<R>, &system_fdf<R>, n, &d};
  gsl_multiroot_fdfsolver *fdfs = gsl_multiroot_fdfsolver_alloc(gsl_multiroot_fdfsolver_hybridsj, n);
  int status = gsl_multiroot_fdfsolver_set(fdfs, &mfdf, x0);
  int64_t it = 0;
  bool done = false;
  while (status == GSL_SUCCESS && !done && it < itmax) {
    ++it;
    status = gsl_multiroot_fdfsolver_iterate(fdfs);
    if (status != GSL_SUCCESS) break;
    const gsl_vector *dx = fdfs->dx;
    const gsl_vector *xv = fdfs->x;
    const gsl_vector *fv = fdfs->f;
    done = gsl_multiroot_test_delta(dx, xv, 0.0, errrel) == GSL_SUCCESS ||
           gsl_multiroot_test_residual(fv, 0.0) == GSL_SUCCESS;
  }
  const gsl_vector *xv = fdfs->x;
  const gsl_vector *fv = fdfs->f;
  if (!d.aborted) {
    double norm = 0;
    for (size_t i = 0; i < n; ++i) {
      xout[i] = static_cast<R>(gsl_vector_get(xv, i));
      norm += gsl_vector_get(fv, i) * gsl_vector_get(fv, i);
    }
    if (fnorm) *fnorm = static_cast<R>(std::sqrt(norm));
    // A solver that stopped without progress at an exact zero has converged.
    if (!done && status != GSL_SUCCESS && norm == 0) done = true;
  }
  gsl_multiroot_fdfsolver_free(fdfs);
  gsl_vector_free(x0);
  gsl_set_error_handler(old);
  if (d.aborted || done) return jixnum_none();
  if (status == GSL_SUCCESS)
    call.report_once(JIXNUM_ERR_FATAL, kTooManyFcnEvals, "The iteration limit was reached.");
  else
    call.report_once(JIXNUM_ERR_FATAL, kNoProgress, "The iteration is not making progress.");
  return jixnum_none();
}

// ---- polynomials ----

using cd = std::complex<double>;

cd horner(const std::vector<cd> &c, cd x, cd *d1 = nullptr, cd *d2 = nullptr) {
  cd p = c.back(), dp = 0, ddp = 0;
  for (size_t i = c.size() - 1; i-- > 0;) {
    ddp = ddp * x + dp;
    dp = dp * x + p;
    p = p * x + c[i];
  }
  if (d1) *d1 = dp;
  if (d2) *d2 = 2.0 * ddp;
  return p;
}

// Laguerre's iteration on the polynomial c (increasing powers) from x.
cd laguerre(const std::vector<cd> &c, cd x) {
  const double m = static_cast<double>(c.size() - 1);
  for (int it = 0; it < 200; ++it) {
    cd d1, d2;
    const cd p = horner(c, x, &d1, &d2);
    if (std::abs(p) == 0) return x;
    const cd g = d1 / p, h = g * g - d2 / p;
    const cd sq = std::sqrt((m - 1) * (m * h - g * g));
    const cd den = std::abs(g + sq) >= std::abs(g - sq) ? g + sq : g - sq;
    const cd dx = std::abs(den) > 0 ? m / den : std::polar(1.0 + std::abs(x), static_cast<double>(it));
    const cd xn = x - dx;
    if (xn == x) return x;
    x = xn;
    if (std::abs(dx) <= 1e-16 * std::abs(x)) return x;
  }
  return x;
}

std::vector<cd> laguerre_roots(const std::vector<cd> &c) {
  std::vector<cd> work(c), roots;
  const size_t deg = c.size() - 1;
  for (size_t k = deg; k >= 1; --k) {
    cd x = laguerre(work, cd(0, 0));
    // Deflate by x (synthetic division).
    std::vector<cd> q(k);
    cd carry = work[k];
    for (size_t i = k; i-- > 0;) {
      q[i] = carry;
      carry = work[i] + carry * x;
    }
    roots.push_back(x);
    work = q;
  }
  for (cd &r : roots) r = laguerre(c, r);  // polish on the whole polynomial
  return roots;
}

std::vector<cd> companion_roots(const std::vector<cd> &c, bool complex_coefficients, bool &failed) {
  const lapack_int n = static_cast<lapack_int>(c.size() - 1);
  std::vector<cd> roots(static_cast<size_t>(n));
  failed = false;
  if (complex_coefficients) {
    std::vector<cd> m(static_cast<size_t>(n) * n, cd(0));
    for (lapack_int j = 0; j < n; ++j)
      m[static_cast<size_t>(j)] = -c[static_cast<size_t>(n - 1 - j)] / c[static_cast<size_t>(n)];
    for (lapack_int i = 1; i < n; ++i) m[static_cast<size_t>(i * n + i - 1)] = 1;
    failed = LAPACKE_zgeev(LAPACK_ROW_MAJOR, 'N', 'N', n, m.data(), n, roots.data(), nullptr, 1, nullptr, 1) != 0;
  } else {
    std::vector<double> m(static_cast<size_t>(n) * n, 0.0), wr(static_cast<size_t>(n)), wi(static_cast<size_t>(n));
    for (lapack_int j = 0; j < n; ++j)
      m[static_cast<size_t>(j)] = -c[static_cast<size_t>(n - 1 - j)].real() / c[static_cast<size_t>(n)].real();
    for (lapack_int i = 1; i < n; ++i) m[static_cast<size_t>(i * n + i - 1)] = 1;
    failed =
        LAPACKE_dgeev(LAPACK_ROW_MAJOR, 'N', 'N', n, m.data(), n, wr.data(), wi.data(), nullptr, 1, nullptr, 1) != 0;
    for (lapack_int i = 0; i < n; ++i)
      roots[static_cast<size_t>(i)] = cd(wr[static_cast<size_t>(i)], wi[static_cast<size_t>(i)]);
  }
  return roots;
}

// T: the coefficient element (float, double, complex<float>, complex<double>).
template <class T> jixnum_value zero_poly(const jixnum_list *list, const char *routine) {
  constexpr bool is_complex = std::is_same_v<T, std::complex<float>> || std::is_same_v<T, std::complex<double>>;
  constexpr bool single = std::is_same_v<T, float> || std::is_same_v<T, std::complex<float>>;
  constexpr int32_t ctype = std::is_same_v<T, float>    ? JIXNUM_T_FLOAT
                            : std::is_same_v<T, double> ? JIXNUM_T_DOUBLE
                            : single                    ? JIXNUM_T_COMPLEX
                                                        : JIXNUM_T_DCOMPLEX;
  using Out = std::complex<std::conditional_t<single, float, double>>;
  ExportCall call(routine);
  Args a(list, routine, 2, 2);
  const int64_t deg = a.integer(0);
  if (a.ok() && (deg < 1 || deg > kMaxDegree)) {
    call.report_once(JIXNUM_ERR_TERMINAL, kPolynomialDegree, "The degree of the polynomial must lie in 1 to 4096.");
    return jixnum_none();
  }
  const T *coef = a.ok() ? static_cast<const T *>(a.array(1, ctype, deg + 1, "the coefficients")) : nullptr;
  Out *out = nullptr;
  bool companion = false;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    if (code == 10260) {
      out = static_cast<Out *>(a.array(a.cursor(), single ? JIXNUM_T_COMPLEX : JIXNUM_T_DCOMPLEX, deg, "the roots"));
      a.skip(1);
    } else if (code == 11082) {
      companion = true;
    } else {
      a.unknown_option(code);
    }
  }
  if (!a.ok()) return jixnum_none();
  std::vector<cd> c(static_cast<size_t>(deg + 1));
  for (int64_t i = 0; i <= deg; ++i) {
    if constexpr (is_complex)
      c[static_cast<size_t>(i)] = cd(coef[i].real(), coef[i].imag());
    else
      c[static_cast<size_t>(i)] = cd(static_cast<double>(coef[i]), 0);
  }
  if (c.back() == cd(0, 0)) {
    call.report_once(JIXNUM_ERR_FATAL, kZeroCoeff, "The leading coefficient is zero.");
    return jixnum_none();
  }
  bool failed = false;
  std::vector<cd> roots = companion ? companion_roots(c, is_complex, failed) : laguerre_roots(c);
  if (failed) {
    call.report_once(JIXNUM_ERR_FATAL, 7005, "Fewer zeros were found than the degree.");
    return jixnum_none();
  }
  // Parts at rounding level of the root's size are zero, so that the
  // order below does not depend on their sign.
  for (cd &r : roots) {
    const double tiny = 8 * std::numeric_limits<double>::epsilon() * std::abs(r);
    r = cd(std::fabs(r.real()) <= tiny ? 0.0 : r.real(), std::fabs(r.imag()) <= tiny ? 0.0 : r.imag());
  }
  std::sort(roots.begin(), roots.end(), [](const cd &x, const cd &y) {
    return x.real() != y.real() ? x.real() < y.real() : x.imag() < y.imag();
  });
  if (out)
    for (int64_t i = 0; i < deg; ++i) out[i] = Out(roots[static_cast<size_t>(i)]);
  return jixnum_none();
}

}  // namespace

extern "C" jixnum_value imsl_20138(const jixnum_list *l) { return zero_fcn<float>(l, "imsl_20138"); }
extern "C" jixnum_value imsl_20139(const jixnum_list *l) { return zero_fcn<double>(l, "imsl_20139"); }
extern "C" jixnum_value imsl_20140(const jixnum_list *l) { return zero_sys<float>(l, "imsl_20140"); }
extern "C" jixnum_value imsl_20141(const jixnum_list *l) { return zero_sys<double>(l, "imsl_20141"); }
extern "C" jixnum_value imsl_20134(const jixnum_list *l) { return zero_poly<float>(l, "imsl_20134"); }
extern "C" jixnum_value imsl_20135(const jixnum_list *l) { return zero_poly<double>(l, "imsl_20135"); }
extern "C" jixnum_value imsl_20136(const jixnum_list *l) { return zero_poly<std::complex<float>>(l, "imsl_20136"); }
extern "C" jixnum_value imsl_20137(const jixnum_list *l) { return zero_poly<std::complex<double>>(l, "imsl_20137"); }
