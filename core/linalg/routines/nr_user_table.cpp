// Built-in routines of the numerical routines that call the user's functions: one row per routine, functions and procedures
// apart, in any order (the trees sort them by name).
//
// Row: {code, name, minimum arguments, maximum arguments, flags, null}.
#include "math/nr_driv.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

constexpr uint32_t kKw = kRtnKeywords;
constexpr uint32_t kObsKw = kRtnKeywords | JIX_SYSFUN_DEF_F_OBSOLETE;

#define ROW(f, name, lo, hi, flags) \
  { rtn_code(f), const_cast<char *>(name), lo, hi, flags, nullptr }

JIX_SYSFUN_DEF2 g_functions[] = {
    ROW(fn_qsimp, "QSIMP", 3, 3, kKw),     ROW(fn_qsimp, "NR_QSIMP", 3, 3, kObsKw),
    ROW(fn_qromb, "QROMB", 3, 3, kKw),     ROW(fn_qromb, "NR_QROMB", 3, 3, kObsKw),
    ROW(fn_qromo, "QROMO", 2, 3, kKw),     ROW(fn_qromo, "NR_QROMO", 2, 3, kObsKw),
    ROW(fn_rk4, "RK4", 5, 5, kKw),         ROW(fn_rk4, "NR_RK4", 5, 5, kObsKw),
    ROW(fn_broyden, "BROYDEN", 2, 2, kKw), ROW(fn_broyden, "NR_BROYDN", 2, 2, kObsKw),
    ROW(fn_newton, "NEWTON", 2, 2, kKw),   ROW(fn_newton, "NR_NEWT", 2, 2, kObsKw),
};

JIX_SYSFUN_DEF2 g_procedures[] = {
    ROW(pro_dfpmin, "DFPMIN", 5, 5, kKw),
    ROW(pro_dfpmin, "NR_DFPMIN", 5, 5, kObsKw),
    ROW(pro_powell, "POWELL", 5, 5, kKw),
    ROW(pro_powell, "NR_POWELL", 5, 5, kObsKw),
};

#undef ROW

}  // namespace

RoutineTable userfn_routine_table() { return {g_functions, g_procedures}; }

}  // namespace jix
