// Constrained optimisation: quadratic programs by the shared dense
// dual active-set solver, linear programs by GLPK's simplex method.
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
#include <glpk.h>

#include <cmath>
#include <cstring>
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

// Stores an integer into a LONG or LONG64 word's first element.
void store_count(const jixnum_word *w, int64_t v) {
  if (w->type == JIXNUM_T_LONG) {
    const int32_t i = static_cast<int32_t>(v);
    std::memcpy(w->v.p, &i, sizeof i);
  } else {
    std::memcpy(w->v.p, &v, sizeof v);
  }
}

template <class R>
jixnum_value quadprog(const jixnum_list *list, const char *routine) {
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
      case 10125: {
        const jixnum_word *w = a.word(a.cursor());
        a.skip(1);
        if (!w) break;
        if (w->kind != JIXNUM_PTR || !w->v.p || !(w->type == JIXNUM_T_LONG || w->type == JIXNUM_T_LONG64) ||
            w->count < 1)
          a.fail(kLengthOfVectors, "The number of active constraints needs one LONG or LONG64 element.");
        else
          active = w;
        break;
      }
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
    call.report_once(JIXNUM_ERR_FATAL, kQpInconsistent, "The constraints are inconsistent: no point satisfies them.");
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

template <class R>
jixnum_value linprog(const jixnum_list *list, const char *routine) {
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
      case 10113: it_limit = a.integer(a.cursor()); a.skip(1); break;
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

}  // namespace

extern "C" jixnum_value imsl_20152(const jixnum_list *l) { return linprog<float>(l, "imsl_20152"); }
extern "C" jixnum_value imsl_20153(const jixnum_list *l) { return linprog<double>(l, "imsl_20153"); }
extern "C" jixnum_value imsl_20154(const jixnum_list *l) { return quadprog<float>(l, "imsl_20154"); }
extern "C" jixnum_value imsl_20155(const jixnum_list *l) { return quadprog<double>(l, "imsl_20155"); }
