// Language driver of the simplex method of linear programming (SIMPLEX).
#include <cstring>

#include "linalg/simplex.hpp"
#include "math/nr_driv.hpp"
#include "linalg/routines/nr_driv_routines.hpp"
#include "runtime/values/copy.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

using namespace nrdrv;

struct SimplexKw {
  JIX_KW_RESULT_FIRST_FIELD;
  int double_given;
  int use_double;
  double eps;
  JIX_VPTR status;
};
const JIX_KW_ITEM kSimplexKw[] = {
    JIX_NR_KW_DOUBLE(SimplexKw),
    {"EPS", JIX_TYP_DOUBLE, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(SimplexKw, eps)},
    {"STATUS", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(SimplexKw, status)},
    JIX_NR_KW_END};

constexpr int kSimplexItmax = 100;

}  // namespace

JIX_VPTR fn_simplex(int argc, JIX_VPTR argv[], char *argk) {
  KwScope<SimplexKw> k;
  argc = JIX_KWProcessByOffset(argc, argv, argk, kSimplexKw, nullptr, 1, &k.kw);
  JIX_VPTR z = argv[0], cons = argv[1];
  for (JIX_VPTR v : {z, cons}) {
    JIX_VarEnsureSimple(v);
    if (!(v->flags & JIX_VAR_ARRAY)) JIX_MessageVE_NOTARRAY(v, MSG_LONGJMP);
  }
  const i64 n = z->value.arr->dim[0];
  const JIX_ARRAY *ca = cons->value.arr;
  // A one-dimensional constraint array is a single constraint. With 4 variables, a {5, 3} array
  // gives n = 4 and m = 3, and the tableau below becomes {5, 5}.
  const i64 m = ca->n_dim > 1 ? ca->dim[1] : 1;
  if (ca->dim[0] != n + 1) JIX_Message(JIX_M_INCOMPAT_DIM, MSG_LONGJMP, "Zequation and Constraint");
  const i64 m1 = JIX_MEMINTScalar(argv[2]), m2 = JIX_MEMINTScalar(argv[3]), m3 = JIX_MEMINTScalar(argv[4]);
  if (k.kw.status) JIX_StoreScalarZero(k.kw.status, JIX_TYP_LONG);
  int type = JIX_TYP_FLOAT;
  if (k.kw.double_given)
    type = k.kw.use_double ? JIX_TYP_DOUBLE : JIX_TYP_FLOAT;
  else if (z->type == JIX_TYP_DOUBLE || cons->type == JIX_TYP_DOUBLE)
    type = JIX_TYP_DOUBLE;
  Temps t;
  JIX_VPTR result = make_array(type, {n + 1}, t);
  JIX_VPTR zc = converted(z, type, t), cc = converted(cons, type, t);
  // Viewed as m + 2 rows of n + 1 values: row 0 holds the objective from column 1 on, rows 1 to m
  // hold the constraints, and the last row is room for the solver.
  JIX_VPTR tab = make_array(type, {n + 1, m + 2}, t);
  JIX_VPTR izrov = make_array(JIX_TYP_LONG64, {n}, t);
  JIX_VPTR iposv = make_array(JIX_TYP_LONG64, {m}, t);
  int icase = 0;
  dispatch(type, [&](auto tag) {
    using T = decltype(tag);
    T *td = data<T>(tab);
    std::memcpy(td + 1, data<T>(zc), sizeof(T) * static_cast<size_t>(n));
    // Constraints are already n + 1 values wide, so one block copy starting at row 1 fills them
    // in.
    std::memcpy(td + n + 1, data<T>(cc), sizeof(T) * static_cast<size_t>((n + 1) * m));
    T eps = static_cast<T>(k.kw.eps);
    // Written as a negated comparison so that zero, which is also the value of an omitted EPS,
    // negative values and not-a-number all select the default. The test follows the conversion, so
    // it also catches a value too small for FLOAT.
    if (!(eps > 0)) eps = static_cast<T>(1.0e-6);
    View<T> a(tab, m + 2, n + 1);
    nr::simplex<T>(a, m, n, m1, m2, m3, &icase, kSimplexItmax, vec1<i64>(izrov), vec1<i64>(iposv), eps);
    // Solution values are extracted only for icase 0; for another outcome the caller has to look
    // at STATUS.
    if (icase == 0) {
      T *r = data<T>(result);
      const i64 *pos = data<i64>(iposv);
      r[0] = td[0];
      // iposv names the variable that belongs to row i + 1, whose value stands in column 0. With n
      // = 4 and pos[1] = 3, r[3] takes td[10]. Numbers above n are not original variables and have
      // no place in the result.
      for (i64 i = 0; i < m; ++i)
        if (pos[i] <= n) r[pos[i]] = td[(i + 1) * (n + 1)];
    }
  });
  if (k.kw.status) {
    JIX_LONG s = icase;
    JIX_StoreScalar(k.kw.status, JIX_TYP_LONG, &s);
  }
  // The tableau and both index vectors are handed back whatever icase says.
  if (argc > 5) give(tab, argv[5], t);
  if (argc > 6) give(izrov, argv[6], t);
  if (argc > 7) give(iposv, argv[7], t);
  return t.release(result);
}

}  // namespace jix
