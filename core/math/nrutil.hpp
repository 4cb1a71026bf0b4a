// Typed forms of the index-ranged vectors and matrices of the numerical
// routines; the C operations themselves are in export/jix_nrutil.h.
#pragma once

#include "jix_export.h"

namespace jix::nr {

// Typed forms for the kernels written once for float and double.
template <class T> T *vec(JIX_LONG64 nl, JIX_LONG64 nh);
template <class T> void free_vec(T *v, JIX_LONG64 nl);
template <class T> T **mat(JIX_LONG64 nrl, JIX_LONG64 nrh, JIX_LONG64 ncl, JIX_LONG64 nch);
template <class T> void free_mat(T **m, JIX_LONG64 nrl);

// The float/double member of a routine family: "svdcmp" -> "svdcmp_f".
template <class T> constexpr const char *suffix() { return sizeof(T) == 4 ? "_f" : "_d"; }

}  // namespace jix::nr
