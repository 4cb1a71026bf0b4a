// Built-in routines of light-source shading (dgraphics/surface/polyshad.cpp) and of
// volume projection (dgraphics/surface/voxels.cpp): one row per routine.
//
// Row: {code, name, minimum arguments, maximum arguments, flags, null}.
#include "dgraphics/surface/polyshad.hpp"
#include "dgraphics/surface/voxels.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

#define ROW(f, name, lo, hi, flags) \
  { rtn_code(f), const_cast<char *>(name), lo, hi, flags, nullptr }

JIX_SYSFUN_DEF2 g_functions[] = {
    ROW(fun_polyshade, "POLYSHADE", 2, 4, kRtnKeywords),
    ROW(fun_voxel_proj, "VOXEL_PROJ", 1, 2, kRtnKeywords),
};

JIX_SYSFUN_DEF2 g_procedures[] = {
    ROW(pro_set_shading, "SET_SHADING", 0, 0, kRtnKeywords),
};

#undef ROW

}  // namespace

RoutineTable polyshad_routine_table() { return {g_functions, g_procedures}; }

}  // namespace jix
