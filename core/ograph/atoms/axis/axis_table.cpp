// Built-in routines of the object-graphics axis: one row per routine or
// method, functions and procedures apart.
//
// Row: {code, name, minimum arguments, maximum arguments, flags, null}; the
// counts of methods include the object.
#include "ograph/atoms/axis/axis_labels.hpp"
#include "ograph/atoms/axis/gaxis_object.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

#define ROW(fn, name, lo, hi, flags) \
  { rtn_code(fn), const_cast<char *>(name), lo, hi, flags, nullptr }

JIX_SYSFUN_DEF2 g_functions[] = {
    ROW(fn_format_axis_values, "FORMAT_AXIS_VALUES", 1, 1, 0),
    ROW(AxisMethods::init, "JIXGRAXIS::INIT", 1, 2, kRtnKeywords),
};

JIX_SYSFUN_DEF2 g_procedures[] = {
    ROW(AxisMethods::cleanup, "JIXGRAXIS::CLEANUP", 1, 1, 0),
    ROW(AxisMethods::setproperty, "JIXGRAXIS::SETPROPERTY", 1, 1, kRtnKeywords),
    ROW(gr_axis_getproperty, "JIXGRAXIS::GETPROPERTY", 1, 1, kRtnKeywords),
    ROW(gr_axis_drawself, "JIXGRAXIS::DRAWSELF", 3, 3, 0),
};

#undef ROW

}  // namespace

RoutineTable axis_routine_table() { return {g_functions, g_procedures}; }

}  // namespace jix
