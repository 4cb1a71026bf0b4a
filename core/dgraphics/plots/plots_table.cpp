// Built-in routines of vectors, polygons, coordinate conversion and plotting
// symbols (dgraphics/plots/plots.cpp, plot_symbol.cpp): one row per routine,
// functions and procedures apart, in any order (the trees sort them by name).
//
// Row: {code, name, minimum arguments, maximum arguments, flags, null}.
#include "dgraphics/plots/plots.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

#define ROW(f, name, lo, hi, flags) \
  { rtn_code(f), const_cast<char *>(name), lo, hi, flags, nullptr }

JIX_SYSFUN_DEF2 g_functions[] = {
    ROW(fun_convert_coord, "CONVERT_COORD", 1, 3, kRtnKeywords),
};

JIX_SYSFUN_DEF2 g_procedures[] = {
    ROW(pro_plots, "PLOTS", 1, 3, kRtnKeywords),       ROW(pro_polyfill, "POLYFILL", 1, 3, kRtnKeywords),
    ROW(pro_erase, "ERASE", 0, 1, kRtnKeywords),       ROW(pro_usersym, "USERSYM", 1, 2, kRtnKeywords),
    ROW(pro_draw_roi, "DRAW_ROI", 1, 1, kRtnKeywords), ROW(pro_label_plots, "LABEL_PLOTS", 1, 3, kRtnKeywords),
};

#undef ROW

}  // namespace

RoutineTable plots_routine_table() { return {g_functions, g_procedures}; }

}  // namespace jix
