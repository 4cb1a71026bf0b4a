// Install locator and library loader, in temporary directories holding files
// named like the libraries.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <vector>
#include <string>
#include <unistd.h>

#include "bml_gmem.hpp"
#include "bml_loader.hpp"
#include "bml_locate.hpp"
#include "bml_saved_env.hpp"

namespace fs = std::filesystem;

namespace {

// The file of this test program.
fs::path this_program() {
  char exe[4096];
  const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  return n > 0 ? fs::path(std::string(exe, static_cast<size_t>(n))) : fs::path();
}

// A scratch tree with its own environment for the role variables; the
// variables are restored afterwards.
class BmlLocator : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/bml_locate_XXXXXX";
    root_ = ::mkdtemp(tmpl);
  }
  void TearDown() override { fs::remove_all(root_); }
  std::string dir(const std::string &rel, const char *file = nullptr) {
    const fs::path p = fs::path(root_) / rel;
    fs::create_directories(p);
    if (file) std::ofstream(p / file) << "x";
    return p.string();
  }
  BmlSavedEnvironment env_;
  std::string root_;
};

TEST_F(BmlLocator, VersionTexts) {
  char undotted[8] = {};
  EXPECT_STREQ(bml::JIX_BridgeVersionName(undotted), "8.5");
  EXPECT_STREQ(undotted, "85");
  EXPECT_STREQ(bml::JIX_BridgeVersionName(nullptr), "8.5");
}

TEST_F(BmlLocator, InstallDirGetsOneFinalSeparator) {
  char buf[300];
  int n = sizeof buf;
  EXPECT_EQ(bml::JIX_BridgeInstallDir(buf, &n), 0) << "no JIX_DIR";
  ::setenv("JIX_DIR", "/opt/jix", 1);
  n = sizeof buf;
  ASSERT_EQ(bml::JIX_BridgeInstallDir(buf, &n), 1);
  EXPECT_STREQ(buf, "/opt/jix/");
  EXPECT_EQ(n, 9);
  ::setenv("JIX_DIR", "/opt/jix/", 1);
  n = sizeof buf;
  ASSERT_EQ(bml::JIX_BridgeInstallDir(buf, &n), 1);
  EXPECT_STREQ(buf, "/opt/jix/");
  n = 5;
  EXPECT_EQ(bml::JIX_BridgeInstallDir(buf, &n), 0) << "does not fit";
}

TEST_F(BmlLocator, CandidatesInOrderAndOnesWithoutTheFilePassedOver) {
  const std::string env_dir = dir("env");
  const std::string install = dir("install");
  const std::string bin = dir("install/bin/bin.x86_64", "libjix.so");
  ::setenv("JIX_DIR", install.c_str(), 1);
  ::setenv("JIX_BML_JIXDIR", env_dir.c_str(), 1);
  char buf[1024];
  // The environment value lacks the file; this program's own directory does
  // too, so the installation's binary directory is found.
  ASSERT_EQ(bml::JIX_BridgeFindCoreDir(buf, sizeof buf, "JixDir", "libjix.so"), 1);
  EXPECT_EQ(std::string(buf), bin + "/");
  // With the file there, the environment value wins.
  std::ofstream(fs::path(env_dir) / "libjix.so") << "x";
  ASSERT_EQ(bml::JIX_BridgeFindCoreDir(buf, sizeof buf, nullptr, nullptr), 1);
  EXPECT_EQ(std::string(buf), env_dir + "/");
  // A file that exists nowhere: failure, and the buffer keeps the last
  // candidate, without a separator.
  EXPECT_EQ(bml::JIX_BridgeFindCoreDir(buf, sizeof buf, "JixDir", "libnothing.so"), 0);
  EXPECT_EQ(std::string(buf), bin + "/") << "the installation candidate is the last one tried";
}

// A failed search tells every place it looked in, in order, the unset
// variables by name.
TEST_F(BmlLocator, FailureTextNamesEveryCandidate) {
  const std::string prog_dir = this_program().parent_path().string();
  char buf[1024];
  ASSERT_EQ(bml::JIX_BridgeFindCoreDir(buf, sizeof buf, "JixDir", "libnothing.so"), 0);
  // The layer's objects are in this program: its folder is both.
  EXPECT_EQ(std::string(bml::JIX_BridgeFindCoreDirTried()),
            "libnothing.so was not found in: JIX_BML_JIXDIR (not set), " + prog_dir +
                " (the bridge library's folder), " + prog_dir +
                " (the program's folder), JIX_DIR/bin/bin.x86_64 (JIX_DIR not set)");
  const std::string env_dir = dir("env");
  ::setenv("JIX_BML_JIXDIR", env_dir.c_str(), 1);
  ::setenv("JIX_DIR", root_.c_str(), 1);
  ASSERT_EQ(bml::JIX_BridgeFindCoreDir(buf, sizeof buf, "JixDir", "libnothing.so"), 0);
  const std::string tried = bml::JIX_BridgeFindCoreDirTried();
  EXPECT_EQ(tried.rfind("libnothing.so was not found in: " + env_dir + " (JIX_BML_JIXDIR), ", 0), 0u) << tried;
  EXPECT_NE(tried.find(", " + root_ + "/bin/bin.x86_64 (JIX_DIR)"), std::string::npos) << tried;
}

TEST_F(BmlLocator, ProgramDirectoryIsACandidate) {
  const fs::path exe = this_program();
  const std::string prog_dir = exe.parent_path().string();
  const std::string name = exe.filename().string();
  char buf[4096];
  ASSERT_EQ(bml::JIX_BridgeFindCoreDir(buf, sizeof buf, "JixDir", name.c_str()), 1);
  EXPECT_EQ(std::string(buf), prog_dir + "/");
}

TEST_F(BmlLocator, ArchitectureSearch) {
  char buf[1024];
  EXPECT_EQ(bml::JIX_BridgeFindCoreDirByBits(1, buf, sizeof buf), 0) << "no 32-bit build without JIX_BML_JIXDIR32";
  ::setenv("JIX_BML_JIXDIR", "/from/jixdir", 1);
  EXPECT_EQ(bml::JIX_BridgeFindCoreDirByBits(1, buf, sizeof buf), 0) << "JixDir never serves 32 bits";
  ASSERT_EQ(bml::JIX_BridgeFindCoreDirByBits(2, buf, sizeof buf), 1);
  EXPECT_STREQ(buf, "/from/jixdir");
  ::setenv("JIX_BML_JIXDIR64", "/from/jixdir64", 1);
  ASSERT_EQ(bml::JIX_BridgeFindCoreDirByBits(2, buf, sizeof buf), 1);
  EXPECT_STREQ(buf, "/from/jixdir64") << "JixDir64 wins over JixDir";
  ::setenv("JIX_BML_JIXDIR32", "/from/jixdir32", 1);
  ASSERT_EQ(bml::JIX_BridgeFindCoreDirAnyBits(0, buf, sizeof buf), 1);
  EXPECT_STREQ(buf, "/from/jixdir64") << "64 bits before 32 bits";
  ::unsetenv("JIX_BML_JIXDIR64");
  ::unsetenv("JIX_BML_JIXDIR");
  const std::string install = dir("inst");
  const std::string bin = dir("inst/bin/bin.x86_64", "libjix.so");
  ::setenv("JIX_DIR", install.c_str(), 1);
  ASSERT_EQ(bml::JIX_BridgeFindCoreDirByBits(2, buf, sizeof buf), 1);
  EXPECT_EQ(std::string(buf), bin) << "installation directory, no final separator";
  ASSERT_EQ(bml::JIX_BridgeFindCoreDirAnyBits(1, buf, sizeof buf), 1);
  EXPECT_STREQ(buf, "/from/jixdir32");
}

TEST_F(BmlLocator, DebugLevel) {
  struct Case {
    const char *value;
    int32_t level;
  };
  const Case cases[] = {{nullptr, 0}, {"2", 2}, {"3", 3}, {"12abc", 12}, {"verbose", 0}, {"", 0}};
  for (const Case &c : cases) {
    if (c.value)
      ::setenv("JIX_BRIDGE_DEBUG", c.value, 1);
    else
      ::unsetenv("JIX_BRIDGE_DEBUG");
    EXPECT_EQ(bml::JIX_BridgeDebugEnabled(), c.level) << (c.value ? c.value : "(unset)");
  }
  EXPECT_EQ(bml::JIX_BridgeGetEnv(nullptr), nullptr);
  EXPECT_EQ(bml::JIX_BridgeGetEnv(""), nullptr);
  ::setenv("JIX_BRIDGE_DEBUG", std::string(3000, 'x').c_str(), 1);
  EXPECT_EQ(bml::JIX_BridgeGetEnv("JIX_BRIDGE_DEBUG"), nullptr) << "too long for the buffer";
}

TEST_F(BmlLocator, LoaderTexts) {
  bml::DynamicLoadLibrary lib;
  EXPECT_EQ(lib.MakeFileName("jix"), "libjix.so");
  EXPECT_EQ(lib.MakeFileName("jix_viz"), "libjix_viz.so");
  EXPECT_EQ(lib.GetRoutineAddress("JIX_GMEM_Initialize"), nullptr);
  EXPECT_EQ(lib.GetLastErrorText(), "Module handle is null.  Library has not been loaded");
  const std::string bogus = dir("bogus", "libjix_gmem.so");  // not a shared object
  const fs::path cwd = fs::current_path();
  EXPECT_FALSE(lib.Load("libjix_gmem.so", bogus));
  EXPECT_EQ(fs::current_path(), cwd) << "Load leaves the current directory alone";
  const std::string prefix = "LoadLibrary(" + bogus + "/libjix_gmem.so) failed: ";
  EXPECT_EQ(lib.GetLastErrorText().rfind(prefix, 0), 0u) << lib.GetLastErrorText();
  EXPECT_GT(lib.GetLastErrorText().size(), prefix.size()) << "the system's reason follows";
  EXPECT_FALSE(lib.Load("libjix_gmem.so", bogus + "/"));
  EXPECT_EQ(lib.GetLastErrorText().rfind("LoadLibrary(" + bogus + "/libjix_gmem.so)", 0), 0u)
      << "a directory ending in a separator gets none added";
}

TEST_F(BmlLocator, LoadResolveAndResetWithoutUnload) {
  bml::DynamicLoadLibrary lib;
  ASSERT_TRUE(lib.Load("libjix_gmem.so", JIX_TEST_GMEM_FULL)) << lib.GetLastErrorText();
  EXPECT_EQ(lib.GetLibraryPath(), std::string(JIX_TEST_GMEM_FULL) + "/libjix_gmem.so");
  EXPECT_NE(lib.GetRoutineAddress("JIX_GMEM_MapSegment"), nullptr);
  EXPECT_EQ(lib.GetRoutineAddress("JIX_GMEM_Nothing"), nullptr);
  EXPECT_EQ(lib.GetLastErrorText(),
            std::string("GetRoutineAddress(JIX_GMEM_Nothing) failed for library: ") + JIX_TEST_GMEM_FULL);
  lib.Reset(false);
  EXPECT_TRUE(lib.IsLoaded());
  EXPECT_EQ(lib.GetLibraryPath(), "");
  using Fn = const char *(*)();
  auto fn = reinterpret_cast<Fn>(lib.GetRoutineAddress("JIX_GMEM_GetLastError"));
  ASSERT_NE(fn, nullptr) << "the library stays usable";
  EXPECT_NE(fn(), nullptr);
  lib.Reset(true);
  EXPECT_FALSE(lib.IsLoaded());
}

TEST_F(BmlLocator, GmemBinding) {
  {
    bml::CBmlGmemSegment seg;
    ASSERT_EQ(seg.BindLibrary(JIX_TEST_GMEM_FULL), 1) << seg.ErrorText();
    EXPECT_EQ(seg.ErrorCode(), 0);
    EXPECT_NE(bml::gmem_routines().GetTempVar, nullptr);
    auto *options = static_cast<uint32_t *>(::dlsym(seg.Library().GetHandle(), "fake_gmem_last_options"));
    auto *dir = static_cast<char *>(::dlsym(seg.Library().GetHandle(), "fake_gmem_last_directory"));
    ASSERT_TRUE(options && dir);
    EXPECT_EQ(*options, 1u) << "bit 0: a directory was given";
    EXPECT_STREQ(dir, JIX_TEST_GMEM_FULL);
    seg.Release();
    EXPECT_TRUE(seg.Library().IsLoaded()) << "the library stays loaded";
  }
  {
    bml::CBmlGmemSegment seg;
    EXPECT_EQ(seg.BindLibrary(JIX_TEST_GMEM_MISSING), 0);
    EXPECT_STREQ(seg.ErrorText(), "Get routine address failed on: JIX_GMEM_GetTempVar");
  }
  {
    ::setenv("FAKE_GMEM_INIT_FAIL", "1", 1);
    bml::CBmlGmemSegment seg;
    EXPECT_EQ(seg.BindLibrary(JIX_TEST_GMEM_FULL), 0);
    ::unsetenv("FAKE_GMEM_INIT_FAIL");
    EXPECT_EQ(seg.ErrorCode(), -1);
    EXPECT_STREQ(seg.ErrorText(), "Failed to initialized global memory object.  Cannot load jix_ipcclient.");
    EXPECT_FALSE(seg.Library().IsLoaded()) << "a refused initialisation unloads";
  }
  {
    bml::CBmlGmemSegment seg;
    const std::string empty = dir("empty");
    EXPECT_EQ(seg.BindLibrary(empty.c_str()), 0);
    EXPECT_EQ(std::string(seg.ErrorText()).rfind("LoadLibrary(" + empty + "/libjix_gmem.so) failed: ", 0), 0u);
    EXPECT_EQ(std::string(seg.ErrorText()).back(), '\n');
  }
}

}  // namespace
