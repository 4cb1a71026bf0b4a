// Map set-ups of the tests.
#pragma once

#include "geometry/maps.hpp"

namespace jixtest {

// The cylindrical equidistant map of the unit sphere: u and v are the
// longitude and latitude in radians, and points are taken back to the
// sphere exactly.
inline JIX_MAP lonlat_map() {
  JIX_MAP m{};
  m.projection = 8;
  m.simple = 1;
  m.a = 1;
  m.coso = 1;
  m.cosr = 1;
  return m;
}

}  // namespace jixtest
