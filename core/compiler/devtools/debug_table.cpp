// Built-in routines of the developer's commands: the debugger, HELP, the
// profiler, the journal, the recall buffer and key definitions. One row per
// routine, functions and procedures apart, in any order (the trees sort them by name).
//
// Row: {code, name, minimum arguments, maximum arguments, flags, null}.
#include "compiler/devtools/debug.hpp"
#include "compiler/devtools/help.hpp"
#include "compiler/devtools/journal.hpp"
#include "compiler/devtools/keydefs.hpp"
#include "compiler/devtools/profiler.hpp"
#include "compiler/devtools/rbuf.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

JIX_SYSFUN_DEF2 g_functions[] = {
    {rtn_code(fn_routine_info), const_cast<char *>("ROUTINE_INFO"), 0, 1, kRtnKeywords, nullptr},
    {rtn_code(fn_routine_names), const_cast<char *>("ROUTINE_NAMES"), 0, JIX_SYSFUN_UNLIMITED,
     kRtnKeywords | JIX_SYSFUN_DEF_F_OBSOLETE, nullptr},
    {rtn_code(fn_routine_filepath), const_cast<char *>("ROUTINE_FILEPATH"), 0, 1, kRtnKeywords, nullptr},
    {rtn_code(fn_code_coverage), const_cast<char *>("CODE_COVERAGE"), 1, 1, kRtnKeywords, nullptr},
    {rtn_code(recall_commands), const_cast<char *>("RECALL_COMMANDS"), 0, 0, kRtnKeywords, nullptr},
};

JIX_SYSFUN_DEF2 g_procedures[] = {
    {rtn_code(help_routine), const_cast<char *>("HELP"), 0, JIX_SYSFUN_UNLIMITED, kRtnKeywords, nullptr},
    {rtn_code(breakpoint_routine), const_cast<char *>("BREAKPOINT"), 0, 2, kRtnKeywords, nullptr},
    {rtn_code(profiler_routine), const_cast<char *>("PROFILER"), 0, 1, kRtnKeywords, nullptr},
    {rtn_code(journal_routine), const_cast<char *>("JOURNAL"), 0, 1, 0, nullptr},
    {rtn_code(define_key), const_cast<char *>("DEFINE_KEY"), 1, 2, kRtnKeywords, nullptr},
};

}  // namespace

RoutineTable debug_routine_table() { return {g_functions, g_procedures}; }

}  // namespace jix
