// Built-in routines of gridding and spherical triangulation: one row per routine, functions and procedures
// apart, in any order (the trees sort them by name).
//
// Row: {code, name, minimum arguments, maximum arguments, flags, null}.
#include "runtime/sysrtn.hpp"

namespace jix {

RoutineTable gridding_routine_table() { return {}; }

}  // namespace jix
