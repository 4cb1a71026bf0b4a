// Built-in routines of text output (dgraphics/plots/text.cpp): one row per
// routine.
//
// Row: {code, name, minimum arguments, maximum arguments, flags, null}.
#include "dgraphics/plots/text.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

#define ROW(f, name, lo, hi, flags) \
  { rtn_code(f), const_cast<char *>(name), lo, hi, flags, nullptr }

JIX_SYSFUN_DEF2 g_procedures[] = {
    ROW(pro_xyouts, "XYOUTS", 1, 3, kRtnKeywords),
};

#undef ROW

}  // namespace

RoutineTable text_routine_table() { return {{}, g_procedures}; }

}  // namespace jix
