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
#include <xcb/xcb.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// Maps a small window on display and waits (up to about 30 s) until the
// window manager lists it among its clients; the window goes again.
inline bool manages_a_window(const std::string &display) {
  int screen_number = 0;
  xcb_connection_t *c = xcb_connect(display.c_str(), &screen_number);
  if (xcb_connection_has_error(c)) {
    xcb_disconnect(c);
    return false;
  }
  const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const xcb_window_t probe = xcb_generate_id(c);
  xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, screen->root, 0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    screen->root_visual, 0, nullptr);
  xcb_map_window(c, probe);
  xcb_flush(c);
  const char *name = "_NET_CLIENT_LIST";
  xcb_intern_atom_reply_t *atom =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(strlen(name)), name), nullptr);
  bool listed = false;
  for (int i = 0; atom && i < 1500 && !listed; ++i) {
    if (xcb_get_property_reply_t *p = xcb_get_property_reply(
            c, xcb_get_property(c, 0, screen->root, atom->atom, XCB_ATOM_WINDOW, 0, 1024), nullptr)) {
      const auto *ids = static_cast<const xcb_window_t *>(xcb_get_property_value(p));
      const int n = xcb_get_property_value_length(p) / static_cast<int>(sizeof(xcb_window_t));
      for (int k = 0; k < n; ++k) listed = listed || ids[k] == probe;
      free(p);
    }
    if (!listed) usleep(20000);
  }
  free(atom);
  xcb_destroy_window(c, probe);
  xcb_flush(c);
  xcb_disconnect(c);
  return listed;
}

// A window manager on a test's own virtual X server: openbox, which frames
// top-level windows with a title bar and a border as users' desktops do.
// Started on a display, it is running once it manages a window of its own
// (it claims the screen before it has loaded its theme and may take a
// while on a loaded machine before it frames anything); stopped with the
// object.
class WindowManager {
 public:
  WindowManager() = default;
  WindowManager(const WindowManager &) = delete;
  WindowManager &operator=(const WindowManager &) = delete;
  ~WindowManager() { stop(); }

  static constexpr const char *kProgram = "/usr/bin/openbox";
  static bool installed() { return access(kProgram, X_OK) == 0; }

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
    if (manages_a_window(display)) return true;
    stop();
    return false;
  }
  void stop() { stop_process(pid_); }
  // Whether the manager this object started still runs.
  bool running() { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }

 private:
  pid_t pid_ = 0;
};

}  // namespace jixtest
