// Constrained optimisation: CONSTRAINED_NLP and MINCONGEN minimise user
// functions of the language under constraints, calling them back through
// the thunks below under the error guard (the identifiers come from the
// optimisation slots of minimize.hpp); QUADPROG and LINPROG pass their
// arrays to the library's quadratic- and linear-programming exports.
#include "minimize.hpp"

#include <algorithm>
#include <type_traits>

#include "imsl_routines.inc"

using imsl::Arg;
using imsl::ArgSpec;
using imsl::CallList;
using imsl::Frame;
using imsl::opt;
using imsl::req;
using imsl::UserArg;
using imsl::UserOut;

namespace {

constexpr int M = JIX_IMSL_LIB_MATH;
using imsl::kDerivativeSlot;
using imsl::kObjectiveSlot;

template <class R> constexpr int type_of() { return std::is_same_v<R, float> ? JIX_TYP_FLOAT : JIX_TYP_DOUBLE; }

// CONSTRAINED_NLP: the procedure (x, k, f, flag) gives function k at x (0
// the objective, 1..m the constraints) and a nonzero flag outside its
// domain; the gradient procedure (x, k, g) its gradient. Both outputs
// start undefined and are released after the call.
template <class R> void nlp_function(int64_t n, R *x, int64_t k, R *f, int64_t *flag) {
  if (!imsl::user_procedure(kObjectiveSlot,
                            {UserArg::vector(x, n, type_of<R>()), UserArg::scalar(&k, JIX_TYP_LONG64)},
                            {UserOut{f, 1, type_of<R>()}, UserOut{flag, 1, JIX_TYP_LONG64}})) {
    *f = 0;
    *flag = 0;
  }
}

template <class R> void nlp_gradient(int64_t n, R *x, int64_t k, R *g) {
  if (!imsl::user_procedure(kDerivativeSlot,
                            {UserArg::vector(x, n, type_of<R>()), UserArg::scalar(&k, JIX_TYP_LONG64)},
                            {UserOut{g, n, type_of<R>()}}))
    std::fill(g, g + n, R(0));
}

// MINCONGEN: the functions f(x) and g(x) (n values).
template <class R> void mincon_function(int64_t n, R *x, R *f) {
  *f = static_cast<R>(
      imsl::user_function_scalar(kObjectiveSlot, {UserArg::vector(x, n, type_of<R>())}, type_of<R>()));
}

template <class R> void mincon_gradient(int64_t n, R *x, R *g) {
  imsl::user_function_vector(kDerivativeSlot, {UserArg::vector(x, n, type_of<R>())}, g, n, type_of<R>());
}

template <class F> jixnum_word fun(F *f) { return jixnum_fun(reinterpret_cast<jixnum_fn>(f)); }

// The export picked by code 5 and the thunks by code 4: only those two
// codes agree.
void require_precision(Frame &f) {
  if (f.precision() != 4 && f.precision() != 5) f.refuse("the precision code must be 4 or 5");
}

// Fills the call's slots: the objective from argument 2, the derivative
// from argument gradient_arg when that names a function (then true).
bool fill_slots(const Frame &f, imsl::CallContext &ctx, int gradient_arg) {
  ctx.function[kObjectiveSlot] = imsl::objective_slot().resolve(f.arg(2).var);
  const bool named = imsl::names_a_function(f, gradient_arg);
  if (named) ctx.function[kDerivativeSlot] = imsl::derivative_slot().resolve(f.arg(gradient_arg).var);
  return named;
}

// An optional argument passed after its code: by address or by value.
struct OptionArg {
  int arg;
  int64_t code;
  bool address;
};

template <size_t N> void add_given(const Frame &f, CallList &list, const OptionArg (&options)[N]) {
  for (const OptionArg &o : options) {
    if (!f.given(o.arg)) continue;
    list.option(o.code);
    if (o.address)
      list.add(f.pointer(o.arg));
    else
      list.integer(f.value(o.arg));
  }
}

// Runs the export under the error guard (nothing of ours to release),
// then the check.
void run_guarded(Frame &f, imsl::ContextScope &scope, jixnum_export fn, CallList &list) {
  imsl::guarded_export(f, scope, fn, list);
  f.check(M);
}

}  // namespace

// CONSTRAINED_NLP: 2 the procedure's name; 3 m constraints, 19 of them
// equalities, 4 n variables, 18 the bound kind, 21 and 22 the bounds; given
// options 6 (10100), 7 (10106), 8 (13009, value), 9-16 (13010-13017), 5
// (10016, value), 20 the multipliers out (10125); 17 the gradient
// procedure's name (non-empty: 10250 with the gradient thunk); 23 the
// solution out.
void jix_imsl_mathstat_501(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {
      opt(Arg::Name),    req(Arg::Value),   req(Arg::Value),   opt(Arg::Value),   opt(Arg::Address),  // 2-6
      opt(Arg::Address), opt(Arg::Value),   opt(Arg::Address), opt(Arg::Address), opt(Arg::Address),  // 7-11
      opt(Arg::Address), opt(Arg::Address), opt(Arg::Address), opt(Arg::Address), opt(Arg::Address),  // 12-16
      opt(Arg::Name),    req(Arg::Value),   req(Arg::Value),   opt(Arg::Address), req(Arg::Address),  // 17-21
      req(Arg::Address), req(Arg::Address)};                                                          // 22-23
  Frame f("CONSTRAINED_NLP", argc, argv, specs, 22);
  require_precision(f);
  imsl::ContextScope scope;
  const bool gradient = fill_slots(f, scope.context(), 17);
  const bool single = f.precision() == 4;
  CallList list;
  list.add(single ? fun(nlp_function<float>) : fun(nlp_function<double>));
  list.integer(f.value(3)).integer(f.value(19)).integer(f.value(4)).integer(f.value(18));
  list.add(f.pointer(21)).add(f.pointer(22));
  list.options();
  list.option(10260).add(f.pointer(23));
  static const OptionArg kOptions[] = {{6, 10100, true},  {7, 10106, true},  {8, 13009, false}, {9, 13010, true},
                                       {10, 13011, true}, {11, 13012, true}, {12, 13013, true}, {13, 13014, true},
                                       {14, 13015, true}, {15, 13016, true}, {16, 13017, true}, {5, 10016, false},
                                       {20, 10125, true}};
  add_given(f, list, kOptions);
  if (gradient) list.option(10250).add(single ? fun(nlp_gradient<float>) : fun(nlp_gradient<double>));
  run_guarded(f, scope, single ? imsl_20707 : imsl_20708, list);
}

// MINCONGEN: 2 the objective's name; 3 n variables, 4 m rows, 12 of them
// equalities; 5 A, 6 b, 7 and 8 the bounds; given options 9 (10100), 17
// (10103, value), 10 (11003), 14 (11142), 15 (11141), 16 (11144), 13
// (10125); 11 the gradient's name (non-empty: 10250 with the gradient
// thunk); 18 the solution out.
void jix_imsl_mathstat_218(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {
      opt(Arg::Name),    req(Arg::Value),   req(Arg::Value),   req(Arg::Address), req(Arg::Address),  // 2-6
      req(Arg::Address), req(Arg::Address), opt(Arg::Address), opt(Arg::Address), opt(Arg::Name),     // 7-11
      req(Arg::Value),   opt(Arg::Address), opt(Arg::Address), opt(Arg::Address), opt(Arg::Address),  // 12-16
      opt(Arg::Value),   req(Arg::Address)};                                                          // 17-18
  Frame f("MINCONGEN", argc, argv, specs, 17);
  require_precision(f);
  imsl::ContextScope scope;
  const bool gradient = fill_slots(f, scope.context(), 11);
  const bool single = f.precision() == 4;
  CallList list;
  list.add(single ? fun(mincon_function<float>) : fun(mincon_function<double>));
  list.integer(f.value(3)).integer(f.value(4)).integer(f.value(12));
  list.add(f.pointer(5)).add(f.pointer(6)).add(f.pointer(7)).add(f.pointer(8));
  list.options();
  list.option(10260).add(f.pointer(18));
  static const OptionArg kOptions[] = {{9, 10100, true},  {17, 10103, false}, {10, 11003, true}, {14, 11142, true},
                                       {15, 11141, true}, {16, 11144, true},  {13, 10125, true}};
  add_given(f, list, kOptions);
  if (gradient) list.option(10250).add(single ? fun(mincon_gradient<float>) : fun(mincon_gradient<double>));
  run_guarded(f, scope, single ? imsl_20477 : imsl_20478, list);
}

// QUADPROG: 2 A, 3 b, 4 g, 5 H; 6 the number of constraints, 7 of
// variables, 11 of equalities; 8 the number of active constraints out
// (10125), 9 the multipliers out (10126), 10 the objective value out
// (10131); 12 the solution out.
void jix_imsl_mathstat_178(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Address), req(Arg::Address), req(Arg::Address), req(Arg::Address),
                                  req(Arg::Value),   req(Arg::Value),   opt(Arg::Address), opt(Arg::Address),
                                  opt(Arg::Address), req(Arg::Value),   req(Arg::Address)};
  Frame f("QUADPROG", argc, argv, specs, 11);
  CallList list;
  list.integer(f.value(6)).integer(f.value(7)).integer(f.value(11));
  list.add(f.pointer(2)).add(f.pointer(3)).add(f.pointer(4)).add(f.pointer(5));
  list.options();
  list.option(10260).add(f.pointer(12));
  static const OptionArg kOptions[] = {{10, 10131, true}, {9, 10126, true}, {8, 10125, true}};
  add_given(f, list, kOptions);
  JIX_ImslCallArgs(f.single() ? imsl_20154 : imsl_20155, list.list());
  f.check(M);
}

// LINPROG: 2 A, 3 b, 4 c; 5 the number of constraints, 6 of variables; 7
// the upper limits of range rows (10121), 8 the dual solution out (10126),
// 9 the row types (10122), 10 the iteration limit (10113), 11 the objective
// value out (10125), 12 and 13 the lower and upper bounds of x (10123,
// 10124); 14 the solution out.
void jix_imsl_mathstat_154(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Address), req(Arg::Address), req(Arg::Address), req(Arg::Value),
                                  req(Arg::Value),   opt(Arg::Address), opt(Arg::Address), opt(Arg::Address),
                                  opt(Arg::Value),   opt(Arg::Address), opt(Arg::Address), opt(Arg::Address),
                                  req(Arg::Address)};
  Frame f("LINPROG", argc, argv, specs, 13);
  CallList list;
  list.integer(f.value(5)).integer(f.value(6));
  list.add(f.pointer(2)).add(f.pointer(3)).add(f.pointer(4));
  list.options();
  list.option(10260).add(f.pointer(14));
  static const OptionArg kOptions[] = {{10, 10113, false}, {7, 10121, true}, {9, 10122, true}, {12, 10123, true},
                                       {13, 10124, true},  {8, 10126, true}, {11, 10125, true}};
  add_given(f, list, kOptions);
  JIX_ImslCallArgs(f.single() ? imsl_20152 : imsl_20153, list.list());
  f.check(M);
}
