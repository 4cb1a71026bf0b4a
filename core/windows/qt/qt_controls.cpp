// Qt controls attached to widget windows' procedures (qt_controls.hpp).
#include "windows/qt/qt_controls.hpp"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QClipboard>
#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>

#include "windows/layer/winsys_backend.hpp"

namespace jix::winsys {
namespace {

// One attachment: the window and its procedure, living as a child of the
// control.
class ControlLink : public QObject {
 public:
  ControlLink(QWidget *control, WindowId window, WindowProc proc)
      : QObject(control), control_(control), window_(window), proc_(proc) {}

  // The procedure's answer (0: the message ends there).
  long send(Message m) {
    m.window = window_;
    if (m.time == 0) m.time = tick_count();
    return deliver(proc_, window_, m);
  }
  long send(MsgKind kind) {
    Message m;
    m.kind = kind;
    return send(m);
  }
  // The list of a combo box is open.
  bool dropped = false;

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (watched == popup_) return popup_event(event);
    if (watched != control_ && watched != viewport_) return false;
    bool consumed = false;
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove: {
        auto *e = static_cast<QMouseEvent *>(event);
        // The press Qt makes a double click of is dropped: the double click
        // stands for it.
        if (event->type() == QEvent::MouseButtonPress && (e->flags() & Qt::MouseEventCreatedDoubleClick)) break;
        Message m;
        m.kind = event->type() == QEvent::MouseButtonPress     ? MsgKind::kButtonDown
                 : event->type() == QEvent::MouseButtonRelease ? MsgKind::kButtonUp
                 : event->type() == QEvent::MouseMove          ? MsgKind::kMouseMove
                                                               : MsgKind::kDoubleClick;
        // Positions in the control (a scroll area's viewport lies inside it).
        const QPoint at = static_cast<QWidget *>(watched)->mapTo(control_, e->position().toPoint());
        m.x = at.x();
        m.y = at.y();
        m.button = qt_button(e->button());
        m.key_state = qt_key_state(e->buttons(), e->modifiers());
        // The control never sees what the procedure ended (a DRAG slider's
        // own drag, a menu button's menu).
        consumed = send(m) == 0 && event->type() != QEvent::MouseMove;
        break;
      }
      case QEvent::KeyPress:
      case QEvent::KeyRelease: {
        auto *e = static_cast<QKeyEvent *>(event);
        consumed = send(qt_key_message(e)) == 0;
        if (event->type() == QEvent::KeyPress && typing_) consumed = characters(e) || consumed;
        break;
      }
      case QEvent::FocusIn: send(MsgKind::kFocusIn); break;
      case QEvent::FocusOut: send(MsgKind::kFocusOut); break;
      case QEvent::Enter: send(MsgKind::kMouseEnter); break;
      case QEvent::Leave: send(MsgKind::kMouseLeave); break;
      default: break;
    }
    return consumed;  // else the control acts on it as it would
  }

 public:
  // An edit field: its keys also give characters. A scroll area: its
  // viewport's mouse input is the control's. A combo box: its list's
  // showing and hiding.
  void watch_typing() { typing_ = true; }
  void watch_viewport(QWidget *viewport) {
    viewport_ = viewport;
    viewport->installEventFilter(this);
  }
  void watch_popup(QWidget *popup) {
    popup_ = popup;
    popup->installEventFilter(this);
  }

 private:
  // The characters a key press types (kChar each), the command keys as the
  // control characters an edit field takes them for; a paste carries the
  // clipboard's text. True when the procedure ended one.
  bool characters(QKeyEvent *e) {
    std::uint32_t command = 0;
    if (e->matches(QKeySequence::SelectAll))
      command = 1;
    else if (e->matches(QKeySequence::Copy))
      command = 3;
    else if (e->matches(QKeySequence::Paste))
      command = 22;
    else if (e->matches(QKeySequence::Cut))
      command = 24;
    Message m;
    m.kind = MsgKind::kChar;
    m.key_state = qt_key_state(QGuiApplication::mouseButtons(), e->modifiers());
    if (command) {
      m.ch = command;
      if (command == 22) m.text = QGuiApplication::clipboard()->text().toStdString();
      return send(m) == 0;
    }
    QString text = e->text();
    switch (e->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter: text = QStringLiteral("\r"); break;
      case Qt::Key_Backspace: text = QStringLiteral("\b"); break;
      case Qt::Key_Tab:
      case Qt::Key_Backtab: text = QStringLiteral("\t"); break;
      default:
        // Other keys held with Ctrl type nothing; nor do Delete and the
        // keys without text.
        if ((e->modifiers() & Qt::ControlModifier) || e->key() == Qt::Key_Delete) return false;
        break;
    }
    bool ended = false;
    for (const char32_t c : text.toUcs4()) {
      m.ch = c;
      ended = send(m) == 0 || ended;
    }
    return ended;
  }
  bool popup_event(QEvent *event) {
    if (event->type() == QEvent::Show && !dropped) {
      dropped = true;
      send(MsgKind::kDropDown);
    } else if (event->type() == QEvent::Hide && dropped) {
      // The box takes the item chosen after its list hid: the close-up
      // follows the choice.
      dropped = false;
      QMetaObject::invokeMethod(
          this, [this] { send(MsgKind::kCloseUp); }, Qt::QueuedConnection);
    }
    return false;
  }

  QWidget *control_;
  QWidget *viewport_ = nullptr;
  QWidget *popup_ = nullptr;
  WindowId window_;
  WindowProc proc_;
  bool typing_ = false;
};

int scroll_code(int action) {
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub: return kSbLineUp;
    case QAbstractSlider::SliderSingleStepAdd: return kSbLineDown;
    case QAbstractSlider::SliderPageStepSub: return kSbPageUp;
    case QAbstractSlider::SliderPageStepAdd: return kSbPageDown;
    case QAbstractSlider::SliderToMinimum: return kSbTop;
    case QAbstractSlider::SliderToMaximum: return kSbBottom;
    case QAbstractSlider::SliderMove: return kSbThumbTrack;
    default: return -1;
  }
}

}  // namespace

Message qt_key_message(const QKeyEvent *e) {
  Message m;
  m.kind = e->type() == QEvent::KeyPress ? MsgKind::kKeyDown : MsgKind::kKeyUp;
  m.vkey = qt_virtual_key(e->key());
  m.key_data = 1u | (e->isAutoRepeat() ? 1u << 30 : 0u);
  m.key_state = qt_key_state(QGuiApplication::mouseButtons(), e->modifiers());
  m.text = e->text().toStdString();
  return m;
}

void qt_attach_control(QWidget *control, WindowId window, WindowProc proc) {
  auto *link = new ControlLink(control, window, proc);  // owned by the control
  control->installEventFilter(link);
  if (auto *button = qobject_cast<QAbstractButton *>(control)) {
    QObject::connect(button, &QAbstractButton::clicked, link, [link] { link->send(MsgKind::kClick); });
  } else if (auto *bar = qobject_cast<QAbstractSlider *>(control)) {
    const bool vertical = bar->orientation() == Qt::Vertical;
    const auto scroll = [link, vertical](int code, int position) {
      Message m;
      m.kind = MsgKind::kScroll;
      m.code = code;
      m.vertical = vertical;
      m.x = position;
      link->send(m);
    };
    QObject::connect(bar, &QAbstractSlider::actionTriggered, link, [bar, scroll](int action) {
      const int code = scroll_code(action);
      if (code >= 0) scroll(code, bar->sliderPosition());
    });
    QObject::connect(bar, &QAbstractSlider::sliderReleased, link, [bar, scroll] {
      scroll(kSbThumbPosition, bar->sliderPosition());
      scroll(kSbEndScroll, bar->sliderPosition());
    });
  } else if (auto *combo = qobject_cast<QComboBox *>(control)) {
    const auto selected = [link](int index, int code) {
      Message m;
      m.kind = MsgKind::kSelChange;
      m.index = index;
      m.code = code;
      link->send(m);
    };
    // A choice, and the moves through the open list.
    QObject::connect(combo, &QComboBox::activated, link, [selected](int index) { selected(index, 0); });
    QObject::connect(combo, &QComboBox::highlighted, link, [link, selected](int index) {
      if (link->dropped) selected(index, 1);
    });
    if (QWidget *popup = combo->view()->window(); popup && popup != combo->window()) link->watch_popup(popup);
    if (QLineEdit *edit = combo->lineEdit()) {
      link->watch_typing();
      link->watch_viewport(edit);
    }
  } else if (auto *list = qobject_cast<QListWidget *>(control)) {
    QObject::connect(list, &QListWidget::currentRowChanged, link, [link](int row) {
      Message m;
      m.kind = MsgKind::kSelChange;
      m.index = row;
      link->send(m);
    });
    link->watch_viewport(list->viewport());
  } else if (auto *text = qobject_cast<QPlainTextEdit *>(control)) {
    link->watch_typing();
    link->watch_viewport(text->viewport());
  } else if (qobject_cast<QLineEdit *>(control)) {
    link->watch_typing();
  }
}

}  // namespace jix::winsys
