// Built-in routines of TRIGRID (geometry/gridding/grid.cpp): one row per routine, functions and procedures
// apart, in any order (the trees sort them by name).
//
// Row: {code, name, minimum arguments, maximum arguments, flags, null}.
#include "jix_export.h"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

JIX_SYSFUN_DEF2 g_functions[] = {
    {rtn_code(JIX_grid), const_cast<char *>("TRIGRID"), 3, 6, kRtnKeywords, nullptr},
};

}  // namespace

RoutineTable trigrid_routine_table() { return {g_functions, {}}; }

}  // namespace jix
