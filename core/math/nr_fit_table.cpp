// Built-in routines of least-squares fitting and the periodogram: one row per routine, functions and procedures
// apart, in any order (the trees sort them by name).
//
// Row: {code, name, minimum arguments, maximum arguments, flags, null}.
#include "runtime/sysrtn.hpp"

namespace jix {

RoutineTable fitting_routine_table() { return {}; }

}  // namespace jix
