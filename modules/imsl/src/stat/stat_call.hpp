// What the statistics procedures share in building their calls: the names
// their files use, the checks of arguments read as reals or as 64-bit
// integers, and the group-column option read from a variable of three 64-bit
// integers.
#pragma once

#include <cstring>
#include <string>

#include "../frame/imsl_frame.hpp"

namespace imsl {

// Refuses argument k unless it holds n reals of the routine's precision.
inline void require_reals(Frame &f, int k, int64_t n) {
  f.require_type(k, f.single() ? JIX_TYP_FLOAT : JIX_TYP_DOUBLE);
  f.require_elements(k, n);
}

// Refuses argument k unless it holds three 64-bit integers: they are read
// as such, so a narrower or shorter variable would be read past its end.
inline void require_three_int64(Frame &f, int k) {
  const ArgData &a = f.arg(k);
  if ((a.type != JIX_TYP_LONG64 && a.type != JIX_TYP_ULONG64) || a.count < 3) {
    std::string text = "argument ";
    text += std::to_string(k);
    text += " must hold three 64-bit integers";
    f.refuse(text);
  }
}

// The group-column option 20443: element 0 of argument `cols` (the group
// column), the address of argument `index`, elements 1 and 2 (the frequency
// and weight columns).
inline void group_columns(Frame &f, CallList &list, int cols, int index) {
  require_three_int64(f, cols);
  int64_t c[3];
  std::memcpy(c, f.arg(cols).data, sizeof c);
  list.option(20443).integer(c[0]).add(f.pointer(index)).integer(c[1]).integer(c[2]);
}

// The names the statistics procedure files share: the argument table of the
// frame, the call list, the table of optional arguments, and the library
// whose errors their checks raise.
namespace stat_procedure {
using imsl::Arg;
using imsl::ArgSpec;
using imsl::CallList;
using imsl::companion;
using imsl::Frame;
using imsl::opt;
using imsl::Pass;
using imsl::req;
constexpr int S = JIX_IMSL_LIB_STAT;
}  // namespace stat_procedure

}  // namespace imsl
