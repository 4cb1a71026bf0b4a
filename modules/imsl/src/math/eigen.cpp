// Eigensystems: EIG (general or, with argument 4, symmetric / Hermitian),
// GENEIG (the generalised problem A x = lambda B x) and EIGSYMGEN (A
// symmetric, B positive definite).
//
// Each procedure only builds the export's list; the library writes the
// eigenvalues and eigenvectors straight into the pre-made outputs. No user
// function is called back.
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

constexpr int M = JIX_IMSL_LIB_MATH;

// The row of a four-precision table for code 4, 5, 6 or 9; -1 for any other
// code (no call, the check still runs).
int code_row(int code) {
  switch (code) {
    case 4: return 0;
    case 5: return 1;
    case 6: return 2;
    case 9: return 3;
    default: return -1;
  }
}

// EIG's table: by row, without and with argument 4.
const jixnum_export kEig[4][2] = {
    {imsl_20026, imsl_20024},
    {imsl_20027, imsl_20025},
    {imsl_20028, imsl_20030},
    {imsl_20029, imsl_20031},
};

const jixnum_export kGeneig[4] = {imsl_20449, imsl_20450, imsl_20429, imsl_20430};

}  // namespace

// EIG: 2 A; 3 n; 4 symmetric / Hermitian (presence only); 5 interval of
// the eigenvalues wanted, with 6 the number found out (6 must be defined
// whenever 5 is); 7 number computed out; 8 eigenvectors out; 9 eigenvalues
// out.
void jix_imsl_mathstat_133(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {
      req(Arg::Address),          req(Arg::Value),   opt(Arg::Flag),    opt(Arg::Address),
      companion(Arg::Address, 5), opt(Arg::Address), opt(Arg::Address), req(Arg::Address)};
  Frame f("EIG", argc, argv, specs, 8);
  CallList list;
  list.integer(f.value(3)).add(f.pointer(2));
  list.options();
  list.option(10260).add(f.pointer(9));
  if (f.given(8)) list.option(10095).add(f.pointer(8));
  if (f.given(5)) list.option(11008).add(f.pointer(5)).add(f.pointer(6));
  if (f.given(7)) list.option(10259).add(f.pointer(7));
  const int row = code_row(f.precision());
  if (row >= 0) JIX_ImslCallArgs(kEig[row][f.given(4) ? 1 : 0], list.list());
  f.check(M);
}

// GENEIG: 2 A; 3 B; 4 n; 5 alpha out; 6 beta out; 7 eigenvectors out.
void jix_imsl_mathstat_222(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Address), req(Arg::Address), req(Arg::Value),
                                  req(Arg::Address), req(Arg::Address), opt(Arg::Address)};
  Frame f("GENEIG", argc, argv, specs, 6);
  CallList list;
  list.integer(f.value(4)).add(f.pointer(2)).add(f.pointer(3)).add(f.pointer(5)).add(f.pointer(6));
  list.options();
  if (f.given(7)) list.option(10095).add(f.pointer(7));
  const int row = code_row(f.precision());
  if (row >= 0) JIX_ImslCallArgs(kGeneig[row], list.list());
  f.check(M);
}

// EIGSYMGEN: 2 A; 3 B; 4 n; 5 eigenvectors out; 6 eigenvalues out.
// Double for code 5, single for every other code.
void jix_imsl_mathstat_134(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Address), req(Arg::Address), req(Arg::Value), opt(Arg::Address),
                                  req(Arg::Address)};
  Frame f("EIGSYMGEN", argc, argv, specs, 5);
  CallList list;
  list.integer(f.value(4)).add(f.pointer(2)).add(f.pointer(3));
  list.options();
  list.option(10260).add(f.pointer(6));
  if (f.given(5)) list.option(10095).add(f.pointer(5));
  JIX_ImslCallArgs(f.single() ? imsl_20034 : imsl_20035, list.list());
  f.check(M);
}
