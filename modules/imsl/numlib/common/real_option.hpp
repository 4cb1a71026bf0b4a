// Reading real-typed option values: the type code of a real precision and
// the array behind the option at the cursor.
#pragma once

#include <type_traits>

#include "numlib_common.hpp"

namespace jixnum {

template <class R> constexpr int32_t real_code() {
  return std::is_same_v<R, float> ? JIXNUM_T_FLOAT : JIXNUM_T_DOUBLE;
}

// An R-typed array of the option at the cursor, the cursor moved past it.
template <class R> R *option_array(Args &a, int64_t need, const char *what, int32_t type = real_code<R>()) {
  R *p = static_cast<R *>(a.array(a.cursor(), type, need, what));
  a.skip(1);
  return p;
}

}  // namespace jixnum
