// Built-in routines of TRIANGULATE (geometry/gridding/triang.cpp): one row per routine, functions and procedures
// apart, in any order (the trees sort them by name).
//
// Row: {code, name, minimum arguments, maximum arguments, flags, null}.
#include "geometry/gridding/triang.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

JIX_SYSFUN_DEF2 g_procedures[] = {
    {rtn_code(pro_triangulate), const_cast<char *>("TRIANGULATE"), 2, 4, kRtnKeywords, nullptr},
};

}  // namespace

RoutineTable triangulation_routine_table() { return {{}, g_procedures}; }

}  // namespace jix
