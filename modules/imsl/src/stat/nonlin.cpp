// Nonlinear regression and survival models: NONLINREGRESS and NONLINOPT
// fit a model written in the language (with its derivative function when
// one is named), SURVIVAL_GLM fits a parametric survival model and can
// evaluate it again through the model record the fit hands out.
//
// The model and derivative functions are two module-wide identifiers that
// NONLINREGRESS and NONLINOPT share: a call replaces the model identifier
// from its name argument and the derivative identifier only when the
// derivative argument is a non-empty string.
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "../frame/imsl_frame.hpp"
#include "../math/minimize.hpp"
#include "imsl_routines.inc"
#include "regress.hpp"
#include "stat_call.hpp"

using namespace imsl::stat_procedure;
using imsl::UserArg;

namespace {

constexpr int kModelSlot = 0;
constexpr int kDerivativeSlot = 1;

imsl::FunctionSlot &model_slot() {
  static imsl::FunctionSlot slot;
  return slot;
}

imsl::FunctionSlot &derivative_slot() {
  static imsl::FunctionSlot slot;
  return slot;
}

template <class R> constexpr int type_of() { return std::is_same_v<R, float> ? JIX_TYP_FLOAT : JIX_TYP_DOUBLE; }

// f(x, theta): the observation's n values and the M parameters, wrapped
// without copying.
template <class R> R model_thunk(int64_t n, R *x, int64_t m, R *theta) {
  constexpr int type = type_of<R>();
  return static_cast<R>(
      imsl::user_function_scalar(kModelSlot, {UserArg::vector(x, n, type), UserArg::vector(theta, m, type)}, type));
}

// The M derivatives of f with respect to the parameters; another element
// count raises the module's message through the guard.
template <class R> void derivative_thunk(int64_t n, R *x, int64_t m, R *theta, R *out) {
  constexpr int type = type_of<R>();
  imsl::user_function_vector(kDerivativeSlot, {UserArg::vector(x, n, type), UserArg::vector(theta, m, type)}, out, m,
                             type);
}

template <class F> jixnum_word fun(F *f) { return jixnum_fun(reinterpret_cast<jixnum_fn>(f)); }

// The model identifier from argument k: a string that names a function (a
// value of another type stops with the core's message).
JIX_IDENT *model_function(Frame &f, int k) {
  if (f.text(k).empty()) {
    std::string text = "argument ";
    text += std::to_string(k);
    text += " must name the model function";
    f.refuse(text);
  }
  return model_slot().resolve(f.arg(k).var);
}

// The bytes of plain numeric data argument k holds (0 for strings,
// structures and the like).
int64_t numeric_bytes(const imsl::ArgData &a) {
  switch (a.type) {
    case JIX_TYP_BYTE:
    case JIX_TYP_INT:
    case JIX_TYP_UINT:
    case JIX_TYP_LONG:
    case JIX_TYP_ULONG:
    case JIX_TYP_LONG64:
    case JIX_TYP_ULONG64:
    case JIX_TYP_FLOAT:
    case JIX_TYP_DOUBLE:
    case JIX_TYP_COMPLEX:
    case JIX_TYP_DCOMPLEX: return a.data ? static_cast<int64_t>(a.count) * JIX_TypeSizeFunc(a.type) : 0;
    default: return 0;
  }
}

// An option per given argument: its address, or its value.
struct Opt {
  int arg;
  int64_t code;
  bool value;
};

void add_given(const Frame &f, CallList &list, const Opt *opts, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const Opt &o = opts[i];
    if (!f.given(o.arg)) continue;
    list.option(o.code);
    if (o.value)
      list.integer(f.value(o.arg));
    else
      list.add(f.pointer(o.arg));
  }
}

template <size_t N> void add_given(const Frame &f, CallList &list, const Opt (&opts)[N]) {
  add_given(f, list, opts, N);
}

// The library call under the error guard; release() runs when an error
// unwinds.
template <class Release>
void guarded(Frame &f, imsl::ContextScope &scope, jixnum_export fn, CallList &list, Release &&release) {
  list.abort_flag(&scope.context().abort);
  imsl::guarded_call(
      f, scope.context(), [&] { JIX_ImslCall(fn, list.list()); }, release);
}

template <class R> void nonlinregress(Frame &f) {
  imsl::ContextScope scope;
  imsl::CallContext &ctx = scope.context();
  ctx.function[kModelSlot] = model_function(f, 2);
  const bool derivative = imsl::names_a_function(f, 12);
  if (derivative) ctx.function[kDerivativeSlot] = derivative_slot().resolve(f.arg(12).var);
  const int64_t m = f.value(3);
  // argument 28 receives M elements of the precision: refused before the
  // call when it holds fewer
  if (m > 0 && numeric_bytes(f.arg(28)) / static_cast<int64_t>(sizeof(R)) < m)
    f.refuse("argument 28 has fewer elements than the count asks");
  std::vector<R> result(m > 0 ? static_cast<size_t>(m) : 0);
  CallList list;
  list.add(fun(model_thunk<R>))
      .integer(m)
      .integer(f.value(6))
      .integer(f.value(7))
      .add(f.pointer(4))
      .add(f.pointer(5));
  list.options();
  list.option(14280).add(jixnum_ptr(result.data(), type_of<R>(), static_cast<int64_t>(result.size())));
  static const Opt kOptions[] = {{16, 20012, false}, {15, 20011, false}, {13, 20009, false}, {14, 20010, false},
                                 {19, 15050, false}, {18, 20014, false}, {17, 13075, false}, {8, 12970, true},
                                 {10, 13000, true},  {11, 13060, true},  {9, 12030, true},   {20, 15000, false},
                                 {21, 15010, false}, {22, 11185, false}, {23, 16070, false}, {24, 14640, false},
                                 {25, 16080, false}, {26, 14220, false}, {27, 16069, false}};
  add_given(f, list, kOptions);
  if (derivative) list.option(12520).add(fun(derivative_thunk<R>));
  guarded(f, scope, f.single() ? imsls_20120 : imsls_20121, list, [&] { std::vector<R>().swap(result); });
  f.check(S);
  if (!result.empty()) std::memcpy(f.arg(28).data, result.data(), result.size() * sizeof(R));
}

template <class R> void nonlinopt(Frame &f) {
  imsl::ContextScope scope;
  imsl::CallContext &ctx = scope.context();
  ctx.function[kModelSlot] = model_function(f, 2);
  const bool derivative = imsl::names_a_function(f, 3);
  if (derivative) ctx.function[kDerivativeSlot] = derivative_slot().resolve(f.arg(3).var);
  CallList list;
  list.add(fun(model_thunk<R>))
      .integer(f.value(7))
      .integer(f.value(4))
      .integer(f.value(6))
      .add(f.pointer(10))
      .add(f.pointer(11));
  list.options();
  list.option(14280).add(f.pointer(27));
  static const Opt kOptions[] = {{12, 15000, false}, {15, 20470, false}, {16, 20480, false}, {14, 11790, false},
                                 {13, 15400, false}, {19, 20491, false}, {9, 13060, true},   {26, 14640, false},
                                 {24, 16080, false}, {25, 14220, false}};
  add_given(f, list, kOptions);
  if (derivative) list.option(12520).add(fun(derivative_thunk<R>));
  if (f.given(17)) list.option(20540).integer(f.value(5)).integer(f.value(8)).add(f.pointer(17)).add(f.pointer(18));
  if (f.given(23)) list.option(20500).add(f.pointer(23));
  if (f.given(21)) list.option(20520).add(f.pointer(21)).add(f.pointer(20)).add(f.pointer(22));
  guarded(f, scope, f.single() ? imsls_20358 : imsls_20359, list, [] {});
  f.check(S);
}

}  // namespace

// NONLINREGRESS: 2 the model function; 3 the number of parameters M; 4 and
// 5 the independent and dependent data; 6 and 7 the third and fourth words;
// 8 to 11 values (12970, 12030, 13000, 13060); 12 the derivative function
// (12520); 13 to 27 addresses of options; 28 the M fitted parameters,
// copied from the procedure's own result buffer after the check.
void jix_imsl_mathstat_165(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {
      req(Arg::Name),    req(Arg::Value),   req(Arg::Address), req(Arg::Address), req(Arg::Value),    // 2-6
      req(Arg::Value),   opt(Arg::Value),   opt(Arg::Value),   opt(Arg::Value),   opt(Arg::Value),    // 7-11
      opt(Arg::Name),    opt(Arg::Address), opt(Arg::Address), opt(Arg::Address), opt(Arg::Address),  // 12-16
      opt(Arg::Address), opt(Arg::Address), opt(Arg::Address), opt(Arg::Address), opt(Arg::Address),  // 17-21
      opt(Arg::Address), opt(Arg::Address), opt(Arg::Address), opt(Arg::Address), opt(Arg::Address),  // 22-26
      opt(Arg::Address), req(Arg::Address)};                                                          // 27-28
  Frame f("NONLINREGRESS", argc, argv, specs, 27);
  if (f.single())
    nonlinregress<float>(f);
  else
    nonlinregress<double>(f);
}

// NONLINOPT: 2 the model function; 3 the derivative function; 7 the number
// of parameters, 4 and 6 the third and fourth words; 10 and 11 the data; 5,
// 8, 17 and 18 the bounds (20540, passed when 17 is given); 21, 20 and 22
// the linear constraints (20520, when 21 is given); 27 the fitted
// parameters (14280).
void jix_imsl_mathstat_283(int argc, JIX_VPTR argv[], char *) {
  // clang-format off
  static const ArgSpec specs[] = {
      req(Arg::Name),         opt(Arg::Name),    req(Arg::Value),   companion(Arg::Value, 17),         // 2-5
      req(Arg::Value),        req(Arg::Value),   companion(Arg::Value, 17), opt(Arg::Value),           // 6-9
      req(Arg::Address),      req(Arg::Address), opt(Arg::Address), opt(Arg::Address),                 // 10-13
      opt(Arg::Address),      opt(Arg::Address), opt(Arg::Address), opt(Arg::Address),                 // 14-17
      companion(Arg::Address, 17), opt(Arg::Address), companion(Arg::Address, 21), opt(Arg::Address),  // 18-21
      companion(Arg::Address, 21), opt(Arg::Address), opt(Arg::Address), opt(Arg::Address),            // 22-25
      opt(Arg::Address),      req(Arg::Address)};                                                      // 26-27
  // clang-format on
  Frame f("NONLINOPT", argc, argv, specs, 26);
  if (f.single())
    nonlinopt<float>(f);
  else
    nonlinopt<double>(f);
}

// SURVIVAL_GLM: the fit (27, 20, 22, 19 and the data 2 in front, 15470
// with 30, then the options of the arguments given); its 64-bit result into
// 43. With 41 the fit hands out its model record (20684) and the second
// call evaluates it at the data (37 to 42); the record is freed on every
// way out.
void jix_imsl_mathstat_284(int argc, JIX_VPTR argv[], char *) {
  // clang-format off
  static const ArgSpec specs[] = {
      req(Arg::Address),           opt(Arg::Address), opt(Arg::Address), opt(Arg::Address),  // 2-5
      opt(Arg::Address),           opt(Arg::Address), opt(Arg::Address),                     // 6-8
      companion(Arg::Address, 23), opt(Arg::Value),   opt(Arg::Value),   opt(Arg::Address),  // 9-12
      opt(Arg::Value),             opt(Arg::Value),   opt(Arg::Address), opt(Arg::Flag),     // 13-16
      opt(Arg::Value),             opt(Arg::Address), req(Arg::Value),   req(Arg::Value),    // 17-20
      companion(Arg::Value, 12),   req(Arg::Value),   opt(Arg::Value),                       // 21-23
      companion(Arg::Address, 4),  opt(Arg::Address), opt(Arg::Flag),    req(Arg::Value),    // 24-27
      opt(Arg::Address),           companion(Arg::Address, 23), req(Arg::Value),             // 28-30
      opt(Arg::Value),             opt(Arg::Value),   opt(Arg::Value),   opt(Arg::Value),    // 31-34
      companion(Arg::Address, 36), opt(Arg::Address),                                        // 35-36
      companion(Arg::Value, 41),   companion(Arg::Real, 41), companion(Arg::Value, 41),      // 37-39
      companion(Arg::Real, 41),    opt(Arg::Address), companion(Arg::Address, 41),           // 40-42
      req(Arg::Address)};                                                                    // 43
  // clang-format on
  Frame f("SURVIVAL_GLM", argc, argv, specs, 42);
  const bool single = f.single();
  const bool evaluate = f.given(41);
  imsl::LibraryBlock record(S);
  {
    CallList list;
    list.integer(f.value(27)).integer(f.value(20)).integer(f.value(22)).integer(f.value(19)).add(f.pointer(2));
    list.options();
    list.option(15470).integer(f.value(30));
    if (f.given(31) || f.given(32) || f.given(33)) {
      list.option(20680);
      for (int k = 31; k <= 33; ++k) list.integer(f.given(k) ? f.value(k) : -1);
    }
    if (evaluate) list.option(20684).add(record.slot_word());
    static const Opt kValues[] = {{34, 20170, true}, {11, 20130, true}, {10, 20120, true},
                                  {13, 20150, true}, {8, 11380, false}, {14, 12970, true}};
    add_given(f, list, kValues);
    if (f.given(26)) list.option(13350);
    if (f.given(23)) list.option(20200).integer(f.value(23)).add(f.pointer(29)).add(f.pointer(9));
    if (f.given(12)) list.option(20210).integer(f.value(21)).add(f.pointer(12));
    if (f.given(17)) list.option(20230).integer(f.value(17));
    if (f.given(4)) list.option(20240).add(f.pointer(24)).add(f.pointer(4));
    static const Opt kArrays[] = {{5, 20260, false}, {7, 20290, false},  {6, 20300, false},  {18, 13130, false},
                                  {3, 20330, false}, {15, 12690, false}, {28, 20370, false}, {25, 20400, false}};
    add_given(f, list, kArrays);
    if (f.given(36)) list.option(20682).add(f.pointer(35)).add(f.pointer(36));
    const jixnum_value v = JIX_ImslCall(single ? imsls_20251 : imsls_20252, list.list());
    if (v.kind == JIXNUM_INT) imsl::store_integer(f.arg(43), v.v.i);
  }
  // the second call needs the record: a fit that handed none out has
  // reported why, and the check raises that
  if (evaluate && record.made()) {
    CallList list;
    list.add(jixnum_ptr(record.get(), JIXNUM_T_UNDEF, -1)).integer(f.value(37)).add(f.pointer(2));
    list.real(f.real(38), single).integer(f.value(39)).real(f.real(40), single);
    list.options();
    list.option(14280).add(f.pointer(41));
    list.option(20686).add(f.pointer(42));
    JIX_ImslCall(single ? imsls_20368 : imsls_20369, list.list());
  }
  f.check(S);  // the record is freed on the way out
}
