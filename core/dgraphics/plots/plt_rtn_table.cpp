// Built-in routines of line plots and axes (dgraphics/plots/plt_rtn_*.cpp): one
// row per routine.
//
// Row: {code, name, minimum arguments, maximum arguments, flags, null}.
#include "dgraphics/contour/contour.hpp"
#include "dgraphics/plots/plt_rtn.hpp"
#include "dgraphics/surface/surface.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

#define ROW(f, name, lo, hi, flags) \
  { rtn_code(f), const_cast<char *>(name), lo, hi, flags, nullptr }

JIX_SYSFUN_DEF2 g_procedures[] = {
    ROW(pro_axis, "AXIS", 0, 3, kRtnKeywords),
    ROW(pro_contour, "CONTOUR", 1, 3, kRtnKeywords),
    // Line plots.
    ROW(pro_plot, "PLOT", 1, 2, kRtnKeywords),
    ROW(pro_plot_io, "PLOT_IO", 1, 2, kRtnKeywords),
    ROW(pro_plot_oi, "PLOT_OI", 1, 2, kRtnKeywords),
    ROW(pro_plot_oo, "PLOT_OO", 1, 2, kRtnKeywords),
    ROW(pro_oplot, "OPLOT", 1, 2, kRtnKeywords),
    // Surfaces.
    ROW(pro_shade_surf, "SHADE_SURF", 1, 3, kRtnKeywords),
    ROW(pro_surface, "SURFACE", 1, 3, kRtnKeywords),
};

#undef ROW

}  // namespace

RoutineTable plt_rtn_routine_table() { return {{}, g_procedures}; }

}  // namespace jix
