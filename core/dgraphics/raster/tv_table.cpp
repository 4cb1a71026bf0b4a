// Built-in routines of images and the cursor (dgraphics/raster/tv.cpp): one row
// per routine. TVRDC is the old name of CURSOR.
//
// Row: {code, name, minimum arguments, maximum arguments, flags, null}.
#include "dgraphics/raster/tv.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

#define ROW(f, name, lo, hi, flags) \
  { rtn_code(f), const_cast<char *>(name), lo, hi, flags, nullptr }

JIX_SYSFUN_DEF2 g_functions[] = {
    ROW(fun_tvrd, "TVRD", 0, 5, kRtnKeywords),
};

JIX_SYSFUN_DEF2 g_procedures[] = {
    ROW(pro_tv, "TV", 1, 4, kRtnKeywords),        ROW(pro_tvscl, "TVSCL", 1, 4, kRtnKeywords),
    ROW(pro_tvcrs, "TVCRS", 0, 2, kRtnKeywords),  ROW(pro_cursor, "CURSOR", 2, 3, kRtnKeywords),
    ROW(pro_cursor, "TVRDC", 2, 3, kRtnKeywords),
};

#undef ROW

}  // namespace

RoutineTable tv_routine_table() { return {g_functions, g_procedures}; }

}  // namespace jix
