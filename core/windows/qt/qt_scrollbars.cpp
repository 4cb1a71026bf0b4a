// The scroll bars of the image window (qt_window.hpp): Qt scroll bars along
// the window's right and bottom edges, showing the bars the window's owner
// sets (set_scroll_info) and handing the user's actions on them to the
// window's procedure as a native bar reports them. The content is never
// moved here: the owner moves it and sets the bar again.
#include <QApplication>
#include <QEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QWheelEvent>

#include <algorithm>

#include "windows/qt/qt_backend.hpp"
#include "windows/qt/qt_window.hpp"

using namespace jix::winsys;

namespace {

int index_of(ScrollBar which) { return which == ScrollBar::kVertical ? 1 : 0; }

// The message code of Qt's slider action; -1 for the actions a window's bar
// does not report (it takes no keys: no Home or End).
int action_code(int action) {
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub: return kSbLineUp;
    case QAbstractSlider::SliderSingleStepAdd: return kSbLineDown;
    case QAbstractSlider::SliderPageStepSub: return kSbPageUp;
    case QAbstractSlider::SliderPageStepAdd: return kSbPageDown;
    case QAbstractSlider::SliderMove: return kSbThumbTrack;
    default: return -1;
  }
}

}  // namespace

void JIXL1GraphicWindow::show_scroll_bar(ScrollBar which, const ScrollInfo &info) {
  const int i = index_of(which);
  const bool shown = scroll_bar_shown(info);
  if (!shown && !bars_[i]) return;
  if (!bars_[i]) {
    // Owned by this widget.
    auto *bar = new QScrollBar(which == ScrollBar::kVertical ? Qt::Vertical : Qt::Horizontal, this);
    // A window's bar takes no focus and no keys; its context menu would
    // move it past the owner.
    bar->setFocusPolicy(Qt::NoFocus);
    bar->setContextMenuPolicy(Qt::PreventContextMenu);
    bar->installEventFilter(this);
    // Native, as an OpenGL drawing inside the window is: else that drawing
    // would lie over the bar.
    bar->setAttribute(Qt::WA_NativeWindow);
    connect(bar, &QAbstractSlider::actionTriggered, this,
            [this, which](int action) { scroll_bar_action(which, action); });
    connect(bar, &QAbstractSlider::sliderReleased, this, [this, which] { scroll_bar_released(which); });
    bars_[i] = bar;
  }
  QScrollBar *bar = bars_[i];
  // A thumb being dragged stays under the pointer until it is let go.
  if (!bar->isSliderDown() || info.pos != bar->value()) qt_show_bar(bar, info);
  if (shown == bar_shown_[i]) {
    if (shown) bar->raise();
    return;
  }
  bar_shown_[i] = shown;
  place_scroll_bars();
}

QSize JIXL1GraphicWindow::client_area() const {
  const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  return QSize(std::max(0, width() - (bar_shown_[1] ? extent : 0)),
               std::max(0, height() - top_inset_ - (bar_shown_[0] ? extent : 0)));
}

QScrollBar *JIXL1GraphicWindow::scroll_bar(ScrollBar which) const {
  const int i = index_of(which);
  return bar_shown_[i] ? bars_[i] : nullptr;
}

void JIXL1GraphicWindow::scroll_content(int dx, int dy) {
  scroll(dx, dy);
  place_scroll_bars();
}

void JIXL1GraphicWindow::place_scroll_bars() {
  if (!bars_[0] && !bars_[1]) return;
  const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  const QSize client = client_area();
  if (QScrollBar *h = bars_[0]) {
    h->setGeometry(0, top_inset_ + client.height(), client.width(), extent);
    h->setVisible(bar_shown_[0]);
    h->raise();
  }
  if (QScrollBar *v = bars_[1]) {
    v->setGeometry(client.width(), top_inset_, extent, client.height());
    v->setVisible(bar_shown_[1]);
    v->raise();
  }
  const bool corner = bar_shown_[0] && bar_shown_[1];
  if (corner && !corner_) {
    corner_ = new QWidget(this);  // owned by this widget
    // The face of the bars beside it, whatever the window's own colours.
    corner_->setPalette(QApplication::palette());
    corner_->setAttribute(Qt::WA_NativeWindow);
    corner_->setAutoFillBackground(true);
    corner_->setBackgroundRole(QPalette::Window);
  }
  if (!corner_) return;
  corner_->setGeometry(client.width(), top_inset_ + client.height(), extent, extent);
  corner_->setVisible(corner);
  if (corner) corner_->raise();
}

void JIXL1GraphicWindow::scroll_bar_action(ScrollBar which, int action) {
  const int code = action_code(action);
  QScrollBar *bar = bars_[index_of(which)];
  if (code < 0 || !bar || !proc_) return;
  const int position = bar->sliderPosition();
  if (code == kSbThumbTrack) backend_.note_scroll_track(id_, which, position);
  Message m;
  m.kind = MsgKind::kScroll;
  m.code = code;
  m.vertical = which == ScrollBar::kVertical;
  m.x = position;
  send(m);
  if (code == kSbThumbTrack) return;  // the end comes with the release
  m.code = kSbEndScroll;
  m.time = 0;
  if (proc_) send(m);
  // The bar shows what the owner made of it (nothing moves unless it did).
  ScrollInfo s;
  if (bars_[index_of(which)] && backend_.scroll_info(id_, which, &s)) qt_show_bar(bar, s);
}

void JIXL1GraphicWindow::scroll_bar_released(ScrollBar which) {
  QScrollBar *bar = bars_[index_of(which)];
  if (!bar || !proc_) return;
  const int position = bar->sliderPosition();
  backend_.note_scroll_track(id_, which, position);
  Message m;
  m.kind = MsgKind::kScroll;
  m.vertical = which == ScrollBar::kVertical;
  m.x = position;
  for (const int code : {kSbThumbPosition, kSbEndScroll}) {
    if (!proc_) return;
    m.code = code;
    m.time = 0;
    send(m);
  }
  ScrollInfo s;
  if (backend_.scroll_info(id_, which, &s)) qt_show_bar(bar, s);
}

bool JIXL1GraphicWindow::eventFilter(QObject *watched, QEvent *event) {
  // The wheel over a bar is the window's own wheel, as over the rest of it.
  if (event->type() == QEvent::Wheel && (watched == bars_[0] || watched == bars_[1])) {
    auto *e = static_cast<QWheelEvent *>(event);
    QWheelEvent mapped(mapFromGlobal(e->globalPosition()), e->globalPosition(), e->pixelDelta(), e->angleDelta(),
                       e->buttons(), e->modifiers(), e->phase(), e->inverted());
    wheelEvent(&mapped);
    return true;
  }
  return QWidget::eventFilter(watched, event);
}
