// Zeros of a user function of one variable (ZEROFCN), of a user system of
// equations (ZEROSYS) and of a polynomial (ZEROPOLY).
//
// ZEROFCN and ZEROSYS pass the library thunks that call the user's
// functions back through the interpreter, under the error guard; their
// identifiers come from two module-wide slots, the zero-function slot and
// the Jacobian slot, which a non-empty name argument replaces.
#include "../frame/imsl_frame.hpp"
#include "imsl_routines.inc"

using imsl::Arg;
using imsl::ArgSpec;
using imsl::CallList;
using imsl::Frame;
using imsl::opt;
using imsl::req;

namespace {

constexpr int M = JIX_IMSL_LIB_MATH;
constexpr int kFunctionSlot = 0;  // context slot of the zero function
constexpr int kJacobianSlot = 1;  // context slot of the Jacobian

imsl::FunctionSlot g_zero_function;
imsl::FunctionSlot g_jacobian;

// The thunks: f(x) of ZEROFCN, f(x[n]) -> out[n] of ZEROSYS and its
// Jacobian out[n*n] (row i the derivatives of equation i).
float zero_fcn_single(float x) { return static_cast<float>(imsl::scalar_thunk(kFunctionSlot, x, JIX_TYP_FLOAT)); }
double zero_fcn_double(double x) { return imsl::scalar_thunk(kFunctionSlot, x, JIX_TYP_DOUBLE); }

void zero_sys_single(int64_t n, float *x, float *out) {
  imsl::vector_thunk(kFunctionSlot, x, n, out, JIX_TYP_FLOAT);
}
void zero_sys_double(int64_t n, double *x, double *out) {
  imsl::vector_thunk(kFunctionSlot, x, n, out, JIX_TYP_DOUBLE);
}

void zero_jac_single(int64_t n, float *x, float *out) {
  imsl::user_function_vector(kJacobianSlot, {imsl::UserArg::vector(x, n, JIX_TYP_FLOAT)}, out, n * n, JIX_TYP_FLOAT);
}
void zero_jac_double(int64_t n, double *x, double *out) {
  imsl::user_function_vector(kJacobianSlot, {imsl::UserArg::vector(x, n, JIX_TYP_DOUBLE)}, out, n * n,
                             JIX_TYP_DOUBLE);
}

template <class F> jixnum_word fun(F *f) { return jixnum_fun(reinterpret_cast<jixnum_fn>(f)); }

// Runs the export under the error guard; nothing of ours to release.
void guarded(Frame &f, imsl::ContextScope &scope, jixnum_export fn, CallList &list) {
  list.abort_flag(&scope.context().abort);
  imsl::guarded_call(
      f, scope.context(), [&] { JIX_ImslCallArgs(fn, list.list()); }, [] {});
}

bool has_text(const Frame &f, int k) {
  const imsl::ArgData &a = f.arg(k);
  return a.present && a.var && a.var->type == JIX_TYP_STRING && !(a.var->flags & JIX_VAR_NOSCALAR_MASK) &&
         a.var->value.str.slen > 0;
}

}  // namespace

// ZEROFCN: 2 function name; 3 number of roots (10018) and 4 iteration
// limit (10113), values; addresses 5 (11024), 6 (11036), 7 (11035), 8
// guesses (11023), 9 (10100), 10 (10099); 11 the roots out.
void jix_imsl_mathstat_196(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {opt(Arg::Name),    opt(Arg::Value),   opt(Arg::Value),   opt(Arg::Address),
                                  opt(Arg::Address), opt(Arg::Address), opt(Arg::Address), opt(Arg::Address),
                                  opt(Arg::Address), req(Arg::Address)};
  Frame f("ZEROFCN", argc, argv, specs, 10);
  imsl::ContextScope scope;
  scope.context().function[kFunctionSlot] = g_zero_function.resolve(f.arg(2).var);
  CallList list;
  list.add(f.single() ? fun(zero_fcn_single) : fun(zero_fcn_double));
  list.options();
  list.option(10260).add(f.pointer(11));
  if (f.given(3)) list.option(10018).integer(f.value(3));
  if (f.given(7)) list.option(11035).add(f.pointer(7));
  if (f.given(6)) list.option(11036).add(f.pointer(6));
  if (f.given(8)) list.option(11023).add(f.pointer(8));
  if (f.given(5)) list.option(11024).add(f.pointer(5));
  if (f.given(4)) list.option(10113).integer(f.value(4));
  if (f.given(9)) list.option(10100).add(f.pointer(9));
  if (f.given(10)) list.option(10099).add(f.pointer(10));
  guarded(f, scope, f.single() ? imsl_20138 : imsl_20139, list);
  f.check(M);
}

// ZEROSYS: 2 system name; 3 n; 4 Jacobian name (non-empty: 10118 with the
// Jacobian thunk); 5 iteration limit (10113), a value; addresses 6
// (11035), 7 (10100), 8 (10119); 9 the solution out.
void jix_imsl_mathstat_198(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {opt(Arg::Name),    req(Arg::Value),   opt(Arg::Name),    opt(Arg::Value),
                                  opt(Arg::Address), opt(Arg::Address), opt(Arg::Address), req(Arg::Address)};
  Frame f("ZEROSYS", argc, argv, specs, 8);
  imsl::ContextScope scope;
  scope.context().function[kFunctionSlot] = g_zero_function.resolve(f.arg(2).var);
  const bool jacobian = has_text(f, 4);
  scope.context().function[kJacobianSlot] = jacobian ? g_jacobian.resolve(f.arg(4).var) : g_jacobian.ident;
  CallList list;
  list.add(f.single() ? fun(zero_sys_single) : fun(zero_sys_double)).integer(f.value(3));
  list.options();
  list.option(10260).add(f.pointer(9));
  if (f.given(6)) list.option(11035).add(f.pointer(6));
  if (f.given(5)) list.option(10113).integer(f.value(5));
  if (f.given(7)) list.option(10100).add(f.pointer(7));
  if (f.given(8)) list.option(10119).add(f.pointer(8));
  if (jacobian) list.option(10118).add(f.precision() == 4 ? fun(zero_jac_single) : fun(zero_jac_double));
  guarded(f, scope, f.single() ? imsl_20140 : imsl_20141, list);
  f.check(M);
}

// ZEROPOLY: 2 coefficients (increasing powers); 3 their number; 4 and 5
// the method choices (presence only); 6 the roots out. Code 11082 unless
// only argument 5 is given.
void jix_imsl_mathstat_197(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Address), req(Arg::Value), opt(Arg::Flag), opt(Arg::Flag),
                                  req(Arg::Address)};
  Frame f("ZEROPOLY", argc, argv, specs, 5);
  CallList list;
  list.integer(f.value(3) - 1).add(f.pointer(2));
  list.options();
  list.option(10260).add(f.pointer(6));
  if (!(f.given(5) && !f.given(4))) list.option(11082);
  jixnum_export fn = nullptr;
  switch (f.precision()) {
    case 4: fn = imsl_20134; break;
    case 5: fn = imsl_20135; break;
    case 6: fn = imsl_20136; break;
    case 9: fn = imsl_20137; break;
    default: break;
  }
  if (fn) JIX_ImslCallArgs(fn, list.list());
  f.check(M);
}
