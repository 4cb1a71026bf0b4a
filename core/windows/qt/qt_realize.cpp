// The Qt side of the widget windows' states and controls (qt_backend.hpp):
// roles and owners of top-level windows, enabling, held updates, tooltips,
// and the Qt controls made inside widget windows. Qt's own
// modality is not used: the widget layer disables the windows a modal base
// shuts out itself.
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QSignalBlocker>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSizePolicy>
#include <QVariant>
#include <QWindow>

#include <algorithm>
#include <limits>
#include <memory>
#include <QtGlobal>

#include "windows/qt/qt_backend.hpp"
#include "windows/qt/qt_bitmap_button.hpp"
#include "windows/qt/qt_controls.hpp"
#include "windows/qt/qt_font.hpp"

namespace jix::winsys {
namespace {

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
    case CreateParams::Role::kDragImage:
      flags |= Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowTransparentForInput |
               Qt::WindowDoesNotAcceptFocus;
      w->setAttribute(Qt::WA_ShowWithoutActivating);
      w->setAttribute(Qt::WA_TransparentForMouseEvents);
      break;
    case CreateParams::Role::kPopup: flags |= Qt::Tool | Qt::FramelessWindowHint; break;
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
  JIXL1GraphicWindow *w = widget(id);
  if (!w || w->testAttribute(Qt::WA_ForceDisabled) == !on) return;
  // A window shut out gives up the pointer it or a window inside it held:
  // the toolkit gives a window that takes no input none of the events the
  // pointer sends it, so the release that would end the hold never comes,
  // and every other window would lose the pointer for good.
  if (QWidget *holder = QWidget::mouseGrabber(); !on && holder && (holder == w || w->isAncestorOf(holder)))
    holder->releaseMouse();
  w->setEnabled(on);
  if (!w->proc()) return;
  Message m;
  m.kind = MsgKind::kEnable;
  m.window = id;
  m.index = on ? 1 : 0;
  send(w->proc(), id, m);
}
bool QtBackend::window_enabled(WindowId id) {
  JIXL1GraphicWindow *w = widget(id);
  return !w || !w->testAttribute(Qt::WA_ForceDisabled);
}
void QtBackend::set_window_font(WindowId id, const FontSpec *font) {
  Entry *e = find(id);
  if (!e || !e->widget) return;
  // Without one the window takes its parent's font again.
  if (font)
    e->widget->setFont(qt_font(*font));
  else
    e->widget->setFont(QFont());
  e->has_font = font != nullptr;
  e->font = font ? *font : FontSpec{};
}
bool QtBackend::window_font(WindowId id, FontSpec *font) {
  Entry *e = find(id);
  if (!e || !e->widget || !e->has_font) return false;
  if (font) *font = e->font;
  return true;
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
  // The bar is drawn in the menu font, whatever the window's.
  bar->setFont(QApplication::font("QMenuBar"));
  for (const MenuItem &item : items) {
    if (item.separator) bar->addSeparator();
    if (!item.submenu.empty() || item.command == 0) {
      QMenu *menu = bar->addMenu(QString::fromUtf8(item.text.c_str()));
      menu->setEnabled(item.enabled);
      qt_menu_item_font(menu->menuAction(), item);
      qt_fill_menu(menu, item.submenu);
    } else {
      QAction *a = bar->addAction(QString::fromUtf8(item.text.c_str()));
      qt_menu_item_font(a, item);
      a->setData(item.command);
      a->setEnabled(item.enabled);
    }
  }
  bar->setGeometry(0, 0, w->width(), bar->heightForWidth(std::max(1, w->width())));
  // A bar without items takes no room.
  bar->setVisible(!items.empty());
}

int QtBackend::menu_bar_height(WindowId id) {
  JIXL1GraphicWindow *w = widget(id);
  QMenuBar *bar = menu_bar_of(w);
  return bar && !bar->actions().isEmpty() ? bar->heightForWidth(std::max(1, w->width())) : 0;
}

// Holds a bar at the window's scroll bar of its orientation: Qt's range
// ends where the last page begins.
void qt_show_bar(QAbstractSlider *bar, const ScrollInfo &s) {
  const QSignalBlocker quiet(bar);
  // A trackbar's positions are min .. max whatever its page.
  if (qobject_cast<QSlider *>(bar))
    bar->setRange(s.min, std::max(s.min, s.max));
  else
    bar->setRange(s.min, std::max(s.min, s.max - std::max(0, s.page - 1)));
  bar->setPageStep(std::max(1, s.page));
  bar->setValue(s.pos);
}

namespace {

QWidget *make_single(QWidget *w, const ControlSpec &spec) {
  switch (spec.kind) {
    case ControlKind::kPushButton: {
      auto *button = new QPushButton(w);  // owned by the window's widget
      button->setFlat(spec.flat);
      return button;
    }
    case ControlKind::kBitmapButton: return new BitmapButtonControl(w);
    case ControlKind::kCheckBox: return new QCheckBox(w);
    case ControlKind::kRadioButton: {
      auto *radio = new QRadioButton(w);
      // The widget layer clears the siblings itself (each button lies in a
      // window of its own).
      radio->setAutoExclusive(false);
      return radio;
    }
    case ControlKind::kLabel: {
      auto *label = new QLabel(w);
      label->setAutoFillBackground(true);  // over the window's own image
      // The text from the very edge of the room kept for it: the window
      // draws a border or sunken panel around it itself.
      label->setIndent(0);
      auto *window = qobject_cast<JIXL1GraphicWindow *>(w);
      if (spec.sunken && !(window && window->border())) label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
      if (spec.centred) label->setAlignment(Qt::AlignCenter);
      return label;
    }
    case ControlKind::kScrollBar: return new QScrollBar(spec.vertical ? Qt::Vertical : Qt::Horizontal, w);
    case ControlKind::kTrackbar: {
      auto *slider = new QSlider(Qt::Horizontal, w);
      slider->setTickPosition(QSlider::NoTicks);
      return slider;
    }
    case ControlKind::kLineEdit: {
      auto *edit = new QLineEdit(w);
      // No limit on the length (Qt would cut the text at 32767 characters).
      edit->setMaxLength(std::numeric_limits<int>::max());
      edit->setReadOnly(!spec.editable);
      return edit;
    }
    case ControlKind::kTextEdit: {
      auto *edit = new QPlainTextEdit(w);
      edit->setReadOnly(!spec.editable);
      return edit;
    }
    case ControlKind::kList: {
      auto *list = new QListWidget(w);
      list->setSelectionMode(spec.multiple ? QAbstractItemView::ExtendedSelection
                                           : QAbstractItemView::SingleSelection);
      return list;
    }
    default: return nullptr;
  }
}

}  // namespace

void QtBackend::make_control(WindowId id, const ControlSpec &spec) {
  JIXL1GraphicWindow *w = widget(id);
  if (!w || spec.kind == ControlKind::kNone || control_kind(id) != ControlKind::kNone) return;
  auto *layout = new QHBoxLayout(w);  // owned by the window's widget
  const int border = w->border();     // the control keeps clear of the window's border
  layout->setContentsMargins(border, border, border, border);
  layout->setSpacing(0);
  QWidget *control = nullptr;
  if (spec.kind == ControlKind::kDroplist || spec.kind == ControlKind::kCombobox) {
    // A title beside the box, which keeps its own height.
    if (spec.title_width > 0) {
      auto *title = new QLabel(QString::fromUtf8(spec.title.c_str()), w);
      title->setAlignment(Qt::AlignCenter);
      title->setFixedWidth(spec.title_width);
      layout->addWidget(title);
    }
    auto *box = new QComboBox(w);
    box->setEditable(spec.kind == ControlKind::kCombobox && spec.editable);
    if (QLineEdit *edit = box->lineEdit()) edit->setMaxLength(std::numeric_limits<int>::max());
    // What is typed stays as typed: no completion to an item, and no item
    // made of it.
    if (box->isEditable()) {
      box->setCompleter(nullptr);
      box->setInsertPolicy(QComboBox::NoInsert);
    }
    box->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    layout->addWidget(box, 1, Qt::AlignTop);
    control = box;
  } else {
    control = make_single(w, spec);
    if (!control) {
      delete layout;
      return;
    }
    // The window has the size the layout of the widgets gave it: the
    // control takes all of it, whatever its own size hints.
    control->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    layout->addWidget(control);
  }
  control->setProperty(kControlKind, static_cast<int>(spec.kind));
  if (auto *bar = qobject_cast<QAbstractSlider *>(control)) qt_show_bar(bar, find(id)->bars[spec.vertical ? 1 : 0]);
  if (auto *button = qobject_cast<QAbstractButton *>(control);
      button && spec.kind != ControlKind::kPushButton && spec.kind != ControlKind::kBitmapButton)
    button->setCheckable(true);
  control->show();
  qt_attach_control(control, id, w->proc());
  if (auto *button = qobject_cast<QAbstractButton *>(control); button && button->isCheckable()) {
    button->setChecked(find(id)->checked);  // the window's mark (a control made again keeps it)
    // The mark is the widget layer's: a click only reports, and the layer
    // sets the mark it decides on.
    QObject::connect(button, &QAbstractButton::clicked, button, [this, id, button] {
      const QSignalBlocker quiet(button);
      button->setChecked(find(id) && find(id)->checked);
    });
  }
}

void QtBackend::set_control_checked(WindowId id, bool on) {
  Entry *e = find(id);
  if (!e) return;
  e->checked = on;
  for (QAbstractButton *b : e->widget->findChildren<QAbstractButton *>(QString(), Qt::FindDirectChildrenOnly))
    if (auto *bitmap = dynamic_cast<BitmapButtonControl *>(b)) {
      bitmap->set_on(on);
    } else if (b->isCheckable()) {
      const QSignalBlocker quiet(b);
      b->setChecked(on);
    }
}

void QtBackend::set_button_face(WindowId id, const ButtonFace &face) {
  JIXL1GraphicWindow *w = widget(id);
  if (!w) return;
  // The control itself: Qt's own casts take any button for this class (it
  // has no meta-object of its own), and a control gone keeps no kind.
  for (QObject *c : w->children())
    if (auto *button = dynamic_cast<BitmapButtonControl *>(c); button && button->property(kControlKind).isValid()) {
      button->set_face(face);
      return;
    }
}

bool QtBackend::control_checked(WindowId id) {
  Entry *e = find(id);
  return e && e->checked;
}

void QtBackend::show_control_bar(WindowId id) {
  Entry *e = find(id);
  if (!e || !e->widget) return;
  if (auto *bar = e->widget->findChild<QAbstractSlider *>(QString(), Qt::FindDirectChildrenOnly))
    if (bar->property(kControlKind).isValid()) qt_show_bar(bar, e->bars[bar->orientation() == Qt::Vertical ? 1 : 0]);
}

bool QtBackend::shows_own_bars(WindowId id) {
  JIXL1GraphicWindow *w = widget(id);
  return w && control_kind(id) == ControlKind::kNone &&
         !w->findChild<QAbstractScrollArea *>(QString(), Qt::FindDirectChildrenOnly);
}

void QtBackend::remove_control(WindowId id) {
  JIXL1GraphicWindow *w = widget(id);
  if (!w || control_kind(id) == ControlKind::kNone) return;
  // The control and what the layout holds beside it (a title) leave the
  // window now and are deleted once Qt is done with them (this may run
  // inside one of their own signals).
  if (std::unique_ptr<QLayout> layout{w->layout()}) {
    while (std::unique_ptr<QLayoutItem> item{layout->takeAt(0)}) {
      if (QWidget *c = item->widget()) {
        c->hide();
        c->setProperty(kControlKind, QVariant());
        c->setParent(nullptr);
        c->deleteLater();
      }
    }
  }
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
