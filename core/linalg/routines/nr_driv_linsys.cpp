// Language drivers of the dense linear-system routines: LUDC, LUSOL,
// LUMPROVE, SVDC, SVSOL, CHOLDC, CHOLSOL, TRISOL and NR_INVERT.
#include "linalg/linalg.hpp"
#include "math/invert.hpp"
#include "math/nr_driv.hpp"
#include "linalg/routines/nr_driv_routines.hpp"
#include "runtime/values/copy.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

using namespace nrdrv;

// Factors, solves and refines dense linear systems for the language. Factoring and solving are
// separate calls: the caller carries LUDC's A and INDEX to LUSOL or LUMPROVE, SVDC's W, U and V to
// SVSOL, and CHOLDC's A and P to CHOLSOL. Where such a pair takes COLUMN, both calls need the same
// setting, since the factoring driver transposes on the way in and out and the solver on the way
// in. Working arrays belong to a Temps until give or release hands them over. NR_INVERT prepares a
// matrix and leaves the inversion to INVERT.
struct LinKw {
  JIX_KW_RESULT_FIRST_FIELD;
  int column;
  int double_given;
  int use_double;
  // Null when the caller leaves the keyword out, because its table entry asks for zeroing; LUDC
  // tests it before each store.
  JIX_VPTR interchanges;
  // ITMAX is not zeroed by its table entry, so itmax may be read only when this flag is set.
  int itmax_given;
  JIX_LONG itmax;
};

const JIX_KW_ITEM kColumnDouble[] = {JIX_NR_KW_COLUMN(LinKw), JIX_NR_KW_DOUBLE(LinKw), JIX_NR_KW_END};
const JIX_KW_ITEM kLudcKw[] = {
    JIX_NR_KW_COLUMN(LinKw),
    JIX_NR_KW_DOUBLE(LinKw),
    {"INTERCHANGES", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(LinKw, interchanges)},
    JIX_NR_KW_END};
const JIX_KW_ITEM kSvdcKw[] = {
    JIX_NR_KW_COLUMN(LinKw),
    JIX_NR_KW_DOUBLE(LinKw),
    {"ITMAX", JIX_TYP_LONG, 1, 0, JIX_KW_OFFSET(LinKw, itmax_given), JIX_KW_OFFSET(LinKw, itmax)},
    JIX_NR_KW_END};

// T decides the type code, so the stored scalar has the precision of the computation.
template <class T> void store_value(JIX_VPTR dst, T value) { JIX_StoreScalar(dst, type_of<T>(), &value); }

}  // namespace

void pro_ludc(int argc, JIX_VPTR argv[], char *argk) {
  KwScope<LinKw> k;
  JIX_KWProcessByOffset(argc, argv, argk, kLudcKw, nullptr, 1, &k.kw);
  i64 n = 0;
  check_shape(argv[0], 0, 0, kSquare, "A", &n);
  const int type = select_real(k.kw.double_given, k.kw.use_double, {argv[0]});
  // From here on INDEX, and INTERCHANGES if asked for, hold a zero until the factorisation
  // succeeds; a badly shaped A is rejected before they are touched.
  JIX_StoreScalarZero(argv[1], JIX_TYP_LONG);
  if (k.kw.interchanges) JIX_StoreScalarZero(k.kw.interchanges, type);
  Temps t;
  JIX_VPTR a = working_copy(argv[0], type, k.kw.column, t);
  // A record of row swaps, not a permutation: entry j is the 1-based row exchanged with row j at
  // step j. A 2 by 2 matrix whose rows are swapped gives 2, 2.
  JIX_VPTR index = make_array(JIX_TYP_LONG64, {n}, t);
  dispatch(type, [&](auto tag) {
    using T = decltype(tag);
    T d = 0;
    {
      View<T> m(a, n, n);
      // d comes back as +1 or -1 for an even or odd number of row swaps, which is the sign needed
      // to get the determinant from the diagonal of the factors.
      nr::ludcmp<T>(m, n, vec1<i64>(index), &d);
    }
    // The view m was built over the old a, so the transposition waits until its block has closed.
    if (k.kw.column) a = transposed(a, t);
    give(a, argv[0], t);
    give(index, argv[1], t);
    if (k.kw.interchanges) store_value(k.kw.interchanges, d);
  });
}

JIX_VPTR fn_lusol(int argc, JIX_VPTR argv[], char *argk) {
  KwScope<LinKw> k;
  JIX_KWProcessByOffset(argc, argv, argk, kColumnDouble, nullptr, 1, &k.kw);
  i64 n = 0;
  check_shape(argv[0], 0, 0, kSquare, "A", &n);
  check_shape(argv[1], n, 0, kColumn, "INDEX", nullptr);
  check_shape(argv[2], n, 0, kColumn, "B", nullptr);
  const int type = select_real(k.kw.double_given, k.kw.use_double, {argv[0], argv[1], argv[2]});
  Temps t;
  // lubksb only reads the factors, so a plain conversion is enough unless COLUMN calls for a
  // transposed copy.
  JIX_VPTR a = k.kw.column ? working_copy(argv[0], type, true, t) : converted(argv[0], type, t);
  JIX_VPTR index = converted(argv[1], JIX_TYP_LONG64, t);
  // lubksb overwrites the right-hand side with the solution, so B is copied and the copy becomes
  // the result.
  JIX_VPTR x = working_copy(argv[2], type, false, t);
  // INDEX comes from the caller and its entries serve as subscripts into x, so this check against
  // 1 and n has to stay ahead of the solve.
  JIX_nr_CheckPermutation(index, 1, n);
  dispatch(type, [&](auto tag) {
    using T = decltype(tag);
    View<T> m(a, n, n);
    nr::lubksb<T>(m, n, vec1<i64>(index), vec1<T>(x));
  });
  return t.release(x);
}

JIX_VPTR fn_lumprove(int argc, JIX_VPTR argv[], char *argk) {
  KwScope<LinKw> k;
  JIX_KWProcessByOffset(argc, argv, argk, kColumnDouble, nullptr, 1, &k.kw);
  i64 n = 0;
  check_shape(argv[0], 0, 0, kSquare, "A", &n);
  check_shape(argv[1], n, 0, kSquare, "ALUD", nullptr);
  check_shape(argv[2], n, 0, kColumn, "INDEX", nullptr);
  check_shape(argv[3], n, 0, kColumn, "B", nullptr);
  check_shape(argv[4], n, 0, kColumn, "X", nullptr);
  // The complex types are in the list so that a complex argument selects one of them and is
  // refused below, instead of being narrowed to a real type.
  const int type = select_type({JIX_TYP_FLOAT, JIX_TYP_DOUBLE, JIX_TYP_COMPLEX, JIX_TYP_DCOMPLEX}, k.kw.double_given,
                               k.kw.use_double, {argv[0], argv[1], argv[2], argv[3], argv[4]});
  if (type == JIX_TYP_COMPLEX || type == JIX_TYP_DCOMPLEX) JIX_Message(JIX_M_ILLGL_COMPLEX_OP, MSG_LONGJMP);
  Temps t;
  const bool col = k.kw.column;
  JIX_VPTR a = col ? working_copy(argv[0], type, true, t) : converted(argv[0], type, t);
  JIX_VPTR alud = col ? working_copy(argv[1], type, true, t) : converted(argv[1], type, t);
  JIX_VPTR index = converted(argv[2], JIX_TYP_LONG64, t);
  JIX_VPTR b = converted(argv[3], type, t);
  JIX_VPTR x = working_copy(argv[4], type, false, t);
  JIX_nr_CheckPermutation(index, 1, n);
  dispatch(type, [&](auto tag) {
    using T = decltype(tag);
    View<T> ma(a, n, n), ml(alud, n, n);
    // One refinement step: the residual of x is formed with the original A, solved for with the
    // factors in ml, and the correction is subtracted from x. Both matrices are therefore needed,
    // and they must belong together.
    nr::mprove<T>(ma, ml, n, vec1<i64>(index), vec1<T>(b), vec1<T>(x));
  });
  return t.release(x);
}

void pro_svdc(int argc, JIX_VPTR argv[], char *argk) {
  KwScope<LinKw> k;
  JIX_KWProcessByOffset(argc, argv, argk, kSvdcKw, nullptr, 1, &k.kw);
  i64 n = 0, m = 0;
  check_shape(argv[0], 0, 0, kMatrix, "A", &m, &n);  // as stored: d1 rows of d0 columns
  // An array of dimensions 3 by 5 is first taken as m = 5 rows of n = 3 columns; under COLUMN it
  // becomes m = 3 and n = 5, matching the transposed copy made below. W and V are sized by n, so
  // the swap must come before they are allocated.
  if (k.kw.column) std::swap(m, n);
  const int itmax = k.kw.itmax_given ? k.kw.itmax : 30;
  const int type = select_real(k.kw.double_given, k.kw.use_double, {argv[0]});
  // Arguments 1 to 3 are W, U and V.
  for (int i = 1; i <= 3; ++i) JIX_StoreScalarZero(argv[i], JIX_TYP_LONG);
  Temps t;
  JIX_VPTR u = working_copy(argv[0], type, k.kw.column, t);
  JIX_VPTR w = make_array(type, {n}, t);
  JIX_VPTR v = make_array(type, {n, n}, t);
  dispatch(type, [&](auto tag) {
    using T = decltype(tag);
    View<T> mu(u, m, n), mv(v, n, n);
    nr::svdcmp<T>(mu, m, n, vec1<T>(w), mv, itmax);
  });
  // svdcmp returns V itself, not its transpose, so U and V go back to the caller's layout in the
  // same way; W is a vector and needs nothing.
  if (k.kw.column) {
    u = transposed(u, t);
    v = transposed(v, t);
  }
  give(w, argv[1], t);
  give(u, argv[2], t);
  give(v, argv[3], t);
}

JIX_VPTR fn_svsol(int argc, JIX_VPTR argv[], char *argk) {
  KwScope<LinKw> k;
  JIX_KWProcessByOffset(argc, argv, argk, kColumnDouble, nullptr, 1, &k.kw);
  i64 n = 0, m = 0;
  check_shape(argv[0], 0, 0, kMatrix, "U", &m, &n);
  // The swap has to precede the next checks: W and V are measured against n, the number of
  // unknowns, and B against m, the number of equations.
  if (k.kw.column) std::swap(m, n);
  check_shape(argv[1], n, 0, kColumn, "W", nullptr);
  check_shape(argv[2], n, 0, kSquare, "V", nullptr);
  check_shape(argv[3], m, 0, kColumn, "B", nullptr);
  const int type = select_real(k.kw.double_given, k.kw.use_double, {argv[0], argv[1], argv[2], argv[3]});
  Temps t;
  const bool col = k.kw.column;
  JIX_VPTR u = col ? working_copy(argv[0], type, true, t) : converted(argv[0], type, t);
  JIX_VPTR w = converted(argv[1], type, t);
  JIX_VPTR v = col ? working_copy(argv[2], type, true, t) : converted(argv[2], type, t);
  JIX_VPTR b = converted(argv[3], type, t);
  JIX_VPTR x = make_array(type, {n}, t);
  dispatch(type, [&](auto tag) {
    using T = decltype(tag);
    View<T> mu(u, m, n), mv(v, n, n);
    // svbksb skips singular values that are exactly zero and divides by the others. No threshold
    // is applied here, so the caller must zero the negligible ones in W beforehand.
    nr::svbksb<T>(mu, vec1<T>(w), mv, m, n, vec1<T>(b), vec1<T>(x));
  });
  return t.release(x);
}

void pro_choldc(int argc, JIX_VPTR argv[], char *argk) {
  KwScope<DoubleKw> k;
  JIX_KWProcessByOffset(argc, argv, argk, kDoubleOnly, nullptr, 1, &k.kw);
  i64 n = 0;
  check_shape(argv[0], 0, 0, kSquare, "A", &n);
  const int type = select_real(k.kw.double_given, k.kw.use_double, {argv[0]});
  JIX_StoreScalarZero(argv[1], JIX_TYP_LONG);
  Temps t;
  // A is symmetric, so its layout makes no difference on input and there is no COLUMN keyword.
  JIX_VPTR a = working_copy(argv[0], type, false, t);
  JIX_VPTR p = make_array(type, {n}, t);
  dispatch(type, [&](auto tag) {
    using T = decltype(tag);
    View<T> m(a, n, n);
    // The factor goes below the diagonal of m and its diagonal into p, so A and P are both needed
    // to solve later.
    nr::choldc<T>(m, n, vec1<T>(p));
  });
  give(a, argv[0], t);
  give(p, argv[1], t);
}

JIX_VPTR fn_cholsol(int argc, JIX_VPTR argv[], char *argk) {
  KwScope<DoubleKw> k;
  JIX_KWProcessByOffset(argc, argv, argk, kDoubleOnly, nullptr, 1, &k.kw);
  i64 n = 0;
  check_shape(argv[0], 0, 0, kSquare, "A", &n);
  check_shape(argv[1], n, 0, kColumn, "P", nullptr);
  check_shape(argv[2], n, 0, kColumn, "B", nullptr);
  const int type = select_real(k.kw.double_given, k.kw.use_double, {argv[0], argv[1], argv[2]});
  Temps t;
  JIX_VPTR a = converted(argv[0], type, t);
  JIX_VPTR p = converted(argv[1], type, t);
  JIX_VPTR b = converted(argv[2], type, t);
  JIX_VPTR x = make_array(type, {n}, t);
  dispatch(type, [&](auto tag) {
    using T = decltype(tag);
    View<T> m(a, n, n);
    // The solution is written to x, a separate array, so the factor, P and B are merely converted
    // and stay reusable for another right-hand side.
    nr::cholsol<T>(m, n, vec1<T>(p), vec1<T>(b), vec1<T>(x));
  });
  return t.release(x);
}

JIX_VPTR fn_trisol(int argc, JIX_VPTR argv[], char *argk) {
  KwScope<DoubleKw> k;
  JIX_KWProcessByOffset(argc, argv, argk, kDoubleOnly, nullptr, 1, &k.kw);
  i64 n = 0;
  // A, B and C are the sub-, main and superdiagonal. All have n elements although the outer two
  // carry n - 1 values: the first of A and the last of C are not used.
  check_shape(argv[0], 0, 0, kColumn, "A", &n);
  check_shape(argv[1], n, 0, kColumn, "B", nullptr);
  check_shape(argv[2], n, 0, kColumn, "C", nullptr);
  check_shape(argv[3], n, 0, kColumn, "R", nullptr);
  const int type = select_real(k.kw.double_given, k.kw.use_double, {argv[0], argv[1], argv[2], argv[3]});
  Temps t;
  JIX_VPTR a = converted(argv[0], type, t), b = converted(argv[1], type, t), c = converted(argv[2], type, t),
           r = converted(argv[3], type, t);
  JIX_VPTR u = make_array(type, {n}, t);
  dispatch(type, [&](auto tag) {
    using T = decltype(tag);
    // tridag eliminates without pivoting, so a zero pivot can stop it even when the matrix is not
    // singular.
    nr::tridag<T>(vec1<T>(a), vec1<T>(b), vec1<T>(c), vec1<T>(r), vec1<T>(u), n);
  });
  return t.release(u);
}

JIX_VPTR fn_nr_invert(int argc, JIX_VPTR argv[], char *argk) {
  KwScope<DoubleKw> k;
  const int npos = JIX_KWProcessByOffset(argc, argv, argk, kDoubleOnly, nullptr, 1, &k.kw);
  i64 n = 0;
  check_shape(argv[0], 0, 0, kSquare, "A", &n);
  // The second argument is optional, and npos, the count left after keyword processing, tells
  // whether it is there.
  if (npos > 1) JIX_StoreScalarZero(argv[1], JIX_TYP_LONG);
  const int type = select_type({JIX_TYP_FLOAT, JIX_TYP_DOUBLE, JIX_TYP_COMPLEX, JIX_TYP_DCOMPLEX}, k.kw.double_given,
                               k.kw.use_double, {argv[0]});
  Temps t;
  JIX_VPTR a = working_copy(argv[0], type, true, t);
  // argc and argk are passed on unchanged and INVERT reads the keywords again, so the list must
  // keep all argc entries; only the matrix is replaced.
  std::vector<JIX_VPTR> args(argv, argv + argc);
  args[0] = t.release(a);  // INVERT works on this temporary and returns it
  return fn_invert(argc, args.data(), argk);
}

}  // namespace jix
