// The project's one QApplication, made on first use (after the display test,
// which the core makes without Qt: windows/layer/display_probe.cpp).
#include "windows/qt/qt_app.hpp"

#include <QApplication>
#include <QKeyEvent>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "host/thread.hpp"
#include "windows/qt/qt_backend.hpp"

namespace jix::winsys {
namespace {

// Ctrl+Break on any window of the application: taken before any window
// sees it, and kept for the core's pump (the interrupt key of the windows).
class BreakKeyFilter final : public QObject {
 public:
  bool pressed = false;

 protected:
  bool eventFilter(QObject *object, QEvent *event) override {
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride) {
      const auto *key = static_cast<const QKeyEvent *>(event);
      if ((key->modifiers() & Qt::ControlModifier) &&
          (key->key() == Qt::Key_Pause || key->key() == Qt::Key_Cancel)) {
        if (type == QEvent::KeyPress) pressed = true;
        return true;
      }
    }
    return QObject::eventFilter(object, event);
  }
};

struct AppState {
  std::unique_ptr<QApplication> app;
  BreakKeyFilter *break_filter = nullptr;  // a child of the application
  std::thread::id thread;
  bool failed = false;
};
AppState g_app;

// True when path is (or now is, made) a folder of uid's own, not a link,
// with mode 0700 (put right when the owner is uid).
bool private_folder(const std::string &path, uid_t uid) {
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == uid;
  if (ok && (st.st_mode & 07777) != 0700) ok = ::fchmod(fd, 0700) == 0;
  ::close(fd);
  return ok;
}

int g_argc = 1;
char g_arg0[] = "jix";
char *g_argv[] = {g_arg0, nullptr};

}  // namespace

std::string qt_give_runtime_dir(const char *base) {
  if (const char *set = std::getenv("XDG_RUNTIME_DIR"); set && *set) return {};
  std::string folder;
  if (base && *base) {
    folder = base;
  } else {
    const char *tmp = std::getenv("TMPDIR");
    folder = tmp && *tmp == '/' ? tmp : "/tmp";
  }
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  const uid_t uid = ::getuid();
  std::string path = folder + "/jix-runtime-" + std::to_string(uid);
  if (!private_folder(path, uid)) {
    // Someone else's folder, or a link, in the way: a fresh one of ours.
    std::string pattern = path + "-XXXXXX";
    if (!::mkdtemp(pattern.data())) return {};
    path = pattern;
  }
  if (::setenv("XDG_RUNTIME_DIR", path.c_str(), 1) != 0) return {};
  return path;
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
  qt_give_runtime_dir(nullptr);
  // Qt's own event dispatcher, not the GLib one: the paint passes made
  // while a program runs leave the X input they hold back in a queue of the
  // X platform that the GLib dispatcher only looks at again when the next X
  // event arrives (a click would wait for the next move of the mouse); Qt's
  // dispatcher takes it at its next pass. Only this application object is
  // made so: the programs SPAWN starts keep the environment as it was.
  const bool no_glib = !std::getenv("QT_NO_GLIB") && ::setenv("QT_NO_GLIB", "1", 0) == 0;
  g_app.app = std::make_unique<QApplication>(g_argc, g_argv);
  if (no_glib) ::unsetenv("QT_NO_GLIB");
  std::setlocale(LC_ALL, saved.c_str());
  g_app.thread = std::this_thread::get_id();
  QApplication::setQuitOnLastWindowClosed(false);
  g_app.break_filter = new BreakKeyFilter;
  g_app.break_filter->setParent(g_app.app.get());
  g_app.app->installEventFilter(g_app.break_filter);
  // At process exit no Qt code may run any more: Qt's own static objects
  // may be gone before ours. The windows and the application object are
  // let go of as they are (the system takes them with the process). The
  // application object may have been made before the back end (a message
  // box, the clipboard): no back end is made here then.
  std::atexit(qt_backend_abandon);
  return g_app.app.get();
}

bool qt_take_break_key() {
  if (!g_app.break_filter) return false;
  return std::exchange(g_app.break_filter->pressed, false);
}

void qt_application_end() {
  g_app.break_filter = nullptr;  // goes with the application
  g_app.app.reset();
}

void qt_application_abandon() {
  // Kept reachable from here for the rest of the process.
  static QApplication *kept = nullptr;
  if (g_app.app) kept = g_app.app.release();
  (void)kept;
}

}  // namespace jix::winsys
