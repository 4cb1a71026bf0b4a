// Built-in method rows of the destination base class JIXgrSrcDest: one row
// per method, functions and procedures apart (the trees sort them by name).
//
// Row: {code, name, minimum arguments, maximum arguments, flags, null}; the
// counts include the object.
#include "ograph/dest/gdest.hpp"
#include "ograph/dest/gdest_read.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

#define ROW(fn, name, lo, hi, flags) \
  { rtn_code(fn), const_cast<char *>(name), lo, hi, flags, nullptr }

JIX_SYSFUN_DEF2 g_functions[] = {
    ROW(srcdest_init, "JIXGRSRCDEST::INIT", 1, 1, kRtnKeywords),
    ROW(srcdest_read, "JIXGRSRCDEST::READ", 1, 1, 0),
    ROW(srcdest_getfontnames, "JIXGRSRCDEST::GETFONTNAMES", 2, 2, kRtnKeywords),
    ROW(srcdest_gettextdimensions, "JIXGRSRCDEST::GETTEXTDIMENSIONS", 2, 2, kRtnKeywords),
    ROW(srcdest_queryrequiredtiles, "JIXGRSRCDEST::QUERYREQUIREDTILES", 3, 3, kRtnKeywords),
    ROW(srcdest_getcontiguouspixels, "JIXGRSRCDEST::GETCONTIGUOUSPIXELS", 1, 1, 0),
};

JIX_SYSFUN_DEF2 g_procedures[] = {
    ROW(srcdest_cleanup, "JIXGRSRCDEST::CLEANUP", 1, 1, 0),
    ROW(srcdest_getproperty, "JIXGRSRCDEST::GETPROPERTY", 1, 1, kRtnKeywords),
    ROW(srcdest_setproperty, "JIXGRSRCDEST::SETPROPERTY", 1, 1, kRtnKeywords),
    ROW(srcdest_draw, "JIXGRSRCDEST::DRAW", 1, 2, kRtnKeywords),
    ROW(srcdest_erase, "JIXGRSRCDEST::ERASE", 1, 1, kRtnKeywords),
    ROW(srcdest_getdeviceinfo, "JIXGRSRCDEST::GETDEVICEINFO", 1, 1, kRtnKeywords),
};

#undef ROW

}  // namespace

RoutineTable dest_routine_table() { return {g_functions, g_procedures}; }

}  // namespace jix
