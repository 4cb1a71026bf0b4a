// Constrained optimisation: QUADPROG and LINPROG pass their arrays to the
// library's quadratic- and linear-programming exports; no user function is
// called back.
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

}  // namespace

// QUADPROG: 2 A, 3 b, 4 g, 5 H; 6 the number of constraints, 7 of
// variables, 11 of equalities; 8 the number of active constraints out
// (10125), 9 the multipliers out (10126), 10 the objective value out
// (10131); 12 the solution out.
void jix_imsl_mathstat_178(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Address), req(Arg::Address), req(Arg::Address), req(Arg::Address),
                                  req(Arg::Value),   req(Arg::Value),   opt(Arg::Address), opt(Arg::Address),
                                  opt(Arg::Address), req(Arg::Value),   req(Arg::Address)};
  Frame f("QUADPROG", argc, argv, specs, 11);
  CallList list;
  list.integer(f.value(6)).integer(f.value(7)).integer(f.value(11));
  list.add(f.pointer(2)).add(f.pointer(3)).add(f.pointer(4)).add(f.pointer(5));
  list.options();
  list.option(10260).add(f.pointer(12));
  if (f.given(10)) list.option(10131).add(f.pointer(10));
  if (f.given(9)) list.option(10126).add(f.pointer(9));
  if (f.given(8)) list.option(10125).add(f.pointer(8));
  JIX_ImslCallArgs(f.single() ? imsl_20154 : imsl_20155, list.list());
  f.check(M);
}

// LINPROG: 2 A, 3 b, 4 c; 5 the number of constraints, 6 of variables; 7
// the upper limits of range rows (10121), 8 the dual solution out (10126),
// 9 the row types (10122), 10 the iteration limit (10113), 11 the objective
// value out (10125), 12 and 13 the lower and upper bounds of x (10123,
// 10124); 14 the solution out.
void jix_imsl_mathstat_154(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Address), req(Arg::Address), req(Arg::Address), req(Arg::Value),
                                  req(Arg::Value),   opt(Arg::Address), opt(Arg::Address), opt(Arg::Address),
                                  opt(Arg::Value),   opt(Arg::Address), opt(Arg::Address), opt(Arg::Address),
                                  req(Arg::Address)};
  Frame f("LINPROG", argc, argv, specs, 13);
  CallList list;
  list.integer(f.value(5)).integer(f.value(6));
  list.add(f.pointer(2)).add(f.pointer(3)).add(f.pointer(4));
  list.options();
  list.option(10260).add(f.pointer(14));
  if (f.given(10)) list.option(10113).integer(f.value(10));
  if (f.given(7)) list.option(10121).add(f.pointer(7));
  if (f.given(9)) list.option(10122).add(f.pointer(9));
  if (f.given(12)) list.option(10123).add(f.pointer(12));
  if (f.given(13)) list.option(10124).add(f.pointer(13));
  if (f.given(8)) list.option(10126).add(f.pointer(8));
  if (f.given(11)) list.option(10125).add(f.pointer(11));
  JIX_ImslCallArgs(f.single() ? imsl_20152 : imsl_20153, list.list());
  f.check(M);
}
