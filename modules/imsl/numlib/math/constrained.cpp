// Constrained optimisation: quadratic programs by the shared dense
// dual active-set solver, linear programs by GLPK's simplex method,
// nonlinear programs and minimisation under linear constraints by NLopt's
// SLSQP.
//
//   export          fixed words                      options
//   imsl_20154 (R = FLT), imsl_20155 (R = DBL)
//                   INT m constraints, INT n          10260 PTR x out (R, n);
//                   variables, INT meq equalities     10131 PTR the objective
//                   (the first meq rows), PTR A       value out (R, 1); 10126
//                   (R, m x n, row order), PTR b      PTR the multipliers out
//                   (R, m), PTR g (R, n), PTR H       (R, m: equalities first,
//                   (R, n x n, symmetric)             0 for inactive rows);
//                                                     10125 PTR the number of
//                                                     active constraints out
//                                                     (LONG or LONG64, 1)
//                   -> NONE. Minimises 1/2 x'Hx + g'x under A x = b for the
//                   first meq rows and A x >= b for the others. H not
//                   positive definite: fatal 1055; no point satisfies the
//                   constraints: fatal 8027; the iteration limit reached:
//                   warning 3303 with the last point.
//   imsl_20152 (R = FLT), imsl_20153 (R = DBL)
//                   INT m constraints, INT n          10260 PTR x out (R, n);
//                   variables, PTR A (R, m x n, row   10113 INT the iteration
//                   order), PTR b (R, m), PTR c       limit (<= 0: GLPK's own);
//                   (R, n)                            10121 PTR the upper limits
//                                                     bu of range rows (R, m);
//                                                     10122 PTR the row types
//                                                     (LONG, m: 0 A x = b, 1
//                                                     A x <= b, 2 A x >= b, 3
//                                                     b <= A x <= bu; default
//                                                     0); 10123 PTR the lower
//                                                     bounds of x (R, n;
//                                                     default 0); 10124 PTR the
//                                                     upper bounds of x (R, n;
//                                                     default none); 10125 PTR
//                                                     the objective value out
//                                                     (R, 1); 10126 PTR the dual
//                                                     solution out (R, m)
//                   -> NONE. Minimises c'x; a bound of magnitude 1e30 or more,
//                   or infinite, is none. Presolve is off so that the dual
//                   values exist. No feasible point: fatal 8018; the
//                   objective unbounded below: fatal 8016; a lower limit above
//                   its upper one: fatal 8014; a row type other than 0-3:
//                   terminal 8015; the iteration limit reached: warning 3303.
//   imsl_20707 (R = FLT), imsl_20708 (R = DBL)
//                   FUN fcn: void fcn(INT n, R *x,    10260 PTR x out (R, n)
//                   INT k, R *f, INT *flag): k = 0    10100 PTR the start (R, n;
//                   the objective, k = 1..m           default 0), moved inside
//                   constraint k; a nonzero flag      the bounds
//                   marks x outside the function's    10106 PTR xscale s (R, n; > 0,
//                   domain (the step is shortened),   else fatal 8066): difference
//                   INT m constraints, INT meq        steps h max(|x_i|, 1/s_i)
//                   equalities (the first meq: c(x)   13009 INT the limit on objective
//                   = 0, the others c(x) >= 0; 0 <=   evaluations (> 0, else fatal
//                   meq <= m and meq <= n, else       16003; default 200); reached:
//                   fatal 16001), INT n variables     warning 16018, the best point
//                   (1-4096; m at most 2^20, else     13010 PTR tau0, 13011 PTR del0,
//                   terminal 109), INT the bound      13012 PTR smallw, 13014 PTR
//                   kind (0 xlb and xub, 1 x >= 0,    scfmax (R, 1 each; > 0, else
//                   2 x <= 0, 3 xlb[0] and xub[0]     fatal 16005, 16006, 16008,
//                   for every variable; else fatal    16009): accepted
//                   8022), PTR xlb, PTR xub (R, n
//                   for kind 0, 1 for kind 3, not
//                   read otherwise; a bound           13013 PTR delmin (R, 1; > 0,
//                   of magnitude 1e30 or more is      else fatal 16007; default
//                   none; xlb > xub: fatal 16002)     sqrt(eps)): the constraint
//                   -> NONE. Minimises f under the    tolerance
//                   constraints and bounds by SLSQP   13015 PTR epsdif (R, 1; > 0, else
//                   (NLopt), the gradients from the   fatal 109; default eps^(2/3)):
//                   gradient function or central      the relative tolerance of f, x
//                   differences of steps h =          13016 PTR epsfcn (R, 1; > 0, else
//                   epsfcn^(1/3) max(|x_i|, 1/s_i)    fatal 109; default eps): the
//                   that stay within taubnd of the    relative accuracy of fcn
//                   bounds (one-sided there). The     13017 PTR taubnd (R, 1; >= 0,
//                   start flagged or not finite:      else fatal 109; default 0)
//                   fatal 16011 (objective) or 16010  10016 INT the print level (0-3,
//                   (a constraint); the last point    else fatal 16004): accepted
//                   infeasible: fatal 16013; the      10125 PTR the multipliers out
//                   optimality conditions not met at  (R, m: grad f = sum u_k grad
//                   the last point: warning 16021.    c_k over the active rows, u_k
//                   The multipliers and the test come >= 0 on inequalities, 0 on
//                   from a least-squares fit of grad  inactive ones)
//                   f by the active gradients,        10250 FUN gradient: void g(INT n,
//                   active bounds included.           R *x, INT k, R *g) of function k
//   imsl_20477 (R = FLT), imsl_20478 (R = DBL)
//                   FUN fcn: void fcn(INT n, R *x,    10260 PTR x out (R, n)
//                   R *f), INT n variables (> 0,      10100 PTR the start (R, n;
//                   else fatal 8080), INT m rows (>=  default 0), moved inside
//                   0, else fatal 8082), INT meq      the bounds
//                   equalities (0 <= meq <= m, else   10103 INT the limit on objective
//                   fatal 8083 / 8084; at most n,     evaluations (> 0, else fatal
//                   else terminal 109, as are n >     8087; default 400); reached:
//                   4096 and m > 2^20), PTR A (R, m   warning 8094, the best point
//                   x n, row order), PTR b (R, m),
//                   PTR xlb, PTR xub (R, n; 1e30 or   11003 PTR the accuracy (R, 1;
//                   more: none; xlb > xub: fatal      >= 0, else fatal 8085; default
//                   8086)                             sqrt(eps)): the relative
//                   -> NONE. Minimises f under A x =  tolerance of f and x, and the
//                   b for the first meq rows, A x >=  row tolerance times 1 + |b_k|
//                   b for the others, and the bounds, 10250 FUN gradient: void g(INT
//                   by SLSQP; gradients by central    n, R *x, R *g); without it
//                   differences of steps eps^(1/3)    central differences
//                   max(|x_i|, 1) inside the bounds.  11141 PTR the number of active
//                   No point meets the rows and       rows out (LONG or LONG64, 1)
//                   bounds: fatal 8091; the           11142 PTR the active rows out
//                   optimality conditions not met at  (LONG or LONG64, m: numbers
//                   the last point: warning 8089; f   from 1, equalities first,
//                   not finite at the start: fatal    then 0)
//                   8090.                             11144 PTR the multipliers out
//                                                     (R, m; as for imsl_20708)
//                                                     10125 PTR f at x out (R, 1)
//
// The SLSQP exports stop at once, reporting and writing nothing, when the
// list's abort flag is set after an evaluation of a callback.
#include <glpk.h>
#include <lapacke.h>
#include <nlopt.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <limits>
#include <new>
#include <type_traits>
#include <vector>

#include "numlib_common.hpp"
#include "qp_dense.hpp"
#include "real_option.hpp"

using namespace jixnum;

namespace {

constexpr int64_t kNotPositiveDefinite = 1055;
constexpr int64_t kQpInconsistent = 8027;
constexpr int64_t kIterationLimit = 3303;
constexpr int64_t kBoundsInconsistent = 8014;
constexpr int64_t kWrongConstraintType = 8015;
constexpr int64_t kUnbounded = 8016;
constexpr int64_t kInfeasible = 8018;

// Stores an integer into element k of a LONG or LONG64 word's array.
void store_integer(const jixnum_word *w, int64_t k, int64_t v) {
  char *at = static_cast<char *>(w->v.p);
  if (w->type == JIXNUM_T_LONG) {
    const int32_t i = static_cast<int32_t>(v);
    std::memcpy(at + k * static_cast<int64_t>(sizeof i), &i, sizeof i);
  } else {
    std::memcpy(at + k * static_cast<int64_t>(sizeof v), &v, sizeof v);
  }
}

void store_count(const jixnum_word *w, int64_t v) { store_integer(w, 0, v); }

// The LONG or LONG64 array of at least need elements behind the option at
// the cursor (the cursor moved past it); null, with the fault reported,
// otherwise.
const jixnum_word *integer_option(Args &a, int64_t need, const char *what) {
  const jixnum_word *w = a.word(a.cursor());
  a.skip(1);
  if (!w) return nullptr;
  if (w->kind != JIXNUM_PTR || !w->v.p || !(w->type == JIXNUM_T_LONG || w->type == JIXNUM_T_LONG64) ||
      w->count < need) {
    a.fail(kLengthOfVectors, "%s needs %lld LONG or LONG64 elements.", what, static_cast<long long>(need));
    return nullptr;
  }
  return w;
}

template <class R> jixnum_value quadprog(const jixnum_list *list, const char *routine) {
  constexpr int32_t rtype = real_code<R>();
  ExportCall call(routine);
  Args a(list, routine, 7, 7);
  const int64_t m = a.integer(0), n = a.integer(1), meq = a.integer(2);
  if (a.ok() && (m < 0 || n < 1 || meq < 0 || meq > m || n > (int64_t{1} << 24) || m > (int64_t{1} << 24)))
    a.fail(kInvalidOptionValue, "The counts m = %lld, n = %lld and meq = %lld do not fit together.",
           static_cast<long long>(m), static_cast<long long>(n), static_cast<long long>(meq));
  if (!a.ok()) return jixnum_none();
  const R *A = m > 0 ? static_cast<const R *>(a.array(3, rtype, m * n, "the constraint matrix A")) : nullptr;
  const R *b = m > 0 ? static_cast<const R *>(a.array(4, rtype, m, "the right-hand side b")) : nullptr;
  const R *g = static_cast<const R *>(a.array(5, rtype, n, "the linear term g"));
  const R *H = static_cast<const R *>(a.array(6, rtype, n * n, "the Hessian H"));
  R *x = nullptr, *objective = nullptr, *multipliers = nullptr;
  const jixnum_word *active = nullptr;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 10260: x = option_array<R>(a, n, "the solution x"); break;
      case 10131: objective = option_array<R>(a, 1, "the objective value"); break;
      case 10126: multipliers = option_array<R>(a, m, "the multipliers"); break;
      case 10125: active = integer_option(a, 1, "The number of active constraints"); break;
      default: a.unknown_option(code);
    }
  }
  if (!a.ok()) return jixnum_none();

  QpProblem p;
  p.n = n;
  p.H.assign(H, H + n * n);
  p.g.assign(g, g + n);
  // H is taken as symmetric: its two triangles averaged
  for (int64_t i = 0; i < n; ++i)
    for (int64_t j = 0; j < i; ++j) {
      const double v = 0.5 * (p.H[static_cast<size_t>(i * n + j)] + p.H[static_cast<size_t>(j * n + i)]);
      p.H[static_cast<size_t>(i * n + j)] = p.H[static_cast<size_t>(j * n + i)] = v;
    }
  for (int64_t r = 0; r < m; ++r) {
    std::vector<double> &M = r < meq ? p.E : p.G;
    M.insert(M.end(), A + r * n, A + (r + 1) * n);
    (r < meq ? p.e : p.h).push_back(static_cast<double>(b[r]));
  }
  const QpResult res = qp_solve(p, std::is_same_v<R, float> ? 1e-5 : 1e-10, 0);
  if (res.status == QpStatus::not_positive_definite) {
    call.report_once(JIXNUM_ERR_FATAL, kNotPositiveDefinite, "The matrix H is not positive definite.");
    return jixnum_none();
  }
  if (res.status == QpStatus::infeasible) {
    call.report_once(JIXNUM_ERR_FATAL, kQpInconsistent,
                     "The constraints are inconsistent: no point satisfies them.");
    return jixnum_none();
  }
  if (res.status == QpStatus::iteration_limit)
    call.report_once(JIXNUM_ERR_WARNING, kIterationLimit,
                     "The iteration limit was reached; the last point is returned.");
  if (x)
    for (int64_t i = 0; i < n; ++i) x[i] = static_cast<R>(res.x[static_cast<size_t>(i)]);
  if (objective) *objective = static_cast<R>(res.objective);
  int64_t n_active = 0;
  for (int64_t r = 0; r < m; ++r) {
    const double u = res.multipliers[static_cast<size_t>(r)];
    if (multipliers) multipliers[r] = static_cast<R>(u);
    if (r < meq || u != 0) ++n_active;
  }
  if (active) store_count(active, n_active);
  return jixnum_none();
}


// A GLPK problem, deleted on every way out; GLPK's terminal output off.
struct GlpProblem {
  glp_prob *p;
  GlpProblem() : p(glp_create_prob()) { glp_term_out(GLP_OFF); }
  ~GlpProblem() { glp_delete_prob(p); }
  GlpProblem(const GlpProblem &) = delete;
  GlpProblem &operator=(const GlpProblem &) = delete;
};

bool finite_bound(double v) { return std::isfinite(v) && std::fabs(v) < 1e30; }

// The GLPK bound kind of lo <= v <= hi, either side possibly none.
int bound_kind(bool has_lo, bool has_hi, double lo, double hi) {
  if (has_lo && has_hi) return lo == hi ? GLP_FX : GLP_DB;
  if (has_lo) return GLP_LO;
  if (has_hi) return GLP_UP;
  return GLP_FR;
}

template <class R> jixnum_value linprog(const jixnum_list *list, const char *routine) {
  constexpr int32_t rtype = real_code<R>();
  ExportCall call(routine);
  Args a(list, routine, 5, 5);
  const int64_t m = a.integer(0), n = a.integer(1);
  if (a.ok() && (m < 0 || n < 1 || m > (int64_t{1} << 24) || n > (int64_t{1} << 24) || m * n > (int64_t{1} << 28)))
    a.fail(kInvalidOptionValue, "The counts m = %lld and n = %lld do not fit together.", static_cast<long long>(m),
           static_cast<long long>(n));
  if (!a.ok()) return jixnum_none();
  const R *A = m > 0 ? static_cast<const R *>(a.array(2, rtype, m * n, "the constraint matrix A")) : nullptr;
  const R *b = m > 0 ? static_cast<const R *>(a.array(3, rtype, m, "the right-hand side b")) : nullptr;
  const R *c = static_cast<const R *>(a.array(4, rtype, n, "the cost vector c"));
  R *x = nullptr, *objective = nullptr, *dual = nullptr;
  const R *bu = nullptr, *xlb = nullptr, *xub = nullptr;
  const int32_t *types = nullptr;
  int64_t it_limit = 0;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 10260: x = option_array<R>(a, n, "the solution x"); break;
      case 10113:
        it_limit = a.integer(a.cursor());
        a.skip(1);
        break;
      case 10121: bu = option_array<R>(a, m, "the upper limits bu"); break;
      case 10122: types = option_array<const int32_t>(a, m, "the row types", JIXNUM_T_LONG); break;
      case 10123: xlb = option_array<R>(a, n, "the lower bounds of x"); break;
      case 10124: xub = option_array<R>(a, n, "the upper bounds of x"); break;
      case 10125: objective = option_array<R>(a, 1, "the objective value"); break;
      case 10126: dual = option_array<R>(a, m, "the dual solution"); break;
      default: a.unknown_option(code);
    }
  }
  if (!a.ok()) return jixnum_none();

  GlpProblem lp;
  glp_set_obj_dir(lp.p, GLP_MIN);
  if (m > 0) glp_add_rows(lp.p, static_cast<int>(m));
  glp_add_cols(lp.p, static_cast<int>(n));
  std::vector<int> ind(static_cast<size_t>(n) + 1);
  std::vector<double> val(static_cast<size_t>(n) + 1);
  for (int64_t r = 0; r < m; ++r) {
    const int type = types ? types[r] : 0;
    const double lo = static_cast<double>(b[r]);
    int kind;
    double up = lo;
    switch (type) {
      case 0: kind = GLP_FX; break;
      case 1: kind = GLP_UP; break;
      case 2: kind = GLP_LO; break;
      case 3:
        if (!bu) {
          a.fail(kOptionalArgNull, "Row %lld is a range row but no upper limits are given.",
                 static_cast<long long>(r + 1));
          return jixnum_none();
        }
        up = static_cast<double>(bu[r]);
        if (lo > up) {
          call.report_once(JIXNUM_ERR_FATAL, kBoundsInconsistent, "A row's lower limit exceeds its upper limit.");
          return jixnum_none();
        }
        kind = lo == up ? GLP_FX : GLP_DB;
        break;
      default:
        call.report_once(JIXNUM_ERR_TERMINAL, kWrongConstraintType, "A row type must be 0, 1, 2 or 3.");
        return jixnum_none();
    }
    if (!std::isfinite(lo) || !std::isfinite(up)) {
      call.report_once(JIXNUM_ERR_FATAL, kBoundsInconsistent, "A row's limit is not a finite number.");
      return jixnum_none();
    }
    const int row = static_cast<int>(r + 1);
    glp_set_row_bnds(lp.p, row, kind, kind == GLP_UP ? 0 : lo, kind == GLP_LO ? 0 : up);
    int len = 0;
    for (int64_t j = 0; j < n; ++j) {
      const double v = static_cast<double>(A[r * n + j]);
      if (v != 0) {
        ++len;
        ind[static_cast<size_t>(len)] = static_cast<int>(j + 1);
        val[static_cast<size_t>(len)] = v;
      }
    }
    if (len > 0) glp_set_mat_row(lp.p, row, len, ind.data(), val.data());
  }
  for (int64_t j = 0; j < n; ++j) {
    const double lo = xlb ? static_cast<double>(xlb[j]) : 0.0;
    const double hi = xub ? static_cast<double>(xub[j]) : HUGE_VAL;
    const bool has_lo = finite_bound(lo), has_hi = finite_bound(hi);
    if (std::isnan(lo) || std::isnan(hi) || (has_lo && has_hi && lo > hi)) {
      call.report_once(JIXNUM_ERR_FATAL, kBoundsInconsistent, "A lower bound of x exceeds its upper bound.");
      return jixnum_none();
    }
    const int col = static_cast<int>(j + 1);
    glp_set_col_bnds(lp.p, col, bound_kind(has_lo, has_hi, lo, hi), has_lo ? lo : 0, has_hi ? hi : 0);
    glp_set_obj_coef(lp.p, col, static_cast<double>(c[j]));
  }
  glp_smcp parm;
  glp_init_smcp(&parm);
  parm.msg_lev = GLP_MSG_OFF;
  parm.presolve = GLP_OFF;
  if (it_limit > 0) parm.it_lim = it_limit > 0x7fffffff ? 0x7fffffff : static_cast<int>(it_limit);
  const int rc = glp_simplex(lp.p, &parm);
  const int status = glp_get_status(lp.p);
  if (status == GLP_NOFEAS || glp_get_prim_stat(lp.p) == GLP_NOFEAS) {
    call.report_once(JIXNUM_ERR_FATAL, kInfeasible, "The problem has no feasible point.");
    return jixnum_none();
  }
  if (status == GLP_UNBND || glp_get_dual_stat(lp.p) == GLP_NOFEAS) {
    call.report_once(JIXNUM_ERR_FATAL, kUnbounded, "The objective is unbounded below on the feasible set.");
    return jixnum_none();
  }
  if (rc == GLP_EITLIM) {
    call.report_once(JIXNUM_ERR_WARNING, kIterationLimit,
                     "The iteration limit was reached; the last basic solution is returned.");
  } else if (rc != 0 || status != GLP_OPT) {
    call.report_once(JIXNUM_ERR_FATAL, kInfeasible, "The simplex method found no optimal basic solution.");
    return jixnum_none();
  }
  if (x)
    for (int64_t j = 0; j < n; ++j) x[j] = static_cast<R>(glp_get_col_prim(lp.p, static_cast<int>(j + 1)));
  if (dual)
    for (int64_t r = 0; r < m; ++r) dual[r] = static_cast<R>(glp_get_row_dual(lp.p, static_cast<int>(r + 1)));
  if (objective) *objective = static_cast<R>(glp_get_obj_val(lp.p));
  return jixnum_none();
}


// ---- nonlinear programs by SLSQP -------------------------------------------

constexpr int64_t kNeedPositiveXscale = 8066;
constexpr int64_t kWrongBoundKind = 8022;
constexpr int64_t kNumEqConstraints = 16001;
constexpr int64_t kNlpBounds = 16002;
constexpr int64_t kItmaxLeZero = 16003;
constexpr int64_t kBadPrintLevel = 16004;
constexpr int64_t kBadTau0 = 16005;
constexpr int64_t kBadDel0 = 16006;
constexpr int64_t kBadDelmin = 16007;
constexpr int64_t kBadSmallw = 16008;
constexpr int64_t kBadScfmax = 16009;
constexpr int64_t kBadConstraintEval = 16010;
constexpr int64_t kBadObjectiveEval = 16011;
constexpr int64_t kNlpInfeasible = 16013;
constexpr int64_t kNlpLimit = 16018;
constexpr int64_t kNlpNotStationary = 16021;
constexpr int64_t kLinNvar = 8080;
constexpr int64_t kLinNcon = 8082;
constexpr int64_t kLinNeq = 8083;
constexpr int64_t kLinNeqGtNcon = 8084;
constexpr int64_t kLinAcc = 8085;
constexpr int64_t kLinBounds = 8086;
constexpr int64_t kLinMaxfcn = 8087;
constexpr int64_t kLinNotStationary = 8089;
constexpr int64_t kLinStartFails = 8090;
constexpr int64_t kLinInfeasible = 8091;
constexpr int64_t kLinLimit = 8094;
constexpr int64_t kMaxSqpVariables = 4096;
constexpr int64_t kMaxSqpConstraints = int64_t{1} << 20;

using Vec = std::vector<double>;

constexpr double kNone = std::numeric_limits<double>::infinity();

// A bound of magnitude 1e30 or more, or infinite, is none.
double lower_bound(double v) { return finite_bound(v) ? v : -kNone; }
double upper_bound(double v) { return finite_bound(v) ? v : kNone; }

// The functions of a problem as SLSQP sees them: k = 0 the objective,
// k = 1..m the constraints (the first meq equalities c(x) = 0, the others
// c(x) >= 0), each evaluated at x, or, when g is not null, its gradient
// there into g (*value then holds the value at x). eval is false at a
// point outside the function's domain, or when the call is being
// abandoned (aborted is then set).
class SmoothFunctions {
 public:
  virtual ~SmoothFunctions() = default;
  virtual bool eval(int64_t k, const double *x, double *value, double *g) = 0;
  bool aborted = false;
};

// Central differences of function k of `fns` at x (f0 its value there),
// steps hfac max(|x_i|, typical_i) limited to [lo, hi]: one-sided where a
// side leaves them or lies outside the function's domain, 0 when neither
// side can be used.
void central_gradient(SmoothFunctions &fns, int64_t k, int64_t n, const double *x, double f0, double hfac,
                      const Vec &typical, const Vec &lo, const Vec &hi, double *g) {
  Vec xp(x, x + n);
  for (int64_t i = 0; i < n && !fns.aborted; ++i) {
    const size_t u = static_cast<size_t>(i);
    const double h = hfac * std::max(std::fabs(x[i]), typical[u]);
    const double hp = std::min(h, hi[u] - x[i]), hm = std::min(h, x[i] - lo[u]);
    double fp = 0, fm = 0;
    xp[u] = x[i] + hp;
    const bool up = hp > 0 && fns.eval(k, xp.data(), &fp, nullptr) && std::isfinite(fp);
    xp[u] = x[i] - hm;
    const bool down = !fns.aborted && hm > 0 && fns.eval(k, xp.data(), &fm, nullptr) && std::isfinite(fm);
    xp[u] = x[i];
    if (up && down)
      g[i] = (fp - fm) / (hp + hm);
    else if (up)
      g[i] = (fp - f0) / hp;
    else if (down)
      g[i] = (f0 - fm) / hm;
    else
      g[i] = 0;
  }
}

struct SqpProblem {
  int64_t n = 0, m = 0, meq = 0;
  Vec lb, ub;       // -inf / +inf: none
  Vec x0;           // moved inside the bounds
  double tol = 0;   // relative tolerance of f and x
  Vec feasibility;  // per constraint: |c| (equalities) or -c at most this
  double eps = 0;   // of the callbacks' precision: the stationarity test is
                    // eps^(1/3) relative to max(1, |grad f|)
  int64_t max_evaluations = 0;
};

enum class SqpEnd { converged, limit, infeasible, not_stationary, start_failed, aborted };

struct SqpResult {
  SqpEnd end = SqpEnd::aborted;
  int64_t failed = -1;  // start_failed: the function that could not be evaluated
  Vec x;
  double f = 0;
  Vec multipliers;              // per constraint, 0 on inactive ones
  std::vector<int64_t> active;  // the active constraints (1..m), equalities first
};

// The driver: the last value and gradient of each function are kept so
// that the solver's repeated requests at one point call back only once.
class SqpRun {
 public:
  SqpRun(SmoothFunctions &fns, const SqpProblem &p) : fns_(fns), p_(p), memo_(static_cast<size_t>(p.m + 1)) {}

  SqpResult solve();

 private:
  struct Memo {
    Vec x;
    bool valid = false, ok = false, has_gradient = false;
    double value = 0;
    Vec g;
  };
  struct Slot {
    SqpRun *run;
    int64_t k;
    double sign;  // NLopt's constraints are fc(x) <= 0
  };

  // Function k at x (and its gradient into g when not null); false
  // outside its domain or when abandoned.
  bool value(int64_t k, const double *x, double *v, double *g);
  static double nlopt_function(unsigned n, const double *x, double *grad, void *data);

  SmoothFunctions &fns_;
  const SqpProblem &p_;
  std::vector<Memo> memo_;
  nlopt_opt opt_ = nullptr;
  std::exception_ptr failed_;  // an exception inside a callback of the solver, passed on after it
};

bool SqpRun::value(int64_t k, const double *x, double *v, double *g) {
  const size_t n = static_cast<size_t>(p_.n);
  Memo &e = memo_[static_cast<size_t>(k)];
  if (!(e.valid && std::equal(x, x + n, e.x.begin()))) {
    e.x.assign(x, x + n);
    e.valid = false;
    e.has_gradient = false;
    e.ok = fns_.eval(k, x, &e.value, nullptr) && std::isfinite(e.value);
    if (fns_.aborted) return false;
    e.valid = true;
  }
  if (!e.ok) return false;
  if (g && !e.has_gradient) {
    e.g.assign(n, 0.0);
    double f0 = e.value;
    if (!fns_.eval(k, x, &f0, e.g.data())) return false;
    for (double gi : e.g)
      if (!std::isfinite(gi)) return false;
    e.has_gradient = true;
  }
  *v = e.value;
  if (g) std::copy(e.g.begin(), e.g.end(), g);
  return true;
}

double SqpRun::nlopt_function(unsigned n, const double *x, double *grad, void *data) {
  const Slot &s = *static_cast<const Slot *>(data);
  SqpRun &r = *s.run;
  double v = 0;
  bool ok = false;
  try {
    if (!r.fns_.aborted && !r.failed_) ok = r.value(s.k, x, &v, grad);
  } catch (...) {
    r.failed_ = std::current_exception();
  }
  if (r.fns_.aborted || r.failed_) nlopt_force_stop(r.opt_);
  if (!ok) {
    // outside the domain: a point the line search steps back from
    if (grad) std::fill(grad, grad + n, 0.0);
    return HUGE_VAL;
  }
  if (grad && s.sign < 0)
    for (unsigned i = 0; i < n; ++i) grad[i] = -grad[i];
  return s.sign * v;
}

// NLopt's handle, destroyed on every way out.
struct NloptHandle {
  nlopt_opt o;
  explicit NloptHandle(unsigned n) : o(nlopt_create(NLOPT_LD_SLSQP, n)) {}
  ~NloptHandle() {
    if (o) nlopt_destroy(o);
  }
  NloptHandle(const NloptHandle &) = delete;
  NloptHandle &operator=(const NloptHandle &) = delete;
};

SqpResult SqpRun::solve() {
  SqpResult res;
  const int64_t n = p_.n, m = p_.m;
  const size_t un = static_cast<size_t>(n);
  res.x = p_.x0;
  // every function at the start, with its gradient
  double v = 0;
  Vec g(un);
  for (int64_t k = 0; k <= m; ++k) {
    const bool ok = value(k, res.x.data(), &v, g.data());
    if (fns_.aborted) return res;
    if (!ok) {
      res.end = SqpEnd::start_failed;
      res.failed = k;
      return res;
    }
  }
  NloptHandle h(static_cast<unsigned>(n));
  if (!h.o) throw std::bad_alloc();
  opt_ = h.o;
  std::vector<Slot> slots;
  slots.reserve(static_cast<size_t>(m + 1));
  for (int64_t k = 0; k <= m; ++k) slots.push_back({this, k, k > p_.meq ? -1.0 : 1.0});
  nlopt_set_lower_bounds(h.o, p_.lb.data());
  nlopt_set_upper_bounds(h.o, p_.ub.data());
  nlopt_set_min_objective(h.o, nlopt_function, &slots[0]);
  for (int64_t k = 1; k <= m; ++k) {
    const double tol = p_.feasibility[static_cast<size_t>(k - 1)];
    if (k <= p_.meq)
      nlopt_add_equality_constraint(h.o, nlopt_function, &slots[static_cast<size_t>(k)], tol);
    else
      nlopt_add_inequality_constraint(h.o, nlopt_function, &slots[static_cast<size_t>(k)], tol);
  }
  nlopt_set_ftol_rel(h.o, p_.tol);
  nlopt_set_xtol_rel(h.o, p_.tol);
  nlopt_set_maxeval(h.o, p_.max_evaluations > 0x7fffffff ? 0x7fffffff : static_cast<int>(p_.max_evaluations));
  double f = 0;
  const nlopt_result rc = nlopt_optimize(h.o, res.x.data(), &f);
  opt_ = nullptr;
  if (fns_.aborted) return res;
  if (failed_) std::rethrow_exception(failed_);

  // the point: its values and gradients, feasibility, and the multipliers
  // of the active constraints and bounds (the columns of G) by least
  // squares: grad f = G u
  Vec gf(un), gk(un), G;
  const bool f_ok = value(0, res.x.data(), &res.f, gf.data());
  if (fns_.aborted) return res;
  bool feasible = f_ok;
  std::vector<double> sign_test;  // per column: 1 where u must be >= 0
  for (int64_t k = 1; k <= m; ++k) {
    double c = 0;
    const bool ok = value(k, res.x.data(), &c, gk.data());
    if (fns_.aborted) return res;
    const double tol = p_.feasibility[static_cast<size_t>(k - 1)];
    if (!ok || (k <= p_.meq ? std::fabs(c) > tol : c < -tol)) feasible = false;
    if (ok && (k <= p_.meq || c <= tol)) {
      res.active.push_back(k);
      G.insert(G.end(), gk.begin(), gk.end());
      sign_test.push_back(k > p_.meq ? 1 : 0);
    }
  }
  const size_t constraint_cols = res.active.size();
  for (size_t i = 0; i < un; ++i) {
    const double xi = res.x[i];
    const bool at_lower = std::isfinite(p_.lb[i]) && xi - p_.lb[i] <= 1e-12 * std::max(1.0, std::fabs(p_.lb[i]));
    const bool at_upper = std::isfinite(p_.ub[i]) && p_.ub[i] - xi <= 1e-12 * std::max(1.0, std::fabs(p_.ub[i]));
    const double sgn = at_lower ? 1.0 : at_upper ? -1.0 : 0.0;
    if (sgn == 0) continue;
    G.insert(G.end(), un, 0.0);
    G[G.size() - un + i] = sgn;
    sign_test.push_back(1);
  }
  const size_t ncols = sign_test.size();
  Vec u(std::max(un, ncols), 0.0);
  std::copy(gf.begin(), gf.end(), u.begin());
  if (ncols > 0) {
    Vec work = G, sv(std::min(un, ncols));
    lapack_int rank = 0;
    const lapack_int info = LAPACKE_dgelsd(
        LAPACK_COL_MAJOR, static_cast<lapack_int>(n), static_cast<lapack_int>(ncols), 1, work.data(),
        static_cast<lapack_int>(n), u.data(), static_cast<lapack_int>(u.size()), sv.data(), -1.0, &rank);
    if (info != 0) std::fill(u.begin(), u.end(), 0.0);
  }
  double scale = 1, residual = 0, wrong_sign = 0;
  Vec r = gf;
  for (size_t j = 0; j < ncols; ++j) {
    for (size_t i = 0; i < un; ++i) r[i] -= u[j] * G[j * un + i];
    if (sign_test[j] > 0) wrong_sign = std::max(wrong_sign, -u[j]);
  }
  for (double gi : gf) scale = std::max(scale, std::fabs(gi));
  for (double ri : r) residual = std::max(residual, std::fabs(ri));
  res.multipliers.assign(static_cast<size_t>(m), 0.0);
  for (size_t j = 0; j < constraint_cols; ++j) res.multipliers[static_cast<size_t>(res.active[j] - 1)] = u[j];
  const double kkt = std::cbrt(p_.eps) * scale;
  const bool stationary = residual <= kkt && wrong_sign <= kkt;
  if (rc == NLOPT_MAXEVAL_REACHED)
    res.end = SqpEnd::limit;
  else if (!feasible)
    res.end = SqpEnd::infeasible;
  else if (!stationary)
    res.end = SqpEnd::not_stationary;
  else
    res.end = SqpEnd::converged;
  return res;
}

// Appends a variable's bounds (1e30 or more: none); false, with the fatal
// error `code`, for a NaN or a lower bound above the upper one.
bool add_bound(ExportCall &call, SqpProblem &p, double lo, double hi, int64_t code) {
  if (std::isnan(lo) || std::isnan(hi) || lower_bound(lo) > upper_bound(hi)) {
    call.report_once(JIXNUM_ERR_FATAL, code, "A lower bound exceeds its upper bound.");
    return false;
  }
  p.lb.push_back(lower_bound(lo));
  p.ub.push_back(upper_bound(hi));
  return true;
}

// The library's error of each way a run can end badly: fatal when the
// objective or a constraint fails at the start and for no feasible point,
// warnings (the point is written) for the limit and a point that is not
// stationary.
struct EndReport {
  int64_t code;
  const char *text;
};
struct EndReports {
  EndReport objective_fails, constraint_fails, infeasible, limit, not_stationary;
};

// Solves the problem from its start and reports how the run ended; false
// when nothing is to be written.
bool solve_and_report(ExportCall &call, SmoothFunctions &fns, const SqpProblem &p, const EndReports &e,
                      SqpResult &r) {
  r = SqpRun(fns, p).solve();
  switch (r.end) {
    case SqpEnd::aborted: return false;
    case SqpEnd::start_failed: {
      const EndReport &f = r.failed == 0 ? e.objective_fails : e.constraint_fails;
      call.report_once(JIXNUM_ERR_FATAL, f.code, f.text);
      return false;
    }
    case SqpEnd::infeasible: call.report_once(JIXNUM_ERR_FATAL, e.infeasible.code, e.infeasible.text); return false;
    case SqpEnd::limit: call.report_once(JIXNUM_ERR_WARNING, e.limit.code, e.limit.text); return true;
    case SqpEnd::not_stationary:
      call.report_once(JIXNUM_ERR_WARNING, e.not_stationary.code, e.not_stationary.text);
      return true;
    case SqpEnd::converged: return true;
  }
  return false;
}

template <class R> constexpr double machine_eps() { return std::numeric_limits<R>::epsilon(); }

// Copies n doubles into an R array.
template <class R> void store_reals(R *out, const Vec &v) {
  for (size_t i = 0; i < v.size(); ++i) out[i] = static_cast<R>(v[i]);
}

// ---- CONSTRAINED_NLP's export ----

template <class R> class NlpFunctions : public SmoothFunctions {
 public:
  using Fn = void (*)(int64_t, R *, int64_t, R *, int64_t *);
  using Grad = void (*)(int64_t, R *, int64_t, R *);
  NlpFunctions(Fn f, Grad g, const jixnum_list *list, int64_t n, double hfac, Vec typical, Vec lo, Vec hi)
      : f_(f),
        g_(g),
        list_(list),
        n_(n),
        hfac_(hfac),
        typical_(std::move(typical)),
        lo_(std::move(lo)),
        hi_(std::move(hi)),
        xr_(static_cast<size_t>(n)),
        gr_(static_cast<size_t>(n)) {}

  bool eval(int64_t k, const double *x, double *value, double *g) override {
    if (g) {
      if (!g_) {
        central_gradient(*this, k, n_, x, *value, hfac_, typical_, lo_, hi_, g);
        return !aborted;
      }
      load(x);
      g_(n_, xr_.data(), k, gr_.data());
      if (jixnum_abort_pending(list_)) aborted = true;
      for (int64_t i = 0; i < n_; ++i) g[i] = static_cast<double>(gr_[static_cast<size_t>(i)]);
      return !aborted;
    }
    load(x);
    R fv = 0;
    int64_t flag = 0;
    f_(n_, xr_.data(), k, &fv, &flag);
    if (jixnum_abort_pending(list_)) aborted = true;
    *value = static_cast<double>(fv);
    return !aborted && flag == 0;
  }

 private:
  void load(const double *x) {
    for (int64_t i = 0; i < n_; ++i) xr_[static_cast<size_t>(i)] = static_cast<R>(x[i]);
  }
  Fn f_;
  Grad g_;
  const jixnum_list *list_;
  int64_t n_;
  double hfac_;
  Vec typical_, lo_, hi_;
  std::vector<R> xr_, gr_;
};

// A positive R behind an option (the default when the option is absent),
// or a fatal error of `code`.
template <class R>
double positive_option(Args &a, ExportCall &call, int64_t code, const char *what, bool zero_ok, bool &bad) {
  const R *p = option_array<R>(a, 1, what);
  if (!p) return 0;
  const double v = static_cast<double>(*p);
  if (!(zero_ok ? v >= 0 : v > 0) || !std::isfinite(v)) {
    if (!bad) {
      char text[160];
      std::snprintf(text, sizeof text, "The %s must be %s; it is %g.", what, zero_ok ? "zero or more" : "positive",
                    v);
      call.report_once(JIXNUM_ERR_FATAL, code, text);
    }
    bad = true;
  }
  return v;
}

// The start: the given point (or 0) moved inside the bounds.
Vec start_point(const Vec &lb, const Vec &ub, const Vec *guess) {
  Vec x(lb.size(), 0.0);
  for (size_t i = 0; i < x.size(); ++i) x[i] = std::clamp(guess ? (*guess)[i] : 0.0, lb[i], ub[i]);
  return x;
}

template <class R> Vec to_vec(const R *p, int64_t n) { return p ? Vec(p, p + n) : Vec(); }

template <class R> jixnum_value constrained_nlp(const jixnum_list *list, const char *routine) {
  constexpr int32_t rtype = real_code<R>();
  constexpr double eps = machine_eps<R>();
  using F = NlpFunctions<R>;
  ExportCall call(routine);
  Args a(list, routine, 7, 7);
  auto fn = reinterpret_cast<typename F::Fn>(a.function(0));
  const int64_t m = a.integer(1), meq = a.integer(2), n = a.integer(3), kind = a.integer(4);
  if (a.ok() && (n < 1 || m < 0 || n > kMaxSqpVariables || m > kMaxSqpConstraints))
    a.fail(kInvalidOptionValue, "The counts n = %lld and m = %lld do not fit together.", static_cast<long long>(n),
           static_cast<long long>(m));
  if (!a.ok()) return jixnum_none();
  if (meq < 0 || meq > m || meq > n) {
    call.report_once(JIXNUM_ERR_FATAL, kNumEqConstraints,
                     "The number of equality constraints must lie between 0 and both m and n.");
    return jixnum_none();
  }
  if (kind < 0 || kind > 3) {
    call.report_once(JIXNUM_ERR_FATAL, kWrongBoundKind, "The bound kind must be 0, 1, 2 or 3.");
    return jixnum_none();
  }
  const int64_t nb = kind == 0 ? n : 1;
  const R *xlb = kind == 0 || kind == 3 ? static_cast<const R *>(a.array(5, rtype, nb, "the lower bounds"))
                                        : nullptr;
  const R *xub = kind == 0 || kind == 3 ? static_cast<const R *>(a.array(6, rtype, nb, "the upper bounds"))
                                        : nullptr;
  R *x = nullptr, *multipliers = nullptr;
  const R *guess = nullptr, *xscale = nullptr;
  typename F::Grad grad = nullptr;
  int64_t itmax = 200, print = 0;
  double delmin = std::sqrt(eps), epsdif = std::pow(eps, 2.0 / 3), epsfcn = eps, taubnd = 0;
  bool bad = false;
  for (int64_t code; a.ok() && !bad && (code = a.next_option()) != 0;) {
    switch (code) {
      case 10260: x = option_array<R>(a, n, "the solution x"); break;
      case 10100: guess = option_array<R>(a, n, "the start"); break;
      case 10106: xscale = option_array<R>(a, n, "the scaling of x"); break;
      case 13009:
        itmax = a.integer(a.cursor());
        a.skip(1);
        break;
      case 13010: positive_option<R>(a, call, kBadTau0, "tau0", false, bad); break;
      case 13011: positive_option<R>(a, call, kBadDel0, "del0", false, bad); break;
      case 13012: positive_option<R>(a, call, kBadSmallw, "smallw", false, bad); break;
      case 13013: delmin = positive_option<R>(a, call, kBadDelmin, "constraint tolerance delmin", false, bad); break;
      case 13014: positive_option<R>(a, call, kBadScfmax, "scfmax", false, bad); break;
      case 13015: epsdif = positive_option<R>(a, call, kInvalidOptionValue, "tolerance epsdif", false, bad); break;
      case 13016: epsfcn = positive_option<R>(a, call, kInvalidOptionValue, "accuracy epsfcn", false, bad); break;
      case 13017: taubnd = positive_option<R>(a, call, kInvalidOptionValue, "bound excess taubnd", true, bad); break;
      case 10016:
        print = a.integer(a.cursor());
        a.skip(1);
        break;
      case 10125: multipliers = option_array<R>(a, m, "the multipliers"); break;
      case 10250:
        grad = reinterpret_cast<typename F::Grad>(a.function(a.cursor()));
        a.skip(1);
        break;
      default: a.unknown_option(code);
    }
  }
  if (!a.ok() || bad) return jixnum_none();
  if (itmax <= 0) {
    call.report_once(JIXNUM_ERR_FATAL, kItmaxLeZero, "The iteration limit must be positive.");
    return jixnum_none();
  }
  if (print < 0 || print > 3) {
    call.report_once(JIXNUM_ERR_FATAL, kBadPrintLevel, "The print level must be 0, 1, 2 or 3.");
    return jixnum_none();
  }
  SqpProblem p;
  p.n = n;
  p.m = m;
  p.meq = meq;
  for (int64_t i = 0; i < n; ++i) {
    double lo = 0, hi = 0;
    switch (kind) {
      case 0: lo = static_cast<double>(xlb[i]), hi = static_cast<double>(xub[i]); break;
      case 1: lo = 0, hi = kNone; break;
      case 2: lo = -kNone, hi = 0; break;
      default: lo = static_cast<double>(xlb[0]), hi = static_cast<double>(xub[0]);
    }
    if (!add_bound(call, p, lo, hi, kNlpBounds)) return jixnum_none();
  }
  Vec typical(static_cast<size_t>(n)), lo(p.lb), hi(p.ub);
  for (int64_t i = 0; i < n; ++i) {
    const size_t u = static_cast<size_t>(i);
    const double s = xscale ? static_cast<double>(xscale[i]) : 1.0;
    if (!(s > 0) || !std::isfinite(s)) {
      call.report_once(JIXNUM_ERR_FATAL, kNeedPositiveXscale, "The scaling of x must be positive.");
      return jixnum_none();
    }
    typical[u] = 1 / s;
    lo[u] -= taubnd;
    hi[u] += taubnd;
  }
  const Vec g0 = to_vec(guess, n);
  p.x0 = start_point(p.lb, p.ub, guess ? &g0 : nullptr);
  p.tol = epsdif;
  p.feasibility.assign(static_cast<size_t>(m), delmin);
  p.eps = eps;
  p.max_evaluations = itmax;
  F fns(fn, grad, list, n, std::cbrt(epsfcn), typical, lo, hi);
  static const EndReports kEnds = {
      {kBadObjectiveEval, "The objective cannot be evaluated at the start."},
      {kBadConstraintEval, "A constraint cannot be evaluated at the start."},
      {kNlpInfeasible, "No point satisfying the constraints was found."},
      {kNlpLimit, "The iteration limit was reached before convergence; the best point is returned."},
      {kNlpNotStationary, "The steps became too small: the optimality conditions do not hold at the last point."}};
  SqpResult r;
  if (!solve_and_report(call, fns, p, kEnds, r)) return jixnum_none();
  if (x) store_reals(x, r.x);
  if (multipliers) store_reals(multipliers, r.multipliers);
  return jixnum_none();
}

// ---- MINCONGEN's export ----

template <class R> class LinearlyConstrained : public SmoothFunctions {
 public:
  using Fn = void (*)(int64_t, R *, R *);
  using Grad = void (*)(int64_t, R *, R *);
  LinearlyConstrained(Fn f, Grad g, const jixnum_list *list, int64_t n, const R *A, const R *b, Vec lo, Vec hi)
      : f_(f),
        g_(g),
        list_(list),
        n_(n),
        A_(A),
        b_(b),
        typical_(static_cast<size_t>(n), 1.0),
        lo_(std::move(lo)),
        hi_(std::move(hi)),
        xr_(static_cast<size_t>(n)),
        gr_(static_cast<size_t>(n)) {}

  bool eval(int64_t k, const double *x, double *value, double *g) override {
    if (k > 0) {
      // row k: A_k x - b_k
      const R *row = A_ + (k - 1) * n_;
      if (g) {
        for (int64_t i = 0; i < n_; ++i) g[i] = static_cast<double>(row[i]);
        return true;
      }
      double s = -static_cast<double>(b_[k - 1]);
      for (int64_t i = 0; i < n_; ++i) s += static_cast<double>(row[i]) * x[i];
      *value = s;
      return true;
    }
    if (g) {
      if (!g_) {
        central_gradient(*this, 0, n_, x, *value, std::cbrt(machine_eps<R>()), typical_, lo_, hi_, g);
        return !aborted;
      }
      load(x);
      g_(n_, xr_.data(), gr_.data());
      if (jixnum_abort_pending(list_)) aborted = true;
      for (int64_t i = 0; i < n_; ++i) g[i] = static_cast<double>(gr_[static_cast<size_t>(i)]);
      return !aborted;
    }
    load(x);
    R fv = 0;
    f_(n_, xr_.data(), &fv);
    if (jixnum_abort_pending(list_)) aborted = true;
    *value = static_cast<double>(fv);
    return !aborted;
  }

 private:
  void load(const double *x) {
    for (int64_t i = 0; i < n_; ++i) xr_[static_cast<size_t>(i)] = static_cast<R>(x[i]);
  }
  Fn f_;
  Grad g_;
  const jixnum_list *list_;
  int64_t n_;
  const R *A_, *b_;
  Vec typical_, lo_, hi_;
  std::vector<R> xr_, gr_;
};

template <class R> jixnum_value min_con_linear(const jixnum_list *list, const char *routine) {
  constexpr int32_t rtype = real_code<R>();
  constexpr double eps = machine_eps<R>();
  using F = LinearlyConstrained<R>;
  ExportCall call(routine);
  Args a(list, routine, 8, 8);
  auto fn = reinterpret_cast<typename F::Fn>(a.function(0));
  const int64_t n = a.integer(1), m = a.integer(2), meq = a.integer(3);
  if (!a.ok()) return jixnum_none();
  const struct {
    bool bad;
    int64_t code;
    const char *text;
  } counts[] = {
      {n < 1, kLinNvar, "The number of variables must be positive."},
      {m < 0, kLinNcon, "The number of constraints must not be negative."},
      {meq < 0, kLinNeq, "The number of equality constraints must not be negative."},
      {meq > m, kLinNeqGtNcon, "The number of equality constraints must not exceed the number of constraints."},
  };
  for (const auto &c : counts)
    if (c.bad) {
      call.report_once(JIXNUM_ERR_FATAL, c.code, c.text);
      return jixnum_none();
    }
  if (n > kMaxSqpVariables || m > kMaxSqpConstraints || meq > n) {
    a.fail(kInvalidOptionValue, "The counts n = %lld, m = %lld and meq = %lld do not fit together.",
           static_cast<long long>(n), static_cast<long long>(m), static_cast<long long>(meq));
    return jixnum_none();
  }
  const R *A = m > 0 ? static_cast<const R *>(a.array(4, rtype, m * n, "the constraint matrix A")) : nullptr;
  const R *b = m > 0 ? static_cast<const R *>(a.array(5, rtype, m, "the right-hand side b")) : nullptr;
  const R *xlb = static_cast<const R *>(a.array(6, rtype, n, "the lower bounds"));
  const R *xub = static_cast<const R *>(a.array(7, rtype, n, "the upper bounds"));
  R *x = nullptr, *multipliers = nullptr, *objective = nullptr;
  const R *guess = nullptr;
  const jixnum_word *n_active = nullptr, *active = nullptr;
  typename F::Grad grad = nullptr;
  int64_t maxfcn = 400;
  double acc = std::sqrt(eps);
  bool bad = false;
  for (int64_t code; a.ok() && !bad && (code = a.next_option()) != 0;) {
    switch (code) {
      case 10260: x = option_array<R>(a, n, "the solution x"); break;
      case 10100: guess = option_array<R>(a, n, "the start"); break;
      case 10103:
        maxfcn = a.integer(a.cursor());
        a.skip(1);
        break;
      case 11003: acc = positive_option<R>(a, call, kLinAcc, "accuracy", true, bad); break;
      case 10250:
        grad = reinterpret_cast<typename F::Grad>(a.function(a.cursor()));
        a.skip(1);
        break;
      case 11141: n_active = integer_option(a, 1, "The number of active rows"); break;
      case 11142: active = integer_option(a, m, "The active rows"); break;
      case 11144: multipliers = option_array<R>(a, m, "the multipliers"); break;
      case 10125: objective = option_array<R>(a, 1, "the objective value"); break;
      default: a.unknown_option(code);
    }
  }
  if (!a.ok() || bad) return jixnum_none();
  if (maxfcn <= 0) {
    call.report_once(JIXNUM_ERR_FATAL, kLinMaxfcn, "The limit on function evaluations must be positive.");
    return jixnum_none();
  }
  SqpProblem p;
  p.n = n;
  p.m = m;
  p.meq = meq;
  for (int64_t i = 0; i < n; ++i) {
    if (!add_bound(call, p, static_cast<double>(xlb[i]), static_cast<double>(xub[i]), kLinBounds))
      return jixnum_none();
  }
  const Vec g0 = to_vec(guess, n);
  p.x0 = start_point(p.lb, p.ub, guess ? &g0 : nullptr);
  p.tol = std::max(acc, eps);
  for (int64_t k = 0; k < m; ++k)
    p.feasibility.push_back(std::max(acc, eps) * (1 + std::fabs(static_cast<double>(b[k]))));
  p.eps = eps;
  p.max_evaluations = maxfcn;
  F fns(fn, grad, list, n, A, b, p.lb, p.ub);
  static const EndReports kEnds = {
      {kLinStartFails, "The objective is not finite at the start."},
      {kLinStartFails, "The objective is not finite at the start."},
      {kLinInfeasible, "No point satisfies the constraints and the bounds."},
      {kLinLimit, "The limit on function evaluations was reached; the best point is returned."},
      {kLinNotStationary, "The point is feasible, but rounding errors prevent further progress."}};
  SqpResult r;
  if (!solve_and_report(call, fns, p, kEnds, r)) return jixnum_none();
  if (x) store_reals(x, r.x);
  if (multipliers) store_reals(multipliers, r.multipliers);
  if (objective) *objective = static_cast<R>(r.f);
  if (n_active) store_count(n_active, static_cast<int64_t>(r.active.size()));
  if (active)
    for (int64_t k = 0; k < m; ++k)
      store_integer(active, k, k < static_cast<int64_t>(r.active.size()) ? r.active[static_cast<size_t>(k)] : 0);
  return jixnum_none();
}

}  // namespace

extern "C" jixnum_value imsl_20152(const jixnum_list *l) { return linprog<float>(l, "imsl_20152"); }
extern "C" jixnum_value imsl_20153(const jixnum_list *l) { return linprog<double>(l, "imsl_20153"); }
extern "C" jixnum_value imsl_20154(const jixnum_list *l) { return quadprog<float>(l, "imsl_20154"); }
extern "C" jixnum_value imsl_20155(const jixnum_list *l) { return quadprog<double>(l, "imsl_20155"); }
extern "C" jixnum_value imsl_20477(const jixnum_list *l) { return min_con_linear<float>(l, "imsl_20477"); }
extern "C" jixnum_value imsl_20478(const jixnum_list *l) { return min_con_linear<double>(l, "imsl_20478"); }
extern "C" jixnum_value imsl_20707(const jixnum_list *l) { return constrained_nlp<float>(l, "imsl_20707"); }
extern "C" jixnum_value imsl_20708(const jixnum_list *l) { return constrained_nlp<double>(l, "imsl_20708"); }
