// Draws through tables and the binomial functions: MATHSTAT_303 (draws
// from a user CDF), CONT_TABLE and RAND_GEN_CONT (the continuous inverse
// table and its draws), DISCR_TABLE and RAND_GEN_DISCR (the discrete table
// and its draws), BINOMIALPDF and BINOMIALCOEF.
//
// MATHSTAT_303, CONT_TABLE and DISCR_TABLE call a user function of one
// argument while the library runs. They share one module-wide identifier,
// JIX_ImslOneArgFcn, which each replaces with the text of its name
// argument before its call. The real-argument thunks (MATHSTAT_303 and
// CONT_TABLE) pass x as a FLOAT or DOUBLE temporary, DISCR_TABLE's
// integer-argument thunks a LONG64 temporary; all return the routine's
// precision.
#include <cstring>

#include "../frame/imsl_frame.hpp"
#include "imsl_routines.inc"
#include "stat_call.hpp"

using namespace imsl::stat_procedure;
using imsl::UserArg;

imsl::FunctionSlot JIX_ImslOneArgFcn;

namespace {

constexpr int kFcn = 0;  // context slot of JIX_ImslOneArgFcn

float real_single(float x) {
  return static_cast<float>(
      imsl::user_function_scalar(kFcn, {UserArg::temp_scalar(&x, JIX_TYP_FLOAT)}, JIX_TYP_FLOAT));
}
double real_double(double x) {
  return imsl::user_function_scalar(kFcn, {UserArg::temp_scalar(&x, JIX_TYP_DOUBLE)}, JIX_TYP_DOUBLE);
}
float integer_single(int64_t k) {
  return static_cast<float>(
      imsl::user_function_scalar(kFcn, {UserArg::temp_scalar(&k, JIX_TYP_LONG64)}, JIX_TYP_FLOAT));
}
double integer_double(int64_t k) {
  return imsl::user_function_scalar(kFcn, {UserArg::temp_scalar(&k, JIX_TYP_LONG64)}, JIX_TYP_DOUBLE);
}

template <class F> jixnum_word fun(F *f) { return jixnum_fun(reinterpret_cast<jixnum_fn>(f)); }

jixnum_word real_thunk(const Frame &f) { return f.single() ? fun(real_single) : fun(real_double); }

jixnum_export pick(const Frame &f, jixnum_export single, jixnum_export dbl) { return f.single() ? single : dbl; }

// Replaces the identifier from argument k and runs the export under the
// error guard with the call's context; the export's value is returned.
jixnum_value guarded(Frame &f, int k, jixnum_export fn, CallList &list) {
  imsl::ContextScope scope;
  scope.context().function[kFcn] = JIX_ImslOneArgFcn.replace(f.arg(k).var);
  return imsl::guarded_export(f, scope, fn, list);
}

}  // namespace

// MATHSTAT_303: 2, 3 the interval of the table; 4 the CDF's name; 5, 6 the
// range of the values; 7 the number of points; 8 the probability of the
// range (out); 9 the values (14280).
void jix_imsl_mathstat_303(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Real), req(Arg::Real),  opt(Arg::Name),    req(Arg::Real),
                                  req(Arg::Real), req(Arg::Value), req(Arg::Address), req(Arg::Address)};
  Frame f("RAND_TABLE_2WAY", argc, argv, specs, 8);
  CallList list;
  list.real(f.real(2), f.single()).real(f.real(3), f.single()).add(real_thunk(f));
  list.real(f.real(5), f.single()).real(f.real(6), f.single()).integer(f.value(7)).add(f.pointer(8));
  list.options();
  list.option(14280).add(f.pointer(9));
  guarded(f, 4, pick(f, imsls_20415, imsls_20416), list);
  f.check(S);
}

// CONT_TABLE: 2 the CDF's name; 3 the option; 4 the number of rows; 5 the
// table (in and out).
void jix_imsl_mathstat_307(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {opt(Arg::Name), req(Arg::Value), req(Arg::Value), req(Arg::Address)};
  Frame f("CONT_TABLE", argc, argv, specs, 4);
  CallList list;
  list.add(real_thunk(f)).integer(f.value(3)).integer(f.value(4)).add(f.pointer(5));
  guarded(f, 2, pick(f, imsls_20405, imsls_20406), list);
  f.check(S);
}

// RAND_GEN_CONT: 2 the number of values; 3 the table's rows; 4 the table;
// 5 the values (14280).
void jix_imsl_mathstat_308(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Value), req(Arg::Value), req(Arg::Address), req(Arg::Address)};
  Frame f("RAND_GEN_CONT", argc, argv, specs, 4);
  CallList list;
  list.integer(f.value(2)).integer(f.value(3)).add(f.pointer(4));
  list.options();
  list.option(14280).add(f.pointer(5));
  JIX_ImslCall(pick(f, imsls_20407, imsls_20408), list.list());
  f.check(S);
}

// DISCR_TABLE: 2 the probability function's name; 3 the tail mass left
// out; 4 the guide index's size; 5 the smallest value (in and out); 6 the
// number of mass points (in and out); 7 switch: the table into 8 through
// 14280 with the size 9; otherwise the library's table is copied into 8
// when it has more than one element.
void jix_imsl_mathstat_309(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {opt(Arg::Name),
                                  req(Arg::Real),
                                  req(Arg::Value),
                                  req(Arg::Address),
                                  req(Arg::Address),
                                  opt(Arg::Flag),
                                  companion(Arg::Address, 7),
                                  companion(Arg::Value, 7)};
  Frame f("DISCR_TABLE", argc, argv, specs, 8);
  CallList list;
  list.add(f.single() ? fun(integer_single) : fun(integer_double));
  list.real(f.real(3), f.single()).integer(f.value(4)).add(f.pointer(5)).add(f.pointer(6));
  list.options();
  if (f.given(7)) list.option(40004).option(14280).add(f.pointer(8)).integer(f.value(9));
  const jixnum_value v = guarded(f, 2, pick(f, imsls_20403, imsls_20404), list);
  imsl::LibraryBlock table(S);  // freed on every way out, the check's error included
  if (v.kind == JIXNUM_PTR) *table.slot() = v.v.p;
  f.check(S);
  if (f.given(7) || !table.made()) return;
  // the counts as the library left them
  const int64_t n = f.value(6) + f.value(4);
  if (n <= 1) return;
  if (v.count >= 0 && v.count < n) f.refuse("the library's table is shorter than its counts");
  const int type = f.precision() == 5 ? JIX_TYP_DOUBLE : JIX_TYP_FLOAT;
  const size_t bytes = static_cast<size_t>(n) * (type == JIX_TYP_DOUBLE ? sizeof(double) : sizeof(float));
  JIX_VPTR temp = nullptr;
  char *data = JIX_MakeTempVector(type, n, JIX_ARR_FILL_NONE, &temp);
  std::memcpy(data, table.get(), bytes);
  JIX_VarCopy(temp, f.arg(8).var);
}

// BINOMIALPDF: 2 k; 3 n; 4 p; 5 the probability. Codes 4 and 5 only; any
// other code calls nothing.
void jix_imsl_mathstat_310(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Value), req(Arg::Value), req(Arg::Real), req(Arg::Address)};
  Frame f("BINOMIALPDF", argc, argv, specs, 4);
  if (f.precision() == 4 || f.precision() == 5) {
    CallList list;
    list.integer(f.value(2)).integer(f.value(3)).real(f.real(4), f.precision() == 4);
    f.store_real(5, JIX_ImslCall(f.precision() == 4 ? imsls_20447 : imsls_20448, list.list()));
  }
  f.check(S);
}

// BINOMIALCOEF: 2 n; 3 m; 4 the coefficient.
void jix_imsl_mathstat_250(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Value), req(Arg::Value), req(Arg::Address)};
  Frame f("BINOMIALCOEF", argc, argv, specs, 3);
  CallList list;
  list.integer(f.value(2)).integer(f.value(3));
  f.store_real(4, JIX_ImslCall(f.precision() == 5 ? imsls_20258 : imsls_20257, list.list()));
  f.check(S);
}

// RAND_GEN_DISCR: 2 the number of values; 3 the smallest value; 4 the mass
// points; 5 the table; 6 switch 14950 (the table holds the probabilities);
// 7 the values (14280).
void jix_imsl_mathstat_311(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Value),   req(Arg::Value), req(Arg::Value),
                                  req(Arg::Address), opt(Arg::Flag),  req(Arg::Address)};
  Frame f("RAND_GEN_DISCR", argc, argv, specs, 6);
  CallList list;
  list.integer(f.value(2)).integer(f.value(3)).integer(f.value(4)).add(f.pointer(5));
  list.options();
  list.option(14280).add(f.pointer(7));
  if (f.given(6)) list.option(14950);
  JIX_ImslCall(pick(f, imsls_20401, imsls_20402), list.list());
  f.check(S);
}
