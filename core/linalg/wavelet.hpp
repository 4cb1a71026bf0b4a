// Daubechies wavelet transform of the numerical routines (wavelet.cpp), on
// 1-based arrays whose lengths are powers of 2.
#pragma once

#include "linalg/linalg.hpp"

namespace jix::nr {

// One level of the transform of a[1..n] in place (nothing for n < 4);
// isign >= 0 forward, < 0 inverse.
template <class T> using WaveletStep = void (*)(T *a, i64 n, int isign);

// Chooses the general filter of n (4, 12 or 20) coefficients.
template <class T> void pwtset(int n);
template <class T> void wavelet_d4_step(T *a, i64 n, int isign);
template <class T> void wavelet_filter_step(T *a, i64 n, int isign);
// Transforms a[1..prod nn] along each of the dimensions nn[1..ndim] in turn.
template <class T> void wtn(T *a, const i64 *nn, int ndim, int isign, WaveletStep<T> step);

}  // namespace jix::nr
