// Drops from other programs on the Qt back end: the toolkit's own X drag and
// drop. A drop target's widget accepts drops; a filter on it turns the
// drag's enter, move, leave and drop into the layer's messages for the
// target's handler and keeps what the drag offered (every MIME type with
// its data) until the next drag enters.
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QObject>
#include <QWidget>

#include "windows/qt/qt_backend.hpp"
#include "windows/qt/qt_controls.hpp"

namespace jix::winsys {
namespace {

class DropFilter final : public QObject {
 public:
  DropFilter(QtBackend &backend, WindowId id, DropHandler handler, QWidget *widget)
      : QObject(widget), backend_(backend), id_(id), handler_(handler) {}
  void set_handler(DropHandler handler) { handler_ = handler; }
  const std::vector<ClipboardItem> &offer() const { return offer_; }

 protected:
  bool eventFilter(QObject *, QEvent *event) override {
    switch (event->type()) {
      case QEvent::DragEnter: {
        auto *e = static_cast<QDragEnterEvent *>(event);
        take_offer(e->mimeData());
        answer(e, tell(DragStep::kEnter, e));
        return true;
      }
      case QEvent::DragMove: {
        auto *e = static_cast<QDragMoveEvent *>(event);
        answer(e, tell(DragStep::kOver, e));
        return true;
      }
      case QEvent::DragLeave: {
        send(DragEvent{DragStep::kLeave, 0, 0, 0});
        return true;
      }
      case QEvent::Drop: {
        auto *e = static_cast<QDropEvent *>(event);
        tell(DragStep::kDrop, e);
        e->acceptProposedAction();
        return true;
      }
      default: return false;
    }
  }

 private:
  void take_offer(const QMimeData *data) {
    offer_.clear();
    if (!data) return;
    for (const QString &format : data->formats()) {
      const QByteArray bytes = data->data(format);
      offer_.push_back({format.toStdString(), std::string(bytes.constData(), static_cast<size_t>(bytes.size()))});
    }
  }
  long tell(DragStep step, QDropEvent *e) {
    const auto *w = static_cast<QWidget *>(parent());
    const QPoint at = w->mapToGlobal(e->position().toPoint());
    return send(DragEvent{step, at.x(), at.y(), qt_key_state(e->buttons(), e->modifiers())});
  }
  // Delivered at once through the catch point, as the toolkit's input is.
  long send(const DragEvent &event) { return handler_ ? backend_.send_drag(handler_, id_, event) : 0; }
  static void answer(QDragMoveEvent *e, long welcome) {
    if (welcome)
      e->acceptProposedAction();
    else
      e->ignore();
  }

  QtBackend &backend_;
  WindowId id_;
  DropHandler handler_;
  std::vector<ClipboardItem> offer_;
};

// The filter among the widget's children (it has no meta-object of its own,
// so a search by type would take any child object for it).
DropFilter *filter_of(QWidget *w) {
  if (!w) return nullptr;
  for (QObject *o : w->children())
    if (auto *f = dynamic_cast<DropFilter *>(o)) return f;
  return nullptr;
}

}  // namespace

long QtBackend::send_drag(DropHandler handler, WindowId id, const DragEvent &event) {
  ++handler_depth_;
  const long answer = deliver_drag(handler, id, event);
  --handler_depth_;
  return answer;
}

bool QtBackend::set_drop_target(WindowId id, DropHandler handler) {
  JIXL1GraphicWindow *w = widget(id);
  if (!w) return false;
  DropFilter *f = filter_of(w);
  if (!f && handler) {
    f = new DropFilter(*this, id, handler, w);  // the widget's child, gone with it
    w->installEventFilter(f);
  }
  if (f) f->set_handler(handler);
  w->setAcceptDrops(handler != nullptr);
  return true;
}

std::vector<ClipboardItem> QtBackend::drag_offer(WindowId id) {
  DropFilter *f = filter_of(widget(id));
  return f ? f->offer() : std::vector<ClipboardItem>{};
}

}  // namespace jix::winsys
