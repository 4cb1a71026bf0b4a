// Goodness-of-fit and randomness tests: MVAR_NORMALITY, RANDOMNESS_TEST,
// KOLMOGOROV1 (a user CDF, called back under the error guard) and
// KOLMOGOROV2.
//
// Each calls its export once, directly, with one list. KOLMOGOROV1's CDF is
// named by a module-wide identifier that every call replaces with the text
// of its argument 2, also when that text is empty.
#include "../frame/imsl_frame.hpp"
#include "imsl_routines.inc"
#include "stat_call.hpp"

using namespace imsl::stat_procedure;

namespace {

constexpr int kCdfSlot = 0;

// The function of the last KOLMOGOROV1 call (null before the first).
JIX_IDENT *g_ks_cdf = nullptr;

// The argument travels as a core temporary, freed after the call.
float ks_cdf_single(float x) {
  return static_cast<float>(
      imsl::user_function_scalar(kCdfSlot, {imsl::UserArg::temp_scalar(&x, JIX_TYP_FLOAT)}, JIX_TYP_FLOAT));
}
double ks_cdf_double(double x) {
  return imsl::user_function_scalar(kCdfSlot, {imsl::UserArg::temp_scalar(&x, JIX_TYP_DOUBLE)}, JIX_TYP_DOUBLE);
}

jixnum_export pick(const Frame &f, jixnum_export single, jixnum_export dbl) { return f.single() ? single : dbl; }

}  // namespace

// MVAR_NORMALITY: 2 data; 3 observations; 4 variables; 5 (15400); 6
// (11790); 7 (16069); 8 (13130); 9 (20800); 10 (30035); 11 (20400); 12 the
// statistics (14280).
void jix_imsl_mathstat_270(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Address), req(Arg::Value),   req(Arg::Value),   opt(Arg::Address),
                                  opt(Arg::Address), opt(Arg::Address), opt(Arg::Address), opt(Arg::Address),
                                  opt(Arg::Address), opt(Arg::Address), req(Arg::Address)};
  Frame f("MVAR_NORMALITY", argc, argv, specs, 11);
  CallList list;
  list.integer(f.value(3)).integer(f.value(4)).add(f.pointer(2));
  list.options();
  list.option(14280).add(f.pointer(12));
  imsl::add_given(f, list, {{5, 15400}, {6, 11790}, {9, 20800}, {10, 30035}, {8, 13130}, {7, 16069}, {11, 20400}});
  JIX_ImslCall(pick(f, imsls_20304, imsls_20305), list.list());
  f.check(S);
}

// RANDOMNESS_TEST: 2 data; 3 n; 4 the third fixed word; 5 the mode; 6, 7
// (mode 1: 30029); 8, 9 (mode 2: 30027, 8 by value); 10 (mode 3: 30025);
// 11 (mode 4: 30023); 12 (30032); 13 (10450); 14 (11185); 15 (30030); 16
// the result.
void jix_imsl_mathstat_277(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Address), req(Arg::Value),   req(Arg::Value),   req(Arg::Value),
                                  opt(Arg::Address), opt(Arg::Address), opt(Arg::Value),   opt(Arg::Address),
                                  opt(Arg::Address), opt(Arg::Address), opt(Arg::Address), opt(Arg::Address),
                                  opt(Arg::Address), opt(Arg::Address), req(Arg::Address)};
  Frame f("RANDOMNESS_TEST", argc, argv, specs, 15);
  const int64_t mode = f.value(5);
  // the chosen mode's arguments are always passed
  static const std::vector<int> mode_args[] = {{}, {6, 7}, {8, 9}, {10}, {11}};
  if (mode >= 1 && mode <= 4)
    for (int k : mode_args[mode])
      if (!f.given(k)) f.refuse("argument " + std::to_string(k) + " must be defined");
  CallList list;
  list.integer(f.value(3)).add(f.pointer(2)).integer(f.value(4));
  list.options();
  switch (mode) {
    case 1: list.option(30029).add(f.pointer(6)).add(f.pointer(7)); break;
    case 2: list.option(30027).integer(f.value(8)).add(f.pointer(9)); break;
    case 3: list.option(30025).add(f.pointer(10)); break;
    case 4: list.option(30023).add(f.pointer(11)); break;
    default: break;
  }
  imsl::add_given(f, list, {{14, 11185}, {12, 30032}, {13, 10450}, {15, 30030}});
  const jixnum_value v = JIX_ImslCall(pick(f, imsls_20308, imsls_20309), list.list());
  f.store_real(16, v);
  f.check(S);
}

// KOLMOGOROV1: 2 the CDF's name; 3 data; 4 n; 5 (30019); 6 (13440); 7 the
// statistics (14280).
void jix_imsl_mathstat_269(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {opt(Arg::Name),    req(Arg::Address), req(Arg::Value),
                                  opt(Arg::Address), opt(Arg::Address), req(Arg::Address)};
  // the name first: a name that is not a string stops with the core's
  // message before anything else
  const char *name = argc > 2 ? JIX_VarGetString(argv[2]) : "";
  g_ks_cdf = JIX_IdentHash(name, 0, JIX_IDENT_F_UPCASE, MSG_LONGJMP, nullptr);
  Frame f("KOLMOGOROV1", argc, argv, specs, 6);
  imsl::ContextScope scope;
  scope.context().function[kCdfSlot] = g_ks_cdf;
  CallList list;
  list.add(jixnum_fun(f.single() ? reinterpret_cast<jixnum_fn>(ks_cdf_single)
                                 : reinterpret_cast<jixnum_fn>(ks_cdf_double)));
  list.integer(f.value(4)).add(f.pointer(3));
  list.options();
  list.option(14280).add(f.pointer(7));
  if (f.given(5)) list.option(30019).add(f.pointer(5));
  if (f.given(6)) list.option(13440).add(f.pointer(6));
  imsl::guarded_export(f, scope, pick(f, imsls_20316, imsls_20317), list);
  f.check(S);
}

// KOLMOGOROV2: 2, 3 the samples; 4, 5 their sizes; 6 (30019); 7 (30020);
// 8 (30021); 9 the statistics (14280).
void jix_imsl_mathstat_265(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Address), req(Arg::Address), req(Arg::Value),   req(Arg::Value),
                                  opt(Arg::Address), opt(Arg::Address), opt(Arg::Address), req(Arg::Address)};
  Frame f("KOLMOGOROV2", argc, argv, specs, 8);
  CallList list;
  list.integer(f.value(4)).add(f.pointer(2)).integer(f.value(5)).add(f.pointer(3));
  list.options();
  list.option(14280).add(f.pointer(9));
  imsl::add_given(f, list, {{7, 30020}, {8, 30021}, {6, 30019}});
  JIX_ImslCall(pick(f, imsls_20320, imsls_20321), list.list());
  f.check(S);
}
