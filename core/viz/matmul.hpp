// The matrix products: A # B multiplies the columns of A with the rows of B,
// C[i, j] = sum over k of A[i, k] * B[k, j] (subscripts [first, second]);
// A ## B is B # A. A vector stands as a one-row or one-column matrix,
// whichever makes the product defined; two vectors give their outer product.
#pragma once

#include "jix_export.h"

namespace jix {

// left # right as a new temporary of the binary result type.
JIX_VPTR matrix_product(JIX_VPTR left, JIX_VPTR right);

}  // namespace jix
