// Built-in routines of the mesh routines (geometry/poly_clip.cpp, poly_decimate.cpp, poly_geom.cpp,
// poly_geom_merge.cpp, poly_smooth.cpp), of PARTICLE_TRACE (geometry/particle_trace.cpp)
// and of SHADE_VOLUME (geometry/shade_v.cpp): one row per routine,
// functions and procedures apart, in any order (the trees sort them by name).
//
// Row: {code, name, minimum arguments, maximum arguments, flags, null}.
#include "geometry/poly_clip.hpp"
#include "geometry/poly_decimate.hpp"
#include "geometry/poly_geom.hpp"
#include "geometry/shade_v.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

JIX_SYSFUN_DEF2 g_functions[] = {
    {rtn_code(fn_mesh_clip), const_cast<char *>("MESH_CLIP"), 5, 5, kRtnKeywords, nullptr},
    {rtn_code(fn_mesh_decimate), const_cast<char *>("MESH_DECIMATE"), 3, 3, kRtnKeywords, nullptr},
    {rtn_code(fn_mesh_issolid), const_cast<char *>("MESH_ISSOLID"), 1, 1, 0, nullptr},
    {rtn_code(fn_mesh_numtriangles), const_cast<char *>("MESH_NUMTRIANGLES"), 1, 1, 0, nullptr},
    {rtn_code(fn_mesh_surfacearea), const_cast<char *>("MESH_SURFACEAREA"), 2, 2, kRtnKeywords, nullptr},
    {rtn_code(fn_mesh_merge), const_cast<char *>("MESH_MERGE"), 4, 4, kRtnKeywords, nullptr},
    {rtn_code(fn_mesh_smooth), const_cast<char *>("MESH_SMOOTH"), 2, 4, kRtnKeywords, nullptr},
    {rtn_code(fn_mesh_validate), const_cast<char *>("MESH_VALIDATE"), 2, 2, kRtnKeywords, nullptr},
    {rtn_code(fn_mesh_volume), const_cast<char *>("MESH_VOLUME"), 2, 2, kRtnKeywords, nullptr},
    {rtn_code(fn_tetra_volume), const_cast<char *>("TETRA_VOLUME"), 2, 2, kRtnKeywords, nullptr},
    {rtn_code(fn_tetra_clip), const_cast<char *>("TETRA_CLIP"), 5, 5, kRtnKeywords, nullptr},
    {rtn_code(fn_tetra_surface), const_cast<char *>("TETRA_SURFACE"), 2, 2, 0, nullptr},
};

JIX_SYSFUN_DEF2 g_procedures[] = {
    {rtn_code(pro_isosurface), const_cast<char *>("ISOSURFACE"), 4, 4, kRtnKeywords, nullptr},
    {rtn_code(pro_interval_volume), const_cast<char *>("INTERVAL_VOLUME"), 5, 5, kRtnKeywords, nullptr},
    {rtn_code(pro_particle_trace), const_cast<char *>("PARTICLE_TRACE"), 1, 5, kRtnKeywords, nullptr},
    {rtn_code(pro_shade_volume), const_cast<char *>("SHADE_VOLUME"), 4, 4, kRtnKeywords, nullptr},
};

}  // namespace

RoutineTable mesh_routine_table() { return {g_functions, g_procedures}; }

}  // namespace jix
