// The image window: paints its image 1:1 and hands Qt's events to the
// window procedure, always through the back end's catch point.
#include "windows/qt/qt_window.hpp"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEnterEvent>
#include <QExposeEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>
#include <QWindow>
#include <QWindowStateChangeEvent>

#include <algorithm>

#include "windows/qt/qt_backend.hpp"

using namespace jix::winsys;

namespace {

// Buttons and modifiers share one mask: dragging with the left button and Shift held gives
// kStateLeft | kStateShift. Other buttons and modifiers are left out.
unsigned key_state(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
  unsigned s = 0;
  if (buttons & Qt::LeftButton) s |= kStateLeft;
  if (buttons & Qt::RightButton) s |= kStateRight;
  if (buttons & Qt::MiddleButton) s |= kStateMiddle;
  if (modifiers & Qt::ShiftModifier) s |= kStateShift;
  if (modifiers & Qt::ControlModifier) s |= kStateControl;
  if (modifiers & Qt::AltModifier) s |= kStateAlt;
  return s;
}

// Moves carry no button of their own and so give 0, as do the extra buttons of some mice.
int button_of(Qt::MouseButton b) {
  switch (b) {
    case Qt::LeftButton: return kButtonLeft;
    case Qt::MiddleButton: return kButtonMiddle;
    case Qt::RightButton: return kButtonRight;
    default: return 0;
  }
}

// Qt's key to our virtual-key code (0: none).
int virtual_key(int key) {
  // These ranges are consecutive in Qt, so an offset is enough: Key_C gives 'A' + 2, which is 'C',
  // and Key_F5 gives kVkF1 + 4.
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return '0' + (key - Qt::Key_0);
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return 'A' + (key - Qt::Key_A);
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return kVkF1 + (key - Qt::Key_F1);
  switch (key) {
    case Qt::Key_Backspace: return kVkBack;
    // Qt reports Shift+Tab as a key of its own; it maps to plain Tab here, and the Shift is seen
    // in the message's key state.
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return kVkTab;
    case Qt::Key_Return:
    case Qt::Key_Enter: return kVkReturn;
    case Qt::Key_Shift: return kVkShift;
    case Qt::Key_Control: return kVkControl;
    case Qt::Key_Alt:
    case Qt::Key_AltGr: return kVkAlt;
    case Qt::Key_Pause: return kVkPause;
    case Qt::Key_CapsLock: return kVkCapital;
    case Qt::Key_Escape: return kVkEscape;
    case Qt::Key_Space: return kVkSpace;
    case Qt::Key_PageUp: return kVkPrior;
    case Qt::Key_PageDown: return kVkNext;
    case Qt::Key_End: return kVkEnd;
    case Qt::Key_Home: return kVkHome;
    case Qt::Key_Left: return kVkLeft;
    case Qt::Key_Up: return kVkUp;
    case Qt::Key_Right: return kVkRight;
    case Qt::Key_Down: return kVkDown;
    case Qt::Key_Insert: return kVkInsert;
    case Qt::Key_Delete: return kVkDelete;
    default: return 0;
  }
}

}  // namespace

JIXL1GraphicWindow::JIXL1GraphicWindow(QtBackend &backend, WindowId id, WindowProc proc, QWidget *parent)
    : QWidget(parent), backend_(backend), id_(id), proc_(proc) {
  // The image stays at the top left and covers the widget, so Qt need not clear the background
  // before a paint, nor repaint the old part when the window grows.
  setAttribute(Qt::WA_StaticContents);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_InputMethodEnabled);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::StrongFocus);
  // Without tracking, Qt would report moves only while a button is held.
  setMouseTracking(true);
}

long JIXL1GraphicWindow::send(Message &m) {
  m.window = id_;
  // A time set by the caller is kept; 0 means not yet stamped.
  if (m.time == 0) m.time = tick_count();
  return backend_.send(proc_, id_, m);
}

// The exposed size describes the top left part already cleared and announced. Growth in one
// direction adds just a strip: from 100 by 80 to 100 by 120 it is 40 rows starting at row 80.
// Growth in both directions clears and announces the whole image.
void JIXL1GraphicWindow::expose_new_area() {
  const int w = image_.width(), h = image_.height();
  if (exposed_width_ >= w && exposed_height_ >= h) return;
  QRect r;
  if (exposed_width_ >= w)
    r = QRect(0, exposed_height_, w, h - exposed_height_);
  else if (exposed_height_ >= h)
    r = QRect(exposed_width_, 0, w - exposed_width_, h);
  else
    r = QRect(0, 0, w, h);
  exposed_width_ = w;
  exposed_height_ = h;
  if (r.isEmpty()) return;
  {
    QPainter p(&image_);
    p.fillRect(r, fill_);
  }
  Message m;
  m.kind = MsgKind::kPaint;
  m.window = id_;
  m.rect = Rect{r.x(), r.y(), r.width(), r.height()};
  m.time = tick_count();
  // Posted, not sent, so the owner does not draw from inside the resize or show that led here.
  backend_.post(m);
}

// The whole image is overwritten, the owner's drawing included, and no paint message is posted
// from here.
void JIXL1GraphicWindow::set_fill(const QColor &colour) {
  fill_ = colour;
  image_.fill(colour);
}

JIXL1GraphicWindow::~JIXL1GraphicWindow() {
  // The surface belongs to the container, a child that is destroyed only after this destructor has
  // run. Cutting the link now keeps its last events from reaching a host that is gone.
  if (surface_) static_cast<JIXL1GLSurface *>(surface_)->detach();
}

QWindow *JIXL1GraphicWindow::make_gl_surface() {
  // A window has one surface, so later calls return the first.
  if (surface_) return surface_;
  auto *surface = new JIXL1GLSurface(this);
  surface->setSurfaceType(QSurface::OpenGLSurface);
  // The container takes ownership of the surface, which is why neither is deleted by hand.
  container_ = QWidget::createWindowContainer(surface, this);
  // A native container (and so native ancestors): the surface lies inside
  // this window and its frames, clipped by them, under the frames' bars.
  container_->setAttribute(Qt::WA_NativeWindow);
  container_->setGeometry(rect());
  container_->setFocusPolicy(Qt::NoFocus);
  // Set last, so an exposure that arrives during the set-up finds no surface and posts no paint
  // message.
  surface_ = surface;
  return surface_;
}

void JIXL1GraphicWindow::surface_event(QEvent *event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Enter:
    case QEvent::Leave:
      // The surface fills the window, so its coordinates are the window's.
      QCoreApplication::sendEvent(this, event);
      break;
    case QEvent::Expose: {
      // Qt sends this event also when the surface stops being visible; only a visible surface asks
      // for a paint, and then for the full window.
      if (!surface_ || !surface_->isExposed()) break;
      Message m;
      m.kind = MsgKind::kPaint;
      m.window = id_;
      m.rect = Rect{0, 0, width(), height()};
      m.time = tick_count();
      backend_.post(m);
      break;
    }
    default: break;
  }
}

JIXL1GLSurface::JIXL1GLSurface(JIXL1GraphicWindow *host) : host_(host) {}

bool JIXL1GLSurface::event(QEvent *event) {
  // The host sees the event first, then the QWindow handles it as usual. After detach only the
  // second step is left.
  if (host_) host_->surface_event(event);
  return QWindow::event(event);
}

void JIXL1GraphicWindow::paintEvent(QPaintEvent *event) {
  QPainter p(this);
  const QRect r = event->rect();
  // Widget and image share coordinates, so only the damaged rectangle is copied.
  p.drawImage(r, image_, r);
  if (border_ <= 0) return;
  // Over the edge: a line in the shadow colour, or a panel whose upper and
  // left sides are dark and lower and right ones light.
  const QPalette &pal = palette();
  // Limited to half of each side so that opposite edges do not cross: a border of 4 in a window 6
  // high is drawn 3 thick.
  const int b = std::min({border_, width() / 2, height() / 2});
  const QColor dark = pal.color(QPalette::Dark), light = sunken_border_ ? pal.color(QPalette::Light) : dark;
  // One ring of pixels for each step, from the outside in. The lower and right lines come last and
  // so take the corners they share with the others. In a sunken border, the rings after the first
  // use the palette's Shadow and Midlight.
  for (int i = 0; i < b; ++i) {
    const int right = width() - 1 - i, bottom = height() - 1 - i;
    p.setPen(sunken_border_ && i > 0 ? pal.color(QPalette::Shadow) : dark);
    p.drawLine(i, i, right, i);
    p.drawLine(i, i, i, bottom);
    p.setPen(sunken_border_ && i > 0 ? pal.color(QPalette::Midlight) : light);
    p.drawLine(i, bottom, right, bottom);
    p.drawLine(right, i, right, bottom);
  }
}

void JIXL1GraphicWindow::resizeEvent(QResizeEvent *) {
  const QSize size = this->size();
  if (size != image_.size()) {
    // A new image starts in the fill colour and gets the old one copied to its top left; what lies
    // outside a smaller window is lost.
    QImage fresh(size, QImage::Format_RGB32);
    fresh.fill(fill_);
    if (!image_.isNull() && !fresh.isNull()) {  // nothing to keep in a window of no width or height
      QPainter p(&fresh);
      p.setCompositionMode(QPainter::CompositionMode_Source);
      p.drawImage(0, 0, image_);
    }
    image_ = std::move(fresh);
    // What was cut off must be drawn again if the window grows back. After 200 wide shrinks to
    // 120, returning to 200 exposes the 80 columns anew.
    exposed_width_ = std::min(exposed_width_, size.width());
    exposed_height_ = std::min(exposed_height_, size.height());
  }
  if (container_) container_->setGeometry(rect());
  place_scroll_bars();
  // The wait ends with the size asked for or with the first resize after the deadline. If 800 by
  // 600 was asked, a first 640 by 480 resizes the image but is not told to the procedure; the 800
  // by 600 after it is.
  if (unframed_asked_.isValid() && (size == unframed_asked_ || std::chrono::steady_clock::now() >= unframed_until_))
    unframed_asked_ = QSize();
  if (!unframed_asked_.isValid()) {
    Message m;
    m.kind = MsgKind::kSize;
    const QSize client = client_area();
    m.width = client.width();
    m.height = client.height();
    m.minimized = isMinimized();
    send(m);
  }
  // While the window is hidden nothing is announced, and the new area stays counted as not
  // exposed, to be picked up by a later call.
  if (isVisible()) expose_new_area();
}

void JIXL1GraphicWindow::expect_unframed_size(QSize asked) {
  unframed_asked_ = asked;
  unframed_until_ = std::chrono::steady_clock::now() + std::chrono::seconds(2);
}

QPoint JIXL1GraphicWindow::outer_origin() const {
  // A child has no frame, so its own top left is its outer origin.
  if (!isWindow()) return mapToGlobal(QPoint(0, 0));
  // The frame as the window system has it now (the margins are read again
  // whenever the window manager reframes the window).
  const QWindow *handle = windowHandle();
  // With no frame on the screen to ask about yet, the widget's own position stands in.
  if (!isVisible() || !handle) return pos();
  return handle->framePosition();
}

void JIXL1GraphicWindow::moveEvent(QMoveEvent *) {
  Message m;
  m.kind = MsgKind::kMove;
  // Where move_window would put it again.
  const QPoint origin = outer_origin();
  m.x = origin.x();
  m.y = origin.y();
  send(m);
}

// The pointer's place in the window's client area: inside its border.
QPoint JIXL1GraphicWindow::client_point(QPointF at) const { return at.toPoint() - QPoint(border_, border_); }

void JIXL1GraphicWindow::mouse(MsgKind kind, QMouseEvent *event) {
  Message m;
  m.kind = kind;
  // Positions count from inside the border, so a pointer on the border itself can give negative
  // values: with a border of 2, the widget's x of 0 becomes -2.
  const QPoint at = client_point(event->position());
  m.x = at.x();
  m.y = at.y();
  m.button = button_of(event->button());
  m.key_state = key_state(event->buttons(), event->modifiers());
  send(m);
}

void JIXL1GraphicWindow::mousePressEvent(QMouseEvent *event) {
  // The press Qt makes a double click of is dropped: the double click stands
  // for it, so that a double click reads down, up, double click, up.
  if (event->flags() & Qt::MouseEventCreatedDoubleClick) return;
  mouse(MsgKind::kButtonDown, event);
}
void JIXL1GraphicWindow::mouseReleaseEvent(QMouseEvent *event) { mouse(MsgKind::kButtonUp, event); }
void JIXL1GraphicWindow::mouseDoubleClickEvent(QMouseEvent *event) { mouse(MsgKind::kDoubleClick, event); }
void JIXL1GraphicWindow::mouseMoveEvent(QMouseEvent *event) { mouse(MsgKind::kMouseMove, event); }

void JIXL1GraphicWindow::wheelEvent(QWheelEvent *event) {
  Message m;
  m.kind = MsgKind::kWheel;
  const QPoint at = client_point(event->position());
  m.x = at.x();
  m.y = at.y();
  // Only the vertical turn is passed on, in Qt's units of an eighth of a degree; a usual wheel
  // notch is 120. A purely sideways turn arrives as 0.
  m.wheel = event->angleDelta().y();
  m.key_state = key_state(event->buttons(), event->modifiers());
  send(m);
}

void JIXL1GraphicWindow::keyPressEvent(QKeyEvent *event) {
  Message m;
  m.kind = MsgKind::kKeyDown;
  m.vkey = virtual_key(event->key());
  // The low part is 1, and bit 30 is set for auto-repeat, which lets a handler tell a held key
  // from a first press.
  m.key_data = 1u | (event->isAutoRepeat() ? 1u << 30 : 0u);
  m.key_state = key_state(QGuiApplication::mouseButtons(), event->modifiers());
  m.text = event->text().toStdString();
  send(m);
  // A key that gives exactly one character also types it.
  const QString text = event->text();
  // The procedure is checked again because the key message just sent may have led to detach. The
  // length is in UTF-16 units, so a character that needs two of them gives no kChar and is found
  // only in the key message's text.
  if (proc_ && text.size() == 1) {
    Message c;
    c.kind = MsgKind::kChar;
    c.ch = text.at(0).unicode();
    c.key_state = m.key_state;
    c.key_data = m.key_data;
    send(c);
  }
}

void JIXL1GraphicWindow::keyReleaseEvent(QKeyEvent *event) {
  Message m;
  m.kind = MsgKind::kKeyUp;
  m.vkey = virtual_key(event->key());
  // Bit 31 marks the release. Bit 30 is always set with it, as the key was down before.
  m.key_data = 1u | 1u << 30 | 1u << 31;
  m.key_state = key_state(QGuiApplication::mouseButtons(), event->modifiers());
  // The character of the key goes with its release too, as the key's own
  // translation gives it on the way down.
  m.text = event->text().toStdString();
  send(m);
}

void JIXL1GraphicWindow::inputMethodEvent(QInputMethodEvent *event) {
  // Only finished text is reported, in UTF-16; text still being composed sends no message.
  if (!event->commitString().isEmpty()) {
    Message m;
    m.kind = MsgKind::kImeCommit;
    m.text16 = event->commitString().toStdU16String();
    send(m);
  }
  event->accept();
}

void JIXL1GraphicWindow::focusInEvent(QFocusEvent *) {
  Message m;
  m.kind = MsgKind::kFocusIn;
  send(m);
}

void JIXL1GraphicWindow::focusOutEvent(QFocusEvent *) {
  Message m;
  m.kind = MsgKind::kFocusOut;
  send(m);
}

void JIXL1GraphicWindow::closeEvent(QCloseEvent *event) {
  // The window is never closed under Qt's feet: the owner decides, and a
  // close left to the default destroys it once this handler is left.
  event->ignore();
  Message m;
  m.kind = MsgKind::kClose;
  // A result other than 0 leaves the close to the default, which asks the back end to destroy the
  // window; with 0 it stays open.
  if (send(m) != 0) backend_.request_destroy(id_);
}

void JIXL1GraphicWindow::enterEvent(QEnterEvent *event) {
  Message m;
  m.kind = MsgKind::kMouseEnter;
  const QPoint at = client_point(event->position());
  m.x = at.x();
  m.y = at.y();
  send(m);
}

void JIXL1GraphicWindow::leaveEvent(QEvent *) {
  Message m;
  m.kind = MsgKind::kMouseLeave;
  send(m);
}

void JIXL1GraphicWindow::changeEvent(QEvent *event) {
  if (event->type() == QEvent::WindowStateChange) {
    auto *e = static_cast<QWindowStateChangeEvent *>(event);
    const bool was = e->oldState() & Qt::WindowMinimized;
    const bool now = isMinimized();
    // Only going into or out of the minimized state is reported here; other changes of state, such
    // as maximizing, show up as resizes. Coming back may not change the widget's size, so
    // resizeEvent cannot be relied on to tell the owner.
    if (was != now) {
      Message m;
      m.kind = MsgKind::kSize;
      m.minimized = now;
      // A minimized window reports no size of its own: width and height stay as a new Message has
      // them.
      if (!now) {
        m.width = client_area().width();
        m.height = client_area().height();
      }
      send(m);
    }
  }
  QWidget::changeEvent(event);
}

namespace jix::winsys {

// The tree control builds its messages with these too, so a procedure gets the same codes from
// either source.
unsigned qt_key_state(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
  return key_state(buttons, modifiers);
}
int qt_button(Qt::MouseButton button) { return button_of(button); }
int qt_virtual_key(int key) { return virtual_key(key); }

}  // namespace jix::winsys
