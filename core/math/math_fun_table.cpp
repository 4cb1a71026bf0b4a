// Built-in routines of the elementwise mathematical functions and random numbers: one row per routine, functions and
// procedures apart, in any order (the trees sort them by name).
//
// Row: {code, name, minimum arguments, maximum arguments, flags, null}.
#include "math/math_fun.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

// Set on NR_EXPINT, which runs the same routine as EXPINT.
constexpr uint32_t kObsolete = JIX_SYSFUN_DEF_F_OBSOLETE;

// The argument limits are part of each routine's contract. mathfun_finite, mathfun_ishft and
// JIX_RoundCommon use their positional arguments without checking for null, and hold them in
// arrays of one or two slots, so a row's minimum and maximum must agree with the size of that
// array. Two names may share one entry point, as ERF and ERRORF do; the routine is then the same
// under both, and only the row's limits and flags can differ.
JIX_SYSFUN_DEF2 g_functions[] = {
    {rtn_code(mathfun_beseli), const_cast<char *>("BESELI"), 1, 2, kRtnKeywords, nullptr},
    {rtn_code(mathfun_beselj), const_cast<char *>("BESELJ"), 1, 2, kRtnKeywords, nullptr},
    {rtn_code(mathfun_beselk), const_cast<char *>("BESELK"), 1, 2, kRtnKeywords, nullptr},
    {rtn_code(mathfun_besely), const_cast<char *>("BESELY"), 1, 2, kRtnKeywords, nullptr},
    {rtn_code(mathfun_erf), const_cast<char *>("ERF"), 1, 1, kRtnKeywords, nullptr},
    {rtn_code(mathfun_erf), const_cast<char *>("ERRORF"), 1, 1, kRtnKeywords, nullptr},
    {rtn_code(mathfun_erfc), const_cast<char *>("ERFC"), 1, 1, kRtnKeywords, nullptr},
    {rtn_code(mathfun_erfcx), const_cast<char *>("ERFCX"), 1, 1, kRtnKeywords, nullptr},
    {rtn_code(mathfun_gamma), const_cast<char *>("NR_GAMMA"), 1, 1, kRtnKeywords, nullptr},
    {rtn_code(mathfun_lngamma), const_cast<char *>("LNGAMMA"), 1, 1, kRtnKeywords, nullptr},
    {rtn_code(mathfun_gaussint), const_cast<char *>("GAUSSINT"), 1, 2, kRtnKeywords, nullptr},
    {rtn_code(mathfun_voigt), const_cast<char *>("VOIGT"), 2, 2, kRtnKeywords, nullptr},
    {rtn_code(mathfun_igamma), const_cast<char *>("JIX_IGAMMA"), 2, 2, kRtnKeywords, nullptr},
    {rtn_code(mathfun_expint), const_cast<char *>("EXPINT"), 2, 2, kRtnKeywords, nullptr},
    {rtn_code(mathfun_expint), const_cast<char *>("NR_EXPINT"), 2, 2, kRtnKeywords | kObsolete, nullptr},
    {rtn_code(mathfun_imaginary), const_cast<char *>("IMAGINARY"), 1, 1, kRtnKeywords, nullptr},
    {rtn_code(JIX_conj), const_cast<char *>("CONJ"), 1, 1, kRtnKeywords, nullptr},
    {rtn_code(mathfun_finite), const_cast<char *>("FINITE"), 1, 1, kRtnKeywords, nullptr},
    {rtn_code(mathfun_ishft), const_cast<char *>("ISHFT"), 2, 2, kRtnKeywords, nullptr},
    {rtn_code(mathfun_round), const_cast<char *>("ROUND"), 1, 1, kRtnKeywords, nullptr},
    {rtn_code(mathfun_ceil), const_cast<char *>("CEIL"), 1, 1, kRtnKeywords, nullptr},
    {rtn_code(mathfun_floor), const_cast<char *>("FLOOR"), 1, 1, kRtnKeywords, nullptr},
    {rtn_code(random_u), const_cast<char *>("RANDOMU"), 1, 9, kRtnKeywords, nullptr},
    {rtn_code(random_n), const_cast<char *>("RANDOMN"), 1, 9, kRtnKeywords, nullptr},
};

}  // namespace

// The first member holds the functions; the second, for procedures, is empty because every routine
// here returns a value. g_functions has static storage, so it stays valid for the whole run of the
// program after this returns.
RoutineTable mathfun_routine_table() { return {g_functions, {}}; }

}  // namespace jix
