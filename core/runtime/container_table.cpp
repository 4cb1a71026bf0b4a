// Built-in routines of objects, containers, HASH and LIST: one row per routine,
// functions and procedures apart, in any order (the trees sort them by name).
//
// Row: {code, name, minimum arguments, maximum arguments, flags, null}.
#include "runtime/sysrtn.hpp"

namespace jix {
namespace {

JIX_SYSFUN_DEF2 g_functions[] = {
    {rtn_code(JIX_ObjClass), const_cast<char *>("OBJ_CLASS"), 0, 1, kRtnKeywords, nullptr},
    {rtn_code(JIX_ObjHasMethod), const_cast<char *>("OBJ_HASMETHOD"), 2, 2, 0, nullptr},
};

}  // namespace

RoutineTable container_routine_table() { return {g_functions, {}}; }

}  // namespace jix
