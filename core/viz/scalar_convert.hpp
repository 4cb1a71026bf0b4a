// Numeric element conversion between the type codes, and the reading of a
// string as a number, by the element rules of the language: integers keep
// their low bytes, floating values are truncated toward zero (out of range
// and NaN giving the most negative intermediate integer), complex values give
// their real part. One table of kernels, stamped out per pair of types.
#pragma once

#include "jix_export.h"

namespace jix {

// Converts n elements from src to dst.
using ConvertKernel = void (*)(const void *src, void *dst, JIX_MEMINT n);

// The kernel from type code `from` to type code `to`, both numeric (BYTE, INT,
// LONG, FLOAT, DOUBLE, COMPLEX, DCOMPLEX, UINT, ULONG, LONG64, ULONG64), `to`
// not complex; null for any other pair.
ConvertKernel numeric_kernel(int from, int to);

// True for the numeric type codes listed above.
bool is_numeric_type(int type);

// The name a conversion message gives the type ("Long", "Unsigned Long64", ...).
const char *conversion_type_name(int type);

// Reads the text of s as a number of the non-complex numeric type `to` into
// dst. An empty string gives 0. Returns false, with 0 stored, when the text
// holds no number.
bool scan_number(const JIX_STRING &s, int to, void *dst);

}  // namespace jix
