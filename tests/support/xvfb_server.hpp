// A virtual X server of a test's own: Xvfb on a free display (it writes the
// number once it accepts connections), 1280 x 1024 x 24, stopped with the
// object. -noreset keeps it from regenerating (and refusing connections)
// whenever its last client leaves.
#pragma once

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
  void stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
      pid_ = 0;
    }
  }

 private:
  pid_t pid_ = 0;
};

}  // namespace jixtest
