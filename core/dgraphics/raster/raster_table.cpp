// Built-in routines of scan conversion (dgraphics/raster/polyfill.cpp): one row per routine, functions and procedures
// apart, in any order (the trees sort them by name).
//
// Row: {code, name, minimum arguments, maximum arguments, flags, null}.
#include "dgraphics/raster/polyfill.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

JIX_SYSFUN_DEF2 g_functions[] = {
    {rtn_code(fn_polyfillv), const_cast<char *>("POLYFILLV"), 4, 5, 0, nullptr},
};

}  // namespace

RoutineTable raster_routine_table() { return {g_functions, {}}; }

}  // namespace jix
