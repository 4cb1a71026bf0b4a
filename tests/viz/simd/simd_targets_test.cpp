// The instruction sets the vector kernels choose from are those the
// processor has, as the system reports its features (/proc/cpuinfo), and
// no library of Highway's is loaded into the process.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "viz/simd/simd.hpp"
#include "support/own_process.hpp"

namespace {

std::set<std::string> cpu_flags() {
  std::ifstream in("/proc/cpuinfo");
  std::set<std::string> flags;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("flags", 0) != 0) continue;
    std::istringstream words(line.substr(line.find(':') + 1));
    for (std::string w; words >> w;) flags.insert(w);
    break;
  }
  return flags;
}

TEST(SimdTargets, TheProcessorsFeaturesDecide) {
#if !defined(__x86_64__)
  JIX_SKIP_FOR_MACHINE() << "the features are read for x86 processors";
#endif
  const std::set<std::string> f = cpu_flags();
  ASSERT_FALSE(f.empty());
  const auto all = [&f](std::initializer_list<const char *> names) {
    for (const char *n : names)
      if (!f.count(n)) return false;
    return true;
  };
  const bool sse4 = all({"ssse3", "sse4_1", "sse4_2", "pclmulqdq", "aes"});
  const bool avx2 = sse4 && all({"avx", "avx2", "bmi1", "bmi2", "fma", "f16c", "abm"});
  const bool avx3 = avx2 && all({"avx512f", "avx512vl", "avx512dq", "avx512bw"});
  std::vector<std::string> want;
  if (avx3) want.push_back("AVX3");
  if (avx2) want.push_back("AVX2");
  if (sse4) want.push_back("SSE4");
  std::vector<std::string> got;
  for (const char *n : jix::simd_targets()) got.push_back(n);
  // Last the code without vectors every processor runs: emulated 128-bit
  // vectors, or plain scalars where the compiler cannot build those.
  ASSERT_FALSE(got.empty());
  EXPECT_TRUE(got.back() == "EMU128" || got.back() == "SCALAR") << got.back();
  want.push_back(got.back());
  EXPECT_EQ(got, want);
  // A forced choice narrows the list; going back restores it.
  ASSERT_TRUE(jix::simd_force_target(got.back().c_str()));
  EXPECT_EQ(jix::simd_targets().size(), 1u);
  ASSERT_TRUE(jix::simd_force_target(nullptr));
  EXPECT_EQ(jix::simd_targets().size(), want.size());
}

TEST(SimdTargets, NoHighwayLibraryIsLoaded) {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) EXPECT_EQ(line.find("libhwy"), std::string::npos) << line;
}

}  // namespace
