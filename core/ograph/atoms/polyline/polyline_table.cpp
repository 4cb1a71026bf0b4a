// Built-in method rows of the object-graphics polyline and plot classes: one
// row per method, functions and procedures apart.
//
// Row: {code, name, minimum arguments, maximum arguments, flags, null}; the
// counts include the object.
#include "ograph/atoms/plot/gplot.hpp"
#include "ograph/atoms/polyline/gpolyline.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

#define ROW(fn, name, lo, hi, flags) \
  { rtn_code(fn), const_cast<char *>(name), lo, hi, flags, nullptr }

JIX_SYSFUN_DEF2 g_functions[] = {
    ROW(PolylineMethods::init, "JIXGRPOLYLINE::INIT", 1, 4, kRtnKeywords),
    ROW(PlotMethods::init, "JIXGRPLOT::INIT", 1, 3, kRtnKeywords),
    ROW(gr_plot_getdataxyzrange, "JIXGRPLOT::GETDATAXYZRANGE", 4, 4, 0),
};

JIX_SYSFUN_DEF2 g_procedures[] = {
    ROW(PolylineMethods::cleanup, "JIXGRPOLYLINE::CLEANUP", 1, 1, 0),
    ROW(PolylineMethods::setproperty, "JIXGRPOLYLINE::SETPROPERTY", 1, 1, kRtnKeywords),
    ROW(gr_polyline_getproperty, "JIXGRPOLYLINE::GETPROPERTY", 1, 1, kRtnKeywords),
    ROW(gr_polyline_drawself, "JIXGRPOLYLINE::DRAWSELF", 3, 3, 0),
    ROW(PlotMethods::cleanup, "JIXGRPLOT::CLEANUP", 1, 1, 0),
    ROW(PlotMethods::setproperty, "JIXGRPLOT::SETPROPERTY", 1, 1, kRtnKeywords),
    ROW(gr_plot_getproperty, "JIXGRPLOT::GETPROPERTY", 1, 1, kRtnKeywords),
    ROW(gr_plot_drawself, "JIXGRPLOT::DRAWSELF", 3, 3, 0),
};

#undef ROW

}  // namespace

RoutineTable polyline_routine_table() { return {g_functions, g_procedures}; }

}  // namespace jix
