// The matrix products: A # B multiplies the columns of A with the rows of B,
// C[i, j] = sum over k of A[i, k] * B[k, j] (subscripts [first, second]);
// A ## B is B # A. A vector stands as a one-row or one-column matrix,
// whichever makes the product defined; two vectors give their outer product.
#pragma once

#include "jix_export.h"

namespace jix {

// left # right as a new temporary of the binary result type.
JIX_VPTR matrix_product(JIX_VPTR left, JIX_VPTR right);

// The threads that share the tiles of a product through the BLAS when the
// pool would split it: the pool's (!CPU.TPOOL_NTHREADS), at most the
// machine's physical cores (a second thread on a core only contends with
// the first for its vector units). The library itself computes each tile
// on the thread that calls it.
int blas_threads();

// The product without the BLAS: c (m rows of n) = b (m rows of k) times a
// (k rows of n), every element summing its k terms in order, cut by elements
// of c over the pool when the pool's rule splits n * m elements. True when
// it was split. Instantiated for the numeric element types.
template <class T> bool matmul_loop(JIX_MEMINT n, JIX_MEMINT k, JIX_MEMINT m, const T *a, const T *b, T *c);

}  // namespace jix
