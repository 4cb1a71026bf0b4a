// Exact and nonparametric tests: EXACT_NETWORK, EXACT_ENUM, FRIEDMANS_TEST,
// TIE_STATS, CSTRENDS, KTRENDS (two forms), NCTRENDS and COCHRANQ.
//
// Each calls its export once, directly, with one list; none calls back and
// none keeps anything between calls. Results come back through the
// addresses of caller-made outputs, and for four of them also as the value
// stored into their result argument.
#include <cstring>

#include "../frame/imsl_frame.hpp"
#include "imsl_routines.inc"
#include "stat_call.hpp"

using namespace imsl::stat_procedure;
using imsl::require_reals;

namespace {

// Element i of argument k read in the routine's precision, as a double.
double real_element(const Frame &f, int k, int i) {
  const char *p = f.arg(k).data;
  if (f.single()) {
    float v;
    std::memcpy(&v, p + 4 * i, sizeof v);
    return v;
  }
  double v;
  std::memcpy(&v, p + 8 * i, sizeof v);
  return v;
}

int64_t int64_element(const Frame &f, int k, int i) {
  int64_t v;
  std::memcpy(&v, f.arg(k).data + 8 * i, sizeof v);
  return v;
}

void require_int64s(Frame &f, int k, int64_t n) {
  f.require_type(k, JIX_TYP_LONG64);
  f.require_elements(k, n);
}

jixnum_export pick(const Frame &f, jixnum_export single, jixnum_export dbl) { return f.single() ? single : dbl; }

}  // namespace

// EXACT_NETWORK: 2 table; 3 rows; 4 columns; 5 (20620); 6 (20610); 7
// accepted; 8 three reals (20650); 9 three integers and the address of the
// fourth (20640); 10 the switch 20660 when not 0; 11 the result.
void jix_imsl_mathstat_254(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Address), req(Arg::Value),  req(Arg::Value),   req(Arg::Address),
                                  req(Arg::Address), opt(Arg::Flag),   req(Arg::Address), req(Arg::Address),
                                  req(Arg::Value),   req(Arg::Address)};
  Frame f("EXACT_NETWORK", argc, argv, specs, 10);
  require_reals(f, 8, 3);
  require_int64s(f, 9, 4);
  CallList list;
  list.integer(f.value(3)).integer(f.value(4)).add(f.pointer(2));
  list.options();
  list.option(20610).add(f.pointer(6));
  list.option(20620).add(f.pointer(5));
  list.option(20650);
  for (int i = 0; i < 3; ++i) list.add(jixnum_dbl(real_element(f, 8, i)));
  list.option(20640);
  for (int i = 0; i < 3; ++i) list.integer(int64_element(f, 9, i));
  list.add(f.pointer(9, 3));
  if (f.value(10) != 0) list.option(20660);
  const jixnum_value v = JIX_ImslCall(pick(f, imsls_20249, imsls_20250), list.list());
  f.store_real(11, v);
  f.check(S);
}

// EXACT_ENUM: 2 table; 3 rows; 4 columns; 5 (20620); 6 (20610); 7
// (20630); 8 the result.
void jix_imsl_mathstat_253(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Address), req(Arg::Value),   req(Arg::Value),  req(Arg::Address),
                                  req(Arg::Address), req(Arg::Address), req(Arg::Address)};
  Frame f("EXACT_ENUM", argc, argv, specs, 7);
  CallList list;
  list.integer(f.value(3)).integer(f.value(4)).add(f.pointer(2));
  list.options();
  list.option(20610).add(f.pointer(6));
  list.option(20620).add(f.pointer(5));
  list.option(20630).add(f.pointer(7));
  const jixnum_value v = JIX_ImslCall(pick(f, imsls_20247, imsls_20248), list.list());
  f.store_real(8, v);
  f.check(S);
}

// FRIEDMANS_TEST: 2 data; 3 blocks; 4 treatments; 5 the fuzz (11870); 6
// (10070); 7 (14810); 8 (30016); 9 (11230); 10 the result.
void jix_imsl_mathstat_261(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Address), req(Arg::Value),   req(Arg::Value),
                                  req(Arg::Real),    req(Arg::Real),    opt(Arg::Address),
                                  opt(Arg::Address), opt(Arg::Address), req(Arg::Address)};
  Frame f("FRIEDMANS_TEST", argc, argv, specs, 9);
  CallList list;
  list.integer(f.value(3)).integer(f.value(4)).add(f.pointer(2));
  list.options();
  list.option(11870).add(jixnum_dbl(f.real(5)));
  list.option(10070).add(jixnum_dbl(f.real(6)));
  imsl::add_given(f, list, {{9, 11230}, {7, 14810}, {8, 30016}});
  const jixnum_value v = JIX_ImslCall(pick(f, imsls_20314, imsls_20315), list.list());
  f.store_real(10, v);
  f.check(S);
}

// TIE_STATS: 2 data; 3 n; 4 the fuzz (11870); 5 the statistics (14280).
void jix_imsl_mathstat_257(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Address), req(Arg::Value), req(Arg::Real), req(Arg::Address)};
  Frame f("TIE_STATS", argc, argv, specs, 4);
  CallList list;
  list.integer(f.value(3)).add(f.pointer(2));
  list.options();
  list.option(14280).add(f.pointer(5));
  list.option(11870).add(jixnum_dbl(f.real(4)));
  JIX_ImslCall(pick(f, imsls_20330, imsls_20331), list.list());
  f.check(S);
}

// CSTRENDS: 2 data; 3 n; 4 two integers (30017); 5 the fuzz (11870); 6
// (14810); 7 (13440); 8 the statistics (14280).
void jix_imsl_mathstat_256(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Address), req(Arg::Value),   opt(Arg::Address), req(Arg::Real),
                                  opt(Arg::Address), opt(Arg::Address), req(Arg::Address)};
  Frame f("CSTRENDS", argc, argv, specs, 7);
  if (f.given(4)) require_int64s(f, 4, 2);
  CallList list;
  list.integer(f.value(3)).add(f.pointer(2));
  list.options();
  list.option(14280).add(f.pointer(8));
  list.option(11870).add(jixnum_dbl(f.real(5)));
  if (f.given(7)) list.option(13440).add(f.pointer(7));
  if (f.given(6)) list.option(14810).add(f.pointer(6));
  if (f.given(4)) list.option(30017).integer(int64_element(f, 4, 0)).integer(int64_element(f, 4, 1));
  JIX_ImslCall(pick(f, imsls_20334, imsls_20335), list.list());
  f.check(S);
}

// KTRENDS: 2 the sample sizes; 3 the samples; 4 the number of samples; 5
// the statistics (14280).
void jix_imsl_mathstat_259(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Address), req(Arg::Address), req(Arg::Value), req(Arg::Address)};
  Frame f("KTRENDS", argc, argv, specs, 4);
  CallList list;
  list.integer(f.value(4)).add(f.pointer(2)).add(f.pointer(3));
  list.options();
  list.option(14280).add(f.pointer(5));
  JIX_ImslCall(pick(f, imsls_20322, imsls_20323), list.list());
  f.check(S);
}

// KTRENDS with the fuzz for ties: 2 the sample sizes; 3 the samples; 4 the
// number of samples; 5 the fuzz (11870); 6 the statistics (14280).
void jix_imsl_mathstat_260(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Address), req(Arg::Address), req(Arg::Value), req(Arg::Real),
                                  req(Arg::Address)};
  Frame f("KTRENDS", argc, argv, specs, 5);
  CallList list;
  list.integer(f.value(4)).add(f.pointer(2)).add(f.pointer(3));
  list.options();
  list.option(11870).add(jixnum_dbl(f.real(5)));
  list.option(14280).add(f.pointer(6));
  JIX_ImslCall(pick(f, imsls_20318, imsls_20319), list.list());
  f.check(S);
}

// NCTRENDS: 2 data; 3 n; 4 the fuzz (11870); 5 (14810); 6 (13440); 7 the
// statistics (14280).
void jix_imsl_mathstat_258(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Address), req(Arg::Value),   req(Arg::Real),
                                  opt(Arg::Address), opt(Arg::Address), req(Arg::Address)};
  Frame f("NCTRENDS", argc, argv, specs, 6);
  CallList list;
  list.integer(f.value(3)).add(f.pointer(2));
  list.options();
  list.option(14280).add(f.pointer(7));
  list.option(11870).add(jixnum_dbl(f.real(4)));
  if (f.given(6)) list.option(13440).add(f.pointer(6));
  if (f.given(5)) list.option(14810).add(f.pointer(5));
  JIX_ImslCall(pick(f, imsls_20328, imsls_20329), list.list());
  f.check(S);
}

// COCHRANQ: 2 data; 3 rows; 4 columns; 5 (20600); 6 the result.
void jix_imsl_mathstat_252(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Address), req(Arg::Value), req(Arg::Value), req(Arg::Address),
                                  req(Arg::Address)};
  Frame f("COCHRANQ", argc, argv, specs, 5);
  CallList list;
  list.integer(f.value(3)).integer(f.value(4)).add(f.pointer(2));
  list.options();
  list.option(20600).add(f.pointer(5));
  const jixnum_value v = JIX_ImslCall(pick(f, imsls_20360, imsls_20361), list.list());
  f.store_real(6, v);
  f.check(S);
}
