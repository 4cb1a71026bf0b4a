// pyxautorun, the installation disc's menu: reads <program name>.ini in the
// current folder, then either starts the default action at once or shows
// its window of up to four buttons, each starting a command or ending the
// menu. It does not link the core: its window is a Qt dialog of its own,
// made only when it is to be shown, after the core's display test (Qt ends
// the process when its platform cannot start).
#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "menu_actions.hpp"
#include "menu_settings.hpp"
#include "menu_window.hpp"
#include "windows/qt/qt_app.hpp"

namespace {

std::string current_directory() {
  std::vector<char> buffer(PATH_MAX + 1);
  return getcwd(buffer.data(), buffer.size()) ? std::string(buffer.data()) : std::string(".");
}

std::string program_file(const char *argv0) {
  char buffer[PATH_MAX + 1];
  const ssize_t n = readlink("/proc/self/exe", buffer, PATH_MAX);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string(argv0 ? argv0 : "pyxautorun");
}

// An error box with the text, or the text on standard error when there is
// no display to show a box on; the menu then ends.
int show_error(int &argc, char **argv, const std::string &text) {
  if (!jix::winsys::qt_display_test()) {
    std::fprintf(stderr, "%s\n", text.c_str());
    return 1;
  }
  if (!QApplication::instance()) {
    QApplication app(argc, argv);
    QMessageBox::critical(nullptr, QApplication::applicationName(), QString::fromStdString(text));
  } else {
    QMessageBox::critical(nullptr, QApplication::applicationName(), QString::fromStdString(text));
  }
  return 1;
}

}  // namespace

int main(int argc, char **argv) {
  using namespace autorun;
  const std::string here = current_directory();
  const MenuPlan plan = PlanMenu(SettingsPath(here, program_file(argv[0])), here);
  SpawnLauncher launcher;
  switch (plan.kind) {
    case MenuPlan::kFail: return show_error(argc, argv, plan.message);
    case MenuPlan::kRunDefault: {
      const ActionOutcome outcome = RunAction(plan.default_action, launcher);
      return outcome.failed ? show_error(argc, argv, outcome.message) : 0;
    }
    case MenuPlan::kShow: break;
  }
  if (!jix::winsys::qt_display_test()) {
    std::fprintf(stderr, "%s: no display to show the menu on.\n", argv[0]);
    return 1;
  }
  QApplication app(argc, argv);
  int status = 0;
  MenuWindow window(plan, [&](const std::string &action) {
    const ActionOutcome outcome = RunAction(action, launcher);
    if (outcome.failed) status = show_error(argc, argv, outcome.message);
    app.exit(status);
  });
  QObject::connect(&window, &QDialog::finished, &app, [&] { app.exit(status); });
  window.show();
  return app.exec();
}
