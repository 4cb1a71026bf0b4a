// Basic descriptive statistics: SIMPLESTAT, FREQTABLE (one-way and
// two-way), RANKS and SORTDATA. None calls back into user code; each only
// builds the export's list from its positional arguments, and the library
// writes its results into the caller's variables.
#include "../frame/imsl_frame.hpp"
#include "imsl_routines.inc"
#include "stat_call.hpp"

using namespace imsl::stat_procedure;

namespace {}  // namespace

// SIMPLESTAT: 2 data; 3 nobs; 4 nvar; 5, 6 confidence levels (always); 7
// switch 18011; 8 (11790); 9 switch 13160; 10 switch 13150; 11 (15400); 12
// the statistics out (always).
void jix_imsl_mathstat_187(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Address), req(Arg::Value),   req(Arg::Value),   req(Arg::Address),
                                  req(Arg::Address), opt(Arg::Flag),    opt(Arg::Address), opt(Arg::Flag),
                                  opt(Arg::Flag),    opt(Arg::Address), req(Arg::Address)};
  Frame f("SIMPLESTAT", argc, argv, specs, 11);
  CallList list;
  list.integer(f.value(3)).integer(f.value(4)).add(f.pointer(2));
  list.options();
  list.option(14280).add(f.pointer(12));
  list.option(10890).add(f.pointer(5));
  list.option(10920).add(f.pointer(6));
  imsl::add_given(
      f, list,
      {{11, 15400}, {8, 11790}, {7, 18011, Pass::Switch}, {10, 13150, Pass::Switch}, {9, 13160, Pass::Switch}});
  JIX_ImslCallArgs(f.single() ? imsls_20206 : imsls_20207, list.list());
  f.check(S);
}

// FREQTABLE: 2 x; 3 nobs (also the element index n of 7 and 8 in the
// two-way form); 4 y (given: the two-way form); 5 ny; 6 the number of
// classes (first word); 7 (10630); 8 (11090); 9 with its companion 10: the
// bounds (12620 one-way, 20954 two-way); 11 the table out.
void jix_imsl_mathstat_144(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Address), req(Arg::Value),   opt(Arg::Address),
                                  opt(Arg::Value),   req(Arg::Value),   opt(Arg::Address),
                                  opt(Arg::Address), opt(Arg::Address), imsl::companion(Arg::Address, 9),
                                  req(Arg::Address)};
  Frame f("FREQTABLE", argc, argv, specs, 10);
  CallList list;
  if (!f.given(4)) {
    list.integer(f.value(6)).add(f.pointer(2)).integer(f.value(3));
    list.options();
    list.option(14280).add(f.pointer(11));
    if (f.given(9)) {
      // the bounds alone: the class marks and cut points are not passed
      list.option(12620).add(jixnum_dbl(f.real(9))).add(jixnum_dbl(f.real(10)));
    } else {
      if (f.given(8)) list.option(11090).add(f.pointer(8));
      if (f.given(7)) list.option(10630).add(f.pointer(7));
    }
    JIX_ImslCall(f.single() ? imsls_20078 : imsls_20079, list.list());
  } else {
    const int64_t n = f.value(3);
    list.integer(f.value(6)).add(f.pointer(2)).add(f.pointer(4)).integer(n).integer(f.value(5));
    list.options();
    list.option(14280).add(f.pointer(11));
    if (f.given(9))
      list.option(20954).add(f.pointer(9, 0)).add(f.pointer(10, 0)).add(f.pointer(9, 1)).add(f.pointer(10, 1));
    if (f.given(8)) list.option(11090).add(f.pointer(8, 0)).add(f.pointer(8, n - 1));
    if (f.given(7)) list.option(10630).add(f.pointer(7, 0)).add(f.pointer(7, n));
    JIX_ImslCall(f.single() ? imsls_20370 : imsls_20371, list.list());
  }
  f.check(S);
}

// RANKS: 2 data; 3 nobs; 4-13 switches by value; 14 the fuzz (11880); 15
// the ranks out.
void jix_imsl_mathstat_183(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Address), req(Arg::Value),  req(Arg::Value), req(Arg::Value),
                                  req(Arg::Value),   req(Arg::Value),  req(Arg::Value), req(Arg::Value),
                                  req(Arg::Value),   req(Arg::Value),  req(Arg::Value), req(Arg::Value),
                                  req(Arg::Address), req(Arg::Address)};
  static const int64_t codes[10] = {10160, 10260, 11560, 12190, 12860, 14080, 14120, 14390, 15100, 15300};
  Frame f("RANKS", argc, argv, specs, 14);
  CallList list;
  list.integer(f.value(3)).add(f.pointer(2));
  list.options();
  list.option(14280).add(f.pointer(15));
  list.option(11880).add(f.pointer(14));
  for (int k = 0; k < 10; ++k)
    if (f.value(4 + k) != 0) list.option(codes[k]);
  JIX_ImslCallArgs(f.single() ? imsls_20204 : imsls_20205, list.list());
  f.check(S);
}

// SORTDATA: 2 data; 3 nkey; 4 nobs; 5 ncol; 6, 7 switches; 8 (11790); 9
// (12310); 10 with 11, 12 (12810); 13 (13760); 14 with 15, 16 (14960); 17
// with 18 (13510).
void jix_imsl_mathstat_188(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Address),
                                  req(Arg::Value),
                                  req(Arg::Value),
                                  req(Arg::Value),
                                  opt(Arg::Flag),
                                  opt(Arg::Flag),
                                  opt(Arg::Address),
                                  opt(Arg::Address),
                                  opt(Arg::Address),
                                  imsl::companion(Arg::Address, 10),
                                  imsl::companion(Arg::Address, 10),
                                  opt(Arg::Address),
                                  opt(Arg::Address),
                                  imsl::companion(Arg::Address, 14),
                                  imsl::companion(Arg::Address, 14),
                                  opt(Arg::Address),
                                  imsl::companion(Arg::Address, 17)};
  Frame f("SORTDATA", argc, argv, specs, 17);
  CallList list;
  list.integer(f.value(4)).integer(f.value(5)).add(f.pointer(2)).integer(f.value(3));
  list.options();
  imsl::add_given(f, list,
                  {{6, 10120, Pass::Switch}, {7, 11180, Pass::Switch}, {9, 12310}, {8, 11790}, {13, 13760}});
  if (f.given(17)) list.option(13510).add(f.pointer(18)).add(f.pointer(17));
  if (f.given(14)) list.option(14960).add(f.pointer(15)).add(f.pointer(16)).add(f.pointer(14));
  if (f.given(10)) list.option(12810).add(f.pointer(11)).add(f.pointer(10)).add(f.pointer(12));
  JIX_ImslCallArgs(f.single() ? imsls_20080 : imsls_20081, list.list());
  f.check(S);
}
