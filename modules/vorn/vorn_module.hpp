// What the routines of jix_vorn share: the message block, the argument
// checks every routine makes once before its passes, and the readers of
// scalars as passed.
#pragma once

#include <cstdint>
#include <string>

#include "jix_modframe.hpp"

namespace jixvorn {

extern jixmod::MessageBlock g_block;

// Raises JIX_M_VORN_ERROR (code 0, MSG_LONGJMP) with the whole text.
[[noreturn]] void fail(const std::string &text);

// The data of an array argument (argument number argno, from 1) that must
// be of the given type and hold at least need elements; need_text says how
// many in the refusal: "Error: Argument 2 must be a BYTE array of at least
// 3*n elements." A type of 0 accepts LONG and ULONG.
void *array_data(JIX_VPTR v, int argno, int type, int64_t need, const char *need_text);
template <class T> T *array_of(JIX_VPTR v, int argno, int type, int64_t need, const char *need_text) {
  return static_cast<T *>(array_data(v, argno, type, need, need_text));
}

// Scalars are read straight from the variable's value, as passed.
inline int32_t long_arg(JIX_VPTR v) { return v->value.l; }
inline float float_arg(JIX_VPTR v) { return v->value.f; }
inline double double_arg(JIX_VPTR v) { return v->value.d; }

// Floor division (the window bounds use ⌊k/2⌋ and ⌊(k − 1)/2⌋).
inline int64_t floor_div2(int64_t k) { return k >= 0 ? k / 2 : -((-k + 1) / 2); }
// The element count of a window of kx × ky positions (0 for empty ones).
inline int64_t window_count(int64_t kx, int64_t ky) { return (kx > 0 ? kx : 0) * (ky > 0 ? ky : 0); }

// The routines (vorn_fill.cpp, vorn_topo.cpp, vorn_texture.cpp,
// vorn_spatial.cpp).
void VORN_ND_FILL_IMAGE_8BIT(int argc, JIX_VPTR argv[], char *argk);
void VORN_ND_FILL_IMAGE_24BIT(int argc, JIX_VPTR argv[], char *argk);
void VORN_RESIZE_WITH_AGGREGATE(int argc, JIX_VPTR argv[], char *argk);
void VORN_TOPO_MEASURE(int argc, JIX_VPTR argv[], char *argk);
void VORN_TOPO_FEATURE(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR VORN_TEXTURE_STATISTICS(int argc, JIX_VPTR argv[], char *argk);
void VORN_CLASS_MAJORITY(int argc, JIX_VPTR argv[], char *argk);
void VORN_AUTOCORRELATE(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR VORN_POINT_IN_POLYGON(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jixvorn
