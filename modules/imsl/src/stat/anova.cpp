// Analysis of variance and categorical models: ANOVA1, ANOVAFACT,
// ANOVANESTED, ANOVABALANCED, MULTICOMP and CAT_GLM. None calls back into
// user code; each maps its positional arguments onto the export's fixed
// words and option list, calls the export directly and stores the
// function's value into its result argument (MULTICOMP has none) before
// the check, so the result is written even when the check then raises.
#include <cstring>

#include "../frame/imsl_frame.hpp"
#include "imsl_routines.inc"
#include "stat_call.hpp"

using namespace imsl::stat_procedure;

// ANOVA1: 2 the group sizes; 3 the responses; 4 the number of groups; 5 to
// 14 address options; 15 the result.
void jix_imsl_mathstat_101(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Address), req(Arg::Address), req(Arg::Value),   opt(Arg::Address),
                                  opt(Arg::Address), opt(Arg::Address), opt(Arg::Address), opt(Arg::Address),
                                  opt(Arg::Address), opt(Arg::Address), opt(Arg::Address), opt(Arg::Address),
                                  opt(Arg::Address), req(Arg::Address)};
  Frame f("ANOVA1", argc, argv, specs, 14);
  CallList list;
  list.integer(f.value(4)).add(f.pointer(2)).add(f.pointer(3));
  list.options();
  imsl::add_given(f, list,
                  {{5, 18000},
                   {6, 10090},
                   {7, 16059},
                   {8, 16058},
                   {9, 12100},
                   {10, 12120},
                   {11, 12140},
                   {12, 16061},
                   {13, 14440},
                   {14, 16057}});
  f.store_real(15, JIX_ImslCall(f.single() ? imsls_20092 : imsls_20093, list.list()));
  f.check(S);
}

// ANOVAFACT: 2 the levels; 3 the responses; 4 the number of subscripts; 5
// the pooled interactions (13210, a value); 6, 7 switches (15620, 13980);
// 8 to 10 address options; 11 the result.
void jix_imsl_mathstat_102(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Address), req(Arg::Address), req(Arg::Value),   opt(Arg::Value),
                                  opt(Arg::Flag),    opt(Arg::Flag),    opt(Arg::Address), opt(Arg::Address),
                                  opt(Arg::Address), req(Arg::Address)};
  Frame f("ANOVAFACT", argc, argv, specs, 10);
  CallList list;
  list.integer(f.value(4)).add(f.pointer(2)).add(f.pointer(3));
  list.options();
  imsl::add_given(f, list,
                  {{5, 13210, Pass::Value},
                   {8, 10090},
                   {9, 13130},
                   {10, 14980},
                   {6, 15620, Pass::Switch},
                   {7, 13980, Pass::Switch}});
  f.store_real(11, JIX_ImslCall(f.single() ? imsls_20094 : imsls_20095, list.list()));
  f.check(S);
}

// ANOVANESTED: 2 the number of factors; 3 the design kind; 4 the levels; 5
// the responses; 6 the confidence level (10860, widened to a double); 7 to
// 10 address options; 11 the result.
void jix_imsl_mathstat_275(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Value),   req(Arg::Value),   req(Arg::Address), req(Arg::Address),
                                  req(Arg::Real),    opt(Arg::Address), opt(Arg::Address), opt(Arg::Address),
                                  opt(Arg::Address), req(Arg::Address)};
  Frame f("ANOVANESTED", argc, argv, specs, 10);
  CallList list;
  list.integer(f.value(2)).integer(f.value(3)).add(f.pointer(4)).add(f.pointer(5));
  list.option(10860).add(jixnum_dbl(f.real(6)));
  list.options();
  imsl::add_given(f, list, {{7, 10090}, {8, 15320}, {9, 11360}, {10, 30034}});
  f.store_real(11, JIX_ImslCall(f.single() ? imsls_20306 : imsls_20307, list.list()));
  f.check(S);
}

// ANOVABALANCED: 2 the random-factor flags; 3 the number of model effects;
// 4 the factor count of each effect; 5 the number of observations; 6 the
// effects' factor indices; 7 the responses; 8 the number of factors; 9
// (20100); 10 the levels; 11 the confidence level (10860, widened); 12 to
// 15 address options; 16 the result.
void jix_imsl_mathstat_276(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Address), req(Arg::Value),   req(Arg::Address), req(Arg::Value),
                                  req(Arg::Address), req(Arg::Address), req(Arg::Value),   opt(Arg::Address),
                                  req(Arg::Address), req(Arg::Real),    opt(Arg::Address), opt(Arg::Address),
                                  opt(Arg::Address), opt(Arg::Address), req(Arg::Address)};
  Frame f("ANOVABALANCED", argc, argv, specs, 15);
  CallList list;
  list.integer(f.value(8)).add(f.pointer(2)).add(f.pointer(10)).integer(f.value(3)).add(f.pointer(4));
  list.integer(f.value(5)).add(f.pointer(6)).add(f.pointer(7));
  list.option(10860).add(jixnum_dbl(f.real(11)));
  list.options();
  imsl::add_given(f, list, {{9, 20100}, {12, 10090}, {13, 15320}, {14, 11360}, {15, 30034}});
  f.store_real(16, JIX_ImslCall(f.single() ? imsls_20302 : imsls_20303, list.list()));
  f.check(S);
}

// MULTICOMP: 2 the means; 3 the number of groups; 4 the error degrees of
// freedom; 5 the error mean square (in the routine's precision, not
// widened); 6 the confidence level (10070, widened); 7 the groupings out
// (14280, always).
void jix_imsl_mathstat_160(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Address), req(Arg::Value), req(Arg::Value),
                                  req(Arg::Real),    opt(Arg::Real),  req(Arg::Address)};
  Frame f("MULTICOMP", argc, argv, specs, 6);
  CallList list;
  list.integer(f.value(3)).add(f.pointer(2)).integer(f.value(4)).real(f.real(5), f.single());
  list.options();
  list.option(14280).add(f.pointer(7));
  if (f.given(6)) list.option(10070).add(jixnum_dbl(f.real(6)));
  JIX_ImslCall(f.single() ? imsls_20100 : imsls_20101, list.list());
  f.check(S);
}

// CAT_GLM: 2 the data; 27, 20, 22, 19 the leading counts; 30 the data's
// column count (15470); the options of the table below; 31 the number of
// estimated coefficients out (a 64-bit integer). Arguments 9, 17, 21, 24
// and 29 are operands only: passed whenever their option is. The list
// carries every given option, however long.
void jix_imsl_mathstat_282(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {
      req(Arg::Address), opt(Arg::Address), opt(Arg::Address), opt(Arg::Address), opt(Arg::Address),   // 2-6
      opt(Arg::Address), opt(Arg::Address), opt(Arg::Address), opt(Arg::Value),   opt(Arg::Value),     // 7-11
      opt(Arg::Address), opt(Arg::Value),   opt(Arg::Value),   opt(Arg::Address), opt(Arg::Address),   // 12-16
      opt(Arg::Value),   opt(Arg::Address), req(Arg::Value),   req(Arg::Value),   opt(Arg::Value),     // 17-21
      req(Arg::Value),   opt(Arg::Value),   opt(Arg::Address), opt(Arg::Address), opt(Arg::Flag),      // 22-26
      req(Arg::Value),   opt(Arg::Address), opt(Arg::Address), req(Arg::Value),   req(Arg::Address)};  // 27-31
  Frame f("CAT_GLM", argc, argv, specs, 30);
  // the count is written as 8 bytes: a narrower variable would be overrun
  const imsl::ArgData &out = f.arg(31);
  if ((out.type != JIX_TYP_LONG64 && out.type != JIX_TYP_ULONG64) || out.count < 1)
    f.refuse("argument 31 must be a 64-bit integer");
  CallList list;
  list.integer(f.value(27)).integer(f.value(20)).integer(f.value(22)).integer(f.value(19));
  list.add(f.pointer(2));
  list.option(15470).integer(f.value(30));
  list.options();
  imsl::add_given(f, list,
                  {{11, 20130, Pass::Value},
                   {10, 20120, Pass::Value},
                   {13, 20150, Pass::Value},
                   {8, 11380},
                   {14, 12970, Pass::Value},
                   {26, 13350, Pass::Switch}});
  if (f.given(23)) list.option(20200).integer(f.value(23)).add(f.pointer(29)).add(f.pointer(9));
  if (f.given(12)) list.option(20210).integer(f.value(21)).add(f.pointer(12));
  if (f.given(16)) list.option(20230).integer(f.value(17)).add(f.pointer(16));
  if (f.given(4)) list.option(20240).add(f.pointer(24)).add(f.pointer(4));
  imsl::add_given(
      f, list, {{5, 20260}, {7, 20290}, {6, 20300}, {18, 13130}, {3, 20330}, {15, 12690}, {28, 20370}, {25, 20400}});
  const jixnum_value v = JIX_ImslCall(f.single() ? imsls_20076 : imsls_20077, list.list());
  if (v.kind == JIXNUM_INT) std::memcpy(out.data, &v.v.i, sizeof v.v.i);
  f.check(S);
}
