// Built-in routines of the map state and projections (geometry/maps.cpp, maps_gctp.cpp, maps_project.cpp): one row per routine, functions and procedures
// apart, in any order (the trees sort them by name).
//
// Row: {code, name, minimum arguments, maximum arguments, flags, null}.
#include "geometry/maps.hpp"
#include "geometry/maps_gctp.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

#define ROW(f, name, lo, hi, flags) \
  { rtn_code(f), const_cast<char *>(name), lo, hi, flags, nullptr }

JIX_SYSFUN_DEF2 g_functions[] = {
    ROW(fn_map_proj_forward, "MAP_PROJ_FORWARD", 1, 2, kRtnKeywords),
    ROW(fn_map_proj_inverse, "MAP_PROJ_INVERSE", 1, 2, kRtnKeywords),
    ROW(fn_vorn_gctp_for_init, "VORN_GCTP_FOR_INIT", 4, 4, 0),
    ROW(fn_vorn_gctp_rev_init, "VORN_GCTP_REV_INIT", 4, 4, 0),
    ROW(fn_vorn_gctp_for_trans, "VORN_GCTP_FOR_TRANS", 4, 4, kRtnKeywords),
    ROW(fn_vorn_gctp_rev_trans, "VORN_GCTP_REV_TRANS", 4, 4, kRtnKeywords),
};

JIX_SYSFUN_DEF2 g_procedures[] = {
    ROW(pro_map_clip_set, "MAP_CLIP_SET", 0, 0, kRtnKeywords),
    ROW(pro_map_proj_gctp_forinit, "MAP_PROJ_GCTP_FORINIT", 4, 4, 0),
    ROW(pro_map_proj_gctp_revinit, "MAP_PROJ_GCTP_REVINIT", 4, 4, 0),
};

#undef ROW

}  // namespace

RoutineTable map_routine_table() { return {g_functions, g_procedures}; }

}  // namespace jix
