// Random generation and sampling: ARMA series, order statistics, the
// generators' shuffle and GFSR tables, two-way tables with given margins,
// resampling from data, samples without replacement and random orthogonal
// and correlation matrices. None calls back into user code: each builds one
// typed list (RANDOM_TABLE up to four) and ends with the check.
#include "../frame/imsl_frame.hpp"
#include "imsl_routines.inc"

using imsl::Arg;
using imsl::ArgSpec;
using imsl::CallList;
using imsl::Frame;
using imsl::opt;
using imsl::req;

namespace {

constexpr int S = JIX_IMSL_LIB_STAT;

// Adds option `code` followed by the addresses of the arguments when the
// first of them is given.
void option_if(CallList &list, const Frame &f, int64_t code, std::initializer_list<int> args) {
  if (!f.given(*args.begin())) return;
  list.option(code);
  for (int k : args) list.add(f.pointer(k));
}

}  // namespace

// RANDOM_ARMA: 2 the length; 3 and 4 the AR order and coefficients; 5 and 6
// the MA order and coefficients; 7 the constant, 8 the noise variance, 9 the
// noise to use, 10 the noise used (out), 11 and 12 the AR and MA lags, 13
// the inverse-distribution method, 14 the starting values; 15 the series.
void jix_imsl_mathstat_268(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Value),   req(Arg::Value),   req(Arg::Address), req(Arg::Value),
                                  req(Arg::Address), opt(Arg::Address), opt(Arg::Address), opt(Arg::Address),
                                  opt(Arg::Address), opt(Arg::Address), opt(Arg::Address), opt(Arg::Flag),
                                  opt(Arg::Address), req(Arg::Address)};
  Frame f("RANDOM_ARMA", argc, argv, specs, 14);
  CallList list;
  list.integer(f.value(2)).integer(f.value(3)).add(f.pointer(4)).integer(f.value(5)).add(f.pointer(6));
  list.options();
  list.option(14280).add(f.pointer(15));
  if (f.given(13)) list.option(20430);
  option_if(list, f, 25015, {7});
  option_if(list, f, 25025, {8});
  option_if(list, f, 25030, {9});
  option_if(list, f, 25050, {14});
  option_if(list, f, 25060, {11});
  option_if(list, f, 25070, {12});
  option_if(list, f, 25080, {10});
  JIX_ImslCallArgs(f.single() ? imsls_20072 : imsls_20073, list.list());
  f.check(S);
}

// RANDOM_ORDER: 2 the sample size; 3 and 4 the first and last order
// statistic; 5 uniform (not 0) or normal (0) samples; 6 the values out.
void jix_imsl_mathstat_300(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Value), req(Arg::Value), req(Arg::Value), req(Arg::Value),
                                  req(Arg::Address)};
  Frame f("RANDOM_ORDER", argc, argv, specs, 5);
  const bool uniform = f.value(5) != 0;
  CallList list;
  list.integer(f.value(2)).integer(f.value(3)).integer(f.value(4));
  list.options();
  list.option(14280).add(f.pointer(6));
  jixnum_export fn = uniform ? (f.single() ? imsls_20425 : imsls_20426) : (f.single() ? imsls_20423 : imsls_20424);
  JIX_ImslCallArgs(fn, list.list());
  f.check(S);
}

// RANDOM_TABLE: 2 the table; switches (required, acted on when not 0): 3
// sets the GFSR table from 2, 5 sets the shuffle table from 2, 4 gets the
// GFSR table into 2, 6 gets the shuffle table into 2 — in that order.
void jix_imsl_mathstat_301(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {opt(Arg::Address), req(Arg::Value), req(Arg::Value), req(Arg::Value),
                                  req(Arg::Value)};
  Frame f("RANDOM_TABLE", argc, argv, specs, 5);
  const bool set_gfsr = f.value(3) != 0, get_gfsr = f.value(4) != 0;
  const bool set_shuffle = f.value(5) != 0, get_shuffle = f.value(6) != 0;
  if ((set_gfsr || get_gfsr || set_shuffle || get_shuffle) && !f.given(2)) f.refuse("argument 2 must be defined");
  const bool single = f.single();
  CallList list;
  const auto set = [&](jixnum_export fn) {
    list.clear();
    list.add(f.pointer(2));
    list.options();
    JIX_ImslCallArgs(fn, list.list());
  };
  const auto get = [&](jixnum_export fn) {
    list.clear();
    list.add(jixnum_ptr(nullptr, JIXNUM_T_UNDEF, 0));
    list.options();
    list.option(14280).add(f.pointer(2));
    JIX_ImslCallArgs(fn, list.list());
  };
  if (set_gfsr) set(imsls_20458);
  if (set_shuffle) set(single ? imsls_20421 : imsls_20422);
  if (get_gfsr) get(imsls_20457);
  if (get_shuffle) get(single ? imsls_20419 : imsls_20420);
  f.check(S);
}

// RAND_TABLE_2WAY: 2 and 3 the rows and columns; 4 and 5 the row and column
// totals; 6 the table out. One export for both precisions.
void jix_imsl_mathstat_302(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Value), req(Arg::Value), req(Arg::Address), req(Arg::Address),
                                  req(Arg::Address)};
  Frame f("RAND_TABLE_2WAY", argc, argv, specs, 5);
  CallList list;
  list.integer(f.value(2)).integer(f.value(3)).add(f.pointer(4)).add(f.pointer(5));
  list.options();
  list.option(14280).add(f.pointer(6));
  JIX_ImslCallArgs(imsls_20462, list.list());
  f.check(S);
}

// RAND_FROM_DATA: 2 the values to draw; 3 the nearest neighbours; 4 the
// data rows; 5 the dimension; 6 the data; 7 the values out.
void jix_imsl_mathstat_304(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Value), req(Arg::Value),   req(Arg::Value),
                                  req(Arg::Value), req(Arg::Address), req(Arg::Address)};
  Frame f("RAND_FROM_DATA", argc, argv, specs, 6);
  CallList list;
  list.integer(f.value(2)).integer(f.value(5)).integer(f.value(4)).add(f.pointer(6)).integer(f.value(3));
  list.options();
  list.option(14280).add(f.pointer(7));
  JIX_ImslCallArgs(f.single() ? imsls_20413 : imsls_20414, list.list());
  f.check(S);
}

// RANDOM_SAMPLE: 2 the population; 3 and 4 its rows and columns; 5 the
// sample size; 6 a first call of several, 7 a further call (switches); 8 the
// rows seen and 9 the sampled rows (with 6 or 7); 10 the sample so far (with
// 7); 11 the sample out (without 7).
void jix_imsl_mathstat_305(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Address), req(Arg::Value),  req(Arg::Value),   req(Arg::Value),
                                  opt(Arg::Flag),    opt(Arg::Flag),   opt(Arg::Address), opt(Arg::Address),
                                  opt(Arg::Address), opt(Arg::Address)};
  Frame f("RANDOM_SAMPLE", argc, argv, specs, 10);
  const bool first = f.given(6), further = f.given(7);
  // the companions of the switches, and the sample out unless 7 is given
  for (int k : {8, 9, 10, 11}) {
    const bool needed = k == 10 ? further : k == 11 ? !further : first || further;
    if (needed && !f.given(k)) {
      std::string text = "argument ";
      text += std::to_string(k);
      text += " must be defined";
      f.refuse(text);
    }
  }
  CallList list;
  list.integer(f.value(3)).integer(f.value(4)).add(f.pointer(2)).integer(f.value(5));
  list.options();
  if (!further) list.option(14280).add(f.pointer(11));
  if (first) list.option(40008).add(f.pointer(8)).add(f.pointer(9));
  if (further) list.option(40009).add(f.pointer(8)).add(f.pointer(9)).add(f.pointer(10));
  JIX_ImslCallArgs(f.single() ? imsls_20429 : imsls_20430, list.list());
  f.check(S);
}

// RAND_ORTH_MAT: 2 the order; 3 the orthogonal matrix out (11300); 4 the
// eigenvalues of a correlation matrix (10180); 5 the matrix out.
void jix_imsl_mathstat_306(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Value), opt(Arg::Address), opt(Arg::Address), req(Arg::Address)};
  Frame f("RAND_ORTH_MAT", argc, argv, specs, 4);
  CallList list;
  list.integer(f.value(2));
  list.options();
  list.option(14280).add(f.pointer(5));
  option_if(list, f, 11300, {3});
  option_if(list, f, 10180, {4});
  JIX_ImslCallArgs(f.single() ? imsls_20411 : imsls_20412, list.list());
  f.check(S);
}
