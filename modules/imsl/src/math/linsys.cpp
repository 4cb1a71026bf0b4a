// Dense linear systems, factoring, inversion and matrix norms: LINLSQ,
// QRSOL, QRFAC, SVDCOMP, the LU / Cholesky / semidefinite Cholesky factor
// and solve procedures (method chosen by an argument), INV and the three
// MATRIX_NORM procedures (general, band, coordinate storage).
//
// Each procedure only builds the export's list from its positional
// arguments; the library reads its inputs and writes its outputs in place.
// A word written "0" in a list (a right-hand side or an argument not given)
// is a null address word.
#include "../frame/imsl_frame.hpp"
#include "imsl_routines.inc"

using imsl::Arg;
using imsl::ArgSpec;
using imsl::CallList;
using imsl::Frame;
using imsl::opt;
using imsl::req;

namespace {

constexpr int M = JIX_IMSL_LIB_MATH;

jixnum_word null_address() { return jixnum_ptr(nullptr, JIXNUM_T_UNDEF, 0); }

// The export of a four-precision procedure for code 4, 5, 6 or 9; null for
// any other code (no call, the check still runs).
jixnum_export by_code(int code, jixnum_export c4, jixnum_export c5, jixnum_export c6, jixnum_export c9) {
  switch (code) {
    case 4: return c4;
    case 5: return c5;
    case 6: return c6;
    case 9: return c9;
    default: return nullptr;
  }
}

// One row of the factor / solve method table.
struct Method {
  const char *factor_name;
  const char *solve_name;
  jixnum_export c4, c5, c6, c9;  // c6, c9 null: no complex form
};

const Method kMethods[3] = {
    {"LUFAC", "LUSOL", imsl_20000, imsl_20001, imsl_20010, imsl_20011},
    {"CHFAC", "CHSOL", imsl_20002, imsl_20003, imsl_20004, imsl_20005},
    {"CHNNDFAC", "CHNNDSOL", imsl_20008, imsl_20009, nullptr, nullptr},
};

// The row of method index m. An index outside 0-2, or the semidefinite
// method with a complex code, has no export: refused before any call.
const Method &method_row(Frame &f, int64_t m) {
  if (m < 0 || m > 2) f.refuse("method must be 0, 1 or 2");
  const int p = f.precision();
  if (m == 2 && (p == 6 || p == 9)) f.refuse("method 2 has no complex form");
  return kMethods[m];
}

// Calls fn (when there is one) through the argument-list entry, then checks
// the math library.
void call_and_check(Frame &f, jixnum_export fn, CallList &list) {
  if (fn) JIX_ImslCallArgs(fn, list.list());
  f.check(M);
}

// A matrix norm: the value goes into argument result in the routine's
// precision.
void norm_call(Frame &f, CallList &list, jixnum_export single_fn, jixnum_export double_fn, int result) {
  const jixnum_value v = JIX_ImslCall(f.single() ? single_fn : double_fn, list.list());
  f.store_real(result, v);
  f.check(M);
}

}  // namespace

// LINLSQ: 2 m (rows of A), 3 n, 4 constraint rows; 5 b; 6 A; 7 C; 8 bl;
// 9 bu; 10 xlb; 11 xub; 12, 13 tolerances; 14 constraint types; 15
// residual out; 16 iteration limit; 17 solution out. All required.
void jix_imsl_mathstat_221(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Value),   req(Arg::Value),   req(Arg::Value),   req(Arg::Address),
                                  req(Arg::Address), req(Arg::Address), req(Arg::Address), req(Arg::Address),
                                  req(Arg::Address), req(Arg::Address), req(Arg::Real),    req(Arg::Real),
                                  req(Arg::Address), req(Arg::Address), req(Arg::Value),   req(Arg::Address)};
  Frame f("LINLSQ", argc, argv, specs, 16);
  CallList list;
  list.integer(f.value(2)).integer(f.value(3)).integer(f.value(4));
  for (int k : {6, 5, 7, 8, 9, 14, 10, 11}) list.add(f.pointer(k));
  list.options();
  list.option(10260).add(f.pointer(17));
  list.option(10173).add(f.pointer(15));
  list.option(10110).add(jixnum_dbl(f.real(13)));
  list.option(10290).add(jixnum_dbl(f.real(12)));
  list.option(10305).integer(f.value(16));
  JIX_ImslCall(f.single() ? imsl_20475 : imsl_20476, list.list());
  f.check(M);
}

// QRSOL: 2 b; 3 A (optional: 0 in its place); 4 m; 5 n; 6 auxiliary, 7
// pivots, 8 factor (a given factor: 10007 10151); 9 Q out; 10 residual
// out; 11 R out (9 and 11 are the pair of 11002); 12 solution out.
void jix_imsl_mathstat_177(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Address),
                                  opt(Arg::Address),
                                  req(Arg::Value),
                                  req(Arg::Value),
                                  imsl::companion(Arg::Address, 8),
                                  imsl::companion(Arg::Address, 8),
                                  opt(Arg::Address),
                                  req(Arg::Address),
                                  opt(Arg::Address),
                                  req(Arg::Address),
                                  req(Arg::Address)};
  Frame f("QRSOL", argc, argv, specs, 11);
  CallList list;
  list.integer(f.value(4)).integer(f.value(5));
  list.add(f.given(3) ? f.pointer(3) : null_address()).add(f.pointer(2));
  list.options();
  list.option(10260).add(f.pointer(12));
  list.option(11002).add(f.pointer(9)).add(f.pointer(11));
  if (f.given(8))
    list.option(10007).option(10151).add(f.pointer(7)).add(f.pointer(8)).option(10171).add(f.pointer(6));
  if (f.given(10)) list.option(10173).add(f.pointer(10));
  call_and_check(f, f.single() ? imsl_20012 : imsl_20013, list);
}

// QRFAC: 2 A; 3 m; 4 n; 5 auxiliary out; 6 pivots; 7 factor out; 8
// pivoting switch (optional); 9 Q out; 10 R out.
void jix_imsl_mathstat_176(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Address), req(Arg::Value),   req(Arg::Value),
                                  req(Arg::Address), req(Arg::Address), req(Arg::Address),
                                  opt(Arg::Address), req(Arg::Address), req(Arg::Address)};
  Frame f("QRFAC", argc, argv, specs, 9);
  CallList list;
  list.integer(f.value(3)).integer(f.value(4)).add(f.pointer(2)).add(null_address());
  list.options();
  list.option(10006).option(10151).add(f.pointer(6)).add(f.pointer(7));
  list.option(11002).add(f.pointer(9)).add(f.pointer(10));
  list.option(10171).add(f.pointer(5));
  if (f.given(8)) list.option(10178).add(f.pointer(8));
  call_and_check(f, f.single() ? imsl_20012 : imsl_20013, list);
}

// SVDCOMP: 2 A; 3 m; 4 n; 5 inverse out (optional); 6 U out; 7 V out; 8
// absolute and 9 relative rank tolerances (optional); 10 singular values
// out.
void jix_imsl_mathstat_193(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Address), req(Arg::Value),   req(Arg::Value),
                                  opt(Arg::Address), req(Arg::Address), req(Arg::Address),
                                  opt(Arg::Address), opt(Arg::Address), req(Arg::Address)};
  Frame f("SVDCOMP", argc, argv, specs, 9);
  CallList list;
  list.integer(f.value(3)).integer(f.value(4)).add(f.pointer(2));
  list.options();
  list.option(10260).add(f.pointer(10));
  list.option(11001).add(f.pointer(6)).add(f.pointer(7));
  if (f.given(8)) list.option(10200).add(f.pointer(8));
  if (f.given(9)) list.option(10203).add(f.pointer(9));
  if (f.given(5)) list.option(10153).add(f.pointer(5));
  call_and_check(f, by_code(f.precision(), imsl_20018, imsl_20019, imsl_20020, imsl_20021), list);
}

// The factor procedure: 2 A; 3 factor out; 4 n; 5 pivots out (method 0
// only); 6 transposed (flag); 7 inverse out; 8 condition out; 9 explicit
// factor out; 10 method index.
void jix_imsl_mathstat_157(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Address), req(Arg::Address), req(Arg::Value),
                                  opt(Arg::Address), opt(Arg::Flag),    opt(Arg::Address),
                                  opt(Arg::Address), opt(Arg::Address), req(Arg::Value)};
  Frame f(Frame::EnterLater{"LUFAC"}, argc, argv, specs, 9);
  const int64_t m = f.value(10);
  const Method &row = method_row(f, m);
  if (m == 0 && !f.given(5)) f.refuse("argument 5 must be defined");
  f.enter(row.factor_name);
  CallList list;
  list.integer(f.value(4)).add(f.pointer(2)).add(null_address());
  list.options();
  list.option(10006).option(10151);
  if (m == 0) list.add(f.pointer(5));
  list.add(f.pointer(3));
  if (f.given(8)) list.option(10270).add(f.pointer(8));
  if (f.given(6)) list.option(10001);
  if (f.given(7)) list.option(10153).add(f.pointer(7));
  if (f.given(9)) list.option(11003).add(f.pointer(9));
  call_and_check(f, by_code(f.precision(), row.c4, row.c5, row.c6, row.c9), list);
}

// The solve procedure: 2 b; 3 A (optional: 0 in its place); 4 n; 5
// transposed (flag); 6 pivots (method 0, with 7); 7 factor (a given
// factor: 10007 10151); 8 inverse out; 9, 10 condition outputs; 11 method
// index; 12 solution out.
void jix_imsl_mathstat_158(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Address), opt(Arg::Address), req(Arg::Value),   opt(Arg::Flag),
                                  opt(Arg::Address), opt(Arg::Address), opt(Arg::Address), opt(Arg::Address),
                                  opt(Arg::Address), req(Arg::Value),   req(Arg::Address)};
  Frame f(Frame::EnterLater{"LUSOL"}, argc, argv, specs, 11);
  const int64_t m = f.value(11);
  const Method &row = method_row(f, m);
  if (m == 0 && f.given(7) && !f.given(6)) f.refuse("argument 6 must be defined");
  f.enter(row.solve_name);
  CallList list;
  list.integer(f.value(4)).add(f.given(3) ? f.pointer(3) : null_address()).add(f.pointer(2));
  list.options();
  list.option(10260).add(f.pointer(12));
  if (f.given(9)) list.option(10270).add(f.pointer(9));
  if (f.given(10)) list.option(10270).add(f.pointer(10));
  if (f.given(5)) list.option(10001);
  if (f.given(8)) list.option(10153).add(f.pointer(8));
  if (f.given(7)) {
    list.option(10007).option(10151);
    if (m == 0) list.add(f.pointer(6));
    list.add(f.pointer(7));
  }
  call_and_check(f, by_code(f.precision(), row.c4, row.c5, row.c6, row.c9), list);
}

// INV: 2 A; 3 n; 4 inverse out. The LU exports with "inverse only".
void jix_imsl_mathstat_152(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Address), req(Arg::Value), req(Arg::Address)};
  Frame f("INV", argc, argv, specs, 3);
  CallList list;
  list.integer(f.value(3)).add(f.pointer(2)).add(null_address());
  list.options();
  list.option(10155).option(10153).add(f.pointer(4));
  call_and_check(f, by_code(f.precision(), imsl_20000, imsl_20001, imsl_20010, imsl_20011), list);
}

// MATRIX_NORM of a general matrix: 2 m; 3 n; 4 A; 5 one-norm and 6
// infinity-norm switches (nonzero: set); 7 result.
void jix_imsl_mathstat_215(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Value), req(Arg::Value), req(Arg::Address),
                                  opt(Arg::Value), opt(Arg::Value), req(Arg::Address)};
  Frame f("MATRIX_NORM", argc, argv, specs, 6);
  CallList list;
  list.integer(f.value(2)).integer(f.value(3)).add(f.pointer(4));
  list.options();
  if (f.value(5) != 0) list.option(10323);
  if (f.value(6) != 0) list.option(10324);
  norm_call(f, list, imsl_20481, imsl_20482, 7);
}

// MATRIX_NORM of a band matrix or of one in coordinate storage: the two
// take the same arguments and switches and differ in the order the
// library wants n, the two integers and the elements in.
namespace {
void stored_norm(int argc, JIX_VPTR argv[], bool band, jixnum_export one, jixnum_export inf) {
  static const ArgSpec specs[] = {req(Arg::Value), req(Arg::Value), req(Arg::Value), req(Arg::Address),
                                  opt(Arg::Value), opt(Arg::Value), opt(Arg::Value), req(Arg::Address)};
  Frame f("MATRIX_NORM", argc, argv, specs, 8);
  CallList list;
  if (band)
    list.integer(f.value(2)).integer(f.value(3)).integer(f.value(4)).add(f.pointer(5));
  else
    list.integer(f.value(2)).add(f.pointer(5)).integer(f.value(3)).integer(f.value(4));
  list.options();
  if (f.value(8) != 0) list.option(11150);
  if (f.value(6) != 0) list.option(10323);
  if (f.value(7) != 0) list.option(10324);
  norm_call(f, list, one, inf, 9);
}
}  // namespace

// MATRIX_NORM of a band matrix: 2 n; 3 lower and 4 upper codiagonals; 5
// A in band storage; 6 one-norm and 7 infinity-norm switches; 8 symmetric
// storage switch; 9 result.
void jix_imsl_mathstat_216(int argc, JIX_VPTR argv[], char *) {
  stored_norm(argc, argv, true, imsl_20485, imsl_20486);
}

// MATRIX_NORM in coordinate storage: 2 n; 3, 4 the integers that follow
// the elements in the list; 5 the elements; 6, 7 switches as above; 8
// symmetric storage switch; 9 result.
void jix_imsl_mathstat_217(int argc, JIX_VPTR argv[], char *) {
  stored_norm(argc, argv, false, imsl_20483, imsl_20484);
}
