// Splines and scattered interpolation: SCAT2DINTERP interpolates scattered
// data in the plane and evaluates the interpolant on a rectangular grid.
// Nothing here calls back into user code.
#include "../frame/imsl_frame.hpp"
#include "imsl_routines.inc"

using imsl::Arg;
using imsl::ArgSpec;
using imsl::CallList;
using imsl::Frame;
using imsl::req;

namespace {

constexpr int M = JIX_IMSL_LIB_MATH;

}  // namespace

// SCAT2DINTERP: 2 the points (x, y pairs), 3 the values, 4 and 5 the
// output grid's x and y, 6 the number of points, 7 and 8 the grid's sizes,
// 9 the pre-made surface. Every argument is required.
void jix_imsl_mathstat_185(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {req(Arg::Address), req(Arg::Address), req(Arg::Address), req(Arg::Address),
                                  req(Arg::Value),   req(Arg::Value),   req(Arg::Value),   req(Arg::Address)};
  Frame f("SCAT2DINTERP", argc, argv, specs, 8);
  CallList list;
  list.integer(f.value(6)).add(f.pointer(2)).add(f.pointer(3)).integer(f.value(7)).integer(f.value(8));
  list.add(f.pointer(4)).add(f.pointer(5));
  list.options();
  list.option(10260).add(f.pointer(9));
  JIX_ImslCallArgs(f.single() ? imsl_20078 : imsl_20079, list.list());
  f.check(M);
}
