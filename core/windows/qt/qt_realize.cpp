// The Qt side of the widget windows' states and controls (qt_backend.hpp):
// roles and owners of top-level windows, enabling, held updates, tooltips,
// and the Qt controls made inside widget windows. Qt's own
// modality is not used: the widget layer disables the windows a modal base
// shuts out itself.
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSizePolicy>
#include <QVariant>
#include <QWindow>

#include <algorithm>
#include <QtGlobal>

#include "windows/qt/qt_backend.hpp"
#include "windows/qt/qt_controls.hpp"

namespace jix::winsys {
namespace {

// The property that marks the control a window's widget holds.
constexpr const char *kControlKind = "jixControlKind";

// Keeps a window's menu bar as wide as the window.
class BarWidth : public QObject {
 public:
  BarWidth(QWidget *window, QMenuBar *bar) : QObject(bar), window_(window), bar_(bar) {
    window->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (watched == window_ && event->type() == QEvent::Resize)
      bar_->setGeometry(0, 0, window_->width(), bar_->heightForWidth(std::max(1, window_->width())));
    return false;
  }

 private:
  QWidget *window_;
  QMenuBar *bar_;
};

QMenuBar *menu_bar_of(QWidget *w) {
  return w ? w->findChild<QMenuBar *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

}  // namespace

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
  if (JIXL1GraphicWindow *w = widget(id))
    w->setToolTip(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}
std::string QtBackend::tooltip(WindowId id) {
  JIXL1GraphicWindow *w = widget(id);
  return w ? w->toolTip().toStdString() : std::string();
}

void QtBackend::set_menu_bar(WindowId id, const std::vector<MenuItem> &items) {
  JIXL1GraphicWindow *w = widget(id);
  if (!w) return;
  QMenuBar *bar = menu_bar_of(w);
  if (!bar) {
    bar = new QMenuBar(w);  // owned by the window's widget
    bar->setNativeMenuBar(false);
    new BarWidth(w, bar);
    QObject::connect(bar, &QMenuBar::triggered, bar, [this, id](QAction *action) {
      bool ok = false;
      const int command = action->data().toInt(&ok);
      if (!ok || command == 0) return;
      Message m;
      m.kind = MsgKind::kMenuCommand;
      m.window = id;
      m.command = command;
      post(m);
    });
  }
  bar->clear();
  for (const MenuItem &item : items) {
    if (item.separator) bar->addSeparator();
    if (!item.submenu.empty() || item.command == 0) {
      QMenu *menu = bar->addMenu(QString::fromUtf8(item.text.c_str()));
      menu->setEnabled(item.enabled);
      qt_fill_menu(menu, item.submenu);
    } else {
      QAction *a = bar->addAction(QString::fromUtf8(item.text.c_str()));
      a->setData(item.command);
      a->setEnabled(item.enabled);
    }
  }
  bar->setGeometry(0, 0, w->width(), bar->heightForWidth(std::max(1, w->width())));
  bar->show();
}

int QtBackend::menu_bar_height(WindowId id) {
  JIXL1GraphicWindow *w = widget(id);
  QMenuBar *bar = menu_bar_of(w);
  return bar ? bar->heightForWidth(std::max(1, w->width())) : 0;
}

void QtBackend::make_control(WindowId id, const ControlSpec &spec) {
  JIXL1GraphicWindow *w = widget(id);
  if (!w || spec.kind == ControlKind::kNone || control_kind(id) != ControlKind::kNone) return;
  QWidget *control = nullptr;
  if (spec.kind == ControlKind::kPushButton) {
    auto *button = new QPushButton(w);  // owned by the window's widget
    button->setFlat(spec.flat);
    control = button;
  } else {
    auto *label = new QLabel(w);
    label->setAutoFillBackground(true);  // over the window's own image
    if (spec.sunken) label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    control = label;
  }
  control->setProperty(kControlKind, static_cast<int>(spec.kind));
  // The window has the size the layout of the widgets gave it: the control
  // takes all of it, whatever its own size hints.
  control->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  auto *layout = new QHBoxLayout(w);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(control);
  control->show();
  qt_attach_control(control, id, w->proc());
}

ControlKind QtBackend::control_kind(WindowId id) {
  JIXL1GraphicWindow *w = widget(id);
  if (!w) return ControlKind::kNone;
  for (QWidget *c : w->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
    const QVariant kind = c->property(kControlKind);
    if (kind.isValid()) return static_cast<ControlKind>(kind.toInt());
  }
  return ControlKind::kNone;
}

std::string QtBackend::toolkit_release() { return qVersion(); }

}  // namespace jix::winsys
