// Built-in method rows of JIXgrClipboard: one row per method, functions and
// procedures apart.
//
// Row: {code, name, minimum arguments, maximum arguments, flags, null}; the
// counts include the object.
#include "ograph/dest/buffer/gclipboard.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

#define ROW(fn, name, lo, hi, flags) \
  { rtn_code(fn), const_cast<char *>(name), lo, hi, flags, nullptr }

JIX_SYSFUN_DEF2 g_functions[] = {
    ROW(clipboard_init, "JIXGRCLIPBOARD::INIT", 1, 1, kRtnKeywords),
    ROW(clipboard_restore, "JIXGRCLIPBOARD::RESTORE", 1, 1, 0),
    ROW(clipboard_read, "JIXGRCLIPBOARD::READ", 1, 1, kRtnKeywords),
    ROW(clipboard_pickdata, "JIXGRCLIPBOARD::PICKDATA", 5, 5, kRtnKeywords),
    ROW(clipboard_select, "JIXGRCLIPBOARD::SELECT", 3, 3, kRtnKeywords),
};

JIX_SYSFUN_DEF2 g_procedures[] = {
    ROW(clipboard_cleanup, "JIXGRCLIPBOARD::CLEANUP", 1, 1, 0),
    ROW(clipboard_setproperty, "JIXGRCLIPBOARD::SETPROPERTY", 1, 1, kRtnKeywords),
    ROW(clipboard_getproperty, "JIXGRCLIPBOARD::GETPROPERTY", 1, 1, kRtnKeywords),
    ROW(clipboard_draw, "JIXGRCLIPBOARD::DRAW", 1, 2, kRtnKeywords),
    ROW(clipboard_erase, "JIXGRCLIPBOARD::ERASE", 1, 1, kRtnKeywords),
};

#undef ROW

}  // namespace

RoutineTable clipboard_routine_table() { return {g_functions, g_procedures}; }

}  // namespace jix
