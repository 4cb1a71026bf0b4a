// Speed of the FFT kernels: a 2^20-point complex DOUBLE transform and a
// 1024 x 1024 COMPLEX image, on one thread and on the pool. When the
// optimised FFTW library is present (a benchmark-only comparison, never
// linked into the core) the same transforms run through it as a yardstick.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "jix_export.h"
#include "math/fft.hpp"

#if defined(JIX_BENCH_FFTW)
#include <fftw3.h>
#endif

namespace {

template <class T> std::vector<T> wave(size_t n) {
  std::vector<T> v(2 * n);
  for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<T>(std::sin(0.001 * static_cast<double>(i)));
  return v;
}

void BM_Fft1dDouble(benchmark::State &state) {
  const int threads = static_cast<int>(state.range(0));
  JIX_ThreadPoolInit(threads);
  JIX_MEMINT n = JIX_MEMINT{1} << 20;
  auto data = wave<double>(static_cast<size_t>(n));
  std::vector<JIX_FFT_SLICE> slices(static_cast<size_t>(threads));
  for (auto _ : state) {
    jix::fftn_d(data.data(), &n, 1, -1, 0, -1, threads > 1 ? slices.data() : nullptr, 1, 0);
    benchmark::DoNotOptimize(data.data());
  }
  JIX_ThreadPoolInit(1);
}
BENCHMARK(BM_Fft1dDouble)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_Fft2dComplex(benchmark::State &state) {
  const int threads = static_cast<int>(state.range(0));
  JIX_ThreadPoolInit(threads);
  JIX_MEMINT dims[2] = {1024, 1024};
  auto data = wave<float>(1024 * 1024);
  std::vector<JIX_FFT_SLICE> slices(static_cast<size_t>(threads));
  for (auto _ : state) {
    jix::fftn_f(data.data(), dims, 2, -1, 0, -1, threads > 1 ? slices.data() : nullptr, 1, 0);
    benchmark::DoNotOptimize(data.data());
  }
  JIX_ThreadPoolInit(1);
}
BENCHMARK(BM_Fft2dComplex)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

#if defined(JIX_BENCH_FFTW)
void BM_Fftw1dDouble(benchmark::State &state) {
  const int n = 1 << 20;
  auto data = wave<double>(n);
  auto *p = reinterpret_cast<fftw_complex *>(data.data());
  fftw_plan plan = fftw_plan_dft_1d(n, p, p, FFTW_FORWARD, FFTW_ESTIMATE);
  for (auto _ : state) {
    fftw_execute(plan);
    benchmark::DoNotOptimize(data.data());
  }
  fftw_destroy_plan(plan);
}
BENCHMARK(BM_Fftw1dDouble)->Unit(benchmark::kMillisecond);

void BM_Fftw2dComplex(benchmark::State &state) {
  auto data = wave<float>(1024 * 1024);
  auto *p = reinterpret_cast<fftwf_complex *>(data.data());
  fftwf_plan plan = fftwf_plan_dft_2d(1024, 1024, p, p, FFTW_FORWARD, FFTW_ESTIMATE);
  for (auto _ : state) {
    fftwf_execute(plan);
    benchmark::DoNotOptimize(data.data());
  }
  fftwf_destroy_plan(plan);
}
BENCHMARK(BM_Fftw2dComplex)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
