// Unconstrained minimisation of user functions of one and several
// variables and nonlinear least squares.
//
// R is FLOAT in the single exports and DOUBLE in the double ones. Real
// values after an option code are DBL words unless the option takes an
// address (PTR of one R). The functions are the module's callbacks;
// computations run in double, the callbacks receive and return R.
//
//   export                   fixed words               options
//   imsl_20142, 20143        FUN f: R f(R x), R a,     10010 DBL xguess (a <= xguess <= b,
//                            R b                             else terminal 8003)
//                            -> R the minimising       10100 DBL absolute x tolerance (<= 0:
//                            point in [a, b]: Brent's        sqrt(eps))
//                            method (GSL) from a       10101 DBL relative x tolerance (<= 0:
//                            bracket about xguess;           sqrt(eps))
//                            with none, the best end   10103 INT evaluation limit (<= 0: 1000);
//                            (warning 8004 at a, 8005        reached: warning 8029, the best
//                            at b). a >= b: 3061.            point so far returned
//   imsl_20144, 20145        FUN f, FUN g: R g(R x)    10011 DBL xguess
//                            the derivative, R a, R b  10100 DBL absolute x tolerance
//                            -> R the minimising       10108 DBL derivative tolerance (<= 0:
//                            point: a zero of g by           sqrt(eps)): |g| at most this
//                            the secant method             ends
//                            safeguarded by bisection  10103 INT evaluation limit
//                            on a bracket g(lo) < 0 <  10116 PTR f at the point out (R, 1;
//                            g(hi) (a zero derivative        a null address: not wanted)
//                            at an end is looked past  10117 PTR g at the point out (the same)
//                            by a scan); no g < 0: a
//                            (8004), no g > 0: b (8005).
//   imsl_20146, 20147        FUN f: R f(INT n, R *x),  10260 PTR x out (R, n)
//                            INT n (>= 1, else 8020)   11025 PTR xguess (R, n; default 0)
//                            -> NONE: BFGS (GSL        10105 FUN gradient: void g(INT n, R *x,
//                            vector_bfgs2) in the            R *g); without it central
//                            scaled variables s*x;           differences of steps
//                            ends when the relative          eps^(1/3) max(|x_i|, 1/s_i)
//                            gradient max |g_i|        11029 PTR xscale s (R, n; > 0, default 1)
//                            max(|x_i|, 1/s_i) /       11026 PTR fscale (R, 1; > 0, default 1)
//                            max(|f|, fscale) is at    11028 PTR gradient tolerance (R, 1;
//                            most the gradient               default eps^(1/3))
//                            tolerance. No progress    11027 PTR step tolerance (R, 1; default
//                            while the gradient test         eps^(2/3)): a smaller scaled step
//                            fails: warning 8026; the        ends with warning 8006
//                            iteration limit: 8017;    10100 PTR relative function tolerance
//                            the function limit: 8029;       (R, 1; accepted)
//                            the gradient limit: 8030  10106 PTR maximum step (R, 1): the first
//                            (the best point is              step's length at most this
//                            written in each case).    10112 INT good digits of f (> 0:
//                                                            difference steps 10^(-digits/3))
//                                                      10113 INT iteration limit (default 100)
//                                                      10114 INT function limit (default 400)
//                                                      10103 INT gradient limit (default 400)
//                                                      10115 INT initial Hessian (0 identity,
//                                                            1 scaled by |f|; accepted)
//                                                      10116 PTR f at the point out (R, 1)
//   imsl_20148, 20149        FUN r: void r(INT m, INT  10260 PTR x out (R, n)
//                            n, R *x, R *f), INT m,    11029 PTR xguess (R, n; default 0)
//                            INT n (1 <= n <= m, else  10118 FUN Jacobian: void j(INT m, INT n,
//                            8020 / 8056)                    R *x, R *fjac), fjac[i*n + j] =
//                            -> NONE: min 1/2 |r(x)|^2       dr_i/dx_j; without it forward
//                            by the trust-region             differences of steps
//                            Levenberg-Marquardt             sqrt(eps) max(|x_j|, 1/s_j)
//                            method (GSL multifit_     11033 PTR xscale (R, n; > 0)
//                            nlinear). Ends on the     11026 PTR fscale (R, m; accepted)
//                            step, gradient or         11028 PTR gradient tolerance (R, 1;
//                            function tests; the             default eps^(1/3))
//                            iteration limit: warning  11027 PTR step tolerance (R, 1; default
//                            8017; the function              eps^(2/3))
//                            limit: 8029; the Jacobian 10100 PTR relative function tolerance
//                            limit: 8065 (the best           (R, 1; default max(1e-10,
//                            point is written).              eps^(2/3)))
//   imsl_20417, 20418        the same, then INT 0 and  11003 PTR absolute function tolerance
//                            PTR xlb (R, n), PTR xub         (R, 1): |r|^2/2 at most this ends
//                            (R, n; xlb <= xub, else   11034 PTR maximum step (R, 1; accepted)
//                            8086): bounds on x. A     10107 PTR initial trust radius (R, 1;
//                            projected Levenberg-            accepted)
//                            Marquardt step: the       10106 PTR rank tolerance (R, 1)
//                            variables at a bound      10112 INT good digits
//                            that the gradient pushes  10113 INT iteration limit (default 100)
//                            outward stay, the others  10103 INT function limit (default 400)
//                            take the damped Gauss-    10291 INT Jacobian limit (default 400)
//                            Newton step, clipped to   10292 internal scaling (More's)
//                            the bounds; ends when the 10049 PTR residuals at x out (R, m)
//                            projected gradient or     10296 PTR Jacobian at x out (R, m*n)
//                            the step is small.        10294 PTR rank of the Jacobian out
//                                                            (LONG64 or LONG, 1)
//                                                      10299 PTR inverse of J'J out (R, n*n;
//                                                            the pseudo-inverse when rank
//                                                            deficient)
//
// The exports stop at once, reporting nothing, when the list's abort flag
// is set after an evaluation of a callback.
#include <gsl/gsl_blas.h>
#include <gsl/gsl_errno.h>
#include <gsl/gsl_min.h>
#include <gsl/gsl_multifit_nlinear.h>
#include <gsl/gsl_multimin.h>
#include <lapacke.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

#include "numlib_common.hpp"
#include "real_option.hpp"

using namespace jixnum;

namespace {

using Vec = std::vector<double>;

constexpr int64_t kNeedAGuessB = 8003;
constexpr int64_t kMinAtLower = 8004;
constexpr int64_t kMinAtUpper = 8005;
constexpr int64_t kStepTolerance = 8006;
constexpr int64_t kTooManyIterations = 8017;
constexpr int64_t kNMustBePositive = 8020;
constexpr int64_t kNoProgress = 8026;
constexpr int64_t kTooManyFcnEval = 8029;
constexpr int64_t kTooManyGradEval = 8030;
constexpr int64_t kNeedMGeN = 8056;
constexpr int64_t kIntervalTooSmall = 3061;
constexpr int64_t kTooManyJacobianEval = 8065;
constexpr int64_t kBoundsInconsistent = 8086;
constexpr int64_t kMaxVariables = 4096;

template <class R> constexpr double eps() { return std::numeric_limits<R>::epsilon(); }

// One R behind an option's address, or the default when the option is
// absent.
template <class R> double option_real(Args &a, const char *what) {
  const R *p = static_cast<const R *>(a.array(a.cursor(), real_code<R>(), 1, what));
  a.skip(1);
  return p ? static_cast<double>(*p) : 0.0;
}

double option_double(Args &a, const char *what) {
  const jixnum_word *w = a.word(a.cursor());
  a.skip(1);
  if (w && w->kind == JIXNUM_DBL) return w->v.d;
  a.fail(kMajorViolation, "The %s must be a double.", what);
  return 0;
}

// ---- one variable ----------------------------------------------------------

template <class R> struct Scalar {
  using Fn = R (*)(R);
  Fn f;
  const jixnum_list *list;
  int64_t evals = 0;
  bool aborted = false;
  double operator()(double x) {
    ++evals;
    const double v = static_cast<double>(f(static_cast<R>(x)));
    if (jixnum_abort_pending(list)) aborted = true;
    return v;
  }
};

template <class R> double gsl_scalar(double x, void *p) {
  auto *s = static_cast<Scalar<R> *>(p);
  if (s->aborted) return 0;
  return (*s)(x);
}

template <class R> jixnum_value fmin_plain(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 3, 3);
  const bool single = std::is_same_v<R, float>;
  Scalar<R> f{reinterpret_cast<typename Scalar<R>::Fn>(a.function(0)), list};
  const double lo = a.real(1, single), hi = a.real(2, single);
  double guess = 0.5 * (lo + hi), errabs = 0, errrel = 0;
  int64_t maxfcn = 0;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 10010: guess = option_double(a, "xguess"); break;
      case 10100: errabs = option_double(a, "absolute tolerance"); break;
      case 10101: errrel = option_double(a, "relative tolerance"); break;
      case 10103: maxfcn = a.integer(a.cursor()), a.skip(1); break;
      default: a.unknown_option(code);
    }
  }
  if (!a.ok() || !f.f) return jixnum_none();
  if (!(lo < hi)) {
    call.report_once(JIXNUM_ERR_TERMINAL, kIntervalTooSmall, "The interval [a, b] must have a < b.");
    return jixnum_none();
  }
  if (!(guess >= lo && guess <= hi)) {
    call.report_once(JIXNUM_ERR_TERMINAL, kNeedAGuessB, "The guess must lie in [a, b].");
    return jixnum_none();
  }
  if (!(errabs > 0)) errabs = std::sqrt(eps<R>());
  if (!(errrel > 0)) errrel = std::sqrt(eps<R>());
  if (maxfcn <= 0) maxfcn = 1000;
  auto result = [&](double x) { return single ? jixnum_flt(static_cast<float>(x)) : jixnum_dbl(x); };
  const double fa = f(lo), fb = f(hi);
  if (f.aborted) return jixnum_none();
  // a bracket: the guess, else the best of a scan of the interval
  double xm = guess, fm = f(guess);
  if (f.aborted) return jixnum_none();
  if (!(fm < fa && fm < fb)) {
    const int steps = 32;
    for (int i = 1; i < steps; ++i) {
      const double x = lo + (hi - lo) * i / steps, v = f(x);
      if (f.aborted) return jixnum_none();
      if (v < fm) xm = x, fm = v;
    }
  }
  if (!(fm < fa && fm < fb)) {
    const bool at_lo = fa <= fb;
    call.report_once(JIXNUM_ERR_WARNING, at_lo ? kMinAtLower : kMinAtUpper,
                     at_lo ? "The minimum is at the lower end of the interval."
                           : "The minimum is at the upper end of the interval.");
    return result(at_lo ? lo : hi);
  }
  gsl_error_handler_t *old = gsl_set_error_handler_off();
  gsl_min_fminimizer *s = gsl_min_fminimizer_alloc(gsl_min_fminimizer_brent);
  gsl_function fn{&gsl_scalar<R>, &f};
  double best = xm, width = hi - lo;
  int stalled = 0;
  if (gsl_min_fminimizer_set_with_values(s, &fn, xm, fm, lo, fa, hi, fb) == GSL_SUCCESS) {
    // a bracket that stops shrinking (values equal in the function's
    // precision) ends the search as well
    while (stalled < 20) {
      if (f.evals >= maxfcn) {
        call.report_once(JIXNUM_ERR_WARNING, kTooManyFcnEval, "The function evaluation limit was reached.");
        break;
      }
      gsl_min_fminimizer_iterate(s);
      if (f.aborted) break;
      best = gsl_min_fminimizer_x_minimum(s);
      const double l = gsl_min_fminimizer_x_lower(s), u = gsl_min_fminimizer_x_upper(s);
      if (gsl_min_test_interval(l, u, errabs, errrel) == GSL_SUCCESS) break;
      stalled = u - l < 0.99 * width ? 0 : stalled + 1;
      width = std::min(width, u - l);
    }
  }
  gsl_min_fminimizer_free(s);
  gsl_set_error_handler(old);
  if (f.aborted) return jixnum_none();
  return result(best);
}

template <class R> jixnum_value fmin_derivative(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 4, 4);
  const bool single = std::is_same_v<R, float>;
  Scalar<R> f{reinterpret_cast<typename Scalar<R>::Fn>(a.function(0)), list};
  Scalar<R> g{reinterpret_cast<typename Scalar<R>::Fn>(a.function(1)), list};
  const double lo = a.real(2, single), hi = a.real(3, single);
  double guess = 0.5 * (lo + hi), errabs = 0, gtol = 0;
  int64_t maxfcn = 0, fout_at = -1, gout_at = -1;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 10011: guess = option_double(a, "xguess"); break;
      case 10100: errabs = option_double(a, "absolute tolerance"); break;
      case 10108: gtol = option_double(a, "derivative tolerance"); break;
      case 10103: maxfcn = a.integer(a.cursor()), a.skip(1); break;
      case 10116: fout_at = a.cursor(), a.skip(1); break;
      case 10117: gout_at = a.cursor(), a.skip(1); break;
      default: a.unknown_option(code);
    }
  }
  // a null address: the value is not wanted
  auto wanted = [&](int64_t at) {
    const jixnum_word *w = at >= 0 ? a.word(at) : nullptr;
    return w && !(w->kind == JIXNUM_PTR && !w->v.p);
  };
  R *fout = a.ok() && wanted(fout_at) ? static_cast<R *>(a.array(fout_at, real_code<R>(), 1, "f out")) : nullptr;
  R *gout = a.ok() && wanted(gout_at) ? static_cast<R *>(a.array(gout_at, real_code<R>(), 1, "g out")) : nullptr;
  if (!a.ok() || !f.f || !g.f) return jixnum_none();
  if (!(lo < hi)) {
    call.report_once(JIXNUM_ERR_TERMINAL, kIntervalTooSmall, "The interval [a, b] must have a < b.");
    return jixnum_none();
  }
  if (!(guess >= lo && guess <= hi)) {
    call.report_once(JIXNUM_ERR_TERMINAL, kNeedAGuessB, "The guess must lie in [a, b].");
    return jixnum_none();
  }
  if (!(errabs > 0)) errabs = std::sqrt(eps<R>()) * std::max(1.0, std::fabs(hi - lo));
  if (!(gtol > 0)) gtol = std::sqrt(eps<R>());
  if (maxfcn <= 0) maxfcn = 1000;
  auto finish = [&](double x) -> jixnum_value {
    if (fout) *fout = static_cast<R>(f(x));
    if (gout) *gout = static_cast<R>(g(x));
    if (f.aborted || g.aborted) return jixnum_none();
    return single ? jixnum_flt(static_cast<float>(x)) : jixnum_dbl(x);
  };
  double l = lo, u = hi, gl = g(lo), gu = g(hi);
  if (g.aborted) return jixnum_none();
  // a bracket [l, u] with g(l) < 0 < g(u); a derivative 0 at an end is
  // looked past by a scan
  const int steps = 32;
  for (int i = 1; gl == 0 && i < steps; ++i) l = lo + (hi - lo) * i / steps, gl = g(l);
  for (int i = 1; gu == 0 && i < steps; ++i) u = hi - (hi - lo) * i / steps, gu = g(u);
  if (g.aborted) return jixnum_none();
  if (!(gl < 0)) {
    call.report_once(JIXNUM_ERR_WARNING, kMinAtLower, "The minimum is at the lower end of the interval.");
    return finish(lo);
  }
  if (!(gu > 0) || !(l < u)) {
    call.report_once(JIXNUM_ERR_WARNING, kMinAtUpper, "The minimum is at the upper end of the interval.");
    return finish(hi);
  }
  double x = std::clamp(guess, l, u);
  double gx = g(x);
  for (int it = 0; g.evals < maxfcn; ++it) {
    if (g.aborted) return jixnum_none();
    if (std::fabs(gx) <= gtol) break;
    if (gx < 0)
      l = x, gl = gx;
    else
      u = x, gu = gx;
    if (u - l <= errabs) break;
    // the secant through the bracket ends, bisection when it falls near
    // an end or the bracket shrank too little
    double next = u - gu * (u - l) / (gu - gl);
    const double width = u - l;
    if (!(next > l + 0.01 * width && next < u - 0.01 * width) || it % 3 == 2) next = 0.5 * (l + u);
    x = next;
    gx = g(x);
  }
  if (g.aborted) return jixnum_none();
  if (g.evals >= maxfcn && std::fabs(gx) > gtol && u - l > errabs)
    call.report_once(JIXNUM_ERR_WARNING, kTooManyFcnEval, "The evaluation limit was reached.");
  return finish(x);
}

// ---- several variables -----------------------------------------------------

template <class R> struct Multi {
  using Fn = R (*)(int64_t, R *);
  using Grad = void (*)(int64_t, R *, R *);
  Fn f;
  Grad g;
  const jixnum_list *list;
  int64_t n;
  Vec scale;  // x = y / scale
  double hstep;
  int64_t fevals = 0, gevals = 0;
  bool aborted = false;
  std::vector<R> xr, gr;
  double value_x(const double *x) {
    for (int64_t i = 0; i < n; ++i) xr[static_cast<size_t>(i)] = static_cast<R>(x[i]);
    ++fevals;
    const double v = static_cast<double>(f(n, xr.data()));
    if (jixnum_abort_pending(list)) aborted = true;
    return v;
  }
  // gradient in x
  void grad_x(const double *x, double *out) {
    if (g) {
      for (int64_t i = 0; i < n; ++i) xr[static_cast<size_t>(i)] = static_cast<R>(x[i]);
      ++gevals;
      g(n, xr.data(), gr.data());
      if (jixnum_abort_pending(list)) aborted = true;
      for (int64_t i = 0; i < n; ++i) out[i] = static_cast<double>(gr[static_cast<size_t>(i)]);
      return;
    }
    Vec xp(x, x + n);
    for (int64_t i = 0; i < n && !aborted; ++i) {
      const double h = hstep * std::max(std::fabs(x[i]), 1 / scale[static_cast<size_t>(i)]);
      const double keep = xp[static_cast<size_t>(i)];
      xp[static_cast<size_t>(i)] = keep + h;
      const double fp = value_x(xp.data());
      xp[static_cast<size_t>(i)] = keep - h;
      const double fm = value_x(xp.data());
      xp[static_cast<size_t>(i)] = keep;
      out[i] = (fp - fm) / (2 * h);
    }
  }
  void to_x(const gsl_vector *y, Vec &x) const {
    for (int64_t i = 0; i < n; ++i)
      x[static_cast<size_t>(i)] = gsl_vector_get(y, static_cast<size_t>(i)) / scale[static_cast<size_t>(i)];
  }
};

template <class R> double multi_f(const gsl_vector *y, void *p) {
  auto *m = static_cast<Multi<R> *>(p);
  if (m->aborted) return 0;
  Vec x(static_cast<size_t>(m->n));
  m->to_x(y, x);
  return m->value_x(x.data());
}

template <class R> void multi_df(const gsl_vector *y, void *p, gsl_vector *g) {
  auto *m = static_cast<Multi<R> *>(p);
  Vec x(static_cast<size_t>(m->n)), gx(static_cast<size_t>(m->n), 0.0);
  if (!m->aborted) {
    m->to_x(y, x);
    m->grad_x(x.data(), gx.data());
  }
  for (int64_t i = 0; i < m->n; ++i)
    gsl_vector_set(g, static_cast<size_t>(i), gx[static_cast<size_t>(i)] / m->scale[static_cast<size_t>(i)]);
}

template <class R> void multi_fdf(const gsl_vector *y, void *p, double *f, gsl_vector *g) {
  *f = multi_f<R>(y, p);
  multi_df<R>(y, p, g);
}

template <class R> jixnum_value fminv(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 2, 2);
  using M = Multi<R>;
  auto fn = reinterpret_cast<typename M::Fn>(a.function(0));
  const int64_t n = a.integer(1);
  int64_t x_at = -1, guess_at = -1, scale_at = -1, fout_at = -1;
  typename M::Grad grad = nullptr;
  double fscale = 1, gradtol = std::cbrt(eps<R>()), steptol = std::pow(eps<R>(), 2.0 / 3), maxstep = 0;
  int64_t digits = 0, maxitn = 100, maxfcn = 400, maxgrad = 400;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 10260: x_at = a.cursor(), a.skip(1); break;
      case 11025: guess_at = a.cursor(), a.skip(1); break;
      case 10105: grad = reinterpret_cast<typename M::Grad>(a.function(a.cursor())), a.skip(1); break;
      case 11029: scale_at = a.cursor(), a.skip(1); break;
      case 11026: fscale = option_real<R>(a, "fscale"); break;
      case 11028: gradtol = option_real<R>(a, "gradient tolerance"); break;
      case 11027: steptol = option_real<R>(a, "step tolerance"); break;
      case 10100: option_real<R>(a, "relative function tolerance"); break;
      case 10106: maxstep = option_real<R>(a, "maximum step"); break;
      case 10112: digits = a.integer(a.cursor()), a.skip(1); break;
      case 10113: maxitn = a.integer(a.cursor()), a.skip(1); break;
      case 10114: maxfcn = a.integer(a.cursor()), a.skip(1); break;
      case 10103: maxgrad = a.integer(a.cursor()), a.skip(1); break;
      case 10115: a.integer(a.cursor()), a.skip(1); break;
      case 10116: fout_at = a.cursor(), a.skip(1); break;
      default: a.unknown_option(code);
    }
  }
  if (!a.ok() || !fn) return jixnum_none();
  if (n < 1 || n > kMaxVariables) {
    call.report_once(JIXNUM_ERR_TERMINAL, kNMustBePositive, "The number of variables must lie in 1 to 4096.");
    return jixnum_none();
  }
  if (x_at < 0) {
    a.fail(kOptionalArgNull, "The solution needs option 10260.");
    return jixnum_none();
  }
  R *xout = static_cast<R *>(a.array(x_at, real_code<R>(), n, "the solution"));
  const R *guess = a.ok() && guess_at >= 0 ? static_cast<const R *>(a.array(guess_at, real_code<R>(), n, "xguess"))
                                           : nullptr;
  const R *xs = a.ok() && scale_at >= 0 ? static_cast<const R *>(a.array(scale_at, real_code<R>(), n, "xscale"))
                                        : nullptr;
  R *fout = a.ok() && fout_at >= 0 ? static_cast<R *>(a.array(fout_at, real_code<R>(), 1, "f out")) : nullptr;
  if (!a.ok()) return jixnum_none();
  if (!(fscale > 0) || !(gradtol > 0) || !(steptol > 0) || maxitn < 1 || maxfcn < 1 || maxgrad < 1) {
    a.fail(kInvalidOptionValue, "The scales, tolerances and limits must be positive.");
    return jixnum_none();
  }
  M m{fn,
      grad,
      list,
      n,
      Vec(static_cast<size_t>(n), 1.0),
      0,
      0,
      0,
      false,
      std::vector<R>(static_cast<size_t>(n)),
      std::vector<R>(static_cast<size_t>(n))};
  m.hstep = digits > 0 ? std::pow(10.0, -static_cast<double>(digits) / 3) : std::cbrt(eps<R>());
  if (xs)
    for (int64_t i = 0; i < n; ++i) {
      if (!(xs[i] > 0)) {
        a.fail(kInvalidOptionValue, "The scales must be positive.");
        return jixnum_none();
      }
      m.scale[static_cast<size_t>(i)] = xs[i];
    }
  Vec x(static_cast<size_t>(n), 0.0), g(static_cast<size_t>(n));
  if (guess)
    for (int64_t i = 0; i < n; ++i) x[static_cast<size_t>(i)] = guess[i];
  gsl_error_handler_t *old = gsl_set_error_handler_off();
  gsl_multimin_function_fdf fdf{&multi_f<R>, &multi_df<R>, &multi_fdf<R>, static_cast<size_t>(n), &m};
  gsl_multimin_fdfminimizer *s =
      gsl_multimin_fdfminimizer_alloc(gsl_multimin_fdfminimizer_vector_bfgs2, static_cast<size_t>(n));
  gsl_vector *y = gsl_vector_alloc(static_cast<size_t>(n));
  for (int64_t i = 0; i < n; ++i)
    gsl_vector_set(y, static_cast<size_t>(i), x[static_cast<size_t>(i)] * m.scale[static_cast<size_t>(i)]);
  double step = 0.1 * std::max(1.0, gsl_blas_dnrm2(y));
  if (maxstep > 0) step = std::min(step, maxstep);
  gsl_multimin_fdfminimizer_set(s, &fdf, y, step, 0.1);
  auto converged = [&](const gsl_vector *yy, double fv, const gsl_vector *gy) {
    double worst = 0;
    for (int64_t i = 0; i < n; ++i) {
      const double si = m.scale[static_cast<size_t>(i)], xi = gsl_vector_get(yy, static_cast<size_t>(i)) / si;
      const double gi = gsl_vector_get(gy, static_cast<size_t>(i)) * si;
      worst = std::max(worst, std::fabs(gi) * std::max(std::fabs(xi), 1 / si) / std::max(std::fabs(fv), fscale));
    }
    return worst <= gradtol;
  };
  bool done = converged(s->x, s->f, s->gradient), restarted = false;
  for (int64_t it = 0; !done && !m.aborted; ++it) {
    if (it >= maxitn) {
      call.report_once(JIXNUM_ERR_WARNING, kTooManyIterations, "The iteration limit was reached.");
      break;
    }
    if (m.fevals >= maxfcn) {
      call.report_once(JIXNUM_ERR_WARNING, kTooManyFcnEval, "The function evaluation limit was reached.");
      break;
    }
    if (grad && m.gevals >= maxgrad) {
      call.report_once(JIXNUM_ERR_WARNING, kTooManyGradEval, "The gradient evaluation limit was reached.");
      break;
    }
    const int status = gsl_multimin_fdfminimizer_iterate(s);
    if (m.aborted) break;
    done = converged(s->x, s->f, s->gradient);
    if (done) break;
    if (status != GSL_SUCCESS) {
      // once more from the current point with a fresh Hessian; then
      // accept a point that passes the default test
      if (!restarted) {
        restarted = true;
        gsl_multimin_fdfminimizer_restart(s);
        continue;
      }
      const double keep = gradtol;
      gradtol = std::max(gradtol, std::cbrt(eps<R>()));
      const bool loose = converged(s->x, s->f, s->gradient);
      gradtol = keep;
      if (!loose)
        call.report_once(JIXNUM_ERR_WARNING, kNoProgress,
                         "No further progress could be made; the point may not be a minimum.");
      break;
    }
    restarted = false;
    double dx = 0;
    for (int64_t i = 0; i < n; ++i) {
      const double si = m.scale[static_cast<size_t>(i)];
      const double xi = gsl_vector_get(s->x, static_cast<size_t>(i)) / si;
      dx = std::max(dx,
                    std::fabs(gsl_vector_get(s->dx, static_cast<size_t>(i)) / si) / std::max(std::fabs(xi), 1 / si));
    }
    if (dx <= steptol) {
      call.report_once(JIXNUM_ERR_WARNING, kStepTolerance, "The scaled step is below the step tolerance.");
      break;
    }
  }
  const bool aborted = m.aborted;
  if (!aborted) {
    for (int64_t i = 0; i < n; ++i)
      xout[i] = static_cast<R>(gsl_vector_get(s->x, static_cast<size_t>(i)) / m.scale[static_cast<size_t>(i)]);
    if (fout) *fout = static_cast<R>(s->f);
  }
  gsl_vector_free(y);
  gsl_multimin_fdfminimizer_free(s);
  gsl_set_error_handler(old);
  return jixnum_none();
}

// ---- nonlinear least squares ---------------------------------------------

template <class R> struct Residuals {
  using Fn = void (*)(int64_t, int64_t, R *, R *);
  Fn f, jac;
  const jixnum_list *list;
  int64_t m, n;
  Vec scale;
  double hstep;
  int64_t fevals = 0, jevals = 0;
  bool aborted = false;
  std::vector<R> xr, fr, jr;
  void residuals(const double *x, double *out) {
    for (int64_t j = 0; j < n; ++j) xr[static_cast<size_t>(j)] = static_cast<R>(x[j]);
    ++fevals;
    f(m, n, xr.data(), fr.data());
    if (jixnum_abort_pending(list)) aborted = true;
    for (int64_t i = 0; i < m; ++i) out[i] = aborted ? 0.0 : static_cast<double>(fr[static_cast<size_t>(i)]);
  }
  // J (m x n, row order)
  void jacobian(const double *x, const double *r, double *J) {
    ++jevals;
    if (jac) {
      for (int64_t j = 0; j < n; ++j) xr[static_cast<size_t>(j)] = static_cast<R>(x[j]);
      jac(m, n, xr.data(), jr.data());
      if (jixnum_abort_pending(list)) aborted = true;
      for (int64_t k = 0; k < m * n; ++k) J[k] = aborted ? 0.0 : static_cast<double>(jr[static_cast<size_t>(k)]);
      return;
    }
    Vec xp(x, x + n), rp(static_cast<size_t>(m));
    for (int64_t j = 0; j < n && !aborted; ++j) {
      const double h = hstep * std::max(std::fabs(x[j]), 1 / scale[static_cast<size_t>(j)]);
      xp[static_cast<size_t>(j)] = x[j] + h;
      residuals(xp.data(), rp.data());
      xp[static_cast<size_t>(j)] = x[j];
      const double hh = static_cast<double>(static_cast<R>(x[j] + h)) - static_cast<double>(static_cast<R>(x[j]));
      for (int64_t i = 0; i < m; ++i) J[i * n + j] = (rp[static_cast<size_t>(i)] - r[i]) / (hh != 0 ? hh : h);
    }
  }
};

template <class R> int nl_f(const gsl_vector *x, void *p, gsl_vector *f) {
  auto *r = static_cast<Residuals<R> *>(p);
  if (r->aborted) return GSL_EBADFUNC;
  Vec xv(static_cast<size_t>(r->n)), out(static_cast<size_t>(r->m));
  for (int64_t j = 0; j < r->n; ++j) xv[static_cast<size_t>(j)] = gsl_vector_get(x, static_cast<size_t>(j));
  r->residuals(xv.data(), out.data());
  for (int64_t i = 0; i < r->m; ++i) gsl_vector_set(f, static_cast<size_t>(i), out[static_cast<size_t>(i)]);
  return r->aborted ? GSL_EBADFUNC : GSL_SUCCESS;
}

template <class R> int nl_df(const gsl_vector *x, void *p, gsl_matrix *J) {
  auto *r = static_cast<Residuals<R> *>(p);
  if (r->aborted) return GSL_EBADFUNC;
  Vec xv(static_cast<size_t>(r->n)), f0(static_cast<size_t>(r->m)), Jv(static_cast<size_t>(r->m * r->n));
  for (int64_t j = 0; j < r->n; ++j) xv[static_cast<size_t>(j)] = gsl_vector_get(x, static_cast<size_t>(j));
  if (!r->jac) r->residuals(xv.data(), f0.data());
  r->jacobian(xv.data(), f0.data(), Jv.data());
  for (int64_t i = 0; i < r->m; ++i)
    for (int64_t j = 0; j < r->n; ++j)
      gsl_matrix_set(J, static_cast<size_t>(i), static_cast<size_t>(j), Jv[static_cast<size_t>(i * r->n + j)]);
  return r->aborted ? GSL_EBADFUNC : GSL_SUCCESS;
}

double half_norm2(const Vec &r) {
  double s = 0;
  for (double v : r) s += v * v;
  return 0.5 * s;
}

template <class R> jixnum_value nlinlsq(const jixnum_list *list, const char *routine, bool bounded) {
  ExportCall call(routine);
  Args a(list, routine, bounded ? 6 : 3, bounded ? 6 : 3);
  using F = Residuals<R>;
  auto fn = reinterpret_cast<typename F::Fn>(a.function(0));
  const int64_t m = a.integer(1), n = a.integer(2);
  if (bounded) a.integer(3);
  int64_t x_at = -1, guess_at = -1, scale_at = -1, fvec_at = -1, fjac_at = -1, rank_at = -1, jtj_at = -1;
  typename F::Fn jac = nullptr;
  double gradtol = std::cbrt(eps<R>()), steptol = std::pow(eps<R>(), 2.0 / 3);
  double reltol = std::max(1e-10, std::pow(eps<R>(), 2.0 / 3)), abstol = 0, ranktol = 0;
  int64_t digits = 0, maxitn = 100, maxfcn = 400, maxjac = 400;
  bool more_scale = false;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 10260: x_at = a.cursor(), a.skip(1); break;
      case 11029: guess_at = a.cursor(), a.skip(1); break;
      case 10118: jac = reinterpret_cast<typename F::Fn>(a.function(a.cursor())), a.skip(1); break;
      case 11033: scale_at = a.cursor(), a.skip(1); break;
      case 11026: a.skip(1); break;
      case 11028: gradtol = option_real<R>(a, "gradient tolerance"); break;
      case 11027: steptol = option_real<R>(a, "step tolerance"); break;
      case 10100: reltol = option_real<R>(a, "relative function tolerance"); break;
      case 11003: abstol = option_real<R>(a, "absolute function tolerance"); break;
      case 11034: option_real<R>(a, "maximum step"); break;
      case 10107: option_real<R>(a, "trust radius"); break;
      case 10106: ranktol = option_real<R>(a, "rank tolerance"); break;
      case 10112: digits = a.integer(a.cursor()), a.skip(1); break;
      case 10113: maxitn = a.integer(a.cursor()), a.skip(1); break;
      case 10103: maxfcn = a.integer(a.cursor()), a.skip(1); break;
      case 10291: maxjac = a.integer(a.cursor()), a.skip(1); break;
      case 10292: more_scale = true; break;
      case 10049: fvec_at = a.cursor(), a.skip(1); break;
      case 10296: fjac_at = a.cursor(), a.skip(1); break;
      case 10294: rank_at = a.cursor(), a.skip(1); break;
      case 10299: jtj_at = a.cursor(), a.skip(1); break;
      default: a.unknown_option(code);
    }
  }
  if (!a.ok() || !fn) return jixnum_none();
  if (n < 1 || n > kMaxVariables) {
    call.report_once(JIXNUM_ERR_TERMINAL, kNMustBePositive, "The number of variables must lie in 1 to 4096.");
    return jixnum_none();
  }
  if (m < n || m > kMaxVariables * 64) {
    call.report_once(JIXNUM_ERR_TERMINAL, kNeedMGeN, "There must be at least as many residuals as variables.");
    return jixnum_none();
  }
  if (x_at < 0) {
    a.fail(kOptionalArgNull, "The solution needs option 10260.");
    return jixnum_none();
  }
  R *xout = static_cast<R *>(a.array(x_at, real_code<R>(), n, "the solution"));
  const R *guess = a.ok() && guess_at >= 0 ? static_cast<const R *>(a.array(guess_at, real_code<R>(), n, "xguess"))
                                           : nullptr;
  const R *xs = a.ok() && scale_at >= 0 ? static_cast<const R *>(a.array(scale_at, real_code<R>(), n, "xscale"))
                                        : nullptr;
  const R *xlb = a.ok() && bounded ? static_cast<const R *>(a.array(4, real_code<R>(), n, "xlb")) : nullptr;
  const R *xub = a.ok() && bounded ? static_cast<const R *>(a.array(5, real_code<R>(), n, "xub")) : nullptr;
  R *fvec = a.ok() && fvec_at >= 0 ? static_cast<R *>(a.array(fvec_at, real_code<R>(), m, "the residuals"))
                                   : nullptr;
  R *fjac = a.ok() && fjac_at >= 0 ? static_cast<R *>(a.array(fjac_at, real_code<R>(), m * n, "the Jacobian"))
                                   : nullptr;
  R *jtj = a.ok() && jtj_at >= 0 ? static_cast<R *>(a.array(jtj_at, real_code<R>(), n * n, "the inverse of J'J"))
                                 : nullptr;
  const jixnum_word *rank_word = a.ok() && rank_at >= 0 ? a.word(rank_at) : nullptr;
  if (rank_word && (rank_word->kind != JIXNUM_PTR || !rank_word->v.p || rank_word->count < 1 ||
                    (rank_word->type != JIXNUM_T_LONG64 && rank_word->type != JIXNUM_T_LONG)))
    a.fail(kLengthOfVectors, "The rank must go to a LONG64 or LONG element.");
  if (!a.ok()) return jixnum_none();
  if (maxitn < 1 || maxfcn < 1 || maxjac < 1 || !(gradtol > 0) || !(steptol > 0)) {
    a.fail(kInvalidOptionValue, "The tolerances and limits must be positive.");
    return jixnum_none();
  }
  F r{fn,
      jac,
      list,
      m,
      n,
      Vec(static_cast<size_t>(n), 1.0),
      0,
      0,
      0,
      false,
      std::vector<R>(static_cast<size_t>(n)),
      std::vector<R>(static_cast<size_t>(m)),
      std::vector<R>(static_cast<size_t>(m * n))};
  r.hstep = digits > 0 ? std::pow(10.0, -static_cast<double>(digits) / 2) : std::sqrt(eps<R>());
  if (xs)
    for (int64_t j = 0; j < n; ++j) {
      if (!(xs[j] > 0)) {
        a.fail(kInvalidOptionValue, "The scales must be positive.");
        return jixnum_none();
      }
      r.scale[static_cast<size_t>(j)] = xs[j];
    }
  Vec x(static_cast<size_t>(n), 0.0), lb(static_cast<size_t>(n), -HUGE_VAL), ub(static_cast<size_t>(n), HUGE_VAL);
  if (guess)
    for (int64_t j = 0; j < n; ++j) x[static_cast<size_t>(j)] = guess[j];
  if (bounded) {
    for (int64_t j = 0; j < n; ++j) {
      lb[static_cast<size_t>(j)] = xlb[j], ub[static_cast<size_t>(j)] = xub[j];
      if (!(xlb[j] <= xub[j])) {
        call.report_once(JIXNUM_ERR_TERMINAL, kBoundsInconsistent,
                         "Each lower bound must be at most its upper bound.");
        return jixnum_none();
      }
      x[static_cast<size_t>(j)] =
          std::clamp(x[static_cast<size_t>(j)], lb[static_cast<size_t>(j)], ub[static_cast<size_t>(j)]);
    }
  }
  auto limits = [&]() {
    if (r.fevals >= maxfcn) {
      call.report_once(JIXNUM_ERR_WARNING, kTooManyFcnEval, "The function evaluation limit was reached.");
      return true;
    }
    if (r.jevals >= maxjac) {
      call.report_once(JIXNUM_ERR_WARNING, kTooManyJacobianEval, "The Jacobian evaluation limit was reached.");
      return true;
    }
    return false;
  };
  Vec res(static_cast<size_t>(m)), J(static_cast<size_t>(m * n));
  if (!bounded) {
    gsl_error_handler_t *old = gsl_set_error_handler_off();
    gsl_multifit_nlinear_parameters p = gsl_multifit_nlinear_default_parameters();
    p.trs = gsl_multifit_nlinear_trs_lm;
    p.scale = more_scale ? gsl_multifit_nlinear_scale_more : gsl_multifit_nlinear_scale_levenberg;
    gsl_multifit_nlinear_workspace *w =
        gsl_multifit_nlinear_alloc(gsl_multifit_nlinear_trust, &p, static_cast<size_t>(m), static_cast<size_t>(n));
    gsl_multifit_nlinear_fdf fdf{};
    fdf.f = &nl_f<R>;
    fdf.df = &nl_df<R>;
    fdf.fvv = nullptr;
    fdf.n = static_cast<size_t>(m);
    fdf.p = static_cast<size_t>(n);
    fdf.params = &r;
    gsl_vector_view xv = gsl_vector_view_array(x.data(), static_cast<size_t>(n));
    gsl_multifit_nlinear_init(&xv.vector, &fdf, w);
    for (int64_t it = 0; !r.aborted; ++it) {
      if (it >= maxitn) {
        call.report_once(JIXNUM_ERR_WARNING, kTooManyIterations, "The iteration limit was reached.");
        break;
      }
      if (limits()) break;
      const int status = gsl_multifit_nlinear_iterate(w);
      if (r.aborted) break;
      int info = 0;
      if (gsl_multifit_nlinear_test(steptol, gradtol, reltol, &info, w) == GSL_SUCCESS) break;
      const gsl_vector *fv = gsl_multifit_nlinear_residual(w);
      double s = 0;
      for (int64_t i = 0; i < m; ++i)
        s += gsl_vector_get(fv, static_cast<size_t>(i)) * gsl_vector_get(fv, static_cast<size_t>(i));
      if (abstol > 0 && 0.5 * s <= abstol) break;
      if (status == GSL_ENOPROG) break;
      if (status != GSL_SUCCESS) {
        call.report_once(JIXNUM_ERR_WARNING, kNoProgress, "No further progress could be made.");
        break;
      }
    }
    const gsl_vector *xb = gsl_multifit_nlinear_position(w);
    for (int64_t j = 0; j < n; ++j) x[static_cast<size_t>(j)] = gsl_vector_get(xb, static_cast<size_t>(j));
    gsl_multifit_nlinear_free(w);
    gsl_set_error_handler(old);
  } else {
    // projected Levenberg-Marquardt
    r.residuals(x.data(), res.data());
    double cost = half_norm2(res), mu = -1;
    for (int64_t it = 0; !r.aborted; ++it) {
      if (it >= maxitn) {
        call.report_once(JIXNUM_ERR_WARNING, kTooManyIterations, "The iteration limit was reached.");
        break;
      }
      if (limits()) break;
      r.jacobian(x.data(), res.data(), J.data());
      if (r.aborted) break;
      Vec g(static_cast<size_t>(n), 0.0);
      for (int64_t i = 0; i < m; ++i)
        for (int64_t j = 0; j < n; ++j)
          g[static_cast<size_t>(j)] += J[static_cast<size_t>(i * n + j)] * res[static_cast<size_t>(i)];
      // the free variables: not held at a bound by the gradient
      std::vector<int64_t> free;
      double pg = 0;
      for (int64_t j = 0; j < n; ++j) {
        const size_t jj = static_cast<size_t>(j);
        const bool held = (x[jj] <= lb[jj] && g[jj] > 0) || (x[jj] >= ub[jj] && g[jj] < 0);
        if (!held)
          free.push_back(j), pg = std::max(pg, std::fabs(g[jj]) * std::max(std::fabs(x[jj]), 1 / r.scale[jj]));
      }
      if (free.empty() || pg / std::max(2 * cost, 1e-300) <= gradtol || pg == 0) break;
      const size_t nf = free.size();
      Vec A(nf * nf, 0.0), b(nf);
      for (size_t p = 0; p < nf; ++p) {
        b[p] = -g[static_cast<size_t>(free[p])];
        for (size_t q = 0; q < nf; ++q) {
          double s = 0;
          for (int64_t i = 0; i < m; ++i)
            s += J[static_cast<size_t>(i * n + free[p])] * J[static_cast<size_t>(i * n + free[q])];
          A[p * nf + q] = s;
        }
      }
      if (mu < 0) {
        double dmax = 0;
        for (size_t p = 0; p < nf; ++p) dmax = std::max(dmax, A[p * nf + p]);
        mu = 1e-3 * std::max(dmax, 1e-12);
      }
      bool accepted = false, small_step = false;
      for (int tries = 0; tries < 40 && !r.aborted; ++tries) {
        Vec Am = A, bm = b;
        for (size_t p = 0; p < nf; ++p) Am[p * nf + p] += mu * std::max(A[p * nf + p], 1e-12);
        std::vector<lapack_int> piv(nf);
        if (LAPACKE_dgesv(LAPACK_ROW_MAJOR, static_cast<lapack_int>(nf), 1, Am.data(), static_cast<lapack_int>(nf),
                          piv.data(), bm.data(), 1) != 0) {
          mu *= 4;
          continue;
        }
        Vec xt = x;
        double step = 0;
        for (size_t p = 0; p < nf; ++p) {
          const size_t j = static_cast<size_t>(free[p]);
          xt[j] = std::clamp(x[j] + bm[p], lb[j], ub[j]);
          step = std::max(step, std::fabs(xt[j] - x[j]) / std::max(std::fabs(x[j]), 1 / r.scale[j]));
        }
        if (step <= steptol) {
          small_step = true;
          break;
        }
        Vec rt(static_cast<size_t>(m));
        r.residuals(xt.data(), rt.data());
        if (r.aborted) break;
        const double ct = half_norm2(rt);
        if (ct < cost) {
          const bool tiny = cost - ct <= reltol * cost;
          x = xt, res = rt, cost = ct, mu = std::max(mu / 3, 1e-20);
          accepted = true;
          small_step = tiny;
          break;
        }
        mu *= 2;
        if (limits()) break;
      }
      if (!accepted || small_step || (abstol > 0 && cost <= abstol)) break;
    }
  }
  if (r.aborted) return jixnum_none();
  for (int64_t j = 0; j < n; ++j) xout[j] = static_cast<R>(x[static_cast<size_t>(j)]);
  if (fvec || fjac || jtj || rank_word) {
    r.residuals(x.data(), res.data());
    if (fjac || jtj || rank_word) r.jacobian(x.data(), res.data(), J.data());
    if (r.aborted) return jixnum_none();
    if (fvec)
      for (int64_t i = 0; i < m; ++i) fvec[i] = static_cast<R>(res[static_cast<size_t>(i)]);
    if (fjac)
      for (int64_t k = 0; k < m * n; ++k) fjac[k] = static_cast<R>(J[static_cast<size_t>(k)]);
    if (jtj || rank_word) {
      // the SVD of J: rank and (J'J)^+ = V S^-2 V'
      Vec Jc = J, s(static_cast<size_t>(n)), U(1), VT(static_cast<size_t>(n * n)), superb(static_cast<size_t>(n));
      LAPACKE_dgesvd(LAPACK_ROW_MAJOR, 'N', 'A', static_cast<lapack_int>(m), static_cast<lapack_int>(n), Jc.data(),
                     static_cast<lapack_int>(n), s.data(), U.data(), 1, VT.data(), static_cast<lapack_int>(n),
                     superb.data());
      const double tol = ranktol > 0 ? ranktol * s[0] : std::sqrt(eps<R>()) * s[0];
      int64_t rank = 0;
      for (double v : s)
        if (v > tol) ++rank;
      if (rank_word) {
        if (rank_word->type == JIXNUM_T_LONG64)
          *static_cast<int64_t *>(rank_word->v.p) = rank;
        else
          *static_cast<int32_t *>(rank_word->v.p) = static_cast<int32_t>(rank);
      }
      if (jtj)
        for (int64_t p = 0; p < n; ++p)
          for (int64_t q = 0; q < n; ++q) {
            double v = 0;
            for (int64_t k = 0; k < rank; ++k)
              v += VT[static_cast<size_t>(k * n + p)] * VT[static_cast<size_t>(k * n + q)] /
                   (s[static_cast<size_t>(k)] * s[static_cast<size_t>(k)]);
            jtj[p * n + q] = static_cast<R>(v);
          }
    }
  }
  return jixnum_none();
}

}  // namespace

extern "C" jixnum_value imsl_20142(const jixnum_list *l) { return fmin_plain<float>(l, "imsl_20142"); }
extern "C" jixnum_value imsl_20143(const jixnum_list *l) { return fmin_plain<double>(l, "imsl_20143"); }
extern "C" jixnum_value imsl_20144(const jixnum_list *l) { return fmin_derivative<float>(l, "imsl_20144"); }
extern "C" jixnum_value imsl_20145(const jixnum_list *l) { return fmin_derivative<double>(l, "imsl_20145"); }
extern "C" jixnum_value imsl_20146(const jixnum_list *l) { return fminv<float>(l, "imsl_20146"); }
extern "C" jixnum_value imsl_20147(const jixnum_list *l) { return fminv<double>(l, "imsl_20147"); }
extern "C" jixnum_value imsl_20148(const jixnum_list *l) { return nlinlsq<float>(l, "imsl_20148", false); }
extern "C" jixnum_value imsl_20149(const jixnum_list *l) { return nlinlsq<double>(l, "imsl_20149", false); }
extern "C" jixnum_value imsl_20417(const jixnum_list *l) { return nlinlsq<float>(l, "imsl_20417", true); }
extern "C" jixnum_value imsl_20418(const jixnum_list *l) { return nlinlsq<double>(l, "imsl_20418", true); }
