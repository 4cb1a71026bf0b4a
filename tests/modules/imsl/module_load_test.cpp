// The built module loaded through its description beside the two numerical
// libraries, from a copy of the build's module folder that each test may
// change first (a library taken away, a count changed in the description).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "jix_export.h"
#include "module_fixture.hpp"
#include "support/own_process.hpp"

namespace {

namespace fs = std::filesystem;

class ModuleLoad : public jixmodtest::SessionTest {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/jix_imslmod_XXXXXX";
    dir_ = mkdtemp(pattern);
    for (const char *f : {"jix_imsl.so", "jix_imsl.dlm", "libjixnum_math.so", "libjixnum_stat.so"})
      fs::copy_file(fs::path(JIX_IMSL_MODULE_DIR) / f, fs::path(dir_) / f);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The core starts once per test program run (each test runs in a process
  // of its own under CTest).
  void start() {
    SessionTest::start(dir_);
    run("!quiet = 0");
  }
  void replace_in_description(const std::string &from, const std::string &to) {
    const fs::path p = fs::path(dir_) / "jix_imsl.dlm";
    std::ifstream in(p);
    std::stringstream text;
    text << in.rdbuf();
    std::string s = text.str();
    const size_t at = s.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    s.replace(at, from.size(), to);
    std::ofstream(p) << s;
  }

  std::string dir_;
};

const char *const kTcdf = "s = 7LL & r = 0d & MATHSTAT_263, 5L, s, 1d, 3LL, 0d, u, r";

TEST_F(ModuleLoad, FirstCallLoadsTheModuleThenRuns) {
  JIX_TEST_IN_OWN_PROCESS();
  start();
  const std::string out = run(kTcdf);
  EXPECT_NE(out.find("Loaded DLM: JIX_IMSL."), std::string::npos) << out;
  // The central t distribution at t = 1 with 3 degrees of freedom.
  EXPECT_NEAR(std::stod(run("print, r, format='(e25.17)'")), 0.80449889052211477, 1e-14);
  EXPECT_EQ(run("print, s"), run("print, 0LL"));
  // Loaded once.
  EXPECT_EQ(run(kTcdf).find("Loaded DLM"), std::string::npos);
}

TEST_F(ModuleLoad, MissingStatisticsLibraryFailsEveryTime) {
  JIX_TEST_IN_OWN_PROCESS();
  fs::remove(fs::path(dir_) / "libjixnum_stat.so");
  start();
  // Message -408 at every call.
  const std::string first = run(kTcdf);
  EXPECT_NE(first.find("libjixnum_stat.so"), std::string::npos) << first;
  EXPECT_NE(first.find("Dynamically loadable module failed to load: JIX_IMSL."), std::string::npos) << first;
  const std::string second = run(kTcdf);
  EXPECT_NE(second.find("Dynamically loadable module failed to load: JIX_IMSL."), std::string::npos) << second;
}

TEST_F(ModuleLoad, DescriptionCountThatDiffersFailsTheLoad) {
  JIX_TEST_IN_OWN_PROCESS();
  replace_in_description("PROCEDURE MATHSTAT_263 7 7", "PROCEDURE MATHSTAT_263 7 8");
  start();
  const std::string out = run(kTcdf);
  EXPECT_NE(out.find("Re-definition of routine MATHSTAT_263 is incompatible with original."), std::string::npos)
      << out;
  EXPECT_NE(out.find("Dynamically loadable module failed to load: JIX_IMSL."), std::string::npos) << out;
}

TEST_F(ModuleLoad, FullResetReloadsTheModule) {
  JIX_TEST_IN_OWN_PROCESS();
  start();
  run(kTcdf);
  run(".full_reset_session");
  const std::string out = run(kTcdf);
  EXPECT_NE(out.find("Loaded DLM: JIX_IMSL."), std::string::npos) << out;
  EXPECT_NEAR(std::stod(run("print, r, format='(e25.17)'")), 0.80449889052211477, 1e-14);
  EXPECT_EQ(run("print, s"), run("print, 0LL"));
  // The set-up ran again: a library error still reaches the module.
  const std::string err = run("r = 0d & MATHSTAT_135, 5L, s, [0d], 1LL, 0, 'GAMMA', [r]");
  EXPECT_NE(err.find("IMSL Error: IMSL_GAMMA: Fatal error: "), std::string::npos) << err;
}

}  // namespace
