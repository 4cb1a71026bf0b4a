// Built-in method rows of the object-graphics contour class and the
// ISOCONTOUR procedure: functions and procedures apart.
//
// Row: {code, name, minimum arguments, maximum arguments, flags, null}; the
// counts include the object.
#include "ograph/atoms/contour/contour_label.hpp"
#include "ograph/atoms/contour/gcontour.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

#define ROW(fn, name, lo, hi, flags) \
  { rtn_code(fn), const_cast<char *>(name), lo, hi, flags, nullptr }

JIX_SYSFUN_DEF2 g_functions[] = {
    ROW(ContourMethods::init, "JIXGRCONTOUR::INIT", 1, 4, kRtnKeywords),
    ROW(gr_contour_getdataxyzrange, "JIXGRCONTOUR::GETDATAXYZRANGE", 4, 4, 0),
    ROW(gr_contour_getvertexdata, "JIXGRCONTOUR::GETVERTEXDATA", 3, 3, kRtnKeywords),
};

JIX_SYSFUN_DEF2 g_procedures[] = {
    ROW(ContourMethods::cleanup, "JIXGRCONTOUR::CLEANUP", 1, 1, 0),
    ROW(ContourMethods::setproperty, "JIXGRCONTOUR::SETPROPERTY", 1, 1, kRtnKeywords),
    ROW(gr_contour_getproperty, "JIXGRCONTOUR::GETPROPERTY", 1, 1, kRtnKeywords),
    ROW(gr_contour_drawself, "JIXGRCONTOUR::DRAWSELF", 3, 3, 0),
    ROW(gr_contour_getlabelinfo, "JIXGRCONTOUR::GETLABELINFO", 3, 3, kRtnKeywords),
    ROW(gr_contour_adjustlabeloffsets, "JIXGRCONTOUR::ADJUSTLABELOFFSETS", 3, 3, 0),
    ROW(rtn_isocontour, "ISOCONTOUR", 3, 3, kRtnKeywords),
};

#undef ROW

}  // namespace

RoutineTable contour_routine_table() { return {g_functions, g_procedures}; }

}  // namespace jix
