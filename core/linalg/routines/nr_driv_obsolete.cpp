// The older float-only procedures: SVD, LUDCMP, LUBKSB, MPROVE, SVBKSB,
// TRIDAG, TRED2, TQLI and ZROOTS. Their arguments are checked per argument
// (shape, a simple type, named variables for outputs), converted to FLOAT
// and, where the procedure says so, transposed.
#include <string>

#include "linalg/linalg.hpp"
#include "math/nr_driv.hpp"
#include "linalg/routines/nr_driv_routines.hpp"
#include "runtime/values/copy.hpp"

namespace jix {
namespace {

using namespace nrdrv;

// A readable argument of a simple type with n_dim dimensions (0: any).
JIX_VPTR read_arg(JIX_VPTR v, const char *name, int n_dim) {
  // The checks run from general to specific, and the dimension test comes last. A scalar counts as
  // 0 dimensions, so n_dim 1 or 2 rejects it, while n_dim 0 lets it pass.
  if (v->flags & JIX_VAR_FILE) JIX_MessageVarError(JIX_M_NOFILE, v, MSG_LONGJMP);
  JIX_VarEnsureSimple(v);
  if (v->type == JIX_TYP_UNDEF) JIX_MessageVE_UNDEFVAR(v, MSG_LONGJMP);
  const int dims = (v->flags & JIX_VAR_ARRAY) ? v->value.arr->n_dim : 0;
  if (n_dim && dims != n_dim)
    JIX_Message(JIX_M_EZ_DIMERR, MSG_LONGJMP, (std::string(name) + " must").c_str(),
                n_dim == 1 ? "a vector" : "a 2-D array", JIX_VarName(v));
  return v;
}

// read_arg has to come first: it establishes that there is an array with two dimensions before
// dim[0] and dim[1] are read.
JIX_VPTR read_square(JIX_VPTR v, const char *name) {
  read_arg(v, name, 2);
  if (v->value.arr->dim[0] != v->value.arr->dim[1]) JIX_MessageVarError(JIX_M_ARRAY_MUSTBESQ, v, MSG_LONGJMP);
  return v;
}

// An output argument: a named variable.
void write_arg(JIX_VPTR v) {
  // A temporary is the value of an expression, so a result stored there would be lost to the
  // caller.
  if (v->flags & JIX_VAR_TEMP) JIX_MessageVE_NOEXPR(v, MSG_LONGJMP);
}

// Reads value.arr without a test, so the caller must already have established that v is an array.
// It compares the element count, not the number of dimensions.
void want_length(JIX_VPTR v, i64 n) {
  if (v->value.arr->n_elts != n)
    JIX_Message(JIX_M_VECTOR_WRONGLEN, MSG_LONGJMP, static_cast<int>(n), JIX_VarName(v));
}

// Relies on the caller for the array test, like want_length, but checks the dimensions itself.
void want_square(JIX_VPTR v, i64 n) {
  const JIX_ARRAY *a = v->value.arr;
  if (a->n_dim != 2 || a->dim[0] != n || a->dim[1] != n)
    JIX_Message(JIX_M_ARRAY_2DDIMMISMATCH, MSG_LONGJMP, static_cast<int>(n), static_cast<int>(n), JIX_VarName(v));
}

constexpr int F = JIX_TYP_FLOAT;

}  // namespace

// Decomposes a transposed copy of A, so that an array with dimensions {m, n} can be viewed as m
// rows of n contiguous values. The caller's outputs are written only after svdcmp has returned; A
// itself is just read.
void pro_svd(int argc, JIX_VPTR argv[], char *) {
  read_arg(argv[0], "A", 2);
  for (int i = 1; i < argc; ++i) write_arg(argv[i]);
  const i64 m = argv[0]->value.arr->dim[0], n = argv[0]->value.arr->dim[1];
  Temps t;
  JIX_VPTR a = working_copy(argv[0], F, true, t);
  JIX_VPTR w = make_array(F, {n}, t), v = make_array(F, {n, n}, t);
  {
    View<float> ma(a, m, n), mv(v, n, n);
    nr::svdcmp<float>(ma, m, n, vec1<float>(w), mv, 30);
  }
  give(w, argv[1], t);
  // svdcmp has replaced the copy of A by the U factor, which is transposed back to the caller's
  // layout here.
  if (argc > 2) give(transposed(a, t), argv[2], t);
  if (argc > 3) give(transposed(v, t), argv[3], t);
}

void pro_ludcmp(int argc, JIX_VPTR argv[], char *) {
  read_square(argv[0], "A");
  // A is included because it is overwritten with its own decomposition.
  for (int i = 0; i < argc; ++i) write_arg(argv[i]);
  const i64 n = argv[0]->value.arr->dim[0];
  Temps t;
  JIX_VPTR a = working_copy(argv[0], F, true, t);
  JIX_VPTR index = make_array(JIX_TYP_LONG64, {n}, t);
  float d = 0;
  {
    View<float> ma(a, n, n);
    nr::ludcmp<float>(ma, n, vec1<i64>(index), &d);
  }
  // Undoes the transposition of the working copy. pro_lubksb and pro_mprove transpose the
  // decomposition again on entry, so these steps must change together.
  give(transposed(a, t), argv[0], t);
  give(index, argv[1], t);
  if (argc > 2) JIX_StoreScalar(argv[2], F, &d);
}

// Solves with the decomposition and index vector that pro_ludcmp produced. B serves as both the
// right-hand side and the output, and is therefore checked for reading and for writing.
void pro_lubksb(int, JIX_VPTR argv[], char *) {
  read_square(argv[0], "A");
  read_arg(argv[1], "Index", 1);
  read_arg(argv[2], "B", 1);
  write_arg(argv[2]);
  const i64 n = argv[0]->value.arr->dim[0];
  want_length(argv[1], n);
  want_length(argv[2], n);
  Temps t;
  JIX_VPTR a = working_copy(argv[0], F, true, t);
  JIX_VPTR index = converted(argv[1], JIX_TYP_LONG64, t);
  // The index values come from the caller and serve as 1-based subscripts in the solver, so they
  // are checked against 1 to n before it runs.
  JIX_nr_CheckPermutation(index, 1, n);
  JIX_VPTR b = working_copy(argv[2], F, false, t);
  {
    View<float> ma(a, n, n);
    nr::lubksb<float>(ma, n, vec1<i64>(index), vec1<float>(b));
  }
  give(b, argv[2], t);
}

// Improves the solution X in place. It needs the undecomposed A as well as the decomposed Alud,
// because the residual is formed with the former and the correction is solved with the latter.
void pro_mprove(int, JIX_VPTR argv[], char *) {
  read_square(argv[0], "A");
  read_square(argv[1], "Alud");
  read_arg(argv[2], "Index", 1);
  read_arg(argv[3], "B", 1);
  read_arg(argv[4], "X", 1);
  write_arg(argv[4]);
  const i64 n = argv[0]->value.arr->dim[0];
  want_square(argv[1], n);
  for (int i = 2; i <= 4; ++i) want_length(argv[i], n);
  Temps t;
  // Both matrices need the same transposition, since mprove views them with the same row order.
  JIX_VPTR a = working_copy(argv[0], F, true, t), alud = working_copy(argv[1], F, true, t);
  JIX_VPTR index = converted(argv[2], JIX_TYP_LONG64, t);
  JIX_nr_CheckPermutation(index, 1, n);
  JIX_VPTR b = converted(argv[3], F, t);
  JIX_VPTR x = working_copy(argv[4], F, false, t);
  {
    View<float> ma(a, n, n), ml(alud, n, n);
    nr::mprove<float>(ma, ml, n, vec1<i64>(index), vec1<float>(b), vec1<float>(x));
  }
  give(x, argv[4], t);
}

// The shapes follow from U: with U of dimensions {5, 3}, W needs 3 elements, V must be 3 by 3, B
// needs 5 and X gets 3. X is purely an output, so it is not checked for a readable value.
void pro_svbksb(int, JIX_VPTR argv[], char *) {
  read_arg(argv[0], "U", 2);
  read_arg(argv[1], "W", 1);
  read_square(argv[2], "V");
  read_arg(argv[3], "B", 1);
  write_arg(argv[4]);
  const i64 m = argv[0]->value.arr->dim[0], n = argv[0]->value.arr->dim[1];
  want_length(argv[1], n);
  want_square(argv[2], n);
  want_length(argv[3], m);
  Temps t;
  JIX_VPTR u = working_copy(argv[0], F, true, t), v = working_copy(argv[2], F, true, t);
  JIX_VPTR w = converted(argv[1], F, t), b = converted(argv[3], F, t);
  JIX_VPTR x = make_array(F, {n}, t);
  {
    View<float> mu(u, m, n), mv(v, n, n);
    nr::svbksb<float>(mu, vec1<float>(w), mv, m, n, vec1<float>(b), vec1<float>(x));
  }
  give(x, argv[4], t);
}

void pro_tridag(int, JIX_VPTR argv[], char *) {
  const char *names[4] = {"A", "B", "C", "R"};
  for (int i = 0; i < 4; ++i) {
    read_arg(argv[i], names[i], 0);
    // read_arg is called with 0 dimensions and lets scalars through, but want_length and the
    // element count below need an array.
    if (!(argv[i]->flags & JIX_VAR_ARRAY)) JIX_MessageVE_NOTARRAY(argv[i], MSG_LONGJMP);
  }
  write_arg(argv[4]);
  const i64 n = argv[0]->value.arr->n_elts;
  for (int i = 1; i < 4; ++i) want_length(argv[i], n);
  Temps t;
  JIX_VPTR a = converted(argv[0], F, t), b = converted(argv[1], F, t), c = converted(argv[2], F, t),
           r = converted(argv[3], F, t);
  JIX_VPTR u = make_array(F, {n}, t);
  nr::tridag<float>(vec1<float>(a), vec1<float>(b), vec1<float>(c), vec1<float>(r), vec1<float>(u), n);
  give(u, argv[4], t);
}

// Unlike the other matrix procedures here, this one neither transposes A on entry nor on return.
// pro_tqli takes its Z untransposed as well, so the output of this procedure can be passed on
// directly.
void pro_tred2(int argc, JIX_VPTR argv[], char *) {
  read_square(argv[0], "A");
  for (int i = 0; i < argc; ++i) write_arg(argv[i]);
  const i64 n = argv[0]->value.arr->dim[0];
  Temps t;
  JIX_VPTR a = working_copy(argv[0], F, false, t);
  JIX_VPTR d = make_array(F, {n}, t), e = make_array(F, {n}, t);
  {
    View<float> ma(a, n, n);
    nr::tred2<float>(ma, n, vec1<float>(d), vec1<float>(e));
  }
  give(a, argv[0], t);
  if (argc > 1) give(d, argv[1], t);
  if (argc > 2) give(e, argv[2], t);
}

// D and Z are overwritten and must be named variables. E may be an expression: tqli works on a
// copy of it that is not given back.
void pro_tqli(int, JIX_VPTR argv[], char *) {
  read_arg(argv[0], "D", 1);
  read_arg(argv[1], "E", 1);
  read_square(argv[2], "Z");
  write_arg(argv[0]);
  write_arg(argv[2]);
  const i64 n = argv[2]->value.arr->dim[0];
  want_length(argv[1], n);
  want_length(argv[0], n);
  Temps t;
  JIX_VPTR d = working_copy(argv[0], F, false, t), e = working_copy(argv[1], F, false, t),
           z = working_copy(argv[2], F, false, t);
  {
    View<float> mz(z, n, n);
    nr::tqli<float>(vec1<float>(d), vec1<float>(e), n, mz);
  }
  give(d, argv[0], t);
  // Transposed only on the way out, although the input was taken as it stood.
  give(transposed(z, t), argv[2], t);
}

void pro_zroots(int argc, JIX_VPTR argv[], char *) {
  read_arg(argv[0], "A", 1);
  write_arg(argv[1]);
  // The coefficients number one more than the roots: 4 elements describe a cubic with m = 3. A
  // single element leaves no root to find and is rejected.
  const i64 m = argv[0]->value.arr->n_elts - 1;
  if (m < 1) JIX_MessageVarError(JIX_M_TOOFEWELTS, argv[0], MSG_LONGJMP);
  const int polish = argc > 2 ? JIX_LongScalar(read_arg(argv[2], "Polish", 0)) : 1;
  Temps t;
  JIX_VPTR a = converted(argv[0], JIX_TYP_COMPLEX, t);
  JIX_VPTR roots = make_array(JIX_TYP_COMPLEX, {m}, t);
  // The two arrays use different bases: coefficients are passed from subscript 0 to m, whereas the
  // roots are addressed from 1 to m, hence the shifted pointer.
  nr::zroots<float>(data<nr::JIX_nr_Complex<float>>(a), m, data<nr::JIX_nr_Complex<float>>(roots) - 1, polish,
                    2.0e-6f);
  give(roots, argv[1], t);
}

}  // namespace jix
