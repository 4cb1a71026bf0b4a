// Iterative sparse solvers and sparse products: SP_CG (preconditioned
// conjugate gradients) and SP_GMRES (restarted GMRES), whose matrix is
// applied by user functions of the language, and the band and coordinate
// matrix-vector products SP_MVMULBAND and SP_MVMULCOORD.
//
// The solvers give the library a product thunk and, when a preconditioner
// is named, a preconditioner thunk; each runs the user function on one
// vector of n elements and copies the n results back. The identifiers come
// from the module-wide slots JIX_ImslProductFcn and JIX_ImslPrecondFcn,
// which a non-empty name argument replaces; n is JIX_ImslVectorLength. The
// call copies all three into its own context, so a user function that
// itself runs a solver does not disturb the outer call's thunks.
#include "../frame/imsl_frame.hpp"
#include "imsl_routines.inc"

using imsl::Arg;
using imsl::ArgSpec;
using imsl::CallList;
using imsl::Frame;
using imsl::opt;
using imsl::req;

namespace imsl {

int64_t JIX_ImslVectorLength = 0;
FunctionSlot JIX_ImslProductFcn;
FunctionSlot JIX_ImslPrecondFcn;

}  // namespace imsl

namespace {

constexpr int M = JIX_IMSL_LIB_MATH;
constexpr int kProduct = 0;  // context slot of the product function
constexpr int kPrecond = 1;  // context slot of the preconditioner
constexpr int kLength = 0;   // context count: the vector length

int64_t context_length() {
  const imsl::CallContext *ctx = imsl::current_context();
  return ctx ? ctx->count[kLength] : 0;
}

// The thunks: out[n] = f(in[n]) for the slot's user function.
template <int Slot, class R> void solver_thunk(R *in, R *out) {
  constexpr int type = std::is_same_v<R, float> ? JIX_TYP_FLOAT : JIX_TYP_DOUBLE;
  imsl::vector_thunk(Slot, in, context_length(), out, type);
}

template <class F> jixnum_word fun(F *f) { return jixnum_fun(reinterpret_cast<jixnum_fn>(f)); }

bool names_function(const Frame &f, int k) {
  const imsl::ArgData &a = f.arg(k);
  return a.present && a.var && a.var->type == JIX_TYP_STRING && !(a.var->flags & JIX_VAR_NOSCALAR_MASK) &&
         a.var->value.str.slen > 0;
}

// The parts common to both solvers: slots, context, the fixed words and
// 10260; gives whether a preconditioner is named.
bool begin_solver(Frame &f, imsl::ContextScope &scope, CallList &list, int x_arg) {
  imsl::CallContext &ctx = scope.context();
  ctx.function[kProduct] = imsl::JIX_ImslProductFcn.resolve(f.arg(2).var);
  const bool precond = names_function(f, 7);
  ctx.function[kPrecond] = imsl::JIX_ImslPrecondFcn.resolve(f.arg(7).var);
  imsl::JIX_ImslVectorLength = f.value(4);
  ctx.count[kLength] = imsl::JIX_ImslVectorLength;
  const bool single = f.single();
  list.integer(f.value(4));
  list.add(single ? fun(solver_thunk<kProduct, float>) : fun(solver_thunk<kProduct, double>));
  list.add(f.pointer(3));
  list.options();
  list.option(10260).add(f.pointer(x_arg));
  return precond;
}

jixnum_word precond_thunk(const Frame &f) {
  return f.single() ? fun(solver_thunk<kPrecond, float>) : fun(solver_thunk<kPrecond, double>);
}

void run_solver(Frame &f, imsl::ContextScope &scope, jixnum_export fn, CallList &list) {
  list.abort_flag(&scope.context().abort);
  imsl::guarded_call(
      f, scope.context(), [&] { JIX_ImslCallArgs(fn, list.list()); }, [] {});
  f.check(M);
}

jixnum_export by_code(int code, jixnum_export c4, jixnum_export c5, jixnum_export c6, jixnum_export c9) {
  switch (code) {
    case 4: return c4;
    case 5: return c5;
    case 6: return c6;
    case 9: return c9;
    default: return nullptr;
  }
}

// The products' fixed list, called directly (no user function runs).
void call_product(Frame &f, jixnum_export fn, CallList &list) {
  if (fn) JIX_ImslCallArgs(fn, list.list());
  f.check(M);
}

}  // namespace

// SP_CG: 2 product function; 3 b; 4 n; 5 iteration limit in and used out
// (10305); 6 tolerance in and residual out (10307); 7 preconditioner
// (10306); 8 Jacobi diagonal (10244); 9 x out.
void jix_imsl_mathstat_205(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {opt(Arg::Name),    req(Arg::Address), req(Arg::Value),   opt(Arg::Address),
                                  opt(Arg::Address), opt(Arg::Name),    opt(Arg::Address), req(Arg::Address)};
  Frame f("SP_CG", argc, argv, specs, 8);
  imsl::ContextScope scope;
  CallList list;
  const bool precond = begin_solver(f, scope, list, 9);
  if (f.given(6)) list.option(10307).add(f.pointer(6));
  if (f.given(5)) list.option(10305).add(f.pointer(5));
  if (f.given(8)) list.option(10244).add(f.pointer(8));
  if (precond) list.option(10306).add(precond_thunk(f));
  run_solver(f, scope, f.single() ? imsl_20479 : imsl_20480, list);
}

// SP_GMRES: 2 product function; 3 b; 4 n; 5 iteration limit (10305); 6
// tolerance (11200); 7 preconditioner (10306); 8 restart length (11120,
// value); 9 Householder orthogonalisation (11121, flag); 10 x out.
void jix_imsl_mathstat_206(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {opt(Arg::Name),    req(Arg::Address), req(Arg::Value),
                                  opt(Arg::Address), opt(Arg::Address), opt(Arg::Name),
                                  opt(Arg::Value),   opt(Arg::Flag),    req(Arg::Address)};
  Frame f("SP_GMRES", argc, argv, specs, 9);
  imsl::ContextScope scope;
  CallList list;
  const bool precond = begin_solver(f, scope, list, 10);
  if (f.given(6)) list.option(11200).add(f.pointer(6));
  if (f.given(5)) list.option(10305).add(f.pointer(5));
  if (f.given(9)) list.option(11121);
  if (f.given(8)) list.option(11120).integer(f.value(8));
  if (precond) list.option(10306).add(precond_thunk(f));
  run_solver(f, scope, f.single() ? imsl_20455 : imsl_20456, list);
}

// SP_MVMULBAND: 2 rows; 3 columns; 4 nlca; 5 nuca; 6 band A; 7 x; 8 the
// product out.
void jix_imsl_mathstat_209(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Value),   req(Arg::Value),   req(Arg::Value),  req(Arg::Value),
                                  req(Arg::Address), req(Arg::Address), req(Arg::Address)};
  Frame f("SP_MVMULBAND", argc, argv, specs, 7);
  CallList list;
  list.add(jixnum_txt("A*x"));
  list.options();
  list.option(10181)
      .integer(f.value(2))
      .integer(f.value(3))
      .integer(f.value(4))
      .integer(f.value(5))
      .add(f.pointer(6));
  list.option(10183).integer(f.value(3)).add(f.pointer(7));
  list.option(11115).add(f.pointer(8));
  call_product(f, by_code(f.precision(), imsl_20493, imsl_20494, imsl_20513, imsl_20514), list);
}

// SP_MVMULCOORD: 2 rows; 3 columns; 4 nz; 5 elements; 6 x; 7 transposed
// (flag); 8 the product out.
void jix_imsl_mathstat_210(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Value),   req(Arg::Value), req(Arg::Value),  req(Arg::Address),
                                  req(Arg::Address), opt(Arg::Flag),  req(Arg::Address)};
  Frame f("SP_MVMULCOORD", argc, argv, specs, 7);
  CallList list;
  list.add(jixnum_txt(f.given(7) ? "trans(A)*x" : "A*x"));
  list.options();
  list.option(10181).integer(f.value(2)).integer(f.value(3)).integer(f.value(4)).add(f.pointer(5));
  list.option(10183).integer(f.value(3)).add(f.pointer(6));
  list.option(11115).add(f.pointer(8));
  call_product(f, by_code(f.precision(), imsl_20521, imsl_20522, imsl_20525, imsl_20526), list);
}
