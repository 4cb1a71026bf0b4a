// What a client's process keeps of a session's large values. In process, a
// job's arrays go with the session: after DestroyJIXProcess and Release the
// client is about as large as before the job. Out of process, a value held
// costs the client about its size (not a copy and the segment it came
// through), and nothing once the transaction has ended. JIX_TEST_ARRAY_MB
// sets the size of the job's arrays (100 MB each by default).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "jix_bml.h"
#include "support/process_usage.hpp"

namespace {

long array_mb() {
  const char *text = std::getenv("JIX_TEST_ARRAY_MB");
  return text && std::atol(text) > 0 ? std::atol(text) : 100;
}

// N doubles of array_mb() megabytes (10^6 bytes).
std::string count_of_doubles() { return std::to_string(array_mb() * 1000000 / 8) + "LL"; }

TEST(ClientMemory, AnInProcessJobsArraysGoWithTheSession) {
  // The core and its libraries are loaded once, by a first session.
  int32_t c = JIX_BML_CreateJIXProcess(nullptr, nullptr);
  ASSERT_GT(c, 0) << JIX_BML_GetLastError(nullptr);
  ASSERT_EQ(JIX_BML_ExecuteString(c, "x = dindgen(1000) & y = x + 1d"), 0);
  ASSERT_EQ(JIX_BML_DestroyJIXProcess(c), 0);
  JIX_BML_Release();
  const long before = jixtest::resident_kb(::getpid());
  c = JIX_BML_CreateJIXProcess(nullptr, nullptr);
  ASSERT_GT(c, 0) << JIX_BML_GetLastError(nullptr);
  const std::string job = "x = dindgen(" + count_of_doubles() + ") & y = x + 1d & ok = y[-1] eq x[-1] + 1";
  ASSERT_EQ(JIX_BML_ExecuteString(c, job.c_str()), 0) << JIX_BML_GetLastError(nullptr);
  const long during = jixtest::resident_kb(::getpid());
  ASSERT_EQ(JIX_BML_ExecuteString(c, "delvar, x, y"), 0) << JIX_BML_GetLastError(nullptr);
  ASSERT_EQ(JIX_BML_DestroyJIXProcess(c), 0);
  JIX_BML_Release();
  const long after = jixtest::resident_kb(::getpid());
  std::printf(
      "in process, a job of two %ld MB arrays: client %ld kB before, %+ld kB during, %+ld kB after "
      "DestroyJIXProcess and Release\n",
      array_mb(), before, during - before, after - before);
  if (jixtest::kResidentMemoryTells) {
    EXPECT_GT(during - before, array_mb() * 1000) << "the job's arrays were in the client";
    EXPECT_LT(after - before, 24 * 1024 + array_mb() * 20);
  }
}

TEST(ClientMemory, AValueHeldOutOfProcessCostsAboutItsSize) {
  const std::string name = "held" + std::to_string(::getpid());
  const int32_t c = JIX_BML_CreateJIXProcess(name.c_str(), nullptr);
  ASSERT_GT(c, 0) << JIX_BML_GetLastError(nullptr);
  const std::string make = "x = dindgen(" + count_of_doubles() + ")";
  ASSERT_EQ(JIX_BML_ExecuteString(c, make.c_str()), 0) << JIX_BML_GetLastError(nullptr);
  for (int round = 1; round <= 2; ++round) {
    ASSERT_EQ(JIX_BML_BeginTransaction(c), 0);
    const long before = jixtest::resident_kb(::getpid());
    const JIX_VARIABLE *x = JIX_BML_GetJIXVariable(c, "x");
    ASSERT_TRUE(x && (x->flags & JIX_VAR_ARRAY) && x->value.arr->n_elts == array_mb() * 1000000 / 8)
        << JIX_BML_GetLastError(nullptr);
    // Every page of the value is read, as a client reads it.
    const auto *d = reinterpret_cast<const double *>(x->value.arr->data);
    double sum = 0;
    for (JIX_MEMINT k = 0; k < x->value.arr->n_elts; k += 512) sum += d[k];
    EXPECT_EQ(d[x->value.arr->n_elts - 1], static_cast<double>(x->value.arr->n_elts - 1));
    const long held = jixtest::resident_kb(::getpid());
    ASSERT_EQ(JIX_BML_EndTransaction(c), 0);
    const long after = jixtest::resident_kb(::getpid());
    std::printf(
        "out of process, a %ld MB value held (round %d): client %+ld kB while held, %+ld kB after the "
        "transaction (sum %.0f)\n",
        array_mb(), round, held - before, after - before, sum);
    if (jixtest::kResidentMemoryTells) {
      EXPECT_LT(held - before, array_mb() * 1000 * 5 / 4 + 8 * 1024);
      EXPECT_LT(after - before, 8 * 1024);
    }
  }
  EXPECT_EQ(JIX_BML_DestroyJIXProcess(c), 0);
}

}  // namespace
