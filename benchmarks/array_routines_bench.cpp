// The array routines on large arrays, on one thread (Arg 1) and on the pool
// (Arg 0): TOTAL of 10^8 FLOAT, WHERE on a 10^8-element comparison, SORT of
// 10^7 random FLOAT and HISTOGRAM of 10^8 BYTE into 256 bins, with and
// without REVERSE_INDICES; beside them one read at memory bandwidth of as
// many bytes as the 10^8 FLOAT and the 10^8 BYTE hold (every word added up,
// split over the pool as the routines are).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "host/tpool.hpp"
#include "jix_export.h"
#include "viz/array_routines.hpp"
#include "viz/unary.hpp"

namespace {

constexpr JIX_MEMINT kLarge = 100000000;
constexpr JIX_MEMINT kSort = 10000000;

void set_threads(const benchmark::State &state) { JIX_ThreadPoolInit(state.range(0) == 1 ? 1 : JIX_ThreadNumCPU()); }

// Uniform values in [0, 1) of a FLOAT array, the same each time.
JIX_VPTR random_floats(JIX_MEMINT n) {
  JIX_VPTR v;
  auto *d = static_cast<float *>(jix::oper_temp(JIX_TYP_FLOAT, 1, &n, &v));
  std::mt19937 gen(7);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  for (JIX_MEMINT i = 0; i < n; ++i) d[i] = u(gen);
  return v;
}

// A BYTE array whose elements are 1 where x is above the level: a comparison's result.
JIX_VPTR above(JIX_VPTR x, float level) {
  JIX_VPTR v;
  JIX_MEMINT n = x->value.arr->n_elts;
  auto *d = static_cast<UCHAR *>(jix::oper_temp(JIX_TYP_BYTE, 1, &n, &v));
  const auto *f = reinterpret_cast<const float *>(x->value.arr->data);
  for (JIX_MEMINT i = 0; i < n; ++i) d[i] = f[i] > level;
  return v;
}

// The value of a temporary seen as a named variable, as the interpreter's
// arguments are; the temporary keeps owning it.
JIX_VARIABLE as_named(JIX_VPTR t) {
  JIX_VARIABLE v = *t;
  v.flags = static_cast<UCHAR>(v.flags & ~JIX_VAR_TEMP);
  return v;
}

// One read of the first `bytes` bytes of the 10^8 FLOAT: 4 * 10^8 (the
// array TOTAL reads) or 10^8 (as many as a 10^8-element BYTE comparison has).
void BM_Read(benchmark::State &state, JIX_MEMINT bytes) {
  set_threads(state);
  JIX_VPTR a = random_floats(kLarge);
  const auto *words = reinterpret_cast<const std::uint64_t *>(a->value.arr->data);
  const JIX_MEMINT n = bytes / 8;
  for (auto _ : state) {
    std::vector<std::uint64_t> sums(size_t(jix::tpool_nthreads()), 0);
    jix::tpool_run(n, 8, nullptr, [&](JIX_MEMINT b, JIX_MEMINT e) {
      std::uint64_t s = 0;
      for (JIX_MEMINT i = b; i < e; ++i) s += words[i];
      sums[size_t(b * JIX_MEMINT(sums.size()) / n)] = s;
    });
    benchmark::DoNotOptimize(sums.data());
  }
  state.SetBytesProcessed(state.iterations() * bytes);
  JIX_Deltmp(a);
}

// Calls routine on the array a (as a named variable) for each iteration,
// then frees a.
void time_calls(benchmark::State &state, JIX_SYSRTN_FUN routine, JIX_VPTR a) {
  JIX_VARIABLE named = as_named(a);
  JIX_VPTR argv[1] = {&named};
  for (auto _ : state) JIX_Deltmp(routine(1, argv, nullptr));
  state.SetBytesProcessed(state.iterations() * a->value.arr->arr_len);
  JIX_Deltmp(a);
}

void BM_Total(benchmark::State &state) {
  set_threads(state);
  time_calls(state, jix::fn_total, random_floats(kLarge));
}

// WHERE on x > level for 10^8 uniform values: half of them true (0.5) or
// one in a hundred (0.99).
void BM_Where(benchmark::State &state, float level) {
  set_threads(state);
  JIX_VPTR x = random_floats(kLarge);
  JIX_VPTR c = above(x, level);
  JIX_Deltmp(x);
  time_calls(state, jix::fn_where, c);
}

void BM_Sort(benchmark::State &state) {
  set_threads(state);
  time_calls(state, jix::fn_sort, random_floats(kSort));
}

// HISTOGRAM of 10^8 BYTE (the 256 values) into 256 bins; with reverse is
// true, with REVERSE_INDICES too.
void BM_Histogram(benchmark::State &state, bool reverse) {
  set_threads(state);
  JIX_MEMINT n = kLarge;
  JIX_VPTR b;
  auto *d = static_cast<UCHAR *>(jix::oper_temp(JIX_TYP_BYTE, 1, &n, &b));
  std::mt19937 gen(11);
  for (JIX_MEMINT i = 0; i < n; ++i) d[i] = static_cast<UCHAR>(gen());
  JIX_VARIABLE named = as_named(b);
  JIX_VARIABLE ri{};
  JIX_VPTR argv[2] = {&named, &ri};
  char argk[] = "\0REVERSE_INDICES";
  for (auto _ : state) {
    JIX_Deltmp(jix::fn_histogram(reverse ? 2 : 1, argv, reverse ? argk : nullptr));
    JIX_Delvar(&ri);
  }
  state.SetBytesProcessed(state.iterations() * kLarge);
  JIX_Deltmp(b);
}

BENCHMARK_CAPTURE(BM_Read, float_array, 4 * kLarge)->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Read, byte_array, kLarge)->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Total)->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Where, half, 0.5f)->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Where, one_percent, 0.99f)->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sort)->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Histogram, counts, false)->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Histogram, reverse_indices, true)->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
