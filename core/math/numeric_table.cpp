// Built-in routines of FFT, interpolation and matrix inversion: one row per routine, functions and procedures apart,
// in any order (the trees sort them by name).
//
// Row: {code, name, minimum arguments, maximum arguments, flags, null}.
#include "math/fft.hpp"
#include "math/interpol.hpp"
#include "math/invert.hpp"
#include "math/jix_ode.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

JIX_SYSFUN_DEF2 g_functions[] = {
    {rtn_code(fn_fft), const_cast<char *>("FFT"), 1, 2, kRtnKeywords, nullptr},
    {rtn_code(JIX_interpolate), const_cast<char *>("INTERPOLATE"), 2, 4, kRtnKeywords, nullptr},
    {rtn_code(fn_invert), const_cast<char *>("INVERT"), 1, 2, kRtnKeywords, nullptr},
    {rtn_code(fn_lsode), const_cast<char *>("LSODE"), 4, 5, kRtnKeywords, nullptr},
};

}  // namespace

RoutineTable numeric_routine_table() { return {g_functions, {}}; }

}  // namespace jix
