// Built-in routines of the runtime library (regular expressions, argument checks, handles, scope, locale, profiler): one row per routine, functions and
// procedures apart, in any order (the trees sort them by name).
//
// Row: {code, name, minimum arguments, maximum arguments, flags, null}.
#include "runtime/string_routines.hpp"
#include "runtime/sysrtn.hpp"

namespace jix {
namespace {

constexpr uint32_t kKw = kRtnKeywords;

JIX_SYSFUN_DEF2 g_functions[] = {
    // Wildcards and regular expressions (runtime/string_routines.cpp).
    {rtn_code(fn_strmatch), const_cast<char *>("STRMATCH"), 2, 2, kKw, nullptr},
    {rtn_code(fn_strtok), const_cast<char *>("STRTOK"), 1, 2, kKw, nullptr},
    {rtn_code(JIX_stregex), const_cast<char *>("STREGEX"), 2, 2, kKw, nullptr},
};

}  // namespace

RoutineTable library_routine_table() { return {g_functions, {}}; }

}  // namespace jix
