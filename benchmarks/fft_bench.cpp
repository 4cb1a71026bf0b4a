// Speed of the FFT kernels: a 2^20-point complex DOUBLE transform and a
// 1024 x 1024 COMPLEX image, on one thread and on the pool, in place and
// out of place. When the optimised FFTW library is present (a benchmark-only
// comparison, never linked into the core) the same transforms run through it
// as a yardstick, planned as its users plan a transform they run many times:
// FFTW_MEASURE, out of place, with the wisdom kept in a file
// (JIX_BENCH_FFTW_WISDOM, else fftw.wisdom beside this program) so that only
// the first run pays for the measuring.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "jix_export.h"
#include "math/fft.hpp"

#if defined(JIX_BENCH_FFTW)
#include <fftw3.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#endif

namespace {

template <class T> std::vector<T> wave(size_t n) {
  std::vector<T> v(2 * n);
  for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<T>(std::sin(0.001 * static_cast<double>(i)));
  return v;
}

// The 2^20-point DOUBLE transform on Arg threads: in place, then out of
// place from an input that is left as it is (what FFT does with a DCOMPLEX
// variable that it may not overwrite).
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

void BM_Fft1dDoubleOutOfPlace(benchmark::State &state) {
  JIX_ThreadPoolInit(1);
  JIX_MEMINT n = JIX_MEMINT{1} << 20;
  const auto in = wave<double>(static_cast<size_t>(n));
  std::vector<double> out(in.size());
  for (auto _ : state) {
    jix::fftn_d_from(in.data(), out.data(), &n, 1, -1, 0, -1, nullptr, 1, 0);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_Fft1dDoubleOutOfPlace)->Unit(benchmark::kMillisecond);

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

// One thread, in place, over the shapes whose lengths take the radix-3,
// radix-5 and general odd passes: forward and scaled, then back, in turn, so
// that the data keep their size (forward transforms alone would shrink them
// into subnormal numbers, which the processor takes slowly).
template <class T> void BM_FftShape(benchmark::State &state, std::vector<JIX_MEMINT> dims) {
  JIX_ThreadPoolInit(1);
  size_t nt = 1;
  for (JIX_MEMINT d : dims) nt *= static_cast<size_t>(d);
  auto data = wave<T>(nt);
  int sign = -1;
  for (auto _ : state) {
    const double scaling = sign < 0 ? -1 : 0;
    if constexpr (sizeof(T) == 8)
      jix::fftn_d(data.data(), dims.data(), static_cast<int>(dims.size()), sign, 0, scaling, nullptr, 1, 0);
    else
      jix::fftn_f(data.data(), dims.data(), static_cast<int>(dims.size()), sign, 0, scaling, nullptr, 1, 0);
    benchmark::DoNotOptimize(data.data());
    sign = -sign;
  }
}
void BM_FftShapeD(benchmark::State &state, std::vector<JIX_MEMINT> dims) { BM_FftShape<double>(state, dims); }
void BM_FftShapeF(benchmark::State &state, std::vector<JIX_MEMINT> dims) { BM_FftShape<float>(state, dims); }
BENCHMARK_CAPTURE(BM_FftShapeD, dcomplex_1000x1000, std::vector<JIX_MEMINT>{1000, 1000})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FftShapeF, complex_1000x1000, std::vector<JIX_MEMINT>{1000, 1000})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FftShapeD, dcomplex_1009, std::vector<JIX_MEMINT>{1009})->Unit(benchmark::kMicrosecond);
// Large prime lengths, transformed by a convolution.
BENCHMARK_CAPTURE(BM_FftShapeD, dcomplex_10007, std::vector<JIX_MEMINT>{10007})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FftShapeF, complex_10007, std::vector<JIX_MEMINT>{10007})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FftShapeD, dcomplex_100003, std::vector<JIX_MEMINT>{100003})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FftShapeF, complex_100003, std::vector<JIX_MEMINT>{100003})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FftShapeD, dcomplex_1000003, std::vector<JIX_MEMINT>{1000003})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FftShapeF, complex_1000003, std::vector<JIX_MEMINT>{1000003})->Unit(benchmark::kMillisecond);

#if defined(JIX_BENCH_FFTW)
// The wisdom file, read before the first plan and written after each.
std::string wisdom_path() {
  if (const char *p = std::getenv("JIX_BENCH_FFTW_WISDOM")) return p;
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string("fftw.wisdom") : (exe.parent_path() / "fftw.wisdom").string();
}

struct Wisdom {
  Wisdom() {
    fftw_import_wisdom_from_filename(wisdom_path().c_str());
    fftwf_import_wisdom_from_filename((wisdom_path() + "f").c_str());
  }
  static void keep() {
    fftw_export_wisdom_to_filename(wisdom_path().c_str());
    fftwf_export_wisdom_to_filename((wisdom_path() + "f").c_str());
  }
};

void use_wisdom() { static Wisdom w; }


void BM_Fftw2dComplex(benchmark::State &state) {
  use_wisdom();
  const int n = 1024 * 1024;
  auto *in = fftwf_alloc_complex(n), *out = fftwf_alloc_complex(n);
  fftwf_plan plan = fftwf_plan_dft_2d(1024, 1024, in, out, FFTW_FORWARD, FFTW_MEASURE);
  Wisdom::keep();
  const auto w = wave<float>(n);
  for (int i = 0; i < n; ++i) in[i][0] = w[2 * size_t(i)], in[i][1] = w[2 * size_t(i) + 1];
  for (auto _ : state) {
    fftwf_execute(plan);
    benchmark::DoNotOptimize(out);
  }
  fftwf_destroy_plan(plan);
  fftwf_free(in);
  fftwf_free(out);
}
BENCHMARK(BM_Fftw2dComplex)->Unit(benchmark::kMillisecond);

// DOUBLE shapes through FFTW (out of place, unscaled): 2^20 and those above.
void BM_FftwShape(benchmark::State &state, std::vector<int> dims) {
  use_wisdom();
  int n = 1;
  for (int d : dims) n *= d;
  std::vector<int> rev(dims.rbegin(), dims.rend());  // FFTW takes the slowest dimension first
  auto *in = fftw_alloc_complex(static_cast<size_t>(n)), *out = fftw_alloc_complex(static_cast<size_t>(n));
  fftw_plan plan = fftw_plan_dft(static_cast<int>(rev.size()), rev.data(), in, out, FFTW_FORWARD, FFTW_MEASURE);
  Wisdom::keep();
  const auto w = wave<double>(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) in[i][0] = w[2 * size_t(i)], in[i][1] = w[2 * size_t(i) + 1];
  for (auto _ : state) {
    fftw_execute(plan);
    benchmark::DoNotOptimize(out);
  }
  fftw_destroy_plan(plan);
  fftw_free(in);
  fftw_free(out);
}
BENCHMARK_CAPTURE(BM_FftwShape, dcomplex_2p20, std::vector<int>{1 << 20})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FftwShape, dcomplex_1000x1000, std::vector<int>{1000, 1000})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FftwShape, dcomplex_1009, std::vector<int>{1009})->Unit(benchmark::kMicrosecond);
#endif

}  // namespace
