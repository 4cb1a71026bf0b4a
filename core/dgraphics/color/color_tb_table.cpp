// Built-in routines of the colour table, colour-space conversion
// and colour quantisation (dgraphics/color/color_tb.cpp, color_tb_convert.cpp,
// color_tb_quan.cpp): one row per routine.
//
// Row: {code, name, minimum arguments, maximum arguments, flags, null}.
#include "dgraphics/color/color_tb.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

#define ROW(f, name, lo, hi, flags) \
  { rtn_code(f), const_cast<char *>(name), lo, hi, flags, nullptr }

JIX_SYSFUN_DEF2 g_functions[] = {
    ROW(fun_color_quan, "COLOR_QUAN", 5, 6, kRtnKeywords),
};

JIX_SYSFUN_DEF2 g_procedures[] = {
    ROW(pro_color_convert, "COLOR_CONVERT", 2, 6, kRtnKeywords),
    ROW(pro_tvlct, "TVLCT", 1, 4, kRtnKeywords),
};

#undef ROW

}  // namespace

RoutineTable color_tb_routine_table() { return {g_functions, g_procedures}; }

}  // namespace jix
