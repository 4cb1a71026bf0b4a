// Built-in routines of constrained minimisation: one row per routine, functions and procedures apart, in any order
// (the trees sort them by name).
//
// Row: {code, name, minimum arguments, maximum arguments, flags, null}.
#include "runtime/routines/sysrtn.hpp"

namespace jix {

// CONSTRAINED_MIN, X, Xbnd, Gbnd, Nobj, Gcomp [, Inform] (linalg/routines/constrained_min.cpp).
void pro_constrained_min(int argc, JIX_VPTR argv[], char *argk);

namespace {

JIX_SYSFUN_DEF2 g_procedures[] = {
    {rtn_code(pro_constrained_min), const_cast<char *>("CONSTRAINED_MIN"), 5, 6, kRtnKeywords, nullptr},
};

}  // namespace

RoutineTable optim_routine_table() { return {{}, g_procedures}; }

}  // namespace jix
