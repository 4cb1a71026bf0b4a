// What the vector kernels (viz/simd/*_simd.cpp) share: the instruction sets they
// are compiled for, the floating-point status they save and restore around
// library code whose own status bits are not the operation's, and the
// choice of instruction set for the tests.
//
// Each kernel file is compiled once per instruction set below and picks the
// widest one the processor has when it is first called. SSSE3 and the
// AVX-512 extensions beyond the foundation add nothing these kernels use, so
// the processors that have them take the SSE4 and AVX-512 code. Kernels
// compiled in forms of their own (the FFT's) follow the same choice through
// simd_level.
#pragma once

#ifndef HWY_DISABLED_TARGETS
#define HWY_DISABLED_TARGETS (HWY_SSSE3 | HWY_AVX3_DL)
#endif

#include <cstdint>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#else
#include <cfenv>
#endif

namespace jix {

// ---- Floating-point exception status ----------------------------------------

// The sticky exception bits of the vector unit, in a form fp_status_restore
// takes back. The element kernels here run only SSE code (the C library's
// double functions do too), so on x86 the unit's control register is all
// there is to save.
#if defined(__x86_64__) || defined(__i386__)
using FpStatus = unsigned;
inline constexpr unsigned kFpStatusBits = 0x3F;
inline FpStatus fp_status_read() { return _mm_getcsr() & kFpStatusBits; }
// Clears the sticky bits.
inline void fp_status_clear() { _mm_setcsr(_mm_getcsr() & ~kFpStatusBits); }
// Sets the sticky bits to exactly bits.
inline void fp_status_restore(FpStatus bits) {
  _mm_setcsr((_mm_getcsr() & ~kFpStatusBits) | (bits & kFpStatusBits));
}
#else
using FpStatus = int;
inline FpStatus fp_status_read() { return std::fetestexcept(FE_ALL_EXCEPT); }
inline void fp_status_clear() { std::feclearexcept(FE_ALL_EXCEPT); }
inline void fp_status_restore(FpStatus bits) {
  std::feclearexcept(FE_ALL_EXCEPT);
  std::feraiseexcept(bits);
}
#endif

// ---- Instruction sets --------------------------------------------------------

// The instruction sets the kernels were compiled for and this processor runs,
// widest first, by name ("AVX3", "AVX2", "SSE4", "EMU128").
std::vector<const char *> simd_targets();
// Makes the kernels use the named instruction set from now on (a test's
// comparison of one with another); a null or unknown name goes back to the
// widest. False for an unknown name.
bool simd_force_target(const char *name);

// What the instruction set in use (the processor's widest, or the one
// simd_force_target chose) offers the kernels that keep a form of their own
// per level rather than Highway's dispatch.
enum class SimdLevel {
  kNone,      // no vectors (EMU128, SCALAR): the element loops
  kBaseline,  // vectors short of AVX2 (SSE4 on x86): the forms for the architecture's baseline
  kAvx2,      // AVX2, and AVX3 above it
};
SimdLevel simd_level();

}  // namespace jix
