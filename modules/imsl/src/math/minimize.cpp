// Unconstrained minimisation of user functions: FMIN (one variable, with
// or without the derivative), FMINV (several variables) and NLINLSQ
// (nonlinear least squares, with bounds in the second export pair).
//
// The library calls the user routines back through the thunks below,
// under the error guard; the identifiers come from the two optimisation
// slots (minimize.hpp), which a name argument of non-zero length replaces.
#include "minimize.hpp"

#include "imsl_routines.inc"

using imsl::Arg;
using imsl::ArgSpec;
using imsl::CallList;
using imsl::Frame;
using imsl::opt;
using imsl::req;
using imsl::UserArg;

namespace imsl {

FunctionSlot &objective_slot() {
  static FunctionSlot slot;
  return slot;
}

FunctionSlot &derivative_slot() {
  static FunctionSlot slot;
  return slot;
}

bool names_a_function(const Frame &f, int k) {
  const ArgData &a = f.arg(k);
  return a.present && a.var && a.var->type == JIX_TYP_STRING && !(a.var->flags & JIX_VAR_NOSCALAR_MASK) &&
         a.var->value.str.slen > 0;
}

}  // namespace imsl

namespace {

constexpr int M = JIX_IMSL_LIB_MATH;
using imsl::kDerivativeSlot;
using imsl::kObjectiveSlot;

// FMIN: f(x) and f'(x).
float fmin_f_single(float x) { return static_cast<float>(imsl::scalar_thunk(kObjectiveSlot, x, JIX_TYP_FLOAT)); }
double fmin_f_double(double x) { return imsl::scalar_thunk(kObjectiveSlot, x, JIX_TYP_DOUBLE); }
float fmin_g_single(float x) { return static_cast<float>(imsl::scalar_thunk(kDerivativeSlot, x, JIX_TYP_FLOAT)); }
double fmin_g_double(double x) { return imsl::scalar_thunk(kDerivativeSlot, x, JIX_TYP_DOUBLE); }

// FMINV: f(x[n]) and the gradient g[n].
template <class R> R fminv_f(int64_t n, R *x) {
  constexpr int type = std::is_same_v<R, float> ? JIX_TYP_FLOAT : JIX_TYP_DOUBLE;
  return static_cast<R>(imsl::user_function_scalar(kObjectiveSlot, {UserArg::vector(x, n, type)}, type));
}

template <class R> void fminv_g(int64_t n, R *x, R *g) {
  constexpr int type = std::is_same_v<R, float> ? JIX_TYP_FLOAT : JIX_TYP_DOUBLE;
  imsl::user_function_vector(kDerivativeSlot, {UserArg::vector(x, n, type)}, g, n, type);
}

// NLINLSQ: the m residuals and the Jacobian (m*n, row i the derivatives
// of residual i), both of (m, x).
template <class R> void nlinlsq_f(int64_t m, int64_t n, R *x, R *f) {
  constexpr int type = std::is_same_v<R, float> ? JIX_TYP_FLOAT : JIX_TYP_DOUBLE;
  imsl::user_function_vector(kObjectiveSlot, {UserArg::scalar(&m, JIX_TYP_LONG64), UserArg::vector(x, n, type)}, f,
                             m, type);
}

template <class R> void nlinlsq_j(int64_t m, int64_t n, R *x, R *fjac) {
  constexpr int type = std::is_same_v<R, float> ? JIX_TYP_FLOAT : JIX_TYP_DOUBLE;
  imsl::user_function_vector(kDerivativeSlot, {UserArg::scalar(&m, JIX_TYP_LONG64), UserArg::vector(x, n, type)},
                             fjac, m * n, type);
}

template <class F> jixnum_word fun(F *f) { return jixnum_fun(reinterpret_cast<jixnum_fn>(f)); }

using imsl::guarded_export;

// FMINV and NLINLSQ pick the export by code 5 and the thunks by code 4:
// only those two codes agree.
void require_precision(Frame &f) {
  if (f.precision() != 4 && f.precision() != 5) f.refuse("the precision code must be 4 or 5");
}

}  // namespace

// FMIN: 2 objective name; 3 and 4 the interval; 5 derivative name (non-empty:
// the derivative variant); 6 the guess (10010), 7 the guess of the
// derivative variant (10011); 8 and 9 the f and f' out (10116, 10117); 10
// the evaluation limit (10103); 11 (10101) and 12 (10108) tolerances; 13 the
// absolute tolerance (10100); 14 the minimising point out.
void jix_imsl_mathstat_142(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {opt(Arg::Name),   req(Arg::Real), req(Arg::Real),    opt(Arg::Name),
                                  opt(Arg::Real),   opt(Arg::Real), opt(Arg::Address), opt(Arg::Address),
                                  opt(Arg::Value),  opt(Arg::Real), opt(Arg::Real),    opt(Arg::Real),
                                  req(Arg::Address)};
  Frame f("FMIN", argc, argv, specs, 13);
  imsl::ContextScope scope;
  imsl::CallContext &ctx = scope.context();
  ctx.function[kObjectiveSlot] = imsl::objective_slot().resolve(f.arg(2).var);
  const bool derivative = imsl::names_a_function(f, 5);
  const bool single = f.precision() == 4;
  CallList list;
  jixnum_export fn;
  if (derivative) {
    ctx.function[kDerivativeSlot] = imsl::derivative_slot().resolve(f.arg(5).var);
    fn = single ? imsl_20144 : imsl_20145;
    list.add(single ? fun(fmin_f_single) : fun(fmin_f_double)).add(single ? fun(fmin_g_single) : fun(fmin_g_double));
    list.real(f.real(3), single).real(f.real(4), single);
    list.options();
    list.option(10100).add(jixnum_dbl(f.real(13)));
    list.option(10011).add(jixnum_dbl(f.real(7)));
    list.option(10108).add(jixnum_dbl(f.real(12)));
    list.option(10103).integer(f.value(10));
    list.option(10116).add(f.pointer(8));
    list.option(10117).add(f.pointer(9));
  } else {
    fn = single ? imsl_20142 : imsl_20143;
    list.add(single ? fun(fmin_f_single) : fun(fmin_f_double));
    list.real(f.real(3), single).real(f.real(4), single);
    list.options();
    list.option(10100).add(jixnum_dbl(f.real(13)));
    list.option(10010).add(jixnum_dbl(f.real(6)));
    list.option(10101).add(jixnum_dbl(f.real(11)));
    list.option(10103).integer(f.value(10));
  }
  const jixnum_value v = guarded_export(f, scope, fn, list);
  f.store_real(14, v);
  f.check(M);
}

// FMINV: 2 objective name; 3 n; 4 gradient name (non-empty: 10105 with the
// gradient thunk); values 5 (10103), 6 (10113), 7 (10114), 8 (10112), 10
// (10115); addresses 9 (11025), 11 (11029), 12 (11026), 13 (11028), 14
// (11027), 15 (10100), 16 (10106), 17 (10116); 18 the solution out.
void jix_imsl_mathstat_143(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {
      opt(Arg::Name),    req(Arg::Value),   opt(Arg::Name),    opt(Arg::Value),   opt(Arg::Value),    // 2-6
      opt(Arg::Value),   opt(Arg::Value),   opt(Arg::Address), opt(Arg::Value),   opt(Arg::Address),  // 7-11
      opt(Arg::Address), opt(Arg::Address), opt(Arg::Address), opt(Arg::Address), opt(Arg::Address),  // 12-16
      opt(Arg::Address), req(Arg::Address)};                                                          // 17-18
  Frame f("FMINV", argc, argv, specs, 17);
  require_precision(f);
  imsl::ContextScope scope;
  imsl::CallContext &ctx = scope.context();
  ctx.function[kObjectiveSlot] = imsl::objective_slot().resolve(f.arg(2).var);
  const bool gradient = imsl::names_a_function(f, 4);
  if (gradient) ctx.function[kDerivativeSlot] = imsl::derivative_slot().resolve(f.arg(4).var);
  const bool single = f.precision() == 4;
  CallList list;
  list.add(single ? fun(fminv_f<float>) : fun(fminv_f<double>)).integer(f.value(3));
  list.options();
  list.option(10260).add(f.pointer(18));
  static const struct {
    int arg;
    int64_t code;
    bool address;
  } kOptions[] = {{15, 10100, true}, {16, 10106, true},  {9, 11025, true},  {12, 11026, true}, {14, 11027, true},
                  {13, 11028, true}, {11, 11029, true},  {8, 10112, false}, {6, 10113, false}, {7, 10114, false},
                  {5, 10103, false}, {10, 10115, false}, {17, 10116, true}};
  for (const auto &o : kOptions) {
    if (!f.given(o.arg)) continue;
    list.option(o.code);
    if (o.address)
      list.add(f.pointer(o.arg));
    else
      list.integer(f.value(o.arg));
  }
  if (gradient) list.option(10105).add(single ? fun(fminv_g<float>) : fun(fminv_g<double>));
  guarded_export(f, scope, f.precision() == 5 ? imsl_20147 : imsl_20146, list);
  f.check(M);
}

// NLINLSQ: 2 residual-function name; 3 m; 4 n; 5 Jacobian name (non-empty:
// 10118 with the Jacobian thunk); 6 internal scaling (10292, presence);
// values 7 (10103), 8 (10113), 9 (10112), 10 (10291); addresses 11 to 24
// (see the table); 25 and 26 the bounds (the second export pair); 27 the
// solution out.
void jix_imsl_mathstat_163(int argc, JIX_VPTR argv[], char *) {
  // clang-format off
  static const ArgSpec specs[] = {
      opt(Arg::Name),    req(Arg::Value),   req(Arg::Value),   opt(Arg::Name),    opt(Arg::Flag),     // 2-6
      opt(Arg::Value),   opt(Arg::Value),   opt(Arg::Value),   opt(Arg::Value),   opt(Arg::Address),  // 7-11
      opt(Arg::Address), opt(Arg::Address), opt(Arg::Address), opt(Arg::Address), opt(Arg::Address),  // 12-16
      opt(Arg::Address), opt(Arg::Address), opt(Arg::Address), opt(Arg::Address), opt(Arg::Address),  // 17-21
      opt(Arg::Address), opt(Arg::Address), opt(Arg::Address), opt(Arg::Address),                     // 22-25
      imsl::companion(Arg::Address, 25), req(Arg::Address)};                                          // 26-27
  // clang-format on
  Frame f("NLINLSQ", argc, argv, specs, 26);
  require_precision(f);
  imsl::ContextScope scope;
  imsl::CallContext &ctx = scope.context();
  ctx.function[kObjectiveSlot] = imsl::objective_slot().resolve(f.arg(2).var);
  const bool jacobian = imsl::names_a_function(f, 5);
  if (jacobian) ctx.function[kDerivativeSlot] = imsl::derivative_slot().resolve(f.arg(5).var);
  const bool single = f.precision() == 4;
  const bool bounded = f.given(25);
  CallList list;
  list.add(single ? fun(nlinlsq_f<float>) : fun(nlinlsq_f<double>)).integer(f.value(3)).integer(f.value(4));
  if (bounded) {
    list.integer(0).add(f.pointer(25));
    if (f.given(26)) list.add(f.pointer(26));
  }
  list.options();
  list.option(10260).add(f.pointer(27));
  static const struct {
    int arg;
    int64_t code;
    char kind;  // a address, v value, f presence
  } kOptions[] = {{16, 10100, 'a'}, {20, 10106, 'a'}, {19, 10107, 'a'}, {13, 11026, 'a'}, {15, 11027, 'a'},
                  {12, 11033, 'a'}, {14, 11028, 'a'}, {11, 11029, 'a'}, {18, 11034, 'a'}, {17, 11003, 'a'},
                  {9, 10112, 'v'},  {8, 10113, 'v'},  {10, 10291, 'v'}, {7, 10103, 'v'},  {6, 10292, 'f'},
                  {23, 10294, 'a'}, {22, 10296, 'a'}, {24, 10299, 'a'}, {21, 10049, 'a'}};
  for (const auto &o : kOptions) {
    if (!f.given(o.arg)) continue;
    list.option(o.code);
    if (o.kind == 'a') list.add(f.pointer(o.arg));
    if (o.kind == 'v') list.integer(f.value(o.arg));
  }
  if (jacobian) list.option(10118).add(single ? fun(nlinlsq_j<float>) : fun(nlinlsq_j<double>));
  jixnum_export fn = bounded ? (f.precision() == 5 ? imsl_20418 : imsl_20417)
                             : (f.precision() == 5 ? imsl_20149 : imsl_20148);
  guarded_export(f, scope, fn, list);
  f.check(M);
}
