// Nonlinear regression of a user model (least squares, and least squares
// under bounds and linear constraints) and parametric survival models with
// censoring, fitted by maximum likelihood, and their evaluation from the
// model record.
//
// R is FLOAT in the single exports and DOUBLE in the double ones; all
// arithmetic is in double. Matrices are in row order; integer arrays are
// LONG unless said otherwise. The model is a callback of the module:
//   R f(INT n, R *x, INT M, R *theta)    f at one observation's n values
//   void d(INT n, R *x, INT M, R *theta, R *g)   its M derivatives in theta
// The exports stop at once, reporting nothing, when the list's abort flag
// is set after an evaluation of a callback.
//
//   export                   fixed words               options
//   imsls_20120, 20121       FUN f, INT M (1 to 4096,  14280 PTR theta out (R, M; required)
//   (least squares)          else fatal 11091), INT    15000 PTR the start (R, M; default 0)
//                            nobs (>= M, else fatal    15010 PTR the scales of theta (R, M; > 0,
//                            11258), INT n (>= 0),           default 1): difference steps and
//                            PTR x (R, nobs*n, row i         the step test
//                            observation i), PTR y     12030 INT good digits of f (> 0: difference
//                            (R, nobs)                       steps 10^(-digits/2), else
//                            -> NONE: min sum (y_i -         sqrt(eps))
//                            f(x_i, theta))^2 by the   12970 INT iteration limit (default 100;
//                            trust-region Levenberg-         reached: warning 11200)
//                            Marquardt method (GSL     13000 INT function limit, in sweeps over
//                            multifit_nlinear); ends         the data (default 400; warning 20135)
//                            on the step, gradient or  13060 INT Jacobian limit (default 400;
//                            function tests, or when         warning 20120)
//                            the sum of squares is at  20009 PTR gradient tolerance (R, 1; default
//                            most the absolute               eps^(2/3))
//                            tolerance; no progress    20010 PTR step tolerance (R, 1; default
//                            before the tests hold:          eps^(2/3))
//                            warning 20119. The        20011 PTR relative function tolerance (R, 1;
//                            statistics are those at         default max(1e-10, eps^(2/3)))
//                            the final theta; J is     20012 PTR absolute function tolerance (R, 1;
//                            df/dtheta (nobs x M), its       default 0)
//                            rank by the SVD with the  13075 PTR maximum step (R, 1; accepted)
//                            relative tolerance        20014 PTR initial trust radius (R, 1;
//                            sqrt(eps).                      accepted)
//                                                      12520 FUN d, the derivatives; without it
//                                                            forward differences of f
//                                                      15050 PTR predicted f(x_i, theta) out (R, nobs)
//                                                      14220 PTR residuals y - f out (R, nobs)
//                                                      16080 PTR the residual sum of squares out
//                                                            (R, 1)
//                                                      14640 PTR the degrees of freedom nobs - rank
//                                                            out (R, 1)
//                                                      11185 PTR the covariance of theta out (R,
//                                                            M*M): SSE/df times (J'J)^+ (NaN
//                                                            when df is 0)
//                                                      16070 PTR (J'J)^+ out (R, M*M)
//                                                      16069 PTR J out (R, nobs*M)
//   imsls_20358, 20359       the same fixed words      14280 PTR theta out (R, M; required)
//   (least squares under     -> NONE: min sum c_i w_i  15000 PTR the start (R, M; default 0; moved
//   bounds and linear        (y_i - f(x_i, theta))^2         into the bounds)
//   constraints)             by sequential quadratic   15400 PTR weights w (R, nobs; >= 0, else
//                            programming (NLopt              fatal 20222)
//                            SLSQP); the gradient from 11790 PTR frequencies c (R, nobs; >= 0,
//                            d, else forward                 else fatal 20439)
//                            differences of f. The     20470 PTR relative function tolerance (R, 1;
//                            evaluation limit: warning       default 1e-12, single 1e-6)
//                            20135; no progress: 20119 20480 PTR absolute function tolerance (R, 1;
//                            (warnings, theta written);      default 0)
//                            a failure of the method   20491 PTR relative step tolerance (R, 1;
//                            or constraints violated         default 1e-10, single 1e-5)
//                            by more than 1e-6 (single 20500 PTR the relative difference step (R,
//                            1e-3) relative at the end:      1; default sqrt(eps))
//                            fatal 11247.              13060 INT evaluation limit (default 1000)
//                                                      12520 FUN d, the derivatives
//                                                      20540 INT type, INT nb, PTR lb, PTR ub: the
//                                                            first nb (1..M, else fatal 12009)
//                                                            parameters bounded: type 0 lb_i <=
//                                                            theta_i <= ub_i (R, nb each), 1
//                                                            theta_i >= 0, 2 theta_i <= 0, 3
//                                                            lb[0] <= theta_i <= ub[0] (R, 1
//                                                            each); lb > ub: fatal 20513
//                                                      20520 PTR A (R, ncon*M), PTR b (R, ncon),
//                                                            PTR counts (LONG, 2: ncon, meq): the
//                                                            first meq rows A theta = b, the
//                                                            others A theta >= b
//                                                      14220 PTR residuals out, 16080 PTR the
//                                                            weighted sum of squares out, 14640
//                                                            PTR sum c_i - M out (as above)
//   imsls_20251, 20252       INT nobs (>= 1), INT nc   15470 INT the column of the time t (the
//   (survival model fit)     class variables, INT nv         lower end of an interval; required)
//                            continuous variables,     20680 INT the censoring-code column, INT the
//                            INT model (0..8, else           column of an interval's upper end,
//                            fatal 12009), PTR x (R,         INT the frequency column (-1: none;
//                            nobs rows of ncol)              codes 0 without a code column)
//                            -> INT K, the estimated   20170 INT ncol (default the length of x over
//                            parameters: the           nobs)
//                            coefficients of the       20210 INT nc + nv, PTR the columns of the
//                            design (the intercept           class then continuous variables
//                            unless 13350, for each          (LONG; default 0 .. nc + nv - 1)
//                            class variable indicators 20120 INT the offset column (added to eta)
//                            of every class but the    13350 no intercept
//                            lowest, the continuous    11380 PTR the start (R, K with the extra
//                            variables), then the            parameter, > 0)
//                            model's extra parameter   20150 INT nonzero: the extra parameter is
//                            s (not for model 0).            held at its start (default 1) and not
//                            With eta = z'beta:              counted in K
//                            0 exponential: hazard     12970 INT iteration limit (default 30;
//                              exp(eta)                      warning 11200)
//                            1 linear hazard: hazard   20130 INT step halvings per iteration
//                              exp(eta) + s t                (default 20; warning 11201)
//                            2 log-normal, 4 log-      20240 PTR the convergence tolerance (R, 1;
//                              logistic, 6 log-extreme-      default 1e-9, single 1e-5), PTR the
//                              value: log T = eta + s W      largest step (R, 1; default 10)
//                            3 normal, 5 logistic, 7   20230 INT accepted
//                              extreme-value: T = eta  20200 INT room, PTR the class counts out
//                              + s W                         (LONG, nc), PTR the class values out
//                            8 Weibull: cumulative           (R, nc*room; NaN after the last)
//                              hazard exp(eta) t^s     20330 PTR the estimates out (R, K*4:
//                            W standard normal,              estimate, standard error, z, p)
//                            logistic or smallest      20260 PTR their covariance out (R, K*K;
//                            extreme value (S(w) =           NaN with warning 11217 when the
//                            exp(-e^w)). Codes: 0            information is singular)
//                            failure at t, 1 right-    20300 PTR the log-likelihood out (R, 1)
//                            censored (T > t), 2 left- 20290 PTR the means of the design columns
//                            censored (T <= t), 3            out (R, K without s)
//                            interval (t < T <= upper) 13130 PTR the gradient out (R, K; in log s)
//                            (others: fatal 20440;     12690 PTR case statistics out (R, nobs*4:
//                            upper <= t: fatal 20442;        eta, S(t), the hazard at t,
//                            negative frequency: fatal       -log S(t); NaN for rows left out)
//                            20439). Rows with a NaN   20370 PTR the iterations out (LONG, 1)
//                            they use, and rows with   20400 PTR the rows left out (LONG, 1)
//                            t <= 0 in the models of   20682 PTR the rows used out (LONG, nobs; 1
//                            positive time, are left         or 0), PTR the frequencies of the
//                            out. Newton-Raphson in          four codes out (R, 4)
//                            (beta, log s) with step   20684 PTR the address of a pointer that
//                            halving (LAPACK Cholesky        receives the model record (freed by
//                            on the information, with        imsls_free_allocated_memory)
//                            damping when it is not
//                            positive definite).
//   imsls_20368, 20369       PTR the record, INT n,    14280 PTR survival probabilities out (R,
//   (survival evaluation)    PTR x (R, n rows of the         n*npt: row r at t0 + j*delta in
//                            fit's columns), R t0,           element r*npt + j)
//                            INT npt (>= 1), R delta   20686 PTR hazards out (R, n*npt)
//                            -> NONE. A row with a class value the fit did not see or a NaN
//                            gives NaN; t <= 0 in a model of positive time gives S = 1 and the
//                            hazard at 0+ (exp(eta) for models 0 and 1, else 0).
#include <gsl/gsl_errno.h>
#include <gsl/gsl_multifit_nlinear.h>
#include <gsl/gsl_sf_erf.h>
#include <lapacke.h>
#include <nlopt.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>
#include <vector>

#include "numlib_common.hpp"
#include "real_option.hpp"

using namespace jixnum;

namespace {

using Vec = std::vector<double>;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr int64_t kNoParameters = 11091, kTooFewObservations = 11258, kNobsLessThanOne = 11002;
constexpr int64_t kTooManyIterations = 11200, kTooManyHalvings = 11201, kHessianNotPD = 11217;
constexpr int64_t kNoConvergence = 11247, kArgOutOfRange = 12009, kLittleChange = 20119;
constexpr int64_t kTooManyJacobians = 20120, kTooManyFunctions = 20135, kNegativeWeight = 20222;
constexpr int64_t kNegativeFrequency = 20439, kBadCensoring = 20440, kBadUpper = 20442, kBadBounds = 20513;
constexpr int64_t kOutOfMemory = 200, kMaxParameters = 4096, kMaxCount = int64_t(1) << 31;

template <class R> constexpr double eps() { return std::numeric_limits<R>::epsilon(); }

size_t sz(int64_t v) { return static_cast<size_t>(v); }

// One R behind an option's address (the cursor moved past it).
template <class R> double option_scalar(Args &a, const char *what) {
  const R *p = option_array<R>(a, 1, what);
  return p ? static_cast<double>(*p) : kNaN;
}

// The array of an option recorded at word index `at` (null when absent).
template <class R> R *array_at(Args &a, int64_t at, int64_t need, const char *what, int32_t type = real_code<R>()) {
  return at >= 0 && a.ok() ? static_cast<R *>(a.array(at, type, need, what)) : nullptr;
}

template <class R, class T> void put(R *out, const T &values) {
  if (out)
    for (size_t i = 0; i < values.size(); ++i) out[i] = static_cast<R>(values[i]);
}

// The SVD of J (m x n): its rank at the relative tolerance and (J'J)^+.
int64_t pseudo_inverse(const Vec &J, int64_t m, int64_t n, double rtol, Vec &inv) {
  Vec Jc = J, s(sz(n)), U(1), VT(sz(n * n)), superb(sz(n));
  inv.assign(sz(n * n), 0.0);
  if (LAPACKE_dgesvd(LAPACK_ROW_MAJOR, 'N', 'A', static_cast<lapack_int>(m), static_cast<lapack_int>(n), Jc.data(),
                     static_cast<lapack_int>(n), s.data(), U.data(), 1, VT.data(), static_cast<lapack_int>(n),
                     superb.data()) != 0)
    return 0;
  const double tol = rtol * (n > 0 ? s[0] : 0);
  int64_t rank = 0;
  for (int64_t k = 0; k < std::min(m, n); ++k)
    if (s[sz(k)] > tol) ++rank;
  for (int64_t p = 0; p < n; ++p)
    for (int64_t q = 0; q < n; ++q) {
      double v = 0;
      for (int64_t k = 0; k < rank; ++k) v += VT[sz(k * n + p)] * VT[sz(k * n + q)] / (s[sz(k)] * s[sz(k)]);
      inv[sz(p * n + q)] = v;
    }
  return rank;
}

// ---- the user model --------------------------------------------------------

template <class R> struct Model {
  using F = R (*)(int64_t, R *, int64_t, R *);
  using D = void (*)(int64_t, R *, int64_t, R *, R *);
  F f = nullptr;
  D d = nullptr;
  const jixnum_list *list = nullptr;
  int64_t M = 0, nobs = 0, n = 0;
  const R *x = nullptr;
  const R *y = nullptr;
  double hstep = 0;
  Vec scale;
  int64_t sweeps = 0, jacobians = 0;
  bool aborted = false;
  std::vector<R> xr, th, gr;
  // the buffers of the evaluations, made before the solvers call back (a
  // callback under a C frame allocates nothing)
  Vec tp, fbuf, Jbuf;

  void setup() {
    scale.assign(sz(M), 1.0);
    xr.assign(sz(std::max<int64_t>(n, 1)), R(0));
    th.assign(sz(M), R(0));
    gr.assign(sz(M), R(0));
    tp.assign(sz(M), 0.0);
    fbuf.assign(sz(nobs), 0.0);
    Jbuf.assign(sz(nobs * M), 0.0);
  }
  void load(int64_t i, const double *theta) {
    for (int64_t k = 0; k < n; ++k) xr[sz(k)] = x[i * n + k];
    for (int64_t j = 0; j < M; ++j) th[sz(j)] = static_cast<R>(theta[j]);
  }
  double at(int64_t i, const double *theta) {
    load(i, theta);
    const double v = static_cast<double>(f(n, xr.data(), M, th.data()));
    if (jixnum_abort_pending(list)) aborted = true;
    return aborted ? 0.0 : v;
  }
  // f at every observation
  void values(const double *theta, double *out) {
    ++sweeps;
    for (int64_t i = 0; i < nobs; ++i) {
      out[i] = at(i, theta);
      if (aborted) return;
    }
  }
  // df/dtheta at observation i, given fi = f there
  void gradient(int64_t i, const double *theta, double fi, double *g) {
    if (d) {
      load(i, theta);
      d(n, xr.data(), M, th.data(), gr.data());
      if (jixnum_abort_pending(list)) aborted = true;
      for (int64_t j = 0; j < M; ++j) g[j] = aborted ? 0.0 : static_cast<double>(gr[sz(j)]);
      return;
    }
    std::copy(theta, theta + M, tp.begin());
    for (int64_t j = 0; j < M && !aborted; ++j) {
      const double h = hstep * std::max(std::fabs(theta[j]), 1 / scale[sz(j)]);
      // the step as the model sees it in its precision
      double hh = static_cast<double>(static_cast<R>(theta[j] + h)) - static_cast<double>(static_cast<R>(theta[j]));
      if (hh == 0) hh = h;
      tp[sz(j)] = theta[j] + h;
      g[j] = (at(i, tp.data()) - fi) / hh;
      tp[sz(j)] = theta[j];
    }
  }
  // J (nobs x M)
  void jacobian(const double *theta, const double *fv, double *J) {
    ++jacobians;
    for (int64_t i = 0; i < nobs && !aborted; ++i) gradient(i, theta, fv[i], J + i * M);
  }
};

// The options both least-squares exports share: theta out, the start and
// the residuals, their sum of squares and degrees of freedom out.
struct Shared {
  int64_t out = -1, guess = -1, res = -1, sse = -1, df = -1;
  bool option(Args &a, int64_t code) {
    int64_t *at = nullptr;
    switch (code) {
      case 14280: at = &out; break;
      case 15000: at = &guess; break;
      case 14220: at = &res; break;
      case 16080: at = &sse; break;
      case 14640: at = &df; break;
      default: return false;
    }
    *at = a.cursor();
    a.skip(1);
    return true;
  }
};

// The fixed words both least-squares exports share and the output the
// options must give; false after a report.
template <class R>
bool read_model(Args &a, ExportCall &call, const jixnum_list *list, Model<R> &m, const Shared &sh) {
  if (!a.ok()) return false;
  m.f = reinterpret_cast<typename Model<R>::F>(a.function(0));
  m.M = a.integer(1), m.nobs = a.integer(2), m.n = a.integer(3);
  m.list = list;
  if (!a.ok()) return false;
  if (m.M < 1 || m.M > kMaxParameters) {
    call.report_once(JIXNUM_ERR_FATAL, kNoParameters, "The number of parameters must lie in 1 to 4096.");
    return false;
  }
  if (m.nobs < m.M || m.nobs > kMaxCount) {
    call.report_once(JIXNUM_ERR_FATAL, kTooFewObservations,
                     "There must be at least as many observations as parameters.");
    return false;
  }
  if (m.n < 0 || m.n > kMaxCount / m.nobs) {
    call.report_once(JIXNUM_ERR_FATAL, kArgOutOfRange, "The number of independent variables is out of range.");
    return false;
  }
  m.x = static_cast<const R *>(a.array(4, real_code<R>(), m.nobs * m.n, "x"));
  m.y = static_cast<const R *>(a.array(5, real_code<R>(), m.nobs, "y"));
  m.setup();
  if (a.ok() && sh.out < 0) a.fail(kOptionalArgNull, "The parameters need option 14280.");
  return a.ok();
}

// ---- unconstrained least squares ---------------------------------------------

template <class R> int ls_f(const gsl_vector *x, void *p, gsl_vector *f) {
  auto *m = static_cast<Model<R> *>(p);
  if (m->aborted) return GSL_EBADFUNC;
  Vec &fv = m->fbuf;
  m->values(x->data, fv.data());
  for (int64_t i = 0; i < m->nobs; ++i)
    gsl_vector_set(f, sz(i), m->aborted ? 0.0 : static_cast<double>(m->y[i]) - fv[sz(i)]);
  return m->aborted ? GSL_EBADFUNC : GSL_SUCCESS;
}

template <class R> int ls_df(const gsl_vector *x, void *p, gsl_matrix *J) {
  auto *m = static_cast<Model<R> *>(p);
  if (m->aborted) return GSL_EBADFUNC;
  Vec &fv = m->fbuf, &Jv = m->Jbuf;
  if (!m->d) m->values(x->data, fv.data());
  m->jacobian(x->data, fv.data(), Jv.data());
  for (int64_t i = 0; i < m->nobs; ++i)
    for (int64_t j = 0; j < m->M; ++j) gsl_matrix_set(J, sz(i), sz(j), -Jv[sz(i * m->M + j)]);
  return m->aborted ? GSL_EBADFUNC : GSL_SUCCESS;
}

template <class R> jixnum_value nonlinear_regression(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 6, 6);
  Model<R> m;
  Shared sh;
  int64_t scale_at = -1, pred_at = -1;
  int64_t cov_at = -1, inv_at = -1, jac_at = -1, digits = 0, maxit = 100, maxfcn = 400, maxjac = 400;
  double gradtol = std::pow(eps<R>(), 2.0 / 3), steptol = std::pow(eps<R>(), 2.0 / 3);
  double reltol = std::max(1e-10, std::pow(eps<R>(), 2.0 / 3)), abstol = 0;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    if (sh.option(a, code)) continue;
    switch (code) {
      case 15010: scale_at = a.cursor(), a.skip(1); break;
      case 12030: digits = a.integer(a.cursor()), a.skip(1); break;
      case 12970: maxit = a.integer(a.cursor()), a.skip(1); break;
      case 13000: maxfcn = a.integer(a.cursor()), a.skip(1); break;
      case 13060: maxjac = a.integer(a.cursor()), a.skip(1); break;
      case 20009: gradtol = option_scalar<R>(a, "the gradient tolerance"); break;
      case 20010: steptol = option_scalar<R>(a, "the step tolerance"); break;
      case 20011: reltol = option_scalar<R>(a, "the relative function tolerance"); break;
      case 20012: abstol = option_scalar<R>(a, "the absolute function tolerance"); break;
      case 13075: option_scalar<R>(a, "the maximum step"); break;
      case 20014: option_scalar<R>(a, "the trust radius"); break;
      case 12520: m.d = reinterpret_cast<typename Model<R>::D>(a.function(a.cursor())), a.skip(1); break;
      case 15050: pred_at = a.cursor(), a.skip(1); break;
      case 11185: cov_at = a.cursor(), a.skip(1); break;
      case 16070: inv_at = a.cursor(), a.skip(1); break;
      case 16069: jac_at = a.cursor(), a.skip(1); break;
      default: a.unknown_option(code);
    }
  }
  if (!read_model(a, call, list, m, sh)) return jixnum_none();
  const int64_t M = m.M, nobs = m.nobs;
  R *out = array_at<R>(a, sh.out, M, "theta");
  const R *guess = array_at<R>(a, sh.guess, M, "the start");
  const R *scale = array_at<R>(a, scale_at, M, "the scales");
  R *pred = array_at<R>(a, pred_at, nobs, "the predicted values");
  R *res = array_at<R>(a, sh.res, nobs, "the residuals");
  R *sse_out = array_at<R>(a, sh.sse, 1, "the sum of squares");
  R *df_out = array_at<R>(a, sh.df, 1, "the degrees of freedom");
  R *cov = array_at<R>(a, cov_at, M * M, "the covariance");
  R *inv_out = array_at<R>(a, inv_at, M * M, "the inverse of J'J");
  R *jac_out = array_at<R>(a, jac_at, nobs * M, "the Jacobian");
  if (!a.ok()) return jixnum_none();
  if (maxit < 1 || maxfcn < 1 || maxjac < 1 || !(gradtol > 0) || !(steptol > 0) || !(reltol >= 0) ||
      !(abstol >= 0)) {
    a.fail(kInvalidOptionValue, "The tolerances and limits must be positive.");
    return jixnum_none();
  }
  for (int64_t j = 0; scale && j < M; ++j) {
    if (!(scale[j] > 0)) {
      a.fail(kInvalidOptionValue, "The scales must be positive.");
      return jixnum_none();
    }
    m.scale[sz(j)] = scale[j];
  }
  m.hstep = digits > 0 ? std::pow(10.0, -static_cast<double>(digits) / 2) : std::sqrt(eps<R>());
  Vec theta(sz(M), 0.0);
  for (int64_t j = 0; guess && j < M; ++j) theta[sz(j)] = guess[j];

  gsl_error_handler_t *old = gsl_set_error_handler_off();
  gsl_multifit_nlinear_parameters p = gsl_multifit_nlinear_default_parameters();
  p.trs = gsl_multifit_nlinear_trs_lm;
  p.scale = gsl_multifit_nlinear_scale_more;
  gsl_multifit_nlinear_workspace *w = gsl_multifit_nlinear_alloc(gsl_multifit_nlinear_trust, &p, sz(nobs), sz(M));
  gsl_multifit_nlinear_fdf fdf{};
  fdf.f = &ls_f<R>;
  fdf.df = &ls_df<R>;
  fdf.n = sz(nobs);
  fdf.p = sz(M);
  fdf.params = &m;
  gsl_vector_view tv = gsl_vector_view_array(theta.data(), sz(M));
  gsl_multifit_nlinear_init(&tv.vector, &fdf, w);
  for (int64_t it = 0; !m.aborted; ++it) {
    if (it >= maxit) {
      call.report_once(JIXNUM_ERR_WARNING, kTooManyIterations, "The iteration limit was reached.");
      break;
    }
    if (m.sweeps >= maxfcn) {
      call.report_once(JIXNUM_ERR_WARNING, kTooManyFunctions, "The function evaluation limit was reached.");
      break;
    }
    if (m.jacobians >= maxjac) {
      call.report_once(JIXNUM_ERR_WARNING, kTooManyJacobians, "The Jacobian evaluation limit was reached.");
      break;
    }
    const int status = gsl_multifit_nlinear_iterate(w);
    if (m.aborted) break;
    int info = 0;
    if (gsl_multifit_nlinear_test(steptol, gradtol, reltol, &info, w) == GSL_SUCCESS) break;
    const gsl_vector *fv = gsl_multifit_nlinear_residual(w);
    double s = 0;
    for (int64_t i = 0; i < nobs; ++i) s += gsl_vector_get(fv, sz(i)) * gsl_vector_get(fv, sz(i));
    if (abstol > 0 && s <= abstol) break;
    if (status != GSL_SUCCESS) {
      if (status == GSL_ENOPROG) break;  // no smaller sum of squares in reach: the minimum
      call.report_once(JIXNUM_ERR_WARNING, kLittleChange, "No further progress could be made.");
      break;
    }
  }
  const gsl_vector *best = gsl_multifit_nlinear_position(w);
  for (int64_t j = 0; j < M; ++j) theta[sz(j)] = gsl_vector_get(best, sz(j));
  gsl_multifit_nlinear_free(w);
  gsl_set_error_handler(old);
  if (m.aborted) return jixnum_none();

  // the statistics at the final theta
  Vec fv(sz(nobs)), J(sz(nobs * M));
  m.values(theta.data(), fv.data());
  if (cov || inv_out || jac_out || df_out) m.jacobian(theta.data(), fv.data(), J.data());
  if (m.aborted) return jixnum_none();
  put(out, theta);
  double sse = 0;
  Vec r(sz(nobs));
  for (int64_t i = 0; i < nobs; ++i) r[sz(i)] = static_cast<double>(m.y[i]) - fv[sz(i)], sse += r[sz(i)] * r[sz(i)];
  put(pred, fv);
  put(res, r);
  if (sse_out) *sse_out = static_cast<R>(sse);
  put(jac_out, J);
  if (cov || inv_out || df_out) {
    Vec inv;
    const int64_t rank = pseudo_inverse(J, nobs, M, std::sqrt(eps<R>()), inv);
    const double df = static_cast<double>(nobs - rank);
    if (df_out) *df_out = static_cast<R>(df);
    put(inv_out, inv);
    if (cov)
      for (size_t k = 0; k < inv.size(); ++k) cov[k] = static_cast<R>(df > 0 ? sse / df * inv[k] : kNaN);
  }
  return jixnum_none();
}

// ---- least squares under bounds and linear constraints -------------------

template <class R> struct Constrained {
  Model<R> *m;
  nlopt_opt opt;
  const R *w, *c;
  Vec fv, g;
  int64_t ncon = 0, meq = 0;
  const R *A = nullptr;
  const R *b = nullptr;

  double weight(int64_t i) const {
    return (w ? static_cast<double>(w[i]) : 1.0) * (c ? static_cast<double>(c[i]) : 1.0);
  }
  double objective(const double *theta, double *grad) {
    if (m->aborted) return nlopt_force_stop(opt), 0.0;
    const int64_t M = m->M;
    m->values(theta, fv.data());
    double s = 0;
    for (int64_t i = 0; i < m->nobs; ++i) {
      const double r = static_cast<double>(m->y[i]) - fv[sz(i)];
      s += weight(i) * r * r;
    }
    if (grad && !m->aborted) {
      std::fill(grad, grad + M, 0.0);
      for (int64_t i = 0; i < m->nobs && !m->aborted; ++i) {
        m->gradient(i, theta, fv[sz(i)], g.data());
        const double k = -2 * weight(i) * (static_cast<double>(m->y[i]) - fv[sz(i)]);
        for (int64_t j = 0; j < M; ++j) grad[j] += k * g[sz(j)];
      }
    }
    if (m->aborted) nlopt_force_stop(opt);
    return s;
  }
  // rows [from, to) of A theta - b, with the sign that nlopt's c <= 0 wants
  void rows(int64_t from, int64_t to, double sign, double *result, const double *theta, double *grad) const {
    const int64_t M = m->M;
    for (int64_t r = from; r < to; ++r) {
      double v = -static_cast<double>(b[r]);
      for (int64_t j = 0; j < M; ++j) v += static_cast<double>(A[r * M + j]) * theta[j];
      result[r - from] = sign * v;
      if (grad)
        for (int64_t j = 0; j < M; ++j) grad[(r - from) * M + j] = sign * static_cast<double>(A[r * M + j]);
    }
  }
};

template <class R> double sse_objective(unsigned, const double *x, double *grad, void *data) {
  return static_cast<Constrained<R> *>(data)->objective(x, grad);
}

template <class R> void equalities(unsigned, double *result, unsigned, const double *x, double *grad, void *data) {
  auto *c = static_cast<Constrained<R> *>(data);
  c->rows(0, c->meq, 1.0, result, x, grad);
}

template <class R> void inequalities(unsigned, double *result, unsigned, const double *x, double *grad, void *data) {
  auto *c = static_cast<Constrained<R> *>(data);
  c->rows(c->meq, c->ncon, -1.0, result, x, grad);
}

// An nlopt optimiser freed on every way out.
struct NloptHandle {
  nlopt_opt opt;
  explicit NloptHandle(unsigned n) : opt(nlopt_create(NLOPT_LD_SLSQP, n)) {}
  ~NloptHandle() {
    if (opt) nlopt_destroy(opt);
  }
  NloptHandle(const NloptHandle &) = delete;
  NloptHandle &operator=(const NloptHandle &) = delete;
};

template <class R> jixnum_value constrained_regression(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 6, 6);
  Model<R> m;
  Shared sh;
  int64_t w_at = -1, c_at = -1;
  int64_t bound_type = -1, nb = 0, lb_at = -1, ub_at = -1, a_at = -1, b_at = -1, counts_at = -1, maxeval = 1000;
  const bool single = std::is_same_v<R, float>;
  double ftol_rel = single ? 1e-6 : 1e-12, ftol_abs = 0, xtol_rel = single ? 1e-5 : 1e-10;
  double rel_step = std::sqrt(eps<R>());
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    if (sh.option(a, code)) continue;
    switch (code) {
      case 15400: w_at = a.cursor(), a.skip(1); break;
      case 11790: c_at = a.cursor(), a.skip(1); break;
      case 20470: ftol_rel = option_scalar<R>(a, "the relative function tolerance"); break;
      case 20480: ftol_abs = option_scalar<R>(a, "the absolute function tolerance"); break;
      case 20491: xtol_rel = option_scalar<R>(a, "the step tolerance"); break;
      case 20500: rel_step = option_scalar<R>(a, "the difference step"); break;
      case 13060: maxeval = a.integer(a.cursor()), a.skip(1); break;
      case 12520: m.d = reinterpret_cast<typename Model<R>::D>(a.function(a.cursor())), a.skip(1); break;
      case 20540:
        bound_type = a.integer(a.cursor()), nb = a.integer(a.cursor() + 1);
        lb_at = a.cursor() + 2, ub_at = a.cursor() + 3;
        a.skip(4);
        break;
      case 20520: a_at = a.cursor(), b_at = a.cursor() + 1, counts_at = a.cursor() + 2, a.skip(3); break;
      default: a.unknown_option(code);
    }
  }
  if (!read_model(a, call, list, m, sh)) return jixnum_none();
  const int64_t M = m.M, nobs = m.nobs;
  R *out = array_at<R>(a, sh.out, M, "theta");
  const R *guess = array_at<R>(a, sh.guess, M, "the start");
  const R *w = array_at<R>(a, w_at, nobs, "the weights");
  const R *c = array_at<R>(a, c_at, nobs, "the frequencies");
  R *res = array_at<R>(a, sh.res, nobs, "the residuals");
  R *sse_out = array_at<R>(a, sh.sse, 1, "the sum of squares");
  R *df_out = array_at<R>(a, sh.df, 1, "the degrees of freedom");
  if (!a.ok()) return jixnum_none();
  if (maxeval < 1 || !(ftol_rel >= 0) || !(ftol_abs >= 0) || !(xtol_rel >= 0) || !(rel_step > 0)) {
    a.fail(kInvalidOptionValue, "The tolerances and limits must be positive.");
    return jixnum_none();
  }
  double total = 0;
  for (int64_t i = 0; i < nobs; ++i) {
    if (w && !(w[i] >= 0)) {
      call.report_once(JIXNUM_ERR_FATAL, kNegativeWeight, "The weights must not be negative.");
      return jixnum_none();
    }
    if (c && !(c[i] >= 0)) {
      call.report_once(JIXNUM_ERR_FATAL, kNegativeFrequency, "The frequencies must not be negative.");
      return jixnum_none();
    }
    total += c ? static_cast<double>(c[i]) : 1.0;
  }
  Vec lo(sz(M), -HUGE_VAL), hi(sz(M), HUGE_VAL);
  if (bound_type >= 0 || lb_at >= 0) {
    if (bound_type > 3 || nb < 1 || nb > M) {
      call.report_once(JIXNUM_ERR_FATAL, kArgOutOfRange, "The bound type must be 0 to 3 for 1 to M parameters.");
      return jixnum_none();
    }
    const int64_t need = bound_type == 0 ? nb : 1;
    const R *lb = bound_type == 0 || bound_type == 3 ? array_at<R>(a, lb_at, need, "the lower bounds") : nullptr;
    const R *ub = bound_type == 0 || bound_type == 3 ? array_at<R>(a, ub_at, need, "the upper bounds") : nullptr;
    if (!a.ok()) return jixnum_none();
    for (int64_t j = 0; j < nb; ++j) {
      const size_t k = sz(bound_type == 0 ? j : 0);
      if (bound_type == 0 || bound_type == 3) lo[sz(j)] = lb[k], hi[sz(j)] = ub[k];
      if (bound_type == 1) lo[sz(j)] = 0;
      if (bound_type == 2) hi[sz(j)] = 0;
      if (!(lo[sz(j)] <= hi[sz(j)])) {
        call.report_once(JIXNUM_ERR_FATAL, kBadBounds, "Each lower bound must be at most its upper bound.");
        return jixnum_none();
      }
    }
  }
  Constrained<R> cs{&m, nullptr, w, c, Vec(sz(nobs)), Vec(sz(M))};
  if (a_at >= 0) {
    const int32_t *counts = array_at<int32_t>(a, counts_at, 2, "the constraint counts", JIXNUM_T_LONG);
    if (!a.ok()) return jixnum_none();
    cs.ncon = counts[0], cs.meq = counts[1];
    if (cs.ncon < 0 || cs.meq < 0 || cs.meq > cs.ncon || cs.meq > M || cs.ncon > kMaxParameters) {
      call.report_once(JIXNUM_ERR_FATAL, kArgOutOfRange, "The constraint counts are out of range.");
      return jixnum_none();
    }
    cs.A = array_at<R>(a, a_at, cs.ncon * M, "the constraint matrix");
    cs.b = array_at<R>(a, b_at, cs.ncon, "the constraint bounds");
    if (!a.ok()) return jixnum_none();
  }
  m.hstep = rel_step;
  Vec theta(sz(M), 0.0);
  for (int64_t j = 0; j < M; ++j)
    theta[sz(j)] = std::clamp(guess ? static_cast<double>(guess[j]) : 0.0, lo[sz(j)], hi[sz(j)]);

  NloptHandle h(static_cast<unsigned>(M));
  if (!h.opt) throw std::bad_alloc();
  cs.opt = h.opt;
  nlopt_set_min_objective(h.opt, &sse_objective<R>, &cs);
  nlopt_set_lower_bounds(h.opt, lo.data());
  nlopt_set_upper_bounds(h.opt, hi.data());
  const double ctol = single ? 1e-6 : 1e-12;
  if (cs.meq > 0) {
    Vec tol(sz(cs.meq), ctol);
    nlopt_add_equality_mconstraint(h.opt, static_cast<unsigned>(cs.meq), &equalities<R>, &cs, tol.data());
  }
  if (cs.ncon > cs.meq) {
    Vec tol(sz(cs.ncon - cs.meq), ctol);
    nlopt_add_inequality_mconstraint(h.opt, static_cast<unsigned>(cs.ncon - cs.meq), &inequalities<R>, &cs,
                                     tol.data());
  }
  nlopt_set_ftol_rel(h.opt, ftol_rel);
  nlopt_set_ftol_abs(h.opt, ftol_abs);
  nlopt_set_xtol_rel(h.opt, xtol_rel);
  nlopt_set_maxeval(h.opt, static_cast<int>(std::min<int64_t>(maxeval, 1 << 30)));
  double value = 0;
  const nlopt_result result = nlopt_optimize(h.opt, theta.data(), &value);
  if (m.aborted) return jixnum_none();
  // the constraints at the end, relative to the size of their terms
  double worst = 0;
  for (int64_t r = 0; r < cs.ncon; ++r) {
    double v = -static_cast<double>(cs.b[r]), size = std::fabs(static_cast<double>(cs.b[r]));
    for (int64_t j = 0; j < M; ++j) {
      const double t = static_cast<double>(cs.A[r * M + j]) * theta[sz(j)];
      v += t, size += std::fabs(t);
    }
    const double viol = r < cs.meq ? std::fabs(v) : std::max(0.0, -v);
    worst = std::max(worst, viol / std::max(1.0, size));
  }
  if (result < 0 && result != NLOPT_ROUNDOFF_LIMITED) {
    call.report_once(JIXNUM_ERR_FATAL, kNoConvergence, "The constrained fit failed.");
    return jixnum_none();
  }
  if (worst > (single ? 1e-3 : 1e-6)) {
    call.report_once(JIXNUM_ERR_FATAL, kNoConvergence, "The linear constraints could not be satisfied.");
    return jixnum_none();
  }
  if (result == NLOPT_MAXEVAL_REACHED)
    call.report_once(JIXNUM_ERR_WARNING, kTooManyFunctions, "The evaluation limit was reached.");
  if (result == NLOPT_ROUNDOFF_LIMITED)
    call.report_once(JIXNUM_ERR_WARNING, kLittleChange, "No further progress could be made.");
  put(out, theta);
  if (res || sse_out) {
    m.values(theta.data(), cs.fv.data());
    if (m.aborted) return jixnum_none();
    double s = 0;
    for (int64_t i = 0; i < nobs; ++i) {
      const double r = static_cast<double>(m.y[i]) - cs.fv[sz(i)];
      if (res) res[i] = static_cast<R>(r);
      s += cs.weight(i) * r * r;
    }
    if (sse_out) *sse_out = static_cast<R>(s);
  }
  if (df_out) *df_out = static_cast<R>(total - static_cast<double>(M));
  return jixnum_none();
}

// ---- survival models ------------------------------------------------------

enum class Dist { normal, logistic, sev };

// log S(w), log F(w) = log(1 - S(w)) and log f(w) of the standard
// distribution of W.
double log_sf(Dist d, double w) {
  switch (d) {
    case Dist::normal: return gsl_sf_log_erfc(w / std::sqrt(2.0)) - std::log(2.0);
    case Dist::logistic: return w > 0 ? -w - std::log1p(std::exp(-w)) : -std::log1p(std::exp(w));
    case Dist::sev: return -std::exp(w);
  }
  return kNaN;
}
double log_cdf(Dist d, double w) {
  if (d == Dist::sev) return std::log(-std::expm1(-std::exp(w)));
  return log_sf(d, -w);  // both symmetric
}
double log_pdf(Dist d, double w) {
  switch (d) {
    case Dist::normal: return -0.5 * w * w - 0.5 * std::log(2 * M_PI);
    case Dist::logistic: return log_sf(d, w) + log_cdf(d, w);
    case Dist::sev: return w - std::exp(w);
  }
  return kNaN;
}

struct SurvModel {
  int model;
  bool positive() const { return model != 3 && model != 5 && model != 7; }
  bool has_extra() const { return model != 0; }
  Dist dist() const {
    if (model == 2 || model == 3) return Dist::normal;
    if (model == 4 || model == 5) return Dist::logistic;
    return Dist::sev;
  }
  // w at time t and log dw/dt, for eta = u and the log of the extra
  // parameter phi
  void standard(double t, double u, double phi, double &w, double &logjac) const {
    const double s = std::exp(phi);
    switch (model) {
      case 0: w = std::log(t) + u, logjac = -std::log(t); break;
      case 8: w = s * std::log(t) + u, logjac = phi - std::log(t); break;
      case 3:
      case 5:
      case 7: w = (t - u) / s, logjac = -phi; break;
      default: w = (std::log(t) - u) / s, logjac = -phi - std::log(t); break;
    }
  }
  // the linear hazard's cumulative hazard and hazard
  static double lh_cum(double t, double u, double phi) { return std::exp(u) * t + 0.5 * std::exp(phi) * t * t; }
  static double lh_haz(double t, double u, double phi) { return std::exp(u) + std::exp(phi) * t; }
  double log_surv(double t, double u, double phi) const {
    if (positive() && t <= 0) return 0;
    if (model == 1) return -lh_cum(t, u, phi);
    double w, j;
    standard(t, u, phi, w, j);
    return log_sf(dist(), w);
  }
  double log_dens(double t, double u, double phi) const {
    if (model == 1) return std::log(lh_haz(t, u, phi)) - lh_cum(t, u, phi);
    double w, j;
    standard(t, u, phi, w, j);
    return log_pdf(dist(), w) + j;
  }
  double log_left(double t, double u, double phi) const {
    if (model == 1) return std::log(-std::expm1(-lh_cum(t, u, phi)));
    double w, j;
    standard(t, u, phi, w, j);
    return log_cdf(dist(), w);
  }
  double hazard(double t, double u, double phi) const {
    if (positive() && t <= 0) return model <= 1 ? std::exp(u) : 0.0;
    return std::exp(log_dens(t, u, phi) - log_surv(t, u, phi));
  }
  // one observation's log-likelihood
  double contribution(int code, double t, double t2, double u, double phi) const {
    switch (code) {
      case 0: return log_dens(t, u, phi);
      case 1: return log_surv(t, u, phi);
      case 2: return log_left(t, u, phi);
      default: {
        const double a = log_surv(t, u, phi), b = log_surv(t2, u, phi);
        return a + std::log(-std::expm1(b - a));
      }
    }
  }
};

// The record the fit hands out: doubles, with the counts first.
enum RecordField { kMagic, kModel, kNc, kNv, kNcol, kIntercept, kOffset, kP, kPhi, kHead };
constexpr double kRecordMagic = 20251.5;

struct Design {
  int64_t nc = 0, nv = 0, ncol = 0, offset = -1;
  bool intercept = true;
  std::vector<int64_t> cols;  // nc + nv columns
  std::vector<Vec> classes;   // the values of each class variable
  int64_t p = 0;
  // z of one data row (false when the row cannot be used)
  bool row(const double *x, double *z) const {
    int64_t k = 0;
    if (intercept) z[k++] = 1;
    for (int64_t v = 0; v < nc; ++v) {
      const Vec &cl = classes[sz(v)];
      const double value = x[cols[sz(v)]];
      auto it = std::find(cl.begin(), cl.end(), value);
      if (it == cl.end()) return false;
      for (size_t c = 1; c < cl.size(); ++c) z[k++] = (cl.begin() + static_cast<std::ptrdiff_t>(c)) == it ? 1 : 0;
    }
    for (int64_t v = 0; v < nv; ++v) {
      z[k] = x[cols[sz(nc + v)]];
      if (std::isnan(z[k++])) return false;
    }
    return true;
  }
  double offset_of(const double *x) const { return offset >= 0 ? x[offset] : 0.0; }
};

// Solves (A + mu I) x = b for a symmetric A by Cholesky; false when it is
// not positive definite.
bool spd_solve(Vec A, int64_t n, double mu, Vec &b) {
  for (int64_t k = 0; k < n; ++k) A[sz(k * n + k)] += mu;
  return LAPACKE_dposv(LAPACK_ROW_MAJOR, 'L', static_cast<lapack_int>(n), 1, A.data(), static_cast<lapack_int>(n),
                       b.data(), 1) == 0;
}

// The inverse of a symmetric positive definite matrix; false otherwise.
bool spd_inverse(Vec &A, int64_t n) {
  if (LAPACKE_dpotrf(LAPACK_ROW_MAJOR, 'L', static_cast<lapack_int>(n), A.data(), static_cast<lapack_int>(n)) != 0)
    return false;
  if (LAPACKE_dpotri(LAPACK_ROW_MAJOR, 'L', static_cast<lapack_int>(n), A.data(), static_cast<lapack_int>(n)) != 0)
    return false;
  for (int64_t a = 0; a < n; ++a)
    for (int64_t b = a + 1; b < n; ++b) A[sz(a * n + b)] = A[sz(b * n + a)];
  return true;
}

struct Survival {
  SurvModel sm;
  Design design;
  std::vector<Vec> z;  // design rows of the rows used
  Vec t, t2, freq, off;
  std::vector<int> code;
  bool fixed_extra = false;
  int64_t np = 0;  // parameters estimated: p, then phi unless fixed

  double loglik(const Vec &theta, double phi) const {
    double s = 0;
    const int64_t p = design.p;
    for (size_t i = 0; i < z.size(); ++i) {
      double u = off[i];
      for (int64_t k = 0; k < p; ++k) u += z[i][sz(k)] * theta[sz(k)];
      s += freq[i] * sm.contribution(code[i], t[i], t2[i], u, phi);
    }
    return s;
  }
  // log-likelihood, gradient and Hessian in (beta, phi), the derivatives of
  // each contribution in (u, phi) by fourth-order differences
  double derivatives(const Vec &theta, double phi, Vec &g, Vec &H) const {
    const int64_t p = design.p, n = np;
    g.assign(sz(n), 0.0);
    H.assign(sz(n * n), 0.0);
    const bool e = n > p;
    double s = 0;
    for (size_t i = 0; i < z.size(); ++i) {
      double u = off[i];
      for (int64_t k = 0; k < p; ++k) u += z[i][sz(k)] * theta[sz(k)];
      auto L = [&](double du, double dp) { return sm.contribution(code[i], t[i], t2[i], u + du, phi + dp); };
      const double h = 1e-3, l0 = L(0, 0);
      const double lu1 = L(h, 0), lu_1 = L(-h, 0), lu2 = L(2 * h, 0), lu_2 = L(-2 * h, 0);
      const double du = (-lu2 + 8 * lu1 - 8 * lu_1 + lu_2) / (12 * h);
      const double duu = (-lu2 + 16 * lu1 - 30 * l0 + 16 * lu_1 - lu_2) / (12 * h * h);
      double dp = 0, dpp = 0, dup = 0;
      if (e) {
        const double lp1 = L(0, h), lp_1 = L(0, -h), lp2 = L(0, 2 * h), lp_2 = L(0, -2 * h);
        dp = (-lp2 + 8 * lp1 - 8 * lp_1 + lp_2) / (12 * h);
        dpp = (-lp2 + 16 * lp1 - 30 * l0 + 16 * lp_1 - lp_2) / (12 * h * h);
        dup = (L(h, h) - L(h, -h) - L(-h, h) + L(-h, -h)) / (4 * h * h);
      }
      const double f = freq[i];
      s += f * l0;
      const Vec &zi = z[i];
      for (int64_t a = 0; a < p; ++a) {
        g[sz(a)] += f * du * zi[sz(a)];
        for (int64_t b = 0; b <= a; ++b) H[sz(a * n + b)] += f * duu * zi[sz(a)] * zi[sz(b)];
        if (e) H[sz(p * n + a)] += f * dup * zi[sz(a)];
      }
      if (e) g[sz(p)] += f * dp, H[sz(p * n + p)] += f * dpp;
    }
    for (int64_t a = 0; a < n; ++a)
      for (int64_t b = a + 1; b < n; ++b) H[sz(a * n + b)] = H[sz(b * n + a)];
    return s;
  }
  // A start from the data for the intercept (and the extra parameter):
  // the rate of events, or the mean and spread of the (log) times.
  void start(Vec &theta, double &phi) const {
    double sf = 0, st = 0, slt = 0, events = 0, sq = 0;
    for (size_t i = 0; i < t.size(); ++i) {
      sf += freq[i], st += freq[i] * t[i], sq += freq[i] * t[i] * t[i];
      slt += freq[i] * (sm.positive() ? std::log(t[i]) : t[i]);
      if (code[i] != 1) events += freq[i];
    }
    const int m = sm.model;
    if (m == 0 || m == 1 || m == 8) {
      theta[0] = std::log(std::max(events, 0.5) / std::max(st, 1e-300));
      if (m == 1) phi = theta[0] - std::log(std::max(st / std::max(sf, 1e-300), 1e-300)) - std::log(10.0);
    } else {
      theta[0] = slt / std::max(sf, 1e-300);
      if (!sm.positive()) {
        const double var = sq / std::max(sf, 1e-300) - theta[0] * theta[0];
        phi = 0.5 * std::log(std::max(var, 1e-12));
      }
    }
  }

  struct Limits {
    int64_t iterations, halvings;
    double tol, maxstep;
  };
  // Newton-Raphson from (theta, phi) with step halving, and damping where
  // the information is not positive definite; leaves the gradient, the
  // Hessian and the log-likelihood at the end and gives the iterations.
  int64_t maximise(Vec &theta, double &phi, Vec &g, Vec &H, double &ll, const Limits &lim, ExportCall &call) const {
    const int64_t p = design.p, n = np;
    ll = derivatives(theta, phi, g, H);
    int64_t iterations = 0;
    bool converged = false;
    while (iterations < lim.iterations && !converged) {
      ++iterations;
      Vec info(sz(n * n));
      for (size_t k = 0; k < info.size(); ++k) info[k] = -H[k];
      Vec step = g;
      double mu = 0, diag = 0;
      for (int64_t k = 0; k < n; ++k) diag = std::max(diag, std::fabs(info[sz(k * n + k)]));
      while (!spd_solve(info, n, mu, step)) {
        step = g;
        mu = mu == 0 ? 1e-8 * std::max(diag, 1.0) : mu * 10;
        if (mu > 1e20 * std::max(diag, 1.0)) break;
      }
      double largest = 0;
      for (double v : step) largest = std::max(largest, std::fabs(v));
      if (std::isnan(largest)) break;
      if (largest > lim.maxstep)
        for (double &v : step) v *= lim.maxstep / largest;
      bool accepted = false;
      double scale = 1, ll_new = ll, phi_new = phi;
      Vec th_new(sz(p));
      for (int64_t hv = 0; hv <= lim.halvings; ++hv, scale *= 0.5) {
        for (int64_t k = 0; k < p; ++k) th_new[sz(k)] = theta[sz(k)] + scale * step[sz(k)];
        phi_new = n > p ? phi + scale * step[sz(p)] : phi;
        ll_new = loglik(th_new, phi_new);
        if (std::isfinite(ll_new) && ll_new >= ll - 1e-12 * std::fabs(ll)) {
          accepted = true;
          break;
        }
      }
      if (!accepted) {
        call.report_once(JIXNUM_ERR_WARNING, kTooManyHalvings, "The step halvings did not increase the likelihood.");
        break;
      }
      double rel = std::fabs(phi_new - phi) / (1 + std::fabs(phi));
      for (int64_t k = 0; k < p; ++k)
        rel = std::max(rel, std::fabs(th_new[sz(k)] - theta[sz(k)]) / (1 + std::fabs(theta[sz(k)])));
      const double change = std::fabs(ll_new - ll) / (1 + std::fabs(ll));
      theta = th_new, phi = phi_new;
      ll = derivatives(theta, phi, g, H);
      converged = rel <= lim.tol || (change <= lim.tol * lim.tol && rel <= std::sqrt(lim.tol));
    }
    if (!converged && iterations >= lim.iterations)
      call.report_once(JIXNUM_ERR_WARNING, kTooManyIterations, "The iteration limit was reached.");
    return iterations;
  }
};

template <class R> jixnum_value survival_fit(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 5, 5);
  const int64_t nobs = a.integer(0), nc = a.integer(1), nv = a.integer(2), model = a.integer(3);
  const bool single = std::is_same_v<R, float>;
  int64_t tcol = -1, icen = -1, iupper = -1, ifreq = -1, ncol = -1, offset = -1, maxit = 30, halvings = 20;
  int64_t cols_at = -1, ncols_given = -1, start_at = -1, fixed = 0, room = 0, counts_at = -1, values_at = -1;
  int64_t tol_at = -1, step_at = -1, coef_at = -1, cov_at = -1, ll_at = -1, means_at = -1, grad_at = -1;
  int64_t case_at = -1, iter_at = -1, left_at = -1, used_at = -1, codes_at = -1, record_at = -1;
  bool intercept = true;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    const int64_t at = a.cursor();
    switch (code) {
      case 15470: tcol = a.integer(at), a.skip(1); break;
      case 20680: icen = a.integer(at), iupper = a.integer(at + 1), ifreq = a.integer(at + 2), a.skip(3); break;
      case 20170: ncol = a.integer(at), a.skip(1); break;
      case 20210: ncols_given = a.integer(at), cols_at = at + 1, a.skip(2); break;
      case 20120: offset = a.integer(at), a.skip(1); break;
      case 13350: intercept = false; break;
      case 11380: start_at = at, a.skip(1); break;
      case 20150: fixed = a.integer(at), a.skip(1); break;
      case 12970: maxit = a.integer(at), a.skip(1); break;
      case 20130: halvings = a.integer(at), a.skip(1); break;
      case 20240: tol_at = at, step_at = at + 1, a.skip(2); break;
      case 20230: a.integer(at), a.skip(1); break;
      case 20200: room = a.integer(at), counts_at = at + 1, values_at = at + 2, a.skip(3); break;
      case 20330: coef_at = at, a.skip(1); break;
      case 20260: cov_at = at, a.skip(1); break;
      case 20300: ll_at = at, a.skip(1); break;
      case 20290: means_at = at, a.skip(1); break;
      case 13130: grad_at = at, a.skip(1); break;
      case 12690: case_at = at, a.skip(1); break;
      case 20370: iter_at = at, a.skip(1); break;
      case 20400: left_at = at, a.skip(1); break;
      case 20682: used_at = at, codes_at = at + 1, a.skip(2); break;
      case 20684: record_at = at, a.skip(1); break;
      default: a.unknown_option(code);
    }
  }
  if (!a.ok()) return jixnum_none();
  if (nobs < 1 || nobs > kMaxCount) {
    call.report_once(JIXNUM_ERR_FATAL, kNobsLessThanOne, "The number of observations must be at least 1.");
    return jixnum_none();
  }
  if (model < 0 || model > 8 || nc < 0 || nv < 0 || nc + nv > kMaxParameters) {
    call.report_once(JIXNUM_ERR_FATAL, kArgOutOfRange,
                     "The model must be 0 to 8 and the variable counts at least 0.");
    return jixnum_none();
  }
  if (tcol < 0) {
    a.fail(kOptionalArgNull, "The time column needs option 15470.");
    return jixnum_none();
  }
  const jixnum_word *xw = a.word(4);
  if (!xw || !a.ok()) return jixnum_none();
  if (ncol < 0) ncol = xw->kind == JIXNUM_PTR && xw->count > 0 ? xw->count / nobs : 0;
  const R *x = ncol > 0 && ncol <= kMaxCount / nobs
                   ? static_cast<const R *>(a.array(4, real_code<R>(), nobs * ncol, "x"))
                   : nullptr;
  if (!a.ok()) return jixnum_none();
  if (!x) {
    call.report_once(JIXNUM_ERR_FATAL, kArgOutOfRange, "The data must have at least one column.");
    return jixnum_none();
  }
  Survival sv;
  sv.sm.model = static_cast<int>(model);
  Design &d = sv.design;
  d.nc = nc, d.nv = nv, d.ncol = ncol, d.offset = offset, d.intercept = intercept;
  d.cols.resize(sz(nc + nv));
  if (cols_at >= 0) {
    if (ncols_given != nc + nv) {
      call.report_once(JIXNUM_ERR_FATAL, kArgOutOfRange, "The column list must name nc + nv columns.");
      return jixnum_none();
    }
    const int32_t *cl = array_at<int32_t>(a, cols_at, nc + nv, "the variables' columns", JIXNUM_T_LONG);
    if (!a.ok()) return jixnum_none();
    for (int64_t k = 0; k < nc + nv; ++k) d.cols[sz(k)] = cl[k];
  } else {
    for (int64_t k = 0; k < nc + nv; ++k) d.cols[sz(k)] = k;
  }
  bool columns_ok = tcol < ncol && icen < ncol && iupper < ncol && ifreq < ncol && offset < ncol && icen >= -1 &&
                    iupper >= -1 && ifreq >= -1 && offset >= -1;
  for (int64_t c : d.cols) columns_ok = columns_ok && c >= 0 && c < ncol;
  if (!columns_ok) {
    call.report_once(JIXNUM_ERR_FATAL, kArgOutOfRange, "A column number lies outside the data.");
    return jixnum_none();
  }
  double tol = single ? 1e-5 : 1e-9, maxstep = 10;
  if (tol_at >= 0) {
    const R *tp = array_at<R>(a, tol_at, 1, "the tolerance");
    const R *sp = array_at<R>(a, step_at, 1, "the largest step");
    if (!a.ok()) return jixnum_none();
    tol = tp[0], maxstep = sp[0];
  }
  if (!(tol > 0) || !(maxstep > 0) || maxit < 1 || halvings < 0) {
    a.fail(kInvalidOptionValue, "The tolerance, the largest step and the limits must be positive.");
    return jixnum_none();
  }
  // the rows used and the classes of the class variables
  Vec row(sz(ncol));
  std::vector<char> used(sz(nobs), 0);
  Vec counts_by_code(4, 0.0);
  for (int64_t i = 0; i < nobs; ++i) {
    for (int64_t k = 0; k < ncol; ++k) row[sz(k)] = x[i * ncol + k];
    const double t = row[sz(tcol)];
    const double cv = icen >= 0 ? row[sz(icen)] : 0.0;
    const double fq = ifreq >= 0 ? row[sz(ifreq)] : 1.0;
    bool ok = !std::isnan(t) && !std::isnan(cv) && !std::isnan(fq) && !(offset >= 0 && std::isnan(row[sz(offset)]));
    for (int64_t k = 0; k < nc + nv && ok; ++k) ok = !std::isnan(row[sz(d.cols[sz(k)])]);
    if (!ok) continue;
    if (cv != 0 && cv != 1 && cv != 2 && cv != 3) {
      call.report_once(JIXNUM_ERR_FATAL, kBadCensoring, "The censoring codes must be 0, 1, 2 or 3.");
      return jixnum_none();
    }
    if (fq < 0) {
      call.report_once(JIXNUM_ERR_FATAL, kNegativeFrequency, "The frequencies must not be negative.");
      return jixnum_none();
    }
    const int code = static_cast<int>(cv);
    const double t2 = code == 3 ? (iupper >= 0 ? row[sz(iupper)] : kNaN) : t;
    if (code == 3 && !(t2 > t)) {
      call.report_once(JIXNUM_ERR_FATAL, kBadUpper, "The upper end of an interval must exceed its lower end.");
      return jixnum_none();
    }
    if (sv.sm.positive() && !(t > 0)) continue;
    used[sz(i)] = 1;
    counts_by_code[sz(code)] += fq;
  }
  d.classes.assign(sz(nc), Vec());
  for (int64_t v = 0; v < nc; ++v) {
    Vec &cl = d.classes[sz(v)];
    for (int64_t i = 0; i < nobs; ++i)
      if (used[sz(i)]) cl.push_back(x[i * ncol + d.cols[sz(v)]]);
    std::sort(cl.begin(), cl.end());
    cl.erase(std::unique(cl.begin(), cl.end()), cl.end());
  }
  d.p = intercept ? 1 : 0;
  for (const Vec &cl : d.classes) d.p += cl.empty() ? 0 : static_cast<int64_t>(cl.size()) - 1;
  d.p += nv;
  const int64_t p = d.p;
  const bool extra = sv.sm.has_extra();
  sv.fixed_extra = extra && fixed != 0;
  sv.np = p + (extra && !sv.fixed_extra ? 1 : 0);
  const int64_t K = p + (extra ? 1 : 0);  // the rows of the tables
  const int64_t np = sv.np;
  int64_t left = 0;
  for (int64_t i = 0; i < nobs; ++i) {
    if (!used[sz(i)]) {
      ++left;
      continue;
    }
    for (int64_t k = 0; k < ncol; ++k) row[sz(k)] = x[i * ncol + k];
    Vec zi(sz(std::max<int64_t>(p, 1)));
    d.row(row.data(), zi.data());
    sv.z.push_back(zi);
    sv.t.push_back(row[sz(tcol)]);
    const int code = static_cast<int>(icen >= 0 ? row[sz(icen)] : 0.0);
    sv.code.push_back(code);
    sv.t2.push_back(code == 3 ? row[sz(iupper)] : row[sz(tcol)]);
    sv.freq.push_back(ifreq >= 0 ? row[sz(ifreq)] : 1.0);
    sv.off.push_back(d.offset_of(row.data()));
  }
  if (sv.z.empty() || np < 1) {
    call.report_once(JIXNUM_ERR_FATAL, kArgOutOfRange, "No rows or no parameters are left to fit.");
    return jixnum_none();
  }
  // outputs
  R *coef = array_at<R>(a, coef_at, K * 4, "the estimates");
  R *cov = array_at<R>(a, cov_at, K * K, "the covariance");
  R *ll_out = array_at<R>(a, ll_at, 1, "the log-likelihood");
  R *means = array_at<R>(a, means_at, p, "the means");
  R *grad_out = array_at<R>(a, grad_at, K, "the gradient");
  R *cases = array_at<R>(a, case_at, nobs * 4, "the case statistics");
  int32_t *iter_out = array_at<int32_t>(a, iter_at, 1, "the iterations", JIXNUM_T_LONG);
  int32_t *left_out = array_at<int32_t>(a, left_at, 1, "the rows left out", JIXNUM_T_LONG);
  int32_t *used_out = array_at<int32_t>(a, used_at, nobs, "the rows used", JIXNUM_T_LONG);
  R *codes_out = array_at<R>(a, codes_at, 4, "the code counts");
  int64_t total_classes = 0;
  for (const Vec &cl : d.classes) total_classes += static_cast<int64_t>(cl.size());
  int32_t *class_counts = counts_at >= 0 ? array_at<int32_t>(a, counts_at, nc, "the class counts", JIXNUM_T_LONG)
                                         : nullptr;
  R *class_values = values_at >= 0 && room > 0 ? array_at<R>(a, values_at, nc * room, "the class values") : nullptr;
  void **record_slot = nullptr;
  if (record_at >= 0) {
    const jixnum_word *rw = a.word(record_at);
    if (rw && (rw->kind != JIXNUM_PTR || !rw->v.p))
      a.fail(kNullPointer, "The record option needs the address of a pointer.");
    else if (rw)
      record_slot = static_cast<void **>(rw->v.p);
  }
  const R *start = array_at<R>(a, start_at, K, "the start");
  if (!a.ok()) return jixnum_none();

  // the start: the given values, else the intercept from the data
  Vec theta(sz(p), 0.0);
  double phi = 0;
  if (start) {
    for (int64_t k = 0; k < p; ++k) theta[sz(k)] = start[k];
    if (extra) {
      if (!(start[p] > 0)) {
        call.report_once(JIXNUM_ERR_FATAL, kArgOutOfRange, "The start of the extra parameter must be positive.");
        return jixnum_none();
      }
      phi = std::log(static_cast<double>(start[p]));
    }
  } else if (intercept) {
    sv.start(theta, phi);
    if (sv.fixed_extra) phi = 0;  // held at 1
  }

  Vec g, H;
  double ll = 0;
  const int64_t iterations = sv.maximise(theta, phi, g, H, ll, {maxit, halvings, tol, maxstep}, call);
  const int64_t n = np;

  // the covariance in (beta, s): the inverse information, s by the delta
  // method
  Vec inv(sz(n * n));
  for (size_t k = 0; k < inv.size(); ++k) inv[k] = -H[k];
  const bool invertible = spd_inverse(inv, n);
  if (!invertible && (cov || coef))
    call.report_once(JIXNUM_ERR_WARNING, kHessianNotPD, "The information matrix is not positive definite.");
  const double s_extra = std::exp(phi);
  Vec est(sz(K)), covK(sz(K * K), kNaN);
  for (int64_t k = 0; k < p; ++k) est[sz(k)] = theta[sz(k)];
  if (extra) est[sz(p)] = s_extra;
  if (invertible)
    for (int64_t r = 0; r < n; ++r)
      for (int64_t c = 0; c < n; ++c) {
        const double jr = r == p ? s_extra : 1.0, jc = c == p ? s_extra : 1.0;
        covK[sz(r * K + c)] = inv[sz(r * n + c)] * jr * jc;
      }
  if (coef)
    for (int64_t k = 0; k < K; ++k) {
      const double se = std::sqrt(covK[sz(k * K + k)]), zv = est[sz(k)] / se;
      coef[k * 4] = static_cast<R>(est[sz(k)]);
      coef[k * 4 + 1] = static_cast<R>(se);
      coef[k * 4 + 2] = static_cast<R>(zv);
      coef[k * 4 + 3] = static_cast<R>(std::isnan(zv) ? kNaN : std::erfc(std::fabs(zv) / std::sqrt(2.0)));
    }
  put(cov, covK);
  if (ll_out) *ll_out = static_cast<R>(ll);
  if (grad_out)
    for (int64_t k = 0; k < K; ++k) grad_out[k] = static_cast<R>(k < n ? g[sz(k)] : 0.0);
  if (means) {
    Vec mean(sz(p), 0.0);
    double sf = 0;
    for (size_t i = 0; i < sv.z.size(); ++i) {
      sf += sv.freq[i];
      for (int64_t k = 0; k < p; ++k) mean[sz(k)] += sv.freq[i] * sv.z[i][sz(k)];
    }
    for (double &v : mean) v = sf > 0 ? v / sf : kNaN;
    put(means, mean);
  }
  if (cases) {
    size_t used_index = 0;
    for (int64_t i = 0; i < nobs; ++i) {
      R *c4 = cases + i * 4;
      if (!used[sz(i)]) {
        for (int k = 0; k < 4; ++k) c4[k] = static_cast<R>(kNaN);
        continue;
      }
      const size_t j = used_index++;
      double u = sv.off[j];
      for (int64_t k = 0; k < p; ++k) u += sv.z[j][sz(k)] * theta[sz(k)];
      const double ls = sv.sm.log_surv(sv.t[j], u, phi);
      c4[0] = static_cast<R>(u);
      c4[1] = static_cast<R>(std::exp(ls));
      c4[2] = static_cast<R>(sv.sm.hazard(sv.t[j], u, phi));
      c4[3] = static_cast<R>(-ls);
    }
  }
  if (iter_out) *iter_out = static_cast<int32_t>(iterations);
  if (left_out) *left_out = static_cast<int32_t>(left);
  if (used_out)
    for (int64_t i = 0; i < nobs; ++i) used_out[i] = used[sz(i)];
  put(codes_out, counts_by_code);
  if (class_counts)
    for (int64_t v = 0; v < nc; ++v) class_counts[v] = static_cast<int32_t>(d.classes[sz(v)].size());
  if (class_values)
    for (int64_t v = 0; v < nc; ++v)
      for (int64_t k = 0; k < room; ++k) {
        const Vec &cl = d.classes[sz(v)];
        class_values[v * room + k] = static_cast<R>(k < static_cast<int64_t>(cl.size()) ? cl[sz(k)] : kNaN);
      }
  if (record_slot) {
    Vec rec(kHead, 0.0);
    rec[kMagic] = kRecordMagic, rec[kModel] = static_cast<double>(model), rec[kNc] = static_cast<double>(nc);
    rec[kNv] = static_cast<double>(nv), rec[kNcol] = static_cast<double>(ncol), rec[kIntercept] = intercept ? 1 : 0;
    rec[kOffset] = static_cast<double>(offset), rec[kP] = static_cast<double>(p), rec[kPhi] = phi;
    for (int64_t c : d.cols) rec.push_back(static_cast<double>(c));
    for (const Vec &cl : d.classes) rec.push_back(static_cast<double>(cl.size()));
    for (const Vec &cl : d.classes) rec.insert(rec.end(), cl.begin(), cl.end());
    rec.insert(rec.end(), theta.begin(), theta.end());
    void *block = alloc_block(rec.size() * sizeof(double), BlockKind::memory);
    if (block) std::memcpy(block, rec.data(), rec.size() * sizeof(double));
    *record_slot = block;
  }
  return jixnum_int(sv.fixed_extra ? p : K);
}

// What the second call evaluates: the model, its design and estimates.
struct Fitted {
  SurvModel sm{0};
  Design design;
  Vec beta;
  double phi = 0;
};

// The fitted model again from a record of survival_fit.
bool read_record(const void *block, Fitted &sv) {
  if (!block || !is_block(block, BlockKind::memory)) return false;
  const double *r = static_cast<const double *>(block);
  if (r[kMagic] != kRecordMagic) return false;
  Design &d = sv.design;
  sv.sm.model = static_cast<int>(r[kModel]);
  d.nc = static_cast<int64_t>(r[kNc]), d.nv = static_cast<int64_t>(r[kNv]), d.ncol = static_cast<int64_t>(r[kNcol]);
  d.intercept = r[kIntercept] != 0, d.offset = static_cast<int64_t>(r[kOffset]), d.p = static_cast<int64_t>(r[kP]);
  const double *q = r + kHead;
  for (int64_t k = 0; k < d.nc + d.nv; ++k) d.cols.push_back(static_cast<int64_t>(*q++));
  std::vector<int64_t> sizes;
  for (int64_t v = 0; v < d.nc; ++v) sizes.push_back(static_cast<int64_t>(*q++));
  for (int64_t v = 0; v < d.nc; ++v) {
    d.classes.emplace_back(q, q + sizes[sz(v)]);
    q += sizes[sz(v)];
  }
  sv.beta.assign(q, q + d.p);
  sv.phi = r[kPhi];
  return true;
}

template <class R> jixnum_value survival_eval(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 6, 6);
  const bool single = std::is_same_v<R, float>;
  const jixnum_word *rw = a.word(0);
  const int64_t n = a.integer(1);
  const double t0 = a.real(3, single);
  const int64_t npt = a.integer(4);
  const double delta = a.real(5, single);
  int64_t surv_at = -1, haz_at = -1;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 14280: surv_at = a.cursor(), a.skip(1); break;
      case 20686: haz_at = a.cursor(), a.skip(1); break;
      default: a.unknown_option(code);
    }
  }
  if (!a.ok() || !rw) return jixnum_none();
  Fitted sv;
  if (rw->kind != JIXNUM_PTR || !read_record(rw->v.p, sv)) {
    a.fail(kNullPointer, "The first argument must be a model record of the survival fit.");
    return jixnum_none();
  }
  if (n < 1 || n > kMaxCount || npt < 1 || npt > kMaxCount / n) {
    call.report_once(JIXNUM_ERR_FATAL, kArgOutOfRange, "The rows and the points must be at least 1.");
    return jixnum_none();
  }
  const Design &d = sv.design;
  const R *x = d.ncol <= kMaxCount / n ? static_cast<const R *>(a.array(2, real_code<R>(), n * d.ncol, "x"))
                                       : nullptr;
  R *surv = array_at<R>(a, surv_at, n * npt, "the survival probabilities");
  R *haz = array_at<R>(a, haz_at, n * npt, "the hazards");
  if (!a.ok() || !x) return jixnum_none();
  const double phi = sv.phi;
  Vec row(sz(d.ncol)), zi(sz(std::max<int64_t>(d.p, 1)));
  for (int64_t r = 0; r < n; ++r) {
    for (int64_t k = 0; k < d.ncol; ++k) row[sz(k)] = x[r * d.ncol + k];
    double u = d.offset_of(row.data());
    const bool ok = d.row(row.data(), zi.data());
    for (int64_t k = 0; k < d.p; ++k) u += zi[sz(k)] * sv.beta[sz(k)];
    for (int64_t j = 0; j < npt; ++j) {
      const double t = t0 + static_cast<double>(j) * delta;
      const double s = ok ? std::exp(sv.sm.log_surv(t, u, phi)) : kNaN;
      const double h = ok ? sv.sm.hazard(t, u, phi) : kNaN;
      if (surv) surv[r * npt + j] = static_cast<R>(s);
      if (haz) haz[r * npt + j] = static_cast<R>(h);
    }
  }
  return jixnum_none();
}

// Runs an export; a lack of memory for its work arrays is its fatal error.
template <class F> jixnum_value with_memory(const jixnum_list *list, const char *routine, F body) {
  try {
    return body(list, routine);
  } catch (const std::bad_alloc &) {
    ExportCall call(routine);
    call.report_once(JIXNUM_ERR_FATAL, kOutOfMemory, "There is not enough memory for the work arrays.");
    return jixnum_none();
  }
}

}  // namespace

extern "C" jixnum_value imsls_20120(const jixnum_list *l) {
  return with_memory(l, "imsls_20120", nonlinear_regression<float>);
}
extern "C" jixnum_value imsls_20121(const jixnum_list *l) {
  return with_memory(l, "imsls_20121", nonlinear_regression<double>);
}
extern "C" jixnum_value imsls_20358(const jixnum_list *l) {
  return with_memory(l, "imsls_20358", constrained_regression<float>);
}
extern "C" jixnum_value imsls_20359(const jixnum_list *l) {
  return with_memory(l, "imsls_20359", constrained_regression<double>);
}
extern "C" jixnum_value imsls_20251(const jixnum_list *l) {
  return with_memory(l, "imsls_20251", survival_fit<float>);
}
extern "C" jixnum_value imsls_20252(const jixnum_list *l) {
  return with_memory(l, "imsls_20252", survival_fit<double>);
}
extern "C" jixnum_value imsls_20368(const jixnum_list *l) {
  return with_memory(l, "imsls_20368", survival_eval<float>);
}
extern "C" jixnum_value imsls_20369(const jixnum_list *l) {
  return with_memory(l, "imsls_20369", survival_eval<double>);
}
