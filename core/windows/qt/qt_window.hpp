// The image window of the Qt back end: a top-level or child widget that
// shows its image 1:1 and turns Qt's events into the layer's messages; a
// window with an OpenGL surface holds that surface in a container filling it
// and takes the surface's input as its own.
#pragma once

#include <algorithm>
#include <chrono>

#include <QColor>
#include <QImage>
#include <QWidget>
#include <QWindow>

#include "windows/layer/winsys.hpp"

class QScrollBar;

namespace jix::winsys {
class QtBackend;
}

class JIXL1GraphicWindow : public QWidget {
  Q_OBJECT

 public:
  JIXL1GraphicWindow(jix::winsys::QtBackend &backend, jix::winsys::WindowId id, jix::winsys::WindowProc proc,
                     QWidget *parent = nullptr);
  ~JIXL1GraphicWindow() override;

  jix::winsys::WindowId id() const { return id_; }
  // Stops delivering messages (the window is going).
  void detach() { proc_ = nullptr; }
  jix::winsys::WindowProc proc() const { return proc_; }
  QImage &image() { return image_; }
  // The area shown but not yet drawn by the window's owner: cleared and a
  // paint message queued (first showing and growth).
  void expose_new_area();
  // Gives the window an OpenGL surface filling it; the surface, or null.
  QWindow *make_gl_surface();
  QWindow *gl_surface() const { return surface_; }
  // The surface's input, handed on as this widget's.
  void surface_event(QEvent *event);
  // Rows at the top taken by a menu bar: the client area the messages and
  // client_size report lies below them.
  void set_top_inset(int rows) { top_inset_ = rows; }
  int top_inset() const { return top_inset_; }
  // A border of width pixels drawn over the window's edge (0: none), a line
  // or a sunken panel (CreateParams::border).
  void set_border(int width, bool sunken) {
    border_ = std::max(0, width);
    sunken_border_ = sunken;
  }
  int border() const { return border_; }
  // The colour of what the owner has not drawn (black at first).
  void set_fill(const QColor &colour);
  // The window's own scroll bars (qt_scrollbars.cpp): a bar lies along the
  // right (vertical) or bottom edge, the style's extent thick, while its
  // range holds more than its page, the corner between two bars left blank.
  // The user's actions on it come to the procedure as kScroll messages; the
  // bar itself moves only as the owner sets it.
  void show_scroll_bar(jix::winsys::ScrollBar which, const jix::winsys::ScrollInfo &info);
  // The client area: the window less the menu bar above and the bars shown.
  QSize client_area() const;
  // The outer top left on the screen: a top-level window's frame, the
  // client origin of a child (winsys::frame_origin).
  QPoint outer_origin() const;
  // A top-level window resized before the window manager has framed it:
  // the manager may first report the size it framed the window at, which
  // is no one's choice. Until the size asked arrives (for two seconds at
  // most), other sizes are not told to the procedure.
  void expect_unframed_size(QSize asked);
  // Moves the content (the children with it) by dx, dy; the bars stay.
  void scroll_content(int dx, int dy);
  // The bar of that orientation while shown, else null (tests).
  QScrollBar *scroll_bar(jix::winsys::ScrollBar which) const;

 protected:
  void paintEvent(QPaintEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void moveEvent(QMoveEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void mouseDoubleClickEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void wheelEvent(QWheelEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void keyReleaseEvent(QKeyEvent *event) override;
  void inputMethodEvent(QInputMethodEvent *event) override;
  void focusInEvent(QFocusEvent *event) override;
  void focusOutEvent(QFocusEvent *event) override;
  void closeEvent(QCloseEvent *event) override;
  void changeEvent(QEvent *event) override;
  void enterEvent(QEnterEvent *event) override;
  void leaveEvent(QEvent *event) override;

 private:
  long send(jix::winsys::Message &message);
  void mouse(jix::winsys::MsgKind kind, QMouseEvent *event);
  QPoint client_point(QPointF at) const;
  // The bars and the corner put in their places along the edges.
  void place_scroll_bars();
  // A user's action on a bar (Qt's slider action), and the release of its thumb.
  void scroll_bar_action(jix::winsys::ScrollBar which, int action);
  void scroll_bar_released(jix::winsys::ScrollBar which);
  bool eventFilter(QObject *watched, QEvent *event) override;

  jix::winsys::QtBackend &backend_;
  jix::winsys::WindowId id_;
  jix::winsys::WindowProc proc_;
  QImage image_;
  int exposed_width_ = 0, exposed_height_ = 0;
  QSize unframed_asked_;  // invalid: none expected
  std::chrono::steady_clock::time_point unframed_until_;
  QWindow *surface_ = nullptr;    // owned by its container
  QWidget *container_ = nullptr;  // a child of this widget
  int top_inset_ = 0;
  int border_ = 0;
  bool sunken_border_ = false;
  QColor fill_ = Qt::black;
  QScrollBar *bars_[2] = {};  // horizontal, vertical: children of this widget
  bool bar_shown_[2] = {};
  QWidget *corner_ = nullptr;
};

// The OpenGL surface of a window: a plain QWindow whose input and exposure
// go to the window that holds it.
class JIXL1GLSurface : public QWindow {
  Q_OBJECT

 public:
  explicit JIXL1GLSurface(JIXL1GraphicWindow *host);
  // The host goes first: nothing is handed on any more.
  void detach() { host_ = nullptr; }

 protected:
  bool event(QEvent *event) override;

 private:
  JIXL1GraphicWindow *host_;
};
