// Every FLOAT argument (all 2^32 bit patterns) through the FLOAT element
// functions on every instruction set the machine has, against the double
// function rounded to FLOAT: the bits of every result (NaN payloads and
// signs included) and, by runs of 64 arguments, the exception flags raised.
// A check run by hand after a change to the FLOAT kernels (a few minutes a
// function and instruction set on five threads), not by the test suite:
//
//   build/benchmarks/jix_float_math_exhaustive [FUNCTIONS [TARGETS [THREADS]]]
//
// FUNCTIONS and TARGETS are lists separated by commas (SIN,EXP and
// AVX3,AVX2; all when absent or "all"). It prints the differences found
// (the first few of each function) and exits with 1 when there are any.
#include <algorithm>
#include <atomic>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "jix_export.h"
#include "viz/simd/simd.hpp"
#include "viz/unary.hpp"

namespace {

struct MathFn {
  int op;
  const char *name;
  double (*f)(double);
};
double log2_of(double x) { return std::log(x) / 0.6931471805599453; }
const MathFn kFunctions[] = {
    {JIX_UOP_SIN, "SIN", [](double x) { return std::sin(x); }},
    {JIX_UOP_COS, "COS", [](double x) { return std::cos(x); }},
    {JIX_UOP_TAN, "TAN", [](double x) { return std::tan(x); }},
    {JIX_UOP_EXP, "EXP", [](double x) { return std::exp(x); }},
    {JIX_UOP_ALOG, "ALOG", [](double x) { return std::log(x); }},
    {JIX_UOP_ALOG2, "ALOG2", log2_of},
    {JIX_UOP_ALOG10, "ALOG10", [](double x) { return std::log10(x); }},
    {JIX_UOP_SQRT, "SQRT", [](double x) { return std::sqrt(x); }},
    {JIX_UOP_ACOS, "ACOS", [](double x) { return std::acos(x); }},
    {JIX_UOP_ASIN, "ASIN", [](double x) { return std::asin(x); }},
    {JIX_UOP_ATAN, "ATAN", [](double x) { return std::atan(x); }},
    {JIX_UOP_SINH, "SINH", [](double x) { return std::sinh(x); }},
    {JIX_UOP_COSH, "COSH", [](double x) { return std::cosh(x); }},
    {JIX_UOP_TANH, "TANH", [](double x) { return std::tanh(x); }},
};
constexpr int kFlags = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW | FE_UNDERFLOW;

// Whether name is one of the list's items (all of them for an empty list or "all").
bool listed(const std::string &list, const char *name) {
  if (list.empty() || list == "all") return true;
  std::stringstream items(list);
  for (std::string item; std::getline(items, item, ',');)
    if (item == name) return true;
  return false;
}

struct Differences {
  std::atomic<uint64_t> values{0}, flags{0};
};

// The arguments base + t * kChunk + i for every kThreads-th chunk: the
// kernel's results and flags against the double function's.
void check_share(const MathFn &fn, const char *target, unsigned t, unsigned threads, Differences &d) {
  constexpr size_t kChunk = size_t(1) << 16, kRun = 64;
  std::vector<float> x(kChunk), got(kChunk);
  const JIX_UOP_KERNEL kernel = JIX_OperUnaryTable(fn.op)[JIX_TYP_FLOAT];
  for (uint64_t base = uint64_t(t) * kChunk; base < (uint64_t(1) << 32); base += uint64_t(threads) * kChunk) {
    for (size_t i = 0; i < kChunk; ++i) {
      const auto b = uint32_t(base + i);
      std::memcpy(&x[i], &b, sizeof b);
    }
    for (size_t c = 0; c < kChunk; c += kRun) {
      std::feclearexcept(FE_ALL_EXCEPT);
      kernel(x.data() + c, got.data() + c, JIX_MEMINT(kRun));
      const int kernel_flags = std::fetestexcept(kFlags);
      std::feclearexcept(FE_ALL_EXCEPT);
      for (size_t i = c; i < c + kRun; ++i) {
        const auto want = float(fn.f(double(x[i])));
        uint32_t wb, gb;
        std::memcpy(&wb, &want, sizeof wb);
        std::memcpy(&gb, &got[i], sizeof gb);
        if (wb != gb && d.values++ < 5)
          std::printf("%s %s: x %08x (%a) gives %08x, the double function %08x\n", target, fn.name,
                      uint32_t(base + i), double(x[i]), gb, wb);
      }
      const int want_flags = std::fetestexcept(kFlags);
      if (want_flags != kernel_flags && d.flags++ < 5)
        std::printf("%s %s: the run from %08x raises %#x, the double function %#x\n", target, fn.name,
                    uint32_t(base + c), kernel_flags, want_flags);
    }
  }
}

}  // namespace

int main(int argc, char **argv) {
  const std::string functions = argc > 1 ? argv[1] : "", targets = argc > 2 ? argv[2] : "";
  const unsigned threads = argc > 3 ? unsigned(std::max(1, std::atoi(argv[3]))) : 5;
  bool differ = false;
  for (const char *target : jix::simd_targets()) {
    if (!listed(targets, target) || !jix::simd_force_target(target)) continue;
    for (const MathFn &fn : kFunctions) {
      if (!listed(functions, fn.name)) continue;
      Differences d;
      std::vector<std::thread> pool;
      for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back(check_share, std::cref(fn), target, t, threads, std::ref(d));
      for (auto &th : pool) th.join();
      std::printf("%s %s: %llu values, %llu runs' flags differ\n", target, fn.name,
                  static_cast<unsigned long long>(d.values.load()), static_cast<unsigned long long>(d.flags.load()));
      std::fflush(stdout);
      differ = differ || d.values || d.flags;
    }
  }
  jix::simd_force_target(nullptr);
  return differ ? 1 : 0;
}
