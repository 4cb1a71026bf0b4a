// Covariance estimation: COVARIANCES, PARTIAL_COV, POOLED_COV and
// ROBUST_COV. None calls back into user code; each only maps its positional
// arguments onto the export's fixed words and option list, and the library
// writes its results into the caller's variables.
#include "../frame/imsl_frame.hpp"
#include "imsl_routines.inc"
#include "stat_call.hpp"

using namespace imsl::stat_procedure;
using imsl::group_columns;

// COVARIANCES: 2 the data; 3 observations; 4 variables; 5, 11, 12, 13 the
// form switches (11030, 11020, 14820, 15330); 6 frequencies (11790); 7
// (16082); 8 (13130); 9 the missing-value method (16078); 10 (15640); 14
// weights (15400); 15 (20800); 16 (20400); 17 the matrix out.
void jix_imsl_mathstat_126(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Address), req(Arg::Value),   req(Arg::Value),   opt(Arg::Flag),
                                  opt(Arg::Address), opt(Arg::Address), opt(Arg::Address), opt(Arg::Value),
                                  opt(Arg::Address), opt(Arg::Flag),    opt(Arg::Flag),    opt(Arg::Flag),
                                  opt(Arg::Address), opt(Arg::Address), opt(Arg::Address), req(Arg::Address)};
  Frame f("COVARIANCES", argc, argv, specs, 16);
  CallList list;
  list.integer(f.value(3)).integer(f.value(4)).add(f.pointer(2));
  list.options();
  list.option(14280).add(f.pointer(17));
  imsl::add_given(f, list,
                  {{15, 20800},
                   {16, 20400},
                   {14, 15400},
                   {6, 11790},
                   {13, 15330, Pass::Switch},
                   {11, 11020, Pass::Switch},
                   {5, 11030, Pass::Switch},
                   {12, 14820, Pass::Switch},
                   {7, 16082},
                   {8, 13130},
                   {9, 16078, Pass::Value},
                   {10, 15640}});
  JIX_ImslCallArgs(f.single() ? imsls_20210 : imsls_20211, list.list());
  f.check(S);
}

// PARTIAL_COV: 2 the covariance or correlation matrix; 3, 4 the counts of
// variables partialled out and of interest; 5 accepted and unused; 6 the
// variable roles (20443); 7, 8 switches (20690, 20691); 9 the observation
// count in, the degrees of freedom out, with 10 the p-values (20693); 11 the
// matrix out.
void jix_imsl_mathstat_267(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Address),          req(Arg::Value),  req(Arg::Value), opt(Arg::Flag),
                                  opt(Arg::Address),          opt(Arg::Flag),   opt(Arg::Flag),  opt(Arg::Address),
                                  companion(Arg::Address, 9), req(Arg::Address)};
  Frame f("PARTIAL_COV", argc, argv, specs, 10);
  CallList list;
  list.integer(f.value(3)).integer(f.value(4)).add(f.pointer(2));
  list.options();
  list.option(14280).add(f.pointer(11));
  if (f.given(9)) list.option(20693).integer(f.value(9)).add(f.pointer(9)).add(f.pointer(10));
  imsl::add_given(f, list, {{7, 20690, Pass::Switch}, {8, 20691, Pass::Switch}, {6, 20443}});
  JIX_ImslCallArgs(f.single() ? imsls_20356 : imsls_20357, list.list());
  f.check(S);
}

// POOLED_COV: 2 the data; 3 their column count (15470); 4 rows; 5
// variables; 6 groups; 7 (12100); 8 (20820); 9 (20400); 10 (13130); 11
// (15280); 12 the variables' columns and 13 the group, frequency and weight
// columns (20443); 14 the matrix out.
void jix_imsl_mathstat_271(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Address), req(Arg::Value),   req(Arg::Value),   req(Arg::Value),
                                  req(Arg::Value),   opt(Arg::Address), opt(Arg::Address), opt(Arg::Address),
                                  opt(Arg::Address), opt(Arg::Address), opt(Arg::Address), opt(Arg::Address),
                                  req(Arg::Address)};
  Frame f("POOLED_COV", argc, argv, specs, 13);
  CallList list;
  list.integer(f.value(4)).integer(f.value(5)).add(f.pointer(2)).integer(f.value(6));
  list.options();
  list.option(14280).add(f.pointer(14));
  list.option(15470).integer(f.value(3));
  if (f.given(13)) group_columns(f, list, 13, 12);
  imsl::add_given(f, list, {{7, 12100}, {8, 20820}, {10, 13130}, {11, 15280}, {9, 20400}});
  JIX_ImslCallArgs(f.single() ? imsls_20344 : imsls_20345, list.list());
  f.check(S);
}

// ROBUST_COV: 2 the data; 3 their column count (15470); 4 variables; 5
// rows; 6 groups; 7 the iteration limit (12970); 8 the variables' columns
// and 9 the group, frequency and weight columns (20443); 10 switch (25450
// with 1); 11 accepted and unused; 12, 13 switches (20830, 20840); 14, 15
// the weight constants (13720, 15040, always); 16 with 17 the starting
// estimate (20210); 18 three reals (20850); 19 (20870); 20 (20820); 21
// (13130); 22 (15280); 23 (12100); 24 (20400); 25 the matrix out. The
// export is called directly with the whole list.
void jix_imsl_mathstat_280(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Address), req(Arg::Value),   req(Arg::Value),   req(Arg::Value),
                                  req(Arg::Value),   opt(Arg::Value),   opt(Arg::Address), opt(Arg::Address),
                                  opt(Arg::Flag),    opt(Arg::Flag),    opt(Arg::Flag),    opt(Arg::Flag),
                                  req(Arg::Real),    req(Arg::Real),    opt(Arg::Address), opt(Arg::Address),
                                  opt(Arg::Address), opt(Arg::Address), opt(Arg::Address), opt(Arg::Address),
                                  opt(Arg::Address), opt(Arg::Address), opt(Arg::Address), req(Arg::Address)};
  Frame f("ROBUST_COV", argc, argv, specs, 24);
  const bool single = f.single();
  // the three reals of 20850 are passed as element addresses
  if (f.given(18)) imsl::require_reals(f, 18, 3);
  CallList list;
  list.integer(f.value(5)).integer(f.value(4)).add(f.pointer(2)).integer(f.value(6));
  list.options();
  list.option(15470).integer(f.value(3));
  list.option(14280).add(f.pointer(25));
  list.option(13720).add(jixnum_dbl(f.real(14)));
  list.option(15040).add(jixnum_dbl(f.real(15)));
  if (f.given(9)) group_columns(f, list, 9, 8);
  if (f.given(18)) list.option(20850).add(f.pointer(18, 0)).add(f.pointer(18, 1)).add(f.pointer(18, 2));
  imsl::add_given(f, list, {{12, 20830, Pass::Switch}, {13, 20840, Pass::Switch}});
  if (f.given(10)) list.option(25450).integer(1);
  imsl::add_given(
      f, list,
      {{7, 12970, Pass::Value}, {21, 13130}, {22, 15280}, {24, 20400}, {19, 20870}, {20, 20820}, {23, 12100}});
  if (f.given(16)) list.option(20210).add(f.pointer(16)).add(f.pointer(17));
  JIX_ImslCall(single ? imsls_20362 : imsls_20363, list.list());
  f.check(S);
}
