// The Qt side of the widget windows' states (qt_backend.hpp): roles and
// owners of top-level windows, enabling, held updates and tooltips. Qt's own
// modality is not used: the widget layer disables the windows a modal base
// shuts out itself.
#include <QWindow>
#include <QtGlobal>

#include "windows/qt/qt_backend.hpp"

namespace jix::winsys {

void QtBackend::apply_role(JIXL1GraphicWindow *w, const CreateParams &p) {
  Qt::WindowFlags flags = w->windowFlags() & ~Qt::WindowType_Mask;
  switch (p.role) {
    case CreateParams::Role::kDialog: flags |= Qt::Dialog; break;
    case CreateParams::Role::kTool: flags |= Qt::Tool; break;
    case CreateParams::Role::kNormal: flags |= Qt::Window; break;
  }
  w->setWindowFlags(flags);
  // Kept above the owner as its transient, not as a child widget: a child
  // would follow the owner's enabled state (a modal base shuts its leader
  // out, never itself) and go with the owner's widget.
  JIXL1GraphicWindow *owner = p.owner_window ? widget(p.owner_window) : nullptr;
  if (!owner) return;
  owner->winId();
  w->winId();
  if (QWindow *handle = w->windowHandle()) handle->setTransientParent(owner->windowHandle());
}

void QtBackend::set_window_enabled(WindowId id, bool on) {
  if (JIXL1GraphicWindow *w = widget(id)) w->setEnabled(on);
}
bool QtBackend::window_enabled(WindowId id) {
  JIXL1GraphicWindow *w = widget(id);
  return !w || !w->testAttribute(Qt::WA_ForceDisabled);
}
void QtBackend::set_window_updates(WindowId id, bool on) {
  if (JIXL1GraphicWindow *w = widget(id)) w->setUpdatesEnabled(on);
}
bool QtBackend::window_updates(WindowId id) {
  JIXL1GraphicWindow *w = widget(id);
  return !w || !w->testAttribute(Qt::WA_ForceUpdatesDisabled);
}
void QtBackend::set_tooltip(WindowId id, const std::string &text) {
  if (JIXL1GraphicWindow *w = widget(id)) w->setToolTip(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}
std::string QtBackend::tooltip(WindowId id) {
  JIXL1GraphicWindow *w = widget(id);
  return w ? w->toolTip().toStdString() : std::string();
}

std::string QtBackend::toolkit_release() { return qVersion(); }

}  // namespace jix::winsys
