// Built-in routines of the mesh routines (geometry/poly_clip.cpp): one row per routine, functions and procedures
// apart, in any order (the trees sort them by name).
//
// Row: {code, name, minimum arguments, maximum arguments, flags, null}.
#include "geometry/poly_clip.hpp"
#include "runtime/sysrtn.hpp"

namespace jix {
namespace {

JIX_SYSFUN_DEF2 g_procedures[] = {
    {rtn_code(pro_isosurface), const_cast<char *>("ISOSURFACE"), 4, 4, kRtnKeywords, nullptr},
};

}  // namespace

RoutineTable mesh_routine_table() { return {{}, g_procedures}; }

}  // namespace jix
