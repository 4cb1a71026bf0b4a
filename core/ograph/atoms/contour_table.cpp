// Built-in method rows of the object-graphics contour class: functions and
// procedures apart.
//
// Row: {code, name, minimum arguments, maximum arguments, flags, null}; the
// counts include the object.
#include "ograph/atoms/contour_label.hpp"
#include "runtime/sysrtn.hpp"

namespace jix {
namespace {

#define ROW(fn, name, lo, hi, flags) {rtn_code(fn), const_cast<char *>(name), lo, hi, flags, nullptr}

JIX_SYSFUN_DEF2 g_procedures[] = {
    ROW(gr_contour_getlabelinfo, "JIXGRCONTOUR::GETLABELINFO", 3, 3, kRtnKeywords),
    ROW(gr_contour_adjustlabeloffsets, "JIXGRCONTOUR::ADJUSTLABELOFFSETS", 3, 3, 0),
};

#undef ROW

}  // namespace

RoutineTable contour_routine_table() { return {{}, g_procedures}; }

}  // namespace jix
