// Built-in routines of CONVOL and SMOOTH (image/convol.cpp, image/smooth.cpp): one row per routine, functions and procedures
// apart, in any order (the trees sort them by name).
//
// Row: {code, name, minimum arguments, maximum arguments, flags, null}.
#include "runtime/sysrtn.hpp"

namespace jix {

RoutineTable image_routine_table() { return {}; }

}  // namespace jix
