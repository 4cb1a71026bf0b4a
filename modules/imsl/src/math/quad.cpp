// Quadrature of user functions (INTFCN in ten modes, INTFCNHYPER over a
// hyper-rectangle, INTFCN_QMC by quasi-Monte Carlo), Gauss rules (GQUAD),
// derivatives of a user function (FCN_DERIV) and the smoothing of data
// (SMOOTHDATA1D).
//
// The integrands reach the library through thunks that call the user's
// functions back through the interpreter, under the error guard. Their
// identifiers come from three module-wide slots: JIX_ImslQuadFcn (the
// integrand, or the function to differentiate), JIX_ImslQuadFcnB and
// JIX_ImslQuadFcnC (the lower and upper curves of the double integral);
// a non-empty name argument replaces a slot, any other leaves it.
#include <cstring>

#include "../frame/imsl_frame.hpp"
#include "imsl_routines.inc"

using imsl::Arg;
using imsl::ArgSpec;
using imsl::CallList;
using imsl::Frame;
using imsl::opt;
using imsl::req;

imsl::FunctionSlot JIX_ImslQuadFcn;
imsl::FunctionSlot JIX_ImslQuadFcnB;
imsl::FunctionSlot JIX_ImslQuadFcnC;

namespace {

constexpr int M = JIX_IMSL_LIB_MATH;
constexpr int kFcn = 0;   // context slot of JIX_ImslQuadFcn
constexpr int kFcnB = 1;  // of JIX_ImslQuadFcnB
constexpr int kFcnC = 2;  // of JIX_ImslQuadFcnC

// The thunks, single and double twins.
float scalar_single(float x) { return static_cast<float>(imsl::scalar_thunk(kFcn, x, JIX_TYP_FLOAT)); }
double scalar_double(double x) { return imsl::scalar_thunk(kFcn, x, JIX_TYP_DOUBLE); }
float scalar_b_single(float x) { return static_cast<float>(imsl::scalar_thunk(kFcnB, x, JIX_TYP_FLOAT)); }
double scalar_b_double(double x) { return imsl::scalar_thunk(kFcnB, x, JIX_TYP_DOUBLE); }
float scalar_c_single(float x) { return static_cast<float>(imsl::scalar_thunk(kFcnC, x, JIX_TYP_FLOAT)); }
double scalar_c_double(double x) { return imsl::scalar_thunk(kFcnC, x, JIX_TYP_DOUBLE); }

float pair_single(float x, float y) {
  return static_cast<float>(imsl::user_function_scalar(
      kFcn, {imsl::UserArg::scalar(&x, JIX_TYP_FLOAT), imsl::UserArg::scalar(&y, JIX_TYP_FLOAT)}, JIX_TYP_FLOAT));
}
double pair_double(double x, double y) {
  return imsl::user_function_scalar(
      kFcn, {imsl::UserArg::scalar(&x, JIX_TYP_DOUBLE), imsl::UserArg::scalar(&y, JIX_TYP_DOUBLE)}, JIX_TYP_DOUBLE);
}

// The array-argument thunk: the library's n reals wrapped, one real back
// (no element-count check).
float array_single(int64_t n, float *x) {
  return static_cast<float>(
      imsl::user_function_scalar(kFcn, {imsl::UserArg::vector(x, n, JIX_TYP_FLOAT)}, JIX_TYP_FLOAT));
}
double array_double(int64_t n, double *x) {
  return imsl::user_function_scalar(kFcn, {imsl::UserArg::vector(x, n, JIX_TYP_DOUBLE)}, JIX_TYP_DOUBLE);
}

template <class F> jixnum_word fun(F *f) { return jixnum_fun(reinterpret_cast<jixnum_fn>(f)); }

// A real argument read by its type, rounded to single when single.
double real_at(const Frame &f, int k, bool single) {
  const imsl::ArgData &a = f.arg(k);
  if (!f.given(k) || !a.data || a.count < 1) return 0;
  double d;
  if (a.type == JIX_TYP_FLOAT || a.type == JIX_TYP_COMPLEX) {
    float v;
    std::memcpy(&v, a.data, sizeof v);
    d = v;
  } else if (a.type == JIX_TYP_DOUBLE || a.type == JIX_TYP_DCOMPLEX) {
    std::memcpy(&d, a.data, sizeof d);
  } else {
    d = static_cast<double>(f.value(k));
  }
  return single ? static_cast<double>(static_cast<float>(d)) : d;
}

// Fixed real words in the precision of the call; option reals as doubles.
CallList &fixed_real(CallList &l, const Frame &f, int k, bool single) {
  return l.real(real_at(f, k, single), single);
}
CallList &option_real(CallList &l, const Frame &f, int k, bool single) {
  return l.add(jixnum_dbl(real_at(f, k, single)));
}

using imsl::guarded_export;

// The selector value of INTFCN: later non-zero arguments override earlier.
int64_t selector(const Frame &f, std::initializer_list<std::pair<int, int64_t>> rules) {
  int64_t s = 0;
  for (const auto &r : rules)
    if (f.value(r.first) != 0) s = r.second;
  return s;
}

// The tail T of INTFCN: tolerances, subinterval limit, the three outputs.
void tail(CallList &l, const Frame &f, bool single) {
  l.option(10010);
  option_real(l, f, 19, single);
  l.option(10011);
  option_real(l, f, 21, single);
  l.option(10021).integer(f.value(26));
  l.option(10022).add(f.pointer(29));
  l.option(10023).add(f.pointer(28));
  l.option(10020).add(f.pointer(20));
}

struct ModeExports {
  jixnum_export single, dbl;
};

const ModeExports kModes[10] = {
    {imsl_20092, imsl_20093}, {imsl_20088, imsl_20089}, {imsl_20090, imsl_20091}, {imsl_20098, imsl_20099},
    {imsl_20094, imsl_20095}, {imsl_20096, imsl_20097}, {imsl_20100, imsl_20101}, {imsl_20104, imsl_20105},
    {imsl_20102, imsl_20103}, {imsl_20108, imsl_20109},
};

}  // namespace

// INTFCN: 2 the integrand; 3, 4 the limits of most modes; 5 the singular
// point (mode 7); 6 omega (modes 5, 6); 7 the bound (mode 4); 8, 9 alpha,
// beta (mode 3); 10, 11 the curves of mode 9; 12-16, 18, 22, 23, 31 the
// selector choices; 19, 21 tolerances; 20, 28, 29 outputs; 24, 25, 27 the
// cycle options of mode 6; 26 the subinterval limit; 30 the rule of mode 1;
// 32, 33 the break points of mode 2; 36 the mode; 37 the result.
void jix_imsl_mathstat_150(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {opt(Arg::Name),  opt(Arg::Real),    opt(Arg::Real),    opt(Arg::Real),
                                  opt(Arg::Real),  opt(Arg::Real),    opt(Arg::Real),    opt(Arg::Real),
                                  opt(Arg::Name),  opt(Arg::Name),    opt(Arg::Value),   opt(Arg::Value),
                                  opt(Arg::Value), opt(Arg::Value),   opt(Arg::Value),   opt(Arg::Value),
                                  opt(Arg::Value), opt(Arg::Real),    opt(Arg::Address), opt(Arg::Real),
                                  opt(Arg::Value), opt(Arg::Value),   opt(Arg::Value),   opt(Arg::Value),
                                  opt(Arg::Value), opt(Arg::Address), opt(Arg::Address), opt(Arg::Address),
                                  opt(Arg::Value), opt(Arg::Value),   opt(Arg::Address), opt(Arg::Value),
                                  opt(Arg::Flag),  opt(Arg::Flag),    req(Arg::Value),   req(Arg::Address)};
  Frame f("INTFCN", argc, argv, specs, 36);
  imsl::ContextScope scope;
  scope.context().function[kFcn] = JIX_ImslQuadFcn.resolve(f.arg(2).var);
  scope.context().function[kFcnB] = JIX_ImslQuadFcnB.resolve(f.arg(10).var);
  scope.context().function[kFcnC] = JIX_ImslQuadFcnC.resolve(f.arg(11).var);
  const int64_t mode = f.value(36);
  if (mode < 0 || mode > 9) f.refuse("the mode must lie in 0 to 9");
  const bool single = f.precision() == 4;
  CallList list;
  list.add(mode == 9 ? (single ? fun(pair_single) : fun(pair_double))
                     : (single ? fun(scalar_single) : fun(scalar_double)));
  switch (mode) {
    case 0:
    case 8: fixed_real(fixed_real(list, f, 3, single), f, 4, single); break;
    case 1: fixed_real(fixed_real(list, f, 3, single), f, 4, single); break;
    case 2:
      fixed_real(fixed_real(list, f, 3, single), f, 4, single);
      list.integer(f.value(33)).add(f.pointer(32));
      break;
    case 3:
      fixed_real(fixed_real(list, f, 3, single), f, 4, single);
      list.integer(selector(f, {{12, 1}, {13, 2}, {14, 4}, {15, 3}}));
      fixed_real(fixed_real(list, f, 8, single), f, 9, single);
      break;
    case 4:
      fixed_real(list, f, 7, single);
      list.integer(selector(f, {{23, 7}, {22, 5}, {16, 6}}));
      break;
    case 5:
      fixed_real(fixed_real(list, f, 3, single), f, 4, single);
      list.integer(selector(f, {{31, 9}, {18, 8}}));
      fixed_real(list, f, 6, single);
      break;
    case 6:
      fixed_real(list, f, 3, single);
      list.integer(selector(f, {{31, 9}, {18, 8}}));
      fixed_real(list, f, 6, single);
      break;
    case 7: fixed_real(fixed_real(fixed_real(list, f, 3, single), f, 4, single), f, 5, single); break;
    case 9:
      fixed_real(fixed_real(list, f, 3, single), f, 4, single);
      list.add(single ? fun(scalar_b_single) : fun(scalar_b_double));
      list.add(single ? fun(scalar_c_single) : fun(scalar_c_double));
      break;
    default: break;
  }
  list.options();
  if (mode == 1) list.option(10019).integer(f.value(30));
  if (mode == 6) {
    list.option(10276).add(f.pointer(27));
    list.option(10275).integer(f.value(24));
    list.option(10271).integer(f.value(25));
    list.option(10010);
    option_real(list, f, 19, single);
    list.option(10021).integer(f.value(26));
    list.option(10023).add(f.pointer(28));
    list.option(10020).add(f.pointer(20));
  } else if (mode == 8) {
    list.option(10010);
    option_real(list, f, 19, single);
    list.option(10011);
    option_real(list, f, 21, single);
    list.option(10020).add(f.pointer(20));
  } else {
    tail(list, f, single);
  }
  const ModeExports &e = kModes[mode];
  const jixnum_value v = guarded_export(f, scope, single ? e.single : e.dbl, list);
  f.store_real(37, v);
  f.check(M);
}

namespace {

// INTFCNHYPER and INTFCN_QMC: the list both build (QMC adds 12100, 12101).
void hyper_call(const char *name, int argc, JIX_VPTR argv[], bool qmc) {
  static const ArgSpec specs[] = {opt(Arg::Name),    req(Arg::Address), req(Arg::Address), req(Arg::Value),
                                  opt(Arg::Address), req(Arg::Address), opt(Arg::Address), req(Arg::Address),
                                  opt(Arg::Address), opt(Arg::Address), req(Arg::Address)};
  static const ArgSpec hyper_specs[] = {opt(Arg::Name),    req(Arg::Address), req(Arg::Address),
                                        req(Arg::Value),   opt(Arg::Address), req(Arg::Address),
                                        opt(Arg::Address), req(Arg::Address), req(Arg::Address)};
  Frame f(name, argc, argv, qmc ? specs : hyper_specs, qmc ? 11 : 9);
  imsl::ContextScope scope;
  scope.context().function[kFcn] = JIX_ImslQuadFcn.resolve(f.arg(2).var);
  const bool single = f.precision() == 4;
  CallList list;
  list.add(single ? fun(array_single) : fun(array_double)).integer(f.value(5)).add(f.pointer(3)).add(f.pointer(4));
  list.options();
  list.option(11035).add(f.pointer(9));
  list.option(11036).add(f.pointer(7));
  if (f.given(6)) list.option(10277).add(f.pointer(6));
  if (f.given(8)) list.option(10020).add(f.pointer(8));
  if (qmc && f.given(10)) list.option(12100).add(f.pointer(10));
  if (qmc && f.given(11)) list.option(12101).add(f.pointer(11));
  jixnum_export fn = qmc ? (single ? imsl_20697 : imsl_20698) : (single ? imsl_20106 : imsl_20107);
  const jixnum_value v = guarded_export(f, scope, fn, list);
  f.store_real(qmc ? 12 : 10, v);
  f.check(M);
}

}  // namespace

// INTFCNHYPER: 2 the integrand; 3, 4 the lower and upper limits; 5 the
// dimension; 6 the evaluation limit (10277); 7 errrel (11036); 8 the error
// estimate out (10020); 9 errabs (11035); 10 the result.
void jix_imsl_mathstat_151(int argc, JIX_VPTR argv[], char *) { hyper_call("INTFCNHYPER", argc, argv, false); }

// INTFCN_QMC: as INTFCNHYPER; 10 the base (12100), 11 the skip (12101);
// 12 the result.
void jix_imsl_mathstat_401(int argc, JIX_VPTR argv[], char *) { hyper_call("INTFCN_QMC", argc, argv, true); }

// GQUAD: 2 the number of points, 3 the weights, 4 the points (fixed words,
// each when given); 5, 6, 8, 7 the weight switches 10240-10243; 9 the
// recurrence choice (1: 11015 with 10, else 11016 with 10 and 11); 12, 13
// the fixed points (11013); 14 the weight parameters (11014).
void jix_imsl_mathstat_148(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {opt(Arg::Value),   opt(Arg::Address), opt(Arg::Address), opt(Arg::Value),
                                  opt(Arg::Value),   opt(Arg::Value),   opt(Arg::Value),   opt(Arg::Value),
                                  opt(Arg::Address), opt(Arg::Address), opt(Arg::Address), opt(Arg::Address),
                                  opt(Arg::Address)};
  Frame f("GQUAD", argc, argv, specs, 13);
  CallList list;
  if (f.given(2)) list.integer(f.value(2));
  if (f.given(3)) list.add(f.pointer(3));
  if (f.given(4)) list.add(f.pointer(4));
  list.options();
  if (f.value(5) != 0) list.option(10240);
  if (f.value(6) != 0) list.option(10241);
  if (f.value(8) != 0) list.option(10242);
  if (f.value(7) != 0) list.option(10243);
  if (f.given(14)) list.option(11014).add(f.pointer(14));
  if (f.given(12)) list.option(11013).add(f.pointer(12)).add(f.pointer(13));
  if (f.given(9)) {
    if (f.value(9) == 1)
      list.option(11015).add(f.pointer(10));
    else
      list.option(11016).add(f.pointer(10)).add(f.pointer(11));
  }
  JIX_ImslCallArgs(f.single() ? imsl_20110 : imsl_20111, list.list());
  f.check(M);
}

// FCN_DERIV: 2 the function; 3 the point; 4 the initial step (11137); 5
// the tolerance (11138); 6 the order (10036); 7 the result.
void jix_imsl_mathstat_219(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {opt(Arg::Name), req(Arg::Real),  opt(Arg::Real),
                                  opt(Arg::Real), opt(Arg::Value), req(Arg::Address)};
  Frame f("FCN_DERIV", argc, argv, specs, 6);
  imsl::ContextScope scope;
  scope.context().function[kFcn] = JIX_ImslQuadFcn.resolve(f.arg(2).var);
  const bool single = f.precision() == 4;
  CallList list;
  list.add(single ? fun(scalar_single) : fun(scalar_double));
  fixed_real(list, f, 3, single);
  list.options();
  list.option(10036).integer(f.value(6));
  list.option(11137);
  option_real(list, f, 4, single);
  list.option(11138);
  option_real(list, f, 5, single);
  const jixnum_value v = guarded_export(f, scope, single ? imsl_20423 : imsl_20424, list);
  f.store_real(7, v);
  f.check(M);
}

// SMOOTHDATA1D: 2 the abscissae, 3 the data, 4 their number; 5 the
// iteration limit (default 500), 6 the tolerance factor (1.0), 7 the
// convergence threshold (0.0); 8 the smoothed values.
void jix_imsl_mathstat_214(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Address), req(Arg::Address), req(Arg::Value),  opt(Arg::Value),
                                  opt(Arg::Real),    opt(Arg::Real),    req(Arg::Address)};
  Frame f("SMOOTHDATA1D", argc, argv, specs, 7);
  const bool single = f.single();
  CallList list;
  list.integer(f.value(4)).add(f.pointer(2)).add(f.pointer(3));
  list.options();
  list.option(10260).add(f.pointer(8));
  list.option(10016).integer(f.given(5) ? f.value(5) : 500);
  list.option(12001).add(jixnum_dbl(f.given(6) ? real_at(f, 6, single) : 1.0));
  list.option(12002).add(jixnum_dbl(f.given(7) ? real_at(f, 7, single) : 0.0));
  JIX_ImslCallArgs(single ? imsl_20419 : imsl_20420, list.list());
  f.check(M);
}
