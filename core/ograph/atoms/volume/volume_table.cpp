// Built-in method rows of the object-graphics surface and volume classes: one row per
// method, functions and procedures apart.
//
// Row: {code, name, minimum arguments, maximum arguments, flags, null}; the
// counts include the object.
#include "ograph/atoms/surface/gsurface.hpp"
#include "ograph/atoms/volume/gvolume.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

#define ROW(fn, name, lo, hi, flags) \
  { rtn_code(fn), const_cast<char *>(name), lo, hi, flags, nullptr }

JIX_SYSFUN_DEF2 g_functions[] = {
    ROW(SurfaceMethods::init, "JIXGRSURFACE::INIT", 1, 4, kRtnKeywords),
    ROW(VolumeMethods::init, "JIXGRVOLUME::INIT", 1, 5, kRtnKeywords),
    ROW(gr_volume_pickvoxel, "JIXGRVOLUME::PICKVOXEL", 4, 4, kRtnKeywords),
};

JIX_SYSFUN_DEF2 g_procedures[] = {
    ROW(SurfaceMethods::cleanup, "JIXGRSURFACE::CLEANUP", 1, 1, 0),
    ROW(SurfaceMethods::setproperty, "JIXGRSURFACE::SETPROPERTY", 1, 1, kRtnKeywords),
    ROW(gr_surface_getproperty, "JIXGRSURFACE::GETPROPERTY", 1, 1, kRtnKeywords),
    ROW(gr_surface_drawself, "JIXGRSURFACE::DRAWSELF", 3, 3, 0),
    ROW(VolumeMethods::cleanup, "JIXGRVOLUME::CLEANUP", 1, 1, 0),
    ROW(VolumeMethods::setproperty, "JIXGRVOLUME::SETPROPERTY", 1, 1, kRtnKeywords),
    ROW(gr_volume_getproperty, "JIXGRVOLUME::GETPROPERTY", 1, 1, kRtnKeywords),
    ROW(gr_volume_drawself, "JIXGRVOLUME::DRAWSELF", 3, 3, 0),
    ROW(gr_volume_computebounds, "JIXGRVOLUME::COMPUTEBOUNDS", 1, 1, kRtnKeywords),
    ROW(gr_volume_extractslice, "JIXGRVOLUME::EXTRACTSLICE", 5, 5, kRtnKeywords),
};

#undef ROW

}  // namespace

RoutineTable volume_routine_table() { return {g_functions, g_procedures}; }

}  // namespace jix
