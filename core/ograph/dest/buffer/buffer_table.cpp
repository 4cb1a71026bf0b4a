// Built-in method rows of JIXgrBuffer and of the picking methods of the
// destination base class (SELECT, PICKDATA): one row per method, functions
// and procedures apart.
//
// Row: {code, name, minimum arguments, maximum arguments, flags, null}; the
// counts include the object.
#include "ograph/dest/buffer/gbuffer.hpp"
#include "ograph/dest/gdest_select.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

#define ROW(fn, name, lo, hi, flags) \
  { rtn_code(fn), const_cast<char *>(name), lo, hi, flags, nullptr }

JIX_SYSFUN_DEF2 g_functions[] = {
    ROW(buffer_init, "JIXGRBUFFER::INIT", 1, 1, kRtnKeywords),
    ROW(buffer_restore, "JIXGRBUFFER::RESTORE", 1, 1, 0),
    ROW(srcdest_select, "JIXGRSRCDEST::SELECT", 3, 3, kRtnKeywords),
    ROW(srcdest_pickdata, "JIXGRSRCDEST::PICKDATA", 5, 5, kRtnKeywords),
};

JIX_SYSFUN_DEF2 g_procedures[] = {
    ROW(buffer_cleanup, "JIXGRBUFFER::CLEANUP", 1, 1, 0),
    ROW(buffer_getproperty, "JIXGRBUFFER::GETPROPERTY", 1, 1, kRtnKeywords),
    ROW(buffer_setproperty, "JIXGRBUFFER::SETPROPERTY", 1, 1, kRtnKeywords),
};

#undef ROW

}  // namespace

RoutineTable buffer_routine_table() { return {g_functions, g_procedures}; }

}  // namespace jix
