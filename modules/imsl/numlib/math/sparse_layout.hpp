// The two sparse storage forms of the math library, shared by the sparse
// factorisations and the sparse products: coordinate elements as the
// interpreter lays out the IMSL_*_SP_ELEM structures, and the band layout.
#pragma once

#include <complex>
#include <cstdint>

namespace jixnum {

// One coordinate element: ROW, COL (0-based) and VAL.
template <class T> struct Element {
  int64_t row;
  int64_t col;
  T val;
};
static_assert(sizeof(Element<float>) == 24 && sizeof(Element<std::complex<float>>) == 24 &&
                  sizeof(Element<double>) == 24 && sizeof(Element<std::complex<double>>) == 32,
              "the sparse elements are 24 bytes, 32 in double complex");

// Band layout of a matrix with ncol columns, nlca lower and nuca upper
// codiagonals: row r of the band (r = 0 .. nlca + nuca) holds the diagonal
// of offset nuca - r, element (i, j) at (nuca + i - j) * ncol + j. Places
// outside the matrix are not read.
inline int64_t band_index(int64_t ncol, int64_t nuca, int64_t i, int64_t j) { return (nuca + i - j) * ncol + j; }

}  // namespace jixnum
