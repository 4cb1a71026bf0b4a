// The display test that runs before Qt may start (Qt ends the process when
// its platform cannot start), and the screen facts of the X server read
// without Qt: both in the core, so that neither loads the toolkit. The X
// client library is loaded for the probe's one connection and let go again.
#include <dlfcn.h>
#include <sys/stat.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "windows/qt/qt_app.hpp"
#include "windows/qt/qt_probe.hpp"

namespace jix::winsys {
namespace {

XProbe g_probe;

bool file_exists(const std::string &path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Qt names its platform plugins libq<name>.so in the platforms folder of
// each plugin directory; its own is the one it was built with.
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
  dirs.push_back(std::string(JIX_QT_PLUGINS_DIR) + "/platforms");
  for (const std::string &d : dirs)
    if (file_exists(d + "/libq" + name + ".so")) return true;
  return false;
}

// The X client library's calls the probe makes.
struct Xcb {
  void *handle = nullptr;
  decltype(&xcb_connect) connect = nullptr;
  decltype(&xcb_connection_has_error) connection_has_error = nullptr;
  decltype(&xcb_get_setup) get_setup = nullptr;
  decltype(&xcb_setup_roots_iterator) setup_roots_iterator = nullptr;
  decltype(&xcb_screen_next) screen_next = nullptr;
  decltype(&xcb_disconnect) disconnect = nullptr;

  Xcb() {
    handle = dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!handle) return;
    connect = reinterpret_cast<decltype(connect)>(dlsym(handle, "xcb_connect"));
    connection_has_error =
        reinterpret_cast<decltype(connection_has_error)>(dlsym(handle, "xcb_connection_has_error"));
    get_setup = reinterpret_cast<decltype(get_setup)>(dlsym(handle, "xcb_get_setup"));
    setup_roots_iterator =
        reinterpret_cast<decltype(setup_roots_iterator)>(dlsym(handle, "xcb_setup_roots_iterator"));
    screen_next = reinterpret_cast<decltype(screen_next)>(dlsym(handle, "xcb_screen_next"));
    disconnect = reinterpret_cast<decltype(disconnect)>(dlsym(handle, "xcb_disconnect"));
  }
  Xcb(const Xcb &) = delete;
  Xcb &operator=(const Xcb &) = delete;
  ~Xcb() {
    if (handle) dlclose(handle);
  }
  bool usable() const {
    return connect && connection_has_error && get_setup && setup_roots_iterator && screen_next && disconnect;
  }
};

}  // namespace

bool x_probe(const char *display_name, XProbe *facts) {
  const Xcb xcb;
  if (!xcb.usable()) return false;
  int screen_number = 0;
  xcb_connection_t *c = xcb.connect(display_name, &screen_number);
  const bool ok = c && xcb.connection_has_error(c) == 0;
  if (ok && facts) {
    xcb_screen_iterator_t it = xcb.setup_roots_iterator(xcb.get_setup(c));
    for (int i = 0; it.rem && i < screen_number; ++i) xcb.screen_next(&it);
    if (it.rem) {
      facts->valid = true;
      facts->width = it.data->width_in_pixels;
      facts->height = it.data->height_in_pixels;
      facts->width_mm = it.data->width_in_millimeters;
      facts->height_mm = it.data->height_in_millimeters;
      facts->depth = it.data->root_depth > 24 ? 24 : it.data->root_depth;
    }
  }
  if (c) xcb.disconnect(c);
  return ok;
}

const XProbe &x_probe_facts() { return g_probe; }

namespace {

// What the environment names, read without connecting to anything: whether
// an X display is to be asked first (QT_QPA_PLATFORM's first present
// platform is xcb, or DISPLAY alone names one), and whether a platform that
// needs no server is present (after it, when there is an X display).
struct NamedPlatforms {
  bool x = false;
  bool other = false;
};

const NamedPlatforms &named_platforms() {
  static const NamedPlatforms named = [] {
    NamedPlatforms n;
    const char *platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && *platform) {
      // A list of platforms separated by ';', each perhaps with ':options'.
      std::string list(platform);
      std::size_t at = 0;
      while (at <= list.size() && !n.other) {
        std::size_t end = list.find(';', at);
        if (end == std::string::npos) end = list.size();
        std::string name = list.substr(at, end - at);
        name = name.substr(0, name.find(':'));
        if (!name.empty() && platform_plugin_present(name)) {
          if (name != "xcb")
            n.other = true;
          else if (!n.other)
            n.x = true;
        }
        at = end + 1;
      }
      return n;
    }
    const char *display = std::getenv("DISPLAY");
    n.x = display && *display && platform_plugin_present("xcb");
    return n;
  }();
  return named;
}

bool g_display_tested = false;

}  // namespace

bool qt_display_test() {
  static const bool available = [] {
    g_display_tested = true;
    const NamedPlatforms &n = named_platforms();
    return (n.x && x_probe(nullptr, &g_probe)) || n.other;
  }();
  return available;
}

bool qt_display_test_pending() { return !g_display_tested && named_platforms().x; }

std::string qt_no_display_reason() {
  if (qt_display_test()) return {};
  const char *platform = std::getenv("QT_QPA_PLATFORM");
  const char *display = std::getenv("DISPLAY");
  const std::string shown = display && *display ? display : "";
  if (platform && *platform && !named_platforms().x)
    return "QT_QPA_PLATFORM=\"" + std::string(platform) + "\" names no installed platform";
  if (shown.empty()) return "DISPLAY is not set";
  if (!platform_plugin_present("xcb")) return "the toolkit's X platform plugin is not installed";
  return "the X display \"" + shown + "\" did not answer";
}

bool probe_screen_facts(ScreenFacts *f) {
  *f = ScreenFacts{};
  if (!qt_display_test()) return false;
  const XProbe &x = x_probe_facts();
  if (x.valid) {
    f->width = x.width;
    f->height = x.height;
    f->width_mm = x.width_mm;
    f->height_mm = x.height_mm;
    f->depth = x.depth;
  } else {
    // A platform without an X server (offscreen): its fixed screen.
    f->width = 800;
    f->height = 800;
    f->width_mm = 212;
    f->height_mm = 212;
  }
  f->work_area = Rect{0, 0, f->width, f->height};
  if (f->width_mm > 0) f->dpi_x = f->width * 25.4 / f->width_mm;
  if (f->height_mm > 0) f->dpi_y = f->height * 25.4 / f->height_mm;
  return true;
}

}  // namespace jix::winsys
