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
  // A window of its own with the owner's widget as its parent: Qt keeps it
  // above the owner and tells the window manager so. Each window stays
  // owned by its own entry: the owner's destruction lets go of its owned
  // windows first (release_owned_windows).
  if (JIXL1GraphicWindow *owner = p.owner_window ? widget(p.owner_window) : nullptr) w->setParent(owner, flags);
  else w->setWindowFlags(flags);
}

void QtBackend::release_owned_windows(JIXL1GraphicWindow *w) {
  for (JIXL1GraphicWindow *c : w->findChildren<JIXL1GraphicWindow *>(Qt::FindDirectChildrenOnly))
    if (c->isWindow()) c->setParent(nullptr, c->windowFlags());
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
