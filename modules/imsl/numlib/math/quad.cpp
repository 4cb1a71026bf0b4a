// Quadrature of real functions (ten modes on QUADPACK), adaptive cubature
// over hyper-rectangles, quasi-Monte Carlo integration on Faure points,
// Gauss rules, derivatives and the smoothing of one-dimensional data.
//
// R is FLOAT in the single exports (the first of each pair) and DOUBLE in
// the double ones. Fixed reals are R words; reals after an option code are
// DBL words in both. F is FUN R f(R x); every integrator returns R.
//
//   export           fixed words                       options (T: the common tail below)
//   imsl_20092/93    F, R a, R b                      T  -> the integral over [a, b] (QAGS,
//                                                        21-point Gauss-Kronrod with extrapolation)
//   imsl_20088/89    F, R a, R b                      10019 INT rule 1-6: Gauss-Kronrod pairs of
//                                                        15, 21, 31, 41, 51, 61 points (0: 2), T
//                                                        -> QAG without extrapolation
//   imsl_20090/91    F, R a, R b, INT npts,           T  -> QAGP with the npts interior break
//                    PTR points (R, npts)                points (any order, within (a, b))
//   imsl_20098/99    F, R a, R b, INT sel, R alpha,   T  -> QAWS: f times the weight (x-a)^alpha
//                    R beta                              (b-x)^beta w(x), sel 1: w = 1, 2: log(x-a),
//                                                        3: log(b-x), 4: log(x-a) log(b-x);
//                                                        alpha, beta > -1
//   imsl_20094/95    F, R bound, INT sel              T  -> sel 5: (-inf, inf) (bound unused),
//                                                        6: [bound, inf), 7: (-inf, bound] (QAGI)
//   imsl_20096/97    F, R a, R b, INT sel, R omega    T  -> QAWO: f times cos(omega x) (sel 8)
//                                                        or sin(omega x) (sel 9) over [a, b]
//   imsl_20100/01    F, R a, INT sel, R omega         10276 PTR out: the error estimate of each
//                                                        cycle (R; as many as it holds, the rest 0)
//                                                     10275 INT maximum number of cycles (0: 50);
//                                                        the larger of it and 10021 limits both
//                                                        the cycles and the subintervals of each
//                                                     10271 INT levels of the Chebyshev moment
//                                                        table (0: 50)
//                                                     10010, 10021, 10023, 10020 as in T
//                                                        -> QAWF: the Fourier integral over
//                                                        [a, inf), sel as in QAWO
//   imsl_20104/05    F, R a, R b, R c                 T  -> QAWC: the Cauchy principal value of
//                                                        f(x)/(x-c); c must differ from a and b
//   imsl_20102/03    F, R a, R b                      10010, 10011, 10020 -> QNG (non-adaptive
//                                                        Gauss-Kronrod-Patterson 21-87 points)
//   imsl_20108/09    FUN R f(R x, R y), R a, R b,     T  -> the integral over a <= x <= b,
//                    FUN R g(R x), FUN R h(R x)          g(x) <= y <= h(x), by QAGS in y inside
//                                                        QAGS in x; 10022 counts the outer
//                                                        subintervals, 10023 all evaluations
//
// The common tail T:
//   10010 DBL errabs, 10011 DBL errrel: the requested accuracy |I - result|
//         <= max(errabs, errrel |I|); both 0 (or absent): sqrt(eps) each.
//         A negative tolerance is the terminal error 4003 / 4004. With
//         errabs 0 a relative tolerance below 50 DBL_EPSILON is raised to it.
//   10021 INT the limit of subintervals (0: 500; negative: terminal 4001)
//   10022 PTR out: the number of subintervals used (any numeric type, 1)
//   10023 PTR out: the number of evaluations of f (any numeric type, 1)
//   10020 PTR out: the estimate of |I - result| (R, 1)
// An output address may be null (not wanted).
// Failures: the subinterval limit reached is the warning 4007
// MATH_MAX_SUBINTERVALS (QAWF: 4016 MATH_MAX_CYCLES_REACHED), roundoff the
// warning 4008, bad integrand behaviour 4017, a divergent integral 4011,
// QNG not reaching the accuracy 4009, a moment table too small 4014 (all
// warnings: the best result is returned); a selector outside its range
// terminal 4015, a rule outside 0-6 terminal 4002, alpha or beta <= -1
// fatal 4021 / 4022, b <= a for QAWS fatal 4023, c equal to a or b fatal
// 4024 / 4025, a break point outside (a, b) or npts < 0 fatal 4013.
//
//   imsl_20106/07    FUN R f(INT n, R *x), INT n,     11035 PTR errabs (R, 1; default 1e-3)
//                    PTR a (R, n), PTR b (R, n)       11036 PTR errrel (R, 1; default 1e-3)
//                                                     10277 PTR the maximum number of evaluations
//                                                        (any numeric type; default 1e6, at
//                                                        least one rule evaluation is made)
//                                                     10020 PTR out: the error estimate (R, 1)
//                    -> the integral over the hyper-rectangle a <= x <= b by adaptive
//                    Genz-Malik cubature (degree 7 with an embedded degree 5 rule, the
//                    region of largest error bisected along its roughest axis).
//                    n outside 1-20: terminal 4028; the accuracy not reached within
//                    the evaluations: warning 4031 MATH_NOT_CONVERGENT.
//   imsl_20697/98    as imsl_20106/07, and            12100 PTR the base (prime >= n; default:
//                                                        the least such prime)
//                                                     12101 PTR the number of points of the
//                                                        sequence skipped (default base^4 - 1)
//                    -> quasi-Monte Carlo on Faure points: 8 independent random shifts
//                    (modulo 1, a fixed seed) of the same points; the result is the mean of
//                    the 8 estimates and the error estimate their standard error. The
//                    points are doubled (from 64 per shift) until the estimate meets the
//                    accuracy or the evaluations run out (warning 4031). A base that is
//                    not a prime >= n: terminal 109.
//   imsl_20110/11    INT n, PTR weights out (R, n),   10240 Chebyshev first kind (1-x^2)^-1/2
//                    PTR points out (R, n) (the       10241 Chebyshev second kind (1-x^2)^1/2
//                    fixed words may be absent:       10242 Hermite exp(-x^2)
//                    then nothing is written)         10243 generalised Laguerre x^alpha exp(-x),
//                                                        alpha from 11014 (default 0)
//                                                     11014 PTR (R, 2) alpha, beta: the Jacobi
//                                                        weight (1-x)^alpha (1+x)^beta unless
//                                                        10243 is given
//                                                     11013 PTR nfix (any numeric type: 1
//                                                        Radau, 2 Lobatto), PTR the fixed
//                                                        points (R, nfix)
//                                                     11015 PTR b (R, n): a user recurrence with
//                                                        a_j = 0
//                                                     11016 PTR a (R, n), PTR b (R, n): a user
//                                                        recurrence
//                    -> NONE. Golub-Welsch: the eigenvalues of the Jacobi matrix (dstev) are
//                    the points, mu0 times the squared first eigenvector components the
//                    weights; the monic recurrence p_{j+1} = (x - a_j) p_j - b_j p_{j-1},
//                    with b_0 = mu0, the integral of the weight. Without a switch the
//                    Legendre weight 1 on [-1, 1]; the last weight option given wins. Fixed
//                    points by Golub's modification of the last row (the total count n
//                    includes them). Computed in double; points ascending.
//                    n < 1: terminal 4027; b_j <= 0: fatal 4032; alpha or beta <= -1:
//                    fatal 4034; nfix not 1 or 2: terminal 4035; n <= nfix: fatal 4036;
//                    a fixed point that makes the modified system singular: fatal 4038.
//   imsl_20423/24    F, R x                           10036 INT derivative order 1-3 (0: 1)
//                                                     11137 DBL the initial step (<= 0: 0.1
//                                                        max(|x|, 1))
//                                                     11138 DBL the relative accuracy wanted
//                                                        (<= 0: as good as the extrapolation
//                                                        gets)
//                    -> the derivative: central differences of the order extrapolated by
//                    Richardson's method (step ratio 1.4, up to 10 steps, stopped when the
//                    error grows). An order outside 0-3: terminal 109; a tolerance given
//                    and not reached: warning 4031.
//   imsl_20419/20    INT n, PTR x (R, n), PTR f       10260 PTR out: the smoothed values (R, n)
//                    (R, n)                           10016 INT iteration limit (default 500)
//                                                     12001 DBL tolerance factor sc (> 0)
//                                                     12002 DBL convergence threshold
//                    -> NONE. Error detection and replacement: each value is compared with
//                    the least-squares cubic through its six nearest neighbours (three on
//                    each side where there are); a value whose distance from its fit exceeds
//                    sc times 1.4826 times the median distance (the robust spread of all
//                    distances) is replaced by the fit, the largest first, one per
//                    iteration. The iterations stop when no value is out of tolerance, when
//                    the replaced value moves by at most the threshold times max |f|, or at
//                    the limit (warning 3303 MATH_ITMAX_EXCEEDED). x must increase strictly
//                    (terminal 614); n < 7: terminal 3300; sc <= 0: terminal 3302.
//
// The exports that call back stop at once, reporting nothing, when the
// list's abort flag is set after an evaluation.
#include <gsl/gsl_errno.h>
#include <gsl/gsl_integration.h>
#include <lapacke.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <memory>
#include <numeric>
#include <queue>
#include <random>
#include <vector>

#include "faure.hpp"
#include "numeric_word.hpp"
#include "numlib_common.hpp"
#include "real_option.hpp"

using namespace jixnum;

namespace {

constexpr int64_t kMaxSubinterSmall = 4001;
constexpr int64_t kRuleSmall = 4002;
constexpr int64_t kErrAbsSmall = 4003;
constexpr int64_t kErrRelSmall = 4004;
constexpr int64_t kMaxSubintervals = 4007;
constexpr int64_t kRoundoff = 4008;
constexpr int64_t kPrecisionDegradation = 4009;
constexpr int64_t kDivergent = 4011;
constexpr int64_t kNumBreakPoints = 4013;
constexpr int64_t kMaxMoments = 4014;
constexpr int64_t kWeightChoice = 4015;
constexpr int64_t kMaxCycles = 4016;
constexpr int64_t kBadIntegrand = 4017;
constexpr int64_t kAlphaArgument = 4021;
constexpr int64_t kBetaArgument = 4022;
constexpr int64_t kIntegrationLimits = 4023;
constexpr int64_t kCAndA = 4024;
constexpr int64_t kCAndB = 4025;
constexpr int64_t kNumQuadPoints = 4027;
constexpr int64_t kDimOfHyperRec = 4028;
constexpr int64_t kNotConvergent = 4031;
constexpr int64_t kRecurrenceCoeff = 4032;
constexpr int64_t kWeightParameter = 4034;
constexpr int64_t kWrongNfix = 4035;
constexpr int64_t kNeedMorePoints = 4036;
constexpr int64_t kFixedPointLocation = 4038;
constexpr int64_t kNdataGeSeven = 3300;
constexpr int64_t kScRange = 3302;
constexpr int64_t kItmaxExceeded = 3303;

template <class R> jixnum_value ret(double v) {
  if constexpr (std::is_same_v<R, float>)
    return jixnum_flt(static_cast<float>(v));
  else
    return jixnum_dbl(v);
}

// ---- the integrand behind a function word ----

template <class R> struct Integrand {
  using Fn = R (*)(R);
  Fn f = nullptr;
  const jixnum_list *list = nullptr;
  bool aborted = false;
  int64_t evals = 0;
  static double eval(double x, void *p) {
    auto *d = static_cast<Integrand *>(p);
    if (d->aborted) return 0;
    ++d->evals;
    const double v = static_cast<double>(d->f(static_cast<R>(x)));
    if (jixnum_abort_pending(d->list)) {
      d->aborted = true;
      return 0;
    }
    return v;
  }
  gsl_function gsl() {
    gsl_function g;
    g.function = &Integrand::eval;
    g.params = this;
    return g;
  }
};

// What the common tail (and QAWF's options) asked for.
struct Tail {
  double errabs = 0, errrel = 0;
  int64_t limit = 0, rule = 0, max_cycles = 0, levels = 0;
  const jixnum_word *subintervals = nullptr, *evaluations = nullptr, *cycles = nullptr;
  double *errest_d = nullptr;
  float *errest_f = nullptr;
};

// An output address of any numeric type, or null when the word is null.
const jixnum_word *optional_output(Args &a, const char *what) {
  const jixnum_word *w = a.word(a.cursor());
  a.skip(1);
  if (!w) return nullptr;
  if (w->kind != JIXNUM_PTR) {
    a.fail(kMajorViolation, "The value of %s must be an address.", what);
    return nullptr;
  }
  if (!w->v.p) return nullptr;
  if (!numeric_type(w->type) || w->count < 1) {
    a.fail(kLengthOfVectors, "The address of %s must hold a number.", what);
    return nullptr;
  }
  return w;
}

// Reads the options of an integrator; `allowed` lists the codes it knows.
template <class R> void read_tail(Args &a, Tail &t, std::initializer_list<int64_t> allowed) {
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    if (std::find(allowed.begin(), allowed.end(), code) == allowed.end()) {
      a.unknown_option(code);
      break;
    }
    switch (code) {
      case 10010:
        t.errabs = a.real(a.cursor(), false);
        a.skip(1);
        break;
      case 10011:
        t.errrel = a.real(a.cursor(), false);
        a.skip(1);
        break;
      case 10021:
        t.limit = a.integer(a.cursor());
        a.skip(1);
        break;
      case 10019:
        t.rule = a.integer(a.cursor());
        a.skip(1);
        break;
      case 10275:
        t.max_cycles = a.integer(a.cursor());
        a.skip(1);
        break;
      case 10271:
        t.levels = a.integer(a.cursor());
        a.skip(1);
        break;
      case 10022: t.subintervals = optional_output(a, "the subinterval count"); break;
      case 10023: t.evaluations = optional_output(a, "the evaluation count"); break;
      case 10276: t.cycles = optional_output(a, "the cycle estimates"); break;
      case 10020: {
        const jixnum_word *w = a.word(a.cursor());
        if (w && w->kind == JIXNUM_PTR && !w->v.p) {
          a.skip(1);
          break;
        }
        R *p = option_array<R>(a, 1, "the error estimate");
        if constexpr (std::is_same_v<R, float>)
          t.errest_f = p;
        else
          t.errest_d = p;
        break;
      }
      default: a.unknown_option(code);
    }
  }
  if (!a.ok()) return;
  if (t.errabs < 0 || std::isnan(t.errabs))
    a.fail(kErrAbsSmall, "The absolute tolerance must not be negative.");
  else if (t.errrel < 0 || std::isnan(t.errrel))
    a.fail(kErrRelSmall, "The relative tolerance must not be negative.");
  else if (t.limit < 0)
    a.fail(kMaxSubinterSmall, "The subinterval limit must not be negative.");
  else if (t.rule < 0 || t.rule > 6)
    a.fail(kRuleSmall, "The Gauss-Kronrod rule must lie in 1 to 6.");
  if (!a.ok()) return;
  if (t.errabs == 0 && t.errrel == 0) {
    t.errabs = t.errrel = std::sqrt(static_cast<double>(std::numeric_limits<R>::epsilon()));
  } else if (t.errabs == 0 && t.errrel < 50 * DBL_EPSILON) {
    t.errrel = 50 * DBL_EPSILON;
  }
  if (t.limit == 0) t.limit = 500;
  if (t.rule == 0) t.rule = 2;
  if (t.max_cycles <= 0) t.max_cycles = 50;
  if (t.levels <= 0) t.levels = 50;
}

template <class R> void write_outputs(const Tail &t, double abserr, double subintervals, double evaluations) {
  if (t.errest_d) *t.errest_d = abserr;
  if (t.errest_f) *t.errest_f = static_cast<float>(abserr);
  if (t.subintervals) word_store(*t.subintervals, 0, subintervals);
  if (t.evaluations) word_store(*t.evaluations, 0, evaluations);
}

// The warnings and errors of a QUADPACK status.
void report_status(ExportCall &call, int status, bool cycles) {
  switch (status) {
    case GSL_SUCCESS: return;
    case GSL_EMAXITER:
      if (cycles)
        call.report_once(JIXNUM_ERR_WARNING, kMaxCycles, "The maximum number of cycles was reached.");
      else
        call.report_once(JIXNUM_ERR_WARNING, kMaxSubintervals,
                         "The maximum number of subintervals was reached before the accuracy requested.");
      return;
    case GSL_EROUND:
      call.report_once(JIXNUM_ERR_WARNING, kRoundoff,
                       "Roundoff error prevents the requested accuracy from being reached.");
      return;
    case GSL_ESING:
      call.report_once(JIXNUM_ERR_WARNING, kBadIntegrand,
                       "Extremely bad integrand behaviour occurs within the interval.");
      return;
    case GSL_EDIVERGE:
      call.report_once(JIXNUM_ERR_WARNING, kDivergent, "The integral is probably divergent or slowly convergent.");
      return;
    case GSL_ETOL:
      call.report_once(JIXNUM_ERR_WARNING, kPrecisionDegradation,
                       "The highest-order rule did not reach the requested accuracy.");
      return;
    case GSL_ETABLE:
      call.report_once(JIXNUM_ERR_WARNING, kMaxMoments, "The table of Chebyshev moments is too small.");
      return;
    default: call.report_once(JIXNUM_ERR_WARNING, kBadIntegrand, "The integration did not succeed."); return;
  }
}

// Workspaces released on every path.
struct Workspace {
  gsl_integration_workspace *w = nullptr;
  explicit Workspace(int64_t n) : w(gsl_integration_workspace_alloc(static_cast<size_t>(n))) {}
  ~Workspace() {
    if (w) gsl_integration_workspace_free(w);
  }
  Workspace(const Workspace &) = delete;
  Workspace &operator=(const Workspace &) = delete;
};

enum class Mode { qags, qag, qagp, qaws, qagi, qawo, qawf, qawc, qng };

// The integrators of one variable: fixed words by mode, the tail, one call.
template <class R> jixnum_value integrate(const jixnum_list *list, const char *routine, Mode mode) {
  constexpr bool single = std::is_same_v<R, float>;
  ExportCall call(routine);
  int64_t nfixed = 3;
  switch (mode) {
    case Mode::qagp: nfixed = 5; break;
    case Mode::qaws: nfixed = 6; break;
    case Mode::qagi: nfixed = 3; break;
    case Mode::qawo: nfixed = 5; break;
    case Mode::qawf: nfixed = 4; break;
    case Mode::qawc: nfixed = 4; break;
    default: break;
  }
  Args a(list, routine, nfixed, nfixed);
  Integrand<R> in;
  in.list = list;
  in.f = reinterpret_cast<typename Integrand<R>::Fn>(a.function(0));
  double lo = 0, hi = 0, p1 = 0, p2 = 0;
  int64_t sel = 0, npts = 0;
  const R *pts = nullptr;
  switch (mode) {
    case Mode::qagi:
      lo = a.real(1, single);
      sel = a.integer(2);
      break;
    case Mode::qawf:
      lo = a.real(1, single);
      sel = a.integer(2);
      p1 = a.real(3, single);
      break;
    default:
      lo = a.real(1, single);
      hi = a.real(2, single);
      break;
  }
  if (mode == Mode::qagp) npts = a.integer(3);
  if (mode == Mode::qaws) sel = a.integer(3), p1 = a.real(4, single), p2 = a.real(5, single);
  if (mode == Mode::qawo) sel = a.integer(3), p1 = a.real(4, single);
  if (mode == Mode::qawc) p1 = a.real(3, single);
  Tail t;
  switch (mode) {
    case Mode::qag: read_tail<R>(a, t, {10019, 10010, 10011, 10021, 10022, 10023, 10020}); break;
    case Mode::qawf: read_tail<R>(a, t, {10276, 10275, 10271, 10010, 10021, 10023, 10020}); break;
    case Mode::qng: read_tail<R>(a, t, {10010, 10011, 10020}); break;
    default: read_tail<R>(a, t, {10010, 10011, 10021, 10022, 10023, 10020}); break;
  }
  if (!a.ok() || !in.f) return ret<R>(0);
  if (mode == Mode::qagp) {
    if (npts < 0) {
      call.report_once(JIXNUM_ERR_FATAL, kNumBreakPoints, "The number of break points must not be negative.");
      return ret<R>(0);
    }
    if (npts > 0) pts = static_cast<const R *>(a.array(4, real_code<R>(), npts, "the break points"));
    if (!a.ok()) return ret<R>(0);
  }
  // Selector and parameter checks.
  const bool bad_sel = (mode == Mode::qaws && (sel < 1 || sel > 4)) ||
                       (mode == Mode::qagi && (sel < 5 || sel > 7)) ||
                       ((mode == Mode::qawo || mode == Mode::qawf) && sel != 8 && sel != 9);
  if (bad_sel) {
    call.report_once(JIXNUM_ERR_TERMINAL, kWeightChoice, "The weight or range selector is out of range.");
    return ret<R>(0);
  }
  if (mode == Mode::qaws) {
    if (!(p1 > -1))
      return call.report_once(JIXNUM_ERR_FATAL, kAlphaArgument, "alpha must be greater than -1."), ret<R>(0);
    if (!(p2 > -1))
      return call.report_once(JIXNUM_ERR_FATAL, kBetaArgument, "beta must be greater than -1."), ret<R>(0);
    if (!(hi > lo))
      return call.report_once(JIXNUM_ERR_FATAL, kIntegrationLimits, "The upper limit must exceed the lower one."),
             ret<R>(0);
  }
  if (mode == Mode::qawc) {
    if (p1 == lo)
      return call.report_once(JIXNUM_ERR_FATAL, kCAndA, "The singular point equals the lower limit."), ret<R>(0);
    if (p1 == hi)
      return call.report_once(JIXNUM_ERR_FATAL, kCAndB, "The singular point equals the upper limit."), ret<R>(0);
  }
  std::vector<double> breaks;
  if (mode == Mode::qagp) {
    breaks.push_back(std::min(lo, hi));
    for (int64_t i = 0; i < npts; ++i) {
      const double p = static_cast<double>(pts[i]);
      if (!(p > std::min(lo, hi) && p < std::max(lo, hi))) {
        call.report_once(JIXNUM_ERR_FATAL, kNumBreakPoints, "A break point lies outside the interval.");
        return ret<R>(0);
      }
      breaks.push_back(p);
    }
    std::sort(breaks.begin() + 1, breaks.end());
    breaks.push_back(std::max(lo, hi));
  }

  gsl_error_handler_t *old = gsl_set_error_handler_off();
  gsl_function g = in.gsl();
  double result = 0, abserr = 0;
  int status = GSL_SUCCESS;
  size_t neval = 0;
  double subintervals = 0;
  const int64_t fourier_limit = std::max(t.limit, t.max_cycles);
  {
    Workspace ws(mode == Mode::qawf ? fourier_limit : t.limit);
    switch (mode) {
      case Mode::qags:
        status = gsl_integration_qags(&g, lo, hi, t.errabs, t.errrel, t.limit, ws.w, &result, &abserr);
        break;
      case Mode::qag:
        status = gsl_integration_qag(&g, lo, hi, t.errabs, t.errrel, t.limit, static_cast<int>(t.rule), ws.w,
                                     &result, &abserr);
        break;
      case Mode::qagp:
        status = gsl_integration_qagp(&g, breaks.data(), breaks.size(), t.errabs, t.errrel, t.limit, ws.w, &result,
                                      &abserr);
        if (hi < lo) result = -result;
        break;
      case Mode::qaws: {
        const int mu = (sel == 2 || sel == 4) ? 1 : 0, nu = (sel == 3 || sel == 4) ? 1 : 0;
        gsl_integration_qaws_table *tab = gsl_integration_qaws_table_alloc(p1, p2, mu, nu);
        status = gsl_integration_qaws(&g, lo, hi, tab, t.errabs, t.errrel, t.limit, ws.w, &result, &abserr);
        gsl_integration_qaws_table_free(tab);
        break;
      }
      case Mode::qagi:
        if (sel == 5)
          status = gsl_integration_qagi(&g, t.errabs, t.errrel, t.limit, ws.w, &result, &abserr);
        else if (sel == 6)
          status = gsl_integration_qagiu(&g, lo, t.errabs, t.errrel, t.limit, ws.w, &result, &abserr);
        else
          status = gsl_integration_qagil(&g, lo, t.errabs, t.errrel, t.limit, ws.w, &result, &abserr);
        break;
      case Mode::qawo: {
        const double len = std::fabs(hi - lo);
        gsl_integration_qawo_table *tab = gsl_integration_qawo_table_alloc(
            p1, len, sel == 8 ? GSL_INTEG_COSINE : GSL_INTEG_SINE, static_cast<size_t>(t.levels));
        status =
            gsl_integration_qawo(&g, std::min(lo, hi), t.errabs, t.errrel, t.limit, ws.w, tab, &result, &abserr);
        if (hi < lo) result = -result;
        gsl_integration_qawo_table_free(tab);
        break;
      }
      case Mode::qawf: {
        // QUADPACK's QAWF takes one limit for the cycles and for the
        // subintervals of each, and gives 0 without an error when the
        // cycle workspace is smaller: both get the larger limit.
        Workspace cycles(fourier_limit);
        gsl_integration_qawo_table *tab = gsl_integration_qawo_table_alloc(
            p1, 1.0, sel == 8 ? GSL_INTEG_COSINE : GSL_INTEG_SINE, static_cast<size_t>(t.levels));
        status = gsl_integration_qawf(&g, lo, t.errabs, static_cast<size_t>(fourier_limit), ws.w, cycles.w, tab,
                                      &result, &abserr);
        gsl_integration_qawo_table_free(tab);
        if (t.cycles) {
          const size_t used = cycles.w->size;
          for (int64_t i = 0; i < t.cycles->count; ++i)
            word_store(*t.cycles, i, static_cast<size_t>(i) < used ? cycles.w->elist[i] : 0.0);
        }
        break;
      }
      case Mode::qawc:
        status = gsl_integration_qawc(&g, lo, hi, p1, t.errabs, t.errrel, t.limit, ws.w, &result, &abserr);
        break;
      case Mode::qng: status = gsl_integration_qng(&g, lo, hi, t.errabs, t.errrel, &result, &abserr, &neval); break;
    }
    subintervals = mode == Mode::qng ? 1.0 : static_cast<double>(ws.w->size);
  }
  gsl_set_error_handler(old);
  if (in.aborted) return ret<R>(0);
  write_outputs<R>(t, abserr, subintervals, static_cast<double>(in.evals));
  report_status(call, status, mode == Mode::qawf);
  return ret<R>(result);
}

// ---- the double integral over a region between two curves ----

template <class R> struct Region {
  R (*f)(R, R) = nullptr;
  R (*g)(R) = nullptr;
  R (*h)(R) = nullptr;
  const jixnum_list *list = nullptr;
  bool aborted = false;
  int64_t evals = 0;
  double x = 0;
  const Tail *tail = nullptr;
  int worst = GSL_SUCCESS;
  bool check() {
    if (jixnum_abort_pending(list)) aborted = true;
    return aborted;
  }
  static double inner(double y, void *p) {
    auto *d = static_cast<Region *>(p);
    if (d->aborted) return 0;
    ++d->evals;
    const double v = static_cast<double>(d->f(static_cast<R>(d->x), static_cast<R>(y)));
    return d->check() ? 0 : v;
  }
  static double outer(double x, void *p) {
    auto *d = static_cast<Region *>(p);
    if (d->aborted) return 0;
    const double lo = static_cast<double>(d->g(static_cast<R>(x)));
    if (d->check()) return 0;
    const double hi = static_cast<double>(d->h(static_cast<R>(x)));
    if (d->check()) return 0;
    d->x = x;
    gsl_function gi;
    gi.function = &Region::inner;
    gi.params = d;
    Workspace ws(d->tail->limit);
    double r = 0, e = 0;
    const int s = gsl_integration_qags(&gi, lo, hi, d->tail->errabs, d->tail->errrel, d->tail->limit, ws.w, &r, &e);
    if (s != GSL_SUCCESS && d->worst == GSL_SUCCESS) d->worst = s;
    return r;
  }
};

template <class R> jixnum_value integrate_2d(const jixnum_list *list, const char *routine) {
  constexpr bool single = std::is_same_v<R, float>;
  ExportCall call(routine);
  Args a(list, routine, 5, 5);
  Region<R> d;
  d.list = list;
  d.f = reinterpret_cast<R (*)(R, R)>(a.function(0));
  const double lo = a.real(1, single), hi = a.real(2, single);
  d.g = reinterpret_cast<R (*)(R)>(a.function(3));
  d.h = reinterpret_cast<R (*)(R)>(a.function(4));
  Tail t;
  read_tail<R>(a, t, {10010, 10011, 10021, 10022, 10023, 10020});
  if (!a.ok() || !d.f || !d.g || !d.h) return ret<R>(0);
  d.tail = &t;
  gsl_error_handler_t *old = gsl_set_error_handler_off();
  gsl_function go;
  go.function = &Region<R>::outer;
  go.params = &d;
  double result = 0, abserr = 0, subintervals = 0;
  int status;
  {
    Workspace ws(t.limit);
    status = gsl_integration_qags(&go, lo, hi, t.errabs, t.errrel, t.limit, ws.w, &result, &abserr);
    subintervals = static_cast<double>(ws.w->size);
  }
  gsl_set_error_handler(old);
  if (d.aborted) return ret<R>(0);
  write_outputs<R>(t, abserr, subintervals, static_cast<double>(d.evals));
  report_status(call, status != GSL_SUCCESS ? status : d.worst, false);
  return ret<R>(result);
}

// ---- hyper-rectangles: Genz-Malik cubature, and quasi-Monte Carlo ----

template <class R> struct Multi {
  R (*f)(int64_t, R *) = nullptr;
  const jixnum_list *list = nullptr;
  int64_t n = 0;
  std::vector<R> x;
  bool aborted = false;
  int64_t evals = 0;
  double operator()(const double *p) {
    if (aborted) return 0;
    for (int64_t i = 0; i < n; ++i) x[i] = static_cast<R>(p[i]);
    ++evals;
    const double v = static_cast<double>(f(n, x.data()));
    if (jixnum_abort_pending(list)) aborted = true;
    return aborted ? 0 : v;
  }
};

struct MultiOptions {
  double errabs = 1e-3, errrel = 1e-3;
  double max_evals = 1e6;
  const jixnum_word *errest = nullptr;
  int64_t base = 0, skip = -1;
};

template <class R> bool read_multi(Args &a, MultiOptions &o, bool qmc) {
  auto real_of = [&](const char *what) {
    const R *p = option_array<R>(a, 1, what);
    return p ? static_cast<double>(*p) : 0.0;
  };
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    if (code == 11035) {
      o.errabs = real_of("the absolute tolerance");
    } else if (code == 11036) {
      o.errrel = real_of("the relative tolerance");
    } else if (code == 10277) {
      const jixnum_word *w = numeric_option(a, 1, "the evaluation limit");
      if (w) o.max_evals = word_scalar(*w);
    } else if (code == 10020) {
      o.errest = a.word(a.cursor());
      (void)option_array<R>(a, 1, "the error estimate");
    } else if (qmc && code == 12100) {
      const jixnum_word *w = numeric_option(a, 1, "the base");
      if (w) o.base = static_cast<int64_t>(word_scalar(*w));
    } else if (qmc && code == 12101) {
      const jixnum_word *w = numeric_option(a, 1, "the skip");
      if (w) o.skip = static_cast<int64_t>(word_scalar(*w));
    } else {
      a.unknown_option(code);
    }
  }
  if (a.ok() && (o.errabs < 0 || std::isnan(o.errabs)))
    a.fail(kErrAbsSmall, "The absolute tolerance must not be negative.");
  if (a.ok() && (o.errrel < 0 || std::isnan(o.errrel)))
    a.fail(kErrRelSmall, "The relative tolerance must not be negative.");
  return a.ok();
}

// One region of the cubature: centre, half-widths, its estimates.
struct Box {
  std::vector<double> c, h;
  double value = 0, error = 0;
  int axis = 0;
  bool operator<(const Box &o) const { return error < o.error; }
};

// The degree 7 / degree 5 Genz-Malik pair on one box.
template <class F> void genz_malik(F &f, Box &b) {
  const int n = static_cast<int>(b.c.size());
  const double l2 = std::sqrt(9.0 / 70), l4 = std::sqrt(9.0 / 10), l5 = std::sqrt(9.0 / 19);
  const double dn = n;
  const double w1 = (12824 - 9120 * dn + 400 * dn * dn) / 19683, w2 = 980.0 / 6561, w3 = (1820 - 400 * dn) / 19683,
               w4 = 200.0 / 19683, w5 = 6859.0 / 19683 / std::ldexp(1.0, n);
  const double v1 = (729 - 950 * dn + 50 * dn * dn) / 729, v2 = 245.0 / 486, v3 = (265 - 100 * dn) / 1458,
               v4 = 25.0 / 729;
  std::vector<double> p = b.c;
  const double f1 = f(p.data());
  double f2 = 0, f3 = 0, f4 = 0, f5 = 0, worst = -1;
  b.axis = 0;
  for (int i = 0; i < n; ++i) {
    p[i] = b.c[i] - l2 * b.h[i];
    const double a2 = f(p.data());
    p[i] = b.c[i] + l2 * b.h[i];
    const double b2 = f(p.data());
    p[i] = b.c[i] - l4 * b.h[i];
    const double a3 = f(p.data());
    p[i] = b.c[i] + l4 * b.h[i];
    const double b3 = f(p.data());
    p[i] = b.c[i];
    f2 += a2 + b2;
    f3 += a3 + b3;
    const double diff = std::fabs(a2 + b2 - 2 * f1 - (l2 * l2 / (l4 * l4)) * (a3 + b3 - 2 * f1));
    if (diff > worst) worst = diff, b.axis = i;
  }
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j)
      for (int s = 0; s < 4; ++s) {
        p[i] = b.c[i] + ((s & 1) ? l4 : -l4) * b.h[i];
        p[j] = b.c[j] + ((s & 2) ? l4 : -l4) * b.h[j];
        f4 += f(p.data());
        p[i] = b.c[i];
        p[j] = b.c[j];
      }
  for (uint64_t m = 0; m < (uint64_t{1} << n); ++m) {
    for (int i = 0; i < n; ++i) p[i] = b.c[i] + (((m >> i) & 1) ? l5 : -l5) * b.h[i];
    f5 += f(p.data());
  }
  double vol = 1;
  for (int i = 0; i < n; ++i) vol *= 2 * b.h[i];
  const double i7 = vol * (w1 * f1 + w2 * f2 + w3 * f3 + w4 * f4 + w5 * f5);
  const double i5 = vol * (v1 * f1 + v2 * f2 + v3 * f3 + v4 * f4);
  b.value = i7;
  b.error = std::fabs(i7 - i5);
}

template <class R> void store_estimate(const jixnum_word *w, double e) {
  if (w && w->v.p) *static_cast<R *>(w->v.p) = static_cast<R>(e);
}

template <class R> jixnum_value hyper(const jixnum_list *list, const char *routine, bool qmc) {
  ExportCall call(routine);
  Args a(list, routine, 4, 4);
  Multi<R> m;
  m.list = list;
  m.f = reinterpret_cast<R (*)(int64_t, R *)>(a.function(0));
  m.n = a.integer(1);
  if (a.ok() && (m.n < 1 || m.n > 20)) {
    call.report_once(JIXNUM_ERR_TERMINAL, kDimOfHyperRec, "The dimension must lie in 1 to 20.");
    return ret<R>(0);
  }
  const R *lo = a.ok() ? static_cast<const R *>(a.array(2, real_code<R>(), m.n, "the lower limits")) : nullptr;
  const R *hi = a.ok() ? static_cast<const R *>(a.array(3, real_code<R>(), m.n, "the upper limits")) : nullptr;
  MultiOptions o;
  if (!a.ok() || !read_multi<R>(a, o, qmc) || !m.f) return ret<R>(0);
  m.x.assign(static_cast<size_t>(m.n), R(0));
  const int n = static_cast<int>(m.n);
  double result = 0, error = 0;
  bool converged = false;
  if (!qmc) {
    const double per_box = 1 + 4.0 * n + 2.0 * n * (n - 1) + std::ldexp(1.0, n);
    std::priority_queue<Box> boxes;
    Box first;
    first.c.resize(n);
    first.h.resize(n);
    for (int i = 0; i < n; ++i) {
      first.c[i] = 0.5 * (static_cast<double>(lo[i]) + static_cast<double>(hi[i]));
      first.h[i] = 0.5 * (static_cast<double>(hi[i]) - static_cast<double>(lo[i]));
    }
    genz_malik(m, first);
    if (m.aborted) return ret<R>(0);
    result = first.value;
    error = first.error;
    boxes.push(std::move(first));
    while (true) {
      if (error <= std::max(o.errabs, o.errrel * std::fabs(result))) {
        converged = true;
        break;
      }
      if (static_cast<double>(m.evals) + 2 * per_box > o.max_evals) break;
      Box b = boxes.top();
      boxes.pop();
      Box left = b, right = b;
      left.h[b.axis] *= 0.5;
      right.h[b.axis] *= 0.5;
      left.c[b.axis] -= left.h[b.axis];
      right.c[b.axis] += right.h[b.axis];
      genz_malik(m, left);
      genz_malik(m, right);
      if (m.aborted) return ret<R>(0);
      result += left.value + right.value - b.value;
      error += left.error + right.error - b.error;
      boxes.push(std::move(left));
      boxes.push(std::move(right));
    }
    // The running sums drift: the final figures from the boxes themselves.
    result = error = 0;
    while (!boxes.empty()) {
      result += boxes.top().value;
      error += boxes.top().error;
      boxes.pop();
    }
  } else {
    int64_t base = o.base;
    if (base == 0) base = FaureSequence::smallest_prime_at_least(m.n);
    if (!FaureSequence::usable_base(m.n, base)) {
      a.fail(kInvalidOptionValue, "The base must be a prime not less than the dimension.");
      return ret<R>(0);
    }
    const int64_t skip = o.skip >= 0 ? o.skip : FaureSequence::default_skip(base);
    FaureSequence seq(m.n, base, skip);
    constexpr int kShifts = 8;
    std::mt19937_64 gen(20261228);
    std::uniform_real_distribution<double> unif(0.0, 1.0);
    std::vector<double> shift(static_cast<size_t>(kShifts) * n);
    for (double &s : shift) s = unif(gen);
    double vol = 1;
    for (int i = 0; i < n; ++i) vol *= static_cast<double>(hi[i]) - static_cast<double>(lo[i]);
    std::vector<double> sums(kShifts, 0.0), u(n), p(n);
    int64_t npoints = 0, target = 64;
    while (true) {
      for (; npoints < target; ++npoints) {
        seq.next(u.data());
        for (int r = 0; r < kShifts; ++r) {
          for (int i = 0; i < n; ++i) {
            double t = u[i] + shift[static_cast<size_t>(r) * n + i];
            if (t >= 1) t -= 1;
            p[i] = static_cast<double>(lo[i]) + t * (static_cast<double>(hi[i]) - static_cast<double>(lo[i]));
          }
          sums[r] += m(p.data());
          if (m.aborted) return ret<R>(0);
        }
      }
      double mean = 0;
      for (double s : sums) mean += s / static_cast<double>(npoints);
      mean /= kShifts;
      double var = 0;
      for (double s : sums) {
        const double d = s / static_cast<double>(npoints) - mean;
        var += d * d;
      }
      var /= kShifts - 1;
      result = vol * mean;
      error = std::fabs(vol) * std::sqrt(var / kShifts);
      if (error <= std::max(o.errabs, o.errrel * std::fabs(result))) {
        converged = true;
        break;
      }
      if (static_cast<double>(m.evals) + static_cast<double>(target) * kShifts > o.max_evals) break;
      target *= 2;
    }
  }
  store_estimate<R>(o.errest, error);
  if (!converged)
    call.report_once(JIXNUM_ERR_WARNING, kNotConvergent,
                     "The requested accuracy was not reached within the allowed evaluations.");
  return ret<R>(result);
}

// ---- Gauss rules (Golub-Welsch) ----

enum class Weight { legendre, cheb1, cheb2, hermite, laguerre, jacobi, user, user_symmetric };

// Solves the tridiagonal system (J - z I) x = rhs of order m, J with the
// diagonal d and the off-diagonal e (e[i] between rows i and i+1). False
// when a pivot vanishes.
bool tridiagonal_solve(const std::vector<double> &d, const std::vector<double> &e, int m, double z,
                       std::vector<double> rhs, std::vector<double> &x) {
  std::vector<double> c(m), g(m);
  double piv = d[0] - z;
  if (piv == 0 || !std::isfinite(piv)) return false;
  c[0] = m > 1 ? e[0] / piv : 0;
  g[0] = rhs[0] / piv;
  for (int i = 1; i < m; ++i) {
    piv = d[i] - z - e[i - 1] * c[i - 1];
    if (piv == 0 || !std::isfinite(piv)) return false;
    c[i] = i + 1 < m ? e[i] / piv : 0;
    g[i] = (rhs[i] - e[i - 1] * g[i - 1]) / piv;
  }
  x.assign(m, 0);
  x[m - 1] = g[m - 1];
  for (int i = m - 2; i >= 0; --i) x[i] = g[i] - c[i] * x[i + 1];
  return true;
}

template <class R> jixnum_value gauss_rule(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 0, 3);
  const int64_t nf = a.nfixed();
  int64_t n = nf >= 1 ? a.integer(0) : 0;
  Weight kind = Weight::legendre;
  bool laguerre = false;
  double alpha = 0, beta = 0;
  bool have_ab = false;
  int64_t nfix = 0;
  const R *fixed = nullptr;
  const R *ua = nullptr, *ub = nullptr;
  int64_t ua_at = -1, ub_at = -1;
  const jixnum_word *nfix_word = nullptr;
  int64_t fixed_at = -1;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 10240:
        kind = Weight::cheb1;
        laguerre = false;
        break;
      case 10241:
        kind = Weight::cheb2;
        laguerre = false;
        break;
      case 10242:
        kind = Weight::hermite;
        laguerre = false;
        break;
      case 10243:
        kind = Weight::laguerre;
        laguerre = true;
        break;
      case 11014: {
        const R *p = option_array<R>(a, 2, "alpha and beta");
        if (p) alpha = static_cast<double>(p[0]), beta = static_cast<double>(p[1]), have_ab = true;
        if (!laguerre) kind = Weight::jacobi;
        break;
      }
      case 11013:
        nfix_word = numeric_option(a, 1, "the number of fixed points");
        fixed_at = a.cursor();
        a.skip(1);
        break;
      case 11015:
        kind = Weight::user_symmetric;
        ub_at = a.cursor();
        a.skip(1);
        break;
      case 11016:
        kind = Weight::user;
        ua_at = a.cursor();
        ub_at = a.cursor() + 1;
        a.skip(2);
        break;
      default: a.unknown_option(code);
    }
  }
  if (!a.ok()) return jixnum_none();
  if (nf < 1) {
    call.report_once(JIXNUM_ERR_TERMINAL, kNumQuadPoints, "The number of quadrature points is missing.");
    return jixnum_none();
  }
  if (n < 1 || n > 100000) {
    call.report_once(JIXNUM_ERR_TERMINAL, kNumQuadPoints, "The number of quadrature points must be positive.");
    return jixnum_none();
  }
  R *weights = nf >= 2 ? static_cast<R *>(a.array(1, real_code<R>(), n, "the weights")) : nullptr;
  R *points = nf >= 3 ? static_cast<R *>(a.array(2, real_code<R>(), n, "the points")) : nullptr;
  if (nfix_word) {
    nfix = static_cast<int64_t>(word_scalar(*nfix_word));
    if (nfix != 1 && nfix != 2) {
      call.report_once(JIXNUM_ERR_TERMINAL, kWrongNfix, "The number of fixed points must be 1 or 2.");
      return jixnum_none();
    }
    fixed = static_cast<const R *>(a.array(fixed_at, real_code<R>(), nfix, "the fixed points"));
  }
  if (ua_at >= 0) ua = static_cast<const R *>(a.array(ua_at, real_code<R>(), n, "the recurrence coefficients a"));
  if (ub_at >= 0) ub = static_cast<const R *>(a.array(ub_at, real_code<R>(), n, "the recurrence coefficients b"));
  if (!a.ok()) return jixnum_none();
  if (kind == Weight::laguerre && !have_ab) alpha = 0;
  if ((kind == Weight::laguerre || kind == Weight::jacobi) && !(alpha > -1)) {
    call.report_once(JIXNUM_ERR_FATAL, kWeightParameter, "alpha must be greater than -1.");
    return jixnum_none();
  }
  if (kind == Weight::jacobi && !(beta > -1)) {
    call.report_once(JIXNUM_ERR_FATAL, kWeightParameter, "beta must be greater than -1.");
    return jixnum_none();
  }
  if (nfix > 0 && n <= nfix) {
    call.report_once(JIXNUM_ERR_FATAL, kNeedMorePoints, "More points than fixed points are needed.");
    return jixnum_none();
  }
  // The monic recurrence: diagonal a_j, b_j (b_0 = mu0).
  const int m = static_cast<int>(n);
  std::vector<double> ra(m, 0.0), rb(m, 0.0);
  for (int j = 0; j < m; ++j) {
    const double dj = j;
    switch (kind) {
      case Weight::legendre: rb[j] = j == 0 ? 2.0 : dj * dj / (4 * dj * dj - 1); break;
      case Weight::cheb1: rb[j] = j == 0 ? M_PI : (j == 1 ? 0.5 : 0.25); break;
      case Weight::cheb2: rb[j] = j == 0 ? M_PI / 2 : 0.25; break;
      case Weight::hermite: rb[j] = j == 0 ? std::sqrt(M_PI) : dj / 2; break;
      case Weight::laguerre:
        ra[j] = 2 * dj + alpha + 1;
        rb[j] = j == 0 ? std::tgamma(alpha + 1) : dj * (dj + alpha);
        break;
      case Weight::jacobi: {
        const double s = alpha + beta, t = 2 * dj + s;
        if (j == 0) {
          ra[j] = (beta - alpha) / (s + 2);
          rb[j] = std::exp((s + 1) * std::log(2.0) + std::lgamma(alpha + 1) + std::lgamma(beta + 1) -
                           std::lgamma(s + 2));
        } else {
          ra[j] = (beta * beta - alpha * alpha) / (t * (t + 2));
          if (j == 1)
            rb[j] = 4 * (1 + alpha) * (1 + beta) / ((2 + s) * (2 + s) * (3 + s));
          else
            rb[j] = 4 * dj * (dj + alpha) * (dj + beta) * (dj + s) / (t * t * (t + 1) * (t - 1));
        }
        break;
      }
      case Weight::user:
        ra[j] = static_cast<double>(ua[j]);
        rb[j] = static_cast<double>(ub[j]);
        break;
      case Weight::user_symmetric: rb[j] = static_cast<double>(ub[j]); break;
    }
    if (!(rb[j] > 0) || !std::isfinite(rb[j]) || !std::isfinite(ra[j])) {
      call.report_once(JIXNUM_ERR_FATAL, kRecurrenceCoeff, "A recurrence coefficient b must be positive.");
      return jixnum_none();
    }
  }
  std::vector<double> d = ra, e(m > 1 ? m - 1 : 1, 0.0);
  for (int j = 1; j < m; ++j) e[j - 1] = std::sqrt(rb[j]);
  // Fixed points: Golub's modification of the last row of the Jacobi matrix.
  if (nfix > 0) {
    const double bm = rb[m - 1];  // the last off-diagonal squared
    std::vector<double> rhs(m - 1, 0.0), x1, x2;
    rhs[m - 2] = 1;
    const double z1 = static_cast<double>(fixed[0]);
    bool ok = tridiagonal_solve(d, e, m - 1, z1, rhs, x1);
    if (ok && nfix == 1) {
      d[m - 1] = z1 + bm * x1[m - 2];
    } else if (ok) {
      const double z2 = static_cast<double>(fixed[1]);
      ok = tridiagonal_solve(d, e, m - 1, z2, rhs, x2);
      const double den = x2[m - 2] - x1[m - 2];
      if (ok && den != 0 && z1 != z2) {
        const double bb = (z1 - z2) / den;
        if (bb > 0) {
          d[m - 1] = z1 + bb * x1[m - 2];
          e[m - 2] = std::sqrt(bb);
        } else {
          ok = false;
        }
      } else {
        ok = false;
      }
    }
    if (!ok) {
      call.report_once(JIXNUM_ERR_FATAL, kFixedPointLocation, "The fixed points cannot be placed in this rule.");
      return jixnum_none();
    }
  }
  std::vector<double> z(static_cast<size_t>(m) * m);
  const lapack_int info = LAPACKE_dstev(LAPACK_ROW_MAJOR, 'V', m, d.data(), e.data(), z.data(), m);
  if (info != 0) {
    call.report_once(JIXNUM_ERR_FATAL, kRecurrenceCoeff, "The eigenvalues of the Jacobi matrix did not converge.");
    return jixnum_none();
  }
  for (int j = 0; j < m; ++j) {
    const double v = z[static_cast<size_t>(j)];  // row 0, column j: first component of eigenvector j
    if (points) points[j] = static_cast<R>(d[j]);
    if (weights) weights[j] = static_cast<R>(rb[0] * v * v);
  }
  return jixnum_none();
}

// ---- derivatives: Richardson extrapolation of central differences ----

template <class R> jixnum_value derivative(const jixnum_list *list, const char *routine) {
  constexpr bool single = std::is_same_v<R, float>;
  ExportCall call(routine);
  Args a(list, routine, 2, 2);
  auto f = reinterpret_cast<R (*)(R)>(a.function(0));
  const double x = a.real(1, single);
  int64_t order = 1;
  double h0 = 0, tol = 0;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 10036:
        order = a.integer(a.cursor());
        a.skip(1);
        break;
      case 11137:
        h0 = a.real(a.cursor(), false);
        a.skip(1);
        break;
      case 11138:
        tol = a.real(a.cursor(), false);
        a.skip(1);
        break;
      default: a.unknown_option(code);
    }
  }
  if (a.ok() && (order < 0 || order > 3)) a.fail(kInvalidOptionValue, "The derivative order must lie in 1 to 3.");
  if (!a.ok() || !f) return ret<R>(0);
  if (order == 0) order = 1;
  if (!(h0 > 0) || !std::isfinite(h0)) h0 = 0.1 * std::max(std::fabs(x), 1.0);
  bool aborted = false;
  auto ev = [&](double t) {
    if (aborted) return 0.0;
    const double v = static_cast<double>(f(static_cast<R>(t)));
    if (jixnum_abort_pending(list)) aborted = true;
    return v;
  };
  const double fx = order == 2 ? ev(x) : 0.0;
  // The central difference of the order with step h (h as the precision
  // represents x + h - x).
  auto diff = [&](double h) {
    h = static_cast<double>(static_cast<R>(x + h)) - x;
    if (h == 0) h = std::numeric_limits<R>::epsilon() * std::max(std::fabs(x), 1.0);
    switch (order) {
      case 1: return (ev(x + h) - ev(x - h)) / (2 * h);
      case 2: return (ev(x + h) - 2 * fx + ev(x - h)) / (h * h);
      default: return (ev(x + 2 * h) - 2 * ev(x + h) + 2 * ev(x - h) - ev(x - 2 * h)) / (2 * h * h * h);
    }
  };
  constexpr int kSteps = 10;
  constexpr double con = 1.4, con2 = con * con;
  double t[kSteps][kSteps];
  double h = h0, best = 0, err = std::numeric_limits<double>::infinity();
  t[0][0] = diff(h);
  best = t[0][0];
  for (int i = 1; i < kSteps && !aborted; ++i) {
    h /= con;
    t[0][i] = diff(h);
    double fac = con2;
    for (int j = 1; j <= i; ++j) {
      t[j][i] = (t[j - 1][i] * fac - t[j - 1][i - 1]) / (fac - 1);
      fac *= con2;
      const double e = std::max(std::fabs(t[j][i] - t[j - 1][i]), std::fabs(t[j][i] - t[j - 1][i - 1]));
      if (e <= err) err = e, best = t[j][i];
    }
    if (std::fabs(t[i][i] - t[i - 1][i - 1]) >= 2 * err) break;
    if (tol > 0 && err <= tol * std::max(std::fabs(best), 1e-300)) break;
  }
  if (aborted) return ret<R>(0);
  if (tol > 0 && err > tol * std::fabs(best))
    call.report_once(JIXNUM_ERR_WARNING, kNotConvergent, "The derivative did not reach the requested accuracy.");
  return ret<R>(best);
}

// ---- smoothing: error detection by local cubic fits ----

// The least-squares cubic through the points idx (in x, centred at x0),
// evaluated at x0; falls back to lower degrees when the points are too few.
double local_fit(const std::vector<double> &x, const std::vector<double> &f, const std::vector<int> &idx,
                 double x0) {
  const int k = static_cast<int>(idx.size());
  const int deg = std::min(3, k - 1);
  const int p = deg + 1;
  double scale = 0;
  for (int i : idx) scale = std::max(scale, std::fabs(x[i] - x0));
  if (scale == 0) scale = 1;
  std::vector<double> A(static_cast<size_t>(k) * p), b(std::max(k, p), 0.0);
  for (int r = 0; r < k; ++r) {
    const double u = (x[idx[r]] - x0) / scale;
    double v = 1;
    for (int c = 0; c < p; ++c) A[static_cast<size_t>(r) * p + c] = v, v *= u;
    b[r] = f[idx[r]];
  }
  if (LAPACKE_dgels(LAPACK_ROW_MAJOR, 'N', k, p, 1, A.data(), p, b.data(), 1) != 0) return f[idx[0]];
  return b[0];  // the constant term is the fit at x0
}

template <class R> jixnum_value smooth(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 3, 3);
  const int64_t n = a.integer(0);
  if (a.ok() && n < 7) {
    call.report_once(JIXNUM_ERR_TERMINAL, kNdataGeSeven, "At least seven data points are needed.");
    return jixnum_none();
  }
  const R *xs = a.ok() ? static_cast<const R *>(a.array(1, real_code<R>(), n, "the abscissae")) : nullptr;
  const R *fs = a.ok() ? static_cast<const R *>(a.array(2, real_code<R>(), n, "the data")) : nullptr;
  R *out = nullptr;
  int64_t itmax = 500;
  double sc = 1.0, threshold = 0.0;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 10260: out = option_array<R>(a, n, "the smoothed values"); break;
      case 10016:
        itmax = a.integer(a.cursor());
        a.skip(1);
        break;
      case 12001:
        sc = a.real(a.cursor(), false);
        a.skip(1);
        break;
      case 12002:
        threshold = a.real(a.cursor(), false);
        a.skip(1);
        break;
      default: a.unknown_option(code);
    }
  }
  if (a.ok() && !out) a.fail(kOptionalArgNull, "The smoothed values need option 10260.");
  if (!a.ok()) return jixnum_none();
  if (!(sc > 0)) {
    call.report_once(JIXNUM_ERR_TERMINAL, kScRange, "The tolerance factor must be positive.");
    return jixnum_none();
  }
  std::vector<double> x(xs, xs + n), f(fs, fs + n);
  for (int64_t i = 1; i < n; ++i)
    if (!(x[i] > x[i - 1])) {
      a.fail(kLengthOfVectors, "The abscissae must increase strictly.");
      return jixnum_none();
    }
  double fmax = 0;
  for (double v : f) fmax = std::max(fmax, std::fabs(v));
  const int ni = static_cast<int>(n);
  std::vector<double> fit(n), dist(n), sorted;
  std::vector<int> idx;
  bool limit_hit = true;
  for (int64_t it = 0; it < std::max<int64_t>(itmax, 0); ++it) {
    for (int i = 0; i < ni; ++i) {
      // The six nearest neighbours, three on each side where there are.
      int lo = std::max(0, i - 3), hi = std::min(ni - 1, i + 3);
      while (hi - lo < 6 && lo > 0) --lo;
      while (hi - lo < 6 && hi < ni - 1) ++hi;
      idx.clear();
      for (int j = lo; j <= hi; ++j)
        if (j != i) idx.push_back(j);
      fit[i] = local_fit(x, f, idx, x[i]);
      dist[i] = std::fabs(f[i] - fit[i]);
    }
    sorted = dist;
    std::nth_element(sorted.begin(), sorted.begin() + ni / 2, sorted.end());
    const double spread = 1.4826 * sorted[ni / 2];
    const double limit = std::max(sc * spread, 64 * DBL_EPSILON * std::max(fmax, 1e-300));
    int worst = -1;
    for (int i = 0; i < ni; ++i)
      if (dist[i] > limit && (worst < 0 || dist[i] > dist[worst])) worst = i;
    if (worst < 0) {
      limit_hit = false;
      break;
    }
    const double moved = dist[worst];
    f[worst] = fit[worst];
    if (moved <= threshold * fmax) {
      limit_hit = false;
      break;
    }
  }
  for (int i = 0; i < ni; ++i) out[i] = static_cast<R>(f[i]);
  if (limit_hit && itmax > 0)
    call.report_once(JIXNUM_ERR_WARNING, kItmaxExceeded, "The iteration limit was reached.");
  return jixnum_none();
}

}  // namespace

#define QUAD_PAIR(s, d, body_s, body_d) \
  extern "C" jixnum_value s(const jixnum_list *list) { return body_s; } \
  extern "C" jixnum_value d(const jixnum_list *list) { return body_d; }

QUAD_PAIR(imsl_20092, imsl_20093, (integrate<float>(list, "imsl_20092", Mode::qags)),
          (integrate<double>(list, "imsl_20093", Mode::qags)))
QUAD_PAIR(imsl_20088, imsl_20089, (integrate<float>(list, "imsl_20088", Mode::qag)),
          (integrate<double>(list, "imsl_20089", Mode::qag)))
QUAD_PAIR(imsl_20090, imsl_20091, (integrate<float>(list, "imsl_20090", Mode::qagp)),
          (integrate<double>(list, "imsl_20091", Mode::qagp)))
QUAD_PAIR(imsl_20098, imsl_20099, (integrate<float>(list, "imsl_20098", Mode::qaws)),
          (integrate<double>(list, "imsl_20099", Mode::qaws)))
QUAD_PAIR(imsl_20094, imsl_20095, (integrate<float>(list, "imsl_20094", Mode::qagi)),
          (integrate<double>(list, "imsl_20095", Mode::qagi)))
QUAD_PAIR(imsl_20096, imsl_20097, (integrate<float>(list, "imsl_20096", Mode::qawo)),
          (integrate<double>(list, "imsl_20097", Mode::qawo)))
QUAD_PAIR(imsl_20100, imsl_20101, (integrate<float>(list, "imsl_20100", Mode::qawf)),
          (integrate<double>(list, "imsl_20101", Mode::qawf)))
QUAD_PAIR(imsl_20104, imsl_20105, (integrate<float>(list, "imsl_20104", Mode::qawc)),
          (integrate<double>(list, "imsl_20105", Mode::qawc)))
QUAD_PAIR(imsl_20102, imsl_20103, (integrate<float>(list, "imsl_20102", Mode::qng)),
          (integrate<double>(list, "imsl_20103", Mode::qng)))
QUAD_PAIR(imsl_20108, imsl_20109, (integrate_2d<float>(list, "imsl_20108")),
          (integrate_2d<double>(list, "imsl_20109")))
QUAD_PAIR(imsl_20106, imsl_20107, (hyper<float>(list, "imsl_20106", false)),
          (hyper<double>(list, "imsl_20107", false)))
QUAD_PAIR(imsl_20697, imsl_20698, (hyper<float>(list, "imsl_20697", true)),
          (hyper<double>(list, "imsl_20698", true)))
QUAD_PAIR(imsl_20110, imsl_20111, (gauss_rule<float>(list, "imsl_20110")), (gauss_rule<double>(list, "imsl_20111")))
QUAD_PAIR(imsl_20423, imsl_20424, (derivative<float>(list, "imsl_20423")), (derivative<double>(list, "imsl_20424")))
QUAD_PAIR(imsl_20419, imsl_20420, (smooth<float>(list, "imsl_20419")), (smooth<double>(list, "imsl_20420")))
