// Built-in routines of constrained minimisation and ODE integration: one row per routine, functions and procedures
// apart, in any order (the trees sort them by name).
//
// Row: {code, name, minimum arguments, maximum arguments, flags, null}.
#include "runtime/sysrtn.hpp"

namespace jix {

RoutineTable optim_routine_table() { return {}; }

}  // namespace jix
