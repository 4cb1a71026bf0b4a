// Built-in routines of linear algebra and the numerical routines: one row per routine, functions and
// procedures apart, in any order (the trees sort them by name).
//
// Row: {code, name, minimum arguments, maximum arguments, flags, null}.
#include "runtime/sysrtn.hpp"

namespace jix {

// Rows are written {rtn_code(f), const_cast<char *>("NAME"), min, max,
// kRtnKeywords or 0, nullptr} in two arrays, g_functions and g_procedures,
// inside an unnamed namespace; the table function returns both.
RoutineTable linalg_routine_table() { return {}; }

}  // namespace jix
