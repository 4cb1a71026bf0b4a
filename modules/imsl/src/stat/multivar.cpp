// Multivariate analysis: K_MEANS, DISCR_ANALYSIS, PRINC_COMP and
// FACTOR_ANALYSIS. None calls back into user code, allocates or keeps state;
// the library writes into the caller's variables, and FACTOR_ANALYSIS also
// into three cells of its own that it copies into argument 19.
#include <cstring>

#include "../frame/imsl_frame.hpp"
#include "imsl_routines.inc"

using imsl::Arg;
using imsl::ArgSpec;
using imsl::CallList;
using imsl::companion;
using imsl::Frame;
using imsl::opt;
using imsl::req;

namespace {

constexpr int S = JIX_IMSL_LIB_STAT;

bool is_8_byte_integer(int type) { return type == JIX_TYP_LONG64 || type == JIX_TYP_ULONG64; }

}  // namespace

// K_MEANS: 2 the data; 3 their column count (15470); 4 observations; 5
// variables; 6 the seeds; 7 clusters; 8 weights (15400); 9 frequencies
// (11790); 10 the variables' columns (15750); 11 accepted and unused; 12 the
// means (15740); 13 the counts (10670); 14 the within sums of squares
// (15770); 15 the membership out.
void jix_imsl_mathstat_153(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Address), req(Arg::Value),   req(Arg::Value),   req(Arg::Value),
                                  req(Arg::Address), req(Arg::Value),   opt(Arg::Address), opt(Arg::Address),
                                  opt(Arg::Address), opt(Arg::Flag),    opt(Arg::Address), opt(Arg::Address),
                                  opt(Arg::Address), req(Arg::Address)};
  Frame f("K_MEANS", argc, argv, specs, 14);
  CallList list;
  list.integer(f.value(4)).integer(f.value(5)).add(f.pointer(2)).integer(f.value(7)).add(f.pointer(6));
  list.options();
  list.option(15470).integer(f.value(3));
  list.option(14280).add(f.pointer(15));
  if (f.given(8)) list.option(15400).add(f.pointer(8));
  if (f.given(9)) list.option(11790).add(f.pointer(9));
  if (f.given(10)) list.option(15750).add(f.pointer(10));
  if (f.given(12)) list.option(15740).add(f.pointer(12));
  if (f.given(13)) list.option(10670).add(f.pointer(13));
  if (f.given(14)) list.option(15770).add(f.pointer(14));
  JIX_ImslCallArgs(f.single() ? imsls_20114 : imsls_20115, list.list());
  f.check(S);
}

// DISCR_ANALYSIS: 2 the data; 3 their column count (15470); 4 variables; 5
// rows; 6 groups; 8 three 64-bit integers around 7 (20443); 9 the method
// (13170); 10, 11 switches 20460, 20444; 12-23 the options of the export
// (priors in and out, counts, means, covariances, coefficients,
// classification, probabilities, table, distances, statistics, missing).
void jix_imsl_mathstat_281(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Address),         req(Arg::Value),   req(Arg::Value),
                                  req(Arg::Value),           req(Arg::Value),   companion(Arg::Address, 8),
                                  opt(Arg::Address),         opt(Arg::Value),   opt(Arg::Flag),
                                  opt(Arg::Flag),            opt(Arg::Address), opt(Arg::Address),
                                  opt(Arg::Address),         opt(Arg::Address), opt(Arg::Address),
                                  opt(Arg::Address),         opt(Arg::Address), opt(Arg::Address),
                                  opt(Arg::Address),         opt(Arg::Address), opt(Arg::Address),
                                  opt(Arg::Address)};
  static const struct {
    int arg;
    int64_t code;
  } kPointerOptions[] = {{12, 20445}, {13, 20447}, {14, 12100}, {15, 13130}, {16, 20300}, {17, 20449},
                         {18, 20451}, {19, 20453}, {20, 20459}, {21, 20455}, {22, 20457}, {23, 20400}};
  Frame f("DISCR_ANALYSIS", argc, argv, specs, 22);
  // argument 8 is read as three 64-bit words: a narrower or shorter
  // variable would be read past its end
  if (f.given(8) && (!is_8_byte_integer(f.arg(8).type) || f.arg(8).count < 3))
    f.refuse("argument 8 must hold three 64-bit integers");
  CallList list;
  list.integer(f.value(5)).integer(f.value(4)).add(f.pointer(2)).integer(f.value(6));
  list.options();
  list.option(15470).integer(f.value(3));
  if (f.given(8)) {
    int64_t e[3];
    std::memcpy(e, f.arg(8).data, sizeof e);
    list.option(20443).integer(e[0]).add(f.pointer(7)).integer(e[1]).integer(e[2]);
  }
  if (f.given(9)) list.option(13170).integer(f.value(9));
  if (f.given(10)) list.option(20460);
  if (f.given(11)) list.option(20444);
  for (const auto &o : kPointerOptions)
    if (f.given(o.arg)) list.option(o.code).add(f.pointer(o.arg));
  JIX_ImslCallArgs(f.single() ? imsls_20036 : imsls_20037, list.list());
  f.check(S);
}

// PRINC_COMP: 2 the matrix; 3 its order; 4, 5 switches 15820 and 11030; 6
// the eigenvectors (15780); 7 the cumulative proportions (15790); 8 the
// correlations of components and variables (15800); 9 with 10 the degrees
// of freedom and the standard errors (15810); 11 the eigenvalues out.
void jix_imsl_mathstat_175(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Address), req(Arg::Value),   opt(Arg::Flag),    opt(Arg::Flag),
                                  opt(Arg::Address), opt(Arg::Address), opt(Arg::Address), opt(Arg::Value),
                                  companion(Arg::Address, 9), req(Arg::Address)};
  Frame f("PRINC_COMP", argc, argv, specs, 10);
  CallList list;
  list.integer(f.value(3)).add(f.pointer(2));
  list.options();
  list.option(14280).add(f.pointer(11));
  if (f.given(4)) list.option(15820);
  if (f.given(5)) list.option(11030);
  if (f.given(6)) list.option(15780).add(f.pointer(6));
  if (f.given(7)) list.option(15790).add(f.pointer(7));
  if (f.given(8)) list.option(15800).add(f.pointer(8));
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
  if (f.given(5)) list.option(12900).integer(f.value(5));
  if (f.given(6)) list.option(13890);
  if (f.given(7)) list.option(13880);
  if (f.given(8)) list.option(15240);
  if (f.given(10)) list.option(12280);
  if (f.given(9)) list.option(11940).integer(f.value(9));
  if (f.given(11)) {
    double raw;
    std::memcpy(&raw, f.arg(11).data, sizeof raw);
    list.option(10070).add(jixnum_dbl(raw));
  }
  if (f.given(12)) list.option(15210).add(f.pointer(12));
  if (f.given(13)) list.option(12970).integer(f.value(13));
  if (f.given(14)) list.option(13080).integer(f.value(14));
  if (f.given(15)) list.option(20015).add(f.pointer(15));
  if (f.given(16)) list.option(20016).add(f.pointer(16));
  if (f.given(17)) list.option(15220).add(f.pointer(17));
  if (f.given(18)) list.option(11310).add(f.pointer(18));
  if (f.given(19)) {
    list.option(10510).add(jixnum_ptr(&cell_int, JIXNUM_T_LONG64, 1));
    if (single) list.add(jixnum_ptr(&cell_f[0], type, 1)).add(jixnum_ptr(&cell_f[1], type, 1));
    else list.add(jixnum_ptr(&cell_d[0], type, 1)).add(jixnum_ptr(&cell_d[1], type, 1));
  }
  if (f.given(20)) list.option(15080).add(f.pointer(20));
  if (f.given(21)) list.option(13430).add(f.pointer(21));
  if (f.given(22)) list.option(11860).add(f.pointer(22));
  if (f.given(23)) list.option(12690).add(f.pointer(23));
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
