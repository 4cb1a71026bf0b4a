// Built-in routines of three-dimensional gridding (linalg/grid3.cpp) and the LSODE integrator (math/jix_ode.cpp):
// one row per routine, functions and procedures apart, in any order (the trees sort them by name).
//
// Row: {code, name, minimum arguments, maximum arguments, flags, null}.
#include "geometry/gridding/grid3.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

JIX_SYSFUN_DEF2 g_functions[] = {
    {rtn_code(fn_grid3), const_cast<char *>("GRID3"), 4, 7, kRtnKeywords, nullptr},
};

}  // namespace

RoutineTable gridding_routine_table() { return {g_functions, {}}; }

}  // namespace jix
