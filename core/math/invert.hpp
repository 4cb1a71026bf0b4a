// Matrix inversion: the four Gauss-Jordan kernels that other routines call
// directly, the overflow-safe complex modulus, and the language function
// INVERT.
#pragma once

#include "jix_export.h"

namespace jix {
// INVERT(matrix [, status]) with the keyword DOUBLE.
JIX_VPTR fn_invert(int argc, JIX_VPTR argv[], char *argk);
}  // namespace jix
