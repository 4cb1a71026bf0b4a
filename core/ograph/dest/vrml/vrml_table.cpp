// Built-in method rows of JIXgrVRML: one row per method, functions and
// procedures apart.
//
// Row: {code, name, minimum arguments, maximum arguments, flags, null}; the
// counts include the object.
#include "ograph/dest/vrml/gvrml.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

#define ROW(fn, name, lo, hi, flags) \
  { rtn_code(fn), const_cast<char *>(name), lo, hi, flags, nullptr }

JIX_SYSFUN_DEF2 g_functions[] = {
    ROW(vrml_init, "JIXGRVRML::INIT", 1, 1, kRtnKeywords),
    ROW(vrml_restore, "JIXGRVRML::RESTORE", 1, 1, 0),
    ROW(vrml_read, "JIXGRVRML::READ", 1, 1, kRtnKeywords),
    ROW(vrml_pickdata, "JIXGRVRML::PICKDATA", 5, 5, kRtnKeywords),
    ROW(vrml_select, "JIXGRVRML::SELECT", 3, 3, kRtnKeywords),
    ROW(vrml_queryrequiredtiles, "JIXGRVRML::QUERYREQUIREDTILES", 3, 3, kRtnKeywords),
};

JIX_SYSFUN_DEF2 g_procedures[] = {
    ROW(vrml_cleanup, "JIXGRVRML::CLEANUP", 1, 1, 0),
    ROW(vrml_setproperty, "JIXGRVRML::SETPROPERTY", 1, 1, kRtnKeywords),
    ROW(vrml_getproperty, "JIXGRVRML::GETPROPERTY", 1, 1, kRtnKeywords),
    ROW(vrml_draw, "JIXGRVRML::DRAW", 1, 2, kRtnKeywords),
    ROW(vrml_erase, "JIXGRVRML::ERASE", 1, 1, kRtnKeywords),
};

#undef ROW

}  // namespace

RoutineTable vrml_routine_table() { return {g_functions, g_procedures}; }

}  // namespace jix
