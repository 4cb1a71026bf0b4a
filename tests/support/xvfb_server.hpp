// A virtual X server of a test's own: Xvfb on a free display (it writes the
// number once it accepts connections), 1280 x 1024 x 24, stopped with the
// object. -noreset keeps it from regenerating (and refusing connections)
// whenever its last client leaves.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

extern char **environ;

namespace jixtest {

inline bool tool_present(const char *path) { return access(path, X_OK) == 0; }

// Ends a program this process started (SIGTERM) and waits for it; pid
// becomes 0.
inline void stop_process(pid_t &pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  pid = 0;
}

// Output of a shell command (empty when it fails).
inline std::string capture_command(const std::string &command) {
  std::string out;
  FILE *p = popen(command.c_str(), "r");
  if (p == nullptr) return out;
  std::array<char, 4096> buf{};
  size_t n = 0;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  if (pclose(p) != 0) out.clear();
  return out;
}

class XvfbServer {
 public:
  XvfbServer() = default;
  XvfbServer(const XvfbServer &) = delete;
  XvfbServer &operator=(const XvfbServer &) = delete;
  ~XvfbServer() { stop(); }

  static bool installed() { return access("/usr/bin/Xvfb", X_OK) == 0; }

  // Starts the server; the display name (":N"), empty when it did not start.
  std::string start() {
    int ready[2];
    if (pipe(ready) != 0) return "";
    std::vector<std::string> args = {"/usr/bin/Xvfb", "-displayfd", "3",  "-noreset", "-screen", "0",
                                     "1280x1024x24",  "-nolisten",  "tcp"};
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ready[1], 3);
    const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(ready[1]);
    if (spawned != 0) {
      pid_ = 0;
      close(ready[0]);
      return "";
    }
    std::string number;
    char ch = 0;
    while (read(ready[0], &ch, 1) == 1 && ch != '\n') number += ch;
    close(ready[0]);
    return number.empty() ? "" : ":" + number;
  }
  bool running() const { return pid_ > 0; }
  void stop() { stop_process(pid_); }

 private:
  pid_t pid_ = 0;
};

// A window manager on a test's own virtual X server: openbox, which frames
// top-level windows with a title bar and a border as users' desktops do.
// Started on a display, it is running once it has claimed the screen
// (_NET_SUPPORTING_WM_CHECK on the root window); stopped with the object.
class WindowManager {
 public:
  WindowManager() = default;
  WindowManager(const WindowManager &) = delete;
  WindowManager &operator=(const WindowManager &) = delete;
  ~WindowManager() { stop(); }

  static constexpr const char *kProgram = "/usr/bin/openbox";
  static bool installed() { return access(kProgram, X_OK) == 0 && access("/usr/bin/xprop", X_OK) == 0; }

  // True once the manager runs on display.
  bool start(const std::string &display) {
    std::vector<std::string> env_strings;
    for (char **e = environ; *e; ++e)
      if (std::string(*e).rfind("DISPLAY=", 0) != 0) env_strings.emplace_back(*e);
    env_strings.push_back("DISPLAY=" + display);
    std::vector<char *> env;
    for (std::string &e : env_strings) env.push_back(e.data());
    env.push_back(nullptr);
    std::string program = kProgram, session = "--sm-disable";
    char *argv[] = {program.data(), session.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawn(&pid_, kProgram, &actions, nullptr, argv, env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
      pid_ = 0;
      return false;
    }
    for (int i = 0; i < 250; ++i) {
      const std::string check =
          capture_command("DISPLAY=" + display + " xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null");
      if (check.find("window id") != std::string::npos) return true;
      usleep(20000);
    }
    stop();
    return false;
  }
  void stop() { stop_process(pid_); }

 private:
  pid_t pid_ = 0;
};

}  // namespace jixtest
