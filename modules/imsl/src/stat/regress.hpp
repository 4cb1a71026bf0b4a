// What the regression procedures share with the readers of their
// prediction-information arrays: the checksum of an image and the routine
// that rebuilds a multiple-regression record from its copied image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "../frame/imsl_frame.hpp"

// Rewrites the eleven address words of a copied multiple-regression record
// (offsets 56 .. 136) so that array 1 starts at offset 144 and every further
// one right after the one before it (D*K, D*D, K*K, K, D*K, W, W, W, D, D
// elements of 4 or 8 bytes), and stores the record's address into the slot
// of the chosen precision.
void JIX_ImslRelinkRegression(int64_t D, int64_t W, int64_t K, void **single_slot, void **double_slot, void *record,
                              int is_double);

namespace imsl {

// A core temporary, returned to the pool unless handed on.
class TempVar {
 public:
  TempVar() = default;
  ~TempVar() {
    if (v_) JIX_Deltmp(v_);
  }
  TempVar(const TempVar &) = delete;
  TempVar &operator=(const TempVar &) = delete;
  JIX_VPTR *out() { return &v_; }
  JIX_VPTR release() {
    JIX_VPTR v = v_;
    v_ = nullptr;
    return v;
  }

 private:
  JIX_VPTR v_ = nullptr;
};

inline int64_t read_i64(const unsigned char *at) {
  int64_t v;
  std::memcpy(&v, at, sizeof v);
  return v;
}

// Stores an integer result into an output of the wrapper's making: as a
// 64-bit integer into the 64-bit types, converted into any other numeric
// type, never beyond the variable's data.
inline void store_integer(const imsl::ArgData &out, int64_t v) {
  if (!out.data || out.count < 1) return;
  auto put = [&](auto x) { std::memcpy(out.data, &x, sizeof x); };
  switch (out.type) {
    case JIX_TYP_LONG64:
    case JIX_TYP_ULONG64: put(v); break;
    case JIX_TYP_LONG:
    case JIX_TYP_ULONG: put(static_cast<int32_t>(v)); break;
    case JIX_TYP_INT:
    case JIX_TYP_UINT: put(static_cast<int16_t>(v)); break;
    case JIX_TYP_BYTE: put(static_cast<uint8_t>(v)); break;
    case JIX_TYP_FLOAT: put(static_cast<float>(v)); break;
    case JIX_TYP_DOUBLE: put(static_cast<double>(v)); break;
    default: break;
  }
}

// The sum of the bytes read as signed 8-bit values, in single precision.
float image_checksum(const unsigned char *bytes, size_t n);

// The size of a multiple-regression array in 32-bit arithmetic:
// 160 + (K*K + K + 2*D*K + D*D + 3*W + 3*D + 1) * E.
int32_t multi_info_size(int64_t D, int64_t W, int64_t K, int32_t elem);

}  // namespace imsl
