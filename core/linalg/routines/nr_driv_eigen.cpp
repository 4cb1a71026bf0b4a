// Language drivers of the eigen-system and polynomial-root routines: TRIRED,
// TRIQL, TRIQL_NOVEC, ELMHES, HQR and FZ_ROOTS.
#include "linalg/linalg.hpp"
#include "math/nr_driv.hpp"
#include "linalg/routines/nr_driv_routines.hpp"
#include "runtime/values/copy.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

using namespace nrdrv;

// Connects the language's eigenvalue and polynomial-root calls to the numeric templates in nr. A
// driver reads its keywords, checks shapes, picks single or double precision, lets Temps own the
// working arrays and runs the template inside dispatch, where T is the real type chosen.
// Procedures then give results back to their arguments, while functions release one array from
// Temps as the return value. The calls chain: the A, D and E left by TRIRED are the Z, D and E
// that TRIQL takes, and the matrix from ELMHES is the input of HQR.
struct EigKw {
  JIX_KW_RESULT_FIRST_FIELD;
  // A field is filled in by the tables that list it; the FZ_ROOTS table has no COLUMN entry, so
  // that driver must not rely on this one.
  int column;
  int double_given;
  int use_double;
  int no_balance;
  int no_polish;
  // EPS has no zero default in its table, so eps counts only when this flag is set.
  int eps_given;
  double eps;
};

const JIX_KW_ITEM kElmhesKw[] = {
    JIX_NR_KW_COLUMN(EigKw),
    JIX_NR_KW_DOUBLE(EigKw),
    {"NO_BALANCE", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(EigKw, no_balance)},
    JIX_NR_KW_END};
const JIX_KW_ITEM kHqrKw[] = {JIX_NR_KW_COLUMN(EigKw), JIX_NR_KW_DOUBLE(EigKw), JIX_NR_KW_END};
const JIX_KW_ITEM kRootsKw[] = {
    JIX_NR_KW_DOUBLE(EigKw),
    {"EPS", JIX_TYP_DOUBLE, 1, 0, JIX_KW_OFFSET(EigKw, eps_given), JIX_KW_OFFSET(EigKw, eps)},
    {"NO_POLISH", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(EigKw, no_polish)},
    JIX_NR_KW_END};

// Hands a working value back to its argument unless the argument is itself
// a temporary (an expression nobody sees again).
void give_back(JIX_VPTR work, JIX_VPTR arg, Temps &t) {
  if (work == arg) return;
  if (arg->flags & JIX_VAR_TEMP) return;
  give(work, arg, t);
}

}  // namespace

void pro_trired(int argc, JIX_VPTR argv[], char *argk) {
  KwScope<DoubleKw> k;
  JIX_KWProcessByOffset(argc, argv, argk, kDoubleOnly, nullptr, 1, &k.kw);
  i64 n = 0;
  check_shape(argv[0], 0, 0, kSquare, "A", &n);
  const int type = select_real(k.kw.double_given, k.kw.use_double, {argv[0]});
  // D and E become defined zeros once A has passed its check, so an error further on does not
  // leave them undefined.
  JIX_StoreScalarZero(argv[1], JIX_TYP_LONG);
  JIX_StoreScalarZero(argv[2], JIX_TYP_LONG);
  Temps t;
  JIX_VPTR a = working_copy(argv[0], type, false, t);
  JIX_VPTR d = make_array(type, {n}, t), e = make_array(type, {n}, t);
  dispatch(type, [&](auto tag) {
    using T = decltype(tag);
    View<T> m(a, n, n);
    // E gets n elements although there are n - 1 off-diagonal values; tred2 puts a zero in the
    // first.
    nr::tred2<T>(m, n, vec1<T>(d), vec1<T>(e));
  });
  give(a, argv[0], t);
  give(d, argv[1], t);
  give(e, argv[2], t);
}

void pro_triql(int argc, JIX_VPTR argv[], char *argk) {
  KwScope<DoubleKw> k;
  JIX_KWProcessByOffset(argc, argv, argk, kDoubleOnly, nullptr, 1, &k.kw);
  i64 n = 0;
  // Z is checked first because its order n is what D and E are then measured against.
  check_shape(argv[2], 0, 0, kSquare, "Z", &n);
  check_shape(argv[0], n, 0, kColumn, "D", nullptr);
  check_shape(argv[1], n, 0, kColumn, "E", nullptr);
  const int type = select_real(k.kw.double_given, k.kw.use_double, {argv[0], argv[1], argv[2]});
  Temps t;
  JIX_VPTR d = working_copy(argv[0], type, false, t), e = working_copy(argv[1], type, false, t),
           z = working_copy(argv[2], type, false, t);
  dispatch(type, [&](auto tag) {
    using T = decltype(tag);
    View<T> m(z, n, n);
    nr::tqli<T>(vec1<T>(d), vec1<T>(e), n, m);
  });
  // tqli leaves eigenvector k in column k of z; after the transposition each vector is a stored
  // row, contiguous in memory.
  z = transposed(z, t);
  give_back(d, argv[0], t);
  give_back(e, argv[1], t);
  give_back(z, argv[2], t);
}

void pro_triql_novec(int argc, JIX_VPTR argv[], char *argk) {
  KwScope<DoubleKw> k;
  JIX_KWProcessByOffset(argc, argv, argk, kDoubleOnly, nullptr, 1, &k.kw);
  i64 n = 0;
  check_shape(argv[0], 0, 0, kColumn, "D", &n);
  check_shape(argv[1], n, 0, kColumn, "E", nullptr);
  const int type = select_real(k.kw.double_given, k.kw.use_double, {argv[0], argv[1]});
  Temps t;
  JIX_VPTR d = working_copy(argv[0], type, false, t), e = working_copy(argv[1], type, false, t);
  dispatch(type, [&](auto tag) {
    using T = decltype(tag);
    nr::tqli_novec<T>(vec1<T>(d), vec1<T>(e), n);
  });
  give_back(d, argv[0], t);
  // The iteration uses E as workspace, so what goes back here is no longer the off-diagonal.
  give_back(e, argv[1], t);
}

JIX_VPTR fn_elmhes(int argc, JIX_VPTR argv[], char *argk) {
  KwScope<EigKw> k;
  JIX_KWProcessByOffset(argc, argv, argk, kElmhesKw, nullptr, 1, &k.kw);
  i64 n = 0;
  check_shape(argv[0], 0, 0, kSquare, "A", &n);
  const int type = select_real(k.kw.double_given, k.kw.use_double, {argv[0]});
  Temps t;
  JIX_VPTR a = working_copy(argv[0], type, k.kw.column, t);
  dispatch(type, [&](auto tag) {
    using T = decltype(tag);
    View<T> m(a, n, n);
    // Balancing is a similarity scaling that keeps the eigenvalues; it has to precede the
    // reduction, which works on the scaled matrix.
    if (!k.kw.no_balance) nr::balance<T>(m, n);
    nr::elmhes<T>(m, n);
  });
  if (k.kw.column) a = transposed(a, t);
  return t.release(a);
}

JIX_VPTR fn_hqr(int argc, JIX_VPTR argv[], char *argk) {
  KwScope<EigKw> k;
  JIX_KWProcessByOffset(argc, argv, argk, kHqrKw, nullptr, 1, &k.kw);
  i64 n = 0;
  check_shape(argv[0], 0, 0, kSquare, "A", &n);
  const int type = select_real(k.kw.double_given, k.kw.use_double, {argv[0]});
  Temps t;
  // hqr expects an upper Hessenberg matrix and destroys it, hence the copy. COLUMN must match the
  // setting used in ELMHES, or the nonzero triangle ends up on the wrong side.
  JIX_VPTR a = working_copy(argv[0], type, k.kw.column, t);
  JIX_VPTR result = make_array(type == JIX_TYP_DOUBLE ? JIX_TYP_DCOMPLEX : JIX_TYP_COMPLEX, {n}, t);
  dispatch(type, [&](auto tag) {
    using T = decltype(tag);
    T *wr = data<T>(result);  // the first n real slots
    T *wi = nr::vec<T>(1, n);
    {
      View<T> m(a, n, n);
      nr::hqr<T>(m, n, wr - 1, wi);
    }
    // Interleave from the last eigenvalue down so nothing is overwritten.
    for (i64 i = n - 1; i >= 0; --i) {
      // With n = 3, i = 2 moves slot 2 to slot 4, then i = 1 moves slot 1 to slot 2. Going
      // upwards, i = 1 would overwrite slot 2 before it was read.
      const T re = wr[i];
      wr[2 * i] = re;
      wr[2 * i + 1] = wi[i + 1];
    }
    nr::free_vec(wi, 1);
  });
  return t.release(result);
}

JIX_VPTR fn_fz_roots(int argc, JIX_VPTR argv[], char *argk) {
  KwScope<EigKw> k;
  JIX_KWProcessByOffset(argc, argv, argk, kRootsKw, nullptr, 1, &k.kw);
  i64 n = 0;
  check_shape(argv[0], 0, 0, kColumn, "C", &n);
  // The n coefficients describe a polynomial of degree m with m roots, so three coefficients give
  // two roots. A lone constant has none and is refused.
  const i64 m = n - 1;
  if (m < 1) JIX_MessageVarError(JIX_M_TOOFEWELTS, argv[0], MSG_LONGJMP);
  const int type =
      select_type({JIX_TYP_COMPLEX, JIX_TYP_DCOMPLEX}, k.kw.double_given, k.kw.use_double, {argv[0]}, true);
  const double eps = k.kw.eps_given ? k.kw.eps : 2.0e-6;
  Temps t;
  JIX_VPTR c = converted(argv[0], type, t);
  JIX_VPTR roots = make_array(type, {m}, t);
  dispatch(type == JIX_TYP_DCOMPLEX ? JIX_TYP_DOUBLE : JIX_TYP_FLOAT, [&](auto tag) {
    using T = decltype(tag);
    // Coefficients are indexed 0 to m with the constant term first, so their pointer is not
    // shifted; roots are indexed 1 to m, hence the - 1.
    nr::zroots<T>(data<nr::JIX_nr_Complex<T>>(c), m, data<nr::JIX_nr_Complex<T>>(roots) - 1, !k.kw.no_polish,
                  static_cast<T>(eps));
  });
  return t.release(roots);
}

}  // namespace jix
