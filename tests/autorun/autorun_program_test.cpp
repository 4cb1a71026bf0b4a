// pyxautorun as a program, in a folder of its own with its settings file:
// the default action without a window, the missing-file messages, a window
// without a display, and one click on a virtual X server.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/child_wait.hpp"
#include "support/xvfb_server.hpp"

namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path &p) {
  std::ifstream in(p);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class MenuProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/autorun_program_XXXXXX";
    dir_ = mkdtemp(pattern);
    // A command that records its arguments. The record appears whole
    // (renamed once written): the shell makes the file it writes before it
    // writes to it.
    const std::string part = (dir_ / "recorded.part").string();
    write("record", "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > " + part + " && mv " + part +
                        " " + (dir_ / "recorded").string() + "\n");
    fs::permissions(dir_ / "record", fs::perms::owner_all);
    write("splash.ppm", "P6\n2 2\n255\n" + std::string(12, '\x40'));
  }
  void TearDown() override { fs::remove_all(dir_); }
  void write(const std::string &name, const std::string &text) { std::ofstream(dir_ / name) << text; }
  struct Result {
    int status = -1;
    std::string err;
  };
  // Runs the program in the folder (at most 20 s); the environment has no
  // display unless one is given.
  Result run(const std::string &display = "", std::function<void(pid_t)> while_running = nullptr) {
    const fs::path err = dir_ / "stderr";
    const pid_t pid = fork();
    if (pid == 0) {
      if (chdir(dir_.c_str()) != 0) _exit(126);
      freopen(err.c_str(), "w", stderr);
      unsetenv("QT_QPA_PLATFORM");
      unsetenv("WAYLAND_DISPLAY");
      if (display.empty())
        unsetenv("DISPLAY");
      else
        setenv("DISPLAY", display.c_str(), 1);
      execl(JIX_TEST_AUTORUN, JIX_TEST_AUTORUN, nullptr);
      _exit(127);
    }
    if (while_running) while_running(pid);
    Result r;
    if (const std::optional<int> status = jixtest::wait_child(pid, std::chrono::seconds(20))) {
      r.status = *status;
      r.err = read_file(err);
    }
    return r;
  }
  // The record of the command the program started, once it is there (the
  // program need not wait for its command); empty when it has not come
  // within a minute.
  std::string recorded() {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!fs::exists(dir_ / "recorded") && std::chrono::steady_clock::now() < give_up)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return read_file(dir_ / "recorded");
  }
  fs::path dir_;
};

TEST_F(MenuProgram, ShowFalseRunsTheDefaultActionWithoutAWindow) {
  write("pyxautorun.ini",
        "[DIALOG]\nShow=False\nDefaultAction=" + (dir_ / "record").string() + " /S \"two words\"\n");
  const Result r = run();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(recorded(), "[/S]\n[two words]\n");
}

TEST_F(MenuProgram, ExitAsTheDefaultActionEndsAtOnce) {
  write("pyxautorun.ini", "[DIALOG]\nShow=0\nDefaultAction=EXIT\n");
  const Result r = run();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
}

TEST_F(MenuProgram, MissingFilesAndCommandsAreReported) {
  Result r = run();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            (dir_ / "pyxautorun.ini").string() + " doesn't exist. INI filename must be the same as EXE filename.\n");
  write("pyxautorun.ini", "[DIALOG]\nShow=True\nPicture=none.bmp\n");
  r = run();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Couldn't find splash screen picture - " + (dir_ / "none.bmp").string() + "\n");
  write("pyxautorun.ini", "[DIALOG]\nShow=False\nDefaultAction=/nonexistent/Setup /S\n");
  r = run();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Could not start \"/nonexistent/Setup /S\": No such file or directory\n");
}

TEST_F(MenuProgram, AMenuToShowWithoutADisplayEndsWithItsMessage) {
  write("pyxautorun.ini",
        "[DIALOG]\nShow=True\nPicture=splash.ppm\n[BUTTON1]\nShow=True\nCaption=Go\nAction=exit\n");
  const Result r = run();
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("no display to show the menu on."), std::string::npos) << r.err;
}

// The window on a virtual X server: xdotool finds it by its caption and
// clicks the second of two buttons, whose command records its arguments.
TEST_F(MenuProgram, AClickOnAVirtualDisplay) {
  if (!jixtest::XvfbServer::installed() || access("/usr/bin/xdotool", X_OK) != 0)
    FAIL() << "no Xvfb or xdotool (scripts/setup.sh installs it)";
  jixtest::XvfbServer x;
  const std::string display = x.start();
  ASSERT_FALSE(display.empty());
  write("pyxautorun.ini",
        "[DIALOG]\nShow=True\nPicture=splash.ppm\nCaption=Smoke menu\nBackColor=47,31,107\n"
        "[BUTTON2]\nShow=True\nCaption=Quit\nAction=exit\n"
        "[BUTTON4]\nShow=True\nCaption=Record\nAction=" +
            (dir_ / "record").string() + " clicked\n");
  const std::string xdotool = "DISPLAY=" + display + " /usr/bin/xdotool";
  const Result r = run(display, [&](pid_t) {
    std::string window;
    for (int i = 0; i < 200 && window.empty(); i++) {
      if (FILE *p = popen((xdotool + " search --name 'Smoke menu' 2>/dev/null").c_str(), "r")) {
        char line[64] = {};
        if (fgets(line, sizeof line, p)) window = line;
        pclose(p);
      }
      if (window.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    while (!window.empty() && (window.back() == '\n')) window.pop_back();
    ASSERT_FALSE(window.empty()) << "the window appears";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The second button: left 4075 twips, top 4560, in the window.
    const std::string click = xdotool + " mousemove --window " + window + " 300 315 click 1";
    EXPECT_EQ(system(click.c_str()), 0);
  });
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(recorded(), "[clicked]\n");
}

}  // namespace
