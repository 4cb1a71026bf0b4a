// Built-in routines of the object-graphics axis: one row per routine.
//
// Row: {code, name, minimum arguments, maximum arguments, flags, null}.
#include "ograph/atoms/axis_labels.hpp"
#include "runtime/sysrtn.hpp"

namespace jix {
namespace {

#define ROW(fn, name, lo, hi, flags) {rtn_code(fn), const_cast<char *>(name), lo, hi, flags, nullptr}

JIX_SYSFUN_DEF2 g_functions[] = {
    ROW(fn_format_axis_values, "FORMAT_AXIS_VALUES", 1, 1, 0),
};

#undef ROW

}  // namespace

RoutineTable axis_routine_table() { return {g_functions, {}}; }

}  // namespace jix
