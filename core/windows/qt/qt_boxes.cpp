// The Qt back end's start-up services: modal message boxes, the bell, and
// Ctrl+Break taken from every top-level window by an application event
// filter.
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>

#include "windows/qt/qt_app.hpp"
#include "windows/qt/qt_backend.hpp"

namespace jix::winsys {

bool QtBackend::message_box(const std::string &title, const std::string &text, BoxIcon icon, bool foreground) {
  if (!qt_application()) return false;
  QMessageBox box(icon == BoxIcon::kError ? QMessageBox::Critical : QMessageBox::Warning,
                  QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())),
                  QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), QMessageBox::Ok);
  if (foreground) box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  // The box's own loop delivers the messages of the core's windows through
  // the catch point; what they raised comes back when the layer returns.
  box.exec();
  return true;
}

bool QtBackend::ring_bell() {
  if (!qt_application_made()) return false;
  QApplication::beep();
  return true;
}

bool QtBackend::take_break_key() { return qt_take_break_key(); }

}  // namespace jix::winsys
