// The project's one QApplication: the display test that runs before Qt may
// start (Qt ends the process when its platform cannot start), the object
// itself made on first use, and the screen facts of the X server read
// without Qt.
#include "windows/qt/qt_app.hpp"

#include <QApplication>
#include <QLibraryInfo>
#include <xcb/xcb.h>

#include <clocale>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <thread>

#include "host/thread.hpp"
#include "windows/qt/qt_backend.hpp"
#include "windows/qt/qt_probe.hpp"

namespace jix::winsys {
namespace {

struct AppState {
  std::unique_ptr<QApplication> app;
  std::thread::id thread;
  bool failed = false;
};
AppState g_app;

int g_argc = 1;
char g_arg0[] = "jix";
char *g_argv[] = {g_arg0, nullptr};

XProbe g_probe;

bool file_exists(const std::string &path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Qt names its platform plugins libq<name>.so in the platforms folder of
// each plugin directory.
bool platform_plugin_present(const std::string &name) {
  std::vector<std::string> dirs;
  auto add_list = [&dirs](const char *list, const char *suffix) {
    if (!list) return;
    std::string s(list);
    std::size_t at = 0;
    while (at <= s.size()) {
      std::size_t end = s.find(':', at);
      if (end == std::string::npos) end = s.size();
      if (end > at) dirs.push_back(s.substr(at, end - at) + suffix);
      at = end + 1;
    }
  };
  add_list(std::getenv("QT_QPA_PLATFORM_PLUGIN_PATH"), "");
  add_list(std::getenv("QT_PLUGIN_PATH"), "/platforms");
  dirs.push_back(QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString() + "/platforms");
  for (const std::string &d : dirs)
    if (file_exists(d + "/libq" + name + ".so")) return true;
  return false;
}

}  // namespace

bool x_probe(const char *display_name, XProbe *facts) {
  int screen_number = 0;
  xcb_connection_t *c = xcb_connect(display_name, &screen_number);
  const bool ok = c && xcb_connection_has_error(c) == 0;
  if (ok && facts) {
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; it.rem && i < screen_number; ++i) xcb_screen_next(&it);
    if (it.rem) {
      facts->valid = true;
      facts->width = it.data->width_in_pixels;
      facts->height = it.data->height_in_pixels;
      facts->width_mm = it.data->width_in_millimeters;
      facts->height_mm = it.data->height_in_millimeters;
      facts->depth = it.data->root_depth > 24 ? 24 : it.data->root_depth;
    }
  }
  if (c) xcb_disconnect(c);
  return ok;
}

const XProbe &x_probe_facts() { return g_probe; }

bool qt_display_test() {
  static const bool available = [] {
    const char *platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && *platform) {
      // A list of platforms separated by ';', each perhaps with ':options'.
      std::string list(platform);
      std::size_t at = 0;
      while (at <= list.size()) {
        std::size_t end = list.find(';', at);
        if (end == std::string::npos) end = list.size();
        std::string name = list.substr(at, end - at);
        name = name.substr(0, name.find(':'));
        if (!name.empty() && platform_plugin_present(name)) {
          if (name != "xcb") return true;
          if (x_probe(nullptr, &g_probe)) return true;
        }
        at = end + 1;
      }
      return false;
    }
    const char *display = std::getenv("DISPLAY");
    if (!display || !*display) return false;
    return platform_plugin_present("xcb") && x_probe(nullptr, &g_probe);
  }();
  return available;
}

bool qt_application_made() { return g_app.app != nullptr; }

bool qt_on_application_thread() { return g_app.app && std::this_thread::get_id() == g_app.thread; }

QApplication *qt_application() {
  if (g_app.app) return std::this_thread::get_id() == g_app.thread ? g_app.app.get() : nullptr;
  if (g_app.failed || !qt_display_test() || !thread_is_main()) return nullptr;
  // QApplication sets the C locale from the environment; the interpreter's
  // number formatting relies on the one it had.
  const char *current = std::setlocale(LC_ALL, nullptr);
  const std::string saved = current ? current : "C";
  g_app.app = std::make_unique<QApplication>(g_argc, g_argv);
  std::setlocale(LC_ALL, saved.c_str());
  g_app.thread = std::this_thread::get_id();
  QApplication::setQuitOnLastWindowClosed(false);
  // At process exit no Qt code may run any more: Qt's own static objects
  // may be gone before ours. The windows and the application object are
  // let go of as they are (the system takes them with the process).
  std::atexit([] { static_cast<QtBackend &>(qt_backend()).abandon(); });
  return g_app.app.get();
}

void qt_application_end() { g_app.app.reset(); }

void qt_application_abandon() {
  // Kept reachable from here for the rest of the process.
  static QApplication *kept = nullptr;
  if (g_app.app) kept = g_app.app.release();
  (void)kept;
}

}  // namespace jix::winsys
