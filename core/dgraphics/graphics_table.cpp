// Built-in routines of device selection, windows and the drawing routines (dgraphics/graphics.cpp, devtab.cpp): one row per routine, functions and procedures
// apart, in any order (the trees sort them by name).
//
// Row: {code, name, minimum arguments, maximum arguments, flags, null}.
#include "runtime/sysrtn.hpp"

namespace jix {

RoutineTable graphics_routine_table() { return {}; }

}  // namespace jix
