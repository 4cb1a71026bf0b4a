// The element types of the matrix exports: single and double precision,
// real or complex; the real type under each and its data type code.
#pragma once

#include <complex>
#include <cstdint>
#include <type_traits>

#include "jixnum_abi.h"

namespace jixnum {

using cf = std::complex<float>;
using cd = std::complex<double>;

template <class T> struct Real { using type = T; };
template <class R> struct Real<std::complex<R>> { using type = R; };
template <class T> using RealOf = typename Real<T>::type;
template <class T> constexpr bool kComplex = !std::is_same_v<T, RealOf<T>>;

template <class T> constexpr int32_t type_code() {
  if constexpr (std::is_same_v<T, float>) return JIXNUM_T_FLOAT;
  if constexpr (std::is_same_v<T, double>) return JIXNUM_T_DOUBLE;
  if constexpr (std::is_same_v<T, cf>) return JIXNUM_T_COMPLEX;
  return JIXNUM_T_DCOMPLEX;
}

}  // namespace jixnum
