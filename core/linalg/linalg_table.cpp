// Built-in routines of linear algebra and the numerical routines: one row per routine, functions and
// procedures apart, in any order (the trees sort them by name).
//
// Row: {code, name, minimum arguments, maximum arguments, flags, null}.
#include "linalg/linalg.hpp"
#include "linalg/routines/nr_driv_routines.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

// The flag words combine two independent bits. A row with 0, such as FULSTR, takes no keywords and
// is current; its NR_FULSTR twin adds only the obsolete bit.
constexpr uint32_t kObsolete = JIX_SYSFUN_DEF_F_OBSOLETE;
constexpr uint32_t kKw = kRtnKeywords;
constexpr uint32_t kObsKw = kRtnKeywords | JIX_SYSFUN_DEF_F_OBSOLETE;

// The cast is needed because the name field takes a plain char pointer while string literals are
// const. Nothing may write through that pointer, since modifying a literal is undefined behaviour.
#define ROW(f, name, lo, hi, flags) \
  { rtn_code(f), const_cast<char *>(name), lo, hi, flags, nullptr }

// Several rows can share one function under two names, as TRISOL and NR_TRIDAG do with fn_trisol.
// Argument limits and flags belong to the row, not the function, so a changed limit has to be
// entered in both rows.
JIX_SYSFUN_DEF2 g_functions[] = {
    ROW(fn_lusol, "LUSOL", 3, 3, kKw),
    ROW(fn_lumprove, "LUMPROVE", 5, 5, kKw),
    ROW(fn_svsol, "SVSOL", 4, 4, kKw),
    ROW(fn_cholsol, "CHOLSOL", 3, 3, kKw),
    ROW(fn_cholsol, "NR_CHOLSL", 3, 3, kObsKw),
    ROW(fn_trisol, "TRISOL", 4, 4, kKw),
    ROW(fn_trisol, "NR_TRIDAG", 4, 4, kObsKw),
    ROW(fn_nr_invert, "NR_INVERT", 1, 2, kObsKw),
    ROW(fn_elmhes, "ELMHES", 1, 1, kKw),
    ROW(fn_hqr, "HQR", 1, 1, kKw),
    ROW(fn_fz_roots, "FZ_ROOTS", 1, 1, kKw),
    ROW(fn_fz_roots, "NR_ZROOTS", 1, 1, kObsKw),
    ROW(fn_sprsin, "SPRSIN", 1, 4, kKw),
    ROW(fn_fulstr, "FULSTR", 1, 1, 0),
    ROW(fn_fulstr, "NR_FULSTR", 1, 1, kObsolete),
    ROW(fn_sprsax, "SPRSAX", 2, 2, kKw),
    ROW(fn_sprsax, "NR_SPRSAX", 2, 2, kObsKw),
    ROW(fn_sprstp, "SPRSTP", 1, 1, kKw),
    ROW(fn_sprstp, "NR_SPRSTP", 1, 1, kObsKw),
    ROW(fn_sprsab, "SPRSAB", 2, 2, kKw),
    ROW(fn_sprsab, "NR_SPRSAB", 2, 2, kObsKw),
    ROW(fn_linbcg, "LINBCG", 3, 3, kKw),
    ROW(fn_linbcg, "NR_LINBCG", 3, 3, kObsKw),
    ROW(fn_machar, "MACHAR", 0, 0, kKw),
    ROW(fn_machar, "NR_MACHAR", 0, 0, kObsKw),
    ROW(fn_nr_beta, "NR_BETA", 2, 2, kObsKw),
    ROW(fn_legendre, "LEGENDRE", 2, 3, kKw),
    ROW(fn_spl_init, "SPL_INIT", 2, 2, kKw),
    ROW(fn_spl_init, "NR_SPLINE", 2, 2, kObsKw),
    ROW(fn_spl_interp, "SPL_INTERP", 4, 4, kKw),
    ROW(fn_spl_interp, "NR_SPLINT", 4, 4, kObsKw),
    ROW(fn_wtn, "WTN", 2, 2, kKw),
    ROW(fn_wtn, "NR_WTN", 2, 2, kObsKw),
    ROW(fn_simplex, "SIMPLEX", 5, 8, kKw),
};

// Here an older name can also have its own routine with its own argument list: LUDC runs pro_ludc
// with exactly 2 arguments, while LUDCMP runs pro_ludcmp with 2 or 3.
JIX_SYSFUN_DEF2 g_procedures[] = {
    ROW(pro_ludc, "LUDC", 2, 2, kKw),
    ROW(pro_svdc, "SVDC", 4, 4, kKw),
    ROW(pro_choldc, "CHOLDC", 2, 2, kKw),
    ROW(pro_choldc, "NR_CHOLDC", 2, 2, kObsKw),
    ROW(pro_trired, "TRIRED", 3, 3, kKw),
    ROW(pro_trired, "NR_TRED2", 3, 3, kObsKw),
    ROW(pro_triql, "TRIQL", 3, 3, kKw),
    ROW(pro_triql, "NR_TQLI", 3, 3, kObsKw),
    ROW(pro_triql_novec, "TRIQL_NOVEC", 2, 2, kKw),
    ROW(pro_svd, "SVD", 2, 4, kObsolete),
    ROW(pro_ludcmp, "LUDCMP", 2, 3, kObsolete),
    ROW(pro_lubksb, "LUBKSB", 3, 3, kObsolete),
    ROW(pro_mprove, "MPROVE", 5, 5, kObsolete),
    ROW(pro_svbksb, "SVBKSB", 5, 5, kObsolete),
    ROW(pro_tridag, "TRIDAG", 5, 5, kObsolete),
    ROW(pro_tred2, "TRED2", 1, 3, kObsolete),
    ROW(pro_tqli, "TQLI", 3, 3, kObsolete),
    ROW(pro_zroots, "ZROOTS", 2, 3, kObsolete),
};

#undef ROW

}  // namespace

// The routine tables are built once at start-up; the machine parameters
// that MACHAR returns are measured then too.
RoutineTable linalg_routine_table() {
  // A static local is initialised on the first call only, so repeated calls do not measure again.
  // The comma expression turns the call into a bool that can be stored, and the cast below keeps
  // the unused variable from raising a warning.
  static const bool measured = (JIX_MacharInit(), true);
  (void)measured;
  // The order matters: functions first, then procedures. Both arrays have the same element type.
  return {g_functions, g_procedures};
}

}  // namespace jix
