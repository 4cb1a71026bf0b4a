// Built-in routines of the map state and projections (geometry/maps.cpp, geometry/maps_gctp.cpp): one row per routine, functions and procedures
// apart, in any order (the trees sort them by name).
//
// Row: {code, name, minimum arguments, maximum arguments, flags, null}.
#include "runtime/sysrtn.hpp"

namespace jix {

RoutineTable map_routine_table() { return {}; }

}  // namespace jix
