// Built-in routines of CONVOL and SMOOTH (image/convol.cpp, image/smooth.cpp): one row per routine, functions and
// procedures apart, in any order (the trees sort them by name).
//
// Row: {code, name, minimum arguments, maximum arguments, flags, null}.
#include "image/convol.hpp"
#include "image/smooth.hpp"
#include "runtime/sysrtn.hpp"

namespace jix {
namespace {

JIX_SYSFUN_DEF2 g_functions[] = {
    {rtn_code(fn_convol), const_cast<char *>("CONVOL"), 2, 3, kRtnKeywords, nullptr},
    {rtn_code(fn_smooth), const_cast<char *>("SMOOTH"), 2, 2, kRtnKeywords, nullptr},
};

}  // namespace

RoutineTable image_routine_table() { return {g_functions, {}}; }

}  // namespace jix
