// The input of the toolkit's widgets inside a window of the layer, seen by
// the window's procedure first (winsys.hpp, watch_child_input): the
// property sheet's grid view and headers are the toolkit's, and the sheet
// acts on presses, right releases, the wheel and scrolling anywhere in it.
#include <QAbstractScrollArea>
#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QWheelEvent>

#include "windows/qt/qt_backend.hpp"
#include "windows/qt/qt_controls.hpp"
#include "windows/layer/winsys_backend.hpp"

namespace jix::winsys {
namespace {

class ChildInputWatch final : public QObject {
 public:
  static constexpr const char *kName = "JIX_ChildInputWatch";
  ChildInputWatch(QtBackend &backend, WindowId id, JIXL1GraphicWindow *host)
      : QObject(host), backend_(backend), id_(id), host_(host) {
    setObjectName(QLatin1String(kName));
    qApp->installEventFilter(this);
    for (QAbstractScrollArea *area : host->findChildren<QAbstractScrollArea *>()) {
      QObject::connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this,
                       [this](int value) { scrolled(true, value); });
      QObject::connect(area->horizontalScrollBar(), &QScrollBar::valueChanged, this,
                       [this](int value) { scrolled(false, value); });
    }
  }

 protected:
  bool eventFilter(QObject *object, QEvent *event) override {
    const QEvent::Type type = event->type();
    if (type == QEvent::Resize || type == QEvent::Show) {
      // A scroll area's view that changes its size or shows moves what lies
      // on its cells: told once its own handling is over (x -1).
      auto *area = qobject_cast<QAbstractScrollArea *>(object);
      if (area && live_host() && live_host()->isAncestorOf(area))
        QMetaObject::invokeMethod(
            this, [this] { scrolled(true, -1); }, Qt::QueuedConnection);
      return false;
    }
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseMove &&
        type != QEvent::Wheel)
      return false;
    JIXL1GraphicWindow *host = live_host();
    auto *w = qobject_cast<QWidget *>(object);
    if (!host || !w || w == host || !host->isAncestorOf(w)) return false;
    Message m;
    m.window = id_;
    if (type == QEvent::Wheel) {
      auto *e = static_cast<QWheelEvent *>(event);
      const QPoint at = w->mapTo(host, e->position().toPoint());
      m.kind = MsgKind::kWheel;
      m.wheel = e->angleDelta().y();
      m.x = at.x();
      m.y = at.y() - host->top_inset();
      m.key_state = qt_key_state(e->buttons(), e->modifiers());
      return backend_.send(host->proc(), id_, m) == 0;
    }
    // The scroll bars of the views are their own (outside the cells, as a
    // window's frame is): a press there is no press on a cell.
    for (QWidget *p = w; p && p != host; p = p->parentWidget())
      if (qobject_cast<QScrollBar *>(p)) return false;
    auto *e = static_cast<QMouseEvent *>(event);
    // A press or release that a child leaves unhandled reaches its parent
    // as another event of the same time and place: the window sees it once.
    if (type != QEvent::MouseMove) {
      if (type == last_type_ && e->timestamp() == last_time_ && e->globalPosition() == last_place_) return false;
      last_type_ = type;
      last_time_ = e->timestamp();
      last_place_ = e->globalPosition();
    }
    const QPoint at = w->mapTo(host, e->position().toPoint());
    m.x = at.x();
    m.y = at.y() - host->top_inset();
    m.key_state = qt_key_state(e->buttons(), e->modifiers());
    if (type == QEvent::MouseMove) {
      if (!(e->buttons() & Qt::LeftButton)) return false;
      m.kind = MsgKind::kMouseMove;
    } else if (e->button() == Qt::LeftButton) {
      m.kind = type == QEvent::MouseButtonPress ? MsgKind::kButtonDown : MsgKind::kButtonUp;
      m.button = kButtonLeft;
    } else if (e->button() == Qt::RightButton && type == QEvent::MouseButtonRelease && own_part(host, w)) {
      m.kind = MsgKind::kButtonUp;
      m.button = kButtonRight;
    } else {
      return false;
    }
    // The parts go on with their own handling unless the window ended it
    // (a context event, the divider).
    return backend_.send(host->proc(), id_, m) == 0 && m.kind != MsgKind::kButtonDown;
  }

 private:
  // The host while it lives and delivers.
  JIXL1GraphicWindow *live_host() const {
    JIXL1GraphicWindow *w = qt_widget(id_);
    return w && w == host_ && w->proc() ? w : nullptr;
  }
  // A widget of the host's own parts: no window of the layer lies between
  // them but the host's own children (windows deeper inside answer their
  // right clicks themselves).
  static bool own_part(JIXL1GraphicWindow *host, QWidget *w) {
    int layer_windows = 0;
    for (QWidget *p = w; p && p != host; p = p->parentWidget())
      if (qobject_cast<JIXL1GraphicWindow *>(p)) ++layer_windows;
    return layer_windows <= 1;
  }
  void scrolled(bool vertical, int value) {
    JIXL1GraphicWindow *host = live_host();
    if (!host) return;
    Message m;
    m.kind = MsgKind::kScroll;
    m.window = id_;
    m.code = kSbThumbPosition;
    m.vertical = vertical;
    m.x = value;
    backend_.send(host->proc(), id_, m);
  }

  QtBackend &backend_;
  WindowId id_;
  QPointer<JIXL1GraphicWindow> host_;
  // The last press or release seen.
  QEvent::Type last_type_ = QEvent::None;
  quint64 last_time_ = 0;
  QPointF last_place_;
};

}  // namespace

void QtBackend::watch_child_input(WindowId id) {
  JIXL1GraphicWindow *w = widget(id);
  if (!w || w->findChild<QObject *>(QLatin1String(ChildInputWatch::kName), Qt::FindDirectChildrenOnly)) return;
  new ChildInputWatch(*this, id, w);  // the window's child, gone with it
}

}  // namespace jix::winsys
