// The BLAS follows the pool's thread count, at most one thread per
// physical core, from the moment the pool changes.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "host/tpool.hpp"
#include "jix_export.h"
#include "viz/matmul.hpp"
#include "viz/oper_fixture.hpp"
#include "support/own_process.hpp"

namespace {

using jixtest::array;

// The library's own reading of its thread count, or null when it is not
// loaded (or not installed).
int (*library_threads())() {
  void *h = dlopen("libopenblas64.so.0", RTLD_NOW | RTLD_NOLOAD);
  if (!h) return nullptr;
  auto get = reinterpret_cast<int (*)()>(dlsym(h, "openblas_get_num_threads"));
  dlclose(h);
  return get;
}

// A product big enough for the library: it loads it.
void multiply_once() {
  std::vector<double> values(64 * 64, 0.5);
  JIX_VPTR a = array<double>(JIX_TYP_DOUBLE, {64, 64}, values);
  JIX_VPTR c = JIX_OperBinaryCall(JIX_BINOP_MATMUL, a, a);
  JIX_Deltmp(c);
  JIX_Deltmp(a);
}

TEST(BlasThreads, FollowThePoolCappedAtThePhysicalCores) {
  JIX_ThreadPoolInit(2);
  multiply_once();
  auto get = library_threads();
  if (!get) JIX_SKIP_FOR_MACHINE() << "the threaded BLAS is not installed";
  const int cores = jix::host_physical_cores();
  for (int threads : {1, 2, 3, 7, 15, cores, cores + 5, 4 * JIX_ThreadNumCPU()}) {
    JIX_ThreadPoolInit(threads);
    // Set as the pool changes, before any product.
    EXPECT_EQ(get(), std::min(threads, cores)) << threads << " pool threads";
    EXPECT_EQ(jix::blas_threads(), std::min(threads, cores)) << threads;
  }
  JIX_CpuResetFromPrefs();
}

}  // namespace
