// The Qt back end: windows are JIXL1GraphicWindow widgets; queued messages
// are delivered from Qt's loop or from pump_messages; waits of the core run
// Qt's loop while the application object exists.
#include "windows/qt/qt_backend.hpp"

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QBitmap>
#include <QClipboard>
#include <QEventLoop>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QMimeData>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <poll.h>
#include <utility>

#include "windows/qt/qt_app.hpp"
#include "windows/qt/qt_font.hpp"
#include "windows/qt/qt_probe.hpp"

namespace jix::winsys {
namespace {

QtBackend *g_backend = nullptr;

// The largest side a window may have: X sizes are 16-bit, and a larger
// window is refused by the server (it would not be seen at all).
constexpr int kLargestSide = 32767;
int window_side(int n) { return std::clamp(n, 0, kLargestSide); }

xcb_connection_t *qt_x_connection() {
  auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
  if (!app) return nullptr;
  auto *x11 = app->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}

void *qt_x_display() {
  auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
  if (!app) return nullptr;
  auto *x11 = app->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? static_cast<void *>(x11->display()) : nullptr;
}

bool x_window_alive(xcb_connection_t *c, std::uint64_t id) {
  if (!c || id == 0 || id > 0xFFFFFFFFu) return false;
  xcb_get_geometry_cookie_t cookie = xcb_get_geometry(c, static_cast<xcb_drawable_t>(id));
  xcb_generic_error_t *error = nullptr;
  xcb_get_geometry_reply_t *reply = xcb_get_geometry_reply(c, cookie, &error);
  const bool ok = reply != nullptr && error == nullptr;
  std::free(reply);
  std::free(error);
  return ok;
}

Qt::CursorShape shape_of(int id) {
  const std::string name = standard_cursor_shape(id);
  if (name == "ibeam") return Qt::IBeamCursor;
  if (name == "wait") return Qt::WaitCursor;
  if (name == "cross") return Qt::CrossCursor;
  if (name == "uparrow") return Qt::UpArrowCursor;
  if (name == "sizenwse") return Qt::SizeFDiagCursor;
  if (name == "sizenesw") return Qt::SizeBDiagCursor;
  if (name == "sizewe") return Qt::SizeHorCursor;
  if (name == "sizens") return Qt::SizeVerCursor;
  if (name == "sizeall") return Qt::SizeAllCursor;
  if (name == "no") return Qt::ForbiddenCursor;
  if (name == "hand") return Qt::PointingHandCursor;
  if (name == "busy") return Qt::BusyCursor;
  if (name == "help") return Qt::WhatsThisCursor;
  return Qt::ArrowCursor;
}

Rect rect_of(const QRect &r) { return Rect{r.x(), r.y(), r.width(), r.height()}; }

// Resizes of foreign parents reach the windows living in them: X tells this
// client of them once it has asked for the foreign window's structure events.
class ForeignResizeFilter final : public QAbstractNativeEventFilter {
 public:
  bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override {
    if (type != "xcb_generic_event_t" || !g_backend) return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7F) != XCB_CONFIGURE_NOTIFY) return false;
    const auto *c = static_cast<const xcb_configure_notify_event_t *>(message);
    if (c->event == c->window) g_backend->foreign_resized(c->window, c->width, c->height);
    return false;
  }
};

}  // namespace

JIXL1GraphicWindow *qt_widget(WindowId window) { return g_backend ? g_backend->widget(window) : nullptr; }

void qt_backend_abandon() {
  if (g_backend)
    g_backend->abandon();
  else
    qt_application_abandon();
}

QtBackend::QtBackend() {
  g_backend = this;
  for (int i = 0; i < 256; ++i) display_palette_[i] = qRgb(i, i, i);
}

QtBackend::~QtBackend() {
  abandon();
  g_backend = nullptr;
}

void QtBackend::abandon() {
  if (abandoned_) return;
  abandoned_ = true;
  // Kept reachable for the rest of the process (this object goes before
  // the process ends).
  static std::vector<JIXL1GraphicWindow *> &kept = *std::make_unique<std::vector<JIXL1GraphicWindow *>>().release();
  for (auto &[id, e] : windows_)
    if (e.widget) {
      e.widget->detach();
      kept.push_back(e.widget.release());
    }
  windows_.clear();
  queue_.clear();
  cursors_.clear();  // plain values; QCursor's destructor only drops its data
  qt_application_abandon();
}

void QtBackend::drop_windows() {
  for (auto &[id, e] : windows_)
    if (e.widget) e.widget->detach();
  windows_.clear();
  queue_.clear();
}

QtBackend::Entry *QtBackend::find(WindowId id) {
  auto it = windows_.find(id);
  return it == windows_.end() || it->second.destroying ? nullptr : &it->second;
}

JIXL1GraphicWindow *QtBackend::widget(WindowId window) {
  Entry *e = find(window);
  return e ? e->widget.get() : nullptr;
}

long QtBackend::send(WindowProc proc, WindowId id, const Message &message) {
  if (painting_only_) {
    // Held for the next drain; a close is answered when it is delivered.
    Message held = message;
    held.window = id;
    queue_.push_back(std::move(held));
    return 0;
  }
  ++handler_depth_;
  const long answer = deliver(proc, id, message);
  --handler_depth_;
  return answer;
}

void QtBackend::post(Message message) {
  queue_.push_back(std::move(message));
  schedule_drain();
}

void QtBackend::schedule_drain() {
  if (drain_scheduled_ || !qt_application_made()) return;
  drain_scheduled_ = true;
  QTimer::singleShot(0, qApp, [this] {
    drain_scheduled_ = false;
    drain(false);
  });
}

void QtBackend::request_destroy(WindowId id) {
  to_destroy_.push_back(id);
  QTimer::singleShot(0, qApp, [this] { finish_destroys(); });
}

void QtBackend::finish_destroys() {
  // Not inside a paint pass, which would hold the windows' last messages
  // back and drop them with the windows: the next drain destroys them.
  if (painting_only_) return;
  std::vector<WindowId> ids;
  ids.swap(to_destroy_);
  for (WindowId id : ids) destroy_window(id);
}

bool QtBackend::drain(bool paint_stops) {
  if (painting_only_) return false;
  if (!to_destroy_.empty()) finish_destroys();
  bool any = false;
  while (!queue_.empty()) {
    Message m = std::move(queue_.front());
    queue_.pop_front();
    Entry *e = find(m.window);
    if (!e || !e->widget) continue;
    any = true;
    const bool paint = m.kind == MsgKind::kPaint;
    const long answer = send(e->widget->proc(), m.window, m);
    if (answer != 0 && m.kind == MsgKind::kClose) request_destroy(m.window);
    if ((paint && paint_stops) || unwind_pending()) break;
  }
  return any;
}

void QtBackend::check_foreign_parents() {
  xcb_connection_t *c = qt_x_connection();
  std::vector<WindowId> gone;
  for (auto &[id, e] : windows_)
    if (!e.destroying && e.foreign_parent && !x_window_alive(c, e.foreign_parent)) gone.push_back(id);
  for (WindowId id : gone) destroy_window(id);
}

// ---- windows ---------------------------------------------------------------

WindowId QtBackend::create_window(const CreateParams &p) {
  QApplication *app = qt_application();
  if (!app) return kNoWindow;
  QWindow *foreign = nullptr;
  if (p.foreign_parent) {
    if (!foreign_window_valid(p.foreign_parent)) return kNoWindow;
    foreign = QWindow::fromWinId(static_cast<WId>(p.foreign_parent));
    if (!foreign) return kNoWindow;
  }
  QWidget *parent_widget = nullptr;
  if (p.parent != kNoWindow) {
    Entry *pe = find(p.parent);
    if (!pe || !pe->widget) return kNoWindow;
    parent_widget = pe->widget.get();
  }
  int width = p.width, height = p.height;
  if (p.foreign_parent) watch_foreign(p.foreign_parent, &width, &height);
  const WindowId id = ++last_id_;
  Entry &e = windows_[id];
  e.class_name = p.class_name;
  e.owner = p.owner;
  e.word = p.create_data;
  e.foreign_parent = p.foreign_parent;
  e.parent = p.parent;
  e.widget = std::make_unique<JIXL1GraphicWindow>(*this, id, p.proc, parent_widget);
  JIXL1GraphicWindow *w = e.widget.get();
  if (p.parent != kNoWindow) windows_[p.parent].children.push_back(id);
  if (p.opengl) w->make_gl_surface();
  if (p.widget_face) w->set_fill(w->palette().color(QPalette::Window));
  w->set_border(p.border, p.sunken_border);
  w->setWindowTitle(QString::fromLatin1(p.title.c_str()));
  // Found by its class name, as tests and the parents' walks look for it.
  w->setObjectName(QString::fromStdString(p.class_name));
  auto cc = class_cursors_.find(p.class_name);
  if (cc != class_cursors_.end() && cursors_.count(cc->second)) w->setCursor(cursors_[cc->second]);
  Message m;
  m.kind = MsgKind::kCreate;
  m.window = id;
  m.time = tick_count();
  send(p.proc, id, m);
  if (!find(id)) return kNoWindow;
  if (p.parent == kNoWindow && !foreign && (p.owner_window || p.role != CreateParams::Role::kNormal))
    apply_role(w, p);
  w->resize(window_side(width), window_side(height));
  if (foreign) {
    w->winId();
    if (QWindow *handle = w->windowHandle()) handle->setParent(foreign);
    w->move(0, 0);
  } else {
    w->move(p.x + inset_of(p.parent), p.y + inset_of(p.parent));
  }
  // A child made hidden stays hidden when its parent shows.
  if (p.visible)
    show_window(id);
  else if (p.parent)
    hide_window(id);
  return find(id) ? id : kNoWindow;
}

void QtBackend::destroy_window(WindowId id) {
  Entry *e = find(id);
  if (!e) return;
  e->destroying = true;
  Message m;
  m.kind = MsgKind::kDestroy;
  m.window = id;
  m.time = tick_count();
  if (e->widget) send(e->widget->proc(), id, m);
  // The children go after their parent's last message (and before its
  // widget, which would take theirs with it).
  if (auto it = windows_.find(id); it != windows_.end()) {
    const std::vector<WindowId> children = it->second.children;
    for (WindowId child : children) destroy_window(child);
  }
  auto it = windows_.find(id);
  if (it == windows_.end()) return;
  std::unique_ptr<JIXL1GraphicWindow> w = std::move(it->second.widget);
  if (auto parent = windows_.find(it->second.parent); parent != windows_.end())
    std::erase(parent->second.children, id);
  windows_.erase(it);
  std::erase_if(queue_, [id](const Message &q) { return q.window == id; });
  if (!w) return;
  w->detach();
  w->hide();
  // A child leaves its parent's widget, which deletes its children itself.
  if (w->parentWidget()) w->setParent(nullptr);
  // Inside one of the widget's own handlers it must outlive the handler.
  if (handler_depth_ > 0) w.release()->deleteLater();
}

bool QtBackend::window_exists(WindowId id) { return find(id) != nullptr; }
void *QtBackend::window_owner(WindowId id) {
  // Also while the window goes: its procedure finds its owner with its
  // last message, kDestroy.
  auto it = windows_.find(id);
  return it == windows_.end() ? nullptr : it->second.owner;
}
void QtBackend::set_window_word(WindowId id, std::int64_t value) {
  if (Entry *e = find(id)) e->word = value;
}
std::int64_t QtBackend::window_word(WindowId id) {
  // Also while the window is being destroyed: its procedure finds its
  // record through the word when the destruction message comes.
  auto it = windows_.find(id);
  return it == windows_.end() ? 0 : it->second.word;
}
std::string QtBackend::window_class(WindowId id) {
  // Also while the window is being destroyed, as the word above: its
  // procedure tells its kind of window by the class.
  auto it = windows_.find(id);
  return it == windows_.end() ? std::string() : it->second.class_name;
}
bool QtBackend::client_size(WindowId id, int *width, int *height) {
  JIXL1GraphicWindow *w = widget(id);
  if (!w) return false;
  const QSize client = w->client_area();
  *width = client.width();
  *height = client.height();
  return true;
}
bool QtBackend::client_origin(WindowId id, int *x, int *y) {
  JIXL1GraphicWindow *w = widget(id);
  if (!w) return false;
  const QPoint o = w->isVisible() ? w->mapToGlobal(QPoint(0, 0)) : w->pos();
  *x = o.x();
  *y = o.y();
  return true;
}
bool QtBackend::frame_origin(WindowId id, int *x, int *y) {
  JIXL1GraphicWindow *w = widget(id);
  if (!w) return false;
  const QPoint o = w->outer_origin();
  *x = o.x();
  *y = o.y();
  return true;
}
// A child's place counts from inside its parent's border.
int QtBackend::inset_of(WindowId parent) {
  JIXL1GraphicWindow *p = parent ? widget(parent) : nullptr;
  return p ? p->border() : 0;
}
void QtBackend::move_window(WindowId id, int x, int y) {
  Entry *e = find(id);
  if (!e || !e->widget) return;
  e->widget->move(x + inset_of(e->parent), y + inset_of(e->parent));
}
void QtBackend::resize_client(WindowId id, int width, int height) {
  JIXL1GraphicWindow *w = widget(id);
  if (!w) return;
  // The toolkit's resize of a top-level window makes its position the
  // client area's (static gravity): a window manager that has not framed it
  // yet would then put the frame above and left of where it was asked. The
  // frame's top left is what a top-level window's position means here: until
  // the frame is known, it is said again after the resize, and the size the
  // manager reports first is not taken for the user's.
  QWindow *handle = w->isWindow() ? w->windowHandle() : nullptr;
  if (handle && !handle->frameMargins().isNull()) handle = nullptr;
  const QPoint frame = handle ? handle->framePosition() : QPoint();
  w->resize(window_side(width), window_side(window_side(height) + w->top_inset()));
  if (!handle) return;
  handle->setFramePosition(frame);
  if (w->isVisible()) w->expect_unframed_size(w->size());
}
void QtBackend::set_title(WindowId id, const std::string &title) {
  if (JIXL1GraphicWindow *w = widget(id)) w->setWindowTitle(QString::fromLatin1(title.c_str()));
}
void QtBackend::set_window_icon(WindowId id, const std::vector<IconPicture> &pictures) {
  JIXL1GraphicWindow *w = widget(id);
  if (!w || pictures.empty()) return;
  QIcon icon;
  for (const IconPicture &p : pictures) {
    if (p.width <= 0 || p.height <= 0 || !p.pixels) continue;
    const QImage image(reinterpret_cast<const uchar *>(p.pixels), p.width, p.height, p.width * 4,
                       QImage::Format_ARGB32);
    icon.addPixmap(QPixmap::fromImage(image.copy()));
  }
  w->setWindowIcon(icon);
}
void QtBackend::show_window(WindowId id) {
  JIXL1GraphicWindow *w = widget(id);
  if (!w) return;
  w->show();
  w->expose_new_area();
}
void QtBackend::hide_window(WindowId id) {
  if (JIXL1GraphicWindow *w = widget(id)) w->hide();
}
void QtBackend::iconify_window(WindowId id) {
  if (JIXL1GraphicWindow *w = widget(id)) w->showMinimized();
}
void QtBackend::raise_window(WindowId id) {
  JIXL1GraphicWindow *w = widget(id);
  if (!w) return;
  if (w->isMinimized())
    w->showNormal();
  else if (!w->isVisible())
    show_window(id);
  if ((w = widget(id))) w->raise();
}
void QtBackend::lower_window(WindowId id) {
  if (JIXL1GraphicWindow *w = widget(id)) w->lower();
}
bool QtBackend::is_iconic(WindowId id) {
  JIXL1GraphicWindow *w = widget(id);
  return w && w->isMinimized();
}
bool QtBackend::is_visible(WindowId id) {
  JIXL1GraphicWindow *w = widget(id);
  return w && w->isVisible();
}
void QtBackend::post_close(WindowId id) {
  if (!find(id)) return;
  Message m;
  m.kind = MsgKind::kClose;
  m.window = id;
  m.time = tick_count();
  post(m);
}
void QtBackend::frame_extras(int *width, int *height) {
  *width = *height = 0;
  for (auto &[id, e] : windows_) {
    if (!e.widget || !e.widget->isVisible() || e.foreign_parent || e.parent) continue;
    const QRect frame = e.widget->frameGeometry(), inner = e.widget->geometry();
    *width = std::max(0, frame.width() - inner.width());
    *height = std::max(0, frame.height() - inner.height());
    return;
  }
}

QImage QtBackend::to_qimage(const ImageView &image, Rect r) const {
  QImage out(r.width, r.height, QImage::Format_RGB32);
  const auto *base = static_cast<const unsigned char *>(image.data);
  for (int y = 0; y < r.height; ++y) {
    const unsigned char *row = base + static_cast<long>(r.y + y) * image.stride;
    auto *to = reinterpret_cast<QRgb *>(out.scanLine(y));
    if (image.bits == 8) {
      for (int x = 0; x < r.width; ++x) to[x] = display_palette_[row[r.x + x]];
    } else {
      const auto *from = reinterpret_cast<const std::uint32_t *>(row) + r.x;
      for (int x = 0; x < r.width; ++x) to[x] = 0xFF000000u | (from[x] & 0xFFFFFFu);
    }
  }
  return out;
}

void QtBackend::present(WindowId id, const ImageView &image, Rect r) {
  JIXL1GraphicWindow *w = widget(id);
  if (!w || !image.data) return;
  QImage &target = w->image();
  const int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
  const int x1 = std::min({r.x + r.width, target.width(), image.width});
  const int y1 = std::min({r.y + r.height, target.height(), image.height});
  if (x1 <= x0 || y1 <= y0) return;
  const Rect clipped{x0, y0, x1 - x0, y1 - y0};
  const QImage part = to_qimage(image, clipped);
  for (int y = 0; y < clipped.height; ++y)
    std::copy_n(reinterpret_cast<const QRgb *>(part.constScanLine(y)), clipped.width,
                reinterpret_cast<QRgb *>(target.scanLine(y0 + y)) + x0);
  if (w->isVisible()) w->repaint(QRect(x0, y0, clipped.width, clipped.height));
}

void QtBackend::set_display_palette(int first, int count, const std::uint32_t *rgb) {
  for (int i = 0; i < count; ++i)
    if (first + i >= 0 && first + i < 256) display_palette_[first + i] = 0xFF000000u | (rgb[i] & 0xFFFFFFu);
}

// ---- the loop --------------------------------------------------------------

bool QtBackend::pump_messages() {
  if (!qt_application_made()) return false;
  check_foreign_parents();
  bool any = drain(true);
  if (any) return true;
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  if (handler_depth_ == 0) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return drain(true) || any;
}

void QtBackend::paint_pass() {
  // Not from inside a handler or another pass: the loop that runs that
  // delivers these events itself.
  if (!qt_application_made() || handler_depth_ > 0 || painting_only_) return;
  painting_only_ = true;
  struct Restore {
    bool &flag;
    ~Restore() { flag = false; }
  } restore{painting_only_};
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  // The input the pass left (a close box's request among it) is taken by the
  // next pass of the loop, which would otherwise sleep until the display
  // sends something more.
  if (QAbstractEventDispatcher *d = QAbstractEventDispatcher::instance()) d->wakeUp();
}

bool QtBackend::wait_message(int timeout_ms) {
  if (!qt_application_made()) return false;
  if (drain(false)) return true;
  QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, timeout_ms < 0 ? 100 : std::max(1, timeout_ms));
  check_foreign_parents();
  drain(false);
  return true;
}

bool QtBackend::idle_wait_active() { return qt_application_made(); }

void QtBackend::watch_descriptor(int fd) {
  Watched &w = watched_[fd];
  if (!w.notifier) {
    w.notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(w.notifier.get(), &QSocketNotifier::activated, w.notifier.get(), [this, fd] {
      auto it = watched_.find(fd);
      if (it != watched_.end()) it->second.notifier->setEnabled(false);
      // Every wait that watches it ends (one outside the running one when
      // the running one is over).
      for (const Wait &wait : waits_)
        if (std::find(wait.fds, wait.fds + wait.nfds, fd) != wait.fds + wait.nfds) wait.loop->quit();
    });
  }
  ++w.waits;
  w.notifier->setEnabled(true);
}

void QtBackend::unwatch_descriptor(int fd) {
  auto it = watched_.find(fd);
  if (it != watched_.end() && --it->second.waits <= 0) watched_.erase(it);
}

int QtBackend::idle_wait(const int *fds, int nfds, int timeout_ms) {
  if (!qt_application_made()) return -1;
  // The first of the descriptors that has input now, or -1.
  const auto ready = [fds, nfds] {
    std::vector<pollfd> p;
    for (int i = 0; i < nfds; ++i) p.push_back(pollfd{fds[i], POLLIN, 0});
    if (nfds > 0 && poll(p.data(), static_cast<nfds_t>(p.size()), 0) > 0)
      for (int i = 0; i < nfds; ++i)
        if (fds[i] >= 0 && p[static_cast<std::size_t>(i)].revents) return i;
    return -1;
  };
  // Input already there is taken without entering the loop.
  if (const int i = ready(); i >= 0) return i;
  drain(false);
  QEventLoop loop;
  waits_.push_back(Wait{&loop, fds, nfds});
  for (int i = 0; i < nfds; ++i)
    if (fds[i] >= 0) watch_descriptor(fds[i]);
  struct Unwatch {
    QtBackend &b;
    const int *fds;
    int nfds;
    ~Unwatch() {
      b.waits_.pop_back();
      for (int i = 0; i < nfds; ++i)
        if (fds[i] >= 0) b.unwatch_descriptor(fds[i]);
    }
  } unwatch{*this, fds, nfds};
  QTimer timer;
  if (timeout_ms >= 0) {
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(timeout_ms);
  }
  // An error a window procedure raised, or events it queued for the core,
  // end the wait, so that the code that waits sees them: the loop asks
  // before it blocks, and sleeps until the display, a descriptor or a timer
  // wakes it, with no timer of its own.
  if (wait_should_end()) {
    drain(false);
    return -1;
  }
  QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &loop, [&loop] {
    if (wait_should_end()) loop.quit();
  });
  loop.exec();
  drain(false);
  return ready();
}

// ---- cursors ---------------------------------------------------------------

CursorId QtBackend::create_cursor(const std::uint16_t image[16], const std::uint16_t mask[16], int hot_x,
                                  int hot_y) {
  if (!qt_application()) return 0;
  // Drawn pixels (mask) are white where the image bit is set, black where
  // not; Qt's bitmap bit 1 is black.
  uchar shape[32], drawn[32];
  for (int r = 0; r < 16; ++r) {
    const std::uint16_t m = mask ? mask[r] : image[r];
    const std::uint16_t black = static_cast<std::uint16_t>(~image[r] & m);
    shape[2 * r] = static_cast<uchar>(black >> 8);
    shape[2 * r + 1] = static_cast<uchar>(black & 0xFF);
    drawn[2 * r] = static_cast<uchar>(m >> 8);
    drawn[2 * r + 1] = static_cast<uchar>(m & 0xFF);
  }
  const QBitmap bitmap = QBitmap::fromData(QSize(16, 16), shape, QImage::Format_Mono);
  const QBitmap bitmask = QBitmap::fromData(QSize(16, 16), drawn, QImage::Format_Mono);
  cursors_[++last_cursor_] = QCursor(bitmap, bitmask, std::clamp(hot_x, 0, 15), std::clamp(hot_y, 0, 15));
  return last_cursor_;
}

// Qt's pair: bitmap 1 and mask 1 black, bitmap 0 and mask 1 white, bitmap 1
// and mask 0 the screen inverted (XOR), both 0 transparent; so the mask is
// the inverted AND plane and the bitmap the inverted XOR of the two planes.
CursorId QtBackend::create_cursor_planes(const std::uint8_t *and_plane, const std::uint8_t *xor_plane, int width,
                                         int height, int hot_x, int hot_y) {
  if (!qt_application() || width <= 0 || height <= 0 || width % 8) return 0;
  const size_t bytes = static_cast<size_t>(width / 8) * static_cast<size_t>(height);
  std::vector<uchar> shape(bytes), drawn(bytes);
  for (size_t i = 0; i < bytes; ++i) {
    shape[i] = static_cast<uchar>(~(and_plane[i] ^ xor_plane[i]));
    drawn[i] = static_cast<uchar>(~and_plane[i]);
  }
  const QBitmap bitmap = QBitmap::fromData(QSize(width, height), shape.data(), QImage::Format_Mono);
  const QBitmap bitmask = QBitmap::fromData(QSize(width, height), drawn.data(), QImage::Format_Mono);
  cursors_[++last_cursor_] =
      QCursor(bitmap, bitmask, std::clamp(hot_x, 0, width - 1), std::clamp(hot_y, 0, height - 1));
  return last_cursor_;
}

CursorId QtBackend::standard_cursor(int id) {
  cursors_[++last_cursor_] = QCursor(shape_of(id));
  return last_cursor_;
}

CursorId QtBackend::cross_cursor() {
  cursors_[++last_cursor_] = QCursor(Qt::CrossCursor);
  return last_cursor_;
}

void QtBackend::destroy_cursor(CursorId cursor) {
  for (auto &[name, id] : class_cursors_)
    if (id == cursor) set_class_cursor(name, 0);
  cursors_.erase(cursor);
  for (auto &[id, e] : windows_)
    if (e.cursor == cursor) {
      e.cursor = 0;
      apply_cursor(e);
    }
}

CursorId QtBackend::set_class_cursor(const std::string &class_name, CursorId cursor) {
  CursorId previous = std::exchange(class_cursors_[class_name], cursor);
  for (auto &[id, e] : windows_)
    if (e.widget && e.class_name == class_name) apply_cursor(e);
  return previous;
}

// The window's own cursor, else its class's, else the arrow.
void QtBackend::apply_cursor(Entry &e) {
  if (!e.widget) return;
  auto own = cursors_.find(e.cursor);
  if (e.cursor && own != cursors_.end()) {
    e.widget->setCursor(own->second);
    return;
  }
  auto cc = class_cursors_.find(e.class_name);
  auto it = cc == class_cursors_.end() ? cursors_.end() : cursors_.find(cc->second);
  if (it != cursors_.end())
    e.widget->setCursor(it->second);
  else
    e.widget->unsetCursor();
}

void QtBackend::set_window_cursor(WindowId id, CursorId cursor) {
  Entry *e = find(id);
  if (!e) return;
  e->cursor = cursor;
  apply_cursor(*e);
}

void QtBackend::set_busy_cursor(bool on) {
  if (on == busy_ || !qt_application_made()) return;
  busy_ = on;
  if (on)
    QApplication::setOverrideCursor(Qt::WaitCursor);
  else
    QApplication::restoreOverrideCursor();
}
bool QtBackend::busy_cursor() { return busy_; }

void QtBackend::warp_pointer(WindowId id, int x, int y) {
  if (JIXL1GraphicWindow *w = widget(id)) QCursor::setPos(w->mapToGlobal(QPoint(x, y)));
}
bool QtBackend::pointer_position(WindowId id, int *x, int *y) {
  JIXL1GraphicWindow *w = widget(id);
  if (!w) return false;
  const QPoint p = w->mapFromGlobal(QCursor::pos());
  *x = p.x();
  *y = p.y();
  return true;
}
unsigned QtBackend::buttons_and_keys_held() {
  if (!qt_application_made()) return 0;
  unsigned s = 0;
  const Qt::MouseButtons b = QGuiApplication::mouseButtons();
  const Qt::KeyboardModifiers m = QGuiApplication::queryKeyboardModifiers();
  if (b & Qt::LeftButton) s |= kStateLeft;
  if (b & Qt::RightButton) s |= kStateRight;
  if (b & Qt::MiddleButton) s |= kStateMiddle;
  if (m & Qt::ShiftModifier) s |= kStateShift;
  if (m & Qt::ControlModifier) s |= kStateControl;
  if (m & Qt::AltModifier) s |= kStateAlt;
  return s;
}
bool QtBackend::caps_lock_on() {
  void *d = qt_x_display();
  return d && x_caps_lock(d);
}
void QtBackend::capture_mouse(WindowId id) {
  if (JIXL1GraphicWindow *w = widget(id); w && w->isVisible()) w->grabMouse();
}
void QtBackend::release_capture() {
  if (!qt_application_made()) return;
  if (QWidget *g = QWidget::mouseGrabber()) g->releaseMouse();
}

// ---- screens and the rest --------------------------------------------------

bool QtBackend::screen_facts(ScreenFacts *f, bool make_application) {
  *f = ScreenFacts{};
  if (!qt_display_test()) return false;
  if (make_application) qt_application();
  if (qt_application_made()) {
    QScreen *s = QGuiApplication::primaryScreen();
    if (!s) return false;
    f->width = s->geometry().width();
    f->height = s->geometry().height();
    f->width_mm = static_cast<int>(s->physicalSize().width() + 0.5);
    f->height_mm = static_cast<int>(s->physicalSize().height() + 0.5);
    f->depth = std::min(24, s->depth());
    f->work_area = rect_of(s->availableGeometry());
    f->dpi_x = s->logicalDotsPerInchX();
    f->dpi_y = s->logicalDotsPerInchY();
    frame_extras(&f->frame_width, &f->frame_height);
    return true;
  }
  // Before the application exists: the display probe's screen.
  return probe_screen_facts(f);
}

std::vector<Monitor> QtBackend::monitors(int *primary) {
  *primary = 0;
  if (!qt_application()) return {};
  std::vector<Monitor> out;
  const QList<QScreen *> screens = QGuiApplication::screens();
  QScreen *first = QGuiApplication::primaryScreen();
  for (int i = 0; i < screens.size(); ++i) {
    QScreen *s = screens[i];
    if (s == first) *primary = i;
    Monitor m;
    m.geometry = rect_of(s->geometry());
    m.work_area = rect_of(s->availableGeometry());
    m.dpi_x = s->logicalDotsPerInchX();
    m.dpi_y = s->logicalDotsPerInchY();
    m.name = s->name().toStdString();
    out.push_back(m);
  }
  return out;
}

bool QtBackend::foreign_window_valid(std::uint64_t id) {
  if (!qt_application()) return false;
  return x_window_alive(qt_x_connection(), id);
}

bool QtBackend::clipboard_set_image(const ImageView &image, const std::uint32_t *palette256) {
  if (!qt_application_made() || !image.data || image.width <= 0 || image.height <= 0) return false;
  QImage out = to_qimage(image, Rect{0, 0, image.width, image.height});
  if (image.bits == 8 && palette256) {
    const auto *base = static_cast<const unsigned char *>(image.data);
    for (int y = 0; y < image.height; ++y) {
      auto *to = reinterpret_cast<QRgb *>(out.scanLine(y));
      const unsigned char *row = base + static_cast<long>(y) * image.stride;
      for (int x = 0; x < image.width; ++x) to[x] = 0xFF000000u | (palette256[row[x]] & 0xFFFFFFu);
    }
  }
  QApplication::clipboard()->setImage(out);
  return true;
}

bool QtBackend::application_exists() { return qt_application_made(); }

void QtBackend::post_message(WindowId id, const Message &message) {
  if (!find(id)) return;
  Message m = message;
  m.window = id;
  if (m.time == 0) m.time = tick_count();
  post(std::move(m));
}

WindowId QtBackend::parent_window(WindowId id) {
  Entry *e = find(id);
  return e ? e->parent : kNoWindow;
}

bool QtBackend::clipboard_set_data(const std::vector<ClipboardItem> &items) {
  if (!qt_application() || items.empty()) return false;
  auto *data = new QMimeData;
  for (const ClipboardItem &item : items) {
    const QByteArray bytes(item.bytes.data(), static_cast<qsizetype>(item.bytes.size()));
    // Text is given as text, which Qt also serves under the X text targets.
    if (item.mime == "text/plain")
      data->setText(QString::fromLatin1(bytes));
    else
      data->setData(QString::fromStdString(item.mime), bytes);
  }
  QApplication::clipboard()->setMimeData(data);
  return true;
}

void *QtBackend::native_surface(WindowId id) {
  JIXL1GraphicWindow *w = widget(id);
  return w ? static_cast<void *>(w->gl_surface()) : nullptr;
}

std::uint64_t QtBackend::native_window_id(WindowId id) {
  JIXL1GraphicWindow *w = widget(id);
  return w ? static_cast<std::uint64_t>(w->winId()) : 0;
}

bool QtBackend::scroll_info(WindowId id, ScrollBar bar, ScrollInfo *info) {
  Entry *e = find(id);
  if (!e) return false;
  *info = e->bars[bar == ScrollBar::kVertical ? 1 : 0];
  return true;
}

void QtBackend::set_scroll_info(WindowId id, ScrollBar bar, const ScrollInfo &info) {
  Entry *e = find(id);
  if (!e) return;
  ScrollInfo &kept = e->bars[bar == ScrollBar::kVertical ? 1 : 0];
  kept = clamped_scroll_info(info);
  show_control_bar(id);
  if (e->widget && shows_own_bars(id)) e->widget->show_scroll_bar(bar, kept);
}

void QtBackend::note_scroll_track(WindowId id, ScrollBar bar, int track) {
  if (Entry *e = find(id)) {
    ScrollInfo &kept = e->bars[bar == ScrollBar::kVertical ? 1 : 0];
    kept.track = clamped_scroll_info(ScrollInfo{kept.min, kept.max, kept.page, kept.pos, track}).track;
  }
}

void QtBackend::scroll_window(WindowId id, int dx, int dy) {
  JIXL1GraphicWindow *w = widget(id);
  if (!w || (dx == 0 && dy == 0)) return;
  // QWidget::scroll moves the children with the content and repaints what
  // it uncovers; the window's bars stay at its edges.
  w->scroll_content(dx, dy);
}

WindowId QtBackend::window_under_pointer() {
  if (!qApp) return kNoWindow;
  for (QWidget *w = QApplication::widgetAt(QCursor::pos()); w; w = w->parentWidget())
    if (auto *window = qobject_cast<JIXL1GraphicWindow *>(w))
      if (find(window->id())) return window->id();
  return kNoWindow;
}

void QtBackend::set_focus(WindowId id) {
  if (JIXL1GraphicWindow *w = widget(id)) {
    // A window in a popup tool window, or a control it shows, makes that
    // window the active one (the keys go there); a window that shows a
    // control gives the focus to the control.
    const auto activate_popup = [](QWidget *top) {
      if (top->isVisible() && !top->isActiveWindow() && (top->windowFlags() & Qt::FramelessWindowHint) &&
          (top->windowFlags() & Qt::WindowType_Mask) == Qt::Tool)
        top->activateWindow();
    };
    for (QWidget *c : w->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
      if (c->property(kControlKind).isValid() && c->focusPolicy() != Qt::NoFocus) {
        activate_popup(c->window());
        c->setFocus(Qt::TabFocusReason);
        return;
      }
    activate_popup(w->window());
    w->setFocusPolicy(Qt::StrongFocus);
    w->setFocus(Qt::TabFocusReason);
  }
}

WindowId QtBackend::focus_window() {
  if (!qApp) return kNoWindow;
  for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget())
    if (auto *window = qobject_cast<JIXL1GraphicWindow *>(w))
      if (find(window->id())) return window->id();
  return kNoWindow;
}

std::vector<WindowId> QtBackend::top_level_windows() {
  std::vector<WindowId> out;
  for (const auto &[id, e] : windows_)
    if (e.parent == kNoWindow && !e.foreign_parent && !e.destroying) out.push_back(id);
  return out;
}

WindowId QtBackend::active_window() {
  if (!qApp) return kNoWindow;
  QWidget *active = QApplication::activeWindow();
  for (const auto &[id, e] : windows_)
    if (active && e.widget.get() == active) return id;
  return kNoWindow;
}

// The menu's actions carry their command identifiers as data; separators
// are separator actions.
void qt_menu_item_font(QAction *action, const MenuItem &item) {
  action->setFont(item.has_font ? qt_font(item.font) : QApplication::font("QMenu"));
}

void qt_fill_menu(QMenu *menu, const std::vector<MenuItem> &items) {
  // Entries without a font of their own are drawn in the menu font.
  menu->setFont(QApplication::font("QMenu"));
  for (const MenuItem &item : items) {
    if (item.separator) menu->addSeparator();
    if (!item.submenu.empty()) {
      QMenu *sub = menu->addMenu(QString::fromUtf8(item.text.c_str()));
      sub->setEnabled(item.enabled);
      qt_menu_item_font(sub->menuAction(), item);
      qt_fill_menu(sub, item.submenu);
      continue;
    }
    QAction *a = menu->addAction(QString::fromUtf8(item.text.c_str()));
    qt_menu_item_font(a, item);
    a->setData(item.command);
    a->setEnabled(item.enabled);
    if (!item.image.empty() && item.image.size() == static_cast<std::size_t>(item.image_width) *
                                                        static_cast<std::size_t>(item.image_height)) {
      const QImage picture(reinterpret_cast<const uchar *>(item.image.data()), item.image_width, item.image_height,
                           item.image_width * 4, QImage::Format_ARGB32);
      a->setIcon(QIcon(QPixmap::fromImage(picture.copy())));
    }
    if (item.checked) {
      a->setCheckable(true);
      a->setChecked(true);
    }
  }
}


int QtBackend::popup_menu(WindowId owner, int x, int y, const std::vector<MenuItem> &items) {
  if (!qt_application()) return 0;
  QMenu menu(widget(owner));
  qt_fill_menu(&menu, items);
  ++handler_depth_;
  QAction *chosen = menu.exec(QPoint(x, y));
  --handler_depth_;
  return chosen ? chosen->data().toInt() : 0;
}

void QtBackend::watch_foreign(std::uint64_t foreign, int *width, int *height) {
  xcb_connection_t *c = qt_x_connection();
  if (!c || foreign > 0xFFFFFFFFu) return;
  static ForeignResizeFilter filter;
  static bool installed = false;
  if (!installed) {
    qApp->installNativeEventFilter(&filter);
    installed = true;
  }
  const auto window = static_cast<xcb_window_t>(foreign);
  // This client's events on the foreign window, structure events added.
  xcb_get_window_attributes_reply_t *attrs =
      xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
  const std::uint32_t mask = (attrs ? attrs->your_event_mask : 0) | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  std::free(attrs);
  xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &mask);
  if (*width <= 0 || *height <= 0) {
    xcb_get_geometry_reply_t *g = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    if (g) {
      *width = g->width;
      *height = g->height;
    }
    std::free(g);
  }
  xcb_flush(c);
}

void QtBackend::foreign_resized(std::uint64_t foreign, int width, int height) {
  for (auto &[id, e] : windows_)
    if (!e.destroying && e.widget && e.foreign_parent == foreign && e.widget->size() != QSize(width, height))
      e.widget->resize(width, height);
}

Backend *qt_backend() {
  static QtBackend instance;
  return &instance;
}

}  // namespace jix::winsys
