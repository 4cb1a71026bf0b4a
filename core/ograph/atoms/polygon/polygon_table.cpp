// Built-in routines of the polygon mesh atom: its methods and
// COMPUTE_MESH_NORMALS, one row per routine.
//
// Row: {code, name, minimum arguments, maximum arguments, flags, null}; the
// counts of methods include the object.
#include "ograph/atoms/polygon/gpolygon.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

#define ROW(fn, name, lo, hi, flags) \
  { rtn_code(fn), const_cast<char *>(name), lo, hi, flags, nullptr }

JIX_SYSFUN_DEF2 g_functions[] = {
    ROW(fn_compute_mesh_normals, "COMPUTE_MESH_NORMALS", 1, 2, 0),
    ROW(PolygonMethods::init, "JIXGRPOLYGON::INIT", 1, 4, kRtnKeywords),
};

JIX_SYSFUN_DEF2 g_procedures[] = {
    ROW(PolygonMethods::cleanup, "JIXGRPOLYGON::CLEANUP", 1, 1, 0),
    ROW(PolygonMethods::setproperty, "JIXGRPOLYGON::SETPROPERTY", 1, 1, kRtnKeywords),
    ROW(gr_polygon_getproperty, "JIXGRPOLYGON::GETPROPERTY", 1, 1, kRtnKeywords),
    ROW(gr_polygon_drawself, "JIXGRPOLYGON::DRAWSELF", 3, 3, 0),
};

#undef ROW

}  // namespace

RoutineTable polygon_routine_table() { return {g_functions, g_procedures}; }

}  // namespace jix
