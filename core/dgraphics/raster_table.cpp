// Built-in routines of scan conversion (dgraphics/polyfill.cpp): one row per routine, functions and procedures
// apart, in any order (the trees sort them by name).
//
// Row: {code, name, minimum arguments, maximum arguments, flags, null}.
#include "runtime/sysrtn.hpp"

namespace jix {

RoutineTable raster_routine_table() { return {}; }

}  // namespace jix
