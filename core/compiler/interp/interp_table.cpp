// Built-in routines of the interpreter: variable types, DUMP, the error traps,
// EXIT and DELVAR. One row per routine, functions and procedures apart, in any
// order (the trees sort them by name).
//
// Row: {code, name, minimum arguments, maximum arguments, flags, null}.
#include "compiler/codegen/code.hpp"
#include "compiler/interp/executive.hpp"
#include "compiler/interp/traps.hpp"
#include "compiler/interp/varnames.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

JIX_SYSFUN_DEF2 g_functions[] = {
    {rtn_code(fn_isa), const_cast<char *>("ISA"), 1, 2, kRtnKeywords, nullptr},
    {rtn_code(fn_typename), const_cast<char *>("TYPENAME"), 1, 1, 0, nullptr},
};

JIX_SYSFUN_DEF2 g_procedures[] = {
    {rtn_code(JIX_Dump), const_cast<char *>("DUMP"), 0, 1, kRtnKeywords, nullptr},
    {rtn_code(catch_routine), const_cast<char *>("CATCH"), 0, 1, kRtnKeywords, nullptr},
    {rtn_code(on_error_routine), const_cast<char *>("ON_ERROR"), 1, 1, 0, nullptr},
    {rtn_code(exit_routine), const_cast<char *>("EXIT"), 0, 0, kRtnKeywords, nullptr},
    {rtn_code(delvar_routine), const_cast<char *>("DELVAR"), 1, 65535, 0, nullptr},
};

}  // namespace

RoutineTable interp_routine_table() { return {g_functions, g_procedures}; }

}  // namespace jix
