// Multivariate analysis: K_MEANS, DISCR_ANALYSIS, PRINC_COMP and
// FACTOR_ANALYSIS. None calls back into user code, allocates or keeps state;
// the library writes into the caller's variables, and FACTOR_ANALYSIS also
// into three cells of its own that it copies into argument 19.
#include <cstring>

#include "../frame/imsl_frame.hpp"
#include "imsl_routines.inc"
#include "stat_call.hpp"

using namespace imsl::stat_procedure;

// K_MEANS: 2 the data; 3 their column count (15470); 4 observations; 5
// variables; 6 the seeds; 7 clusters; 8 weights (15400); 9 frequencies
// (11790); 10 the variables' columns (15750); 11 accepted and unused; 12 the
// means (15740); 13 the counts (10670); 14 the within sums of squares
// (15770); 15 the membership out.
void jix_imsl_mathstat_153(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Address), req(Arg::Value),  req(Arg::Value),   req(Arg::Value),
                                  req(Arg::Address), req(Arg::Value),  opt(Arg::Address), opt(Arg::Address),
                                  opt(Arg::Address), opt(Arg::Flag),   opt(Arg::Address), opt(Arg::Address),
                                  opt(Arg::Address), req(Arg::Address)};
  Frame f("K_MEANS", argc, argv, specs, 14);
  CallList list;
  list.integer(f.value(4)).integer(f.value(5)).add(f.pointer(2)).integer(f.value(7)).add(f.pointer(6));
  list.options();
  list.option(15470).integer(f.value(3));
  list.option(14280).add(f.pointer(15));
  imsl::add_given(f, list, {{8, 15400}, {9, 11790}, {10, 15750}, {12, 15740}, {13, 10670}, {14, 15770}});
  JIX_ImslCallArgs(f.single() ? imsls_20114 : imsls_20115, list.list());
  f.check(S);
}

// DISCR_ANALYSIS: 2 the data; 3 their column count (15470); 4 variables; 5
// rows; 6 groups; 8 three 64-bit integers around 7 (20443); 9 the method
// (13170); 10, 11 switches 20460, 20444; 12-23 the options of the export
// (priors in and out, counts, means, covariances, coefficients,
// classification, probabilities, table, distances, statistics, missing).
void jix_imsl_mathstat_281(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {
      req(Arg::Address),          req(Arg::Value),   req(Arg::Value),   req(Arg::Value),   req(Arg::Value),
      companion(Arg::Address, 8), opt(Arg::Address), opt(Arg::Value),   opt(Arg::Flag),    opt(Arg::Flag),
      opt(Arg::Address),          opt(Arg::Address), opt(Arg::Address), opt(Arg::Address), opt(Arg::Address),
      opt(Arg::Address),          opt(Arg::Address), opt(Arg::Address), opt(Arg::Address), opt(Arg::Address),
      opt(Arg::Address),          opt(Arg::Address)};
  Frame f("DISCR_ANALYSIS", argc, argv, specs, 22);
  if (f.given(8)) imsl::require_three_int64(f, 8);
  CallList list;
  list.integer(f.value(5)).integer(f.value(4)).add(f.pointer(2)).integer(f.value(6));
  list.options();
  list.option(15470).integer(f.value(3));
  if (f.given(8)) imsl::group_columns(f, list, 8, 7);
  imsl::add_given(f, list,
                  {{9, 13170, Pass::Value},
                   {10, 20460, Pass::Switch},
                   {11, 20444, Pass::Switch},
                   {12, 20445},
                   {13, 20447},
                   {14, 12100},
                   {15, 13130},
                   {16, 20300},
                   {17, 20449},
                   {18, 20451},
                   {19, 20453},
                   {20, 20459},
                   {21, 20455},
                   {22, 20457},
                   {23, 20400}});
  JIX_ImslCallArgs(f.single() ? imsls_20036 : imsls_20037, list.list());
  f.check(S);
}

// PRINC_COMP: 2 the matrix; 3 its order; 4, 5 switches 15820 and 11030; 6
// the eigenvectors (15780); 7 the cumulative proportions (15790); 8 the
// correlations of components and variables (15800); 9 with 10 the degrees
// of freedom and the standard errors (15810); 11 the eigenvalues out.
void jix_imsl_mathstat_175(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Address),          req(Arg::Value),   opt(Arg::Flag),    opt(Arg::Flag),
                                  opt(Arg::Address),          opt(Arg::Address), opt(Arg::Address), opt(Arg::Value),
                                  companion(Arg::Address, 9), req(Arg::Address)};
  Frame f("PRINC_COMP", argc, argv, specs, 10);
  CallList list;
  list.integer(f.value(3)).add(f.pointer(2));
  list.options();
  list.option(14280).add(f.pointer(11));
  imsl::add_given(f, list, {{4, 15820, Pass::Switch}, {5, 11030, Pass::Switch}, {6, 15780}, {7, 15790}, {8, 15800}});
  if (f.given(9)) list.option(15810).integer(f.value(9)).add(f.pointer(10));
  JIX_ImslCallArgs(f.single() ? imsls_20116 : imsls_20117, list.list());
  f.check(S);
}

// FACTOR_ANALYSIS: 2 the matrix; 3 its order; 4 the number of factors; 5
// (12900); 6, 7, 8, 10 switches 13890, 13880, 15240, 12280; 9 (11940); 11 the
// 8 bytes of a double (10070); 12-18 and 20-23 the export's options; 19 the
// test results (degrees of freedom, chi-squared, p-value) from the cells of
// 10510; 24 the loadings out.
void jix_imsl_mathstat_137(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Address), req(Arg::Value),   req(Arg::Value),   opt(Arg::Value),
                                  opt(Arg::Flag),    opt(Arg::Flag),    opt(Arg::Flag),    opt(Arg::Value),
                                  opt(Arg::Flag),    opt(Arg::Address), opt(Arg::Address), opt(Arg::Value),
                                  opt(Arg::Value),   opt(Arg::Address), opt(Arg::Address), opt(Arg::Address),
                                  opt(Arg::Address), opt(Arg::Address), opt(Arg::Address), opt(Arg::Address),
                                  opt(Arg::Address), opt(Arg::Address), req(Arg::Address)};
  Frame f("FACTOR_ANALYSIS", argc, argv, specs, 23);
  const bool single = f.single();
  // argument 11 is passed as its 8 bytes: a narrower variable would be
  // read past its end
  if (f.given(11)) {
    const imsl::ArgData &a = f.arg(11);
    const bool wide = a.type == JIX_TYP_DOUBLE || a.type == JIX_TYP_LONG64 || a.type == JIX_TYP_ULONG64 ||
                      a.type == JIX_TYP_COMPLEX || a.type == JIX_TYP_DCOMPLEX;
    if (!wide || a.count < 1) f.refuse("argument 11 must be an 8-byte value");
  }
  // the cells are copied into argument 19 as three reals of the routine's
  // precision
  f.require_type(19, single ? JIX_TYP_FLOAT : JIX_TYP_DOUBLE);
  if (f.given(19)) f.require_elements(19, 3);
  int64_t cell_int = 0;
  double cell_d[2] = {0, 0};
  float cell_f[2] = {0, 0};
  const int32_t type = single ? JIXNUM_T_FLOAT : JIXNUM_T_DOUBLE;

  CallList list;
  list.integer(f.value(3)).add(f.pointer(2)).integer(f.value(4));
  list.options();
  list.option(14280).add(f.pointer(24));
  imsl::add_given(f, list,
                  {{5, 12900, Pass::Value},
                   {6, 13890, Pass::Switch},
                   {7, 13880, Pass::Switch},
                   {8, 15240, Pass::Switch},
                   {10, 12280, Pass::Switch},
                   {9, 11940, Pass::Value}});
  if (f.given(11)) {
    double raw;
    std::memcpy(&raw, f.arg(11).data, sizeof raw);
    list.option(10070).add(jixnum_dbl(raw));
  }
  imsl::add_given(f, list,
                  {{12, 15210},
                   {13, 12970, Pass::Value},
                   {14, 13080, Pass::Value},
                   {15, 20015},
                   {16, 20016},
                   {17, 15220},
                   {18, 11310}});
  if (f.given(19)) {
    list.option(10510).add(jixnum_ptr(&cell_int, JIXNUM_T_LONG64, 1));
    if (single)
      list.add(jixnum_ptr(&cell_f[0], type, 1)).add(jixnum_ptr(&cell_f[1], type, 1));
    else
      list.add(jixnum_ptr(&cell_d[0], type, 1)).add(jixnum_ptr(&cell_d[1], type, 1));
  }
  imsl::add_given(f, list, {{20, 15080}, {21, 13430}, {22, 11860}, {23, 12690}});
  JIX_ImslCallArgs(single ? imsls_20118 : imsls_20119, list.list());
  f.check(S);
  if (!f.given(19)) return;
  char *out = f.arg(19).data;
  if (single) {
    const float v[3] = {static_cast<float>(cell_int), cell_f[0], cell_f[1]};
    std::memcpy(out, v, sizeof v);
  } else {
    const double v[3] = {static_cast<double>(cell_int), cell_d[0], cell_d[1]};
    std::memcpy(out, v, sizeof v);
  }
}
