// The language drivers of the numerical routines, registered in
// linalg/linalg_table.cpp.
#pragma once

#include "jix_export.h"

namespace jix {

// Dense systems and decompositions (nr_driv_linsys.cpp).
void pro_ludc(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR fn_lusol(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR fn_lumprove(int argc, JIX_VPTR argv[], char *argk);
void pro_svdc(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR fn_svsol(int argc, JIX_VPTR argv[], char *argk);
void pro_choldc(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR fn_cholsol(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR fn_trisol(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR fn_nr_invert(int argc, JIX_VPTR argv[], char *argk);

// Eigen-systems and polynomial roots (nr_driv_eigen.cpp).
void pro_trired(int argc, JIX_VPTR argv[], char *argk);
void pro_triql(int argc, JIX_VPTR argv[], char *argk);
void pro_triql_novec(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR fn_elmhes(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR fn_hqr(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR fn_fz_roots(int argc, JIX_VPTR argv[], char *argk);

// Sparse matrices (nr_driv_sparse.cpp).
JIX_VPTR fn_sprsin(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR fn_fulstr(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR fn_sprsax(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR fn_sprstp(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR fn_sprsab(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR fn_linbcg(int argc, JIX_VPTR argv[], char *argk);

// Machine parameters, beta and Legendre functions (nr_driv_machar.cpp).
JIX_VPTR fn_machar(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR fn_nr_beta(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR fn_legendre(int argc, JIX_VPTR argv[], char *argk);
// The start-up record of FLOAT (false) or DOUBLE (true) arithmetic.
const void *machar_record(bool dbl);

// Splines and the wavelet transform (nr_driv_spline.cpp).
JIX_VPTR fn_spl_init(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR fn_spl_interp(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR fn_wtn(int argc, JIX_VPTR argv[], char *argk);
// Linear programming (nr_driv_simplex.cpp).
JIX_VPTR fn_simplex(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix

namespace jix {
// The older float-only procedures (nr_driv_obsolete.cpp).
void pro_svd(int argc, JIX_VPTR argv[], char *argk);
void pro_ludcmp(int argc, JIX_VPTR argv[], char *argk);
void pro_lubksb(int argc, JIX_VPTR argv[], char *argk);
void pro_mprove(int argc, JIX_VPTR argv[], char *argk);
void pro_svbksb(int argc, JIX_VPTR argv[], char *argk);
void pro_tridag(int argc, JIX_VPTR argv[], char *argk);
void pro_tred2(int argc, JIX_VPTR argv[], char *argk);
void pro_tqli(int argc, JIX_VPTR argv[], char *argk);
void pro_zroots(int argc, JIX_VPTR argv[], char *argk);
}  // namespace jix
