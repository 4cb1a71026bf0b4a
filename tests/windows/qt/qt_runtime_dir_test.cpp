// The private run-time folder the Qt back end gives Qt when XDG_RUNTIME_DIR
// is not set: made or taken only when it is the user's own folder with mode
// 0700, else a fresh one; and a program that starts the toolkit without the
// variable prints no warning of Qt's about it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "support/own_process.hpp"
#include "support/xvfb_server.hpp"
#include "windows/qt/qt_app.hpp"

namespace fs = std::filesystem;

namespace {

// The window system and the toolkit are chosen once in a process: the suite
// runs in a process of its own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(QtRuntimeDir);

class QtRuntimeDir : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char *v = std::getenv("XDG_RUNTIME_DIR")) saved_ = v;
    unsetenv("XDG_RUNTIME_DIR");
    base_ = fs::temp_directory_path() / ("jix-rtdir-" + std::to_string(getpid()));
    fs::remove_all(base_);
    fs::create_directories(base_);
    fixed_ = base_ / ("jix-runtime-" + std::to_string(getuid()));
  }
  void TearDown() override {
    if (saved_)
      setenv("XDG_RUNTIME_DIR", saved_->c_str(), 1);
    else
      unsetenv("XDG_RUNTIME_DIR");
    fs::remove_all(base_);
  }

  static unsigned mode_of(const fs::path &p) {
    struct stat st {};
    return lstat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
  }
  static bool own_folder(const fs::path &p) {
    struct stat st {};
    return lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid();
  }

  std::optional<std::string> saved_;
  fs::path base_, fixed_;
};

TEST_F(QtRuntimeDir, AFolderOfTheUsersOwnWithMode0700IsMadeOrPutRight) {
  // Made where there is none; taken again, its mode put right.
  for (unsigned before : {0u, 0755u, 0700u}) {
    SCOPED_TRACE(before);
    unsetenv("XDG_RUNTIME_DIR");
    if (before) {
      fs::create_directory(fixed_);
      chmod(fixed_.c_str(), before);
    }
    EXPECT_EQ(jix::winsys::qt_give_runtime_dir(base_.c_str()), fixed_.string());
    ASSERT_NE(std::getenv("XDG_RUNTIME_DIR"), nullptr);
    EXPECT_EQ(std::string(std::getenv("XDG_RUNTIME_DIR")), fixed_.string());
    EXPECT_TRUE(own_folder(fixed_));
    EXPECT_EQ(mode_of(fixed_), 0700u);
    fs::remove_all(fixed_);
  }
}

TEST_F(QtRuntimeDir, SomethingElseInTheWayGivesAFreshFolder) {
  const fs::path elsewhere = base_ / "elsewhere";
  fs::create_directory(elsewhere);
  chmod(elsewhere.c_str(), 0777);
  struct Case {
    const char *what;
    bool (*make)(const fs::path &fixed, const fs::path &elsewhere);
  };
  const Case cases[] = {
      {"a link to a folder",
       [](const fs::path &f, const fs::path &e) {
         fs::create_directory_symlink(e, f);
         return true;
       }},
      {"a file",
       [](const fs::path &f, const fs::path &) { return std::system(("touch '" + f.string() + "'").c_str()) == 0; }},
      {"another user's folder",
       [](const fs::path &f, const fs::path &) {
         fs::create_directory(f);
         chmod(f.c_str(), 0700);
         return getuid() == 0 && chown(f.c_str(), 65534, 65534) == 0;
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    unsetenv("XDG_RUNTIME_DIR");
    fs::remove_all(fixed_);
    if (!c.make(fixed_, elsewhere)) continue;  // another owner needs root
    const std::string got = jix::winsys::qt_give_runtime_dir(base_.c_str());
    ASSERT_FALSE(got.empty());
    EXPECT_NE(got, fixed_.string());
    EXPECT_EQ(got.rfind(fixed_.string() + "-", 0), 0u) << got;
    EXPECT_TRUE(own_folder(got));
    EXPECT_EQ(mode_of(got), 0700u);
    EXPECT_EQ(std::string(std::getenv("XDG_RUNTIME_DIR")), got);
    EXPECT_EQ(mode_of(elsewhere), 0777u) << "the link's target is left alone";
    fs::remove_all(got);
  }
}

TEST_F(QtRuntimeDir, AVariableSetAlreadyIsKept) {
  setenv("XDG_RUNTIME_DIR", "/somewhere/else", 1);
  EXPECT_EQ(jix::winsys::qt_give_runtime_dir(base_.c_str()), "");
  EXPECT_EQ(std::string(std::getenv("XDG_RUNTIME_DIR")), "/somewhere/else");
  EXPECT_FALSE(fs::exists(fixed_));
}

TEST_F(QtRuntimeDir, AWidgetProgramStartsWithoutQtsWarning) {
  // The program's temporary folder is the test's, so its run-time folder
  // lies there too.
  const std::string cmd = "cd '" + base_.string() + "' && env -u XDG_RUNTIME_DIR -u JIX_WINDOW_SYSTEM -u DISPLAY " +
                          "QT_QPA_PLATFORM=offscreen TMPDIR='" + base_.string() + "' '" + JIX_TEST_PROGRAM +
                          "' -quiet -e \"b = widget_base(title='rt') & l = widget_label(b, value='x') & "
                          "widget_control, b, /realize & widget_control, b, /destroy & print, 'done'\" "
                          "</dev/null 2>&1";
  const std::string out = jixtest::capture_command(cmd);
  EXPECT_NE(out.find("done"), std::string::npos) << out;
  EXPECT_EQ(out.find("XDG_RUNTIME_DIR"), std::string::npos) << out;
  EXPECT_EQ(mode_of(fixed_), 0700u);
}

}  // namespace
