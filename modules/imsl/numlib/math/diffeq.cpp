// Ordinary differential equations (an explicit Runge-Kutta pair and a
// stiff BDF pair, each a manager and a stepper), systems of partial
// differential equations in one space variable by the method of lines,
// and the Poisson problem on a rectangle.
//
// R is FLOAT in the single exports (the even numbers of each pair below)
// and DOUBLE in the double ones. Solver states are created by a manager
// (task 1), named by the 64-bit value the manager stores into the caller's
// state word, passed by that value to the stepper, and released by the
// manager (task 3, which also zeroes the word). A value that names no live
// state of the family is the terminal error 109.
//
//   export           fixed words                       options
//   imsl_20118/19    INT task (1 create, 3 release),  (task 1 only; the raw ones are INT words
//   (explicit:       PTR state word (LONG64, 1)        carrying the caller's 8 bytes)
//   Runge-Kutta                                        10071 raw: double tolerance, relative and
//   Prince-Dormand                                           absolute (default 1e-6; <= 0:
//   8(9), GSL rk8pd)                                         terminal 5010)
//   imsl_20114/15                                     10077 raw: double initial step (default
//   (stiff: BDF                                              1e-3 of the first output interval)
//   orders 1-5,                                       10078 raw: double minimum step (0: none)
//   GSL msbdf)                                        10309 raw: double maximum step (0: none;
//                                                           below the minimum: terminal 5005)
//                                                     10310 raw: int (low 32 bits) the step
//                                                           limit of one stepper call (0: 50000)
//                                                     10311 raw: int (low 32 bits) the highest
//                                                           BDF order, 1-5; accepted and checked,
//                                                           msbdf chooses its orders up to 5
//                                                     11017 PTR in (R, neq): per-component scales
//                                                           of the absolute error (default 1)
//                                                     11018 PTR in (R, 2): the weights a_y and
//                                                           a_dydt of the error test (1, 0)
//                                                     11019 PTR out (R, 1): the last step size
//                                                     11020 PTR out (numeric, 1): the rejected
//                                                           steps, cumulative
//                                                     11021 PTR out (R, 1): the next step size
//                                                     11022 PTR out (R, neq): y' at the time
//                                                           reached (one more evaluation)
//                                                     10082, 10312, 10081 PTR out (numeric, 1):
//                                                           the step words: steps taken,
//                                                           right-hand-side and Jacobian
//                                                           evaluations, cumulative, written
//                                                           after every stepper call
//                                                     10118 FUN void jac(INT n, R t, R *y, R *v,
//                                                           R *out): out[i*n + j] = dfi/dyj, v
//                                                           = f(t, y); without it the stiff pair
//                                                           differences f (the explicit pair
//                                                           uses no Jacobian)
//                    -> NONE
//   imsl_20116/17    INT neq, PTR t (R, 1), R tout,   -> NONE. Integrates y (in place) from t
//   (explicit)       PTR y (R, neq), INT state,       to tout, t set to tout; rhs: void f(INT n,
//   imsl_20112/13    FUN rhs                          R t, R *y, R *out). neq < 1: terminal
//   (stiff)                                           5007; the step limit: fatal 5004; a step
//                                                     below the minimum: fatal 5011; any other
//                                                     failure: fatal 5006.
//   imsl_20523/24    INT task, PTR state word         10072 DBL relative, 10073 DBL absolute
//   (method of                                        tolerance (<= 0 both: 1e-6; negative:
//   lines)                                            terminal 5038)
//                                                     11151 PTR out (R, npde nx): u_t at the
//                                                           points after every stepper call
//                    -> NONE
//   imsl_20487/88    INT npde, PTR t (R, 1), R tout,  -> NONE. u[j npde + k] is equation k at
//                    INT nx, PTR x (R, nx), PTR u     point x_j. The right-hand side
//                    (R, npde nx), INT state, FUN     void f(INT n, R t, R x, R *u, R *ux, R *uxx,
//                    rhs, FUN bnd                     R *ut) at every point with second-order
//                                                     differences on the non-uniform grid; the
//                                                     boundary procedure void b(INT n, R t, R x,
//                                                     R *alpha, R *beta, R *gamma) gives
//                                                     alpha u + beta u_x = gamma at x_0 and
//                                                     x_{nx-1}: beta = 0 fixes u there (the
//                                                     value written after every step), else
//                                                     u_x comes from the condition and u_xx
//                                                     from the one-sided Taylor formula
//                                                     2 (u_1 - u_0 - h u_x) / h^2. Integrated by
//                                                     msbdf with a Jacobian of grouped
//                                                     differences (three groups of points).
//                                                     npde < 1: terminal 5037; nx < 3: terminal
//                                                     5036; x not increasing: terminal 5041;
//                                                     alpha = beta = 0: fatal 5048; a failed
//                                                     integration: fatal 5043.
//   imsl_20443/44    FUN R f(R x, R y), FUN R g(INT   10036 INT order 2 (five-point) or 4
//                    side, R x, R y), R c, INT nx,          (nine-point compact) (0: 2)
//                    INT ny, R ax, R bx, R ay, R by,  10260 PTR out (R, nx ny): u(x_i, y_j)
//                    PTR types (LONG, 4)                    at j nx + i
//                    -> NONE. Solves u_xx + u_yy + c u = f on [ax, bx] x [ay, by] on the
//                    grid x_i = ax + i hx, y_j = ay + j hy. Sides 0 right (x = bx), 1 bottom
//                    (y = ay), 2 left (x = ax), 3 top (y = by); types 1 Dirichlet (g = u),
//                    2 Neumann (g = u_x on the sides 0 and 2, u_y on 1 and 3), 3 periodic
//                    (both sides of the pair; then the grid leaves out the upper end: hx =
//                    (bx - ax) / nx, else (bx - ax) / (nx - 1)). A corner of two Dirichlet
//                    sides takes the value of side 0 or 2. Neumann sides by ghost points
//                    (with the third-derivative correction of the compact scheme in order 4).
//                    The grid system is solved by a banded LU factor (gbsv).
//                    nx < 4: terminal 5045; ny < 4: 5046; an order other than 2, 4: 5047;
//                    a side type other than 1-3 or an unpaired periodic side: 5048; bx <= ax:
//                    5049; by <= ay: 5050; a singular system (all sides Neumann or periodic
//                    with c = 0): fatal 5051.
//
// The exports that call back stop at once, reporting nothing, when the
// list's abort flag is set after an evaluation.
#include <gsl/gsl_errno.h>
#include <gsl/gsl_odeiv2.h>
#include <lapacke.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <vector>

#include "numeric_word.hpp"
#include "numlib_common.hpp"
#include "real_option.hpp"

using namespace jixnum;

namespace {

constexpr int64_t kTooManySteps = 5004;
constexpr int64_t kHminGtHmax = 5005;
constexpr int64_t kOdeFail = 5006;
constexpr int64_t kNegNeq = 5007;
constexpr int64_t kNegTol = 5010;
constexpr int64_t kMinStepTooSmall = 5011;
constexpr int64_t kNxGte = 5036;
constexpr int64_t kNpdesGte = 5037;
constexpr int64_t kTolGtZero = 5038;
constexpr int64_t kXbreakIncreasing = 5041;
constexpr int64_t kHalted = 5043;
constexpr int64_t kNxGteFour = 5045;
constexpr int64_t kNyGteFour = 5046;
constexpr int64_t kOrderTwoOrFour = 5047;
constexpr int64_t kBoundaryCond = 5048;
constexpr int64_t kBxGtAx = 5049;
constexpr int64_t kByGtAy = 5050;
constexpr int64_t kGridSize = 5051;

double raw_double(int64_t bits) {
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}
int32_t raw_int(int64_t bits) { return static_cast<int32_t>(bits & 0xffffffff); }

// ---- states ----

struct OdeState {
  bool stiff = false;
  int precision = 0;  // 4 or 5: the manager's
  double tol = 1e-6, hinit = 0, hmin = 0, hmax = 0;
  int64_t max_steps = 50000;
  const jixnum_word *scale = nullptr, *weights = nullptr, *last_step = nullptr, *rejected = nullptr,
                    *next_step = nullptr, *yprime = nullptr, *w_steps = nullptr, *w_fevals = nullptr,
                    *w_jevals = nullptr;
  jixnum_word words[9];  // copies: the list words do not outlive the manager's call
  jixnum_fn jacobian = nullptr;
  // set up at the first step
  int64_t neq = 0;
  gsl_odeiv2_driver *driver = nullptr;
  gsl_odeiv2_system sys{};
  int64_t fevals = 0, jevals = 0;
  // per stepper call
  jixnum_fn rhs = nullptr;
  const jixnum_list *list = nullptr;
  bool aborted = false;
  ~OdeState() {
    if (driver) gsl_odeiv2_driver_free(driver);
  }
};

struct PdeState {
  int precision = 0;
  double rtol = 0, atol = 0;
  const jixnum_word *ut_out = nullptr;
  jixnum_word ut_word{};
  int64_t npde = 0, nx = 0;
  gsl_odeiv2_driver *driver = nullptr;
  gsl_odeiv2_system sys{};
  std::vector<double> x;
  jixnum_fn rhs = nullptr, bnd = nullptr;
  const jixnum_list *list = nullptr;
  bool aborted = false, bad_boundary = false;
  std::vector<double> f0, f1, ypert;  // the Jacobian's differences
  ~PdeState() {
    if (driver) gsl_odeiv2_driver_free(driver);
  }
};

template <class S> std::map<int64_t, std::unique_ptr<S>> &states() {
  static std::map<int64_t, std::unique_ptr<S>> m;
  return m;
}

template <class S> S *find_state(int64_t id) {
  auto &m = states<S>();
  auto it = m.find(id);
  return it == m.end() ? nullptr : it->second.get();
}

// Task 1 stores the new state's name; task 3 releases it.
template <class S> S *manage(Args &a, ExportCall &call, int64_t task) {
  const jixnum_word *w = a.word(1);
  if (!a.ok()) return nullptr;
  if (!w || w->kind != JIXNUM_PTR || !w->v.p || w->type != JIXNUM_T_LONG64 || w->count < 1) {
    a.fail(kNullPointer, "The state word must be a 64-bit integer.");
    return nullptr;
  }
  int64_t *word = static_cast<int64_t *>(w->v.p);
  if (task == 3) {
    states<S>().erase(*word);
    *word = 0;
    return nullptr;
  }
  if (task != 1) {
    call.report_once(JIXNUM_ERR_TERMINAL, kInvalidOptionValue, "The task must be 1 (create) or 3 (release).");
    return nullptr;
  }
  auto s = std::make_unique<S>();
  S *raw = s.get();
  const int64_t id = static_cast<int64_t>(reinterpret_cast<intptr_t>(raw));
  states<S>()[id] = std::move(s);
  *word = id;
  return raw;
}

// ---- ODE ----

template <class R> int ode_rhs(double t, const double y[], double out[], void *params) {
  auto *s = static_cast<OdeState *>(params);
  if (s->aborted) return GSL_EBADFUNC;
  const size_t n = static_cast<size_t>(s->neq);
  std::vector<R> yr(y, y + n), outr(n, R(0));
  ++s->fevals;
  reinterpret_cast<void (*)(int64_t, R, R *, R *)>(s->rhs)(s->neq, static_cast<R>(t), yr.data(), outr.data());
  if (jixnum_abort_pending(s->list)) {
    s->aborted = true;
    return GSL_EBADFUNC;
  }
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<double>(outr[i]);
  return GSL_SUCCESS;
}

template <class R> int ode_jac(double t, const double y[], double *dfdy, double dfdt[], void *params) {
  auto *s = static_cast<OdeState *>(params);
  if (s->aborted) return GSL_EBADFUNC;
  const size_t n = static_cast<size_t>(s->neq);
  std::vector<double> f0(n), f1(n), yy(y, y + n);
  int st = ode_rhs<R>(t, y, f0.data(), params);
  if (st != GSL_SUCCESS) return st;
  ++s->jevals;
  const double eps = std::sqrt(static_cast<double>(std::numeric_limits<R>::epsilon()));
  if (s->jacobian) {
    std::vector<R> yr(y, y + n), vr(f0.begin(), f0.end()), out(n * n, R(0));
    reinterpret_cast<void (*)(int64_t, R, R *, R *, R *)>(s->jacobian)(s->neq, static_cast<R>(t), yr.data(),
                                                                       vr.data(), out.data());
    if (jixnum_abort_pending(s->list)) {
      s->aborted = true;
      return GSL_EBADFUNC;
    }
    for (size_t i = 0; i < n * n; ++i) dfdy[i] = static_cast<double>(out[i]);
  } else {
    for (size_t j = 0; j < n; ++j) {
      const double h = eps * std::max(std::fabs(y[j]), 1.0);
      yy[j] = y[j] + h;
      st = ode_rhs<R>(t, yy.data(), f1.data(), params);
      if (st != GSL_SUCCESS) return st;
      yy[j] = y[j];
      for (size_t i = 0; i < n; ++i) dfdy[i * n + j] = (f1[i] - f0[i]) / h;
    }
  }
  const double ht = eps * std::max(std::fabs(t), 1.0);
  st = ode_rhs<R>(t + ht, y, f1.data(), params);
  if (st != GSL_SUCCESS) return st;
  for (size_t i = 0; i < n; ++i) dfdt[i] = (f1[i] - f0[i]) / ht;
  return GSL_SUCCESS;
}

template <class R> jixnum_value ode_manager(const jixnum_list *list, const char *routine, bool stiff) {
  ExportCall call(routine);
  Args a(list, routine, 2, 2);
  const int64_t task = a.integer(0);
  OdeState *s = a.ok() ? manage<OdeState>(a, call, task) : nullptr;
  if (!s) {
    if (a.ok() && task == 3) {
      for (int64_t code; a.ok() && (code = a.next_option()) != 0;) a.unknown_option(code);
    }
    return jixnum_none();
  }
  s->stiff = stiff;
  s->precision = std::is_same_v<R, float> ? 4 : 5;
  int64_t order = 5;
  int nwords = 0;
  auto keep = [&](const jixnum_word *w) -> const jixnum_word * {
    if (!w) return nullptr;
    s->words[nwords] = *w;
    return &s->words[nwords++];
  };
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 10071:
        s->tol = raw_double(a.integer(a.cursor()));
        a.skip(1);
        break;
      case 10077:
        s->hinit = raw_double(a.integer(a.cursor()));
        a.skip(1);
        break;
      case 10078:
        s->hmin = raw_double(a.integer(a.cursor()));
        a.skip(1);
        break;
      case 10309:
        s->hmax = raw_double(a.integer(a.cursor()));
        a.skip(1);
        break;
      case 10310:
        s->max_steps = raw_int(a.integer(a.cursor()));
        a.skip(1);
        break;
      case 10311:
        order = raw_int(a.integer(a.cursor()));
        a.skip(1);
        break;
      case 11017:
        s->scale = keep(a.word(a.cursor()));
        (void)option_array<R>(a, 1, "the error scales");
        break;
      case 11018:
        s->weights = keep(a.word(a.cursor()));
        (void)option_array<R>(a, 2, "the error weights");
        break;
      case 11019:
        s->last_step = keep(a.word(a.cursor()));
        (void)option_array<R>(a, 1, "the last step");
        break;
      case 11020: s->rejected = keep(numeric_option(a, 1, "the rejected steps")); break;
      case 11021:
        s->next_step = keep(a.word(a.cursor()));
        (void)option_array<R>(a, 1, "the next step");
        break;
      case 11022:
        s->yprime = keep(a.word(a.cursor()));
        (void)option_array<R>(a, 1, "the derivative");
        break;
      case 10082: s->w_steps = keep(numeric_option(a, 1, "the step count")); break;
      case 10312: s->w_fevals = keep(numeric_option(a, 1, "the evaluation count")); break;
      case 10081: s->w_jevals = keep(numeric_option(a, 1, "the Jacobian count")); break;
      case 10118:
        s->jacobian = a.function(a.cursor());
        a.skip(1);
        break;
      default: a.unknown_option(code);
    }
  }
  if (a.ok() && !(s->tol > 0))
    call.report_once(JIXNUM_ERR_TERMINAL, kNegTol, "The tolerance must be positive.");
  else if (a.ok() && (s->hmin < 0 || s->hmax < 0 || (s->hmax > 0 && s->hmin > s->hmax)))
    call.report_once(JIXNUM_ERR_TERMINAL, kHminGtHmax, "The minimum step exceeds the maximum step.");
  else if (a.ok() && (order < 1 || order > 5))
    call.report_once(JIXNUM_ERR_TERMINAL, kInvalidOptionValue, "The highest order must lie in 1 to 5.");
  else if (a.ok() && s->max_steps <= 0)
    s->max_steps = 50000;
  return jixnum_none();
}

void write_count(const jixnum_word *w, int64_t v) {
  if (w) word_store(*w, 0, static_cast<double>(v));
}

template <class R> jixnum_value ode_step(const jixnum_list *list, const char *routine, bool stiff) {
  constexpr bool single = std::is_same_v<R, float>;
  ExportCall call(routine);
  Args a(list, routine, 6, 6);
  const int64_t neq = a.integer(0);
  R *t = a.ok() ? static_cast<R *>(a.array(1, real_code<R>(), 1, "the time")) : nullptr;
  const double tout = a.real(2, single);
  const int64_t id = a.integer(4);
  jixnum_fn rhs = a.function(5);
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) a.unknown_option(code);
  if (!a.ok()) return jixnum_none();
  if (neq < 1) {
    call.report_once(JIXNUM_ERR_TERMINAL, kNegNeq, "The number of equations must be positive.");
    return jixnum_none();
  }
  R *y = static_cast<R *>(a.array(3, real_code<R>(), neq, "the solution"));
  OdeState *s = find_state<OdeState>(id);
  if (!a.ok()) return jixnum_none();
  if (!s || s->stiff != stiff || s->precision != (single ? 4 : 5)) {
    a.fail(kInvalidOptionValue, "The state was not made by this solver's manager.");
    return jixnum_none();
  }
  if (s->neq && s->neq != neq) {
    a.fail(kInvalidOptionValue, "The number of equations changed.");
    return jixnum_none();
  }
  s->rhs = rhs;
  s->list = list;
  s->aborted = false;
  const double t0 = static_cast<double>(*t);
  if (!s->driver) {
    s->neq = neq;
    s->sys.function = &ode_rhs<R>;
    s->sys.jacobian = &ode_jac<R>;
    s->sys.dimension = static_cast<size_t>(neq);
    s->sys.params = s;
    double h = s->hinit > 0 ? s->hinit : 1e-3 * std::fabs(tout - t0);
    if (!(h > 0)) h = 1e-6;
    if (s->hmax > 0) h = std::min(h, s->hmax);
    const gsl_odeiv2_step_type *type = stiff ? gsl_odeiv2_step_msbdf : gsl_odeiv2_step_rk8pd;
    std::vector<double> scale(static_cast<size_t>(neq), 1.0);
    if (s->scale) {
      if (s->scale->count < neq) {
        a.fail(kLengthOfVectors, "The error scales hold fewer values than there are equations.");
        return jixnum_none();
      }
      for (int64_t i = 0; i < neq; ++i) scale[i] = static_cast<double>(static_cast<R *>(s->scale->v.p)[i]);
    }
    double ay = 1, adydt = 0;
    if (s->weights) ay = static_cast<R *>(s->weights->v.p)[0], adydt = static_cast<R *>(s->weights->v.p)[1];
    s->driver = gsl_odeiv2_driver_alloc_scaled_new(&s->sys, type, h, s->tol, s->tol, ay, adydt, scale.data());
    if (!s->driver) {
      call.report_once(JIXNUM_ERR_FATAL, kOdeFail, "The solver could not be set up.");
      return jixnum_none();
    }
    if (s->hmin > 0) gsl_odeiv2_driver_set_hmin(s->driver, s->hmin);
    if (s->hmax > 0) gsl_odeiv2_driver_set_hmax(s->driver, s->hmax);
  }
  gsl_odeiv2_driver_set_nmax(s->driver, static_cast<unsigned long>(s->max_steps));
  std::vector<double> yd(y, y + neq);
  double tc = t0;
  gsl_error_handler_t *old = gsl_set_error_handler_off();
  int status = GSL_SUCCESS;
  if (tout != tc) {
    if ((s->driver->h > 0) != (tout > tc)) gsl_odeiv2_driver_reset_hstart(s->driver, -s->driver->h);
    status = gsl_odeiv2_driver_apply(s->driver, &tc, tout, yd.data());
  }
  gsl_set_error_handler(old);
  if (s->aborted) return jixnum_none();
  for (int64_t i = 0; i < neq; ++i) y[i] = static_cast<R>(yd[i]);
  *t = static_cast<R>(tc);
  if (s->yprime && status == GSL_SUCCESS) {
    if (s->yprime->count < neq) {
      a.fail(kLengthOfVectors, "The derivative output holds fewer values than there are equations.");
      return jixnum_none();
    }
    std::vector<double> d(static_cast<size_t>(neq));
    if (ode_rhs<R>(tc, yd.data(), d.data(), s) != GSL_SUCCESS) return jixnum_none();
    for (int64_t i = 0; i < neq; ++i) static_cast<R *>(s->yprime->v.p)[i] = static_cast<R>(d[i]);
  }
  write_count(s->w_steps, static_cast<int64_t>(s->driver->e->count));
  write_count(s->w_fevals, s->fevals);
  write_count(s->w_jevals, s->jevals);
  write_count(s->rejected, static_cast<int64_t>(s->driver->e->failed_steps));
  if (s->last_step) *static_cast<R *>(s->last_step->v.p) = static_cast<R>(s->driver->e->last_step);
  if (s->next_step) *static_cast<R *>(s->next_step->v.p) = static_cast<R>(s->driver->h);
  switch (status) {
    case GSL_SUCCESS: break;
    case GSL_EMAXITER:
      call.report_once(JIXNUM_ERR_FATAL, kTooManySteps, "The step limit was reached before the output time.");
      break;
    case GSL_ENOPROG:
      call.report_once(JIXNUM_ERR_FATAL, kMinStepTooSmall, "The step size fell below the minimum step.");
      break;
    default: call.report_once(JIXNUM_ERR_FATAL, kOdeFail, "The integration failed."); break;
  }
  return jixnum_none();
}

// ---- the method of lines ----

// The boundary condition at one end for every equation; false on an abort.
template <class R>
bool boundary(PdeState *s, double t, double x, std::vector<double> &al, std::vector<double> &be,
              std::vector<double> &ga) {
  const size_t n = static_cast<size_t>(s->npde);
  std::vector<R> a(n, R(0)), b(n, R(0)), g(n, R(0));
  reinterpret_cast<void (*)(int64_t, R, R, R *, R *, R *)>(s->bnd)(s->npde, static_cast<R>(t), static_cast<R>(x),
                                                                   a.data(), b.data(), g.data());
  if (jixnum_abort_pending(s->list)) {
    s->aborted = true;
    return false;
  }
  al.assign(a.begin(), a.end());
  be.assign(b.begin(), b.end());
  ga.assign(g.begin(), g.end());
  for (size_t k = 0; k < n; ++k)
    if (al[k] == 0 && be[k] == 0) s->bad_boundary = true;
  return true;
}

// u with the fixed (beta = 0) boundary values put in; the boundary
// conditions of both ends kept for the derivatives there.
template <class R> int pde_rhs(double t, const double y[], double out[], void *params) {
  auto *s = static_cast<PdeState *>(params);
  if (s->aborted) return GSL_EBADFUNC;
  const int64_t np = s->npde, nx = s->nx;
  const size_t n = static_cast<size_t>(np);
  std::vector<double> al0, be0, ga0, al1, be1, ga1;
  if (!boundary<R>(s, t, s->x[0], al0, be0, ga0) || !boundary<R>(s, t, s->x[nx - 1], al1, be1, ga1))
    return GSL_EBADFUNC;
  if (s->bad_boundary) return GSL_EBADFUNC;
  std::vector<double> u(y, y + np * nx);
  for (size_t k = 0; k < n; ++k) {
    if (be0[k] == 0) u[k] = ga0[k] / al0[k];
    if (be1[k] == 0) u[(nx - 1) * np + k] = ga1[k] / al1[k];
  }
  std::vector<R> ur(n), uxr(n), uxxr(n), utr(n);
  for (int64_t j = 0; j < nx; ++j) {
    for (size_t k = 0; k < n; ++k) {
      double ux, uxx;
      const double uj = u[j * np + k];
      if (j == 0 || j == nx - 1) {
        const bool left = j == 0;
        const double h = left ? s->x[1] - s->x[0] : s->x[nx - 1] - s->x[nx - 2];
        const double inner = u[(left ? 1 : nx - 2) * np + k];
        const double al = left ? al0[k] : al1[k], be = left ? be0[k] : be1[k], ga = left ? ga0[k] : ga1[k];
        if (be != 0) {
          ux = (ga - al * uj) / be;
        } else {
          ux = left ? (inner - uj) / h : (uj - inner) / h;
        }
        uxx = 2 * (inner - uj + (left ? -h : h) * ux) / (h * h);
      } else {
        const double h1 = s->x[j] - s->x[j - 1], h2 = s->x[j + 1] - s->x[j];
        const double um = u[(j - 1) * np + k], up = u[(j + 1) * np + k];
        ux = (-h2 / (h1 * (h1 + h2))) * um + ((h2 - h1) / (h1 * h2)) * uj + (h1 / (h2 * (h1 + h2))) * up;
        uxx = 2 * (um / (h1 * (h1 + h2)) - uj / (h1 * h2) + up / (h2 * (h1 + h2)));
      }
      ur[k] = static_cast<R>(uj);
      uxr[k] = static_cast<R>(ux);
      uxxr[k] = static_cast<R>(uxx);
    }
    std::fill(utr.begin(), utr.end(), R(0));
    reinterpret_cast<void (*)(int64_t, R, R, R *, R *, R *, R *)>(s->rhs)(
        np, static_cast<R>(t), static_cast<R>(s->x[j]), ur.data(), uxr.data(), uxxr.data(), utr.data());
    if (jixnum_abort_pending(s->list)) {
      s->aborted = true;
      return GSL_EBADFUNC;
    }
    for (size_t k = 0; k < n; ++k) out[j * np + k] = static_cast<double>(utr[k]);
  }
  // Fixed values do not evolve.
  for (size_t k = 0; k < n; ++k) {
    if (be0[k] == 0) out[k] = 0;
    if (be1[k] == 0) out[(nx - 1) * np + k] = 0;
  }
  return GSL_SUCCESS;
}

// The Jacobian by differences in three groups of points (each point
// depends on its neighbours only).
template <class R> int pde_jac(double t, const double y[], double *dfdy, double dfdt[], void *params) {
  auto *s = static_cast<PdeState *>(params);
  const int64_t np = s->npde, nx = s->nx, dim = np * nx;
  s->f0.assign(static_cast<size_t>(dim), 0.0);
  s->f1.assign(static_cast<size_t>(dim), 0.0);
  int st = pde_rhs<R>(t, y, s->f0.data(), params);
  if (st != GSL_SUCCESS) return st;
  std::fill(dfdy, dfdy + dim * dim, 0.0);
  const double eps = std::sqrt(static_cast<double>(std::numeric_limits<R>::epsilon()));
  s->ypert.assign(y, y + dim);
  std::vector<double> h(static_cast<size_t>(nx));
  for (int g = 0; g < 3; ++g)
    for (int64_t k = 0; k < np; ++k) {
      for (int64_t j = g; j < nx; j += 3) {
        h[j] = eps * std::max(std::fabs(y[j * np + k]), 1.0);
        s->ypert[j * np + k] = y[j * np + k] + h[j];
      }
      st = pde_rhs<R>(t, s->ypert.data(), s->f1.data(), params);
      if (st != GSL_SUCCESS) return st;
      for (int64_t j = g; j < nx; j += 3) {
        s->ypert[j * np + k] = y[j * np + k];
        for (int64_t i = std::max<int64_t>(0, j - 1); i <= std::min(nx - 1, j + 1); ++i)
          for (int64_t m = 0; m < np; ++m)
            dfdy[(i * np + m) * dim + (j * np + k)] = (s->f1[i * np + m] - s->f0[i * np + m]) / h[j];
      }
    }
  const double ht = eps * std::max(std::fabs(t), 1.0);
  st = pde_rhs<R>(t + ht, y, s->f1.data(), params);
  if (st != GSL_SUCCESS) return st;
  for (int64_t i = 0; i < dim; ++i) dfdt[i] = (s->f1[i] - s->f0[i]) / ht;
  return GSL_SUCCESS;
}

template <class R> jixnum_value pde_manager(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 2, 2);
  const int64_t task = a.integer(0);
  PdeState *s = a.ok() ? manage<PdeState>(a, call, task) : nullptr;
  if (!s) return jixnum_none();
  s->precision = std::is_same_v<R, float> ? 4 : 5;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 10072:
        s->rtol = a.real(a.cursor(), false);
        a.skip(1);
        break;
      case 10073:
        s->atol = a.real(a.cursor(), false);
        a.skip(1);
        break;
      case 11151: {
        const jixnum_word *w = a.word(a.cursor());
        (void)option_array<R>(a, 1, "the time derivatives");
        if (w) s->ut_word = *w, s->ut_out = &s->ut_word;
        break;
      }
      default: a.unknown_option(code);
    }
  }
  if (a.ok() && (s->rtol < 0 || s->atol < 0 || std::isnan(s->rtol) || std::isnan(s->atol)))
    call.report_once(JIXNUM_ERR_TERMINAL, kTolGtZero, "The tolerances must not be negative.");
  if (s->rtol <= 0 && s->atol <= 0) s->rtol = s->atol = 1e-6;
  return jixnum_none();
}

template <class R> jixnum_value pde_step(const jixnum_list *list, const char *routine) {
  constexpr bool single = std::is_same_v<R, float>;
  ExportCall call(routine);
  Args a(list, routine, 9, 9);
  const int64_t npde = a.integer(0);
  R *t = a.ok() ? static_cast<R *>(a.array(1, real_code<R>(), 1, "the time")) : nullptr;
  const double tout = a.real(2, single);
  const int64_t nx = a.integer(3);
  const int64_t id = a.integer(6);
  jixnum_fn rhs = a.function(7), bnd = a.function(8);
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) a.unknown_option(code);
  if (!a.ok()) return jixnum_none();
  if (npde < 1) {
    call.report_once(JIXNUM_ERR_TERMINAL, kNpdesGte, "The number of equations must be positive.");
    return jixnum_none();
  }
  if (nx < 3) {
    call.report_once(JIXNUM_ERR_TERMINAL, kNxGte, "At least three points are needed.");
    return jixnum_none();
  }
  const R *xs = static_cast<const R *>(a.array(4, real_code<R>(), nx, "the points"));
  R *u = a.ok() ? static_cast<R *>(a.array(5, real_code<R>(), nx * npde, "the solution")) : nullptr;
  PdeState *s = find_state<PdeState>(id);
  if (!a.ok()) return jixnum_none();
  if (!s || s->precision != (single ? 4 : 5)) {
    a.fail(kInvalidOptionValue, "The state was not made by this solver's manager.");
    return jixnum_none();
  }
  for (int64_t j = 1; j < nx; ++j)
    if (!(xs[j] > xs[j - 1])) {
      call.report_once(JIXNUM_ERR_TERMINAL, kXbreakIncreasing, "The points must increase strictly.");
      return jixnum_none();
    }
  if (s->driver && (s->npde != npde || s->nx != nx)) {
    a.fail(kInvalidOptionValue, "The number of equations or points changed.");
    return jixnum_none();
  }
  s->rhs = rhs;
  s->bnd = bnd;
  s->list = list;
  s->aborted = false;
  s->bad_boundary = false;
  s->x.assign(xs, xs + nx);
  const double t0 = static_cast<double>(*t);
  const int64_t dim = npde * nx;
  if (!s->driver) {
    s->npde = npde;
    s->nx = nx;
    s->sys.function = &pde_rhs<R>;
    s->sys.jacobian = &pde_jac<R>;
    s->sys.dimension = static_cast<size_t>(dim);
    s->sys.params = s;
    double h = 1e-4 * std::fabs(tout - t0);
    if (!(h > 0)) h = 1e-6;
    s->driver = gsl_odeiv2_driver_alloc_y_new(&s->sys, gsl_odeiv2_step_msbdf, h, s->atol, s->rtol);
    if (!s->driver) {
      call.report_once(JIXNUM_ERR_FATAL, kHalted, "The solver could not be set up.");
      return jixnum_none();
    }
    gsl_odeiv2_driver_set_nmax(s->driver, 100000);
  }
  std::vector<double> yd(u, u + dim);
  double tc = t0;
  gsl_error_handler_t *old = gsl_set_error_handler_off();
  int status = GSL_SUCCESS;
  if (tout != tc) {
    if ((s->driver->h > 0) != (tout > tc)) gsl_odeiv2_driver_reset_hstart(s->driver, -s->driver->h);
    status = gsl_odeiv2_driver_apply(s->driver, &tc, tout, yd.data());
  }
  gsl_set_error_handler(old);
  if (s->aborted) return jixnum_none();
  if (s->bad_boundary) {
    call.report_once(JIXNUM_ERR_FATAL, kBoundaryCond, "A boundary condition has alpha = beta = 0.");
    return jixnum_none();
  }
  // The fixed boundary values at the time reached; then u_t there.
  std::vector<double> al, be, ga, ut(static_cast<size_t>(dim));
  for (int end = 0; end < 2 && status == GSL_SUCCESS; ++end) {
    const int64_t j = end ? nx - 1 : 0;
    if (!boundary<R>(s, tc, s->x[j], al, be, ga)) return jixnum_none();
    for (int64_t k = 0; k < npde; ++k)
      if (be[k] == 0 && al[k] != 0) yd[j * npde + k] = ga[k] / al[k];
  }
  for (int64_t i = 0; i < dim; ++i) u[i] = static_cast<R>(yd[i]);
  *t = static_cast<R>(tc);
  if (s->ut_out && status == GSL_SUCCESS) {
    if (s->ut_out->count < dim) {
      a.fail(kLengthOfVectors, "The time derivatives hold fewer values than the solution.");
      return jixnum_none();
    }
    if (pde_rhs<R>(tc, yd.data(), ut.data(), s) != GSL_SUCCESS) return jixnum_none();
    for (int64_t i = 0; i < dim; ++i) static_cast<R *>(s->ut_out->v.p)[i] = static_cast<R>(ut[i]);
  }
  if (status != GSL_SUCCESS)
    call.report_once(JIXNUM_ERR_FATAL, kHalted, "The integration was halted before the output time.");
  return jixnum_none();
}

// ---- Poisson ----

template <class R> jixnum_value poisson(const jixnum_list *list, const char *routine) {
  constexpr bool single = std::is_same_v<R, float>;
  ExportCall call(routine);
  Args a(list, routine, 10, 10);
  auto f = reinterpret_cast<R (*)(R, R)>(a.function(0));
  auto g = reinterpret_cast<R (*)(int64_t, R, R)>(a.function(1));
  const double c = a.real(2, single);
  const int64_t nx = a.integer(3), ny = a.integer(4);
  const double ax = a.real(5, single), bx = a.real(6, single), ay = a.real(7, single), by = a.real(8, single);
  const int32_t *types = a.ok() ? static_cast<const int32_t *>(a.array(9, JIXNUM_T_LONG, 4, "the side types"))
                                : nullptr;
  int64_t order = 2;
  R *out = nullptr;
  int64_t out_at = -1;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 10036:
        order = a.integer(a.cursor());
        a.skip(1);
        break;
      case 10260:
        out_at = a.cursor();
        a.skip(1);
        break;
      default: a.unknown_option(code);
    }
  }
  if (!a.ok() || !f || !g) return jixnum_none();
  if (order == 0) order = 2;
  auto terminal = [&](int64_t code, const char *text) {
    call.report_once(JIXNUM_ERR_TERMINAL, code, text);
    return jixnum_none();
  };
  if (nx < 4) return terminal(kNxGteFour, "At least four points are needed along x.");
  if (ny < 4) return terminal(kNyGteFour, "At least four points are needed along y.");
  if (order != 2 && order != 4) return terminal(kOrderTwoOrFour, "The order must be 2 or 4.");
  for (int i = 0; i < 4; ++i)
    if (types[i] < 1 || types[i] > 3) return terminal(kBoundaryCond, "A side type must be 1, 2 or 3.");
  if ((types[0] == 3) != (types[2] == 3) || (types[1] == 3) != (types[3] == 3))
    return terminal(kBoundaryCond, "Periodic sides come in pairs.");
  if (!(bx > ax)) return terminal(kBxGtAx, "bx must exceed ax.");
  if (!(by > ay)) return terminal(kByGtAy, "by must exceed ay.");
  if (nx * ny > 4000000) return terminal(kGridSize, "The grid is too large.");
  if (out_at < 0) {
    a.fail(kOptionalArgNull, "The solution needs option 10260.");
    return jixnum_none();
  }
  out = static_cast<R *>(a.array(out_at, real_code<R>(), nx * ny, "the solution"));
  if (!a.ok()) return jixnum_none();
  const bool px = types[0] == 3, py = types[1] == 3;
  const double hx = (bx - ax) / static_cast<double>(px ? nx : nx - 1);
  const double hy = (by - ay) / static_cast<double>(py ? ny : ny - 1);
  bool aborted = false;
  auto fv = [&](double x, double y) {
    if (aborted) return 0.0;
    const double v = static_cast<double>(f(static_cast<R>(x), static_cast<R>(y)));
    if (jixnum_abort_pending(list)) aborted = true;
    return v;
  };
  auto gv = [&](int side, double x, double y) {
    if (aborted) return 0.0;
    const double v = static_cast<double>(g(side, static_cast<R>(x), static_cast<R>(y)));
    if (jixnum_abort_pending(list)) aborted = true;
    return v;
  };
  const int64_t N = nx * ny;
  // Band storage of the grid system, unknown j nx + i; a periodic wrap
  // couples across the whole band (kl = ku = nx (ny - 1) for periodic y).
  const int64_t kl = std::min(N - 1, py ? nx * ny : nx + 1 + (px ? nx : 0));
  const int64_t ku = kl;
  const int64_t ldab = 2 * kl + ku + 1;
  if (static_cast<double>(ldab) * static_cast<double>(N) > 3e7) return terminal(kGridSize, "The grid is too large.");
  std::vector<double> ab(static_cast<size_t>(ldab * N), 0.0), rhs(static_cast<size_t>(N), 0.0);
  auto at = [&](int64_t row, int64_t col) -> double & {  // column-major band storage
    return ab[static_cast<size_t>(col * ldab + kl + ku + row - col)];
  };
  auto xi = [&](int64_t i) { return ax + static_cast<double>(i) * hx; };
  auto yj = [&](int64_t j) { return ay + static_cast<double>(j) * hy; };
  const double rx = 1 / (hx * hx), ry = 1 / (hy * hy);
  const bool o4 = order == 4;
  const double sx = o4 ? hx * hx / 12 : 0, sy = o4 ? hy * hy / 12 : 0;
  // Adds coefficient w for the neighbour (i + di, j + dj) of row `row`:
  // periodic indices wrap; a Neumann ghost is folded onto its mirror with
  // the boundary value moved to the right-hand side.
  auto add = [&](int64_t row, int64_t i, int64_t j, int64_t di, int64_t dj, double w) {
    int64_t ii = i + di, jj = j + dj;
    double shift = 0;  // ghost = mirror + shift
    auto fold = [&](int64_t &k, int64_t n, bool periodic, int low_side, int high_side, double h, double pos_x,
                    double pos_y, bool along_x) {
      if (k >= 0 && k < n) return;
      if (periodic) {
        k = (k + n) % n;
        return;
      }
      const bool low = k < 0;
      const int side = low ? low_side : high_side;
      // Neumann: u(-1) = u(1) - 2 h g, u(n) = u(n - 2) + 2 h g
      const double gval = along_x ? gv(side, low ? ax : bx, pos_y) : gv(side, pos_x, low ? ay : by);
      shift += (low ? -2 * h : 2 * h) * gval;
      if (o4) {
        // compact correction: the third derivative u_xxx = (f - c u - u_yy)_x
        // at the boundary, by differences of f and of g along the side
        double d3;
        if (along_x) {
          const double xb = low ? ax : bx;
          const double fx = (fv(xb + hx, pos_y) - fv(xb - hx, pos_y)) / (2 * hx);
          const double gyy = (gv(side, xb, pos_y + hy) - 2 * gval + gv(side, xb, pos_y - hy)) / (hy * hy);
          d3 = fx - c * gval - gyy;
        } else {
          const double yb = low ? ay : by;
          const double fy = (fv(pos_x, yb + hy) - fv(pos_x, yb - hy)) / (2 * hy);
          const double gxx = (gv(side, pos_x + hx, yb) - 2 * gval + gv(side, pos_x - hx, yb)) / (hx * hx);
          d3 = fy - c * gval - gxx;
        }
        shift += (low ? -1.0 : 1.0) * h * h * h / 3 * d3;
      }
      k = low ? 1 : n - 2;
    };
    // a corner ghost folds in x at its own (outside) row, then in y
    fold(ii, nx, px, 2, 0, hx, 0, yj(jj), true);
    fold(jj, ny, py, 1, 3, hy, xi(ii), 0, false);
    at(row, jj * nx + ii) += w;
    rhs[row] -= w * shift;
  };
  // The right-hand side operator: f (order 2), f + sx f_xx + sy f_yy
  // (order 4), with f taken outside the rectangle where a stencil reaches.
  for (int64_t j = 0; j < ny && !aborted; ++j)
    for (int64_t i = 0; i < nx && !aborted; ++i) {
      const int64_t row = j * nx + i;
      const double x = xi(i), y = yj(j);
      const bool dir_x = (i == 0 && types[2] == 1) || (i == nx - 1 && types[0] == 1);
      const bool dir_y = (j == 0 && types[1] == 1) || (j == ny - 1 && types[3] == 1);
      if (dir_x || dir_y) {
        const int side = dir_x ? (i == 0 ? 2 : 0) : (j == 0 ? 1 : 3);
        at(row, row) = 1;
        rhs[row] = gv(side, x, y);
        continue;
      }
      const double f0 = fv(x, y);
      double frhs = f0;
      if (o4) {
        frhs += sx * (fv(x + hx, y) - 2 * f0 + fv(x - hx, y)) * rx +
                sy * (fv(x, y + hy) - 2 * f0 + fv(x, y - hy)) * ry;
      }
      rhs[row] += frhs;
      // The operator: dxx + dyy + (sx + sy) dxx dyy + c (1 + sx dxx + sy dyy).
      const double cxy = o4 ? (hx * hx + hy * hy) / 12 * rx * ry : 0;
      const double wc = -2 * rx - 2 * ry + 4 * cxy + c * (1 - 2 * sx * rx - 2 * sy * ry);
      const double wx = rx - 2 * cxy + c * sx * rx, wy = ry - 2 * cxy + c * sy * ry;
      add(row, i, j, 0, 0, wc);
      add(row, i, j, -1, 0, wx);
      add(row, i, j, 1, 0, wx);
      add(row, i, j, 0, -1, wy);
      add(row, i, j, 0, 1, wy);
      if (o4)
        for (int dj : {-1, 1})
          for (int di : {-1, 1}) add(row, i, j, di, dj, cxy);
    }
  if (aborted) return jixnum_none();
  std::vector<lapack_int> piv(static_cast<size_t>(N));
  const lapack_int info = LAPACKE_dgbsv(LAPACK_COL_MAJOR, static_cast<lapack_int>(N), static_cast<lapack_int>(kl),
                                        static_cast<lapack_int>(ku), 1, ab.data(), static_cast<lapack_int>(ldab),
                                        piv.data(), rhs.data(), static_cast<lapack_int>(N));
  if (info != 0) {
    call.report_once(JIXNUM_ERR_FATAL, kGridSize, "The grid system is singular for these boundary types.");
    return jixnum_none();
  }
  for (int64_t k = 0; k < N; ++k) out[k] = static_cast<R>(rhs[k]);
  return jixnum_none();
}

}  // namespace

#define DIFFEQ_PAIR(s, d, body_s, body_d) \
  extern "C" jixnum_value s(const jixnum_list *list) { return body_s; } \
  extern "C" jixnum_value d(const jixnum_list *list) { return body_d; }

DIFFEQ_PAIR(imsl_20118, imsl_20119, (ode_manager<float>(list, "imsl_20118", false)),
            (ode_manager<double>(list, "imsl_20119", false)))
DIFFEQ_PAIR(imsl_20116, imsl_20117, (ode_step<float>(list, "imsl_20116", false)),
            (ode_step<double>(list, "imsl_20117", false)))
DIFFEQ_PAIR(imsl_20114, imsl_20115, (ode_manager<float>(list, "imsl_20114", true)),
            (ode_manager<double>(list, "imsl_20115", true)))
DIFFEQ_PAIR(imsl_20112, imsl_20113, (ode_step<float>(list, "imsl_20112", true)),
            (ode_step<double>(list, "imsl_20113", true)))
DIFFEQ_PAIR(imsl_20523, imsl_20524, (pde_manager<float>(list, "imsl_20523")),
            (pde_manager<double>(list, "imsl_20524")))
DIFFEQ_PAIR(imsl_20487, imsl_20488, (pde_step<float>(list, "imsl_20487")), (pde_step<double>(list, "imsl_20488")))
DIFFEQ_PAIR(imsl_20443, imsl_20444, (poisson<float>(list, "imsl_20443")), (poisson<double>(list, "imsl_20444")))
