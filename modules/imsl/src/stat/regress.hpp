// What the regression procedures share with the readers of their
// prediction-information arrays: the checksum of an image and the routine
// that rebuilds a multiple-regression record from its copied image.
#pragma once

#include <cstddef>
#include <cstdint>

// Rewrites the eleven address words of a copied multiple-regression record
// (offsets 56 .. 136) so that array 1 starts at offset 144 and every further
// one right after the one before it (D*K, D*D, K*K, K, D*K, W, W, W, D, D
// elements of 4 or 8 bytes), and stores the record's address into the slot
// of the chosen precision.
void JIX_ImslRelinkRegression(int64_t D, int64_t W, int64_t K, void **single_slot, void **double_slot, void *record,
                              int is_double);

namespace imsl {

// The sum of the bytes read as signed 8-bit values, in single precision.
float image_checksum(const unsigned char *bytes, size_t n);

// The size of a multiple-regression array in 32-bit arithmetic:
// 160 + (K*K + K + 2*D*K + D*D + 3*W + 3*D + 1) * E.
int32_t multi_info_size(int64_t D, int64_t W, int64_t K, int32_t elem);

}  // namespace imsl
