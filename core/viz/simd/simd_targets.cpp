// The instruction-set choice behind the vector kernels' dispatch. The
// kernels take Highway's headers only: the few entry points its dispatch
// calls are defined here, with the processor's features read through the
// compiler's own probe, so that no library of Highway's is loaded (the
// distribution's runs a timer calibration of several milliseconds when it
// loads, which every start-up would pay).
//
// The features each instruction set needs are those its kernels are
// compiled with (HWY_TARGET_STR_* of Highway's headers); AVX2 also asks for
// LZCNT, which every processor with AVX2 has. The same choice gives the
// level of the kernels with forms of their own (simd_level).
#include "viz/simd/simd.hpp"

#include <hwy/base.h>
#include <hwy/targets.h>

#if HWY_ARCH_X86
#include <cpuid.h>
#endif

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// What this processor runs; 0 until first asked.
std::atomic<int64_t> g_detected{0};
// The set a test asked for in its place; 0: none.
std::atomic<int64_t> g_for_test{0};

#if HWY_ARCH_X86
// Bit `bit` of register `reg` (0 eax, 1 ebx, 2 ecx, 3 edx) of processor
// information leaf `leaf`; false where the leaf does not exist. For the
// features the compiler's probe does not name with every compiler.
bool cpuid_bit(unsigned leaf, int reg, int bit) {
  unsigned r[4] = {};
  if (!__get_cpuid(leaf, &r[0], &r[1], &r[2], &r[3])) return false;
  return (r[reg] >> bit) & 1u;
}
#endif

int64_t detect() {
  int64_t bits = HWY_SCALAR | HWY_EMU128;
#if HWY_ARCH_X86
  __builtin_cpu_init();
  const bool ssse3 = __builtin_cpu_supports("sse2") && __builtin_cpu_supports("ssse3");
  const bool sse4 = ssse3 && __builtin_cpu_supports("sse4.1") && __builtin_cpu_supports("sse4.2") &&
                    __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("aes");
  // The compiler's probe counts the AVX and AVX-512 features only when the
  // system saves their registers.
  const bool avx2 = sse4 && __builtin_cpu_supports("avx") && __builtin_cpu_supports("avx2") &&
                    __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") &&
                    __builtin_cpu_supports("fma") && cpuid_bit(1, 2, 29) /* F16C */ &&
                    cpuid_bit(0x80000001u, 2, 5) /* LZCNT */;
  const bool avx3 = avx2 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
                    __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512bw");
  if (ssse3) bits |= HWY_SSSE3;
  if (sse4) bits |= HWY_SSE4;
  if (avx2) bits |= HWY_AVX2;
  if (avx3) bits |= HWY_AVX3;
#else
  bits |= HWY_STATIC_TARGET;
#endif
  return bits;
}

}  // namespace

namespace jix {

SimdLevel simd_level() {
  // What Highway's dispatch would take: the chosen sets the kernels are
  // compiled for.
  const int64_t targets = hwy::SupportedTargets() & (HWY_TARGETS);
  if (targets & (HWY_AVX3_DL | HWY_AVX3 | HWY_AVX2)) return SimdLevel::kAvx2;
  if (targets & ~(HWY_EMU128 | HWY_SCALAR)) return SimdLevel::kBaseline;
  return SimdLevel::kNone;
}

}  // namespace jix

namespace hwy {

int64_t SupportedTargets() {
  int64_t targets = g_for_test.load(std::memory_order_relaxed);
  if (targets == 0) {
    targets = g_detected.load(std::memory_order_relaxed);
    if (targets == 0) {
      targets = detect();
      g_detected.store(targets, std::memory_order_relaxed);
    }
  }
  return targets;
}

void SetSupportedTargetsForTest(int64_t targets) {
  g_for_test.store(targets, std::memory_order_relaxed);
  // The next dispatch chooses again.
  GetChosenTarget().DeInit();
}

ChosenTarget &GetChosenTarget() {
  static ChosenTarget chosen;
  return chosen;
}

// Highway's checks in debugging builds end here.
void Abort(const char *file, int line, const char *format, ...) {
  std::fprintf(stderr, "Abort at %s:%d: ", file, line);
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputc('\n', stderr);
  std::abort();
}

}  // namespace hwy
