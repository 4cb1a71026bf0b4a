// Qt controls attached to widget windows' procedures (qt_controls.hpp).
#include "windows/qt/qt_controls.hpp"

#include <QAbstractButton>
#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>

#include "windows/winsys_backend.hpp"

namespace jix::winsys {
namespace {

// One attachment: the window and its procedure, living as a child of the
// control.
class ControlLink : public QObject {
 public:
  ControlLink(QWidget *control, WindowId window, WindowProc proc)
      : QObject(control), control_(control), window_(window), proc_(proc) {}

  void send(Message m) {
    m.window = window_;
    if (m.time == 0) m.time = tick_count();
    deliver(proc_, window_, m);
  }
  void send(MsgKind kind) {
    Message m;
    m.kind = kind;
    send(m);
  }

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (watched != control_) return false;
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
        const QPoint at = e->position().toPoint();
        m.x = at.x();
        m.y = at.y();
        m.button = qt_button(e->button());
        m.key_state = qt_key_state(e->buttons(), e->modifiers());
        send(m);
        break;
      }
      case QEvent::KeyPress:
      case QEvent::KeyRelease: {
        auto *e = static_cast<QKeyEvent *>(event);
        Message m;
        m.kind = event->type() == QEvent::KeyPress ? MsgKind::kKeyDown : MsgKind::kKeyUp;
        m.vkey = qt_virtual_key(e->key());
        m.key_data = 1u | (e->isAutoRepeat() ? 1u << 30 : 0u);
        m.key_state = qt_key_state(QGuiApplication::mouseButtons(), e->modifiers());
        m.text = e->text().toStdString();
        send(m);
        break;
      }
      case QEvent::FocusIn: send(MsgKind::kFocusIn); break;
      case QEvent::FocusOut: send(MsgKind::kFocusOut); break;
      case QEvent::Enter: send(MsgKind::kMouseEnter); break;
      case QEvent::Leave: send(MsgKind::kMouseLeave); break;
      default: break;
    }
    return false;  // the control acts on it as it would
  }

 private:
  QWidget *control_;
  WindowId window_;
  WindowProc proc_;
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

void qt_attach_control(QWidget *control, WindowId window, WindowProc proc) {
  auto *link = new ControlLink(control, window, proc);  // owned by the control
  control->installEventFilter(link);
  if (auto *button = qobject_cast<QAbstractButton *>(control)) {
    QObject::connect(button, &QAbstractButton::clicked, link, [link] { link->send(MsgKind::kClick); });
  } else if (auto *bar = qobject_cast<QScrollBar *>(control)) {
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
    QObject::connect(combo, &QComboBox::activated, link, [link](int index) {
      Message m;
      m.kind = MsgKind::kSelChange;
      m.index = index;
      link->send(m);
    });
  } else if (auto *list = qobject_cast<QListWidget *>(control)) {
    QObject::connect(list, &QListWidget::currentRowChanged, link, [link](int row) {
      Message m;
      m.kind = MsgKind::kSelChange;
      m.index = row;
      link->send(m);
    });
  }
}

}  // namespace jix::winsys
