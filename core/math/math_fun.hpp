// Shared pieces of the elementwise mathematical routines: the thread-pool
// keyword entries of their keyword tables, the owner of their temporaries
// (nrdrv::Temps) and the routine entry points that the routine table
// registers.
#pragma once

#include "jix_export.h"
#include "math/nr_driv.hpp"


namespace jix {

// Special functions (math_fun.cpp).
JIX_VPTR mathfun_beselj(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR mathfun_beseli(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR mathfun_beselk(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR mathfun_besely(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR mathfun_erf(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR mathfun_erfc(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR mathfun_erfcx(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR mathfun_gamma(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR mathfun_lngamma(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR mathfun_gaussint(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR mathfun_voigt(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR mathfun_igamma(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR mathfun_expint(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR mathfun_imaginary(int argc, JIX_VPTR argv[], char *argk);

// Finiteness, bit shift and rounding (math_fun_round.cpp).
JIX_VPTR mathfun_finite(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR mathfun_ishft(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR mathfun_round(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR mathfun_ceil(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR mathfun_floor(int argc, JIX_VPTR argv[], char *argk);

// Random numbers (random.cpp).
JIX_VPTR random_u(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR random_n(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix
