// Built-in routines of least-squares fitting and the periodogram: one row per routine, functions and procedures
// apart, in any order (the trees sort them by name).
//
// Row: {code, name, minimum arguments, maximum arguments, flags, null}.
#include "math/nr_driv.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

#define ROW(f, name, lo, hi, flags) \
  { rtn_code(f), const_cast<char *>(name), lo, hi, flags, nullptr }

JIX_SYSFUN_DEF2 g_functions[] = {
    ROW(fn_lnp_test, "LNP_TEST", 2, 2, kRtnKeywords),
};

JIX_SYSFUN_DEF2 g_procedures[] = {
    ROW(pro_mrqmin, "MRQMIN", 12, 12, kRtnKeywords),
    ROW(pro_nr_svdfit, "NR__SVDFIT", 11, 11, kRtnKeywords),
};

#undef ROW

}  // namespace

RoutineTable fitting_routine_table() { return {g_functions, g_procedures}; }

}  // namespace jix
